// The board's grid: its 21 x 11 cell positions, the cells in them and their place
// on the canvas.
//
// Rules:
// - Cells are stored column-major (m3_types.h); an empty position is a hole.
// - The grid is the board's (CM3) and only the board changes it: the level start
//   makes the cells and sets the geometry, items that make or remove a cell do it
//   through CM3::AddCell and CM3::RemoveCell.
// Main thread only.
#pragma once

#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "match3/m3_cell.h"
#include "match3/m3_types.h"

struct CM3Grid {
    std::array<std::unique_ptr<CM3Cell>, kBoardCells> cells;
    // The canvas position of the top-left corner of cell (0, 0), and the cell size.
    double originX = 0.0, originY = 0.0;
    int cellWidth = 64, cellHeight = 64;
    // Cells to be removed once the frame's cell updates are over (their indices).
    std::vector<int> removals;

    CM3Cell* Get(int column, int row) const {
        if (column < 0 || column >= kBoardColumns || row < 0 || row >= kBoardRows) return nullptr;
        return cells[size_t(CellIndex(column, row))].get();
    }

    // Calls visit with every index of the cells in order, a column at a time and
    // unrolled: the looks that every frame takes at every cell (the match keys, the
    // empty cells, the tiles) then cost little more than their own work.
    template <class Visit>
    static void ForEachIndex(Visit visit) {
        static_assert(kBoardCells % kBoardRows == 0);
        for (size_t column = 0; column < size_t(kBoardCells); column += kBoardRows)
#pragma GCC unroll kBoardRows
            for (size_t i = column; i < column + kBoardRows; ++i) visit(i);
    }
};

// The existing cells of a grid in column-major order (columns outer, rows inner).
class CM3CellRange {
public:
    using Slots = std::array<std::unique_ptr<CM3Cell>, kBoardCells>;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CM3Cell*;
        using difference_type = std::ptrdiff_t;
        using pointer = CM3Cell**;
        using reference = CM3Cell*;

        Iterator(const Slots* slots, size_t at) : slots_(slots), at_(at) { SkipHoles(); }
        CM3Cell* operator*() const { return (*slots_)[at_].get(); }
        Iterator& operator++() {
            ++at_;
            SkipHoles();
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        void SkipHoles() {
            while (at_ < slots_->size() && !(*slots_)[at_]) ++at_;
        }
        const Slots* slots_;
        size_t at_;
    };

    explicit CM3CellRange(const Slots& slots) : slots_(&slots) {}
    Iterator begin() const { return Iterator(slots_, 0); }
    Iterator end() const { return Iterator(slots_, slots_->size()); }

private:
    const Slots* slots_;
};
