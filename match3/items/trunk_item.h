// CM3TrunkItem: the trunk (kind 15), a chest two cells wide and two high holding
// things to put on the board: coins, keys, drops, torches, bonuses, figures, stones,
// bomb buttons, bombs, boxes and creatures, each bound for a cell. The level marks
// its four cells Trunk="1"; the top-left one's Param text lists the contents:
//
//     Param="Coin=1 x=3 y=4 Item=2 x=1-3 y=5-6 Box=0 x=7 y=1 Need=0 x=10 y=2"
//
// (a keyword, its one digit, then the columns and rows the content goes to, filled
// row by row; Key=, Drop=, Fire= and Bonus= read no digit, Need= names a trunk that
// must have gone first by its top-left cell.) The other three cells hold placeholder
// trunk items that only stand in their cells and go with it.
//
// A trunk waits while a plain coin is on the board or another trunk releases; then
// it wakes (glows, wobbles, lights the free figures around it), and a match beside
// it opens it: every content flies along a ribbon to its cell and is put there. When
// everything has arrived the trunk goes. Opening one trunk sends every other awake
// one back to waiting.
//
// Rules:
// - The trunk owns its contents with their ribbons, its beams and the item waiting
//   for one of its cells (a content bound for a trunk's cell waits there until the
//   trunk item leaves it; a later one replaces it and the earlier one is freed).
// - A delivery clears its cell: the item there gets its Destroy (a stump all of it);
//   the new item is made by its family's maker, so a family whose items are still to
//   come delivers nothing.
// - Each entry of the text moves the reading on, with or without its cells; an entry
//   whose digit is none, names nothing or lies outside the board gets a line in the
//   level file's box and is left out. A trunk top whose three other cells are no
//   trunk cells gets a line too; only trunk items die with it.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/m3_types.h"

class CBeamSystem;
class CM3;
class CM3Cell;
class CPSPolyTrailEffectFromTrunk;

// One thing a trunk releases.
struct CM3TrunkContent {
    CM3TrunkContent();
    ~CM3TrunkContent();
    CM3TrunkContent(CM3TrunkContent&&) noexcept;
    CM3TrunkContent& operator=(CM3TrunkContent&&) noexcept;

    int coin = 0, key = 0, drop = 0, fire = 0, bonus = 0, item = 0, stone = 0, button = 0, bomb = 0, box = 0;
    int creature = 0;
    int column = 0, row = 0;
    int state = 0;  // 0 not started, 1 flying, 2 delivered
    std::unique_ptr<CPSPolyTrailEffectFromTrunk> trail;
};

class CM3TrunkItem : public CM3Item {
public:
    // The content types of AddContent, in the order of the text's keywords.
    enum Type { Coin, Key, Drop, Fire, Need, Bonus, Item, Stone, Button, Bomb, Box, Zhuk, kTypes };
    enum State { kWaiting = 0, kAwake = 1, kReleasing = 2 };

    explicit CM3TrunkItem(CM3& board);
    ~CM3TrunkItem() override;

    // Reads the contents and the needed trunks of a Param text; problems go to the
    // level file's box, naming the trunk's cell (it must stand in its cell).
    void ParseParams(std::string text);
    // Appends one content of that type and value bound for that cell.
    void AddContent(int type, int value, int column, int row);
    // Opens an awake trunk: its contents fly out, every other trunk waits again.
    void StartReleaseTrail();
    // The item waiting for this trunk item's cell, taken out (null for none).
    std::unique_ptr<CM3Item> TakeWaitingItem();

    void Update(double dt) override;
    // Layer 37 the ribbons, layer 4 the tiles around an awake trunk, layer 14 the
    // trunk (27 from the dying list).
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    bool hasContents = false;
    std::vector<CM3TrunkContent> contents;
    std::vector<CM3CellPos> neededTrunks;
    int state = kWaiting;
    CM3FadeIn fadeIn;
    double lidAlpha = 1.0;
    double wobbleTimer = 0.0, scalePulse = 1.0, glowPulse = 0.0, pulsePhase = 0.0;
    double capShakeX = 0.0, capShakeY = 0.0, bodyShakeX = 0.0, bodyShakeY = 0.0;
    double beamGlow = 0.0, clock = 0.0, swingAngle = 0.0, swingPhase = 0.0;
    std::unique_ptr<CBeamSystem> beams;
    std::unique_ptr<CM3Item> waitingItem;

private:
    void Deliver(CM3TrunkContent& content);
    void StepLooks(double dt);
    void RenderTiles() const;
    void RenderBody(double a) const;
};

namespace m3_trunks {
// The trunk item of a Trunk cell: its contents from its Param text, or a placeholder.
std::unique_ptr<CM3Item> MakeTrunk(CM3& board, CM3Cell& cell);
// The trunk pass, on every frame: touched awake trunks open, waiting ones wake when
// no plain coin is left and none releases, and the board learns whether a trunk
// still keeps the coins blocked.
void OpenTrunksNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// The item a dying trunk item leaves in its cell; null for none.
std::unique_ptr<CM3Item> TakeWaitingItem(CM3Item& trunk);
// Some trunk with contents on the board is releasing them.
bool IsAnyTrunkReleasing(const CM3& board);
// The trunk item in a cell, or null.
CM3TrunkItem* TrunkIn(const CM3Cell* cell);
}  // namespace m3_trunks
