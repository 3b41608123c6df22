// What the game costs while it waits for the player. Starts the real program windowed
// on an X server of its own (Xvfb, 1920x1080, Mesa's software rasteriser), waits at the
// loading screen's "Click to continue", clicks, accepts the first start's name dialog
// with Enter and waits at the main menu. Over a span of each screen it prints the
// program's processor time (all its threads) as a share of one core and the frames it
// presented per second, against the budget of half a core at 55 to 65 frames a second;
// beside it the share of the main thread alone (the game loop; the rest is the GL
// driver's rasteriser threads and the sound mixer).
//
//   idle_bench [--program PATH] [--seconds N] [--settle N] [--shots FOLDER] [--display :N]
//
// --settle is how long after the window appears the loading screen is measured (the
// logo screen and the preload come before); --shots writes a PPM picture of the window
// at the start of each measured span, to see that the screen was the one meant;
// --display gives the Xvfb its display number (else it takes a free one).
// Frames are counted by a small library preloaded into the program
// (idle_bench_swaps.cpp) that counts SDL_GL_SwapWindow calls. The program's sound goes
// to SDL's silent "dummy" audio device, which consumes it at the real rate.
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/x11/window_probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Quillmere 7";
constexpr double kCoreBudget = 0.5;
constexpr double kFpsLow = 55.0;
constexpr double kFpsHigh = 65.0;

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Starts a program with an argument vector and the given environment; 0 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return 0;
    return pid;
}

// This process's environment without the names given, plus the extra entries.
std::vector<std::string> Environment(const std::vector<std::string>& drop, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const auto& name : drop)
            if (entry.compare(0, name.size() + 1, name + "=") == 0) keep = false;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Ends a child: a polite request first, then for good.
void Stop(pid_t pid, double patience) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::duration<double>(patience);
    int status = 0;
    while (Clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        Sleep(0.05);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// User plus system time, in seconds, of a process (all its threads) or of one
// thread of it.
double CpuSeconds(const std::string& statFile) {
    std::ifstream in(statFile);
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state (3), ..., utime (14), stime (15).
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
double CpuSeconds(pid_t pid) { return CpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }
// The main thread alone: the game loop, without the rasteriser's and mixer's threads.
double MainThreadCpuSeconds(pid_t pid) {
    const std::string p = std::to_string(pid);
    return CpuSeconds("/proc/" + p + "/task/" + p + "/stat");
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry GeometryOf(Display* d, Window w) {
    Geometry g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return g;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

void MovePointer(Display* d, Window w, int x, int y) {
    XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
    XFlush(d);
}

// A press and a release of a button or a key, sent to the window as the X server
// would send them.
void PressAndRelease(Display* d, Window w, int x, int y, unsigned button, KeySym key) {
    const Geometry g = GeometryOf(d, w);
    for (bool press : {true, false}) {
        XEvent e{};
        if (button) {
            e.xbutton.type = press ? ButtonPress : ButtonRelease;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.x_root = g.x + x;
            e.xbutton.y_root = g.y + y;
            e.xbutton.button = button;
            e.xbutton.state = press ? 0 : Button1Mask << (button - 1);
        } else {
            e.xkey.type = press ? KeyPress : KeyRelease;
            e.xkey.keycode = XKeysymToKeycode(d, key);
        }
        // The fields the two kinds of event share.
        e.xany.display = d;
        e.xany.window = w;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.time = CurrentTime;
        e.xbutton.same_screen = True;
        const long mask = button ? (press ? ButtonPressMask : ButtonReleaseMask) : (press ? KeyPressMask : KeyReleaseMask);
        XSendEvent(d, w, True, mask, &e);
        XFlush(d);
        Sleep(0.1);
    }
}

void Click(Display* d, Window w, int x, int y) {
    MovePointer(d, w, x, y);
    Sleep(0.2);
    PressAndRelease(d, w, x, y, Button1, 0);
}

// The window's picture as a PPM file.
void WritePicture(Display* d, Window w, const fs::path& path) {
    x11probe::Picture shown;
    if (!x11probe::ReadPicture(d, w, &shown)) return;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shown.width << " " << shown.height << "\n255\n";
    for (uint32_t rgb : shown.rgb) {
        const char bytes[3] = {char(rgb >> 16), char(rgb >> 8), char(rgb)};
        out.write(bytes, 3);
    }
}

struct Span {
    double cpuShare = 0;
    double mainShare = 0;
    double fps = 0;
};

Span Measure(pid_t pid, const volatile uint64_t* swaps, double seconds) {
    const double cpu0 = CpuSeconds(pid), main0 = MainThreadCpuSeconds(pid);
    const uint64_t frames0 = *swaps;
    const auto t0 = Clock::now();
    Sleep(seconds);
    const double cpu1 = CpuSeconds(pid), main1 = MainThreadCpuSeconds(pid);
    const uint64_t frames1 = *swaps;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return Span{(cpu1 - cpu0) / wall, (main1 - main0) / wall, double(frames1 - frames0) / wall};
}

void Report(const char* screen, const Span& s) {
    const bool within = s.cpuShare < kCoreBudget && s.fps >= kFpsLow && s.fps <= kFpsHigh;
    std::printf("%-30s %6.2f core (%4.0f%% of the budget; main thread %4.2f)  %7.1f frames/s  %s\n", screen,
                s.cpuShare, 100.0 * s.cpuShare / kCoreBudget, s.mainShare, s.fps,
                within ? "within budget" : "over budget");
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = KILN_IDLE_PROGRAM;
    const std::string counterLibrary = KILN_IDLE_SWAP_COUNTER;
    double seconds = 10, settle = 15;
    std::string shots, displayName;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--program") program = argv[i + 1];
        else if (opt == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (opt == "--settle") settle = std::atof(argv[i + 1]);
        else if (opt == "--shots") shots = argv[i + 1];
        else if (opt == "--display") displayName = argv[i + 1];
        else {
            std::fprintf(stderr,
                         "usage: idle_bench [--program PATH] [--seconds N] [--settle N] [--shots FOLDER] "
                         "[--display :N]\n");
            return 2;
        }
    }

    // A server of its own: Xvfb picks a free display and writes its number.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> serverArgs = {"Xvfb"};
    if (!displayName.empty()) serverArgs.push_back(displayName);
    for (const char* a : {"-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-displayfd"}) serverArgs.push_back(a);
    serverArgs.push_back(std::to_string(pipeFds[1]));
    const pid_t server = Spawn(serverArgs, Environment({}, {}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (!server) {
        std::fprintf(stderr, "idle_bench: cannot start Xvfb\n");
        return 1;
    }
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    const std::string display = ":" + number;
    Display* d = number.empty() ? nullptr : XOpenDisplay(display.c_str());
    if (!d) {
        std::fprintf(stderr, "idle_bench: Xvfb did not start\n");
        Stop(server, 2);
        return 1;
    }

    char folderTemplate[] = "/tmp/idle_bench.XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate);
    fs::create_directories(folder / "Quillmere7");
    std::ofstream(folder / "Quillmere7" / "Settings.dat") << "[Graphics]\nFullscreen=0\n";
    const fs::path swapFile = folder / "swaps";
    {
        std::ofstream out(swapFile, std::ios::binary);
        const uint64_t zero = 0;
        out.write(reinterpret_cast<const char*>(&zero), sizeof zero);
    }
    const int swapFd = open(swapFile.c_str(), O_RDONLY);
    void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, swapFd, 0);
    close(swapFd);
    if (mapped == MAP_FAILED) return 1;
    const volatile uint64_t* swaps = static_cast<const volatile uint64_t*>(mapped);

    const pid_t game = Spawn({program},
                             Environment({"DISPLAY", "XDG_DATA_HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                                          "KILN_AUDIO_BACKEND", "LD_PRELOAD"},
                                         {"DISPLAY=" + display, "XDG_DATA_HOME=" + folder.string(),
                                          "SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" + counterLibrary,
                                          "IDLE_BENCH_SWAP_FILE=" + swapFile.string()}));
    int rc = 1;
    Window w = 0;
    if (game) {
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (!w && Clock::now() < until && Alive(game)) {
            Sleep(0.1);
            w = x11probe::FindWindowByTitle(d, kTitle);
        }
    }
    if (!w) {
        std::fprintf(stderr, "idle_bench: no window titled \"%s\" from %s\n", kTitle, program.c_str());
    } else {
        const Geometry g = GeometryOf(d, w);
        std::printf("idle_bench: %s, a %dx%d window on Xvfb 1920x1080, %.0f s of each screen\n", program.c_str(),
                    g.width, g.height, seconds);
        // The pointer rests in the window, away from the middle.
        MovePointer(d, w, g.width / 4, g.height / 4);
        Sleep(settle);
        if (!shots.empty()) WritePicture(d, w, fs::path(shots) / "idle_loading.ppm");
        const Span loading = Measure(game, swaps, seconds);
        // Into the game window; the first start's name dialog takes the default name.
        Click(d, w, g.width / 2, g.height / 2);
        Sleep(2);
        PressAndRelease(d, w, 0, 0, 0, XK_Return);
        Sleep(3);
        MovePointer(d, w, g.width / 4 + 1, g.height / 4);
        Sleep(0.5);
        if (!shots.empty()) WritePicture(d, w, fs::path(shots) / "idle_menu.ppm");
        const Span menu = Measure(game, swaps, seconds);
        if (Alive(game)) {
            Report("loading, \"Click to continue\"", loading);
            Report("main menu", menu);
            rc = 0;
        } else {
            std::fprintf(stderr, "idle_bench: the program ended during the run\n");
        }
    }
    Stop(game, 10);
    XCloseDisplay(d);
    Stop(server, 5);
    munmap(mapped, sizeof(uint64_t));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return rc;
}
