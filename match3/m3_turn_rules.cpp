// The turn rules of the board: swaps, the match search and its resolution, falling
// and generator cells, the move count and the reshuffle of a stuck board.
#include <algorithm>
#include <cmath>

#include "engine/kiln.h"
#include "framework/effects/poly_trail_effect.h"
#include "game/globals.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"

CM3FlyingObject::CM3FlyingObject() = default;
CM3FlyingObject::~CM3FlyingObject() = default;
bool CM3FlyingObject::Arrived() const { return true; }

void CM3::TakeSnapshot(CM3Snapshot* snapshot) const {
    for (int i = 0; i < kBoardCells; ++i) (*snapshot)[i] = cells[i] ? cells[i]->item : nullptr;
}

int CM3::FindMatches(const CM3Snapshot& snapshot, CM3MatchMask* mask) const {
    if (goalsMet) return 0;
    CM3MatchMask local{};
    if (mask) mask->fill(0);
    auto matchable = [&](int c, int r) -> const CM3StandartItem* {
        const CM3Item* item = snapshot[CellIndex(c, r)];
        if (!item || item->kind != M3Kind_Standart || !item->AtRest()) return nullptr;
        if (!IsCellUsable(GetCell(item->column, item->row))) return nullptr;
        auto* figure = static_cast<const CM3StandartItem*>(item);
        if (figure->skipInitialAnalysis) return nullptr;
        return figure;
    };
    // The waiting rule on stuck incoming items comes with the falling rules.
    int count = 0;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c + 2 < kBoardColumns; ++c) {
            const auto *a = matchable(c, r), *b = matchable(c + 1, r), *d = matchable(c + 2, r);
            if (!a || !b || !d || a->colour != b->colour || a->colour != d->colour) continue;
            if (CM3Cell::HasRightWall(GetCell(c, r)) || CM3Cell::HasRightWall(GetCell(c + 1, r))) continue;
            local[CellIndex(c, r)] = local[CellIndex(c + 1, r)] = local[CellIndex(c + 2, r)] = 1;
            ++count;
        }
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r + 2 < kBoardRows; ++r) {
            const auto *a = matchable(c, r), *b = matchable(c, r + 1), *d = matchable(c, r + 2);
            if (!a || !b || !d || a->colour != b->colour || a->colour != d->colour) continue;
            if (CM3Cell::GetItemKind(GetCell(c, r)) == M3Kind_Standart && a->IsArrowFigure()) continue;
            if (CM3Cell::HasBottomWall(GetCell(c, r)) || CM3Cell::HasBottomWall(GetCell(c, r + 1))) continue;
            local[CellIndex(c, r)] = local[CellIndex(c, r + 1)] = local[CellIndex(c, r + 2)] = 1;
            ++count;
        }
    if (count > 0 && mask) *mask = local;
    return count;
}

bool CM3::CanSwap(int c1, int r1, int c2, int r2) {
    if (std::abs(c1 - c2) + std::abs(r1 - r2) != 1) return false;
    if (!IsCellSelectable(c1, r1) || !IsCellSelectable(c2, r2)) return false;
    // The item-specific swap rules (keys, coins, drops, tiles) come with those items.
    const int lc = std::min(c1, c2), tr = std::min(r1, r2);
    if (r1 == r2) return !CM3Cell::HasRightWall(GetCell(lc, r1));
    return !CM3Cell::HasBottomWall(GetCell(c1, tr));
}

int CM3::CountPossibleMoves() {
    CM3Snapshot snap;
    TakeSnapshot(&snap);
    int moves = 0;
    auto trySwap = [&](int c1, int r1, int c2, int r2) {
        if (!CanSwap(c1, r1, c2, r2)) return;
        std::swap(snap[CellIndex(c1, r1)], snap[CellIndex(c2, r2)]);
        // The snapshot holds the items, whose own cells decide usability; both are
        // selectable here, so only the colours matter.
        if (FindMatches(snap, nullptr) > 0) ++moves;
        std::swap(snap[CellIndex(c1, r1)], snap[CellIndex(c2, r2)]);
    };
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c + 1 < kBoardColumns; ++c) {
            if (CM3Cell* cell = GetCell(c, r)) {
                if (CM3Cell::GetItemKind(cell) == M3Kind_Bonus) ++moves;
                if (cell->pendingBonus == 5) ++moves;
            }
            trySwap(c, r, c + 1, r);
        }
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r + 1 < kBoardRows; ++r) trySwap(c, r, c, r + 1);
    return moves;
}

bool CM3::TrySwap(int c1, int r1, int c2, int r2) { return false; }
void CM3::DoSwap(int c1, int r1, int c2, int r2) {}
void CM3::ResolveMatches() {}
void CM3::StartTileFlight(CM3Cell* cell) {}
void CM3::DropItems() {}
bool CM3::IsGeneratorCell(int column, int row) const { return false; }
bool CM3::CanFallFrom(int column, int row, int direction) const { return false; }
bool CM3::IsFallPendingAbove(int column, int row, int direction) const { return false; }
void CM3::ReshuffleIfStuck(double dt) {}
bool CM3::UpdateFlyingObject(CM3FlyingObject* object, double dt) { return false; }
