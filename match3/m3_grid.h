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
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "match3/m3_cell.h"
#include "match3/m3_types.h"

class CM3Grid {
public:
    using Slots = std::array<std::unique_ptr<CM3Cell>, kBoardCells>;

    // The canvas position of the top-left corner of cell (0, 0), and the cell size.
    double originX = 0.0, originY = 0.0;
    int cellWidth = 64, cellHeight = 64;
    // Cells to be removed once the frame's cell updates are over (their indices).
    std::vector<int> removals;

    CM3Cell* Get(int column, int row) const {
        if (column < 0 || column >= kBoardColumns || row < 0 || row >= kBoardRows) return nullptr;
        return cells_[size_t(CellIndex(column, row))].get();
    }
    // The cell of that index, or null (a hole).
    CM3Cell* At(size_t index) const { return cells_[index].get(); }
    const Slots& AllSlots() const { return cells_; }

    // The cell is put in the position of that index (in place of any there), the
    // position's cell is removed, every cell is removed.
    CM3Cell* Put(size_t index, std::unique_ptr<CM3Cell> cell) {
        SetHole(index, !cell);
        cells_[index] = std::move(cell);
        return cells_[index].get();
    }
    void Remove(size_t index) { Put(index, nullptr); }
    void Clear() {
        for (std::unique_ptr<CM3Cell>& cell : cells_) cell.reset();
        holes_.fill(kAllRows);
        columnsWithHoles_ = kAllColumns;
    }

    // Calls visit with every index of the cells in order, a column at a time and
    // unrolled (a look at every slot of a snapshot then costs little more than its own
    // work).
    template <class Visit>
    static void ForEachIndex(Visit visit) {
        static_assert(kBoardCells % kBoardRows == 0);
        for (size_t column = 0; column < size_t(kBoardCells); column += kBoardRows)
#pragma GCC unroll kBoardRows
            for (size_t i = column; i < column + kBoardRows; ++i) visit(i);
    }
    // The same for the cells there are, calling visit with the index and the cell; a
    // column without holes (most are) is walked without looking for them, a board
    // without holes as one run of indices: the looks that every frame takes at every
    // cell (the match keys, the empty cells) then cost little more than their own
    // work. Visit adds and removes no cell.
    template <class Visit>
    void ForEachCell(Visit visit) const {
        if (columnsWithHoles_ == 0) {
            ForEachIndex([&](size_t i) { visit(i, *cells_[i]); });
            return;
        }
        for (size_t column = 0; column < size_t(kBoardColumns); ++column) {
            const size_t first = column * kBoardRows;
            if (holes_[column] == 0) [[likely]] {
#pragma GCC unroll kBoardRows
                for (size_t i = first; i < first + kBoardRows; ++i) visit(i, *cells_[i]);
            } else {
                for (size_t i = first; i < first + kBoardRows; ++i)
                    if (const CM3Cell* cell = cells_[i].get()) visit(i, *cell);
            }
        }
    }

private:
    static constexpr uint16_t kAllRows = uint16_t((1u << kBoardRows) - 1);
    static constexpr uint32_t kAllColumns = (uint32_t(1) << kBoardColumns) - 1;
    static_assert(kBoardRows <= 16 && kBoardColumns <= 32);
    static constexpr std::array<uint16_t, kBoardColumns> AllHoles() {
        std::array<uint16_t, kBoardColumns> holes{};
        holes.fill(kAllRows);
        return holes;
    }
    void SetHole(size_t index, bool hole) {
        const uint16_t bit = uint16_t(1u << (index % kBoardRows));
        const size_t c = index / kBoardRows;
        uint16_t& column = holes_[c];
        column = uint16_t(hole ? column | bit : column & ~bit);
        columnsWithHoles_ = (columnsWithHoles_ & ~(uint32_t(1) << c)) | (uint32_t(column != 0) << c);
    }

    Slots cells_;
    // For each column a bit for each row without a cell, and a bit for each column
    // with one, kept by Put, Remove and Clear.
    std::array<uint16_t, kBoardColumns> holes_ = AllHoles();
    uint32_t columnsWithHoles_ = kAllColumns;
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
