// The size an X window really has, asked of the X server. SDL keeps its own idea of a
// window's size, and a full-screen request that no window manager carried out leaves
// that idea at the desktop's size while the window stays as it was. Where the pointer
// is in a window that moved or changed size under it. And full screen without a window
// manager: the window covers the screen itself.
//
// Xlib's names (None, Bool, Window, ...) stay in this file.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <string>

#include "platform/sdl/window_internal.h"

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
bool X11Of(SDL_Window* window, SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return window && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// GLX through SDL's loader, which also tells whether SDL drew the window with GLX.
using CurrentContextFn = void* (*)();
using QueryExtensionsFn = const char* (*)(Display*, int);
using CopySubBufferFn = void (*)(Display*, unsigned long, int, int, int, int);
template <typename F>
F Glx(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}
}  // namespace

bool X11CanCopySubBuffer(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Of(window, &info)) return false;
    const auto current = Glx<CurrentContextFn>("glXGetCurrentContext");
    const auto query = Glx<QueryExtensionsFn>("glXQueryExtensionsString");
    if (!current || !query || !current() || !Glx<CopySubBufferFn>("glXCopySubBufferMESA")) return false;
    const char* extensions = query(info.info.x11.display, DefaultScreen(info.info.x11.display));
    if (!extensions) return false;
    // A whole name in the list of names separated by spaces.
    const std::string list = std::string(" ") + extensions + " ";
    return list.find(" GLX_MESA_copy_sub_buffer ") != std::string::npos;
}

void X11CopySubBuffer(SDL_Window* window, int x, int y, int w, int h) {
    SDL_SysWMinfo info;
    static const auto copy = Glx<CopySubBufferFn>("glXCopySubBufferMESA");
    if (!copy || w <= 0 || h <= 0 || !X11Of(window, &info)) return;
    copy(info.info.x11.display, info.info.x11.window, x, y, w, h);
}

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    if (!X11Of(window, &info)) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

namespace {
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The window a running window manager names in the root window's
// _NET_SUPPORTING_WM_CHECK, or 0. A manager that ended without clearing it leaves a
// name that no longer points at a window naming itself there too.
::Window CheckWindow(Display* d, ::Window of, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(d, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return named;
}

bool WindowManagerRuns(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    const ::Window named = CheckWindow(d, DefaultRootWindow(d), check);
    if (!named) return false;
    // Asking a window that is gone is an X error, which would end the program.
    XSync(d, False);
    int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreError);
    const bool alive = CheckWindow(d, named, check) == named;
    XSync(d, False);
    XSetErrorHandler(before);
    return alive;
}
}  // namespace

bool X11CoverScreenWithoutManager(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    if (!X11Of(window, &info) || width <= 0 || height <= 0 || WindowManagerRuns(info.info.x11.display)) return false;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height));
    XSync(info.info.x11.display, False);
    return true;
}

bool X11PointerPosition(SDL_Window* window, int* x, int* y) {
    SDL_SysWMinfo info;
    if (!X11Of(window, &info)) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned mask = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y, &mask);
}
#else
bool X11WindowSize(SDL_Window*, int*, int*) { return false; }
bool X11PointerPosition(SDL_Window*, int*, int*) { return false; }
bool X11CoverScreenWithoutManager(SDL_Window*, int, int) { return false; }
bool X11CanCopySubBuffer(SDL_Window*) { return false; }
void X11CopySubBuffer(SDL_Window*, int, int, int, int) {}
#endif

}  // namespace platform::sdl
