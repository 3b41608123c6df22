// The mahjong model without a window: the free-tile rules over small layouts, the
// matching and pair counting, the layout file with each way it can be broken, and
// the deal, which must always hand out pairs along an order that can be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "game/minigames/mahjong_layout.h"
#include "platform/system.h"
#include "tests/support/random_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Positions count half tiles: a tile spans two columns and two rows, so its direct neighbour
// stands at x - 2 or x + 2, and a tile at an odd offset lies half a tile off. h is the level, 0 at
// the bottom.
struct Block {
    int x, y, h;
};

class MahjongModel : public ::testing::Test {
protected:
    // Message boxes and the random generator live outside the fixture, so each test starts from
    // seed 7 and an empty box list; otherwise box counts and deals would depend on the tests run
    // before.
    MahjongModel() : scope_(kiln) {
        kiln.Random_Seed(7);
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
    }
    // Puts the blocks on the board; the bounds follow as a load would set them.
    void Build(const std::vector<Block>& blocks) {
        // Clearing first lets a test build board after board in one fixture. Nothing is dealt
        // here: a test that needs symbols sets them itself or calls Deal.
        board.Clear();
        // -1 stands for no fixed symbol. Tile i of the board is then block i of the list, which
        // the index-based checks rely on.
        for (const Block& b : blocks) board.AddBlock(b.x, b.y, b.h, -1, &problems);
        board.Place();
    }
    CMhjTile& Tile(size_t i) { return *board.Tiles()[i]; }

    testsupport::RandomKiln kiln;
    CMhjBoard board;
    std::vector<std::string> problems;

private:
    // Declared after kiln, so the scope begins once kiln exists and ends before kiln is destroyed.
    FakeKiln::Scope scope_;
};

// A layout element of the blocks that counts for every level.
std::string Common(const std::string& blocks) { return "<common>" + blocks + "</common>"; }

// Values are written as they are, also those outside the grid, because the broken layouts need
// them. No t attribute is written, so these blocks have no fixed symbol.
std::string BlocksXml(const std::vector<Block>& blocks) {
    std::string xml;
    for (const Block& b : blocks)
        xml += "<block x=\"" + std::to_string(b.x) + "\" y=\"" + std::to_string(b.y) + "\" h=\"" +
               std::to_string(b.h) + "\"/>";
    return xml;
}

// ---------------------------------------------------------------- rules

// Tile 0 is the one asked about; the others stand around it.
TEST_F(MahjongModel, FreeTileRules) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        int blockerState;  // the state given to every other tile
        bool sideBlocked, covered, leftNeighbour;
    };
    // Sideways a tile is blocked when it has a neighbour on both sides, each two columns away and
    // at most one row off: {2, 3} and {6, 5} block {4, 4}, while {2, 2} is a whole tile up and
    // does not touch it. A cover lies exactly one level higher and less than a whole tile off in x
    // and y. In the "two levels up" case the tile at {20, 20, 1} gives the level between a tile of
    // its own.
    const std::vector<Case> cases = {
        {"alone", {{4, 4, 0}}, MhjTile_OnBoard, false, false, false},
        {"both sides", {{4, 4, 0}, {2, 4, 0}, {6, 4, 0}}, MhjTile_OnBoard, true, false, true},
        {"left side only", {{4, 4, 0}, {2, 4, 0}}, MhjTile_OnBoard, false, false, true},
        {"right side only", {{4, 4, 0}, {6, 4, 0}}, MhjTile_OnBoard, false, false, false},
        {"half a tile up and down", {{4, 4, 0}, {2, 3, 0}, {6, 5, 0}}, MhjTile_OnBoard, true, false, true},
        {"a whole tile up", {{4, 4, 0}, {2, 2, 0}, {6, 4, 0}}, MhjTile_OnBoard, false, false, false},
        {"column 1 with a tile on each side", {{1, 4, 0}, {3, 4, 0}, {0, 4, 0}}, MhjTile_OnBoard, false, false,
         false},
        {"column 0 between nothing", {{0, 4, 0}, {2, 4, 0}}, MhjTile_OnBoard, false, false, false},
        {"covered straight above", {{4, 4, 0}, {4, 4, 1}}, MhjTile_OnBoard, false, true, false},
        {"covered half a tile off", {{4, 4, 0}, {5, 3, 1}}, MhjTile_OnBoard, false, true, false},
        {"a tile above but a whole tile off", {{4, 4, 0}, {6, 4, 1}}, MhjTile_OnBoard, false, false, false},
        {"two levels up does not cover", {{4, 4, 0}, {4, 4, 2}, {20, 20, 1}}, MhjTile_OnBoard, false, false, false},
        {"the top level is never covered", {{4, 4, 1}, {4, 4, 0}}, MhjTile_OnBoard, false, false, false},
        {"removed tiles block nothing", {{4, 4, 0}, {2, 4, 0}, {6, 4, 0}, {4, 4, 1}}, MhjTile_Removed, false,
         false, false},
        {"a tile set aside blocks nothing", {{4, 4, 0}, {2, 4, 0}, {6, 4, 0}, {4, 4, 1}}, MhjTile_InSlot, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.blocks);
        // Just the state changes here, without TakeOut, so the rules have to look at a neighbour's
        // state and not merely at whether a tile was put there. Tile 0 is skipped because it is
        // the one asked about.
        for (size_t i = 1; i < board.Tiles().size(); ++i) Tile(i).state = c.blockerState;
        EXPECT_EQ(Tile(0).IsSideBlocked(), c.sideBlocked);
        EXPECT_EQ(Tile(0).IsCovered(), c.covered);
        EXPECT_EQ(Tile(0).IsBlocked(), c.sideBlocked || c.covered);
        EXPECT_EQ(Tile(0).HasLeftNeighbour(), c.leftNeighbour);
    }
}

// Tile 0 starts with a neighbour on both sides and a cover. All three stay on the board, so it
// becomes free purely by lying in the slot.
TEST_F(MahjongModel, TheSlotTileIsFreeWhereverItCameFrom) {
    Build({{4, 4, 0}, {2, 4, 0}, {6, 4, 0}, {4, 4, 1}});
    CMhjTile& t = Tile(0);
    ASSERT_TRUE(t.IsBlocked());
    // Taken out while h still names level 0, the level of the cell that must end up empty; h is
    // overwritten afterwards.
    board.TakeOut(&t);
    t.h = kMhjSlotLevel;
    t.state = MhjTile_InSlot;
    EXPECT_FALSE(t.IsBlocked());
    EXPECT_TRUE(t.IsPlayable());
    EXPECT_EQ(board.Cell(0, 4, 4), nullptr) << "its cell is empty while it lies in the slot";
}

TEST_F(MahjongModel, SymbolsMatchWhenEqualOrBothOfTheLeafFamily) {
    struct Case {
        int a, b;
        bool match;
    };
    // Symbols 0 to 3 are the leaf family and match one another in either order. From 4 on a symbol
    // matches its equal alone, so 3 and 4 test the border of the family.
    for (const Case& c : std::vector<Case>{{0, 3, true},  {3, 0, true},   {1, 2, true},  {4, 5, false},
                                           {3, 4, false}, {7, 7, true},   {19, 19, true}, {0, 19, false},
                                           {4, 4, true},  {18, 19, false}})
        EXPECT_EQ(CMhjBoard::SymbolsMatch(c.a, c.b), c.match) << c.a << " and " << c.b;
}

// Four tiles one below the other, none beside another: all free unless removed, or
// covered by a fifth tile above the first.
TEST_F(MahjongModel, CountPairsRemembersTheLastPairAndTheLastFreeFirstTile) {
    struct Case {
        const char* name;
        std::vector<int> symbols;  // of the list's tiles
        bool coverFirst;           // a tile above the first one, last in the list
        std::vector<int> removed;  // list indexes
        int pairs;
        int pairA, pairB, single;  // list indexes, -1 for none
    };
    // Each pair counts once, with the later list index as pairA: 5, 7, 5, 7 gives (0, 2) and then
    // (1, 3), so A is 3 and B is 1. The single is the last free tile before the end of the list;
    // the list's last tile is named when no other is free. With 0 and 1 removed that gives 2, with
    // 0, 1 and 2 removed it gives 3.
    const std::vector<Case> cases = {
        {"two pairs", {5, 7, 5, 7}, false, {}, 2, 3, 1, 2},
        {"leaves of one family make three pairs", {0, 1, 2, 9}, false, {}, 3, 2, 1, 2},
        {"no pair: the last free tile looked at first", {4, 5, 6, 7}, false, {}, 0, -1, -1, 2},
        {"a covered tile takes no part", {5, 6, 7, 9, 5}, true, {}, 0, -1, -1, 3},
        {"removed tiles take no part", {5, 6, 5, 6}, false, {2}, 1, 3, 1, 1},
        {"only the last tile is free", {4, 5, 6, 7}, false, {0, 1, 2}, 0, -1, -1, 3},
        {"the last tile and one more", {4, 5, 6, 7}, false, {0, 1}, 0, -1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Block> blocks = {{4, 0, 0}, {4, 4, 0}, {4, 8, 0}, {4, 12, 0}};
        // The cover is appended, so it becomes index 4 and the other indexes stay put. In that
        // case its symbol 5 equals tile 0's, yet no pair counts because tile 0 is covered.
        if (c.coverFirst) blocks.push_back({4, 0, 1});
        Build(blocks);
        for (size_t i = 0; i < c.symbols.size(); ++i) Tile(i).symbol = c.symbols[i];
        for (int i : c.removed) Tile(size_t(i)).state = MhjTile_Removed;
        // Turns a tile pointer into its list index. A null pointer equals no tile and so gives -1,
        // the value the cases use for none.
        auto index = [&](const CMhjTile* t) {
            for (size_t i = 0; i < board.Tiles().size(); ++i)
                if (board.Tiles()[i].get() == t) return int(i);
            return -1;
        };
        // Has to run first: the pair and the single read below are what this count leaves behind.
        EXPECT_EQ(board.CountPairs(), c.pairs);
        EXPECT_EQ(index(board.PairA()), c.pairA);
        EXPECT_EQ(index(board.PairB()), c.pairB);
        EXPECT_EQ(index(board.Single()), c.single);
    }
}

// ---------------------------------------------------------------- layout file

TEST_F(MahjongModel, ALevelTakesItsOwnLayoutAndEverySharedElement) {
    // Level 3 has no layout of its own and gets the shared blocks alone. The element named other
    // inside common is there to show that anything but a block is passed over.
    const std::string text = "<layout level=\"1\">" + BlocksXml({{0, 0, 0}, {2, 0, 0}}) + "</layout>" +
                             "<layout level=\"2\">" + BlocksXml({{10, 10, 0}, {12, 10, 0}, {14, 10, 0}, {16, 10, 0}}) +
                             "</layout><common>" + BlocksXml({{0, 4, 0}, {2, 4, 0}}) + "<other x=\"30\"/></common>";
    struct Case {
        int level;
        std::vector<Block> tiles;  // in list order
    };
    for (const Case& c : std::vector<Case>{{1, {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 0}}},
                                           {2, {{10, 10, 0}, {12, 10, 0}, {14, 10, 0}, {16, 10, 0}, {0, 4, 0}, {2, 4, 0}}},
                                           {3, {{0, 4, 0}, {2, 4, 0}}}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        problems.clear();
        // The same board is loaded three times, so a load must drop the tiles of the one before;
        // the sizes expected are 4, 6 and 2, not a growing sum.
        ASSERT_TRUE(board.LoadText(text.c_str(), c.level, &problems));
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(board.Tiles().size(), c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            EXPECT_EQ(Tile(i).x, c.tiles[i].x);
            EXPECT_EQ(Tile(i).y, c.tiles[i].y);
            EXPECT_EQ(Tile(i).h, c.tiles[i].h);
            EXPECT_EQ(Tile(i).board, &board);
            // The tile must be found in the grid at its own level, column and row, which ties the
            // list and the grid together.
            EXPECT_EQ(board.Cell(Tile(i).h, Tile(i).x, Tile(i).y), &Tile(i));
        }
    }
}

// Each level shifts a tile 10 right and 10 up; the bounding box of the corners (with
// the tile's 80 x 50) is centred on (663, 320), in whole pixels.
TEST_F(MahjongModel, TilesArePlacedByLevelAndThePyramidIsCentred) {
    // One grid step is 39 pixels: x = 5 gives 195. The tile at {1, 1, 1} is at 39 + 10 = 49 across
    // and 39 - 10 = 29 down.
    ASSERT_TRUE(board.LoadText(Common(BlocksXml({{0, 0, 0}, {2, 0, 0}, {1, 1, 1}, {5, 2, 0}})).c_str(), 1, &problems));
    // Relative corners: (0,0) (78,0) (49,29) (195,78); box x 0..275, y 0..128.
    EXPECT_EQ(board.OriginX(), 525);  // trunc(683 - 137.5 - 20)
    EXPECT_EQ(board.OriginY(), 256);  // trunc(320 - 64)
    // Origin plus relative corner: the third tile is at 525 + 49 = 574 and 256 + 29 = 285.
    const double corners[4][2] = {{525, 256}, {603, 256}, {574, 285}, {720, 334}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Tile(i).sx, corners[i][0]) << "tile " << i;
        EXPECT_EQ(Tile(i).sy, corners[i][1]) << "tile " << i;
    }
    EXPECT_EQ(board.TopLevel(), 1);
    EXPECT_EQ(board.MinColumn(), 0);
    EXPECT_EQ(board.MaxColumn(), 5);
    EXPECT_EQ(board.MinRow(), 0);
    EXPECT_EQ(board.MaxRow(), 2);
    for (size_t i = 0; i < 4; ++i) {
        // The times are checked as ranges: at level 1 a tile may start at 0.5 to 0.8 and end at
        // 1.1 to 1.4. At level 0 the end may be as late as 0.9, so the levels may overlap in time.
        const double level = 0.5 * Tile(i).h;
        EXPECT_GE(Tile(i).appearStart, level);
        EXPECT_LE(Tile(i).appearStart, level + 0.3);
        EXPECT_GE(Tile(i).appearEnd, level + 0.6);
        EXPECT_LE(Tile(i).appearEnd, level + 0.9);
    }
}

TEST_F(MahjongModel, AFixedSymbolIsKeptAndItsPartnerGetsTheSameOne) {
    const std::string text = "<layout level=\"1\"><block x=\"0\" y=\"0\" h=\"0\" t=\"11\"/>" +
                             BlocksXml({{2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}}) + "</layout>";
    // Which tile becomes the partner can change with the seed, so one seed would prove little.
    for (int seed = 1; seed <= 40; ++seed) {
        kiln.Random_Seed(seed);
        problems.clear();
        ASSERT_TRUE(board.LoadText(text.c_str(), 1, &problems)) << seed;
        EXPECT_EQ(Tile(0).fixedSymbol, 11);
        EXPECT_EQ(Tile(0).symbol, 11);
        // Equality is asked for here, which is stricter than SymbolsMatch: two different leaves
        // would match but fail this check.
        for (const CMhjDealStep& s : board.RemovalOrder()) EXPECT_EQ(s.first->symbol, s.second->symbol) << seed;
    }
}

// Every broken file gives its problem, and a board that cannot be cleared is left
// empty.
TEST_F(MahjongModel, EachBrokenLayoutNamesItsProblem) {
    std::string many;
    // 302 distinct cells, 20 to a row, x up to 38 and y up to 30, so that the limit is the one
    // rule broken. The 300 that remain are an even number and can still be dealt.
    for (int i = 0; i < 302; ++i) many += BlocksXml({{(i % 20) * 2, (i / 20) * 2, 0}});
    const std::string pair = BlocksXml({{0, 0, 0}, {2, 0, 0}});
    struct Case {
        const char* name;
        std::string text;
        bool missing;
        const char* problem;  // a part of the one problem line expected
        size_t tiles;         // left on the board
    };
    // A faulty block is dropped and the rest is judged without it. Pair plus a second {2, 0, 0}
    // leaves 2 tiles and loads; pair plus {4, 0, 0} twice leaves 3, which is odd, so the board
    // ends empty. A symbol outside 0..19 costs the block its fixed symbol but not its place, hence
    // 4 tiles. Fixed 4 and 5 are both valid, but as the last two tiles they can never be a pair.
    const std::vector<Case> cases = {
        {"no file", "", true, "missing", 0},
        {"broken XML", "<layout level=\"1\"><block x=\"0\"", false, "does not parse", 0},
        {"no element", "<!-- nothing -->", false, "no element", 0},
        {"no block for the level", "<layout level=\"2\">" + pair + "</layout>", false, "no block", 0},
        {"odd count", Common(BlocksXml({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}})), false, "odd", 0},
        {"duplicate cell", Common(pair + BlocksXml({{2, 0, 0}})), false, "two blocks at x=2 y=0 h=0", 2},
        {"duplicate cell making the count odd", Common(pair + BlocksXml({{4, 0, 0}, {4, 0, 0}})), false, "two blocks", 0},
        {"x outside the grid", Common(pair + BlocksXml({{40, 0, 0}})), false, "x=40 y=0 h=0 lies outside", 2},
        {"y outside the grid", Common(pair + BlocksXml({{0, -1, 0}})), false, "x=0 y=-1 h=0 lies outside", 2},
        {"h outside the grid", Common(pair + BlocksXml({{0, 0, 8}})), false, "x=0 y=0 h=8 lies outside", 2},
        {"no h", Common(pair + "<block x=\"4\" y=\"0\"/>"), false, "block 3 has no usable", 2},
        {"more than 300 blocks", Common(many), false, "more than 300 blocks; 2 are left out", 300},
        {"a symbol outside 0..19",
         Common(pair + "<block x=\"4\" y=\"0\" h=\"0\" t=\"20\"/><block x=\"6\" y=\"0\" h=\"0\"/>"),
         false, "outside 0..19", 4},
        {"two fixed symbols that never match",
         Common("<block x=\"0\" y=\"0\" h=\"0\" t=\"4\"/><block x=\"2\" y=\"0\" h=\"0\" t=\"5\"/>"),
         false, "no order", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        problems.clear();
        // A null text stands for a file that could not be read, which is reported differently from
        // a text without elements.
        const bool ok = board.LoadText(c.missing ? nullptr : c.text.c_str(), 1, &problems);
        // Success means that a playable board is left, not that the file had no problems: several
        // of these cases load and still report.
        EXPECT_EQ(ok, c.tiles > 0);
        // The lines are joined so that the expected part may be in any of them; a dropped block
        // can also lead to a problem with the count.
        std::string all;
        for (const std::string& p : problems) all += p + "\n";
        EXPECT_NE(all.find(c.problem), std::string::npos) << all;
        EXPECT_EQ(board.Tiles().size(), c.tiles);
    }
    // A fixed symbol outside the pictures fixes nothing.
    problems.clear();
    // Four blocks keep the count even, so the load succeeds and the bad symbol can be looked at on
    // tile 2.
    const std::string negative = Common(pair + "<block x=\"4\" y=\"0\" h=\"0\" t=\"-3\"/><block x=\"6\" y=\"0\" h=\"0\"/>");
    ASSERT_TRUE(board.LoadText(negative.c_str(), 1, &problems));
    EXPECT_EQ(Tile(2).fixedSymbol, -1);
}

TEST_F(MahjongModel, LoadingShowsOneBoxNamingTheFileTheLevelAndItsProblems) {
    // Two problems in one file: x = 50 is outside the grid and 99 is no symbol. Dropping the first
    // block leaves four tiles, so Load still returns true, and both problems must share one box.
    kiln.AddFile(CMhjBoard::kLayoutFile, "<layout level=\"3\">" + BlocksXml({{0, 0, 0}, {50, 0, 0}, {2, 0, 0}}) +
                                             "<block x=\"4\" y=\"0\" h=\"0\" t=\"99\"/><block x=\"6\" y=\"0\" h=\"0\"/></layout>");
    EXPECT_TRUE(board.Load(3));
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    const auto& box = platform::testing::MessageBoxes()[0];
    EXPECT_NE(box.caption.find("graph\\pyramid\\Layout.xml"), std::string::npos) << box.caption;
    EXPECT_NE(box.text.find("graph\\pyramid\\Layout.xml, level 3: block at x=50"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("0..19"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);

    // Emptied before each further load, so that the size of 1 counts the boxes of that load alone.
    platform::testing::MessageBoxes().clear();
    EXPECT_FALSE(board.Load(4)) << "no layout for level 4";
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].caption, CMhjBoard::kProblemCaption) << "a problem alone";
    EXPECT_NE(platform::testing::MessageBoxes()[0].text.find("level 4: no block"), std::string::npos);
    platform::testing::MessageBoxes().clear();
    kiln.files.clear();
    EXPECT_FALSE(board.Load(3)) << "no file";
    EXPECT_EQ(platform::testing::MessageBoxes().size(), 1u);
}

// ---------------------------------------------------------------- deal

// Plays a deal's removal order with the slot: each set-aside tile goes into the slot
// when it is set aside, then the pair is taken. Every tile taken must be free then,
// and the two of a pair must match. Empty when all is well.
std::string ReplayRemovalOrder(CMhjBoard& board) {
    // The replay changes the board: tiles end up removed or with the slot's level. Callers
    // therefore check symbols and counts before they call it, and load again before the next
    // replay.
    CMhjTile* slot = nullptr;
    size_t taken = 0;
    for (const CMhjDealStep& s : board.RemovalOrder()) {
        if (s.setAside) {
            // There is one slot, so a second tile may be set aside only after the first has been
            // taken as half of a pair.
            if (slot) return "a tile set aside while the slot is taken";
            if (s.setAside->IsBlocked()) return "a tile set aside that is not free";
            // Same order as in play: the tile leaves its cell while h still names its level, and
            // then stops blocking the others.
            board.TakeOut(s.setAside);
            s.setAside->h = kMhjSlotLevel;
            s.setAside->state = MhjTile_InSlot;
            slot = s.setAside;
        }
        // Both tiles are checked before either is removed, so a pair whose second tile comes free
        // only when the first one goes is turned down.
        for (CMhjTile* t : {s.first, s.second})
            if (!t->IsPlayable()) return "a tile taken that is not free";
        if (!CMhjBoard::SymbolsMatch(s.first->symbol, s.second->symbol)) return "a pair that does not match";
        // A slot tile must be the second of its pair. Taking it there empties the slot for a later
        // step.
        if (s.first == slot) return "the slot tile taken first";
        if (s.second == slot) slot = nullptr;
        // Setting the state is enough here, since a removed tile blocks nothing even without
        // TakeOut.
        s.first->state = s.second->state = MhjTile_Removed;
        taken += 2;
    }
    // Catches an order that stops early, and also a tile left lying in the slot.
    if (taken != board.Tiles().size()) return "not every tile is taken";
    return "";
}

fs::path SampleLayout() {
    // Four steps up from this source file: minigames, game, tests and then the root that holds
    // data. Moving the file to another depth changes the number of steps.
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "data" / "graph" / "pyramid" /
           "Layout.xml";
}

// The levels the sample layout has an element for.
std::vector<int> SampleLevels(const std::string& text) {
    std::vector<int> levels;
    // A plain text search, not a parse: level has to be the first attribute, after one space. The
    // 15 added below is the length of the searched text, so atoi starts at the number and stops at
    // the closing quote.
    for (size_t at = text.find("<layout level=\""); at != std::string::npos; at = text.find("<layout level=\"", at + 1))
        levels.push_back(std::atoi(text.c_str() + at + 15));
    return levels;
}

TEST_F(MahjongModel, EverySampleDealCanBeClearedWithTheSlot) {
    const std::string text = testsupport::ReadFileBytes(SampleLayout());
    const std::vector<int> levels = SampleLevels(text);
    // Without a level the loops below would run no check and the test would pass on an empty or
    // unread file.
    ASSERT_FALSE(levels.empty());
    for (int level : levels)
        for (int seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
            kiln.Random_Seed(seed);
            problems.clear();
            ASSERT_TRUE(board.LoadText(text.c_str(), level, &problems));
            // The streamed text is evaluated only when the check fails, so problems[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(problems.empty()) << problems[0];
            // The sample levels must be dealt at the first attempt, without falling back on
            // repeated searches.
            EXPECT_EQ(board.Searches(), 1);
            std::map<int, int> kinds;
            for (const auto& t : board.Tiles()) ++kinds[t->symbol];
            for (auto [symbol, n] : kinds) {
                EXPECT_EQ(n % 2, 0) << "symbol " << symbol;
                EXPECT_LT(symbol, CMhjBoard::KindsForLevel(level));
            }
            // Comes last because it removes the tiles counted above.
            EXPECT_EQ(ReplayRemovalOrder(board), "");
        }
}

// 144 tiles at level 1: 72 pairs over 16 kinds, so kinds 0..7 get five pairs and
// kinds 8..15 four, whatever the seed; other levels deal more kinds.
TEST_F(MahjongModel, TheDealCyclesThroughTheKindsOfTheLevel) {
    std::vector<Block> blocks;
    // Two full levels of 12 by 6 tiles: x runs 0 to 22, y 0 to 10, and h turns to 1 at i = 72.
    for (int i = 0; i < 144; ++i) blocks.push_back({(i % 12) * 2, (i / 12) % 6 * 2, i / 72});
    const std::string text = Common(BlocksXml(blocks));
    struct Case {
        int level, kinds;
    };
    // Levels below 1 deal the 16 kinds of level 1, and levels above 5 the 20 kinds of level 5.
    for (const Case& c : std::vector<Case>{{1, 16}, {-3, 16}, {0, 16}, {2, 17}, {3, 18}, {4, 19}, {5, 20}, {9, 20}})
        for (int seed : {3, 99}) {
            SCOPED_TRACE("level " + std::to_string(c.level) + ", seed " + std::to_string(seed));
            kiln.Random_Seed(seed);
            problems.clear();
            ASSERT_TRUE(board.LoadText(text.c_str(), c.level, &problems));
            std::vector<int> count(kMhjSymbolCount, 0);
            for (const auto& t : board.Tiles()) ++count[size_t(t->symbol)];
            for (int k = 0; k < kMhjSymbolCount; ++k) {
                // The pairs left over by the division go to the lowest kinds. For 17 kinds, 72 /
                // 17 is 4 with 4 over: kinds 0 to 3 get five pairs and the other 13 get four, 20 +
                // 52 = 72. A kind beyond the level's must not appear.
                const int pairs = k >= c.kinds ? 0 : 72 / c.kinds + (k < 72 % c.kinds ? 1 : 0);
                EXPECT_EQ(count[size_t(k)], 2 * pairs) << "kind " << k;
            }
            EXPECT_EQ(ReplayRemovalOrder(board), "");
        }
}

TEST_F(MahjongModel, TheSameSeedDealsTheSame) {
    const std::string text = Common(BlocksXml({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {1, 1, 1}, {3, 1, 1}}));
    std::vector<int> first, second;
    for (std::vector<int>* deal : {&first, &second}) {
        // Seeded again right before each load, so both deals draw the same numbers.
        kiln.Random_Seed(5);
        ASSERT_TRUE(board.LoadText(text.c_str(), 5, &problems));
        // Packs symbol and start time into one number. With levels 0 and 1 the start is at most
        // 0.8, so its part stays under 1000 and cannot run into the symbol.
        for (const auto& t : board.Tiles()) deal->push_back(t->symbol * 1000 + int(t->appearStart * 100));
    }
    EXPECT_EQ(first, second);
}

// With fixed symbols too the deal stays in pairs along a playable order.
TEST_F(MahjongModel, FixedSymbolsKeepTheDealClearable) {
    std::string text;
    // Two levels of 6 by 2 tiles. Every fifth tile is fixed: 0, 5, 10, 15 and 20 get the symbols
    // 0, 5, 10, 15 and 0.
    for (int i = 0; i < 24; ++i)
        text += "<block x=\"" + std::to_string((i % 6) * 2) + "\" y=\"" + std::to_string((i / 6) % 2 * 2) + "\" h=\"" +
                std::to_string(i / 12) + "\"" + (i % 5 == 0 ? " t=\"" + std::to_string(i % 20) + "\"" : "") + "/>";
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        kiln.Random_Seed(seed);
        problems.clear();
        ASSERT_TRUE(board.LoadText(Common(text).c_str(), 1, &problems));
        for (const auto& t : board.Tiles())
            if (t->fixedSymbol >= 0) EXPECT_EQ(t->symbol, t->fixedSymbol);
        EXPECT_EQ(ReplayRemovalOrder(board), "");
    }
}

// A layout whose last tile never finds a partner: the search gives up after its bound
// instead of looking for ever.
TEST_F(MahjongModel, TheDealGivesUpAfterItsBoundedSearches) {
    // LoadText turns down an odd count, so the board is built by hand and Deal is called directly
    // to reach the search with three tiles.
    Build({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    EXPECT_FALSE(board.Deal(1, &problems));
    EXPECT_EQ(board.Searches(), kMhjMaxDealSearches);
    // One problem for the whole deal, not one for each failed search.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no order"), std::string::npos);
}

}  // namespace
