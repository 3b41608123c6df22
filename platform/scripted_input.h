// Scripted input for tests: the window system's events as a player's would arrive.
//
// An event is described in our own terms (key codes of platform/key_codes.h, mouse
// buttons as Key_LeftButton, Key_RightButton, Key_MiddleButton) and PushEvent puts
// it into the window system's own queue, so it takes the whole way a real one takes:
// key map, window messages, the engine's window procedure. Main thread only, once
// the window system is up (a window is open).
#pragma once

#include <cstdint>

namespace platform::testing {

// Modifier keys held with a key event.
enum ScriptedMod : int {
    kModNone = 0,
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
};

enum class WindowChange { Minimized, Restored, FocusGained, FocusLost };

struct ScriptedEvent {
    enum class Type { Key, Button, Motion, Wheel, Window, Quit };
    Type type = Type::Quit;
    bool down = false;       // Key, Button
    int key = 0;             // Key: a key code; Button: a mouse button code
    int mods = kModNone;     // Key
    bool repeat = false;     // Key: an auto-repeat of a held key
    int clicks = 1;          // Button: 2 for the second press of a double click
    int x = 0, y = 0;        // Button, Motion: client pixels
    int notches = 0;         // Wheel: positive away from the player
    WindowChange change = WindowChange::FocusGained;  // Window
};

ScriptedEvent KeyEvent(bool down, int key, int mods = kModNone, bool repeat = false);
ScriptedEvent ButtonEvent(bool down, int button, int x, int y, int clicks = 1);
ScriptedEvent MotionEvent(int x, int y);
ScriptedEvent WheelEvent(int notches);
ScriptedEvent WindowEvent(WindowChange change);
ScriptedEvent QuitEvent();

// Queues the event; false when the window system cannot take it (not started, or a
// key code with no key behind it).
bool PushEvent(const ScriptedEvent& event);

// Resizes the current window as a user or a window manager would; its size message
// waits in the queue. False when no window is open.
bool ResizeWindow(int width, int height);

}  // namespace platform::testing
