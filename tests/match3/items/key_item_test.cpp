// Keys: the walks over a swap's match and the choice between them, the gate, walls
// and locks that are no target, the eased slide that opens a lock, waiting for an
// exploding row, the swap beside a lock and its trial, and the locks of a key that
// leaves the board on its way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match3/items/coin_item.h"
#include "match3/items/key_item.h"
#include "tests/match3/m3_test_env.h"

using m3test::BuildBoard;

namespace {

// Puts a key and locked coins in row 0 and checks when the key sets off, how far it goes and what
// it does to the lock. MatchRow prepares the state a match leaves, with dying figures, a swap mark
// and a mask, and ReactKeysToMatch turns it into a target column and locked cells. Updates then
// play the slide, which opens a lock or leaves the key at rest in its new cell. Other tests start
// a key without a match, by its own update beside a lock or by a swap.
class KeyTest : public m3test::ItemFixture {
protected:
    CM3CoinItem* PutCoin(int column, int row, int type) { return m3test::PutCoin(board, column, row, type); }
    CM3KeyItem* KeyAt(int column, int row) {
        // Gives null for a missing cell as well as for one without a key, so callers may probe any
        // column.
        const CM3Cell* cell = board.GetCell(column, row);
        return cell ? m3_keys::AsKey(cell->item.get()) : nullptr;
    }
    // The cells matched in row 0, their figures dying; the first carries the mark of
    // the player's swap unless bySwap is false.
    CM3MatchMask MatchRow(const std::vector<int>& columns, bool bySwap = true) {
        CM3MatchMask mask{};
        for (int c : columns) {
            mask[size_t(CellIndex(c, 0))] = 1;
            // Columns without an item are allowed in the mask, so an empty cell is skipped here.
            if (CM3Item* item = board.GetCell(c, 0)->item.get()) item->dying = true;
        }
        // The first listed column has to hold an item, because its pointer is used unchecked. With
        // bySwap false no figure gets the mark, which makes the match one of falling figures.
        if (bySwap && !columns.empty()) board.GetCell(columns[0], 0)->item->swapMatch = true;
        return mask;
    }
    void StepCells(double seconds, int columns) {
        // The small margin stops the summed 0.01 steps from running one step too many. Only rows 0
        // and 1 are updated, which is as high as these boards get.
        for (double t = 0; t < seconds - 1e-9; t += 0.01)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < columns; ++c)
                    if (CM3Cell* cell = board.GetCell(c, r)) cell->Update(0.01);
    }
};

// For each row the expected target follows from the cells the key can walk over. In "a a k b ."
// the key at 2 has two matched cells on its left and one on its right, so it goes to 0. In "a a a
// k b ." the left walk is three cells long, but the right one reaches the lock at 5 after a single
// matched cell, and the lock wins.
TEST_F(KeyTest, AKeyWalksOverItsSwapsMatchTowardsALockOrTheLongerWay) {
    struct Case {
        const char* name;
        const char* row;                 // 'k' the key
        std::vector<int> locks;          // locked coins in row 0
        std::vector<int> plainCoins;
        std::vector<int> matched;
        std::function<void(CM3&)> setUp;  // may be null
        bool bySwap, force;
        int target;  // -1: the key stays
    };
    const std::vector<Case> cases = {
        {"over the match to the lock", "k a a a .", {4}, {}, {1, 2, 3}, nullptr, true, false, 4},
        {"the longer walk without a lock", "a a k b .", {}, {}, {0, 1, 3}, nullptr, true, false, 0},
        {"a tie goes right when a coin lies right", "a a k b b c .", {}, {6}, {0, 1, 3, 4}, nullptr, true, false, 4},
        {"a tie goes left otherwise", "a a k b b c .", {}, {}, {0, 1, 3, 4}, nullptr, true, false, 0},
        {"a walk ending on a lock beats a longer one", "a a a k b .", {5}, {}, {0, 1, 2, 4}, nullptr, true, false,
         5},
        {"a wall ends the walk", "k a|a a .", {4}, {}, {1, 2, 3}, nullptr, true, false, 1},
        {"a match of falling figures moves no key", "k a a a .", {4}, {}, {1, 2, 3}, nullptr, false, false, -1},
        {"forced by a bursting bottle", "k a a a .", {4}, {}, {1, 2, 3}, nullptr, false, true, 4},
        {"a lock under fog is no target", "k a a a .", {4}, {}, {1, 2, 3},
         [](CM3& b) { b.GetCell(4, 0)->cover = true; }, true, false, 3},
        {"a figure that refused the key ends the walk", "k a a a .", {4}, {}, {1, 2, 3},
         [](CM3& b) { static_cast<CM3StandartItem*>(b.GetCell(2, 0)->item.get())->keyRefused = true; }, true, false,
         1},
        {"a toggle-blocked cell ends the walk", "k a a a .", {4}, {}, {1, 2, 3},
         [](CM3& b) { b.GetCell(3, 0)->blocked = true; }, true, false, 2},
    };
    for (const Case& k : cases) {
        BuildBoard(board, {k.row, "b c d b c d b"});
        // The coins go in after the build, on cells the row text leaves free with a dot.
        for (int c : k.locks) PutCoin(c, 0, M3Coin_Locked);
        for (int c : k.plainCoins) PutCoin(c, 0, M3Coin_Plain);
        if (k.setUp) k.setUp(board);
        // The key is searched for because its column differs between cases; each row has one.
        int keyColumn = -1;
        for (int c = 0; c < kBoardColumns; ++c)
            if (KeyAt(c, 0)) keyColumn = c;
        ASSERT_GE(keyColumn, 0) << k.name;
        // MatchRow runs first, as an argument, so the figures are already dying and marked when
        // the keys react.
        m3_keys::ReactKeysToMatch(board, MatchRow(k.matched, k.bySwap), k.force);
        const CM3KeyItem* key = KeyAt(keyColumn, 0);
        // The target column counts only while the key moves; a resting key reads as -1.
        EXPECT_EQ(key->moving ? key->targetColumn : -1, k.target) << k.name;
        // The lock covers the start, the target and all cells between. The smaller column comes
        // first because a key may walk left: from 2 to 0 the loop checks 0, 1 and 2.
        if (key->moving)
            for (int c = std::min(keyColumn, k.target); c <= std::max(keyColumn, k.target); ++c)
                EXPECT_TRUE(board.GetCell(c, 0)->locks[M3Lock_Key]) << k.name << " column " << c;
    }
}

// From column 0 to the lock at 3 is three cells, 0.9 s. The first 0.85 s stop just short of
// arrival and the next 0.1 s pass it.
TEST_F(KeyTest, TheKeySlidesThreeTenthsOfASecondACellAndOpensTheLock) {
    BuildBoard(board, {"k a a .", "b c d b"});
    CM3CoinItem* coin = PutCoin(3, 0, M3Coin_Locked);
    // Remembered because opening the lock gives the coin a new identity as well as a new type,
    // while the object stays the same.
    const int coinIdentity = coin->identity;
    m3_keys::ReactKeysToMatch(board, MatchRow({1, 2}), false);
    CM3KeyItem* key = KeyAt(0, 0);
    ASSERT_TRUE(key->moving);
    EXPECT_DOUBLE_EQ(key->travelDuration, 0.9);
    StepCells(0.85, 4);
    EXPECT_EQ(coin->type, M3Coin_Locked) << "still on its way";
    EXPECT_GT(key->x, board.GetCell(2, 0)->x) << "eased most of the way";
    EXPECT_LT(key->alpha, 1.0) << "fading near the lock";
    StepCells(0.1, 4);
    EXPECT_EQ(coin->type, M3Coin_Plain);
    EXPECT_NE(coin->identity, coinIdentity);
    EXPECT_EQ(board.GetCell(0, 0)->item, nullptr) << "the key is used up";
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(board.GetCell(c, 0)->locks[M3Lock_Key]) << c;
}

// The key crosses two matched cells from 2 to 0, which takes 0.6 s; 0.7 s are enough for it to
// arrive. With no lock there it is not used up.
TEST_F(KeyTest, AKeyThatStopsShortRestsInItsNewCell) {
    BuildBoard(board, {"a a k b .", "b c d b c"});
    m3_keys::ReactKeysToMatch(board, MatchRow({0, 1}), false);
    StepCells(0.7, 5);
    EXPECT_TRUE(KeyAt(0, 0));
    EXPECT_FALSE(KeyAt(0, 0)->moving);
    EXPECT_EQ(board.GetCell(2, 0)->item, nullptr);
}

TEST_F(KeyTest, ARestingKeyGoesToTheLockBesideItUnlessAWallIsBetween) {
    struct Case {
        const char* row;
        bool moves;
    } cases[] = {{"k .", true}, {"k|.", false}};
    for (const Case& k : cases) {
        BuildBoard(board, {k.row});
        PutCoin(1, 0, M3Coin_Locked);
        // A single update with no match reported: a resting key looks for a lock beside it on its
        // own.
        KeyAt(0, 0)->Update(0.01);
        EXPECT_EQ(KeyAt(0, 0)->moving, k.moves) << k.row;
    }
}

TEST_F(KeyTest, AKeyWaitsWhileACellOfItsRowIsStillExploding) {
    BuildBoard(board, {"k . . #", "b c d b"});
    // The row text leaves a hole at column 3; adding the cell gives the row an empty place to
    // explode, away from the key's path.
    board.AddCell(3, 0);
    CM3CoinItem* coin = PutCoin(1, 0, M3Coin_Locked);
    CM3KeyItem* key = KeyAt(0, 0);
    CM3Cell* exploding = board.GetCell(3, 0);
    exploding->locks[M3Lock_Bonus] = true;
    // Only the key is stepped in this test, so this time does not run down by itself and the wait
    // lasts until it is set to zero.
    exploding->explosionTime = 0.5;
    key->Update(0.01);
    ASSERT_TRUE(key->moving);
    // Longer than the 0.3 s the trip needs. A travel time still at zero shows that the clock is
    // held, not merely that the key is late.
    Step(key, 0.4, 0.01);
    EXPECT_DOUBLE_EQ(key->travelTime, 0.0) << "waits for the explosion";
    exploding->explosionTime = 0.0;
    // The bonus lock is still set here, so it is the explosion time that held the key back.
    Step(key, 0.35, 0.01);
    EXPECT_EQ(coin->type, M3Coin_Plain);
}

// All figures have different letters, so no swap can make a match and both answers rest on the key
// alone. The swap would put the key at column 1, next to the lock at 2.
TEST_F(KeyTest, ASwapThatPutsAKeyBesideALockIsAcceptedWithoutAMatch) {
    struct Case {
        const char* name;
        const char* row;  // the key at 0 swaps with the figure at 1; the lock at 2
        std::function<void(CM3&)> setUp;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"beside the lock", "k a .", nullptr, true},
        {"a wall between", "k a|.", nullptr, false},
        {"the lock toggle-blocked", "k a .", [](CM3& b) { b.GetCell(2, 0)->blocked = true; }, false},
        {"the lock iced", "k a .", [](CM3& b) { b.GetCell(2, 0)->iced = true; }, false},
    };
    for (const Case& k : cases) {
        BuildBoard(board, {k.row, "b c d"});
        PutCoin(2, 0, M3Coin_Locked);
        // Applied after the coin is placed, so the changes meet a finished lock.
        if (k.setUp) k.setUp(board);
        EXPECT_EQ(board.TrySwap(0, 0, 1, 0), k.accepted) << k.name;
        EXPECT_EQ(board.CountPossibleMoves() > 0, k.accepted) << k.name << ": the stuck check asks the same";
    }
}

TEST_F(KeyTest, AnAcceptedSwapBesideALockSendsTheKeyAndOtherwiseTheFigureRefusesIt) {
    BuildBoard(board, {"k a . b", "b c d c"});
    PutCoin(2, 0, M3Coin_Locked);
    board.DoSwap(0, 0, 1, 0);
    // Time for the swap to end and the key to set off, but less than the 0.3 s its one-cell trip
    // takes, so it is still found in column 1.
    StepCells(0.2, 4);
    CM3KeyItem* key = KeyAt(1, 0);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->moving);
    EXPECT_EQ(key->targetColumn, 2);

    BuildBoard(board, {"k a b", "b c d"});
    // There is no lock on this board, so the call fails to open one and leaves its mark on the
    // figure. That mark is what ends a walk in the table of matches above.
    m3_keys::KeyOpensLock(board, *board.GetCell(0, 0), *board.GetCell(1, 0));
    EXPECT_TRUE(static_cast<CM3StandartItem*>(board.GetCell(1, 0)->item.get())->keyRefused);
}

TEST_F(KeyTest, AKeyThatLeavesTheBoardOnItsWayGivesBackTheCellsItLocked) {
    BuildBoard(board, {"k a a .", "b c d b"});
    PutCoin(3, 0, M3Coin_Locked);
    m3_keys::ReactKeysToMatch(board, MatchRow({1, 2}), false);
    ASSERT_TRUE(board.GetCell(2, 0)->locks[M3Lock_Key]);
    // Destroys the key in the middle of its slide. No update follows, so the locks have to be
    // given back by the destruction itself; otherwise these cells would stay locked.
    board.GetCell(0, 0)->item.reset();
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(board.GetCell(c, 0)->locks[M3Lock_Key]) << c;
}

}  // namespace
