// NullKiln: an engine that does nothing and answers "none" to every operation.
// Tests derive from it and give bodies only to the operations they watch, then point
// g_engine at their object.
#pragma once

#include <string>

#include "engine/kiln.h"

// Holds no fields and ignores its arguments: each override returns at once with a fixed false,
// zero, null or empty value, so calls need no order and none changes the answer of another.
// Pointers passed in to be filled are left unwritten, and the caller keeps whatever it had there.
// A derived class that stores what a setter gets must override the matching getter as well if the
// value is to be read back.
class NullKiln : public Kiln {
public:
    // Does not delete the object, so a test may keep it on the stack or as a member even when the
    // code under test releases the engine.
    void Release() override {}
    // False reads as a failed start; a test of code that goes on only after a good start has to
    // override this.
    bool System_Initiate() override { return false; }
    bool System_IsWindowed() override { return false; }
    void System_Shutdown() override {}
    void System_ShowFullscreenFailure() override {}
    bool System_Start() override { return false; }
    // Null rather than "": a caller that builds a std::string from the result needs an override,
    // since constructing one from null is undefined.
    const char* System_GetErrorMessage() override { return nullptr; }
    // The variadic arguments are never read, so a format that does not match them goes unnoticed
    // here.
    void System_Log(const char* format, ...) override {}
    bool System_Launch(const char* url) override { return false; }
    void System_Snapshot(const char* filename) override {}
    void System_SetStateBool(int state, bool value) override {}
    // The callback is dropped, not kept, so nothing here ever calls it; a test that wants frames
    // must keep the pointer and call it itself.
    void System_SetStateFunc(int state, KilnCallback value) override {}
    void System_SetStateHwnd(int state, KilnWindow value) override {}
    void System_SetStateInt(int state, int value) override {}
    void System_SetStateString(int state, const char* value) override {}
    bool System_GetStateBool(int state) override { return false; }
    KilnCallback System_GetStateFunc(int state) override { return nullptr; }
    KilnWindow System_GetStateHwnd(int state) override { return nullptr; }
    // Does not reflect System_SetStateInt: after setting a state to 800 this still gives 0.
    int System_GetStateInt(int state) override { return 0; }
    const char* System_GetStateString(int state) override { return nullptr; }
    // Null with *size unwritten, so the size means something only after the pointer has been
    // checked.
    void* Resource_Load(const char* name, uint32_t* size) override { return nullptr; }
    void Resource_Free(void* data) override {}
    bool Resource_AttachPack(const char* filename, const char* password) override { return false; }
    void Resource_RemovePack(const char* filename) override {}
    void Resource_RemoveAllPacks() override {}
    char* Resource_MakePath(const char* filename) override { return nullptr; }
    std::wstring Resource_MakePathW(const std::wstring& filename) override { return {}; }
    // Null on the first call, so a loop that lists names until null ends without a pass.
    const char* Resource_EnumFiles(const char* wildcard) override { return nullptr; }
    const char* Resource_EnumFolders(const char* wildcard) override { return nullptr; }
    void Ini_SetInt(const char* section, const char* name, int value) override {}
    // The default is ignored too: asking with def 5 gives 0, not 5. Code that relies on its
    // defaults needs an override returning def.
    int Ini_GetInt(const char* section, const char* name, int def) override { return 0; }
    void Ini_SetFloat(const char* section, const char* name, float value) override {}
    float Ini_GetFloat(const char* section, const char* name, float def) override { return 0; }
    void Ini_SetString(const char* section, const char* name, const char* value) override {}
    // Gives null even when def is a real string.
    const char* Ini_GetString(const char* section, const char* name, const char* def) override { return nullptr; }
    void Random_Seed(int seed) override {}
    // The result may lie outside the range asked for: Random_Int(3, 7) gives 0. Override it where
    // the caller uses the number as an index or counts on min.
    int Random_Int(int min, int max) override { return 0; }
    float Random_Float(float min, float max) override { return 0; }
    // Time stands still, so a loop that waits for this value to grow would not end.
    float Timer_GetTime() override { return 0; }
    // With a zero delta, anything moved by speed times delta stays where it is.
    float Timer_GetDelta() override { return 0; }
    int Timer_GetFPS() override { return 0; }
    EffectHandle Effect_Load(const char* filename, uint32_t size) override { return 0; }
    void Effect_Free(EffectHandle eff) override {}
    ChannelHandle Effect_Play(EffectHandle eff) override { return 0; }
    ChannelHandle Effect_PlayEx(EffectHandle eff, int volume, int pan, float pitch, bool loop) override { return 0; }
    MusicHandle Music_Load(const char* filename, uint32_t size) override { return 0; }
    void Music_Free(MusicHandle mus) override {}
    ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) override { return 0; }
    void Music_SetAmplification(MusicHandle music, int ampl) override {}
    int Music_GetAmplification(MusicHandle music) override { return 0; }
    int Music_GetLength(MusicHandle music) override { return 0; }
    void Music_SetPos(MusicHandle music, int order, int row) override {}
    // False with order and row unwritten; callers must not read them afterwards.
    bool Music_GetPos(MusicHandle music, int* order, int* row) override { return false; }
    void Music_SetInstrVolume(MusicHandle music, int instr, int volume) override {}
    int Music_GetInstrVolume(MusicHandle music, int instr) override { return 0; }
    void Music_SetChannelVolume(MusicHandle music, int channel, int volume) override {}
    int Music_GetChannelVolume(MusicHandle music, int channel) override { return 0; }
    StreamHandle Stream_Load(const char* filename, uint32_t size) override { return 0; }
    void Stream_Free(StreamHandle stream) override {}
    ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume) override { return 0; }
    void Channel_SetPanning(ChannelHandle chn, int pan) override {}
    void Channel_SetVolume(ChannelHandle chn, int volume) override {}
    void Channel_SetPitch(ChannelHandle chn, float pitch) override {}
    void Channel_Pause(ChannelHandle chn) override {}
    void Channel_Resume(ChannelHandle chn) override {}
    void Channel_Stop(ChannelHandle chn) override {}
    void Channel_PauseAll() override {}
    void Channel_ResumeAll() override {}
    void Channel_StopAll() override {}
    // No channel ever plays, so code waiting for a sound to end goes on at once.
    bool Channel_IsPlaying(ChannelHandle chn) override { return false; }
    float Channel_GetLength(ChannelHandle chn) override { return 0; }
    float Channel_GetPos(ChannelHandle chn) override { return 0; }
    void Channel_SetPos(ChannelHandle chn, float seconds) override {}
    void Channel_SlideTo(ChannelHandle channel, float time, int volume, int pan, float pitch) override {}
    bool Channel_IsSliding(ChannelHandle channel) override { return false; }
    // Leaves x and y alone, so a caller that did not initialise them reads indeterminate values.
    void Input_GetMousePos(float* x, float* y) override {}
    void Input_SetMousePos(float x, float y) override {}
    int Input_GetMouseWheel() override { return 0; }
    bool Input_IsMouseOver() override { return false; }
    bool Input_KeyDown(int key) override { return false; }
    bool Input_KeyUp(int key) override { return false; }
    bool Input_GetKeyState(int key) override { return false; }
    const char* Input_GetKeyName(int key) override { return nullptr; }
    int Input_GetKey() override { return 0; }
    int Input_GetChar() override { return 0; }
    // False at the first call, which ends a loop that drains the queue; event stays unfilled.
    bool Input_GetEvent(InputEvent* event) override { return false; }
    bool Gfx_BeginScene(TargetHandle target) override { return false; }
    void Gfx_EndScene() override {}
    int Gfx_GetLetterboxMargin() override { return 0; }
    void Gfx_Clear(uint32_t color) override {}
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) override {}
    void Gfx_RenderTriple(const GfxTriple* triple) override {}
    void Gfx_RenderQuad(const GfxQuad* quad) override {}
    // Null, and maxPrim is not set: a caller that writes vertices without checking the pointer
    // would write through null.
    GfxVertex* Gfx_StartBatch(int primType, TextureHandle tex, uint32_t blend, int* maxPrim) override { return nullptr; }
    void Gfx_FinishBatch(int nprim) override {}
    void Gfx_SetClipping(int x, int y, int w, int h) override {}
    void Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) override {}
    TargetHandle Target_Create(int width, int height, bool zbuffer) override { return nullptr; }
    void Target_Free(TargetHandle target) override {}
    TextureHandle Target_GetTexture(TargetHandle target) override { return 0; }
    TextureHandle Texture_Create(int width, int height) override { return 0; }
    TextureHandle Texture_Load(const char* filename, uint32_t size, bool mipmap) override { return 0; }
    void Texture_Free(TextureHandle tex) override {}
    // Zero width, so texture coordinates found by dividing by it come out infinite or NaN;
    // override both size getters for such code.
    int Texture_GetWidth(TextureHandle tex, bool imageSize) override { return 0; }
    int Texture_GetHeight(TextureHandle tex, bool imageSize) override { return 0; }
    uint32_t* Texture_Lock(TextureHandle tex, bool readOnly, int left, int top, int width, int height) override { return nullptr; }
    void Texture_Unlock(TextureHandle tex) override {}
    // False leaves device and vertexBuffer unwritten, so neither may be used after it.
    bool Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vertexBuffer) override { return false; }
    void Gfx_EndDeviceAccess() override {}
    void Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) override {}
    bool ResetDevice() override { return false; }
    bool Gfx_TestDesktopMode(int width, int height) override { return false; }
    // Leaving the point untouched makes the mapping an identity: window (10, 20) stays game (10,
    // 20).
    void Gfx_WindowToGame(float* x, float* y) override {}
    // Overrides a virtual destructor of Kiln, so deleting a derived object through a Kiln pointer
    // runs the whole chain of destructors.
    ~NullKiln() override = default;
};
