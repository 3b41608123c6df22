/*
 * Turns a key press into a character, asking the predicate only about the event's own one.
 */
#include "framework/widgets/typed_character.h"

#include "engine/canvas.h"
#include "engine/kiln.h"

int TypedCharacter(int key, int character, bool (*allowed)(int c)) {
    if (allowed(character)) return character;
    if (key >= Key_A && key <= Key_Z) {
        const bool shift = g_engine && g_engine->Input_GetKeyState(Key_Shift);
        // Key_A + 2 gives 'c' without Shift.
        return shift ? key : key - Key_A + 'a';
    }
    if (key == Key_Minus) return '-';
    if (key == Key_Period) return '.';
    return character;
}
