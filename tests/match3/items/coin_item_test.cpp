// Coins: collection beside a match and what keeps a coin from it, hits by coin type,
// the covers' own rules, the halves sliding together over freed cells, held coins let
// go one by one, identities, and the Coin attribute of level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "match3/items/coin_item.h"
#include "tests/match3/items/item_level_fixture.h"
#include "tests/match3/m3_test_env.h"

using m3test::BuildBoard;

namespace {

// Runs the coin rules on small boards built from rows of text. A test places coins, tells the coin
// pass which cells matched (or hits or swaps a cell), and reads the coins' type and flags back.
// The pass mostly leaves requests such as dying, changePending or joining, which later frames
// carry out, so many tests step time between the pass and the check. The helpers share the
// fixture's board, and BuildBoard lays it out anew, so coins have to be placed or looked up again
// after it.
class CoinTest : public m3test::ItemFixture {
protected:
    CoinTest() { env.SetLevelList({1}); }
    // Clears intro on the new coin, so that a test starts with a coin already shown instead of one
    // still making its entrance. The cell owns the coin; the pointer is only for looking at it.
    CM3CoinItem* PutCoin(int column, int row, int type) {
        CM3CoinItem* coin = m3test::PutCoin(board, column, row, type);
        coin->intro = false;
        return coin;
    }
    // Null stands for a missing cell as well as for a cell without a coin, so callers can walk a
    // whole row without checking the cells first.
    CM3CoinItem* CoinAt(int column, int row) {
        const CM3Cell* cell = board.GetCell(column, row);
        return cell ? m3_coins::AsCoin(cell->item.get()) : nullptr;
    }
    // Marks the cells only and leaves their items alone, so the same mask can be handed to the
    // pass several times. Match is the one to use when the matched items must also make way.
    static CM3MatchMask Mask(std::initializer_list<std::pair<int, int>> cells) {
        CM3MatchMask mask{};
        for (auto [c, r] : cells) mask[size_t(CellIndex(c, r))] = 1;
        return mask;
    }
    // A match of those cells as the match pass leaves it: their items dying, the
    // mask handed to the coin pass.
    CM3MatchMask Match(std::initializer_list<std::pair<int, int>> cells) {
        for (auto [c, r] : cells)
            if (CM3Cell* cell = board.GetCell(c, r); cell && cell->item) cell->item->dying = true;
        return Mask(cells);
    }
    // Frames of the cells of one row and the coin pass on an empty mask, until the
    // row's coins read as expected (or two seconds have passed).
    void SlideUntil(int row, int columns, const std::string& expected) {
        // The row is compared before each frame, so a row that already reads right runs none.
        // Running out of frames is no failure here; the caller has to check the result itself.
        for (int i = 0; i < 200 && CoinRow(row, columns) != expected; ++i) {
            for (int c = 0; c < columns; ++c)
                if (CM3Cell* cell = board.GetCell(c, row)) cell->Update(0.01);
            // The mask is empty because nothing new is matched while the halves travel; the pass
            // still has to run each frame, after the cells have moved on.
            m3_coins::ReactCoinsToMatch(board, CM3MatchMask{}, false);
        }
    }
    // The coin types of a row: digits, '.' for no coin.
    std::string CoinRow(int row, int columns) {
        std::string out;
        for (int c = 0; c < columns; ++c) {
            const CM3CoinItem* coin = CoinAt(c, row);
            // One digit is enough, since the coin types run from 1 to 9: a left half at column 0
            // and a right half at column 5 read "7....8". A figure gives '.' just as an empty cell
            // does.
            out += coin ? char('0' + coin->type) : '.';
        }
        return out;
    }
};

// A plain coin under a run of three, and everything that keeps it from being taken.
TEST_F(CoinTest, ACoinBesideAMatchIsCollectedUnlessSomethingKeepsItFromIt) {
    struct Case {
        const char* name;
        int type;
        std::function<void(CM3&, CM3CoinItem*)> setUp;
        bool skipCollection;
        // The two possible answers of the pass: dying means the coin is taken, changePending that
        // it stays and loses its cover. Both false means that the match left it alone.
        bool dying, changePending;
    };
    const auto none = [](CM3&, CM3CoinItem*) {};
    const std::vector<Case> cases = {
        {"plain", M3Coin_Plain, none, false, true, false},
        {"dusty loses its dust", M3Coin_Dusty, none, false, false, true},
        {"the blast's pass collects nothing", M3Coin_Plain, none, true, false, false},
        {"fog over the coin", M3Coin_Plain, [](CM3& b, CM3CoinItem*) { b.GetCell(1, 1)->cover = true; }, false, false,
         false},
        {"ice on the coin", M3Coin_Plain, [](CM3& b, CM3CoinItem*) { b.GetCell(1, 1)->iced = true; }, false, false,
         false},
        {"toggle-blocked", M3Coin_Plain, [](CM3& b, CM3CoinItem*) { b.GetCell(1, 1)->blocked = true; }, false, false,
         false},
        {"wall between", M3Coin_Plain,
         [](CM3& b, CM3CoinItem*) { b.GetCell(1, 0)->bottomEdge = {true, M3Wall_Wall, 0.0}; }, false, false, false},
        {"uncovered this second", M3Coin_Plain, [](CM3&, CM3CoinItem* c) { c->uncoverTimer = 0.5; }, false, false,
         false},
        {"still appearing", M3Coin_Plain, [](CM3&, CM3CoinItem* c) { c->countdown = 0.5; }, false, false, false},
        {"locked", M3Coin_Locked, none, false, false, false},
        {"mould", M3Coin_Shape, none, false, false, false},
        {"stoned", M3Coin_Stoned, none, false, false, false},
        {"frozen", M3Coin_Frozen, none, false, false, false},
        {"held by a creature", M3Coin_HeldByCreature, none, false, false, false},
    };
    for (const Case& k : cases) {
        // The coin goes into the gap at (1,1), right under the middle of the run. Each case lays
        // out its own board, so that fog, ice or a wall set for one case does not decide the next.
        BuildBoard(board, {"a a a", "b . c"});
        CM3CoinItem* coin = PutCoin(1, 1, k.type);
        // Runs after the coin is placed and before the pass, because some cases change the cell
        // and others the coin's own timers.
        k.setUp(board, coin);
        m3_coins::ReactCoinsToMatch(board, Mask({{0, 0}, {1, 0}, {2, 0}}), k.skipCollection);
        EXPECT_EQ(coin->dying, k.dying) << k.name;
        EXPECT_EQ(coin->changePending, k.changePending) << k.name;
    }
}

// Both coins touch the matched cell (0,0): one at its corner, one at its side. Only the one
// sharing a side may go.
TEST_F(CoinTest, OnlyTheFourNeighboursOfAMatchedCellCount) {
    BuildBoard(board, {"a . .", ". . ."});
    CM3CoinItem* diagonal = PutCoin(1, 1, M3Coin_Plain);
    CM3CoinItem* right = PutCoin(1, 0, M3Coin_Plain);
    m3_coins::ReactCoinsToMatch(board, Mask({{0, 0}}), false);
    EXPECT_FALSE(diagonal->dying);
    EXPECT_TRUE(right->dying);
}

// A direct hit is stronger than a match alongside: it takes a dusty coin outright, where a match
// only strips the dust. The explosion flag is a separate answer: halves and held coins stay as
// they are, yet their cell still explodes, while locked, mould and frozen coins show nothing.
TEST_F(CoinTest, AHitTakesPlainAndDustyCoinsBreaksStoneAndLeavesTheOtherCoversAlone) {
    struct Case {
        int type;
        bool dying, changePending, explosion;
    };
    const Case cases[] = {
        {M3Coin_Plain, true, false, true},          {M3Coin_Dusty, true, false, true},
        {M3Coin_Locked, false, false, false},       {M3Coin_Shape, false, false, false},
        {M3Coin_Stoned, false, true, true},         {M3Coin_Frozen, false, false, false},
        {M3Coin_LeftHalf, false, false, true},      {M3Coin_RightHalf, false, false, true},
        {M3Coin_HeldByCreature, false, false, true},
    };
    for (const Case& k : cases) {
        BuildBoard(board, {"."});
        CM3CoinItem* coin = PutCoin(0, 0, k.type);
        CM3Cell::Hit(board.GetCell(0, 0), -1, -1, true);
        EXPECT_EQ(coin->dying, k.dying) << "type " << k.type;
        EXPECT_EQ(coin->changePending, k.changePending) << "type " << k.type;
        EXPECT_EQ(board.GetCell(0, 0)->explosion, k.explosion) << "type " << k.type;
    }
}

TEST_F(CoinTest, ACollectedCoinFliesOffAndCountsOnceWhenItIsGone) {
    BuildBoard(board, {"a a a", ". . ."});
    CM3CoinItem* coin = PutCoin(1, 1, M3Coin_Plain);
    m3_coins::ReactCoinsToMatch(board, Mask({{0, 0}, {1, 0}, {2, 0}}), false);
    // Read after the pass and before the first frame, so the rise by one checked below happens
    // during the frames. The profile's total goes up early in the flight, the board's own count
    // only at its end.
    const int totalBefore = g_profileManager->GetTotalCoinsCount();
    auto flying = [&] {
        const auto& list = board.Effects().dyingItems;
        // Compares addresses and never reads through the pointer, because the coin may already be
        // destroyed when this is asked the second time.
        return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.get() == coin; });
    };
    m3test::RunFrames(board, 0.3);
    EXPECT_TRUE(flying()) << "on its death flight";
    EXPECT_FALSE(m3_coins::AsCoin(board.GetCell(1, 1)->item.get()));
    EXPECT_EQ(g_profileManager->GetTotalCoinsCount(), totalBefore + 1);
    EXPECT_EQ(board.Outcome().coinsCollected, 0) << "counted once it has left the board";
    m3test::RunFrames(board, 1.5);
    EXPECT_FALSE(flying());
    EXPECT_EQ(board.Outcome().coinsCollected, 1);
}

TEST_F(CoinTest, ADustyCoinBecomesPlainProtectedForASecond) {
    BuildBoard(board, {"a a a", ". . ."});
    CM3CoinItem* coin = PutCoin(1, 1, M3Coin_Dusty);
    const CM3MatchMask beside = Mask({{0, 0}, {1, 0}, {2, 0}});
    m3_coins::ReactCoinsToMatch(board, beside, false);
    // The pass only asked for the change; the coin's own update carries it out and starts the
    // protection at a full second.
    coin->Update(0.01);
    EXPECT_EQ(coin->type, M3Coin_Plain);
    EXPECT_DOUBLE_EQ(coin->uncoverTimer, 1.0);
    Step(coin, 0.5);
    m3_coins::ReactCoinsToMatch(board, beside, false);
    EXPECT_FALSE(coin->dying) << "a match within the second leaves it";
    // With the 0.5 s before, 1.05 s have gone by, just past the second of protection, so the same
    // match now takes the coin.
    Step(coin, 0.55);
    m3_coins::ReactCoinsToMatch(board, beside, false);
    EXPECT_TRUE(coin->dying);
}

TEST_F(CoinTest, ACoverChangesOnlyOnceTheCellsHitHasReachedIt) {
    BuildBoard(board, {"."});
    CM3CoinItem* coin = PutCoin(0, 0, M3Coin_Stoned);
    // Set by hand in place of a hit. The request has to outlast the wait: the first update finds
    // 0.2 s of delay left and changes nothing, the second finds none and breaks the stone.
    coin->changePending = true;
    board.GetCell(0, 0)->hitDelay = 0.2;
    coin->Update(0.01);
    EXPECT_EQ(coin->type, M3Coin_Stoned);
    board.GetCell(0, 0)->hitDelay = 0.0;
    coin->Update(0.01);
    EXPECT_EQ(coin->type, M3Coin_Plain);
}

TEST_F(CoinTest, ACoinThatChangesItsNatureTakesANumberNoOtherItemHas) {
    BuildBoard(board, {". . ."});
    CM3CoinItem* frozen = PutCoin(0, 0, M3Coin_Frozen);
    CM3CoinItem* kept = PutCoin(1, 0, M3Coin_Frozen);
    // The exception to the rule: this coin changes its type like the others but keeps its number.
    kept->keepIdentityOnChange = true;
    CM3CoinItem* mould = PutCoin(2, 0, M3Coin_Shape);
    const int frozenBefore = frozen->identity, keptBefore = kept->identity, mouldBefore = mould->identity;
    frozen->changePending = kept->changePending = true;
    frozen->Update(0.01);
    kept->Update(0.01);
    mould->StartConversion();
    // The two steps lie on either side of the one second a conversion takes: 0.99 s is still a
    // mould, 1.01 s is a coin.
    Step(mould, 0.99, 0.01);
    EXPECT_EQ(mould->type, M3Coin_Shape);
    Step(mould, 0.02, 0.01);
    EXPECT_EQ(mould->type, M3Coin_Plain);
    // Three present numbers and two former ones. The kept coin's former number is left out, since
    // it equals its present one and would make the set smaller than five.
    const std::set<int> identities = {frozen->identity, kept->identity, mould->identity, frozenBefore, mouldBefore};
    EXPECT_EQ(identities.size(), 5u) << "fresh numbers, none shared";
    EXPECT_EQ(kept->identity, keptBefore);
    // The counter has to be past the mould's new number already, or the next item made could be
    // given the same one.
    EXPECT_LT(mould->identity, CM3Item::NextIdentity());
}

TEST_F(CoinTest, AFrozenCoinKeepsTheFirstFrameTorchesBurning) {
    BuildBoard(board, {"."});
    CM3CoinItem* coin = PutCoin(0, 0, M3Coin_Frozen);
    // Starts from 1, so that the 0 read afterwards can only come from the coin's update, the one
    // thing that runs in between.
    board.ForTesting().screen.firstFrameState = 1;
    coin->Update(0.01);
    EXPECT_EQ(board.Screen().firstFrameState, 0);
}

TEST_F(CoinTest, HeldCoinsAreLetGoOneEveryFifthOfASecondOnceNoCreatureIsLeft) {
    // Gives the delays in the order the coins were placed, not sorted, so two results are equal
    // only if each coin got the same turn.
    auto releaseOrder = [this](unsigned seed) {
        BuildBoard(board, {". . . .", ". . . ."});
        std::vector<CM3CoinItem*> held = {PutCoin(0, 0, M3Coin_HeldByCreature), PutCoin(0, 1, M3Coin_HeldByCreature),
                                          PutCoin(2, 1, M3Coin_HeldByCreature), PutCoin(3, 0, M3Coin_HeldByCreature)};
        // Seeded right before the release, so that random numbers drawn while building the board
        // cannot shift the order.
        CrtSrand(seed);
        m3_coins::ReleaseBugCoins(board);
        std::vector<double> delays;
        for (CM3CoinItem* coin : held) delays.push_back(coin->releaseDelay);
        return delays;
    };
    std::vector<double> delays = releaseOrder(7);
    EXPECT_EQ(delays, releaseOrder(7)) << "one seed, one order";
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    // Four coins get 0.01, 0.21, 0.41 and 0.61 s, whichever coin gets which; sorting takes the
    // drawn order out of the comparison.
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_NEAR(sorted[i], 0.01 + 0.2 * double(i), 1e-9);
    std::set<std::vector<double>> orders;
    for (unsigned seed = 1; seed <= 12; ++seed) orders.insert(releaseOrder(seed));
    EXPECT_GT(orders.size(), 1u) << "the order is drawn";

    // The first one lets go after its delay and half a second of fading grip.
    std::vector<CM3CoinItem*> all = {CoinAt(0, 0), CoinAt(0, 1), CoinAt(2, 1), CoinAt(3, 0)};
    // The board is now the one built for the last seed, so the coins were fetched from it again,
    // and the first to go is found by its delay because its place depends on the draw.
    CM3CoinItem* first = *std::min_element(all.begin(), all.end(),
                              [](auto* a, auto* b) { return a->releaseDelay < b->releaseDelay; });
    // Eighty frames make 0.8 s. With half a second of fading after each delay the coins turn plain
    // at about 0.51, 0.71, 0.91 and 1.11 s, so two are done and two are not.
    for (int i = 0; i < 80; ++i)
        for (CM3CoinItem* coin : all) coin->Update(0.01);
    EXPECT_EQ(first->type, M3Coin_Plain);
    int plain = 0;
    for (CM3CoinItem* coin : all) plain += coin->type == M3Coin_Plain;
    EXPECT_EQ(plain, 2) << "at 0.8 s: the ones let go at 0.01 and 0.21 s";
}

// --- halves ---------------------------------------------------------------------

class CoinHalvesTest : public CoinTest {};

TEST_F(CoinHalvesTest, HalvesAtBothEndsOfAFreedRunMeetBetweenThemAndBecomeOneCoin) {
    // Columns 1 to 4 are matched, column 6 is closed.
    BuildBoard(board, {". a a a a . 2", ". b c d b . c"});
    PutCoin(0, 0, M3Coin_LeftHalf);
    PutCoin(5, 0, M3Coin_RightHalf);
    const int collectedBefore = board.Outcome().coinsCollected;
    // Match rather than Mask: the figures must be dying for their cells to open to the halves.
    m3_coins::ReactCoinsToMatch(board, Match({{1, 0}, {2, 0}, {3, 0}, {4, 0}}), false);
    EXPECT_TRUE(CoinAt(0, 0)->joining);
    EXPECT_EQ(CoinAt(0, 0)->targetColumn, 2) << "the left half takes half of the run";
    EXPECT_TRUE(CoinAt(5, 0)->joining);
    // Both halves aim at the same cell. Of the four freed cells the left half crosses two, from
    // column 0 to 2, and the right half comes the rest of the way from column 5.
    EXPECT_EQ(CoinAt(5, 0)->targetColumn, 2);
    // The freed cells stay locked for the coin while the halves are under way; the locks must be
    // gone again once they have met.
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(board.GetCell(c, 0)->locks[M3Lock_Coin]) << c;
    SlideUntil(0, 6, "..1...");
    EXPECT_EQ(CoinRow(0, 6), "..1...");
    EXPECT_FALSE(CoinAt(2, 0)->intro) << "the joined coin shows at once";
    EXPECT_EQ(board.Outcome().coinsCollected, collectedBefore) << "the halves count no coin";
    for (int c = 0; c < 6; ++c)
        if (const CM3Cell* cell = board.GetCell(c, 0)) EXPECT_FALSE(cell->locks[M3Lock_Coin]) << c;
    // Destroying the item is what counts it, so emptying the cell stands in for collecting the
    // coin. The pair adds one in all, not one per half.
    board.GetCell(2, 0)->item.reset();
    EXPECT_EQ(board.Outcome().coinsCollected, collectedBefore + 1) << "the new coin counts one";
}

// The wall stands between columns 1 and 2, inside the freed run. The checks also accept a half
// that does not set off at all; what they rule out is a target beyond the wall.
TEST_F(CoinHalvesTest, AHalfDoesNotSlideTowardsItsOtherHalfThroughAWall) {
    BuildBoard(board, {". a|a a .", "b c d b c"});
    PutCoin(0, 0, M3Coin_LeftHalf);
    PutCoin(4, 0, M3Coin_RightHalf);
    m3_coins::ReactCoinsToMatch(board, Match({{1, 0}, {2, 0}, {3, 0}}), false);
    const CM3CoinItem* left = CoinAt(0, 0);
    const CM3CoinItem* right = CoinAt(4, 0);
    EXPECT_TRUE(!left->joining || left->targetColumn <= 1) << "left stops at the wall";
    EXPECT_TRUE(!right->joining || right->targetColumn >= 2) << "right stops at the wall";
}

TEST_F(CoinHalvesTest, HalvesSideBySideWithAWallBetweenAreNotJoinedByASwap) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool joins;
    };
    // The right half at column 2 swaps with the figure at column 1, next to the left
    // half at column 0.
    const Case cases[] = {
        {"no wall", {". a ."}, true},
        {"a wall between the halves", {".|a ."}, false},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.rows);
        PutCoin(0, 0, M3Coin_LeftHalf);
        PutCoin(2, 0, M3Coin_RightHalf);
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        // The trial check reads a snapshot in which the swap has already been made, so it is made
        // here by hand; the board itself stays as it was for TrySwap, which must give the same
        // answer.
        std::swap(snap[size_t(CellIndex(1, 0))], snap[size_t(CellIndex(2, 0))]);
        EXPECT_EQ(m3_coins::TrialSwapJoinsCoinHalves(board, snap, 2, 0, 1, 0), k.joins) << k.name;
        EXPECT_EQ(board.TrySwap(2, 0, 1, 0), k.joins) << k.name;
    }
}

TEST_F(CoinHalvesTest, ASwapBesideTheOtherHalfJoinsThem) {
    BuildBoard(board, {". a .", "b c d"});
    PutCoin(0, 0, M3Coin_LeftHalf);
    PutCoin(2, 0, M3Coin_RightHalf);
    EXPECT_TRUE(board.IsCellSelectable(2, 0));
    // The four figures all differ, so no swap can line up three, and a count above zero can only
    // come from the halves.
    EXPECT_GT(board.CountPossibleMoves(), 0) << "a swap that only joins halves is a move";
    board.DoSwap(2, 0, 1, 0);
    // After the swap the halves are neighbours at columns 0 and 1 with nothing to cross, and the
    // coin appears in the left half's cell.
    SlideUntil(0, 3, "1..");
    EXPECT_EQ(CoinRow(0, 3), "1..");
}

TEST_F(CoinHalvesTest, AHalfThatSlidAwayDoesNotTurnBackBeforeTheNextSwap) {
    // The left half's right neighbour stays while the match frees its left.
    BuildBoard(board, {"a a a . b .", "b c d c d b"});
    PutCoin(3, 0, M3Coin_LeftHalf);
    PutCoin(5, 0, M3Coin_RightHalf);
    // Only the left side opens, as the figure at column 4 keeps the halves apart. The left half
    // therefore takes all three freed cells, from column 3 to 0, instead of half of them.
    m3_coins::ReactCoinsToMatch(board, Match({{0, 0}, {1, 0}, {2, 0}}), false);
    CM3CoinItem* left = CoinAt(3, 0);
    ASSERT_TRUE(left->joining);
    EXPECT_EQ(left->targetColumn, 0);
    EXPECT_EQ(left->joinDirection, -1);
    SlideUntil(0, 6, "7....8");
    EXPECT_EQ(CoinAt(0, 0), left);
    EXPECT_FALSE(left->joining);
    // Its way right opens (the right half's stays shut), yet it keeps its direction
    // until a swap clears it.
    for (int c = 1; c <= 4; ++c) {
        // Fills the gap between the halves, replacing the old figure at column 4 as well, with two
        // kinds in turn so that no run forms.
        board.GetCell(c, 0)->item = CM3StandartItem::Create(board, c % 2);
        board.GetCell(c, 0)->item->PlaceIn(*board.GetCell(c, 0));
    }
    // A bare mask keeps the new figures alive, so the very same match can be shown to the pass
    // again after the flags are cleared.
    m3_coins::ReactCoinsToMatch(board, Mask({{1, 0}, {2, 0}}), false);
    EXPECT_FALSE(left->joining);
    // Forgets the direction of the earlier slide. This is the only thing that differs between the
    // two passes, so it alone lets the half turn round.
    m3_coins::ClearCoinHalfFlags(board);
    m3_coins::ReactCoinsToMatch(board, Mask({{1, 0}, {2, 0}}), false);
    EXPECT_TRUE(left->joining);
    EXPECT_EQ(left->joinDirection, 1);
    // Columns 1 and 2 count as freed while 3 and 4 still hold figures, so the right half cannot
    // move and the left one goes to the end of the opening.
    EXPECT_EQ(left->targetColumn, 2);
}

// There is one half in each row, so neither row has a pair. The lock is put on by hand, and a pass
// without any match has to take it off.
TEST_F(CoinHalvesTest, ARowWithoutBothHalvesLosesItsCoinLocks) {
    BuildBoard(board, {". a a", ". . ."});
    PutCoin(0, 0, M3Coin_LeftHalf);
    PutCoin(0, 1, M3Coin_RightHalf);
    board.GetCell(2, 0)->locks[M3Lock_Coin] = true;
    m3_coins::ReactCoinsToMatch(board, CM3MatchMask{}, false);
    EXPECT_FALSE(board.GetCell(2, 0)->locks[M3Lock_Coin]);
}

// --- level files ------------------------------------------------------------------

using CoinLevelTest = m3test::ItemLevelTest;

TEST_F(CoinLevelTest, EveryCoinTypeLoadsAndAllButTheRightHalfCountTowardsTheGoal) {
    std::string line;
    for (int type = 1; type <= 9; ++type)
        line += "<Cell num=\"" + std::to_string(type - 1) + "\" Coin=\"" + std::to_string(type) + "\"/>";
    CM3& board = Start(line);
    ASSERT_TRUE(board.Level().loaded);
    for (int type = 1; type <= 9; ++type)
        EXPECT_EQ(m3_coins::CoinType(board.GetCell(type - 1, 4)->item.get()), type);
    // Nine coins but eight to collect: two halves make one coin, so the pair is counted once,
    // through its left half.
    EXPECT_EQ(board.Level().file.coinsToCollect, 8);
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(CoinLevelTest, ACoinTypeOutsideOneToNineIsToldNamingTheCellAndTheRestLoads) {
    for (const char* bad : {"10", "-3"}) {
        // Emptied for each value, so that the single message expected below belongs to this value
        // and not to the one before.
        platform::testing::MessageBoxes().clear();
        CM3& board = Start(std::string("<Cell num=\"0\" Coin=\"1\"/><Cell num=\"2\" Coin=\"") + bad +
                           "\"/><Cell num=\"3\" Coin=\"3\"/>");
        ASSERT_TRUE(board.Level().loaded) << bad;
        EXPECT_EQ(board.GetCell(2, 4)->item, nullptr) << bad;
        EXPECT_EQ(m3_coins::CoinType(board.GetCell(3, 4)->item.get()), M3Coin_Locked) << bad;
        // The coins at columns 0 and 3 count; the refused one must not, or the goal would ask for
        // a coin that is not on the board.
        EXPECT_EQ(board.Level().file.coinsToCollect, 2) << bad;
        const std::vector<std::string> boxes = env.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << bad;
        EXPECT_NE(boxes[0].find("Cell 2 of Line 4"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(std::string("Coin=") + bad), std::string::npos) << boxes[0];
    }
}

}  // namespace
