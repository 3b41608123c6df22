// Looking at another program's window on an X server: the idle benchmark and the
// real-window smoke test find the game's window by its title and read its picture.
// Xlib's macros (None, Bool, ...) come with this header: include it after the
// engine's headers.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace x11probe {

// The window whose title is the given one, at any depth under the root; 0 when none.
Window FindWindowByTitle(Display* display, const char* title);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, rows from the top
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// What the window shows; false while it is not mapped or cannot be read.
bool ReadPicture(Display* display, Window window, Picture* picture);

// The bounds of the pixels added, in pixels from the top left (x1, y1 exclusive).
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    void Add(int x, int y) {
        x0 = x < x0 ? x : x0, y0 = y < y0 ? y : y0;
        x1 = x + 1 > x1 ? x + 1 : x1, y1 = y + 1 > y1 ? y + 1 : y1;
    }
};

}  // namespace x11probe
