// Stumps: matched figures of the wanted colour fly in while fewer than the count were
// sent (the rest take their death flight), each arrival counts down, and at 0 the
// stump and its three cells go, once; a linked stump stays locked, taking nothing,
// until the stump it names has gone.
#include <gtest/gtest.h>

#include "match3/items/standart_item.h"
#include "match3/items/stump_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

class StumpTest : public m3test::BlockerLevelFixture {
protected:
    // A stump at columns 0-1 of rows 1-2 wanting two red figures, and three red
    // figures beside it; with linked, a second stump at columns 5-6 linked to it.
    CM3& StartStumps(bool linked = false) {
        std::string row1 =
            "<Cell num=\"0\" Stump=\"2\" NeededItem=\"1\" Count=\"2\"/><Cell num=\"1\" Stump=\"1\"/>"
            "<Cell num=\"2\" Item=\"1\"/><Cell num=\"3\" Item=\"1\"/><Cell num=\"4\" Item=\"1\"/>";
        std::string row2 = "<Cell num=\"0\" Stump=\"1\"/><Cell num=\"1\" Stump=\"1\"/>";
        if (linked) {
            row1 += "<Cell num=\"5\" Stump=\"2\" NeededItem=\"1\" Count=\"1\" NeededCompleteStumpX=\"0\" "
                    "NeededCompleteStumpY=\"1\"/><Cell num=\"6\" Stump=\"1\"/>";
            row2 += "<Cell num=\"5\" Stump=\"1\"/><Cell num=\"6\" Stump=\"1\"/>";
        }
        CM3& board = Start({row1, row2});
        EXPECT_TRUE(env.Boxes().empty()) << Told();
        board.ForTesting().screen.levelStartState = 0;
        board.ForTesting().turn.fallPause = 0;
        return board;
    }
    int StumpsLeft() const {
        int n = 0;
        for (const CM3Cell* cell : board_->Cells()) n += CM3Cell::GetItemKind(cell) == M3Kind_Stump;
        for (const auto& item : board_->Effects().dyingItems) n += item->kind == M3Kind_Stump;
        return n;
    }
};

TEST_F(StumpTest, FiguresFlyInUntilTheCountIsSentAndTheStumpGoesOnceWithItsCells) {
    CM3& board = StartStumps();
    CM3StumpItem* stump = At<CM3StumpItem>(0);
    ASSERT_NE(stump, nullptr);
    stump->Update(0.01);
    ASSERT_TRUE(stump->open) << "a stump without a link is open";
    auto* red = static_cast<CM3StandartItem*>(board.GetCell(2, 1)->item.get());
    EXPECT_TRUE(m3_stumps::IsStumpWaitingForColour(board, *red));

    CM3Item::DestroyFrom(board.GetCell(2, 1)->item);
    CM3Item::DestroyFrom(board.GetCell(3, 1)->item);
    EXPECT_EQ(stump->flights.size(), 2u);
    EXPECT_TRUE(board.Effects().dyingItems.empty()) << "a figure handed to a stump takes no death flight";
    // Two were sent: the third takes its death flight.
    CM3Item::DestroyFrom(board.GetCell(4, 1)->item);
    EXPECT_EQ(stump->flights.size(), 2u);
    EXPECT_EQ(board.Effects().dyingItems.size(), 1u);

    bool landed = false;
    for (int i = 0; i < 600 && !landed; ++i) {
        m3test::TurnFrame(board, 1.0 / 60);
        landed = stump->dying;
    }
    ASSERT_TRUE(landed) << "the flights end";
    EXPECT_EQ(stump->count, 0);
    for (auto [c, r] : {std::pair{1, 1}, {0, 2}, {1, 2}}) EXPECT_TRUE(At<CM3StumpItem>(c, r)->dying) << c << "," << r;
    m3test::RunFrames(board, 3.0);
    EXPECT_EQ(StumpsLeft(), 0) << "the stump and its cells are gone, their death fade over";
}

TEST_F(StumpTest, ALinkedStumpTakesNothingUntilTheStumpItNamesHasGone) {
    CM3& board = StartStumps(true);
    CM3StumpItem* first = At<CM3StumpItem>(0);
    CM3StumpItem* second = At<CM3StumpItem>(5);
    ASSERT_TRUE(first && second);
    m3test::TurnFrame(board, 0.01);
    EXPECT_FALSE(second->open);
    EXPECT_EQ(second->lockFade, 1.0);
    EXPECT_EQ(m3_stumps::StumpWaitingFor(board, 0), first);
    first->count = 1;
    first->initialCount = first->sent;  // the first stump takes no more
    EXPECT_EQ(m3_stumps::StumpWaitingFor(board, 0), nullptr) << "the locked one does not wait";

    board.GetCell(0, 1)->item.reset();
    second->Update(0.25);
    EXPECT_TRUE(second->open);
    EXPECT_NEAR(second->lockFade, 0.5, 1e-9);
    second->Update(0.3);
    EXPECT_EQ(second->lockFade, 0.0);
    EXPECT_EQ(m3_stumps::StumpWaitingFor(board, 0), second);
}

TEST_F(StumpTest, StumpsNeverFallAndAHitLeavesThemWhole) {
    CM3& board = StartStumps();
    board.GetCell(0, 0)->item.reset();
    EXPECT_FALSE(board.CanFallFrom(0, 1, 0));
    CM3Cell::Hit(board.GetCell(0, 1), -1, -1, true);
    EXPECT_FALSE(At<CM3StumpItem>(0)->dying);
}

}  // namespace
