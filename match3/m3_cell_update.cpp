// The frame step of one board cell: its clocks and effects, its items, the end of a
// matched item, the explosion after a hit, ice, fire, broken walls and tiles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/fog_cover.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"
#include "match3/m3_creatures.h"
#include "services/sound_sample.h"

namespace {

constexpr double kDyingSpeed = 10.0;  // the dying clock passes 1.0 after 0.1 s
constexpr double kBlockAfterMatch = 0.1;
constexpr double kPendingFigureCountdown = 0.5;
constexpr double kLockClockEnd = 1.1;
constexpr double kFreezeDelay = 1.0;
constexpr double kWallFadeSpeed = 30.0;
constexpr double kFlameTime = 0.8;
constexpr double kHoverDelay = 0.5;
constexpr int kMaxFlashGroups = 2;  // bomb groups the board flashes in turn

// Updates a running effect and deletes it once it has stopped; true while it still runs.
[[gnu::noinline]] bool StepRunningEffect(std::unique_ptr<CParticleSystem>& ps, double dt) {
    ps->Update(float(dt));
    if (!ps->IsStopped()) return true;
    ps.reset();
    return false;
}

// The same for an effect slot that is usually empty: a cell asks a dozen of them
// every frame.
inline bool StepEffect(std::unique_ptr<CParticleSystem>& ps, double dt) { return ps && StepRunningEffect(ps, dt); }

// Moves value by step towards 0 (never past it).
void CountDown(double& value, double step) { value = std::max(0.0, value - step); }

// A state that only an item other than a figure gives its cell (a toggle button's
// hover): the look at both lists, which only a cell with no item or a standing
// figure takes, passes it over.
struct OfAnItemThatSteps {
    bool set;
};

// A list of frame steps in their order, each given with the states it looks at to
// know whether it has anything to do: a flag, a number, a clock, an effect slot (or
// a row of them), or bits worked out from several. A state at rest is all 0 bits (a
// flag cleared, a clock at exactly 0.0, an empty slot); any other bits only send the
// step on to its own exact checks. Asked (a Look), the lists take no step and gather
// the bits of all their states, so that a cell with nothing to do in any step is
// passed over after one look at each state; taken (a Take), each step runs whose
// states are not all at rest at its turn (a step may set the state of a later one).
class Take {
public:
    template <class Step, class... States>
    void operator()(Step&& step, const States&... states) {
        if ((Set(states) || ...)) step();
    }

private:
    static bool Set(bool flag) { return flag; }
    static bool Set(int number) { return number != 0; }
    static bool Set(double clock) { return M3Bits(clock) != 0; }
    static bool Set(uint64_t bits) { return bits != 0; }
    static bool Set(OfAnItemThatSteps state) { return state.set; }
    template <class T>
    static bool Set(const std::unique_ptr<T>& slot) {
        return slot != nullptr;
    }
    template <class T, size_t N>
    static bool Set(const std::array<std::unique_ptr<T>, N>& slots) {
        for (const std::unique_ptr<T>& slot : slots)
            if (slot) return true;
        return false;
    }
};

// The runs of the quiet block that a look reads in wide words: the whole block (a
// look at both lists), or the run of the steps before the item or of the later
// steps after it.
enum class QuietRun { kBoth, kBefore, kLaterAfter };

// A look reads its run of the cell's quiet block in a few wide words (every byte of
// it is 0 at rest, and the states of its list lie there but for a few) and gathers
// one by one only the states that lie outside it: the bits worked out from several,
// the fields after the block and those in the other list's run. (Which fields lie
// inside is known where the look is compiled.)
template <QuietRun kRun>
class Look {
public:
    explicit Look(const CM3Cell& cell) : cell_(cell), wide_(RunBits()) {}
    template <class Step, class... States>
    void operator()(Step&&, States&&... states) {
        (Gather(std::forward<States>(states)), ...);
    }
    uint64_t Due() const { return wide_ | numbers_ | flags_; }

private:
    static constexpr size_t kRunFrom =
        kRun == QuietRun::kLaterAfter ? offsetof(CM3CellFrameStates, hitDelay) : offsetof(CM3CellFrameStates, blockerFade);
    static constexpr size_t kRunTo =
        kRun == QuietRun::kBefore ? offsetof(CM3CellFrameStates, incomingItem) : sizeof(CM3CellFrameStates);
    const char* States() const { return reinterpret_cast<const char*>(&static_cast<const CM3CellFrameStates&>(cell_)); }
    // The OR of the run's words, two at a time.
    uint64_t RunBits() const {
        using Pair = uint64_t __attribute__((vector_size(16)));
        // (The runs start on a whole pair: the cell starts on a cache line.)
        static_assert(kRunFrom % sizeof(Pair) == 0 && (kRunTo - kRunFrom) % sizeof(Pair) == 0);
        const char* run = static_cast<const char*>(__builtin_assume_aligned(States() + kRunFrom, sizeof(Pair)));
        Pair bits{};
#pragma GCC unroll 16
        for (size_t i = 0; i < (kRunTo - kRunFrom) / sizeof(Pair); ++i) {
            Pair pair;
            std::memcpy(&pair, run + sizeof(Pair) * i, sizeof pair);
            bits |= pair;
        }
        return bits[0] | bits[1];
    }
    // (By the field's offset in the cell, which the compiler works out.)
    template <class T>
    bool InRun(const T& field) const {
        const auto at = reinterpret_cast<const char*>(&field) - States();
        return at >= std::ptrdiff_t(kRunFrom) && at + std::ptrdiff_t(sizeof(T)) <= std::ptrdiff_t(kRunTo);
    }
    // A field of the cell is gathered only outside the run; bits worked out for the
    // look always.
    template <class T>
    void Gather(T&& state) {
        if constexpr (std::is_lvalue_reference_v<T>)
            if (InRun(state)) return;
        Or(state);
    }
    // (Kinds gathered apart, each ORed in at its own width.)
    void Or(bool flag) { flags_ |= uint8_t(flag); }
    void Or(int number) { numbers_ |= unsigned(number); }
    void Or(double clock) { wide_ |= M3Bits(clock); }
    void Or(uint64_t bits) { wide_ |= bits; }
    void Or(OfAnItemThatSteps state) {
        if (kRun != QuietRun::kBoth) Or(state.set);
    }
    template <class T>
    void Or(const std::unique_ptr<T>& slot) {
        wide_ |= reinterpret_cast<uintptr_t>(slot.get());
    }
    template <class T, size_t N>
    void Or(const std::array<std::unique_ptr<T>, N>& slots) {
        for (const std::unique_ptr<T>& slot : slots) Or(slot);
    }

    const CM3Cell& cell_;
    uint64_t wide_ = 0;
    unsigned numbers_ = 0;
    uint8_t flags_ = 0;
};

}  // namespace

CM3CellFrame::CM3CellFrame(const CM3& cells)
    : colours(std::clamp(cells.Level().file.paletteCount, 0, kPaletteSize)),
      palette(&cells.Level().file.palette),
      board(&cells) {
    for (int c = 0; c < colours; ++c) {
        uint64_t bits = 0;
        // (Every entry, without a branch: a number outside 0..63 adds no bit.)
#pragma GCC unroll 10
        for (int n : (*palette)[size_t(c)].removeTiles) bits |= uint64_t(unsigned(n) < 64) << (n & 63);
        removedTiles[size_t(c)] = bits;
        removedByAnyColour |= bits;
    }
    // (Worked out in tables of the constructor's own, which the board's geometry
    // cannot share memory with, of whole fours of entries, which the compiler works
    // out four at a time, then copied.)
    constexpr auto fours = [](int n) { return size_t(n + 3) / 4 * 4; };
    std::array<double, fours(kBoardColumns)> xs;
    std::array<double, fours(kBoardRows)> ys;
    double unused;
    for (int c = 0; c < int(xs.size()); ++c) board->CellToScreen(c, 0, &xs[size_t(c)], &unused);
    for (int r = 0; r < int(ys.size()); ++r) board->CellToScreen(0, r, &unused, &ys[size_t(r)]);
    std::copy_n(xs.begin(), kBoardColumns, columnX.begin());
    std::copy_n(ys.begin(), kBoardRows, rowY.begin());
}

inline void CM3CellFrame::CellToScreen(int column, int row, double* x, double* y) const {
    if (unsigned(column) >= unsigned(kBoardColumns) || unsigned(row) >= unsigned(kBoardRows))
        return board->CellToScreen(column, row, x, y);
    *x = columnX[size_t(column)];
    *y = rowY[size_t(row)];
}

void CM3Cell::Update(double dt) { Update(dt, CM3CellFrame(board_)); }

// A tile glows under a figure that removes it.
inline void CM3Cell::StepTileGlow(double dt, const CM3CellFrame& frame) {
    if (!tile || GetItemKind(this) != M3Kind_Standart) return;
    const bool removes = frame.Removes(static_cast<const CM3StandartItem&>(*item).colour, tileNumber);
    // (A glow that is out stays out.)
    if (removes || M3Bits(tileGlow) != 0) tileGlow = std::clamp(tileGlow + (removes ? 2.0 : -2.0) * dt, 0.0, 1.0);
}

// The blocker's fade, the toggle pulse, the match flash and the coin pass's lock.
template <class Steps>
[[gnu::always_inline]] inline void CM3Cell::StepsBeforeTheItem(Steps& steps, double dt) {
    // (The fade of a cell that is not blocked stays at 0.)
    steps([&] { blockerFade = std::clamp(blockerFade + (blocked ? 6.0 : -6.0) * dt, 0.0, 1.0); }, blocked, blockerFade);
    steps([&] { StepPulse(dt); }, pulseState);
    steps([&] { StepMatchFlash(dt); }, flashState);
    steps([&] { StepLockClock(dt); }, lockClock);
}

// From the block time to the tile's glow.
template <class Steps>
[[gnu::always_inline]] inline void CM3Cell::StepsAfterTheItem(Steps& steps, double dt, const CM3CellFrame& frame) {
    FirstStepsAfterTheItem(steps, dt);
    LaterStepsAfterTheItem(steps, dt, frame);
}

// The block time and the incoming item. (A cell with an incoming item has nothing
// else to do in most frames.)
template <class Steps>
[[gnu::always_inline]] inline void CM3Cell::FirstStepsAfterTheItem(Steps& steps, double dt) {
    steps([&] {
        if (blockTime > 0.0) CountDown(blockTime, dt);
    }, blockTime);
    steps([&] { incomingItem->Update(dt); }, incomingItem);
}

// From the fog to the tile's glow.
template <class Steps>
[[gnu::always_inline]] inline void CM3Cell::LaterStepsAfterTheItem(Steps& steps, double dt, const CM3CellFrame& frame) {
    steps([&] { m3_fog::UpdateFog(*this, dt); }, fog);
    steps([&] { UpdateParticleAlpha(this, dt); }, blackFogParticles);
    steps([&] { StepExplosion(dt); }, explosion, hitDelay);
    steps([&] { BreakHitIce(); }, iced);
    steps([&] { StepFreezing(dt); }, frozen, iceParticles);
    steps([&] { StepBombButton(dt); }, bombButton, bombButtonEffects);
    steps([&] { StepFire(dt); }, fireState, fireIgniteCountdown, fireEffects);
    steps([&] { m3_creatures::UpdateCreature(*this, dt); }, creature.Present());
    steps([&] { StepDisableFire(dt); }, desc.DisableFire);
    steps([&] { StepCannonMark(dt); }, cannonMark);
    steps([&] { StepEffect(spareEffect, dt); }, spareEffect);
    steps([&] { FadeBrokenWalls(dt); }, bottomEdge.hit, rightEdge.hit);
    steps([&] {
        if (tileFade > 0.0) CountDown(tileFade, 2.0 * dt);
    }, tile ? 0 : M3Bits(tileFade));
    steps([&] { StepEffect(tileParticles, dt); }, tileParticles);
    steps([&] { m3_toggles::StepHover(*this, dt); }, hoverHighlight,
          OfAnItemThatSteps{GetItemKind(this) == M3Kind_ToggleButton});
    // (A glow that is out stays out where no colour removes the tile.)
    steps([&] { StepTileGlow(dt, frame); }, tile ? uint64_t(frame.MayRemove(tileNumber)) | M3Bits(tileGlow) : 0);
}

// Each step is entered only when its state is set: the frame step runs for every
// cell in every frame, and most cells have nothing to do in most steps. One look at
// the states of both lists serves a cell that has no item or a figure that only
// stands at its corner (and is not dying), which changes none of them; any other
// cell, and one that look finds busy, looks at the list before the item on its own,
// and after the item's step takes the first steps after it, then looks at the later
// ones (which those first steps, an incoming item's above all, may have given
// something to do).
[[gnu::always_inline]] inline bool CM3Cell::Update(double dt, const CM3CellFrame& frame) {
    // (A standing figure is snapped here without its Update, before the steps before
    // the item, which leave the item alone.)
    CM3StandartItem* figure = GetItemKind(this) == M3Kind_Standart ? static_cast<CM3StandartItem*>(item.get()) : nullptr;
    const bool itemStands = !item || (figure && figure->SnapIfStanding(frame, kM3DyingFlag));
    if (itemStands) {
        Look<QuietRun::kBoth> both(*this);
        StepsBeforeTheItem(both, dt);
        StepsAfterTheItem(both, dt, frame);
        if (both.Due() == 0) {
            age += dt;
            return true;
        }
    }
    Look<QuietRun::kBefore> before(*this);
    StepsBeforeTheItem(before, dt);
    if (before.Due() != 0) TakeStepsBeforeTheItem(dt);
    age += dt;
    if (!itemStands) {
        // (A figure that is not dying does not stand here; a dying one that stands is
        // snapped all the same.)
        if (!figure)
            item->Update(dt);
        else if (!(figure->dying && figure->SnapIfStanding(frame)))
            figure->StepNotStanding(dt, frame);
        // (A swap that ends in this update may have exchanged the cell's item.)
        if (item && item->dying) EndMatchedItem(dt);
    }
    Take first;
    FirstStepsAfterTheItem(first, dt);
    Look<QuietRun::kLaterAfter> later(*this);
    LaterStepsAfterTheItem(later, dt, frame);
    if (later.Due() != 0) TakeLaterStepsAfterTheItem(dt, frame);
    return false;
}

// Every cell, rows outer, and the bomb groups seen on the way (at most two). (Next
// to the cell's frame step, which it takes in line.)
void CM3::UpdateCells(double t) {
    turn_.busy = false;
    const CM3CellFrame frame(*this);
    int groupsSeen = 0, lastGroup = 0;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* cell = GetCell(c, r);
            // (A quiet cell has no bomb button and no button item.)
            if (!cell || cell->Update(t, frame)) continue;
            const int g = m3_bombs::FlashGroupOf(*cell);
            if (g != 0 && groupsSeen < kMaxFlashGroups && g != lastGroup) {
                lastGroup = g;
                ++groupsSeen;
            }
        }
    flash_.groupsPresent = groupsSeen;
    flash_.lastGroupSeen = lastGroup;
}

// Out of the frame step's way: few cells have anything to do in these steps.
[[gnu::noinline]] void CM3Cell::TakeStepsBeforeTheItem(double dt) {
    Take steps;
    StepsBeforeTheItem(steps, dt);
}
[[gnu::noinline]] void CM3Cell::TakeLaterStepsAfterTheItem(double dt, const CM3CellFrame& frame) {
    Take steps;
    LaterStepsAfterTheItem(steps, dt, frame);
}

// A toggle button's pulse: up at 5 a second to 1, down at 3 a second to 0.
void CM3Cell::StepPulse(double dt) {
    if (pulseState == 1) {
        pulseValue += 5.0 * dt;
        if (pulseValue >= 1.0) pulseState = 2;
    } else if (pulseState == 2) {
        pulseValue -= 3.0 * dt;
        if (pulseValue <= 0.0) {
            pulseState = 0;
            pulseValue = 0.0;
        }
    }
}

// A match's flash: up at 10 a second to 1, then down at 1 a second.
void CM3Cell::StepMatchFlash(double dt) {
    if (flashState > 0) {
        flashValue += 10.0 * dt;
        if (flashValue >= 1.0) {
            flashValue = 1.0;
            flashState = -1;
        }
    } else if (flashState < 0) {
        flashValue -= dt;
        if (flashValue <= 0.0) {
            flashValue = 0.0;
            flashState = 0;
        }
    }
}

// The coin pass's lock: the second lock flag goes once its clock reaches 1.1.
void CM3Cell::StepLockClock(double dt) {
    if (lockClock <= 0.0) return;
    if (lockClock < kLockClockEnd) lockClock += 2.0 * dt;
    if (lockClock >= kLockClockEnd) {
        locks[M3Lock_Bonus] = false;
        lockClock = 0.0;
    }
}

// A matched or hit item dies 0.1 s after its hit delay has run out; the cell then
// takes its pending bonus, its pending figure or a trunk's waiting item, or stays
// empty for a moment.
void CM3Cell::EndMatchedItem(double dt) {
    if (!item || !item->dying || hitDelay > 0.0 || item->swapping) return;
    item->dyingProgress += kDyingSpeed * dt;
    if (item->dyingProgress <= 1.0) return;
    const int goneKind = item->kind;
    std::unique_ptr<CM3Item> waiting = goneKind == M3Kind_Trunk ? m3_trunks::TakeWaitingItem(*item) : nullptr;
    CM3Item::DestroyFrom(item);
    if (goneKind == M3Kind_Standart && pendingFigure) locks[M3Lock_Bonus] = false;
    std::unique_ptr<CM3Item> bonus = pendingBonus ? m3_bonuses::MakePendingBonus(*this, pendingBonus) : nullptr;
    if (pendingBonus) {
        locks[M3Lock_Bonus] = false;
        pendingBonus = 0;
        lockClock = 0.0;
    }
    if (bonus) {
        item = std::move(bonus);
        pendingFigure = false;
    } else if (pendingFigure) {
        locks[M3Lock_Bonus] = false;
        lockClock = 0.0;
        std::unique_ptr<CM3StandartItem> figure = CM3StandartItem::Create(board_, 0);
        figure->PlaceIn(*this);
        figure->countdown = kPendingFigureCountdown;
        figure->appearing = true;
        item = std::move(figure);
        pendingFigure = false;
    } else if (waiting) {
        item = std::move(waiting);
    } else {
        blockTime = kBlockAfterMatch;
    }
}

// After a hit: the hit delay runs out, the open neighbours' figures shake, the
// explosion's effects play out. The board is not quiet meanwhile.
void CM3Cell::StepExplosion(double dt) {
    if (!explosion && hitDelay <= 0.0) return;
    bool alive = false;
    if (hitDelay <= 0.0) {
        hitDelay = 0.0;
        for (std::unique_ptr<CParticleSystem>& ps : explosionEffects) alive = StepEffect(ps, dt) || alive;
    } else {
        hitDelay -= dt;
        // The delay ends at exactly 0, so the item waiting on it dies.
        if (hitDelay <= 0.0) {
            hitDelay = 0.0;
            ShakeOpenNeighbours();
        }
        alive = true;
    }
    explosionTime -= dt;
    if (!alive && explosionTime <= 0.0) {
        explosion = false;
        explosionTime = 0.0;
    }
    board_.ResetQuietTime();
}

void CM3Cell::ShakeOpenNeighbours() {
    const std::pair<CM3Cell*, bool> sides[4] = {{board_.GetCell(column - 1, row), HasLeftWall(this)},
                                                {board_.GetCell(column + 1, row), HasRightWall(this)},
                                                {board_.GetCell(column, row - 1), HasTopWall(this)},
                                                {board_.GetCell(column, row + 1), HasBottomWall(this)}};
    for (const auto& [next, walled] : sides)
        if (next && !walled && !next->blocked && !next->locks[M3Lock_Flask] && GetItemKind(next) == M3Kind_Standart)
            static_cast<CM3StandartItem*>(next->item.get())->StartTimedState();
}

// Ice broken by a hit or a match (the hit flag stays: ice that forms again here
// breaks at once).
void CM3Cell::BreakHitIce() {
    if (!iced || !iceHit || hitDelay > 0.0 || iceParticles) return;
    iced = false;
    iceParticles = board_.FireAtCellCentre(*this, "particles\\freeze_single_break.psi");
    board_.StartShards(x, y, board_.Assets().ice);
    board_.Assets().Play("break_ice");
}

// A Frozen cell ices over a second after the start; until the first move the board
// waits for it.
void CM3Cell::StepFreezing(double dt) {
    if (!frozen) {
        StepEffect(iceParticles, dt);
        return;
    }
    if (board_.Turn().movesMade == 0) board_.MarkBusy();
    freezeClock += dt;
    if (freezeClock > kFreezeDelay && !iceParticles) {
        iceParticles = board_.FireAtCellCentre(*this, "particles\\freeze_spawn.psi");
        board_.Assets().Play("spawn_ice");
        // Without its effect the ice forms at once.
        if (!iceParticles) {
            iced = true;
            frozen = false;
        }
    } else if (iceParticles && !StepEffect(iceParticles, dt)) {
        iced = true;
        frozen = false;
    }
}

void CM3Cell::StepBombButton(double dt) {
    StepEffect(bombButtonEffects[2], dt);
    StepEffect(bombButtonEffects[0], dt);
    StepEffect(bombButtonEffects[1], dt);
    if (bombButton && bombButtonTimer > 0.0) {
        CountDown(bombButtonTimer, dt);
        if (bombButtonTimer <= 0.0) bombButton = false;
    }
}

// The cell's fire (0 none, 1 burning, 2 going out): it burns its moves and goes out;
// an ignite countdown set by the fire's passes lights it.
void CM3Cell::StepFire(double dt) {
    for (std::unique_ptr<CParticleSystem>& ps : fireEffects) StepEffect(ps, dt);
    if (fireState != 0) {
        CountDown(fireFlameTime, dt);
        fireBurnTime += dt;
        if (!fireEffects[0] && !fireEffects[1]) {
            fireState = 0;
        } else if ((board_.Screen().firstFrameState == 2 && fireFlameTime <= 0.0) ||
                   (fireMovesLeft == 0 && fireBurnTime > 1.0)) {
            for (std::unique_ptr<CParticleSystem>& ps : fireEffects)
                if (ps) ps->Stop(false);
            fireState = 2;
        }
    }
    if (fireIgniteCountdown <= 0.0) return;
    CountDown(fireIgniteCountdown, dt);
    if (fireIgniteCountdown > 0.0) return;
    fireState = 1;
    fireMovesLeft = fireMovesToBurn;
    if (g_engine) g_engine->System_Log("Fire %d moves , dist=%d", fireMovesToBurn, fireDistance);
    const char* names[2] = {"particles\\cells_on_fire_1.psi", "particles\\cells_on_fire_2.psi"};
    for (int i = 0; i < 2; ++i)
        if (!fireEffects[size_t(i)]) fireEffects[size_t(i)] = board_.FireAtCellCentre(*this, names[i]);
    CSoundSample* appears = board_.Assets().Sound("FireAppears");
    if (!CSoundSample::IsPlaying(appears)) CSoundSample::Play(appears, 0, -1.0);
    fireFlameTime = kFlameTime;
}

// A DisableFire cell keeps its two marks running.
void CM3Cell::StepDisableFire(double dt) {
    if (!desc.DisableFire) return;
    const char* names[2] = {"particles\\disable_fire1.psi", "particles\\disable_fire2.psi"};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<CParticleSystem>& ps = disableFireEffects[size_t(i)];
        if (!ps)
            ps = board_.FireAtCellCentre(*this, names[i]);
        else
            ps->Update(float(dt));
    }
}

// The fuse of a cannon: its tile shows until the cannon goes, which starts the rising
// value (the tile fades out over half a second) and stops its effects.
void CM3Cell::StepCannonMark(double dt) {
    if (!cannonMark) return;
    if (cannonRise > 0.0) cannonRise = std::min(1.0, cannonRise + 2.0 * dt);
    CountDown(cannonCountdown, dt);
    bool any = false;
    for (std::unique_ptr<CParticleSystem>& ps : cannonEffects) any = StepEffect(ps, dt) || any;
    if (!any) cannonMark = false;
}

// A broken wall fades out and is gone once its hit value has run out.
void CM3Cell::FadeBrokenWalls(double dt) {
    for (CM3WallRecord* edge : {&bottomEdge, &rightEdge}) {
        if (edge->hit <= 0.0) continue;
        edge->hit -= kWallFadeSpeed * dt;
        if (edge->hit <= 0.0) *edge = CM3WallRecord{};
    }
}

void CM3Cell::SetHoverHighlight(bool on) {
    if (on) {
        if (!hoverHighlight && GetItemKind(this) == M3Kind_ToggleButton) {
            hoverHighlight = true;
            highlightClock = kHoverDelay;
        }
    } else if (hoverHighlight) {
        hoverHighlight = false;
        highlightClock = 0.0;
    }
}
