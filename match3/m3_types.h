// The board's positions and the per-cell arrays every part of the board shares.
//
// Cells are (column 0..20, row 0..10) with row 0 on top; every per-cell array uses
// the index column * kBoardRows + row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kBoardColumns = 21;
constexpr int kBoardRows = 11;
constexpr int kBoardCells = kBoardColumns * kBoardRows;

// A board position.
struct CM3CellPos {
    int column = 0, row = 0;
    bool operator==(const CM3CellPos&) const = default;
};

inline int CellIndex(int column, int row) { return column * kBoardRows + row; }
inline bool InBoard(int column, int row) {
    return column >= 0 && column < kBoardColumns && row >= 0 && row < kBoardRows;
}

class CM3Item;
// One byte a cell, set where the cell was matched (or hit) in the current pass.
using CM3MatchMask = std::array<unsigned char, kBoardCells>;
// Calls visit with the index of every cell the mask marks, in index order (columns
// outer). Most cells of a mask are unmarked: eight of them are passed over at a time.
template <class Visit>
void ForEachMarked(const CM3MatchMask& mask, Visit visit) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= mask.size(); i += sizeof(uint64_t)) {
        uint64_t eight;
        std::memcpy(&eight, mask.data() + i, sizeof eight);
        if (eight == 0) continue;
        for (size_t k = i; k < i + sizeof(uint64_t); ++k)
            if (mask[k]) visit(k);
    }
    for (; i < mask.size(); ++i)
        if (mask[i]) visit(i);
}
// The items at rest in the cells (null for a hole or an empty cell), for trials and
// searches that must not touch the cells.
using CM3Snapshot = std::array<CM3Item*, kBoardCells>;
