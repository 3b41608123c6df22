/*
 * Holds the rules of one board cell: its tile, its walls, what may move, and what a hit does to
 * its contents. Tile changes go through the two setters, which keep the board's tile tally in
 * step. Hit works from the outermost layer inwards, stops at the first one that takes the blow,
 * and usually ends in StartHitEffects, which sets the explosion state and the delay. Most queries
 * are static and accept a null cell, so callers can pass a neighbour beyond the edge.
 */
#include "match3/m3_cell.h"

#include <algorithm>
#include <cmath>

#include "framework/effects/particle_system.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/bottle_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"

namespace {
// Compared with the cell's age, which Hit sets to zero: a second hit at age 0.03 is ignored, one
// at 0.05 counts.
constexpr double kRehitGuard = 0.05;
constexpr int kBonusTypeRecoverable = 8;
using m3_bonuses::BonusType;
}  // namespace

CM3Cell::CM3Cell(CM3& board, int cellColumn, int cellRow) : column(cellColumn), row(cellRow), board_(board) {}

// Takes a lying tile out of the board's tally, so the tally must still exist when cells are
// destroyed.
CM3Cell::~CM3Cell() { SetTile(false); }

void CM3Cell::SetTile(bool lies) {
    // An unchanged state must not reach the tally, or the same tile would be counted twice.
    if (lies == tile) return;
    board_.TileTally().Count(tileNumber, lies ? 1 : -1);
    tile.value_ = lies;
}

// Moves a lying tile's count to its new number: going from 2 to 3 takes one from 2 and adds one to
// 3. Without a tile only the number changes, and SetTile counts it later.
void CM3Cell::SetTileNumber(int number) {
    if (tile) {
        board_.TileTally().Count(tileNumber, -1);
        board_.TileTally().Count(number, 1);
    }
    tileNumber.value_ = number;
}

// Gives -1 for a missing cell as well as for an empty one.
int CM3Cell::GetItemIdentity(const CM3Cell* cell) { return cell && cell->item ? cell->item->identity : -1; }

// A wall is stored once, on the cell to its left, so the wall between columns 3 and 4 is the right
// edge of column 3. Column 0 has no left neighbour and reports none.
bool CM3Cell::HasLeftWall(const CM3Cell* cell) {
    if (!cell || cell->column <= 0) return false;
    return HasRightWall(cell->board_.GetCell(cell->column - 1, cell->row));
}

bool CM3Cell::HasTopWall(const CM3Cell* cell) {
    if (!cell || cell->row <= 0) return false;
    return HasBottomWall(cell->board_.GetCell(cell->column, cell->row - 1));
}

int CM3Cell::GetRightWallType(const CM3Cell* cell) {
    return cell && cell->rightEdge.present ? cell->rightEdge.type : M3Wall_None;
}

int CM3Cell::GetBottomWallType(const CM3Cell* cell) {
    return cell && cell->bottomEdge.present ? cell->bottomEdge.type : M3Wall_None;
}

// No wall gives 0, an untouched wall 1, and a wall already hit its own hit value, for example 0.3.
// Zero in hit therefore means "not hit".
static double WallAnim(const CM3WallRecord& edge) {
    if (!edge.present) return 0.0;
    return edge.hit == 0.0 ? 1.0 : edge.hit;
}

double CM3Cell::GetRightWallAnim(const CM3Cell* cell) { return cell ? WallAnim(cell->rightEdge) : 0.0; }

double CM3Cell::GetBottomWallAnim(const CM3Cell* cell) { return cell ? WallAnim(cell->bottomEdge) : 0.0; }

// A missing cell blocks, so nothing moves off the board; HasFixedItem answers false for the same
// null.
bool CM3Cell::BlocksMovement(const CM3Cell* cell) {
    if (!cell) return true;
    if (cell->AnyLock()) return true;
    return GetItemKind(cell) == M3Kind_Bonus && BonusType(cell->item.get()) == kBonusTypeRecoverable;
}

bool CM3Cell::HasFixedItem(const CM3Cell* cell) {
    if (!cell) return false;
    switch (GetItemKind(cell)) {
        case M3Kind_Kaplja:
        case M3Kind_Snow:
        case M3Kind_FireSource:
        case M3Kind_Cannon:
        case M3Kind_Kolba: return true;
        // Returns for every bottle, so the flask lock below is not consulted for a bursting one.
        case M3Kind_Bottle: return !m3_bottles::IsBursting(cell->item.get());
        case M3Kind_Bonus: {
            const int t = BonusType(cell->item.get());
            // Other bonus types leave the switch and are fixed only by the flask lock.
            if (t == 3 || t == 4 || t == 5 || t == 7 || t == 8) return true;
            break;
        }
        default: break;
    }
    return cell->locks[M3Lock_Flask];
}

void CM3Cell::DeleteItem(CM3Cell* cell, bool incoming) {
    if (!cell) return;
    (incoming ? cell->incomingItem : cell->item).reset();
}

// Frees the item but leaves it in the cell. The chained flag is not tested here, so the caller
// must do that: any item present would get the sound and the shards.
void CM3Cell::ReleaseChain() {
    CM3Item* chainedItem = item.get();
    if (!chainedItem) return;
    chainedItem->chained = false;
    chainedItem->TakeFreshIdentity(chainedItem->keepIdentityOnRelease);
    board_.Assets().Play("ChainClear");
    board_.StartShards(x, y, board_.Assets().chainPieces);
}

// The explosion effects of a hit and the delay by the distance from its source; the
// source's walls break.
void CM3Cell::StartHitEffects(CM3Cell& cell, int sourceColumn, int sourceRow, bool sourceIsBomb, bool quiet) {
    CM3& board = cell.board_;
    const bool sourceValid = sourceColumn >= 0 && sourceRow >= 0 && sourceColumn < kBoardColumns &&
                             sourceRow < kBoardRows;
    const bool fromItself = sourceColumn == cell.column && sourceRow == cell.row;
    cell.explosion = true;
    // A bomb source takes precedence over a hit from the cell itself when the effect pair is
    // chosen.
    const char* names[2] = {"particles\\bonus_explosion2-1.psi", "particles\\bonus_explosion2-2.psi"};
    if (sourceIsBomb) {
        names[0] = "particles\\bomb_mech_explosion.psi";
        names[1] = "particles\\bomb_mech_explosion2.psi";
    } else if (fromItself) {
        names[0] = "particles\\bonus_explosion1-1.psi";
        names[1] = "particles\\bonus_explosion1-2.psi";
    }
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<CParticleSystem>& slot = cell.explosionEffects[size_t(i)];
        // A hit on the source starts afresh; any other hit keeps a running effect.
        if (fromItself) slot.reset();
        else if (slot) continue;
        // A quiet hit starts no particles, but the explosion flag, time and delay are still set.
        if (!quiet) slot = board.FireAtCellCentre(cell, names[i]);
    }
    cell.explosionTime = 0.5;
    if (!sourceValid) {
        cell.hitDelay = 0.0;
    } else {
        double d = std::hypot(double(sourceColumn - cell.column), double(sourceRow - cell.row));
        // Zero in hitDelay means "not set" in the test below, so a hit from the cell itself gets a
        // tiny distance instead.
        if (d == 0.0) d = 0.0001;
        // A source 3 columns and 4 rows away is at distance 5 and gives a delay of 0.5. A delay
        // already set is kept, unless the hit comes from the cell itself.
        if (cell.hitDelay == 0.0 || d < 0.01) cell.hitDelay = d * 0.1;
    }
    if (sourceColumn >= 0 && sourceRow >= 0) board.BreakCellWalls(sourceColumn, sourceRow);
}

void CM3Cell::Hit(CM3Cell* cell, int sourceColumn, int sourceRow, bool quiet) {
    if (!cell || cell->blocked) return;
    CM3* board = &cell->board_;
    const int kind = GetItemKind(cell);
    if (kind != M3Kind_BombBombButton && cell->age < kRehitGuard) return;
    // Reset before the outcome is known, so even a hit the item ignores starts the guard again.
    cell->age = 0.0;
    const bool sourceValid = sourceColumn >= 0 && sourceRow >= 0 && sourceColumn < kBoardColumns &&
                             sourceRow < kBoardRows;
    const bool fromItself = sourceColumn == cell->column && sourceRow == cell->row;
    const CM3Cell* source = sourceValid ? board->GetCell(sourceColumn, sourceRow) : nullptr;
    const bool sourceIsBomb = GetItemKind(source) == M3Kind_BombBombButton;

    auto effects = [&]() { StartHitEffects(*cell, sourceColumn, sourceRow, sourceIsBomb, quiet); };

    // A blast from the cell's own position skips cover, ice and chain, and the item dies only if
    // its bonus rule says so.
    if (fromItself && kind != M3Kind_BombBombButton) {
        if (m3_bonuses::DiesByOwnBlast(cell->item.get())) cell->item->dying = true;
        m3_bombs::PressBombButton(*cell);
        board->BreakCellWalls(cell->column, cell->row);
        effects();
        return;
    }
    if (m3_creatures::HitCreature(*cell, 0)) return effects();
    // Each layer uses up the whole hit: with cover over ice, only the cover is marked and the ice
    // waits for another hit.
    if (cell->cover) {
        cell->coverHit = true;
        return effects();
    }
    if (cell->iced) {
        cell->iceHit = true;
        return effects();
    }
    if ((kind == M3Kind_Standart || kind == M3Kind_Bonus) && cell->item->chained) {
        cell->ReleaseChain();
        return effects();
    }
    switch (kind) {
        case M3Kind_Bonus:
            m3_bonuses::OnHit(*cell, sourceColumn, sourceRow);
            board->BreakCellWalls(cell->column, cell->row);
            return effects();
        case M3Kind_Coin:
            // A covered coin goes only by its cover's rule.
            if (!m3_coins::HitCoin(*cell)) return;
            return effects();
        case M3Kind_BombButton:
            static_cast<CM3BombButtonItem*>(cell->item.get())->Press();
            return effects();
        // These kinds absorb the hit without any explosion effect.
        case M3Kind_Bottle:
        case M3Kind_Trunk:
        case M3Kind_Stump:
        case M3Kind_Cannon:
        case M3Kind_Key:
        case M3Kind_Kaplja:
        case M3Kind_Snow:
        case M3Kind_MovingObject:
        case M3Kind_FireSource:
        case M3Kind_ToggleButton:
        case M3Kind_Kolba: return;
        // Goes on only when the source is this very cell; a blast from another cell, even another
        // bomb, leaves it alone.
        case M3Kind_BombBombButton:
            if (!sourceValid || !sourceIsBomb) return;
            if (!fromItself) return;
            break;
        default: break;
    }
    if (cell->blocked) return;
    m3_bombs::PressBombButton(*cell);
    // The flask lock spares the item, yet the incoming item, the swap and the effects below are
    // still handled.
    if (cell->item && !cell->locks[M3Lock_Flask]) {
        cell->item->dying = true;
        if (kind == M3Kind_Standart || kind == M3Kind_Bonus) board->BreakCellWalls(cell->column, cell->row);
    }
    if (cell->incomingItem) {
        // An item on its way in is destroyed too, except for these two kinds.
        const int incomingKind = cell->incomingItem->kind;
        if (incomingKind != M3Kind_Bonus && incomingKind != M3Kind_Kaplja) CM3Item::DestroyFrom(cell->incomingItem);
    }
    board->ForgetSwapAt(cell->column, cell->row);
    effects();
}

// Moves the fog towards its target, four times faster down than up: with dt 0.1 it falls by 0.4 or
// rises by 0.1. Without fog particles nothing changes.
void CM3Cell::UpdateParticleAlpha(CM3Cell* cell, double dt) {
    if (!cell || !cell->blackFogParticles) return;
    cell->fogTarget = std::clamp(cell->fogTarget, 0.0f, 1.0f);
    const float diff = cell->fogTarget - cell->fogAlpha;
    // Within 0.05 the value snaps to the target, so 0.96 becomes 1 instead of stepping around it.
    if (std::fabs(diff) < 0.05f)
        cell->fogAlpha = cell->fogTarget;
    else if (diff < 0)
        cell->fogAlpha -= float(4.0 * dt);
    else
        cell->fogAlpha += float(1.0 * dt);
    cell->fogAlpha = std::clamp(cell->fogAlpha, 0.0f, 1.0f);
    cell->blackFogParticles->Update(float(dt));
    // Once the stopped system is dropped, later calls return at the first test.
    if (cell->blackFogParticles->IsStopped()) cell->blackFogParticles.reset();
}
