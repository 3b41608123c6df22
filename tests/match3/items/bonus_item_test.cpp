// Bonuses: the spawns of runs, activation and its refusals, the two clicks, firing
// by a swap, the dynamite's slide, the bombs beside a match, the blast and what cuts
// it, the rocket's targets, the star's strikes, the dynamite flights, the dice of a
// board left with one move, and the Bonus attribute of level files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "match3/items/bonus_item.h"
#include "match3/items/box_item.h"
#include "match3/items/leaf_item.h"
#include "match3/items/stone_item.h"
#include "match3/m3_records.h"
#include "tests/match3/items/blocker_fixture.h"
#include "tests/match3/items/item_level_fixture.h"

using m3test::RunFrames;

namespace {

// One frame at sixty frames a second, about 0.0167 s. Tests that call Update themselves add it up
// in a double, so a loop runs until the sum reaches its limit and may pass it by a fraction of a
// frame. Their limits leave room for that.
constexpr double kDt = 1.0 / 60;

// Builds small boards from text rows and calls the bonus passes directly with a hand-made match
// mask, so one pass can be checked without the frame loop that normally leads to it. Tests that
// need falling, landing or a whole swap use RunFrames instead.
class BonusTest : public m3test::BlockerFixture {
protected:
    // Replaces whatever the cell holds with a bonus of the given type. The cell owns the bonus and
    // the returned pointer just watches it, so a second PutBonus on the same cell destroys the
    // first bonus and leaves the older pointer dangling.
    CM3BonusItem* PutBonus(int c, int r, int type) {
        auto bonus = std::make_unique<CM3BonusItem>(board);
        bonus->SetType(type);
        // The tests start from a bonus that has already appeared, without running frames for its
        // fade first.
        bonus->fadingIn = false;
        // Taken before the move below, which leaves the unique_ptr empty.
        CM3BonusItem* raw = bonus.get();
        CM3Cell* cell = board.GetCell(c, r);
        bonus->PlaceIn(*cell);
        cell->item = std::move(bonus);
        return raw;
    }
    CM3BonusItem* BonusAt(int c, int r) const { return m3_bonuses::BonusIn(board.GetCell(c, r)); }
    // False for a missing cell and for an empty one as well, so a false result does not prove that
    // the item is still there. Tests that expect an item to be gone check the cell's content
    // instead.
    bool Dying(int c, int r) const {
        const CM3Cell* cell = board.GetCell(c, r);
        return cell && cell->item && cell->item->dying;
    }
    // The cells hit since the start, as rows of 'x' (hit) and '.'.
    std::vector<std::string> Hits(int columns, int rows) const {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < columns; ++c) {
                const CM3Cell* cell = board.GetCell(c, r);
                // A hole has no cell and is shown as '#', so an expected picture must carry the
                // hole at its place, as in the row "..#.." of the blast test.
                line += !cell ? '#' : cell->explosionTime > 0 ? 'x' : '.';
            }
            out.push_back(line);
        }
        return out;
    }
    // Lists the targets in the order of the flights' container, which the rocket test relies on to
    // tell the first launch from the second. Flying objects without a path are left out.
    std::vector<std::pair<int, int>> FlightTargets() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& f : board.Effects().flyingObjects)
            if (f->path) out.emplace_back(f->targetColumn, f->targetRow);
        return out;
    }
    // Gives one character for each cell and a '/' after each row: ".1..../" is a single row of six
    // with bonus 1 to come at column 1. The digit is made by adding to '0', which works for types
    // up to 9.
    std::string Pending(int columns, int rows) const {
        std::string out;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const CM3Cell* cell = board.GetCell(c, r);
                out += cell && cell->pendingBonus ? char('0' + cell->pendingBonus) : '.';
            }
            out += '/';
        }
        return out;
    }
};

// What asks for the bonus of a cell or an item answers for a bonus only: a figure, an
// empty cell and another item given the bonus kind (a stand-in) have none.
TEST_F(BonusTest, OnlyABonusIsTakenForOne) {
    struct Case {
        const char* name;
        char put;  // 'b' a rocket bonus, 'k' a stand-in of the bonus kind, 'f' a figure, '.' nothing
        int type;
        bool mayFall;
    } cases[] = {
        {"a rocket resting", 'b', CM3BonusItem::kRocket, true},
        {"a stand-in of the bonus kind", 'k', 0, false},
        {"a figure", 'f', 0, false},
        {"an empty cell", '.', 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({"a b", ". ."});
        CM3Cell* cell = board.GetCell(0, 1);
        // The hold is what lets the resting rocket fall: MayFall is true with it and false once
        // ClearRestHold has run below.
        if (k.put == 'b') PutBonus(0, 1, CM3BonusItem::kRocket)->restHold = true;
        // This item reports the bonus kind but is no CM3BonusItem. Code that trusted the kind
        // alone and cast the item would read fields it does not have.
        if (k.put == 'k') cell->item = std::make_unique<m3test::KindItem>(board, M3Kind_Bonus);
        // The figure case looks at (0, 0), which Build filled, because the cell (0, 1) of the
        // other cases starts empty.
        if (k.put == 'f') cell = board.GetCell(0, 0);
        EXPECT_EQ(m3_bonuses::BonusType(cell->item.get()), k.type);
        EXPECT_EQ(m3_bonuses::BonusIn(cell) != nullptr, k.put == 'b');
        EXPECT_EQ(m3_bonuses::MayFall(cell->item.get()), k.mayFall);
        EXPECT_EQ(CM3Cell::BlocksMovement(cell), false);
        m3_bonuses::ClearRestHold(cell->item.get());
        EXPECT_FALSE(m3_bonuses::MayFall(cell->item.get())) << "no rest hold";
    }
}

// The count is taken per colour and the bonus goes to the swapped cell: a group of four gives type
// 1 and a larger one type 2. In the case of two runs each holds three cells, which alone would
// give nothing; together they make six, so the swapped cell (4, 1) gets a 2. The matched box does
// not raise its three neighbours to four.
TEST_F(BonusTest, RunsOfOneColourMarkTheirBonusCell) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::vector<std::pair<int, int>> matched;
        std::pair<int, int> swapped;  // (-1, -1): none
        std::string pending;
    } cases[] = {
        {"four with the swapped cell", {"a a a a b c"}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1, 0}, ".1..../"},
        {"five with the swapped cell", {"a a a a a c"}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {2, 0}, "..2.../"},
        {"three make nothing", {"a a a b b c"}, {{0, 0}, {1, 0}, {2, 0}}, {0, 0}, "....../"},
        {"six without a swapped cell make nothing",
         {"b b b b b b"},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
         {-1, -1},
         "....../"},
        {"seven of the first colour make nothing",
         {"a a a a a a a"},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}},
         {-1, -1},
         "......./"},
        {"two runs of a colour are one group",
         {"a a a c c c", "c c c a a a"},
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}},
         {4, 1},
         "....../....2./"},
        {"a matched box is no figure", {"a a a 6 c c"}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 0}, "....../"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.board);
        CM3MatchMask mask{};
        // The mask has one flag for each cell of the full board, so its index comes from CellIndex
        // and not from the width of the small board built here.
        for (auto [c, r] : k.matched) mask[size_t(CellIndex(c, r))] = 1;
        if (k.swapped.first >= 0) board.GetCell(k.swapped.first, k.swapped.second)->item->swapMatch = true;
        m3_bonuses::MarkBonusSpawns(board, mask, false);
        // A row's text alternates cells and separators, so its length is twice the columns less
        // one: "a a a a b c" has 11 characters, and (11 + 1) / 2 gives 6.
        const int columns = int(k.board[0].size() + 1) / 2;
        EXPECT_EQ(Pending(columns, int(k.board.size())), k.pending);
    }
}

TEST_F(BonusTest, SevenOfAColourWithoutASwapMarkOneOfThemLocked) {
    Build({"b b b b b b b c"});
    CM3MatchMask mask = Mask({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    m3_bonuses::MarkBonusSpawns(board, mask, false);
    // Which of the seven cells is taken is left open, so the test counts the marks and checks the
    // one it finds. Column 7 holds the other colour and must not be chosen. The marked cell is
    // also locked until its bonus comes.
    int marked = 0;
    for (int c = 0; c < 8; ++c) {
        const CM3Cell* cell = board.GetCell(c, 0);
        if (!cell->pendingBonus) continue;
        ++marked;
        EXPECT_LT(c, 7);
        EXPECT_EQ(cell->pendingBonus, 2);
        EXPECT_TRUE(cell->locks[M3Lock_Bonus]);
    }
    EXPECT_EQ(marked, 1);
}

// Arming and firing are two steps: Activate(true, ...) sets the flag and a later MarkBonusSpawns
// fires the bonus when its countdown has run out. The pass has to do this with an empty mask too,
// since a swap of a bonus may make no match at all.
TEST_F(BonusTest, AnArmedBonusGoesOffAtTheSpawnPassOnceItsWaitIsOver) {
    struct Case {
        const char* name;
        bool armed;
        double countdown;
        std::vector<std::pair<int, int>> matched;  // none: a frame without a match
        bool fires;
    } cases[] = {
        {"armed, on a frame without a match", true, 0.0, {}, true},
        {"armed, with a match elsewhere", true, 0.0, {{0, 0}, {1, 0}, {2, 0}}, true},
        {"armed, still waiting", true, 0.2, {}, false},
        {"not armed", false, 0.0, {{0, 0}, {1, 0}, {2, 0}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({"a a a b c", "b c a b c", "c a b c a"});
        CM3BonusItem* dynamite = PutBonus(4, 2, CM3BonusItem::kDynamite);
        if (k.armed) dynamite->Activate(true, false);
        // Written after the activation, so the case's value stands whatever arming did to the
        // countdown.
        dynamite->countdown = k.countdown;
        CM3MatchMask mask{};
        for (auto [c, r] : k.matched) mask[size_t(CellIndex(c, r))] = 1;
        m3_bonuses::MarkBonusSpawns(board, mask, false);
        EXPECT_EQ(dynamite->fired, k.fires);
        // Firing clears the armed flag. If it stayed set, the next pass would find the same bonus
        // armed again.
        EXPECT_EQ(dynamite->armed, k.armed && !k.fires);
        EXPECT_EQ(board.Turn().bonusActivations, k.fires ? 1 : 0);
    }
}

// The spawn pass looks for armed bonuses only after a swap has armed one: one that
// is still waiting keeps it looking, and one armed after a look that found none is
// found too.
TEST_F(BonusTest, EveryArmedBonusGoesOffAtALaterSpawnPassOnceItsWaitIsOver) {
    Build({"a b c a b", "b c a b c", "c a b c a"});
    CM3BonusItem* first = PutBonus(0, 2, CM3BonusItem::kDynamite);
    CM3BonusItem* waiting = PutBonus(4, 0, CM3BonusItem::kDynamite);
    const CM3MatchMask none{};
    // This look finds nothing armed. Arming afterwards has to start the search again, or the two
    // bonuses below would stay armed without going off.
    m3_bonuses::MarkBonusSpawns(board, none, false);
    first->Activate(true, false);
    waiting->Activate(true, false);
    // No Update runs in this test, so the wait stays at 0.2 until the test writes zero, and the
    // passes in between must leave this bonus alone without giving up on it.
    waiting->countdown = 0.2;
    m3_bonuses::MarkBonusSpawns(board, none, false);
    EXPECT_TRUE(first->fired);
    EXPECT_FALSE(waiting->fired);
    m3_bonuses::MarkBonusSpawns(board, none, false);
    EXPECT_FALSE(waiting->fired);
    waiting->countdown = 0.0;
    m3_bonuses::MarkBonusSpawns(board, none, false);
    EXPECT_TRUE(waiting->fired);
    // Four passes have run by now, but each of the two bonuses is counted once.
    EXPECT_EQ(board.Turn().bonusActivations, 2);
    // Armed after a look that left none armed.
    CM3BonusItem* late = PutBonus(2, 1, CM3BonusItem::kDynamite);
    m3_bonuses::MarkBonusSpawns(board, none, false);
    late->Activate(true, false);
    m3_bonuses::MarkBonusSpawns(board, none, false);
    EXPECT_TRUE(late->fired);
    EXPECT_EQ(board.Turn().bonusActivations, 3);
}

TEST_F(BonusTest, ActivationFiresEachTypeOnceAndRefusesWhatItMust) {
    Build({"a b c a b", "b c a b c", "c a b c a", "a b c a b", "b c a b c"});
    // A star without a colour refuses even to be armed.
    CM3BonusItem* star = PutBonus(2, 2, CM3BonusItem::kStar);
    // Activate returns false for a refusal and also for a successful arming, so the result alone
    // does not tell them apart; the armed flag does.
    EXPECT_FALSE(star->Activate(true, false));
    EXPECT_FALSE(star->armed);
    EXPECT_FALSE(star->Activate(false, false));
    EXPECT_FALSE(star->fired);
    EXPECT_EQ(board.Turn().bonusActivations, 0);
    // Arming only arms.
    CM3BonusItem* dynamite = PutBonus(2, 2, CM3BonusItem::kDynamite);
    // The same false as the star's, but here the flag is set afterwards. The dynamite has replaced
    // the star in its cell, so the star's pointer must not be used from here on.
    EXPECT_FALSE(dynamite->Activate(true, false));
    EXPECT_TRUE(dynamite->armed);
    EXPECT_FALSE(dynamite->fired);
    // Firing counts once; a second activation is refused.
    EXPECT_TRUE(dynamite->Activate(false, false));
    EXPECT_FALSE(dynamite->Activate(false, false));
    EXPECT_EQ(board.Turn().bonusActivations, 1);
    EXPECT_TRUE(dynamite->dying);
    // Dynamite makes the small blast: its own cell and the four cells that share a side with it,
    // five in all.
    EXPECT_EQ(Hits(5, 5), (std::vector<std::string>{".....", "..x..", ".xxx.", "..x..", "....."}));
    // The dice asks for a reshuffle and stays.
    CM3BonusItem* dice = PutBonus(0, 0, CM3BonusItem::kDice);
    // The dice counts as an activation although nothing is hit. It sets a request for the board to
    // carry out later and has to stay in its cell until then.
    EXPECT_TRUE(dice->Activate(false, false));
    EXPECT_TRUE(board.Turn().reshuffleRequested);
    EXPECT_FALSE(dice->dying);
    EXPECT_EQ(board.Turn().bonusActivations, 2);
}

// A timed activation is accepted at once but blasts after 0.3 s. The first step ends at 0.25 s,
// before the blast, and the second at 0.35 s, after it.
TEST_F(BonusTest, TimedFireWaitsAndTheRecoverableBombFiresAgainASecondLater) {
    Build({"a b c a b", "b c a b c", "c a b c a", "a b c a b", "b c a b c"});
    CM3BonusItem* bomb = PutBonus(2, 2, CM3BonusItem::kRecoverable);
    EXPECT_TRUE(bomb->Activate(false, true));
    Step(bomb, 0.25);
    EXPECT_FALSE(Dying(2, 1));
    Step(bomb, 0.1);
    // The cell next to the bomb. With the one two rows up, checked next, it shows that the blast
    // has the larger reach.
    EXPECT_TRUE(Dying(2, 1));
    EXPECT_TRUE(Dying(2, 0));  // a large blast
    EXPECT_FALSE(bomb->dying);  // it stays
    // The bomb is still recovering. The refused call must not count, which is why the total below
    // is 2 after three calls.
    EXPECT_FALSE(bomb->Activate(false, false));
    // The three steps add up to 1.05 s from the timed activation, just past the second the bomb
    // needs.
    Step(bomb, 0.7);
    EXPECT_TRUE(bomb->Activate(false, false));
    EXPECT_EQ(board.Turn().bonusActivations, 2);
}

// The first click marks a bonus and a second click on the same one fires it. A click on another
// bonus moves the mark there, so two clicks on different bonuses fire neither.
TEST_F(BonusTest, TwoClicksFireABonusAndAClickElsewhereForgetsTheFirst) {
    Build({"a b c a b", "b c a b c", "c a b c a"});
    CM3BonusItem* a = PutBonus(0, 0, CM3BonusItem::kDynamite);
    CM3BonusItem* b = PutBonus(4, 2, CM3BonusItem::kDynamite);
    m3_bonuses::OnBonusClicked(board, 0, 0);
    EXPECT_TRUE(a->clickedOnce);
    m3_bonuses::OnBonusClicked(board, 4, 2);
    EXPECT_FALSE(a->clickedOnce);
    EXPECT_TRUE(b->clickedOnce);
    m3_bonuses::OnBonusClicked(board, 4, 2);
    EXPECT_TRUE(b->fired);
    EXPECT_FALSE(a->fired);
    // A click outside the board arrives with coordinates that belong to no cell, and the handler
    // has to accept them.
    m3_bonuses::OnBonusClicked(board, -1, -1);
    EXPECT_FALSE(a->clickedOnce);
    // The star and the two bombs take no clicks.
    for (int type : {CM3BonusItem::kStar, CM3BonusItem::kStaticBomb, CM3BonusItem::kRecoverable}) {
        CM3BonusItem* other = PutBonus(2, 1, type);
        // Gives the star a colour. Without one its activation would be refused anyway, and the
        // test could not show that it is the click that is ignored.
        other->chosenColour = 0;
        m3_bonuses::OnBonusClicked(board, 2, 1);
        m3_bonuses::OnBonusClicked(board, 2, 1);
        EXPECT_FALSE(other->fired) << type;
    }
}

// The dynamite moves from (2, 2) to (2, 1) and blasts from there, so (2, 0) lies in its reach. At
// 0.15 s that cell must still be untouched; after 0.5 s in all the dynamite has fired and left its
// cell.
TEST_F(BonusTest, ASwappedBonusIsArmedAndFiresAtTheNextSpawnPass) {
    Build({"a b c a b", "b c a b c", "c a b c a", "a b c a b", "b c a b c"});
    PutBonus(2, 2, CM3BonusItem::kDynamite);
    board.DoSwap(2, 2, 2, 1);
    EXPECT_EQ(board.Turn().movesMade, 1);  // a bonus makes the swap, with no run
    RunFrames(board, 0.15);
    EXPECT_FALSE(Dying(2, 0));
    RunFrames(board, 0.35);
    EXPECT_EQ(BonusAt(2, 1), nullptr);  // fired where it went, and gone
    EXPECT_EQ(board.Turn().bonusActivations, 1);
}

// A star needs a figure to take its colour from. The neighbour at (2, 0) is none, so the swap is
// undone: the move count stays at zero from the start and the star is back in its own cell after
// the frames have run.
TEST_F(BonusTest, AStarSwappedWithNoFigureGoesBackAndSpendsNoMove) {
    Build({"a b k a b", "b c a b c"});
    CM3BonusItem* star = PutBonus(1, 0, CM3BonusItem::kStar);
    board.DoSwap(1, 0, 2, 0);
    EXPECT_EQ(board.Turn().movesMade, 0);
    RunFrames(board, 0.5);
    EXPECT_EQ(BonusAt(1, 0), star);
    EXPECT_FALSE(star->armed);
    EXPECT_FALSE(star->fired);
}

// The slide compares the lengths of the unbroken matched runs that start next to the dynamite in
// the four directions. With (0, 1), (1, 1) and (3, 1) matched, left has two cells and right one,
// so it ends at (0, 1). On equal lengths up is taken before the others and down before right. In
// the last case (4, 1) is matched but (3, 1) is not, so no run begins.
TEST_F(BonusTest, TheDynamiteSlidesToTheFarEndOfTheLongestSwapMadeRun) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::vector<std::pair<int, int>> matched;
        std::pair<int, int> end;  // (-1, -1): no slide
    } cases[] = {
        {"right", {"a a a a a", "a a 9 a a", "a a a a a"}, {{3, 1}, {4, 1}}, {4, 1}},
        {"longer left", {"a a a a a", "a a 9 a a", "a a a a a"}, {{0, 1}, {1, 1}, {3, 1}}, {0, 1}},
        {"equal on all sides goes up",
         {"a a a a a", "a a 9 a a", "a a a a a"},
         {{2, 0}, {2, 2}, {1, 1}, {3, 1}},
         {2, 0}},
        {"vertical wins a tie with horizontal", {"a a a a a", "a a 9 a a", "a a a a a"}, {{2, 2}, {3, 1}}, {2, 2}},
        {"a wall stops the run", {"a a a a a", "a a 9 a|a", "a a a a a"}, {{3, 1}, {4, 1}}, {3, 1}},
        {"no matched neighbour", {"a a a a a", "a a 9 a a", "a a a a a"}, {{4, 1}}, {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.board);
        CM3BonusItem* bonus = PutBonus(2, 1, CM3BonusItem::kDynamite);
        CM3MatchMask mask{};
        for (auto [c, r] : k.matched) {
            mask[size_t(CellIndex(c, r))] = 1;
            // Both flags matter: swapMatch tells that a swap made the match, and dying that the
            // item will leave its cell free for the dynamite.
            board.GetCell(c, r)->item->swapMatch = true;
            board.GetCell(c, r)->item->dying = true;
        }
        m3_bonuses::ReactBonusesToMatch(board, mask, false);
        if (k.end.first < 0) {
            EXPECT_FALSE(bonus->sliding);
            continue;
        }
        ASSERT_TRUE(bonus->sliding);
        EXPECT_EQ(std::make_pair(bonus->targetColumn, bonus->targetRow), k.end);
        // The end cell is reserved for the whole slide. Without the lock another item could fall
        // in before the dynamite arrives.
        EXPECT_TRUE(board.GetCell(k.end.first, k.end.second)->locks[M3Lock_Flight]);
        // Read before the loop, so that an Update which changes the field cannot move the loop's
        // limit.
        const double duration = bonus->slideDuration;
        // The extra 0.05 s is three frames, enough to be past the landing whatever the rounding of
        // the sum.
        for (double t = 0; t < duration + 0.05; t += kDt) bonus->Update(kDt);
        EXPECT_EQ(BonusAt(k.end.first, k.end.second), bonus);
        EXPECT_FALSE(board.GetCell(k.end.first, k.end.second)->locks[M3Lock_Flight]);
    }
}

// The slide takes only a cell whose item goes with the match. An item falling into the
// end cell, one let in while the slide runs (another slide over the line has ended)
// and one the match leaves standing (a coin a burst hits) keep the cell: the dynamite
// stops before it and the item comes to rest there.
TEST_F(BonusTest, TheDynamiteStopsShortOfACellWhoseItemStays) {
    // The three ways an item can hold the end cell: already on its way in when the slide starts,
    // let in while the slide runs, or standing there and not dying although it is matched.
    enum class EndCell { ItemWaitingToLand, ItemLetInDuringTheSlide, ItemLeftStanding };
    struct Case {
        const char* name;
        EndCell end;
        bool coin;
    } cases[] = {
        {"a figure waiting to land", EndCell::ItemWaitingToLand, false},
        {"a coin waiting to land", EndCell::ItemWaitingToLand, true},
        {"a figure let in during the slide", EndCell::ItemLetInDuringTheSlide, false},
        {"a coin left standing", EndCell::ItemLeftStanding, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({"a b c b a", "b c 9 a c", "c a b c a"});
        // With no new items generated, whatever is found in the end cell at the finish comes from
        // the items set up here.
        for (CM3Cell* cell : board.Cells()) cell->desc.DisableItemGeneration = 1;
        CM3BonusItem* bonus = PutBonus(2, 1, CM3BonusItem::kDynamite);
        CM3Cell* end = board.GetCell(4, 1);
        // The one cell of the run that is really given up. It is where the dynamite has to stop in
        // all four cases.
        board.GetCell(3, 1)->item->dying = true;
        if (k.coin) m3test::PutCoin(board, 4, 1, 1);
        // Taken after the coin is put in, which replaces the figure, and before the move below.
        // The pointer stays good through that move, since just the ownership passes to
        // incomingItem.
        CM3Item* stays = end->item.get();
        switch (k.end) {
            case EndCell::ItemWaitingToLand:
                end->incomingItem = std::move(end->item);
                // Still falling but already at its cell: the item waits for its turn to land, and
                // the cell's own item slot is empty. A check of that slot alone would take the
                // cell for free.
                stays->falling = stays->arrived = true;
                break;
            case EndCell::ItemLetInDuringTheSlide:
                // Matched with the rest, so the slide starts for the end cell; the
                // figure above falls in once the cell is let go.
                end->item->dying = true;
                // The item expected to stay is now the figure one row up, which drops from (4, 0)
                // into the end cell.
                stays = board.GetCell(4, 0)->item.get();
                break;
            case EndCell::ItemLeftStanding: break;
        }
        // The last argument forces the slide. No item here has swapMatch set, and with false the
        // same mask would start nothing, as the next test shows.
        m3_bonuses::ReactBonusesToMatch(board, Mask({{3, 1}, {4, 1}}), true);
        ASSERT_TRUE(bonus->sliding);
        // Opens the end cell in the middle of the slide, after the target has been chosen, so the
        // dynamite has to look at the cell again on its way and not rely on its first choice.
        if (k.end == EndCell::ItemLetInDuringTheSlide) end->locks[M3Lock_Flight] = false;
        RunFrames(board, 3.0);
        EXPECT_FALSE(bonus->sliding);
        EXPECT_EQ(BonusAt(3, 1), bonus);
        EXPECT_EQ(end->item.get(), stays);
        // A slide cut short must also release the end cell it did not reach. A lock or a waiting
        // item left behind would keep that cell out of play.
        for (const CM3Cell* cell : board.Cells()) {
            EXPECT_FALSE(cell->incomingItem) << cell->column << "," << cell->row;
            EXPECT_FALSE(cell->locks[M3Lock_Flight]) << cell->column << "," << cell->row;
        }
        if (!k.coin) EXPECT_TRUE(board.IsCellSelectable(4, 1));
    }
}

// The same board and mask as the case "right" of the slide test, which ends at (4, 1). Here
// swapMatch is not set and the slide is not forced, so the dynamite stays.
TEST_F(BonusTest, AMatchNotMadeBySwapSlidesNothing) {
    Build({"a a a a a", "a a 9 a a", "a a a a a"});
    CM3BonusItem* bonus = PutBonus(2, 1, CM3BonusItem::kDynamite);
    m3_bonuses::ReactBonusesToMatch(board, Mask({{3, 1}, {4, 1}}), false);
    EXPECT_FALSE(bonus->sliding);
}

// The match just starts the bomb's timer; the blast comes later. Its neighbour's flag in the mask
// is not enough: the cell must be reachable without a wall between and must hold something other
// than a blocker, here a stone.
TEST_F(BonusTest, BombsGoOffBesideAMatchButNotThroughAWallOrBesideABlocker) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        bool fires;
    } cases[] = {
        {"beside a figure", {"a a a", "a 9 b", "a a a"}, true},
        {"behind a wall", {"a a a", "a 9|b", "a a a"}, false},
        {"beside a stone", {"a a a", "a 9 7", "a a a"}, false},
    };
    for (int type : {CM3BonusItem::kStaticBomb, CM3BonusItem::kRecoverable})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(type));
            Build(k.board);
            CM3BonusItem* bomb = PutBonus(1, 1, type);
            m3_bonuses::ReactBonusesToMatch(board, Mask({{2, 1}}), false);
            EXPECT_EQ(bomb->timedFire, k.fires);
            // A match sets the short wait, unlike the blast of another bonus, which leaves this
            // flag off.
            if (k.fires) EXPECT_TRUE(bomb->fastFire);
        }
}

// A bonus whose cell is covered by fog, iced or holds a creature sits out the match
// beside it: a bomb does not go off and the dynamite does not slide, forced or not.
TEST_F(BonusTest, ABonusInACoveredIcedOrCreatureCellSitsOutTheMatchBesideIt) {
    struct Case {
        const char* name;
        // A plain function pointer. The lambdas capture nothing, so they convert to it, and the
        // pointers can be compared below.
        void (*close)(CM3Cell&);
    } cases[] = {
        {"open", [](CM3Cell&) {}},
        {"covered", [](CM3Cell& c) { c.cover = true; }},
        {"iced", [](CM3Cell& c) { c.iced = true; }},
        {"a creature", [](CM3Cell& c) { c.creature.present = true; }},
    };
    for (const Case& k : cases)
        for (const bool forced : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.name << (forced ? ", forced" : ""));
            Build({"a a a a a", "a 9 b 9 a", "a a a a a"});
            CM3BonusItem* bomb = PutBonus(1, 1, CM3BonusItem::kStaticBomb);
            CM3BonusItem* dynamite = PutBonus(3, 1, CM3BonusItem::kDynamite);
            k.close(*board.GetCell(1, 1));
            k.close(*board.GetCell(3, 1));
            CM3Cell* matched = board.GetCell(4, 1);
            // Gives the match at (4, 1) all the dynamite needs to slide even when not forced, so
            // the closed cell is the one thing left that can hold it back. The bomb needs just the
            // mask.
            matched->item->swapMatch = matched->item->dying = true;
            m3_bonuses::ReactBonusesToMatch(board, Mask({{0, 1}, {4, 1}}), forced);
            // The first case is the open one and serves as the reference, so it has to stay first
            // in the table.
            const bool open = k.close == cases[0].close;
            EXPECT_EQ(bomb->timedFire, open);
            EXPECT_EQ(dynamite->sliding, open);
        }
}

// A match in any cell of the whole board, its first and last cells included, reaches
// the bonuses' passes: a bomb above the matched cell goes off, and a swapped run of
// four down to that cell leaves a bonus to come.
TEST_F(BonusTest, AMatchAnywhereOnTheWholeBoardReachesTheBonusesPasses) {
    std::string line = "a";
    for (int c = 1; c < kBoardColumns; ++c) line += " a";
    const std::vector<std::string> rows(size_t(kBoardRows), line);
    // The run below starts three rows above the matched cell, so each row here must be at least 3:
    // {20, 3} makes a run over rows 0 to 3.
    const std::pair<int, int> cells[] = {{0, 4}, {0, 10}, {20, 3}, {20, 4}, {20, 10}};
    for (const auto& [column, row] : cells) {
        SCOPED_TRACE(testing::Message() << "matched " << column << "," << row);
        Build(rows);
        CM3MatchMask run{};
        // Marks four cells, and the swapped one is the lowest of them. Four of a colour give type
        // 1, which is expected there.
        for (int r = row - 3; r <= row; ++r) run[size_t(CellIndex(column, r))] = 1;
        board.GetCell(column, row)->item->swapMatch = true;
        m3_bonuses::MarkBonusSpawns(board, run, false);
        EXPECT_EQ(board.GetCell(column, row)->pendingBonus, 1);
        CM3BonusItem* bomb = PutBonus(column, row - 1, CM3BonusItem::kStaticBomb);
        // A fresh mask with the one cell. The run's mask also covers the bomb's cell in the row
        // above, and the test is about a match beside the bomb, not under it.
        CM3MatchMask one{};
        one[size_t(CellIndex(column, row))] = 1;
        m3_bonuses::ReactBonusesToMatch(board, one, false);
        EXPECT_TRUE(bomb->timedFire);
    }
}

// The blast of a bonus at (2, 2) of a 5 x 5 board, and what cuts it.
TEST_F(BonusTest, TheBlastReachesItsPatternUnlessWallsBoxesHolesOrBlockersCutIt) {
    // Uncut, size 1 hits 5 cells and size 2 hits 13, those at most two steps away. A wall, hole or
    // shield next to the centre takes the whole side: a wall on the right loses (3, 2), (4, 2) and
    // the diagonals (3, 1) and (3, 3), which leaves 9. A stone, or a box without a shield, is hit
    // itself and covers just the far cell behind it, which leaves 12.
    struct Case {
        const char* name;
        int size;
        std::vector<std::string> board;
        int box = -1;  // a box of that level at boxCell
        std::pair<int, int> boxCell{};
        std::vector<std::string> hits;
    } cases[] = {
        {"small", 1, {"a b a b a", "b a b a b", "a b 9 b a", "b a b a b", "a b a b a"}, -1, {},
         {".....", "..x..", ".xxx.", "..x..", "....."}},
        {"large", 2, {"a b a b a", "b a b a b", "a b 9 b a", "b a b a b", "a b a b a"}, -1, {},
         {"..x..", ".xxx.", "xxxxx", ".xxx.", "..x.."}},
        {"a wall on the right", 2, {"a b a b a", "b a b a b", "a b 9|b a", "b a b a b", "a b a b a"}, -1, {},
         {"..x..", ".xx..", "xxx..", ".xx..", "..x.."}},
        {"a wall on the left", 2, {"a b a b a", "b a b a b", "a b|9 b a", "b a b a b", "a b a b a"}, -1, {},
         {"..x..", "..xx.", "..xxx", "..xx.", "..x.."}},
        {"a wall below", 2, {"a b a b a", "b a b a b", "a b 9 b a", "-    _", "b a b a b", "a b a b a"}, -1, {},
         {"..x..", ".xxx.", "xxxxx", ".....", "....."}},
        {"a hole above", 2, {"a b a b a", "b a # a b", "a b 9 b a", "b a b a b", "a b a b a"}, -1, {},
         {".....", "..#..", "xxxxx", ".xxx.", "..x.."}},
        {"a stone on the left is hit, the cell behind it not", 2,
         {"a b a b a", "b a b a b", "a 7 9 b a", "b a b a b", "a b a b a"}, -1, {},
         {"..x..", ".xxx.", ".xxxx", ".xxx.", "..x.."}},
        {"a box shielded towards the blast cuts its side", 2,
         {"a b a b a", "b a b a b", "a b 9 b a", "b a b a b", "a b a b a"}, 1, {1, 2},
         {"..x..", "..xx.", "..xxx", "..xx.", "..x.."}},
        {"a box without a shield is hit", 2, {"a b a b a", "b a b a b", "a b 9 b a", "b a b a b", "a b a b a"},
         0, {1, 2}, {"..x..", ".xxx.", ".xxxx", ".xxx.", "..x.."}},
        {"a box below shielded on top", 2, {"a b a b a", "b a b a b", "a b 9 b a", "b a b a b", "a b a b a"}, 2,
         {2, 3}, {"..x..", ".xxx.", "xxxxx", ".....", "....."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.board);
        // Clears any explosion time from before, so that Hits shows this blast alone.
        for (CM3Cell* cell : board.Cells()) cell->explosionTime = 0;
        // The box goes in after Build and replaces the figure there. Level 0 has no shield; level
        // 1 is used left of the bonus with its shield facing it, and level 2 below the bonus with
        // its shield on top.
        if (k.box >= 0) Put(k.boxCell.first, k.boxCell.second, std::make_unique<CM3BoxItem>(board, k.box));
        CM3BonusItem* bonus = PutBonus(2, 2, CM3BonusItem::kStaticBomb);
        // Called directly, without an activation, so the size comes from the case and not from the
        // bonus type.
        bonus->Blast(k.size, false, true);
        EXPECT_EQ(Hits(5, 5), k.hits);
    }
}

TEST_F(BonusTest, ABlastSetsOffTheStaticBombBesideIt) {
    Build({"a b a b a b a", "b a b a b a b", "a b a b a b a"});
    CM3BonusItem* first = PutBonus(1, 1, CM3BonusItem::kDynamite);
    CM3BonusItem* second = PutBonus(3, 1, CM3BonusItem::kStaticBomb);
    first->Activate(false, false);
    // The dynamite's small blast ends at (2, 1), one cell short of the bomb at (3, 1). The bomb
    // therefore reacts to a hit on the cell beside it and not to one on its own.
    EXPECT_TRUE(second->timedFire);
    EXPECT_FALSE(second->fastFire);  // a blast's reaction waits the full 0.3 s
}

// The stone's kind comes before the leaf's, so the first rocket goes to (7, 0). That stone is then
// taken by a flight, and the second rocket has to move on to the leaf at (7, 2).
TEST_F(BonusTest, TheRocketTakesTheFirstListWithATargetAndNoTwoShareOne) {
    Build({"a b a b a b a b", "b a b a b a b a", "a b a b a b a b"});
    Put(7, 0, std::make_unique<CM3StoneItem>(board, 2));
    Put(7, 2, std::make_unique<CM3LeafItem>(board));
    CM3BonusItem* first = PutBonus(0, 1, CM3BonusItem::kRocket);
    CM3BonusItem* second = PutBonus(0, 2, CM3BonusItem::kRocket);
    EXPECT_TRUE(first->StartAction(CM3BonusItem::kRocket));
    EXPECT_TRUE(second->StartAction(CM3BonusItem::kRocket));
    EXPECT_EQ(FlightTargets(), (std::vector<std::pair<int, int>>{{7, 0}, {7, 2}}));
    // A third finds nothing left.
    CM3BonusItem* third = PutBonus(1, 1, CM3BonusItem::kRocket);
    // Figures alone are no targets for it. StartAction reports this with false and adds no flight.
    EXPECT_FALSE(third->StartAction(CM3BonusItem::kRocket));
    EXPECT_EQ(FlightTargets().size(), 2u);
}

TEST_F(BonusTest, TheRocketPicksTheFarthestOfItsDraws) {
    // Plenty of stones spread out: the chosen one is never the nearest.
    Build({"7 7 7 7 7 7 7 7 7 7", "a b a b a b a b a b"});
    std::set<int> chosen;
    for (int round = 0; round < 20; ++round) {
        // Stones that a flight is heading for are not chosen again. Without this the earlier
        // rounds would use up the row of ten and later rockets would find no target.
        board.ForTesting().effects.flyingObjects.clear();
        CM3BonusItem* rocket = PutBonus(0, 1, CM3BonusItem::kRocket);
        ASSERT_TRUE(rocket->StartAction(CM3BonusItem::kRocket));
        chosen.insert(FlightTargets().at(0).first);
    }
    EXPECT_EQ(chosen.count(0), 0u);
    // The set is sorted, so its last element is the farthest column reached in the twenty rounds.
    // The picks are random, which is why the test asks for a range and not for one column.
    EXPECT_GE(*chosen.rbegin(), 7);
}

TEST_F(BonusTest, ARocketLandsOnItsTargetAndHitsIt) {
    Build({"a b a b a b", "b a b a b a", "a b a b a b"});
    Put(5, 0, std::make_unique<CM3StoneItem>(board, 2));
    PutBonus(0, 2, CM3BonusItem::kRocket)->Activate(false, false);
    // Checked before any frame runs: the flight starts within the activation itself.
    ASSERT_EQ(FlightTargets().size(), 1u);
    RunFrames(board, 2.0);
    EXPECT_TRUE(board.Effects().flyingObjects.empty());
    // Accepts an empty cell as well as a new item that has fallen in; what matters is that the
    // stone is gone.
    EXPECT_NE(CM3Cell::GetItemKind(board.GetCell(5, 0)), M3Kind_Stone);
}

// The targets are collected at activation and then struck one by one. Of the figures of colour b,
// the one at (2, 2) is skipped because its fog is dark, while the lit one at (4, 2) counts, so
// with the partner at (5, 3) there are six.
TEST_F(BonusTest, TheStarStrikesEveryFigureOfItsColourAndOutlivesItsBlast) {
    Build({"b a b a b a", "a c a c a c", "c a b a b a", "a c a c a c", "b a c a c a"});
    board.GetCell(2, 2)->desc.BlackFog = 1;  // dark: skipped
    board.GetCell(2, 2)->blackFogCounter = 0;
    board.GetCell(4, 2)->desc.BlackFog = 1;  // lit: struck
    board.GetCell(4, 2)->blackFogCounter = 5;
    // The star at (5, 4) was swapped with a figure of colour b, now at (5, 3).
    board.GetCell(5, 3)->item = CM3StandartItem::Create(board, 1);
    board.GetCell(5, 3)->item->PlaceIn(*board.GetCell(5, 3));
    CM3BonusItem* star = PutBonus(5, 4, CM3BonusItem::kStar);
    // These three fields are filled in by hand in place of a swap. The partner must be known so
    // that it can be put at the end of the list.
    star->chosenColour = 1;
    star->partnerColumn = 5;
    star->partnerRow = 3;
    ASSERT_TRUE(star->Activate(false, false));
    std::set<std::pair<int, int>> targets(star->targets.begin(), star->targets.end());
    EXPECT_EQ(targets, (std::set<std::pair<int, int>>{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {0, 4}, {5, 3}}));
    EXPECT_EQ(star->targets.back(), std::make_pair(5, 3));  // the partner comes last
    const int n = 6;
    // The total time grows with the number of targets within limits, then is shared out: 0.2 * 6 +
    // 1.3 = 2.5 s, or about 0.417 s a strike. With 19 or more targets the total stays at 5 s.
    EXPECT_DOUBLE_EQ(star->strikeInterval, std::clamp(0.2 * n + 1.3, 1.5, 5.0) / n);
    // The targets are locked while they wait. A figure that moved away would leave its strike to
    // hit whatever came into the cell, since the list holds positions and not items.
    for (auto [c, r] : star->targets) EXPECT_TRUE(board.GetCell(c, r)->locks[M3Lock_Bonus]);
    EXPECT_FALSE(star->dying);  // its own blast does not end it
    // One strike per interval; the star goes when all are struck.
    for (double t = 0; t < 2.7; t += kDt) star->Update(kDt);
    // The loop of 2.7 s outlasts the six strikes, which take 2.5 s together.
    EXPECT_EQ(star->nextTarget, n);
    EXPECT_TRUE(star->dying);
    EXPECT_TRUE(Dying(0, 0));
    EXPECT_TRUE(Dying(4, 2));
    EXPECT_FALSE(Dying(2, 2));
    // Each lock must be taken off again by the end, or the struck cells would stay closed to the
    // items that follow.
    for (auto [c, r] : star->targets) EXPECT_FALSE(board.GetCell(c, r)->locks[M3Lock_Bonus]);
}

TEST_F(BonusTest, AStarWithoutTargetsEndsAtItsFirstInterval) {
    Build({"a a c a", "c a c a"});
    CM3BonusItem* star = PutBonus(0, 0, CM3BonusItem::kStar);
    star->chosenColour = 1;
    star->Activate(false, false);
    EXPECT_TRUE(star->targets.empty());
    // No figure of the colour is on the board, so the usual sharing would divide by zero. The star
    // gets a fixed interval of 0.1 s instead: it is alive after about 0.05 s and ends in the
    // second loop.
    EXPECT_DOUBLE_EQ(star->strikeInterval, 0.1);
    for (double t = 0; t < 0.05; t += kDt) star->Update(kDt);
    EXPECT_FALSE(star->dying);
    for (double t = 0; t < 0.1; t += kDt) star->Update(kDt);
    EXPECT_TRUE(star->dying);
}

TEST_F(BonusTest, DynamiteFlightsLandOnFiguresAndLeaveDynamiteThere) {
    Build({"a b c a b c a b", "b c a b c a b c", "c a b c a b c a", "a b c a b c a b"});
    CM3BonusItem* box = PutBonus(0, 0, CM3BonusItem::kDynamiteBox);
    ASSERT_TRUE(box->StartAction(CM3BonusItem::kDynamiteBox));
    // Copied before the frames run, because the flights are removed as they land and their targets
    // could not be read afterwards.
    const auto targets = FlightTargets();
    EXPECT_EQ(targets.size(), 5u);
    EXPECT_EQ((std::set<std::pair<int, int>>(targets.begin(), targets.end()).size()), 5u);
    // The box must not choose the cell it stands in.
    for (auto [c, r] : targets) EXPECT_FALSE(c == 0 && r == 0);
    RunFrames(board, 4.0);
    EXPECT_TRUE(board.Effects().flyingObjects.empty());
    int dynamite = 0;
    // Counted at the cells that were aimed at, so dynamite that ended up elsewhere would make the
    // sum fall short of five.
    for (auto [c, r] : targets) dynamite += m3_bonuses::BonusType(board.GetCell(c, r)->item.get()) == 1;
    EXPECT_EQ(dynamite, 5);
}

// A flight that arrives at a locked cell waits for it to open, but not for ever: it is still there
// after 2 s and gives up before 6 s in all, leaving no bonus to come.
TEST_F(BonusTest, ADynamiteFlightGivesUpOnACellThatStaysLocked) {
    Build({"a b c a b c a b", "b c a b c a b c"});
    CM3BonusItem* box = PutBonus(0, 0, CM3BonusItem::kDynamiteBox);
    ASSERT_TRUE(box->StartAction(CM3BonusItem::kDynamiteBox));
    const auto targets = FlightTargets();
    // Locked after the launch, since the targets are chosen by then. The test does not open them
    // again.
    for (auto [c, r] : targets) board.GetCell(c, r)->locks[M3Lock_Key] = true;
    // Updates the flights alone, not the whole board, so the finished ones stay in the list and
    // can be examined.
    for (double t = 0; t < 2.0; t += kDt)
        for (auto& f : board.Effects().flyingObjects) board.UpdateFlyingObject(f.get(), kDt);
    for (const auto& f : board.Effects().flyingObjects) EXPECT_FALSE(f->finished);
    for (double t = 0; t < 4.0; t += kDt)
        for (auto& f : board.Effects().flyingObjects) board.UpdateFlyingObject(f.get(), kDt);
    for (const auto& f : board.Effects().flyingObjects) EXPECT_TRUE(f->finished);
    for (auto [c, r] : targets) EXPECT_EQ(board.GetCell(c, r)->pendingBonus, 0);
}

TEST_F(BonusTest, ABoardLeftWithOneMoveGetsOneDiceAndTheDiceReshufflesIt) {
    Build({"a c d a", "b b c a", "c b d d", "a c b c"});  // one move: (2, 1) with (2, 2)
    board.ForTesting().level.file.paletteCount = 4;
    board.ForTesting().turn.movesMade = 1;
    // The rest depends on exactly one move being left, so the test stops here if the board does
    // not give that.
    ASSERT_EQ(board.CountPossibleMoves(), 1);
    // The dice goes to the first cell of the last swap, set here to (3, 3) without making a swap.
    board.ForTesting().turn.swapASet = true;
    board.ForTesting().turn.swapAColumn = 3;
    board.ForTesting().turn.swapARow = 3;
    // The board acts once it has been quiet for long enough. The time is written directly instead
    // of running three seconds of frames.
    board.ForTesting().turn.quietTime = 3.0;
    board.ReshuffleIfStuck(kDt);
    // The dice is just announced in the cell at this point; the figure there has to die first to
    // make room for it.
    EXPECT_EQ(board.GetCell(3, 3)->pendingBonus, CM3BonusItem::kDice);
    EXPECT_TRUE(Dying(3, 3));
    // No second one while the first is still to appear.
    board.ForTesting().turn.quietTime = 3.0;
    // Restores the conditions that led to the first dice, so the one still to appear is the only
    // thing that can hold back a second. It does so for the whole board: even the distant cell (0,
    // 0) is refused.
    board.ForTesting().turn.lastMoveCount = 1;
    EXPECT_FALSE(board.CanPlaceBonusAt(0, 0, CM3BonusItem::kDice));
    board.ReshuffleIfStuck(kDt);
    int dice = 0;
    for (const CM3Cell* cell : board.Cells()) dice += cell->pendingBonus == CM3BonusItem::kDice;
    EXPECT_EQ(dice, 1);
    // It appears, is clicked twice, and goes when the spin ends.
    RunFrames(board, 1.0);
    CM3BonusItem* bonus = BonusAt(3, 3);
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->type, CM3BonusItem::kDice);
    m3_bonuses::OnBonusClicked(board, 3, 3);
    m3_bonuses::OnBonusClicked(board, 3, 3);
    EXPECT_TRUE(board.Turn().reshuffleRequested);
    // Kept so that the check below counts just the reshuffle the dice asked for.
    const int reshuffles = board.Turn().reshuffles;
    RunFrames(board, 1.5, kDt, true);
    EXPECT_EQ(board.Turn().reshuffles, reshuffles + 1);
    EXPECT_FALSE(board.Turn().reshuffleRequested);
    // Compares addresses and nothing more. The dice may be destroyed by now, so the pointer must
    // not be followed.
    EXPECT_NE(BonusAt(3, 3), bonus);
}

// Starts a real level from the XML of a few cells, so the reading of the Bonus attribute is tested
// together with the messages it raises. The cells given to Start are found in row 4 of the board.
class BonusLevelTest : public m3test::ItemLevelTest {};

TEST_F(BonusLevelTest, TheBonusAttributeMakesEachTypeAndAChainedOne) {
    CM3& board = Start("<Cell num=\"0\" Bonus=\"1\"/><Cell num=\"1\" Bonus=\"2\" Chain=\"1\"/>"
                       "<Cell num=\"2\" Bonus=\"3\"/><Cell num=\"3\" Bonus=\"4\"/><Cell num=\"4\" Bonus=\"8\"/>");
    // Cell t - 1 carries the value t, and just the one with Bonus 2 has a chain. Type 8 is checked
    // on its own because it breaks that pattern.
    for (int t = 1; t <= 4; ++t) {
        const CM3BonusItem* bonus = m3_bonuses::BonusIn(board.GetCell(t - 1, 4));
        ASSERT_NE(bonus, nullptr) << t;
        EXPECT_EQ(bonus->type, t);
        EXPECT_EQ(bonus->chained, t == 2);
    }
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(4, 4)->item.get()), 8);
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(BonusLevelTest, ABonusValueOutsideTheTypesIsInertAndNamedInTheBox) {
    CM3& board = Start("<Cell num=\"0\" Bonus=\"9\"/><Cell num=\"1\" Bonus=\"5\"/><Cell num=\"2\" Bonus=\"6\"/>"
                       "<Cell num=\"3\" Bonus=\"7\"/><Cell num=\"4\" Bonus=\"-1\"/>");
    // The values 9 and -1 give type 0, the answer for an item that is no bonus, while 5, 6 and 7
    // between them are accepted. A bad value costs its own cell the bonus and does not stop the
    // level from loading.
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(0, 4)->item.get()), 0);
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(1, 4)->item.get()), 5);
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(2, 4)->item.get()), 6);
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(3, 4)->item.get()), 7);
    EXPECT_EQ(m3_bonuses::BonusType(board.GetCell(4, 4)->item.get()), 0);
    const auto boxes = env.Boxes();
    // Both bad cells are collected into one message, so the text has to name each of them by cell
    // and line.
    ASSERT_EQ(boxes.size(), 1u);  // one box for the file
    EXPECT_NE(boxes[0].find("Cell 0 of Line 4"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Bonus=9"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Cell 4 of Line 4"), std::string::npos) << boxes[0];
    EXPECT_TRUE(board.Level().loaded);
}

}  // namespace
