// Test environment of the board: an engine without a window whose random numbers
// follow a seeded generator, a resource manager and a profile manager answering from
// memory, recorded error boxes, and boards written as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/crt_random.h"
#include "framework/resource_manager.h"
#include "game/profile_manager.h"
#include "match3/items/bomb_items.h"
#include "match3/items/cannon_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/key_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_shard_effect.h"
#include "platform/system.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/random_kiln.h"

namespace m3test {

using testsupport::RandomKiln;

// An item of any kind, for boards that need kinds whose own code is not here.
class KindItem : public CM3Item {
public:
    KindItem(CM3& board, int itemKind) : CM3Item(board, itemKind) {}
    void Render(int) override {}
    void Destroy(std::unique_ptr<CM3Item> self) override { QueueOnDyingList(std::move(self)); }
};

// Engine, resource manager, profile manager (with one profile) and error boxes for
// the life of a test. Files and pictures are added to kiln before a board loads.
class BoardEnv {
public:
    BoardEnv() : scope_(kiln) {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        kiln.Random_Seed(12345);
        CrtSrand(1);
        g_resourceManager = new CResourceManager;
        g_profileManager = new CProfileManager;
    }
    ~BoardEnv() {
        board.reset();
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        g_m3 = nullptr;
    }
    // The level list with these file numbers (ordinals 1, 2, ...) and one player.
    void SetLevelList(const std::vector<int>& fileNumbers) {
        std::string xml = "<Levels>";
        for (int n : fileNumbers) xml += "<Level number=\"" + std::to_string(n) + "\"/>";
        xml += "</Levels>";
        kiln.AddFile("level\\levels.xml", xml);
        g_profileManager->LoadLevelList();
        if (g_profileManager->GetProfileCount() == 0) {
            g_profileManager->AddProfile("Tester", 0);
            g_profileManager->SetActiveProfile(0);
        }
    }
    CM3& NewBoard() {
        board = std::make_unique<CM3>();
        g_m3 = board.get();
        return *board;
    }
    // Boxes recorded since the start, as "caption: text".
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : platform::testing::MessageBoxes()) out.push_back(b.caption + ": " + b.text);
        return out;
    }

    RandomKiln kiln;
    std::unique_ptr<CM3> board;

private:
    FakeKiln::Scope scope_;
};

// A board of the test's own, and frames of a single item on it.
class ItemFixture : public ::testing::Test {
protected:
    void Step(CM3Item* item, double seconds, double dt = 1.0 / 120) {
        for (double t = 0; t < seconds - 1e-9; t += dt) item->Update(dt);
    }
    BoardEnv env;
    CM3& board = env.NewBoard();
};

// Builds a board from text. Cell rows alternate with edge rows:
//   cell row: cells at even positions, right edges at odd positions;
//   edge row (optional, after a cell row): bottom edges under the cells.
// Cells: '#' hole, '.' empty, 'a'..'j' figure of colour 0..9, 'A'..'J' chained
// figure, digits '2'..'9' an item of that kind, 'k' a key, 'm' kind 13, 'q' kind 18;
// 'x' and 'X' a bomb of group 1 and 2, 'y' and 'Y' a bomb button item of group 1 and 2,
// 'N' a cannon's breech and 'n' its muzzle (the breech finds the muzzle beside it once
// the whole board stands, as the level start does).
// Edges: ' ' none, '|' or '_' wall, 's' stones, 'b' boards.
// Lines starting with '-' are edge rows. The board's top-left cell is (0, 0).
inline void BuildBoard(CM3& board, const std::vector<std::string>& lines) {
    board.ClearLevel();
    int row = -1;
    auto edgeOf = [](char ch) -> CM3WallRecord {
        switch (ch) {
            case '|':
            case '_': return {true, M3Wall_Wall, 0.0};
            case 's': return {true, M3Wall_Stones, 0.0};
            case 'b': return {true, M3Wall_Boards, 0.0};
            default: return {};
        }
    };
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '-') {
            for (size_t i = 1; i < line.size(); i += 2)
                if (CM3Cell* cell = board.GetCell(int(i / 2), row)) cell->bottomEdge = edgeOf(line[i]);
            continue;
        }
        ++row;
        for (size_t i = 0; i < line.size(); i += 2) {
            const int c = int(i / 2);
            const char ch = line[i];
            if (ch == '#') continue;
            CM3Cell* cell = board.AddCell(c, row);
            cell->age = 1.0;
            std::unique_ptr<CM3Item> item;
            if (ch >= 'a' && ch <= 'j') {
                item = CM3StandartItem::Create(board, ch - 'a');
            } else if (ch >= 'A' && ch <= 'J') {
                item = CM3StandartItem::Create(board, ch - 'A');
                item->chained = true;
            } else if (ch >= '2' && ch <= '9') {
                item = std::make_unique<KindItem>(board, ch - '0');
            } else if (ch == 'k') {
                item = std::make_unique<CM3KeyItem>(board);
            } else if (ch == 'm') {
                item = std::make_unique<KindItem>(board, M3Kind_Cannon);
            } else if (ch == 'q') {
                item = std::make_unique<KindItem>(board, M3Kind_MovingObject);
            } else if (ch == 'x' || ch == 'X') {
                item = std::make_unique<CM3BombBombButtonItem>(board, ch == 'x' ? 1 : 2);
            }
            if (item) {
                item->column = item->targetColumn = c;
                item->row = item->targetRow = row;
                cell->item = std::move(item);
            }
            if (ch == 'y' || ch == 'Y') {
                auto button = std::make_unique<CM3BombButtonItem>(board);
                button->PlaceIn(*cell);
                button->SetGroup(ch == 'y' ? 1 : 2);
                cell->item = std::move(button);
            }
            if (ch == 'N' || ch == 'n') {
                cell->desc.Cannon = ch == 'N' ? CM3CannonItem::kBreech : CM3CannonItem::kMuzzle;
                auto cannon = std::make_unique<CM3CannonItem>(board);
                cannon->PlaceIn(*cell);
                cell->item = std::move(cannon);
            }
            if (i + 1 < line.size()) cell->rightEdge = edgeOf(line[i + 1]);
        }
    }
    for (CM3Cell* cell : board.Cells())
        if (CM3CannonItem* cannon = m3_cannons::CannonIn(cell)) cannon->SetDirection(cell->desc.Cannon);
    if (board.Level().file.paletteCount == 0) board.ForTesting().level.file.paletteCount = kPaletteSize;
}

// One frame of the turn as the board's frame update runs it: every cell (rows
// outer), the match pass, the fall step, the dying and flying lists and the quiet
// time. The reshuffle check runs only when asked for.
inline void TurnFrame(CM3& board, double dt, bool reshuffle = false) {
    board.ForTesting().turn.busy = false;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c)
            if (CM3Cell* cell = board.GetCell(c, r)) cell->Update(dt);
    board.RemoveQueuedCells();
    board.ResolveMatches();
    board.DropItems();
    for (auto& item : board.Effects().dyingItems) item->Update(dt);
    board.ForTesting().effects.dyingItems.remove_if(
        [](const std::unique_ptr<CM3Item>& item) { return item->deathFinished; });
    for (auto& flight : board.Effects().flyingObjects) board.UpdateFlyingObject(flight.get(), dt);
    board.ForTesting().effects.flyingObjects.remove_if(
        [](const std::unique_ptr<CM3FlyingObject>& f) { return f->finished; });
    if (!board.Effects().flyingObjects.empty()) board.ForTesting().turn.quietTime = 0.0;
    for (auto& shard : board.Effects().shards) shard->Update(dt);
    board.ForTesting().effects.shards.remove_if([](const std::unique_ptr<CShardEffect>& s) { return s->finished; });
    if (reshuffle) board.ReshuffleIfStuck(dt);
    board.ForTesting().turn.quietTime += dt;
}

// Frames of a fixed length for that many seconds.
inline void RunFrames(CM3& board, double seconds, double dt = 1.0 / 60, bool reshuffle = false) {
    for (int i = 0, n = int(seconds / dt + 0.5); i < n; ++i) TurnFrame(board, dt, reshuffle);
}

// A coin of that type in an existing cell, in place of what it held.
inline CM3CoinItem* PutCoin(CM3& board, int column, int row, int type) {
    CM3Cell* cell = board.GetCell(column, row);
    auto coin = std::make_unique<CM3CoinItem>(board);
    coin->PlaceIn(*cell);
    coin->SetType(type);
    CM3CoinItem* raw = coin.get();
    cell->item = std::move(coin);
    return raw;
}

// The colours of a board as text rows: 'a'.. for figures, '.' empty, '#' hole,
// '*' any other item.
inline std::vector<std::string> Colours(const CM3& board, int columns, int rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) {
            const CM3Cell* cell = board.GetCell(c, r);
            if (!cell) line += '#';
            else if (!cell->item) line += '.';
            else if (cell->item->kind != M3Kind_Standart) line += '*';
            else line += char('a' + static_cast<const CM3StandartItem*>(cell->item.get())->colour);
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace m3test
