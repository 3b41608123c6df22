/*
 * Answers the engine's questions about time, folders, message boxes, links and desktop size with
 * SDL and POSIX calls. The globals at the top are what the functions in the testing namespace
 * replace: a clock, program folder or launcher set there takes the place of the real one, while
 * the desktop size is the fallback when SDL has no real display to ask. Size queries start SDL's
 * video part themselves if need be, so they need no earlier set-up call.
 */
#include "platform/system.h"

#include <SDL.h>
#include <errno.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

extern char** environ;

namespace platform {
namespace {

// Borrowed, not owned: the clock must outlive its use here. Null means the system's clock.
testing::Clock* g_clock = nullptr;
int g_desktopW = 1920;
int g_desktopH = 1080;
std::string g_programFolder;
bool g_boxesRecordedOnly = false;
bool g_boxesWritten = true;
std::function<bool(const std::vector<std::string>&)> g_launcher;

std::vector<testing::RecordedBox>& Boxes() {
    static std::vector<testing::RecordedBox> boxes;
    return boxes;
}

// The monotonic clock does not jump when the date is set. 5 s and 250000000 ns give 5250. The cut
// to 32 bits wraps after about 49.7 days, so compare times by unsigned subtraction, which stays
// right across the wrap.
uint32_t SystemTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

// SDL counts the starts of a subsystem; asking first keeps repeated size queries from raising that
// count.
bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Starts a detached process with an argument vector; no shell is involved.
bool SpawnDetached(const std::vector<std::string>& args) {
    // The pointers borrow the strings' buffers, so args must stay unchanged until the spawn is
    // done. The closing null marks the end of the vector.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The middle process exits at once so the opener is not our child.
        pid_t grandchild = 0;
        int rc = posix_spawnp(&grandchild, argv[0], nullptr, nullptr, argv.data(), environ);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run and be written twice.
        _exit(rc == 0 ? 0 : 1);
    }
    // The middle process ends right after the spawn, so this wait is short, and reaping it leaves
    // no zombie. A signal may interrupt waitpid, which is then asked again.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

uint32_t GetTicks() { return g_clock ? g_clock->Now() : SystemTicks(); }

void SleepMs(uint32_t ms) {
    if (g_clock) {
        g_clock->Sleep(ms);
        return;
    }
    // 1500 ms become 1 s and 500000000 ns; the remainder keeps the nanoseconds below a full
    // second, as nanosleep demands. An interrupted sleep writes the time left back into ts, so the
    // loop sleeps just the rest.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string ProgramFolder() {
    if (!g_programFolder.empty()) return g_programFolder;
    char buf[PATH_MAX + 1];
    // readlink writes no terminator; the buffer's extra byte leaves room for the one set below.
    // "/opt/game/run" ends up as "/opt/game/", with its slash.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string path(buf);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string UserDataFolder() {
    std::string folder;
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask. "/data" gives "/data/"; without
    // it, a HOME of "/home/u" gives "/home/u/.local/share/".
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else {
        const char* home = getenv("HOME");
        folder = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool CreateFolder(const std::string& path) {
    std::string p = NativePath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) return false;
    // A fresh account may lack the folders above it too (~/.local on its own).
    for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1))
        mkdir(p.substr(0, slash).c_str(), 0755);
    // The results of mkdir are not looked at, since a folder that exists already is an error to
    // it. The stat below decides, and a plain file of that name gives false.
    mkdir(p.c_str(), 0755);
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NativePath(const std::string& enginePath) {
    std::string p = enginePath;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool IsHeadless() {
    // Once video runs, the driver SDL really chose counts; before that, the environment variable
    // is the best hint.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : getenv("SDL_VIDEODRIVER");
    return driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

void ShowMessageBox(const char* caption, const char* text, BoxIcon icon) {
    caption = caption ? caption : "";
    text = text ? text : "";
    // Recorded before anything is shown, because SDL's box blocks until it is dismissed.
    Boxes().push_back({caption, text, icon});
    bool shown = false;
    if (!g_boxesRecordedOnly && !IsHeadless() && getenv("DISPLAY") != nullptr) {
        Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        shown = SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
    }
    if (!shown && g_boxesWritten) std::fprintf(stderr, "[%s] %s\n", caption, text);
}

bool LaunchUrl(const char* url) {
    if (!url) return false;
    if (strncasecmp(url, "http://", 7) != 0 && strncasecmp(url, "https://", 8) != 0) return false;
    // A link is one argument; control characters never belong in one.
    for (const char* p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20) return false;
    std::vector<std::string> args{"xdg-open", url};
    if (g_launcher) return g_launcher(args);
    return SpawnDetached(args);
}

int DesktopWidth() {
    if (IsHeadless() || !EnsureVideo()) return g_desktopW;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return g_desktopW;
    return mode.w;
}

int DesktopHeight() {
    if (IsHeadless() || !EnsureVideo()) return g_desktopH;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return g_desktopH;
    return mode.h;
}

int GetSystemMetric(Metric metric) {
    switch (metric) {
        case Metric::ScreenWidth: return DesktopWidth();
        case Metric::ScreenHeight: return DesktopHeight();
        default: return 0;
    }
}

namespace testing {
void SetClock(Clock* clock) { g_clock = clock; }
void SetDesktopSize(int width, int height) {
    g_desktopW = width;
    g_desktopH = height;
}
void SetProgramFolder(const std::string& folder) { g_programFolder = folder; }
// This is the live list, not a copy, so a caller can clear it between checks.
std::vector<RecordedBox>& MessageBoxes() { return Boxes(); }
void SetMessageBoxesRecordedOnly(bool recordedOnly) { g_boxesRecordedOnly = recordedOnly; }

void SetMessageBoxesWritten(bool written) { g_boxesWritten = written; }
void SetLauncher(std::function<bool(const std::vector<std::string>&)> launcher) {
    g_launcher = std::move(launcher);
}
}  // namespace testing

}  // namespace platform
