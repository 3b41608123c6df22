// The turn rules over small boards written as text: which swaps are allowed, the
// match search and its waiting rule, the match pass, tile flights, falling and
// generator cells, the move count and the reshuffle of a stuck board.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "framework/effects/poly_trail_effect.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;
using m3test::Colours;
using m3test::RunFrames;
using m3test::TurnFrame;

namespace {

// A figure falling into (c, r) from the cell above, as the fall step leaves it.
CM3StandartItem* FallInto(CM3& board, int c, int r, int colour) {
    // The raw pointer is taken before ownership goes to the cell's incomingItem, so callers can
    // still mark or compare the figure. It stays usable only while the board keeps the figure.
    std::unique_ptr<CM3StandartItem> owned = CM3StandartItem::Create(board, colour);
    CM3StandartItem* figure = owned.get();
    figure->column = c;
    // The current cell is the one above and the target is the cell it falls into, so the figure
    // starts one full cell away. For r = 0 the source row is -1, just above the board, and
    // CellToScreen is asked for that row too.
    figure->row = r - 1;
    figure->targetColumn = c;
    figure->targetRow = r;
    board.CellToScreen(c, r - 1, &figure->x, &figure->y);
    figure->falling = true;
    // The target cell has to exist, because the pointer from GetCell is used without a check. The
    // cell's resting item is untouched: a cell holds what lies in it and what falls into it
    // separately.
    board.GetCell(c, r)->incomingItem = std::move(owned);
    return figure;
}

// Gives each test a new environment and an empty board, which the test fills with BuildBoard. The
// order of the two members matters: board is a reference obtained from env.NewBoard(), so env must
// be constructed first.
class TurnRulesTest : public ::testing::Test {
protected:
    BoardEnv env;
    CM3& board = env.NewBoard();

    // Counts windows of three, not runs: a run of three gives 1, of four 2, of five 3. The search
    // reads a snapshot, so one is taken at each call to see the board as it stands now; the null
    // mask says that the matched cells are not wanted.
    int Matches() {
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        return board.FindMatches(snap, nullptr);
    }
    CM3StandartItem* Incoming(int c, int r, int colour) { return FallInto(board, c, r, colour); }
    // Counts cells, so a cell shared by two runs counts once. An L of three across and three down
    // marks 5 cells though it holds 2 windows.
    static int Marked(const CM3MatchMask& mask) {
        int n = 0;
        for (unsigned char m : mask) n += m != 0;
        return n;
    }
};

// '?' stands for any figure.
void ExpectBoard(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const char* what) {
    // The sizes are asserted before indexing, since a shorter text would be read past its end. A
    // failed ASSERT leaves only this function and the calling test goes on; the cells use EXPECT
    // so that one run reports every wrong cell.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << what;
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const char want = expected[r][c], got = actual[r][c];
            // '?' is for refilled cells, whose colour is random. It accepts the letters 'a' to 'j'
            // but not '.', '#' or '*', so an empty cell or an item of another kind still fails.
            const bool ok = want == '?' ? (got >= 'a' && got <= 'j') : got == want;
            EXPECT_TRUE(ok) << what << ": cell (" << c << ", " << r << ") is '" << got << "', want '" << want
                            << "'\n  board: " << ::testing::PrintToString(actual);
        }
    }
}

// CanSwap judges the two cells and what lies between them, not whether a run results: plain "a b"
// is allowed. The cases give the coordinates in either order. A tile matters for the cell a key or
// drop would enter, not for the one it leaves, and it does not hold back a figure.
TEST_F(TurnRulesTest, SwapNeedsSelectableNeighboursWithoutAWall) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int c1, r1, c2, r2;
        bool allowed;
        void (*prepare)(CM3&);
    } cases[] = {
        {"neighbours across", {"a b"}, 0, 0, 1, 0, true, nullptr},
        {"neighbours down", {"a", "b"}, 0, 1, 0, 0, true, nullptr},
        {"diagonal", {"a b", "c d"}, 0, 0, 1, 1, false, nullptr},
        {"two apart", {"a b c"}, 0, 0, 2, 0, false, nullptr},
        {"the same cell", {"a"}, 0, 0, 0, 0, false, nullptr},
        {"a wall between", {"a|b"}, 1, 0, 0, 0, false, nullptr},
        {"stones between", {"asb"}, 0, 0, 1, 0, false, nullptr},
        {"a bottom wall between", {"a", "-_", "b"}, 0, 0, 0, 1, false, nullptr},
        {"a wall elsewhere", {"a b|c"}, 0, 0, 1, 0, true, nullptr},
        {"a hole", {"a #"}, 0, 0, 1, 0, false, nullptr},
        {"an empty cell", {"a ."}, 0, 0, 1, 0, false, nullptr},
        {"a chained figure", {"a A"}, 0, 0, 1, 0, false, nullptr},
        {"an iced cell", {"a b"}, 0, 0, 1, 0, false, [](CM3& b) { b.GetCell(1, 0)->iced = true; }},
        {"a box", {"6 a"}, 0, 0, 1, 0, false, nullptr},
        {"a bonus", {"9 a"}, 0, 0, 1, 0, true, nullptr},
        {"a key across", {"k a"}, 0, 0, 1, 0, true, nullptr},
        {"a key down", {"k", "a"}, 0, 0, 0, 1, false, nullptr},
        {"a key up", {"a", "k"}, 0, 0, 0, 1, false, nullptr},
        {"a key across onto a tile", {"a k"}, 0, 0, 1, 0, false, [](CM3& b) { b.GetCell(0, 0)->SetTile(true); }},
        {"a key leaving its tile", {"a k"}, 0, 0, 1, 0, true, [](CM3& b) { b.GetCell(1, 0)->SetTile(true); }},
        {"a drop down", {"4", "a"}, 0, 0, 0, 1, true, nullptr},
        {"a drop across", {"a 4"}, 0, 0, 1, 0, false, nullptr},
        {"a drop down onto a tile", {"4", "a"}, 0, 0, 0, 1, false, [](CM3& b) { b.GetCell(0, 1)->SetTile(true); }},
        {"a drop up onto a tile", {"a", "4"}, 0, 1, 0, 0, false, [](CM3& b) { b.GetCell(0, 0)->SetTile(true); }},
        {"a figure onto a tile", {"a b"}, 0, 0, 1, 0, true, [](CM3& b) { b.GetCell(1, 0)->SetTile(true); }},
    };
    for (const Case& k : cases) {
        // BuildBoard clears the level first, so cells, walls and tiles of one case do not reach
        // the next. The preparation must follow it, because it changes cells that exist only once
        // the text is built.
        BuildBoard(board, k.lines);
        if (k.prepare) k.prepare(board);
        EXPECT_EQ(board.CanSwap(k.c1, k.r1, k.c2, k.r2), k.allowed) << k.what;
    }
}

TEST_F(TurnRulesTest, OnlyCanSwapTakesTheThroughWallHintFlag) {
    // The wall stands between columns 1 and 2, so the swap of (1, 0) and (2, 0) is the one refused
    // for a wall, while (0, 0) and (0, 1) have nothing between them.
    BuildBoard(board, {"a a|b a", "c d e f"});
    board.ForTesting().selection.throughWallHintArmed = true;
    board.CountPossibleMoves();
    EXPECT_TRUE(board.Selection().throughWallHintArmed) << "counting moves has no side effect";
    board.RunInitialAnalysis();
    EXPECT_TRUE(board.Selection().throughWallHintArmed) << "nor has the initial analysis";
    EXPECT_FALSE(board.CanSwap(1, 0, 2, 0));
    EXPECT_FALSE(board.Selection().throughWallHintArmed) << "the refused swap took the flag";
    // The refused swap has already cleared the flag, so it is armed again; otherwise the last
    // expectation would hold whatever the allowed swap did.
    board.ForTesting().selection.throughWallHintArmed = true;
    EXPECT_TRUE(board.CanSwap(0, 0, 0, 1));
    EXPECT_FALSE(board.Selection().throughWallHintArmed) << "an allowed swap takes it too";
}

// Each case gives the number of three-cell windows and of marked cells, which differ when windows
// overlap: "a a a a b" has windows at columns 0 and 1 but marks 4 cells. In "a a|a a a" the wall
// leaves a pair and a run of three, hence 1 window and 3 cells.
TEST_F(TurnRulesTest, MatchSearchSeesOnlyFiguresAtRestInUsableCells) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int windows, marked;
        void (*prepare)(CM3&);
    } cases[] = {
        {"run of four", {"a a a a b"}, 2, 4, nullptr},
        {"run of five", {"a a a a a"}, 3, 5, nullptr},
        {"an L", {"a a a", "a b c", "a c b"}, 2, 5, nullptr},
        {"arrows across", {"a a a"}, 1, 3, [](CM3& b) { b.ForTesting().level.file.palette[0].arrow = true; }},
        {"arrows stacked", {"a", "a", "a"}, 0, 0, [](CM3& b) { b.ForTesting().level.file.palette[0].arrow = true; }},
        {"arrows stacked beside a run",
         {"a b", "a b", "a b"},
         1,
         3,
         [](CM3& b) { b.ForTesting().level.file.palette[0].arrow = true; }},
        {"ignore-initial figure",
         {"a a a"},
         0,
         0,
         [](CM3& b) { static_cast<CM3StandartItem*>(b.GetCell(1, 0)->item.get())->skipInitialAnalysis = 1; }},
        {"dying figure", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(2, 0)->item->dying = true; }},
        {"swapping figure", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(2, 0)->item->swapping = true; }},
        {"countdown running", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(0, 0)->item->countdown = 0.2; }},
        {"covered cell", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(1, 0)->cover = true; }},
        {"blocked cell", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(1, 0)->blocked = true; }},
        {"dark BlackFog", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(1, 0)->desc.BlackFog = 1; }},
        {"goals met", {"a a a"}, 0, 0, [](CM3& b) { b.ForTesting().outcome.goalsMet = true; }},
        {"iced cells match", {"a a a"}, 1, 3, [](CM3& b) { b.GetCell(1, 0)->iced = true; }},
        {"a wall inside a run of five", {"a a|a a a"}, 1, 3, nullptr},
        {"a bottom wall inside a column of four", {"a", "a", "-_", "a", "a"}, 0, 0, nullptr},
        {"a hole inside a run", {"a a # a a"}, 0, 0, nullptr},
        {"a creature's cell", {"a a a"}, 0, 0, [](CM3& b) { b.GetCell(1, 0)->creature.present = true; }},
        {"chained figures", {"A a A"}, 1, 3, nullptr},
        {"items that are no figures", {"a 6 a a", "9 a 7 b"}, 0, 0, nullptr},
        {"a colour 128 apart is no part of the run",
         {"a a a a"},
         1,
         3,
         [](CM3& b) { static_cast<CM3StandartItem*>(b.GetCell(0, 0)->item.get())->colour = 128; }},
        {"a colour 256 apart is no part of the run",
         {"a a a a"},
         1,
         3,
         [](CM3& b) { static_cast<CM3StandartItem*>(b.GetCell(0, 0)->item.get())->colour = 256; }},
        {"figures of a colour as large as an empty cell's index beside it",
         {"a a ."},
         0,
         0,
         [](CM3& b) {
             // Two figures share this colour and the third cell is empty. A result other than 0
             // would mean that the empty cell had passed for a third figure of the same colour.
             for (int c : {0, 1})
                 static_cast<CM3StandartItem*>(b.GetCell(c, 0)->item.get())->colour = 0x80 | CellIndex(2, 0);
         }},
        // No window across starts in the last two columns, whatever the keys beyond the
        // board (a level may give a figure any colour).
        {"figures in the last two columns of a colour as large as the first index beyond the board",
         {"a b a b a b a b a b a b a b a b a b a b a", "b a b a b a b a b a b a b a b a b a b a b"},
         0,
         0,
         [](CM3& b) {
             // Each row gets a pair of equal figures against the right edge, with a different
             // colour per row, and the other cells alternate. No three equal figures stand in
             // line, so a window found here would have reached past the last column.
             for (int r : {0, 1})
                 for (int c : {kBoardColumns - 2, kBoardColumns - 1})
                     static_cast<CM3StandartItem*>(b.GetCell(c, r)->item.get())->colour = 0x80 | (kBoardCells + r);
         }},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        // The palette and the goalsMet flag are put back by hand, because earlier cases change
        // them: an arrow left on colour 0 would hide later column runs, and goals still met would
        // stop the search altogether.
        board.ForTesting().level.file.palette = {};
        board.ForTesting().outcome.goalsMet = false;
        if (k.prepare) k.prepare(board);
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        CM3MatchMask mask;
        // The mask starts full of ones so that the search has to clear it. With a mask of zeros,
        // the cases that expect no marks would pass even if the old content were left in place.
        mask.fill(1);
        EXPECT_EQ(board.FindMatches(snap, &mask), k.windows) << k.what;
        EXPECT_EQ(Marked(mask), k.marked) << k.what << ": the mask is cleared, then marked";
    }
}

// What counts is whether the falling figure will come to rest beside the run. In "stops right of
// the run" it falls into (3, 1) and 'f' lies below, so it stops and the run waits. With (3, 2)
// empty it moves on, and the run is found at once.
TEST_F(TurnRulesTest, RunsWaitForAFallingFigureThatStopsBesideThem) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int c, r;  // the cell the figure falls into
        int windows;
    } cases[] = {
        {"stops right of the run", {"b c d .", "a a a .", "c d e f"}, 3, 1, 0},
        {"stops left of the run", {". c d e", ". a a a", "f d e f"}, 0, 1, 0},
        {"moves on below", {"b c d .", "a a a .", "c d e ."}, 3, 1, 1},
        {"moves on diagonally", {"b c d . #", "a a a . #", "c d e f ."}, 3, 1, 1},
        {"a wall between", {"b c d .", "a a a|.", "c d e f"}, 3, 1, 1},
        {"stops on top of the run", {". b", "a c", "a d", "a e"}, 0, 0, 0},
        {"can slide past the run", {". .", "a .", "a b", "a c"}, 0, 0, 1},
        {"a bottom wall under it", {". b", "-_", "a c", "a d", "a e"}, 0, 0, 1},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        // Colour 9 appears on none of these boards, so the figure could not lengthen the run. The
        // wait therefore follows from where it stops, not from its colour.
        Incoming(k.c, k.r, 9);
        EXPECT_EQ(Matches(), k.windows) << k.what;
    }
}

// Here the falling figure has the run's own colour. Resolved too early, the three figures in row 1
// would count 1 window and the fourth would be left over; after the landing, columns 0 to 3 form
// one run of 2 windows.
TEST_F(TurnRulesTest, ARunIsResolvedOnlyOnceTheFigureExtendingItHasLanded) {
    BuildBoard(board, {"b c d .", "a a a .", "c d e f"});
    board.ForTesting().level.file.paletteCount = 6;
    CM3StandartItem* falling = Incoming(3, 1, 0);
    int frames = 0;
    // The limit of 60 frames, one second, ends the loop if the run is never resolved. A run that
    // did not wait would be taken by the first frame's match pass, which the later check for more
    // than 5 frames rules out.
    while (board.Turn().matchedWindows == 0 && frames < 60) {
        TurnFrame(board, 1.0 / 60);
        ++frames;
    }
    EXPECT_GT(frames, 5) << "the run waited for the fall";
    EXPECT_EQ(board.Turn().matchedWindows, 2) << "and resolved as one run of four";
    EXPECT_EQ(board.GetCell(3, 1)->item.get(), falling);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(board.GetCell(c, 1)->item->dying) << "column " << c;
}

TEST_F(TurnRulesTest, TheMatchPassMarksReleasesAndHandsTheMaskOn) {
    // The edge row puts boards under column 1, since its character at position 3 belongs to cell 3
    // / 2 = 1. The run covers columns 0 to 2 and its last figure is chained; 'b' in column 3 stays
    // outside as the control for tile, swap flag and dying mark.
    BuildBoard(board, {"a a A b", "-  b", "c d e f"});
    board.ForTesting().level.file.paletteCount = 6;
    // Colour 0 may take tiles of number 2, listed here in the last of the slots this test uses
    // rather than the first. Number 2 is also the level's goal tile, so the removal should start a
    // flight as well.
    board.ForTesting().level.file.palette[0].removeTiles[3] = 2;
    board.ForTesting().level.goalCount = 1;
    board.ForTesting().level.goalTiles = {2, -1};
    board.ForTesting().level.goalFlightTargets = {676, 0};
    CM3Cell* tiled = board.GetCell(1, 0);
    tiled->SetTile(true);
    tiled->SetTileNumber(2);
    board.GetCell(3, 0)->SetTile(true);  // not under the run
    board.GetCell(0, 0)->iced = true;
    // The swap marks are set by hand in place of a DoSwap. Cell A lies in the run and cell B does
    // not, which shows that a mark is cleared, and swapMatch set, just for the cell that matched.
    board.ForTesting().turn.swapASet = true;
    board.ForTesting().turn.swapAColumn = 0;
    board.ForTesting().turn.swapARow = 0;
    board.ForTesting().turn.swapBSet = true;
    board.ForTesting().turn.swapBColumn = 3;
    board.ForTesting().turn.swapBRow = 0;
    // Pointer and number are taken before the pass, because releasing the chain keeps the item but
    // gives it a new identity.
    CM3Item* chained = board.GetCell(2, 0)->item.get();
    const int chainedIdentity = chained->identity;

    board.ResolveMatches();

    EXPECT_EQ(board.Turn().matchedWindows, 1);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(board.GetCell(c, 0)->item->dying) << c;
        EXPECT_EQ(board.GetCell(c, 0)->flashState, 1) << c;
    }
    EXPECT_FALSE(chained->dying) << "the chain is released instead";
    EXPECT_FALSE(chained->chained);
    EXPECT_NE(chained->identity, chainedIdentity) << "a released chain changes the item's nature";
    // Compares with the number that NextIdentity gives out now. It holds as long as nothing draws
    // another identity between the release of the chain and this line.
    EXPECT_EQ(chained->identity, CM3Item::NextIdentity() - 1) << "a fresh number, which no other item has";
    EXPECT_FALSE(board.GetCell(3, 0)->item->dying);
    EXPECT_TRUE(board.GetCell(0, 0)->item->swapMatch);
    EXPECT_FALSE(board.GetCell(1, 0)->item->swapMatch);
    EXPECT_FALSE(board.Turn().swapASet);
    EXPECT_TRUE(board.Turn().swapBSet) << "swap B was not matched";
    EXPECT_TRUE(board.GetCell(0, 0)->iceHit);
    EXPECT_FALSE(tiled->tile);
    EXPECT_TRUE(board.GetCell(3, 0)->tile);
    ASSERT_EQ(board.Effects().flyingObjects.size(), 1u);
    EXPECT_EQ(board.Effects().flyingObjects.front()->tileNumber, 2);
    EXPECT_EQ(board.Effects().flyingObjects.front()->type, CM3FlyingObject::kTileFlight);
    EXPECT_EQ(board.GetCell(1, 0)->bottomEdge.hit, 1.0) << "the walls pass saw the mask";

    // The same run again is not found while its items die.
    board.ResolveMatches();
    // The counter adds up over passes. Finding the dying figures again would make it 2, and a
    // counter restarted by each pass would show 0.
    EXPECT_EQ(board.Turn().matchedWindows, 1);
}

// A flight moves through updates alone, so the test drives UpdateFlyingObject directly and draws
// nothing. The particle file covers tile number 1 and none is added for number 3, which gives one
// flight with a trail and one without.
TEST_F(TurnRulesTest, TileFlightsArriveWithoutBeingDrawn) {
    Attributes head = PsiAttributes();
    head["ParticleLifeMin"] = head["ParticleLifeMax"] = "0.2";
    env.kiln.AddPicture("particles\\dot.png", 16, 16);
    env.kiln.AddFile("particles\\tiles_flight_1.psi", EffectXml("ps", head));
    // The graphics are loaded after the picture and the particle file have been added to kiln, so
    // that the load can find them.
    board.ForTesting().assets.LoadGraphics();
    BuildBoard(board, {"a a"});
    board.ForTesting().level.goalCount = 2;
    // Goals and flight targets go by position. Tile number 1 is the second goal, so its flight
    // must end at 733; ending at 620 would mean that the first goal's indicator had been used.
    board.ForTesting().level.goalTiles = {3, 1};
    board.ForTesting().level.goalFlightTargets = {620, 733};
    CM3Cell* cell = board.GetCell(0, 0);
    cell->SetTileNumber(1);
    board.StartTileFlight(cell);
    ASSERT_EQ(board.Effects().flyingObjects.size(), 1u);
    CM3FlyingObject* flight = board.Effects().flyingObjects.front().get();
    ASSERT_TRUE(flight->trail && flight->trail->head);
    EXPECT_EQ(flight->trail->cx[3], 733) << "to its own goal's indicator";
    EXPECT_EQ(flight->trail->cy[3], 25);
    EXPECT_FALSE(flight->Arrived());
    // The limit of 6000 frames is 100 seconds at 60 frames a second. It keeps a flight that never
    // finishes from hanging the test, and the check of frames afterwards reports that case.
    int frames = 0;
    while (board.UpdateFlyingObject(flight, 1.0 / 60) && frames < 6000) ++frames;
    EXPECT_TRUE(flight->Arrived());
    EXPECT_TRUE(flight->finished);
    EXPECT_LT(frames, 6000);

    // Without its particles a flight has nothing to show: it is over at once.
    CM3Cell* other = board.GetCell(1, 0);
    other->SetTileNumber(3);
    board.StartTileFlight(other);
    // The first flight is finished but still in the list, as a direct call to UpdateFlyingObject
    // does not take it out; TurnFrame does that as a separate step. The new flight is therefore
    // read from the back.
    CM3FlyingObject* bare = board.Effects().flyingObjects.back().get();
    EXPECT_TRUE(bare->Arrived());
    EXPECT_FALSE(board.UpdateFlyingObject(bare, 1.0 / 60));
}

// A generator cell is one that new figures enter. Outside row 0 that takes a cell which nothing
// above can feed: in "a #" over "b ." the figure at (0, 0) can slide into (1, 1), so it is none,
// but a wall on that way makes it one. DisableItemGeneration turns it off, and ForceTileGeneration
// turns it on even where the cell is fed.
TEST_F(TurnRulesTest, GeneratorCells) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int c, r;
        bool generator;
        void (*prepare)(CM3&);
    } cases[] = {
        {"row 0", {"a"}, 0, 0, true, nullptr},
        {"row 0 with generation disabled", {"a"}, 0, 0, false,
         [](CM3& b) { b.GetCell(0, 0)->desc.DisableItemGeneration = 1; }},
        {"under a figure", {"a", "."}, 0, 1, false, nullptr},
        {"under a marked item", {"a", "."}, 0, 1, true, [](CM3& b) { b.GetCell(0, 0)->item->generatorMark = true; }},
        {"under a bottom wall", {"a", "-_", "."}, 0, 1, true, nullptr},
        {"under a hole, nothing beside", {"#", "."}, 0, 1, true, nullptr},
        {"under a hole, fed from the upper left", {"a #", "b ."}, 1, 1, false, nullptr},
        {"under a hole, fed from the upper right", {"# a", ". b"}, 0, 1, false, nullptr},
        {"under a hole, upper left walled below", {"a #", "-_", "b ."}, 1, 1, true, nullptr},
        {"under a hole, upper left walled beside", {"a #", "b|."}, 1, 1, true, nullptr},
        {"under a hole, upper right but its own right wall", {"# a", ".|b"}, 0, 1, true, nullptr},
        {"under a hole, fed but forced", {"a #", "b ."}, 1, 1, true,
         [](CM3& b) { b.GetCell(1, 1)->desc.ForceTileGeneration = 1; }},
        {"under a hole, generation disabled", {"#", "."}, 0, 1, false,
         [](CM3& b) { b.GetCell(0, 1)->desc.DisableItemGeneration = 1; }},
        {"a hole itself", {"#"}, 0, 0, false, nullptr},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        if (k.prepare) k.prepare(board);
        EXPECT_EQ(board.IsGeneratorCell(k.c, k.r), k.generator) << k.what;
    }
    // A marked figure that is re-coloured (initial analysis, reshuffle) keeps its mark.
    BuildBoard(board, {"a", "."});
    CM3Cell* above = board.GetCell(0, 0);
    above->item->generatorMark = true;
    // The old figure is handed to Create, which builds its successor from it, before the cell
    // takes the result. Without passing the old one on there would be nothing to copy the mark
    // from, and the cell below would stop being a generator.
    above->item = CM3StandartItem::Create(board, 3, std::move(above->item));
    EXPECT_TRUE(board.IsGeneratorCell(0, 1));
}

// The question is asked of cell (c, r), while the falling figure may be in that cell or higher in
// its column: one falling into (0, 1) also holds (0, 2). Figures entering row 0 do not count,
// otherwise steady refilling from the top would keep diagonal falls waiting.
TEST_F(TurnRulesTest, AFallIntoTheColumnAboveHoldsTheDiagonalOne) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int incomingC, incomingR;  // -1: none
        int c, r;
        bool pending;
    } cases[] = {
        {"falling into the cell", {".", ".", "a"}, 0, 1, 0, 1, true},
        {"falling higher up", {".", ".", ".", "a"}, 0, 1, 0, 2, true},
        {"new figures in row 0 are not counted", {".", ".", "a"}, 0, 0, 0, 1, false},
        {"nothing falling", {"a", "b", "c"}, -1, -1, 0, 1, false},
        {"a wall between", {".", "-_", ".", "a"}, 0, 0, 0, 2, false},
        {"row 0", {".", "a"}, 0, 0, 0, 0, false},
        {"a hole", {".", "#", "a"}, 0, 0, 0, 1, false},
        {"a key is not passed", {".", "k", "a"}, 0, 0, 0, 1, false},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        if (k.incomingC >= 0) Incoming(k.incomingC, k.incomingR, 1);
        EXPECT_EQ(board.IsFallPendingAbove(k.c, k.r, 0), k.pending) << k.what;
    }
    // The empty cell below the hole's neighbour waits while a figure falls straight
    // towards it, then takes that figure rather than the diagonal one.
    BuildBoard(board, {"b .", "c .", "d .", "e ."});
    // Without generation at the top, column 1 can be filled just by the figure placed in it or
    // diagonally from column 0. That leaves the two sources this part wants to tell apart.
    board.GetCell(1, 0)->desc.DisableItemGeneration = 1;
    board.ForTesting().level.file.paletteCount = 5;
    CM3StandartItem* straight = Incoming(1, 1, 0);
    TurnFrame(board, 1.0 / 60);
    EXPECT_EQ(board.GetCell(1, 2)->incomingItem, nullptr) << "no diagonal fall while one comes straight down";
    EXPECT_EQ(board.GetCell(1, 3)->incomingItem, nullptr);
    RunFrames(board, 1.0);
    // Compares the pointer, not the colour: a diagonal or refilled figure could have the same
    // colour, but the bottom cell must hold the very figure that was falling straight.
    EXPECT_EQ(board.GetCell(1, 3)->item.get(), straight);
}

// Each case gives the text before and after one second. The input has edge characters between its
// cells, the result one character per cell. In "a b" over "c ." the 'b' drops straight into (1,
// 1), although 'a' could reach it diagonally, and the emptied top cell is refilled with a random
// figure, hence "a?" over "cb".
TEST_F(TurnRulesTest, FallingStraightDiagonallyAndRefilling) {
    struct Case {
        const char* what;
        std::vector<std::string> lines, after;
        void (*prepare)(CM3&);
    } cases[] = {
        {"straight down, refilled on top", {"a", "."}, {"?", "a"}, nullptr},
        {"straight first", {"a b", "c ."}, {"a?", "cb"}, nullptr},
        {"down right past a hole", {"a #", "b ."}, {"?#", "ba"}, nullptr},
        {"down left past a hole", {"# a", ". b"}, {"#?", "ab"}, nullptr},
        {"a wall beside stops the diagonal", {"a #", "b|."}, {"a#", "b?"}, nullptr},
        {"a wall below stops the diagonal", {"a #", "-_", "b ."}, {"a#", "b?"}, nullptr},
        {"a wall between, refilled below it", {"a", "-_", "."}, {"a", "?"}, nullptr},
        {"generation disabled", {"a", "."}, {".", "a"},
         [](CM3& b) { b.GetCell(0, 0)->desc.DisableItemGeneration = 1; }},
        {"a chained figure stays", {"A", "."}, {"a", "."}, nullptr},
        {"a key stays", {"k", "."}, {"*", "."}, nullptr},
        {"a box falls straight", {"6", "."}, {"?", "*"}, nullptr},
        {"a box never falls diagonally", {"6 #", "b ."}, {"*#", "b."}, nullptr},
        {"a drop keeps off a tile below", {"4", "."}, {"*", "."}, [](CM3& b) { b.GetCell(0, 1)->SetTile(true); }},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        board.ForTesting().level.file.paletteCount = 4;
        if (k.prepare) k.prepare(board);
        // These boards are at most two cells wide and two high, so random refills cannot form a
        // run of three, and no match disturbs the result.
        RunFrames(board, 1.0);
        ExpectBoard(Colours(board, int(k.after[0].size()), int(k.after.size())), k.after, k.what);
        // A right-looking board is not enough: an item could lie in its cell and still be marked
        // as falling, which would keep it out of matches and swaps.
        for (const CM3Cell* cell : board.Cells())
            if (cell && cell->item) EXPECT_FALSE(cell->item->falling) << k.what;
    }
}

// What falls into each cell, as text rows: the colour of the figure falling in, '+'
// for a new one, '.' for none, '#' for a hole.
std::vector<std::string> FallingIn(const CM3& board, int columns, int rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) {
            const CM3Cell* cell = board.GetCell(c, r);
            // The cast takes whatever falls in for a figure, so this helper suits boards where no
            // other kind of item is falling.
            const auto* figure = cell ? static_cast<const CM3StandartItem*>(cell->incomingItem.get()) : nullptr;
            // The test for a new figure comes before the colour, because a new figure's colour is
            // random and could not be written into an expected text.
            line += !cell ? '#' : !figure ? '.' : figure->newItem ? '+' : char('a' + figure->colour);
        }
        out.push_back(line);
    }
    return out;
}

// Follows one fall step from the items left in their cells to those assigned to fall. In "b #", "c
// .", "d ." the 'b' slides from (0, 0) into (1, 1), and the same step puts a new figure into (0,
// 0). Cell (1, 2) gets nothing yet, since an item moves one cell a step.
TEST_F(TurnRulesTest, OneFallStepMovesEachItemOnceInItsPassOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> lines, items, falling;
        void (*prepare)(CM3&);
    } cases[] = {
        {"the cell left by a diagonal fall is refilled in the last pass; the one below waits",
         {"b #", "c .", "d ."},
         {".#", "c.", "d."},
         {"+#", ".b", ".."},
         nullptr},
        {"a column of empty cells takes one figure a step",
         {"a", ".", "."},
         {".", ".", "."},
         {"+", "a", "."},
         nullptr},
        {"a locked or blocked cell stays empty",
         {"a b c", ". . ."},
         {"ab.", "..."},
         {"..+", "..c"},
         [](CM3& b) {
             b.GetCell(0, 1)->locks[M3Lock_Key] = true;
             b.GetCell(1, 1)->blockTime = 0.05;
         }},
        {"a cell of an explosion stays empty",
         {"a b", ". ."},
         {".b", ".."},
         {"+.", "a."},
         [](CM3& b) { b.GetCell(1, 1)->explosionTime = 0.05; }},
        {"a held cell in the top row gets no new figure",
         {"a ."},
         {"a."},
         {".."},
         [](CM3& b) { b.GetCell(1, 0)->locks[M3Lock_Key] = true; }},
        {"a cell left by a straight fall waits for the figure above it, not a diagonal one",
         {"d b", "a c", ". d"},
         {"db", ".c", ".d"},
         {"..", "..", "a."},
         nullptr},
        {"a cell left by a diagonal fall below the top row waits for the next step",
         {"a #", "b #", "c ."},
         {"a#", ".#", "c."},
         {".#", ".#", ".b"},
         nullptr},
        {"a held cell that an item falls out of is not refilled",
         {"a", "."},
         {".", "."},
         {".", "a"},
         [](CM3& b) { b.GetCell(0, 0)->blockTime = 0.05; }},
        {"an arrived figure lands, one still falling waits",
         {"a b", ". ."},
         {"ab", "d."},
         {"..", ".e"},
         [](CM3& b) {
             // No frame update runs here to bring a figure down, so its arrival is set by hand.
             // The step should turn the first into a resting 'd' and leave the second, colour 4,
             // as a falling 'e'.
             FallInto(b, 0, 1, 3)->arrived = true;
             FallInto(b, 1, 1, 4);
         }},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        board.ForTesting().level.file.paletteCount = 4;
        if (k.prepare) k.prepare(board);
        // DropItems is called alone and once. TurnFrame would also update the cells and run the
        // match pass, and the order of the passes within a single step could no longer be read
        // from the result.
        board.DropItems();
        const int columns = int(k.items[0].size()), rows = int(k.items.size());
        ExpectBoard(Colours(board, columns, rows), k.items, k.what);
        EXPECT_EQ(FallingIn(board, columns, rows), k.falling) << k.what;
    }
}

// The cell watched is in row 0, where a new figure may enter as soon as the cell is free, so the
// delay measured is the cell's own and not the time of a fall from further up.
TEST_F(TurnRulesTest, NothingFallsIntoAMatchedCellFor01Second) {
    BuildBoard(board, {"a a a"});
    board.ForTesting().level.file.paletteCount = 4;
    const double dt = 1.0 / 120;
    // -1 stands for not yet seen. If one of the events never comes within the 60 frames, half a
    // second, its value stays -1 and the comparisons below fail.
    double gone = -1, refilled = -1;
    for (int i = 1; i <= 60 && refilled < 0; ++i) {
        TurnFrame(board, dt);
        const CM3Cell* cell = board.GetCell(1, 0);
        if (gone < 0 && !cell->item) gone = i * dt;
        // The second check may succeed in the same frame as the first. A cell refilled at once
        // would thus give a difference of 0, not the expected 0.1, and be caught.
        if (gone >= 0 && cell->incomingItem) refilled = i * dt;
    }
    // Two frames of tolerance, about 0.017 s, allow for times being seen only at the end of a
    // frame and for the frame in which the match itself is found.
    EXPECT_NEAR(gone, 0.1, 2 * dt) << "the matched figure goes after 0.1 s";
    EXPECT_NEAR(refilled - gone, 0.1, 2 * dt) << "and its cell stays empty for 0.1 s";
}

TEST_F(TurnRulesTest, FallPauseHoldsEveryFall) {
    BuildBoard(board, {"a", "."});
    board.ForTesting().turn.fallPause = 0.4;
    // The frames last longer than the pause, 0.5 against 0.4 seconds, yet no fall is expected by
    // their end, so the pause must not run out through the steps that TurnFrame makes.
    RunFrames(board, 0.5);
    EXPECT_NE(board.GetCell(0, 0)->item, nullptr);
    EXPECT_EQ(board.GetCell(0, 1)->incomingItem, nullptr);
}

// Whether the swap holds is decided when it starts: swapCompletes is already false before the
// first frame, and neither the move count nor the swap marks are touched. The figures then go out
// and come back by themselves.
TEST_F(TurnRulesTest, ASwapWithoutARunGoesThereAndBackAndUsesNoMove) {
    BuildBoard(board, {"a b c", "d e f"});
    CM3Item* a = board.GetCell(0, 0)->item.get();
    CM3Item* b = board.GetCell(1, 0)->item.get();
    ASSERT_TRUE(board.CanSwap(0, 0, 1, 0));
    board.DoSwap(0, 0, 1, 0);
    EXPECT_TRUE(a->swapping && b->swapping);
    EXPECT_FALSE(a->swapCompletes);
    EXPECT_EQ(board.Turn().movesMade, 0);
    EXPECT_FALSE(board.Turn().swapASet);
    // Ten frames bring the figure to the far end of its way, one cell or 64 pixels to the right.
    // The margin of 12 pixels is there because a frame need not fall exactly on the turning point.
    // Fifteen more frames are enough for the way back.
    RunFrames(board, 1.0 / 6);
    EXPECT_NEAR(a->x, board.OriginX() + 64, 12) << "it reached the other cell";
    RunFrames(board, 0.25);
    EXPECT_FALSE(a->swapping || b->swapping);
    EXPECT_EQ(board.GetCell(0, 0)->item.get(), a);
    EXPECT_EQ(board.GetCell(1, 0)->item.get(), b);
    EXPECT_EQ(a->x, board.OriginX());
}

// Swapping columns 0 and 1 of "a b a a" gives "b a a a". The run covers columns 1 to 3, so the
// second swapped cell matches and loses its mark, while the first, now holding 'b', keeps it.
TEST_F(TurnRulesTest, AnAcceptedSwapCountsAMoveAndItsMatchCarriesTheFlag) {
    BuildBoard(board, {"a b a a", "c d e f"});
    board.ForTesting().level.file.paletteCount = 6;
    // Quiet time and move count start at values other than 0, so that their reset by the swap can
    // be seen.
    board.ForTesting().turn.quietTime = 5;
    board.ForTesting().turn.lastMoveCount = 3;
    CM3Item* a = board.GetCell(0, 0)->item.get();
    board.DoSwap(0, 0, 1, 0);
    EXPECT_TRUE(a->swapCompletes);
    EXPECT_EQ(board.Turn().movesMade, 1);
    EXPECT_EQ(board.Turn().quietTime, 0);
    EXPECT_EQ(board.Turn().lastMoveCount, 0);
    EXPECT_TRUE(board.Turn().swapASet && board.Turn().swapBSet);
    RunFrames(board, 0.2);
    EXPECT_EQ(board.GetCell(1, 0)->item.get(), a) << "the items changed cells";
    EXPECT_TRUE(a->dying);
    EXPECT_TRUE(a->swapMatch) << "matched in a swapped cell";
    EXPECT_FALSE(board.Turn().swapBSet);
    EXPECT_TRUE(board.Turn().swapASet) << "the figure left in the first cell did not match";

    // A bonus is always swapped, with or without a run.
    BuildBoard(board, {"9 a b"});
    board.ForTesting().turn.movesMade = 0;
    EXPECT_TRUE(board.TrySwap(0, 0, 1, 0));
    board.DoSwap(0, 0, 1, 0);
    EXPECT_EQ(board.Turn().movesMade, 1);
}

TEST_F(TurnRulesTest, EveryBonusCountsAsAMoveInEveryColumn) {
    // One row of alternating figures: no swap makes a run.
    std::string row;
    // A figure and a space per cell, so column c stands at position 2 * c of the text; that is how
    // the loop below finds the place for the bonus.
    for (int c = 0; c < kBoardColumns; ++c) row += std::string(c % 2 ? "b" : "a") + " ";
    for (int column : {0, 10, 19, 20}) {
        std::string line = row;
        line[size_t(column * 2)] = '9';
        BuildBoard(board, {line});
        EXPECT_EQ(board.CountPossibleMoves(), 1) << "bonus in column " << column;
    }
    BuildBoard(board, {row});
    EXPECT_EQ(board.CountPossibleMoves(), 0);
    // The cell still holds an ordinary figure here; the number in pendingBonus alone makes it a
    // move. The last column is used again because a search for runs across has no window starting
    // there.
    board.GetCell(20, 0)->pendingBonus = 5;
    EXPECT_EQ(board.CountPossibleMoves(), 1) << "a pending shuffle bonus counts";
}

// The swaps of a neighbour pair that TrySwap accepts on a board, as "c1r1-c2r2", and
// the moves the board counts (pairs the swap rule allows and a swap accepts, bonuses).
std::set<std::string> AcceptedSwaps(CM3& board, int columns, int rows) {
    std::set<std::string> accepted;
    // Each cell is tried with its right and its lower neighbour, so a pair comes up once and the
    // left or upper cell is named first. Pairs with a hole or beyond the edge are skipped. The
    // names have no separator inside a cell and stay unambiguous for coordinates below 10, which
    // these boards keep to.
    auto tryPair = [&](int c1, int r1, int c2, int r2) {
        if (!board.CellExists(c1, r1) || !board.CellExists(c2, r2)) return;
        if (board.TrySwap(c1, r1, c2, r2))
            accepted.insert(std::to_string(c1) + std::to_string(r1) + "-" + std::to_string(c2) + std::to_string(r2));
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            tryPair(c, r, c + 1, r);
            tryPair(c, r, c, r + 1);
        }
    return accepted;
}

void MakeArrows(CM3& board) { board.ForTesting().level.file.palette[0].arrow = true; }

// TrySwap and the move count answer different questions. In the arrow case 00-10 is accepted, as
// it stacks three 'a' in column 0, but it would move a box, which CanSwap refuses, so of two
// accepted pairs one counts as a move. A falling figure that holds back the match search empties
// both results.
TEST_F(TurnRulesTest, ASwapIsAcceptedWhereTheExchangedFiguresLeaveARun) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        void (*prepare)(CM3&);
        std::set<std::string> accepted;
        int moves;
    } cases[] = {
        {"walls split the runs a swap would make",
         {"a b a a", "c a|a a", "-  _", "d a c d"},
         nullptr,
         {"00-10", "10-11", "12-22"},
         3},
        {"holes and items that match nothing; a bonus always goes",
         {"a # a a", "b a 6 b", "a 9 a b"},
         nullptr,
         {"01-11", "02-12", "11-12", "11-21", "12-22"},
         3},
        {"arrows run across only, unless the top cell holds an item that is no figure",
         {"6 a b a", "a c b a", "a b a c"},
         MakeArrows,
         {"00-10", "12-22"},
         1},
        {"a figure from a creature's cell matches nothing; a chained figure matches",
         {"a b a A", "c a c b", "b c a c"},
         [](CM3& b) { b.GetCell(1, 1)->creature.present = true; },
         {"00-10", "11-12", "21-22"},
         2},
        {"covered and blocked cells",
         {"b a b b", "a b a a"},
         [](CM3& b) {
             b.GetCell(0, 1)->cover = true;
             b.GetCell(3, 0)->blocked = true;
         },
         {"10-11"},
         1},
        {"colours outside the palette match each other",
         {"j b j j", "b j b b"},
         [](CM3& b) { b.ForTesting().level.file.paletteCount = 2; },
         {"00-10", "10-11", "01-11"},
         3},
        {"so do figures that have no colour yet",
         {"j b j j", "b j b b"},
         [](CM3& b) {
             // 'j' is colour 9, so these figures alone become colourless. The cast relies on the
             // case's board, on which each cell holds a figure.
             for (CM3Cell* cell : b.Cells())
                 if (auto* figure = static_cast<CM3StandartItem*>(cell->item.get()); figure->colour == 9)
                     figure->colour = -1;
         },
         {"00-10", "10-11", "01-11"},
         3},
        {"a figure falling in beside the run holds the whole search",
         {"b c d .", "a a c .", "c d a f"},
         [](CM3& b) { FallInto(b, 3, 1, 5); },
         {},
         0},
        {"unless a wall stands between",
         {"b c d .", "a a c|.", "c d a f"},
         [](CM3& b) { FallInto(b, 3, 1, 5); },
         {"21-22"},
         1},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        if (k.prepare) k.prepare(board);
        // A row of n cells takes 2n - 1 characters, edges included: "a b a a" has 7, and (7 + 1) /
        // 2 = 4. The first line must therefore be a cell row of full width. Edge rows start with
        // '-' and are left out of the row count.
        const int columns = int(k.lines[0].size() + 1) / 2;
        const int rows = int(std::count_if(k.lines.begin(), k.lines.end(), [](const std::string& l) {
            return l.empty() || l[0] != '-';
        }));
        // A run already on the board would make the swaps beside it look accepted for the wrong
        // reason, so its absence is checked before the swaps are tried.
        EXPECT_EQ(Matches(), 0) << k.what << ": no run before the swap";
        EXPECT_EQ(AcceptedSwaps(board, columns, rows), k.accepted) << k.what;
        EXPECT_EQ(board.CountPossibleMoves(), k.moves) << k.what;
    }
}

class ReshuffleTest : public TurnRulesTest {
protected:
    // Reshuffle checks with the quiet time growing as the frame update makes it.
    void Quiet(double seconds, double dt = 1.0 / 60) {
        // The check comes before the time is added, in the same order as in TurnFrame. Cells and
        // items are not updated, so nothing moves or matches, and the board changes through the
        // reshuffle alone.
        for (int i = 0, n = int(seconds / dt + 0.5); i < n; ++i) {
            board.ReshuffleIfStuck(dt);
            board.ForTesting().turn.quietTime += dt;
        }
    }
};

// A reshuffle gives figures new colours in place. The board is built so that three figures of the
// top row have to survive it, each for another reason, while the fourth is free to change.
TEST_F(ReshuffleTest, AStuckBoardIsReshuffledAfter25QuietSeconds) {
    BuildBoard(board, {"a B c d", "e f g h", "i j a b"});
    // The three reasons are a cell with DisableBonus, the chained 'B' in column 1, and a colour
    // whose palette chance is 0, here colour 2, the 'c' in column 2.
    board.GetCell(0, 0)->desc.DisableBonus = 1;
    board.ForTesting().level.file.palette[2].chance = 0;
    ASSERT_EQ(board.CountPossibleMoves(), 0);
    const CM3Item* kept[3] = {board.GetCell(0, 0)->item.get(), board.GetCell(1, 0)->item.get(),
                              board.GetCell(2, 0)->item.get()};
    CM3Item* changed = board.GetCell(3, 0)->item.get();

    // 2.4 seconds stay below the limit of 2.5, and 0.2 more pass it. The later wait of 5 seconds
    // is twice the limit, so a second reshuffle would show if the board were still taken for
    // stuck.
    Quiet(2.4);
    EXPECT_EQ(board.Turn().reshuffles, 0) << "not before 2.5 s of quiet";
    Quiet(0.2);
    EXPECT_EQ(board.Turn().reshuffles, 1);
    EXPECT_TRUE(board.Turn().reshuffleRunning);
    EXPECT_EQ(Matches(), 0);
    EXPECT_GE(board.CountPossibleMoves(), 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(board.GetCell(c, 0)->item.get(), kept[c]) << "column " << c << " kept";
    auto* now = static_cast<CM3StandartItem*>(board.GetCell(3, 0)->item.get());
    EXPECT_NE(now, changed);
    EXPECT_TRUE(now->hasOld) << "it keeps the old figure to fade from";

    Quiet(1.0);
    EXPECT_FALSE(board.Turn().reshuffleRunning) << "the animation lasts one second";
    EXPECT_EQ(board.Turn().reshuffleAngle, 0);
    // Quiet does not update items, so the new figure still holds the old one after the animation
    // has ended. One update of its own is what lets it go.
    now->Update(1.0 / 60);
    EXPECT_FALSE(now->hasOld);
    Quiet(5.0);
    EXPECT_EQ(board.Turn().reshuffles, 1) << "a board with a move is left alone";
    EXPECT_GE(board.Turn().lastMoveCount, 1);
}

// Two cells can never hold a run of three, so every attempt fails and the round uses up its limit.
// The failed round is still counted in reshuffles, which is why the counter tells whether another
// round was started.
TEST_F(ReshuffleTest, ABoardThatCannotBeReshuffledIsNotTriedAgainUntilItChanges) {
    BuildBoard(board, {"a b"});
    board.ForTesting().turn.quietTime = 3.0;
    board.ReshuffleIfStuck(1.0 / 60);
    EXPECT_EQ(board.Turn().reshuffles, 1);
    EXPECT_EQ(board.LastReshuffleAttempts(), kInitialAnalysisAttempts) << "the attempts stay bounded";
    Quiet(10.0);
    EXPECT_EQ(board.Turn().reshuffles, 1) << "no new round of attempts while nothing changes";
    EXPECT_FALSE(board.Turn().reshuffleRunning);

    // Setting the quiet time back is how the board learns of a change. The 3 seconds after it pass
    // the limit of 2.5 once more, and a second round follows.
    board.ForTesting().turn.quietTime = 0.0;  // something moved
    Quiet(3.0);
    EXPECT_EQ(board.Turn().reshuffles, 2);

    // With no figure it may change, one look decides.
    BuildBoard(board, {"a b"});
    // With both cells excluded there is nothing to recolour, so repeating the attempt could not
    // change the result, and the round ends after the first.
    for (int c = 0; c < 2; ++c) board.GetCell(c, 0)->desc.DisableBonus = 1;
    board.ForTesting().turn.quietTime = 3.0;
    board.ReshuffleIfStuck(1.0 / 60);
    EXPECT_EQ(board.Turn().reshuffles, 1) << "a new level starts afresh";
    EXPECT_EQ(board.LastReshuffleAttempts(), 1);
}

// The board has a move, as swapping (1, 0) and (1, 1) gives "a a a", and its last move count is
// above 0. Being stuck cannot be the cause here, and 0.3 seconds is far below the usual 2.5, so
// the reshuffle comes from the request.
TEST_F(ReshuffleTest, ARequestedReshuffleRunsAfterAFifthOfASecond) {
    BuildBoard(board, {"a b a", "b a c"});
    ASSERT_GT(board.CountPossibleMoves(), 0);
    board.ForTesting().turn.reshuffleRequested = true;
    board.ForTesting().turn.lastMoveCount = 5;
    Quiet(0.3);
    EXPECT_EQ(board.Turn().reshuffles, 1);
    Quiet(1.0);
    EXPECT_FALSE(board.Turn().reshuffleRequested) << "the request ends with the animation";
    EXPECT_EQ(Matches(), 0);
}

}  // namespace
