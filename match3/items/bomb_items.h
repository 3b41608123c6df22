// Bombs and bomb buttons: two item kinds that work in colour groups.
//
// - A bomb (kind 2, CM3BombBombButtonItem) sits fixed in its cell until a button of
//   its group is pressed; a spark then flies to it and it explodes in a small cross.
//   The bomb's "Uorder" text orders the bombs of a group ("U=2 T=0.5": second, half a
//   second after the one before it has gone).
// - A bomb button item (kind 3, CM3BombButtonItem) is pressed by a match beside it, a
//   hit or a cannon ball; it sends the sparks, all at once or one after another, and
//   goes once no bomb of its group is left.
// - A cell-level bomb button (the cell's BombButton attribute, kept and drawn by the
//   board) is pressed when a match, a blast or an explosion covers its cell: groups 1
//   and 2 press every button of their group and set off its bombs at once; group 3
//   is the ice bomb, which freezes the cross around it.
//
// Groups 1 (orange) and 2 (blue) have pictures and effects of their own; a bomb or
// button of any other group draws with the grey look and has no effects. Neither kind
// falls or swaps. An item is owned by its cell until its Destroy hands it to the
// board's dying list. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_cell.h"
#include "match3/m3_types.h"

class CM3;
class CM3Cell;
class CParticleSystem;

class CM3BombBombButtonItem : public CM3Item {
public:
    // The order of a bomb whose text gives none.
    static constexpr int kUnordered = 100000;

    CM3BombBombButtonItem(CM3& board, int group);
    ~CM3BombBombButtonItem() override;

    // Reads the order U and the delay T of an order text: the number after the first
    // "U=" (as strtol reads it, sign and leading blanks taken; none read gives 0) and,
    // when "T=" follows it, the number after that (as strtod). No "U=": nothing
    // changes; a "T=" before the "U=" is not seen.
    void ParseOrder(std::string text);
    // Sends a spark from the source cell to this bomb; nothing when the source is the
    // bomb's own cell, when a spark is already on its way to it or when it is going.
    // first plays the start sound at full volume.
    void GoOff(int sourceColumn, int sourceRow, bool first);

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int group = 0;
    int order = kUnordered;
    double delay = 0.0;  // seconds still to wait once its turn has come
    CM3FadeIn fadeIn;
    int flashState = 0;  // 0 idle, 1 waiting, 2 rising, 3 falling
    double flashTime = 0.0;
    double flash = 0.0;
    double angle = 0.0;  // a random quarter turn
    double fade = 1.0;   // falls to 0 on the dying list
    bool sparkSent = false;
    std::unique_ptr<CParticleSystem> particles;
};

// Bomb a comes before bomb b in its group.
bool CompareBombOrder(const CM3BombBombButtonItem* a, const CM3BombBombButtonItem* b);

class CM3BombButtonItem : public CM3Item {
public:
    // A bomb of the ordered group still to set off, by its cell.
    struct ScheduleEntry {
        int column = 0, row = 0;
    };

    explicit CM3BombButtonItem(CM3& board);
    ~CM3BombButtonItem() override;

    // Sets the group and starts its activator and idle effects.
    void SetGroup(int group);
    // Presses the button: its pressed effects start, and every bomb of its group is
    // set off, at once or, when any of them has an order, one after another.
    void Press();

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    CM3FadeIn fadeIn;
    int group = 0;
    bool pressed = false;
    double fade = 1.0;
    double clock = 0.0;  // seconds since it was made (the pulse of the cells beside it)
    std::array<std::unique_ptr<CParticleSystem>, 2> idle;
    std::array<std::unique_ptr<CParticleSystem>, 2> pressedEffects;
    std::unique_ptr<CParticleSystem> activator;
    // The ordered group's bombs in their order: each waits until the one before it
    // has left its cell, then counts down its delay; its spark starts from there.
    std::vector<ScheduleEntry> schedule;
    bool firstFlightDone = false;

private:
    void StepSchedule(double dt);
};

namespace m3_bombs {
// The makers of the level start: a bomb of the BombBombButton group with its Uorder,
// a button item of the BombButtonItem group. A group outside 1..3 gets a line in the
// level file's box; the item is made all the same and draws with the grey look.
std::unique_ptr<CM3Item> MakeBombBombButton(CM3& board, CM3Cell& cell);
std::unique_ptr<CM3Item> MakeBombButtonItem(CM3& board, CM3Cell& cell);
// The cell-level bomb button of the BombButton attribute, with its activator.
void MakeCellBombButton(CM3& board, CM3Cell& cell);
// The match pass: each button item beside a masked cell is pressed, once for each
// such neighbour (not through a wall, not for a stone, coin, box or leaf).
void PressBombButtonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// Presses the cell's own bomb button (a match or a hit on it), if it has one.
void PressBombButton(CM3Cell& cell);
// A spark has reached the bomb in that cell: the bomb's cross is hit and the passes
// of the explosion run on it.
void ExplodeBomb(CM3& board, int column, int row, int group);

// The bomb group of a cell for the board's flashing: its cell-level button's when
// below 3, else its button item's; 0 for none. (Asked of every cell every frame.)
inline int FlashGroupOf(const CM3Cell& cell) {
    if (cell.bombButton && cell.bombButtonGroup < 3) return cell.bombButtonGroup;
    if (CM3Cell::GetItemKind(&cell) == M3Kind_BombButton) return static_cast<const CM3BombButtonItem&>(*cell.item).group;
    return 0;
}
// The board has chosen a group to flash: every bomb of that group waits a moment,
// then flashes.
void FlashGroup(CM3& board, int group);
// The bomb in a cell, or null.
CM3BombBombButtonItem* BombIn(const CM3Cell* cell);
}  // namespace m3_bombs
