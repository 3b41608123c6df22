// Key codes: the Windows virtual-key codes that the platform's key and mouse messages
// carry and that the engine's input events and key queries take (InputEvent::key,
// Kiln::Input_KeyDown, Input_GetKeyState, Input_GetKeyName). Codes run from 1 to
// 255; letters and digits are their upper-case ASCII characters ('A', '7').
//
// The keyboard state (platform::GetKeyboardState) holds one byte per code:
// kKeyStateDown while the key is held, kKeyStateToggled for Caps Lock, Num Lock and
// Scroll Lock while they are on.
#pragma once

#include <cstdint>

enum KeyCode : int {
    Key_LeftButton = 1,
    Key_RightButton = 2,
    Key_MiddleButton = 4,
    Key_Backspace = 8,
    Key_Tab = 9,
    Key_Enter = 13,
    Key_Shift = 16,
    Key_Ctrl = 17,
    Key_Alt = 18,
    Key_Pause = 19,
    Key_CapsLock = 20,
    Key_Escape = 27,
    Key_Space = 32,
    Key_PageUp = 33,
    Key_PageDown = 34,
    Key_End = 35,
    Key_Home = 36,
    Key_Left = 37,
    Key_Up = 38,
    Key_Right = 39,
    Key_Down = 40,
    Key_PrintScreen = 44,
    Key_Insert = 45,
    Key_Delete = 46,
    Key_0 = '0',  // to Key_9 = '9'
    Key_9 = '9',
    Key_A = 'A',  // to Key_Z = 'Z'
    Key_Z = 'Z',
    Key_LeftWin = 91,
    Key_RightWin = 92,
    Key_Application = 93,
    Key_NumPad0 = 96,  // to Key_NumPad9 = 105
    Key_NumPad9 = 105,
    Key_Multiply = 106,
    Key_Add = 107,
    Key_Subtract = 109,
    Key_Decimal = 110,
    Key_Divide = 111,
    Key_F1 = 112,  // to Key_F12 = 123
    Key_F4 = 115,
    Key_F10 = 121,
    Key_F12 = 123,
    Key_NumLock = 144,
    Key_ScrollLock = 145,
    Key_Semicolon = 186,
    Key_Equals = 187,
    Key_Comma = 188,
    Key_Minus = 189,
    Key_Period = 190,
    Key_Slash = 191,
    Key_Grave = 192,
    Key_LeftBracket = 219,
    Key_Backslash = 220,
    Key_RightBracket = 221,
    Key_Apostrophe = 222,
};

constexpr uint8_t kKeyStateDown = 0x80;
constexpr uint8_t kKeyStateToggled = 0x01;
