/*
 * Runs a blocker that is chipped by two hits and breaks on the third. The match pass at the end
 * picks stones beside a match and calls TakeHit, which raises the damage or marks the stone dying.
 * Destroy moves it to the dying list and starts its break effect, and Update ends it there once
 * that effect is gone. The hit flash is shared: Render blends two damage pictures with it, and the
 * match pass skips a stone while it runs.
 */
#include "match3/items/stone_item.h"

#include <algorithm>
#include <cstdio>

#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kLayerShadow = 20;
constexpr int kLayerResting = 21;
constexpr int kLayerDying = 27;
constexpr double kFlashFall = 10.0;
// The picture rows by type and look; the damage step picks the suffix _1 to _3.
constexpr const char* kWallRows[3] = {"graph\\m3\\Stone\\wall01_%d.png", "graph\\m3\\Stone\\wall_02_%d.png",
                                      "graph\\m3\\Stone\\wall_03_%d.png"};
constexpr const char* kStoneRows[3] = {"graph\\m3\\Stone\\stone1_%d.png", "graph\\m3\\Stone\\stone2_%d.png",
                                       "graph\\m3\\Stone\\stone3_%d.png"};


// A wall stone's chips are ground, a plain stone's dropping pieces; our content cuts
// the four (32 pixels each) out of the corners of the cell.
CM3ShardPieces Pieces(const CM3Assets& assets, int type) {
    return M3Pieces(assets,
                    type == CM3StoneItem::kWallStone ? "graph\\m3\\item_eff\\stone\\ground\\p%d.png"
                                                     : "graph\\m3\\item_eff\\stone\\dropping\\piece%d.png",
                    {{4, 4}, {28, 4}, {4, 28}, {28, 28}});
}

}  // namespace

CM3StoneItem::CM3StoneItem(CM3& board, int stoneType)
    : CM3Item(board, M3Kind_Stone), look(M3RandomInt(0, 2)), type(stoneType) {}

CM3StoneItem::~CM3StoneItem() = default;

const CTextureRegion* CM3StoneItem::PictureAt(int damageStep) const {
    char name[64];
    // The files count from 1, so damage 0 loads a picture ending in _1 and damage 2 one ending in
    // _3. look indexes the row and must stay 0 to 2.
    std::snprintf(name, sizeof name, (type == kWallStone ? kWallRows : kStoneRows)[look], damageStep + 1);
    return Board().Assets().Picture(name);
}

void CM3StoneItem::TakeHit() {
    CM3& board = Board();
    ++damage;
    hitFlash = 1.0;
    // The first two hits give damage 1 and 2 and throw chips. The third would give 3, which has no
    // picture, so damage returns to 2 and dying is set; Destroy throws the pieces for that hit.
    if (damage > 2) {
        damage = 2;
        hitFlash = 0.0;
        dying = true;
    } else {
        board.StartShards(x, y, Pieces(board.Assets(), type));
    }
    board.Assets().Play("stone_destroyed");
}

void CM3StoneItem::Update(double dt) {
    // A stone without an effect, for instance because Destroy found no cell, finishes in its first
    // update on the dying list.
    if (onDyingList && !breakParticles) deathFinished = true;
    fadeIn.Step(dt);
    M3StepBreakParticles(breakParticles, dt);
    CM3Item::Update(dt);
    // The clamp ends at exactly 0.0, the value HitStonesNextToMatch compares with; a flash lasts a
    // tenth of a second.
    hitFlash = std::max(0.0, hitFlash - kFlashFall * dt);
}

void CM3StoneItem::Render(int layer) {
    const CM3& board = Board();
    if (layer == kLayerShadow) {
        if (type != kWallStone || onDyingList) return;
        const CTextureRegion* shadow = board.Assets().Picture("graph\\m3\\Stone\\Shadow.png");
        if (!shadow) return;
        double w = 0, h = 0;
        shadow->GetSize(&w, &h);
        shadow->Render(x - (w - board.CellWidth()) / 2, y - (h - board.CellHeight()) / 2, fadeIn.Alpha(board), 1.0,
                       0.0, false);
        return;
    }
    if (layer != (onDyingList ? kLayerDying : kLayerResting)) return;
    if (breakParticles) {
        breakParticles->Render(1.0f);
        return;
    }
    if (onDyingList) return;
    const double a = fadeIn.Alpha(board);
    if (hitFlash > 0.0) {
        // At hitFlash 0.4 the previous damage picture has 40 percent and the current one 60, both
        // scaled by the fade-in.
        M3DrawHalfSize(board, PictureAt(std::max(0, damage - 1)), x, y, hitFlash * a);
        M3DrawHalfSize(board, PictureAt(damage), x, y, (1.0 - hitFlash) * a);
    } else {
        M3DrawHalfSize(board, PictureAt(damage), x, y, a);
    }
}

void CM3StoneItem::Destroy(std::unique_ptr<CM3Item> self) {
    // The lines below still use this object after self is handed over, so they rely on the dying
    // list keeping it alive.
    QueueOnDyingList(std::move(self));
    CM3& board = Board();
    board.StartShards(x, y, Pieces(board.Assets(), type));
    if (type == kWallStone) board.Assets().Play("GroundClear");
    if (const CM3Cell* cell = board.GetCell(column, row))
        breakParticles = board.FireAtCellCentre(*cell, "particles\\stone_explosion.psi");
}

namespace m3_stones {

std::unique_ptr<CM3Item> MakeStone(CM3& board, CM3Cell& cell) {
    int type = cell.desc.Stone;
    if (type != CM3StoneItem::kWallStone && type != CM3StoneItem::kPlainStone) {
        board.ReportCellFault(cell, "has Stone " + std::to_string(type) + ", which is no stone type; it gets a plain stone");
        type = CM3StoneItem::kPlainStone;
    }
    return M3PlacedIn(cell, std::make_unique<CM3StoneItem>(board, type));
}

void HitStonesNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    // TakeHit leaves either a flash of 1.0 or dying set, so a stone just hit no longer passes this
    // filter.
    M3ForMatchesBeside<CM3StoneItem>(
        board, mask, M3Kind_Stone, [](const CM3StoneItem& stone) { return !stone.dying && stone.hitFlash == 0.0; },
        [](CM3StoneItem& stone, EM3Side) { stone.TakeHit(); });
}

}  // namespace m3_stones
