// Switching between full screen and a window on a real X server (ctest runs this under
// xvfb-run on a 1920x1080 screen without a window manager, with Mesa's software
// rasteriser, which draws straight into the window and presents only what changed):
// the window changes its size, and the first frame after the switch is laid out for
// the new size and shown whole, with nothing of the frames before it left in the
// window; the frames after it are still drawn again only where they change.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/engine/graphics_fixture.h"
// Xlib's macros (None, Bool, ...) after the engine's names; its KeyCode under another
// name beside the engine's.
#define KeyCode XKeyCode
#include "tools/x11/window_probe.h"
#undef KeyCode

namespace {

using gfxtest::GfxSetup;
using gfxtest::GraphicsTest;
using gfxtest::Quad;

constexpr const char* kTitle = "Kiln mode switch test";
constexpr uint32_t kBefore = 0xFFC02020;  // the canvas before the switch
constexpr uint32_t kAfter = 0xFF404040;   // and after it
constexpr uint32_t kMarker = 0xFFFFFFFF;
constexpr float kMarkerY = 300, kMarkerW = 40, kMarkerH = 20;

void Pump() {
    platform::Message m;
    while (platform::PeekMessage(&m))
        if (m.type != platform::Msg::Quit) platform::DispatchMessage(m);
}

void DrawFrame(Kiln* engine, uint32_t canvas, float markerX) {
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    GfxQuad all = Quad(0, 0, 1366, 768, canvas, 0, Blend_AlphaBlend);
    GfxQuad marker = Quad(markerX, kMarkerY, kMarkerW, kMarkerH, kMarker, 0, Blend_AlphaBlend);
    engine->Gfx_RenderQuad(&all);
    engine->Gfx_RenderQuad(&marker);
    engine->Gfx_EndScene();
}

bool Near(uint32_t rgb, uint32_t argb) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((argb >> shift) & 0xFF)) > 8) return false;
    return true;
}

// What the window shows, against the canvas of one colour with the marker at markerX
// fitted into it at one scale and centred; empty when it matches.
std::string Mismatch(const x11probe::Picture& shown, int width, int height, uint32_t canvas, float markerX) {
    char text[320];
    if (shown.width != width || shown.height != height) {
        std::snprintf(text, sizeof text, "a window of %dx%d, not %dx%d", shown.width, shown.height, width, height);
        return text;
    }
    x11probe::Box drawn, marker;
    int others = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t p = shown.At(x, y);
            if (Near(p, kMarker)) marker.Add(x, y);
            if (Near(p, kMarker) || Near(p, canvas)) drawn.Add(x, y);
            else if (p != 0) ++others;
        }
    const double s = std::min(width / 1366.0, height / 768.0);
    const double ox = (width - 1366 * s) / 2, oy = (height - 768 * s) / 2;
    const double want[8] = {ox, oy, ox + 1366 * s, oy + 768 * s,
                            ox + markerX * s, oy + kMarkerY * s, ox + (markerX + kMarkerW) * s, oy + (kMarkerY + kMarkerH) * s};
    const double got[8] = {drawn.x0, drawn.y0, drawn.x1, drawn.y1, marker.x0, marker.y0, marker.x1, marker.y1};
    bool match = !drawn.Empty() && !marker.Empty() && others == 0;
    for (int i = 0; i < 8 && match; ++i) match = std::abs(got[i] - want[i]) <= 2;
    if (match) return {};
    std::snprintf(text, sizeof text,
                  "canvas at %.0f,%.0f..%.0f,%.0f (fitted: %.0f,%.0f..%.0f,%.0f), marker at %.0f,%.0f..%.0f,%.0f "
                  "(fitted: %.0f,%.0f..%.0f,%.0f), %d pixels of neither (the frame before?)",
                  got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3], got[4], got[5], got[6], got[7],
                  want[4], want[5], want[6], want[7], others);
    return text;
}

// Waits (serving the window, drawing nothing) until the window shows the canvas as it
// belongs; the last mismatch when it does not within a few seconds.
std::string Shows(Display* d, int width, int height, uint32_t canvas, float markerX) {
    std::string last = "no window titled \"" + std::string(kTitle) + "\"";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        x11probe::Picture shown;
        if (!x11probe::ReadPicture(d, x11probe::FindWindowByTitle(d, kTitle), &shown)) continue;
        last = Mismatch(shown, width, height, canvas, markerX);
        if (last.empty()) return {};
    }
    return last;
}

struct SwitchCase {
    const char* name;
    bool windowedBefore;
    int widthAfter, heightAfter;
};

const SwitchCase kSwitches[] = {
    {"full screen to a window", false, 1366, 768},
    {"a window to full screen", true, 1920, 1080},
};

TEST_F(GraphicsTest, AfterASwitchTheWindowShowsTheCanvasLaidOutForItsNewSize) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "no X server";
    ASSERT_FALSE(platform::IsHeadless()) << "runs on a real X server";
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.name);
        Start(GfxSetup{c.windowedBefore, 1366, 768, true});
        engine->System_SetStateString(State_Title, kTitle);
        for (int i = 0; i < 3; ++i) DrawFrame(engine, kBefore, 600);
        const int widthBefore = c.windowedBefore ? 1366 : 1920, heightBefore = c.windowedBefore ? 768 : 1080;
        ASSERT_EQ(Shows(d, widthBefore, heightBefore, kBefore, 600), "") << "before the switch";

        engine->System_SetStateBool(State_Windowed, !c.windowedBefore);
        ASSERT_TRUE(engine->ResetDevice());
        Pump();
        DrawFrame(engine, kAfter, 600);
        EXPECT_EQ(Shows(d, c.widthAfter, c.heightAfter, kAfter, 600), "") << "the first frame after the switch";

        // A frame of the same size is drawn again only where it changed, and what it
        // shows is still the whole canvas.
        Device()->ResetStats();
        DrawFrame(engine, kAfter, 900);
        EXPECT_EQ(Device()->GetStats().partialFrames, 1);
        EXPECT_LT(Device()->GetStats().redrawnPixels, int64_t(c.widthAfter) * c.heightAfter / 10);
        EXPECT_EQ(Shows(d, c.widthAfter, c.heightAfter, kAfter, 900), "") << "a frame that moved the marker";

        engine->System_Shutdown();
        engine->Release();
        engine = nullptr;
    }
    XCloseDisplay(d);
}

}  // namespace
