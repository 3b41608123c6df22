// The desktop mode and the adapter's mode list.
//
// Full screen is a desktop-sized window whose back buffer is scaled into it, so any
// back-buffer size can be shown; the list therefore offers the common sizes up to
// the desktop's besides what the display reports, each in a 32-bit and a 16-bit
// format, ordered by width, height and refresh rate.
#include <SDL.h>

#include <algorithm>

#include "platform/gfx/device.h"
#include "platform/system.h"

namespace platform::gfx {
namespace {

bool g_testModesSet = false;
std::vector<DisplayMode> g_testModes;

constexpr int kDefaultRefresh = 60;
constexpr int kCommonSizes[][2] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1080}, {2560, 1440}, {2560, 1600}, {3440, 1440},
    {3840, 2160},
};

bool ReadDesktop(DisplayMode* mode) {
    if (IsHeadless()) {
        *mode = DisplayMode{DesktopWidth(), DesktopHeight(), kDefaultRefresh, Format::X8R8G8B8};
        return mode->width > 0 && mode->height > 0;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    *mode = DisplayMode{m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : kDefaultRefresh, Format::X8R8G8B8};
    return m.w > 0 && m.h > 0;
}

}  // namespace

bool GetDesktopMode(DisplayMode* mode) {
    if (!mode) return false;
    return ReadDesktop(mode);
}

std::vector<DisplayMode> EnumerateModes() {
    if (g_testModesSet) return g_testModes;
    DisplayMode desktop;
    if (!ReadDesktop(&desktop)) return {};
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> refresh;
    auto add = [&](int w, int h, int hz) {
        for (size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].first == w && sizes[i].second == h && refresh[i] == hz) return;
        sizes.push_back({w, h});
        refresh.push_back(hz);
    };
    for (const auto& s : kCommonSizes)
        if (s[0] <= desktop.width && s[1] <= desktop.height) add(s[0], s[1], desktop.refreshRate);
    add(desktop.width, desktop.height, desktop.refreshRate);
    if (!IsHeadless()) {
        const int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
                add(m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : kDefaultRefresh);
        }
    }
    std::vector<DisplayMode> modes;
    for (Format f : {Format::R5G6B5, Format::X8R8G8B8})
        for (size_t i = 0; i < sizes.size(); ++i) modes.push_back({sizes[i].first, sizes[i].second, refresh[i], f});
    std::stable_sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    return modes;
}

namespace testing {
void SetModeList(const std::vector<DisplayMode>& modes) {
    g_testModes = modes;
    g_testModesSet = true;
}
void UseRealModeList() {
    g_testModes.clear();
    g_testModesSet = false;
}
}  // namespace testing

}  // namespace platform::gfx
