// Drops: pouring into a mould right below, staying above anything else and on the
// bottom row, the swap that feeds a mould, and the Kaplja attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "tests/match3/items/item_level_fixture.h"
#include "tests/match3/m3_test_env.h"

using m3test::BuildBoard;

namespace {

// Checks when a drop pours into an empty mould below it and when it stays put. Tests place drops
// and moulds on small boards, then either step the cells through time or ask whether a swap would
// be accepted. A pouring drop leaves its cell for the board's list of dying items, so stepping has
// to update both.
class DropTest : public m3test::ItemFixture {
protected:
    template <typename T>
    T* Put(int column, int row, std::unique_ptr<T> item) {
        // The raw pointer is taken before the cell becomes the owner. It is good only while the
        // board holds the item, in its cell or among the dying ones.
        CM3Cell* cell = board.GetCell(column, row);
        item->PlaceIn(*cell);
        T* raw = item.get();
        cell->item = std::move(item);
        return raw;
    }
    CM3CoinItem* PutCoin(int column, int row, int type) { return m3test::PutCoin(board, column, row, type); }
    CM3KapljaItem* PutDrop(int column, int row) { return Put(column, row, std::make_unique<CM3KapljaItem>(board)); }
    void StepCells(double seconds) {
        // The small margin stops rounding in the summed time from adding a frame: 0.15 s is meant
        // to be 15 frames.
        for (double t = 0; t < seconds - 1e-9; t += 0.01) {
            for (CM3Cell* cell : board.Cells()) cell->Update(0.01);
            for (auto& item : board.Effects().dyingItems) item->Update(0.01);
            // Finished items are destroyed here, so a test must not use a drop's pointer once it
            // has poured out.
            board.ForTesting().effects.dyingItems.remove_if([](const auto& item) { return item->deathFinished; });
        }
    }
};

TEST_F(DropTest, ADropRestingAboveAMouldPoursIntoItAndTheMouldBecomesACoinASecondLater) {
    BuildBoard(board, {".", "."});
    CM3KapljaItem* drop = PutDrop(0, 0);
    CM3CoinItem* mould = PutCoin(0, 1, M3Coin_Shape);
    StepCells(0.01);
    EXPECT_EQ(board.GetCell(0, 0)->item, nullptr) << "the drop left its cell to pour";
    EXPECT_TRUE(drop->pouring);
    EXPECT_TRUE(mould->converting);
    StepCells(0.15);
    EXPECT_GT(drop->y, board.GetCell(0, 0)->y) << "it runs down into the mould";
    StepCells(0.1);
    EXPECT_TRUE(board.Effects().dyingItems.empty()) << "poured out in 0.2 s";
    EXPECT_EQ(mould->type, M3Coin_Shape);
    // Brings the total to 1.06 s, just past the second of conversion that began in the first
    // frame.
    StepCells(0.8);
    EXPECT_EQ(mould->type, M3Coin_Plain);
}

TEST_F(DropTest, ADropAboveAnythingElseOrOnTheBottomRowStays) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int coinBelow;  // coin type under the drop, 0 for none
    } cases[] = {
        {"above a figure", {".", "a"}, 0},
        {"above a plain coin", {".", "."}, M3Coin_Plain},
        {"above a locked coin", {".", "."}, M3Coin_Locked},
        {"on the bottom row", {".", "#", "#", "#", "#", "#", "#", "#", "#", "#", "."}, 0},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.rows);
        // The row above the last, which is 0 for the two-row boards. The eleven-row board puts its
        // drop on row 10 instead.
        const int row = int(k.rows.size()) - 2;
        CM3KapljaItem* drop = PutDrop(0, k.rows.size() == 11 ? 10 : row);
        if (k.coinBelow) PutCoin(0, row + 1, k.coinBelow);
        StepCells(0.5);
        EXPECT_FALSE(drop->pouring) << k.name;
        EXPECT_EQ(board.GetCell(drop->column, drop->row)->item.get(), drop) << k.name;
    }
}

// The drop starts two cells above the mould, so swapping it with the figure between them sets it
// right on top. No three figures are alike, so nothing but the drop can make a swap acceptable.
TEST_F(DropTest, ASwapInItsColumnThatBringsADropOntoAMouldIsAcceptedWithoutAMatch) {
    struct Case {
        const char* name;
        int c1, r1, c2, r2;
        bool accepted;
    } cases[] = {
        {"the drop swaps down onto the mould", 0, 0, 0, 1, true},
        {"the same swap asked from below", 0, 1, 0, 0, true},
        {"a swap beside it", 0, 1, 1, 1, false},
    };
    for (const Case& k : cases) {
        BuildBoard(board, {". b", "a c", ". d"});
        PutDrop(0, 0);
        PutCoin(0, 2, M3Coin_Shape);
        EXPECT_EQ(board.TrySwap(k.c1, k.r1, k.c2, k.r2), k.accepted) << k.name;
    }
    BuildBoard(board, {". b", "a c", ". d"});
    PutDrop(0, 1);
    PutCoin(0, 2, M3Coin_Shape);
    CM3Snapshot snap;
    board.TakeSnapshot(&snap);
    // The opposite case: the drop already lies on the mould and the swap lifts it to row 0. The
    // snapshot is swapped by hand because the check expects the position after the swap.
    std::swap(snap[size_t(CellIndex(0, 0))], snap[size_t(CellIndex(0, 1))]);
    EXPECT_FALSE(m3_drops::TrialSwapFeedsDrop(board, snap, 0, 0, 0, 1)) << "the drop leaves the mould";
}

using DropLevelTest = m3test::ItemLevelTest;

TEST_F(DropLevelTest, KapljaAndKeyCellsMakeTheirItems) {
    CM3& board = Start("<Cell num=\"0\" Kaplja=\"1\"/><Cell num=\"1\" Key=\"1\"/><Cell num=\"2\" Coin=\"3\"/>");
    ASSERT_TRUE(board.Level().loaded);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(0, 4)), M3Kind_Kaplja);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 4)), M3Kind_Key);
    EXPECT_TRUE(env.Boxes().empty());
}

}  // namespace
