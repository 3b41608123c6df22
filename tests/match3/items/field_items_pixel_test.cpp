// The toggle buttons, flasks and trunks drawn through the real GL device, headless,
// by CM3::Render: each on a level file of its own with pictures of plain colours.
#include <gtest/gtest.h>

#include <string>

#include "match3/items/kolba_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/items/trunk_item.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;
// Each picture has a plain colour of its own, written as alpha, red, green and blue, so one
// sampled pixel tells which picture lies on top.
constexpr uint32_t kButton1 = 0xFFC00000u, kButton2 = 0xFF0000C0u, kUsed = 0xFF606060u;
constexpr uint32_t kBlocker1 = 0xFFFF80FFu, kTile1 = 0xFF00C0C0u;
constexpr uint32_t kChest = 0xFF806040u, kLid = 0xFFE0C060u;
constexpr uint32_t kCap = 0xFF80FF80u, kBottom = 0xFF008000u, kGlass = 0xFFC0C0FFu, kOpening = 0xFFFFC080u;

// A test supplies the pictures of its own item first and calls Start last, since Start ends by
// starting the level. Draw then gives a frame, which Expect samples at a pixel offset inside or
// beside a cell.
class FieldItemsPixelTest : public m3test::BoardPixelFixture {
protected:
    // Level 1 of that text; row 0 and every cell of the rows not given hold figures.
    void Start(const std::string& rows) {
        Picture("graph/m3/fig_red.png", 64, 64, kRed);
        Picture("graph/m3/fig_blue.png", 64, 64, kBlue);
        File("level/levels.xml", "<Levels><Level number=\"1\"/></Levels>");
        File("level/001.xml", "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/>" + rows + "</Level>");
        StartFirstLevel();
    }
    // Cells from..to of a row, figures of alternating colours.
    static std::string Figures(int from, int to, int row) {
        std::string s;
        // The colour follows column plus row, so neighbours differ and these cells make no match
        // among themselves. Cell (5, 2) gets 1 + 7 % 2 = 2, the second Item of the level, blue.
        for (int c = from; c <= to; ++c)
            s += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + row) % 2) + "\"/>";
        return s;
    }
    static std::string Line(int row, const std::string& cells) {
        return "<Line num=\"" + std::to_string(row) + "\">" + cells + "</Line>";
    }
};

TEST_F(FieldItemsPixelTest, ToggleButtonsDrawTheirGroupTheirActivationTilesAndTheCellsTheyBlock) {
    Picture("graph/m3/ToggleButton1.png", 128, 128, kButton1);
    Picture("graph/m3/ToggleButton2.png", 128, 128, kButton2);
    Picture("graph/m3/ToggleButton2disabled.png", 128, 128, kUsed);
    Picture("graph/m3/ToggleButtonBlocker1.png", 128, 128, kBlocker1);
    // Activation tiles larger than a cell: their margin shows left of the board.
    Picture("graph/m3/border/toggle_activation_cell1.png", 192, 192, kTile1);
    Picture("graph/m3/border/toggle_activation_cell2.png", 192, 192, kTile1);
    // The button at (0, 1) blocks (1, 1) and the one-time button at (0, 3) blocks (5, 2). The
    // opening angle bracket in Blocked is escaped because XML allows none inside an attribute.
    ASSERT_NO_FATAL_FAILURE(
        Start(Line(0, Figures(0, 5, 0)) +
              Line(1, "<Cell num=\"0\" ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=1 y=1>\"/>" + Figures(1, 5, 1)) +
              Line(2, Figures(0, 5, 2)) +
              Line(3, "<Cell num=\"0\" ToggleButton=\"2\" ToggleParam=\"Blocked=&lt;x=5 y=2> OneTime\"/>" +
                          Figures(1, 5, 3)) +
              Line(4, Figures(0, 5, 4))));
    auto* used = m3_toggles::ToggleButtonIn(board->GetCell(0, 3));
    ASSERT_NE(used, nullptr);
    EXPECT_TRUE(board->GetCell(5, 2)->blocked);
    // One call uses up a one-time button: it opens its blocked cell and changes to its disabled
    // picture. The hundred steps of 0.01 s give the fades a whole second.
    used->Toggle();
    for (int i = 0; i < 100; ++i) board->Update(0.01);  // the used fade and the blocker's fade end
    const gfxtest::Frame f = Draw();
    Expect(f, "the group 1 button", 0, 1, 32, 32, kButton1);
    // Drawn at half size, the 192 pixels of a tile come to 96, which is 16 beyond a 64-pixel cell
    // on each side. Eight pixels left of column 0 lies in that margin, where no figure covers it.
    Expect(f, "its activation tile below it", 0, 2, -8, 32, kTile1);
    Expect(f, "and above it", 0, 0, -8, 32, kTile1);
    Expect(f, "the cell it blocks, over its figure", 1, 1, 10, 10, kBlocker1);
    Expect(f, "the used button's disabled picture", 0, 3, 32, 32, kUsed);
    // Cell (0, 2) borders both buttons and both tile pictures share a colour, so it takes (0, 4),
    // which borders the used button alone, to show that its tiles are gone.
    Expect(f, "no activation tile beside a used button", 0, 4, -8, 32, kBlack);
    Expect(f, "a cell the used button opened", 5, 2, 10, 10, kBlue);
}

TEST_F(FieldItemsPixelTest, AFlaskDrawsItsCapsItsGlassAndItsOpeningOverItsColumn) {
    Picture("graph/m3/Kolba/top.png", 220, 158, kCap);
    Picture("graph/m3/Kolba/bottom.png", 220, 158, kBottom);
    Picture("graph/m3/Kolba/glass.png", 188, 128, kGlass);
    Picture("graph/m3/Kolba/left.png", 176, 136, kOpening);
    std::string rows = Line(0, Figures(0, 4, 0));
    // The flask is written in its top cell alone, yet fills rows 1 to 5 of column 2: a cap at each
    // end and three places between. Its opening at place 2 is in row 1 + 2 = 3.
    for (int r = 1; r <= 5; ++r)
        rows += Line(r, Figures(0, 0, r) +
                            (r == 1 ? "<Cell num=\"2\" Kolba=\"5\" KolbaParams=\"left,2 Items=12\"/>" : "") +
                            Figures(3, 4, r));
    ASSERT_NO_FATAL_FAILURE(Start(rows));
    ASSERT_NE(dynamic_cast<CM3KolbaItem*>(board->GetCell(2, 1)->item.get()), nullptr);
    const gfxtest::Frame f = Draw();
    Expect(f, "the top cap over the flask's own cell", 2, 1, 32, 32, kCap);
    Expect(f, "the glass of its first place", 2, 2, 32, 32, kGlass);
    // At half size the glass is 94 pixels wide, 15 beyond the column on each side, so x = -10 is
    // still glass while x = 40 in the next column is clear of it.
    Expect(f, "the glass reaches beyond its column", 2, 2, -10, 32, kGlass);
    Expect(f, "the opening's glass", 2, 3, 32, 32, kOpening);
    Expect(f, "the glass of its last place", 2, 4, 32, 32, kGlass);
    Expect(f, "the bottom cap", 2, 5, 32, 32, kBottom);
    Expect(f, "the figure beside it beyond the glass", 3, 3, 40, 32, kRed);
}

TEST_F(FieldItemsPixelTest, ATrunkDrawsItsChestOverItsFourCellsAndItsLidUntilItOpens) {
    // The chest's picture covers the two cells and a margin; the lid its upper part.
    Picture("graph/m3/Trunk/Trunk.png", 276, 276, kChest);
    Picture("graph/m3/Trunk/TrunkCap.png", 276, 100, kLid);
    std::string rows = Line(0, Figures(0, 4, 0));
    for (int r = 1; r <= 3; ++r) {
        std::string cells = Figures(0, 0, r);
        // The trunk takes the square from (1, 1) to (2, 2). Each of its cells is marked, but the
        // parameters stand on the upper left one.
        if (r <= 2)
            cells += std::string("<Cell num=\"1\" Trunk=\"1\"") + (r == 1 ? " Param=\"Item=1 x=4 y=3\"" : "") +
                     "/><Cell num=\"2\" Trunk=\"1\"/>";
        else
            cells += Figures(1, 2, r);
        rows += Line(r, cells + Figures(3, 4, r));
    }
    ASSERT_NO_FATAL_FAILURE(Start(rows));
    CM3TrunkItem* trunk = m3_trunks::TrunkIn(board->GetCell(1, 1));
    ASSERT_NE(trunk, nullptr);
    ASSERT_EQ(trunk->state, CM3TrunkItem::kAwake) << "no plain coin keeps it waiting";
    EXPECT_GT(trunk->beamGlow, 0.0) << "awake, it glows";
    trunk->glowPulse = 0.0;  // the additive copies of its pulse left out of the colours
    gfxtest::Frame f = Draw();
    Expect(f, "the chest over its lower right cell", 2, 2, 40, 20, kChest);
    Expect(f, "the lid over its upper cells", 2, 1, 10, 20, kLid);
    Expect(f, "the figure below it", 1, 3, 32, 40, kRed);
    // Set by hand with no Update before the next Draw, so the lid alone differs and the same pixel
    // turns from lid to chest.
    trunk->lidAlpha = 0.0;  // an opened trunk's lid has faded out
    f = Draw();
    Expect(f, "the chest where the lid was", 2, 1, 10, 20, kChest);
}

}  // namespace
