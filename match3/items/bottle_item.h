// CM3BottleItem: the bottle (kind 16), standing on two cells of a column. Drops that
// come to rest right above it pour into it; while it is not full it makes new drops
// in the Kaplja cells of its column above it whenever the board is calm. Its third
// drop makes it swell for half a second and burst, hitting the six cells around it
// (not through a wall or a box's shield) and running the reaction passes over them.
//
// Rules:
// - Both cells hold a bottle item; the upper one (the top) does all the work and all
//   the drawing, the lower one only stands there. Cells pair from the top of a
//   column: a Bottle cell with no Bottle cell to pair with stays empty.
// - A bottle never holds more than three drops: a drop above a full or bursting
//   bottle rests there as above any other item.
// The top owns its particles. Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3Cell;
class CParticleSystem;

class CM3BottleItem : public CM3Item {
public:
    static constexpr int kFull = 3;
    explicit CM3BottleItem(CM3& board);
    ~CM3BottleItem() override;

    // A drop has poured in (at most three); the first sets the bubbles going.
    void AddDrop();
    // A drop may pour in: the top, not full counting the drops on their way in, not
    // bursting or dying.
    bool TakesDrop() const;
    void Update(double dt) override;
    // The top only, on layer 14 in its cells and 27 from the dying list.
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    CM3FadeIn intro;
    bool top = true;
    int drops = 0;
    int dropsPouring = 0;  // drops on their way in
    std::unique_ptr<CParticleSystem> particles;
    bool bursting = false;
    double burstTime = 0.0;  // 0..1 over the swell

private:
    // The drops of the column above: marked as the bottle's; true when one rests or
    // falls there.
    bool AnyDropAbove();
    // The Kaplja cells above are given new drops, from the bottle up to the first
    // that holds something a drop may not replace.
    void RefillAbove();
    void Burst();
    void DrawSwollen(const char* picture, double a) const;
};

namespace m3_bottles {
// The bottle of a cell's Bottle: the top of its pair or the lower half; none (with an
// error box naming the cell) for a cell with no partner below it.
std::unique_ptr<CM3Item> MakeBottle(CM3& board, CM3Cell& cell);
// The bottle of an item, or null.
CM3BottleItem* AsBottle(CM3Item* item);
const CM3BottleItem* AsBottle(const CM3Item* item);
// The item is a bottle swelling to burst.
bool IsBursting(const CM3Item* item);
}  // namespace m3_bottles
