/*
 * Implements a blocker that stands still until a match beside it marks it as dying. The marking
 * and the breaking are separate steps: HitLeavesNextToMatch only sets the flag, while Destroy
 * queues the leaf, plays the sound and throws the pieces.
 */
#include "match3/items/leaf_item.h"

#include "match3/items/blocker_pass.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kLayerFigures = 14;
constexpr const char* kLooks[3] = {"graph\\m3\\FIG_spec_TREE_BLOCK_01.png", "graph\\m3\\FIG_spec_TREE_BLOCK_02.png",
                                   "graph\\m3\\FIG_spec_TREE_BLOCK_03.png"};


}  // namespace

CM3LeafItem::CM3LeafItem(CM3& board) : CM3Item(board, M3Kind_Leaf) {
    look = M3RandomInt(0, 2);
    tilt = M3RandomFloat(-0.2, 0.2);
}

// The base step is not called, so neither falls nor swaps are advanced for a leaf.
void CM3LeafItem::Update(double dt) {
    if (onDyingList) deathFinished = true;
    fadeIn.Step(dt);
}

void CM3LeafItem::Render(int layer) {
    // Once queued the leaf is no longer drawn, and its shards take its place.
    if (layer != kLayerFigures || onDyingList) return;
    const CM3& board = Board();
    M3DrawHalfSize(board, board.Assets().Picture(kLooks[look]), x, y, fadeIn.Alpha(board), tilt);
}

void CM3LeafItem::Destroy(std::unique_ptr<CM3Item> self) {
    // The list owns the leaf from here on, and self is empty; the member reads below rely on the
    // list keeping it alive.
    QueueOnDyingList(std::move(self));
    CM3& board = Board();
    board.Assets().Play("break_leaf");
    // Our content cuts the leaf's three pieces (32 pixels each) from its top and middle.
    board.StartShards(x, y, M3Pieces(board.Assets(), "graph\\m3\\item_eff\\tree\\p%d.png", {{2, 6}, {30, 6}, {16, 30}}));
}

namespace m3_leaves {

std::unique_ptr<CM3Item> MakeLeaf(CM3& board, CM3Cell& cell) {
    return M3PlacedIn(cell, std::make_unique<CM3LeafItem>(board));
}

// Leaves already dying are passed over, so a leaf is marked once.
void HitLeavesNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    M3ForMatchesBeside<CM3LeafItem>(
        board, mask, M3Kind_Leaf, [](const CM3LeafItem& leaf) { return !leaf.dying; },
        [](CM3LeafItem& leaf, EM3Side) { leaf.dying = true; });
}

}  // namespace m3_leaves
