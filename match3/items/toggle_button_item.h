// CM3ToggleButtonItem: the toggle button (kind 14), a fixed item that blocks and
// unblocks other cells. Its group (1..3) gives its colour; its ToggleParam text lists
// the cells it blocks at the start and the cells it leaves open:
//
//     ToggleParam="Blocked=&lt;x=13-14 y=5 x=7 y=1> Unblocked=&lt;x=15 y=5> OneTime"
//
// A match beside the button presses it; each press flips every listed cell, so the
// two lists trade places. A one-time button works once and then blocks its own cell;
// an invisible one only sets up the blocking at the start and then goes with its cell.
//
// Rules:
// - A cell remembers the buttons that control it by their cells' positions, in up to
//   ten slots, each with its taken mark: a button at (0, 0) keeps its slot, and the
//   position outlives an invisible button.
// - A list without its closing ">" gets a line in the level file's box and stays
//   empty; a cell a list names that does not exist is never touched.
// - A group outside 1..3 gets a line in the box; the button works and draws nothing.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3;
class CM3Cell;

class CM3ToggleButtonItem : public CM3Item {
public:
    explicit CM3ToggleButtonItem(CM3& board);
    ~CM3ToggleButtonItem() override;

    // Stores the group and reads the lists and options of the text. Problems go to
    // the level file's box, naming the button's cell (it must stand in its cell).
    void ParseParams(int buttonGroup, const std::string& text);
    // Registers the button on the cells it controls and blocks its blocked cells;
    // once, after every item of the level exists. An invisible button's cell is then
    // for the caller to remove.
    void LinkCells();
    // One press: every listed cell flips; nothing once used or for an invisible one.
    void Toggle();

    // Fading in, a pending press, the hover pulse of its cells, the used fade.
    // Nothing for an invisible button.
    void Update(double dt) override;
    // Layer 4 the activation tiles beside it, layer 24 the button at rest, layer 27
    // from the dying list.
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int group = 0;
    std::vector<CM3CellPos> blockedCells;
    std::vector<CM3CellPos> unblockedCells;
    CM3FadeIn fadeIn{.from = 0.5, .span = 0.5};
    bool pressed = false;
    bool invisible = false;
    bool oneTime = false;
    bool used = false;
    double usedFade = 0.0;
    // The mouse rests on its cell (set by the cell's frame step), the phase of the
    // pulse it gives its cells, and the one clear of their highlight once it ends.
    bool hover = false;
    double hoverPhase = 0.0;
    bool clearHighlightOnce = false;

private:
    // Reads one list's entries into out.
    void ReadList(const std::string& list, bool blockedList, std::vector<CM3CellPos>* out) const;
    void RenderActivationTiles(double a) const;
};

namespace m3_toggles {
// The toggle button of a cell's ToggleButton group and ToggleParam text.
std::unique_ptr<CM3Item> MakeToggleButton(CM3& board, CM3Cell& cell);
// The match pass: a button beside a matched cell is pressed (it toggles in its next
// update), unless a wall, its own cell's or the neighbour's state, or a stone, coin,
// leaf or box in the neighbour keeps it; ignoreLocks looks past its own cell's state.
void PressToggleButtonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool ignoreLocks);
// Every toggle button links the cells it controls (after the level's items); the
// cells of the invisible ones are removed afterwards.
void LinkCells(CM3& board);
// A toggle button that has been used hides its cell's blocker.
bool IsUsedToggleButton(const CM3Item* item);
// What a hint about the toggle button in (column, row) lights: the cells beside it,
// right, below, above and left, where a match presses it (open, no wall between),
// then its own cell. Nothing when no button stands there (an invisible one's place).
void HintCells(const CM3& board, int column, int row, std::vector<CM3CellPos>* cells);
// The toggle button in a cell, or null.
CM3ToggleButtonItem* ToggleButtonIn(const CM3Cell* cell);
// The cell's part of the hover: once the mouse has rested on a button's cell for the
// delay, the button's hover starts; when it leaves, the hover ends.
void StepHover(CM3Cell& cell, double dt);
}  // namespace m3_toggles
