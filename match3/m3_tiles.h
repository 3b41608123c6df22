// The tiles lying under a board's cells, counted as they change.
//
// Rules:
// - A cell's tile and its number are read as plain fields and written only through
//   the cell's own setters (CM3Cell::SetTile, SetTileNumber), which keep the board's
//   tally in step; a cell that goes takes its tile out of the tally with it. So the
//   tally always holds what a count over every cell of the board would give.
// Main thread only.
#pragma once

#include <utility>
#include <vector>

class CM3Cell;

// A field that everyone reads as its value and only its owner writes.
template <class T, class Owner>
class CM3OwnerWritten {
public:
    operator T() const { return value_; }

private:
    friend Owner;
    T value_{};
};

// The tiles lying under the cells of one board: in all, and of each number.
class CM3TileTally {
public:
    int Tiles() const { return tiles_; }
    // The tiles lying with that number.
    int OfNumber(int number) const {
        for (const auto& [n, tiles] : numbers_)
            if (n == number) return tiles;
        return 0;
    }

private:
    friend class CM3Cell;
    // A tile of that number was laid (+1) or taken (-1).
    void Count(int number, int change) {
        tiles_ += change;
        for (auto& [n, tiles] : numbers_)
            if (n == number) {
                tiles += change;
                return;
            }
        numbers_.emplace_back(number, change);
    }

    int tiles_ = 0;
    std::vector<std::pair<int, int>> numbers_;  // a number once seen keeps its entry
};
