// Engine creation, states, start-up, the main loop and shutdown.
#include "engine/kiln_impl.h"

#include <cstdio>
#include <cstring>

#include "engine/game_hooks.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"

// What the game asked for at start, kept apart from the windowed state because start-up may change
// that one.
bool g_kilnFullscreenRequested = false;

namespace {
// The single engine object and the number of KilnCreate calls not yet matched by Release. The
// pointer is null before the first create and after the last release.
Kiln_Impl* g_instance = nullptr;
int g_refCount = 0;
bool g_timerPeriodSet = false;
// Waiting for the next frame, the loop sleeps 1 ms at a time until this many remain and
// polls over the rest. A 1 ms sleep here takes a little over 1 ms, so polling longer
// would only burn the processor (3 ms of every 16 is a fifth of a core).
constexpr int kPollBeforeFrameMs = 1;
}  // namespace

// Copies with truncation and always ends the text with a zero: "kiln" into 4 bytes becomes "kil".
// Null text counts as empty, and a destination of size 0 is not touched.
void KilnCopyText(char* dest, size_t destSize, const char* text) {
    if (destSize == 0) return;
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= destSize) n = destSize - 1;
    std::memcpy(dest, text, n);
    dest[n] = 0;
}

// Each successful call adds a reference to the same object and needs its own Release. A version
// mismatch returns null and adds none.
Kiln* KilnCreate(int version) {
    if (version != KILN_VERSION) return nullptr;
    if (!g_instance) g_instance = new Kiln_Impl;
    ++g_refCount;
    return g_instance;
}

Kiln_Impl* Kiln_Impl::Instance() { return g_instance; }

Kiln_Impl::Kiln_Impl() {
    std::string folder = platform::ProgramFolder();
    // Paths are kept with backslashes and one at the end, so a file name can be appended directly:
    // "C:/Games/Kiln" becomes "C:\Games\Kiln\".
    for (char& c : folder)
        if (c == '/') c = '\\';
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    appPath = folder;
    appPathW.assign(folder.begin(), folder.end());
}

Kiln_Impl::~Kiln_Impl() = default;

void Kiln_Impl::Release() {
    if (--g_refCount > 0) return;
    // g_instance is cleared only after this, so Instance() still answers while the window and
    // devices are taken down. The object deletes itself last; the caller's pointer is dead once
    // the count reaches zero.
    if (hwnd) System_Shutdown();
    Resource_RemoveAllPacks();
    g_instance = nullptr;
    g_refCount = 0;
    delete this;
}

// ---------------------------------------------------------------- errors and log

void Kiln_Impl::_PostError(const char* format, ...) {
    // Formatted into a local buffer first, so an argument may point into errorText itself, as when
    // an earlier message is wrapped in a new one. Longer text is cut to the buffer size.
    char text[kKilnErrorSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    System_Log("%s", text);
    KilnCopyText(errorText, sizeof errorText, text);
}

// Points into the engine object: the next posted error overwrites it, and the last Release ends
// it.
const char* Kiln_Impl::System_GetErrorMessage() { return errorText; }

// Log lines are accepted and dropped: no log file is ever written.
void Kiln_Impl::System_Log(const char*, ...) {}

// ---------------------------------------------------------------- states

void Kiln_Impl::System_SetStateBool(int state, bool value) {
    // A window existing is what "started" means throughout. The depth states are ignored from then
    // on, because SetupWindow settles the depth buffer when it creates the window.
    const bool started = hwnd != nullptr;
    switch (state) {
        case State_Windowed: windowed = value; break;
        case State_ZBuffer:
            if (!started) zBuffer = value;
            break;
        case State_TextureFilter:
            textureFilter = value;
            _ApplyTextureFilter();
            break;
        case State_UseSound:
            // Repeating the current value must not reopen or close anything. Before start only the
            // flag changes, and System_Initiate acts on it later. The flag is set before
            // _SoundInit because that returns early while it is off. Switching off ends every
            // loaded sound handle.
            if (useSound == value) break;
            useSound = value;
            if (hwnd) {
                if (value) _SoundInit();
                else _SoundDone();
            }
            break;
        case State_DontSuspend: dontSuspend = value; break;
        case State_HideMouse: hideMouse = value; break;
        case State_ShowSplash: showSplash = value; break;
        case State_Widescreen: widescreen = value; break;
        case State_ZTest:
            if (!started) zTest = value;
            break;
        default: break;
    }
}

void Kiln_Impl::System_SetStateFunc(int state, KilnCallback value) {
    switch (state) {
        case State_FrameFunc: procFrameFunc = value; break;
        case State_RenderFunc: procRenderFunc = value; break;
        case State_FocusLostFunc: procFocusLostFunc = value; break;
        case State_FocusGainFunc: procFocusGainFunc = value; break;
        case State_GfxRestoreFunc: procGfxRestoreFunc = value; break;
        case State_ExitFunc: procExitFunc = value; break;
        default: break;
    }
}

void Kiln_Impl::System_SetStateHwnd(int state, KilnWindow value) {
    if (state == State_HwndParent && !hwnd) hwndParent = value;
}

void Kiln_Impl::System_SetStateInt(int state, int value) {
    switch (state) {
        case State_ScreenWidth: screenWidth = value; break;
        case State_ScreenHeight: screenHeight = value; break;
        case State_ScreenBpp:
            if (!hwnd) screenBpp = value;
            break;
        case State_SampleRate: sampleRate = value; break;
        case State_FxVolume:
            // Stored before it is passed on, so a volume set while sound is closed takes effect
            // when _SoundInit runs. The member keeps the raw number: 150 reads back as 150 though
            // it plays as 100.
            fxVolume = value;
            _SetFXVolume(value);
            break;
        case State_MusVolume:
            musVolume = value;
            _SetMusVolume(value);
            break;
        case State_StreamVolume:
            streamVolume = value;
            _SetStreamVolume(value);
            break;
        case State_Fps:
            if (inScene) break;  // the frame's vertex buffer is locked
            // Called while fpsState and fixedDelta still hold the old rate.
            _FrameRateChanging(value);
            fpsState = value;
            // Whole milliseconds per frame, rounded down: 60 gives 16 ms, which lets slightly more
            // than 60 frames through. Zero, negative values and rates above 1000 all give 0, and
            // the loop then paces by pacedDelta.
            fixedDelta = value > 0 ? 1000 / value : 0;
            break;
        default: break;
    }
}

void Kiln_Impl::System_SetStateString(int state, const char* value) {
    switch (state) {
        // Only the pointer is kept, so the caller's string must stay alive; the title and the
        // paths are copied.
        case State_Icon: icon = value; break;
        case State_Title:
            KilnCopyText(winTitle, sizeof winTitle, value);
            if (hwnd) platform::SetWindowTitle(hwnd, winTitle);
            break;
        case State_IniFile:
        case State_LogFile: {
            char* dest = state == State_IniFile ? iniFile : logFile;
            // Null clears the path, and System_GetStateString then answers null for it, not an
            // empty string.
            if (!value) dest[0] = 0;
            else KilnCopyText(dest, kKilnPathSize, Resource_MakePath(value));
            break;
        }
        default: break;
    }
}

bool Kiln_Impl::System_GetStateBool(int state) {
    switch (state) {
        case State_Windowed: return windowed;
        case State_ZBuffer: return zBuffer;
        case State_TextureFilter: return textureFilter;
        case State_UseSound: return useSound;
        case State_DontSuspend: return dontSuspend;
        case State_HideMouse: return hideMouse;
        case State_ShowSplash: return showSplash;
        default: return false;
    }
}

KilnCallback Kiln_Impl::System_GetStateFunc(int state) {
    switch (state) {
        case State_FrameFunc: return procFrameFunc;
        case State_RenderFunc: return procRenderFunc;
        case State_FocusLostFunc: return procFocusLostFunc;
        case State_FocusGainFunc: return procFocusGainFunc;
        case State_ExitFunc: return procExitFunc;
        default: return nullptr;
    }
}

KilnWindow Kiln_Impl::System_GetStateHwnd(int state) {
    switch (state) {
        case State_Hwnd: return hwnd;
        case State_HwndParent: return hwndParent;
        default: return nullptr;
    }
}

int Kiln_Impl::System_GetStateInt(int state) {
    switch (state) {
        case State_ScreenWidth: return screenWidth;
        case State_ScreenHeight: return screenHeight;
        case State_ScreenBpp: return screenBpp;
        case State_SampleRate: return sampleRate;
        case State_FxVolume: return fxVolume;
        case State_MusVolume: return musVolume;
        case State_StreamVolume: return streamVolume;
        case State_Fps: return fpsState;
        // Has no counterpart in System_SetStateInt: the value is refreshed by the engine, at start
        // and about once a second in the main loop.
        case State_PowerStatus: return powerStatus;
        default: return 0;
    }
}

const char* Kiln_Impl::System_GetStateString(int state) {
    switch (state) {
        case State_Icon: return icon;
        case State_Title: return winTitle;
        case State_IniFile: return iniFile[0] ? iniFile : nullptr;
        case State_LogFile: return logFile[0] ? logFile : nullptr;
        default: return nullptr;
    }
}

bool Kiln_Impl::System_IsWindowed() { return windowed; }

// ---------------------------------------------------------------- start-up

bool Kiln_Impl::SetupWindow() {
    platform::WindowDesc desc;
    desc.title = winTitle;
    desc.depthBuffer = _DepthWanted();
    if (hwndParent) {
        // Hosted: a child at the parent's origin, always windowed.
        windowed = true;
        desc.x = 0;
        desc.y = 0;
        desc.width = screenWidth;
        desc.height = screenHeight;
        desc.caption = false;
        desc.parent = hwndParent;
    } else if (windowed) {
        // Centres the whole framed window but passes on the position of its client area. For
        // 800x600 on a 1920x1080 screen with 3-pixel frames and a 20-pixel caption, the outer size
        // is 806x626, its corner (557, 227), and the client area starts at (560, 250).
        const int frameW = platform::GetSystemMetric(platform::Metric::FixedFrameWidth);
        const int frameH = platform::GetSystemMetric(platform::Metric::FixedFrameHeight);
        const int caption = platform::GetSystemMetric(platform::Metric::CaptionHeight);
        const int outerW = screenWidth + 2 * frameW;
        const int outerH = screenHeight + 2 * frameH + caption;
        const int left = (platform::GetSystemMetric(platform::Metric::ScreenWidth) - outerW) / 2;
        const int top = (platform::GetSystemMetric(platform::Metric::ScreenHeight) - outerH) / 2;
        desc.x = left + frameW;
        desc.y = top + frameH + caption;
        desc.width = screenWidth;
        desc.height = screenHeight;
    } else {
        desc.fullscreen = true;
        desc.topmost = true;
        desc.width = screenWidth;
        desc.height = screenHeight;
    }
    hwnd = platform::CreateWindow(desc, &Kiln_Impl::WindowProc);
    if (!hwnd) {
        _PostError("Can't create window");
        return false;
    }
    return true;
}

// Starts the clock again from now, so the time spent on set-up is not counted as game time. Both
// tick marks take the same reading, which lines up the first frame and the first fps second.
void Kiln_Impl::ResetTimer() {
    time = 0.0f;
    t0 = t0fps = platform::GetTicks();
    dt = 0;
    frameCount = 0;
    fps = 0;
}

// Brings the parts up in dependency order: the window first, since graphics need it, then input,
// graphics and sound. A failure after the window exists goes through System_Shutdown, which undoes
// whatever has been set up; a failed window leaves nothing to undo.
bool Kiln_Impl::System_Initiate() {
    System_Log("Kiln Started..\n");
    System_Log("Kiln version: %X.%X", 1, 0x80);
    System_Log("Application: %s", winTitle);
    // Taken before anything below can change windowed; the test after the graphics loop depends on
    // it.
    g_kilnFullscreenRequested = !windowed;

    if (!SetupWindow()) return false;
    platform::ShowWindow(hwnd);
    g_timerPeriodSet = true;  // the platform's sleep and tick are fine-grained already
    Random_Seed(0);
    _InitPowerStatus();
    _InputInit();

    // Runs at most twice: a first failure in full screen switches to windowed, and a failure while
    // windowed ends the start.
    while (!_GfxInit()) {
        if (windowed) {
            System_Shutdown();
            return false;
        }
        // Full screen could not be set up: go on in a window.
        windowed = true;
        // No frame or caption is added here, unlike in SetupWindow: 1024x768 on a 1920x1080 screen
        // is placed at (448, 156).
        const int outerW = screenWidth, outerH = screenHeight;
        platform::WindowDesc placement;
        placement.x = (platform::GetSystemMetric(platform::Metric::ScreenWidth) - outerW) / 2;
        placement.y = (platform::GetSystemMetric(platform::Metric::ScreenHeight) - outerH) / 2;
        placement.width = screenWidth;
        placement.height = screenHeight;
        platform::SetWindowPlacement(hwnd, placement);
    }

    // ProfilesFileLoads is asked only when the settings do not already say full screen. The new
    // mode is saved before the message box appears, so it is on file while the box waits.
    if (windowed && g_kilnFullscreenRequested &&
        (kiln_hooks::SettingsFullscreen() || !kiln_hooks::ProfilesFileLoads())) {
        kiln_hooks::SetVideoMode(1366, 768, false, true);
        kiln_hooks::SaveSettings();
        System_ShowFullscreenFailure();
    }

    // Having no output device does not stop the start, as _SoundInit reports success for a silent
    // backend and for sound switched off.
    if (!_SoundInit()) {
        System_Shutdown();
        return false;
    }

    System_Log("Init done.\n");
    ResetTimer();

    if (showSplash) {
        platform::SleepMs(200);
        // The splash borrows the main loop with its own frame function, and the game's callbacks
        // are put back afterwards. The parent is hidden for that time because a hosted
        // System_Start returns after a single frame, which would cut the splash short. The members
        // are written directly, since System_SetStateHwnd ignores a parent once the window exists.
        const KilnCallback frame = procFrameFunc, render = procRenderFunc;
        KilnWindow parent = hwndParent;
        hwndParent = nullptr;
        procFrameFunc = &Kiln_Impl::_SplashFrameFunc;
        procRenderFunc = nullptr;
        _SplashInit();
        System_Start();
        _SplashDone();
        hwndParent = parent;
        procFrameFunc = frame;
        procRenderFunc = render;
    }
    return true;
}

// ---------------------------------------------------------------- main loop

bool Kiln_Impl::System_Start() {
    if (!hwnd) {
        _PostError("System_Start: System_Initiate wasn't called");
        return false;
    }
    if (!procFrameFunc) {
        _PostError("System_Start: No frame function defined");
        return false;
    }
    active = true;
    for (;;) {
        // A hosted engine leaves the message queue to its host and runs one frame per call.
        // Otherwise the queue is emptied before each frame, one message per pass.
        if (!hwndParent) {
            platform::Message msg;
            if (platform::PeekMessage(&msg)) {
                if (msg.type == platform::Msg::Quit) break;
                platform::DispatchMessage(msg);
                continue;
            }
        }
        _UpdateMouse();
        // While suspended, t0 stands still, so the first dt afterwards covers the whole pause; the
        // limit on delta below keeps the game from jumping by it.
        if (!active && !dontSuspend) {
            platform::SleepMs(1);
            continue;
        }
        // Waits for the tick to move on, so a frame never gets a zero step even when no frame rate
        // is set.
        do {
            dt = platform::GetTicks() - t0;
        } while (dt == 0);
        const int period = fixedDelta ? fixedDelta : pacedDelta;
        if (int(dt) < period) {
            // With a 16 ms period, dt of 14 sleeps and dt of 15 polls. Either way the loop goes
            // back to the top, so messages and the mouse are still handled during the wait.
            if (int(dt) + kPollBeforeFrameMs < period) platform::SleepMs(1);
            continue;
        }
        delta = float(dt) / 1000.0f;
        // A step over 0.2 s, from a load or a pause, is replaced by a short nominal one: 0.016 s
        // at a fixed 60 fps, 0.01 s otherwise. Game time sums these steps and so falls behind the
        // real clock.
        if (delta > 0.2f) delta = fixedDelta ? float(fixedDelta) / 1000.0f : 0.01f;
        time += delta;
        t0 = platform::GetTicks();
        if (t0 - t0fps <= 1000) {
            ++frameCount;
        } else {
            // Reached once more than 1000 ms have passed since t0fps, so the fps shown is the
            // count of the previous second, and the power status is read at the same pace.
            fps = frameCount;
            frameCount = 0;
            t0fps = t0;
            _UpdatePowerStatus();
        }
        // A true answer ends the loop at once, without drawing that frame.
        if (procFrameFunc()) break;
        if (procRenderFunc) procRenderFunc();
        if (hwndParent) break;
        _ClearQueue();
    }
    _ClearQueue();
    active = false;
    return true;
}

// ---------------------------------------------------------------- shutdown

// Safe to call more than once: a failed start shuts down before the game does.
void Kiln_Impl::System_Shutdown() {
    System_Log("\nFinishing..");
    g_timerPeriodSet = false;
    _CloseFileSearch();
    _ClearQueue();
    // Sound and graphics are closed while the window still exists.
    _SoundDone();
    _GfxDone();
    _DonePowerStatus();
    if (hwnd) {
        platform::Window* w = hwnd;
        // Cleared first, so code reached during DestroyWindow already sees the engine as not
        // started, and a second shutdown skips the window.
        hwnd = nullptr;
        platform::DestroyWindow(w);
    }
    System_Log("The End.");
}

// ---------------------------------------------------------------- small services

void Kiln_Impl::System_ShowFullscreenFailure() {
    std::string caption = kiln_hooks::Translate("Problem launching");
    std::string text = kiln_hooks::Translate(
        "Game cannot be opened in fullscreen mode because some problems with driver of videoadapter. Game "
        "launched in windowed mode.");
    platform::ShowMessageBox(caption.c_str(), text.c_str(), platform::BoxIcon::Warning);
}

bool Kiln_Impl::System_Launch(const char* url) { return platform::LaunchUrl(url); }

void Kiln_Impl::System_Snapshot(const char* filename) {
    // Declared outside the block because filename may point to it until the save at the end.
    char name[kKilnPathSize];
    if (!filename) {
        int count = 0;
        for (const char* f = Resource_EnumFiles("shot???.bmp"); f; f = Resource_EnumFiles(nullptr)) ++count;
        // Counting alone would overwrite a shot when an earlier one was deleted;
        // take the first free number from the count on.
        for (; count < 1000; ++count) {
            char shot[32];
            std::snprintf(shot, sizeof shot, "shot%03d.bmp", count);
            KilnCopyText(name, sizeof name, Resource_MakePath(shot));
            if (!platform::FileExists(platform::NativePath(name))) break;
        }
        if (count >= 1000) return;
        filename = name;
    }
    if (deviceExists) _SaveBackBuffer(filename);
}

// The sum of the limited frame steps since ResetTimer, not wall-clock time; it stands still while
// the loop is suspended.
float Kiln_Impl::Timer_GetTime() { return time; }
float Kiln_Impl::Timer_GetDelta() { return delta; }
int Kiln_Impl::Timer_GetFPS() { return fps; }
