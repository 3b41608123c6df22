// CM3Cell: one position of the match-3 board, with the records it is made of.
//
// Rules:
// - A cell is made and owned by its board (CM3::AddCell), which it knows from then on;
//   a missing cell is a hole.
// - A cell owns its item and its incoming item until the item is taken out of its
//   slot and handed to its own Destroy (CM3Item::DestroyFrom), and every effect it
//   shows.
// - A cell stores only its right and bottom edges: the left edge is the left
//   neighbour's right edge, the top edge the upper neighbour's bottom edge.
// - Every accessor is safe on a null cell and answers "nothing there".
// Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "match3/items/m3_item.h"
#include "match3/m3_creatures.h"
#include "match3/m3_records.h"
#include "match3/m3_tiles.h"

class CM3;
class CParticleSystem;

// Wall types of an edge.
enum EM3WallType : int { M3Wall_None = 0, M3Wall_Wall = 1, M3Wall_Stones = 2, M3Wall_Boards = 3 };

// One cell edge: present flag, type and hit value (0 intact; a broken breakable wall
// starts at 1.0 and is removed when the cell's frame update takes it below 0).
struct CM3WallRecord {
    bool present = false;
    int type = M3Wall_None;
    double hit = 0.0;
};

// The attributes of a level file's Cell element, kept for the whole level. Every
// number defaults to 0 except the complete-stump cell (-1, -1).
struct CM3CellDesc {
    // (First: the cell's frame step looks at it in every frame, and the description
    // follows the cell's fields that the step reads, on their last cache line.)
    int DisableFire = 0;
    int Stone = 0, AnyItem = 0, Bricks = 0, Frozen = 0, Fog = 0, Box = 0, Bonus = 0, Item = 0;
    int Tiles = 0, Key = 0, Lock = 0, IsEmpty = 0, FireSource = 0, Zhuk = 0;
    int DisableBonus = 0, Moving = 0, Coin = 0, Kaplja = 0, BombButton = 0, BombBombButton = 0;
    int Chain = 0, MovingObject = 0, ForceTileGeneration = 0, Cannon = 0, BlackFog = 0;
    int HiddenCannonTarget = 0, ToggleButton = 0, Trunk = 0, Bottle = 0, BombButtonItem = 0;
    int Unused32 = 0;  // no attribute writes it
    int Stump = 0, Snow = 0, Count = 0, NeededItem = 0;
    int NeededCompleteStumpX = -1, NeededCompleteStumpY = -1;
    int DisableItemGeneration = 0, IgnoreInitialAnalysis = 0, Kolba = 0, DeleteCell = 0;
    int BottomWall = 0, BottomStones = 0, BottomBoards = 0;
    int RightWall = 0, RightStones = 0, RightBoards = 0;
    std::string Param, ToggleParam, KolbaParams, Uorder;
};

// The lock flags of a cell, in this order.
enum EM3Lock : int { M3Lock_Key, M3Lock_Bonus, M3Lock_Coin, M3Lock_Flight, M3Lock_MovingObject, M3Lock_Flask, kM3LockCount };

constexpr int kMaxCellToggleButtons = 10;

// A toggle button that controls a cell, by the position of the button's cell; a slot
// is free until taken.
struct CM3ToggleSlot {
    bool taken = false;
    int column = 0, row = 0;
};

// What the frame steps of all cells read from the board in one frame, taken once a
// frame (the board's cell pass) rather than once a cell: nothing a cell's step does
// changes it.
struct CM3CellFrame {
    explicit CM3CellFrame(const CM3& board);
    // Whether a figure of that colour removes a tile of that number (its palette
    // entry lists the number).
    bool Removes(int colour, int tileNumber) const;
    // Whether a figure of some colour may remove a tile of that number: false only
    // when no colour's entry lists it.
    bool MayRemove(int tileNumber) const;

    int colours = 0;
    const std::array<CM3PaletteEntry, kPaletteSize>* palette = nullptr;
    // Bit n: the colour's entry lists tile number n (0..63); other numbers are looked
    // up in the entry.
    std::array<uint64_t, kPaletteSize> removedTiles{};
    // Bit n: some colour's entry lists tile number n.
    uint64_t removedByAnyColour = 0;

    // The canvas corner of a cell, as CM3::CellToScreen gives it (a standing figure
    // is snapped to its cell's corner by the cell step): from the frame's corners of
    // the board's columns and rows, worked out by it (m3_cell_update.cpp).
    void CellToScreen(int column, int row, double* x, double* y) const;
    const CM3* board = nullptr;
    // (Both written whole by the constructor.)
    std::array<double, kBoardColumns> columnX;
    std::array<double, kBoardRows> rowY;
};

inline bool CM3CellFrame::Removes(int colour, int tileNumber) const {
    if (colour < 0 || colour >= colours) return false;
    if (tileNumber >= 0 && tileNumber < 64) return (removedTiles[size_t(colour)] >> tileNumber) & 1;
    const auto& tiles = (*palette)[size_t(colour)].removeTiles;
    return std::find(tiles.begin(), tiles.end(), tileNumber) != tiles.end();
}

inline bool CM3CellFrame::MayRemove(int tileNumber) const {
    return tileNumber < 0 || tileNumber >= 64 || ((removedByAnyColour >> tileNumber) & 1);
}

// What the frame step of a cell looks at in every frame, first in the cell (its
// base), which starts on a cache line of its own: the board's cell pass runs over
// all of them. The cell's fields; see CM3Cell.
struct CM3CellFrameStates {
    std::unique_ptr<CM3Item> item;
    double age = 0.0;  // seconds since the last hit (a hit within 0.05 s is ignored)
    // The quiet block, from blockerFade to the end: every byte of it is 0 in a cell
    // at rest (an empty slot, a clock at exactly 0.0, a cleared flag), so that the
    // frame step's quick looks read the states of its steps that lie here in a few
    // wide words rather than one by one. A field that is not 0 at rest belongs in
    // the cell after it; the one exception is iced, set in an iced cell, which the
    // looks then always send on to their steps' own checks.
    // Its first run, to incomingItem, holds the states of the steps before the item
    // (and, to fill it, fields that are rarely set: a look at that list alone sends a
    // cell on to them more often only while one of those is set); then the states of
    // the first steps after the item (incomingItem and blockTime), then those of the
    // later ones, from hitDelay: a look at the steps before the item or at the later
    // steps after it reads its own run.
    double blockerFade = 0.0;
    double lockClock = 0.0;
    int pulseState = 0;
    int flashState = 0;
    int pendingBonus = 0;
    bool blocked = false;
    bool bombButton = false;
    bool cannonMark = false;
    bool hoverHighlight = false;
    std::unique_ptr<CM3Item> incomingItem;
    double blockTime = 0.0;
    double hitDelay = 0.0;
    double fireIgniteCountdown = 0.0;
    std::unique_ptr<CParticleSystem> tileParticles;
    std::unique_ptr<CParticleSystem> blackFogParticles;
    std::unique_ptr<CParticleSystem> iceParticles;
    std::unique_ptr<CParticleSystem> spareEffect;
    std::array<std::unique_ptr<CParticleSystem>, 3> bombButtonEffects;
    std::array<std::unique_ptr<CParticleSystem>, 2> fireEffects;
    // fire: 0 none, 1 burning, 2 going out (the fire source's passes set the counters)
    int fireState = 0;
    bool explosion = false;
    bool iced = false;
    bool frozen = false;
    // The Fog cover's flag (set once, never cleared); its effect and its clearing
    // are below.
    bool fog = false;
};
// The quiet block and both its runs are whole pairs of words, with no padding in
// them.
static_assert(offsetof(CM3CellFrameStates, fog) + sizeof(bool) == sizeof(CM3CellFrameStates));
static_assert(offsetof(CM3CellFrameStates, hoverHighlight) + sizeof(bool) == offsetof(CM3CellFrameStates, incomingItem));
static_assert((offsetof(CM3CellFrameStates, incomingItem) - offsetof(CM3CellFrameStates, blockerFade)) % 16 == 0);
static_assert(offsetof(CM3CellFrameStates, blockTime) + sizeof(double) == offsetof(CM3CellFrameStates, hitDelay));
static_assert((sizeof(CM3CellFrameStates) - offsetof(CM3CellFrameStates, hitDelay)) % 16 == 0);

class alignas(64) CM3Cell : public CM3CellFrameStates {
public:
    // Every field zero (empty description strings), fog alpha and target 1.0.
    CM3Cell(CM3& board, int column, int row);
    ~CM3Cell();
    CM3Cell(const CM3Cell&) = delete;
    CM3Cell& operator=(const CM3Cell&) = delete;

    // Kind of the cell's item, -1 for no cell or no item.
    static int GetItemKind(const CM3Cell* cell) { return cell ? CM3Item::GetKind(cell->item.get()) : -1; }
    // Identity number of the cell's item, -1 for no cell or no item.
    static int GetItemIdentity(const CM3Cell* cell);
    // The right edge, or a flask side.
    static bool HasRightWall(const CM3Cell* cell) { return cell && (cell->rightEdge.present || cell->secondRightEdge); }
    static bool HasBottomWall(const CM3Cell* cell) { return cell && cell->bottomEdge.present; }
    static bool HasLeftWall(const CM3Cell* cell);    // the left neighbour's right wall
    static bool HasTopWall(const CM3Cell* cell);     // the upper neighbour's bottom wall
    static int GetRightWallType(const CM3Cell* cell);
    static int GetBottomWallType(const CM3Cell* cell);
    // 0.0 without that edge, 1.0 intact, else the hit value (the wall's opacity).
    static double GetRightWallAnim(const CM3Cell* cell);
    static double GetBottomWallAnim(const CM3Cell* cell);
    // A hole, any lock flag, or a bonus of type 8.
    static bool BlocksMovement(const CM3Cell* cell);
    // The cell holds a box shielded on its right (1), top (2), left (3) or bottom (4).
    static bool HasBoxLevel1(const CM3Cell* cell);
    static bool HasBoxLevel2(const CM3Cell* cell);
    static bool HasBoxLevel3(const CM3Cell* cell);
    static bool HasBoxLevel4(const CM3Cell* cell);
    // Items the key treats as fixed (kinds 4, 10, 12, 13, 19, a flask-covered cell, a
    // bottle not bursting, a bonus of type 3, 4, 5, 7 or 8).
    static bool HasFixedItem(const CM3Cell* cell);
    // Deletes the item (or the incoming item) and clears the slot.
    static void DeleteItem(CM3Cell* cell, bool incoming);
    // Frees the item's chain: chained cleared, a fresh identity unless it keeps its
    // own, "ChainClear" played. The item stays.
    void ReleaseChain();
    // The explosion hit; source (-1, -1) for none; quiet makes no effects.
    static void Hit(CM3Cell* cell, int sourceColumn, int sourceRow, bool quiet);
    // BlackFog opacity step (only while the cell has its fog effect).
    static void UpdateParticleAlpha(CM3Cell* cell, double dt);

    // The cell's frame step (m3_cell_update.cpp); dt is the board's scaled frame time.
    void Update(double dt);
    // The same with the frame's facts already taken: the board's cell pass
    // (CM3::UpdateCells), which takes it in line in the same file. True when the
    // cell had nothing to do but stand: no state of its steps set, and no item or a
    // figure standing at its corner that is not dying.
    inline bool Update(double dt, const CM3CellFrame& frame);
    // Mouse over a toggle button.
    void SetHoverHighlight(bool on);

    bool IsDarkBlackFog() const { return desc.BlackFog != 0 && blackFogCounter == 0; }
    // (The flags read as one word: the fall pass asks it of every empty cell.)
    bool AnyLock() const {
        static_assert(sizeof(locks) == kM3LockCount * sizeof(bool) && sizeof(locks) <= sizeof(uint64_t));
        uint64_t word = 0;
        std::memcpy(&word, locks.data(), sizeof locks);
        return word != 0;
    }
    CM3& Board() const { return board_; }
    void SetTile(bool lies);
    void SetTileNumber(int number);

    double tileFade = 0.0;
    double tileGlow = 0.0;
    CM3WallRecord rightEdge;
    CM3WallRecord bottomEdge;
    // The tile under the cell and its number, written through SetTile and
    // SetTileNumber (which keep the board's tally of tiles in step).
    CM3OwnerWritten<int, CM3Cell> tileNumber;
    int bombButtonGroup = 0;
    CM3OwnerWritten<bool, CM3Cell> tile;
    bool hitMark = false;
    bool iceHit = false;
    bool secondRightEdge = false;
    CM3CellDesc desc;
    CM3Creature creature;

    int column = 0, row = 0;
    double x = 0.0, y = 0.0;
    bool pendingFigure = false;
    bool bombButtonEffectFlag = false;
    double bombButtonTimer = 0.0;
    int blockingGroup = 0;
    double blockerHighlight = 0.0;
    std::array<CM3ToggleSlot, kMaxCellToggleButtons> toggleButtons{};
    double pulseValue = 0.0;
    double freezeClock = 0.0;
    bool cover = false;
    bool coverHit = false;  // the fog's clear request (a hit or a match beside it)
    // The Fog cover's effect and its clearing, when its effect drifts upward faster
    // and faster.
    std::unique_ptr<CParticleSystem> fogParticles;
    double fogDriftSpeed = 0.0, fogClearTime = 0.0, fogDriftVelocity = 0.0, fogDriftOffset = 0.0;
    int blackFogCounter = 0;
    float fogAlpha = 1.0f, fogTarget = 1.0f;
    std::array<std::unique_ptr<CParticleSystem>, 2> explosionEffects;
    double explosionTime = 0.0;
    int fireMovesLeft = 0, fireMovesToBurn = 0, fireDistance = 0;
    double fireBurnTime = 0.0, fireFlameTime = 0.0;
    std::array<std::unique_ptr<CParticleSystem>, 2> disableFireEffects;
    // cannon mark: rising value, countdown and its two effects
    double cannonRise = 0.0, cannonCountdown = 0.0;
    std::array<std::unique_ptr<CParticleSystem>, 2> cannonEffects;
    std::array<bool, kM3LockCount> locks{};
    int random = 0;
    double flashValue = 0.0;
    double highlightClock = 0.0;
    bool madeByFlask = false;

private:
    // The explosion effects of a hit, its delay and the source's walls.
    static void StartHitEffects(CM3Cell& cell, int sourceColumn, int sourceRow, bool sourceIsBomb, bool quiet);
    // The frame step's steps before the cell's item and after it, each list in its
    // order (m3_cell_update.cpp), looked at or taken as the list of steps given says;
    // the list after the item is its first steps (the block time and the incoming
    // item) and its later ones.
    template <class Steps>
    void StepsBeforeTheItem(Steps& steps, double dt);
    template <class Steps>
    void StepsAfterTheItem(Steps& steps, double dt, const CM3CellFrame& frame);
    template <class Steps>
    void FirstStepsAfterTheItem(Steps& steps, double dt);
    template <class Steps>
    void LaterStepsAfterTheItem(Steps& steps, double dt, const CM3CellFrame& frame);
    void TakeStepsBeforeTheItem(double dt);
    void TakeLaterStepsAfterTheItem(double dt, const CM3CellFrame& frame);
    void StepPulse(double dt);
    void StepMatchFlash(double dt);
    void StepLockClock(double dt);
    void EndMatchedItem(double dt);
    void StepExplosion(double dt);
    void ShakeOpenNeighbours();
    void BreakHitIce();
    void StepFreezing(double dt);
    void StepBombButton(double dt);
    void StepFire(double dt);
    void StepDisableFire(double dt);
    void StepCannonMark(double dt);
    void FadeBrokenWalls(double dt);
    void StepTileGlow(double dt, const CM3CellFrame& frame);

    CM3& board_;
};
