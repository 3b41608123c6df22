// Fog: a match beside a fogged cell clears it (not across a wall, not over a
// creature or a blocked cell), a hit is taken by the fog, the cover goes 0.3 s
// after the clearing began while the cloud drifts up the same at any frame rate,
// and the Fog attribute covers a cell beside its item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/effects/particle_system.h"
#include "match3/items/fog_cover.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/items/blocker_fixture.h"
#include "tests/match3/items/item_level_fixture.h"

namespace {

// Drives fog through single cells and, at the end, through a level file. The fixture registers the
// picture and three particle files and then loads graphics, so that Fogged can put a cover and a
// cloud on a cell of the small board. A neighbouring match or a direct hit only sets coverHit; the
// cell's own Update calls then run the clearing, lift the cover and move the cloud. StepCell
// supplies those updates, so nothing changes between a request and the next step. FogLevelTest
// builds the same state from the Fog attribute instead.
class FogTest : public m3test::BlockerFixture {
protected:
    FogTest() {
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        // Clouds whose puffs live half a second.
        Attributes cloud = PsiAttributes();
        // Equal minimum and maximum give each puff the same life, which lets a test know when a
        // cloud has to be gone.
        cloud["ParticleLifeMin"] = cloud["ParticleLifeMax"] = "0.5";
        for (const char* name : {"particles\\item_fog1.psi", "particles\\item_fog2.psi", "particles\\item_fog3.psi"})
            env.kiln.AddFile(name, EffectXml("ps", cloud));
        // The load comes after the files are added, since it is what reads them.
        board.ForTesting().assets.LoadGraphics();
    }
    CM3Cell* Fogged(int column, int row) {
        CM3Cell* cell = board.GetCell(column, row);
        m3_fog::CreateFog(board, *cell);
        return cell;
    }
    void StepCell(CM3Cell* cell, double seconds, double dt) {
        // The step count is fixed before the loop and rounded, so a quotient such as 0.4 / 0.01
        // landing just under 40 still gives 40 steps instead of 39.
        for (int i = 0, n = int(seconds / dt + 0.5); i < n; ++i) cell->Update(dt);
    }
};

// The fogged cell is (1, 1) in each case and the mask holds one matched cell, so the outcome
// depends on that cell's side, the walls and the two flags. The corner case, (0, 0), shows that
// diagonal neighbours do not count.
TEST_F(FogTest, AMatchBesideAFoggedCellClearsItUnlessAWallACreatureOrABlockKeepsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int mc, mr;  // the matched cell
        bool creature, blocked;
        bool cleared;
    } cases[] = {
        {"a match below", {"a b a", "b c b", "a b a"}, 1, 2, false, false, true},
        {"a match above", {"a b a", "b c b", "a b a"}, 1, 0, false, false, true},
        {"a match on the right", {"a b a", "b c b", "a b a"}, 2, 1, false, false, true},
        {"a match on the left", {"a b a", "b c b", "a b a"}, 0, 1, false, false, true},
        {"a match on a corner", {"a b a", "b c b", "a b a"}, 0, 0, false, false, false},
        {"a match below a bottom wall", {"a b a", "b c b", "-  _  ", "a b a"}, 1, 2, false, false, false},
        {"a match behind the left neighbour's wall", {"a b a", "b|c b", "a b a"}, 0, 1, false, false, false},
        {"a creature in the fogged cell", {"a b a", "b c b", "a b a"}, 1, 2, true, false, false},
        {"a cell blocked by a toggle button", {"a b a", "b c b", "a b a"}, 1, 2, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.rows);
        CM3Cell* cell = Fogged(1, 1);
        // Both flags are set after the fog exists and before the match is reported, so it is the
        // clearing that has to refuse, not the creation.
        cell->creature.present = k.creature;
        cell->blocked = k.blocked;
        m3_fog::ClearFogNextToMatch(board, Mask({{k.mc, k.mr}}), false);
        // The request shows at once, while the cover itself needs updates. The 0.4 s that follow
        // are longer than the 0.3 s a cover lasts, so a cover still standing afterwards was never
        // asked to go.
        EXPECT_EQ(cell->coverHit, k.cleared);
        StepCell(cell, 0.4, 0.01);
        EXPECT_EQ(cell->cover, !k.cleared);
        EXPECT_TRUE(cell->fog) << "the flag stays";
    }
}

// The steps straddle the 0.3 s limit: 0.25 s after the request the cover stands, and another 0.1 s
// makes 0.35 s, when it must be gone.
TEST_F(FogTest, TheCoverGoesThreeTenthsOfASecondAfterTheClearingBeganWhileTheCloudFades) {
    Build({"a b a", "b c b"});
    CM3Cell* cell = Fogged(1, 1);
    ASSERT_NE(cell->fogParticles, nullptr);
    StepCell(cell, 1.0, 0.01);
    EXPECT_TRUE(cell->cover) << "fog stays until asked to clear";
    EXPECT_EQ(cell->fogDriftOffset, 0.0) << "and does not drift";
    // Two matches beside it in one pass ask once: the clearing starts once.
    m3_fog::ClearFogNextToMatch(board, Mask({{1, 0}, {0, 1}}), false);
    StepCell(cell, 0.25, 0.01);
    EXPECT_TRUE(cell->cover);
    // Kept to tell a running clearing from a restarted one: a restart by the second match would
    // lose the time counted so far and miss clearing + 0.1.
    const double clearing = cell->fogClearTime;
    m3_fog::ClearFogNextToMatch(board, Mask({{1, 0}}), false);
    StepCell(cell, 0.1, 0.01);
    EXPECT_FALSE(cell->cover);
    EXPECT_NEAR(cell->fogClearTime, clearing + 0.1, 1e-9) << "a later match does not start it again";
    EXPECT_GT(cell->fogDriftOffset, 0.0);
    // Y grows downwards, so a value below the cell's y + 32 means the cloud has risen.
    EXPECT_LT(cell->fogParticles->Y(), float(cell->y + 32)) << "the cloud drifts upward";
    StepCell(cell, 2.0, 0.01);
    EXPECT_EQ(cell->fogParticles, nullptr) << "once its particles have died out the cloud is gone";
}

TEST_F(FogTest, AHitOnAFoggedCellIsTakenByTheFogAndClearsIt) {
    Build({"a b a"});
    CM3Cell* cell = Fogged(1, 0);
    // A direct hit sets the same coverHit flag as a match beside the cell, so both end in the same
    // clearing.
    CM3Cell::Hit(cell, 0, 0, true);
    EXPECT_FALSE(cell->item->dying) << "the figure under the fog is not hit";
    EXPECT_TRUE(cell->coverHit);
    StepCell(cell, 0.5, 0.01);
    EXPECT_FALSE(cell->cover);
}

TEST_F(FogTest, TheCloudDriftsTheSameAtThirtyAndSixtyFramesASecond) {
    Build({"a b"});
    CM3Cell* slow = Fogged(0, 0);
    CM3Cell* fast = Fogged(1, 0);
    // One common speed leaves the frame rate as the only difference between the two clouds.
    fast->fogDriftSpeed = slow->fogDriftSpeed = 3.5;
    StepCell(slow, 1.0, 1.0 / 30);
    StepCell(fast, 1.0, 1.0 / 60);
    slow->coverHit = fast->coverHit = true;
    // Each pass covers 1/30 s for both cells, one long step against two short ones, so they are
    // compared at equal times. Twelve passes make 0.4 s.
    for (int frame = 0; frame < 12; ++frame) {
        slow->Update(1.0 / 30);
        fast->Update(1.0 / 60);
        fast->Update(1.0 / 60);
        ASSERT_NE(fast->fogParticles, nullptr);
        EXPECT_NEAR(slow->fogDriftOffset, fast->fogDriftOffset, 0.05 * fast->fogDriftOffset + 0.2)
            << "after " << (frame + 1) / 30.0 << " s";
    }
    // 0.4 s of a drift speed of 3.5 move the cloud by about 3.5 / 2 * 0.4² * 60 pixels.
    EXPECT_NEAR(fast->fogDriftOffset, 3.5 / 2 * 0.4 * 0.4 * 60, 1.5);
}

using FogLevelTest = m3test::ItemLevelTest;

// The line becomes row 4 of the level, which is why the cells are read at (0, 4), (1, 4) and (2,
// 4). The third has no Fog and serves as the control.
TEST_F(FogLevelTest, TheFogAttributeCoversACellBesideItsItem) {
    CM3& board = Start("<Cell num=\"0\" AnyItem=\"1\" Fog=\"1\"/><Cell num=\"1\" Coin=\"1\" Fog=\"1\"/>"
                       "<Cell num=\"2\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    const CM3Cell* figure = board.GetCell(0, 4);
    EXPECT_TRUE(figure->fog && figure->cover);
    EXPECT_EQ(CM3Cell::GetItemKind(figure), M3Kind_Standart);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 4)), M3Kind_Coin);
    EXPECT_TRUE(board.GetCell(1, 4)->cover);
    EXPECT_FALSE(board.GetCell(2, 4)->cover);
    EXPECT_FALSE(board.IsCellUsable(figure)) << "a fogged figure is not matched";
    EXPECT_FALSE(board.CanSwap(0, 4, 0, 3)) << "nor swapped";
    EXPECT_TRUE(env.Boxes().empty());
}

}  // namespace
