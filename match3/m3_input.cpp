// The board's mouse handlers and the selection.
#include <cmath>

#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/bonus_item.h"
#include "match3/m3.h"
#include "match3/m3_tutorial_bubbles.h"

namespace {

// Turns mouse presses, moves and releases into cell selections and swaps, with two ways to swap
// that share one selection state. Clicking a selected cell's swap partner arms the pair and the
// release swaps it; dragging far enough from the pressed cell swaps at once. Each handler first
// asks TakesInput, apart from the help screen's mouse moves and releases with nothing armed.
// Presses and armed releases then go through RevealBoard, and ScreenToCell maps the point to a
// cell.
constexpr double kDragDistanceSquared = 100.0;  // more than 10 pixels
constexpr int kThroughWallHintOffers = 2;

}  // namespace

// Has a side effect: a point outside the board's rectangle drops the whole selection and leaves
// the outputs untouched. A hole inside the board also returns false, but keeps the selection and
// fills in its column and row.
bool CM3::ScreenToCell(int* column, int* row, double x, double y) {
    const double right = grid_.originX + double(kBoardColumns) * grid_.cellWidth;
    const double bottom = grid_.originY + double(kBoardRows) * grid_.cellHeight;
    // The right and bottom edges are exclusive, and a zero cell size is turned away here, before
    // the divisions below. With origin 100 and width 50, x = 249 gives 2.98, so column 2.
    if (x < grid_.originX || y < grid_.originY || x >= right || y >= bottom || grid_.cellWidth <= 0 ||
        grid_.cellHeight <= 0) {
        selection_.selected = selection_.dragging = selection_.armed = false;
        return false;
    }
    *column = int((x - grid_.originX) / grid_.cellWidth);
    *row = int((y - grid_.originY) / grid_.cellHeight);
    return *column < kBoardColumns && *row < kBoardRows && CellExists(*column, *row);
}

bool CM3::IsInputAllowed() const {
    return !outcome_.ended && !turn_.reshuffleRunning && !turn_.reshuffleRequested && !turn_.busy;
}

bool CM3::TakesInput() const {
    if (screen_.help || screen_.menu || screen_.levelComplete || screen_.levelFailed || screen_.options ||
        screen_.skipOffer)
        return false;
    // Only a tutorial bubble in mode 0 blocks the board; under another mode the player can still
    // swap.
    if (screen_.tutorialHint && screen_.tutorialHint->Mode() == 0) return false;
    // While the figures fly off nothing may be swapped.
    return level_.loaded && !screen_.leaving && IsInputAllowed() && screen_.levelStartState == 0;
}

bool CM3::MayOfferThroughWallHint() const {
    const CProfileManager* profile = g_profileManager;
    return profile && !profile->IsHintShown(m3_bubbles::kThroughWallFlag) && !profile->AreHintsOff() &&
           selection_.throughWallHintsShown < kThroughWallHintOffers;
}

// True only when the board was already fully shown, so the press that starts the reveal is
// swallowed, as are those made while state 3 lasts.
bool CM3::RevealBoard() {
    if (screen_.dimState == 1 || screen_.dimState == 2) {
        screen_.dimState = 3;
        if (screen_.hud) screen_.hud->StartShiftIn(-1.0);
    }
    return screen_.dimState == 0;
}

void CM3::OnMouseDown(double x, double y) {
    if (!TakesInput()) return;
    // A click on a hidden board only brings it back.
    if (!RevealBoard()) return;
    int c = 0, r = 0;
    if (!ScreenToCell(&c, &r, x, y)) return;
    if (selection_.selected) {
        // Raised before CanSwap is asked, so the flag already stands while the swap is judged.
        if (MayOfferThroughWallHint()) selection_.throughWallHintArmed = true;
        if (CanSwap(c, r, selection_.column, selection_.row)) {
            // The swap is made on release; the selection stays on the first cell.
            selection_.armed = true;
            selection_.armedColumn = c;
            selection_.armedRow = r;
            // Returns with the selection still on, which the release needs in order to make the
            // armed swap.
            if (!IsCellSelectable(c, r)) {
                m3_bonuses::OnBonusClicked(*this, c, r);
                return;
            }
            selection_.selected = selection_.dragging = true;
        } else if (c == selection_.column && r == selection_.row) {
            selection_.selected = selection_.dragging = selection_.armed = false;
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        } else if (!IsCellSelectable(c, r)) {
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        } else {
            // No swap is possible, so the selection moves to the pressed cell instead.
            selection_.column = c;
            selection_.row = r;
            selection_.dragging = true;
        }
    } else {
        if (!IsCellSelectable(c, r)) {
            m3_bonuses::OnBonusClicked(*this, c, r);
            return;
        }
        selection_.column = c;
        selection_.row = r;
        selection_.selected = selection_.dragging = true;
    }
    // The drag starts from the pressed cell even when the selection stays on the earlier one, as
    // it does for an armed pair.
    selection_.dragStartX = x;
    selection_.dragStartY = y;
    selection_.dragColumn = c;
    selection_.dragRow = r;
    m3_bonuses::OnBonusClicked(*this, c, r);  // two clicks on a bonus fire it
}

void CM3::OnMouseMove(double x, double y) {
    if (screen_.help) {
        screen_.help->OnMouseMove(x, y);
        return;
    }
    if (!TakesInput()) return;
    // The hover cell; the point's column and row are -1 left of or above the board.
    int c = -1, r = -1;
    // The origin test matters because int() cuts towards zero: half a cell left of the board,
    // -0.5, would otherwise become column 0.
    if (x >= grid_.originX && y >= grid_.originY && grid_.cellWidth > 0 && grid_.cellHeight > 0) {
        c = int((x - grid_.originX) / grid_.cellWidth);
        r = int((y - grid_.originY) / grid_.cellHeight);
    }
    const bool there = CellExists(c, r);
    bool changed = false;
    if (!there && selection_.hoverColumn != -1) {
        selection_.hoverColumn = selection_.hoverRow = -1;
        changed = true;
    } else if (there && (c != selection_.hoverColumn || r != selection_.hoverRow)) {
        selection_.hoverColumn = c;
        selection_.hoverRow = r;
        changed = true;
    }
    if (changed)
        for (CM3Cell* cell : Cells())
            cell->SetHoverHighlight(cell->column == selection_.hoverColumn && cell->row == selection_.hoverRow);

    if (!selection_.selected || !selection_.dragging) return;
    const double dx = x - selection_.dragStartX, dy = y - selection_.dragStartY;
    // Moving (10, 0) gives exactly 100 and is no drag yet; (8, 7) gives 113 and is one.
    if (dx * dx + dy * dy <= kDragDistanceSquared) return;
    int tc = selection_.dragColumn, tr = selection_.dragRow;
    // The longer axis picks one neighbour, however far the mouse went, and a tie counts as
    // horizontal. At the board's edge the target stays on the drag's own cell.
    if (std::abs(dx) >= std::abs(dy)) {
        if (selection_.dragStartX > x) {
            if (tc > 0) --tc;
        } else if (tc < kBoardColumns - 1) {
            ++tc;
        }
    } else if (selection_.dragStartY > y) {
        if (tr > 0) --tr;
    } else if (tr < kBoardRows - 1) {
        ++tr;
    }
    // The same offer rule as a press.
    if (MayOfferThroughWallHint()) selection_.throughWallHintArmed = true;
    if (CanSwap(tc, tr, selection_.dragColumn, selection_.dragRow)) {
        DoSwap(tc, tr, selection_.dragColumn, selection_.dragRow);
        // Clearing armed as well keeps the release from making a second swap. A refused swap
        // leaves the drag running, so the next move tries again.
        selection_.selected = selection_.dragging = selection_.armed = false;
    }
}

void CM3::OnMouseUp(double x, double y) {
    if (selection_.armed) {
        if (!TakesInput()) return;
        if (!RevealBoard()) return;
        int c = 0, r = 0;
        // ScreenToCell must run before selected is read, since a release outside the board clears
        // it and so cancels the swap. The swap uses the stored pair, not the cell under the
        // release.
        if (ScreenToCell(&c, &r, x, y) && selection_.selected) {
            // The board may have changed since the press (a fall ended, ice formed).
            if (CanSwap(selection_.armedColumn, selection_.armedRow, selection_.column, selection_.row))
                DoSwap(selection_.armedColumn, selection_.armedRow, selection_.column, selection_.row);
            selection_.selected = selection_.dragging = selection_.armed = false;
        }
        // Reached with armed still set after a release over a hole: the pending swap is dropped,
        // the selection stays.
        selection_.armed = false;
    }
    // Only the drag ends here; selected survives a plain click, so the next press can choose the
    // partner.
    selection_.dragging = false;
}
