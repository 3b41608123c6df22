/*
 * Finds a window on an X display by its exact title and copies what it shows into packed RGB
 * pixels. The search walks the window tree down from the default root, and the picture is fetched
 * as one image whose colour masks drive the conversion. A search that finds nothing gives 0, which
 * the reading function turns into false.
 */
#include "tools/x11/window_probe.h"

#include <X11/Xutil.h>

#include <cstring>

namespace x11probe {
namespace {

// Depth first: a child's own title is compared before its descendants are searched, and the first
// match ends the walk.
Window FindUnder(Display* d, Window parent, const char* title) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = FindUnder(d, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// The 8 bits of a colour channel from its mask.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // Without this a zero mask would keep the shift loop from finding a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales any mask width to 0..255: with mask 0xF800 the shift is 11 and max is 31, so 31 gives
    // 255 and 16 gives 131.
    const unsigned long value = (pixel & mask) >> shift, max = mask >> shift;
    return uint32_t(value * 255 / max);
}

}  // namespace

Window FindWindowByTitle(Display* d, const char* title) { return FindUnder(d, DefaultRootWindow(d), title); }

bool ReadPicture(Display* d, Window w, Picture* picture) {
    XWindowAttributes a;
    // XGetImage on a window that is not viewable raises an X error, which by default ends the
    // program.
    if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    picture->width = a.width;
    picture->height = a.height;
    picture->rgb.resize(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            picture->rgb[size_t(y) * size_t(a.width) + size_t(x)] = Channel(p, image->red_mask) << 16 |
                                                                    Channel(p, image->green_mask) << 8 |
                                                                    Channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

}  // namespace x11probe
