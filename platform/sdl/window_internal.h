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
// Without a window manager, nobody carries out a full-screen request: the X window is
// then moved to the screen's corner and given the width and height (the desktop's).
// False when a manager runs (it does the work) or the window is not an X window.
bool X11CoverScreenWithoutManager(SDL_Window* window, int width, int height);
// Whether the window's current GLX context can present rectangles of its back buffer
// (GLX_MESA_copy_sub_buffer), which leaves the back buffer as it is; false when the
// window is not an X window drawn through GLX.
bool X11CanCopySubBuffer(SDL_Window* window);
// Copies the rectangle x, y, w, h of the back buffer (GL's window coordinates, from
// the bottom left) into the window.
void X11CopySubBuffer(SDL_Window* window, int x, int y, int w, int h);

}  // namespace sdl
}  // namespace platform
