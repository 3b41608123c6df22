// Kiln: the game's 2D engine behind one abstract interface.
//
// Rules of this header:
// - The game creates the engine once with KilnCreate(KILN_VERSION) and reaches it
//   through the pointer it keeps; every other call is an operation of Kiln.
// - Everything runs on the main thread unless an operation says otherwise.
// - Failures are return values (0, null or false); the text of the last failure is
//   kept for System_GetErrorMessage. Nothing throws across this interface.
// - Names of resources are relative paths with backslashes ("sound\\click.ogg").
// - The operations keep the order of the published interface, group by group; none
//   is ever reordered.
// - Each group below says who owns what its operations hand out, what a failure
//   answers and which threads may call it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_codes.h"

namespace platform {
class Window;
namespace gfx {
class Surface;
}
}  // namespace platform

// Opaque device objects handed out by Gfx_BeginDeviceAccess for direct drawing.
struct GfxDevice;
struct GfxVertexBuffer;

constexpr int KILN_VERSION = 0x180;

using KilnWindow = platform::Window*;
using KilnCallback = bool (*)();
using TextureHandle = uint32_t;
using EffectHandle = uint32_t;
using MusicHandle = uint32_t;
using StreamHandle = uint32_t;
using ChannelHandle = uint32_t;

enum EngineState : int {
    State_Windowed = 1,
    State_ZBuffer = 2,
    State_TextureFilter = 3,
    State_UseSound = 4,
    State_DontSuspend = 5,
    State_HideMouse = 6,
    State_ShowSplash = 7,
    State_FrameFunc = 8,
    State_RenderFunc = 9,
    State_FocusLostFunc = 10,
    State_FocusGainFunc = 11,
    State_GfxRestoreFunc = 12,
    State_ExitFunc = 13,
    State_Hwnd = 15,
    State_HwndParent = 16,
    State_ScreenWidth = 17,
    State_ScreenHeight = 18,
    State_ScreenBpp = 19,
    State_SampleRate = 20,
    State_FxVolume = 21,
    State_MusVolume = 22,
    State_StreamVolume = 23,
    State_Fps = 24,
    State_PowerStatus = 25,
    State_Icon = 26,
    State_Title = 27,
    State_IniFile = 28,
    State_LogFile = 29,
    State_Widescreen = 100,
    State_ZTest = 101,
};

enum InputEventType : int {
    InputEvent_KeyDown = 1,
    InputEvent_KeyUp = 2,
    InputEvent_MouseDown = 3,
    InputEvent_MouseUp = 4,
    InputEvent_MouseMove = 5,
    InputEvent_MouseWheel = 6,
    InputEvent_CaptionDoubleClick = 7,
};

// InputEvent::key and the key queries below take the key codes of
// platform/key_codes.h (Key_Enter, Key_LeftButton, ...).
enum InputFlag : int {
    InputFlag_Shift = 1,
    InputFlag_Ctrl = 2,
    InputFlag_Alt = 4,
    InputFlag_CapsLock = 8,
    InputFlag_ScrollLock = 16,
    InputFlag_NumLock = 32,
    InputFlag_Repeat = 64,
};

struct InputEvent {
    int type = 0;
    int key = 0;
    int flags = 0;
    int character = 0;
    int wheel = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Blend bits of a quad, triple or dual quad.
enum GfxBlend : uint32_t {
    Blend_ColorAdd = 1,     // texture colour added to the vertex colour (else modulate)
    Blend_AlphaBlend = 2,   // destination factor inverse source alpha (else additive)
    Blend_ZWrite = 4,       // depth writes on
    Blend_VertexColor = 8,  // colour from the vertex alone
};

enum GfxPrimitive : int { Prim_Lines = 2, Prim_Triples = 3, Prim_Quads = 4 };

// The bounds of one Random_Float draw.
struct RandomRange {
    float min, max;
};

struct GfxVertex {
    float x, y, z;
    uint32_t color;  // ARGB
    float tx, ty;
};

struct GfxQuad {
    GfxVertex v[4];
    TextureHandle tex;
    uint32_t blend;
};

struct GfxTriple {
    GfxVertex v[3];
    TextureHandle tex;
    uint32_t blend;
};

struct GfxDualVertex {
    float x, y, z;
    uint32_t color;
    float tx1, ty1;
    float tx2, ty2;
};

struct GfxDualQuad {
    GfxDualVertex v[4];
    TextureHandle tex1;
    TextureHandle tex2;
    uint32_t blend;  // becomes current after the draw
};

// A render target: a texture (with an optional depth surface) to draw into.
// width and height are the texture's real size (rounded up to powers of two).
struct KilnTarget {
    int width = 0;
    int height = 0;
    TextureHandle texture = 0;
    platform::gfx::Surface* depth = nullptr;  // owned by the record; null without depth
    KilnTarget* next = nullptr;
    bool withDepth = false;  // made with a depth surface (kept across device resets)
};
using TargetHandle = KilnTarget*;

class Kiln {
public:
    // Drops the reference KilnCreate gave; the last one shuts the engine down and
    // deletes it. Main thread.
    virtual void Release() = 0;

    // System. Main thread only. System_Initiate and System_Start answer false on
    // failure, with the reason in System_GetErrorMessage: a text the engine owns,
    // overwritten by the next failure (empty before the first). System_Log formats
    // nothing and keeps nothing: this engine writes no log file. The strings of
    // System_GetStateString are the engine's copies, valid until that state is set
    // again; the INI and log file names answer null while unset. System_Launch opens
    // only http and https addresses and answers false for any other.
    virtual bool System_Initiate() = 0;
    virtual bool System_IsWindowed() = 0;
    virtual void System_Shutdown() = 0;
    virtual void System_ShowFullscreenFailure() = 0;
    virtual bool System_Start() = 0;
    virtual const char* System_GetErrorMessage() = 0;
    virtual void System_Log(const char* format, ...) = 0;
    virtual bool System_Launch(const char* url) = 0;
    virtual void System_Snapshot(const char* filename = nullptr) = 0;

    virtual void System_SetStateBool(int state, bool value) = 0;
    virtual void System_SetStateFunc(int state, KilnCallback value) = 0;
    virtual void System_SetStateHwnd(int state, KilnWindow value) = 0;
    virtual void System_SetStateInt(int state, int value) = 0;
    virtual void System_SetStateString(int state, const char* value) = 0;
    virtual bool System_GetStateBool(int state) = 0;
    virtual KilnCallback System_GetStateFunc(int state) = 0;
    virtual KilnWindow System_GetStateHwnd(int state) = 0;
    virtual int System_GetStateInt(int state) = 0;
    virtual const char* System_GetStateString(int state) = 0;

    // Resources. Main thread only. Resource_Load reads a resource from data.bin, else
    // from the loose file under the program folder: a buffer from malloc that the
    // caller owns and frees with Resource_Free (never with delete), its size stored
    // when asked; null when the resource cannot be read, with the error text set.
    // Resource_MakePath answers the engine's one path buffer, overwritten by the next
    // call (copy it to keep it); Resource_MakePathW a string of the caller's own.
    // Resource_EnumFiles and Resource_EnumFolders start a search when given a
    // wildcard and go on with it when not: each answer is a name in the engine's
    // buffer, valid until the next call; null when no entry is left (the search is
    // then closed). Resource_AttachPack answers false for a pack already attached or
    // one that cannot be opened.
    virtual void* Resource_Load(const char* name, uint32_t* size = nullptr) = 0;
    virtual void Resource_Free(void* data) = 0;
    virtual bool Resource_AttachPack(const char* filename, const char* password = nullptr) = 0;
    virtual void Resource_RemovePack(const char* filename) = 0;
    virtual void Resource_RemoveAllPacks() = 0;
    virtual char* Resource_MakePath(const char* filename = nullptr) = 0;
    virtual std::wstring Resource_MakePathW(const std::wstring& filename) = 0;
    virtual const char* Resource_EnumFiles(const char* wildcard = nullptr) = 0;
    virtual const char* Resource_EnumFolders(const char* wildcard = nullptr) = 0;

    // INI file of State_IniFile. Main thread only. Without an INI file the setters
    // write nothing and the getters answer their default. Ini_GetString answers the
    // engine's buffer, overwritten by the next Ini_GetString.
    virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
    virtual int Ini_GetInt(const char* section, const char* name, int def) = 0;
    virtual void Ini_SetFloat(const char* section, const char* name, float value) = 0;
    virtual float Ini_GetFloat(const char* section, const char* name, float def) = 0;
    virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
    virtual const char* Ini_GetString(const char* section, const char* name, const char* def) = 0;

    // Random numbers. Any thread: the seed is one atomic word (the music thread draws
    // the playlist order from it too). Random_Seed(0) seeds from the clock.
    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;
    // n draws of Random_Float in a row, out[k] in ranges[k]: the same numbers as n
    // calls in that order. The engine's own advances the seed for them all in one
    // step, so no other thread's draw falls between them.
    virtual void Random_Floats(const RandomRange* ranges, float* out, int n) {
        for (int k = 0; k < n; ++k) out[k] = Random_Float(ranges[k].min, ranges[k].max);
    }

    // Timer: the figures of the frame being run, updated by the main loop before
    // each frame function. Main thread only.
    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual int Timer_GetFPS() = 0;

    // Engine sound layer (switched off by the game). Present only while State_UseSound
    // is on; otherwise, and for an unknown handle, nothing happens and the answer is 0,
    // -1 or false. A filename with size 0 is a resource name, else size bytes in
    // memory: effects and music copy what they need, a stream reads the caller's bytes
    // while it lives (bytes loaded by name are kept by the engine until Stream_Free).
    // Volumes 0..100 (linear), pans -100..100 (the far side fades), pitch a factor of
    // the data's own rate, module instrument and channel volumes 0..64, amplification
    // 0..100 (50 as the module plays): out of range is clamped. Without an output
    // device effects and streams answer 1 and load nothing. Main thread only.
    virtual EffectHandle Effect_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Effect_Free(EffectHandle eff) = 0;
    virtual ChannelHandle Effect_Play(EffectHandle eff) = 0;
    virtual ChannelHandle Effect_PlayEx(EffectHandle eff, int volume = 100, int pan = 0, float pitch = 1.0f,
                                        bool loop = false) = 0;
    virtual MusicHandle Music_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Music_Free(MusicHandle mus) = 0;
    virtual ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume = 100, int order = -1,
                                     int row = -1) = 0;
    virtual void Music_SetAmplification(MusicHandle music, int ampl) = 0;
    virtual int Music_GetAmplification(MusicHandle music) = 0;
    virtual int Music_GetLength(MusicHandle music) = 0;
    virtual void Music_SetPos(MusicHandle music, int order, int row) = 0;
    virtual bool Music_GetPos(MusicHandle music, int* order, int* row) = 0;
    virtual void Music_SetInstrVolume(MusicHandle music, int instr, int volume) = 0;
    virtual int Music_GetInstrVolume(MusicHandle music, int instr) = 0;
    virtual void Music_SetChannelVolume(MusicHandle music, int channel, int volume) = 0;
    virtual int Music_GetChannelVolume(MusicHandle music, int channel) = 0;
    virtual StreamHandle Stream_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Stream_Free(StreamHandle stream) = 0;
    virtual ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume = 100) = 0;
    virtual void Channel_SetPanning(ChannelHandle chn, int pan) = 0;
    virtual void Channel_SetVolume(ChannelHandle chn, int volume) = 0;
    virtual void Channel_SetPitch(ChannelHandle chn, float pitch) = 0;
    virtual void Channel_Pause(ChannelHandle chn) = 0;
    virtual void Channel_Resume(ChannelHandle chn) = 0;
    virtual void Channel_Stop(ChannelHandle chn) = 0;
    virtual void Channel_PauseAll() = 0;
    virtual void Channel_ResumeAll() = 0;
    virtual void Channel_StopAll() = 0;
    virtual bool Channel_IsPlaying(ChannelHandle chn) = 0;
    virtual float Channel_GetLength(ChannelHandle chn) = 0;
    virtual float Channel_GetPos(ChannelHandle chn) = 0;
    virtual void Channel_SetPos(ChannelHandle chn, float seconds) = 0;
    virtual void Channel_SlideTo(ChannelHandle channel, float time, int volume, int pan = -101,
                                 float pitch = -1) = 0;
    virtual bool Channel_IsSliding(ChannelHandle channel) = 0;

    // Input: the state the window's messages left, as of the frame being run. Main
    // thread only. Key codes are those of platform/key_codes.h; a code outside 1..255
    // is no key (never down, its name "?"). Input_GetKeyName answers a constant
    // string, never freed. Input_GetEvent copies the oldest queued event out and
    // removes it, false when the queue is empty; the queue is emptied at the end of
    // every frame.
    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    virtual bool Input_GetEvent(InputEvent* event) = 0;

    // Graphics, render targets and textures. Main thread only. Drawing (lines,
    // triples, quads, batches, clipping, transforms) is heard only between a
    // Gfx_BeginScene that answered true and its Gfx_EndScene; outside a scene it does
    // nothing, so game logic runs without a device. Gfx_BeginScene answers false while
    // the device is lost, before the graphics are up, or inside a scene already.
    // Gfx_StartBatch hands out the engine's own vertex array for up to *maxPrim
    // primitives, valid until Gfx_FinishBatch or the next drawing call; null (and
    // *maxPrim 0) outside a scene or for an unknown primitive type.
    virtual bool Gfx_BeginScene(TargetHandle target = nullptr) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual int Gfx_GetLetterboxMargin() = 0;
    virtual void Gfx_Clear(uint32_t color) = 0;
    virtual void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF,
                                float z = 0.5f) = 0;
    virtual void Gfx_RenderTriple(const GfxTriple* triple) = 0;
    virtual void Gfx_RenderQuad(const GfxQuad* quad) = 0;
    virtual GfxVertex* Gfx_StartBatch(int primType, TextureHandle tex, uint32_t blend, int* maxPrim) = 0;
    virtual void Gfx_FinishBatch(int nprim) = 0;
    virtual void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) = 0;
    virtual void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rot = 0,
                                  float hscale = 0, float vscale = 0) = 0;

    // A render target is owned by the engine: freed with Target_Free, or when the
    // engine shuts down; it survives device resets. Target_Create answers null when
    // the device cannot make it.
    virtual TargetHandle Target_Create(int width, int height, bool zbuffer) = 0;
    virtual void Target_Free(TargetHandle target) = 0;
    virtual TextureHandle Target_GetTexture(TargetHandle target) = 0;

    // Texture handles stand for device textures the caller owns and frees with
    // Texture_Free (freeing one still in the batch draws the batch first); 0 is no
    // texture and is what a failed Texture_Create or Texture_Load answers (a size of
    // 0 loads the named resource, else the image is size bytes at filename). Sizes
    // are the texture's (powers of two), or with imageSize the loaded image's.
    // Texture_Lock answers the locked rectangle's pixels, rows packed (width x 4
    // bytes), valid until Texture_Unlock; null for an unknown texture or one not in a
    // 32-bit format.
    virtual TextureHandle Texture_Create(int width, int height) = 0;
    virtual TextureHandle Texture_Load(const char* filename, uint32_t size = 0, bool mipmap = false) = 0;
    virtual void Texture_Free(TextureHandle tex) = 0;
    virtual int Texture_GetWidth(TextureHandle tex, bool imageSize = false) = 0;
    virtual int Texture_GetHeight(TextureHandle tex, bool imageSize = false) = 0;
    virtual uint32_t* Texture_Lock(TextureHandle tex, bool readOnly = true, int left = 0, int top = 0,
                                   int width = 0, int height = 0) = 0;
    virtual void Texture_Unlock(TextureHandle tex) = 0;

    // Direct drawing: the device and the engine's vertex buffer are lent until
    // Gfx_EndDeviceAccess (the batch is drawn first); false without a device.
    // ResetDevice answers false when the device could not be made again.
    virtual bool Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vertexBuffer) = 0;
    virtual void Gfx_EndDeviceAccess() = 0;
    virtual void Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) = 0;
    virtual bool ResetDevice() = 0;
    virtual bool Gfx_TestDesktopMode(int width, int height) = 0;
    virtual void Gfx_WindowToGame(float* x, float* y) = 0;

protected:
    virtual ~Kiln() = default;
};

// Creates the engine (first call) or adds a reference to it. Any version but
// KILN_VERSION gives null. Each successful call needs one Release.
Kiln* KilnCreate(int version);
