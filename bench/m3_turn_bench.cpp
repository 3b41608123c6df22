// Measures the turn rules on a full board of 21 x 11 figures without graphics: the
// move count (run every frame while a board with one move left stays quiet), one
// turn frame (every cell's update, the match pass and the fall step) and the worst
// reshuffle frame, on a board walled cell by cell so that no arrangement has a move
// and all attempts run. Prints the best and the median of five rounds.
//
//   m3_turn_bench [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// Every cell holds a figure; colours (c + 2r) mod 5 make no run.
void FillBoard(CM3& board, bool walled) {
    board.ClearLevel();
    board.ForTesting().level.file.paletteCount = 5;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.AddCell(c, r);
            cell->age = 1.0;
            std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(board, (c + 2 * r) % 5);
            figure->column = figure->targetColumn = c;
            figure->row = figure->targetRow = r;
            cell->item = std::move(figure);
            if (walled) {
                cell->rightEdge = {true, M3Wall_Wall, 0.0};
                cell->bottomEdge = {true, M3Wall_Wall, 0.0};
            }
        }
}

// Milliseconds per call of f: best and median of the rounds.
void Measure(const char* what, int repeats, const std::function<void()>& before, const std::function<void()>& f) {
    std::vector<double> rounds;
    for (int k = 0; k < kRounds; ++k) {
        double total = 0;
        for (int i = 0; i < repeats; ++i) {
            before();
            const auto start = Clock::now();
            f();
            total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        rounds.push_back(total / repeats);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("%-34s best %9.3f ms   median %9.3f ms\n", what, rounds.front(), rounds[kRounds / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    g_engine = KilnCreate(KILN_VERSION);
    g_engine->Random_Seed(1);
    CM3 board;
    g_m3 = &board;

    FillBoard(board, false);
    int moves = 0;
    Measure("count possible moves", repeats, [] {}, [&] { moves = board.CountPossibleMoves(); });
    std::printf("  (%d moves on the board)\n", moves);

    Measure("turn frame (cells, matches, falls)", repeats, [] {}, [&] {
        for (CM3Cell* cell : board.Cells()) cell->Update(1.0 / 60);
        board.ResolveMatches();
        board.DropItems();
    });

    Measure("reshuffle that finds no move", std::max(1, repeats / 25), [&] {
        FillBoard(board, true);
        board.ForTesting().turn.quietTime = 3.0;
    }, [&] { board.ReshuffleIfStuck(1.0 / 60); });
    std::printf("  (%d attempts)\n", board.LastReshuffleAttempts());

    board.ClearLevel();
    g_m3 = nullptr;
    g_engine->Release();
    g_engine = nullptr;
    return 0;
}
