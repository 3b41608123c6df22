/*
 * Takes a liquid item from rest, through its pour into the cell below, to its end. While it rests,
 * Update looks below it each frame; a mould or a bottle that takes drops makes it give itself to
 * the dying list, and Destroy sets the pour going. Update then carries it down and, once the pour
 * is over, serves the receiver and reports the death finished. TrialSwapFeedsDrop puts the same
 * question to a swapped snapshot and changes nothing.
 */
#include "match3/items/drop_item.h"

#include <algorithm>

#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "match3/items/bottle_item.h"
#include "match3/items/coin_item.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerDrops = 17;
constexpr int kLayerDying = 27;
constexpr double kPourSpeed = 5.0;  // into the cell below in 0.2 s

bool IsMould(const CM3Item* item) { return m3_coins::CoinType(item) == M3Coin_Shape; }

// A bottle that takes a drop now.
CM3BottleItem* TakingBottle(CM3Item* item) {
    CM3BottleItem* bottle = m3_bottles::AsBottle(item);
    return bottle && bottle->TakesDrop() ? bottle : nullptr;
}

}  // namespace

CM3KapljaItem::CM3KapljaItem(CM3& board) : CM3Item(board, M3Kind_Kaplja) {
    animation.SetScene(board.Assets().Scene("graph\\m3\\drop_idle.scn"));
    animation.SetLoop(true);
    auto make = [&](const char* name) -> std::unique_ptr<CParticleSystem> {
        const CParticleSystemInfo* info = board.Assets().Particles(name);
        if (!info) return nullptr;
        auto ps = std::make_unique<CParticleSystem>();
        ps->Init(info);
        ps->Fire();
        return ps;
    };
    shining = make("particles\\drop_shining.psi");
    shining1 = make("particles\\drop_shining1.psi");
}

CM3KapljaItem::~CM3KapljaItem() = default;

CM3Cell* CM3KapljaItem::CellBelow() const { return row + 1 < kBoardRows ? Board().GetCell(column, row + 1) : nullptr; }

void CM3KapljaItem::Update(double dt) {
    CM3& board = Board();
    // The receiver is served only after the picture has arrived, and deathFinished keeps that from
    // happening twice. The test stands before the pour step below, so it acts on the progress of
    // the frame before.
    if (onDyingList && pourProgress > 1.0 && !deathFinished) {
        deathFinished = true;
        if (CM3Cell* below = CellBelow()) {
            if (auto* coin = m3_coins::AsCoin(below->item.get()))
                coin->oneShot2 = board.FireAtCellCentre(*below, "particles\\coin_from_shape2.psi");
            if (CM3BottleItem* bottle = m3_bottles::AsBottle(below->item.get())) bottle->AddDrop();
        }
    }
    if (intro) {
        introTime += dt;
        if (introTime > 1.0) intro = false;
    }
    CM3Cell* own = board.GetCell(column, row);
    // Only a drop at rest that its cell really holds may pour, because DestroyFrom takes it out
    // through the cell's own pointer.
    if (!falling && !swapping && !onDyingList && own && own->item.get() == this) {
        CM3Cell* below = CellBelow();
        if (below && IsMould(below->item.get()) && !below->incomingItem) {
            auto* coin = m3_coins::AsCoin(below->item.get());
            if (!coin->converting) {
                coin->StartConversion();
                coin->oneShot = board.FireAtCellCentre(*below, "particles\\coin_from_shape1.psi");
            }
            CM3Item::DestroyFrom(own->item);  // this drop now belongs to the dying list
            return;
        }
        if (CM3BottleItem* bottle = below && !below->incomingItem ? TakingBottle(below->item.get()) : nullptr) {
            // The bottle hears of the drop as the pour starts; AddDrop follows only at its end,
            // about 0.2 s later.
            ++bottle->dropsPouring;
            // Set before the drop is handed over, since Destroy picks its sound by the mode.
            mode = 2;  // it is the bottle's now
            CM3Item::DestroyFrom(own->item);
            return;
        }
        board.Hints().OfferKapljaTask(*this);
    }
    if (pouring) {
        // A frame of 0.05 s adds 0.25, so two frames bring the drop halfway down. The progress
        // itself may pass 1, which is what ends the death above; only p is capped, so the picture
        // stops at the cell below.
        pourProgress += dt * kPourSpeed;
        double cx, cy, bx, by;
        board.CellToScreen(column, row, &cx, &cy);
        board.CellToScreen(column, row + 1, &bx, &by);
        const double p = std::min(pourProgress, 1.0);
        x = cx + (bx - cx) * p;
        y = cy + (by - cy) * p;
    }
    animation.Update(dt);
    if (shining) shining->Update(float(dt));
    if (shining1) shining1->Update(float(dt));
    CM3Item::Update(dt);
}

void CM3KapljaItem::Render(int layer) {
    if ((layer != kLayerDrops && layer != kLayerDying) || deathFinished) return;
    const CM3& board = Board();
    // Unseen for the first 0.3 s, then fading in over 0.7 s: at an introTime of 0.65 the alpha is
    // 0.5.
    double a = intro ? std::clamp((introTime - 0.3) / 0.7, 0.0, 1.0) : 1.0;
    a *= board.DimFactor();
    // The pour's fade replaces the fade-in and the dimming instead of multiplying them, and
    // leaving the screen replaces it in turn: a leaveClock of 0.35 gives 0.5, and from 0.7 on
    // nothing shows.
    if (onDyingList) a = std::clamp(1.0 - pourProgress, 0.0, 1.0);
    if (board.Screen().leaving) a = std::clamp((1.0 - board.Screen().leaveClock - 0.3) / 0.7, 0.0, 1.0);
    const float cx = float(int(x + board.CellWidth() / 2)), cy = float(int(y + board.CellHeight() / 2));
    // The scene draws with its own water texture; a scene takes no other texture when
    // it is drawn, so a bottle's drop shows the bottle's drop picture in its place.
    if (mode == 2) {
        if (const CTextureRegion* picture = board.Assets().Picture("graph\\m3\\bottle\\kaplja_texture.png")) {
            double w = 0, h = 0;
            picture->GetSize(&w, &h);
            picture->Render(cx - w / 2, cy - h / 2, a, 1.0, 0.0, false);
        }
    } else {
        animation.Render(float(a), cx, cy, 0.0f, 1.0f);
    }
    if (shining) {
        shining->MoveTo(cx, cy + 20, true);
        shining->Render(a);
    }
    if (shining1) {
        shining1->MoveTo(cx, cy + 10, true);
        shining1->Render(a);
    }
}

// A drop's death is always played as a pour into the row below, whatever called for it. The drop
// gives itself away last, after the flags that Update and Render read are set.
void CM3KapljaItem::Destroy(std::unique_ptr<CM3Item> self) {
    targetColumn = column;
    targetRow = row + 1;
    pouring = true;
    landed = false;
    if (shining) shining->Stop(false);
    if (shining1) shining1->Stop(false);
    Board().Assets().Play(mode == 2 ? "bottle_drop" : "gold_to_shape");
    Board().Hints().MarkKapljaTaskDone(*this);
    QueueOnDyingList(std::move(self));
}

namespace m3_drops {

std::unique_ptr<CM3Item> MakeKaplja(CM3& board, CM3Cell& cell) {
    auto drop = std::make_unique<CM3KapljaItem>(board);
    drop->PlaceIn(cell);
    return drop;
}

// Both cells are read as they stand after the swap. Swapping rows 3 and 4 makes r 4: the item now
// in row 4 must be the drop, and the one in row 5 must take it. An empty cell in the pair, a
// sideways swap or a drop that ends on the bottom row gives false.
bool TrialSwapFeedsDrop(CM3&, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2) {
    const CM3Item* a = swapped[size_t(CellIndex(c1, r1))];
    const CM3Item* b = swapped[size_t(CellIndex(c2, r2))];
    if (!a || !b || c1 != c2) return false;
    if (a->kind != M3Kind_Kaplja && b->kind != M3Kind_Kaplja) return false;
    const int r = std::max(r1, r2);
    if (r + 1 >= kBoardRows) return false;
    // The drop must be the one that ends above the cell below.
    const CM3Item* lower = r1 > r2 ? a : b;
    if (lower->kind != M3Kind_Kaplja) return false;
    const CM3Item* below = swapped[size_t(CellIndex(c1, r + 1))];
    const CM3BottleItem* bottle = m3_bottles::AsBottle(below);
    return IsMould(below) || (bottle && bottle->TakesDrop());
}

}  // namespace m3_drops
