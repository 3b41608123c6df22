// The frame step of one board cell: its clocks and effects, its items, the end of a
// matched item, the explosion after a hit, ice, fire, broken walls and tiles.
#include <algorithm>
#include <initializer_list>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_cell.h"
#include "match3/m3_creatures.h"
#include "match3/m3_item_passes.h"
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

bool RemovesTile(const CM3& board, const CM3StandartItem* figure, int tileNumber) {
    if (figure->colour < 0 || figure->colour >= board.level.paletteCount) return false;
    const auto& tiles = board.level.palette[figure->colour].removeTiles;
    return std::find(tiles.begin(), tiles.end(), tileNumber) != tiles.end();
}

}  // namespace

void CM3Cell::Update(double dt) {
    CM3* board = &board_;
    // 1. blocker fade
    blockerFade = std::clamp(blockerFade + (blocked ? 6.0 : -6.0) * dt, 0.0, 1.0);
    // 2. pulse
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
    // 3. match flash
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
    // 4. age
    age += dt;
    // 5. lock clock
    if (lockClock > 0.0) {
        if (lockClock < kLockClockEnd) lockClock += 2.0 * dt;
        if (lockClock >= kLockClockEnd) {
            locks[M3Lock_Bonus] = false;
            lockClock = 0.0;
        }
    }
    // 6. item, and the end of a matched or hit item once its hit delay has run out
    if (item) item->Update(dt);
    if (item && item->dying && hitDelay <= 0.0 && !item->swapping) {
        item->dyingProgress += kDyingSpeed * dt;
        if (item->dyingProgress > 1.0) {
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
                figure->column = figure->targetColumn = column;
                figure->row = figure->targetRow = row;
                figure->x = x;
                figure->y = y;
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
    }
    // 7. block time
    if (blockTime > 0.0) CountDown(blockTime, dt);
    // 8. incoming item
    if (incomingItem) incomingItem->Update(dt);
    // 9. fog cover
    if (cover) m3_fog::UpdateFog(*this, dt);
    // 10. BlackFog opacity
    if (blackFogParticles) UpdateParticleAlpha(this, dt);
    // 11. explosion after a hit
    if (explosion || hitDelay > 0.0) {
        bool alive = false;
        if (hitDelay <= 0.0) {
            hitDelay = 0.0;
            for (std::unique_ptr<CParticleSystem>& ps : explosionEffects) alive = StepEffect(ps, dt) || alive;
        } else {
            hitDelay -= dt;
            if (hitDelay <= 0.0) {
                // The delay ends at exactly 0, so the item waiting on it dies.
                hitDelay = 0.0;
                {
                    const std::pair<CM3Cell*, bool> sides[4] = {
                        {board->GetCell(column - 1, row), HasLeftWall(this)},
                        {board->GetCell(column + 1, row), HasRightWall(this)},
                        {board->GetCell(column, row - 1), HasTopWall(this)},
                        {board->GetCell(column, row + 1), HasBottomWall(this)}};
                    for (const auto& [next, walled] : sides)
                        if (next && !walled && !next->blocked && !next->locks[M3Lock_Flask] &&
                            GetItemKind(next) == M3Kind_Standart)
                            static_cast<CM3StandartItem*>(next->item.get())->StartTimedState();
                }
            }
            alive = true;
        }
        explosionTime -= dt;
        if (!alive && explosionTime <= 0.0) {
            explosion = false;
            explosionTime = 0.0;
        }
        board->quietTime = 0.0;
    }
    // 12. ice broken by a hit or a match (the hit flag stays: ice that forms again
    // here breaks at once)
    if (iced && iceHit && hitDelay <= 0.0 && !iceParticles) {
        iced = false;
        iceParticles = board->FireAtCellCentre(*this, "particles\\freeze_single_break.psi");
        // The ice pieces' shard effect comes with the shard effects.
        board->assets.Play("break_ice");
    }
    // 13. freezing
    if (frozen) {
        if (board->movesMade == 0) board->busy = true;
        freezeClock += dt;
        if (freezeClock > kFreezeDelay && !iceParticles) {
            iceParticles = board->FireAtCellCentre(*this, "particles\\freeze_spawn.psi");
            board->assets.Play("spawn_ice");
            // Without its effect the ice forms at once.
            if (!iceParticles) {
                iced = true;
                frozen = false;
            }
        } else if (iceParticles && !StepEffect(iceParticles, dt)) {
            iced = true;
            frozen = false;
        }
    } else {
        StepEffect(iceParticles, dt);
    }
    // 14. bomb button effects and countdown
    StepEffect(bombButtonEffects[2], dt);
    StepEffect(bombButtonEffects[0], dt);
    StepEffect(bombButtonEffects[1], dt);
    if (bombButton && bombButtonTimer > 0.0) {
        CountDown(bombButtonTimer, dt);
        if (bombButtonTimer <= 0.0) bombButton = false;
    }
    // 15. fire effects
    for (std::unique_ptr<CParticleSystem>& ps : fireEffects) StepEffect(ps, dt);
    // 16. fire state
    if (fireState != 0) {
        CountDown(fireFlameTime, dt);
        fireBurnTime += dt;
        if (!fireEffects[0] && !fireEffects[1]) {
            fireState = 0;
        } else if ((board->firstFrameState == 2 && fireFlameTime <= 0.0) || (fireMovesLeft == 0 && fireBurnTime > 1.0)) {
            for (std::unique_ptr<CParticleSystem>& ps : fireEffects)
                if (ps) ps->Stop(false);
            fireState = 2;
        }
    }
    if (fireIgniteCountdown > 0.0) {
        CountDown(fireIgniteCountdown, dt);
        if (fireIgniteCountdown <= 0.0) {
            fireState = 1;
            fireMovesLeft = fireMovesToBurn;
            if (g_engine) g_engine->System_Log("Fire %d moves , dist=%d", fireMovesToBurn, fireDistance);
            const char* names[2] = {"particles\\cells_on_fire_1.psi", "particles\\cells_on_fire_2.psi"};
            for (int i = 0; i < 2; ++i)
                if (!fireEffects[size_t(i)]) fireEffects[size_t(i)] = board->FireAtCellCentre(*this, names[i]);
            CSoundSample* appears = board->assets.Sound("FireAppears");
            if (!CSoundSample::IsPlaying(appears)) CSoundSample::Play(appears, 0, -1.0);
            fireFlameTime = kFlameTime;
        }
    }
    // 17. creature
    if (creature.Present()) m3_creatures::UpdateCreature(*this, dt);
    // 18. DisableFire marks
    if (desc.DisableFire) {
        const char* names[2] = {"particles\\disable_fire1.psi", "particles\\disable_fire2.psi"};
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<CParticleSystem>& ps = disableFireEffects[size_t(i)];
            if (!ps)
                ps = board->FireAtCellCentre(*this, names[i]);
            else
                ps->Update(float(dt));
        }
    }
    // 19. cannon mark
    if (cannonMark) {
        cannonRise = std::min(1.0, cannonRise + 2.0 * dt);
        CountDown(cannonCountdown, dt);
        bool any = false;
        for (std::unique_ptr<CParticleSystem>& ps : cannonEffects) any = StepEffect(ps, dt) || any;
        if (!any) cannonMark = false;
    }
    // 20. spare effect
    StepEffect(spareEffect, dt);
    // 21. broken walls fade out and are gone once their hit value has run out
    for (CM3WallRecord* edge : {&bottomEdge, &rightEdge}) {
        if (edge->hit <= 0.0) continue;
        edge->hit -= kWallFadeSpeed * dt;
        if (edge->hit <= 0.0) *edge = CM3WallRecord{};
    }
    // 22. removed tile
    if (!tile && tileFade > 0.0) CountDown(tileFade, 2.0 * dt);
    StepEffect(tileParticles, dt);
    // 23. toggle hover: the button's own hover comes with the toggle buttons.
    if (hoverHighlight && highlightClock > 0.0) highlightClock -= dt;
    // 24. tile glow under a figure that removes the tile
    if (tile && GetItemKind(this) == M3Kind_Standart) {
        const bool removes = RemovesTile(board_, static_cast<const CM3StandartItem*>(item.get()), tileNumber);
        tileGlow = std::clamp(tileGlow + (removes ? 2.0 : -2.0) * dt, 0.0, 1.0);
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
