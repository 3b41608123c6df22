/*
 * Gives the engine a window and message loop in the manner of Windows, built on SDL. PeekMessage
 * polls SDL, Translate turns each event into queued messages, and DispatchMessage hands a message
 * to the window's procedure. Key and pointer state change when a message is taken out of the
 * queue, not when SDL reports the event, so the state fits the message being handled. Nearly all
 * of it works on globals around the current window, g_window. The client size is a cached value
 * that ReadSize refreshes on window events and after showing or placing the window.
 */
#include "platform/window.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/key_codes.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/window_internal.h"
#include "platform/system.h"

namespace platform {

// A record is alive while sdl is set. DestroyWindow clears sdl and proc, and the functions taking
// a window check for that through Alive before they use SDL.
class Window {
public:
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    std::string title;
    // What the engine asked for, which stays true even when g_fullscreenIgnored kept the window at
    // its ordinary size.
    bool fullscreen = false;
    bool shownActive = true;  // not minimised and not deactivated
    // The client size as the window system has it (ReadSize), and whether the X server
    // says so.
    int width = 0;
    int height = 0;
    bool sizeFromServer = false;
    // The size the window had when it was made (the offscreen driver's GL surface).
    int createdWidth = 0;
    int createdHeight = 0;
};

namespace {

Window* g_window = nullptr;  // the engine has one window at a time
// Windows are handles: one destroyed stays a dead record, so that a call on it later
// (the engine destroys its window again at shutdown) does nothing.
std::vector<std::unique_ptr<Window>>& AllWindows() {
    // The vector holds pointers, so its growth moves those and not the records: a Window* handed
    // out earlier stays valid.
    static std::vector<std::unique_ptr<Window>> windows;
    return windows;
}
bool Alive(Window* w) { return w && w->sdl; }
// SDL windows held by a GL context, with their holders; those closed meanwhile are
// destroyed when the last holder lets go.
std::map<SDL_Window*, int> g_held;
// Each entry here also has a count in g_held; LetGoSdlWindow removes both together.
std::set<SDL_Window*> g_closedWhileHeld;
// Messages translated but not yet taken. PeekMessage empties this before it polls SDL again, which
// keeps the order of events.
std::deque<Message> g_queue;
bool g_quitPosted = false;
// Indexed by virtual key, mouse buttons included. Each byte combines kKeyStateDown and
// kKeyStateToggled.
uint8_t g_keys[256] = {};
bool g_togglesRead = false;
// The pointer as the platform last saw it, in client pixels of g_window.
int g_mouseX = 0;
int g_mouseY = 0;
bool g_pointerInside = false;
bool g_captured = false;
void (*g_pumpHook)(void*) = nullptr;
void* g_pumpUser = nullptr;
bool g_fullscreenIgnored = false;

// Reads the client size the window really has: SDL's own idea of it is what SDL asked
// for, which a window manager need not carry out. True when it changed.
bool ReadSize(Window* w) {
    int width = 0, height = 0;
    // The server's answer wins. If SDL believes 1920x1080 after a full-screen request nobody
    // carried out and the server says 800x600, the record gets 800x600.
    w->sizeFromServer = sdl::X11WindowSize(w->sdl, &width, &height);
    if (!w->sizeFromServer) SDL_GetWindowSize(w->sdl, &width, &height);
    const bool changed = width != w->width || height != w->height;
    w->width = width;
    w->height = height;
    return changed;
}

// Full screen is a desktop-sized window without frame. Headless, or on an X server
// without a window manager, nobody makes it one: the window takes the desktop size
// itself.
void ApplyFullscreen(Window* w, bool fullscreen) {
    if (IsHeadless()) {
        // Leaving full screen needs no step here, because SetWindowPlacement sets the ordinary
        // size right afterwards.
        if (fullscreen) SDL_SetWindowSize(w->sdl, DesktopWidth(), DesktopHeight());
        return;
    }
    SDL_SetWindowFullscreen(w->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullscreen) sdl::X11CoverScreenWithoutManager(w->sdl, DesktopWidth(), DesktopHeight());
}

// TrackKeys merely flips the toggle bits, so they need a true starting point: with Caps Lock on at
// the start, they would otherwise be reported the wrong way round. FlushMessages makes the next
// CreateWindow read them anew.
void ReadToggles() {
    if (g_togglesRead) return;
    g_togglesRead = true;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_CAPS) g_keys[Key_CapsLock] |= kKeyStateToggled;
    if (mod & KMOD_NUM) g_keys[Key_NumLock] |= kKeyStateToggled;
    if (mod & KMOD_SCROLL) g_keys[Key_ScrollLock] |= kKeyStateToggled;
}

// Overwrites the message's window with the current one, so callers make sure first that g_window
// is set.
void Post(Message m) {
    m.window = g_window;
    g_queue.push_back(m);
}

// A window that moved or changed size under a pointer that stayed put: the pointer is
// somewhere else in it now, which the window hears of as a move, as it would of a
// window moved under the pointer on Windows.
void ReadPointer(Window* w) {
    int x = 0, y = 0;
    if (w != g_window || !sdl::X11PointerPosition(w->sdl, &x, &y)) return;
    // With the pointer at 100,100 in the window, moving the window 40 to the right puts it at
    // 60,100, and a move is posted. g_mouseX and g_mouseY stay as they are until that move is
    // taken from the queue.
    if ((x == g_mouseX && y == g_mouseY) || x < 0 || y < 0 || x >= w->width || y >= w->height) return;
    Message c;
    c.type = Msg::SetCursor;
    c.hitTest = Hit_Client;
    Post(c);
    Message m;
    m.type = Msg::MouseMove;
    m.x = x;
    m.y = y;
    Post(m);
}

// The far edges are outside: in a window 800 wide, x 799 is inside and 800 is not. Without a
// current window the size is 0 by 0, so the pointer counts as outside.
void MouseMoved(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
    int w = 0, h = 0;
    GetClientSize(g_window, &w, &h);
    g_pointerInside = x >= 0 && y >= 0 && x < w && y < h;
}

// A double click takes the place of the second press, so the window hears down, up, double click,
// up. Buttons without a message give None, which Translate drops.
Msg ButtonMessage(Uint8 button, bool down, bool dbl) {
    switch (button) {
        case SDL_BUTTON_LEFT: return !down ? Msg::LButtonUp : dbl ? Msg::LButtonDblClk : Msg::LButtonDown;
        case SDL_BUTTON_RIGHT: return !down ? Msg::RButtonUp : dbl ? Msg::RButtonDblClk : Msg::RButtonDown;
        case SDL_BUTTON_MIDDLE: return !down ? Msg::MButtonUp : dbl ? Msg::MButtonDblClk : Msg::MButtonDown;
        default: return Msg::None;
    }
}

// Turns one SDL event into the messages the window would have received.
void Translate(const SDL_Event& e) {
    if (!g_window) return;
    Message m;
    switch (e.type) {
        case SDL_QUIT:
            m.type = Msg::SysCommandClose;
            Post(m);
            break;
        case SDL_WINDOWEVENT: {
            // Any change of the window may have been a change of its size that SDL did
            // not notice (it reports a size only when it differs from what it believed).
            const bool resized = ReadSize(g_window);
            // Has to follow ReadSize, since its bounds test uses the size just read.
            ReadPointer(g_window);
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: m.type = Msg::SysCommandClose; break;
                case SDL_WINDOWEVENT_EXPOSED: m.type = Msg::Paint; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    g_window->shownActive = true;
                    m.type = Msg::Activate;
                    // Focus can come to a window that is still minimised, so the flag is asked for
                    // rather than assumed.
                    m.minimized = (SDL_GetWindowFlags(g_window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    g_window->shownActive = false;
                    m.type = Msg::Activate;
                    m.deactivated = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED: {
                    g_window->shownActive = false;
                    // Minimising gives two messages: the Size goes into the queue here, ahead of
                    // the Activate posted below the switch.
                    Message s;
                    s.type = Msg::Size;
                    s.sizeType = Size_Minimized;
                    Post(s);
                    m.type = Msg::Activate;
                    m.deactivated = true;
                    m.minimized = true;
                    break;
                }
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // Restoring and maximising do both: they make the window active again and go
                    // on to report its size.
                    g_window->shownActive = true;
                    [[fallthrough]];
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    m.type = Msg::Size;
                    m.sizeType = e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? Size_Maximized : Size_Restored;
                    GetClientSize(g_window, &m.width, &m.height);
                    break;
                case SDL_WINDOWEVENT_ENTER: g_pointerInside = true; break;
                case SDL_WINDOWEVENT_LEAVE: g_pointerInside = false; break;
                default: break;
            }
            if (m.type != Msg::None) Post(m);
            // Catches a size that changed under another event. If a move event finds 800x600 where
            // 1920x1080 was cached, the window still hears a Size. When the event already produced
            // one, a second would repeat it.
            if (resized && m.type != Msg::Size) {
                Message s;
                s.type = Msg::Size;
                s.sizeType = Size_Restored;
                GetClientSize(g_window, &s.width, &s.height);
                Post(s);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            m.vk = sdl::VirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
            if (m.vk == 0) break;
            // This is SDL's scancode, not the scan code a Windows keyboard message carries.
            m.scan = e.key.keysym.scancode;
            m.wasDown = down && e.key.repeat != 0;
            // Keys pressed with Alt, and Alt and F10 themselves, are system keys as on Windows.
            // Alt is tested by its own key too, because the modifiers may no longer include it
            // when it is released. Alt+F4 reaches DefWindowProc this way.
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || m.vk == Key_Alt || m.vk == Key_F10;
            m.type = down ? (alt ? Msg::SysKeyDown : Msg::KeyDown) : (alt ? Msg::SysKeyUp : Msg::KeyUp);
            Post(m);
            break;
        }
        case SDL_MOUSEMOTION: {
            Message c;
            c.type = Msg::SetCursor;
            c.hitTest = Hit_Client;
            m.type = Msg::MouseMove;
            m.x = e.motion.x;
            m.y = e.motion.y;
            int w = 0, h = 0;
            GetClientSize(g_window, &w, &h);
            // A captured pointer can be dragged outside; the window then still gets the move, but
            // no request to set the cursor.
            if (m.x >= 0 && m.y >= 0 && m.x < w && m.y < h) Post(c);
            Post(m);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // SDL goes on counting quick clicks, so the even ones are doubles: clicks 1 to 4 give
            // down, double, down, double.
            m.type = ButtonMessage(e.button.button, down, down && e.button.clicks >= 2 && e.button.clicks % 2 == 0);
            if (m.type == Msg::None) break;
            m.x = e.button.x;
            m.y = e.button.y;
            Post(m);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // SDL marks a reversed scroll direction instead of undoing it; the sign is turned back
            // here.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches == 0) break;
            m.type = Msg::MouseWheel;
            // One notch is 120, as on Windows, so a wheel step of -2 becomes -240.
            m.wheelDelta = notches * 120;
            m.x = g_mouseX;
            m.y = g_mouseY;
            // The wheel message carries screen coordinates, unlike the other mouse messages: 10,20
            // in a window at 100,50 becomes 110,70.
            ClientToScreen(g_window, &m.x, &m.y);
            Post(m);
            break;
        }
        default: break;
    }
}

// What removing a message does to the state GetKeyboardState reports.
void TrackKeys(const Message& m) {
    auto press = [](int vk, bool down) {
        if (vk <= 0 || vk > 255) return;
        if (down) {
            const bool toggles = vk == Key_CapsLock || vk == Key_NumLock || vk == Key_ScrollLock;
            // Flips on the change from up to down alone. A held Caps Lock sends repeated key-down
            // messages, and without this test each of them would flip the state again.
            if (!(g_keys[vk] & kKeyStateDown) && toggles) g_keys[vk] ^= kKeyStateToggled;
            g_keys[vk] |= kKeyStateDown;
        } else {
            g_keys[vk] &= uint8_t(~kKeyStateDown);
        }
    };
    switch (m.type) {
        case Msg::KeyDown:
        case Msg::SysKeyDown: press(m.vk, true); break;
        case Msg::KeyUp:
        case Msg::SysKeyUp: press(m.vk, false); break;
        case Msg::LButtonDown:
        case Msg::LButtonDblClk: press(Key_LeftButton, true); break;
        case Msg::LButtonUp: press(Key_LeftButton, false); break;
        case Msg::RButtonDown:
        case Msg::RButtonDblClk: press(Key_RightButton, true); break;
        case Msg::RButtonUp: press(Key_RightButton, false); break;
        case Msg::MButtonDown:
        case Msg::MButtonDblClk: press(Key_MiddleButton, true); break;
        case Msg::MButtonUp: press(Key_MiddleButton, false); break;
        case Msg::MouseMove: MouseMoved(m.x, m.y); break;
        default: break;
    }
    // Relies on the button messages standing together in Msg, from LButtonDown to MButtonDblClk. A
    // message with screen coordinates, such as MouseWheel, must stay out of that range, because
    // MouseMoved expects client ones.
    if (m.type >= Msg::LButtonDown && m.type <= Msg::MButtonDblClk) MouseMoved(m.x, m.y);
}

}  // namespace

Window* CreateWindow(const WindowDesc& desc, WindowProc proc) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // The GL library stays loaded for the whole process: loading and unloading the
    // driver with every window is slow and leaves the driver's own caches behind.
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    // The window starts hidden and appears with ShowWindow, so the engine can finish its set-up
    // first.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    const bool fullscreen = desc.fullscreen && !g_fullscreenIgnored;
    int width = desc.width, height = desc.height;
    if (fullscreen && IsHeadless()) {
        // Headless, the window gets the desktop's size directly instead of SDL's full-screen flag,
        // matching ApplyFullscreen.
        width = DesktopWidth();
        height = DesktopHeight();
    } else if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (desc.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (!desc.caption && !desc.fullscreen) flags |= SDL_WINDOW_BORDERLESS;
    int x = desc.fullscreen ? SDL_WINDOWPOS_UNDEFINED : desc.x;
    int y = desc.fullscreen ? SDL_WINDOWPOS_UNDEFINED : desc.y;
    // A depth buffer that nothing tests against still costs a software rasteriser
    // its fast path for plain copies.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, desc.depthBuffer ? 16 : 0);
    SDL_Window* sdl = SDL_CreateWindow(desc.title.c_str(), x, y, width, height, flags);
    // The second try leaves out OpenGL, so a system that cannot make a GL window may still give a
    // plain one, in the size the caller asked for.
    if (!sdl) sdl = SDL_CreateWindow(desc.title.c_str(), x, y, desc.width, desc.height, flags & ~SDL_WINDOW_OPENGL);
    if (!sdl) return nullptr;
    if (fullscreen && !IsHeadless()) sdl::X11CoverScreenWithoutManager(sdl, DesktopWidth(), DesktopHeight());
    AllWindows().push_back(std::make_unique<Window>());
    Window* w = AllWindows().back().get();
    w->sdl = sdl;
    w->proc = proc;
    w->title = desc.title;
    w->fullscreen = desc.fullscreen;
    ReadSize(w);
    w->createdWidth = w->width;
    w->createdHeight = w->height;
    // Set before the procedure runs, so that calls made while it handles Create already find the
    // current window.
    g_window = w;
    ReadToggles();
    Message m;
    m.type = Msg::Create;
    m.window = w;
    // Create goes straight to the procedure and not through the queue, so it has been handled by
    // the time CreateWindow returns.
    if (proc) proc(w, m);
    return w;
}

void DestroyWindow(Window* window) {
    if (!Alive(window)) return;
    Message m;
    m.type = Msg::Destroy;
    m.window = window;
    // The procedure hears of the end while the SDL window still exists and can be used.
    if (window->proc) window->proc(window, m);
    // Messages still waiting for this window go with it; otherwise PeekMessage would return them
    // for a dead record.
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        it = it->window == window ? g_queue.erase(it) : it + 1;
    }
    if (g_captured) ReleaseCapture();
    if (g_held.count(window->sdl)) {
        SDL_HideWindow(window->sdl);
        g_closedWhileHeld.insert(window->sdl);
    } else {
        SDL_DestroyWindow(window->sdl);
    }
    window->sdl = nullptr;
    window->proc = nullptr;
    // Another window may have become the current one since; it then stays so.
    if (g_window == window) g_window = nullptr;
}

void ShowWindow(Window* window) {
    if (!Alive(window)) return;
    SDL_ShowWindow(window->sdl);
    // A window manager may choose another size when the window appears, so the cached one is read
    // again.
    ReadSize(window);
}

void SetWindowTitle(Window* window, const char* utf8) {
    if (!Alive(window)) return;
    window->title = utf8 ? utf8 : "";
    SDL_SetWindowTitle(window->sdl, window->title.c_str());
}

void SetWindowPlacement(Window* window, const WindowDesc& placement) {
    if (!Alive(window)) return;
    if (placement.fullscreen) {
        if (!g_fullscreenIgnored) ApplyFullscreen(window, true);
    } else {
        // Full screen ends first, so that border, size and position are applied to an ordinary
        // window.
        ApplyFullscreen(window, false);
        SDL_SetWindowBordered(window->sdl, placement.caption ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(window->sdl, placement.width, placement.height);
        SDL_SetWindowPosition(window->sdl, placement.x, placement.y);
    }
    SDL_SetWindowAlwaysOnTop(window->sdl, placement.topmost ? SDL_TRUE : SDL_FALSE);
    window->fullscreen = placement.fullscreen;
    // The size comes before the pointer, whose bounds test needs it. Whether ReadSize saw a change
    // is not used here, so this call posts no Size message itself.
    ReadSize(window);
    ReadPointer(window);
}

bool IsFullscreen(Window* window) { return Alive(window) && window->fullscreen; }

// A null or destroyed window gives 0 by 0, and either output pointer may be null.
void GetClientSize(Window* window, int* width, int* height) {
    const bool alive = Alive(window);
    if (width) *width = alive ? window->width : 0;
    if (height) *height = alive ? window->height : 0;
}

void GetDrawableSize(Window* window, int* width, int* height) {
    int w = 0, h = 0;
    if (Alive(window)) {
        // An X window's pixels are its points.
        if (window->sizeFromServer) {
            w = window->width;
            h = window->height;
        } else {
            // On a dense display the drawable can be larger than the client size: 800x600 points
            // at a scale of 2 are 1600x1200 pixels.
            SDL_GL_GetDrawableSize(window->sdl, &w, &h);
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

bool PeekMessage(Message* message) {
    if (g_pumpHook) g_pumpHook(g_pumpUser);
    // Polls until one event yields a message, since some, such as the pointer entering, yield
    // none. An event may also yield several; later calls then take those from the queue without
    // polling.
    if (g_queue.empty()) {
        SDL_Event e;
        while (g_queue.empty() && SDL_PollEvent(&e)) Translate(e);
    }
    if (!g_queue.empty()) {
        *message = g_queue.front();
        g_queue.pop_front();
        TrackKeys(*message);
        return true;
    }
    // As on Windows, Quit comes last, when neither the queue nor SDL has anything left, and is
    // reported once per request.
    if (g_quitPosted) {
        g_quitPosted = false;
        *message = Message{};
        message->type = Msg::Quit;
        return true;
    }
    return false;
}

long DispatchMessage(const Message& message) {
    Window* w = message.window;
    // Drops a message whose window was destroyed or replaced after the message was taken out.
    if (!w || w != g_window || !w->proc) return 0;
    return w->proc(w, message);
}

long DefWindowProc(Window* window, const Message& message) {
    switch (message.type) {
        // The close button and SDL's quit event both arrive as this message. The window closes
        // through here if its procedure passes the message on, so a procedure can refuse or ask
        // first.
        case Msg::SysCommandClose: DestroyWindow(window); break;
        case Msg::SysKeyDown:
            if (message.vk == Key_F4) DestroyWindow(window);  // Alt+F4 closes
            break;
        default: break;
    }
    return 0;
}

// Sets a flag that PeekMessage turns into Quit later; the exit code is not kept.
void PostQuitMessage(int) { g_quitPosted = true; }

// SDL's waiting events are thrown away untranslated, and all keys count as released afterwards.
void FlushMessages() {
    g_queue.clear();
    g_quitPosted = false;
    SDL_Event e;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        while (SDL_PollEvent(&e)) {
        }
    std::memset(g_keys, 0, sizeof g_keys);
    g_togglesRead = false;
}

void PumpWindowEvents() {
    // Collects system events into SDL's own queue and translates none, so no message appears and
    // no key state changes until PeekMessage polls.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
}

void GetKeyboardState(uint8_t state[256]) { std::memcpy(state, g_keys, 256); }

short GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // 0x8000 is the sign bit of a short, so a key that is down gives a negative value and callers
    // can test for below zero.
    return short((g_keys[vk] & kKeyStateDown ? 0x8000 : 0) | (g_keys[vk] & kKeyStateToggled));
}

int ToAscii(int vk, int scan, const uint8_t state[256]) { return sdl::KeyCharacter(vk, scan, state); }

void SetCapture(Window* window) {
    g_captured = window != nullptr;
    // While captured, SDL goes on reporting the pointer outside the window, which a drag past the
    // edge needs.
    if (window && !IsHeadless()) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
    if (g_captured && !IsHeadless()) SDL_CaptureMouse(SDL_FALSE);
    g_captured = false;
}

void SetFocus(Window* window) {
    if (Alive(window) && !IsHeadless()) SDL_RaiseWindow(window->sdl);
}

void ClientToScreen(Window* window, int* x, int* y) {
    int wx = 0, wy = 0;
    if (Alive(window)) SDL_GetWindowPosition(window->sdl, &wx, &wy);
    *x += wx;
    *y += wy;
}

void ScreenToClient(Window* window, int* x, int* y) {
    int wx = 0, wy = 0;
    if (Alive(window)) SDL_GetWindowPosition(window->sdl, &wx, &wy);
    *x -= wx;
    *y -= wy;
}

// Gives the position of the last mouse message taken out or of the last SetCursorPos; the system
// is not asked.
void GetCursorPos(int* x, int* y) {
    *x = g_mouseX;
    *y = g_mouseY;
    ClientToScreen(g_window, x, y);
}

void SetCursorPos(int x, int y) {
    ScreenToClient(g_window, &x, &y);
    // A warp makes SDL report a motion, so none is made when the pointer is already there. The new
    // position is stored at once, so GetCursorPos is right before that event arrives, and headless
    // too.
    if (g_window && (x != g_mouseX || y != g_mouseY) && !IsHeadless()) SDL_WarpMouseInWindow(g_window->sdl, x, y);
    g_mouseX = x;
    g_mouseY = y;
}

Window* WindowFromPoint(int x, int y) {
    // After SDL's leave event the answer is null even for a point within the client area, as when
    // another window lies on top there.
    if (!g_window || !g_pointerInside) return nullptr;
    ScreenToClient(g_window, &x, &y);
    int w = 0, h = 0;
    GetClientSize(g_window, &w, &h);
    return x >= 0 && y >= 0 && x < w && y < h ? g_window : nullptr;
}

void SetCursorVisible(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

namespace sdl {
SDL_Window* SdlWindowOf(Window* window) { return Alive(window) ? window->sdl : nullptr; }

void HoldSdlWindow(SDL_Window* window) {
    if (window) ++g_held[window];
}

void LetGoSdlWindow(SDL_Window* window) {
    auto it = g_held.find(window);
    // With two holders the first call lowers the count to 1 and returns; the second reaches 0 and
    // destroys the window if it was closed meanwhile. A window still open is just no longer held,
    // and one that was not held is ignored.
    if (it == g_held.end() || --it->second > 0) return;
    g_held.erase(it);
    if (g_closedWhileHeld.erase(window)) SDL_DestroyWindow(window);
}
bool WindowShownActive(Window* window) { return Alive(window) && window->shownActive; }
// Both pointers must be valid here, unlike in GetDrawableSize, which accepts null.
void FramebufferSize(Window* window, int* width, int* height) {
    if (Alive(window) && IsHeadless()) {
        *width = window->createdWidth;
        *height = window->createdHeight;
        return;
    }
    GetDrawableSize(window, width, height);
}
}  // namespace sdl

namespace testing {
// The hook runs at the start of each PeekMessage, before the queue is looked at, so SDL events it
// pushes can be polled in the same call. Null removes it.
void SetPumpHook(void (*hook)(void*), void* user) {
    g_pumpHook = hook;
    g_pumpUser = user;
}
Window* CurrentWindow() { return g_window; }
void SetFullscreenIgnored(bool ignored) { g_fullscreenIgnored = ignored; }
// Asks SDL instead of the record's own title, so a test sees what really reached the window.
std::string WindowTitle(Window* window) {
    if (!Alive(window)) return {};
    const char* t = SDL_GetWindowTitle(window->sdl);
    return t ? t : "";
}
}  // namespace testing

}  // namespace platform
