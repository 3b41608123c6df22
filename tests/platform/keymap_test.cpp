/*
 * Checks the two steps from an SDL key to a character. VirtualKey turns a key code and scan code
 * into a Windows virtual-key number, and KeyCharacter turns such a number and a 256-byte keyboard
 * state into a character, or 0 when there is none.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sdl/keymap.h"
#include "platform/window.h"

namespace {

using platform::sdl::KeyCharacter;
using platform::sdl::VirtualKey;

TEST(Keymap, SdlKeysBecomeVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        int vk;
    };
    // Letters and digits use their ASCII codes, capitals for letters. Left and right Shift share
    // 16 and both Enter keys share 13, so the side is lost in the translation.
    for (auto c : std::initializer_list<Case>{
             {SDLK_a, 'A'}, {SDLK_z, 'Z'}, {SDLK_0, '0'}, {SDLK_9, '9'}, {SDLK_F1, 112}, {SDLK_F12, 123},
             {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
             {SDLK_SPACE, 32}, {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_RCTRL, 17}, {SDLK_RALT, 18},
             {SDLK_LEFT, 37}, {SDLK_DOWN, 40}, {SDLK_DELETE, 46}, {SDLK_KP_0, 96}, {SDLK_KP_9, 105},
             {SDLK_KP_DIVIDE, 111}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SEMICOLON, 186}, {SDLK_QUOTE, 222},
             {SDLK_BACKQUOTE, 192}, {SDLK_LGUI, 91}})
        EXPECT_EQ(VirtualKey(c.key, SDL_GetScancodeFromKey(c.key)), c.vk) << SDL_GetKeyName(c.key);
    // A layout's own letter still finds its key through the scan code.
    EXPECT_EQ(VirtualKey(0xE4 /* a-umlaut */, SDL_SCANCODE_APOSTROPHE), 222);
    EXPECT_EQ(VirtualKey(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), 0);
}

TEST(Keymap, CharactersFollowShiftCapsAndCtrl) {
    // Each state array is indexed by virtual key: 0x80 marks a key held down, 0x01 a lock key
    // switched on.
    uint8_t none[256] = {}, shift[256] = {}, caps[256] = {}, ctrl[256] = {}, numLock[256] = {};
    shift[16] = 0x80;
    caps[20] = 0x01;
    ctrl[17] = 0x80;
    numLock[144] = 0x01;
    struct Case {
        int vk;
        const uint8_t* state;
        int ch;
    };
    // Caps Lock changes letters but not digits, so '1' stays '1' where Shift gives '!'. Ctrl
    // numbers the letters from 1, which makes Z 26, and Ctrl with a digit gives nothing. Keypad 0
    // (96) needs Num Lock, while keypad * (106) doesn't.
    for (auto c : std::initializer_list<Case>{{'A', none, 'a'},    {'A', shift, 'A'},   {'A', caps, 'A'},
                                              {'1', none, '1'},    {'1', shift, '!'},   {'1', caps, '1'},
                                              {186, shift, ':'},   {13, none, 13},      {8, ctrl, 8},
                                              {27, none, 27},      {9, shift, 9},       {32, none, ' '},
                                              {'A', ctrl, 1},      {'Z', ctrl, 26},     {'1', ctrl, 0},
                                              {37, none, 0},       {112, none, 0},      {96, numLock, '0'},
                                              {96, none, 0},       {106, none, '*'},    {16, none, 0}})
        EXPECT_EQ(KeyCharacter(c.vk, 0, c.state), c.ch) << "vk " << c.vk;
    uint8_t shiftCaps[256] = {};
    shiftCaps[16] = 0x80;
    shiftCaps[20] = 0x01;
    EXPECT_EQ(KeyCharacter('A', 0, shiftCaps), 'a') << "Shift with Caps Lock gives the small letter";
}

}  // namespace
