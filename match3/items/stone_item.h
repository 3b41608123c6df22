// CM3StoneItem: the stone (kind 7), a blocker that breaks at the third match beside
// it (a hit breaks it at once). Each of the first two matches chips it: its picture
// steps to the next damage and a few chips fly off. A type 1 ("wall") stone never
// falls and casts a shadow; a type 2 stone falls like any item.
//
// Ownership: the stone owns its break particles.
// Main thread only.
#pragma once

#include <memory>

#include "match3/items/blocker_pass.h"
#include "match3/items/m3_item.h"

class CParticleSystem;

class CM3StoneItem : public CM3Item {
public:
    static constexpr int kWallStone = 1;
    static constexpr int kPlainStone = 2;

    CM3StoneItem(CM3& board, int type);
    ~CM3StoneItem() override;

    void Update(double dt) override;
    // Layer 20 the wall stone's shadow, 21 the stone while it rests in a cell, 27 its
    // break particles from the dying list.
    void Render(int layer) override;
    // To the dying list, with its pieces, its break particles and (a wall stone) its
    // sound.
    void Destroy(std::unique_ptr<CM3Item> self) override;

    // A match beside it: one damage step (the third breaks it), its chips and sound.
    void TakeHit();
    // The stone's picture for a damage step.
    const CTextureRegion* PictureAt(int damageStep) const;

    int look = 0;  // 0..2
    int type = kPlainStone;
    int damage = 0;  // 0..2
    // 1.0 after a hit, falling at 10 a second; no hit counts until it has run out.
    double hitFlash = 0.0;
    CM3FadeIn fadeIn;
    std::unique_ptr<CParticleSystem> breakParticles;
};

namespace m3_stones {
// The stone of a cell's Stone (its type); a type other than 1 and 2 gets an error box
// and a plain stone.
std::unique_ptr<CM3Item> MakeStone(CM3& board, CM3Cell& cell);
// Each stone counts at most one match beside it in a pass.
void HitStonesNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// The stone type of a stone item (1, the wall stone, never falls); 0 for another, and
// for an item of another class that answers the stone's kind (a test's stand-in item).
inline int StoneType(const CM3Item* item) {
    if (CM3Item::GetKind(item) != M3Kind_Stone) return 0;
    const auto* stone = dynamic_cast<const CM3StoneItem*>(item);
    return stone ? stone->type : 0;
}
}  // namespace m3_stones
