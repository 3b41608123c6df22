// The table of item families: what each family of field items brings to the board.
//
// Every family (an item class with its rules, in its own files in this folder) has
// one row in the table (item_families.cpp) that says:
// - the item kinds it owns;
// - the Cell attributes of the level file that make its items, each with its place
//   in the level start's precedence (EM3ItemAttribute): the first attribute of a
//   cell that is set makes the cell's item, even while its family has no item yet;
// - the attributes beside the item that it sets up on a cell (EM3CellExtra);
// - the reaction passes it runs after a match pass or a blast (EM3Pass), the hooks
//   it runs on every accepted swap (EM3SwapHook) and its trial of a swap
//   (EM3SwapTrial), each in its place of the fixed order the board walks;
// - the board layers its items draw on: the board asks an item to draw only there;
// - what it does once every cell of a new level has its item;
// - the cells a hint about one of its items lights in place of the item's cell.
// The board walks the fixed orders itself (CM3::RunPass, CM3::RunSwapHooks,
// CM3::RunSwapTrials, CM3::CreateItems); a family never registers anything at run
// time. Two rows are not item families but take their places in the same orders:
// the board's own cell rules (walls, BlackFog, ice) and the creatures.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "match3/m3_types.h"

class CM3;
class CM3Cell;
class CM3Item;

// The reaction passes in the fixed order of a match pass; from Trunks on they also
// run on a frame that found no match (with an empty mask).
enum class EM3Pass : int {
    Boxes, BombButtons, Leaves, Fog, BlackFog, Fire, Creatures, Cannons, ToggleButtons, Stones, Walls,
    Trunks, BonusSpawns, Coins, Keys, Bonuses, MovingObjects,
    Count
};
constexpr EM3Pass kFirstEveryFramePass = EM3Pass::Trunks;

// The hooks of an accepted swap, in their order.
enum class EM3SwapHook : int { ArmMovingObjects, CountDownBurningCells, DecreaseCreatureWait, ClearCoinHalfFlags,
                               MarkRestingBonuses, Count };

// The trials of a swap; every one is asked, in this order.
enum class EM3SwapTrial : int { KeyToLock, JoinsCoinHalves, FeedsDrop, Count };

// The Cell attributes that make a cell's item, in their precedence. Item stands for
// Item and AnyItem, which win unless the cell is covered by a flask.
enum class EM3ItemAttribute : int {
    Item, Coin, Box, MovingObject, ToggleButton, Cannon, Key, Stone, BombButtonItem, Bonus, Bricks, Stump, Snow,
    Kaplja, BombBombButton, FireSource, Trunk, Kolba, Bottle,
    Count
};

// The Cell attributes set up beside the item, in their order.
enum class EM3CellExtra : int { Frozen, Fog, BlackFog, Zhuk, BombButton, ForceTileGeneration, Count };

// A reaction pass over a mask; flag is the pass's own second argument (skip
// collection, force, forced, ignore locks, only masked, the fire's limit), false
// where the pass has none.
using CM3ReactionPass = void (*)(CM3& board, const CM3MatchMask& mask, bool flag);
using CM3SwapHookRun = void (*)(CM3& board);
// A trial of the swap (c1, r1)-(c2, r2) on the snapshot with the two exchanged.
using CM3SwapTrialRun = bool (*)(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2);
// Makes the cell's item from its description; null makes none (the cell stays empty).
using CM3ItemMaker = std::unique_ptr<CM3Item> (*)(CM3& board, CM3Cell& cell);
using CM3CellSetUp = void (*)(CM3& board, CM3Cell& cell);
// The cells a hint lights for the family's item in (column, row), appended in order.
using CM3HintCells = void (*)(const CM3& board, int column, int row, std::vector<CM3CellPos>* cells);

struct CM3FamilyPass {
    EM3Pass pass;
    CM3ReactionPass run;
};
struct CM3FamilySwapHook {
    EM3SwapHook hook;
    CM3SwapHookRun run;
};
struct CM3FamilyTrial {
    EM3SwapTrial trial;
    CM3SwapTrialRun run;
};
struct CM3FamilyMaker {
    EM3ItemAttribute attribute;
    CM3ItemMaker make;
};
struct CM3FamilyCellExtra {
    EM3CellExtra extra;
    CM3CellSetUp setUp;
};

struct CM3ItemFamily {
    const char* name;
    std::initializer_list<int> kinds = {};
    std::initializer_list<CM3FamilyMaker> makers = {};
    std::initializer_list<CM3FamilyCellExtra> cellExtras = {};
    std::initializer_list<CM3FamilyPass> passes = {};
    std::initializer_list<CM3FamilySwapHook> swapHooks = {};
    std::initializer_list<CM3FamilyTrial> trials = {};
    std::initializer_list<int> layers = {};
    // Once every cell of a new level has its item (and before the initial analysis).
    void (*afterItems)(CM3& board) = nullptr;
    // What a hint about one of its items lights in place of the item's cell (null:
    // that cell alone).
    CM3HintCells hintCells = nullptr;
};

// Every row of the table.
const std::initializer_list<CM3ItemFamily>& M3ItemFamilies();

// The table looked up by place; nulls where no row takes the place.
CM3ReactionPass M3PassRun(EM3Pass pass);
CM3SwapHookRun M3SwapHookRun(EM3SwapHook hook);
CM3SwapTrialRun M3SwapTrialRun(EM3SwapTrial trial);
CM3ItemMaker M3ItemMakerOf(EM3ItemAttribute attribute);
CM3CellSetUp M3CellExtraSetUp(EM3CellExtra extra);
// The family of an item kind, or null.
const CM3ItemFamily* M3FamilyOfKind(int kind);
// The item's family draws on that board layer (false for a kind without a family).
bool M3KindDrawsOn(int kind, int layer);
// The same as one bit a layer (bit n for layer n) for every kind from 0 to 19.
constexpr int kM3KindSlots = 20;
const std::array<uint64_t, kM3KindSlots>& M3LayerMasks();
