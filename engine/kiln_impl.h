// Kiln_Impl: the one engine object behind the Kiln interface.
//
// Each area of the engine keeps its fields here, in its own block, and its
// operations in its own source file (kiln_system.cpp, kiln_input.cpp,
// kiln_graphics.cpp, kiln_resource.cpp, kiln_random_ini.cpp, kiln_sound.cpp).
// Main thread only, unless an operation says otherwise.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kiln.h"
#include "platform/audio/sound_library.h"
#include "platform/gfx/device.h"
#include "platform/gfx/matrix.h"
#include "platform/window.h"

namespace platform {
struct Message;
class FileSearch;
}

constexpr int kKilnErrorSize = 256;
constexpr int kKilnPathSize = 260;

class Kiln_Impl final : public Kiln {
public:
    // The single instance (null until KilnCreate made it).
    static Kiln_Impl* Instance();

    void Release() override;

    bool System_Initiate() override;
    bool System_IsWindowed() override;
    void System_Shutdown() override;
    void System_ShowFullscreenFailure() override;
    bool System_Start() override;
    const char* System_GetErrorMessage() override;
    void System_Log(const char* format, ...) override;
    bool System_Launch(const char* url) override;
    void System_Snapshot(const char* filename) override;

    void System_SetStateBool(int state, bool value) override;
    void System_SetStateFunc(int state, KilnCallback value) override;
    void System_SetStateHwnd(int state, KilnWindow value) override;
    void System_SetStateInt(int state, int value) override;
    void System_SetStateString(int state, const char* value) override;
    bool System_GetStateBool(int state) override;
    KilnCallback System_GetStateFunc(int state) override;
    KilnWindow System_GetStateHwnd(int state) override;
    int System_GetStateInt(int state) override;
    const char* System_GetStateString(int state) override;

    void* Resource_Load(const char* name, uint32_t* size) override;
    void Resource_Free(void* data) override;
    bool Resource_AttachPack(const char* filename, const char* password) override;
    void Resource_RemovePack(const char* filename) override;
    void Resource_RemoveAllPacks() override;
    char* Resource_MakePath(const char* filename) override;
    std::wstring Resource_MakePathW(const std::wstring& filename) override;
    const char* Resource_EnumFiles(const char* wildcard) override;
    const char* Resource_EnumFolders(const char* wildcard) override;

    void Ini_SetInt(const char* section, const char* name, int value) override;
    int Ini_GetInt(const char* section, const char* name, int def) override;
    void Ini_SetFloat(const char* section, const char* name, float value) override;
    float Ini_GetFloat(const char* section, const char* name, float def) override;
    void Ini_SetString(const char* section, const char* name, const char* value) override;
    const char* Ini_GetString(const char* section, const char* name, const char* def) override;

    void Random_Seed(int seed) override;
    int Random_Int(int min, int max) override;
    float Random_Float(float min, float max) override;
    void Random_Floats(const RandomRange* ranges, float* out, int n) override;

    float Timer_GetTime() override;
    float Timer_GetDelta() override;
    int Timer_GetFPS() override;

    EffectHandle Effect_Load(const char* filename, uint32_t size) override;
    void Effect_Free(EffectHandle eff) override;
    ChannelHandle Effect_Play(EffectHandle eff) override;
    ChannelHandle Effect_PlayEx(EffectHandle eff, int volume, int pan, float pitch, bool loop) override;
    MusicHandle Music_Load(const char* filename, uint32_t size) override;
    void Music_Free(MusicHandle mus) override;
    ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) override;
    void Music_SetAmplification(MusicHandle music, int ampl) override;
    int Music_GetAmplification(MusicHandle music) override;
    int Music_GetLength(MusicHandle music) override;
    void Music_SetPos(MusicHandle music, int order, int row) override;
    bool Music_GetPos(MusicHandle music, int* order, int* row) override;
    void Music_SetInstrVolume(MusicHandle music, int instr, int volume) override;
    int Music_GetInstrVolume(MusicHandle music, int instr) override;
    void Music_SetChannelVolume(MusicHandle music, int channel, int volume) override;
    int Music_GetChannelVolume(MusicHandle music, int channel) override;
    StreamHandle Stream_Load(const char* filename, uint32_t size) override;
    void Stream_Free(StreamHandle stream) override;
    ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume) override;
    void Channel_SetPanning(ChannelHandle chn, int pan) override;
    void Channel_SetVolume(ChannelHandle chn, int volume) override;
    void Channel_SetPitch(ChannelHandle chn, float pitch) override;
    void Channel_Pause(ChannelHandle chn) override;
    void Channel_Resume(ChannelHandle chn) override;
    void Channel_Stop(ChannelHandle chn) override;
    void Channel_PauseAll() override;
    void Channel_ResumeAll() override;
    void Channel_StopAll() override;
    bool Channel_IsPlaying(ChannelHandle chn) override;
    float Channel_GetLength(ChannelHandle chn) override;
    float Channel_GetPos(ChannelHandle chn) override;
    void Channel_SetPos(ChannelHandle chn, float seconds) override;
    void Channel_SlideTo(ChannelHandle channel, float time, int volume, int pan, float pitch) override;
    bool Channel_IsSliding(ChannelHandle channel) override;

    void Input_GetMousePos(float* x, float* y) override;
    void Input_SetMousePos(float x, float y) override;
    int Input_GetMouseWheel() override;
    bool Input_IsMouseOver() override;
    bool Input_KeyDown(int key) override;
    bool Input_KeyUp(int key) override;
    bool Input_GetKeyState(int key) override;
    const char* Input_GetKeyName(int key) override;
    int Input_GetKey() override;
    int Input_GetChar() override;
    bool Input_GetEvent(InputEvent* event) override;

    bool Gfx_BeginScene(TargetHandle target) override;
    void Gfx_EndScene() override;
    int Gfx_GetLetterboxMargin() override;
    void Gfx_Clear(uint32_t color) override;
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) override;
    void Gfx_RenderTriple(const GfxTriple* triple) override;
    void Gfx_RenderQuad(const GfxQuad* quad) override;
    GfxVertex* Gfx_StartBatch(int primType, TextureHandle tex, uint32_t blend, int* maxPrim) override;
    void Gfx_FinishBatch(int nprim) override;
    void Gfx_SetClipping(int x, int y, int w, int h) override;
    void Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) override;
    TargetHandle Target_Create(int width, int height, bool zbuffer) override;
    void Target_Free(TargetHandle target) override;
    TextureHandle Target_GetTexture(TargetHandle target) override;
    TextureHandle Texture_Create(int width, int height) override;
    TextureHandle Texture_Load(const char* filename, uint32_t size, bool mipmap) override;
    void Texture_Free(TextureHandle tex) override;
    int Texture_GetWidth(TextureHandle tex, bool imageSize) override;
    int Texture_GetHeight(TextureHandle tex, bool imageSize) override;
    uint32_t* Texture_Lock(TextureHandle tex, bool readOnly, int left, int top, int width, int height) override;
    void Texture_Unlock(TextureHandle tex) override;
    bool Gfx_BeginDeviceAccess(GfxDevice** device, GfxVertexBuffer** vertexBuffer) override;
    void Gfx_EndDeviceAccess() override;
    void Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) override;
    bool ResetDevice() override;
    bool Gfx_TestDesktopMode(int width, int height) override;
    void Gfx_WindowToGame(float* x, float* y) override;

    // The window procedure of the engine window.
    static long WindowProc(platform::Window* window, const platform::Message& message);

    // Engine-internal steps.
    void _PostError(const char* format, ...);
    bool _GfxInit();
    void _GfxDone();
    bool _SoundInit();
    void _SoundDone();
    // The volume of a kind (states 21 to 23), 0..100, clamped; nothing while the
    // sound layer is not loaded.
    void _SetFXVolume(int volume);
    void _SetMusVolume(int volume);
    void _SetStreamVolume(int volume);
    // The bytes of a sound given by resource name (size 0) or in memory: null when a
    // named one cannot be loaded (the error is posted). *loaded is what the caller
    // frees with Resource_Free, or null for memory of its own.
    const void* _SoundData(const char* filename, uint32_t size, uint32_t* bytes, void** loaded);
    void _InitPowerStatus();
    void _UpdatePowerStatus();
    void _DonePowerStatus();
    void _InputInit();
    void _UpdateMouse();
    void _ClearQueue();
    void _FocusChange(bool active);
    void _BuildEvent(int type, int key, int scan, int flags, int x, int y);
    void _Resize(int width, int height);
    void _CloseFileSearch();
    // Saves the device's back buffer as a BMP file (engine path).
    void _SaveBackBuffer(const char* path);
    // Graphics steps (kiln_graphics.cpp).
    enum class RestoreResult { Done, Pending, Failed };
    RestoreResult _GfxRestore();
    bool _InitLost();
    void _RenderBatch(bool endScene);
    bool _BatchFor(int primType, int limit, TextureHandle tex, uint32_t blend);
    bool _NewBatch(int primType, TextureHandle tex, uint32_t blend);
    void _SetBlendMode(uint32_t blend);
    // The size of the image a texture was loaded from (imageSize) or of the device's
    // texture (its power-of-two size); 0 x 0 for an unknown texture.
    void _TextureSize(TextureHandle tex, bool imageSize, int* width, int* height);
    void _ChooseVideoMode(int width, int height);
    // The letterbox offsets of the canvas (width x height) centred in a device of
    // deviceWidth x deviceHeight at one scale.
    void _CentreCanvas(int width, int height, int deviceWidth, int deviceHeight);
    // Whether the picture is letterboxed and whether it is fitted into the window's
    // drawable, from the states and the chosen mode.
    void _ChooseLetterbox();
    // The letterbox and the back-buffer size of the active presentation for the
    // drawable the window has now.
    void _FitDrawable();
    // After a Size message: fits the drawable again and resets the device when the
    // back buffer changed.
    void _FollowWindow();
    void _AdjustWindow();
    void _SetProjectionMatrix(int width, int height, bool letterbox);
    bool _DepthApplies() const;
    bool _DepthWanted() const;
    void _ReleaseDeviceObjects();
    bool _BuildPresentation(const platform::gfx::DisplayMode& desktop);
    void _WindowedPlacement();
    // State setters that reach the device: the texture filter (after it changed)
    // and the frame-rate state (before the new value is stored).
    void _ApplyTextureFilter();
    void _FrameRateChanging(int newValue);
    // The display's refresh period in whole ms.
    int _RefreshPeriod() const;
    // After the device is made or reset: whether the loop must pace itself is found
    // again (at once when the swap interval was refused, else by measuring presents).
    void _RestartPacing();
    void _MeasurePresent();
    // The engine splash: a 128 x 128 picture fading in and out in a nested main loop.
    void _SplashInit();
    bool _SplashFrame();  // true when the splash is over
    void _SplashDone();
    static bool _SplashFrameFunc();
    // The clamp limits of event points: the display mode while letterboxing, else
    // the screen size states.
    void _PointLimits(int* width, int* height) const;
    // Window client points to back-buffer pixels and back: the two differ where the
    // device stretches the back buffer into the window, or the display scales it.
    void _ClientToBackBuffer(int* x, int* y) const;
    void _BackBufferToClient(int* x, int* y) const;
    // The mouse position from where the pointer is now.
    void _ReadPointer();

    // --- System (kiln_system.cpp) ---
    KilnWindow hwnd = nullptr;
    bool active = false;
    char errorText[kKilnErrorSize] = {};
    std::string appPath;    // program folder, engine form, ending in '\'
    std::wstring appPathW;  // the same, wide
    KilnCallback procFrameFunc = nullptr;
    KilnCallback procRenderFunc = nullptr;
    KilnCallback procFocusLostFunc = nullptr;
    KilnCallback procFocusGainFunc = nullptr;
    KilnCallback procGfxRestoreFunc = nullptr;
    KilnCallback procExitFunc = nullptr;
    const char* icon = nullptr;
    char winTitle[256] = "Kiln";
    int screenWidth = 800;
    int screenHeight = 600;
    int screenBpp = 32;
    bool windowed = false;
    bool zBuffer = false;
    bool zTest = true;
    bool textureFilter = true;
    char iniFile[kKilnPathSize] = {};
    char logFile[kKilnPathSize] = {};
    bool useSound = true;
    int sampleRate = 44100;
    int fxVolume = 100;
    int musVolume = 100;
    int streamVolume = 100;
    int fpsState = 0;
    bool hideMouse = true;
    bool dontSuspend = false;
    KilnWindow hwndParent = nullptr;
    bool widescreen = false;
    bool showSplash = true;
    int powerStatus = -2;

    float time = 0.0f;
    float delta = 0.0f;
    int fixedDelta = 0;  // ms per frame from State_Fps; 0 = no cap
    // Vertical sync that the swap does not deliver (the swap interval was refused, or
    // presents come back faster than the display refreshes): the loop keeps the
    // display's period itself, as it keeps a fixed one.
    int pacedDelta = 0;  // ms per frame; 0 = the swap paces, or no vertical sync
    bool presentSeen = false;
    uint32_t lastPresent = 0;  // tick of the last present measured
    int presentIntervals = 0;  // measured in the current round
    int shortIntervals = 0;    // of those, shorter than three quarters of the period
    int fps = 0;
    uint32_t t0 = 0;      // tick of the last frame
    uint32_t t0fps = 0;   // start of the current one-second count
    uint32_t dt = 0;      // ms since the last frame, as last measured
    int frameCount = 0;

    // --- Display modes and letterboxing (kiln_graphics.cpp) ---
    bool letterboxActive = false;
    bool desktopKnown = false;
    bool modeChosen = false;
    double desktopAspect = 0.0;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int modeWidth = 0;
    int modeHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    // The letterbox is fitted into the window's drawable (then the mode fields hold
    // the drawable's size): in full screen at the desktop's own mode, and windowed
    // with the widescreen state on.
    bool canvasFollowsWindow = false;
    platform::gfx::PresentParams* activeParams = nullptr;
    platform::gfx::PresentParams windowedParams;
    platform::WindowDesc windowedPlacement;
    platform::gfx::PresentParams fullscreenParams;
    platform::WindowDesc fullscreenPlacement;
    // A reset ended with the device still lost: it is tried again at the next frame
    // in which the device can be reset.
    bool resetPending = false;

    // --- Graphics (kiln_graphics.cpp) ---
    bool gfxReady = false;      // _GfxInit succeeded and _GfxDone has not run
    bool deviceExists = false;  // a graphics device was made by _GfxInit
    bool inScene = false;       // between a successful Gfx_BeginScene and Gfx_EndScene
    std::unique_ptr<GfxDevice> device;
    std::unique_ptr<GfxVertexBuffer> vertexBuffer;
    std::unique_ptr<platform::gfx::IndexBuffer> indexBuffer;
    platform::gfx::Surface* screenSurface = nullptr;  // owned by the device
    platform::gfx::Surface* screenDepth = nullptr;
    KilnTarget* targets = nullptr;
    KilnTarget* currentTarget = nullptr;  // null: the screen
    std::unique_ptr<platform::gfx::Surface> targetSurface;  // level 0 of the current target
    bool targetStale = true;  // the device's render target must be set again
    platform::gfx::Matrix viewMatrix = platform::gfx::MatrixIdentity();
    platform::gfx::Matrix projMatrix = platform::gfx::MatrixIdentity();
    struct ImageSize {
        int width;
        int height;
    };
    std::unordered_map<TextureHandle, ImageSize> textureList;  // made by Texture_Load
    GfxVertex* vertArray = nullptr;  // the locked batch, null outside a scene
    int primCount = 0;
    int curPrimType = Prim_Quads;
    uint32_t curBlend = Blend_AlphaBlend;
    TextureHandle curTexture = 0;
    bool deviceAccess = false;  // the batch was unlocked by Gfx_BeginDeviceAccess
    TextureHandle splashTexture = 0;
    GfxQuad splashQuad{};
    float splashClock = 0.0f;

    // --- Input (kiln_input.cpp) ---
    int lastKey = 0;
    int lastChar = 0;
    int wheelSum = 0;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    bool mouseOver = false;
    bool captured = false;
    uint8_t keyFlags[256] = {};  // bit 1 pressed this frame, bit 2 released this frame
    struct EventNode {
        InputEvent event;
        EventNode* next;
    };
    EventNode* queue = nullptr;

    // --- Resources (kiln_resource.cpp) ---
    char pathBuffer[kKilnPathSize] = {};
    // An attached zip pack: its upper-cased engine path and whether a password was
    // given (no operation reads the password, so it is not kept).
    struct PackRecord {
        char path[kKilnPathSize];
        bool hasPassword;
    };
    std::vector<PackRecord> packs;  // the most recently attached first
    struct FileSearchCloser {
        void operator()(platform::FileSearch* search) const;
    };
    std::unique_ptr<platform::FileSearch, FileSearchCloser> fileSearch;  // one search at a time
    char findName[kKilnPathSize] = {};  // the current name of the search

    // --- Engine sound layer (kiln_sound.cpp) ---
    std::unique_ptr<platform::audio::SoundLibrary> soundLibrary;  // null: not loaded
    // A stream loaded by name keeps its file bytes (from Resource_Load) here while it
    // lives: the library reads them as it plays.
    struct StreamRecord {
        StreamHandle stream;
        void* data;
    };
    std::vector<StreamRecord> streamList;

    // --- INI and power status (kiln_random_ini.cpp) ---
    char iniString[256] = {};
    bool powerEntry = false;  // the power query is available (between init and done)

private:
    Kiln_Impl();
    ~Kiln_Impl() override;
    friend Kiln* KilnCreate(int version);

    bool SetupWindow();
    void ResetTimer();
};

// The full-screen request: the windowed flag as it was when System_Initiate began.
extern bool g_kilnFullscreenRequested;

// Copies text into a fixed buffer, cut to fit, always terminated.
void KilnCopyText(char* dest, size_t destSize, const char* text);

// The order-and-row position of a module as the sound layer packs it:
// ((row OR 0xFFFF8000) << 16) OR (order AND 0xFFFF), in 32 bits.
uint32_t KilnOrderRow(int order, int row);
