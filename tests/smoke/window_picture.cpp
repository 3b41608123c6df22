// Part of the real-window smoke test: waits until the window titled "Quillmere 7"
// shows a picture (a PNG of the canvas size, here the logo screen's first picture)
// where it belongs: fitted into the window at one scale and centred. The picture's
// bright parts are found in the picture and in the window; the test passes when the
// window's lie where the fitted picture puts them.
//
//   smoke_window_picture PICTURE.png [seconds]
//
// Exit code 0 when seen in time, 1 otherwise (with what was last seen).
// Before Xlib, whose macros (None, ...) would spoil the engine's names.
#include "platform/gfx/image.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/x11/window_probe.h"

namespace {

constexpr const char* kTitle = "Quillmere 7";
constexpr uint32_t kBright = 96;  // of the brightest channel

bool Bright(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > kBright || ((rgb >> 8) & 0xFF) > kBright || (rgb & 0xFF) > kBright; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: smoke_window_picture PICTURE.png [seconds]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::gfx::Image picture;
    if (bytes.empty() || !platform::gfx::DecodeImage(bytes.data(), bytes.size(), &picture)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    x11probe::Box expected;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.argb[size_t(y) * size_t(picture.width) + size_t(x)];
            if (Bright(p & 0xFFFFFF)) expected.Add(x, y);
        }
    Display* d = XOpenDisplay(nullptr);
    if (!d || expected.Empty()) {
        std::fprintf(stderr, "no display, or nothing bright in the picture\n");
        return 1;
    }
    std::string last = "no window";
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        x11probe::Picture shown;
        if (!x11probe::ReadPicture(d, x11probe::FindWindowByTitle(d, kTitle), &shown)) continue;
        x11probe::Box seen;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (Bright(shown.At(x, y))) seen.Add(x, y);
        // The picture fitted into the window: one scale, centred.
        const double s = std::min(double(shown.width) / picture.width, double(shown.height) / picture.height);
        const double ox = (shown.width - picture.width * s) / 2, oy = (shown.height - picture.height * s) / 2;
        const double want[4] = {ox + expected.x0 * s, oy + expected.y0 * s, ox + expected.x1 * s, oy + expected.y1 * s};
        const double got[4] = {seen.x0, seen.y0, seen.x1, seen.y1};
        const double tolerance = 3 + 0.01 * std::max(shown.width, shown.height);
        bool match = !seen.Empty();
        for (int i = 0; i < 4 && match; ++i) match = std::abs(got[i] - want[i]) <= tolerance;
        char text[256];
        std::snprintf(text, sizeof text, "window %dx%d: bright parts at %.0f,%.0f..%.0f,%.0f, fitted picture's at %.0f,%.0f..%.0f,%.0f",
                      shown.width, shown.height, got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
        last = text;
        if (match) {
            std::printf("picture centred: %s\n", text);
            XCloseDisplay(d);
            return 0;
        }
    }
    std::printf("picture not where it belongs: %s\n", last.c_str());
    XCloseDisplay(d);
    return 1;
}
