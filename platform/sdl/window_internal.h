// Inside the platform only: what other platform parts need of an engine window.
#pragma once

#include <SDL.h>

namespace platform {
class Window;
namespace sdl {

// The SDL window behind an engine window, or null when it is gone.
SDL_Window* SdlWindowOf(Window* window);
// False while the window is minimised or has lost the focus, as its messages told.
bool WindowShownActive(Window* window);

}  // namespace sdl
}  // namespace platform
