// The item hint tasks: which coin halves, drops and keys are offered a gesture, the
// profile's counts, a task done and removed, and a task whose item is deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/bonus_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/key_item.h"
#include "match3/m3_hint_manager.h"
#include "tests/match3/m3_test_env.h"

namespace {

using m3test::BuildBoard;
using m3test::PutCoin;

// The constructor resolves the hint targets at once, because OnMove leaves a task's count alone
// until they are resolved. ItemFixture supplies env and board; g_profileManager holds the counts
// that outlive a board, so the tests set those themselves.
class ItemTaskTest : public m3test::ItemFixture {
protected:
    ItemTaskTest() {
        env.SetLevelList({1});
        board.Hints().ResolveTargets();
    }
    CM3HintManager& Hints() { return board.Hints(); }
    // A board of the test's own, its (no) targets resolved.
    void Build(const std::vector<std::string>& rows) {
        // A newly built board needs its targets resolved again before moves can count. A test that
        // wants the unresolved state calls Hints().Reset() after this.
        BuildBoard(board, rows);
        board.Hints().ResolveTargets();
    }
    CProfile& Profile() { return *g_profileManager->Active(); }
    // The tasks' update (the first part of the manager's frame).
    void UpdateTasks() { Hints().Update(1.0 / 60); }
};

TEST_F(ItemTaskTest, CoinHalvesTwoApartWithASwappableCellBetweenGetOneTaskARow) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // The pair holds columns, and both halves are put in row 0: {2, 0} places the left half in
        // column 2 and the right half in column 0.
        std::vector<std::pair<int, int>> halves;  // left half at first, right half at second (row 0 / row 1)
        int halfHintCount;
        bool hintsOff;
        // The rows of the items that should hold a task, in task order; an empty list means that
        // nothing may be offered.
        std::vector<int> taskRows;
    };
    const std::vector<Case> cases = {
        {"two apart", {"a a a a", "b b b b"}, {{0, 2}}, 0, false, {0}},
        {"taught already", {"a a a a", "b b b b"}, {{0, 2}}, 1, false, {}},
        {"hints off", {"a a a a", "b b b b"}, {{0, 2}}, 0, true, {}},
        {"a wall between", {"a|a a a", "b b b b"}, {{0, 2}}, 0, false, {}},
        {"next to each other", {"a a a a", "b b b b"}, {{0, 1}}, 0, false, {}},
        {"three apart", {"a a a a", "b b b b"}, {{0, 3}}, 0, false, {}},
        {"the right half on the left", {"a a a a", "b b b b"}, {{2, 0}}, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole task list is compared below, so each case needs a board that carries no task
        // over from the case before.
        Build(c.rows);
        Profile().HalfHintCount = c.halfHintCount;
        g_profileManager->SetHintsEnabled(!c.hintsOff);
        for (const auto& [l, r] : c.halves) {
            PutCoin(board, l, 0, M3Coin_LeftHalf);
            PutCoin(board, r, 0, M3Coin_RightHalf);
        }
        Hints().OfferCoinTask();
        Hints().OfferCoinTask();  // asked again: the same half gets no second task
        std::vector<int> rows;
        for (const CM3ItemTask& t : Hints().Tasks()) {
            EXPECT_TRUE(t.coin);
            // The item is read through the task's own pointer, which is good here because the coin
            // still lies in its cell.
            rows.push_back(t.item->row);
            // The task keeps its position as a whole number, so the item's x is cut down to an int
            // before the two are compared.
            EXPECT_EQ(t.screenX, int(t.item->x));
            EXPECT_EQ(t.visibility, 1.0);
        }
        EXPECT_EQ(rows, c.taskRows);
        // The switch sits in the shared profile manager, not in the board, so it is put back
        // before the next case.
        g_profileManager->SetHintsEnabled(true);
    }
}

TEST_F(ItemTaskTest, ADoneCoinTaskCountsOnceAndGoesAtTheNextUpdate) {
    Build({"a a a a"});
    // Both pointers are only borrowed. The coins stay on the board for the whole test, since
    // nothing here joins or removes them.
    CM3CoinItem* left = PutCoin(board, 0, 0, M3Coin_LeftHalf);
    CM3CoinItem* right = PutCoin(board, 2, 0, M3Coin_RightHalf);
    Hints().OfferCoinTask();
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    // Sliding halves only mark their tasks done; a join counts the hint.
    Hints().MarkCoinTasksDone(*right, *left);
    EXPECT_EQ(Profile().HalfHintCount, 0);
    // Marking a task done leaves it in the list; the next update takes it out.
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
    // The profile's count is still 0, so the same pair can be offered again. This second task is
    // the one that the join completes.
    Hints().OfferCoinTask();
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    UpdateTasks();
    EXPECT_NE(Hints().Tasks()[0].gesture, nullptr) << "the gestures are made at the first update";
    Hints().OnCoinTaskDone(*left, *right);
    EXPECT_EQ(Profile().HalfHintCount, 1);
    // The count has already gone up to 1, but the task itself still waits for this update to be
    // removed.
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
    Hints().OfferCoinTask();
    EXPECT_TRUE(Hints().Tasks().empty()) << "taught once per profile";
}

TEST_F(ItemTaskTest, ADropIsOfferedWhenItCanReallyBeSwappedDownAndCountsAtTheOffer) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // The drop lies in row 0 and a swap down takes it to row 1, so the coin that matters is
        // the one in row 2, directly below its new place.
        int below;  // coin type two rows below the drop (0: a figure)
        bool task;
    };
    const std::vector<Case> cases = {
        {"above a mould", {"a", "b", "c"}, M3Coin_Shape, true},
        {"above a plain coin", {"a", "b", "c"}, M3Coin_Plain, false},
        {"a wall under the drop", {"a", "-_", "b", "c"}, M3Coin_Shape, false},
        {"nothing two rows below", {"a", "b", "c"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.rows);
        // An offer raises this count and the profile outlives the board. Without the reset the
        // first case would leave 1 behind, and the later cases would get no task for the wrong
        // reason.
        Profile().KapljaHintCount = 0;
        CM3Cell* cell = board.GetCell(0, 0);
        auto drop = std::make_unique<CM3KapljaItem>(board);
        drop->PlaceIn(*cell);
        // The reference is taken before the move, which leaves drop null. The object itself stays
        // where it is, so d remains good while the cell holds the item.
        const CM3Item& d = *drop;
        cell->item = std::move(drop);
        if (c.below) PutCoin(board, 0, 2, c.below);
        Hints().OfferKapljaTask(d);
        // An assertion rather than an expectation, since the lines below read Tasks()[0].
        ASSERT_EQ(Hints().Tasks().size(), c.task ? 1u : 0u);
        EXPECT_EQ(Profile().KapljaHintCount, c.task ? 1 : 0);
        if (!c.task) continue;
        EXPECT_TRUE(Hints().Tasks()[0].vertical);
        Hints().MarkKapljaTaskDone(d);
        UpdateTasks();
        EXPECT_TRUE(Hints().Tasks().empty());
        // Nothing on the board has changed since the first offer; only the count, now 1, stands in
        // the way.
        Hints().OfferKapljaTask(d);
        EXPECT_TRUE(Hints().Tasks().empty()) << "the count went up at the offer";
    }
}

TEST_F(ItemTaskTest, AKeyPointsTowardsItsLockAndCountsWhenItOpensIt) {
    struct Case {
        // Both are columns in row 0. A lock two cells to the right (0 and 2) sets keyRight, two to
        // the left (3 and 1) sets keyLeft, and three cells apart (0 and 3) gives no task.
        int key, lock;
        bool right, left;
    };
    for (const Case& c : std::vector<Case>{{0, 2, true, false}, {3, 1, false, true}, {0, 3, false, false}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " lock " << c.lock);
        Build({"a a a a"});
        // A case with a task ends with the count at 1, so it goes back to 0 before the next offer.
        Profile().KeyHintCount = 0;
        CM3Cell* cell = board.GetCell(c.key, 0);
        auto key = std::make_unique<CM3KeyItem>(board);
        key->PlaceIn(*cell);
        const CM3Item& k = *key;
        cell->item = std::move(key);
        PutCoin(board, c.lock, 0, M3Coin_Locked);
        Hints().OfferKeyTask(k);
        ASSERT_EQ(Hints().Tasks().size(), c.right || c.left ? 1u : 0u);
        if (Hints().Tasks().empty()) continue;
        EXPECT_EQ(Hints().Tasks()[0].keyRight, c.right);
        EXPECT_EQ(Hints().Tasks()[0].keyLeft, c.left);
        // This call both counts the hint and marks the task done. A key therefore counts when it
        // is used, while a drop counts as soon as it is offered.
        Hints().OnKeyTaskDone(k);
        EXPECT_EQ(Profile().KeyHintCount, 1);
        UpdateTasks();
        EXPECT_TRUE(Hints().Tasks().empty());
    }
}

TEST_F(ItemTaskTest, NoOfferWhileABubbleOrTheHelpIsOpen) {
    Build({"a a a a"});
    PutCoin(board, 0, 0, M3Coin_LeftHalf);
    PutCoin(board, 2, 0, M3Coin_RightHalf);
    // The halves lie two apart, as in the case that gets a task, so the open bubble is the only
    // thing that can hold the offer back.
    board.OpenTutorialHint("Hints\\none.xml", 0);
    Hints().OfferCoinTask();
    EXPECT_TRUE(Hints().Tasks().empty());
    // Dropping the pointer closes the bubble. The same offer on the same board then goes through.
    board.ForTesting().screen.tutorialHint.reset();
    Hints().OfferCoinTask();
    EXPECT_EQ(Hints().Tasks().size(), 1u);
}

TEST_F(ItemTaskTest, ATaskGoesWithItsItemWhateverDeletesIt) {
    Build({"a a a a"});
    PutCoin(board, 0, 0, M3Coin_LeftHalf);
    PutCoin(board, 2, 0, M3Coin_RightHalf);
    Hints().OfferCoinTask();
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    board.RemoveCell(0, 0);  // a cell deleted with its item, no Destroy on the way
    // Deleting the item does not shrink the list. The task stays, done and with a null item, until
    // the next update, so code that walks the tasks has to expect a null item in between.
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    EXPECT_TRUE(Hints().Tasks()[0].done);
    EXPECT_EQ(Hints().Tasks()[0].item, nullptr);
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
}

// A task made hidden, waiting for a number of moves and a delay, shows once both have
// run out.
TEST_F(ItemTaskTest, MovesCountATaskDownAndShowItWhenItsCountAndDelayHaveRunOut) {
    struct Case {
        const char* name;
        int count;
        double delay;
        bool hintsOff, resolved;
        int moves;
        // With a count of 3 one move leaves 2; with a count of 1 three moves leave 0, not -2.
        int countAfter;
        // Showing needs both count and delay used up. Count 1 with delay 0.5 is still hidden after
        // its move and shows once the delay ends; count 2 with the same delay has 1 left and stays
        // hidden.
        bool shownAfterMoves, shownAfterDelay;
    };
    const std::vector<Case> cases = {
        {"a move at a time", 3, 0.0, false, true, 1, 2, false, false},
        {"shown when the count runs out", 2, 0.0, false, true, 2, 0, true, true},
        {"the count stops at zero", 1, 0.0, false, true, 3, 0, true, true},
        {"a delay still running shows it when it ends", 1, 0.5, false, true, 1, 0, false, true},
        {"a delay ended does not show a task still counting", 2, 0.5, false, true, 1, 1, false, false},
        {"a task without a count is left alone", 0, 0.0, false, true, 2, 0, false, false},
        {"hints off: moves do not count", 2, 0.0, true, true, 2, 2, false, false},
        {"before the targets are resolved", 1, 0.0, false, false, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({"a a a a"});
        // Reset undoes the resolving that Build has just done. It runs before the task is added,
        // so the task under test is not touched by it.
        if (!c.resolved) Hints().Reset();
        g_profileManager->SetHintsEnabled(!c.hintsOff);
        CM3ItemTask& task = Hints().TasksForTesting().emplace_back();
        task.moveCounter = c.count;
        task.delay = c.delay;
        task.visibility = 0.0;
        for (int i = 0; i < c.moves; ++i) Hints().OnMove();
        // The reference is read again after Update. That works because the task is not done, so
        // the update has no cause to remove it.
        const CM3ItemTask& t = Hints().Tasks().at(0);
        EXPECT_EQ(t.moveCounter, c.countAfter);
        EXPECT_EQ(t.visibility, c.shownAfterMoves ? 1.0 : 0.0);
        // Longer than the longest delay in the table, 0.5, so a single update is enough to end it.
        Hints().Update(0.6);  // the delay runs out
        EXPECT_EQ(t.visibility, c.shownAfterDelay ? 1.0 : 0.0);
        g_profileManager->SetHintsEnabled(true);
    }
}

// Only a swap the board makes is a move for the tasks: not one it refuses, not a
// trial, not a star bonus's last allowed move (which uses no move up).
TEST_F(ItemTaskTest, OnlyAnAcceptedSwapThatUsesAMoveCountsForTheTasks) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool star;       // a star bonus in (0, 0)
        // Turned into moves made against a limit of 10 below: 3 left means 7 made, 1 left means 9
        // made.
        int movesLeft;   // moves left of a moves limit (0: no limit)
        bool onlyTried;  // TrySwap instead of DoSwap
        bool counted;
    };
    const std::vector<Case> cases = {
        {"an accepted swap", {"a b a a", "c d e f"}, false, 0, false, true},
        {"a refused swap", {"a b c", "d e f"}, false, 0, false, false},
        {"a swap only tried", {"a b a a", "c d e f"}, false, 0, true, false},
        {"a star's last allowed move", {"a b c", "d e f"}, true, 1, false, false},
        {"a star's move before the last", {"a b c", "d e f"}, true, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.rows);
        // The rows use the figures a to f, six colours, so the palette count is set to match.
        board.ForTesting().level.file.paletteCount = 6;
        if (c.star) {
            CM3Cell* cell = board.GetCell(0, 0);
            auto star = std::make_unique<CM3BonusItem>(board);
            star->SetType(CM3BonusItem::kStar);
            star->PlaceIn(*cell);
            cell->item = std::move(star);
        }
        if (c.movesLeft) {
            board.ForTesting().level.movesMode = true;
            board.ForTesting().level.file.movesLimit = 10;
            board.ForTesting().turn.movesMade = 10 - c.movesLeft;
        }
        const int movesBefore = board.Turn().movesMade;
        // With a count of 1 and no delay, a single counted move brings the count to 0 and shows
        // the task, so one swap is enough to tell the cases apart.
        CM3ItemTask& task = Hints().TasksForTesting().emplace_back();
        task.moveCounter = 1;
        task.visibility = 0.0;
        // Swapping the first two cells of "a b a a" gives "b a a a", a match, so the trial
        // succeeds; even so, neither the moves made nor the task's count may change.
        if (c.onlyTried) EXPECT_TRUE(board.TrySwap(0, 0, 1, 0));
        else board.DoSwap(0, 0, 1, 0);
        EXPECT_EQ(board.Turn().movesMade, movesBefore + (c.counted ? 1 : 0));
        EXPECT_EQ(Hints().Tasks().at(0).moveCounter, c.counted ? 0 : 1);
        EXPECT_EQ(Hints().Tasks().at(0).visibility, c.counted ? 1.0 : 0.0);
    }
}

TEST_F(ItemTaskTest, TheGestureShowsTheButtonHeldByItsFrame) {
    struct Case {
        bool keyRight;
        int frame;
        bool pressed;
    };
    // The frames lie on both sides of each change: 20 and 21, then 78 and 79. The button is down
    // from frame 21 to 78, and a task with keyRight set shows the reverse.
    for (const Case& c : std::vector<Case>{{false, 0, false}, {false, 20, false}, {false, 21, true}, {false, 78, true},
                                           {false, 79, false}, {true, 0, true}, {true, 21, false}, {true, 78, false},
                                           {true, 80, true}}) {
        CM3ItemTask t;
        t.keyRight = c.keyRight;
        EXPECT_EQ(t.DrawsPressed(c.frame), c.pressed) << "key right " << c.keyRight << " frame " << c.frame;
    }
}

}  // namespace
