// The input queue and the engine window's procedure.
#include "engine/kiln_impl.h"

#include <cmath>

#include "platform/window.h"

namespace {

// Turns window messages into a linked queue of input events and keeps, beside it, the state that
// can be polled. WindowProc hands key, button, move and wheel messages to _BuildEvent, which
// appends an event and updates the key flags, last key and character, pointer position and wheel
// sum. Input_GetEvent takes events off the head, while the other getters mostly read that shared
// state. Flags and wheel sum build up until _ClearQueue resets them together with the queue, so
// presses and releases are remembered between two such calls. Pointer positions are kept in
// back-buffer pixels and converted wherever the client area has another size.
const char* const kKeyNames[256] = {
    "?", "Left Mouse Button", "Right Mouse Button", "?", "Middle Mouse Button", "?", "?", "?",
    "Backspace", "Tab", "?", "?", "?", "Enter", "?", "?",
    "Shift", "Ctrl", "Alt", "Pause", "Caps Lock", "?", "?", "?",
    "?", "?", "?", "Escape", "?", "?", "?", "?",
    "Space", "Page Up", "Page Down", "End", "Home", "Left Arrow", "Up Arrow", "Right Arrow",
    "Down Arrow", "?", "?", "?", "?", "Insert", "Delete", "?",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "?", "?", "?", "?", "?", "?",
    "?", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "Left Win", "Right Win", "Application", "?", "?",
    "NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad 7",
    "NumPad 8", "NumPad 9", "Multiply", "Add", "?", "Subtract", "Decimal", "Divide",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "Num Lock", "Scroll Lock", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "Semicolon", "Equals", "Comma", "Minus", "Period", "Slash",
    "Grave", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "Left bracket", "Backslash", "Right bracket", "Apostrophe", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?",
};

bool ValidKey(int key) { return key >= 0 && key <= 255; }

}  // namespace

// ---------------------------------------------------------------- operations

void Kiln_Impl::Input_GetMousePos(float* x, float* y) {
    if (x) *x = mouseX;
    if (y) *y = mouseY;
}

void Kiln_Impl::Input_SetMousePos(float x, float y) {
    int px = int(x), py = int(y);
    // The order matters: back-buffer pixels become client pixels first, and those become the
    // screen coordinates the cursor call takes.
    _BackBufferToClient(&px, &py);
    platform::ClientToScreen(hwnd, &px, &py);
    platform::SetCursorPos(px, py);
}

int Kiln_Impl::Input_GetMouseWheel() { return wheelSum; }
bool Kiln_Impl::Input_IsMouseOver() { return mouseOver; }

// Key codes outside 0..255 are not keys: they are never down, pressed or released.
bool Kiln_Impl::Input_KeyDown(int key) { return ValidKey(key) && (keyFlags[key] & 1); }
// Bit 2 records that a release was seen since the flags were last cleared; it is separate from bit
// 1, so a quick tap sets both.
bool Kiln_Impl::Input_KeyUp(int key) { return ValidKey(key) && (keyFlags[key] & 2); }
// Asks the platform for the present state instead of the flags gathered from events; a negative
// result means the key is held.
bool Kiln_Impl::Input_GetKeyState(int key) { return ValidKey(key) && platform::GetKeyState(key) < 0; }
const char* Kiln_Impl::Input_GetKeyName(int key) { return ValidKey(key) ? kKeyNames[key] : "?"; }
int Kiln_Impl::Input_GetKey() { return lastKey; }
int Kiln_Impl::Input_GetChar() { return lastChar; }

bool Kiln_Impl::Input_GetEvent(InputEvent* event) {
    // An empty queue leaves the caller's event untouched. With a null event pointer the head is
    // still removed and true returned. Removing events changes neither the key flags nor the last
    // key.
    if (!queue) return false;
    EventNode* node = queue;
    if (event) *event = node->event;
    queue = node->next;
    delete node;
    return true;
}

// ---------------------------------------------------------------- internal steps

void Kiln_Impl::_PointLimits(int* width, int* height) const {
    // These are the bounds _BuildEvent clamps event positions to: the mode's size while
    // letterboxed, otherwise the screen size.
    if (letterboxActive) {
        *width = modeWidth;
        *height = modeHeight;
    } else {
        *width = screenWidth;
        *height = screenHeight;
    }
}

namespace {

// The back-buffer size and the client size, when they differ.
bool Scales(const Kiln_Impl& k, int* bw, int* bh, int* cw, int* ch) {
    *bw = k.activeParams ? k.activeParams->backBufferWidth : k.screenWidth;
    *bh = k.activeParams ? k.activeParams->backBufferHeight : k.screenHeight;
    platform::GetClientSize(k.hwnd, cw, ch);
    // False also when a size is zero, so the callers leave their coordinates alone and MapPixel
    // never divides by zero.
    return *cw > 0 && *ch > 0 && *bw > 0 && *bh > 0 && (*cw != *bw || *ch != *bh);
}

// The pixel of a size-to size mapping in which the centre of pixel v lands.
int MapPixel(int v, int to, int from) { return int(std::floor((v + 0.5) * to / from)); }

}  // namespace

void Kiln_Impl::_ClientToBackBuffer(int* x, int* y) const {
    int bw, bh, cw, ch;
    // With an 800 pixel back buffer in a 1600 pixel client area, client x 101 gives floor(101.5 *
    // 800 / 1600) = 50.
    if (!Scales(*this, &bw, &bh, &cw, &ch)) return;
    *x = MapPixel(*x, bw, cw);
    *y = MapPixel(*y, bh, ch);
}

void Kiln_Impl::_BackBufferToClient(int* x, int* y) const {
    int bw, bh, cw, ch;
    if (!Scales(*this, &bw, &bh, &cw, &ch)) return;
    // The pointer stays where it is when it is on that back-buffer pixel already.
    int px = 0, py = 0;
    platform::GetCursorPos(&px, &py);
    platform::ScreenToClient(hwnd, &px, &py);
    // Several client pixels can share one back-buffer pixel. At 800 to 1600, client 100 and 101
    // both map to 50, but 50 maps back to 101; without this test, setting the pointer to its own
    // position would nudge it from 100 to 101.
    if (MapPixel(px, bw, cw) == *x && MapPixel(py, bh, ch) == *y) {
        *x = px;
        *y = py;
        return;
    }
    *x = MapPixel(*x, cw, bw);
    *y = MapPixel(*y, ch, bh);
}

void Kiln_Impl::_ReadPointer() {
    int x = 0, y = 0;
    platform::GetCursorPos(&x, &y);
    platform::ScreenToClient(hwnd, &x, &y);
    _ClientToBackBuffer(&x, &y);
    mouseX = float(x);
    mouseY = float(y);
}

// Builds one event, updates the polled state and queues the event. An x of -1 means the message
// carries no position, and for wheel events key holds the wheel steps instead of a key code.
void Kiln_Impl::_BuildEvent(int type, int key, int scan, int flags, int x, int y) {
    auto* node = new EventNode{};
    InputEvent& e = node->event;
    e.type = type;
    uint8_t kbState[256];
    // One snapshot serves both the character translation and the modifier flags below, so the two
    // agree within an event.
    platform::GetKeyboardState(kbState);

    if (type == InputEvent_KeyDown) {
        // Auto-repeat is still queued as an event but does not set the pressed flag again, so
        // after a clear a held key does not count as newly pressed.
        if (!(flags & InputFlag_Repeat) && ValidKey(key)) keyFlags[key] |= 1;
    } else if (type == InputEvent_KeyUp) {
        if (ValidKey(key)) keyFlags[key] |= 2;
    }
    if (x != -1) {
        // Wheel positions arrive in screen coordinates, unlike the other mouse messages, and need
        // this extra step before scaling.
        if (type == InputEvent_MouseWheel) platform::ScreenToClient(hwnd, &x, &y);
        _ClientToBackBuffer(&x, &y);
    }
    if (type == InputEvent_MouseWheel) {
        e.wheel = key;
        e.key = 0;
    } else {
        if (type == InputEvent_KeyDown || type == InputEvent_KeyUp)
            e.character = platform::ToAscii(key, scan, kbState) & 0xFFFF;
        e.key = key;
        e.wheel = 0;
        if (type == InputEvent_MouseDown) {
            if (ValidKey(key)) keyFlags[key] |= 1;
            // Capture keeps mouse messages coming while the button is held outside the window, so
            // the release is not lost; _UpdateMouse also relies on the captured flag.
            platform::SetCapture(hwnd);
            captured = true;
        } else if (type == InputEvent_MouseUp) {
            if (ValidKey(key)) keyFlags[key] |= 2;
            platform::ReleaseCapture();
            // The cursor is put back on the last recorded position and the event reports that
            // position, replacing the coordinates that came with the message.
            Input_SetMousePos(mouseX, mouseY);
            x = int(mouseX);
            y = int(mouseY);
            captured = false;
        }
    }

    // Modifiers are added to the incoming flags, so a repeat mark survives. Shift, Ctrl and Alt
    // test whether the key is held, the lock keys whether they are switched on.
    if (kbState[Key_Shift] & kKeyStateDown) flags |= InputFlag_Shift;
    if (kbState[Key_Ctrl] & kKeyStateDown) flags |= InputFlag_Ctrl;
    if (kbState[Key_Alt] & kKeyStateDown) flags |= InputFlag_Alt;
    if (kbState[Key_CapsLock] & kKeyStateToggled) flags |= InputFlag_CapsLock;
    if (kbState[Key_ScrollLock] & kKeyStateToggled) flags |= InputFlag_ScrollLock;
    if (kbState[Key_NumLock] & kKeyStateToggled) flags |= InputFlag_NumLock;
    e.flags = flags;

    if (x != -1) {
        int w = 0, h = 0;
        _PointLimits(&w, &h);
        // A captured pointer can lie outside the window, so the position is held to the valid
        // pixels: with a width of 800, x stays within 0 to 799.
        if (x < 0) x = 0;
        if (x > w - 1) x = w - 1;
        if (y < 0) y = 0;
        if (y > h - 1) y = h - 1;
        e.x = float(x);
        e.y = float(y);
    } else {
        e.x = mouseX;
        e.y = mouseY;
    }

    // Walking the links by address lets an empty queue and a filled one be handled alike, and
    // appending at the end keeps events in arrival order.
    EventNode** tail = &queue;
    while (*tail) tail = &(*tail)->next;
    *tail = node;

    // Only presses replace the last key and character; a release leaves them. Only moves change
    // the stored pointer here, using the clamped position.
    if (type == InputEvent_KeyDown || type == InputEvent_MouseDown) {
        lastKey = e.key;
        lastChar = e.character;
    } else if (type == InputEvent_MouseMove) {
        mouseX = e.x;
        mouseY = e.y;
    } else if (type == InputEvent_MouseWheel) {
        wheelSum += e.wheel;
    }
}

void Kiln_Impl::_ClearQueue() {
    for (uint8_t& f : keyFlags) f = 0;
    while (queue) {
        EventNode* next = queue->next;
        delete queue;
        queue = next;
    }
    // The pointer position is deliberately absent from this reset: it stays valid until the next
    // move or read.
    lastKey = lastChar = wheelSum = 0;
}

void Kiln_Impl::_InputInit() {
    _ReadPointer();
    for (uint8_t& f : keyFlags) f = 0;
}

void Kiln_Impl::_UpdateMouse() {
    // While a button holds the capture, the pointer counts as over the window even when dragged
    // outside it.
    if (captured) {
        mouseOver = true;
        return;
    }
    int x = 0, y = 0;
    platform::GetCursorPos(&x, &y);
    // Both forms are needed: client coordinates for the bounds test, screen coordinates for
    // finding the window under the pointer, which rules out a spot covered by another window.
    int cx = x, cy = y;
    platform::ScreenToClient(hwnd, &cx, &cy);
    int w = 0, h = 0;
    platform::GetClientSize(hwnd, &w, &h);
    mouseOver = cx >= 0 && cy >= 0 && cx < w && cy < h && platform::WindowFromPoint(x, y) == hwnd;
}

void Kiln_Impl::_FocusChange(bool nowActive) {
    // Set before the callbacks run, so they already see the new state.
    active = nowActive;
    if (nowActive) {
        if (procFocusGainFunc) procFocusGainFunc();
    } else {
        if (procFocusLostFunc) procFocusLostFunc();
    }
}

// ---------------------------------------------------------------- window procedure

long Kiln_Impl::WindowProc(platform::Window* window, const platform::Message& m) {
    using platform::Msg;
    Kiln_Impl* k = Instance();
    // Messages can arrive while no engine object exists; they get the default handling.
    if (!k) return platform::DefWindowProc(window, m);
    const bool graphics = k->gfxReady;
    switch (m.type) {
        case Msg::Create: return 0;
        case Msg::Destroy: platform::PostQuitMessage(0); return 0;
        case Msg::Paint:
            if (graphics && k->procRenderFunc && k->windowed) k->procRenderFunc();
            return platform::DefWindowProc(window, m);
        case Msg::Size:
            // Inside a parent window the engine takes the size from the message, and only for a
            // restored window; a top-level window is followed on any size change except
            // minimising.
            if (graphics && k->hwndParent && m.sizeType == platform::Size_Restored) k->_Resize(m.width, m.height);
            if (graphics && !k->hwndParent && m.sizeType != platform::Size_Minimized) k->_FollowWindow();
            return platform::DefWindowProc(window, m);
        case Msg::Activate: {
            const bool nowActive = !m.deactivated && !m.minimized;
            // Acting only on a change keeps repeated activation messages from calling the focus
            // functions twice.
            if (graphics && nowActive != k->active) k->_FocusChange(nowActive);
            return 0;
        }
        case Msg::SetCursor:
            platform::SetCursorVisible(!(k->active && m.hitTest == platform::Hit_Client && k->hideMouse));
            return 0;
        case Msg::NcLButtonDblClk:
            // Only reachable where the platform reports frame clicks; never the default
            // maximise.
            if (m.hitTest == platform::Hit_Caption) k->_BuildEvent(InputEvent_CaptionDoubleClick, 0, 0, 0, -1, -1);
            return 0;
        case Msg::KeyDown:
            k->_BuildEvent(InputEvent_KeyDown, m.vk, m.scan, m.wasDown ? InputFlag_Repeat : 0, -1, -1);
            return 0;
        case Msg::SysKeyDown:
            if (m.vk == Key_F4) {
                // An exit function that returns false cancels the close, since the default
                // handling is then never reached. F4 itself is not queued here.
                if (k->procExitFunc && !k->procExitFunc()) return 0;
                return platform::DefWindowProc(window, m);
            }
            k->_BuildEvent(InputEvent_KeyDown, m.vk, m.scan, m.wasDown ? InputFlag_Repeat : 0, -1, -1);
            return 0;
        case Msg::KeyUp:
        case Msg::SysKeyUp:
            k->_BuildEvent(InputEvent_KeyUp, m.vk, m.scan, 0, -1, -1);
            return 0;
        case Msg::MouseMove: k->_BuildEvent(InputEvent_MouseMove, 0, 0, 0, m.x, m.y); return 0;
        case Msg::LButtonDown:
            platform::SetFocus(window);
            k->_BuildEvent(InputEvent_MouseDown, Key_LeftButton, 0, 0, m.x, m.y);
            return 0;
        case Msg::RButtonDown:
            platform::SetFocus(window);
            k->_BuildEvent(InputEvent_MouseDown, Key_RightButton, 0, 0, m.x, m.y);
            return 0;
        case Msg::MButtonDown:
            platform::SetFocus(window);
            k->_BuildEvent(InputEvent_MouseDown, Key_MiddleButton, 0, 0, m.x, m.y);
            return 0;
        case Msg::LButtonUp: k->_BuildEvent(InputEvent_MouseUp, Key_LeftButton, 0, 0, m.x, m.y); return 0;
        case Msg::RButtonUp: k->_BuildEvent(InputEvent_MouseUp, Key_RightButton, 0, 0, m.x, m.y); return 0;
        case Msg::MButtonUp: k->_BuildEvent(InputEvent_MouseUp, Key_MiddleButton, 0, 0, m.x, m.y); return 0;
        // The second press of a double click comes as its own message, so it is queued as a press
        // marked with the repeat flag.
        case Msg::LButtonDblClk: k->_BuildEvent(InputEvent_MouseDown, Key_LeftButton, 0, InputFlag_Repeat, m.x, m.y); return 0;
        case Msg::RButtonDblClk: k->_BuildEvent(InputEvent_MouseDown, Key_RightButton, 0, InputFlag_Repeat, m.x, m.y); return 0;
        case Msg::MButtonDblClk: k->_BuildEvent(InputEvent_MouseDown, Key_MiddleButton, 0, InputFlag_Repeat, m.x, m.y); return 0;
        case Msg::MouseWheel: k->_BuildEvent(InputEvent_MouseWheel, m.wheelDelta / 120, 0, 0, m.x, m.y); return 0;
        case Msg::SysCommandClose:
            if (k->procExitFunc && !k->procExitFunc()) return 0;
            // Reached only when the exit was not refused; a refusal leaves the active state as it
            // was.
            k->active = false;
            return platform::DefWindowProc(window, m);
        default: return platform::DefWindowProc(window, m);
    }
}
