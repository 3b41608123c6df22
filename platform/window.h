// The engine window and its messages, over SDL2.
//
// The engine keeps a window procedure in the Win32 manner: the platform turns SDL
// events into Messages, which the main loop removes one at a time (PeekMessage) and
// hands to the window's procedure (DispatchMessage). Create and Destroy are sent
// straight to the procedure from CreateWindow and DestroyWindow. What a procedure
// does not handle goes to DefWindowProc: a close request destroys the window, and
// destroying it is what the procedure answers with PostQuitMessage.
//
// Main thread only. Points are window client pixels unless a field says "screen".
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Window;

enum class Msg {
    None,
    Create,
    Destroy,
    Paint,
    Size,
    Activate,
    SetCursor,
    NcLButtonDblClk,  // double click on the window frame; hitTest says where
    KeyDown,
    KeyUp,
    SysKeyDown,  // a key pressed while Alt is down, or F10
    SysKeyUp,
    MouseMove,
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MButtonDown,
    MButtonUp,
    MButtonDblClk,
    MouseWheel,
    SysCommandClose,  // the close box, Alt+F4 or the window manager asks to close
    Quit,
};

enum SizeType { Size_Restored = 0, Size_Minimized = 1, Size_Maximized = 2 };
enum HitTest { Hit_Nowhere = 0, Hit_Client = 1, Hit_Caption = 2 };

struct Message {
    Msg type = Msg::None;
    Window* window = nullptr;
    // Keys: Windows virtual-key code, the platform's scan code (used by ToAscii) and
    // whether the key was already down (auto repeat).
    int vk = 0;
    int scan = 0;
    bool wasDown = false;
    // Mouse: client point; for MouseWheel a screen point. wheelDelta in 1/120 notches.
    int x = 0;
    int y = 0;
    int wheelDelta = 0;
    // Activate: the window is being deactivated, and whether it is minimised.
    bool deactivated = false;
    bool minimized = false;
    // Size: type and the new client size.
    int sizeType = Size_Restored;
    int width = 0;
    int height = 0;
    // SetCursor and NcLButtonDblClk: where the pointer is.
    int hitTest = Hit_Nowhere;
};

using WindowProc = long (*)(Window* window, const Message& message);

struct WindowDesc {
    std::string title;  // bytes as the engine stores them (UTF-8 here)
    // Client rectangle (windowed) or the desktop (full screen).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;  // full-screen desktop window without frame
    bool topmost = false;
    bool caption = true;      // windowed: caption, system menu, minimise box
    bool depthBuffer = true;  // the window's own framebuffer has a depth buffer
    Window* parent = nullptr;
};

// Creates the window (not yet shown), sends Create to its procedure. Null on failure.
Window* CreateWindow(const WindowDesc& desc, WindowProc proc);
// Sends Destroy to the procedure and destroys the window. Null does nothing.
void DestroyWindow(Window* window);
void ShowWindow(Window* window);
void SetWindowTitle(Window* window, const char* utf8);
// Moves the window to a new placement (windowed client rectangle or full screen).
void SetWindowPlacement(Window* window, const WindowDesc& placement);
// True while the window is asked to be full screen (whether or not the window system
// carried that out).
bool IsFullscreen(Window* window);
// The client size the window really has, in window points. A full-screen request
// that no window manager carries out leaves the window as it was; a window manager may
// size a window as it likes. Size messages tell of every change.
void GetClientSize(Window* window, int* width, int* height);
// The same client area in pixels of the picture drawn into it (more than the client
// size on a display that scales windows).
void GetDrawableSize(Window* window, int* width, int* height);

// Removes one waiting message; false when none waits. The quit message comes once
// no other message waits.
bool PeekMessage(Message* message);
long DispatchMessage(const Message& message);
long DefWindowProc(Window* window, const Message& message);
void PostQuitMessage(int code);
// Drops waiting messages and a posted quit (tests start from a clean queue).
void FlushMessages();
// Lets the window system see the program alive during a wait on the main thread
// (events are kept for PeekMessage).
void PumpWindowEvents();

// Keyboard state as of the messages removed so far: bit 0x80 down, bit 0x01 toggled
// (Caps Lock, Num Lock, Scroll Lock).
void GetKeyboardState(uint8_t state[256]);
// Negative while the key is down.
short GetKeyState(int vk);
// The character a key gives with the keyboard state (Backspace 8, Tab 9, Enter 13,
// Escape 27, Ctrl+letter 1..26), 0 when none.
int ToAscii(int vk, int scan, const uint8_t state[256]);

void SetCapture(Window* window);
void ReleaseCapture();
void SetFocus(Window* window);
void ClientToScreen(Window* window, int* x, int* y);
void ScreenToClient(Window* window, int* x, int* y);
// The pointer in screen coordinates.
void GetCursorPos(int* x, int* y);
void SetCursorPos(int x, int y);
// The window under a screen point, or null.
Window* WindowFromPoint(int x, int y);
// Shows the system arrow cursor, or no cursor.
void SetCursorVisible(bool visible);

namespace testing {
// Called at the start of every PeekMessage, before SDL's queue is read; tests push
// their scripted SDL events from it. An empty function removes it.
void SetPumpHook(void (*hook)(void* user), void* user);
// The window the platform currently has, or null.
Window* CurrentWindow();
// The last title set, as UTF-8.
std::string WindowTitle(Window* window);
// True: full-screen requests leave the window as it is, as a desktop without a window
// manager does. Headless, a full-screen window otherwise takes the desktop size tests
// set (platform::testing::SetDesktopSize).
void SetFullscreenIgnored(bool ignored);
}  // namespace testing

}  // namespace platform
