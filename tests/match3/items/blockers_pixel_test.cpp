// The blockers drawn through the real GL device, headless, by CM3::Render: a box
// with the shield on its top, a stone whose picture steps with its damage, a leaf, an
// iron box, a locked stump with its lock and an open one showing the figure it
// wants and its count, and the pieces of a shard effect.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "match3/items/stone_item.h"
#include "match3/items/stump_item.h"
#include "match3/m3_shard_effect.h"
#include "tests/framework/font_file_writer.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;
constexpr uint32_t kBox = 0xFF805020u, kStone0 = 0xFF00C000u, kStone1 = 0xFF00C0C0u, kLeaf = 0xFF40FF40u;
constexpr uint32_t kIron = 0xFFFF00FFu, kStump = 0xFF606060u, kPiece = 0xFFFF8000u;
// The stump's count font: each digit a block of its own colour.
constexpr uint32_t kDigit0 = 0xFF00FF80u, kDigit3 = 0xFF8080FFu;

class BlockersPixelTest : public m3test::BoardPixelFixture {
protected:
    void Level() {
        Picture("graph/m3/fig_red.png", 128, 128, kRed);
        Picture("graph/m3/fig_blue.png", 128, 128, kBlue);
        Picture("graph/m3/fig_spec_BARREL_01.png", 128, 128, kBox);
        Picture("graph/m3/shield/hub.png", 8, 8, kWhite);
        Picture("graph/m3/shield/top.png", 40, 40, kYellow);
        for (int look = 1; look <= 3; ++look) {
            const std::string row = "graph/m3/Stone/stone" + std::to_string(look) + "_";
            Picture(row + "1.png", 128, 128, kStone0);
            Picture(row + "2.png", 128, 128, kStone1);
            Picture(row + "3.png", 128, 128, kStone1);
            Picture("graph/m3/FIG_spec_TREE_BLOCK_0" + std::to_string(look) + ".png", 128, 128, kLeaf);
        }
        Picture("graph/m3/MovingObject.png", 128, 128, kIron);
        Picture("graph/m3/stump/stump_bottom.png", 256, 256, kStump);
        // The glass and the top drawn over the stump only at its corner.
        Picture("graph/m3/stump/stump_glass.png", 8, 8, kWhite);
        Picture("graph/m3/stump/stump_top.png", 8, 8, kWhite);
        Picture("graph/m3/FIG_spec_COIN_LOCK.png", 40, 40, kYellow);
        Picture("graph/m3/item_eff/chain/1.png", 16, 16, kPiece);
        std::filesystem::create_directories(folder / "fonts");
        const std::vector<fonttest::GlyphRect> digits = {{'0', 0, 0, 12, 20, kDigit0}, {'3', 16, 0, 12, 20, kDigit3}};
        File("fonts/t.fnt", fonttest::GlyphTable(digits));
        File("fonts/t.tga", fonttest::GlyphTexture(digits, 32, 32));
        File("fonts/fonts.xml", "<font name=\"FONT_text\" tex=\"t.tga\" fnt=\"t.fnt\" marginw=\"0\"/>");
        g_resourceManager->LoadFonts();
        File("level/levels.xml", "<Levels><Level number=\"6\"/></Levels>");
        auto cells = [](int from, int to, int row) {
            std::string s;
            for (int c = from; c <= to; ++c)
                s += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + row) % 2) + "\"/>";
            return s;
        };
        File("level/006.xml",
             "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/><Line num=\"0\">" + cells(0, 7, 0) +
                 "</Line><Line num=\"1\"><Cell num=\"0\" Box=\"2\"/><Cell num=\"1\" Stone=\"2\"/>"
                 "<Cell num=\"2\" Bricks=\"1\"/><Cell num=\"3\" MovingObject=\"1\"/>"
                 "<Cell num=\"4\" Stump=\"2\" NeededItem=\"1\" Count=\"3\"/><Cell num=\"5\" Stump=\"1\"/>"
                 "<Cell num=\"6\" Stump=\"2\" NeededItem=\"2\" Count=\"3\" NeededCompleteStumpX=\"4\" "
                 "NeededCompleteStumpY=\"1\"/><Cell num=\"7\" Stump=\"1\"/></Line><Line num=\"2\">" +
                 cells(0, 3, 2) + "<Cell num=\"4\" Stump=\"1\"/><Cell num=\"5\" Stump=\"1\"/>"
                 "<Cell num=\"6\" Stump=\"1\"/><Cell num=\"7\" Stump=\"1\"/></Line></Level>");
        StartFirstLevel();
    }
};

TEST_F(BlockersPixelTest, EachBlockerDrawsItsPicturesOnItsCell) {
    ASSERT_NO_FATAL_FAILURE(Level());
    const gfxtest::Frame f = Draw();
    Expect(f, "the box", 0, 1, 10, 50, kBox);
    Expect(f, "the shield's top over it", 0, 1, 27, 32, kYellow);
    Expect(f, "the undamaged stone", 1, 1, 32, 32, kStone0);
    Expect(f, "the leaf", 2, 1, 32, 32, kLeaf);
    Expect(f, "the iron box", 3, 1, 32, 32, kIron);
    Expect(f, "the open stump's wanted figure", 4, 1, 30 + 32, 18 + 32, kRed);
    Expect(f, "the stump over its four cells", 5, 2, 50, 50, kStump);
    Expect(f, "the locked stump's lock", 6, 1, 19 + 10, 2, kYellow);
    Expect(f, "no wanted figure while locked", 6, 1, 30 + 32, 18 + 32, kStump);
}

// The open stump shows the figures it still wants, and "0" once its count has gone
// below zero.
TEST_F(BlockersPixelTest, TheStumpShowsItsCountAndZeroForANegativeOne) {
    ASSERT_NO_FATAL_FAILURE(Level());
    auto* stump = dynamic_cast<CM3StumpItem*>(board->GetCell(4, 1)->item.get());
    ASSERT_NE(stump, nullptr);
    ASSERT_NE(board->Assets().textFont, nullptr);
    struct Case {
        int count;
        uint32_t digit;
    } cases[] = {{3, kDigit3}, {0, kDigit0}, {-2, kDigit0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "count " << k.count);
        stump->count = k.count;
        const gfxtest::Frame f = Draw();
        // One digit, centred on the count's place of the stump.
        Expect(f, "the digit", 4, 1, 61, 67, k.digit);
        Expect(f, "no second digit beside it", 4, 1, 61 + 10, 67, kRed);
    }
}

TEST_F(BlockersPixelTest, AStoneStepsToItsNextDamageAndShardsDrawTheirPieces) {
    ASSERT_NO_FATAL_FAILURE(Level());
    CM3MatchMask mask{};
    mask[size_t(CellIndex(1, 0))] = 1;
    board->RunPass(EM3Pass::Stones, mask);
    for (int i = 0; i < 20; ++i) board->Update(0.01);  // the hit flash runs out
    double x, y;
    board->CellToScreen(7, 0, &x, &y);
    board->StartShards(x, y, {{board->Assets().Picture("graph\\m3\\item_eff\\chain\\1.png"), 20, 20}});
    const gfxtest::Frame f = Draw();
    Expect(f, "the chipped stone", 1, 1, 32, 32, kStone1);
    Expect(f, "a piece near where it started", 7, 0, 22, 22, kPiece);
}

}  // namespace
