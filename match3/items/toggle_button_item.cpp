/*
 * Runs a button that blocks and unblocks lists of cells. Building one places it and then parses
 * its text into two cell lists; LinkCells, run when the buttons stand on the board, marks those
 * cells and records the button on them. During play the match pass only sets pressed, and the next
 * Update carries out Toggle, which flips both lists. Hovering works the same way: StepHover
 * watches the cell's clock and sets flags, and Update turns them into a highlight value written to
 * the listed cells.
 */
#include "match3/items/toggle_button_item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "framework/load_problems.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/cell_range_text.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"
#include "services/sound_sample.h"

namespace {

constexpr int kLayerTiles = 4;
constexpr int kLayerResting = 24;
constexpr int kLayerDying = 27;
constexpr int kFirstGroup = 1, kLastGroup = 3;
constexpr double kHoverSpeed = 6.0;

bool HasPictures(int group) { return group >= kFirstGroup && group <= kLastGroup; }

const CTextureRegion* GroupPicture(const CM3& board, const char* format, int group) {
    char name[64];
    std::snprintf(name, sizeof name, format, group);
    return board.Assets().Picture(name);
}

// The list text of a keyword ("Blocked", "Unblocked"): from two characters after the
// word ("=<") to the next ">". False, with the place of that ">", when there is one.
bool FindList(const std::string& work, const char* word, std::string* list, size_t* close) {
    const size_t at = work.find(word);
    if (at == std::string::npos) return false;
    // With "Blocked" found at 0, its 7 characters and the 2 after it put the start at 9; a closing
    // mark at 16 then gives a list of 7 characters.
    const size_t start = at + std::char_traits<char>::length(word) + 2;
    *close = start <= work.size() ? work.find('>', start) : std::string::npos;
    if (*close == std::string::npos) return false;
    *list = work.substr(start, *close - start);
    return true;
}

void Register(CM3Cell& cell, int column, int row) {
    for (CM3ToggleSlot& slot : cell.toggleButtons)
        if (!slot.taken) {
            slot = {true, column, row};
            return;
        }
}

}  // namespace

CM3ToggleButtonItem::CM3ToggleButtonItem(CM3& board) : CM3Item(board, M3Kind_ToggleButton) {}

CM3ToggleButtonItem::~CM3ToggleButtonItem() = default;

void CM3ToggleButtonItem::ReadList(const std::string& list, bool blockedList, std::vector<CM3CellPos>* out) const {
    CM3CellRangeText range;
    for (size_t pos = 0; M3ReadCellRange(list, pos, &range); pos = range.end) {
        // A number outside the board ends the list.
        if (!range.InsideBoard()) return;
        // An entry such as x=13-14 y=5 yields (13, 5) and (14, 5). The casts to int come after the
        // board test, so the numbers are small by then.
        for (int x = int(range.firstColumn); x <= int(range.lastColumn); ++x)
            for (int y = int(range.firstRow); y <= int(range.lastRow); ++y) {
                // A blocked entry is kept even if its cell is absent, as LinkCells and Toggle skip
                // null cells; an absent unblocked cell is reported and dropped.
                if (blockedList || Board().CellExists(x, y)) {
                    out->push_back({x, y});
                    continue;
                }
                ReportLoadProblem("Not valid cell for QR", "x=" + std::to_string(x) + " y=" + std::to_string(y));
            }
    }
}

void CM3ToggleButtonItem::ParseParams(int buttonGroup, const std::string& text) {
    group = buttonGroup;
    const CM3Cell* own = Board().GetCell(column, row);
    auto fault = [&](const std::string& what) {
        if (own) Board().ReportCellFault(*own, what);
    };
    if (!HasPictures(group))
        fault("has ToggleButton=" + std::to_string(group) + ", which is no toggle group (1 to 3); it draws nothing");
    std::string work = text;
    std::string blocked, unblocked;
    size_t close = 0;
    // The search is case-sensitive, so the "blocked" inside "Unblocked" does not match here.
    if (work.find("Blocked") != std::string::npos) {
        if (FindList(work, "Blocked", &blocked, &close))
            work[close] = ' ';
        else
            fault("has a ToggleParam whose Blocked list has no closing \">\"; it blocks nothing");
    }
    if (work.find("Unblocked") != std::string::npos) {
        if (FindList(work, "Unblocked", &unblocked, &close))
            work.resize(close);
        else
            fault("has a ToggleParam whose Unblocked list has no closing \">\"; it opens nothing");
    }
    // work was cut at the end of the Unblocked list, so this word counts only ahead of that point;
    // OneTime is looked up in the uncut text and may stand anywhere.
    invisible = work.find("Invisible") != std::string::npos;
    oneTime = text.find("OneTime") != std::string::npos;
    ReadList(blocked, true, &blockedCells);
    ReadList(unblocked, false, &unblockedCells);
}

void CM3ToggleButtonItem::LinkCells() {
    CM3& board = Board();
    for (const CM3CellPos& p : blockedCells)
        if (CM3Cell* cell = board.GetCell(p.column, p.row)) {
            cell->blocked = true;
            cell->blockingGroup = group;
            Register(*cell, column, row);
        }
    for (const CM3CellPos& p : unblockedCells)
        if (CM3Cell* cell = board.GetCell(p.column, p.row)) {
            // blocked stays as it is here; the cell only learns its group and its button. If
            // several buttons list one cell, the last one linked sets the group.
            cell->blockingGroup = group;
            Register(*cell, column, row);
        }
}

void CM3ToggleButtonItem::Toggle() {
    if (used || invisible) return;
    CM3& board = Board();
    for (const auto* list : {&blockedCells, &unblockedCells})
        for (const CM3CellPos& p : *list)
            if (CM3Cell* cell = board.GetCell(p.column, p.row)) {
                // The flip works from the cell's current state, not from the list it is in, so
                // several buttons can share a cell, and a cell listed twice ends as it began.
                cell->blocked = !cell->blocked;
                cell->blockingGroup = group;
                cell->pulseState = 1;
                cell->pulseValue = 0.0;
            }
    CSoundSample* sound = board.Assets().Sound("QR_activated");
    if (!CSoundSample::IsPlaying(sound)) CSoundSample::Play(sound, 0, 1.0);
    if (oneTime) {
        used = true;
        if (CM3Cell* own = board.GetCell(column, row)) {
            // The used button takes slot 0 of its own cell, replacing whatever stood there, and
            // blocks the cell; the test at the top keeps this button from flipping anything again.
            own->toggleButtons[0] = {true, column, row};
            own->blocked = true;
            own->blockingGroup = group;
        }
    }
    TakeFreshIdentity(keepIdentityOnRelease);
}

void CM3ToggleButtonItem::Update(double dt) {
    // There is no death animation, so the button finishes at its first update on the dying list.
    // This comes before the invisible test so that it holds for those buttons too.
    if (onDyingList) deathFinished = true;
    if (invisible) return;
    fadeIn.Step(dt);
    if (pressed) {
        // Several matches in one pass set the same flag, so the button toggles once; two flips
        // would cancel out.
        pressed = false;
        Toggle();
    }
    double w = 0.0;
    if (hover) {
        hoverPhase += kHoverSpeed * dt;
        // Maps the sine from -1..1 to 0..1; at 6 radians a second one pulse takes about 1.05
        // seconds.
        w = (std::sin(hoverPhase) + 1.0) / 2.0;
    } else {
        hoverPhase = 0.0;
    }
    // The cells are written only while hovering and once afterwards, with w at 0. Otherwise they
    // are left alone, since another button may be lighting the same cell.
    if (hover || clearHighlightOnce) {
        clearHighlightOnce = false;
        CM3& board = Board();
        for (const auto* list : {&blockedCells, &unblockedCells})
            for (const CM3CellPos& p : *list)
                if (CM3Cell* cell = board.GetCell(p.column, p.row)) cell->blockerHighlight = w;
    }
    if (used) usedFade = std::min(1.0, usedFade + 2.0 * dt);
}

void CM3ToggleButtonItem::RenderActivationTiles(double a) const {
    const CM3& board = Board();
    const CTextureRegion* tile = GroupPicture(board, "graph\\m3\\border\\toggle_activation_cell%d.png", group);
    const CM3Cell* own = board.GetCell(column, row);
    if (!tile || !own || used) return;
    double w = 0, h = 0;
    tile->GetSize(&w, &h);
    // Half of what the tile, drawn at half scale, exceeds the cell by: a picture 160 wide over a
    // cell 64 wide gives (80 - 64) / 2 = 8, so it starts 8 to the left.
    const double ox = (w / 2 - board.CellWidth()) / 2, oy = (h / 2 - board.CellHeight()) / 2;
    for (const CM3SideStep& s : kM3PassSides) {
        const CM3Cell* next = board.GetCell(column + s.dc, row + s.dr);
        // These tests are separate from those in PressToggleButtonsNextToMatch, so a change to
        // what lets a match press the button needs a look at both.
        if (!next || M3WallOn(*own, s.side) || next->cover || next->iced || next->creature.Present() ||
            next->blocked || CM3Cell::GetItemKind(next) == M3Kind_Stump)
            continue;
        tile->Render(next->x - ox, next->y - oy, a, 0.5, 0.0, false);
    }
}

void CM3ToggleButtonItem::Render(int layer) {
    if (invisible || !HasPictures(group)) return;
    const double a = fadeIn.Alpha(Board());
    if (layer == kLayerTiles) {
        RenderActivationTiles(a);
        return;
    }
    if (layer != kLayerResting && layer != kLayerDying) return;
    const CM3& board = Board();
    const CTextureRegion* picture = GroupPicture(board, "graph\\m3\\ToggleButton%d.png", group);
    if (usedFade > 0.0) {
        // At usedFade 0.25 the disabled picture has 25 percent and the normal one 75.
        M3DrawHalfSize(board, GroupPicture(board, "graph\\m3\\ToggleButton%ddisabled.png", group), x, y, usedFade * a);
        M3DrawHalfSize(board, picture, x, y, (1.0 - usedFade) * a);
    } else {
        M3DrawHalfSize(board, picture, x, y, a);
    }
}

void CM3ToggleButtonItem::Destroy(std::unique_ptr<CM3Item> self) { QueueOnDyingList(std::move(self)); }

namespace m3_toggles {

CM3ToggleButtonItem* ToggleButtonIn(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_ToggleButton ? dynamic_cast<CM3ToggleButtonItem*>(cell->item.get())
                                                              : nullptr;
}

std::unique_ptr<CM3Item> MakeToggleButton(CM3& board, CM3Cell& cell) {
    auto button = std::make_unique<CM3ToggleButtonItem>(board);
    // Placed before parsing because ParseParams finds the button's cell by column and row to name
    // it in faults.
    button->PlaceIn(cell);
    button->ParseParams(cell.desc.ToggleButton, cell.desc.ToggleParam);
    return button;
}

void PressToggleButtonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool ignoreLocks) {
    if (!M3BoardMayHoldKind(board, M3Kind_ToggleButton)) return;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.GetCell(c, r);
            CM3ToggleButtonItem* button = ToggleButtonIn(cell);
            if (!button || (!ignoreLocks && !M3CellTakesPart(*cell))) continue;
            for (const CM3SideStep& s : kM3PassSides) {
                const int nc = c + s.dc, nr = r + s.dr;
                // The range test must come before CellIndex, or the mask would be read at a
                // position off the board.
                if (nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows || !mask[size_t(CellIndex(nc, nr))])
                    continue;
                const CM3Cell* next = board.GetCell(nc, nr);
                if (!next || button->dying) continue;
                const int kind = CM3Cell::GetItemKind(next);
                if (kind == M3Kind_Stone || kind == M3Kind_Coin || kind == M3Kind_Leaf || kind == M3Kind_Box) continue;
                if (M3WallOn(*cell, s.side)) continue;
                // ignoreLocks does not reach the neighbour: its cell must take part in either
                // case.
                if (M3CellTakesPart(*next) && !button->invisible) button->pressed = true;
            }
        }
}

void LinkCells(CM3& board) {
    // The positions are collected and the cells removed after the scan, so that all buttons link
    // against the same board.
    std::vector<CM3CellPos> invisible;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c)
            if (CM3ToggleButtonItem* button = ToggleButtonIn(board.GetCell(c, r))) {
                button->LinkCells();
                if (button->invisible) invisible.push_back({c, r});
            }
    // An invisible button's cell becomes a hole, and the button goes with it.
    for (const CM3CellPos& p : invisible) board.RemoveCell(p.column, p.row);
}

void HintCells(const CM3& board, int column, int row, std::vector<CM3CellPos>* cells) {
    const CM3Cell* own = board.GetCell(column, row);
    if (!ToggleButtonIn(own)) return;
    // This order is the order of the appended cells, with the button's own cell last; entries
    // already in cells are kept.
    static constexpr CM3SideStep kHintSides[] = {
        {EM3Side::Right, 1, 0}, {EM3Side::Below, 0, 1}, {EM3Side::Above, 0, -1}, {EM3Side::Left, -1, 0}};
    for (const CM3SideStep& s : kHintSides) {
        const CM3Cell* next = board.GetCell(column + s.dc, row + s.dr);
        if (next && !next->blocked && !M3WallOn(*own, s.side)) cells->push_back({column + s.dc, row + s.dr});
    }
    cells->push_back({column, row});
}

bool IsUsedToggleButton(const CM3Item* item) {
    const auto* button = CM3Item::GetKind(item) == M3Kind_ToggleButton ? dynamic_cast<const CM3ToggleButtonItem*>(item)
                                                                        : nullptr;
    return button && button->used;
}

void StepHover(CM3Cell& cell, double dt) {
    CM3ToggleButtonItem* button = ToggleButtonIn(&cell);
    // At 0 this branch is no longer entered, so the hover starts once and not again until the
    // clock has been set anew.
    if (cell.hoverHighlight && cell.highlightClock > 0.0) {
        cell.highlightClock -= dt;
        if (cell.highlightClock <= 0.0) {
            cell.highlightClock = 0.0;
            if (button) {
                button->hover = true;
                // The sine is 1 at this phase, so the pulse begins near full strength.
                button->hoverPhase = std::numbers::pi / 2;
            }
        }
    } else if (!cell.hoverHighlight && button && button->hover) {
        button->hover = false;
        // Update answers this flag by writing a last 0 to the listed cells; without it they would
        // keep the highlight they had when the mouse left.
        button->clearHighlightOnce = true;
        button->hoverPhase = 0.0;
    }
}

}  // namespace m3_toggles
