// Cannons drawn through the real GL device, headless, by CM3::Render: the cannon's
// picture lies over its breech and its muzzle, turned so that its barrel points the
// cannon's way, for the four ways; a ball in flight is drawn on its way between the
// muzzle and the cell it flies to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "match3/items/cannon_item.h"
#include "platform/gfx/image.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

namespace fs = std::filesystem;
using m3test::kBlack, m3test::kGreen, m3test::kRed, m3test::kWhite;
constexpr uint32_t kFigure = 0xFF606060u;

class CannonPixelTest : public m3test::BoardPixelFixture {
protected:
    // Eight by eight cells of small figures with four cannons: firing right from
    // (1,0) to (2,0), left from (6,0) to (5,0), down from (0,3) to (0,4) and up from
    // (7,4) to (7,3); boxes (drawn as nothing) at (4,0) in the first two's lines, at
    // (0,6) and at (7,1).
    void Level() {
        // Small figures in a checkerboard of two colours that makes no match.
        Picture("graph/m3/fig_red.png", 8, 8, kFigure);
        Picture("graph/m3/fig_blue.png", 8, 8, kFigure);
        // The barrel's half (the muzzle, on the left) red, the breech's half green.
        std::vector<uint32_t> cannon(256 * 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) cannon[size_t(y * 256 + x)] = x < 128 ? kRed : kGreen;
        fs::create_directories(folder / "graph" / "m3");
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / "graph/m3/Cannon.png").string(), cannon.data(), 256, 128));
        Picture("graph/m3/Ball.png", 64, 64, kWhite);
        auto cell = [](int r, int c) -> std::string {
            const struct {
                int c, r, value;
            } cannons[] = {{1, 0, 2}, {2, 0, 1}, {6, 0, 2}, {5, 0, 1}, {0, 3, 2}, {0, 4, 1}, {7, 4, 2}, {7, 3, 1}};
            for (const auto& k : cannons)
                if (k.c == c && k.r == r) return "Cannon=\"" + std::to_string(k.value) + "\"";
            // Something in every line, so that no cannon goes.
            if ((c == 4 && r == 0) || (c == 0 && r == 6) || (c == 7 && r == 1)) return "Box=\"5\"";
            return "Item=\"" + std::to_string(1 + (c + r) % 2) + "\"";
        };
        std::string xml = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/>";
        for (int r = 0; r < 8; ++r) {
            xml += "<Line num=\"" + std::to_string(r) + "\">";
            for (int c = 0; c < 8; ++c) xml += "<Cell num=\"" + std::to_string(c) + "\" " + cell(r, c) + "/>";
            xml += "</Line>";
        }
        File("level/levels.xml", "<Levels><Level number=\"8\"/></Levels>");
        File("level/008.xml", xml + "</Level>");
        StartFirstLevel();
    }
};

TEST_F(CannonPixelTest, TheCannonLiesOverItsTwoCellsItsBarrelPointingItsWay) {
    ASSERT_NO_FATAL_FAILURE(Level());
    const gfxtest::Frame f = Draw();
    const struct {
        const char* way;
        int mc, mr, bc, br;  // muzzle, breech
    } ways[] = {{"right", 2, 0, 1, 0}, {"left", 5, 0, 6, 0}, {"down", 0, 4, 0, 3}, {"up", 7, 3, 7, 4}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        for (auto [dx, dy] : {std::pair{12, 12}, std::pair{52, 52}}) {
            Expect(f, "the barrel on the muzzle", w.mc, w.mr, dx, dy, kRed);
            Expect(f, "the breech", w.bc, w.br, dx, dy, kGreen);
        }
    }
    Expect(f, "nothing on the fuse's figure cell but the figure", 0, 0, 12, 12, kBlack);
}

TEST_F(CannonPixelTest, ABallInFlightIsDrawnOnItsWayToTheCellItHits) {
    ASSERT_NO_FATAL_FAILURE(Level());
    CM3CannonItem* cannon = m3_cannons::CannonIn(board->GetCell(1, 0));
    ASSERT_NE(cannon, nullptr);
    CM3MatchMask mask{};
    mask[size_t(CellIndex(0, 0))] = 1;
    m3_cannons::FireCannonsNextToMatch(*board, mask, false);
    ASSERT_TRUE(cannon->firing);
    ASSERT_EQ(cannon->aimColumn, 4);
    // Half of its 0.54 s: one cell on from the muzzle.
    for (int i = 0; i < 27; ++i) board->Update(0.01);
    ASSERT_TRUE(cannon->firing);
    const gfxtest::Frame f = Draw();
    Expect(f, "the ball halfway", 3, 0, 32, 32, kWhite);
    Expect(f, "not yet at the box", 4, 0, 32, 32, kBlack);
}

}  // namespace
