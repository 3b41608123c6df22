// The bonuses drawn through the real GL device, headless, by CM3::Render: each type's
// picture on its cell (none for type 7), a rocket half-way along its arc, the star's
// bolt to the figure it strikes, and a blast's cells gone from the board.
#include <gtest/gtest.h>

#include <string>

#include "framework/effects/spline_path_mover.h"
#include "match3/items/bonus_item.h"
#include "match3/m3_records.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_pixel_fixture.h"
#include "tests/support/fuzz.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kRed, m3test::kWhite;
constexpr uint32_t kDynamite = 0xFFC00000u, kRocket = 0xFF00C000u, kStar = 0xFFFFFF00u, kBox = 0xFF8040C0u;
constexpr uint32_t kDice = 0xFFE0E0E0u, kStatic = 0xFF0000C0u, kRecoverable = 0xFFC000C0u;

// The pictures of the bonuses that the board draws at a cell's size or less.
const char* const kCellSizedPictures[] = {
    "graph/m3/Bonus/powerup_dynamite.png",    "graph/m3/Bonus/powerup_rocket.png",
    "graph/m3/Bonus/powerup_dyna_box.png",    "graph/m3/Bonus/FIG_bonus_DICE.png",
    "graph/m3/Bonus/powerup_staticbomb.png", "graph/m3/Bonus/powerup_recoverable.png",
};

class BonusPixelTest : public m3test::BoardPixelFixture {
protected:
    // With samplePictures the bonuses drawn at a cell's size have the pictures of the
    // built sample content.
    void Level(bool samplePictures = false) {
        Picture("graph/m3/fig_red.png", 128, 128, kRed);
        Picture("graph/m3/fig_blue.png", 128, 128, kBlue);
        Picture("graph/m3/Bonus/powerup_dynamite.png", 128, 128, kDynamite);
        Picture("graph/m3/Bonus/powerup_rocket.png", 128, 128, kRocket);
        Picture("graph/m3/Bonus/powerup_star.png", 128, 128, kStar);
        Picture("graph/m3/Bonus/powerup_dyna_box.png", 128, 128, kBox);
        Picture("graph/m3/Bonus/FIG_bonus_DICE.png", 64, 64, kDice);
        Picture("graph/m3/Bonus/powerup_staticbomb.png", 128, 128, kStatic);
        Picture("graph/m3/Bonus/powerup_recoverable.png", 128, 128, kRecoverable);
        if (samplePictures)
            for (const char* name : kCellSizedPictures) File(name, testsupport::SampleFile(name).bytes);
        Picture("particles/dot.png", 16, 16, kWhite);
        File("particles/red.lfx", EffectXml("lightningFX", LfxAttributes()));
        File("level/levels.xml", "<Levels><Level number=\"7\"/></Levels>");
        auto figures = [](int row) {
            std::string s;
            for (int c = 0; c <= 8; ++c)
                s += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + row) % 2) + "\"/>";
            return s;
        };
        // Row 1: the eight bonuses, then a tile under a blue figure between two red
        // ones, so that the board starts without a match and no bomb goes off.
        std::string bonuses;
        for (int type = 1; type <= 8; ++type)
            bonuses += "<Cell num=\"" + std::to_string(type - 1) + "\" Bonus=\"" + std::to_string(type) + "\"/>";
        File("level/007.xml", "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/><Line num=\"0\">" +
                                  figures(0) + "</Line><Line num=\"1\">" + bonuses +
                                  "<Cell num=\"8\" Item=\"2\" Tiles=\"1\"/></Line><Line num=\"2\">" + figures(2) +
                                  "</Line></Level>");
        StartFirstLevel();
    }
    // Only the lightning layer of one cell.
    gfxtest::Frame DrawLightnings(int c, int r) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        board->RenderCell(board->GetCell(c, r), 37);
        engine->Gfx_EndScene();
        return Grab();
    }
    CM3BonusItem* BonusAt(int c, int r) const { return m3_bonuses::BonusIn(board->GetCell(c, r)); }
};

TEST_F(BonusPixelTest, EachBonusDrawsItsPictureOnItsCell) {
    ASSERT_NO_FATAL_FAILURE(Level());
    const gfxtest::Frame f = Draw();
    Expect(f, "the dynamite", 0, 1, 32, 32, kDynamite);
    Expect(f, "the rocket", 1, 1, 32, 32, kRocket);
    Expect(f, "the star, raised up and left", 2, 1, 10, 10, kStar);
    Expect(f, "the dynamite box", 3, 1, 32, 32, kBox);
    Expect(f, "the dice", 4, 1, 32, 32, kDice);
    Expect(f, "the static bomb", 5, 1, 32, 32, kStatic);
    Expect(f, "type 7 has no picture", 6, 1, 32, 32, kBlack);
    Expect(f, "the recoverable bomb", 7, 1, 32, 32, kRecoverable);
}

TEST_F(BonusPixelTest, ARocketFliesAlongItsArcAndTheStarStrikesWithItsBolt) {
    ASSERT_NO_FATAL_FAILURE(Level());
    // A rocket from the dynamite's cell to the last cell of row 2, half-way there.
    m3_bonuses::Launch(*board, *BonusAt(0, 1), 8, 2, CM3BonusItem::kRocket);
    CM3FlyingObject& flight = *board->Effects().flyingObjects.back();
    while (!flight.path->finished && flight.path->distance < flight.path->length / 2)
        board->UpdateFlyingObject(&flight, 0.005);
    ASSERT_FALSE(flight.path->finished);
    // The star strikes the figures of colour 1 (blue); the tile that no colour removes
    // keeps the level going.
    CM3BonusItem* star = BonusAt(2, 1);
    star->chosenColour = 1;
    ASSERT_TRUE(star->Activate(false, false));
    ASSERT_FALSE(star->targets.empty());
    star->Update(0.01);
    ASSERT_EQ(star->nextTarget, 1);
    const auto [tc, tr] = star->targets[0];
    const gfxtest::Frame f = Draw();
    const uint32_t mid = f.At(int(flight.path->x), int(flight.path->y));
    EXPECT_TRUE(gfxtest::Near(mid, kRocket)) << "the rocket at " << flight.path->x << "," << flight.path->y << ": "
                                             << gfxtest::Hex(mid);
    // Half-way from the star's centre to its target's centre lies the bolt, drawn
    // with the star's cell on the lightning layer.
    const gfxtest::Frame bolts = DrawLightnings(2, 1);
    double sx, sy, tx, ty;
    board->CellToScreen(2, 1, &sx, &sy);
    board->CellToScreen(tc, tr, &tx, &ty);
    const uint32_t bolt = bolts.At(int((sx + tx) / 2 + 32), int((sy + ty) / 2 + 32));
    EXPECT_EQ(gfxtest::Channel(bolt, 16), 255) << "the bolt towards " << tc << "," << tr << ": " << gfxtest::Hex(bolt);
    EXPECT_TRUE(gfxtest::Near(bolts.At(int(sx) + 32, int(sy) + 32 + 40), kBlack)) << "nothing else on the layer";
}

// The sample content's pictures of the bonuses drawn at a cell's size stay on their
// cells: the figures above and below them show whole (away from the star, which is
// drawn larger than its cell and reaches 19 pixels into its neighbours).
TEST_F(BonusPixelTest, TheSamplePicturesOfBonusesStayOnTheirCells) {
    ASSERT_NO_FATAL_FAILURE(Level(true));
    const gfxtest::Frame f = Draw();
    const struct {
        int column;
        const char* what;
    } bonuses[] = {{0, "the dynamite"},   {1, "the rocket"},      {3, "the dynamite box"},
                   {4, "the dice"},       {5, "the static bomb"}, {7, "the recoverable bomb"}};
    for (const auto& b : bonuses) {
        EXPECT_FALSE(gfxtest::Near(At(f, b.column, 1, 32, 32), kBlack)) << b.what << " is drawn";
        for (int row : {0, 2}) {
            const uint32_t figure = At(f, b.column, row, 32, 32);
            ASSERT_TRUE(gfxtest::Near(figure, kRed) || gfxtest::Near(figure, kBlue)) << gfxtest::Hex(figure);
            int covered = 0;
            for (int dy = 0; dy < 64; ++dy)
                for (int dx = 20; dx < 44; ++dx) covered += gfxtest::Near(At(f, b.column, row, dx, dy), figure) ? 0 : 1;
            EXPECT_EQ(covered, 0) << b.what << ": pixels of the figure " << (row ? "below" : "above") << " covered";
        }
    }
}

}  // namespace
