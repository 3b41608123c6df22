// What the blockers share (boxes, stones, leaves, iron boxes): which cells take part
// in their passes, the sides they look at in their order, the walk over the matched
// cells beside each blocker, and their drawing at half size. Main thread only.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>

#include "match3/items/m3_item.h"
#include "match3/m3.h"

class CParticleSystem;
class CTextureRegion;

// The sides of a cell in the order the passes look at them.
enum class EM3Side : int { Below, Above, Right, Left };

struct CM3SideStep {
    EM3Side side;
    int dc, dr;
};
inline constexpr std::array<CM3SideStep, 4> kM3PassSides = {
    {{EM3Side::Below, 0, 1}, {EM3Side::Above, 0, -1}, {EM3Side::Right, 1, 0}, {EM3Side::Left, -1, 0}}};

// A blocker's cell takes part in the passes: no cover, no ice, no creature, not
// blocked by a toggle button.
inline bool M3CellTakesPart(const CM3Cell& cell) {
    return !cell.cover && !cell.iced && !cell.creature.Present() && !cell.blocked;
}

// The cell has a wall on that side.
inline bool M3WallOn(const CM3Cell& cell, EM3Side side) {
    switch (side) {
        case EM3Side::Below: return CM3Cell::HasBottomWall(&cell);
        case EM3Side::Above: return CM3Cell::HasTopWall(&cell);
        case EM3Side::Right: return CM3Cell::HasRightWall(&cell);
        case EM3Side::Left: return CM3Cell::HasLeftWall(&cell);
    }
    return false;
}

// The neighbour of a cell on that side, inside the board, with no wall between them
// (the wall on the cell's side, as M3WallOn); null for none.
inline CM3Cell* M3OpenNeighbour(const CM3& board, const CM3Cell& cell, const CM3SideStep& s) {
    CM3Cell* next = board.GetCell(cell.column + s.dc, cell.row + s.dr);
    if (!next) return nullptr;
    switch (s.side) {
        case EM3Side::Below: return CM3Cell::HasBottomWall(&cell) ? nullptr : next;
        case EM3Side::Above: return CM3Cell::HasBottomWall(next) ? nullptr : next;
        case EM3Side::Right: return CM3Cell::HasRightWall(&cell) ? nullptr : next;
        case EM3Side::Left: return CM3Cell::HasRightWall(next) ? nullptr : next;
    }
    return nullptr;
}

// A blocker's break particles run on; once stopped they are deleted (the blocker on
// the dying list then finishes at its next frame).
void M3StepBreakParticles(std::unique_ptr<CParticleSystem>& particles, double dt);

// The item made for a cell, standing in it.
template <class Item>
std::unique_ptr<CM3Item> M3PlacedIn(const CM3Cell& cell, std::unique_ptr<Item> item) {
    item->PlaceIn(cell);
    return item;
}

// A picture made at twice the cell, drawn at half size over the cell whose corner is
// (x, y), centred on it; nothing for a missing picture.
void M3DrawHalfSize(const CM3& board, const CTextureRegion* picture, double x, double y, double alpha,
                    double angle = 0.0);

// The pieces of a broken thing: the pictures of that printf format numbered from 1,
// at the offsets where our content cuts them out of its cell.
CM3ShardPieces M3Pieces(const CM3Assets& assets, const char* format,
                        std::initializer_list<std::pair<double, double>> offsets);

// For every cell (columns outer, rows inner) holding an item of that kind whose cell
// takes part: each side, in their order, whose neighbour lies inside the board, is
// set in the mask and has no wall between it and the cell, while mayTake(item) still
// holds, is handed to take(item, side).
template <class Item, class MayTake, class Take>
void M3ForMatchesBeside(CM3& board, const CM3MatchMask& mask, int kind, MayTake mayTake, Take take) {
    if (!M3BoardMayHoldKind(board, kind)) return;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.GetCell(c, r);
            if (CM3Cell::GetItemKind(cell) != kind || !M3CellTakesPart(*cell)) continue;
            Item& item = static_cast<Item&>(*cell->item);
            for (const CM3SideStep& s : kM3PassSides) {
                const int nc = c + s.dc, nr = r + s.dr;
                if (nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows) continue;
                if (!mask[size_t(CellIndex(nc, nr))] || !mayTake(item) || M3WallOn(*cell, s.side)) continue;
                take(item, s.side);
            }
        }
}
