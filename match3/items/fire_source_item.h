// Fire: a state of the board's cells that the torches set going and the matches
// carry. A burning cell burns for a number of moves (its burn length); the cell's
// own frame step lights a cell whose ignition delay runs out and puts it out again.
//
// Rules:
// - A torch (CM3FireSourceItem, kind 12) is lit (FireSource 1) or waits (2) until a
//   burning neighbour, or a lit torch beside it, lights it 0.3 s later.
// - The fire pass carries fire from the burning cells and the lit torches along the
//   matched cells, one cell further every 0.2 s; it does not enter a DisableFire
//   cell, and neither enters nor leaves a cell that still shows a goal tile. Fire
//   next to a frozen coin melts it, matched or not.
// - On a board's first frame the torches go, unless snow or a frozen coin is on the
//   board: then they stay and the fire spreads until the last of those is gone. A
//   torch whose cell has DeleteCell leaves a hole; the board removes that cell once
//   the frame's cell updates are over, and nothing falls into it meanwhile.
// - Once a fire that reached more than 15 cells from its torch has died out, every
//   torch's fires last two moves longer.
// The torch owns its fire particles. Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3Cell;
class CParticleSystem;

class CM3FireSourceItem final : public CM3Item {
public:
    static constexpr int kLit = 1, kWaiting = 2;
    // Burn length 3; resets the board's largest fire distance.
    explicit CM3FireSourceItem(CM3& board);
    ~CM3FireSourceItem() override;

    void Update(double dt) override;
    // Layer 12 in its cell, layer 27 from the dying list.
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int state = kLit;
    int burnLength = 3;  // the moves a fire this torch starts lasts
    CM3FadeIn fadeIn;
    std::unique_ptr<CParticleSystem> fireParticles;
    double igniteTimer = 0.0;  // seconds until a waiting torch lights
    bool deleteCell = false;   // its cell is removed once the torch has gone
};

namespace m3_fire {
// The torch of a cell's FireSource (1 lit, 2 waiting; any other value gets an error
// box naming the cell and a lit torch), with the cell's DeleteCell.
std::unique_ptr<CM3Item> MakeFireSource(CM3& board, CM3Cell& cell);
// The fire pass; limit (a match of the player's swap) keeps a large early fire from
// burning long near its torches.
void SpreadFire(CM3& board, const CM3MatchMask& mask, bool limit);
// Every move: each burning cell has one move less to burn (in the level's first 180 s).
void CountDownBurningCells(CM3& board);
// The torches go: each is marked dying. True once done.
bool ArmFireSources(CM3& board);
// The item is a lit torch.
bool IsLitTorch(const CM3Item* item);
// The torch of an item, or null.
CM3FireSourceItem* AsTorch(CM3Item* item);
}  // namespace m3_fire
