// The canvas in the window the engine really gets: a window resized by the user or its
// window manager, and a full-screen request that the window system did not carry out.
#include <algorithm>

#include "platform/scripted_input.h"
#include "platform/window.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/support/test_support.h"

namespace {

using gfxtest::Frame;
using gfxtest::GfxSetup;
using gfxtest::GraphicsTest;
using gfxtest::Quad;

constexpr uint32_t kCanvasGrey = 0xFF404040;
constexpr uint32_t kMarker = 0xFFFFFFFF;
// The marker quad, in canvas units.
constexpr float kMarkerX = 600, kMarkerY = 300, kMarkerW = 40, kMarkerH = 20;

void Pump() {
    platform::Message m;
    while (platform::PeekMessage(&m))
        if (m.type != platform::Msg::Quit) platform::DispatchMessage(m);
}

// As the user or a window manager resizes it: SDL reports the new size.
void ResizeWindow(int width, int height) {
    ASSERT_TRUE(platform::testing::ResizeWindow(width, height));
    Pump();
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 exclusive
    bool Empty() const { return x1 < 0; }
    void Add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
};

struct Drawn {
    Frame frame;
    Box canvas;  // everything not black
    Box marker;
};

// The grey canvas with the white marker, as the engine's snapshot reads it.
Drawn DrawCanvas(Kiln* engine) {
    EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    GfxQuad all = Quad(0, 0, 1366, 768, kCanvasGrey, 0, Blend_AlphaBlend);
    GfxQuad marker = Quad(kMarkerX, kMarkerY, kMarkerW, kMarkerH, kMarker, 0, Blend_AlphaBlend);
    engine->Gfx_RenderQuad(&all);
    engine->Gfx_RenderQuad(&marker);
    engine->Gfx_EndScene();
    Drawn d;
    EXPECT_TRUE(Kiln_Impl::Instance()->device->ReadBackBuffer(&d.frame.pixels, &d.frame.width, &d.frame.height));
    for (int y = 0; y < d.frame.height; ++y)
        for (int x = 0; x < d.frame.width; ++x) {
            const uint32_t p = d.frame.At(x, y) & 0xFFFFFF;
            if (p != 0) d.canvas.Add(x, y);
            if (p == 0xFFFFFF) d.marker.Add(x, y);
        }
    return d;
}

// A mouse move to a window point, as the engine's frame sees it in canvas units.
void MouseAt(Kiln* engine, int x, int y, float* gx, float* gy) {
    ASSERT_TRUE(platform::testing::PushEvent(platform::testing::MotionEvent(x, y)));
    Pump();
    engine->Input_GetMousePos(gx, gy);
    engine->Gfx_WindowToGame(gx, gy);
}

struct WindowCase {
    const char* name;
    int width, height;
    // The canvas as drawn: its left and top bars in window pixels.
    int barX, barY;
    int margin;
};

// Wider, taller, smaller and larger than the canvas: the canvas is centred at one
// scale, with bars of equal size on the two sides it does not fill, and the mouse at
// the drawn marker is at the marker's canvas point.
const WindowCase kWindows[] = {
    {"wider", 1920, 768, 277, 0, 282},
    {"taller", 1366, 1000, 0, 116, -121},
    {"smaller", 800, 600, 0, 75, -133},
    {"desktop-sized", 1920, 1080, 0, 0, -5},
};

TEST_F(GraphicsTest, AResizedWindowDrawsTheCanvasCentredAndTheMouseLandsOnIt) {
    Start(GfxSetup{true, 1366, 768, true});
    for (const WindowCase& c : kWindows) {
        ResizeWindow(c.width, c.height);
        EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), c.margin) << c.name;
        const Drawn d = DrawCanvas(engine);
        ASSERT_EQ(d.frame.width, c.width) << c.name << ": the snapshot is the window";
        ASSERT_EQ(d.frame.height, c.height) << c.name;
        ASSERT_FALSE(d.canvas.Empty()) << c.name;
        EXPECT_NEAR(d.canvas.x0, c.barX, 1) << c.name;
        EXPECT_NEAR(d.canvas.y0, c.barY, 1) << c.name;
        EXPECT_NEAR(c.width - d.canvas.x1, c.barX, 1) << c.name << ": bars on both sides";
        EXPECT_NEAR(c.height - d.canvas.y1, c.barY, 1) << c.name;
        const double sx = (d.canvas.x1 - d.canvas.x0) / 1366.0, sy = (d.canvas.y1 - d.canvas.y0) / 768.0;
        EXPECT_NEAR(sx, sy, 0.005) << c.name << ": one scale";

        ASSERT_FALSE(d.marker.Empty()) << c.name;
        float gx = 0, gy = 0;
        MouseAt(engine, (d.marker.x0 + d.marker.x1) / 2, (d.marker.y0 + d.marker.y1) / 2, &gx, &gy);
        EXPECT_NEAR(gx, kMarkerX + kMarkerW / 2, 2.0) << c.name;
        EXPECT_NEAR(gy, kMarkerY + kMarkerH / 2, 2.0) << c.name;
    }
    // Back at the canvas size nothing is letterboxed.
    ResizeWindow(1366, 768);
    EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), 0);
    EXPECT_FALSE(impl->letterboxActive);
    EXPECT_EQ(Device()->Params().backBufferWidth, 1366);
    EXPECT_EQ(Device()->Params().backBufferHeight, 768);
    float gx = 0, gy = 0;
    MouseAt(engine, 100, 200, &gx, &gy);
    EXPECT_EQ(gx, 100.0f);
    EXPECT_EQ(gy, 200.0f);
}

// With the widescreen state off the back buffer stays the canvas, which the device
// stretches into the window; the mouse goes through the same stretch.
TEST_F(GraphicsTest, WithoutWidescreenAResizedWindowStretchesTheCanvasAndTheMouse) {
    Start(GfxSetup{true, 1366, 768, false});
    ResizeWindow(1920, 1000);
    EXPECT_FALSE(impl->letterboxActive);
    EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), 0);
    EXPECT_EQ(Device()->Params().backBufferWidth, 1366);
    EXPECT_EQ(Device()->Params().backBufferHeight, 768);
    struct Probe {
        int x, y;
        float gx, gy;
    } probes[] = {{0, 0, 0, 0}, {960, 500, 683, 384}, {1919, 999, 1365, 767}, {480, 750, 341, 576}};
    for (const Probe& p : probes) {
        float gx = 0, gy = 0;
        MouseAt(engine, p.x, p.y, &gx, &gy);
        EXPECT_NEAR(gx, p.gx, 1.0) << p.x << "," << p.y;
        EXPECT_NEAR(gy, p.gy, 1.0) << p.x << "," << p.y;
    }
}

// A full-screen request that leaves the window at the canvas size, at the start and
// on a switch from a window: the engine stays in full screen and draws the canvas
// into the window it got, letterboxed at one to one.
TEST_F(GraphicsTest, AFullScreenRequestNotCarriedOutDrawsIntoTheWindowItGot) {
    platform::testing::SetDesktopSize(1920, 1080);
    platform::testing::SetFullscreenIgnored(true);
    for (bool atStart : {true, false}) {
        const char* name = atStart ? "full screen at the start" : "switched to full screen";
        Start(GfxSetup{!atStart, 1366, 768, true});
        if (!atStart) {
            engine->System_SetStateBool(State_Windowed, false);
            ASSERT_TRUE(engine->ResetDevice()) << name;
        }
        Pump();
        EXPECT_FALSE(engine->System_IsWindowed()) << name << ": the engine stays in full screen";
        EXPECT_TRUE(platform::IsFullscreen(platform::testing::CurrentWindow())) << name;
        EXPECT_EQ(Device()->Params().backBufferWidth, 1366) << name;
        EXPECT_EQ(Device()->Params().backBufferHeight, 768) << name;
        EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), -5) << name;
        const Drawn d = DrawCanvas(engine);
        ASSERT_EQ(d.frame.width, 1366) << name;
        EXPECT_EQ(d.canvas.x0, 0) << name;
        EXPECT_EQ(d.canvas.y0, 0) << name;
        EXPECT_EQ(d.canvas.x1, 1366) << name;
        EXPECT_EQ(d.canvas.y1, 768) << name;
        EXPECT_EQ(d.marker.x0, int(kMarkerX)) << name;
        EXPECT_EQ(d.marker.y0, int(kMarkerY)) << name;
        float gx = 0, gy = 0;
        MouseAt(engine, 620, 310, &gx, &gy);
        EXPECT_NEAR(gx, 620, 1.0) << name;
        EXPECT_NEAR(gy, 310, 1.0) << name;
        engine->System_Shutdown();
        engine->Release();
        engine = nullptr;
    }
}

// A window manager that gives the full-screen window another size than the desktop:
// the letterbox follows the window.
TEST_F(GraphicsTest, AFullScreenWindowSizedByItsWindowManagerIsFollowed) {
    platform::testing::SetDesktopSize(1920, 1080);
    GfxSetup s{false, 1366, 768, true};
    Start(s);
    EXPECT_EQ(Device()->Params().backBufferWidth, 1920);
    ResizeWindow(1920, 1040);
    EXPECT_EQ(Device()->Params().backBufferWidth, 1920);
    EXPECT_EQ(Device()->Params().backBufferHeight, 1040);
    EXPECT_EQ(impl->offsetX, 25);
    EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), 30);
    const Drawn d = DrawCanvas(engine);
    // Bars of 35 pixels; the offset is kept in whole canvas units.
    EXPECT_NEAR(d.canvas.x0, 35, 2);
    EXPECT_NEAR(1920 - d.canvas.x1, 35, 2);
    EXPECT_EQ(d.canvas.y0, 0);
    EXPECT_EQ(d.canvas.y1, 1040);
    EXPECT_FALSE(engine->System_IsWindowed());
}

}  // namespace
