// CM3BoxItem: the box (kind 6), a blocker that falls straight down and breaks when a
// match is made beside it, or a hit reaches it. A box may carry a shield on one side
// (its level): a match on that side only shakes the shield.
//
// Ownership: the box owns its break particles.
// Main thread only.
#pragma once

#include <memory>

#include "match3/items/blocker_pass.h"
#include "match3/items/m3_item.h"

class CParticleSystem;

class CM3BoxItem : public CM3Item {
public:
    // Level 0 no shield, 1 right, 2 top, 3 left, 4 bottom; 5 no shield and a random
    // look; any other level above 4 no shield. Tells the board it has boxes.
    CM3BoxItem(CM3& board, int level);
    ~CM3BoxItem() override;

    void Update(double dt) override;
    // Layer 22 while it rests in a cell, layer 27 from the dying list.
    void Render(int layer) override;
    // To the dying list, with its sound, its pieces and its break particles.
    void Destroy(std::unique_ptr<CM3Item> self) override;

    // A match on that side only shakes the shield (and sets its shake).
    bool ShieldTakes(EM3Side side);

    int look = 0;  // 0..2
    double tilt = 0.0;
    int level = 0;  // 0..4
    double shakeX = 0.0, shakeY = 0.0;
    std::unique_ptr<CParticleSystem> breakParticles;
    CM3FadeIn fadeIn;
};

namespace m3_boxes {
// The box of a cell's Box; a negative value gets an error box and a plain box.
std::unique_ptr<CM3Item> MakeBox(CM3& board, CM3Cell& cell);
// A match beside a box breaks it, unless it is on the shielded side.
void HitBoxesNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// The pieces a broken box leaves, from the board's pictures.
CM3ShardPieces BoxPieces(const CM3Assets& assets);
}  // namespace m3_boxes
