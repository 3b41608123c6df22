/*
 * Puts test doubles into the platform layer's global hooks and takes them out again by scope.
 * LoopDriver queues timed steps, and the pump hook runs those whose time has come on the manual
 * clock. As the hooks are shared by the process, two drivers must not overlap.
 */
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
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << "<window w=\"1366\" h=\"768\" id=\"1\"/>";
}

StartableProgramFolder::StartableProgramFolder(const std::string& folder) {
    WriteFirstWindow(folder);
    platform::testing::SetProgramFolder(folder);
}

StartableProgramFolder::~StartableProgramFolder() { platform::testing::SetProgramFolder(""); }

// clock is declared before start_, so it is already built when start_ reads it.
LoopDriver::LoopDriver() : start_(clock.Now()) {
    platform::testing::SetClock(&clock);
    platform::testing::SetMessageBoxesRecordedOnly(true);
    platform::testing::MessageBoxes().clear();
    platform::FlushMessages();
    platform::testing::SetPumpHook(&LoopDriver::Pump, this);
}

LoopDriver::~LoopDriver() {
    // Hook and clock point into this object and must be gone before its members are.
    platform::testing::SetPumpHook(nullptr, nullptr);
    platform::testing::SetClock(nullptr);
    platform::FlushMessages();
}

void LoopDriver::At(uint32_t ms, const platform::testing::ScriptedEvent& event) { steps_.push_back({ms, true, event, {}}); }

void LoopDriver::AtDo(uint32_t ms, std::function<void()> action) {
    steps_.push_back({ms, false, {}, std::move(action)});
}

uint32_t LoopDriver::Elapsed() const { return const_cast<LoopDriver*>(this)->clock.Now() - start_; }

void LoopDriver::Pump(void* self) {
    auto* d = static_cast<LoopDriver*>(self);
    // Peek at the clock without counting it as a spinning read.
    const uint32_t now = d->clock.Now() - d->start_;
    // Stable, so steps with the same time run in the order they were added.
    std::stable_sort(d->steps_.begin(), d->steps_.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    size_t due = 0;
    while (due < d->steps_.size() && d->steps_[due].at <= now) ++due;
    // Due steps leave steps_ before they run, because an action may call At or AtDo and reallocate
    // it; what it adds waits for the next pump.
    std::vector<Step> run(d->steps_.begin(), d->steps_.begin() + due);
    d->steps_.erase(d->steps_.begin(), d->steps_.begin() + due);
    for (auto& s : run) {
        if (s.isEvent) platform::testing::PushEvent(s.event);
        else s.action();
    }
}

}  // namespace testsupport
