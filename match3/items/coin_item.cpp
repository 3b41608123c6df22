/*
 * Runs the coins of a match-3 board: their looks, covers, collection flight, and the pairs of
 * halves that slide along a row and merge into one coin. The rules in m3_coins mostly set flags
 * such as dying, changePending and joining on a coin, and the coin's own Update turns them into
 * timed steps. ReactCoinsToMatch drives collection and the halves from a match mask, and the row
 * pass alone moves a sliding half from cell to cell, once its drawn position has got there. Cells
 * own their coins until Destroy hands one to the dying list. The coins still to collect go up when
 * a coin is made and are counted off in the destructor, with a pair of halves standing for one
 * coin.
 */
#include "match3/items/coin_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/crt_random.h"
#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "game/profile_manager.h"
#include "match3/items/blocker_pass.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr int kLayerCoins = 13;
constexpr int kLayerDying = 27;
// One run through the frames takes 12 * 0.05 = 0.6 seconds at normal speed.
constexpr int kShineFrames = 12;
constexpr double kShineFrameTime = 0.05;
constexpr double kWiggleStepTime = 0.04;
// Seconds in which a coin fresh out of its dust cannot be collected by a match beside it. Render
// also uses the remaining time directly as the opacity of the fading dust, so 1.0 starts the fade
// at full strength.
constexpr double kUncoverProtection = 1.0;
constexpr double kReleaseSpacing = 0.2;
// Must stay above 0: a releaseDelay of 0 means "not scheduled" to both StepRelease and
// ReleaseBugCoins.
constexpr double kFirstRelease = 0.01;


// Null for a null cell, an empty cell or an item of another kind, so callers need one test only.
CM3CoinItem* CoinIn(const CM3Cell* cell) { return cell ? m3_coins::AsCoin(cell->item.get()) : nullptr; }

// A wall between a cell and its neighbour dx, dy (one of them 0, the other +-1).
bool WallTowards(const CM3Cell* cell, int dx, int dy) {
    // Rows grow downwards, so a positive dy asks for the bottom wall.
    if (dx > 0) return CM3Cell::HasRightWall(cell);
    if (dx < 0) return CM3Cell::HasLeftWall(cell);
    if (dy > 0) return CM3Cell::HasBottomWall(cell);
    return CM3Cell::HasTopWall(cell);
}

// The right half is left out so that a pair counts as one coin, as it does in MakeCoin. StepShine
// uses the number to choose how often coins shine.
int CoinsOnBoard(const CM3& board) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells())
        if (const CM3CoinItem* coin = CoinIn(cell); coin && coin->type != M3Coin_RightHalf) ++n;
    return n;
}

}  // namespace

// --- the item ---------------------------------------------------------------------

CM3CoinItem::CM3CoinItem(CM3& board) : CM3Item(board, M3Kind_Coin) {
    // A random first wait keeps coins made together from shining in step.
    shineDelay = M3RandomFloat(3, 30);
    // Without the particle data glow stays null, which Update and Render both test for.
    if (const CParticleSystemInfo* info = board.Assets().Particles("particles\\coin_glow.psi")) {
        glow = std::make_unique<CParticleSystem>();
        glow->Init(info);
    }
}

// A coin counts as collected when the object is destroyed, not when it is hit, so whatever deletes
// a coin that is no half counts it. Halves are exempt because Join deletes two of them for one new
// coin that will be counted later. The board must still be alive here.
CM3CoinItem::~CM3CoinItem() {
    if (!IsHalf()) Board().CountCollectedCoin();
}

// Looks up the cell by column and row, so the coin has to be placed first. Without a cell there
// the effects stay null and the coin works without them.
void CM3CoinItem::SetType(int coinType) {
    type = coinType;
    const CM3Cell* cell = Board().GetCell(column, row);
    auto fire = [&](const char* name) -> std::unique_ptr<CParticleSystem> {
        if (cell) return Board().FireAtCellCentre(*cell, name);
        return nullptr;
    };
    if (type == M3Coin_Frozen) frozenParticles = fire("graph\\m3\\Coin\\FrozenCoinIdleParticle.psi");
    shine = fire("particles\\coin_shine.psi");
}

// Drops the cover and all shine and wiggle state, so the plain coin starts at frame 0 and centred
// in its cell. Coins from dust or stone keep their identity; those from ice, a grip or a converted
// shape take a fresh one. The uncover timer is left alone and is set by the dust case itself.
void CM3CoinItem::BecomePlain(bool freshIdentity) {
    type = M3Coin_Plain;
    changePending = false;
    if (freshIdentity) TakeFreshIdentity(keepIdentityOnChange);
    shining = wiggling = false;
    shineFrame = 0;
    frameTimer = idleTimer = 0.0;
    wiggleX = wiggleY = 0.0;
}

// Only starts the clock: Update runs it for one second and then calls BecomePlain, while Render
// blends the two pictures by the same clock.
void CM3CoinItem::StartConversion() {
    converting = true;
    conversionTime = 0.0;
}

// The 1.0 is both the seconds the wiggle lasts and the factor for its strength, which therefore
// dies away with the time left. Without a wiggle the coin plays its frames once instead.
void CM3CoinItem::StartShining(bool wiggle) {
    shining = true;
    if (wiggle) {
        wiggling = true;
        wiggleTime = 1.0;
    }
    if (shine) shine->Fire();
}

// The cover's rule has run out (dust, stone, ice or the grip): a plain coin, once
// the cell's hit has reached it.
void CM3CoinItem::StepChange() {
    if (!changePending) return;
    const CM3Cell* cell = Board().GetCell(column, row);
    // The flag stays set while the hit is still on its way, so the change is tried again on each
    // update until the delay has run out.
    if (cell && cell->hitDelay > 0.0) return;
    switch (type) {
        case M3Coin_Dusty:
            BecomePlain(false);
            uncoverTimer = kUncoverProtection;
            if (cell) uncoverParticles = Board().FireAtCellCentre(*cell, "particles\\coin_from_dusty.psi");
            break;
        case M3Coin_Stoned:
            BecomePlain(false);
            Board().StartShards(x, y, M3Pieces(Board().Assets(), "graph\\m3\\item_eff\\stoned_coin\\p%d.png",
                                                {{0, 0}, {32, 0}, {0, 32}, {32, 32}}));
            Board().Assets().Play("DirtyClear");
            break;
        case M3Coin_Frozen:
            // The stopped particles stay owned by the coin, and Update and Render go on serving
            // them after the type has changed.
            if (frozenParticles) frozenParticles->Stop(false);
            BecomePlain(true);
            break;
        case M3Coin_HeldByCreature: BecomePlain(true); break;
        // Types without a cover of this kind drop the request, so it cannot take effect after a
        // later change of type.
        default: changePending = false; break;
    }
}

void CM3CoinItem::StepDeathFlight(double dt) {
    deathTime += dt;
    x += velocityX * dt;
    y += velocityY * dt;
    velocityY = std::min(velocityY + gravity * dt, maxFallSpeed);
    if (deathTime >= fadeStart + fadeLength) deathFinished = true;
    const float cx = float(x + Board().CellWidth() / 2), cy = float(y + Board().CellHeight() / 2);
    for (CParticleSystem* t : {trail.get(), trail2.get()})
        if (t) {
            t->MoveTo(cx, cy, false);
            t->Update(float(dt));
        }
}

// Works in two stages: a resting coin counts up to its next shine, and a shining one either plays
// its frames or wiggles. Shapes, halves and held coins never start by themselves, since they are
// neither plain nor in the list of covered types.
void CM3CoinItem::StepShine(double dt) {
    if (!shining) {
        const bool plain = type == M3Coin_Plain && !dying;
        const bool covered =
            type == M3Coin_Dusty || type == M3Coin_Locked || type == M3Coin_Stoned || type == M3Coin_Frozen;
        if (plain || covered) {
            idleTimer += dt;
            if (idleTimer >= shineDelay) {
                idleTimer = 0.0;
                const int coins = CoinsOnBoard(Board());
                if (plain) {
                    // The fewer coins are left, the sooner a plain one shines again: with 3 on the
                    // board after 2 to 6 seconds, with 10 after 8 to 15, with 11 or more after 15
                    // to 25. The new wait is drawn even when a blocked trunk suppresses this
                    // shine.
                    shineDelay = coins < 4 ? M3RandomFloat(2, 6) : coins < 11 ? M3RandomFloat(8, 15) : M3RandomFloat(15, 25);
                    if (!trunkBlocked) StartShining(false);
                } else {
                    shineDelay = type == M3Coin_Locked ? M3RandomFloat(2, 5)
                                 : coins < 4          ? M3RandomFloat(2, 6)
                                                      : M3RandomFloat(10, 50);
                    StartShining(true);
                }
            }
        }
        // Set again on every update of a dying coin, so it spins through its whole flight.
        if (onDyingList) shining = true;
    }
    if (!shining) return;
    if (!wiggling) {
        // A dying coin spins faster and faster: 1.5 times normal speed at the start of the flight
        // and (3 * 1 + 1) * 1.5 = 6 times after one second.
        frameTimer += onDyingList ? dt * (3.0 * deathTime + 1.0) * 1.5 : dt;
        // A loop rather than a single step, so a long update skips frames instead of slowing the
        // spin: 0.12 seconds from a timer of 0 advance two frames and leave 0.02 for the next
        // update.
        while (frameTimer >= kShineFrameTime) {
            frameTimer -= kShineFrameTime;
            if (++shineFrame >= kShineFrames) {
                shineFrame = 0;
                if (!onDyingList) shining = false;
            }
        }
        return;
    }
    wiggleTime -= dt;
    wiggleStep += dt;
    if (wiggleStep >= kWiggleStepTime) {
        wiggleStep = 0.0;
        // The offset range shrinks with the time left: up to 2.5 either way at first, up to 1 with
        // 0.4 seconds to go. The floor at 0 keeps the two limits in order when the last step
        // overshoots the end.
        const double w = std::max(wiggleTime, 0.0);
        wiggleX = M3RandomFloat(-2.5 * w, 2.5 * w);
        wiggleY = M3RandomFloat(-2.5 * w, 2.5 * w);
    }
    // The offsets go back to 0 so that the picture comes to rest exactly in the middle of its
    // cell.
    if (wiggleTime <= 0.0) {
        wiggling = shining = false;
        wiggleX = wiggleY = 0.0;
    }
}

// A sliding half moves along its row towards its target cell's corner; the pass
// moves it from cell to cell.
void CM3CoinItem::StepSlide(double dt) {
    double tx, ty;
    Board().CellToScreen(targetColumn, row, &tx, &ty);
    const double distance = std::fabs(tx - x);
    // The half slows down as it nears its target: 3 * 50 = 150 units a second from a cell's width
    // away or more, 0.9 * 50 = 45 at a distance of 10. The constant 0.5 keeps the speed from
    // falling to nothing before it arrives.
    const double k = distance >= Board().CellWidth() ? 3.0 : 0.5 + 0.04 * distance;
    const double step = k * dt * 50.0;
    // Lands exactly on the target instead of stepping over it. Slide compares x with the corner of
    // the next cell, so it relies on the half really getting there.
    if (distance <= step) x = tx;
    else x += tx > x ? step : -step;
    // The height is taken from the row each time, so a slide is purely horizontal; tx has done its
    // work and only takes the unused value.
    Board().CellToScreen(column, row, &tx, &y);
    // The slide waits for no explosion, but its clock and sound start once the row
    // shows none where a cell blocks movement.
    bool exploding = false;
    for (int c = 0; c < kBoardColumns; ++c) {
        const CM3Cell* cell = Board().GetCell(c, row);
        if (cell && CM3Cell::BlocksMovement(cell) && cell->explosion) exploding = true;
    }
    if (exploding) return;
    if (!joinSoundPlayed) {
        joinSoundPlayed = true;
        Board().Assets().Play("key_moving");
    } else {
        joinTime += dt;
    }
    Board().ResetQuietTime();
}

// Has two phases: the delay set by ReleaseBugCoins runs down, then the creature's picture fades
// from 0.99 at 2 per second, in about half a second. Both stand still while a tutorial hint is
// shown.
void CM3CoinItem::StepRelease(double dt) {
    if (Board().Screen().tutorialHint) return;
    if (!releasing) {
        if (releaseDelay <= 0.0) return;
        releaseDelay -= dt;
        if (releaseDelay > 0.0) return;
        releaseDelay = 0.0;
        releasing = true;
        gripAlpha = 0.99;
        if (const CM3Cell* cell = Board().GetCell(column, row))
            releaseParticles = Board().FireAtCellCentre(*cell, "particles\\from_zhuk.psi");
        Board().Assets().Play("coin_halves_joins");
        return;
    }
    gripAlpha -= 2.0 * dt;
    if (gripAlpha <= 0.0) {
        gripAlpha = 0.0;
        releasing = false;
        // StepChange has already run in this update, so the coin turns plain in the next one at
        // the earliest.
        changePending = true;
    }
}

void CM3CoinItem::Update(double dt) {
    // Followed only while the coin is plain; other types keep the last value. The overlay's
    // opacity moves at 2 per second, so it appears or goes within half a second.
    if (type == M3Coin_Plain) trunkBlocked = Board().Turn().trunkBlocking;
    trunkAlpha = std::clamp(trunkAlpha + (trunkBlocked ? 2.0 : -2.0) * dt, 0.0, 1.0);
    if (uncoverParticles) uncoverParticles->Update(float(dt));
    uncoverTimer = std::max(0.0, uncoverTimer - dt);
    StepChange();
    if (onDyingList) StepDeathFlight(dt);
    if (intro) {
        introTime += dt;
        if (introTime > 1.0) intro = false;
    }
    StepShine(dt);
    if (converting) {
        conversionTime += dt;
        if (conversionTime >= 1.0) {
            converting = false;
            BecomePlain(true);
        }
    }
    // These effects are freed once they have stopped and their last particle is gone, so none is
    // cut off in mid-air.
    for (std::unique_ptr<CParticleSystem>* p : {&oneShot, &oneShot2}) {
        if (!*p) continue;
        (*p)->Update(float(dt));
        if ((*p)->IsStopped() && (*p)->LiveCount() == 0) p->reset();
    }
    if (shine && type == M3Coin_Plain) shine->Update(float(dt));
    if (glow) glow->Update(float(dt));
    if (frozenParticles) frozenParticles->Update(float(dt));
    if (releaseParticles) releaseParticles->Update(float(dt));
    // A frozen coin keeps the torches of the level's first frame burning.
    if (type == M3Coin_Frozen && !onDyingList) Board().ResetFirstFrameState();
    // The base update runs at most once per call. A resting half gets it in the branch below, a
    // coin that is appearing or sparkling gets it at the end, and other coins go without it.
    const bool baseMotion = appearing || sparkle;
    if (IsHalf()) {
        if (joining) StepSlide(dt);
        else if (!baseMotion) CM3Item::Update(dt);
    }
    if (type == M3Coin_HeldByCreature) StepRelease(dt);
    if (baseMotion) CM3Item::Update(dt);
}

// --- drawing ----------------------------------------------------------------------

void CM3CoinItem::DrawPicture(const char* name, double alpha, double scale) const {
    // Centres the scaled picture on the cell: one 100 wide at scale 0.5 in a cell 42 wide starts 4
    // to the left of the cell. A missing picture or an opacity of 0 or less draws nothing, and one
    // above 1 is capped, which the blends in Render count on.
    const CTextureRegion* picture = Board().Assets().Picture(name);
    if (!picture || alpha <= 0.0) return;
    double w, h;
    picture->GetSize(&w, &h);
    const double px = x + (Board().CellWidth() - w * scale) / 2 + wiggleX;
    const double py = y + (Board().CellHeight() - h * scale) / 2 + wiggleY;
    picture->Render(px, py, std::min(alpha, 1.0), scale, 0.0, false);
}

void CM3CoinItem::Render(int layer) {
    if ((layer != kLayerCoins && layer != kLayerDying) || deathFinished) return;
    const CM3& board = Board();
    double a = board.DimFactor();
    // Invisible for the first half second of the intro, then fading in: at 0.75 seconds the factor
    // is 0.5, at 1 second it is 1.
    if (intro) a *= std::clamp((introTime - 0.5) * 2.0, 0.0, 1.0);
    // Replaces the opacity worked out so far, so dimming and intro no longer matter once the
    // screen is being left; after half a second the coin is gone.
    if (board.Screen().leaving) a = std::clamp((0.5 - board.Screen().leaveClock) * 2.0, 0.0, 1.0);
    // The test of fadeLength guards the division.
    if (onDyingList && deathTime > fadeStart && fadeLength > 0)
        a *= std::clamp(1.0 - (deathTime - fadeStart) / fadeLength, 0.0, 1.0);
    char frame[32];
    // shineFrame runs from 0 to 11, which gives the names 00.png to 11.png.
    std::snprintf(frame, sizeof frame, "graph\\m3\\Coin\\%02d.png", shineFrame);
    switch (type) {
        case M3Coin_LeftHalf: DrawPicture("graph\\m3\\Coin\\Left.png", a, 0.5); break;
        case M3Coin_RightHalf: DrawPicture("graph\\m3\\Coin\\Right.png", a, 0.5); break;
        case M3Coin_Shape:
            // Cross-fade over the conversion second. At full base opacity the shape stays solid
            // for the first half while the coin fades in above it, both are solid at 0.5, and then
            // the shape fades out, so the cell never looks empty.
            DrawPicture("graph\\m3\\FIG_spec_COINSHAPE.png", converting ? a * (1.0 - conversionTime) * 2.0 : a, 0.5);
            if (converting) DrawPicture(frame, a * conversionTime * 2.0, 0.5);
            break;
        case M3Coin_Stoned: DrawPicture("graph\\m3\\Coin\\Stoned.png", a, 1.0); break;
        case M3Coin_Frozen:
            DrawPicture(frame, a, 0.5);
            DrawPicture("graph\\m3\\Coin\\Frozen.png", a, 0.5);
            break;
        default:
            DrawPicture(frame, a, 0.5);
            DrawPicture("graph\\m3\\Coin\\TrunkBlockingCoin.png", a * trunkAlpha, 0.5);
            if (type == M3Coin_Dusty) DrawPicture("graph\\m3\\FIG_spec_CoinDusty.png", a, 0.5);
            else if (uncoverTimer > 0.0) DrawPicture("graph\\m3\\FIG_spec_CoinDusty.png", a * uncoverTimer, 0.5);
            if (type == M3Coin_Locked) DrawPicture("graph\\m3\\FIG_spec_COIN_LOCK.png", a, 0.5);
            if (type == M3Coin_HeldByCreature) DrawPicture("graph\\m3\\Coin\\WithBug.png", a * gripAlpha, 0.5);
            break;
    }
    if (trail) trail->Render(a);
    // The second trail is fainter and vanishes sooner: at half opacity it is drawn with 0.5 * 0.5
    // * 0.5 = 0.125.
    if (trail2) trail2->Render(a * a * 0.5);
    if (glow) glow->Render(a);
    if (shine && type == M3Coin_Plain) shine->Render(a);
    for (CParticleSystem* p : {oneShot.get(), oneShot2.get(), frozenParticles.get(), releaseParticles.get(),
                               uncoverParticles.get()})
        if (p) p->Render(a);
}

void CM3CoinItem::Destroy(std::unique_ptr<CM3Item> self) {
    // Halves never die: a half handed here is gone without a flight.
    if (IsHalf()) return;
    // The player's total grows as the flight starts, whereas the level's count follows in the
    // destructor, after the coin has left the dying list.
    if (g_profileManager) g_profileManager->AddTotalCoins(1);
    Board().Assets().Play("coin_taken");
    gravity = M3RandomFloat(1000, 1250);
    maxFallSpeed = M3RandomFloat(800, 900);
    fadeLength = M3RandomFloat(0.2, 0.3);
    fadeStart = M3RandomFloat(0.6, 1.0);
    // Launch angle above the horizontal. At 60 degrees and a speed of 300 the coin starts with 150
    // sideways and about 260 upwards, upwards being negative; a random draw then mirrors it to the
    // left.
    const double angle = M3RandomFloat(40, 75) * std::numbers::pi / 180.0;
    const double speed = M3RandomFloat(250, 350);
    velocityX = std::cos(angle) * speed;
    velocityY = -std::sin(angle) * speed;
    if (g_engine && g_engine->Random_Int(0, 1) == 1) velocityX = -velocityX;
    // With the wiggle off, StepShine plays the frames, so the coin spins in flight.
    wiggling = false;
    wiggleX = wiggleY = 0.0;
    if (const CM3Cell* cell = Board().GetCell(column, row)) {
        trail = Board().FireAtCellCentre(*cell, "particles\\amulet_trail.psi");
        trail2 = Board().FireAtCellCentre(*cell, "particles\\amulet_trail2.psi");
    }
    // Comes last because it gives the coin away; its whole flight has to be set up by then.
    QueueOnDyingList(std::move(self));
}

// --- the family's rules -----------------------------------------------------------

namespace m3_coins {

// The cheap test of the kind spares other items the dynamic_cast. Null is accepted and gives null.
CM3CoinItem* AsCoin(CM3Item* item) {
    return item && item->kind == M3Kind_Coin ? dynamic_cast<CM3CoinItem*>(item) : nullptr;
}

const CM3CoinItem* AsCoin(const CM3Item* item) {
    return item && item->kind == M3Kind_Coin ? dynamic_cast<const CM3CoinItem*>(item) : nullptr;
}

// 0 stands for "no coin here" and cannot clash with a type, as those start at 1.
int CoinType(const CM3Item* item) {
    const CM3CoinItem* coin = AsCoin(item);
    return coin ? coin->type : 0;
}

// Returns null for a type out of range and reports the cell. Otherwise the coin is placed before
// SetType, which needs its position to fire the effects.
std::unique_ptr<CM3Item> MakeCoin(CM3& board, CM3Cell& cell) {
    const int type = cell.desc.Coin;
    if (type < M3Coin_Plain || type > M3Coin_HeldByCreature) {
        board.ReportCellFault(cell, "has Coin=" + std::to_string(type) + ", which is no coin type 1..9; the cell stays empty");
        return nullptr;
    }
    auto coin = std::make_unique<CM3CoinItem>(board);
    coin->PlaceIn(cell);
    coin->SetType(type);
    // A pair of halves adds one coin through its left half. The coin that Join makes from them
    // adds none and is counted off once, so the numbers stay even.
    if (type != M3Coin_RightHalf) board.AddCoinToCollect();
    return coin;
}

std::unique_ptr<CM3Item> MakeCreatureCoin(CM3Cell& cell) {
    auto coin = std::make_unique<CM3CoinItem>(cell.Board());
    coin->PlaceIn(cell);
    coin->SetType(M3Coin_Plain);
    // It is one more coin of the level to collect, so the coins left never go below 0.
    cell.Board().AddCoinToCollect();
    return coin;
}

// A direct hit on the coin's own cell. True means that the coin took the hit, false that there is
// no coin or that its type does not react. A dusty coin dies here together with its dust, whereas
// a match beside it only removes the dust.
bool HitCoin(CM3Cell& cell) {
    CM3CoinItem* coin = CoinIn(&cell);
    if (!coin) return false;
    switch (coin->type) {
        case M3Coin_Plain:
        case M3Coin_Dusty:
            coin->dying = true;
            cell.hitMark = true;
            return true;
        // Only asks for the change; StepChange breaks the stone once the cell's hit delay is over.
        case M3Coin_Stoned: coin->changePending = true; return true;
        case M3Coin_Locked:
        case M3Coin_Shape:
        case M3Coin_Frozen: return false;
        default: return true;  // the halves and a held coin only show the hit
    }
}

namespace {

// Collection: plain coins beside the match die, dusty ones lose their dust.
void CollectBesideMatch(CM3& board, const CM3MatchMask& mask) {
    // Column and row offsets of the four neighbours.
    constexpr int kNeighbours[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (CM3Cell* cell : board.Cells()) {
        CM3CoinItem* coin = CoinIn(cell);
        if (!coin || cell->cover || cell->iced || cell->blocked || cell->creature.Present()) continue;
        for (const auto& n : kNeighbours) {
            // One matched neighbour is enough, so the search ends as soon as the coin is dying.
            if (coin->dying || coin->countdown > 0.0) break;
            const int c = cell->column + n[0], r = cell->row + n[1];
            // The bounds are tested before the mask is indexed, since coins on the edge have
            // neighbours off the board.
            if (c < 0 || c >= kBoardColumns || r < 0 || r >= kBoardRows || !mask[size_t(CellIndex(c, r))]) continue;
            if (WallTowards(cell, n[0], n[1])) continue;
            if (coin->type == M3Coin_Plain && coin->uncoverTimer <= 0.0) {
                coin->dying = true;
                board.Hints().ResetTimer();
            } else if (coin->type == M3Coin_Dusty && !coin->changePending) {
                // The type stays dusty until StepChange runs, so the flag is what keeps a second
                // matched neighbour from playing the sound again, and one match takes the dust but
                // not the coin.
                coin->changePending = true;
                board.Assets().Play("break_leaf");
            }
        }
    }
}

// One row's two halves and what the pass knows of its columns.
class HalvesRow {
public:
    HalvesRow(CM3& board, const CM3MatchMask& mask, int row) : board_(board), mask_(mask), row_(row) {}

    // Serves one pass only: the run lengths start at 0 and are just added to, so a new object is
    // built for each row and pass. The steps build on each other: the runs need the open columns,
    // and new slides need to know which half has just arrived. A row without both halves only
    // gives up its coin locks.
    void Run() {
        FindHalves();
        if (!left_ || !right_) {
            ClearCoinLocks();
            return;
        }
        MarkOpenColumns();
        MeasureRuns();
        // True means that Join has deleted both halves. left_ and right_ then point to nothing, so
        // the pass must end at once.
        if (left_->joining && Slide(*left_, *right_)) return;
        if (right_->joining && Slide(*right_, *left_)) return;
        StartSlides();
    }

private:
    CM3Cell* Cell(int c) const { return board_.GetCell(c, row_); }
    bool Open(int c) const { return c >= 0 && c < kBoardColumns && open_[size_t(c)]; }
    // Locking again restarts the cell's lock clock, also for a cell that is already locked.
    void Lock(int c) {
        if (CM3Cell* cell = Cell(c)) {
            cell->locks[M3Lock_Coin] = true;
            cell->lockClock = 0.0;
        }
    }
    void Unlock(int c) {
        if (CM3Cell* cell = Cell(c)) {
            cell->locks[M3Lock_Coin] = false;
            cell->lockClock = 0.0;
        }
    }
    void ClearCoinLocks() {
        for (int c = 0; c < kBoardColumns; ++c)
            if (CM3Cell* cell = Cell(c)) cell->locks[M3Lock_Coin] = false;
    }

    // With several halves of one type in a row, the rightmost is the one that counts.
    void FindHalves() {
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3CoinItem* coin = CoinIn(Cell(c));
            if (coin && coin->type == M3Coin_LeftHalf) left_ = coin;
            if (coin && coin->type == M3Coin_RightHalf) right_ = coin;
        }
    }

    // Finds the columns a half may enter. Later tests overrule earlier ones: an empty exploding
    // cell opens, a flask, tile, block or wall closes it, and the cell of a half or a matched
    // ordinary piece about to go opens again. Columns without a cell stay closed.
    void MarkOpenColumns() {
        bool leftMet = false, rightMet = false;
        for (int c = 0; c < kBoardColumns; ++c) {
            const CM3Cell* cell = Cell(c);
            bool open = false;
            if (!cell) continue;
            if (!cell->item && !cell->incomingItem && cell->explosion && !cell->locks[M3Lock_Flight]) open = true;
            // The walls tested here close the outer sides: left of the left half a right wall bars
            // the way in, right of the right half a left wall does. Walls between the halves are
            // tested step by step where the runs are walked.
            if (cell->locks[M3Lock_Flask] || (CM3Cell::HasRightWall(cell) && !leftMet) ||
                (CM3Cell::HasLeftWall(cell) && rightMet) || cell->tile || cell->blocked)
                open = false;
            if (const CM3CoinItem* coin = CoinIn(cell); coin && coin->IsHalf()) {
                open = true;
                (coin->type == M3Coin_LeftHalf ? leftMet : rightMet) = true;
            }
            if (mask_[size_t(CellIndex(c, row_))] && CM3Cell::GetItemKind(cell) == M3Kind_Standart &&
                !cell->pendingBonus && !cell->pendingFigure && !cell->locks[M3Lock_Flask] && !cell->tile)
                open = true;
            open_[size_t(c)] = open;
        }
    }

    // Counts how many steps each half could take either way; a half in the middle of a swap gets
    // none. With the left half at 3, columns 4 to 6 open and 7 closed, leftRight_ is 3. The other
    // half's own column is open too and counts as a step.
    void MeasureRuns() {
        const int effL = left_->EffectiveColumn(), effR = right_->EffectiveColumn();
        auto noRightWall = [&](int c) { return Cell(c) && !CM3Cell::HasRightWall(Cell(c)); };
        if (!left_->swapping) {
            for (int c = left_->column; c >= 0 && c <= 19 && noRightWall(c) && Open(c + 1) && c <= effR; ++c)
                ++leftRight_;
            for (int c = left_->column; c >= 1 && Open(c - 1) && noRightWall(c - 1); --c) ++leftLeft_;
            // A half that has set off in one direction may not turn back until ClearCoinHalfFlags
            // clears the direction.
            if (left_->joinDirection > 0) leftLeft_ = 0;
            if (left_->joinDirection < 0) leftRight_ = 0;
        }
        if (!right_->swapping) {
            if (effL < right_->column)
                for (int c = right_->column; c >= 1 && Open(c - 1) && noRightWall(c - 1); --c) ++rightLeft_;
            for (int c = right_->column; c >= 1 && c <= 19 && Open(c + 1) && noRightWall(c); ++c) ++rightRight_;
            if (right_->joinDirection > 0) rightLeft_ = 0;
            if (right_->joinDirection < 0) rightRight_ = 0;
        }
    }

    // A sliding half h goes on towards its target; true when the halves joined.
    bool Slide(CM3CoinItem& h, CM3CoinItem& o) {
        const bool isLeft = &h == left_;
        board_.Hints().MarkCoinTasksDone(h, o);
        const int d = h.column < h.targetColumn ? 1 : -1;
        // The target reaches on over open columns, never past the other half.
        auto before = [&](int c) {
            // The left half may aim at the other half's column itself, the right half only at
            // columns short of it, so both never claim the same cell from here.
            return isLeft ? c <= o.EffectiveColumn() : c > o.EffectiveColumn();
        };
        // Extends the target one column at a time and locks each. The smaller of c and c - d is
        // the left cell of the step, so its right wall is the one in the way in either direction.
        for (int c = std::clamp(h.EffectiveColumn() + d, 0, kBoardColumns - 1);
             c >= 0 && c < kBoardColumns && Open(c) && before(c) && !CM3Cell::HasRightWall(Cell(std::min(c, c - d)));
             c += d) {
            Lock(c);
            h.targetColumn = c;
        }
        const int next = h.column + d;
        double nx, ny;
        board_.CellToScreen(next, row_, &nx, &ny);
        // The half changes cells only when its drawn position has reached the next cell's corner;
        // until then it still belongs to the old one.
        if (next < 0 || next >= kBoardColumns || (d > 0 ? h.x < nx : h.x > nx)) return false;
        CM3Cell* nextCell = Cell(next);
        if (!nextCell) return false;
        // Tested before the check for a free cell, which the other half's own cell would fail.
        if (nextCell->item.get() == &o) {
            Join(h, o);
            return true;
        }
        if (isLeft && next > o.EffectiveColumn()) return false;
        // The cell must be free. The right half leaves the left half's target to it
        // and joins it there.
        if (nextCell->item || nextCell->incomingItem || (!isLeft && o.joining && next == o.targetColumn)) return false;
        CM3Cell* oldCell = Cell(h.column);
        if (!oldCell || oldCell->item.get() != &h) return false;
        // Only the ownership moves, not the object, so h stays valid. The test above makes sure
        // that the old cell really holds this half.
        nextCell->item = std::move(oldCell->item);
        // The cell left behind stays locked if the other half still has to cross it: with the
        // other sliding from 2 to 6 and this one leaving 5, column 5 keeps its lock.
        const bool onOthersWay = o.joining && ((o.column < h.column && h.column <= o.targetColumn) ||
                                               (o.targetColumn <= h.column && h.column < o.column));
        if (!onOthersWay) Unlock(h.column);
        h.column = next;
        h.x = nx;
        if (h.column == h.targetColumn) {
            h.joining = false;
            // Keeps StartSlides from sending the half off again in the pass in which it arrived.
            arrived_[isLeft ? 0 : 1] = true;
            Unlock(h.column);
        }
        return false;
    }

    // Puts a plain coin in the other half's cell. Both cells are looked up first, because the
    // halves and their columns are gone after the resets.
    void Join(CM3CoinItem& h, CM3CoinItem& o) {
        CM3Cell* otherCell = Cell(o.column);
        CM3Cell* halfCell = Cell(h.column);
        board_.Hints().MarkCoinTasksDone(h, o);
        otherCell->lockClock = halfCell->lockClock = 0.0;
        halfCell->item.reset();
        otherCell->item.reset();  // both halves are gone; neither counts as collected
        auto coin = std::make_unique<CM3CoinItem>(board_);
        coin->PlaceIn(*otherCell);
        // The merged coin is visible at once instead of waiting through the intro fade.
        coin->intro = false;
        coin->SetType(M3Coin_Plain);
        board_.Assets().Play("coin_halves_joins");
        ClearCoinLocks();
        otherCell->item = std::move(coin);
    }

    // The caller sets the target column first. StepSlide then waits for the row's explosions
    // before it plays the sound and starts the join clock.
    void StartJoin(CM3CoinItem& h, int direction, bool resetOwnClock) {
        h.joining = true;
        h.joinTime = 0.0;
        h.joinSoundPlayed = false;
        h.joinDirection = direction;
        if (resetOwnClock)
            if (CM3Cell* cell = Cell(h.column)) cell->lockClock = 0.0;
    }

    void StartSlides() {
        CM3CoinItem& l = *left_;
        CM3CoinItem& r = *right_;
        // 0 means no limit. If both halves are at rest and the way between them is open, they
        // share it: with halves at 2 and 7 and columns 1 and 8 closed, both runs are 5, the limit
        // is 2, the left half goes to 4 and the right half slides to 4 to meet it.
        int limit = 0;
        if (!arrived_[0] && !arrived_[1] && !l.joining && !r.joining && !l.swapping && !r.swapping && leftRight_ &&
            rightLeft_ && r.column - l.column - 1 <= leftRight_) {
            limit = leftRight_ / 2;
            rightLeft_ -= limit;
            leftRight_ = limit;
        }
        if (!arrived_[0] && !l.joining && !l.swapping && l.column < r.EffectiveColumn()) {
            int target = l.column;
            if (leftRight_) {
                for (int taken = 0; (limit == 0 || taken < limit) && Open(target + 1) &&
                                    target + 1 <= r.EffectiveColumn() && !CM3Cell::HasRightWall(Cell(target));
                     ++taken)
                    Lock(++target);
                if (target > l.column) {
                    l.targetColumn = target;
                    StartJoin(l, 1, false);
                }
            } else if (leftLeft_) {
                // With no step open towards the other half, the left half moves away from it
                // instead, as far as the open columns reach.
                while (target > 0 && Cell(target - 1) && !CM3Cell::HasRightWall(Cell(target - 1)) && Open(target - 1))
                    Lock(--target);
                if (target < l.column) {
                    l.targetColumn = target;
                    StartJoin(l, -1, true);
                }
            }
        }
        if (!arrived_[1] && !r.joining && !r.swapping && l.EffectiveColumn() < r.column) {
            if (rightLeft_) {
                // The right half heads for the place where the left half will end up, not for
                // where it is now.
                const int stop = l.joining ? l.targetColumn : l.column;
                int target = r.column - 1;
                bool closed = false;
                while (target > stop && !closed) {
                    closed = !Open(target) || CM3Cell::HasRightWall(Cell(target));
                    // Steps back to the last column that was open. With the right half at 8 and
                    // column 5 closed, 7 and 6 are locked and the target is 6; if 7 is closed
                    // already, the target is 8 again and no slide starts.
                    if (closed) ++target;
                    else Lock(target--);
                }
                // Nor does it slide through a wall to the left half's cell.
                if (!closed && CM3Cell::HasRightWall(Cell(target))) ++target;
                if (target < r.column) {
                    r.targetColumn = target;
                    StartJoin(r, -1, true);
                }
            } else if (rightRight_) {
                int target = r.column;
                while (target + 1 < kBoardColumns && !CM3Cell::HasRightWall(Cell(target)) && Open(target + 1))
                    Lock(++target);
                if (target > r.column) {
                    r.targetColumn = target;
                    StartJoin(r, 1, true);
                }
            }
        }
    }

    CM3& board_;
    const CM3MatchMask& mask_;
    const int row_;
    // Not owned: the cells hold the halves, and these pointers are good only until Join deletes
    // them.
    CM3CoinItem* left_ = nullptr;
    CM3CoinItem* right_ = nullptr;
    std::array<bool, kBoardColumns> open_{};
    int leftRight_ = 0, leftLeft_ = 0, rightLeft_ = 0, rightRight_ = 0;
    // Index 0 is the left half, 1 the right.
    std::array<bool, 2> arrived_{};
};

bool AnyHalf(const CM3& board) {
    for (const CM3Cell* cell : board.Cells())
        if (const CM3CoinItem* coin = CoinIn(cell); coin && coin->IsHalf()) return true;
    return false;
}

// The half of two positions (the second when both hold one) on a snapshot.
int HalfAt(const CM3Snapshot& snapshot, int c1, int r1, int c2, int r2, int* column, int* row) {
    // The second position is looked at first and wins. The outputs are written only when a half is
    // found, and both positions must lie on the board, as they index the snapshot directly.
    for (auto [c, r] : {std::pair{c2, r2}, std::pair{c1, r1}}) {
        const CM3CoinItem* coin = AsCoin(snapshot[size_t(CellIndex(c, r))]);
        if (coin && coin->IsHalf()) {
            *column = c;
            *row = r;
            return coin->type;
        }
    }
    return 0;
}

}  // namespace

// Collection can be skipped, but the halves are moved in either case. All rows are run as soon as
// one half is on the board, so that rows with a single half drop their coin locks.
void ReactCoinsToMatch(CM3& board, const CM3MatchMask& mask, bool skipCollection) {
    if (!M3BoardHoldsKind(board, M3Kind_Coin)) return;
    if (!skipCollection) CollectBesideMatch(board, mask);
    if (AnyHalf(board))
        for (int r = 0; r < kBoardRows; ++r) HalvesRow(board, mask, r).Run();
    board.Hints().OfferCoinTask();
}

// Lets each half choose its direction afresh in the next pass.
void ClearCoinHalfFlags(CM3& board) {
    for (CM3Cell* cell : board.Cells())
        if (CM3CoinItem* coin = CoinIn(cell); coin && coin->IsHalf()) coin->joinDirection = 0;
}

// Tells whether a swap would bring a half next to its counterpart, without touching the board.
// Items are read from the swapped snapshot, and a half that is already sliding does not count.
bool TrialSwapJoinsCoinHalves(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2) {
    int c = 0, r = 0;
    const int type = HalfAt(swapped, c1, r1, c2, r2, &c, &r);
    if (!type) return false;
    const CM3CoinItem* half = AsCoin(swapped[size_t(CellIndex(c, r))]);
    if (half->joining) return false;
    const int wanted = type == M3Coin_LeftHalf ? M3Coin_RightHalf : M3Coin_LeftHalf;
    // The walls are the cells' own: the half's new cell is (c, r).
    const CM3Cell* cell = board.GetCell(c, r);
    // The column test comes first so that the index never runs off the left edge into another row.
    if (c > 0 && !CM3Cell::HasLeftWall(cell) && CoinType(swapped[size_t(CellIndex(c - 1, r))]) == wanted) return true;
    return c + 1 < kBoardColumns && !CM3Cell::HasRightWall(cell) &&
           CoinType(swapped[size_t(CellIndex(c + 1, r))]) == wanted;
}

// Starts the join after a swap has put two matching halves side by side without a wall between
// them. It only locks the cells and marks the slide; StepSlide then moves the half and the row
// pass merges the two. If counterparts stand on both sides, the left one is taken.
bool JoinCoinHalves(CM3& board, CM3Cell& a, CM3Cell& b) {
    CM3Cell* cell = nullptr;
    for (CM3Cell* x : {&b, &a})
        if (const CM3CoinItem* coin = CoinIn(x); coin && coin->IsHalf() && !cell) cell = x;
    if (!cell) return false;
    CM3CoinItem* h = CoinIn(cell);
    if (h->joining) return false;
    const int wanted = h->type == M3Coin_LeftHalf ? M3Coin_RightHalf : M3Coin_LeftHalf;
    const CM3Cell* leftCell = board.GetCell(cell->column - 1, cell->row);
    const CM3Cell* rightCell = board.GetCell(cell->column + 1, cell->row);
    const CM3CoinItem* leftCoin = CoinIn(leftCell);
    const CM3CoinItem* rightCoin = CoinIn(rightCell);
    const bool left = leftCoin && leftCoin->type == wanted && !CM3Cell::HasLeftWall(cell);
    const bool right = rightCoin && rightCoin->type == wanted && !CM3Cell::HasRightWall(cell);
    if (!left && !right) return false;
    const int target = left ? cell->column - 1 : cell->column + 1;
    for (int c = std::min(cell->column, target); c <= std::max(cell->column, target); ++c)
        if (CM3Cell* x = board.GetCell(c, cell->row)) x->locks[M3Lock_Coin] = true;
    h->targetColumn = target;
    h->targetRow = cell->row;
    h->joining = true;
    h->joinTime = 0.0;
    h->joinSoundPlayed = false;
    board.Hints().OnCoinTaskDone(*h, *(left ? leftCoin : rightCoin));
    return true;
}

// Does nothing while any creature is left on the board. Coins already waiting or being released
// are passed over, so repeated calls do not restart their delays.
void ReleaseBugCoins(CM3& board) {
    for (const CM3Cell* cell : board.Cells())
        if (cell->creature.Present()) return;
    std::vector<CM3CoinItem*> held;
    for (CM3Cell* cell : board.Cells())  // columns from the left, each from the top
        if (CM3CoinItem* coin = CoinIn(cell); coin && coin->type == M3Coin_HeldByCreature && !coin->releasing &&
                                              coin->releaseDelay <= 0.0)
            held.push_back(coin);
    // Our own shuffle over the C library's generator, so that a seed gives one order.
    for (size_t i = held.size(); i > 1; --i) std::swap(held[i - 1], held[size_t(CrtRand()) % i]);
    // Three coins let go after 0.01, 0.21 and 0.41 seconds, in the shuffled order.
    for (size_t i = 0; i < held.size(); ++i) held[i]->releaseDelay = kFirstRelease + kReleaseSpacing * double(i);
}

}  // namespace m3_coins
