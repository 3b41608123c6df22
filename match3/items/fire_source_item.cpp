/*
 * Runs the torches and the fire they start. SpreadFire works out which matched cells catch fire
 * and writes a delay, a burn length and a distance into them. It goes breadth first over a local
 * table, from the burning cells and the lit torches outwards. A waiting torch watches its
 * neighbours in Update and calls the pass itself once it is lit. The board's largest fire distance
 * links the two: the pass raises it, and Update reads and resets it to lengthen later fires.
 */
#include "match3/items/fire_source_item.h"

#include <algorithm>
#include <array>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/coin_item.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerTorch = 12;
constexpr int kLayerDying = 27;
constexpr double kTorchScale = 0.7;
constexpr double kIgniteAfter = 0.3;
constexpr int kMaxRounds = 100;
constexpr double kFirstDelay = 0.01, kDelayPerCell = 0.2;
// More cells than this set burning by one pass of the player's swap burn shorter near
// their torches, in the level's first 360 s.
constexpr int kLimitCells = 8;
constexpr double kLimitSeconds = 360.0;
constexpr double kCountDownSeconds = 180.0;
constexpr int kLargeFire = 15;
constexpr int kBurnLengthGrowth = 2;

// The neighbours in the order the fire looks at them: below, right, left, above.
constexpr std::array<CM3SideStep, 4> kFireSides = {
    {{EM3Side::Below, 0, 1}, {EM3Side::Right, 1, 0}, {EM3Side::Left, -1, 0}, {EM3Side::Above, 0, -1}}};

// Fire enters an empty cell or one holding a figure, a bonus, a bottle or a bomb.
bool FireMayEnter(const CM3Cell& cell) {
    switch (CM3Cell::GetItemKind(&cell)) {
        case -1:
        case M3Kind_Standart:
        case M3Kind_Bonus:
        case M3Kind_Bottle:
        case M3Kind_BombBombButton: return true;
        default: return false;
    }
}

// The fire reaches a frozen coin: its ice breaks and it becomes a plain coin.
void MeltFrozenCoin(CM3& board, CM3Cell& cell) {
    CM3CoinItem* coin = m3_coins::AsCoin(cell.item.get());
    // One pass can look at the same coin from several burning cells; changePending lets the ice
    // break just once.
    if (!coin || coin->type != M3Coin_Frozen || coin->changePending) return;
    coin->changePending = true;
    cell.iceParticles = board.FireAtCellCentre(cell, "particles\\freeze_single_break.psi");
    board.StartShards(coin->x, coin->y, board.Assets().ice);
    board.Assets().Play("break_ice");
}

// A cell still waiting out its ignition delay counts as on fire; otherwise a spreading fire could
// seem to have died out before its next cell lights.
bool AnyCellOnFire(const CM3& board) {
    for (const CM3Cell* cell : board.Cells())
        if (cell->fireState != 0 || cell->fireIgniteCountdown > 0.0) return true;
    return false;
}

}  // namespace

CM3FireSourceItem::CM3FireSourceItem(CM3& board) : CM3Item(board, M3Kind_FireSource) {
    board.SetLargestFireDistance(0);
}

CM3FireSourceItem::~CM3FireSourceItem() = default;

void CM3FireSourceItem::Update(double dt) {
    CM3& board = Board();
    // A dying torch stays until its flames have run out; one without flames is finished at its
    // first step on the dying list.
    if (onDyingList && !fireParticles) deathFinished = true;
    fadeIn.Step(dt);
    if (igniteTimer > 0.0) {
        // Clamping to exactly 0 lets the test below hold in the one step where the timer runs out.
        igniteTimer = std::max(0.0, igniteTimer - dt);
        if (igniteTimer == 0.0 && state == kWaiting) {
            TakeFreshIdentity(keepIdentityOnChange);
            state = kLit;
            // Only the torch's own cell is in the mask, so no neighbour catches fire from this
            // pass. What it does is melt frozen coins, which need no match; the state is set first
            // because the pass looks for lit torches.
            CM3MatchMask own{};
            own[size_t(CellIndex(column, row))] = 1;
            m3_fire::SpreadFire(board, own, false);
        }
    }
    CM3Cell* cell = board.GetCell(column, row);
    if (!fireParticles && !onDyingList && cell) {
        // The flames already show during the 0.3 s before the torch counts as lit. Taking this
        // branch also keeps a running timer from being set again.
        if (state == kLit || igniteTimer > 0.0) {
            // (Nothing to fire on a board without the flames' description.)
            if (const CParticleSystemInfo* flames = board.Assets().torchFlames)
                fireParticles = board.FireAtCellCentre(*cell, flames);
        } else {
            for (const CM3SideStep& s : kFireSides) {
                const CM3Cell* next = M3OpenNeighbour(board, *cell, s);
                if (next && (next->fireState != 0 || m3_fire::IsLitTorch(next->item.get()))) {
                    igniteTimer = kIgniteAfter;
                    break;
                }
            }
        }
    } else if (fireParticles) {
        fireParticles->Update(float(dt));
        if (fireParticles->IsStopped()) fireParticles.reset();
    }
    StepOrSnap(board, dt, [this] { return CarriedByOwnEffect(); });
    // Every torch makes this test, so the distance is reset at once: the first torch to see it
    // lengthens the fires of all of them, for example from 3 moves to 5, and the others then find
    // 0.
    if (board.LargestFireDistance() > kLargeFire && !AnyCellOnFire(board)) {
        board.SetLargestFireDistance(0);
        for (CM3Cell* other : board.Cells())
            if (CM3FireSourceItem* torch = m3_fire::AsTorch(other->item.get())) {
                torch->burnLength += kBurnLengthGrowth;
                if (g_engine) g_engine->System_Log("Changing steps_to_fire_off to %d", torch->burnLength);
            }
    }
}

void CM3FireSourceItem::Render(int layer) {
    if (layer != (onDyingList ? kLayerDying : kLayerTorch)) return;
    CM3& board = Board();
    if (sparkle) sparkle->Render(1.0);
    double a = fadeIn.Alpha(board);
    if (dying || onDyingList) a = std::clamp(1.0 - dyingProgress, 0.0, 1.0);
    if (const CTextureRegion* picture = board.Assets().Picture("graph\\m3\\fig_spec_TORCH.png")) {
        double w = 0, h = 0;
        picture->GetSize(&w, &h);
        // Centres the scaled picture on the cell: a width of 100 becomes 70, which in a cell 60
        // wide starts 5 to the left of x.
        picture->Render(x - (kTorchScale * w - board.CellWidth()) / 2, y - (kTorchScale * h - board.CellHeight()) / 2,
                        a, kTorchScale, 0.0, false);
    }
    if (fireParticles) fireParticles->Render(a);
}

void CM3FireSourceItem::Destroy(std::unique_ptr<CM3Item> self) {
    if (fireParticles) fireParticles->Stop(false);
    // The cell goes now, so that nothing falls into it while the torch fades.
    if (deleteCell) Board().RemoveCellAfterUpdates(column, row);
    QueueOnDyingList(std::move(self));
}

namespace m3_fire {

CM3FireSourceItem* AsTorch(CM3Item* item) {
    return CM3Item::GetKind(item) == M3Kind_FireSource ? static_cast<CM3FireSourceItem*>(item) : nullptr;
}

bool IsLitTorch(const CM3Item* item) {
    return CM3Item::GetKind(item) == M3Kind_FireSource &&
           static_cast<const CM3FireSourceItem*>(item)->state == CM3FireSourceItem::kLit;
}

std::unique_ptr<CM3Item> MakeFireSource(CM3& board, CM3Cell& cell) {
    auto torch = std::make_unique<CM3FireSourceItem>(board);
    int state = cell.desc.FireSource;
    if (state != CM3FireSourceItem::kLit && state != CM3FireSourceItem::kWaiting) {
        board.ReportCellFault(cell, "has FireSource " + std::to_string(state) +
                                        ", which is neither 1 (lit) nor 2 (waiting); the torch is lit");
        state = CM3FireSourceItem::kLit;
    }
    torch->state = state;
    torch->deleteCell = cell.desc.DeleteCell != 0;
    torch->PlaceIn(cell);
    return torch;
}

void SpreadFire(CM3& board, const CM3MatchMask& mask, bool limit) {
    if (board.Screen().firstFrameState == 2) return;
    struct Entry {
        int generation = 0, burnLength = 0, distance = 0;
    };
    // Generation 0 means not reached, 1 a source, and 2 or more a cell caught by this pass.
    std::array<Entry, kBoardCells> table{};
    // The cells of the generation that passes the fire on in the round, in board order
    // (rows outer), and those it reaches.
    std::array<CM3Cell*, kBoardCells> passing, reached;
    int passingCount = 0, reachedCount = 0;
    // Counts the cells already burning and those lit by this pass; a torch alone does not count.
    int counted = 0;
    // One look at every cell: a burning matched cell burns its whole length again (one
    // going out is lit again), and the burning cells and the lit torches are the first
    // generation.
    for (CM3Cell* cell : board.Cells()) {
        const bool burning = cell->fireState != 0, torch = IsLitTorch(cell->item.get());
        if (!burning && !torch) continue;
        const size_t at = size_t(CellIndex(cell->column, cell->row));
        if (mask[at] && burning && !cell->tile && FireMayEnter(*cell)) {
            if (cell->fireState == 1) cell->fireMovesLeft = cell->fireMovesToBurn;
            else cell->fireIgniteCountdown = kFirstDelay;
        }
        Entry& e = table[at];
        if (burning) {
            ++counted;
            // A burning cell hands on its own burn length and distance, so a fire carried over
            // several matches is still measured from its torch.
            e = {1, cell->fireMovesToBurn, cell->fireDistance};
        }
        if (torch) {
            e.generation = 1;
            if (cell->item->countdown <= 0.0) {
                e.burnLength = static_cast<const CM3FireSourceItem&>(*cell->item).burnLength;
                e.distance = 0;
            }
        }
        // A cell under a tile keeps generation 1, so it is not entered, but it passes nothing on.
        if (!cell->tile) passing[size_t(passingCount++)] = cell;
    }
    // In round g the cells that got generation g + 1 pass the fire on to their matched
    // neighbours, which get g + 2: one cell further each round.
    auto boardOrder = [](const CM3Cell* a, const CM3Cell* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    };
    for (int g = 0; passingCount > 0 && g < kMaxRounds; ++g) {
        // Where two cells could light the same neighbour, the first in board order wins and hands
        // on its burn length and distance. Sorting keeps that choice free of the order in which
        // the cells were reached.
        std::sort(passing.begin(), passing.begin() + passingCount, boardOrder);
        const int firstReached = reachedCount;
        for (int k = 0; k < passingCount; ++k) {
            const CM3Cell* cell = passing[size_t(k)];
            const Entry from = table[size_t(CellIndex(cell->column, cell->row))];
            for (const CM3SideStep& s : kFireSides) {
                CM3Cell* next = M3OpenNeighbour(board, *cell, s);
                if (!next) continue;
                // This must come before the tests below: FireMayEnter turns coins down, so after
                // them no frozen coin would melt.
                MeltFrozenCoin(board, *next);
                Entry& to = table[size_t(CellIndex(next->column, next->row))];
                // A generation already set bars the cell, so the fire cannot run back and reached
                // never needs more than its kBoardCells places.
                if (!mask[size_t(CellIndex(next->column, next->row))] || to.generation != 0 ||
                    next->desc.DisableFire || !FireMayEnter(*next))
                    continue;
                // From a torch with burn length 3, round 0 gives a neighbour generation 2 and
                // distance 1, and round 1 gives the next cell generation 3 and distance 2; both
                // get burn length 3.
                to = {g + 2, from.burnLength, from.distance + 1};
                reached[size_t(reachedCount++)] = next;
            }
        }
        passingCount = 0;
        for (int k = firstReached; k < reachedCount; ++k)
            if (!reached[size_t(k)]->tile) passing[size_t(passingCount++)] = reached[size_t(k)];
    }
    for (int k = 0; k < reachedCount; ++k) {
        CM3Cell* cell = reached[size_t(k)];
        if (cell->tile) continue;
        const Entry& e = table[size_t(CellIndex(cell->column, cell->row))];
        // Generation 2 lights after 0.01 s, 3 after 0.21 s and 4 after 0.41 s. The first delay
        // keeps the countdown above 0, which is how AnyCellOnFire knows a waiting cell.
        cell->fireIgniteCountdown = (e.generation - 2) * kDelayPerCell + kFirstDelay;
        cell->fireMovesToBurn = e.burnLength;
        cell->fireDistance = e.distance;
        board.SetLargestFireDistance(std::max(board.LargestFireDistance(), e.distance));
        ++counted;
    }
    if (!limit || counted <= kLimitCells || board.Outcome().elapsedTime >= kLimitSeconds) return;
    // With 11 cells counted and a largest distance of 6, up to three cells at distances below 3
    // lose one move each, searched from the top row down. Cells given their delay just now are not
    // in state 1 yet and keep their full length.
    int over = counted - kLimitCells;
    const double half = board.LargestFireDistance() / 2.0;
    for (int r = 0; r < kBoardRows && over > 0; ++r)
        for (int c = 0; c < kBoardColumns && over > 0; ++c) {
            CM3Cell* cell = board.GetCell(c, r);
            if (!cell || cell->fireState != 1 || cell->fireMovesLeft <= 0 || cell->fireDistance >= half) continue;
            --cell->fireMovesLeft;
            --over;
        }
}

// From 180 s on the moves left are no longer lowered here, but the burn time still restarts at
// each call.
void CountDownBurningCells(CM3& board) {
    const bool early = board.Outcome().elapsedTime < kCountDownSeconds;
    for (CM3Cell* cell : board.Cells()) {
        if (cell->fireState == 0) continue;
        if (cell->fireMovesLeft > 0 && early) --cell->fireMovesLeft;
        cell->fireBurnTime = 0.0;
    }
}

// Only the mark is set: the torch stays in its cell, and Render now takes its alpha from
// dyingProgress.
bool ArmFireSources(CM3& board) {
    // (The hint scripts are never asked to hold the torches.)
    for (CM3Cell* cell : board.Cells())
        if (CM3FireSourceItem* torch = AsTorch(cell->item.get())) torch->dying = true;
    return true;
}

}  // namespace m3_fire
