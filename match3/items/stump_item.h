// CM3StumpItem: the stump (kind 17), a collector over four cells (2 x 2), one item a
// cell. The top-left item (mode 2) draws the whole stump, shows the figure it wants
// and how many are still needed; matched figures of that colour fly into it. When the
// count reaches 0 the stump and its three other cells go. A stump can be locked until
// another stump (its link) has gone.
//
// Rules:
// - A stump takes figures while it is open, not dying and fewer than its count were
//   sent to it: no figure flies to a stump that has all it needs, and it dies once.
// - The stump owns the flights of the figures on their way; a figure handed over is
//   deleted.
// - A level's stump needs its three other stump cells (right, below-right, below)
//   and a wanted figure of the palette, and its link must name a stump; else the
//   level file gets an error box and the stump (or the link) is left out.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CSplinePathMover;
class CM3StandartItem;

class CM3StumpItem : public CM3Item {
public:
    static constexpr int kTopLeft = 2;

    explicit CM3StumpItem(CM3& board);
    ~CM3StumpItem() override;

    void Update(double dt) override;
    // The top-left item only: layer 3 at rest (27 from the dying list) the stump,
    // layer 37 the figures on their way.
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    // The top-left stump waits for figures of that colour.
    bool WaitsFor(int colour) const;
    // A figure of its colour flies in from (x, y); the figure is the caller's to delete.
    void TakeFigure(double fromX, double fromY);

    int mode = 0;
    int neededItem = 0;  // palette colour + 1
    int count = 0;       // still needed (shown)
    int initialCount = 0;
    int sent = 0;        // figures sent to it
    CM3FadeIn fadeIn;
    bool destroyed = false;
    double deathFade = 1.0;
    int linkedColumn = -1, linkedRow = -1;
    bool open = false;
    double lockFade = 1.0;
    std::vector<std::unique_ptr<CSplinePathMover>> flights;

private:
    void StepLock(double dt);
    void LandFlights(double dt);
    void RenderStump(double a) const;
};

namespace m3_stumps {
// The stump item of a cell's Stump (mode 2 the top-left with NeededItem, Count and
// its link; any other value a filler cell of a top-left above or to the left).
std::unique_ptr<CM3Item> MakeStump(CM3& board, CM3Cell& cell);
// The first stump (rows top down, columns left to right) that waits for figures of
// that colour; null for none.
CM3StumpItem* StumpWaitingFor(const CM3& board, int colour);
// Some active stump on the board waits for figures of this one's colour.
bool IsStumpWaitingForColour(const CM3& board, const CM3StandartItem& figure);
}  // namespace m3_stumps
