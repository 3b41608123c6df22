// SDL keys to Windows virtual-key codes, and the characters keys give.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// The virtual-key code of a key, 0 when it has none.
int VirtualKey(SDL_Keycode key, SDL_Scancode scan);
// The key that gives a virtual-key code (the main keyboard's where several do),
// SDLK_UNKNOWN for a code no key gives.
SDL_Keycode KeyOfVirtualKey(int vk);
// The character of a key in the ToAscii manner (see window.h).
int KeyCharacter(int vk, int scan, const uint8_t state[256]);

}  // namespace platform::sdl
