// Test helpers: a driven clock and scripted window-system events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/scripted_input.h"
#include "platform/system.h"

namespace testsupport {

// Installs a manual clock and a pump hook for the life of the object. Events put on
// the script are pushed into the window system's queue once the clock reaches their time, from the
// start of the main loop's "remove one message" step, as a player's would arrive.
class LoopDriver {
public:
    LoopDriver();
    ~LoopDriver();
    LoopDriver(const LoopDriver&) = delete;
    LoopDriver& operator=(const LoopDriver&) = delete;

    // ms counts from the driver's creation.
    void At(uint32_t ms, const platform::testing::ScriptedEvent& event);
    // Runs a function from the pump at that time (for example to change the desktop).
    void AtDo(uint32_t ms, std::function<void()> action);
    uint32_t Elapsed() const;

    platform::testing::ManualClock clock;

private:
    static void Pump(void* self);
    struct Step {
        uint32_t at;
        bool isEvent;
        platform::testing::ScriptedEvent event;
        std::function<void()> action;
    };
    std::vector<Step> steps_;
    uint32_t start_;
};

using platform::testing::ButtonEvent;
using platform::testing::KeyEvent;
using platform::testing::MotionEvent;
using platform::testing::QuitEvent;
using platform::testing::WheelEvent;
using platform::testing::WindowChange;
using platform::testing::WindowEvent;

// Writes into a program folder (ending in '/') the least the program needs to start:
// the first window it opens. Without it the program takes its data for missing, says
// so and ends.
void WriteFirstWindow(const std::string& programFolder);

// A program folder of its own for the scope's life, holding only the first window.
class StartableProgramFolder {
public:
    explicit StartableProgramFolder(const std::string& folder);
    ~StartableProgramFolder();
    StartableProgramFolder(const StartableProgramFolder&) = delete;
    StartableProgramFolder& operator=(const StartableProgramFolder&) = delete;
};

}  // namespace testsupport
