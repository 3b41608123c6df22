// Trunks: the reading of their Param texts (also hostile ones), the pass that opens,
// wakes and holds them, the deliveries as the ribbons arrive, a content waiting for
// another trunk's cell, the trunk's end after its last content, and the needed trunks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match3/items/bomb_items.h"
#include "match3/items/box_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/key_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stone_item.h"
#include "match3/items/trunk_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

// A content as "kind value @column,row".
std::string Describe(const CM3TrunkContent& c) {
    // The first field that is not zero names the content, so one with two fields set would show
    // only the earlier. Key, drop, fire and bonus are printed without their value. An item of
    // value 2 for column 1, row 5 becomes "item 2 @1,5".
    std::string what = c.coin       ? "coin " + std::to_string(c.coin)
                       : c.key      ? "key"
                       : c.drop     ? "drop"
                       : c.fire     ? "fire"
                       : c.bonus    ? "bonus"
                       : c.item     ? "item " + std::to_string(c.item)
                       : c.stone    ? "stone " + std::to_string(c.stone)
                       : c.button   ? "button " + std::to_string(c.button)
                       : c.bomb     ? "bomb " + std::to_string(c.bomb)
                       : c.box      ? "box " + std::to_string(c.box)
                       : c.creature ? "creature " + std::to_string(c.creature)
                                    : "nothing";
    return what + " @" + std::to_string(c.column) + "," + std::to_string(c.row);
}

// Loads small levels with one or two trunks of two by two cells and drives them by hand. Pass
// stands for the board's trunk pass, a trunk's own Update delivers its contents, and CellFrames
// lets the cells remove what is dying. Tests call them in that order.
class TrunkTest : public m3test::BlockerLevelFixture {
protected:
    // Row 1 to 3 of eight cells: a trunk at columns 1-2 of rows 1-2 with that text,
    // and a second one at columns 5-6 with its own when given; figures elsewhere.
    CM3& StartTrunks(const std::string& param, const std::string& second = "") {
        // Writes the cells of one level line. Only the top left cell of a trunk carries the Param
        // text; the other three are plain Trunk cells and become placeholders.
        auto row = [&](int r) {
            std::string s;
            for (int c = 0; c < 8; ++c) {
                // The second trunk exists only when it has a text. Without one, columns 5 and 6
                // get figures like the rest.
                const bool first = c == 1 || c == 2, other = !second.empty() && (c == 5 || c == 6);
                s += "<Cell num=\"" + std::to_string(c) + "\"";
                if ((first || other) && r <= 2) {
                    s += " Trunk=\"1\"";
                    if (r == 1 && c == 1) s += " Param=\"" + param + "\"";
                    if (r == 1 && c == 5) s += " Param=\"" + second + "\"";
                } else {
                    // The number changes with each step along a row or a column, so no two direct
                    // neighbours are alike and the level starts without a match. In row 3, columns
                    // 0 to 2 get 1, 2 and 3.
                    s += " Item=\"" + std::to_string(1 + (c + r) % 3) + "\"";
                }
                s += "/>";
            }
            return s;
        };
        CM3& board = Start({row(1), row(2), row(3)});
        board.ForTesting().screen.levelStartState = 0;
        return board;
    }
    // By default the top left cell of the first trunk, which holds the contents and the state.
    // Null when the cell holds no trunk.
    CM3TrunkItem* Trunk(int c = 1, int r = 1) const { return m3_trunks::TrunkIn(board_->GetCell(c, r)); }
    std::vector<std::string> Contents(const CM3TrunkItem* trunk) const {
        std::vector<std::string> out;
        for (const CM3TrunkContent& c : trunk->contents) out.push_back(Describe(c));
        return out;
    }
    // A mask with a single matched cell; the braces set all the others to zero first.
    static CM3MatchMask MaskAt(int c, int r) {
        CM3MatchMask mask{};
        mask[size_t(CellIndex(c, r))] = 1;
        return mask;
    }
    // With the default empty mask no trunk can be opened by a match, so such a pass serves to wake
    // trunks or keep them waiting.
    void Pass(const CM3MatchMask& mask = {}) { m3_trunks::OpenTrunksNextToMatch(*board_, mask, false); }
    // Every cell's frame step, the removal of dying items included.
    void CellFrames(int frames) {
        // Ten frames make 0.2 seconds, which the tests count on as enough for a dying trunk to
        // leave its cells. Holes give null and are skipped.
        for (int i = 0; i < frames; ++i)
            for (int r = 0; r < kBoardRows; ++r)
                for (int c = 0; c < kBoardColumns; ++c)
                    if (CM3Cell* cell = board_->GetCell(c, r)) cell->Update(0.02);
    }
};

// Loads a level for each text and compares the contents, the needed cells, the coins counted and
// the entries told. Some values are turned into others on reading: Box=0 becomes a box of 5, and a
// Need with ranges keeps only its first cell, (10, 2).
TEST_F(TrunkTest, TheParamTextIsReadEntryByEntryAndBadEntriesAreLeftOutWithALine) {
    struct Case {
        const char* param;
        // Contents in the form of Describe. Ranges unfold row by row, so "x=1-3 y=5-6" lists the
        // three cells of row 5 before those of row 6.
        std::vector<std::string> contents;
        std::vector<CM3CellPos> needed;
        // Not simply the number of coin entries: the case with Coin=8 and Coin=7 delivers two
        // coins but adds one.
        int coins;      // coins to collect it adds
        int badLines;   // entries told in the box
    } cases[] = {
        {"Coin=1 x=3 y=4", {"coin 1 @3,4"}, {}, 1, 0},
        {"Item=2 x=1-3 y=5-6", {"item 2 @1,5", "item 2 @2,5", "item 2 @3,5", "item 2 @1,6", "item 2 @2,6", "item 2 @3,6"},
         {}, 0, 0},
        {"Box=0 x=7 y=1 Box=3x=7y=2", {"box 5 @7,1", "box 3 @7,2"}, {}, 0, 0},
        {"Need=0 x=10-12 y=2-3", {}, {{10, 2}}, 0, 0},
        {"Need= x=4 y=4", {}, {{4, 4}}, 0, 0},
        {"Key= x=2 y=2 Key=1x=3y=2", {"key @2,2", "key @3,2"}, {}, 0, 0},
        {"Coin=8 x=1 y=1 Coin=7 x=0 y=1", {"coin 8 @1,1", "coin 7 @0,1"}, {}, 1, 0},
        {"Bomb=1 x=1 y=1 Button=2 x=2 y=2 Stone=1 x=3 y=3 Zhuk=1 x=4 y=4 Fire=1 x=5 y=5 Drop=1 x=6 y=6 Bonus=1 x=0 y=0",
         {"bomb 1 @1,1", "button 2 @2,2", "stone 1 @3,3", "creature 1 @4,4", "fire @5,5", "drop @6,6", "bonus @0,0"},
         {}, 0, 0},
        // Bad entries: each is told and left out, the reading goes on after it.
        {"Coin=x x=1 y=1 Item=1 x=2 y=2", {"item 1 @2,2"}, {}, 0, 1},
        {"Coin=0 x=1 y=1", {}, {}, 0, 1},
        {"Item=9 x=1 y=1 Stone=3 x=1 y=1 Button=4 x=1 y=1 Zhuk=6 x=1 y=1", {}, {}, 0, 4},
        {"Coin=1 Item=2 x=1 y=1", {"item 2 @1,1"}, {}, 0, 1},  // the coin names no cell
        {"Coin=1 x=21 y=1 Coin=1 x=0 y=11 Coin=1 x=-1 y=0", {}, {}, 0, 3},
        {"Coin=1x=1", {}, {}, 0, 1},
        {"Item=", {}, {}, 0, 1},
        {"Need=", {}, {}, 0, 1},
        {"nothing to read", {}, {}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.param);
        // All cases share the fixture's environment, so the boxes of the last text must go or
        // their lines would be counted again.
        platform::testing::MessageBoxes().clear();
        CM3& board = StartTrunks(k.param);
        const int coinsBefore = 0;
        CM3TrunkItem* trunk = Trunk();
        ASSERT_NE(trunk, nullptr) << Told();
        // True even for texts that yield nothing, such as "nothing to read". The flag marks the
        // cell that carries the text, not a list with something in it.
        EXPECT_TRUE(trunk->hasContents);
        EXPECT_EQ(Contents(trunk), k.contents);
        EXPECT_EQ(trunk->neededTrunks, k.needed);
        // The other cells hold only figures and trunks, so whatever the level wants collected
        // comes from the Param text.
        EXPECT_EQ(board.Level().file.coinsToCollect - coinsBefore, k.coins);
        const std::string told = Told();
        int lines = 0;
        // Counts the told entries by a phrase that each of their lines contains. The search goes
        // on one character after the last find, so it moves forward and ends.
        for (size_t at = told.find("has a Param entry"); at != std::string::npos; at = told.find("has a Param entry", at + 1))
            ++lines;
        EXPECT_EQ(lines, k.badLines) << told;
        for (int i : {1, 2})
            EXPECT_FALSE(m3_trunks::TrunkIn(board.GetCell(i, 2))->hasContents) << "the other cells are placeholders";
    }
}

// The trunk covers columns 1 and 2 of rows 1 and 2. A match opens it from a cell that shares a
// side with it; (3, 3) touches only its corner. A lock on any of its four cells holds the whole
// trunk, even when the match lies beside another one, as with (2, 1) blocked and the match at (1,
// 3).
TEST_F(TrunkTest, AMatchBesideAnAwakeTrunkOpensItUnlessAWallOrItsCellsHoldIt) {
    struct Case {
        const char* what;
        int c, r;  // the matched cell
        std::function<void(CM3&)> setUp;
        bool opens;
    } cases[] = {
        {"below its left cell", 1, 3, [](CM3&) {}, true},
        {"right of its lower cell", 3, 2, [](CM3&) {}, true},
        {"left of its upper cell", 0, 1, [](CM3&) {}, true},
        {"above it", 2, 0, [](CM3&) {}, true},
        {"diagonally beside it", 3, 3, [](CM3&) {}, false},
        {"behind a wall", 1, 3, [](CM3& b) { b.GetCell(1, 2)->bottomEdge = {true, M3Wall_Wall, 0.0}; }, false},
        {"behind a wall on the right", 3, 2, [](CM3& b) { b.GetCell(2, 2)->rightEdge = {true, M3Wall_Wall, 0.0}; },
         false},
        {"a cell of it blocked", 1, 3, [](CM3& b) { b.GetCell(2, 1)->blocked = true; }, false},
        {"a cell of it iced", 1, 3, [](CM3& b) { b.GetCell(2, 2)->iced = true; }, false},
        {"a cell of it covered", 1, 3, [](CM3& b) { b.GetCell(1, 1)->cover = true; }, false},
        {"a creature in it", 1, 3, [](CM3& b) { b.GetCell(1, 2)->creature.present = true; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CM3& board = StartTrunks("Item=1 x=4 y=3");
        // The first pass only wakes the trunk. The obstacle is added after that, so a trunk that
        // stays shut was held from opening and not from waking.
        Pass();
        ASSERT_EQ(Trunk()->state, CM3TrunkItem::kAwake) << "no plain coin: it wakes";
        k.setUp(board);
        Pass(MaskAt(k.c, k.r));
        EXPECT_EQ(Trunk()->state == CM3TrunkItem::kReleasing, k.opens);
        // There is just one trunk on this board, so the board-wide question must give the same
        // answer as its state.
        EXPECT_EQ(m3_trunks::IsAnyTrunkReleasing(board), k.opens);
    }
}

// Leads two trunks through their states: both wait while a plain coin lies on the board, both wake
// once it is gone, then a match opens the first and puts the second back to waiting. The order
// matters, since each pass starts from the states left by the one before.
TEST_F(TrunkTest, TrunksWakeOnlyWithoutPlainCoinsAndOpeningOneSendsTheOthersBackToWaiting) {
    CM3& board = StartTrunks("Item=1 x=4 y=3", "Item=2 x=7 y=3");
    CM3CoinItem* coin = m3test::PutCoin(board, 0, 3, M3Coin_Plain);
    Pass();
    EXPECT_EQ(Trunk()->state, CM3TrunkItem::kWaiting) << "a plain coin keeps them waiting";
    EXPECT_TRUE(board.Turn().trunkBlocking) << "and the coins blocked";
    coin->Update(0.01);
    EXPECT_TRUE(coin->trunkBlocked) << "which the plain coin shows";
    // The dusty coin goes into the cell of the plain one, so no plain coin is left to hold the
    // trunks.
    m3test::PutCoin(board, 0, 3, M3Coin_Dusty);
    Pass();
    EXPECT_EQ(Trunk()->state, CM3TrunkItem::kAwake);
    EXPECT_EQ(Trunk(5, 1)->state, CM3TrunkItem::kAwake) << "both wake in the same pass";
    EXPECT_EQ(Trunk(1, 2)->state, CM3TrunkItem::kWaiting) << "a placeholder never wakes";
    Pass(MaskAt(1, 3));
    EXPECT_EQ(Trunk()->state, CM3TrunkItem::kReleasing);
    EXPECT_EQ(Trunk(5, 1)->state, CM3TrunkItem::kWaiting);
    Pass();
    EXPECT_EQ(Trunk(5, 1)->state, CM3TrunkItem::kWaiting) << "none wakes while one releases";
    EXPECT_TRUE(board.Turn().trunkBlocking) << "the waiting one still blocks";
}

// One trunk carries a content of eight kinds, each for a different cell. A pass wakes it, a pass
// with a match opens it, and a single Update then delivers everything. At that moment its four
// items are only marked as dying; the cells drop them in their own updates.
TEST_F(TrunkTest, EachContentIsDeliveredAsItsRibbonArrivesAndTheTrunkGoesAfterTheLast) {
    CM3& board = StartTrunks("Item=3 x=4 y=3 Box=1 x=5 y=3 Stone=2 x=6 y=3 Key= x=7 y=3 Coin=1 x=0 y=3 "
                             "Button=1 x=4 y=2 Bomb=1 x=4 y=1 Zhuk=2 x=7 y=1");
    const int coins = board.Level().file.coinsToCollect;
    EXPECT_EQ(coins, 1) << "the coin inside counts from the start";
    Pass();
    Pass(MaskAt(1, 3));
    CM3TrunkItem* trunk = Trunk();
    ASSERT_EQ(trunk->state, CM3TrunkItem::kReleasing);
    // Without the ribbon's head effect every ribbon arrives at the next update.
    trunk->Update(0.01);
    // Looks the item up at each call, because a delivery replaces what the cell held before.
    auto item = [&](int c, int r) { return board.GetCell(c, r)->item.get(); };
    ASSERT_NE(dynamic_cast<CM3StandartItem*>(item(4, 3)), nullptr);
    // The level file counts figures from 1 and the board counts colours from 0, so Item=3 arrives
    // as colour 2.
    EXPECT_EQ(static_cast<CM3StandartItem*>(item(4, 3))->colour, 2);
    EXPECT_TRUE(item(4, 3)->appearing);
    // Still the full second, as nothing has updated the new figure since it was put there.
    EXPECT_DOUBLE_EQ(item(4, 3)->countdown, 1.0);
    ASSERT_NE(dynamic_cast<CM3BoxItem*>(item(5, 3)), nullptr);
    EXPECT_EQ(static_cast<CM3BoxItem*>(item(5, 3))->level, 1);
    ASSERT_NE(dynamic_cast<CM3StoneItem*>(item(6, 3)), nullptr);
    EXPECT_EQ(static_cast<CM3StoneItem*>(item(6, 3))->type, 2);
    EXPECT_NE(dynamic_cast<CM3KeyItem*>(item(7, 3)), nullptr);
    ASSERT_EQ(m3_coins::CoinType(item(0, 3)), M3Coin_Plain);
    EXPECT_EQ(board.Level().file.coinsToCollect, coins) << "not counted again on delivery";
    EXPECT_NE(dynamic_cast<CM3BombButtonItem*>(item(4, 2)), nullptr);
    EXPECT_NE(m3_bombs::BombIn(board.GetCell(4, 1)), nullptr);
    // A creature belongs to the cell itself and not to its item, so it is looked for there.
    EXPECT_TRUE(board.GetCell(7, 1)->creature.Here());
    EXPECT_FALSE(board.Effects().dyingItems.empty()) << "the figures there left by the dying list";
    // Turns 0 to 3 into the four cells of the trunk: (1, 1), (1, 2), (2, 1), (2, 2).
    for (int i : {0, 1, 2, 3}) EXPECT_TRUE(m3_trunks::TrunkIn(board.GetCell(1 + i / 2, 1 + i % 2))->dying) << i;
    CellFrames(10);
    // The cells stay empty because only cell updates have run, and nothing else had a chance to
    // refill them.
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(board.GetCell(1 + i / 2, 1 + i % 2)->item, nullptr) << i;
}

// Both contents of the first trunk are meant for cells the second still covers, and the second may
// not wake before the first has gone. The figures therefore wait inside the second trunk's items
// until it has been opened and removed too.
TEST_F(TrunkTest, AContentForAnotherTrunksCellWaitsThereUntilThatTrunkGoes) {
    CM3& board = StartTrunks("Item=1 x=5 y=1 Item=2 x=5 y=2", "Need=0 x=1 y=1 Item=3 x=0 y=3");
    Pass();
    EXPECT_EQ(Trunk()->state, CM3TrunkItem::kAwake);
    EXPECT_EQ(Trunk(5, 1)->state, CM3TrunkItem::kWaiting) << "it needs the first trunk gone";
    Pass(MaskAt(1, 3));
    Trunk()->Update(0.01);
    CM3TrunkItem* second = Trunk(5, 1);
    ASSERT_NE(second, nullptr) << "a delivery never clears a trunk";
    ASSERT_NE(second->waitingItem, nullptr);
    // The lower left cell is only a placeholder, yet it keeps the figure for its own cell. Each
    // trunk item holds what is meant for the cell it stands in.
    EXPECT_NE(Trunk(5, 2)->waitingItem, nullptr);
    CellFrames(10);
    EXPECT_EQ(board.GetCell(1, 1)->item, nullptr) << "the first trunk has gone";
    // The pass has to come after the cell frames. While the first trunk's items are still in their
    // cells, the need for (1, 1) is not met.
    Pass();
    ASSERT_EQ(second->state, CM3TrunkItem::kAwake) << "its needed trunk has gone";
    // Column 7 of row 1 touches the right side of the second trunk, whose cells are in columns 5
    // and 6.
    Pass(MaskAt(7, 1));
    second->Update(0.01);
    EXPECT_EQ(static_cast<CM3StandartItem*>(board.GetCell(0, 3)->item.get())->colour, 2);
    CellFrames(10);
    ASSERT_EQ(CM3Cell::GetItemKind(board.GetCell(5, 1)), M3Kind_Standart) << "the waiting figure moved in";
    // Item=1 and Item=2 were meant for rows 1 and 2, so colours 0 and 1 must be found there in
    // that order.
    EXPECT_EQ(static_cast<CM3StandartItem*>(board.GetCell(5, 1)->item.get())->colour, 0);
    EXPECT_EQ(static_cast<CM3StandartItem*>(board.GetCell(5, 2)->item.get())->colour, 1);
}

// A trunk with an empty list has nothing to wait for: it goes at its first Update without being
// awake or opened, even though the cell it needs was never cleared. The second level has a trunk
// whose lower left cell is a figure.
TEST_F(TrunkTest, ATrunkWithoutContentsGoesAtItsFirstUpdateAndABrokenBlockGetsALine) {
    CM3& board = StartTrunks("Need=0 x=9 y=9");
    Trunk()->Update(0.01);
    EXPECT_TRUE(Trunk()->dying);

    Start({"<Cell num=\"1\" Trunk=\"1\" Param=\"Item=1 x=4 y=1\"/><Cell num=\"2\" Trunk=\"1\"/>"
           "<Cell num=\"3\" Item=\"1\"/>",
           "<Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Trunk=\"1\"/>"});
    EXPECT_NE(Told().find("are not all Trunk cells"), std::string::npos) << Told();
    ASSERT_NE(Trunk(), nullptr);
    // Emptying the list by hand ends the broken trunk at once, without waking and opening it
    // first.
    Trunk()->contents.clear();
    Trunk()->Update(0.01);
    EXPECT_TRUE(Trunk()->dying);
    // The end of a trunk goes over its block of four cells, so it has to look at what each one
    // holds. Here (1, 2) is a figure and must stay alive.
    EXPECT_FALSE(board_->GetCell(1, 2)->item->dying) << "only trunk items go with it";
    (void)board;
}

}  // namespace
