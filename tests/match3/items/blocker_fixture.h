// A fixture for the blockers' tests: a board written as text with real blocker items
// put into its cells, masks of matched cells, and the board's frames.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/match3/m3_test_env.h"

namespace m3test {

class BlockerFixture : public ItemFixture {
protected:
    // The board from text (see BuildBoard); shown, its level started.
    void Build(const std::vector<std::string>& lines) {
        BuildBoard(board, lines);
        board.ForTesting().level.loaded = true;
        board.ForTesting().screen.levelStartState = 0;
        for (CM3Cell* cell : board.Cells()) board.CellToScreen(cell->column, cell->row, &cell->x, &cell->y);
    }
    // Puts the item into the cell (replacing what is there) at rest at its corner.
    template <class Item>
    Item* Put(int column, int row, std::unique_ptr<Item> item) {
        CM3Cell* cell = board.GetCell(column, row);
        EXPECT_NE(cell, nullptr) << column << "," << row;
        if (!cell) return nullptr;
        Item* raw = item.get();
        raw->PlaceIn(*cell);
        raw->fadeIn.on = false;
        cell->item = std::move(item);
        return raw;
    }
    static CM3MatchMask Mask(std::initializer_list<std::pair<int, int>> cells) {
        CM3MatchMask mask{};
        for (auto [c, r] : cells) mask[size_t(CellIndex(c, r))] = 1;
        return mask;
    }
    template <class Item>
    Item* ItemAt(int column, int row) const {
        CM3Cell* cell = board.GetCell(column, row);
        return cell ? dynamic_cast<Item*>(cell->item.get()) : nullptr;
    }
};

}  // namespace m3test
