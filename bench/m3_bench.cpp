// Measures the match-3 board on a full 21 x 11 board of ordinary figures in six
// colours, every cell on a goal tile that no match removes (so the level never
// ends), headless:
// - moves: random valid moves (a neighbour pair that CanSwap and TrySwap accept),
//   each DoSwap followed by frames of a fixed 1/60 s until the board is at rest
//   again (nothing swapping, falling, dying or flying, no match left); prints the
//   moves resolved per second against the budget of at least 1,000 on one core;
// - frames: the same play with every frame's CM3::Update and CM3::Render through the
//   real engine batch with the device's GL submission switched off; prints the time
//   of one frame as a share of a 60 Hz frame against the budget of under a quarter.
// Both are printed as ratios of their budgets (above 1 is within the budget for
// moves, below 1 for frames), best and median of several rounds; then both again
// with creatures walking: 15 awake creatures spread over the board (a third of them
// strong, labelled "4") that take their steps between the moves and during them
// (it prints the steps taken a move). Their scenes, shadow and label font come
// from the sample content when the content build has made it (the content stage of
// this build), else they draw nothing. Times are the bench thread's time on a core,
// less the cost of reading that clock.
// With "blockers" the board also keeps blockers in play: two iron boxes, a stump
// that never fills, and boxes, stones and leaves put back into their cells before
// each move once they have broken. With "coins" it keeps coins in play the same way:
// plain and dusty coins, locked coins with a key two cells from them in their row,
// moulds under a drop and two halves with two cells between, put back before each
// move once they have gone; and it times the worst frame of a dozen coins collected
// at once (their death flights and the falls into their cells) against the same
// quarter of a 60 Hz frame. With "items" it keeps two toggle buttons flipping six
// cells each, a flask of nine figures over the last column and a trunk that puts
// figures and a box on the board, put back once it has gone. With "bombs" it keeps
// bombs and cannons in play: four cannons, one facing each way, whose lines end at a
// hidden target (so they fire whenever a match covers a fuse and never go), and two
// bomb buttons with two bombs each put back before each move once they have gone.
// With "fire" the board burns: six lit torches kept by two snow cells carry their
// fire along the matches beside them (the board has no tiles, which stop fire), and
// before each move three full bottles are put where figures rest, all three
// bursting in the same frame half a second into the move; it also prints the cells
// burning after a move and the slowest frame (several bursts at once on a burning
// board) against the same quarter of a 60 Hz frame. A cell burns while its fire
// effects play: with the content's effects (the rounds with creatures) for its
// moves, without them (the plain rounds) only the frame it catches fire in.
// With "hints" (after the others) the board also carries checkpoints that follow every cell's item three
// times over and watch every cell, evaluated every frame the board is not busy and
// never due.
// Runs of four and more leave bonuses, which the random moves swap and so fire (it
// prints the bonuses fired a move). Last, the worst frame of 28 bonuses of every kind
// that fires spread over the board, all fired in one frame, and every frame after
// until the board is at rest, with drawing.
//
//   m3_bench [moves per round] [blockers | coins | items | bombs | fire] [hints]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_engine.h"
#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/profile_manager.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/bottle_item.h"
#include "match3/items/box_item.h"
#include "match3/items/cannon_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/fire_source_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/key_item.h"
#include "match3/items/kolba_item.h"
#include "match3/items/leaf_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/snow_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stone_item.h"
#include "match3/items/stump_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "platform/gfx/device.h"
#include "platform/system.h"

namespace {

// The time this thread spent on a core: the board runs on one core, and the other
// programs of a busy machine do not count against it. Reading this clock is a system
// call (about 0.6 us on a virtual machine, a tenth of a fire frame), so a timed span
// gives back the clock's own cost: the median span between two readings in a row,
// measured once at the start (Calibrate).
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(rep(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
    static void Calibrate() {
        std::vector<duration> spans(1001);
        for (duration& span : spans) {
            const time_point t0 = now();
            span = now() - t0;
        }
        std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
        readingCost = spans[spans.size() / 2];
    }
    // The time since t0, less the cost of the two readings.
    static duration Since(time_point t0) { return std::max(duration{}, now() - t0 - readingCost); }
    static inline duration readingCost{};
};
constexpr double kFrame = 1.0 / 60;
constexpr int kColours = 6;
constexpr int kRounds = 3;
constexpr int kMaxFramesPerMove = 600;  // a move that does not settle in 10 s counts as stuck
constexpr double kMovesBudget = 1000.0;
constexpr double kFrameShareBudget = 25.0;  // per cent of a 60 Hz frame
constexpr double kSettledQuiet = 0.1;       // seconds without a change: an empty cell stays empty
// After 28 bonuses fired at once the holes under the bonuses, which do not fall, fill
// one figure at a time from the side: it may take more than 10 s.
constexpr int kMaxFramesAfterBlast = 1800;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Pictures made in the engine, owned here; the board only borrows them.
class Pictures {
public:
    CTextureRegion* Make(int w, int h, uint32_t argb) {
        const TextureHandle t = g_engine->Texture_Create(w, h);
        if (uint32_t* p = g_engine->Texture_Lock(t, false, 0, 0, 0, 0)) {
            const int n = g_engine->Texture_GetWidth(t, false) * g_engine->Texture_GetHeight(t, false);
            std::fill(p, p + n, argb);
            g_engine->Texture_Unlock(t);
        }
        textures_.push_back(t);
        regions_.push_back(std::make_unique<CTextureRegion>(t));
        regions_.back()->SetRect(-1, -1, w, h);
        return regions_.back().get();
    }
    ~Pictures() {
        for (TextureHandle t : textures_) g_engine->Texture_Free(t);
    }

private:
    std::vector<TextureHandle> textures_;
    std::vector<std::unique_ptr<CTextureRegion>> regions_;
};

// The cells given a creature when the board has creatures: every fourth column from
// the third, rows 2, 5 and 8.
constexpr int kCreatureColumns[] = {2, 6, 10, 14, 18};
constexpr int kCreatureRows[] = {2, 5, 8};

void FillBoard(CM3& board, Pictures& pictures, bool creatures) {
    board.ClearLevel();
    CM3Grid& grid = board.ForTesting().grid;
    grid.cellWidth = grid.cellHeight = 64;
    grid.originX = kBoardCentreX - 64 * kBoardColumns / 2;
    grid.originY = kBoardCentreY - 64 * kBoardRows / 2;
    static const uint32_t colours[kColours] = {0xFFE04848, 0xFFF08C2E, 0xFFF5D033, 0xFF4CB85A, 0xFF3E7DE0, 0xFF9A5BD6};
    board.ForTesting().level.file.paletteCount = kColours;
    for (int i = 0; i < kColours; ++i) {
        CM3PaletteEntry& entry = board.ForTesting().level.file.palette[i];
        entry.name = "fig";
        entry.chance = 1.0;
        entry.picture = pictures.Make(128, 128, colours[i]);
    }
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.AddCell(c, r);
            cell->desc.AnyItem = 1;
            cell->desc.Tiles = 1;
            cell->SetTile(true);
            cell->SetTileNumber(1);
            cell->tileFade = 1.0;
            std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(board, -1);
            figure->column = figure->targetColumn = c;
            figure->row = figure->targetRow = r;
            figure->x = cell->x;
            figure->y = cell->y;
            cell->item = std::move(figure);
        }
    board.RunInitialAnalysis();
    if (creatures) {
        int n = 0;
        for (int c : kCreatureColumns)
            for (int r : kCreatureRows) {
                m3_creatures::CreateCreature(board, c, r, n++ % 3 == 0 ? 3 : 1);
                CM3Creature& creature = board.GetCell(c, r)->creature;
                creature.state = M3Creature_Awake;  // woken already: each walks from the first move on
                creature.progress = 0.0;
            }
    }
    board.ForTesting().level.goalCount = 1;
    board.ForTesting().level.goalTiles = {1, -1};
    board.ForTesting().level.loaded = true;
    board.ForTesting().screen.levelStartState = 0;
}

// The blockers put back before each move, where a figure rests: (column, row, kind,
// box level or stone type).
struct Restock {
    int c, r, kind, value;
};
constexpr Restock kRestock[] = {{2, 2, M3Kind_Box, 1}, {6, 5, M3Kind_Stone, 2}, {12, 2, M3Kind_Leaf, 0},
                                {18, 4, M3Kind_Box, 0}, {14, 6, M3Kind_Stone, 1}, {8, 1, M3Kind_Leaf, 0}};

template <class Item>
void PutItem(CM3& board, int c, int r, std::unique_ptr<Item> item) {
    CM3Cell* cell = board.GetCell(c, r);
    item->PlaceIn(*cell);
    cell->item = std::move(item);
}

void RestockBlockers(CM3& board) {
    for (const Restock& k : kRestock) {
        const CM3Cell* cell = board.GetCell(k.c, k.r);
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart || !cell->item->AtRest()) continue;
        if (k.kind == M3Kind_Box) PutItem(board, k.c, k.r, std::make_unique<CM3BoxItem>(board, k.value));
        else if (k.kind == M3Kind_Stone) PutItem(board, k.c, k.r, std::make_unique<CM3StoneItem>(board, k.value));
        else PutItem(board, k.c, k.r, std::make_unique<CM3LeafItem>(board));
    }
}

// Two iron boxes and a stump at (9, 8) that wants the first colour and never fills.
void PlaceLastingBlockers(CM3& board) {
    PutItem(board, 4, 3, std::make_unique<CM3MovingObjectItem>(board));
    PutItem(board, 16, 7, std::make_unique<CM3MovingObjectItem>(board));
    for (int i = 0; i < 4; ++i) {
        auto stump = std::make_unique<CM3StumpItem>(board);
        stump->mode = i == 0 ? CM3StumpItem::kTopLeft : 1;
        stump->neededItem = 1;
        stump->count = stump->initialCount = 1 << 30;
        PutItem(board, 9 + i % 2, 8 + i / 2, std::move(stump));
    }
}

// Two toggle buttons, each flipping six cells, and a flask over the last column with
// nine figures inside, opening to its left.
void PlaceLastingItems(CM3& board) {
    const struct {
        int c, r;
        const char* text;
    } buttons[] = {{3, 5, "Blocked=<x=2-4 y=7> Unblocked=<x=2-4 y=3>"},
                   {17, 5, "Blocked=<x=16-18 y=3> Unblocked=<x=16-18 y=7>"}};
    for (const auto& b : buttons) {
        auto button = std::make_unique<CM3ToggleButtonItem>(board);
        CM3ToggleButtonItem* raw = button.get();
        PutItem(board, b.c, b.r, std::move(button));
        raw->ParseParams(1 + b.c % 3, b.text);
    }
    m3_toggles::LinkCells(board);
    for (int r = 0; r < kBoardRows; ++r) board.GetCell(kBoardColumns - 1, r)->item.reset();
    CM3Cell& top = *board.GetCell(kBoardColumns - 1, 0);
    top.desc.Kolba = kBoardRows;
    top.desc.KolbaParams = "left,5 Items=123456123";
    top.item = m3_flasks::MakeKolba(board, top);
}

// A trunk over (10, 9) to (11, 10), on the bottom rows so that it keeps no cell
// below it empty, put back before a move once it has gone; it puts a row of figures
// above it and a box beside it.
void RestockTrunk(CM3& board) {
    for (int i = 0; i < 4; ++i) {
        const CM3Cell* cell = board.GetCell(10 + i % 2, 9 + i / 2);
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart || !cell->item->AtRest()) return;
    }
    for (int i = 0; i < 4; ++i) {
        auto trunk = std::make_unique<CM3TrunkItem>(board);
        CM3TrunkItem* raw = trunk.get();
        PutItem(board, 10 + i % 2, 9 + i / 2, std::move(trunk));
        if (i == 0) raw->ParseParams("Item=1 x=9-12 y=8 Box=0 x=12 y=9");
    }
}

void GiveItemPictures(CM3& board, Pictures& pictures) {
    CM3Assets& assets = board.ForTesting().assets;
    CTextureRegion* item = pictures.Make(128, 128, 0xFF9C6B3C);
    for (int g = 1; g <= 3; ++g)
        for (const char* format : {"graph\\m3\\ToggleButton%d.png", "graph\\m3\\ToggleButton%ddisabled.png",
                                   "graph\\m3\\ToggleButtonBlocker%d.png", "graph\\m3\\border\\toggle_activation_cell%d.png"}) {
            char name[64];
            std::snprintf(name, sizeof name, format, g);
            assets.SetPictureForTesting(name, item);
        }
    assets.SetPictureForTesting("graph\\m3\\Kolba\\top.png", pictures.Make(220, 158, 0xA0AEE3F5));
    assets.SetPictureForTesting("graph\\m3\\Kolba\\bottom.png", pictures.Make(220, 158, 0xA0AEE3F5));
    assets.SetPictureForTesting("graph\\m3\\Kolba\\glass.png", pictures.Make(188, 128, 0x40AEE3F5));
    assets.SetPictureForTesting("graph\\m3\\Kolba\\left.png", pictures.Make(176, 136, 0x40AEE3F5));
    CTextureRegion* trunk = pictures.Make(276, 276, 0xC09C6B3C);
    for (const char* name : {"graph\\m3\\Trunk\\Trunk.png", "graph\\m3\\Trunk\\TrunkCap.png",
                             "graph\\m3\\Trunk\\TrunkLock.png", "graph\\m3\\Trunk\\TrunkHing.png"})
        assets.SetPictureForTesting(name, trunk);
    assets.SetPictureForTesting("graph\\m3\\trunk_tile.png", pictures.Make(64, 64, 0x609C6B3C));
}

// The bombs and buttons put back before each move, where a figure rests: (column,
// row, group, button or bomb); a group's bombs before its button, which goes once
// its group has no bomb.
struct BombRestock {
    int c, r, group;
    bool button;
};
constexpr BombRestock kBombRestock[] = {{3, 3, 1, false}, {16, 6, 1, false}, {7, 5, 1, true},
                                        {8, 8, 2, false}, {18, 2, 2, false}, {13, 4, 2, true}};

void RestockBombs(CM3& board) {
    for (const BombRestock& k : kBombRestock) {
        const CM3Cell* cell = board.GetCell(k.c, k.r);
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart || !cell->item->AtRest()) continue;
        if (!k.button) {
            PutItem(board, k.c, k.r, std::make_unique<CM3BombBombButtonItem>(board, k.group));
            continue;
        }
        auto button = std::make_unique<CM3BombButtonItem>(board);
        CM3BombButtonItem* raw = button.get();
        PutItem(board, k.c, k.r, std::move(button));
        raw->SetGroup(k.group);
    }
}

// Four cannons, one facing each way: (breech, muzzle, the hidden target that ends its
// line).
struct CannonPlace {
    int bc, br, mc, mr, tc, tr;
};
constexpr CannonPlace kCannons[] = {
    {1, 0, 2, 0, 20, 0}, {19, 10, 18, 10, 0, 10}, {10, 2, 10, 3, 10, 9}, {4, 8, 4, 7, 4, 1}};

void PlaceCannons(CM3& board) {
    for (const CannonPlace& k : kCannons) {
        board.GetCell(k.tc, k.tr)->desc.HiddenCannonTarget = 1;
        for (const auto& [c, r, value] : {std::tuple{k.bc, k.br, CM3CannonItem::kBreech},
                                         std::tuple{k.mc, k.mr, CM3CannonItem::kMuzzle}}) {
            board.GetCell(c, r)->desc.Cannon = value;
            PutItem(board, c, r, std::make_unique<CM3CannonItem>(board));
        }
    }
    for (const CannonPlace& k : kCannons) {
        m3_cannons::CannonIn(board.GetCell(k.mc, k.mr))->SetDirection(CM3CannonItem::kMuzzle);
        m3_cannons::CannonIn(board.GetCell(k.bc, k.br))->SetDirection(CM3CannonItem::kBreech);
    }
}

// The bombs', buttons' and cannons' pictures at their usual sizes, found by name.
void GiveBombPictures(CM3& board, Pictures& pictures) {
    CM3Assets& assets = board.ForTesting().assets;
    CTextureRegion* item = pictures.Make(128, 128, 0xFFF0703A);
    for (const char* name : {"graph\\m3\\Bomb1-1.png", "graph\\m3\\Bomb1-2.png", "graph\\m3\\Bomb2-1.png",
                             "graph\\m3\\Bomb2-2.png", "graph\\m3\\BombButton1.png", "graph\\m3\\BombButton2.png",
                             "graph\\m3\\BombShadow.png"})
        assets.SetPictureForTesting(name, item);
    assets.SetPictureForTesting("graph\\m3\\bomb_button_tile.png", pictures.Make(64, 64, 0x604B3F72));
    assets.SetPictureForTesting("graph\\m3\\Cannon.png", pictures.Make(256, 128, 0xFF6F7A8C));
    assets.SetPictureForTesting("graph\\m3\\Ball.png", pictures.Make(64, 64, 0xFF3A3F4A));
    assets.SetPictureForTesting("graph\\m3\\border\\iFace_mainTile_Cannon.png", pictures.Make(64, 64, 0x806F7A8C));
}

// Six lit torches, and two snow cells in the corners that keep them, walled off so
// that no fire melts them. No fire enters a tile, so only the first snow cell keeps
// one (which keeps the level from ending).
constexpr std::pair<int, int> kTorches[] = {{3, 2}, {10, 2}, {17, 2}, {3, 8}, {10, 8}, {17, 8}};
void PlaceFire(CM3& board) {
    for (CM3Cell* cell : board.Cells())
        if (cell->column != 0 || cell->row != 0) cell->SetTile(false);
    for (auto [c, r] : kTorches) PutItem(board, c, r, std::make_unique<CM3FireSourceItem>(board));
    PutItem(board, 0, 0, std::make_unique<CM3SnowItem>(board));
    PutItem(board, 20, 10, std::make_unique<CM3SnowItem>(board));
    const CM3WallRecord wall{true, M3Wall_Wall, 0.0};
    board.GetCell(0, 0)->rightEdge = board.GetCell(0, 0)->bottomEdge = wall;
    board.GetCell(19, 10)->rightEdge = board.GetCell(20, 9)->bottomEdge = wall;
}

// Three full bottles where figures rest on both cells, put back before each move.
constexpr std::pair<int, int> kBottles[] = {{6, 4}, {13, 4}, {8, 7}};
void RestockBottles(CM3& board) {
    for (auto [c, r] : kBottles) {
        const CM3Cell* top = board.GetCell(c, r);
        const CM3Cell* lower = board.GetCell(c, r + 1);
        if (CM3Cell::GetItemKind(top) != M3Kind_Standart || CM3Cell::GetItemKind(lower) != M3Kind_Standart ||
            !top->item->AtRest() || !lower->item->AtRest())
            continue;
        auto bottle = std::make_unique<CM3BottleItem>(board);
        bottle->drops = CM3BottleItem::kFull;
        bottle->intro.on = false;
        auto under = std::make_unique<CM3BottleItem>(board);
        under->top = false;
        PutItem(board, c, r, std::move(bottle));
        PutItem(board, c, r + 1, std::move(under));
    }
}

void GiveFirePictures(CM3& board, Pictures& pictures) {
    CM3Assets& assets = board.ForTesting().assets;
    assets.SetPictureForTesting("graph\\m3\\fig_spec_TORCH.png", pictures.Make(128, 128, 0xFFF0703A));
    assets.SetPictureForTesting("graph\\m3\\Snow.png", pictures.Make(128, 128, 0xFFF2F6FA));
    assets.SetPictureForTesting("graph\\m3\\bottle\\bottle.png", pictures.Make(160, 250, 0x807FC48A));
    assets.SetPictureForTesting("graph\\m3\\bottle\\front.png", pictures.Make(160, 250, 0x40FFFFFF));
    assets.SetPictureForTesting("graph\\m3\\bottle\\liquid.png", pictures.Make(160, 210, 0xD04C9BE8));
    CTextureRegion* piece = pictures.Make(32, 32, 0xFF7FC48A);
    for (int i = 1; i <= 5; ++i)
        assets.SetPictureForTesting("graph\\m3\\item_eff\\bottle\\" + std::to_string(i) + ".png", piece);
}

// The blockers' pictures at their usual sizes, found by name.
void GiveBlockerPictures(CM3& board, Pictures& pictures) {
    CM3Assets& assets = board.ForTesting().assets;
    CTextureRegion* item = pictures.Make(128, 128, 0xFF9C6B3C);
    CTextureRegion* piece = pictures.Make(32, 32, 0xFF8D99AE);
    for (const char* name :
         {"graph\\m3\\fig_spec_BARREL_01.png", "graph\\m3\\shield\\top.png", "graph\\m3\\Stone\\wall01_1.png",
          "graph\\m3\\Stone\\stone1_1.png", "graph\\m3\\Stone\\stone1_2.png", "graph\\m3\\FIG_spec_TREE_BLOCK_01.png",
          "graph\\m3\\FIG_spec_TREE_BLOCK_02.png", "graph\\m3\\MovingObject.png", "graph\\m3\\FIG_spec_COIN_LOCK.png"})
        assets.SetPictureForTesting(name, item);
    assets.SetPictureForTesting("graph\\m3\\shield\\hub.png", pictures.Make(48, 48, 0xFF6F7A8C));
    assets.SetPictureForTesting("graph\\m3\\Stone\\Shadow.png", pictures.Make(128, 128, 0x60000000));
    for (const char* name : {"graph\\m3\\stump\\stump_bottom.png", "graph\\m3\\stump\\stump_glass.png",
                             "graph\\m3\\stump\\stump_top.png"})
        assets.SetPictureForTesting(name, pictures.Make(256, 256, 0xA0C08050));
    for (int i = 1; i <= 8; ++i) {
        assets.SetPictureForTesting("graph\\m3\\item_eff\\FIG_spec_BOX_ver_0" + std::to_string(i) + ".png", piece);
        if (i > 4) continue;
        assets.SetPictureForTesting("graph\\m3\\item_eff\\stone\\ground\\p" + std::to_string(i) + ".png", piece);
        assets.SetPictureForTesting("graph\\m3\\item_eff\\stone\\dropping\\piece" + std::to_string(i) + ".png", piece);
        assets.SetPictureForTesting("graph\\m3\\item_eff\\tree\\p" + std::to_string(i) + ".png", piece);
    }
}

// The coins put back before each move, where figures rest: a coin of its type at
// (c, r) and, for a lock, a key at (c - 2, r); for a mould, a drop at (c, r - 1); for
// a left half, the right half at (c + 3, r).
struct CoinRestock {
    int c, r, type;
};
constexpr CoinRestock kCoinRestock[] = {{3, 3, M3Coin_Plain},  {7, 8, M3Coin_Plain},     {15, 2, M3Coin_Dusty},
                                        {11, 6, M3Coin_Dusty}, {6, 4, M3Coin_Locked},    {17, 9, M3Coin_Locked},
                                        {13, 9, M3Coin_Shape}, {2, 10, M3Coin_Shape},    {9, 1, M3Coin_LeftHalf},
                                        {14, 4, M3Coin_LeftHalf}};

bool FigureAtRest(const CM3& board, int c, int r) {
    const CM3Cell* cell = board.GetCell(c, r);
    return CM3Cell::GetItemKind(cell) == M3Kind_Standart && cell->item->AtRest() && !cell->AnyLock();
}

void PutCoin(CM3& board, int c, int r, int type) {
    auto coin = std::make_unique<CM3CoinItem>(board);
    coin->intro = false;
    PutItem(board, c, r, std::move(coin));
    static_cast<CM3CoinItem&>(*board.GetCell(c, r)->item).SetType(type);
    if (type != M3Coin_RightHalf) board.AddCoinToCollect();
}

// Coins put back, for the coins' share of the play.
long g_coinsPutBack = 0;

void RestockCoins(CM3& board) {
    for (const CoinRestock& k : kCoinRestock) {
        const int pc = k.type == M3Coin_Locked ? k.c - 2 : k.type == M3Coin_LeftHalf ? k.c + 3 : k.c;
        const int pr = k.type == M3Coin_Shape ? k.r - 1 : k.r;
        const bool paired = k.type == M3Coin_Locked || k.type == M3Coin_Shape || k.type == M3Coin_LeftHalf;
        if (!FigureAtRest(board, k.c, k.r) || (paired && !FigureAtRest(board, pc, pr))) continue;
        PutCoin(board, k.c, k.r, k.type);
        ++g_coinsPutBack;
        if (k.type == M3Coin_Locked) PutItem(board, pc, pr, std::make_unique<CM3KeyItem>(board));
        if (k.type == M3Coin_Shape) PutItem(board, pc, pr, std::make_unique<CM3KapljaItem>(board));
        if (k.type == M3Coin_LeftHalf) PutCoin(board, pc, pr, M3Coin_RightHalf);
    }
}

// The coins' pictures at their usual sizes, found by name.
void GiveCoinPictures(CM3& board, Pictures& pictures) {
    CM3Assets& assets = board.ForTesting().assets;
    CTextureRegion* coin = pictures.Make(128, 128, 0xFFF2C53D);
    CTextureRegion* cover = pictures.Make(128, 128, 0xC08D99AE);
    CTextureRegion* piece = pictures.Make(32, 32, 0xFF8D99AE);
    for (int i = 0; i < 12; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "graph\\m3\\Coin\\%02d.png", i);
        assets.SetPictureForTesting(name, coin);
    }
    for (const char* name : {"graph\\m3\\FIG_spec_CoinDusty.png", "graph\\m3\\FIG_spec_COIN_LOCK.png",
                             "graph\\m3\\FIG_spec_COINSHAPE.png", "graph\\m3\\Coin\\Left.png",
                             "graph\\m3\\Coin\\Right.png", "graph\\m3\\Coin\\TrunkBlockingCoin.png",
                             "graph\\m3\\FIG_spec_KEY_01.png"})
        assets.SetPictureForTesting(name, cover);
    for (int i = 1; i <= 4; ++i)
        assets.SetPictureForTesting("graph\\m3\\item_eff\\FIG_spec_COIN_LOCK_0" + std::to_string(i) + ".png", piece);
}

// The worst frame of Update and Render after a dozen plain coins are collected at
// once, one round: the coins stand in rows 3 and 7, each beside a matched cell.
double WorstCoinFrame(CM3& board, Pictures& pictures) {
    FillBoard(board, pictures, false);
    CM3MatchMask mask{};
    for (int i = 0; i < 12; ++i) {
        const int c = 1 + (i % 6) * 3 + i / 6, r = i < 6 ? 3 : 7;
        PutCoin(board, c, r, M3Coin_Plain);
        mask[size_t(CellIndex(c, r + 1))] = 1;
    }
    for (int i = 0; i < 3; ++i) board.Update(kFrame);  // the coins' first frames
    board.RunPass(EM3Pass::Coins, mask, false);
    double worst = 0;
    for (int f = 0; f < 120; ++f) {
        const auto t0 = Clock::now();
        board.Update(kFrame);
        g_engine->Gfx_BeginScene(nullptr);
        board.Render();
        g_engine->Gfx_EndScene();
        worst = std::max(worst, Seconds(Clock::Since(t0)));
    }
    return 100 * worst / kFrame;
}

// The board pictures a level shows, at their usual sizes.
void GiveBoardPictures(CM3& board, Pictures& pictures) {
    CM3BoardPictures& p = board.ForTesting().boardPictures;
    p.sets[0] = {true, pictures.Make(124, 124, 0x8C4B3F72), pictures.Make(128, 128, 0x60F2A541),
                 pictures.Make(68, 68, 0xFFF2A541), pictures.Make(128, 128, 0x30F4EBD0)};
    p.sets[1] = {true, pictures.Make(124, 124, 0x8C6A5A9A), p.sets[0].glow, p.sets[0].selected,
                 p.sets[0].mouseHighlight};
    p.tilesBack = pictures.Make(132, 132, 0xC01B2A49);
    p.straightBorder = pictures.Make(132, 28, 0xFF8D99AE);
    p.straightShortL = pictures.Make(132, 28, 0xFF8D99AE);
    p.straightShortR = pictures.Make(132, 28, 0xFF8D99AE);
    p.straightShortLR = pictures.Make(132, 28, 0xFF8D99AE);
    p.borderCorner = pictures.Make(20, 20, 0xFF8D99AE);
    board.ForTesting().assets.tilePictures[0] = pictures.Make(132, 132, 0xE0E8C547);
}

// The board takes the next move: nothing moving, dying or flying, no match waiting
// (a landing wobble may still run). Creatures may still walk, as they do while a
// player plays on. A cell left empty under items that do not fall (bonuses) stays
// empty: once the board has been quiet a while, it no longer holds the board up.
bool AtRest(CM3& board) {
    const bool settled = board.Turn().quietTime >= kSettledQuiet;
    if (!board.Effects().dyingItems.empty() || !board.Effects().flyingObjects.empty()) return false;
    for (const CM3Cell* cell : board.Cells()) {
        if (cell->incomingItem || cell->pendingFigure || cell->pendingBonus || cell->blockTime > 0) return false;
        // A flask covers its cells for as long as it stands; only its opening holds an item.
        const bool flask = cell->locks[M3Lock_Flask];
        for (int lock = 0; lock < kM3LockCount; ++lock)
            if (lock != M3Lock_Flask && cell->locks[size_t(lock)]) return false;
        if (!cell->item) {
            if (flask || settled) continue;
            return false;
        }
        const CM3Item* item = cell->item.get();
        if (const auto* kolba = dynamic_cast<const CM3KolbaItem*>(item))
            for (const auto& figure : kolba->held)
                if (figure && figure->swapping) return false;
        if (item->swapping || item->falling || item->dying) return false;
        if (item->kind == M3Kind_Stump && !static_cast<const CM3StumpItem*>(item)->flights.empty()) return false;
    }
    CM3Snapshot snapshot;
    board.TakeSnapshot(&snapshot);
    return board.FindMatches(snapshot, nullptr) == 0;
}

struct Pair {
    int c1, r1, c2, r2;
};

std::vector<Pair> ValidMoves(CM3& board) {
    std::vector<Pair> moves;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r)
            for (const Pair p : {Pair{c, r, c + 1, r}, Pair{c, r, c, r + 1}})
                if (board.CanSwap(p.c1, p.r1, p.c2, p.r2) && board.TrySwap(p.c1, p.r1, p.c2, p.r2)) moves.push_back(p);
    return moves;
}

struct Round {
    int moves = 0, stuck = 0, steps = 0, bonuses = 0;
    long frames = 0;
    long burning = 0;  // the cells burning at the end of each move, summed
    Clock::duration time{};
    Clock::duration slowest{};  // the slowest single frame
};

// Walks started in the last frame: a walk's progress is 0 until its first frame.
int CountStartedWalks(const CM3& board) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) n += cell->creature.Walking() && cell->creature.progress == 0.0 ? 1 : 0;
    return n;
}

int CountBurningCells(const CM3& board) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) n += cell->fireState != 0 ? 1 : 0;
    return n;
}

// Plays up to `moves` random valid moves; each frame is an Update, and a Render
// inside a scene when drawing. Only the swaps and the frames are timed, not the
// search for moves or the check for rest.
enum class Extras { None, Blockers, Coins, Items, Bombs, Fire };

Round Play(CM3& board, std::mt19937& pick, int moves, bool drawing, Extras extras) {
    Round round;
    const int bonusesBefore = board.Turn().bonusActivations;
    for (int m = 0; m < moves; ++m) {
        if (extras == Extras::Blockers) RestockBlockers(board);
        if (extras == Extras::Coins) RestockCoins(board);
        if (extras == Extras::Items) RestockTrunk(board);
        if (extras == Extras::Bombs) RestockBombs(board);
        if (extras == Extras::Fire) RestockBottles(board);
        std::vector<Pair> valid = ValidMoves(board);
        if (valid.empty()) {
            // A stuck board reshuffles itself after a quiet spell.
            for (int f = 0; f < kMaxFramesPerMove && valid.empty(); f += 30) {
                for (int k = 0; k < 30; ++k) board.Update(kFrame);
                valid = ValidMoves(board);
            }
            if (valid.empty()) break;
        }
        const Pair p = valid[std::uniform_int_distribution<size_t>(0, valid.size() - 1)(pick)];
        auto t0 = Clock::now();
        board.DoSwap(p.c1, p.r1, p.c2, p.r2);
        int f = 0;
        for (;;) {
            board.Update(kFrame);
            if (drawing) {
                g_engine->Gfx_BeginScene(nullptr);
                board.Render();
                g_engine->Gfx_EndScene();
            }
            ++f;
            const Clock::duration frame = Clock::Since(t0);
            round.time += frame;
            round.slowest = std::max(round.slowest, frame);
            round.steps += CountStartedWalks(board);
            if (AtRest(board) || f >= kMaxFramesPerMove) break;
            t0 = Clock::now();
        }
        round.frames += f;
        ++round.moves;
        round.burning += CountBurningCells(board);
        if (f >= kMaxFramesPerMove) ++round.stuck;
    }
    round.bonuses = board.Turn().bonusActivations - bonusesBefore;
    return round;
}

// One frame of the board, drawn, and its time.
Clock::duration TimedFrame(CM3& board, const std::function<void()>& before) {
    const auto t0 = Clock::now();
    if (before) before();
    board.Update(kFrame);
    g_engine->Gfx_BeginScene(nullptr);
    board.Render();
    g_engine->Gfx_EndScene();
    return Clock::Since(t0);
}

// 28 bonuses (every third column and row from the second) fired in one frame; the
// longest frame from then until the board is at rest (at most kMaxFramesAfterBlast
// frames), as a share of a 60 Hz frame.
double WorstBlastFrame(CM3& board, Pictures& pictures, int* frames) {
    FillBoard(board, pictures, false);
    const int types[] = {CM3BonusItem::kDynamite, CM3BonusItem::kRocket, CM3BonusItem::kDynamiteBox,
                         CM3BonusItem::kStaticBomb, CM3BonusItem::kRecoverable, CM3BonusItem::kStar};
    std::vector<CM3BonusItem*> bonuses;
    for (int c = 1; c < kBoardColumns; c += 3)
        for (int r = 1; r < kBoardRows; r += 3) {
            auto bonus = std::make_unique<CM3BonusItem>(board);
            bonus->SetType(types[bonuses.size() % std::size(types)]);
            bonus->chosenColour = int(bonuses.size() % kColours);
            bonus->fadingIn = false;
            bonuses.push_back(bonus.get());
            PutItem(board, c, r, std::move(bonus));
        }
    for (int i = 0; i < 10; ++i) board.Update(kFrame);
    Clock::duration worst = TimedFrame(board, [&] {
        for (CM3BonusItem* bonus : bonuses) bonus->Activate(false, false);
    });
    *frames = 1;
    for (; *frames < kMaxFramesAfterBlast && !AtRest(board); ++*frames)
        worst = std::max(worst, TimedFrame(board, nullptr));
    return 100 * Seconds(worst) / kFrame;
}

void Summary(const char* what, std::vector<double> values, double budget, bool atLeast, const char* unit) {
    std::sort(values.begin(), values.end());
    const double best = atLeast ? values.back() : values.front();
    const double median = values[values.size() / 2];
    std::printf("%s: best %.1f%s, median %.1f%s; budget %s %.0f%s: %.2f of the budget (median %.2f)\n", what, best,
                unit, median, unit, atLeast ? "at least" : "under", budget, unit, best / budget, median / budget);
}


constexpr int kCreatureCount = int(std::size(kCreatureColumns) * std::size(kCreatureRows));

// Checkpoints of every cell: three that follow each cell's item (one needs them all,
// one any of them, one waits for them to change) and one that watches each cell for
// a hit, none of them ever due. None waits for another (a checkpoint waits for the
// one before it unless it names another), so all four are looked at every frame.
void AddCheckpoints(CM3& board) {
    const std::string common =
        "<Checkpoint TimeFromStart=\"100000\" MovesFromStart=\"100000\" NumToStart=\"99\" fname=\"Hints\\none.xml\" ";
    std::string xml = "<C><Level xml=\"0\">";
    for (const char* rule : {"", "NeedAll=\"1\"", "OnChange=\"1\""}) {
        const bool onChange = std::strcmp(rule, "OnChange=\"1\"") == 0;
        xml += common + "HintMask=\"5\" " + (onChange ? "" : rule) + "><Item x=\"0-20\" y=\"0-10\" " +
               (onChange ? rule : "") + "/></Checkpoint>";
    }
    xml += common + "><Cell x=\"0-20\" y=\"0-10\"/></Checkpoint></Level></C>";
    board.Hints().LoadCheckpointsFromText(xml, 0);
    board.Hints().ResolveTargets();
}

// The rounds of moves, then of frames with drawing, and their summaries; 2 when the
// board has no valid move at all.
int RunRounds(CM3& board, Pictures& pictures, std::mt19937& pick, int movesPerRound, bool creatures,
              Extras extras, bool hints, const char* label) {
    std::vector<double> movesPerSecond, frameShares, slowestShares;
    long stuck = 0, steps = 0, moves = 0;
    for (int round = 0; round < kRounds; ++round) {
        FillBoard(board, pictures, creatures);
        if (extras == Extras::Blockers) PlaceLastingBlockers(board);
        if (extras == Extras::Items) PlaceLastingItems(board);
        if (extras == Extras::Bombs) PlaceCannons(board);
        if (extras == Extras::Fire) PlaceFire(board);
        if (hints) AddCheckpoints(board);
        const Round r = Play(board, pick, movesPerRound, false, extras);
        if (r.moves == 0) break;
        const double rate = r.moves / Seconds(r.time);
        movesPerSecond.push_back(rate);
        stuck += r.stuck;
        steps += r.steps;
        moves += r.moves;
        std::printf("round %d, moves: %d moves in %.3f s (%ld frames): %.0f moves per second, %.2f bonuses fired a move\n",
                    round + 1, r.moves, Seconds(r.time), r.frames, rate, double(r.bonuses) / r.moves);
        if (extras == Extras::Fire)
            std::printf("  cells burning after a move: %.1f on average\n", double(r.burning) / r.moves);
        if (hints) {
            const auto& checkpoints = board.Hints().Checkpoints();
            const auto live = std::count_if(checkpoints.begin(), checkpoints.end(),
                                            [](const CM3Checkpoint& c) { return !c.disabled; });
            std::printf("  checkpoints still looked at after the round: %ld of %zu\n", long(live), checkpoints.size());
        }
    }
    platform::gfx::testing::SetSubmitDisabled(true);
    for (int round = 0; round < kRounds && !movesPerSecond.empty(); ++round) {
        FillBoard(board, pictures, creatures);
        if (extras == Extras::Blockers) PlaceLastingBlockers(board);
        if (extras == Extras::Items) PlaceLastingItems(board);
        if (extras == Extras::Bombs) PlaceCannons(board);
        if (extras == Extras::Fire) PlaceFire(board);
        if (hints) AddCheckpoints(board);
        const Round r = Play(board, pick, std::max(1, movesPerRound / 4), true, extras);
        const double frameMs = Seconds(r.time) * 1000 / double(std::max(1L, r.frames));
        const double share = 100 * frameMs / (kFrame * 1000);
        frameShares.push_back(share);
        slowestShares.push_back(100 * Seconds(r.slowest) / kFrame);
        stuck += r.stuck;
        std::printf("round %d, frames: %ld frames of Update and Render: %.3f ms each, %.1f %% of a 60 Hz frame\n",
                    round + 1, r.frames, frameMs, share);
    }
    platform::gfx::testing::SetSubmitDisabled(false);
    if (movesPerSecond.empty()) {
        std::printf("no valid move on the board: the turn rules are not in this build\n");
        return 2;
    }
    std::string what = std::string(label) + "moves resolved per second";
    Summary(what.c_str(), movesPerSecond, kMovesBudget, true, "");
    what = std::string(label) + "one board update with drawing, share of a 60 Hz frame";
    Summary(what.c_str(), frameShares, kFrameShareBudget, false, " %");
    if (extras == Extras::Fire) {
        what = std::string(label) + "the slowest frame, share of a 60 Hz frame";
        Summary(what.c_str(), slowestShares, kFrameShareBudget, false, " %");
    }
    if (creatures) std::printf("creature steps taken: %.2f a move\n", double(steps) / double(std::max(1L, moves)));
    if (extras == Extras::Coins)
        std::printf("coins put back after they had gone: %.2f a move\n", double(g_coinsPutBack) / double(std::max(1L, moves)));
    g_coinsPutBack = 0;
    if (stuck) std::printf("%ld moves did not come to rest within %d frames\n", stuck, kMaxFramesPerMove);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int movesPerRound = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    const Extras extras = argc > 2 && std::strcmp(argv[2], "blockers") == 0 ? Extras::Blockers
                          : argc > 2 && std::strcmp(argv[2], "coins") == 0  ? Extras::Coins
                          : argc > 2 && std::strcmp(argv[2], "items") == 0  ? Extras::Items
                          : argc > 2 && std::strcmp(argv[2], "bombs") == 0  ? Extras::Bombs
                          : argc > 2 && std::strcmp(argv[2], "fire") == 0   ? Extras::Fire
                                                                            : Extras::None;
    bool hints = false;
    for (int i = 2; i < argc; ++i) hints = hints || std::strcmp(argv[i], "hints") == 0;
    platform::testing::SetMessageBoxesRecordedOnly(true);
#ifdef KILN_CONTENT_STAGE
    // Nothing is read from it before the creature rounds.
    platform::testing::SetProgramFolder(KILN_CONTENT_STAGE "/");
#endif

    if (!StartBenchEngine()) return 1;
    Clock::Calibrate();
    std::printf("reading the thread's clock costs %.2f us; each timed span gives it back\n",
                std::chrono::duration<double, std::micro>(Clock::readingCost).count());
    g_resourceManager = new CResourceManager;
    g_profileManager = new CProfileManager;
    int status = 0;
    {
        Pictures pictures;
        auto board = std::make_unique<CM3>();
        g_m3 = board.get();
        GiveBoardPictures(*board, pictures);
        if (extras == Extras::Blockers) GiveBlockerPictures(*board, pictures);
        if (extras == Extras::Coins) GiveCoinPictures(*board, pictures);
        if (extras == Extras::Items) GiveItemPictures(*board, pictures);
        if (extras == Extras::Bombs) GiveBombPictures(*board, pictures);
        if (extras == Extras::Fire) GiveFirePictures(*board, pictures);
        std::mt19937 pick(7);

        status = RunRounds(*board, pictures, pick, movesPerRound, false, extras, hints, "");
        if (status == 0 && extras == Extras::Coins) {
            std::vector<double> worst;
            platform::gfx::testing::SetSubmitDisabled(true);
            for (int round = 0; round < kRounds; ++round) worst.push_back(WorstCoinFrame(*board, pictures));
            platform::gfx::testing::SetSubmitDisabled(false);
            Summary("worst frame after a dozen coins collected at once, share of a 60 Hz frame", worst,
                    kFrameShareBudget, false, " %");
        }
        if (status == 0) {
#ifdef KILN_CONTENT_STAGE
            // The sample content's pictures, scenes and effects (loose in the stage
            // folder); the bench keeps its own tile picture.
            CTextureRegion* tile = board->Assets().tilePictures[0];
            board->ForTesting().assets.LoadGraphics();
            board->ForTesting().assets.tilePictures[0] = tile;
#endif
            std::printf("with %d creatures walking (scene %s):\n", kCreatureCount,
                        board->Assets().Scene(m3_creatures::kWalkScene) ? "from the sample content" : "none");
            status = RunRounds(*board, pictures, pick, movesPerRound, true, extras, hints, "with creatures, ");
        }
        if (status == 0) {
            platform::gfx::testing::SetSubmitDisabled(true);
            std::vector<double> shares;
            for (int round = 0; round < kRounds; ++round) {
                int frames = 0;
                shares.push_back(WorstBlastFrame(*board, pictures, &frames));
                std::printf("round %d, 28 bonuses fired at once: longest frame %.1f %% of a 60 Hz frame, %d frames until "
                            "the board is at rest\n",
                            round + 1, shares.back(), frames);
            }
            platform::gfx::testing::SetSubmitDisabled(false);
            Summary("the longest frame after 28 bonuses fired at once, share of a 60 Hz frame", shares,
                    kFrameShareBudget, false, " %");
        }
        // The pictures are the bench's own: the board must not give them back.
        for (CM3PaletteEntry& entry : board->ForTesting().level.file.palette) entry.picture = nullptr;
        board->ForTesting().boardPictures = CM3BoardPictures{};
        board.reset();
    }
    g_m3 = nullptr;
    delete g_profileManager;
    g_profileManager = nullptr;
    delete g_resourceManager;
    g_resourceManager = nullptr;
    g_engine->System_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    return status;
}
