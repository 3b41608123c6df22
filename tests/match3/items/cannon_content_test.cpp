// The sample cannon level of the built content: four cannons facing the four ways,
// each with its fuse and something in its line to hit. The searching player wins it
// by firing cannons (one of its boxes only a ball reaches), and once their lines are
// clear the cannons go.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "match3/items/cannon_item.h"
#include "tests/match3/m3_content_env.h"

namespace {

constexpr int kCannonLevelFile = 12;

class CannonContent : public m3play::ContentBoardTest {};

std::vector<CM3CannonItem*> Breeches(const CM3& board) {
    std::vector<CM3CannonItem*> out;
    for (const CM3Cell* cell : board.Cells())
        if (CM3CannonItem* cannon = m3_cannons::CannonIn(cell); cannon && cannon->IsBreech()) out.push_back(cannon);
    return out;
}

TEST_F(CannonContent, TheCannonLevelIsWonByFiringItsCannonsWhichThenGo) {
    StartProfiles();
    const int ordinal = OrdinalOfFile(kCannonLevelFile);
    ASSERT_NE(ordinal, 0) << "level 12 is in the built list";
    Seed(7);
    CM3& b = StartLevel(ordinal);
    ASSERT_TRUE(b.Level().loaded) << Boxes();
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    const std::vector<CM3CannonItem*> start = Breeches(b);
    ASSERT_EQ(start.size(), 4u);
    std::set<int> directions;
    for (const CM3CannonItem* cannon : start) {
        SCOPED_TRACE(testing::Message() << "cannon at " << cannon->column << "," << cannon->row);
        directions.insert(cannon->direction);
        EXPECT_TRUE(cannon->HasFuse());
        EXPECT_TRUE(b.GetCell(cannon->fuseColumn, cannon->fuseRow)->cannonMark);
        int c = 0, r = 0;
        EXPECT_TRUE(cannon->FindTarget(&c, &r)) << "something in its line";
    }
    EXPECT_EQ(directions.size(), 4u) << "the four ways";

    // The player's moves, one at a time, noting the cannons that fire.
    std::set<std::pair<int, int>> fired;
    m3play::SearchingPlayer player(12);
    int moves = 0;
    for (; moves < 150 && !m3play::LevelOver(b); ++moves) {
        if (m3play::SettleForMove(b) != m3play::Settle::Ready) break;
        m3play::Move m;
        ASSERT_TRUE(player.Choose(b, &m));
        m3play::Perform(b, m, m3play::Input::Swap);
        for (int f = 0; f < 60 * 5; ++f) {
            for (const CM3CannonItem* cannon : Breeches(b))
                if (cannon->firing) fired.insert({cannon->column, cannon->row});
            m3play::Step(b);
            if (m3play::ReadyForMove(b) || m3play::LevelOver(b)) break;
        }
    }
    ASSERT_TRUE(m3play::LevelOver(b)) << "not decided in " << moves << " moves";
    ASSERT_TRUE(m3play::WaitForOutcome(b));
    EXPECT_TRUE(b.Outcome().won);
    EXPECT_FALSE(fired.empty()) << "no cannon fired";
    EXPECT_TRUE(Breeches(b).empty()) << "the boxes gone, every cannon has gone";
}

}  // namespace
