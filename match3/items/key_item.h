// CM3KeyItem: the key (kind 11), which opens locked coins.
//
// Rules:
// - A key slides along its row to a lock: on its own when it rests right beside
//   one, after a swap that puts it beside one, or across the cells a match of the
//   player's swap has freed. On arrival the lock breaks, the coin becomes a plain
//   coin and the key is used up; a key that stops short rests in its new cell.
// - A lock in a cell under fog, ice or a toggle block is no target.
// - The cells a moving key passes carry the key lock, so nothing falls into them;
//   the key clears them when it arrives or leaves the board in any other way.
// - The key owns its sparkle.
// Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CBeamSystem;
class CM3Cell;

class CM3KeyItem : public CM3Item {
public:
    explicit CM3KeyItem(CM3& board);
    ~CM3KeyItem() override;

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    // Starts the slide to that column of its row.
    void StartMove(int column);

    std::unique_ptr<CBeamSystem> keySparkle;
    double rockingPhase = 0.0;
    bool moving = false;
    int startColumn = 0;
    double travelTime = 0.0, travelDuration = 0.0;
    bool targetIsCoin = false;
    double alpha = 1.0;
    bool intro = true;
    double introTime = 0.0;

private:
    void StepMove(double dt);
    void Arrive();
    // Clears the key locks of the cells from the start column to the target.
    void ClearPathLocks();
};

namespace m3_keys {

std::unique_ptr<CM3Item> MakeKey(CM3& board, CM3Cell& cell);
// The key pass: after a match made by the player's swap (or always with force), a
// key slides over the freed cells of its row, towards a lock where one ends a walk.
void ReactKeysToMatch(CM3& board, const CM3MatchMask& mask, bool force);
// A swap that puts a free key right beside a lock it may open, on the swapped
// snapshot.
bool TrialSwapKeyToLock(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2);
// After an accepted swap of a key with a figure: the key heads for a lock beside it;
// false when there is none (the figure then refuses the key's walks).
bool KeyOpensLock(CM3& board, CM3Cell& a, CM3Cell& b);

// The key of an item, or null.
CM3KeyItem* AsKey(CM3Item* item);
const CM3KeyItem* AsKey(const CM3Item* item);

}  // namespace m3_keys
