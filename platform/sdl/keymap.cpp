/*
 * Translates between SDL keys and virtual-key codes in both directions, and works out the
 * character a key press gives. Contiguous runs such as letters and function keys are mapped by
 * arithmetic, the others through one table that both directions search. A key that neither covers
 * is mapped by its physical position. Characters come from the active layout where it has a usable
 * one, else from a US layout, with Shift, Ctrl and the lock keys read from the caller's state
 * array.
 */
#include "platform/sdl/keymap.h"

#include <cstring>

#include "platform/key_codes.h"

namespace platform::sdl {
namespace {

int VirtualKeyOfScancode(SDL_Scancode scan) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 'A' + (scan - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, so 0 needs a case of its own.
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return '1' + (scan - SDL_SCANCODE_1);
    switch (scan) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_SEMICOLON: return Key_Semicolon;
        case SDL_SCANCODE_EQUALS: return Key_Equals;
        case SDL_SCANCODE_COMMA: return Key_Comma;
        case SDL_SCANCODE_MINUS: return Key_Minus;
        case SDL_SCANCODE_PERIOD: return Key_Period;
        case SDL_SCANCODE_SLASH: return Key_Slash;
        case SDL_SCANCODE_GRAVE: return Key_Grave;
        case SDL_SCANCODE_LEFTBRACKET: return Key_LeftBracket;
        case SDL_SCANCODE_BACKSLASH: return Key_Backslash;
        case SDL_SCANCODE_RIGHTBRACKET: return Key_RightBracket;
        case SDL_SCANCODE_APOSTROPHE: return Key_Apostrophe;
        default: return 0;
    }
}

// Characters of the digit row and the punctuation keys with Shift (US layout).
char ShiftedUs(char c) {
    static const char plain[] = "1234567890-=[]\\;',./`";
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char* p = std::strchr(plain, c);
    // strchr also finds the terminating zero, so c is tested too. The two strings pair up by
    // index: '2' is at 1 and gives '@'.
    return p && c ? shifted[p - plain] : c;
}

// The unshifted character of a virtual key on a US layout.
int BaseCharOfVk(int vk) {
    if (vk >= Key_A && vk <= Key_Z) return vk - 'A' + 'a';
    if (vk >= Key_0 && vk <= Key_9) return vk;
    switch (vk) {
        case Key_Semicolon: return ';';
        case Key_Equals: return '=';
        case Key_Comma: return ',';
        case Key_Minus: return '-';
        case Key_Period: return '.';
        case Key_Slash: return '/';
        case Key_Grave: return '`';
        case Key_LeftBracket: return '[';
        case Key_Backslash: return '\\';
        case Key_RightBracket: return ']';
        case Key_Apostrophe: return '\'';
        default: return 0;
    }
}

// The keys with a name of their own. A key code named twice (Enter, Shift, Ctrl, Alt)
// stands for its first key where a key is made from a code.
struct NamedKey {
    SDL_Keycode key;
    int vk;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_BACKSPACE, Key_Backspace},
    {SDLK_TAB, Key_Tab},
    {SDLK_RETURN, Key_Enter},
    {SDLK_KP_ENTER, Key_Enter},
    {SDLK_LSHIFT, Key_Shift},
    {SDLK_RSHIFT, Key_Shift},
    {SDLK_LCTRL, Key_Ctrl},
    {SDLK_RCTRL, Key_Ctrl},
    {SDLK_LALT, Key_Alt},
    {SDLK_RALT, Key_Alt},
    {SDLK_PAUSE, Key_Pause},
    {SDLK_CAPSLOCK, Key_CapsLock},
    {SDLK_ESCAPE, Key_Escape},
    {SDLK_SPACE, Key_Space},
    {SDLK_PAGEUP, Key_PageUp},
    {SDLK_PAGEDOWN, Key_PageDown},
    {SDLK_END, Key_End},
    {SDLK_HOME, Key_Home},
    {SDLK_LEFT, Key_Left},
    {SDLK_UP, Key_Up},
    {SDLK_RIGHT, Key_Right},
    {SDLK_DOWN, Key_Down},
    {SDLK_PRINTSCREEN, Key_PrintScreen},
    {SDLK_INSERT, Key_Insert},
    {SDLK_DELETE, Key_Delete},
    {SDLK_LGUI, Key_LeftWin},
    {SDLK_RGUI, Key_RightWin},
    {SDLK_APPLICATION, Key_Application},
    {SDLK_KP_0, Key_NumPad0},
    {SDLK_KP_MULTIPLY, Key_Multiply},
    {SDLK_KP_PLUS, Key_Add},
    {SDLK_KP_MINUS, Key_Subtract},
    {SDLK_KP_PERIOD, Key_Decimal},
    {SDLK_KP_DIVIDE, Key_Divide},
    {SDLK_NUMLOCKCLEAR, Key_NumLock},
    {SDLK_SCROLLLOCK, Key_ScrollLock},
    {SDLK_SEMICOLON, Key_Semicolon},
    {SDLK_EQUALS, Key_Equals},
    {SDLK_COMMA, Key_Comma},
    {SDLK_MINUS, Key_Minus},
    {SDLK_PERIOD, Key_Period},
    {SDLK_SLASH, Key_Slash},
    {SDLK_BACKQUOTE, Key_Grave},
    {SDLK_LEFTBRACKET, Key_LeftBracket},
    {SDLK_BACKSLASH, Key_Backslash},
    {SDLK_RIGHTBRACKET, Key_RightBracket},
    {SDLK_QUOTE, Key_Apostrophe},
};

}  // namespace

// The layout's key comes first, so a letter follows its label, not its place. The scancode helps
// where the layout gives something else: a top-row key that yields '&' unshifted still becomes
// '1'.
int VirtualKey(SDL_Keycode key, SDL_Scancode scan) {
    if (key >= SDLK_a && key <= SDLK_z) return Key_A + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return Key_0 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return Key_F1 + (key - SDLK_F1);
    // SDL puts keypad 0 after 9, so that key is in the table. Keypad 3 gives 96 + 1 + 2 = 99.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return Key_NumPad0 + 1 + (key - SDLK_KP_1);
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key) return k.vk;
    return VirtualKeyOfScancode(scan);
}

// Mouse button codes are not in the table and end as SDLK_UNKNOWN.
SDL_Keycode KeyOfVirtualKey(int vk) {
    if (vk >= Key_A && vk <= Key_Z) return SDLK_a + (vk - Key_A);
    if (vk >= Key_0 && vk <= Key_9) return SDLK_0 + (vk - Key_0);
    if (vk >= Key_F1 && vk <= Key_F12) return SDLK_F1 + (vk - Key_F1);
    if (vk > Key_NumPad0 && vk <= Key_NumPad9) return SDLK_KP_1 + (vk - Key_NumPad0 - 1);
    for (const NamedKey& k : kNamedKeys)
        if (k.vk == vk) return k.key;
    return SDLK_UNKNOWN;
}

// Returns 0 when the key gives no character. A scan of 0 or less skips the layout and uses the US
// character of vk.
int KeyCharacter(int vk, int scan, const uint8_t state[256]) {
    const bool shift = state[Key_Shift] & kKeyStateDown;
    const bool ctrl = state[Key_Ctrl] & kKeyStateDown;
    const bool caps = state[Key_CapsLock] & kKeyStateToggled;
    const bool numLock = state[Key_NumLock] & kKeyStateToggled;
    // These come before the Ctrl tests, so Ctrl does not change them.
    switch (vk) {
        case Key_Backspace:
        case Key_Tab:
        case Key_Enter:
        case Key_Escape: return vk;
        case Key_Space: return ' ';
        default: break;
    }
    // Control characters: Ctrl+A gives 1 and Ctrl+Z gives 26. Other keys with Ctrl give none.
    if (vk >= Key_A && vk <= Key_Z && ctrl) return vk - Key_A + 1;
    if (ctrl) return 0;
    if (vk >= Key_NumPad0 && vk <= Key_NumPad9) return numLock ? '0' + (vk - Key_NumPad0) : 0;
    switch (vk) {
        case Key_Multiply: return '*';
        case Key_Add: return '+';
        case Key_Subtract: return '-';
        case Key_Decimal: return numLock ? '.' : 0;
        case Key_Divide: return '/';
        default: break;
    }
    // The layout's own character for the key, else the US one.
    int c = 0;
    if (scan > 0) {
        SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scan));
        // Keys without a character have SDL codes far above 255 and fail this range; 127 is
        // Delete.
        if (key >= 32 && key < 256 && key != 127) c = int(key);
    }
    if (c == 0) c = BaseCharOfVk(vk);
    if (c == 0) return 0;
    // Shift and Caps Lock cancel each other, for letters only.
    if (c >= 'a' && c <= 'z') return (shift != caps) ? c - 'a' + 'A' : c;
    // Capitals lie 0x20 lower: 0xE9 becomes 0xC9. 0xF7 is the division sign, and 0xFF has no
    // capital in Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (shift != caps) ? c - 0x20 : c;  // Latin-1 letters
    if (c < 128 && shift) return (unsigned char)ShiftedUs(char(c));
    return c;
}

}  // namespace platform::sdl
