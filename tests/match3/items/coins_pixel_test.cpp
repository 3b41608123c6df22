// Coins, keys and drops drawn through the real GL device, headless, from a level file:
// each coin type shows its own picture on its cell (a cover over the coin's shine
// frame, the stoned coin at full size), the key and the drop sit on theirs, and a
// filled mould fades into a coin.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "match3/items/coin_item.h"
#include "tests/framework/scene_file_writer.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack;
constexpr uint32_t kGold = 0xFFE0B000u, kDust = 0xFF806040u, kLock = 0xFF4060A0u, kMould = 0xFF00A0A0u;
constexpr uint32_t kStoned = 0xFF707070u, kFrozen = 0xFFA0E0FFu, kLeft = 0xFFFF6000u, kRight = 0xFF00C060u;
constexpr uint32_t kBug = 0xFFC00060u, kKey = 0xFFFFFF80u, kWater = 0xFF2060FFu, kFigure = 0xFFC0C0C0u;

// The coin types of columns 0..8: the halves apart, so that they do not slide together.
constexpr int kTypeAt[9] = {1, 2, 3, 4, 5, 6, 7, 9, 8};

class CoinsPixelTest : public m3test::BoardPixelFixture {
protected:
    // Row 0: a coin of each type in columns 0..8, the key in 9, a figure in 10;
    // row 1 a drop at (1,1) over figures; the rest figures.
    void Level() {
        Picture("graph/m3/fig_red.png", 128, 128, kFigure);
        Picture("graph/m3/fig_blue.png", 128, 128, kFigure);
        for (int frame = 0; frame < 12; ++frame) {
            char name[40];
            std::snprintf(name, sizeof name, "graph/m3/Coin/%02d.png", frame);
            Picture(name, 128, 128, kGold);
        }
        Picture("graph/m3/FIG_spec_CoinDusty.png", 128, 128, kDust);
        Picture("graph/m3/FIG_spec_COIN_LOCK.png", 128, 128, kLock);
        Picture("graph/m3/FIG_spec_COINSHAPE.png", 128, 128, kMould);
        Picture("graph/m3/Coin/Stoned.png", 64, 64, kStoned);
        Picture("graph/m3/Coin/Frozen.png", 128, 128, kFrozen);
        Picture("graph/m3/Coin/Left.png", 128, 128, kLeft);
        Picture("graph/m3/Coin/Right.png", 128, 128, kRight);
        Picture("graph/m3/Coin/WithBug.png", 128, 128, kBug);
        Picture("graph/m3/FIG_spec_KEY_01.png", 128, 128, kKey);
        Picture("graph/scene_tex/waterdrop_texture.png", 8, 8, kWater);
        scenetest::SceneFile drop;
        drop.textures = {scenetest::SceneFile::Texture({1.0}, "waterdrop_texture.png")};
        drop.meshes[0].vertices = {{-20, 20, 0, 0xFFFFFFFF, 0, 0},
                                   {20, 20, 0, 0xFFFFFFFF, 1, 0},
                                   {20, -20, 0, 0xFFFFFFFF, 1, 1},
                                   {-20, -20, 0, 0xFFFFFFFF, 0, 1}};
        const std::vector<uint8_t> bytes = drop.Bytes();
        File("graph/m3/drop_idle.scn", std::string(bytes.begin(), bytes.end()));
        File("level/levels.xml", "<Levels><Level number=\"7\"/></Levels>");
        std::string row0, row1, row2;
        for (int c = 0; c < 11; ++c) {
            const std::string cell = "<Cell num=\"" + std::to_string(c) + "\" ";
            // Figures of two colours in turn make no run.
            auto figure = [c](int r) { return "Item=\"" + std::to_string(1 + (c + r) % 2) + "\"/>"; };
            row0 += cell + (c < 9 ? "Coin=\"" + std::to_string(kTypeAt[c]) + "\"/>" : c == 9 ? "Key=\"1\"/>" : figure(0));
            row1 += cell + (c == 1 ? "Kaplja=\"1\"/>" : figure(1));
            row2 += cell + figure(2);
        }
        File("level/007.xml", "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/><Line num=\"0\">" + row0 + "</Line><Line num=\"1\">" +
                                  row1 + "</Line><Line num=\"2\">" + row2 + "</Line></Level>");
        g_profileManager->LoadLevelList();
        board = std::make_unique<CM3>();
        board->Init(nullptr);
        board->InitLevel(1);
        ASSERT_TRUE(board->Level().loaded);
        for (int i = 0; i < 300; ++i) board->Update(0.01);  // the level start and the fade-ins end
    }
    uint32_t At(const gfxtest::Frame& f, int c, int r, int dx, int dy) const {
        double x, y;
        board->CellToScreen(c, r, &x, &y);
        return f.At(int(x) + dx, int(y) + dy);
    }
};

TEST_F(CoinsPixelTest, EachCoinTypeTheKeyAndTheDropDrawOnTheirCells) {
    ASSERT_NO_FATAL_FAILURE(Level());
    const gfxtest::Frame f = DrawItems();
    struct Case {
        const char* what;
        int c, r;
        uint32_t centre, corner;  // the corner pixel (3, 3) of the cell
    };
    const Case cases[] = {
        {"a plain coin's shine frame", 0, 0, kGold, kGold},
        {"the dust over a dusty coin", 1, 0, kDust, kDust},
        {"the lock over a locked coin", 2, 0, kLock, kLock},
        {"the empty mould", 3, 0, kMould, kMould},
        {"the stoned coin", 4, 0, kStoned, kStoned},
        {"the ice over a frozen coin", 5, 0, kFrozen, kFrozen},
        {"the left half", 6, 0, kLeft, kLeft},
        {"the creature's grip over a held coin", 7, 0, kBug, kBug},
        {"the right half", 8, 0, kRight, kRight},
        {"the key", 9, 0, kKey, kKey},
        {"a figure beside them", 10, 0, kFigure, kFigure},
        {"the drop", 1, 1, kWater, kBlack},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint32_t centre = At(f, k.c, k.r, 32, 32);
        EXPECT_TRUE(gfxtest::Near(centre, k.centre)) << gfxtest::Hex(centre);
        // Pictures made at twice the cell and drawn at half size cover their cell; the
        // stoned one, made at the cell's size, is drawn at full size; the drop is
        // drawn at its scene's size round the cell's centre.
        EXPECT_TRUE(gfxtest::Near(At(f, k.c, k.r, 3, 3), k.corner)) << gfxtest::Hex(At(f, k.c, k.r, 3, 3));
    }
}

// A drop has poured into the mould: over its second of conversion the mould fades out
// under the coin fading in, and then it is a plain coin.
TEST_F(CoinsPixelTest, AFilledMouldFadesIntoACoinOverOneSecond) {
    ASSERT_NO_FATAL_FAILURE(Level());
    CM3CoinItem* mould = m3_coins::AsCoin(board->GetCell(3, 0)->item.get());
    ASSERT_NE(mould, nullptr);
    mould->StartConversion();
    for (int i = 0; i < 25; ++i) board->Update(0.01);
    const uint32_t early = At(DrawItems(), 3, 0, 32, 32);
    EXPECT_FALSE(gfxtest::Near(early, kMould) || gfxtest::Near(early, kGold))
        << "a quarter of a second in, the coin shows through the mould: " << gfxtest::Hex(early);
    for (int i = 0; i < 85; ++i) board->Update(0.01);
    EXPECT_EQ(mould->type, M3Coin_Plain);
    const uint32_t after = At(DrawItems(), 3, 0, 32, 32);
    EXPECT_TRUE(gfxtest::Near(after, kGold)) << gfxtest::Hex(after);
}

}  // namespace
