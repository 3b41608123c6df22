// The board's mouse handlers and the selection.
#include <cmath>

#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/m3.h"
#include "match3/m3_item_passes.h"

namespace {

constexpr double kDragDistanceSquared = 100.0;  // more than 10 pixels
constexpr int kThroughWallHintFlag = 8;
constexpr int kThroughWallHintOffers = 2;

}  // namespace

bool CM3::ScreenToCell(int* column, int* row, double x, double y) {
    const double right = grid_.originX + double(kBoardColumns) * grid_.cellWidth;
    const double bottom = grid_.originY + double(kBoardRows) * grid_.cellHeight;
    if (x < grid_.originX || y < grid_.originY || x >= right || y >= bottom || grid_.cellWidth <= 0 || grid_.cellHeight <= 0) {
        selected = dragging = armed = false;
        return false;
    }
    *column = int((x - grid_.originX) / grid_.cellWidth);
    *row = int((y - grid_.originY) / grid_.cellHeight);
    return *column < kBoardColumns && *row < kBoardRows && CellExists(*column, *row);
}

bool CM3::IsInputAllowed() const { return !ended && !reshuffleRunning && !reshuffleRequested && !busy; }

bool CM3::TakesInput() const {
    if (help || menu || levelComplete || levelFailed || options || skipOffer) return false;
    if (tutorialHint && tutorialHint->Mode() == 0) return false;
    // While the figures fly off nothing may be swapped.
    return levelLoaded && !leaving && IsInputAllowed() && levelStartState == 0;
}

bool CM3::MayOfferThroughWallHint() const {
    const CProfileManager* profile = g_profileManager;
    return profile && !profile->IsHintShown(kThroughWallHintFlag) && !profile->AreHintsOff() &&
           throughWallHintsShown < kThroughWallHintOffers;
}

bool CM3::RevealBoard() {
    if (dimState == 1 || dimState == 2) {
        dimState = 3;
        if (hud) hud->StartShiftIn(-1.0);
    }
    return dimState == 0;
}

void CM3::OnMouseDown(double x, double y) {
    if (!TakesInput()) return;
    // A click on a hidden board only brings it back.
    if (!RevealBoard()) return;
    int c = 0, r = 0;
    if (!ScreenToCell(&c, &r, x, y)) return;
    if (selected) {
        if (MayOfferThroughWallHint()) throughWallHintArmed = true;
        if (CanSwap(c, r, selectedColumn, selectedRow)) {
            // The swap is made on release; the selection stays on the first cell.
            armed = true;
            armedColumn = c;
            armedRow = r;
            if (!IsCellSelectable(c, r)) {
                m3_bonuses::OnBonusClicked(*this, c, r);
                return;
            }
            selected = dragging = true;
        } else if (c == selectedColumn && r == selectedRow) {
            selected = dragging = armed = false;
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        } else if (!IsCellSelectable(c, r)) {
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        } else {
            selectedColumn = c;
            selectedRow = r;
            dragging = true;
        }
    } else {
        if (!IsCellSelectable(c, r)) {
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        }
        selectedColumn = c;
        selectedRow = r;
        selected = dragging = true;
    }
    dragStartX = x;
    dragStartY = y;
    dragColumn = c;
    dragRow = r;
    m3_bonuses::OnBonusClicked(*this, c, r);  // two clicks on a bonus fire it
}

void CM3::OnMouseMove(double x, double y) {
    if (help) {
        help->OnMouseMove(x, y);
        return;
    }
    if (!TakesInput()) return;
    // The hover cell; the point's column and row are -1 left of or above the board.
    int c = -1, r = -1;
    if (x >= grid_.originX && y >= grid_.originY && grid_.cellWidth > 0 && grid_.cellHeight > 0) {
        c = int((x - grid_.originX) / grid_.cellWidth);
        r = int((y - grid_.originY) / grid_.cellHeight);
    }
    const bool there = CellExists(c, r);
    bool changed = false;
    if (!there && hoverColumn != -1) {
        hoverColumn = hoverRow = -1;
        changed = true;
    } else if (there && (c != hoverColumn || r != hoverRow)) {
        hoverColumn = c;
        hoverRow = r;
        changed = true;
    }
    if (changed)
        for (CM3Cell* cell : Cells()) cell->SetHoverHighlight(cell->column == hoverColumn && cell->row == hoverRow);

    if (!selected || !dragging) return;
    const double dx = x - dragStartX, dy = y - dragStartY;
    if (dx * dx + dy * dy <= kDragDistanceSquared) return;
    int tc = dragColumn, tr = dragRow;
    if (std::abs(dx) >= std::abs(dy)) {
        if (dragStartX > x) {
            if (tc > 0) --tc;
        } else if (tc < kBoardColumns - 1) {
            ++tc;
        }
    } else if (dragStartY > y) {
        if (tr > 0) --tr;
    } else if (tr < kBoardRows - 1) {
        ++tr;
    }
    // The same offer rule as a press.
    if (MayOfferThroughWallHint()) throughWallHintArmed = true;
    if (CanSwap(tc, tr, dragColumn, dragRow)) {
        DoSwap(tc, tr, dragColumn, dragRow);
        selected = dragging = armed = false;
    }
}

void CM3::OnMouseUp(double x, double y) {
    if (armed) {
        if (!TakesInput()) return;
        if (!RevealBoard()) return;
        int c = 0, r = 0;
        if (ScreenToCell(&c, &r, x, y) && selected) {
            // The board may have changed since the press (a fall ended, ice formed).
            if (CanSwap(armedColumn, armedRow, selectedColumn, selectedRow))
                DoSwap(armedColumn, armedRow, selectedColumn, selectedRow);
            selected = dragging = armed = false;
        }
        armed = false;
    }
    dragging = false;
}
