// CM3LeafItem: the leaf block (kind 8), a fixed blocker that never moves and breaks
// at the first match beside it, or when a hit reaches it. Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3LeafItem : public CM3Item {
public:
    explicit CM3LeafItem(CM3& board);

    // Its fade-in only: a leaf never moves. From the dying list it is over at once.
    void Update(double dt) override;
    // Layer 14.
    void Render(int layer) override;
    // To the dying list, with its sound and its pieces.
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int look = 0;  // 0..2
    double tilt = 0.0;
    CM3FadeIn fadeIn;
};

namespace m3_leaves {
// The leaf of a cell's Bricks.
std::unique_ptr<CM3Item> MakeLeaf(CM3& board, CM3Cell& cell);
// The first match beside a leaf breaks it.
void HitLeavesNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
}  // namespace m3_leaves
