/*
 * Runs a collector that spreads over four cells, one item in each, with the top-left item doing
 * the collecting and drawing. MakeStump checks the cell descriptions and builds the items.
 * StumpWaitingFor then finds a stump that still takes a colour, TakeFigure starts a flight and
 * counts it as sent, and LandFlights lowers the shown count when the flight arrives. The last
 * landing marks the group dying, and after Destroy, Update fades each item out. A link to another
 * stump keeps this one closed, which StepLock checks on each update.
 */
#include "match3/items/stump_item.h"

#include <algorithm>
#include <string>

#include "framework/bitmap_font.h"
#include "framework/effects/spline_path_mover.h"
#include "framework/texture_region.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerStump = 3;
constexpr int kLayerDying = 27;
constexpr int kLayerFlights = 37;
constexpr double kWantedX = 30, kWantedY = 18;
constexpr double kCountX = 61, kCountY = 67, kCountScale = 0.7;
constexpr double kLockX = 19, kLockY = -10;
constexpr int kFillers[3][2] = {{1, 0}, {1, 1}, {0, 1}};  // right, below-right, below

void Draw(const CTextureRegion* picture, double x, double y, double alpha) {
    if (picture) picture->Render(x, y, alpha, 0.5, 0.0, false);
}

// The cell's description makes a stump's top-left: its three other cells are
// stump cells and it wants a figure of the palette. Otherwise why not, for the box.
bool IsTopLeft(const CM3& board, const CM3Cell& cell, std::string* why) {
    if (cell.desc.Stump != CM3StumpItem::kTopLeft) return false;
    for (const auto& f : kFillers) {
        const CM3Cell* filler = board.GetCell(cell.column + f[0], cell.row + f[1]);
        if (!filler || filler->desc.Stump == 0 || filler->desc.Stump == CM3StumpItem::kTopLeft) {
            if (why) *why = "has a stump without its stump cells to the right, below-right and below";
            return false;
        }
    }
    if (cell.desc.NeededItem < 1 || cell.desc.NeededItem > board.Level().file.paletteCount) {
        if (why) *why = "has a stump whose NeededItem " + std::to_string(cell.desc.NeededItem) + " is no colour of the palette";
        return false;
    }
    return true;
}

}  // namespace

CM3StumpItem::CM3StumpItem(CM3& board) : CM3Item(board, M3Kind_Stump) {}

CM3StumpItem::~CM3StumpItem() = default;

bool CM3StumpItem::WaitsFor(int colour) const {
    // neededItem is the colour plus 1, so colour 2 matches neededItem 3. Testing sent instead of
    // count prevents extra flights: with 5 needed, 5 sent and 3 landed, count is still 2 but no
    // more are taken.
    return mode == kTopLeft && neededItem == colour + 1 && open && !dying && !onDyingList && sent < initialCount;
}

// Call this only after WaitsFor agreed, as nothing here checks the limit. sent rises now and count
// falls at the landing.
void CM3StumpItem::TakeFigure(double fromX, double fromY) {
    auto flight = std::make_unique<CSplinePathMover>();
    flight->StartWideArc(fromX, fromY, x + kWantedX, y + kWantedY);
    flights.push_back(std::move(flight));
    ++sent;
}

void CM3StumpItem::StepLock(double dt) {
    // Without a link the stump opens on its first update, with no sound and no fading lock.
    if (linkedColumn < 0 || linkedRow < 0) {
        open = true;
        lockFade = 0.0;
        return;
    }
    // The link holds while a stump item is in that cell. Once it has gone, the open flag lets the
    // sound play a single time and the lock fades over half a second.
    if (CM3Cell::GetItemKind(Board().GetCell(linkedColumn, linkedRow)) == M3Kind_Stump) return;
    if (!open) Board().Assets().Play("lock_unlocked");
    open = true;
    lockFade = std::max(0.0, lockFade - 2.0 * dt);
}

void CM3StumpItem::LandFlights(double dt) {
    CM3& board = Board();
    for (auto& flight : flights) {
        flight->UpdateBraking(dt);
        if (!flight->finished) continue;
        --count;
        // Several flights may land in one update; the dying test keeps the group from being marked
        // again.
        if (count < 1 && !dying && !onDyingList) {
            dying = true;
            // The three other cells go with it, as far as they are stump cells.
            for (const auto& f : kFillers) {
                CM3Cell* filler = board.GetCell(column + f[0], row + f[1]);
                if (CM3Cell::GetItemKind(filler) == M3Kind_Stump) filler->item->dying = true;
            }
        }
    }
    // Finished flights must go before the next update, or they would lower count again; erasing
    // inside the loop would break its iterators.
    std::erase_if(flights, [](const std::unique_ptr<CSplinePathMover>& f) { return f->finished; });
    if (!flights.empty()) board.ResetQuietTime();
}

void CM3StumpItem::Update(double dt) {
    StepLock(dt);
    // This stands before the mode test because the filler items must fade and finish too.
    if (onDyingList && destroyed) {
        deathFade -= 2.0 * dt;
        if (deathFade <= 0.0) {
            deathFade = 0.0;
            deathFinished = true;
        }
    }
    if (mode != kTopLeft) return;
    fadeIn.Step(dt);
    LandFlights(dt);
}

void CM3StumpItem::Destroy(std::unique_ptr<CM3Item> self) {
    QueueOnDyingList(std::move(self));
    if (mode == kTopLeft) Board().Assets().Play("stump_disappears");
    destroyed = true;
}

void CM3StumpItem::RenderStump(double a) const {
    const CM3& board = Board();
    const CM3Assets& assets = board.Assets();
    const CM3PaletteEntry* wanted = board.PaletteEntry(neededItem - 1);
    // Drawn back to front: the wanted figure lies between the bottom and the glass, and shows only
    // once the lock is open.
    Draw(assets.Picture("graph\\m3\\stump\\stump_bottom.png"), x, y, a);
    if (open && wanted) Draw(wanted->picture, x + kWantedX, y + kWantedY, a);
    Draw(assets.Picture("graph\\m3\\stump\\stump_glass.png"), x, y, a);
    Draw(assets.Picture("graph\\m3\\stump\\stump_top.png"), x, y, a);
    if (const CBitmapFont* font = assets.textFont) {
        const std::string text = std::to_string(std::max(0, count));
        const double w = font->GetTextWidth(text.c_str(), kCountScale), h = font->GetLineHeight(kCountScale);
        // The number is centred on its point and fades in as the lock fades out: at lockFade 0.25
        // the text has 75 percent and the lock 25.
        font->RenderAlpha(x + kCountX - w / 2, y + kCountY - h / 2, text.c_str(), (1.0 - lockFade) * a, kCountScale);
    }
    Draw(assets.Picture("graph\\m3\\FIG_spec_COIN_LOCK.png"), x + kLockX, y + kLockY, lockFade * a);
}

void CM3StumpItem::Render(int layer) {
    if (mode != kTopLeft || deathFinished) return;
    const double a = std::min(fadeIn.Alpha(Board()), deathFade);
    if (layer == (onDyingList ? kLayerDying : kLayerStump)) {
        RenderStump(a);
    } else if (layer == kLayerFlights) {
        const CM3PaletteEntry* wanted = Board().PaletteEntry(neededItem - 1);
        if (wanted)
            for (const auto& flight : flights) Draw(wanted->picture, flight->x, flight->y, a);
    }
}

namespace m3_stumps {

std::unique_ptr<CM3Item> MakeStump(CM3& board, CM3Cell& cell) {
    const CM3CellDesc& d = cell.desc;
    std::string why;
    if (d.Stump == CM3StumpItem::kTopLeft && !IsTopLeft(board, cell, &why)) {
        board.ReportCellFault(cell, why + "; it is left out");
        return nullptr;
    }
    if (d.Stump != CM3StumpItem::kTopLeft) {
        // A filler belongs to the top-left above, to the left or above-left of it.
        bool owned = false;
        // This reads descriptions, not items, so the build order of the four cells does not
        // matter. For cell (4, 3) it tries (3, 3), (3, 2) and (4, 2).
        for (const auto& f : kFillers)
            if (const CM3Cell* top = board.GetCell(cell.column - f[0], cell.row - f[1]))
                owned = owned || IsTopLeft(board, *top, nullptr);
        if (!owned) return nullptr;  // its top-left's box tells why
    }
    auto stump = std::make_unique<CM3StumpItem>(board);
    stump->PlaceIn(cell);
    stump->mode = d.Stump;
    if (d.Stump != CM3StumpItem::kTopLeft) return stump;
    stump->neededItem = d.NeededItem;
    stump->count = stump->initialCount = d.Count;
    const int lc = d.NeededCompleteStumpX, lr = d.NeededCompleteStumpY;
    if (lc >= 0 || lr >= 0) {
        const CM3Cell* linked = board.GetCell(lc, lr);
        // A stump linked to itself would wait for its own cell to empty and never open, so that
        // link is refused. The link stays at -1 and StepLock opens the stump.
        if (linked && linked != &cell && IsTopLeft(board, *linked, nullptr)) {
            stump->linkedColumn = lc;
            stump->linkedRow = lr;
        } else {
            board.ReportCellFault(cell, "links its stump to (" + std::to_string(lc) + ", " + std::to_string(lr) +
                                            "), where no stump is; it has no link");
        }
    }
    return stump;
}

CM3StumpItem* StumpWaitingFor(const CM3& board, int colour) {
    if (!M3BoardMayHoldKind(board, M3Kind_Stump)) return nullptr;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* cell = board.GetCell(c, r);
            if (CM3Cell::GetItemKind(cell) != M3Kind_Stump) continue;
            // The cast is unchecked: an item that answers the stump's kind must be a CM3StumpItem.
            auto* stump = static_cast<CM3StumpItem*>(cell->item.get());
            if (stump->WaitsFor(colour)) return stump;
        }
    return nullptr;
}

bool IsStumpWaitingForColour(const CM3& board, const CM3StandartItem& figure) {
    return StumpWaitingFor(board, figure.colour) != nullptr;
}

}  // namespace m3_stumps
