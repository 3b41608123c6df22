// Cell-level bomb buttons drawn through the real GL device, headless, by CM3::Render:
// groups 1 and 2 draw their tile under the cell's figure and their button over it at
// half size; group 3, the ice bomb, draws its centre and the snow on each neighbour
// that exists, and no tile or button.
#include <gtest/gtest.h>

#include <string>

#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;
constexpr uint32_t kSnowTop = 0xFF800000u, kSnowLeft = 0xFF008000u, kSnowRight = 0xFF000080u,
                   kSnowBottom = 0xFF808000u, kFigure = 0xFF606060u;

using CellButtonsPixelTest = m3test::BoardPixelFixture;

TEST_F(CellButtonsPixelTest, EachGroupDrawsItsTileItsButtonOrItsIceAndSnow) {
    // Figures small enough to leave the cells' corners in sight, in a checkerboard of
    // two colours that makes no match.
    Picture("graph/m3/fig_red.png", 8, 8, kFigure);
    Picture("graph/m3/fig_blue.png", 8, 8, kFigure);
    Picture("graph/m3/Button1.png", 64, 64, kRed);         // the tile, at full size
    Picture("graph/m3/Button2.png", 64, 64, kGreen);
    Picture("graph/m3/BombButton1.png", 64, 64, kYellow);  // the button, at half size
    Picture("graph/m3/BombButton2.png", 64, 64, kBlue);
    Picture("graph/m3/IceBomb/IceBombCenter.png", 64, 64, kWhite);
    Picture("graph/m3/IceBomb/SnowTop.png", 64, 64, kSnowTop);
    Picture("graph/m3/IceBomb/SnowLeft.png", 64, 64, kSnowLeft);
    Picture("graph/m3/IceBomb/SnowRight.png", 64, 64, kSnowRight);
    Picture("graph/m3/IceBomb/SnowBottom.png", 64, 64, kSnowBottom);
    // Row 1: group 1 at column 0, group 2 at column 2, the ice bomb at column 4.
    std::string xml = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/>";
    for (int r = 0; r < 3; ++r) {
        xml += "<Line num=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 6; ++c) {
            const int group = r == 1 && c % 2 == 0 ? c / 2 + 1 : 0;
            xml += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + r) % 2) + "\"" +
                   (group ? " BombButton=\"" + std::to_string(group) + "\"" : std::string()) + "/>";
        }
        xml += "</Line>";
    }
    File("level/levels.xml", "<Levels><Level number=\"7\"/></Levels>");
    File("level/007.xml", xml + "</Level>");
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel());
    const gfxtest::Frame f = Draw();

    Expect(f, "group 1's tile", 0, 1, 48, 48, kRed);
    Expect(f, "group 1's button over its tile", 0, 1, 8, 8, kYellow);
    Expect(f, "group 2's tile", 2, 1, 48, 48, kGreen);
    Expect(f, "group 2's button over its tile", 2, 1, 8, 8, kBlue);
    Expect(f, "the figure over both", 2, 1, 32, 32, kFigure);
    Expect(f, "the ice bomb's centre", 4, 1, 8, 8, kWhite);
    Expect(f, "no tile under the ice bomb", 4, 1, 48, 48, kBlack);
    Expect(f, "snow above", 4, 0, 8, 8, kSnowTop);
    Expect(f, "snow on the left", 3, 1, 8, 8, kSnowLeft);
    Expect(f, "snow on the right", 5, 1, 8, 8, kSnowRight);
    Expect(f, "snow below", 4, 2, 8, 8, kSnowBottom);
    Expect(f, "a cell without a button", 1, 1, 8, 8, kBlack);
}

}  // namespace
