/*
 * Runs a bottle that stands on two cells, collects drops from its column, and bursts when full.
 * Each cell holds its own item, but only the top half counts, draws and bursts; the lower half
 * just occupies its cell until it is destroyed. Each frame Update either looks after the drops
 * above or, once the bottle is full, advances the swell that ends in Burst. Burst hits the
 * surrounding cells, marks both halves dying and hands the cleared cells to the reaction passes as
 * a mask. After that the dying list owns the item until deathFinished is set.
 */
#include "match3/items/bottle_item.h"

#include <algorithm>

#include "framework/effects/particle_system.h"
#include "framework/matrix3f.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/drop_item.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerBottle = 14;
constexpr int kLayerDying = 27;
constexpr double kRefillQuiet = 0.5;
constexpr double kSwellSpeed = 2.0;  // the swell takes half a second
// The bottle's pictures are drawn at half size, swollen about their point (80, 125),
// which stands at the bottle's corner + (30, 61).
constexpr double kPivotX = 80, kPivotY = 125, kPlaceX = 30, kPlaceY = 61;
// The liquid's top-left corner at the corner + (-10, 2) when full, 35 pixels lower for
// each drop missing.
constexpr double kLiquidX = -10, kLiquidY = 2, kLiquidPerDrop = 35;

// What the refill may replace with a new drop: nothing, a figure, a bonus, a stone, a
// box or a leaf.
bool RefillReplaces(const CM3Item* item) {
    switch (CM3Item::GetKind(item)) {
        case -1:
        case M3Kind_Standart:
        case M3Kind_Bonus:
        case M3Kind_Stone:
        case M3Kind_Box:
        case M3Kind_Leaf: return true;
        default: return false;
    }
}

CM3KapljaItem* AsDrop(CM3Item* item) {
    return CM3Item::GetKind(item) == M3Kind_Kaplja ? static_cast<CM3KapljaItem*>(item) : nullptr;
}

// One neighbour of the burst: its offset from the top cell, the side of the bottle it
// lies on and the box shield that faces the bottle from there.
struct BurstNeighbour {
    int dc, dr;
    EM3Side side;  // the bottle cell's side that faces it
    bool (*shieldFacing)(const CM3Cell*);
};
// In their order: above, below, the two on the left, the two on the right.
constexpr BurstNeighbour kBurst[6] = {
    {0, -1, EM3Side::Above, CM3Cell::HasBoxLevel4}, {0, 2, EM3Side::Below, CM3Cell::HasBoxLevel2},
    {-1, 0, EM3Side::Left, CM3Cell::HasBoxLevel1},  {-1, 1, EM3Side::Left, CM3Cell::HasBoxLevel1},
    {1, 0, EM3Side::Right, CM3Cell::HasBoxLevel3},  {1, 1, EM3Side::Right, CM3Cell::HasBoxLevel3},
};

}  // namespace

CM3BottleItem::CM3BottleItem(CM3& board) : CM3Item(board, M3Kind_Bottle) {
    // Without the particle info the pointer stays null, so every use of particles has to test it.
    if (const CParticleSystemInfo* info = board.Assets().Particles("particles\\bottle.psi")) {
        particles = std::make_unique<CParticleSystem>();
        particles->Init(info);
    }
}

CM3BottleItem::~CM3BottleItem() = default;

// Turns one pouring drop into a collected one. The reservation is released even when the bottle is
// already full, and the count never passes kFull. The particles start with the first drop only.
void CM3BottleItem::AddDrop() {
    dropsPouring = std::max(0, dropsPouring - 1);
    if (drops >= kFull) return;
    if (++drops == 1 && particles) particles->FireAt(float(x + 27), float(y + 81));
}

// Drops still pouring count as collected: a bottle one short of full with one drop on its way
// refuses another. This keeps more drops from setting out than the bottle can hold.
bool CM3BottleItem::TakesDrop() const {
    return top && !bursting && !dying && !onDyingList && drops + dropsPouring < kFull;
}

// Not a pure query: each drop found in mode 0 is switched to mode 2. The loop therefore runs on
// after the first find, so that the drops higher up are switched too. An incoming drop counts as
// found but keeps its mode.
bool CM3BottleItem::AnyDropAbove() {
    bool found = false;
    for (int r = row - 1; r >= 0; --r) {
        CM3Cell* cell = Board().GetCell(column, r);
        if (!cell) break;
        if (CM3KapljaItem* drop = AsDrop(cell->item.get())) {
            if (drop->mode == 0) drop->mode = 2;
            found = true;
        }
        if (AsDrop(cell->incomingItem.get())) found = true;
    }
    return found;
}

// Walks up the column and puts a new drop into each cell whose description has Kaplja, passing
// over the others.
void CM3BottleItem::RefillAbove() {
    CM3& board = Board();
    for (int r = row - 1; r >= 0; --r) {
        CM3Cell* cell = board.GetCell(column, r);
        if (!cell) break;
        if (!cell->desc.Kaplja) continue;
        // The first blocked cell ends the refill instead of being skipped. With Kaplja cells in
        // rows 4, 3 and 2 above a bottle in row 5, a falling figure in row 3 means that only row 4
        // gets a drop.
        if (cell->incomingItem || !RefillReplaces(cell->item.get()) || (cell->item && cell->item->falling)) break;
        CM3Item::DestroyFrom(cell->item);
        auto drop = std::make_unique<CM3KapljaItem>(board);
        drop->mode = 2;
        drop->PlaceIn(*cell);
        cell->item = std::move(drop);
    }
}

void CM3BottleItem::Update(double dt) {
    if (!top) {
        if (onDyingList) deathFinished = true;
        return;
    }
    CM3& board = Board();
    // A dying top half stays until its particles have run out; with no particles it is finished at
    // once.
    if (onDyingList && (!particles || particles->IsStopped())) deathFinished = true;
    intro.Step(dt);
    if (drops < kFull) {
        // AnyDropAbove has to stand first in this condition, because its switching of drops is
        // needed each frame, whatever the quiet time is.
        if (!AnyDropAbove() && board.Turn().quietTime > kRefillQuiet && !dying && !onDyingList) RefillAbove();
    } else if (!dying && !onDyingList) {
        bursting = true;
        burstTime += kSwellSpeed * dt;
        if (burstTime >= 1.0) {
            // The clamp holds the swell at its largest, so the pictures keep that size while they
            // fade. Burst marks the bottle dying, which keeps this branch from running again.
            burstTime = 1.0;
            Burst();
        }
    }
    if (particles) particles->Update(float(dt));
    CM3Item::Update(dt);
}

void CM3BottleItem::Burst() {
    CM3& board = Board();
    board.StartShards(x, y, M3Pieces(board.Assets(), "graph\\m3\\item_eff\\bottle\\%d.png",
                                     {{0, 0}, {32, 16}, {8, 48}, {32, 72}, {16, 96}}));
    CM3Cell* own = board.GetCell(column, row);
    CM3Cell* lower = board.GetCell(column, row + 1);
    // Both bottle cells get their explosion flag before the neighbours are visited, as the loop
    // below skips any cell already exploding.
    for (CM3Cell* cell : {own, lower}) {
        if (!cell || !own) continue;
        if (!cell->explosionEffects[0]) cell->explosionEffects[0] = board.FireAtCellCentre(*own, "particles\\bottle_explosion.psi");
        cell->explosion = true;
        cell->hitDelay = 0.0;
    }
    CM3MatchMask mask{};
    for (const BurstNeighbour& n : kBurst) {
        const int c = column + n.dc, r = row + n.dr;
        CM3Cell* cell = board.GetCell(c, r);
        // The side of the bottle cell beside it: the top for the cells of row 0 and
        // above, the lower one for the rest.
        const CM3Cell* from = n.dr <= 0 ? own : lower;
        if (!cell || !from || cell->explosion || M3WallOn(*from, n.side) || n.shieldFacing(cell)) continue;
        CM3Cell::Hit(cell, column, row, false);
        // A neighbour enters the mask only if the hit left it empty or its item dying; an item
        // that survived keeps its cell out of the passes.
        if (!cell->item || cell->item->dying) mask[size_t(CellIndex(c, r))] = 1;
    }
    // The bottle's own cells always enter the mask, and both halves are dying before any pass
    // runs.
    for (CM3Cell* cell : {own, lower}) {
        if (!cell) continue;
        mask[size_t(CellIndex(cell->column, cell->row))] = 1;
        if (CM3BottleItem* bottle = m3_bottles::AsBottle(cell->item.get())) bottle->dying = true;
    }
    if (particles) particles->Stop(false);
    board.Assets().Play("rocket_start");
    board.Assets().Play("break_ice");
    board.ResetQuietTime();
    board.RunPass(EM3Pass::Coins, mask, true);
    board.RunPass(EM3Pass::Keys, mask, true);
    board.RunPass(EM3Pass::MovingObjects, mask, false);
    board.RunPass(EM3Pass::Bonuses, mask, true);
    board.RunPass(EM3Pass::Fire, mask, false);
    board.RunPass(EM3Pass::Creatures, mask);
    board.RunPass(EM3Pass::Cannons, mask);
    board.RunPass(EM3Pass::Trunks, mask);
    board.RunPass(EM3Pass::BombButtons, mask);
    board.RunPass(EM3Pass::ToggleButtons, mask, false);
    board.RunPass(EM3Pass::Walls, mask);
}

// A picture of the bottle at its corner, swollen by the burst time, and again
// additively as it swells.
void CM3BottleItem::DrawSwollen(const char* name, double a) const {
    const CTextureRegion* picture = Board().Assets().Picture(name);
    if (!picture) return;
    // The scale goes from 0.5 to 0.6. Subtracting the scaled pivot keeps that point still: the
    // left edge moves from x - 10 to x - 18 as the picture grows.
    const double s = 0.5 + 0.1 * burstTime;
    const double px = x + kPlaceX - kPivotX * s, py = y + kPlaceY - kPivotY * s;
    picture->Render(px, py, a, s, 0.0, false);
    if (burstTime > 0.0) picture->Render(px, py, a * burstTime, s, 0.0, true);
}

void CM3BottleItem::Render(int layer) {
    if (!top || deathFinished || layer != (onDyingList ? kLayerDying : kLayerBottle)) return;
    const CM3& board = Board();
    // The bottle is invisible for the first 0.3 of the intro, then fades in: time 0.65 gives 0.5.
    // Leaving the screen plays the same ramp backwards.
    double a = intro.on ? std::clamp((intro.time - 0.3) / 0.7, 0.0, 1.0) : 1.0;
    if (board.Screen().leaving) a = std::clamp((1.0 - board.Screen().leaveClock - 0.3) / 0.7, 0.0, 1.0);
    a *= board.DimFactor();
    // Dying replaces the alpha worked out above, the dimming included.
    if (dying || onDyingList) a = std::clamp(1.0 - dyingProgress, 0.0, 1.0);
    DrawSwollen("graph\\m3\\bottle\\bottle.png", a);
    if (drops > 0)
        if (const CTextureRegion* liquid = board.Assets().Picture("graph\\m3\\bottle\\liquid.png")) {
            // The liquid is squeezed vertically from its top edge, so that edge must also move
            // down: with two drops missing it lies at y + 72. It is drawn between the bottle and
            // its front picture and does not swell.
            matrix3f m;
            m.SetScale(0.5f, float(std::min(drops, kFull)) / kFull * 0.5f);
            m.m[2][0] = float(x + kLiquidX);
            m.m[2][1] = float(y + kLiquidY + (kFull - std::min(drops, kFull)) * kLiquidPerDrop);
            liquid->RenderTransformed(m, a, false);
        }
    if (particles) particles->Render(a);
    DrawSwollen("graph\\m3\\bottle\\front.png", a);
}

void CM3BottleItem::Destroy(std::unique_ptr<CM3Item> self) { QueueOnDyingList(std::move(self)); }

namespace m3_bottles {

CM3BottleItem* AsBottle(CM3Item* item) {
    return CM3Item::GetKind(item) == M3Kind_Bottle ? static_cast<CM3BottleItem*>(item) : nullptr;
}

const CM3BottleItem* AsBottle(const CM3Item* item) {
    return CM3Item::GetKind(item) == M3Kind_Bottle ? static_cast<const CM3BottleItem*>(item) : nullptr;
}

// Only a top half ever has bursting set, so asking about the lower cell's item gives false.
bool IsBursting(const CM3Item* item) {
    const CM3BottleItem* bottle = AsBottle(item);
    return bottle && bottle->bursting;
}

// The half follows from the number of unbroken Bottle cells above: none or two make a top, one
// makes a lower half, so four in a column are two bottles. In a column of three the last is a top
// with nothing below, which is reported and gives null. Reading the cell descriptions, not the
// items, makes the result independent of the order in which cells are filled.
std::unique_ptr<CM3Item> MakeBottle(CM3& board, CM3Cell& cell) {
    int above = 0;
    for (int r = cell.row - 1; r >= 0; --r) {
        const CM3Cell* next = board.GetCell(cell.column, r);
        if (!next || !next->desc.Bottle) break;
        ++above;
    }
    const bool top = above % 2 == 0;
    const CM3Cell* below = board.GetCell(cell.column, cell.row + 1);
    if (top && (!below || !below->desc.Bottle)) {
        board.ReportCellFault(cell, "has Bottle, but a bottle stands on two cells and the cell below has none; "
                                    "the cell stays empty");
        return nullptr;
    }
    auto bottle = std::make_unique<CM3BottleItem>(board);
    bottle->top = top;
    bottle->PlaceIn(cell);
    return bottle;
}

}  // namespace m3_bottles
