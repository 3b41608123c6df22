// Display modes, letterboxing, point conversion and device reset.
#include <cmath>

#include "platform/window.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/support/test_support.h"

namespace {

using gfxtest::Frame;
using gfxtest::GfxSetup;
using gfxtest::GraphicsTest;
using gfxtest::Hex;
using gfxtest::Near;
using gfxtest::Quad;
using platform::gfx::DisplayMode;
using platform::gfx::Format;
using platform::gfx::testing::ForceDeviceState;
using platform::gfx::testing::ForcedState;

GfxSetup FullScreen(bool widescreen = true) {
    GfxSetup s;
    s.windowed = false;
    s.width = 1366;
    s.height = 768;
    s.widescreen = widescreen;
    return s;
}

struct DesktopCase {
    int width, height;
    int offsetX, offsetY, margin;
    bool hasPoint;
    float gameX, gameY;  // where the window point (960, 600) lands
};

// Both axes are scaled by k = max(1366 / width, 768 / height), and an offset is half the excess in
// canvas units, cut to a whole number. For 1920 × 1200 k is 0.71146: 1200 * k = 853.75, half the
// excess over 768 is 42.875, so offsetY is 42. The point's y becomes 600 * k - 42 = 384.875. The
// margin is the offset plus 5, positive for bars at the sides and negative otherwise.
const DesktopCase kDesktops[] = {
    {1920, 1080, 0, 0, -5, true, 683.0f, 426.875f},
    {1920, 1200, 0, 42, -47, true, 683.0f, 384.875f},
    {1280, 1024, 0, 162, -167, false, 0, 0},
    {2560, 1080, 227, 0, 232, false, 0, 0},
};

class LetterboxTest : public GraphicsTest, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(LetterboxTest, ModeOffsetsMarginAndPoints) {
    const DesktopCase& c = GetParam();
    // Has to come before Start, because the mode and the offsets are worked out while the engine
    // starts.
    platform::testing::SetDesktopSize(c.width, c.height);
    Start(FullScreen());
    EXPECT_TRUE(impl->letterboxActive);
    EXPECT_EQ(impl->modeWidth, c.width);
    EXPECT_EQ(impl->modeHeight, c.height);
    EXPECT_EQ(impl->offsetX, c.offsetX);
    EXPECT_EQ(impl->offsetY, c.offsetY);
    EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), c.margin);
    EXPECT_EQ(Device()->Params().backBufferWidth, c.width);
    EXPECT_EQ(Device()->Params().backBufferHeight, c.height);
    if (c.hasPoint) {
        float x = 960, y = 600;
        engine->Gfx_WindowToGame(&x, &y);
        EXPECT_NEAR(x, c.gameX, 1e-3);
        EXPECT_NEAR(y, c.gameY, 1e-3);
    }
}

// What is drawn at a canvas point is where Gfx_WindowToGame finds that point, and
// the canvas keeps its aspect inside the bars.
TEST_P(LetterboxTest, DrawingAndPointConversionAgree) {
    const DesktopCase& c = GetParam();
    platform::testing::SetDesktopSize(c.width, c.height);
    Start(FullScreen());
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    // Grey over the whole canvas and white on top: below, a pixel that is not black belongs to the
    // canvas, and a pure white one to the small quad.
    Draw(Quad(0, 0, 1366, 768, 0xFF404040, 0, Blend_AlphaBlend));
    Draw(Quad(683, 384, 40, 20, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    int minX = f.width, minY = f.height, maxX = -1, maxY = -1;
    int canvasMinX = f.width, canvasMaxX = -1, canvasMinY = f.height, canvasMaxY = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t p = f.At(x, y) & 0xFFFFFF;
            if (p == 0xFFFFFF) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            if (p != 0) {
                canvasMinX = std::min(canvasMinX, x), canvasMaxX = std::max(canvasMaxX, x);
                canvasMinY = std::min(canvasMinY, y), canvasMaxY = std::max(canvasMaxY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "the white quad is drawn";
    // The + 1 turns the last white pixel into the quad's far edge, to be compared with 683 + 40 =
    // 723 and 384 + 20 = 404. The tolerance allows for rounding to pixels; on the 1280-wide
    // desktop one pixel is already 1.07 canvas units.
    float x0 = float(minX), y0 = float(minY), x1 = float(maxX + 1), y1 = float(maxY + 1);
    engine->Gfx_WindowToGame(&x0, &y0);
    engine->Gfx_WindowToGame(&x1, &y1);
    EXPECT_NEAR(x0, 683.0f, 1.5f);
    EXPECT_NEAR(y0, 384.0f, 1.5f);
    EXPECT_NEAR(x1, 723.0f, 1.5f);
    EXPECT_NEAR(y1, 404.0f, 1.5f);
    // Uniform scale: the canvas is 1366 × 768 scaled by one factor.
    const double sx = (canvasMaxX - canvasMinX + 1) / 1366.0, sy = (canvasMaxY - canvasMinY + 1) / 768.0;
    EXPECT_NEAR(sx, sy, 0.01) << "canvas " << canvasMinX << ".." << canvasMaxX << " × " << canvasMinY << ".."
                              << canvasMaxY;
    // Bars of equal size on two opposite sides.
    EXPECT_NEAR(canvasMinX, f.width - 1 - canvasMaxX, 3);
    EXPECT_NEAR(canvasMinY, f.height - 1 - canvasMaxY, 3);
}

// Clipping in canvas units lands on the letterboxed picture; width 0 restores the
// whole back buffer, bars included.
TEST_P(LetterboxTest, ClippingFollowsTheLetterbox) {
    const DesktopCase& c = GetParam();
    platform::testing::SetDesktopSize(c.width, c.height);
    Start(FullScreen());
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    // Set after the clear, so the area outside is already black. The rectangle covers x from 100
    // to 400 and y from 200 to 300, and each outer probe lies 10 units past one edge.
    engine->Gfx_SetClipping(100, 200, 300, 100);
    Draw(Quad(0, 0, 1366, 768, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    engine->Gfx_SetClipping();
    engine->Gfx_EndScene();
    Frame f = Grab();
    // On 1920 × 1200, for example, canvas point (250, 250) gives 250 / 0.71146 = 351 and (250 +
    // 42) / 0.71146 = 410.
    auto device = [&](float gx, float gy, int* px, int* py) {
        // The inverse of Gfx_WindowToGame.
        const double ky = 768.0 / impl->modeHeight, kx = 1366.0 / impl->modeWidth, k = std::max(kx, ky);
        *px = int((gx + impl->offsetX) / k);
        *py = int((gy + impl->offsetY) / k);
    };
    struct Probe {
        float x, y;
        bool inside;
    } probes[] = {{250, 250, true}, {110, 210, true}, {390, 290, true}, {90, 250, false},
                  {410, 250, false}, {250, 190, false}, {250, 310, false}};
    for (const Probe& p : probes) {
        int px, py;
        device(p.x, p.y, &px, &py);
        const uint32_t got = f.At(px, py) & 0xFFFFFF;
        EXPECT_EQ(got, p.inside ? 0xFFFFFFu : 0u) << "canvas " << p.x << "," << p.y << " device " << px << "," << py;
    }

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_SetClipping(100, 200, 300, 100);
    // Undoes the rectangle set just before. Both calls precede the clear, so the corner pixels
    // show whether any clipping is left.
    engine->Gfx_SetClipping(0, 0, 0, 0);
    engine->Gfx_Clear(0xFF00FF00);
    engine->Gfx_EndScene();
    f = Grab();
    EXPECT_TRUE(Near(f.At(0, 0), 0xFF00FF00, 0)) << Hex(f.At(0, 0));
    EXPECT_TRUE(Near(f.At(f.width - 1, f.height - 1), 0xFF00FF00, 0));
}

INSTANTIATE_TEST_SUITE_P(Desktops, LetterboxTest, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(GraphicsTest, WithoutLetterboxPointsStayAndMarginIsZero) {
    struct Case {
        const char* name;
        GfxSetup setup;
    } cases[] = {{"full screen, widescreen off", FullScreen(false)}, {"windowed", GfxSetup{true, 1366, 768, true}}};
    for (const Case& c : cases) {
        // With letterboxing on, this desktop would give an offset of 42, so unchanged points and a
        // zero margin can't come from a size that happens to fit.
        platform::testing::SetDesktopSize(1920, 1200);
        Start(c.setup);
        EXPECT_FALSE(impl->letterboxActive) << c.name;
        EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), 0) << c.name;
        EXPECT_EQ(Device()->Params().backBufferWidth, 1366) << c.name;
        EXPECT_EQ(Device()->Params().backBufferHeight, 768) << c.name;
        float x = 960, y = 600;
        engine->Gfx_WindowToGame(&x, &y);
        EXPECT_EQ(x, 960.0f) << c.name;
        EXPECT_EQ(y, 600.0f) << c.name;
        engine->System_Shutdown();
        engine->Release();
        // The next Start creates another engine, and after the last round the null keeps TearDown
        // from releasing this one again.
        engine = nullptr;
    }
}

TEST_F(GraphicsTest, SixteenBitColourDepthNeverPicksA32BitBackBuffer) {
    GfxSetup s = FullScreen(false);
    s.bpp = 16;
    Start(s);
    EXPECT_EQ(Device()->Params().backBufferFormat, Format::R5G6B5);
    EXPECT_EQ(engine->System_GetStateInt(State_ScreenBpp), 16);
}

TEST_F(GraphicsTest, ChooseVideoModeOnSyntheticModeLists) {
    platform::testing::SetDesktopSize(1920, 1080);
    Start();
    const auto m = [](int w, int h, int hz = 60) { return DisplayMode{w, h, hz, Format::X8R8G8B8}; };
    // Modes found by the search that are high enough are not scaled: 1600 × 900 gives (1600 -
    // 1366) / 2 = 117 and (900 - 768) / 2 = 66, and 1024 × 768 gives -171 because the canvas is
    // wider. A lower mode is scaled: at 1024 × 600 the factor is 768 / 600 = 1.28, so the width
    // becomes 1310.72, and half its difference from 1366, -27.64, is cut to -27.
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        bool chosen;
        int width, height, offsetX, offsetY;
    } cases[] = {
        {"the desktop mode is offered", {m(1024, 768), m(1920, 1080)}, true, 1920, 1080, 0, 0},
        {"desktop refresh missing: same aspect at the canvas height",
         {m(1024, 768), m(1280, 720), m(1366, 768), m(1600, 900), m(1920, 1080, 75)}, true, 1366, 768, 0, 0},
        {"a taller mode of the desktop's aspect", {m(1600, 900), m(1920, 1080, 75)}, true, 1600, 900, 117, 66},
        {"only a poor aspect: used anyway", {m(1024, 768), m(1280, 1024)}, true, 1024, 768, -171, 0},
        {"nothing high enough: the highest, scaled", {m(800, 600), m(1024, 600)}, true, 1024, 600, -27, 0},
        {"no modes", {}, false, 1366, 768, -1, -1},
    };
    for (const Case& c : cases) {
        platform::gfx::testing::SetModeList(c.modes);
        // Markers that a choice overwrites. The row without modes expects them back, which shows
        // that the offsets are left alone when nothing is chosen.
        impl->offsetX = impl->offsetY = -1;
        impl->_ChooseVideoMode(1366, 768);
        EXPECT_EQ(impl->modeChosen, c.chosen) << c.name;
        EXPECT_EQ(impl->modeWidth, c.width) << c.name;
        EXPECT_EQ(impl->modeHeight, c.height) << c.name;
        EXPECT_EQ(impl->offsetX, c.offsetX) << c.name;
        EXPECT_EQ(impl->offsetY, c.offsetY) << c.name;
    }
    platform::gfx::testing::SetModeList({m(1024, 768), m(1920, 1080)});
    // After the last row these are 1366 and -1, while the desktop mode now on the list would give
    // 1920 and 0, so a field left changed would show.
    const int savedW = impl->modeWidth, savedX = impl->offsetX;
    EXPECT_TRUE(engine->Gfx_TestDesktopMode(1366, 768));
    EXPECT_EQ(impl->modeWidth, savedW) << "the fields are restored";
    EXPECT_EQ(impl->offsetX, savedX);
}

// ---------------------------------------------------------------- device reset

int g_restores = 0;
bool CountRestore() {
    ++g_restores;
    return true;
}

// The two flags start opposite to what the test expects, so its checks pass only when the hook has
// really written them.
struct VideoModeCall {
    int calls = 0;
    int width = 0, height = 0;
    bool fullscreen = false, widescreen = true;
} g_videoMode;

void DrawsAgain(Kiln* engine, uint32_t color) {
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr)) << engine->System_GetErrorMessage();
    engine->Gfx_Clear(0xFF000000);
    GfxQuad q = Quad(0, 0, 16, 16, color, 0, Blend_AlphaBlend);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
}

class ResetTest : public GraphicsTest {
protected:
    // Both records are globals that outlive a test. The engine is not created here; a test calls
    // Start with the setup it needs.
    void SetUp() override {
        g_restores = 0;
        g_videoMode = VideoModeCall{};
    }
    testsupport::LoopDriver driver;  // sleeps during the reset wait take no time
};

TEST_F(ResetTest, LostDeviceKeepsTheResetPendingUntilItCanBeReset) {
    Start();
    engine->System_SetStateFunc(State_GfxRestoreFunc, CountRestore);
    const TargetHandle target = engine->Target_Create(16, 16, true);
    ASSERT_NE(target, nullptr);
    const TextureHandle targetTexture = engine->Target_GetTexture(target);

    // A lost device cannot be reset yet, so ResetDevice waits, gives up and leaves resetPending
    // set. The restore callback must not run before a reset has succeeded.
    ForceDeviceState(ForcedState::Lost);
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr)) << "nothing is drawn while lost";
    const uint32_t before = driver.Elapsed();
    EXPECT_TRUE(engine->ResetDevice()) << "a device that stays lost is no refusal";
    EXPECT_LT(driver.Elapsed() - before, 2000u) << "the wait is bounded";
    EXPECT_TRUE(impl->resetPending);
    EXPECT_EQ(g_restores, 0);
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr));

    ForceDeviceState(ForcedState::NotReset);
    // The pending reset is done inside Gfx_BeginScene, which still returns false for that frame;
    // drawing starts with the next call. The reset also ends the forced state, so
    // ForcedState::None is not needed here.
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr)) << "this frame resets the device";
    EXPECT_FALSE(impl->resetPending);
    EXPECT_EQ(g_restores, 1);
    DrawsAgain(engine, 0xFF00FF00);
    EXPECT_TRUE(Near(Grab().At(8, 8), 0xFF00FF00, 0));

    // The render target came back under its handle, with its depth surface.
    EXPECT_EQ(engine->Target_GetTexture(target), targetTexture);
    ASSERT_NE(target->depth, nullptr);
    // Blue goes into the target and then, through its texture, onto the back buffer. The pixel
    // read at the end thus shows that the target can be drawn to and that the old texture handle
    // refers to it.
    ASSERT_TRUE(engine->Gfx_BeginScene(target));
    engine->Gfx_Clear(0xFF0000FF);
    engine->Gfx_EndScene();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    GfxQuad q = Quad(0, 0, 16, 16, 0xFFFFFFFF, targetTexture, Blend_AlphaBlend);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_TRUE(Near(Grab().At(8, 8), 0xFF0000FF, 1)) << Hex(Grab().At(8, 8));
}

TEST_F(ResetTest, RefusedResetMakesResetDeviceFalse) {
    Start();
    // Unlike a device that stays lost, for which ResetDevice returns true with the reset still
    // pending, a refusal is reported as false.
    ForceDeviceState(ForcedState::ResetRefused);
    EXPECT_FALSE(engine->ResetDevice());
    ForceDeviceState(ForcedState::None);
    EXPECT_TRUE(engine->ResetDevice()) << "the fallback's own reset works";
    DrawsAgain(engine, 0xFFFF0000);
    EXPECT_TRUE(Near(Grab().At(8, 8), 0xFFFF0000, 0));
}

TEST_F(ResetTest, ResettableDeviceAsksForTheModeKeepingWidescreen) {
    Start(FullScreen(false));
    KilnGameHooks hooks;
    // With this hook installed Gfx_BeginScene does not finish the reset; it passes on the mode it
    // wants, and the test calls ResetDevice in place of the settings. TearDown puts empty hooks
    // back.
    hooks.setVideoMode = [](int w, int h, bool fullscreen, bool widescreen) {
        ++g_videoMode.calls;
        g_videoMode.width = w;
        g_videoMode.height = h;
        g_videoMode.fullscreen = fullscreen;
        g_videoMode.widescreen = widescreen;
    };
    Kiln_SetGameHooks(hooks);
    ForceDeviceState(ForcedState::NotReset);
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr));
    EXPECT_EQ(g_videoMode.calls, 1);
    EXPECT_EQ(g_videoMode.width, 1366);
    EXPECT_EQ(g_videoMode.height, 768);
    EXPECT_TRUE(g_videoMode.fullscreen);
    EXPECT_FALSE(g_videoMode.widescreen) << "the player's widescreen setting stays off";
    // The settings' next frame resets the device.
    EXPECT_TRUE(engine->ResetDevice());
    DrawsAgain(engine, 0xFF0000FF);
    EXPECT_TRUE(Near(Grab().At(8, 8), 0xFF0000FF, 0));
}

TEST_F(ResetTest, MinimisedFullScreenWindowLosesTheDevice) {
    Start(FullScreen());
    auto pump = [] {
        platform::Message m;
        while (platform::PeekMessage(&m))
            if (m.type != platform::Msg::Quit) platform::DispatchMessage(m);
    };
    platform::testing::ScriptedEvent e = testsupport::WindowEvent(platform::testing::WindowChange::Minimized);
    platform::testing::PushEvent(e);
    pump();
    EXPECT_EQ(Device()->TestCooperativeLevel(), platform::gfx::DeviceStatus::Lost);
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr));
    // Restoring and regaining focus takes the device from Lost to NotReset, not straight back to
    // working; the reset follows in the next Gfx_BeginScene.
    e = testsupport::WindowEvent(platform::testing::WindowChange::Restored);
    platform::testing::PushEvent(e);
    e = testsupport::WindowEvent(platform::testing::WindowChange::FocusGained);
    platform::testing::PushEvent(e);
    pump();
    EXPECT_EQ(Device()->TestCooperativeLevel(), platform::gfx::DeviceStatus::NotReset);
    // Without a settings object the engine resets by itself.
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr));
    DrawsAgain(engine, 0xFFFFFF00);
    EXPECT_TRUE(impl->letterboxActive);
    // Letterboxed on a 1920 × 1080 desktop, the 16-unit square is 16 / 0.71146 = 22 pixels wide,
    // so its middle is at 11 and not at 8.
    EXPECT_TRUE(Near(Grab().At(11, 11), 0xFFFFFF00, 0)) << Hex(Grab().At(11, 11));
}

}  // namespace

namespace {

// A refused first device creation is retried once, without the desktop-mode match;
// when that fails too, the engine goes on in a window.
TEST_F(GraphicsTest, DeviceCreationIsRetriedThenFallsBackToAWindow) {
    platform::testing::SetDesktopSize(1920, 1080);
    // The single failure hits the attempt with the desktop's 1920 × 1080, and the retry succeeds
    // with another mode, still full screen. Its offset is 0, hence the margin of -5.
    platform::gfx::testing::FailDeviceCreations(1);
    Start(FullScreen());
    EXPECT_FALSE(engine->System_IsWindowed());
    EXPECT_EQ(impl->modeWidth, 1366) << "the mode search picked the canvas-sized mode";
    EXPECT_EQ(impl->modeHeight, 768);
    EXPECT_EQ(engine->Gfx_GetLetterboxMargin(), -5);
    engine->System_Shutdown();
    engine->Release();
    engine = nullptr;

    // Two failures use up the first attempt and the retry, so the next creation, in a window, goes
    // through.
    platform::gfx::testing::FailDeviceCreations(2);
    Start(FullScreen());
    EXPECT_TRUE(engine->System_IsWindowed());
    EXPECT_FALSE(impl->letterboxActive);
    EXPECT_EQ(Device()->Params().backBufferWidth, 1366);
    // TearDown does not touch this setting, so it is cleared here to keep a leftover failure out
    // of later tests.
    platform::gfx::testing::FailDeviceCreations(0);
}

}  // namespace
