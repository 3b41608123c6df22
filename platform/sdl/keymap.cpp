#include "platform/sdl/keymap.h"

#include <cstring>

#include "platform/key_codes.h"

namespace platform::sdl {
namespace {

int VirtualKeyOfScancode(SDL_Scancode scan) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 'A' + (scan - SDL_SCANCODE_A);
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

}  // namespace

int VirtualKey(SDL_Keycode key, SDL_Scancode scan) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return Key_F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return Key_NumPad0 + 1 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return Key_Backspace;
        case SDLK_TAB: return Key_Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key_Enter;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return Key_Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Key_Ctrl;
        case SDLK_LALT:
        case SDLK_RALT: return Key_Alt;
        case SDLK_PAUSE: return Key_Pause;
        case SDLK_CAPSLOCK: return Key_CapsLock;
        case SDLK_ESCAPE: return Key_Escape;
        case SDLK_SPACE: return Key_Space;
        case SDLK_PAGEUP: return Key_PageUp;
        case SDLK_PAGEDOWN: return Key_PageDown;
        case SDLK_END: return Key_End;
        case SDLK_HOME: return Key_Home;
        case SDLK_LEFT: return Key_Left;
        case SDLK_UP: return Key_Up;
        case SDLK_RIGHT: return Key_Right;
        case SDLK_DOWN: return Key_Down;
        case SDLK_PRINTSCREEN: return Key_PrintScreen;
        case SDLK_INSERT: return Key_Insert;
        case SDLK_DELETE: return Key_Delete;
        case SDLK_LGUI: return Key_LeftWin;
        case SDLK_RGUI: return Key_RightWin;
        case SDLK_APPLICATION: return Key_Application;
        case SDLK_KP_0: return Key_NumPad0;
        case SDLK_KP_MULTIPLY: return Key_Multiply;
        case SDLK_KP_PLUS: return Key_Add;
        case SDLK_KP_MINUS: return Key_Subtract;
        case SDLK_KP_PERIOD: return Key_Decimal;
        case SDLK_KP_DIVIDE: return Key_Divide;
        case SDLK_NUMLOCKCLEAR: return Key_NumLock;
        case SDLK_SCROLLLOCK: return Key_ScrollLock;
        case SDLK_SEMICOLON: return Key_Semicolon;
        case SDLK_EQUALS: return Key_Equals;
        case SDLK_COMMA: return Key_Comma;
        case SDLK_MINUS: return Key_Minus;
        case SDLK_PERIOD: return Key_Period;
        case SDLK_SLASH: return Key_Slash;
        case SDLK_BACKQUOTE: return Key_Grave;
        case SDLK_LEFTBRACKET: return Key_LeftBracket;
        case SDLK_BACKSLASH: return Key_Backslash;
        case SDLK_RIGHTBRACKET: return Key_RightBracket;
        case SDLK_QUOTE: return Key_Apostrophe;
        default: return VirtualKeyOfScancode(scan);
    }
}

int KeyCharacter(int vk, int scan, const uint8_t state[256]) {
    const bool shift = state[Key_Shift] & kKeyStateDown;
    const bool ctrl = state[Key_Ctrl] & kKeyStateDown;
    const bool caps = state[Key_CapsLock] & kKeyStateToggled;
    const bool numLock = state[Key_NumLock] & kKeyStateToggled;
    switch (vk) {
        case Key_Backspace:
        case Key_Tab:
        case Key_Enter:
        case Key_Escape: return vk;
        case Key_Space: return ' ';
        default: break;
    }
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
        if (key >= 32 && key < 256 && key != 127) c = int(key);
    }
    if (c == 0) c = BaseCharOfVk(vk);
    if (c == 0) return 0;
    if (c >= 'a' && c <= 'z') return (shift != caps) ? c - 'a' + 'A' : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (shift != caps) ? c - 0x20 : c;  // Latin-1 letters
    if (c < 128 && shift) return (unsigned char)ShiftedUs(char(c));
    return c;
}

}  // namespace platform::sdl
