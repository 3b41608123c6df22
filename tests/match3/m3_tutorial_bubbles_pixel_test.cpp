// The positioning bubble drawn through the real GL device over a drawn board: the
// darkening halves the board except in the hole around the cell, which shows the
// board as it is, and the panel with its one pointer sits below the cell.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "match3/m3.h"
#include "match3/m3_tutorial_bubbles.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;
using BubblePixelTest = m3test::BoardPixelFixture;

// Solid pictures in distinct colours let single-pixel samples tell the board, the panel, the
// pointers and the darkening apart.
TEST_F(BubblePixelTest, ThePositioningBubbleDarkensAllButTheHoleAroundItsCell) {
    Picture("graph/m3/fig_red.png", 64, 64, kRed);
    Picture("graph/m3/fig_green.png", 64, 64, kGreen);
    Picture("Hints/dark.bmp", 1366, 768, kBlack);
    Picture("Hints/panel.bmp", 120, 40, kBlue);
    Picture("Hints/pointer.bmp", 20, 20, kYellow);
    // Black at alpha 0.5 leaves half of whatever lies beneath it. Both pointers are placed
    // relative to the panel (rel_id 2) and start hidden: element 3 hangs below the 40-pixel panel
    // at y 50, element 5 stands above it at y -20.
    File("Hints/positioning.xml",
         "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
         "<Texture id=\"1\" fname=\"Hints\\dark.bmp\" x=\"0\" y=\"0\" alpha=\"0.5\"/>"
         "<Texture id=\"2\" fname=\"Hints\\panel.bmp\" x=\"100\" y=\"100\"/>"
         "<Texture id=\"3\" fname=\"Hints\\pointer.bmp\" x=\"30\" y=\"50\" rel_id=\"2\" alpha=\"0\"/>"
         "<Texture id=\"5\" fname=\"Hints\\pointer.bmp\" x=\"30\" y=\"-20\" rel_id=\"2\" alpha=\"0\"/>"
         "</ElementsList>");
    File("level/levels.xml", "<Levels><Level number=\"5\"/></Levels>");
    // Red and green alternate, so no three in a line match and the centre cell's neighbours differ
    // from it in colour.
    File("level/005.xml",
         "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
         "<Line num=\"0\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/></Line>"
         "<Line num=\"1\"><Cell num=\"0\" Item=\"2\"/><Cell num=\"1\" Item=\"1\"/><Cell num=\"2\" Item=\"2\"/></Line>"
         "<Line num=\"2\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/></Line>"
         "</Level>");
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(true));
    auto draw = [&] { return Draw(kWhite, true); };
    // Taken before the bubble opens, as the reference for every later comparison.
    const gfxtest::Frame plain = draw();

    double cx, cy;
    // The middle cell has figures on all sides; the point is its top-left corner.
    board->CellToScreen(1, 1, &cx, &cy);
    const int x = int(cx), y = int(cy);
    ASSERT_LT(y, 380) << "a cell above the split: the panel goes below it";
    m3_bubbles::ShowPositioningHint(*board, x, y, 11, true);
    CPicturesSet* set = board->Screen().tutorialHint->Set();
    // Five steps of 0.1 s outlast the 0.2 s fade-in; a frame drawn mid-fade would show a weaker
    // darkening.
    for (int i = 0; i < 5; ++i) set->Update(0.1f, true);
    ASSERT_EQ(set->FadeValue(), 1.0);
    const gfxtest::Frame shown = draw();

    // Halves each colour channel and keeps alpha opaque: 0xFFFFFFFF gives 0xFF7F7F7F.
    auto half = [](uint32_t c) {
        return 0xFF000000u | (((c >> 16 & 0xFF) / 2) << 16) | (((c >> 8 & 0xFF) / 2) << 8) | ((c & 0xFF) / 2);
    };
    // The hole spans x - 9 to x + 73 for a 64-pixel cell, so x + 74 is the first dark column. The
    // samples stay clear of the panel and its visible pointer.
    struct Case {
        const char* what;
        int px, py;
        bool dark;
    } cases[] = {
        {"the cell's figure", x + 32, y + 32, false},
        {"the hole's top-left corner", x - 9, y - 9, false},
        {"the hole's right edge", x + 73, y + 5, false},
        {"left of the hole", x - 10, y + 32, true},
        {"above the hole", x + 32, y - 10, true},
        {"right of the hole", x + 74, y + 10, true},
        {"the figure beside it", x - 32, y + 32, true},
        {"far from the board", 20, 20, true},
    };
    for (const Case& k : cases) {
        // The tolerance of 3 per comparison absorbs blending and rounding differences.
        const uint32_t want = k.dark ? half(plain.At(k.px, k.py)) : plain.At(k.px, k.py);
        EXPECT_TRUE(gfxtest::Near(shown.At(k.px, k.py), want, 3))
            << k.what << ": " << gfxtest::Hex(shown.At(k.px, k.py)) << ", not " << gfxtest::Hex(want);
    }
    // The panel at (x - 20, y + 60) and, of the pointers, only the one above it.
    EXPECT_TRUE(gfxtest::Near(shown.At(x - 20 + 5, y + 60 + 5), kBlue, 3)) << gfxtest::Hex(shown.At(x - 15, y + 65));
    // Element 5 covers x + 10 to x + 30 and y + 40 to y + 60, so this is its centre.
    EXPECT_TRUE(gfxtest::Near(shown.At(x - 20 + 40, y + 60 - 10), kYellow, 3));
    // The centre of where element 3 would be drawn; below the hole, so the darkened board must
    // show there.
    const int hiddenX = x - 20 + 40, hiddenY = y + 60 + 60;
    EXPECT_TRUE(gfxtest::Near(shown.At(hiddenX, hiddenY), half(plain.At(hiddenX, hiddenY)), 3));
}

}  // namespace
