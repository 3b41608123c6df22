/*
 * Turns a box on the board into a blocker that a match beside it either shakes or breaks. The
 * match pass asks the box's shield first, and only a refusal marks the box dying. Destroy then
 * moves it to the dying list and starts its break effect, and Update ends its death once that
 * effect is gone. The same shield test also answers a cannon ball, so both kinds of hit follow one
 * rule.
 */
#include "match3/items/box_item.h"

#include <cmath>
#include <numbers>

#include "framework/effects/particle_system.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kLayerResting = 22;
constexpr int kLayerDying = 27;
// Serves as pixels of swing and as lifetime: Update takes dt off it, so a shake of 2.0 lasts two
// seconds.
constexpr double kShake = 2.0;
constexpr const char* kLooks[3] = {"graph\\m3\\fig_spec_BARREL_01.png", "graph\\m3\\fig_spec_BARREL_02.png",
                                   "graph\\m3\\fig_spec_BARREL_03.png"};
// The angle of the shield's top picture by level (1 right, 2 top, 3 left, 4 bottom).
constexpr double kShieldAngles[5] = {0.0, std::numbers::pi / 2, 0.0, -std::numbers::pi / 2, std::numbers::pi};


// Moves the value towards zero without crossing it: 0.01 with a step of 0.016 gives 0, not -0.006.
void Approach(double* v, double step) {
    if (*v > 0) *v = std::max(0.0, *v - step);
    else if (*v < 0) *v = std::min(0.0, *v + step);
}

// Gives -1 for anything but a box, so that no box and a box without a shield (0) stay apart.
int BoxLevelOf(const CM3Cell* cell) {
    return CM3Cell::GetItemKind(cell) == M3Kind_Box ? static_cast<const CM3BoxItem&>(*cell->item).level : -1;
}

}  // namespace

CM3BoxItem::CM3BoxItem(CM3& board, int boxLevel) : CM3Item(board, M3Kind_Box) {
    // Reads the argument, not the stored level, which becomes 0 for 5 on the line below.
    look = boxLevel == 5 ? M3RandomInt(0, 2) : 0;
    tilt = M3RandomFloat(-0.1, 0.1);
    // The level indexes the five shield angles, so 7 is stored as 0. Negative values are not
    // caught here; MakeBox replaces them beforehand.
    level = boxLevel > 4 ? 0 : boxLevel;
    board.NoteBoxOnBoard();
}

CM3BoxItem::~CM3BoxItem() = default;

// A refused side changes nothing and returns false, which tells the caller to break the box.
bool CM3BoxItem::ShieldTakes(EM3Side side) {
    switch (level) {
        case 1:
            if (side != EM3Side::Right) return false;
            shakeX = -kShake;
            return true;
        case 2:
            if (side != EM3Side::Above) return false;
            shakeY = kShake;
            return true;
        case 3:
            if (side != EM3Side::Left) return false;
            shakeX = kShake;
            return true;
        case 4:
            if (side != EM3Side::Below) return false;
            shakeY = -kShake;
            return true;
        default: return false;
    }
}

void CM3BoxItem::Update(double dt) {
    // With no break effect, as when Destroy found no cell, the death finishes on the first update
    // on the dying list.
    if (onDyingList && !breakParticles) deathFinished = true;
    fadeIn.Step(dt);
    M3StepBreakParticles(breakParticles, dt);
    CM3Item::Update(dt);
    Approach(&shakeX, dt);
    Approach(&shakeY, dt);
}

void CM3BoxItem::Render(int layer) {
    if (layer != (onDyingList ? kLayerDying : kLayerResting)) return;
    if (breakParticles) {
        breakParticles->Render(1.0f);
        return;
    }
    if (onDyingList) return;
    const CM3& board = Board();
    const double a = fadeIn.Alpha(board);
    M3DrawHalfSize(board, board.Assets().Picture(kLooks[look]), x, y, a, tilt);
    if (level <= 0) return;
    // The shield: its hub, and its top shaking after a match on its side.
    M3DrawHalfSize(board, board.Assets().Picture("graph\\m3\\shield\\hub.png"), x - 5, y - 5, a);
    // The swing shrinks as the shake runs out. At 2 the sine is zero, so the top starts from its
    // place; at 1.75 it is 1 and the offset is 1.75 pixels.
    const double sx = shakeX * std::sin(std::fabs(shakeX * 6 * std::numbers::pi));
    const double sy = shakeY * std::sin(std::fabs(shakeY * 6 * std::numbers::pi));
    M3DrawHalfSize(board, board.Assets().Picture("graph\\m3\\shield\\top.png"), x - 5 + sx, y - 5 + sy, a,
                   kShieldAngles[level]);
}

void CM3BoxItem::Destroy(std::unique_ptr<CM3Item> self) {
    // The lines below still use this object, so they rely on the dying list keeping it alive.
    QueueOnDyingList(std::move(self));
    CM3& board = Board();
    board.Assets().Play("box_explosion");
    board.StartShards(x, y, m3_boxes::BoxPieces(board.Assets()));
    if (const CM3Cell* cell = board.GetCell(column, row))
        breakParticles = board.FireAtCellCentre(*cell, "particles\\box_mech_explosion.psi");
}

bool CM3Cell::HasBoxLevel1(const CM3Cell* cell) { return BoxLevelOf(cell) == 1; }
bool CM3Cell::HasBoxLevel2(const CM3Cell* cell) { return BoxLevelOf(cell) == 2; }
bool CM3Cell::HasBoxLevel3(const CM3Cell* cell) { return BoxLevelOf(cell) == 3; }
bool CM3Cell::HasBoxLevel4(const CM3Cell* cell) { return BoxLevelOf(cell) == 4; }

namespace m3_boxes {

std::unique_ptr<CM3Item> MakeBox(CM3& board, CM3Cell& cell) {
    int level = cell.desc.Box;
    if (level < 0) {
        board.ReportCellFault(cell, "has Box " + std::to_string(level) + ", which is no box level; it gets a plain box");
        level = 0;
    }
    return M3PlacedIn(cell, std::make_unique<CM3BoxItem>(board, level));
}

void HitBoxesNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    M3ForMatchesBeside<CM3BoxItem>(
        board, mask, M3Kind_Box, [](const CM3BoxItem& box) { return !box.dying; },
        [&board](CM3BoxItem& box, EM3Side side) {
            // Only the flag is set here. Boxes already dying are filtered out above, so they play
            // no second shield sound.
            if (box.ShieldTakes(side)) board.Assets().Play("shield_hit");
            else box.dying = true;
        });
}

// Our content cuts the box's eight pieces (32 pixels each) around its middle.
CM3ShardPieces BoxPieces(const CM3Assets& assets) {
    // The offsets walk a three by three grid in steps of 16 and leave out its middle, (16, 16).
    return M3Pieces(assets, "graph\\m3\\item_eff\\FIG_spec_BOX_ver_0%d.png",
                    {{0, 0}, {16, 0}, {32, 0}, {0, 16}, {32, 16}, {0, 32}, {16, 32}, {32, 32}});
}

}  // namespace m3_boxes
