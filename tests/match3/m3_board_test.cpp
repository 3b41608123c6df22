// The board model: accessors, selectability, walls, explosion hits and BlackFog over
// small boards written as text.
#include <gtest/gtest.h>

#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

// Each test gets a fresh fixture from gtest, hence its own environment and board. A test writes a
// small layout with BuildBoard, changes single fields where the text cannot express a state, calls
// one rule of the board or cell and reads the resulting fields.
class BoardTest : public ::testing::Test {
protected:
    BoardEnv env;
    // Must stay below env: members are initialised in the order they are declared, and this one
    // calls env.NewBoard().
    CM3& board = env.NewBoard();
};

TEST_F(BoardTest, AccessorsAnswerNothingForHolesAndOutside) {
    // In a cell row the cells stand at even positions and the right edge of column c at 2c + 1. A
    // row starting with '-' holds the bottom edges of the row above, again at 2c + 1, so "-_ s"
    // puts a wall under column 0 and stones under column 1.
    BuildBoard(board, {"a|b # c",
                       "-_ s",
                       "dbb . 7"});
    struct Case {
        int c, r;
        bool exists;
        int kind;
        bool right, bottom, left, top;
        // The wall types follow the edge letters: 1 for '|' and '_', 2 for 's', 3 for 'b', and 0
        // where there is no wall.
        int rightType, bottomType;
    } cases[] = {
        {0, 0, true, 1, true, true, false, false, 1, 1},
        {1, 0, true, 1, false, true, true, false, 0, 2},
        {2, 0, false, -1, false, false, false, false, 0, 0},  // hole
        {3, 0, true, 1, false, false, false, false, 0, 0},
        {0, 1, true, 1, true, false, false, true, 3, 0},
        {1, 1, true, 1, false, false, true, true, 0, 0},
        {2, 1, true, -1, false, false, false, false, 0, 0},  // empty cell
        {3, 1, true, 7, false, false, false, false, 0, 0},
        {-1, 0, false, -1, false, false, false, false, 0, 0},
        {21, 0, false, -1, false, false, false, false, 0, 0},
        {0, 11, false, -1, false, false, false, false, 0, 0},
    };
    // A wall answers from both sides: the '|' right of (0,0) is also the left wall of (1,0), and
    // the 's' below (1,0) is the top wall of (1,1). A hole and a position off the board give the
    // same answers, while an empty cell differs from them only in that it exists.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "cell (" << k.c << ", " << k.r << ")");
        const CM3Cell* cell = board.GetCell(k.c, k.r);
        EXPECT_EQ(board.CellExists(k.c, k.r), k.exists);
        EXPECT_EQ(CM3Cell::GetItemKind(cell), k.kind);
        EXPECT_EQ(CM3Cell::HasRightWall(cell), k.right);
        EXPECT_EQ(CM3Cell::HasBottomWall(cell), k.bottom);
        EXPECT_EQ(CM3Cell::HasLeftWall(cell), k.left);
        EXPECT_EQ(CM3Cell::HasTopWall(cell), k.top);
        EXPECT_EQ(CM3Cell::GetRightWallType(cell), k.rightType);
        EXPECT_EQ(CM3Cell::GetBottomWallType(cell), k.bottomType);
        // An unbroken wall reports 1.0 and a missing one 0.0.
        EXPECT_EQ(CM3Cell::GetRightWallAnim(cell), k.right ? 1.0 : 0.0);
    }
    EXPECT_EQ(CM3Cell::GetItemIdentity(nullptr), -1);
    EXPECT_EQ(CM3Item::GetKind(nullptr), -1);
    // A missing cell counts as an obstacle, so code that moves figures can pass the result of
    // GetCell on without a null test of its own.
    EXPECT_TRUE(CM3Cell::BlocksMovement(nullptr));
    EXPECT_FALSE(CM3Cell::HasFixedItem(nullptr));
}

// Each lock flag alone locks the cell (and blocks movement); with none it is free.
TEST_F(BoardTest, AnyOneLockFlagLocksTheCell) {
    BuildBoard(board, {"a"});
    CM3Cell* cell = board.GetCell(0, 0);
    EXPECT_FALSE(cell->AnyLock());
    EXPECT_FALSE(CM3Cell::BlocksMovement(cell));
    for (int lock = 0; lock < kM3LockCount; ++lock) {
        SCOPED_TRACE(testing::Message() << "lock " << lock);
        // Cleared on each pass, otherwise the flag set by the pass before would hide a lock that
        // AnyLock overlooks.
        cell->locks = {};
        cell->locks[size_t(lock)] = true;
        EXPECT_TRUE(cell->AnyLock());
        EXPECT_TRUE(CM3Cell::BlocksMovement(cell));
    }
    cell->locks = {};
    EXPECT_FALSE(cell->AnyLock());
}

TEST_F(BoardTest, CellToScreenAndIndexAreColumnMajor) {
    board.ForTesting().grid.originX = 100;
    board.ForTesting().grid.originY = 50;
    double x, y;
    // With 64-pixel cells, column 3 and row 2 land at 100 + 192 = 292 and 50 + 128 = 178.
    board.CellToScreen(3, 2, &x, &y);
    EXPECT_EQ(x, 100 + 3 * 64);
    EXPECT_EQ(y, 50 + 2 * 64);
    // The index is column * kBoardRows + row. With 11 rows, (20, 10) gives 20 * 11 + 10 = 230, and
    // one column to the right is always 11 entries further. Match masks are indexed the same way.
    EXPECT_EQ(CellIndex(20, 10), 230);
    EXPECT_EQ(CellIndex(1, 0), kBoardRows);
}

TEST_F(BoardTest, SelectableCells) {
    // row 0: figure, chained figure, hole, empty, key, stone, box, cannon
    // row 1: figures whose cell or item state the cases below change
    BuildBoard(board, {"a A # . k 7 6 m",
                       "a a a a a a a a"});
    CM3Cell* c = nullptr;
    struct Case {
        const char* what;
        int col, row;
        // Null means the cell is tested just as the layout text built it. The lambdas capture
        // nothing, which is what lets them convert to a plain function pointer.
        void (*prepare)(CM3Cell*);
        bool selectable;
    } cases[] = {
        {"figure", 0, 0, nullptr, true},
        {"chained figure", 1, 0, nullptr, false},
        {"hole", 2, 0, nullptr, false},
        {"empty cell", 3, 0, nullptr, false},
        {"key at rest", 4, 0, nullptr, true},
        {"stone", 5, 0, nullptr, false},
        {"box", 6, 0, nullptr, false},
        {"cannon", 7, 0, nullptr, false},
        {"iced", 0, 1, [](CM3Cell* x) { x->iced = true; }, false},
        {"locked by a key", 1, 1, [](CM3Cell* x) { x->locks[M3Lock_Key] = true; }, false},
        {"blocked by a toggle button", 2, 1, [](CM3Cell* x) { x->blocked = true; }, false},
        {"dark BlackFog", 3, 1, [](CM3Cell* x) { x->desc.BlackFog = 1; }, false},
        {"cleared BlackFog", 4, 1,
         [](CM3Cell* x) {
             // The same flag as in the dark case above; only the counter above 0 makes the cell
             // selectable.
             x->desc.BlackFog = 1;
             x->blackFogCounter = 3;
         },
         true},
        {"fog cover", 5, 1, [](CM3Cell* x) { x->cover = true; }, false},
        {"swapping item", 6, 1, [](CM3Cell* x) { x->item->swapping = true; }, false},
        {"incoming item", 7, 1, [](CM3Cell* x) { x->incomingItem = std::make_unique<m3test::KindItem>(x->Board(), 1); },
         false},
    };
    // All cells are prepared before the first query, so a state that wrongly affected another cell
    // of the board would show up as well.
    for (const Case& k : cases) {
        c = board.GetCell(k.col, k.row);
        if (k.prepare) k.prepare(c);
    }
    for (const Case& k : cases) EXPECT_EQ(board.IsCellSelectable(k.col, k.row), k.selectable) << k.what;
    // This is the key that was selectable at rest in the table, so the moving flag alone makes the
    // difference.
    m3_keys::AsKey(board.GetCell(4, 0)->item.get())->moving = true;
    EXPECT_FALSE(board.IsCellSelectable(4, 0)) << "a key on its way";
    EXPECT_FALSE(board.IsCellSelectable(21, 0));
    EXPECT_FALSE(board.IsCellSelectable(0, 11));
    EXPECT_FALSE(board.IsCellSelectable(-1, 0));
}

TEST_F(BoardTest, DyingOrFallingFiguresAreNotSelectable) {
    BuildBoard(board, {"a a"});
    // One flag on each figure, so neither result can lean on the other state.
    board.GetCell(0, 0)->item->dying = true;
    board.GetCell(1, 0)->item->falling = true;
    EXPECT_FALSE(board.IsCellSelectable(0, 0));
    EXPECT_FALSE(board.IsCellSelectable(1, 0));
}

// Who breaks which wall: a match breaks boards only, a hit breaks boards and stones,
// a plain wall survives both.
TEST_F(BoardTest, WallsByTypeAndCause) {
    struct Case {
        char edge;
        bool byMatch;
        bool broken;
    } cases[] = {
        {'b', true, true},  {'s', true, false}, {'|', true, false},
        {'b', false, true}, {'s', false, true}, {'|', false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "edge '" << k.edge << "' by " << (k.byMatch ? "match" : "hit"));
        // Rebuilding gives every case an unhit edge. For 'b' the text is "abb", where the middle
        // letter is the boards and the last one a figure.
        BuildBoard(board, {std::string("a") + k.edge + "b"});
        // An edge is stored once, in the cell to its left or above it. Both causes act on cell 1
        // here, so they have to reach into cell 0 to find it.
        CM3Cell* left = board.GetCell(0, 0);
        if (k.byMatch) {
            CM3MatchMask mask{};
            mask[CellIndex(1, 0)] = 1;  // the cell right of the edge matched
            board.HitWallsNextToMatches(mask);
        } else {
            // The hit path also marks the struck cell itself, whatever the type of the wall beside
            // it.
            board.BreakCellWalls(1, 0);
            EXPECT_TRUE(board.GetCell(1, 0)->hitMark);
        }
        EXPECT_EQ(left->rightEdge.hit, k.broken ? 1.0 : 0.0);
        EXPECT_EQ(CM3Cell::GetRightWallAnim(left), 1.0) << "a broken wall shows its hit value, 1.0 at first";
    }
}

TEST_F(BoardTest, BreakCellWallsVisitsAllFourEdges) {
    // The centre cell has boards above it and stones on its other three sides, two types that a
    // hit breaks. Its top edge belongs to (1,0) and its left edge to (0,1), so two of the four lie
    // in neighbouring cells.
    BuildBoard(board, {"a a a",
                       "-  b",
                       "asasa",
                       "-  s",
                       "a a a"});
    board.BreakCellWalls(1, 1);
    EXPECT_EQ(board.GetCell(1, 0)->bottomEdge.hit, 1.0) << "top";
    EXPECT_EQ(board.GetCell(0, 1)->rightEdge.hit, 1.0) << "left";
    EXPECT_EQ(board.GetCell(1, 1)->rightEdge.hit, 1.0) << "right";
    EXPECT_EQ(board.GetCell(1, 1)->bottomEdge.hit, 1.0) << "bottom";
    board.BreakCellWalls(-1, 0);  // no source: nothing, no crash
}

TEST_F(BoardTest, MatchedCellsBehindCoverOrIceBreakNoBoards) {
    BuildBoard(board, {"abb"});  // boards between cells 0 and 1
    // The ice alone saves the boards: the same layout and mask without it break them in
    // WallsByTypeAndCause.
    board.GetCell(1, 0)->iced = true;
    CM3MatchMask mask{};
    mask[CellIndex(1, 0)] = 1;
    board.HitWallsNextToMatches(mask);
    EXPECT_EQ(board.GetCell(0, 0)->rightEdge.hit, 0.0);
}

TEST_F(BoardTest, HitDestroysFiguresOnceWithinTheGuardTime) {
    BuildBoard(board, {"a a b"});
    CM3Cell* cell = board.GetCell(1, 0);
    // The middle arguments are the column and row of the source. From (0,0) to this cell is one
    // step, which gives the delay of 0.1.
    CM3Cell::Hit(cell, 0, 0, true);
    EXPECT_TRUE(cell->item->dying);
    EXPECT_TRUE(cell->explosion);
    EXPECT_DOUBLE_EQ(cell->explosionTime, 0.5);
    EXPECT_DOUBLE_EQ(cell->hitDelay, 0.1) << "one cell from the source";
    // Revived by hand, so that a second destruction would be visible.
    cell->item->dying = false;
    CM3Cell::Hit(cell, 0, 0, true);
    EXPECT_FALSE(cell->item->dying) << "a second hit within 0.05 s is ignored";
    // The guard runs on the cell's own age, so moving it to 0.06 passes the 0.05 s without
    // updating the board.
    cell->age = 0.06;
    CM3Cell::Hit(cell, 0, 0, true);
    EXPECT_TRUE(cell->item->dying);
}

TEST_F(BoardTest, ChainedFigureLosesItsChainFirst) {
    BuildBoard(board, {"A"});
    CM3Cell* cell = board.GetCell(0, 0);
    const int identity = cell->item->identity;
    // A source of -1, -1 means the hit comes from no cell. The chain takes the whole hit, and the
    // figure stays alive under a new identity.
    CM3Cell::Hit(cell, -1, -1, true);
    EXPECT_FALSE(cell->item->chained);
    EXPECT_FALSE(cell->item->dying);
    EXPECT_NE(cell->item->identity, identity);
    EXPECT_EQ(cell->item->identity, CM3Item::NextIdentity() - 1) << "a fresh number, which no other item has";
    // Moves past the guard time, or the second hit would be ignored and the figure would survive
    // for the wrong reason.
    cell->age = 1.0;
    CM3Cell::Hit(cell, -1, -1, true);
    EXPECT_TRUE(cell->item->dying);
}

TEST_F(BoardTest, HitLeavesFixedKindsAndHonoursCover) {
    BuildBoard(board, {"k m q a 2"});
    // The first three columns hold a key, a cannon and another fixed kind. The hit neither kills
    // them nor starts an explosion on their cells.
    for (int c = 0; c < 3; ++c) {
        CM3Cell::Hit(board.GetCell(c, 0), -1, -1, true);
        EXPECT_FALSE(board.GetCell(c, 0)->item->dying) << "kind " << board.GetCell(c, 0)->item->kind;
        EXPECT_FALSE(board.GetCell(c, 0)->explosion);
    }
    CM3Cell* covered = board.GetCell(3, 0);
    // The cover absorbs the hit: it is marked as hit itself, and the figure below stays untouched.
    covered->cover = true;
    CM3Cell::Hit(covered, -1, -1, true);
    EXPECT_TRUE(covered->coverHit);
    EXPECT_FALSE(covered->item->dying);
    // A bomb reacts only to its own explosion, and then regardless of the guard.
    CM3Cell* bomb = board.GetCell(4, 0);
    // The bomb stands in column 4, so a source in column 3 is a foreign explosion, while 4, 0
    // below is its own cell.
    CM3Cell::Hit(bomb, 3, 0, true);
    EXPECT_FALSE(bomb->item->dying);
    bomb->age = 0.0;
    CM3Cell::Hit(bomb, 4, 0, true);
    EXPECT_TRUE(bomb->item->dying);
}

TEST_F(BoardTest, HitDestroysAFallingFigureAndForgetsTheSwap) {
    BuildBoard(board, {"a"});
    CM3Cell* cell = board.GetCell(0, 0);
    // The incoming item is held apart from the cell's resting item, so the hit has to deal with it
    // separately.
    cell->incomingItem = CM3StandartItem::Create(board, 1);
    // The swap remembers this very cell as its first side, and that memory must go once its figure
    // is destroyed.
    board.ForTesting().turn.swapASet = true;
    board.ForTesting().turn.swapAColumn = 0;
    board.ForTesting().turn.swapARow = 0;
    CM3Cell::Hit(cell, -1, -1, true);
    EXPECT_EQ(cell->incomingItem, nullptr);
    // The item is not freed at once: it leaves the cell and goes on the board's dying list,
    // flagged as being there.
    ASSERT_EQ(board.Effects().dyingItems.size(), 1u);
    EXPECT_TRUE(board.Effects().dyingItems.front()->onDyingList);
    EXPECT_FALSE(board.Turn().swapASet);
}

TEST_F(BoardTest, BlockedCellsIgnoreHits) {
    BuildBoard(board, {"a"});
    board.GetCell(0, 0)->blocked = true;
    CM3Cell::Hit(board.GetCell(0, 0), -1, -1, false);
    EXPECT_FALSE(board.GetCell(0, 0)->item->dying);
    // A null cell is accepted; the call only has to return.
    CM3Cell::Hit(nullptr, -1, -1, false);
}

TEST_F(BoardTest, BlackFogLightensBesideAMatchButNotAcrossAWall) {
    BuildBoard(board, {"a a a"});
    // Cell 2 stays without fog and serves as the place of the first match.
    for (int c : {0, 1}) {
        board.GetCell(c, 0)->desc.BlackFog = 1;
        board.CreateCellParticles(c, 0);
    }
    board.GetCell(1, 0)->rightEdge = {true, M3Wall_Wall, 0.0};
    CM3MatchMask mask{};
    mask[CellIndex(2, 0)] = 1;  // beside cell 1 across the wall
    board.UpdateBlackFog(mask, 0);
    EXPECT_EQ(board.GetCell(1, 0)->blackFogCounter, 0);
    EXPECT_TRUE(board.GetCell(1, 0)->IsDarkBlackFog());
    mask = {};
    // This match lies on cell 1, which has fog itself; the check is on cell 0 beside it, whose
    // counter jumps to 10 and whose target opacity drops to 0.
    mask[CellIndex(1, 0)] = 1;  // beside cell 0, no wall
    board.UpdateBlackFog(mask, 0);
    EXPECT_EQ(board.GetCell(0, 0)->blackFogCounter, 10);
    EXPECT_EQ(board.GetCell(0, 0)->fogTarget, 0.0f);
    // Each move darkens it by one step; the opacity follows the table.
    mask = {};
    // The second argument is the move number. A step is taken only when it changes: move 1 brings
    // 10 down to 9, a repeat of move 1 does nothing, and move 2 takes the next step, where the
    // opacity target is 0.15.
    board.UpdateBlackFog(mask, 1);
    EXPECT_EQ(board.GetCell(0, 0)->blackFogCounter, 9);
    board.UpdateBlackFog(mask, 1);
    EXPECT_EQ(board.GetCell(0, 0)->blackFogCounter, 9) << "no move, no step";
    board.UpdateBlackFog(mask, 2);
    EXPECT_FLOAT_EQ(board.GetCell(0, 0)->fogTarget, 0.15f);
}

TEST_F(BoardTest, BlackFogStaysClearAfterThreeMinutes) {
    BuildBoard(board, {"a a"});
    board.GetCell(0, 0)->desc.BlackFog = 1;
    CM3MatchMask mask{};
    mask[CellIndex(1, 0)] = 1;
    board.UpdateBlackFog(mask, 0);
    // One second past the 180 after which cleared fog no longer closes.
    board.ForTesting().outcome.elapsedTime = 181;
    mask = {};
    // The 29 new move numbers would otherwise use up the counter of 10 well before the loop ends.
    for (int move = 1; move < 30; ++move) board.UpdateBlackFog(mask, move);
    EXPECT_EQ(board.GetCell(0, 0)->blackFogCounter, 10);
}

TEST_F(BoardTest, PickFigureColourNeverGivesThreeInARow) {
    board.ForTesting().level.file.paletteCount = 2;
    // At ten to one, plain weighted picks would give three in a row almost at once, so the test
    // fails quickly if the limit is lost.
    board.ForTesting().level.file.palette[0].chance = 10.0;  // heavily favoured colour
    board.ForTesting().level.file.palette[1].chance = 1.0;
    for (int seed = 1; seed <= 20; ++seed) {
        env.kiln.Random_Seed(seed);
        // Forgets the colours picked under the previous seed, to match the run count that starts
        // again at 0.
        board.ForTesting().turn.columnColours = {};
        int last = -1, run = 0;
        for (int i = 0; i < 200; ++i) {
            const int c = board.PickFigureColour(4);
            // Two equal picks in a row are allowed; the third is the failure.
            run = c == last ? run + 1 : 1;
            last = c;
            ASSERT_LT(run, 3) << "seed " << seed << " pick " << i;
        }
    }
}

// With a single usable colour the three-in-a-row limit cannot be kept, so the pick must give way
// and still return. Five picks go well past the limit; with chances 0, 2, 0 each of them has to be
// 1.
TEST_F(BoardTest, PickFigureColourEndsWithFewUsableColours) {
    struct Case {
        const char* what;
        std::vector<double> chances;
        int expected;
    } cases[] = {
        {"one colour", {1.0}, 0},
        {"one usable of three", {0.0, 2.0, 0.0}, 1},
        {"all chances 0", {0.0, 0.0, 0.0}, 0},
    };
    for (const Case& k : cases) {
        // The count has to change along with the chances, or entries left from an earlier case
        // would still take part.
        board.ForTesting().level.file.paletteCount = int(k.chances.size());
        for (size_t i = 0; i < k.chances.size(); ++i) board.ForTesting().level.file.palette[i].chance = k.chances[i];
        board.ForTesting().turn.columnColours = {};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(board.PickFigureColour(0), k.expected) << k.what;
    }
}

TEST_F(BoardTest, FindMatchesHonoursWallsArrowsAndRunLengths) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // Counts the windows of three equal neighbours, not the runs: a run of n gives n - 2, so
        // five figures give 3, starting at columns 0, 1 and 2.
        int windows;
    } cases[] = {
        {"run of three", {"a a a b"}, 1},
        {"run of four", {"a a a a"}, 2},
        {"run of five", {"a a a a a"}, 3},
        {"wall breaks a run", {"a a|a"}, 0},
        {"hole breaks a run", {"a a # a"}, 0},
        {"vertical run", {"a", "a", "a"}, 1},
        {"bottom wall breaks it", {"a", "-_", "a", "a"}, 0},
        {"chained figures still match", {"a A a"}, 1},
        {"two colours", {"a b a b"}, 0},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        CM3Snapshot snap;
        // FindMatches works on this copy of the board, so it has to be taken again after every
        // rebuild.
        board.TakeSnapshot(&snap);
        EXPECT_EQ(board.FindMatches(snap, nullptr), k.windows) << k.what;
    }
    // Arrow figures match across only.
    BuildBoard(board, {"a", "a", "a"});
    // Set after the build, on the colour of 'a'. The same column counted as one window in the
    // table, so the arrow alone brings it to 0.
    board.ForTesting().level.file.palette[0].arrow = true;
    CM3Snapshot snap;
    board.TakeSnapshot(&snap);
    EXPECT_EQ(board.FindMatches(snap, nullptr), 0);
}

TEST_F(BoardTest, CountPossibleMovesSeesOnlySwapsThatMatch) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // In the first layout the b at (2,0) can swap right for a a a or down for b b b b, and the
        // c at (2,1) can swap right for b b b. In the last one only the swap across the wall would
        // complete a row.
        int moves;
    } cases[] = {
        {"three swaps make a row", {"a a b a", "b b c b"}, 3},
        {"no move", {"a b c", "c d a"}, 0},
        {"a wall forbids the swap", {"a a b|a"}, 0},
    };
    for (const Case& k : cases) {
        BuildBoard(board, k.lines);
        EXPECT_EQ(board.CountPossibleMoves(), k.moves) << k.what;
    }
}

}  // namespace
