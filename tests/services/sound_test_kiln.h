// A stand-in engine for the sound system's tests: resources come from files the test
// puts in memory, random numbers from a generator the test chooses, and every other
// operation does nothing and answers its zero.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/kiln.h"

class SoundTestKiln final : public Kiln {
public:
    // Files by resource name, compared byte for byte.
    std::map<std::string, std::vector<uint8_t>> files;
    // Random_Int (min, max) after the bounds are ordered; null gives min.
    std::function<int(int, int)> randomInt;
    std::atomic<int> loads{0};
    std::atomic<int> randomDraws{0};

    void* Resource_Load(const char* name, uint32_t* size) override {
        ++loads;
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = files.find(name ? name : "");
        if (it == files.end()) return nullptr;
        void* p = std::malloc(it->second.empty() ? 1 : it->second.size());
        if (!it->second.empty()) std::memcpy(p, it->second.data(), it->second.size());
        if (size) *size = uint32_t(it->second.size());
        return p;
    }
    void Resource_Free(void* data) override { std::free(data); }
    void Random_Seed(int) override {}
    int Random_Int(int min, int max) override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++randomDraws;
        if (min > max) std::swap(min, max);
        return randomInt ? randomInt(min, max) : min;
    }

    void Release() override {}
    bool System_Initiate() override { return false; }
    bool System_IsWindowed() override { return false; }
    void System_Shutdown() override {}
    void System_ShowFullscreenFailure() override {}
    bool System_Start() override { return false; }
    const char* System_GetErrorMessage() override { return nullptr; }
    void System_Log(const char* format, ...) override {}
    bool System_Launch(const char* url) override { return false; }
    void System_Snapshot(const char* filename) override {}
    void System_SetStateBool(int state, bool value) override {}
    void System_SetStateFunc(int state, KilnCallback value) override {}
    void System_SetStateHwnd(int state, KilnWindow value) override {}
    void System_SetStateInt(int state, int value) override {}
    void System_SetStateString(int state, const char* value) override {}
    bool System_GetStateBool(int state) override { return false; }
    KilnCallback System_GetStateFunc(int state) override { return {}; }
    KilnWindow System_GetStateHwnd(int state) override { return {}; }
    int System_GetStateInt(int state) override { return {}; }
    const char* System_GetStateString(int state) override { return nullptr; }
    bool Resource_AttachPack(const char* filename, const char* password) override { return false; }
    void Resource_RemovePack(const char* filename) override {}
    void Resource_RemoveAllPacks() override {}
    char* Resource_MakePath(const char* filename) override { return nullptr; }
    std::wstring Resource_MakePathW(const std::wstring& filename) override { return {}; }
    const char* Resource_EnumFiles(const char* wildcard) override { return nullptr; }
    const char* Resource_EnumFolders(const char* wildcard) override { return nullptr; }
    void Ini_SetInt(const char* section, const char* name, int value) override {}
    int Ini_GetInt(const char* section, const char* name, int def) override { return {}; }
    void Ini_SetFloat(const char* section, const char* name, float value) override {}
    float Ini_GetFloat(const char* section, const char* name, float def) override { return {}; }
    void Ini_SetString(const char* section, const char* name, const char* value) override {}
    const char* Ini_GetString(const char* section, const char* name, const char* def) override { return nullptr; }
    float Random_Float(float min, float max) override { return {}; }
    float Timer_GetTime() override { return {}; }
    float Timer_GetDelta() override { return {}; }
    int Timer_GetFPS() override { return {}; }
    EffectHandle Effect_Load(const char* filename, uint32_t size) override { return {}; }
    void Effect_Free(EffectHandle eff) override {}
    ChannelHandle Effect_Play(EffectHandle eff) override { return {}; }
    ChannelHandle Effect_PlayEx(EffectHandle eff, int volume, int pan, float pitch, bool loop) override { return {}; }
    MusicHandle Music_Load(const char* filename, uint32_t size) override { return {}; }
    void Music_Free(MusicHandle mus) override {}
    ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) override { return {}; }
    void Music_SetAmplification(MusicHandle music, int ampl) override {}
    int Music_GetAmplification(MusicHandle music) override { return {}; }
    int Music_GetLength(MusicHandle music) override { return {}; }
    void Music_SetPos(MusicHandle music, int order, int row) override {}
    bool Music_GetPos(MusicHandle music, int* order, int* row) override { return false; }
    void Music_SetInstrVolume(MusicHandle music, int instr, int volume) override {}
    int Music_GetInstrVolume(MusicHandle music, int instr) override { return {}; }
    void Music_SetChannelVolume(MusicHandle music, int channel, int volume) override {}
    int Music_GetChannelVolume(MusicHandle music, int channel) override { return {}; }
    StreamHandle Stream_Load(const char* filename, uint32_t size) override { return {}; }
    void Stream_Free(StreamHandle stream) override {}
    ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume) override { return {}; }
    void Channel_SetPanning(ChannelHandle chn, int pan) override {}
    void Channel_SetVolume(ChannelHandle chn, int volume) override {}
    void Channel_SetPitch(ChannelHandle chn, float pitch) override {}
    void Channel_Pause(ChannelHandle chn) override {}
    void Channel_Resume(ChannelHandle chn) override {}
    void Channel_Stop(ChannelHandle chn) override {}
    void Channel_PauseAll() override {}
    void Channel_ResumeAll() override {}
    void Channel_StopAll() override {}
    bool Channel_IsPlaying(ChannelHandle chn) override { return false; }
    float Channel_GetLength(ChannelHandle chn) override { return {}; }
    float Channel_GetPos(ChannelHandle chn) override { return {}; }
    void Channel_SetPos(ChannelHandle chn, float seconds) override {}
    void Channel_SlideTo(ChannelHandle channel, float time, int volume, int pan, float pitch) override {}
    bool Channel_IsSliding(ChannelHandle channel) override { return false; }
    void Input_GetMousePos(float* x, float* y) override {}
    void Input_SetMousePos(float x, float y) override {}
    int Input_GetMouseWheel() override { return {}; }
    bool Input_IsMouseOver() override { return false; }
    bool Input_KeyDown(int key) override { return false; }
    bool Input_KeyUp(int key) override { return false; }
    bool Input_GetKeyState(int key) override { return false; }
    const char* Input_GetKeyName(int key) override { return nullptr; }
    int Input_GetKey() override { return {}; }
    int Input_GetChar() override { return {}; }
    bool Input_GetEvent(InputEvent* event) override { return false; }
    bool Gfx_BeginScene(TargetHandle target) override { return false; }
    void Gfx_EndScene() override {}
    int Gfx_GetLetterboxMargin() override { return {}; }
    void Gfx_Clear(uint32_t color) override {}
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) override {}
    void Gfx_RenderTriple(const GfxTriple* triple) override {}
    void Gfx_RenderQuad(const GfxQuad* quad) override {}
    GfxVertex* Gfx_StartBatch(int primType, TextureHandle tex, uint32_t blend, int* maxPrim) override { return nullptr; }
    void Gfx_FinishBatch(int nprim) override {}
    void Gfx_SetClipping(int x, int y, int w, int h) override {}
    void Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) override {}
    TargetHandle Target_Create(int width, int height, bool zbuffer) override { return {}; }
    void Target_Free(TargetHandle target) override {}
    TextureHandle Target_GetTexture(TargetHandle target) override { return {}; }
    TextureHandle Texture_Create(int width, int height) override { return {}; }
    TextureHandle Texture_Load(const char* filename, uint32_t size, bool mipmap) override { return {}; }
    void Texture_Free(TextureHandle tex) override {}
    int Texture_GetWidth(TextureHandle tex, bool imageSize) override { return {}; }
    int Texture_GetHeight(TextureHandle tex, bool imageSize) override { return {}; }
    uint32_t* Texture_Lock(TextureHandle tex, bool readOnly, int left, int top, int width, int height) override { return nullptr; }
    void Texture_Unlock(TextureHandle tex) override {}
    bool Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vertexBuffer) override { return false; }
    void Gfx_EndDeviceAccess() override {}
    void Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) override {}
    bool ResetDevice() override { return false; }
    bool Gfx_TestDesktopMode(int width, int height) override { return false; }
    void Gfx_WindowToGame(float* x, float* y) override {}

private:
    std::mutex mutex_;
};
