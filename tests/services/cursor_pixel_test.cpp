// The cursor and the letterbox fill as the running program draws them, read back
// from the real GL device on a headless desktop of the test's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "engine/kiln_impl.h"
#include "framework/draw_color_rect.h"
#include "framework/render_list.h"
#include "framework/widgets/widget_manager.h"
#include "game/program_entry.h"
#include "platform/gfx/image.h"
#include "platform/system.h"
#include "services/cursor.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u; }
};

// The window <-> canvas mapping the engine uses: canvas = window * k - offset.
struct Mapping {
    double k = 1, offX = 0, offY = 0;
    static Mapping Read() {
        Mapping m;
        float x0 = 0, y0 = 0, x1 = 1000, y1 = 1000;
        g_engine->Gfx_WindowToGame(&x0, &y0);
        g_engine->Gfx_WindowToGame(&x1, &y1);
        m.offX = -x0;
        m.offY = -y0;
        m.k = (x1 - x0) / 1000.0;
        return m;
    }
    int WindowX(double canvasX) const { return int((canvasX + offX) / k); }
    int WindowY(double canvasY) const { return int((canvasY + offY) / k); }
    double CanvasX(int windowX) const { return (windowX + 0.5) * k - offX; }
    double CanvasY(int windowY) const { return (windowY + 0.5) * k - offY; }
};

std::string Hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// Fills everything the back buffer shows, the letterbox bars included, before the
// cursor draws: whatever the cursor leaves shows white.
class WhiteEverywhere : public CRenderable {
public:
    void Render(uint32_t, void*) override { DrawColorRect(-1000, -1000, 3366, 2768, kWhite); }
};

class CursorPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        savedXdg = base;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(base) / "cursor-pixels" / info->name();
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "bin" / "graph" / "iface");
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        platform::testing::SetProgramFolder((root / "bin").string() + "/");
        testsupport::WriteFirstWindow((root / "bin").string() + "/");

        // A plain cursor; a first side pattern whose left half is red and right half
        // green, so that mirroring shows; a blue second pattern.
        Picture("graph/cursor.png", 42, 55, [](int, int) { return kMagenta; });
        Picture("graph/iface/IFACE_side_pattern_01.png", 100, 768, [](int x, int) { return x < 50 ? kRed : kGreen; });
        Picture("graph/iface/IFACE_side_pattern_02.png", 50, 768, [](int, int) { return kBlue; });
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        platform::testing::SetProgramFolder("");
        platform::testing::SetDesktopSize(1920, 1080);
    }

    void Picture(const std::string& name, int w, int h, std::function<uint32_t(int, int)> color) {
        std::vector<uint32_t> argb(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) argb[size_t(y) * size_t(w) + size_t(x)] = color(x, y);
        ASSERT_TRUE(platform::gfx::WriteBmp((root / "bin" / name).string(), argb.data(), w, h)) << name;
    }

    // Runs the program on a desktop of the given size, moves the mouse to the window
    // point and grabs a frame drawn after that.
    void Run(int desktopW, int desktopH, int mouseX, int mouseY, bool whiteFill = false) {
        platform::testing::SetDesktopSize(desktopW, desktopH);
        testsupport::LoopDriver driver;
        WhiteEverywhere white;
        driver.AtDo(10, [&] {
            // The pictures are checked over an empty screen: the logo screen's
            // window, which starts out black, goes.
            g_widgetManager->SetMainWindow(std::make_unique<CWidgetMainWnd>());
            if (whiteFill) g_renderList->Add(&white, 0, nullptr);
        });
        driver.At(20, testsupport::MotionEvent(mouseX, mouseY));
        driver.AtDo(80, [&] {
            margin = g_engine->Gfx_GetLetterboxMargin();
            map = Mapping::Read();
            cursorX = g_cursor->MouseX();
            cursorY = g_cursor->MouseY();
            grabbed = Kiln_Impl::Instance()->device &&
                      Kiln_Impl::Instance()->device->ReadBackBuffer(&frame.pixels, &frame.width, &frame.height);
            g_renderList->Remove(&white);
        });
        driver.At(100, testsupport::QuitEvent());
        ProgramMain();
        ASSERT_TRUE(grabbed) << "a frame was read back";
        ASSERT_EQ(frame.width, desktopW);
        ASSERT_EQ(frame.height, desktopH);
    }

    // The colour at a canvas point.
    uint32_t AtCanvas(double x, double y) const { return frame.At(map.WindowX(x), map.WindowY(y)); }

    std::string savedXdg;
    fs::path root;
    Frame frame;
    Mapping map;
    bool grabbed = false;
    int margin = 0;
    double cursorX = 0, cursorY = 0;
};

TEST_F(CursorPixelTest, TheCursorCoversItsRectangleFromTheHotSpot) {
    Run(1920, 1080, 960, 540);
    // The mouse's canvas point; the picture starts 8 canvas pixels left of it, at its
    // height, and is 42 x 55.
    const double left = cursorX - CCursor::kHotX, top = cursorY - CCursor::kHotY;
    const double right = left + CCursor::kWidth, bottom = top + CCursor::kHeight;
    int inside = 0, outside = 0;
    for (int wy = map.WindowY(top - 10); wy <= map.WindowY(bottom + 10); ++wy)
        for (int wx = map.WindowX(left - 10); wx <= map.WindowX(right + 10); ++wx) {
            const double cx = map.CanvasX(wx), cy = map.CanvasY(wy);
            const double edge = 1.5;
            const bool in = cx > left + edge && cx < right - edge && cy > top + edge && cy < bottom - edge;
            const bool out = cx < left - edge || cx > right + edge || cy < top - edge || cy > bottom + edge;
            if (!in && !out) continue;
            const uint32_t expected = in ? kMagenta : kBlack;
            ASSERT_EQ(Hex(frame.At(wx, wy)), Hex(expected)) << "window pixel " << wx << "," << wy << " (canvas "
                                                            << cx << "," << cy << ")";
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 1500);
    EXPECT_GT(outside, 500);
}

TEST_F(CursorPixelTest, TopAndBottomBarsAreBlackOverWhateverWasDrawn) {
    struct Case {
        int w, h, margin;
    } cases[] = {{1920, 1080, -5}, {1920, 1200, -47}};
    for (const Case& c : cases) {
        Run(c.w, c.h, 10, 10, true);
        EXPECT_EQ(margin, c.margin) << c.w << "x" << c.h;
        // Every window row whose centre lies in a bar is black across the whole
        // width; the rows of the canvas stay white (away from the cursor).
        int barRows = 0;
        for (int wy = 0; wy < frame.height; ++wy) {
            const double cy = map.CanvasY(wy);
            const bool bar = (cy > c.margin + 0.5 && cy < -0.5) || (cy > 768.5 && cy < 768 - c.margin - 0.5);
            const bool canvas = cy > 0.5 && cy < 767.5 && (cy < 0 || cy > 80);
            if (!bar && !canvas) continue;
            barRows += bar ? 1 : 0;
            for (int wx : {0, frame.width / 2, frame.width - 1})
                ASSERT_EQ(Hex(frame.At(wx, wy)), Hex(bar ? kBlack : kWhite))
                    << c.w << "x" << c.h << " pixel " << wx << "," << wy << " canvas y " << cy;
        }
        if (c.margin == -47) EXPECT_GE(barRows, 110) << "two bars of about 60 rows";
        // On 1920x1080 the bars are thinner than the picture's half-pixel remainder:
        // the last row, whose centre is below the canvas, is black.
        if (c.margin == -5) {
            EXPECT_GT(map.CanvasY(frame.height - 1), 768.0);
            EXPECT_EQ(Hex(frame.At(frame.width / 2, frame.height - 1)), Hex(kBlack));
            EXPECT_EQ(Hex(frame.At(frame.width / 2, frame.height - 3)), Hex(kWhite));
        }
    }
}

TEST_F(CursorPixelTest, SideBarsShowThePatternsOfA2560DesktopMirroredOnTheRight) {
    Run(2560, 1080, 1280, 10, true);
    EXPECT_EQ(margin, 232);
    struct Probe {
        double canvasX;
        uint32_t color;
        const char* what;
    } probes[] = {
        {-75, kRed, "pattern 1, left half of the picture, outer side"},
        {-25, kGreen, "pattern 1, right half, next to the canvas"},
        {-125, kBlue, "tile 0 of pattern 2"},
        {-175, kBlue, "tile 1"},
        {-220, kBlue, "tile 2 reaches the window's edge"},
        {683, kWhite, "the canvas itself"},
        {1391, kGreen, "mirrored pattern 1 next to the canvas"},
        {1441, kRed, "mirrored pattern 1, outer side"},
        {1490, kBlue, "right tile 0"},
        {1540, kBlue, "right tile 1"},
        {1585, kBlue, "right tile 2"},
    };
    for (const Probe& p : probes)
        for (double y : {100.0, 400.0, 700.0}) {
            const int wx = map.WindowX(p.canvasX);
            ASSERT_GE(wx, 0) << p.what;
            ASSERT_LT(wx, frame.width) << p.what;
            EXPECT_EQ(Hex(AtCanvas(p.canvasX, y)), Hex(p.color)) << p.what << " at canvas " << p.canvasX << "," << y;
        }
    // Nothing of the window stays white outside the canvas: the tiles cover the bars.
    for (int wx = 0; wx < frame.width; ++wx) {
        const double cx = map.CanvasX(wx);
        if (cx > -0.5 && cx < 1366.5) continue;
        EXPECT_NE(Hex(frame.At(wx, 500)), Hex(kWhite)) << "window column " << wx << " (canvas " << cx << ")";
    }
}

}  // namespace
