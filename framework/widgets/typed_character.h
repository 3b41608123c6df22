// The character a key press types into a name field. Main thread only.
#pragma once

// The event's own character when `allowed` takes it. Otherwise one derived from the
// key, for keyboards whose event carries no usable character: a letter key gives
// its letter (upper case while Shift is held), the minus and period keys give '-' and
// '.'; any other key gives the event's character back.
int TypedCharacter(int key, int character, bool (*allowed)(int c));
