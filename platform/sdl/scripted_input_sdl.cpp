// Scripted input for tests, as SDL events in SDL's own queue.
#include "platform/scripted_input.h"

#include <SDL.h>

#include "platform/key_codes.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/window_internal.h"
#include "platform/window.h"

namespace platform::testing {

ScriptedEvent KeyEvent(bool down, int key, int mods, bool repeat) {
    ScriptedEvent e;
    e.type = ScriptedEvent::Type::Key;
    e.down = down;
    e.key = key;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

ScriptedEvent ButtonEvent(bool down, int button, int x, int y, int clicks) {
    ScriptedEvent e;
    e.type = ScriptedEvent::Type::Button;
    e.down = down;
    // The button code travels in the key field, where PushEvent picks it up for SdlButton.
    e.key = button;
    e.x = x;
    e.y = y;
    e.clicks = clicks;
    return e;
}

ScriptedEvent MotionEvent(int x, int y) {
    ScriptedEvent e;
    e.type = ScriptedEvent::Type::Motion;
    e.x = x;
    e.y = y;
    return e;
}

ScriptedEvent WheelEvent(int notches) {
    ScriptedEvent e;
    e.type = ScriptedEvent::Type::Wheel;
    e.notches = notches;
    return e;
}

ScriptedEvent WindowEvent(WindowChange change) {
    ScriptedEvent e;
    e.type = ScriptedEvent::Type::Window;
    e.change = change;
    return e;
}

// A default ScriptedEvent already has the type Quit.
ScriptedEvent QuitEvent() { return ScriptedEvent{}; }

namespace {

// Each modifier becomes its left-hand key; kModShift with kModAlt (5) gives KMOD_LSHIFT and
// KMOD_LALT together.
uint16_t SdlMods(int mods) {
    uint16_t m = KMOD_NONE;
    if (mods & kModShift) m |= KMOD_LSHIFT;
    if (mods & kModCtrl) m |= KMOD_LCTRL;
    if (mods & kModAlt) m |= KMOD_LALT;
    return m;
}

// SDL numbers its buttons from 1, so 0 is free to mean a code that is no button, which PushEvent
// refuses.
uint8_t SdlButton(int button) {
    switch (button) {
        case Key_LeftButton: return SDL_BUTTON_LEFT;
        case Key_RightButton: return SDL_BUTTON_RIGHT;
        case Key_MiddleButton: return SDL_BUTTON_MIDDLE;
        default: return 0;
    }
}

Uint8 SdlWindowEvent(WindowChange change) {
    switch (change) {
        case WindowChange::Minimized: return SDL_WINDOWEVENT_MINIMIZED;
        case WindowChange::Restored: return SDL_WINDOWEVENT_RESTORED;
        case WindowChange::FocusGained: return SDL_WINDOWEVENT_FOCUS_GAINED;
        case WindowChange::FocusLost: return SDL_WINDOWEVENT_FOCUS_LOST;
    }
    return SDL_WINDOWEVENT_NONE;
}

}  // namespace

// Translates the event and lets SDL copy it into its queue, so the local SDL_Event may go out of
// scope. Codes without an SDL key or button are refused before anything is queued.
bool PushEvent(const ScriptedEvent& s) {
    // Zeroed, so fields that a case leaves out, such as the window id or the relative motion,
    // reach the receiver as 0.
    SDL_Event e{};
    switch (s.type) {
        case ScriptedEvent::Type::Key: {
            const SDL_Keycode key = sdl::KeyOfVirtualKey(s.key);
            if (key == SDLK_UNKNOWN) return false;
            e.type = s.down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = s.down ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = s.repeat ? 1 : 0;
            e.key.keysym.sym = key;
            // The scancode comes from the current layout, so the event carries both values that
            // VirtualKey takes.
            e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            // The modifiers are set in this event only. Pushing an event does not change SDL's own
            // keyboard state, so a test that needs Shift itself held pushes a key event for it
            // too.
            e.key.keysym.mod = SdlMods(s.mods);
            break;
        }
        case ScriptedEvent::Type::Button:
            e.type = s.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SdlButton(s.key);
            if (e.button.button == 0) return false;
            e.button.state = s.down ? SDL_PRESSED : SDL_RELEASED;
            // SDL keeps the click count in 8 bits.
            e.button.clicks = Uint8(s.clicks);
            e.button.x = s.x;
            e.button.y = s.y;
            break;
        case ScriptedEvent::Type::Motion:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = s.x;
            e.motion.y = s.y;
            break;
        case ScriptedEvent::Type::Wheel:
            e.type = SDL_MOUSEWHEEL;
            e.wheel.y = s.notches;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            break;
        case ScriptedEvent::Type::Window:
            e.type = SDL_WINDOWEVENT;
            e.window.event = SdlWindowEvent(s.change);
            break;
        case ScriptedEvent::Type::Quit:
            e.type = SDL_QUIT;
            break;
    }
    // SDL_PushEvent gives 1 when the event was queued, 0 when an event filter dropped it and a
    // negative value on an error; the last two both become false.
    return SDL_PushEvent(&e) == 1;
}

bool ResizeWindow(int width, int height) {
    SDL_Window* window = sdl::SdlWindowOf(CurrentWindow());
    if (!window) return false;
    // SDL_SetWindowSize reports no result, so true means that there was a window to ask, not that
    // it has the new size.
    SDL_SetWindowSize(window, width, height);
    return true;
}

}  // namespace platform::testing
