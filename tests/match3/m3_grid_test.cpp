// The board's grid: the walk over the cells there are, which takes a column without
// holes apart from one with them, against the cells themselves, however they were
// made and removed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

using Visits = std::vector<std::pair<size_t, const CM3Cell*>>;

// The cells the grid's walk visits, with the indices it gives them.
Visits Walked(CM3& board) {
    // The two lists are compared as vectors, so a missing cell, an extra one, a repeat or a wrong
    // order each makes them differ.
    Visits visits;
    // The address is kept beside the index, so the walk must hand out the very object GetCell
    // gives, not an equal copy.
    board.ForTesting().grid.ForEachCell([&](size_t i, const CM3Cell& cell) { visits.push_back({i, &cell}); });
    return visits;
}

// The cells there are, in index order.
Visits Present(CM3& board) {
    Visits cells;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r)
            if (const CM3Cell* cell = board.GetCell(c, r)) cells.push_back({size_t(CellIndex(c, r)), cell});
    return cells;
}

void FillBoard(CM3& board) {
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) board.AddCell(c, r);
}

TEST(GridTest, TheWalkOverTheCellsVisitsEachCellThereIsOnceInOrder) {
    BoardEnv env;
    CM3& board = env.NewBoard();
    struct Case {
        const char* what;
        // A plain function pointer will do, as the lambdas capture nothing, and it takes FillBoard
        // as it stands.
        void (*make)(CM3&);
    } cases[] = {
        {"no cells", [](CM3&) {}},
        {"a full board", FillBoard},
        {"holes made in a full board",
         [](CM3& b) {
             FillBoard(b);
             // Columns 0, 3 and 20 now have holes while the rest stay whole, so one walk meets
             // both kinds of column.
             for (auto [c, r] : {std::pair{0, 0}, {3, 4}, {3, 5}, {20, 10}}) b.RemoveCell(c, r);
         }},
        {"holes filled again",
         [](CM3& b) {
             FillBoard(b);
             b.RemoveCell(7, 2);
             b.RemoveCell(7, 9);
             b.AddCell(7, 2);
             b.AddCell(7, 9);
         }},
        {"a cell made twice in its place", [](CM3& b) {
             FillBoard(b);
             // (5, 5) already has its cell; asking for it again must still leave one visit there.
             b.AddCell(5, 5);
         }},
        {"a whole column removed",
         [](CM3& b) {
             FillBoard(b);
             for (int r = 0; r < kBoardRows; ++r) b.RemoveCell(12, r);
         }},
        {"cells removed once the updates are over",
         [](CM3& b) {
             FillBoard(b);
             b.RemoveCellAfterUpdates(1, 1);
             b.RemoveCellAfterUpdates(19, 0);
             // The queue is emptied by a direct call, with no frame run between the requests and
             // the removal.
             b.RemoveQueuedCells();
         }},
        {"a single cell in a column", [](CM3& b) { b.AddCell(9, 6); }},
        {"a board from text with holes", [](CM3& b) { BuildBoard(b, {"a # b", "# c #", ". # d"}); }},
        {"a full board cleared", [](CM3& b) {
             FillBoard(b);
             b.ClearLevel();
         }},
        {"a board cleared and made again",
         [](CM3& b) {
             FillBoard(b);
             b.ClearLevel();
             b.AddCell(0, 10);
             b.AddCell(20, 0);
         }},
        {"places outside the board",
         [](CM3& b) {
             FillBoard(b);
             // One step past each side: column -1, column kBoardColumns and row kBoardRows. The
             // walk and the cells must agree afterwards.
             b.AddCell(-1, 0);
             b.AddCell(kBoardColumns, 0);
             b.RemoveCell(0, kBoardRows);
             b.RemoveCell(-1, 3);
         }},
    };
    for (const Case& k : cases) {
        // One board serves all the cases, so it is emptied first; otherwise holes and cells would
        // carry over from the case before.
        board.ClearLevel();
        k.make(board);
        EXPECT_EQ(Walked(board), Present(board)) << k.what;
    }
}

}  // namespace
