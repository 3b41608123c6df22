#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/logo_gui.h"
#include "platform/system.h"
#include "platform/window.h"

namespace testsupport {

void WriteFirstWindow(const std::string& programFolder) {
    const std::filesystem::path file =
        std::filesystem::path(programFolder) / platform::NativePath(CLogoGUI::kWindowFile);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "<window w=\"1366\" h=\"768\" id=\"1\"/>";
}

StartableProgramFolder::StartableProgramFolder(const std::string& folder) {
    WriteFirstWindow(folder);
    platform::testing::SetProgramFolder(folder);
}

StartableProgramFolder::~StartableProgramFolder() { platform::testing::SetProgramFolder(""); }

LoopDriver::LoopDriver() : start_(clock.Now()) {
    platform::testing::SetClock(&clock);
    platform::testing::SetMessageBoxesRecordedOnly(true);
    platform::testing::MessageBoxes().clear();
    platform::FlushMessages();
    platform::testing::SetPumpHook(&LoopDriver::Pump, this);
}

LoopDriver::~LoopDriver() {
    platform::testing::SetPumpHook(nullptr, nullptr);
    platform::testing::SetClock(nullptr);
    platform::FlushMessages();
}

void LoopDriver::At(uint32_t ms, const SDL_Event& event) { steps_.push_back({ms, true, event, {}}); }

void LoopDriver::AtDo(uint32_t ms, std::function<void()> action) {
    steps_.push_back({ms, false, SDL_Event{}, std::move(action)});
}

uint32_t LoopDriver::Elapsed() const { return const_cast<LoopDriver*>(this)->clock.Now() - start_; }

void LoopDriver::Pump(void* self) {
    auto* d = static_cast<LoopDriver*>(self);
    // Peek at the clock without counting it as a spinning read.
    const uint32_t now = d->clock.Now() - d->start_;
    std::stable_sort(d->steps_.begin(), d->steps_.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    size_t due = 0;
    while (due < d->steps_.size() && d->steps_[due].at <= now) ++due;
    std::vector<Step> run(d->steps_.begin(), d->steps_.begin() + due);
    d->steps_.erase(d->steps_.begin(), d->steps_.begin() + due);
    for (auto& s : run) {
        if (s.isEvent) SDL_PushEvent(&s.event);
        else s.action();
    }
}

SDL_Event KeyEvent(bool down, SDL_Keycode key, uint16_t mod, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event ButtonEvent(bool down, uint8_t button, int x, int y, uint8_t clicks) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MotionEvent(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event WheelEvent(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

SDL_Event QuitEvent() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

}  // namespace testsupport
