// A checkpoint's bubble and a power-up marker drawn through the real GL device over
// a drawn board: the darkening halves the board except in the holes around the iron
// box's way, where the arrows lie, and a marker's lightning blinks beside its cell.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "match3/m3.h"
#include "match3/m3_hint_manager.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;

constexpr uint32_t kCyan = 0xFF00FFFFu, kMagenta = 0xFFFF00FFu;

class HintPixelTest : public m3test::BoardPixelFixture {
protected:
    // Level 5: a 4 x 3 board of figures with an iron box at (0, 1) and a tile that no
    // match removes (the level goes on), and these checkpoints.
    void StartWith(const std::string& checkpoints) {
        Picture("graph/m3/fig_red.png", 64, 64, kRed);
        Picture("graph/m3/fig_green.png", 64, 64, kGreen);
        Picture("graph/m3/MovingObject.png", 64, 64, kWhite);
        Picture("graph/m3/hint_arrow_s.png", 20, 20, kYellow);
        Picture("graph/m3/hint_arrow_l.png", 20, 20, kBlue);
        Picture("graph/m3/hint_arrow_a.png", 20, 20, kCyan);
        Picture("graph/m3/powerup_removeable_hin_lightningt.png", 20, 20, kMagenta);
        Picture("Hints/dark.bmp", 1366, 768, kBlack);
        File("Hints/a.xml", "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
                            "<Texture id=\"5\" fname=\"Hints\\dark.bmp\" x=\"0\" y=\"0\" alpha=\"0.5\"/></ElementsList>");
        File("Hints/checkpoints.xml", "<C><Level xml=\"5\">" + checkpoints + "</Level></C>");
        File("level/levels.xml", "<Levels><Level number=\"5\"/></Levels>");
        File("level/005.xml",
             "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
             "<Line num=\"0\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/>"
             "<Cell num=\"3\" Item=\"2\"/></Line>"
             "<Line num=\"1\"><Cell num=\"0\" MovingObject=\"1\"/><Cell num=\"1\" Item=\"1\"/><Cell num=\"2\" Item=\"2\"/>"
             "<Cell num=\"3\" Item=\"1\"/></Line>"
             "<Line num=\"2\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/>"
             "<Cell num=\"3\" Item=\"2\" Tiles=\"1\"/></Line>"
             "</Level>");
        g_profileManager->LoadLevelList();
        g_profileManager->AddProfile("Pixel", 0);
        g_profileManager->SetActiveProfile(0);
        board = std::make_unique<CM3>();
        board->Init(nullptr);
        board->InitLevel(1);
        ASSERT_TRUE(board->Level().loaded);
        for (int i = 0; i < 200; ++i) board->Update(0.01);  // the level start and the fly-in
    }
    gfxtest::Frame Draw() {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kWhite);
        board->Render();
        if (const CHint* hint = board->Screen().tutorialHint.get()) hint->Set()->Render();
        engine->Gfx_EndScene();
        return Grab();
    }
    static uint32_t Half(uint32_t c) {
        return 0xFF000000u | (((c >> 16 & 0xFF) / 2) << 16) | (((c >> 8 & 0xFF) / 2) << 8) | ((c & 0xFF) / 2);
    }
};

TEST_F(HintPixelTest, TheBubbleDarkensAllButTheHolesAlongTheIronBoxsWayWithItsArrows) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
              "<Item x=\"0\" y=\"1\" ToX=\"2\" ToY=\"1\"/></Checkpoint>");
    const gfxtest::Frame plain = Draw();
    for (int i = 0; i < 200 && !board->Screen().tutorialHint; ++i) board->Update(0.01);
    ASSERT_NE(board->Screen().tutorialHint, nullptr);
    CPicturesSet* set = board->Screen().tutorialHint->Set();
    for (int i = 0; i < 5; ++i) set->Update(0.1f, true);
    ASSERT_EQ(set->FadeValue(), 1.0);
    const gfxtest::Frame shown = Draw();

    double cx, cy;
    board->CellToScreen(0, 1, &cx, &cy);
    const int x = int(cx), y = int(cy);
    struct Case {
        const char* what;
        int px, py;
        uint32_t want;  // 0: the plain board's pixel, 1: half of it
    } cases[] = {
        {"the iron box", x + 32, y + 32, 0},
        {"the figure on its way", x + 64 + 32, y + 32, 0},
        {"the cell it is to reach", x + 128 + 32, y + 32, 0},
        {"the hole's left edge", x - 9, y + 40, 0},
        {"the hole's far edge", x + 128 + 74, y + 40, 0},
        {"left of the hole", x - 10, y + 40, 1},
        {"right of the hole", x + 128 + 75, y + 40, 1},
        {"the figure above the box", x + 32, y - 32, 1},
        {"the figure below its way", x + 64 + 32, y + 64 + 32, 1},
        {"the figure past its cell", x + 192 + 32, y + 32, 1},
        {"the start arrow", x + 10, y + 10, kYellow},
        {"the middle arrow", x + 64 + 10, y + 10, kBlue},
        {"the head arrow", x + 128 + 10, y + 10, kCyan},
    };
    for (const Case& k : cases) {
        const uint32_t want = k.want == 0 ? plain.At(k.px, k.py) : k.want == 1 ? Half(plain.At(k.px, k.py)) : k.want;
        EXPECT_TRUE(gfxtest::Near(shown.At(k.px, k.py), want, 3))
            << k.what << ": " << gfxtest::Hex(shown.At(k.px, k.py)) << ", not " << gfxtest::Hex(want);
    }
}

TEST_F(HintPixelTest, APowerUpMarkerBlinksItsLightningBesideItsCell) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
              "<ItemPowerUpDestructible x=\"2\" y=\"2\" PowerUp=\"B1\"/></Checkpoint>");
    for (int i = 0; i < 200 && !board->Hints().Markers()[0].active; ++i) board->Update(0.01);
    ASSERT_TRUE(board->Hints().Markers()[0].active);
    EXPECT_EQ(board->Screen().tutorialHint, nullptr) << "a marker instead of a bubble";
    double cx, cy;
    board->CellToScreen(2, 2, &cx, &cy);
    const int x = int(cx) - 26 + 10, y = int(cy) - 33 + 10;
    // Blink time 13 falls by 4 a second: the lightning shows while its whole part is
    // odd (13, 11, ...), not while it is even.
    bool lit = false, dark = false;
    for (int i = 0; i < 60; ++i) {
        const double t = board->Hints().Markers()[0].blinkTime;
        const gfxtest::Frame f = Draw();
        const bool magenta = gfxtest::Near(f.At(x, y), kMagenta, 3);
        EXPECT_EQ(magenta, int(t) % 2 == 1) << "blink time " << t;
        (magenta ? lit : dark) = true;
        board->Update(0.02);
    }
    EXPECT_TRUE(lit && dark);
}

}  // namespace
