// Inside the platform only: what other platform parts need of an engine window.
#pragma once

#include <SDL.h>

namespace platform {
class Window;
namespace sdl {

// The SDL window behind an engine window, or null when it is gone.
SDL_Window* SdlWindowOf(Window* window);
// A GL context draws into the SDL window from Hold to LetGo. A window destroyed in
// between is only hidden until its last holder lets go: the driver then deletes the
// context and its objects with their surface still there (deleting them after the
// surface could hang in the driver).
void HoldSdlWindow(SDL_Window* window);
void LetGoSdlWindow(SDL_Window* window);
// False while the window is minimised or has lost the focus, as its messages told.
bool WindowShownActive(Window* window);
// The size of the framebuffer SDL made for the window's GL context: the drawable
// size, except on the offscreen driver, whose surface keeps the window's size at
// creation whatever the window's size is later.
void FramebufferSize(Window* window, int* width, int* height);
// The client size of an X window as the X server has it; false when the window is not
// an X window.
bool X11WindowSize(SDL_Window* window, int* width, int* height);
// The pointer in an X window's client points, wherever it is; false when the window
// is not an X window or the pointer is on another screen.
bool X11PointerPosition(SDL_Window* window, int* x, int* y);

}  // namespace sdl
}  // namespace platform
