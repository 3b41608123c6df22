// Bottles: drops pour in from above and mark the bottle's, a full bottle takes no
// fourth, the Kaplja cells above are refilled when the board is calm (up to a fixed
// item, never while a drop is on its way), the burst half a second after the third
// drop hits the six cells around it (not through a wall or a box's shield) and frees
// a stoned coin, and the level's Bottle cells pair from the top of a column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match3/items/bottle_item.h"
#include "match3/items/box_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "tests/match3/items/blocker_fixture.h"
#include "tests/match3/items/item_level_fixture.h"

namespace {

// The helpers put items straight into the cells, and the cell owns them from then on. A raw
// pointer they return is good only while the item lives, so the tests don't read a drop or a
// bottle again once it may have poured out or burst.
class BottleTest : public m3test::BlockerFixture {
protected:
    // A bottle whose top is (column, row).
    CM3BottleItem* Bottle(int column, int row) {
        // Builds one half of the bottle. The raw pointer is taken before the move because the
        // unique_ptr is empty afterwards.
        auto make = [&](int r, bool top) {
            auto bottle = std::make_unique<CM3BottleItem>(board);
            bottle->top = top;
            bottle->intro.on = false;
            CM3BottleItem* raw = bottle.get();
            raw->PlaceIn(*board.GetCell(column, r));
            board.GetCell(column, r)->item = std::move(bottle);
            return raw;
        };
        // A bottle is two items, one above the other. The lower half needs a cell at row + 1, and
        // callers get the top half, whose drops and burst the tests follow.
        make(row + 1, false);
        return make(row, true);
    }
    CM3KapljaItem* Drop(int column, int row) {
        auto drop = std::make_unique<CM3KapljaItem>(board);
        CM3KapljaItem* raw = drop.get();
        raw->PlaceIn(*board.GetCell(column, row));
        board.GetCell(column, row)->item = std::move(drop);
        return raw;
    }
    // The cells whose items are dying, as rows of 'x' (dying), '.' (not) and ' ' (empty).
    std::vector<std::string> Dying(int columns, int rows) const {
        // A missing cell and a cell without an item both give ' ', so the maps compared in the
        // tests also show that no item has left its cell.
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < columns; ++c) {
                const CM3Cell* cell = board.GetCell(c, r);
                line += !cell || !cell->item ? ' ' : cell->item->dying ? 'x' : '.';
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(BottleTest, ADropRestingAboveABottlePoursInAndAFullBottleTakesNoMore) {
    Build({". . .", "a . b", "c . d", "e f g"});
    CM3BottleItem* bottle = Bottle(1, 1);
    bottle->drops = 1;
    CM3KapljaItem* drop = Drop(1, 0);
    // Long enough for the bottle to claim the drop, too short for the drop to finish pouring, so
    // it can still be read here.
    m3test::RunFrames(board, 0.02);
    EXPECT_EQ(drop->mode, 2) << "a drop above a bottle becomes the bottle's";
    EXPECT_TRUE(drop->pouring);
    m3test::RunFrames(board, 0.3);
    EXPECT_EQ(bottle->drops, 2);
    EXPECT_TRUE(board.Effects().dyingItems.empty()) << "the drop has poured out";

    // The bottle is filled by hand. The 0.2 seconds run below stay under the half second to the
    // burst, so the full bottle is still there when it is checked.
    bottle->drops = CM3BottleItem::kFull;
    bottle->burstTime = 0.0;
    CM3KapljaItem* fourth = Drop(1, 0);
    m3test::RunFrames(board, 0.2);
    EXPECT_FALSE(fourth->pouring) << "a full bottle takes no fourth drop";
    // Comparing the pointers shows that the very same drop still rests in the cell, not a new one.
    EXPECT_EQ(board.GetCell(1, 0)->item.get(), fourth);
    EXPECT_EQ(bottle->drops, CM3BottleItem::kFull);
    CM3Snapshot snap;
    board.TakeSnapshot(&snap);
    EXPECT_FALSE(m3_drops::TrialSwapFeedsDrop(board, snap, 1, 0, 1, 0)) << "nor does a swap feed it";
}

// Only the bottle is updated, not the board, so nothing falls and the items that were hit stay in
// their cells to be mapped.
TEST_F(BottleTest, TheBurstHalfASecondAfterTheThirdDropHitsTheSixCellsAroundIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int boxLevel;  // a box at (2, 1) with this level, -1 for none
        // The map includes the bottle's own two cells, (1, 1) and (1, 2), which die with it. A
        // full hit is thus eight 'x': those two and the six around them. A wall or a shield turns
        // one 'x' into '.'.
        std::vector<std::string> dying;
    } cases[] = {
        {"all six", {"a b c", "d . e", "f . g", "h i j"}, -1, {".x.", "xxx", "xxx", ".x."}},
        {"a wall right of the left neighbour", {"a b c", "d|. e", "f . g", "h i j"}, -1, {".x.", ".xx", "xxx", ".x."}},
        {"a wall under the bottle", {"a b c", "d . e", "f . g", "-  _  ", "h i j"}, -1, {".x.", "xxx", "xxx", "..."}},
        {"a wall over the bottle", {"a b c", "-  _  ", "d . e", "f . g", "h i j"}, -1, {"...", "xxx", "xxx", ".x."}},
        {"a box shielded on the side facing the bottle", {"a b c", "d . e", "f . g", "h i j"}, 3,
         {".x.", "xx.", "xxx", ".x."}},
        {"a box shielded on its far side", {"a b c", "d . e", "f . g", "h i j"}, 1, {".x.", "xxx", "xxx", ".x."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.rows);
        CM3BottleItem* bottle = Bottle(1, 1);
        // The box takes the place of the figure 'e', right of the bottle's top half. Level 3
        // survives the burst and level 1 is hit.
        if (k.boxLevel >= 0) Put(2, 1, std::make_unique<CM3BoxItem>(board, k.boxLevel));
        bottle->drops = CM3BottleItem::kFull;
        // 29 steps make 0.483 seconds, just short of the burst, and the two below bring it to
        // 0.517. No check is made at step 30, where the rounding of the summed steps could decide
        // the result.
        for (int i = 0; i < 29; ++i) bottle->Update(1.0 / 60);
        EXPECT_TRUE(bottle->bursting);
        EXPECT_FALSE(bottle->dying) << "it swells for half a second";
        EXPECT_EQ(Dying(3, 4), (std::vector<std::string>{"...", "...", "...", "..."}));
        for (int i = 0; i < 2; ++i) bottle->Update(1.0 / 60);
        EXPECT_EQ(Dying(3, 4), k.dying);
    }
}

TEST_F(BottleTest, TheBurstThrowsTheBottlesPiecesFromItsCornerUpToTheFirstMissingPicture) {
    struct Case {
        const char* name;
        std::vector<int> pictures;  // the pieces' pictures the board has, 1..5
        int pieces;
    } cases[] = {
        // (Each case adds pictures to those of the one before.)
        {"none", {}, 0},
        {"the third missing", {1, 2, 4, 5}, 2},
        {"all five", {1, 2, 3, 4, 5}, 5},
    };
    // Offsets from the bottle's x and y. Entry i belongs to picture i + 1, as the pictures count
    // from 1.
    const double offsets[5][2] = {{0, 0}, {32, 16}, {8, 48}, {32, 72}, {16, 96}};
    auto name = [](int n) { return "graph\\m3\\item_eff\\bottle\\" + std::to_string(n) + ".png"; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (int n : k.pictures) env.kiln.AddPicture(name(n), 16, 16);
        // The graphics are loaded again in each case so that the board knows the pictures just
        // added.
        board.ForTesting().assets.LoadGraphics();
        Build({"a b c", "d . e", "f . g", "h i j"});
        CM3BottleItem* bottle = Bottle(1, 1);
        bottle->drops = CM3BottleItem::kFull;
        // Stops at the very step in which the bottle dies, so the pieces are still at their
        // starting places when compared.
        for (int i = 0; i < 31 && !bottle->dying; ++i) bottle->Update(1.0 / 60);
        ASSERT_TRUE(bottle->dying);
        ASSERT_EQ(board.Effects().shards.size(), 1u);
        const CShardEffect& shards = *board.Effects().shards.front();
        // With pictures 1, 2, 4 and 5 the count is 2: the gap at 3 ends the list, though 4 and 5
        // exist. With none there is still one effect, holding no pieces.
        ASSERT_EQ(shards.pieceCount, k.pieces);
        for (int i = 0; i < k.pieces; ++i) {
            EXPECT_EQ(shards.pieces[size_t(i)].picture, board.Assets().Picture(name(i + 1))) << i;
            EXPECT_EQ(shards.pieces[size_t(i)].x, bottle->x + offsets[i][0]) << i;
            EXPECT_EQ(shards.pieces[size_t(i)].y, bottle->y + offsets[i][1]) << i;
        }
    }
}

TEST_F(BottleTest, TheBurstFreesAStonedCoinBesideIt) {
    Build({"a . b", "c . d", "e f g"});
    CM3CoinItem* stoned = m3test::PutCoin(board, 0, 0, M3Coin_Stoned);
    // The bottle fills (1, 0) and (1, 1), so (2, 2) touches it only diagonally.
    CM3CoinItem* far = m3test::PutCoin(board, 2, 2, M3Coin_Stoned);
    CM3BottleItem* bottle = Bottle(1, 0);
    bottle->drops = CM3BottleItem::kFull;
    // Covers the half second to the burst and leaves time for figures to fall into the freed
    // cells.
    m3test::RunFrames(board, 1.0);
    EXPECT_EQ(stoned->type, M3Coin_Plain);
    EXPECT_EQ(far->type, M3Coin_Stoned) << "a cell on a corner of the bottle is not hit";
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 0)), M3Kind_Standart) << "figures fall into the bottle's cells";
}

TEST_F(BottleTest, TheKapljaCellsAboveAreRefilledWhenTheBoardIsCalmUpToAFixedItem) {
    struct Case {
        const char* name;
        bool keyInTheWay, dropOnItsWay;
        std::string drops;  // rows 0..3 of column 1: 'd' a new drop, '.' not
    } cases[] = {
        {"every Kaplja cell above", false, false, "dd.d"},
        {"a key in a Kaplja cell stops it", true, false, "...d"},
        {"a drop on its way makes none", false, true, "...."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({"a b c", "d e f", "g h i", "b c d", "e . f", "g . h"});
        // Row 2 is left unmarked on purpose: it gets no drop, yet doesn't stop the refill from
        // reaching the rows above. With the key in row 1, row 3 is filled and row 0 is not.
        for (int r : {0, 1, 3}) board.GetCell(1, r)->desc.Kaplja = 1;
        if (k.keyInTheWay) {
            auto key = std::make_unique<CM3KeyItem>(board);
            key->PlaceIn(*board.GetCell(1, 1));
            board.GetCell(1, 1)->item = std::move(key);
        }
        CM3BottleItem* bottle = Bottle(1, 4);
        if (k.dropOnItsWay) {
            auto drop = std::make_unique<CM3KapljaItem>(board);
            drop->PlaceIn(*board.GetCell(1, 2));
            drop->falling = true;
            // The drop is held as row 3's incoming item while the figure there stays, so the map
            // below, which reads only resting items, doesn't count it.
            board.GetCell(1, 3)->incomingItem = std::move(drop);
        }
        // The calm time is set by hand, to either side of the half second, since updating the
        // bottle alone doesn't run the board's turn.
        board.ForTesting().turn.quietTime = 0.4;
        bottle->Update(0.01);
        EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 0)), M3Kind_Standart) << "not before half a second of calm";
        board.ForTesting().turn.quietTime = 0.6;
        bottle->Update(0.01);
        std::string made;
        for (int r = 0; r < 4; ++r) {
            const auto* drop = dynamic_cast<const CM3KapljaItem*>(board.GetCell(1, r)->item.get());
            // The cast gives null for an empty cell as well as for another kind of item, and both
            // count as '.'.
            made += drop && drop->mode == 2 ? 'd' : '.';
        }
        EXPECT_EQ(made, k.drops);
    }
}

using BottleLevelTest = m3test::ItemLevelTest;

TEST_F(BottleLevelTest, BottleCellsPairFromTheTopOfAColumnAndALoneOneStaysEmpty) {
    CM3& board = Start("<Cell num=\"0\" Bottle=\"1\"/><Cell num=\"1\" Bottle=\"1\"/><Cell num=\"2\" AnyItem=\"1\"/>"
                       "</Line><Line num=\"5\"><Cell num=\"0\" Bottle=\"1\"/><Cell num=\"1\" AnyItem=\"1\"/>"
                       "<Cell num=\"2\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    const CM3BottleItem* top = m3_bottles::AsBottle(board.GetCell(0, 4)->item.get());
    const CM3BottleItem* lower = m3_bottles::AsBottle(board.GetCell(0, 5)->item.get());
    ASSERT_TRUE(top && lower);
    EXPECT_TRUE(top->top);
    EXPECT_FALSE(lower->top);
    EXPECT_EQ(board.GetCell(1, 4)->item, nullptr) << "a Bottle cell with none below stays empty";
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(2, 4)), M3Kind_Standart) << "and the rest loads";
    // Exactly one message: the lone cell is reported, the pair in column 0 is not.
    ASSERT_EQ(env.Boxes().size(), 1u);
    EXPECT_NE(env.Boxes()[0].find("Cell 1 of Line 4 has Bottle"), std::string::npos) << env.Boxes()[0];
}

}  // namespace
