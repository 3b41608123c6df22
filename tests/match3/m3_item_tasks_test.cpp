// The item hint tasks: which coin halves, drops and keys are offered a gesture, the
// profile's counts, a task done and removed, and a task whose item is deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/key_item.h"
#include "match3/m3_hint_manager.h"
#include "tests/match3/m3_test_env.h"

namespace {

using m3test::BuildBoard;
using m3test::PutCoin;

class ItemTaskTest : public m3test::ItemFixture {
protected:
    ItemTaskTest() {
        env.SetLevelList({1});
        board.Hints().ResolveTargets();
    }
    CM3HintManager& Hints() { return board.Hints(); }
    // A board of the test's own, its (no) targets resolved.
    void Build(const std::vector<std::string>& rows) {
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
        std::vector<std::pair<int, int>> halves;  // left half at first, right half at second (row 0 / row 1)
        int halfHintCount;
        bool hintsOff;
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
            rows.push_back(t.item->row);
            EXPECT_EQ(t.screenX, int(t.item->x));
            EXPECT_EQ(t.visibility, 1.0);
        }
        EXPECT_EQ(rows, c.taskRows);
        g_profileManager->SetHintsEnabled(true);
    }
}

TEST_F(ItemTaskTest, ADoneCoinTaskCountsOnceAndGoesAtTheNextUpdate) {
    Build({"a a a a"});
    CM3CoinItem* left = PutCoin(board, 0, 0, M3Coin_LeftHalf);
    CM3CoinItem* right = PutCoin(board, 2, 0, M3Coin_RightHalf);
    Hints().OfferCoinTask();
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    // Sliding halves only mark their tasks done; a join counts the hint.
    Hints().MarkCoinTasksDone(*right, *left);
    EXPECT_EQ(Profile().HalfHintCount, 0);
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
    Hints().OfferCoinTask();
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    UpdateTasks();
    EXPECT_NE(Hints().Tasks()[0].gesture, nullptr) << "the gestures are made at the first update";
    Hints().OnCoinTaskDone(*left, *right);
    EXPECT_EQ(Profile().HalfHintCount, 1);
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
    Hints().OfferCoinTask();
    EXPECT_TRUE(Hints().Tasks().empty()) << "taught once per profile";
}

TEST_F(ItemTaskTest, ADropIsOfferedWhenItCanReallyBeSwappedDownAndCountsAtTheOffer) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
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
        Profile().KapljaHintCount = 0;
        CM3Cell* cell = board.GetCell(0, 0);
        auto drop = std::make_unique<CM3KapljaItem>(board);
        drop->PlaceIn(*cell);
        const CM3Item& d = *drop;
        cell->item = std::move(drop);
        if (c.below) PutCoin(board, 0, 2, c.below);
        Hints().OfferKapljaTask(d);
        ASSERT_EQ(Hints().Tasks().size(), c.task ? 1u : 0u);
        EXPECT_EQ(Profile().KapljaHintCount, c.task ? 1 : 0);
        if (!c.task) continue;
        EXPECT_TRUE(Hints().Tasks()[0].vertical);
        Hints().MarkKapljaTaskDone(d);
        UpdateTasks();
        EXPECT_TRUE(Hints().Tasks().empty());
        Hints().OfferKapljaTask(d);
        EXPECT_TRUE(Hints().Tasks().empty()) << "the count went up at the offer";
    }
}

TEST_F(ItemTaskTest, AKeyPointsTowardsItsLockAndCountsWhenItOpensIt) {
    struct Case {
        int key, lock;
        bool right, left;
    };
    for (const Case& c : std::vector<Case>{{0, 2, true, false}, {3, 1, false, true}, {0, 3, false, false}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " lock " << c.lock);
        Build({"a a a a"});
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
    board.OpenTutorialHint("Hints\\none.xml", 0);
    Hints().OfferCoinTask();
    EXPECT_TRUE(Hints().Tasks().empty());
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
    ASSERT_EQ(Hints().Tasks().size(), 1u);
    EXPECT_TRUE(Hints().Tasks()[0].done);
    EXPECT_EQ(Hints().Tasks()[0].item, nullptr);
    UpdateTasks();
    EXPECT_TRUE(Hints().Tasks().empty());
}

TEST_F(ItemTaskTest, TheGestureShowsTheButtonHeldByItsFrame) {
    struct Case {
        bool keyRight;
        int frame;
        bool pressed;
    };
    for (const Case& c : std::vector<Case>{{false, 0, false}, {false, 20, false}, {false, 21, true}, {false, 78, true},
                                           {false, 79, false}, {true, 0, true}, {true, 21, false}, {true, 78, false},
                                           {true, 80, true}}) {
        CM3ItemTask t;
        t.keyRight = c.keyRight;
        EXPECT_EQ(t.DrawsPressed(c.frame), c.pressed) << "key right " << c.keyRight << " frame " << c.frame;
    }
}

}  // namespace
