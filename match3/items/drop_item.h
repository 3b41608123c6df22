// CM3KapljaItem: the drop (kind 4), a liquid item that falls like a figure. Resting
// right above an empty coin mould it pours into it, and the mould becomes a plain
// coin a second later. It is a fixed item for the key's walks and never swaps
// sideways.
//
// The drop owns its animation and particle systems. Main thread only.
#pragma once

#include <memory>

#include "framework/frame_anim.h"
#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3Cell;
class CParticleSystem;

class CM3KapljaItem : public CM3Item {
public:
    explicit CM3KapljaItem(CM3& board);
    ~CM3KapljaItem() override;

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int mode = 0;  // 0 a drop of the level; 2 one of a bottle's
    CFrameAnim animation;
    std::unique_ptr<CParticleSystem> shining, shining1;
    bool intro = true;
    double introTime = 0.0;
    bool pouring = false;
    double pourProgress = 0.0;

protected:
    bool CarriedByOwnEffect() const override { return pouring; }

private:
    // The cell below the drop's own, inside the board; null on the bottom row.
    CM3Cell* CellBelow() const;
};

namespace m3_drops {

std::unique_ptr<CM3Item> MakeKaplja(CM3& board, CM3Cell& cell);
// A swap in one column that brings a drop right above a mould, on the swapped
// snapshot.
bool TrialSwapFeedsDrop(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2);

}  // namespace m3_drops
