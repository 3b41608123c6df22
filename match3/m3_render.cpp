// Drawing of the board: the dimming, the 38 layers of cells, items and effects, the
// frame around the cells, and the flights drawn again over the HUD.
#include <algorithm>
#include <cstdio>
#include <numbers>
#include <utility>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/draw_color_rect.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/texture_region.h"
#include "match3/items/bonus_item.h"
#include "match3/items/fog_cover.h"
#include "match3/items/m3_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "match3/m3_shard_effect.h"

namespace {

// Layers are drawn in ascending order, so a higher number covers a lower one. A layer's number is
// also the bit DrawsOn tests in an item family's mask, so each mask needs at least 38 bits and a
// renumbered layer has to be changed in the masks as well.
constexpr int kLayers = 38;
constexpr int kLayerBackground = 0;
constexpr int kLayerTile = 1;
constexpr int kLayerCannonMark = 2;
constexpr int kLayerStump = 3;
constexpr int kLayerDisableFire = 5;
constexpr int kLayerDisableFireEffects = 6;
constexpr int kLayerBombButton = 7;
constexpr int kLayerSelection = 8;
constexpr int kLayerFrame = 9;
constexpr int kLayerFire = 11;
constexpr int kLayerFigures = 14;
constexpr int kLayerChains = 19;
constexpr int kLayerIce = 23;
constexpr int kLayerWallShadows = 25;
constexpr int kLayerWalls = 26;
constexpr int kLayerDying = 27;
constexpr int kLayerFog = 28;
constexpr int kLayerCreature = 29;
constexpr int kLayerShards = 30;
constexpr int kLayerExplosions = 31;
constexpr int kLayerDyingSecond = 32;
constexpr int kLayerDyingBonus = 34;
constexpr int kLayerBlackFog = 35;
constexpr int kLayerFlights = 36;
constexpr int kLayerLightnings = 37;
// Layers on which the items of a cell draw themselves.
constexpr int kItemLayers[] = {4, 10, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 33, 37};

// The usual scale for cell pictures. Draw calls that pass 1.0 instead show their picture at its
// own size.
constexpr double kBoardScale = 0.5;
// The black over the canvas at full board alpha: 0.4 * 255 + 0.5 is 102.5, cut to 102 of 255.
constexpr double kDimming = 0.4;
constexpr double kQuarterTurn = std::numbers::pi / 2;

// Layers 14 and 37 have names of their own but are in the list too, so RenderCell hands them to
// RenderCellItems and they never reach its switch.
bool IsItemLayer(int layer) {
    return std::find(std::begin(kItemLayers), std::end(kItemLayers), layer) != std::end(kItemLayers);
}

// The fraction is cut off, not rounded: 0.5 gives 127 and anything under 1/255 gives 0. Alpha has
// to lie in 0 to 1, since a larger value would lose its top bits in the shift.
uint32_t WhiteWithAlpha(double alpha) { return (uint32_t(alpha * 255.0) << 24) | 0x00FFFFFFu; }

// A null picture draws nothing, so callers pass on optional pictures without testing them.
void Draw(const CTextureRegion* picture, double x, double y, double alpha, double scale = kBoardScale,
          double angle = 0.0, bool additive = false) {
    if (picture) picture->Render(x, y, alpha, scale, angle, additive);
}

void DrawEffect(const std::unique_ptr<CParticleSystem>& effect, double alpha) {
    if (effect) effect->Render(alpha);
}

// One frame piece as a quad at (x, y): the picture scaled, then turned clockwise by
// quarter turns (its "l" end first in clockwise order around the cell).
void DrawFramePiece(const CTextureRegion* piece, double x, double y, double scale, int quarterTurns, uint32_t colour) {
    // x and y are the top-left corner of the piece as it appears after turning, not of the
    // unturned picture.
    if (!piece || !g_engine) return;
    double w = 0, h = 0;
    piece->GetSize(&w, &h);
    w *= scale;
    h *= scale;
    // An odd number of quarter turns exchanges the sides: a piece of 64 by 10 after scaling covers
    // 10 by 64 when turned once.
    if (quarterTurns % 2) std::swap(w, h);
    float l, t, r, b;
    piece->GetTexCoords(&l, &t, &r, &b);
    // The picture's corners top-left, top-right, bottom-right, bottom-left.
    const float u[4] = {l, r, r, l}, v[4] = {t, t, b, b};
    const double xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    GfxQuad q{};
    for (int i = 0; i < 4; ++i) {
        // The quad stays upright and only the texture corners move round it. With one turn, corner
        // 0 (top-left) gets (0 - 1 + 4) % 4 = 3, the picture's bottom-left, and corner 1 gets the
        // picture's top-left, which is a clockwise turn. Adding 4 keeps the index from going
        // negative.
        const int k = (i - quarterTurns % 4 + 4) % 4;  // the picture corner this quad corner shows
        q.v[i] = GfxVertex{float(xs[i]), float(ys[i]), 0.0f, colour, u[k], v[k]};
    }
    q.tex = piece->Texture();
    q.blend = Blend_AlphaBlend;
    g_engine->Gfx_RenderQuad(&q);
}

}  // namespace

// The range test comes first because kind indexes layerMasks_; an item whose kind is outside the
// slots is drawn on no layer.
inline bool CM3::DrawsOn(const CM3Item* item, int layer) const {
    const int kind = item->kind;
    return kind >= 0 && kind < kM3KindSlots && (layerMasks_[size_t(kind)] >> layer) & 1;
}

// Draws the item resting in the cell, then the one still coming in, so the incoming item lies on
// top where they overlap. Each is tested against its own family's mask.
inline void CM3::RenderCellItems(const CM3Cell* cell, int layer) {
    CM3Item* item = cell->item.get();
    if (item && DrawsOn(item, layer)) {
        // On the figure layer the overlay call comes before the item's own drawing, which
        // therefore covers it.
        if (layer == kLayerFigures) item->RenderOverlay(kLayerFigures);
        item->Render(layer);
    }
    CM3Item* incoming = cell->incomingItem.get();
    if (incoming && DrawsOn(incoming, layer)) incoming->Render(layer);
    // Lightnings do not depend on the layer mask and are drawn for the cell's own bonus only, not
    // for an incoming one.
    if (layer == kLayerLightnings && CM3Item::GetKind(item) == M3Kind_Bonus) m3_bonuses::RenderLightnings(*item);
}

// Draws the tile flights that Render leaves out, and does nothing while there is no board.
void CM3HudPostRenderHook() {
    if (g_m3) g_m3->RenderFlyingObjectsOverHud();
}

// The start fade and the dimming multiply: a start clock of 0.5 with a dim value of 0.6 gives 0.3.
// A restart skips both the fade out and the fade in, so the board stays visible across it. The
// result is clamped because the clocks may run outside 0 to 1.
double CM3::BoardAlpha() const {
    double a = 1.0;
    if (screen_.levelStartState != 0 && !screen_.restarted) a = screen_.levelStartClock;
    if (screen_.dimState != 0) a *= screen_.dimValue;
    // This replaces the product instead of joining it: with a leave clock of 0.25 the alpha is
    // 0.75, whatever the start clock and the dimming say.
    if (screen_.leaving && !screen_.restartAfterLeaving) a = 1.0 - screen_.leaveClock;
    return std::clamp(a, 0.0, 1.0);
}

void CM3::Render() {
    const double a = BoardAlpha();
    const uint32_t dim = uint32_t(a * kDimming * 255.0 + 0.5);
    if (dim > 0) DrawColorRect(0, 0, kCanvasWidth, kCanvasHeight, dim << 24);
    // Without a loaded level there are no cells to draw, so the frame ends after the dimming and
    // the hint markers.
    if (!level_.loaded) {
        hints_->RenderMarkers();
        return;
    }
    // The layers are the outer loop and the cells the inner one, so a high layer of one cell also
    // covers the low layers of its neighbours. Swapping the loops would let a cell's tile cut into
    // effects that reach over its edge.
    for (int layer = 0; layer < kLayers; ++layer) {
        switch (layer) {
            // RenderBoard multiplies by BoardAlpha itself; passing the alpha here would apply the
            // fade twice.
            case kLayerFrame: RenderBoard(1.0); break;
            case kLayerDying:
            case kLayerDyingSecond:
            case kLayerDyingBonus:
                // Dying items get three passes. A bonus with layer 27 in its mask is rendered in
                // all three; other items are tested on 27 and 32 by their own mask and are left
                // out of 34.
                for (auto& item : effects_.dyingItems) {
                    // A dying bonus draws its layer 27 on each of these layers.
                    const int drawn = item->kind == M3Kind_Bonus ? kLayerDying : layer;
                    if ((item->kind == M3Kind_Bonus || layer != kLayerDyingBonus) && DrawsOn(item.get(), drawn))
                        item->Render(drawn);
                }
                break;
            case kLayerFlights:
                // False leaves out the tile flights, which RenderFlyingObjectsOverHud draws later
                // so that they pass over the HUD to their goal indicators.
                for (auto& object : effects_.flyingObjects) RenderFlyingBonus(object.get(), false);
                m3_creatures::RenderCreatureFlyEffects(*this);
                break;
            case kLayerShards:
                for (const auto& shard : effects_.shards) shard->Render();
                break;
            default:
                // Dying snow is drawn before the cells of the same layer, so the figures in the
                // cells cover it.
                if (layer == kLayerFigures)
                    for (auto& item : effects_.dyingItems)
                        if (item->kind == M3Kind_Snow && DrawsOn(item.get(), kLayerFigures))
                            item->Render(kLayerFigures);
                for (CM3Cell* cell : Cells()) RenderCell(cell, layer);  // columns outer, rows inner
                break;
        }
    }
    // The markers come after the last layer and so lie over the whole board.
    hints_->RenderMarkers();
}

void CM3::RenderFlyingObjectsOverHud() {
    for (auto& object : effects_.flyingObjects) RenderFlyingBonus(object.get(), true);
}

// The flag picks one of two separate groups, so no object is drawn by both passes. A rocket (type
// 2) is drawn with tiles false and skipped with true; a tile flight (type 1000) is the reverse.
void CM3::RenderFlyingBonus(CM3FlyingObject* object, bool tiles) {
    if (!object || (object->type == CM3FlyingObject::kTileFlight) != tiles) return;
    if (object->trail) object->trail->Render(1.0);
    if (object->path) m3_bonuses::RenderFlight(*this, *object);
}

void CM3::RenderCell(CM3Cell* cell, int layer) {
    if (!cell) return;
    const double a = BoardAlpha();
    const double x = cell->x, y = cell->y;
    // Neighbouring cells alternate between sets 0 and 1 like a chequerboard: column 3, row 4 gives
    // 7 % 2 = 1.
    const CM3TileSet& set = boardPictures_.sets[size_t((cell->column + cell->row) % 2)];
    CM3Item* item = cell->item.get();
    if (IsItemLayer(layer)) {
        RenderCellItems(cell, layer);
        return;
    }
    switch (layer) {
        case kLayerBackground: Draw(boardPictures_.tilesBack, x - 1, y - 1, a); break;
        case kLayerTile: RenderTileLayer(cell, a); break;
        case kLayerCannonMark:
            if (cell->cannonMark) {
                // The mark fades out as cannonRise grows: at 0.25 it is drawn with 0.75 of the
                // board's alpha.
                Draw(assets_.Picture("graph\\m3\\border\\iFace_mainTile_Cannon.png"), x, y, (1 - cell->cannonRise) * a);
                // The flash of a shot fades with its countdown.
                if (cell->cannonCountdown > 0)
                    Draw(assets_.Picture("graph\\m3\\border\\white_square.png"), x, y, cell->cannonCountdown * a);
            }
            break;
        case kLayerStump:
            if (CM3Item::GetKind(item) == M3Kind_Stump) item->Render(kLayerStump);
            break;
        case kLayerDisableFire:
            // A cannon mark in the cell hides both this picture and its effects on the next layer.
            if (cell->desc.DisableFire && !cell->cannonMark)
                Draw(assets_.Picture("graph\\m3\\DisableFire.png"), x - 11, y - 10, a, 1.0);
            break;
        case kLayerDisableFireEffects:
            if (cell->desc.DisableFire && !cell->cannonMark)
                for (const std::unique_ptr<CParticleSystem>& effect : cell->disableFireEffects) DrawEffect(effect, a);
            break;
        case kLayerBombButton: RenderBombButtonLayer(cell, a); break;
        case kLayerSelection:
            if (selection_.selected && selection_.column == cell->column && selection_.row == cell->row &&
                set.present) {
                // The highlight is weakened over contents that must stay readable, and the factors
                // combine: a bonus on a bomb button leaves 0.5 * 0.2 = 0.1 of the alpha.
                double alpha = a;
                if (CM3Item::GetKind(item) == M3Kind_Bonus) alpha *= 0.5;
                if (cell->bombButton) alpha *= 0.2;
                Draw(set.selected, x - 2, y - 2, alpha, 1.0);
            }
            break;
        case kLayerFire:
            for (const std::unique_ptr<CParticleSystem>& effect : cell->fireEffects) DrawEffect(effect, a);
            break;
        case kLayerChains:
            // Both items are passed because a chained item can still be on its way into the cell;
            // RenderItemChain ignores a null or unchained one.
            RenderItemChain(item);
            RenderItemChain(cell->incomingItem.get());
            break;
        case kLayerIce: {
            const CTextureRegion* ice = assets_.Picture("graph\\m3\\fig_spec_ICE.png");
            // Ice fades faster than the board on leaving, because the board's alpha already falls
            // with the same clock: at 0.5 the ice is at 0.5 * 0.5 = 0.25. Before a restart the
            // board's alpha does not fall, and this factor alone fades the ice.
            const double leave = screen_.leaving ? 1 - screen_.leaveClock : 1.0;
            if (cell->iced) {
                Draw(ice, x - 2, y - 2, a * leave);
            } else if (cell->frozen) {
                // The ice is invisible up to a freeze clock of 1, half visible at 1.25 and full
                // from 1.5.
                Draw(ice, x - 2, y - 2, std::clamp((cell->freezeClock - 1) * 2, 0.0, 1.0) * a * leave);
                DrawEffect(cell->iceParticles, a);
            }
            break;
        }
        case kLayerWallShadows:
        case kLayerWalls: RenderWallsLayer(cell, a, layer == kLayerWallShadows); break;
        case kLayerFog:
            if (cell->fogParticles) m3_fog::RenderFog(*cell);
            break;
        case kLayerCreature:
            if (cell->creature.Present()) m3_creatures::RenderCreature(*cell, a);
            break;
        case kLayerExplosions:
            if (cell->explosion)
                for (const std::unique_ptr<CParticleSystem>& effect : cell->explosionEffects) DrawEffect(effect, a);
            if (cell->cannonMark)
                for (const std::unique_ptr<CParticleSystem>& effect : cell->cannonEffects) DrawEffect(effect, a);
            break;
        case kLayerBlackFog: RenderBlackFogLayer(cell, a); break;
        default: break;
    }
}

// The items of a cell on an item layer: each only where its family draws.

// The tile set's tile with its match flash, a bomb button, a goal tile and the
// no-generation mark.
void CM3::RenderTileLayer(const CM3Cell* cell, double a) {
    const double x = cell->x, y = cell->y;
    const CM3TileSet& set = boardPictures_.sets[size_t((cell->column + cell->row) % 2)];
    if (set.present) {
        Draw(set.tile, x + 1, y + 1, a);
        // The same tile is added over itself, so the match flash brightens it; a flash value of 0
        // adds nothing.
        Draw(set.tile, x + 1, y + 1, cell->flashValue * a, kBoardScale, 0, true);
    }
    if (cell->bombButton && (cell->bombButtonGroup == 1 || cell->bombButtonGroup == 2)) {
        const CTextureRegion* button =
            assets_.Picture(cell->bombButtonGroup == 1 ? "graph\\m3\\Button1.png" : "graph\\m3\\Button2.png");
        // While the button's timer is above zero it takes the place of the board's alpha.
        const double alpha = cell->bombButtonTimer > 0 ? cell->bombButtonTimer : a;
        Draw(button, x, y, alpha, 1.0);
        if (cell->bombButtonGroup == flash_.flashingGroup) Draw(button, x, y, flash_.output * a, 1.0, 0, true);
    }
    // The tile is still drawn after its flag is cleared, until tileFade reaches 0. Tile numbers
    // start at 1, hence the index minus one, and the range test guards the array. A glow of 1 with
    // a fade of 0.5 gives 0.5 * 0.5 = 0.25 of the alpha.
    if ((cell->tile || cell->tileFade > 0) && cell->tileNumber >= 1 && cell->tileNumber <= kM3TileKinds)
        Draw(assets_.tilePictures[size_t(cell->tileNumber - 1)], x - 1, y - 1,
             (1 - cell->tileGlow * 0.5) * cell->tileFade * a);
    if (cell->desc.DisableItemGeneration) Draw(boardPictures_.disableItemGeneration, x + 1, y + 1, a);
}

// A cell-level bomb button: the ice bomb's snow, the button with its flash, its
// effects.
void CM3::RenderBombButtonLayer(const CM3Cell* cell, double a) {
    const double x = cell->x, y = cell->y;
    if (!cell->bombButton || cell->cannonMark) return;
    const int group = cell->bombButtonGroup;
    if (group == 3) {
        Draw(assets_.Picture("graph\\m3\\IceBomb\\IceBombCenter.png"), x, y, a);
        // Each snow picture goes with the neighbour at offset dc, dr. It is drawn 64 canvas units
        // that way, and only if a cell exists there, so no snow lies outside the board.
        const struct {
            const char* picture;
            int dc, dr;
        } snow[] = {{"graph\\m3\\IceBomb\\SnowTop.png", 0, -1},
                    {"graph\\m3\\IceBomb\\SnowLeft.png", -1, 0},
                    {"graph\\m3\\IceBomb\\SnowRight.png", 1, 0},
                    {"graph\\m3\\IceBomb\\SnowBottom.png", 0, 1}};
        for (const auto& s : snow)
            if (CellExists(cell->column + s.dc, cell->row + s.dr))
                Draw(assets_.Picture(s.picture), x + 64 * s.dc, y + 64 * s.dr, a);
    }
    if (group == 1 || group == 2) {
        char name[32];
        std::snprintf(name, sizeof name, "graph\\m3\\BombButton%d.png", group);
        const CTextureRegion* button = assets_.Picture(name);
        Draw(button, x, y, a);
        // The flash is added over the button at 0.3 of its strength, softer than the full flash on
        // the tile layer.
        if (group == flash_.flashingGroup)
            Draw(button, x, y, flash_.output * a * 0.3, kBoardScale, 0, true);
    }
    // The third bomb button effect is left to RenderBlackFogLayer, which draws it above the
    // figures.
    DrawEffect(cell->bombButtonEffects[0], a);
    DrawEffect(cell->bombButtonEffects[1], a);
}

// The cell's bottom and right walls, or their shadows.
void CM3::RenderWallsLayer(const CM3Cell* cell, double a, bool shadow) {
    const double x = cell->x, y = cell->y;
    // A type without a picture gives null, which Draw skips.
    auto picture = [&](int type) -> const CTextureRegion* {
        const CM3BoardPictures& p = boardPictures_;
        switch (type) {
            case M3Wall_Wall: return shadow ? p.wallShadow : p.wall;
            case M3Wall_Stones: return shadow ? p.stonesShadow : p.stones;
            case M3Wall_Boards: return shadow ? p.boardsShadow : p.boards;
            default: return nullptr;
        }
    };
    const int bottom = CM3Cell::GetBottomWallType(cell), right = CM3Cell::GetRightWallType(cell);
    if (bottom) {
        const double dx = shadow ? 16 : (bottom == M3Wall_Wall ? 8 : 11);
        const double dy = shadow ? 14 : (bottom == M3Wall_Wall ? 7 : 9);
        // The wall pictures stand upright as the right wall uses them, so the bottom wall is the
        // same picture turned by a quarter. The offsets differ by type and for shadows, and the
        // wall's animation value scales its alpha.
        Draw(picture(bottom), x + dx, y + dy, CM3Cell::GetBottomWallAnim(cell) * a, kBoardScale, kQuarterTurn);
    }
    if (right) {
        const double dx = shadow ? 45 : (right == M3Wall_Wall ? 38 : 40);
        const double dy = shadow ? -19 : (right == M3Wall_Wall ? -22 : -24);
        Draw(picture(right), x + dx, y + dy, CM3Cell::GetRightWallAnim(cell) * a);
    }
}

// The BlackFog; in a cell without it the third bomb-button effect, the spare and
// tile effects and a toggle button's blocker.
void CM3::RenderBlackFogLayer(const CM3Cell* cell, double a) {
    const double x = cell->x, y = cell->y;
    const CM3Item* item = cell->item.get();
    // The fog replaces everything else on this layer, so the cell's late effects and its blocker
    // stay hidden until the fog's particles are gone.
    if (cell->blackFogParticles) {
        DrawEffect(cell->blackFogParticles, cell->fogAlpha * a);
        return;
    }
    DrawEffect(cell->bombButtonEffects[2], a);
    DrawEffect(cell->spareEffect, a);
    DrawEffect(cell->tileParticles, a);
    if (cell->blockingGroup < 1 || cell->blockingGroup > 3 || m3_toggles::IsUsedToggleButton(item)) return;
    // While the highlight runs, it fades the blocker in or out: at 0.4 with a full blockerFade, a
    // blocked cell shows it at 0.4 and an unblocked one at 0.6. Afterwards blockerFade alone
    // decides.
    double alpha = cell->blockerFade;
    if (cell->blockerHighlight > 0)
        alpha = cell->blocked ? cell->blockerHighlight * cell->blockerFade : 1 - cell->blockerHighlight;
    char name[40];
    std::snprintf(name, sizeof name, "graph\\m3\\ToggleButtonBlocker%d.png", cell->blockingGroup);
    const CTextureRegion* blocker = assets_.Picture(name);
    Draw(blocker, x - 0.5, y - 0.5, alpha * a);
    if (cell->pulseValue > 0) Draw(blocker, x - 0.5, y - 0.5, cell->pulseValue, kBoardScale, 0, true);
}

void CM3::RenderItemChain(CM3Item* item) {
    if (!item || !item->chained || item->chainTime <= 0) return;
    // On leaving, the chains go before the board does: the factor is 1 at a leave clock of 0, 0.5
    // at 0.35 and 0 from 0.7 on.
    const double factor = screen_.leaving ? std::clamp((1 - screen_.leaveClock - 0.3) / 0.7, 0.0, 1.0) : 1.0;
    const double t = item->chainTime;
    // The chain fades in until chainTime is 1 and then stays full, while the glow drawn over it
    // rises to 1 and falls again. At 0.5 both are 0.5; at 1.5 the chain is 1 and the glow 0.5; at
    // 2 the glow is gone.
    Draw(assets_.chain, item->x + 2, item->y + 2, std::min(t, 1.0) * factor);
    Draw(assets_.chain, item->x + 2, item->y + 2, (t > 1 ? 2 - t : t) * factor, kBoardScale, 0, true);
}

void CM3::RenderBoard(double alpha) {
    const uint32_t colour = WhiteWithAlpha(BoardAlpha() * alpha);
    // An alpha that rounds down to 0 would show nothing, so the walk over the whole grid is
    // spared.
    if ((colour >> 24) == 0) return;
    const CM3BoardPictures& p = boardPictures_;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            const CM3Cell* cell = GetCell(c, r);
            if (!cell) continue;
            // The frame is found from the existing cells outward, and edge cells ask about places
            // off the grid, such as column -1. CellExists has to answer false there or the outer
            // frame would be missing.
            auto hole = [&](int dc, int dr) { return !CellExists(c + dc, r + dr); };
            const double x = cell->x, y = cell->y;
            // The sides clockwise from the top: the neighbour across the side, the
            // diagonal neighbours at the side's first and second end (clockwise), and
            // where the piece goes.
            const struct {
                int dc, dr;
                int firstDc, firstDr, secondDc, secondDr;
                double px, py;
            } sides[4] = {
                {0, -1, -1, -1, 1, -1, x - 1, y - 11},
                {1, 0, 1, -1, 1, 1, x + grid_.cellWidth - 3, y - 1},
                {0, 1, 1, 1, -1, 1, x - 1, y + grid_.cellHeight - 3},
                {-1, 0, -1, 1, -1, -1, x - 11, y - 1},
            };
            for (int turn = 0; turn < 4; ++turn) {
                const auto& s = sides[turn];
                if (!hole(s.dc, s.dr)) continue;
                // A cell at a side's diagonal means the frame bends inward at that end, so the
                // piece is shortened there. With nothing above the cell but a cell at its
                // top-left, the top side gets straightShortL.
                const bool first = !hole(s.firstDc, s.firstDr), second = !hole(s.secondDc, s.secondDr);
                const CTextureRegion* piece = first && second ? p.straightShortLR
                                              : first         ? p.straightShortL
                                              : second        ? p.straightShortR
                                                              : p.straightBorder;
                // The side's index is also its number of quarter turns, so the table must keep its
                // clockwise order from the top: the right side is 1 and gets the picture turned
                // once.
                DrawFramePiece(piece, s.px, s.py, kBoardScale, turn, colour);
            }
            // The corners; only the top-left one does not look at its diagonal.
            const struct {
                bool drawn;
                double dx, dy;
            } corners[4] = {
                {hole(0, -1) && hole(-1, 0), -15, -15},
                {hole(0, -1) && hole(1, -1) && hole(1, 0), 59, -15},
                {hole(-1, 0) && hole(-1, 1) && hole(0, 1), -15, 59},
                {hole(1, 0) && hole(1, 1) && hole(0, 1), 59, 59},
            };
            // All four corners use one unturned picture at its own size, placed by the offsets in
            // the table.
            for (const auto& k : corners)
                if (k.drawn) DrawFramePiece(p.borderCorner, x + k.dx, y + k.dy, 1.0, 0, colour);
        }
}
