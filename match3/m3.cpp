/*
 * Holds part of the board's working code: taking the board down, adding and removing cells,
 * starting effects, judging which cells can be selected, breaking walls, moving the black fog and
 * picking figure colours. Wall breaking and fog are driven by a mask of matched cells, and broken
 * edges hand their shards to the effects list. Cell removal comes in two forms, at once or queued
 * until RemoveQueuedCells. Colour picking keeps a short memory for each column, which the draw by
 * chance has to respect.
 */
#include "match3/m3.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/options.h"
#include "match3/items/bonus_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/key_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3_shard_effect.h"
#include "services/sound_sample.h"

// The board in use, or null; the destructor resets it only if it still points to the board being
// destroyed.
CM3* g_m3 = nullptr;

namespace {

// Indexed by a cell's blackFogCounter, so it needs kBlackFogMoves + 1 entries: 0 is full fog, 10
// is clear.
constexpr double kBlackFogOpacity[11] = {1.0, 0.75, 0.65, 0.6, 0.55, 0.45, 0.4, 0.3, 0.2, 0.15, 0.0};
constexpr int kBlackFogMoves = 10;
// Compared with the elapsed time: from then on counters no longer run down, and cleared fog stays
// away.
constexpr double kBlackFogReturnsUntil = 180.0;

// Draws of a figure colour before the pick is made among the colours the run rule
// allows.
constexpr int kColourRedraws = 16;

}  // namespace

CM3::CM3() : hints_(std::make_unique<CM3HintManager>(*this)), layerMasks_(M3LayerMasks()) {}

CM3::~CM3() {
    screen_.hud.reset();  // before the level's pictures it shows are given back
    ClearLevel();
    // The pictures are given back only while the resource manager still exists.
    if (g_resourceManager) {
        CM3BoardPictures& p = boardPictures_;
        for (CM3TileSet& set : p.sets)
            for (CTextureRegion* region : {set.tile, set.glow, set.selected, set.mouseHighlight})
                g_resourceManager->ReleaseTexture(region);
        for (CTextureRegion* region :
             {p.tilesBack, p.straightBorder, p.straightShortL, p.straightShortLR, p.straightShortR, p.borderCorner,
              p.wall, p.wallShadow, p.boards, p.boardsShadow, p.stones, p.stonesShadow, p.disableItemGeneration})
            g_resourceManager->ReleaseTexture(region);
    }
    // Another board may have taken over g_m3 already; its pointer and hook must survive this
    // destructor.
    if (g_m3 == this) {
        g_m3 = nullptr;
        pictures_links::SetBoardCellsRectHook(nullptr);
    }
}

void CM3::QueueDying(std::unique_ptr<CM3Item> item) { effects_.dyingItems.push_back(std::move(item)); }

CM3Effects::CM3Effects() = default;
CM3Effects::~CM3Effects() = default;

void CM3::StartShards(double x, double y, const CM3ShardPieces& pieces) {
    auto shard = std::make_unique<CShardEffect>();
    shard->Init(x, y, pieces, grid_.cellWidth, grid_.cellHeight);
    effects_.shards.push_back(std::move(shard));
}

void CM3::AddFlyingObject(std::unique_ptr<CM3FlyingObject> object) {
    effects_.flyingObjects.push_back(std::move(object));
}

// The grid owns the cell and the caller gets a plain pointer, or null for a place outside the
// board. The screen position is filled in here, before the cell is used.
CM3Cell* CM3::AddCell(int column, int row) {
    if (column < 0 || column >= kBoardColumns || row < 0 || row >= kBoardRows) return nullptr;
    CM3Cell* cell = grid_.Put(size_t(CellIndex(column, row)), std::make_unique<CM3Cell>(*this, column, row));
    CellToScreen(column, row, &cell->x, &cell->y);
    return cell;
}

std::unique_ptr<CParticleSystem> CM3::FireAtCellCentre(const CM3Cell& cell, const char* description) const {
    return FireAtCellCentre(cell, assets_.Particles(description));
}

std::unique_ptr<CParticleSystem> CM3::FireAtCellCentre(const CM3Cell& cell, const CParticleSystemInfo* info) const {
    // A missing particle description gives null, so callers must be ready for a cell without the
    // effect.
    if (!info) return nullptr;
    auto ps = std::make_unique<CParticleSystem>();
    ps->Init(info);
    ps->FireAt(float(cell.x + grid_.cellWidth / 2), float(cell.y + grid_.cellHeight / 2));
    return ps;
}

void CM3::RemoveCell(int column, int row) {
    if (column < 0 || column >= kBoardColumns || row < 0 || row >= kBoardRows) return;
    grid_.Remove(size_t(CellIndex(column, row)));
}

// Only notes the index; the cell stays on the board until RemoveQueuedCells. The range test comes
// first because the index is later split back into column and row without another look.
void CM3::RemoveCellAfterUpdates(int column, int row) {
    if (column < 0 || column >= kBoardColumns || row < 0 || row >= kBoardRows) return;
    grid_.removals.push_back(CellIndex(column, row));
}

void CM3::RemoveQueuedCells() {
    // Splits the index column by column: on a board of 8 rows, 26 would be column 3, row 2.
    // Nothing run by RemoveCell may queue another removal, since the list is being walked.
    for (int index : grid_.removals) RemoveCell(index / kBoardRows, index % kBoardRows);
    grid_.removals.clear();
}

bool CM3::IsCellSelectable(int column, int row) const {
    if (column < 0 || row < 0 || column >= kBoardColumns || row >= kBoardRows) return false;
    const CM3Cell* cell = GetCell(column, row);
    if (!cell || cell->blocked || cell->IsDarkBlackFog() || cell->creature.Present()) return false;
    if (CM3Cell::BlocksMovement(cell)) return false;
    // A cell whose item is still on its way counts as empty here.
    if (cell->incomingItem || !cell->item) return false;
    const CM3Item* item = cell->item.get();
    if (item->swapping || item->dying || item->falling || cell->iced) return false;
    switch (item->kind) {
        case M3Kind_Coin: {
            // Only a half whose join is not running.
            const CM3CoinItem* coin = m3_coins::AsCoin(item);
            if (!coin || !coin->IsHalf() || coin->joining) return false;
            break;
        }
        case M3Kind_ToggleButton:
        case M3Kind_Cannon:
        case M3Kind_Stump:
        case M3Kind_Trunk:
        case M3Kind_Bottle:
        case M3Kind_FireSource:
        case M3Kind_Box:
        case M3Kind_BombButton:
        case M3Kind_Stone:
        case M3Kind_Snow:
        case M3Kind_Leaf:
        case M3Kind_MovingObject:
        case M3Kind_BombBombButton: return false;
        // A key can be selected only while it stands still.
        case M3Kind_Key:
            if (const CM3KeyItem* key = m3_keys::AsKey(item); !key || key->moving) return false;
            break;
        // The remaining kinds, figures among them, are left to the cover and chain test below.
        default: break;
    }
    if (cell->cover || item->chained) return false;
    return true;
}

bool CM3::IsFreeStandardItem(const CM3Item* item) const {
    if (!item || item->kind != M3Kind_Standart || !item->AtRest()) return false;
    // Finds the cell through the item's own column and row, so these must match the cell that
    // holds it.
    return IsCellUsable(GetCell(item->column, item->row));
}

bool CM3::CanPlaceBonusAt(int column, int row, int bonusType) const {
    if (!IsCellSelectable(column, row)) return false;
    const CM3Cell* cell = GetCell(column, row);
    if (CM3Cell::GetItemKind(cell) != M3Kind_Standart || cell->desc.DisableBonus != 0) return false;
    // One dice at a time, also while one is still to appear.
    if (bonusType == CM3BonusItem::kDice)
        for (const CM3Cell* other : Cells())
            if (other->pendingBonus == CM3BonusItem::kDice || m3_bonuses::BonusType(other->item.get()) == CM3BonusItem::kDice ||
                m3_bonuses::BonusType(other->incomingItem.get()) == CM3BonusItem::kDice)
                return false;
    return true;
}

namespace {
// The four edges of a cell in their order: its right and bottom edges, the left
// neighbour's right edge and the upper neighbour's bottom edge, each given to visit
// as the cell that stores it and whether it is a right edge.
template <class Visit>
void ForEachEdgeOf(const CM3& board, CM3Cell& cell, Visit visit) {
    // Each edge between two cells is stored once, in the left or the upper one. The left edge of
    // cell (3, 2) is therefore the right edge of (2, 2). At the board's rim there is no neighbour
    // and the visit is left out.
    visit(cell, true);
    visit(cell, false);
    if (CM3Cell* left = board.GetCell(cell.column - 1, cell.row)) visit(*left, true);
    if (CM3Cell* up = board.GetCell(cell.column, cell.row - 1)) visit(*up, false);
}
}  // namespace

// Whatever is not boards gets the stone pieces, so callers pass only edges of these two types.
void CM3::StartEdgeShards(const CM3Cell& owner, bool right) {
    const CM3WallRecord& edge = right ? owner.rightEdge : owner.bottomEdge;
    const bool boards = edge.type == M3Wall_Boards;
    const CM3ShardPieces& pieces = right ? (boards ? assets_.boardsRight : assets_.stonesRight)
                                         : (boards ? assets_.boardsBottom : assets_.stonesBottom);
    // Half a cell further on, a cell-sized area has the edge in its middle: with cells 80 wide, it
    // runs from 40 to 120 around the edge at 80.
    if (right) StartShards(owner.x + grid_.cellWidth / 2, owner.y, pieces);
    else StartShards(owner.x, owner.y + grid_.cellHeight / 2, pieces);
}

// Breaks boards and stones on all four edges, whatever stands in the cell; HitWallsNextToMatches
// breaks boards only.
void CM3::BreakCellWalls(int column, int row) {
    if (column < 0 || row < 0) return;
    CM3Cell* cell = GetCell(column, row);
    if (!cell) return;
    cell->hitMark = true;
    ForEachEdgeOf(*this, *cell, [this](CM3Cell& owner, bool right) {
        CM3WallRecord& edge = right ? owner.rightEdge : owner.bottomEdge;
        // The hit value doubles as a guard: an edge already breaking is not started again.
        if (edge.present && (edge.type == M3Wall_Stones || edge.type == M3Wall_Boards) && edge.hit == 0.0) {
            edge.hit = 1.0;
            StartEdgeShards(owner, right);
        }
    });
}

void CM3::HitWallsNextToMatches(const CM3MatchMask& mask) {
    ForEachMarked(mask, [this](size_t index) {
        CM3Cell* cell = GetCell(int(index) / kBoardRows, int(index) % kBoardRows);
        if (!cell || cell->cover || cell->iced || cell->creature.Present() || cell->blocked) return;
        const int kind = CM3Cell::GetItemKind(cell);
        // Only figures and bonuses break boards, and only in a cell that is free of cover, ice,
        // creature and block.
        if (kind != M3Kind_Standart && kind != M3Kind_Bonus) return;
        ForEachEdgeOf(*this, *cell, [this](CM3Cell& owner, bool right) {
            CM3WallRecord& edge = right ? owner.rightEdge : owner.bottomEdge;
            // Two matched cells may share an edge. The first sets hit, so the second finds it
            // above zero, and the edge gives one set of shards and one sound.
            if (edge.present && edge.type == M3Wall_Boards && edge.hit == 0.0) {
                edge.hit = 1.0;
                StartEdgeShards(owner, right);
                assets_.Play("box_explosion");
            }
        });
    });
}

// Counts the fog back in, one step for each change of the move number, and clears it where a match
// lies beside it. A cell cleared now goes 10, 9, 8 with the following moves, with fog targets 0.0,
// 0.15, 0.2, and is fully dark after ten.
void CM3::UpdateBlackFog(const CM3MatchMask& mask, int moves) {
    // Only a change is seen, not its size: a count that rises by two between calls still takes one
    // step.
    const bool moved = moves != turn_.blackFogMovesSeen;
    turn_.blackFogMovesSeen = moves;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = GetCell(c, r);
            if (!cell || !cell->desc.BlackFog) continue;
            cell->blackFogCounter = std::clamp(cell->blackFogCounter, 0, kBlackFogMoves);
            // Read before the countdown below, so the new step shows on the next call.
            cell->fogTarget = float(kBlackFogOpacity[cell->blackFogCounter]);
            if (cell->blackFogCounter > 0 && moved && outcome_.elapsedTime < kBlackFogReturnsUntil)
                --cell->blackFogCounter;
            // A blocked cell still darkens but cannot be cleared by a match.
            if (cell->blocked) continue;
            struct Side {
                int dc, dr;
                bool walled;
            };
            const Side sides[4] = {{0, 1, CM3Cell::HasBottomWall(cell)},
                                   {0, -1, CM3Cell::HasTopWall(cell)},
                                   {1, 0, CM3Cell::HasRightWall(cell)},
                                   {-1, 0, CM3Cell::HasLeftWall(cell)}};
            for (const Side& s : sides) {
                const int nc = c + s.dc, nr = r + s.dr;
                // What counts is a match in a neighbouring cell with no wall between; a match in
                // the fogged cell itself is not looked at.
                if (!InBoard(nc, nr) || s.walled || !mask[CellIndex(nc, nr)]) continue;
                const bool wasDark = cell->blackFogCounter == 0;
                cell->blackFogCounter = kBlackFogMoves;
                cell->fogTarget = 0.0f;
                // The sound is for fog that was fully dark; a half-returned fog clears silently.
                if (wasDark) {
                    // "remove_aurora" is not started again while it plays.
                    CSoundSample* aurora = assets_.Sound("remove_aurora");
                    if (!CSoundSample::IsPlaying(aurora)) CSoundSample::Play(aurora, 0, -1.0);
                }
            }
        }
}

void CM3::CreateCellParticles(int column, int row) {
    CM3Cell* cell = GetCell(column, row);
    if (!cell) return;
    // Counter 0 means full fog, so the cell starts dark.
    cell->blackFogCounter = 0;
    cell->blackFogParticles = FireAtCellCentre(*cell, "particles\\black_fog.psi");
}

int CM3::UsableColourCount() const {
    int n = 0;
    for (int i = 0; i < level_.file.paletteCount; ++i)
        if (level_.file.palette[i].chance > 0) ++n;
    return n;
}

// Draws by weight: with chances 10, 30 and 60 and a draw of 35, the running sums are 10 and 40, so
// index 1 is taken. Returns -1 when no colour is allowed.
int CM3::DrawColour(const std::function<bool(int)>& allowed) const {
    const int count = level_.file.paletteCount;
    double weight = 0;
    for (int i = 0; i < count; ++i)
        if (allowed(i)) weight += level_.file.palette[i].chance;
    // Without an engine the draw is 0, which gives the first allowed colour.
    const double r = g_engine ? g_engine->Random_Float(0.0f, float(weight)) : 0.0;
    int first = -1;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        if (!allowed(i)) continue;
        if (first < 0) first = i;
        sum += level_.file.palette[i].chance;
        if (sum >= r) return i;
    }
    // Reached if rounding leaves the sum just below the draw.
    return first;
}

int CM3::PickFigureColour(int column) {
    const int count = level_.file.paletteCount;
    if (count <= 0) return 0;
    double total = 0;
    for (int i = 0; i < count; ++i) total += level_.file.palette[i].chance;
    // With fewer than two usable colours the rule against a third pick in a row
    // cannot hold; the pick is then returned as drawn, so the picker always ends.
    const bool runRule = UsableColourCount() >= 2;
    // References into the column's stored memory, so the assignments below last until the next
    // pick for that column.
    auto& [last, run] = turn_.columnColours[std::clamp(column, 0, kBoardColumns - 1)];
    // A pick by chance among the colours that the test lets through.
    auto draw = [&](auto allowed) { return DrawColour(allowed); };
    for (int attempt = 0;; ++attempt) {
        // One colour of a far greater chance than the others would be drawn again
        // for a long time: after a few draws the pick is made among the others.
        int pick = attempt < kColourRedraws
                       ? draw([](int) { return true; })
                       : draw([&](int i) { return i != last && level_.file.palette[i].chance > 0; });
        if (pick < 0) pick = std::max(last, 0);
        // A new colour starts its run at 1; run 0 marks a column without any pick yet.
        if (pick != last || run == 0) {
            last = pick;
            run = 1;
            return pick;
        }
        // Allows the second of a colour in a row. After 2, 2 a further 2 falls through both tests
        // and is drawn again, until another colour comes up.
        if (run < 2 || !runRule) {
            ++run;
            return pick;
        }
    }
}

