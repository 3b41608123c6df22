#include "platform/sdl/keymap.h"

#include <cstring>

namespace platform::sdl {
namespace {

int VirtualKeyOfScancode(SDL_Scancode scan) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 'A' + (scan - SDL_SCANCODE_A);
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return '1' + (scan - SDL_SCANCODE_1);
    switch (scan) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_APOSTROPHE: return 222;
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
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    switch (vk) {
        case 186: return ';';
        case 187: return '=';
        case 188: return ',';
        case 189: return '-';
        case 190: return '.';
        case 191: return '/';
        case 192: return '`';
        case 219: return '[';
        case 220: return '\\';
        case 221: return ']';
        case 222: return '\'';
        default: return 0;
    }
}

}  // namespace

int VirtualKey(SDL_Keycode key, SDL_Scancode scan) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_PRINTSCREEN: return 44;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_LGUI: return 91;
        case SDLK_RGUI: return 92;
        case SDLK_APPLICATION: return 93;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_NUMLOCKCLEAR: return 144;
        case SDLK_SCROLLLOCK: return 145;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: return VirtualKeyOfScancode(scan);
    }
}

int KeyCharacter(int vk, int scan, const uint8_t state[256]) {
    const bool shift = state[16] & 0x80;
    const bool ctrl = state[17] & 0x80;
    const bool caps = state[20] & 0x01;
    const bool numLock = state[144] & 0x01;
    switch (vk) {
        case 8:
        case 9:
        case 13:
        case 27: return vk;
        case 32: return ' ';
        default: break;
    }
    if (vk >= 'A' && vk <= 'Z' && ctrl) return vk - 'A' + 1;
    if (ctrl) return 0;
    if (vk >= 96 && vk <= 105) return numLock ? '0' + (vk - 96) : 0;
    switch (vk) {
        case 106: return '*';
        case 107: return '+';
        case 109: return '-';
        case 110: return numLock ? '.' : 0;
        case 111: return '/';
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
