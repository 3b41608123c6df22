/*
 * Checks, through the quads a fake engine records, where the game's cursor is drawn and how the
 * bars around the canvas are filled. The fixture supplies the fake, a 1366 by 768 canvas and a
 * resource manager. A test adds pictures before Init, sets the mouse or the letterbox margin on
 * the fake, calls UpdateMousePos where the mouse matters, then calls Render and reads kiln.quads.
 * A test that renders more than once clears the quads in between.
 */
#include "services/cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/resource_manager.h"
#include "services/game_settings.h"
#include "tests/support/fake_kiln.h"

namespace {

constexpr const char* kCursor = "graph\\cursor.png";
constexpr const char* kPattern1 = "graph\\iface\\IFACE_side_pattern_01.png";
constexpr const char* kPattern2 = "graph\\iface\\IFACE_side_pattern_02.png";

class CursorTest : public ::testing::Test {
protected:
    CursorTest() : scope(kiln) {}
    void SetUp() override {
        kiln.ints[State_ScreenWidth] = 1366;
        kiln.ints[State_ScreenHeight] = 768;
        manager = std::make_unique<CResourceManager>();
        g_resourceManager = manager.get();
    }
    // The globals hold plain pointers into the fixture or into a test's locals, so they are
    // cleared before the next test could follow them.
    void TearDown() override {
        g_resourceManager = nullptr;
        g_settings = nullptr;
        g_cursor = nullptr;
    }
    // The expected positions below rest on these sizes: a 42 by 55 cursor, a first pattern 100
    // wide and a second 50 wide, both as tall as the canvas.
    void AddPictures(bool cursor = true, bool patterns = true) {
        if (cursor) kiln.AddPicture(kCursor, 42, 55);
        if (patterns) {
            kiln.AddPicture(kPattern1, 100, 768);
            kiln.AddPicture(kPattern2, 50, 768);
        }
    }
    // An unknown name gives 0, which is also the texture of the plain black bars, so a misspelt
    // name selects those quads instead of failing here.
    TextureHandle Handle(const char* name) {
        for (auto& [h, t] : kiln.textures)
            if (t.name == name) return h;
        return 0;
    }
    // The quads drawn with one texture: {x0, x1, u at x0} each.
    struct Span {
        float x0, x1, u0;
    };
    // Corner 0 is top left, 1 top right and 2 bottom right. The spans keep the drawing order,
    // which the side bar test relies on to tell left from right.
    std::vector<Span> Spans(TextureHandle tex) {
        std::vector<Span> spans;
        for (const GfxQuad& q : kiln.quads) {
            if (q.tex != tex) continue;
            EXPECT_EQ(q.v[0].y, 0);
            EXPECT_EQ(q.v[2].y, 768);
            EXPECT_EQ(q.v[0].color, 0xFFFFFFFFu);
            EXPECT_EQ(q.blend, uint32_t(Blend_AlphaBlend));
            spans.push_back({q.v[0].x, q.v[1].x, q.v[0].tx});
        }
        return spans;
    }

    FakeKiln kiln;
    FakeKiln::Scope scope;
    std::unique_ptr<CResourceManager> manager;
    CCursor cursor;
};

TEST_F(CursorTest, TheCursorIsDrawnAtTheMouseByItsHotSpot) {
    AddPictures();
    EXPECT_TRUE(cursor.Init());
    EXPECT_TRUE(kiln.bools[State_HideMouse]) << "the game draws its own cursor";
    kiln.mouseOver = true;
    kiln.mouseX = 400;
    kiln.mouseY = 300;
    kiln.windowToGameScale = 0.5f;  // a window point is turned into a canvas point
    cursor.UpdateMousePos();
    EXPECT_EQ(cursor.MouseX(), 200);
    EXPECT_EQ(cursor.MouseY(), 150);
    cursor.Render();
    ASSERT_EQ(kiln.quads.size(), 1u) << "no margin: the cursor only";
    const GfxQuad& q = kiln.quads[0];
    EXPECT_EQ(q.tex, Handle(kCursor));
    // The hot spot lies 8 pixels in from the left and 0 from the top: 200 - 8 = 192, and the far
    // corner is 192 + 42 = 234 by 150 + 55 = 205.
    EXPECT_FLOAT_EQ(q.v[0].x, 192);
    EXPECT_FLOAT_EQ(q.v[0].y, 150);
    EXPECT_FLOAT_EQ(q.v[2].x, 234);
    EXPECT_FLOAT_EQ(q.v[2].y, 205);
    EXPECT_FLOAT_EQ(q.v[2].tx, 42.0f / 64) << "the picture's own texture rectangle";
    EXPECT_FLOAT_EQ(q.v[2].ty, 55.0f / 64);
    EXPECT_EQ(q.v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(q.blend, uint32_t(Blend_AlphaBlend));

    kiln.quads.clear();
    kiln.mouseOver = false;
    cursor.UpdateMousePos();
    cursor.Render();
    EXPECT_TRUE(kiln.quads.empty()) << "not over the window: not drawn";
}

TEST_F(CursorTest, SwitchedOffOrWithoutItsPictureTheSystemCursorShows) {
    AddPictures();
    CGameSettings settings;
    g_settings = &settings;
    g_cursor = &cursor;
    cursor.Init();
    settings.SetCustomCursor(false);
    EXPECT_FALSE(kiln.bools[State_HideMouse]);
    kiln.mouseOver = true;
    cursor.UpdateMousePos();
    cursor.Render();
    EXPECT_TRUE(kiln.quads.empty());
    settings.SetCustomCursor(true);
    EXPECT_TRUE(kiln.bools[State_HideMouse]);

    CCursor without;
    kiln.pictures.erase(kCursor);
    CResourceManager empty;
    g_resourceManager = &empty;
    EXPECT_FALSE(without.Init());
    // The state was true a moment ago, so a failed Init has to switch it off and not just leave it
    // alone.
    EXPECT_FALSE(kiln.bools[State_HideMouse]);
    without.UpdateMousePos();
    kiln.quads.clear();
    without.Render();
    EXPECT_TRUE(kiln.quads.empty());
    g_resourceManager = manager.get();
}

TEST_F(CursorTest, ACursorWithoutSidePatternsIsStillDrawnAtItsSize) {
    AddPictures(true, false);
    // False here means that the patterns were not found; hiding the system cursor depends on the
    // cursor picture alone.
    EXPECT_FALSE(cursor.Init());
    EXPECT_TRUE(kiln.bools[State_HideMouse]);
    kiln.mouseOver = true;
    kiln.letterboxMargin = 232;
    cursor.UpdateMousePos();
    cursor.Render();
    ASSERT_EQ(kiln.quads.size(), 1u) << "the cursor, no patterns";
    EXPECT_FLOAT_EQ(kiln.quads[0].v[2].x - kiln.quads[0].v[0].x, 42);
}

TEST_F(CursorTest, SideBarsAreFilledWithTheFirstPatternAndTilesOfTheSecond) {
    AddPictures();
    cursor.Init();
    // The first pattern covers 100 pixels and each tile 50, but the first tile overlaps it by one,
    // so n tiles on the left reach 99 + 50n. A margin of 149 needs one tile, 150 needs two (199)
    // and 232 needs three (249). At 60 the first pattern is still drawn whole and sticks out past
    // the bar.
    struct Case {
        int margin;
        int tiles;  // of pattern 2 on each side
    } cases[] = {{232, 3}, {100, 0}, {101, 1}, {149, 1}, {150, 2}, {151, 2}, {60, 0}};
    for (const Case& c : cases) {
        kiln.quads.clear();
        kiln.letterboxMargin = c.margin;
        cursor.Render();
        EXPECT_EQ(cursor.LastMargin(), c.margin);
        const auto p1 = Spans(Handle(kPattern1));
        const auto p2 = Spans(Handle(kPattern2));
        ASSERT_EQ(p1.size(), 2u) << c.margin;
        EXPECT_EQ(p1[0].x0, -100) << c.margin;
        EXPECT_EQ(p1[0].x1, 0) << c.margin;
        EXPECT_EQ(p1[0].u0, 0) << "the texture's left edge at the outer side";
        EXPECT_EQ(p1[1].x0, 1366) << c.margin;
        EXPECT_EQ(p1[1].x1, 1466) << c.margin;
        EXPECT_GT(p1[1].u0, 0) << "mirrored on the right";
        ASSERT_EQ(p2.size(), size_t(2 * c.tiles)) << c.margin;
        for (int i = 0; i < c.tiles; ++i) {
            const Span& left = p2[2 * i];
            const Span& right = p2[2 * i + 1];
            EXPECT_EQ(left.x0, 1 - 100 - (i + 1) * 50) << c.margin << " tile " << i;
            EXPECT_EQ(left.x1, 1 - 100 - i * 50) << c.margin << " tile " << i;
            EXPECT_EQ(right.x0, 1366 + 100 - 2 + i * 50) << c.margin << " tile " << i;
            EXPECT_EQ(right.x1, 1366 + 100 - 2 + (i + 1) * 50) << c.margin << " tile " << i;
            EXPECT_GT(right.u0, 0) << "mirrored";
        }
    }
}

TEST_F(CursorTest, TopAndBottomBarsAreOpaqueBlackRectangles) {
    AddPictures();
    cursor.Init();
    for (int margin : {-5, -47, -167}) {
        kiln.quads.clear();
        kiln.letterboxMargin = margin;
        cursor.Render();
        ASSERT_EQ(kiln.quads.size(), 2u) << margin;
        // A negative margin means bars above and below: -47 gives one from y = -47 to 0 and one
        // from 768 to 815. The mouse position is not updated in this test, so just the two bars
        // are drawn.
        const int m = -margin;
        const float tops[2] = {float(-m), 768.0f};
        for (int i = 0; i < 2; ++i) {
            const GfxQuad& q = kiln.quads[i];
            EXPECT_EQ(q.tex, 0u);
            EXPECT_EQ(q.blend, uint32_t(Blend_AlphaBlend));
            EXPECT_FLOAT_EQ(q.v[0].x, 0);
            EXPECT_FLOAT_EQ(q.v[0].y, tops[i]) << margin;
            EXPECT_FLOAT_EQ(q.v[2].x, 1366);
            EXPECT_FLOAT_EQ(q.v[2].y, tops[i] + m) << margin;
            for (auto& v : q.v) EXPECT_EQ(v.color, 0xFF000000u);
        }
    }
}

}  // namespace
