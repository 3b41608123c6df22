// Platform services that are not the window: the millisecond clock, sleeping, the
// program and per-user folders, path translation, message boxes, launching links
// and the desktop size.
//
// Everything here may be called before any window exists. The clock and the sleep
// can be replaced by tests (platform::testing::SetClock), and so can the desktop
// size, the program folder, message boxes and the launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Milliseconds since an arbitrary start; wraps around like a 32-bit tick.
uint32_t GetTicks();
// Sleeps about ms milliseconds (1 ms is honoured to the millisecond).
void SleepMs(uint32_t ms);

// The folder of the executable, ending in '/'.
std::string ProgramFolder();
// $XDG_DATA_HOME, else ~/.local/share, ending in '/'.
std::string UserDataFolder();
// Creates the folder and any missing folder above it; true when it exists afterwards.
bool CreateFolder(const std::string& path);

// Turns an engine path ("\\home\\me\\game\\sound\\a.ogg" or "sound\\a.ogg") into a
// path of this system: backslashes become slashes.
std::string NativePath(const std::string& enginePath);

enum class BoxIcon { Error, Warning, Information };
// Shows a modal box with one OK button and no owner window. With no display, in a
// headless run, or when tests ask for it, the box is written to standard error and
// recorded instead, and the call returns at once.
void ShowMessageBox(const char* caption, const char* text, BoxIcon icon);

// Opens an http or https link in the user's browser (xdg-open, started with an
// argument vector and no shell). Any other link is refused. True when it started.
bool LaunchUrl(const char* url);

// Desktop size of the primary display. Headless (the offscreen or dummy video
// driver) it is the size tests set, 1920x1080 by default.
int DesktopWidth();
int DesktopHeight();

enum class Metric { ScreenWidth, ScreenHeight, FixedFrameWidth, FixedFrameHeight, CaptionHeight };
// System metrics in the sense the engine places its window with. The window manager
// draws frames and captions here, so their sizes are 0.
int GetSystemMetric(Metric metric);

// True when the video driver shows nothing (offscreen or dummy).
bool IsHeadless();

namespace testing {

// A clock a test drives. Sleep advances it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};
// Installs a clock (null restores the system clock).
void SetClock(Clock* clock);

// A clock that moves when slept on or advanced. A loop that only spins on it sees
// time pass too: 64 reads in a row without a move advance it by 1 ms.
class ManualClock : public Clock {
public:
    static constexpr int kSpinReads = 64;
    explicit ManualClock(uint32_t start = 1000) : now_(start) {}
    uint32_t Now() override {
        if (++reads_ >= kSpinReads) Move(1);
        return now_;
    }
    void Sleep(uint32_t ms) override {
        ++sleeps_;
        Move(ms);
    }
    void Advance(uint32_t ms) { Move(ms); }
    void Set(uint32_t now) {
        now_ = now;
        reads_ = 0;
    }
    int Sleeps() const { return sleeps_; }

private:
    void Move(uint32_t ms) {
        now_ += ms;
        reads_ = 0;
    }
    uint32_t now_;
    int reads_ = 0;
    int sleeps_ = 0;
};

void SetDesktopSize(int width, int height);
// Overrides the program folder (must end in '/'); empty restores the real one.
void SetProgramFolder(const std::string& folder);

struct RecordedBox {
    std::string caption;
    std::string text;
    BoxIcon icon;
};
// Boxes shown so far (recorded whether or not they were also displayed).
std::vector<RecordedBox>& MessageBoxes();
// Never display boxes, only record them and write them to standard error.
void SetMessageBoxesRecordedOnly(bool recordedOnly);
// Whether a box that is not displayed is written to standard error (the default);
// off for runs that show thousands of boxes.
void SetMessageBoxesWritten(bool written);

// Replaces starting a process for LaunchUrl: receives the argument vector.
void SetLauncher(std::function<bool(const std::vector<std::string>&)> launcher);

}  // namespace testing
}  // namespace platform
