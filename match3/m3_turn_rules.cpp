// The turn rules of the board: swaps, the match search and its resolution, falling
// and generator cells, the move count and the reshuffle of a stuck board.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/effects/spline_path_mover.h"
#include "game/profile_manager.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stone_item.h"
#include "match3/items/stump_item.h"
#include "match3/m3.h"
#include "services/sound_sample.h"

namespace {

constexpr double kStuckQuietTime = 2.5;
constexpr double kRequestedQuietTime = 0.2;
constexpr int kReshuffleAttempts = 10000;
constexpr double kReshuffleLength = 1.0;
constexpr int kStarBonus = 3;
constexpr int kShuffleBonus = 5;
constexpr double kGoalIndicatorY = 25.0;

using m3_bonuses::BonusType;

bool IsKind(const CM3Cell* cell, int kind) { return CM3Cell::GetItemKind(cell) == kind; }

uint32_t TileFlightColour(int tileNumber) {
    switch (tileNumber) {
        case 1: return 0xffff00;
        case 2: return 0x00ff00;
        case 3: return 0xff0000;
        case 4: return 0x0000ff;
        default: return 0xffe341;
    }
}

}  // namespace

CM3FlyingObject::CM3FlyingObject() = default;
CM3FlyingObject::~CM3FlyingObject() = default;

// A trail without a head emitter (its description is missing) has nothing to fly.
bool CM3FlyingObject::Arrived() const { return !trail || !trail->head || trail->arrived; }

namespace {

// The item of the cell of that index, or null.
CM3Item* CellItem(const CM3Grid& grid, int index) {
    const CM3Cell* cell = grid.At(size_t(index));
    return cell ? cell->item.get() : nullptr;
}

// A cell's match key (CM3::CM3MatchKeys, of kKeySlots slots).
constexpr int kKeySlots = 272;
constexpr uint8_t MatchKey(const CM3Item* item, int index) {
    if (item && item->kind == M3Kind_Standart) [[likely]]
        return uint8_t(static_cast<const CM3StandartItem*>(item)->colour);
    return uint8_t(0x80 | (index & 0x7f));
}

// The keys of every slot without a figure (of the cells and beyond the board).
constexpr std::array<uint8_t, kKeySlots> NoFigureKeys() {
    std::array<uint8_t, kKeySlots> keys{};
    for (int i = 0; i < kKeySlots; ++i) keys[size_t(i)] = MatchKey(nullptr, i);
    return keys;
}
constexpr std::array<uint8_t, kKeySlots> kNoFigureKeys = NoFigureKeys();

}  // namespace

void CM3::TakeSnapshot(CM3Snapshot* snapshot) const {
    for (int i = 0; i < kBoardCells; ++i) (*snapshot)[size_t(i)] = CellItem(grid_, i);
}

void CM3::GatherMatchKeys(const CM3Snapshot* snapshot, CM3MatchKeys* keys) const {
    // Every frame's search gathers every cell's key: the keys without a figure are
    // copied whole, then each figure writes its own (most cells hold one).
    static_assert(kKeySlots == kMatchKeySlots);
    *keys = kNoFigureKeys;
    auto gather = [keys](size_t i, const CM3Item* item) {
        if (item && item->kind == M3Kind_Standart) [[likely]]
            (*keys)[i] = MatchKey(item, int(i));
    };
    if (snapshot) CM3Grid::ForEachIndex([&](size_t i) { gather(i, (*snapshot)[i]); });
    else grid_.ForEachCell([&](size_t i, const CM3Cell& cell) { gather(i, cell.item.get()); });
}

bool CM3::FallPathOpen(int column, int row, int direction) const {
    const CM3Cell* source = GetCell(column, row);
    if (CM3Cell::HasBottomWall(source)) return false;
    if (direction < 0) {
        // down to the right, past the cell on the right and the one below
        return !CM3Cell::HasRightWall(source) && !CM3Cell::HasRightWall(GetCell(column, row + 1)) &&
               !CM3Cell::HasBottomWall(GetCell(column + 1, row));
    }
    if (direction > 0) {
        // down to the left, past the cell on the left and the target
        const CM3Cell* left = GetCell(column - 1, row);
        return !CM3Cell::HasBottomWall(left) && !CM3Cell::HasRightWall(left) &&
               !CM3Cell::HasRightWall(GetCell(column - 1, row + 1));
    }
    return true;
}

bool CM3::IncomingCannotMoveOn(int column, int row, bool diagonalOnly) const {
    for (int direction : {0, -1, 1}) {
        if (direction == 0 && diagonalOnly) continue;
        const CM3Cell* below = GetCell(column - direction, row + 1);
        if (below && !below->item && !below->incomingItem && FallPathOpen(column, row, direction)) return false;
    }
    return true;
}

const CM3StandartItem* CM3::MatchableFigure(const CM3Item* item) const {
    if (!item || item->kind != M3Kind_Standart || !item->AtRest()) return nullptr;
    // A figure is judged in its own cell (after a trial swap, the cell it left).
    if (!IsCellUsable(GetCell(item->column, item->row))) return nullptr;
    const auto* figure = static_cast<const CM3StandartItem*>(item);
    return figure->skipInitialAnalysis ? nullptr : figure;
}

namespace {

// The windows of three cells that the search looks at, both found in one walk over
// the keys: across, of the cells one column apart (none starts in the last two
// columns), and down, of three cells in a row of indices (none reaching into the next
// column). The walk covers the board's indices rounded up to whole blocks of sixteen,
// so that it runs as a vector loop; no window starts beyond the board.
constexpr int kWindowScan = 240;
constexpr uint8_t kAcrossWindow = 1, kDownWindow = 2;
static_assert(kWindowScan >= kBoardCells && kWindowScan % 16 == 0);
static_assert(kWindowScan - 1 + 2 * kBoardRows < kKeySlots);

constexpr std::array<uint8_t, kWindowScan> WindowStarts() {
    std::array<uint8_t, kWindowScan> starts{};
    for (int i = 0; i < kBoardCells; ++i)
        starts[size_t(i)] = uint8_t((i / kBoardRows + 2 < kBoardColumns ? kAcrossWindow : 0) |
                                    (i % kBoardRows + 2 < kBoardRows ? kDownWindow : 0));
    return starts;
}
constexpr std::array<uint8_t, kWindowScan> kWindowStarts = WindowStarts();

// Calls visit with the index and the value of every byte that is not 0, in order,
// eight bytes a word, until it answers false; false then.
template <size_t N, class Visit>
bool ForEachSetByte(const std::array<uint8_t, N>& bytes, Visit visit) {
    static_assert(N % 8 == 0);
    for (size_t w = 0; w < N; w += 8) {
        uint64_t word;
        std::memcpy(&word, &bytes[w], 8);
        while (word) {
            const int byte = std::countr_zero(word) / 8;
            word &= ~(uint64_t(0xff) << (8 * byte));
            if (!visit(int(w) + byte, bytes[w + size_t(byte)])) return false;
        }
    }
    return true;
}

}  // namespace

int CM3::CountRuns(const CM3Snapshot* snapshot, const CM3MatchKeys& keys, CM3MatchMask* mask) const {
    if (mask) mask->fill(0);
    if (outcome_.goalsMet) return 0;
    // Three equal keys are a run's candidate: the three figures decide.
    std::array<uint8_t, kWindowScan> windows;
    uint8_t any = 0;
    for (int i = 0; i < kWindowScan; ++i) {
        const uint8_t k = keys[size_t(i)];
        const uint8_t across = uint8_t((k == keys[size_t(i + kBoardRows)]) & (k == keys[size_t(i + 2 * kBoardRows)]));
        const uint8_t down = uint8_t((k == keys[size_t(i + 1)]) & (k == keys[size_t(i + 2)]));
        windows[size_t(i)] = uint8_t((across | down << 1) & kWindowStarts[size_t(i)]);
        any |= windows[size_t(i)];
    }
    if (!any) return 0;
    auto itemAt = [&](int i) { return snapshot ? (*snapshot)[size_t(i)] : CellItem(grid_, i); };
    auto isRun = [&](int a, int b, int d) {
        const CM3StandartItem* x = MatchableFigure(itemAt(a));
        const CM3StandartItem* y = x ? MatchableFigure(itemAt(b)) : nullptr;
        const CM3StandartItem* z = y ? MatchableFigure(itemAt(d)) : nullptr;
        return z && x->colour == y->colour && x->colour == z->colour;
    };
    // A falling item that will stop beside a run and may lengthen it: the whole
    // search waits until it has landed.
    auto waitsBeside = [&](int c, int r, bool diagonalOnly) {
        const CM3Cell* cell = GetCell(c, r);
        return cell && cell->incomingItem && IncomingCannotMoveOn(c, r, diagonalOnly);
    };
    // The search waits, or finds the same runs, in whatever order it meets them.
    CM3MatchMask local{};
    int count = 0;
    constexpr int kStep = kBoardRows;
    // Each answers false where the search waits.
    auto across = [&](int i) {
        if (!isRun(i, i + kStep, i + 2 * kStep)) return true;
        const int c = i / kBoardRows, r = i % kBoardRows;
        if (c > 0 && !CM3Cell::HasRightWall(GetCell(c - 1, r)) && waitsBeside(c - 1, r, false)) return false;
        if (!CM3Cell::HasRightWall(GetCell(c + 2, r)) && waitsBeside(c + 3, r, false)) return false;
        if (CM3Cell::HasRightWall(GetCell(c, r)) || CM3Cell::HasRightWall(GetCell(c + 1, r))) return true;
        local[size_t(i)] = local[size_t(i + kStep)] = local[size_t(i + 2 * kStep)] = 1;
        ++count;
        return true;
    };
    auto down = [&](int i) {
        if (!isRun(i, i + 1, i + 2)) return true;
        const int c = i / kBoardRows, r = i % kBoardRows;
        // Arrow figures make horizontal runs only.
        const auto* top = static_cast<const CM3StandartItem*>(itemAt(i));
        if (IsKind(GetCell(c, r), M3Kind_Standart) && top->IsArrowFigure()) return true;
        if (r > 0 && !CM3Cell::HasBottomWall(GetCell(c, r - 1)) && waitsBeside(c, r - 1, true)) return false;
        if (CM3Cell::HasBottomWall(GetCell(c, r)) || CM3Cell::HasBottomWall(GetCell(c, r + 1))) return true;
        local[size_t(i)] = local[size_t(i + 1)] = local[size_t(i + 2)] = 1;
        ++count;
        return true;
    };
    const bool noWait = ForEachSetByte(windows, [&](int i, uint8_t starts) {
        return (!(starts & kAcrossWindow) || across(i)) && (!(starts & kDownWindow) || down(i));
    });
    if (!noWait) return 0;
    if (count > 0 && mask) *mask = local;
    return count;
}

int CM3::FindMatches(const CM3Snapshot& snapshot, CM3MatchMask* mask) const {
    CM3MatchKeys keys;
    GatherMatchKeys(&snapshot, &keys);
    return CountRuns(&snapshot, keys, mask);
}

bool CM3::SwapAllowed(int c1, int r1, int c2, int r2, bool* byWall) const {
    if (byWall) *byWall = false;
    if (std::abs(c1 - c2) + std::abs(r1 - r2) != 1) return false;
    if (!IsCellSelectable(c1, r1) || !IsCellSelectable(c2, r2)) return false;
    const CM3Cell* a = GetCell(c1, r1);
    const CM3Cell* b = GetCell(c2, r2);
    const int kindA = CM3Cell::GetItemKind(a), kindB = CM3Cell::GetItemKind(b);
    // An item of that kind would move onto a tile (in either direction).
    auto ontoTile = [&](int kind) { return (kindA == kind && b->tile) || (kindB == kind && a->tile); };
    bool walled;
    if (c1 == c2) {
        if (kindA == M3Kind_Key || kindA == M3Kind_Coin || kindB == M3Kind_Key || kindB == M3Kind_Coin) return false;
        if (ontoTile(M3Kind_Kaplja)) return false;
        walled = CM3Cell::HasBottomWall(GetCell(c1, std::min(r1, r2)));
    } else {
        if (kindA == M3Kind_Kaplja || kindB == M3Kind_Kaplja) return false;
        if (ontoTile(M3Kind_Key) || ontoTile(M3Kind_Coin)) return false;
        walled = CM3Cell::HasRightWall(GetCell(std::min(c1, c2), r1));
    }
    if (walled && byWall) *byWall = true;
    return !walled;
}

bool CM3::CanSwap(int c1, int r1, int c2, int r2) {
    const bool hintArmed = selection_.throughWallHintArmed;
    selection_.throughWallHintArmed = false;
    bool byWall = false;
    const bool allowed = SwapAllowed(c1, r1, c2, r2, &byWall);
    if (byWall && hintArmed) hints_->ShowThroughWallHint();
    return allowed;
}

bool CM3::TrySwap(int c1, int r1, int c2, int r2) {
    CM3Snapshot snap;
    CM3MatchKeys keys;
    TakeSnapshot(&snap);
    GatherMatchKeys(&snap, &keys);
    const size_t a = size_t(CellIndex(c1, r1)), b = size_t(CellIndex(c2, r2));
    std::swap(snap[a], snap[b]);
    std::swap(keys[a], keys[b]);
    bool valid = CountRuns(&snap, keys, nullptr) > 0;
    // A bonus makes the swap, except a star whose partner is no figure: it would
    // neither be armed nor fire, and the move would be spent for nothing.
    auto bonusFires = [this](const CM3Cell* bonus, const CM3Cell* partner) {
        if (!IsKind(bonus, M3Kind_Bonus)) return false;
        return BonusType(bonus->item.get()) != kStarBonus || IsKind(partner, M3Kind_Standart);
    };
    if (!valid) valid = bonusFires(GetCell(c1, r1), GetCell(c2, r2)) || bonusFires(GetCell(c2, r2), GetCell(c1, r1));
    return RunSwapTrials(snap, c1, r1, c2, r2) || valid;
}

void CM3::ForgetSwapAt(int column, int row) {
    if (turn_.swapASet && turn_.swapAColumn == column && turn_.swapARow == row) turn_.swapASet = false;
    if (turn_.swapBSet && turn_.swapBColumn == column && turn_.swapBRow == row) turn_.swapBSet = false;
}

bool CM3::RunSwapTrials(const CM3Snapshot& swapped, int c1, int r1, int c2, int r2) {
    // Every trial is asked; none changes anything (the move is counted by DoSwap).
    bool any = false;
    for (int t = 0; t < int(EM3SwapTrial::Count); ++t)
        if (const CM3SwapTrialRun trial = M3SwapTrialRun(EM3SwapTrial(t)))
            any = trial(*this, swapped, c1, r1, c2, r2) || any;
    return any;
}

void CM3::RunSwapHooks() {
    for (int h = 0; h < int(EM3SwapHook::Count); ++h)
        if (const CM3SwapHookRun hook = M3SwapHookRun(EM3SwapHook(h))) hook(*this);
}

void CM3::RunPass(EM3Pass pass, const CM3MatchMask& mask, bool flag) {
    if (const CM3ReactionPass run = M3PassRun(pass)) run(*this, mask, flag);
}

void CM3::DoSwap(int c1, int r1, int c2, int r2) {
    m3_bonuses::OnBonusClicked(*this, -1, -1);
    const bool accepted = TrySwap(c1, r1, c2, r2);
    CM3Cell* a = GetCell(c1, r1);
    CM3Cell* b = GetCell(c2, r2);
    if (a && b && a->item && b->item) {
        auto start = [accepted](CM3Item* item, int column, int row) {
            item->targetColumn = column;
            item->targetRow = row;
            item->swapReturning = false;
            item->swapProgress = 0.0;
            item->swapCompletes = accepted;
            item->swapping = true;
        };
        start(a->item.get(), c2, r2);
        start(b->item.get(), c1, r1);
    }
    if (!accepted) return;
    RunSwapHooks();
    turn_.swapASet = true;
    turn_.swapAColumn = c1;
    turn_.swapARow = r1;
    turn_.swapBSet = true;
    turn_.swapBColumn = c2;
    turn_.swapBRow = r2;
    // The last allowed move made with a star bonus does not use the move up.
    auto isStar = [](const CM3Cell* cell) {
        return IsKind(cell, M3Kind_Bonus) && BonusType(cell->item.get()) == kStarBonus;
    };
    const int allowedMoves =
        level_.file.movesLimit + (g_profileManager ? g_profileManager->GetAddedMoves() : 0);
    const bool starMove = isStar(b) || (isStar(a) && !IsKind(b, M3Kind_Bonus));
    if (!(level_.movesMode && starMove && turn_.movesMade + 1 >= allowedMoves)) {
        ++turn_.movesMade;
        hints_->OnMove();
    }
    turn_.lastMoveCount = 0;
    turn_.quietTime = 0.0;
    hints_->ClearTutorialHint();
}

void CM3::ResolveMatches() {
    CM3MatchMask mask;  // filled by the search
    CM3MatchKeys keys;
    GatherMatchKeys(nullptr, &keys);
    const int n = CountRuns(nullptr, keys, &mask);
    // Without a match only the passes that run on every frame.
    if (n == 0) {
        RunPassesFrom(kFirstEveryFramePass, mask, false);
        return;
    }
    turn_.matchedWindows += n;
    bool special = false, swapMatched = false;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            const int index = CellIndex(c, r);
            if (!mask[index]) continue;
            CM3Cell* cell = GetCell(c, r);
            if (!cell || !cell->item) continue;
            CM3Item* item = cell->item.get();
            cell->flashState = 1;
            if (item->kind == M3Kind_Standart) {
                auto* figure = static_cast<CM3StandartItem*>(item);
                if (m3_stumps::IsStumpWaitingForColour(*this, *figure)) special = true;
                if (figure->chained) {
                    cell->ReleaseChain();
                    mask[index] = 0;
                    continue;
                }
                const int colour = figure->colour;
                const bool removes = cell->tile && colour >= 0 && colour < level_.file.paletteCount &&
                                     std::find(level_.file.palette[colour].removeTiles.begin(),
                                               level_.file.palette[colour].removeTiles.end(),
                                               cell->tileNumber) != level_.file.palette[colour].removeTiles.end();
                if (removes) {
                    cell->tileParticles = FireAtCellCentre(*cell, "particles\\golden_tile_gone.psi");
                    cell->SetTile(false);
                    StartTileFlight(cell);
                }
            }
            item->dying = true;
            if (cell->iced) cell->iceHit = true;
            if (turn_.swapASet && turn_.swapAColumn == c && turn_.swapARow == r) {
                item->swapMatch = true;
                turn_.swapASet = false;
                swapMatched = true;
            }
            if (turn_.swapBSet && turn_.swapBColumn == c && turn_.swapBRow == r) {
                item->swapMatch = true;
                turn_.swapBSet = false;
                swapMatched = true;
            }
            if (cell->bombButton) m3_bombs::PressBombButton(*cell);
        }
    assets_.Play(special ? "collapse_to_stump" : swapMatched ? "collapse3a" : "second_collapse");
    RunPassesFrom(EM3Pass(0), mask, swapMatched);
}

void CM3::RunPassesFrom(EM3Pass first, const CM3MatchMask& mask, bool swapMatched) {
    // Only the fire is told whether the player's swap made the match (its limit).
    for (int p = int(first); p < int(EM3Pass::Count); ++p)
        RunPass(EM3Pass(p), mask, EM3Pass(p) == EM3Pass::Fire && swapMatched);
}

void CM3::StartTileFlight(CM3Cell* cell) {
    if (!cell) return;
    assets_.Play("tile_collected");
    auto flight = std::make_unique<CM3FlyingObject>();
    flight->type = CM3FlyingObject::kTileFlight;
    flight->tileNumber = cell->tileNumber;
    flight->trail = std::make_unique<CPSPolyTrailEffectFromTrunk>();
    char name[48];
    std::snprintf(name, sizeof name, "particles\\tiles_flight_%d.psi", int(cell->tileNumber));
    if (const CParticleSystemInfo* info = assets_.Particles(name)) {
        flight->trail->head = std::make_unique<CParticleSystem>();
        flight->trail->head->Init(info);
    }
    int goal = 0;
    for (int g = 0; g < level_.goalCount && g < kMaxGoals; ++g)
        if (level_.goalTiles[g] == cell->tileNumber) goal = g;
    flight->trail->Start(cell->x + grid_.cellWidth / 2, cell->y + grid_.cellHeight / 2, level_.goalFlightTargets[goal],
                         kGoalIndicatorY, TileFlightColour(cell->tileNumber));
    effects_.flyingObjects.push_back(std::move(flight));
}

bool CM3::UpdateFlyingObject(CM3FlyingObject* object, double dt) {
    if (!object) return false;
    if (object->path) return m3_bonuses::UpdateFlight(*this, *object, dt);
    if (object->trail) {
        object->trail->Update(dt);
        // A spark sets off its bomb once, when it reaches it; a tile flight does
        // nothing at its end. Each is over when its trail is.
        const bool spark = object->type >= CM3FlyingObject::kBombSpark && object->type < CM3FlyingObject::kTileFlight;
        if (spark && !object->exploded && object->Arrived()) {
            object->exploded = true;
            m3_bombs::ExplodeBomb(*this, object->targetColumn, object->targetRow,
                                  object->type - CM3FlyingObject::kBombSpark);
        }
        if (object->trail->IsFinished()) object->finished = true;
    } else {
        object->finished = true;
    }
    return !object->finished;
}

bool CM3::IsGeneratorCell(int column, int row) const {
    const CM3Cell* cell = GetCell(column, row);
    if (!cell || cell->desc.DisableItemGeneration) return false;
    if (row == 0) return true;
    if (const CM3Cell* above = GetCell(column, row - 1)) {
        if (CM3Cell::HasBottomWall(above)) return true;
        return above->item && above->item->generatorMark;
    }
    if (cell->desc.ForceTileGeneration) return true;
    const CM3Cell* upperRight = GetCell(column + 1, row - 1);
    if (upperRight && !CM3Cell::HasBottomWall(upperRight) && !CM3Cell::HasRightWall(cell)) return false;
    const CM3Cell* upperLeft = GetCell(column - 1, row - 1);
    if (upperLeft && !CM3Cell::HasBottomWall(upperLeft) && !CM3Cell::HasRightWall(GetCell(column - 1, row)))
        return false;
    return true;
}

bool CM3::ItemMayFall(const CM3Item* item, int direction) const {
    if (!item) return false;
    switch (item->kind) {
        case M3Kind_Stump:
        case M3Kind_ToggleButton:
        case M3Kind_Cannon:
        case M3Kind_Coin:
        case M3Kind_FireSource:
        case M3Kind_Key:
        case M3Kind_BombBombButton:
        case M3Kind_Leaf:
        case M3Kind_Snow:
        case M3Kind_Trunk:
        case M3Kind_Bottle:
        case M3Kind_BombButton:
        case M3Kind_MovingObject:
        case M3Kind_Kolba: return false;
        case M3Kind_Bonus: return m3_bonuses::MayFall(item);
        case M3Kind_Stone: return m3_stones::StoneType(item) != 1;
        case M3Kind_Box: return direction == 0;
        case M3Kind_Kaplja: {
            if (direction != 0) return false;
            const CM3Cell* below = GetCell(item->column, item->row + 1);
            return !(below && below->tile);
        }
        case M3Kind_Standart: {
            auto* figure = static_cast<const CM3StandartItem*>(item);
            return !figure->chained && !figure->flyIn && !figure->flyOff;
        }
        default: return true;
    }
}

bool CM3::CanFallFrom(int column, int row, int direction) const {
    const CM3Cell* cell = GetCell(column, row);
    if (!cell || !cell->item || cell->locks[M3Lock_Flask]) return false;
    const CM3Item* item = cell->item.get();
    if (item->swapping || item->dying || item->falling) return false;
    if (cell->pendingBonus || cell->pendingFigure || CM3Cell::HasBottomWall(cell)) return false;
    return ItemMayFall(item, direction);
}

bool CM3::IsFallPendingAbove(int column, int row, int direction) const {
    const CM3Cell* cell = GetCell(column, row);
    if (!cell || row == 0 || CM3Cell::HasBottomWall(cell) || cell->locks[M3Lock_Flask]) return false;
    if (cell->item && !ItemMayFall(cell->item.get(), direction)) return false;
    for (int r = row; r >= 1; --r) {
        const CM3Cell* up = GetCell(column, r);
        if (CM3Cell::HasBottomWall(up)) return false;
        if (up && up->incomingItem) return true;
    }
    return false;
}

namespace {

// A set of board positions numbered rows outer (row * columns + column), walked in
// that order.
class CM3RowOrderSet {
public:
    static constexpr int Position(int column, int row) { return row * kBoardColumns + column; }
    void Add(int position) { words_[size_t(position / 64)] |= uint64_t(1) << (position % 64); }
    void Remove(int position) { words_[size_t(position / 64)] &= ~(uint64_t(1) << (position % 64)); }
    bool Contains(int position) const { return (words_[size_t(position / 64)] >> (position % 64)) & 1; }
    bool Empty() const {
        for (uint64_t w : words_)
            if (w) return false;
        return true;
    }
    template <class Visit>
    void ForEach(Visit visit) const {
        for (size_t w = 0; w < words_.size(); ++w)
            for (uint64_t word = words_[w]; word; word &= word - 1)
                visit(int(w) * 64 + std::countr_zero(word));
    }

private:
    std::array<uint64_t, (kBoardCells + 63) / 64> words_{};
};

// The set's position of the cell of each index of the board's cells.
constexpr std::array<uint8_t, kBoardCells> RowOrderPositions() {
    std::array<uint8_t, kBoardCells> positions{};
    for (int i = 0; i < kBoardCells; ++i)
        positions[size_t(i)] = uint8_t(CM3RowOrderSet::Position(i / kBoardRows, i % kBoardRows));
    return positions;
}
constexpr std::array<uint8_t, kBoardCells> kRowOrderPositions = RowOrderPositions();

// An empty cell that waits for the item falling in, or is held by a block, an
// explosion or a lock: it takes nothing.
bool HeldEmpty(const CM3Cell& cell) {
    const CM3Item* incoming = cell.incomingItem.get();
    return (incoming && !incoming->arrived) || cell.blockTime > 0.0 || cell.explosionTime > 0.0 || cell.AnyLock();
}

}  // namespace

void CM3::DropItems() {
    if (turn_.fallPause > 0.0) return;
    // Only a cell without an item takes one, and a cell loses its item only to the
    // cell below it (or diagonally below), which a pass reaches after it: each pass
    // looks at the cells that are empty when it starts, in its order. A cell that
    // waits for its falling item, or is held, stays so for the whole step (nothing
    // here changes what holds it): it is left out of the set. A cell that takes an
    // item leaves it.
    CM3RowOrderSet empty;
    // Every frame looks at every cell here, in the order the cells lie in (the set is
    // walked in its own order): an empty cell (the rare case) finds its place in the
    // set in a table.
    grid_.ForEachCell([&](size_t i, const CM3Cell& cell) {
        if (!cell.item && !HeldEmpty(cell)) [[unlikely]]
            empty.Add(kRowOrderPositions[i]);
    });
    if (empty.Empty()) return;
    // The empty cells found to be no generator's and under no item that may fall
    // straight down. Within a step only an item landing in the cell above can turn
    // either answer (an item leaving that cell can only keep them no), so a cell is
    // asked once, and again after such a landing.
    CM3RowOrderSet settled;
    for (int pass = 0; pass < 3; ++pass) {
        const CM3RowOrderSet visits = empty;
        visits.ForEach([&](int position) {
            const int r = position / kBoardColumns, c = position % kBoardColumns;
            CM3Cell* target = grid_.At(size_t(CellIndex(c, r)));
            if (target->item) return;
            if (CM3Item* incoming = target->incomingItem.get()) {
                target->item = std::move(target->incomingItem);
                empty.Remove(position);
                if (r + 1 < kBoardRows) settled.Remove(CM3RowOrderSet::Position(c, r + 1));
                incoming->falling = false;
                incoming->column = incoming->targetColumn = c;
                incoming->row = incoming->targetRow = r;
                incoming->landed = true;
                m3_bonuses::ClearRestHold(incoming);
                return;
            }
            // The item of the cell (sc, r - 1) falls in.
            auto fallFrom = [&](int sc) {
                CM3Cell* source = GetCell(sc, r - 1);
                CM3Item* item = source->item.get();
                target->incomingItem = std::move(source->item);
                empty.Remove(position);
                if (!HeldEmpty(*source)) empty.Add(CM3RowOrderSet::Position(sc, r - 1));
                item->targetColumn = c;
                item->targetRow = r;
                item->falling = true;
                item->fallProgress = 0.0;
                item->arrived = false;
                item->newItem = false;
            };
            if (!settled.Contains(position)) {
                if (IsGeneratorCell(c, r)) {
                    std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(*this, PickFigureColour(c));
                    figure->column = c;
                    figure->row = r - 1;
                    figure->targetColumn = c;
                    figure->targetRow = r;
                    CellToScreen(c, r - 1, &figure->x, &figure->y);
                    figure->falling = true;
                    figure->fallProgress = 0.0;
                    figure->newItem = true;
                    target->incomingItem = std::move(figure);
                    empty.Remove(position);
                    return;
                }
                // The first pass takes the item above straight down; the later ones
                // leave it to the next step's first pass.
                if (CanFallFrom(c, r - 1, 0)) {
                    if (pass == 0) fallFrom(c);
                    return;
                }
                settled.Add(position);
            }
            if (pass == 0) return;
            const int direction = pass == 1 ? -1 : 1;
            const int sc = c + direction;
            if (CanFallFrom(sc, r - 1, direction) && !IsFallPendingAbove(c, r - 1, 0) &&
                FallPathOpen(sc, r - 1, direction))
                fallFrom(sc);
        });
    }
}

int CM3::CountPossibleMoves() {
    CM3Snapshot snap;
    TakeSnapshot(&snap);
    int moves = 0;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            const CM3Cell* cell = GetCell(c, r);
            if (!cell) continue;
            if (IsKind(cell, M3Kind_Bonus) && BonusType(cell->item.get()) != kStarBonus) ++moves;
            if (cell->pendingBonus == kShuffleBonus) ++moves;
        }
    // A figure's key goes with it to the other cell: the keys are gathered once, for
    // the first swap allowed.
    CM3MatchKeys keys;
    bool keysGathered = false;
    auto trySwap = [&](int c1, int r1, int c2, int r2) {
        if (!SwapAllowed(c1, r1, c2, r2, nullptr)) return;
        if (!keysGathered) GatherMatchKeys(&snap, &keys);
        keysGathered = true;
        const size_t a = size_t(CellIndex(c1, r1)), b = size_t(CellIndex(c2, r2));
        std::swap(snap[a], snap[b]);
        std::swap(keys[a], keys[b]);
        // The same trials as a swap of the player's: a swap that only opens a lock,
        // joins two halves or feeds a mould is a move too.
        if (CountRuns(&snap, keys, nullptr) > 0 || RunSwapTrials(snap, c1, r1, c2, r2)) ++moves;
        std::swap(snap[a], snap[b]);
        std::swap(keys[a], keys[b]);
    };
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c + 1 < kBoardColumns; ++c) trySwap(c, r, c + 1, r);
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r + 1 < kBoardRows; ++r) trySwap(c, r, c, r + 1);
    return moves;
}

bool CM3::ReshuffleFigures() {
    auto reshuffled = [this](const CM3Cell* cell) {
        if (!cell || cell->blocked || cell->desc.DisableBonus || !IsKind(cell, M3Kind_Standart)) return false;
        const auto* figure = static_cast<const CM3StandartItem*>(cell->item.get());
        if (figure->chained || figure->dying || figure->swapping || figure->falling) return false;
        return figure->colour < 0 || figure->colour >= level_.file.paletteCount ||
               level_.file.palette[figure->colour].chance != 0;
    };
    bool anyReshuffled = false;
    for (const CM3Cell* cell : Cells()) anyReshuffled = anyReshuffled || reshuffled(cell);
    turn_.lastReshuffleAttempts = 0;
    while (turn_.lastReshuffleAttempts < kReshuffleAttempts) {
        ++turn_.lastReshuffleAttempts;
        for (int r = kBoardRows - 1; r >= 0; --r)
            for (int c = 0; c < kBoardColumns; ++c) {
                CM3Cell* cell = GetCell(c, r);
                if (reshuffled(cell))
                    cell->item = CM3StandartItem::Create(*this, PickFigureColour(c), std::move(cell->item), true);
            }
        CM3MatchKeys keys;
        GatherMatchKeys(nullptr, &keys);
        if (CountRuns(nullptr, keys, nullptr) == 0 && CountPossibleMoves() > 0) return true;
        // With no figure to change, one look decides.
        if (!anyReshuffled) return false;
    }
    return false;
}

void CM3::ReshuffleIfStuck(double dt) {
    // The board changed since a reshuffle gave up: it may be tried again.
    if (turn_.reshuffleGaveUp && turn_.quietTime < turn_.reshuffleQuietSeen) turn_.reshuffleGaveUp = false;
    turn_.reshuffleQuietSeen = turn_.quietTime;
    if (!outcome_.goalsMet && !turn_.reshuffleRunning) {
        const bool due = (turn_.quietTime > kStuckQuietTime && turn_.lastMoveCount < 2 && !turn_.reshuffleGaveUp) ||
                         (turn_.quietTime > kRequestedQuietTime && turn_.reshuffleRequested);
        if (due) {
            const int m = CountPossibleMoves();
            turn_.lastMoveCount = m;
            if (m == 0 || turn_.reshuffleRequested) {
                ++turn_.reshuffles;
                turn_.reshuffleRunning = true;
                turn_.reshuffleClock = 0.0;
                turn_.reshuffleGaveUp = !ReshuffleFigures();
            }
            // With fewer than two moves left after the first move the dice replaces
            // a figure: one of the last swap's cells, else the first allowed cell.
            else if (m < 2 && turn_.movesMade > 0) PlaceShuffleBonus();
        }
    }
    if (turn_.reshuffleRunning) {
        turn_.reshuffleClock += dt;
        turn_.reshuffleSpin += 2.0 * dt;
        turn_.reshuffleAngle += turn_.reshuffleSpin;
        if (turn_.reshuffleClock >= kReshuffleLength) {
            turn_.reshuffleRunning = false;
            turn_.reshuffleAngle = turn_.reshuffleSpin = 0.0;
            // A requested reshuffle also ends the dice that asked for it.
            if (turn_.reshuffleRequested) m3_bonuses::EndFiredDice(*this);
            turn_.reshuffleRequested = false;
        }
    }
}

void CM3::PlaceShuffleBonus() {
    std::vector<std::pair<int, int>> candidates;
    if (turn_.swapASet) candidates.push_back({turn_.swapAColumn, turn_.swapARow});
    if (turn_.swapBSet) candidates.push_back({turn_.swapBColumn, turn_.swapBRow});
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) candidates.push_back({c, r});
    for (const auto& [c, r] : candidates) {
        if (!CanPlaceBonusAt(c, r, kShuffleBonus)) continue;
        CM3Cell* cell = GetCell(c, r);
        cell->pendingBonus = kShuffleBonus;
        cell->item->dying = true;
        return;
    }
}
