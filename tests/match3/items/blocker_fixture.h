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

// Level 1 of a level file in memory: three colours, row 0 of eight figures, and the
// cells given for rows 1 and on.
class BlockerLevelFixture : public ::testing::Test {
protected:
    BlockerLevelFixture() {
        env.SetLevelList({1});
        for (const char* f : {"fig_red", "fig_green", "fig_blue"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 128, 128);
    }
    // rows: the Cell elements of row 1, row 2, ...
    CM3& Start(std::initializer_list<std::string> rows) {
        std::string xml = "<Level num=\"1\"><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
                          "<Item fname=\"fig_blue\"/><Line num=\"0\">";
        for (int c = 0; c < 8; ++c) xml += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\"/>";
        xml += "</Line>";
        int r = 0;
        for (const std::string& row : rows) xml += "<Line num=\"" + std::to_string(++r) + "\">" + row + "</Line>";
        env.kiln.AddFile("level\\001.xml", xml + "</Level>");
        board_ = &env.NewBoard();
        board_->Init(nullptr);
        board_->InitLevel(1);
        return *board_;
    }
    CM3& Start(const std::string& row1) { return Start({row1}); }
    template <class Item>
    Item* At(int column, int row = 1) const {
        CM3Cell* cell = board_ ? board_->GetCell(column, row) : nullptr;
        return cell ? dynamic_cast<Item*>(cell->item.get()) : nullptr;
    }
    // Every error box's text, one a line.
    std::string Told() const {
        std::string told;
        for (const std::string& box : env.Boxes()) told += box + "\n";
        return told;
    }
    BoardEnv env;
    CM3* board_ = nullptr;
};

}  // namespace m3test
