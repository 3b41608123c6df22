// Test helpers: a driven clock, scripted SDL events and an engine under test.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace testsupport {

// Installs a manual clock and a pump hook for the life of the object. Events put on
// the script are pushed into SDL's queue once the clock reaches their time, from the
// start of the main loop's "remove one message" step, as a player's would arrive.
class LoopDriver {
public:
    LoopDriver();
    ~LoopDriver();
    LoopDriver(const LoopDriver&) = delete;
    LoopDriver& operator=(const LoopDriver&) = delete;

    // ms counts from the driver's creation.
    void At(uint32_t ms, const SDL_Event& event);
    // Runs a function from the pump at that time (for example to change the desktop).
    void AtDo(uint32_t ms, std::function<void()> action);
    uint32_t Elapsed() const;

    platform::testing::ManualClock clock;

private:
    static void Pump(void* self);
    struct Step {
        uint32_t at;
        bool isEvent;
        SDL_Event event;
        std::function<void()> action;
    };
    std::vector<Step> steps_;
    uint32_t start_;
};

SDL_Event KeyEvent(bool down, SDL_Keycode key, uint16_t mod = KMOD_NONE, bool repeat = false);
SDL_Event ButtonEvent(bool down, uint8_t button, int x, int y, uint8_t clicks = 1);
SDL_Event MotionEvent(int x, int y);
SDL_Event WheelEvent(int notches);
SDL_Event WindowEvent(SDL_WindowEventID id);
SDL_Event QuitEvent();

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
