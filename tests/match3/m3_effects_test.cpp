// The board's effects: descriptions found by name without error boxes for missing
// ones, the BlackFog effect of a cell and the explosion effects of a hit.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/effects/particle_system.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

// Fixture whose assets know four particle descriptions and one picture. All other effect files are
// absent, which the tests use to check that a missing description yields null or an empty slot.
class BoardEffects : public ::testing::Test {
protected:
    BoardEffects() {
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        for (const char* name : {"particles\\black_fog.psi", "particles\\bonus_explosion2-1.psi",
                                 "particles\\bonus_explosion2-2.psi", "particles\\bonus_explosion1-1.psi"})
            env.kiln.AddFile(name, EffectXml("ps", PsiAttributes()));
        // Descriptions are read here, so the files have to be registered first.
        board.ForTesting().assets.LoadGraphics();
    }
    BoardEnv env;
    CM3& board = env.NewBoard();
};

TEST_F(BoardEffects, DescriptionsAreFoundByNameAndMissingOnesStayQuiet) {
    EXPECT_NE(board.Assets().Particles("particles\\black_fog.psi"), nullptr);
    EXPECT_EQ(board.Assets().Particles("particles\\item_fog1.psi"), nullptr);
    EXPECT_EQ(board.Assets().Beam("particles\\star_appears.psb"), nullptr);
    const auto& names = board.Assets().EffectNames();
    // The list holds the names the board asks for, including those whose file was not found.
    EXPECT_NE(std::find(names.begin(), names.end(), "particles\\level_complete_salut3.psi"), names.end());
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << env.Boxes().front();
}

TEST_F(BoardEffects, BlackFogCellsGetTheirEffectAtTheCentre) {
    BuildBoard(board, {"a a"});
    CM3Cell* cell = board.GetCell(1, 0);
    cell->desc.BlackFog = 1;
    board.CreateCellParticles(1, 0);
    ASSERT_NE(cell->blackFogParticles, nullptr);
    // Half of a 64-pixel cell is added to its corner to reach the centre.
    EXPECT_FLOAT_EQ(cell->blackFogParticles->X(), float(cell->x + 32));
    EXPECT_FLOAT_EQ(cell->blackFogParticles->Y(), float(cell->y + 32));
    // The opacity moves toward its target: down at 4 per second, up at 1.
    cell->fogTarget = 0.0f;
    // From an opacity of 1, a tenth of a second at 4 per second takes off 0.4 and leaves 0.6.
    CM3Cell::UpdateParticleAlpha(cell, 0.1);
    EXPECT_NEAR(cell->fogAlpha, 0.6f, 1e-5);
    cell->fogTarget = 1.0f;
    // Rising is slower: the same tenth of a second adds 0.1, from 0.6 to 0.7.
    CM3Cell::UpdateParticleAlpha(cell, 0.1);
    EXPECT_NEAR(cell->fogAlpha, 0.7f, 1e-5);
    cell->fogTarget = 0.72f;
    // The target is 0.02 away, so it is taken directly; a full step of 0.1 would overshoot to 0.8.
    CM3Cell::UpdateParticleAlpha(cell, 0.1);
    EXPECT_FLOAT_EQ(cell->fogAlpha, 0.72f) << "within 0.05 it takes the target";
}

TEST_F(BoardEffects, HitsStartExplosionEffectsUnlessQuiet) {
    BuildBoard(board, {"a a a"});
    CM3Cell* neighbour = board.GetCell(1, 0);
    CM3Cell::Hit(neighbour, 0, 0, false);
    ASSERT_NE(neighbour->explosionEffects[0], nullptr);
    ASSERT_NE(neighbour->explosionEffects[1], nullptr);
    CParticleSystem* first = neighbour->explosionEffects[0].get();
    neighbour->age = 1.0;
    CM3Cell::Hit(neighbour, 2, 0, false);
    // Comparing the pointers shows that the second hit did not replace the running system with a
    // new one.
    EXPECT_EQ(neighbour->explosionEffects[0].get(), first) << "a running effect is kept";
    CM3Cell* quiet = board.GetCell(2, 0);
    CM3Cell::Hit(quiet, 0, 0, true);
    EXPECT_EQ(quiet->explosionEffects[0], nullptr);
    // Being quiet affects the effects alone; the cell still explodes.
    EXPECT_TRUE(quiet->explosion);
    // A hit on the source itself uses the source's effects; the missing second
    // description leaves its slot empty.
    CM3Cell* source = board.GetCell(0, 0);
    CM3Cell::Hit(source, 0, 0, false);
    EXPECT_NE(source->explosionEffects[0], nullptr);
    EXPECT_EQ(source->explosionEffects[1], nullptr);
}

}  // namespace

namespace {

TEST_F(BoardEffects, AnAppearingItemShowsItsSparkleOnceAndFreesIt) {
    Attributes beam = PsbAttributes();
    // A short life lets the beam end well within the loop below, which covers at most three
    // seconds.
    beam["Lifetime"] = "0.2";
    env.kiln.AddFile("particles\\star_appears.psb", EffectXml("ps", beam));
    // Loaded again because the fixture's constructor read the descriptions before this file was
    // added.
    board.ForTesting().assets.LoadGraphics();
    ASSERT_NE(board.Assets().Beam("particles\\star_appears.psb"), nullptr);
    BuildBoard(board, {"a"});
    CM3Item* item = board.GetCell(0, 0)->item.get();
    item->appearing = true;
    // The first update of an appearing item creates the sparkle; later updates advance it and free
    // it.
    item->Update(0.01);
    ASSERT_NE(item->sparkle, nullptr);
    for (int i = 0; i < 300 && item->sparkle; ++i) item->Update(0.01);
    EXPECT_FALSE(item->appearing);
    EXPECT_EQ(item->sparkle, nullptr) << "freed once it has stopped";
}

}  // namespace
