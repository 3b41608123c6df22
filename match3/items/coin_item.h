// CM3CoinItem: the coin (kind 5), the goal of the coin levels: a level is complete
// only when no coin is left on the board.
//
// Rules:
// - A plain coin (type 1) is collected by a match beside it or a hit. Every other
//   type is a cover with a rule of its own that turns it into a plain coin: dust (a
//   match beside it), a lock (a key), a mould (a drop), stone (a bomb or cannon
//   hit), ice (fire), a creature's grip (the last creature gone), and two half coins
//   brought together in one row, which become one new plain coin. A covered coin
//   goes only by its cover's rule, never by a hit or a pass.
// - The coin owns its particle systems. Its destructor counts the coin collected,
//   unless it is a half: two halves count as one coin, the one they become.
// - Coins never fall; a half swaps with a figure and slides along its row, locking
//   the cells it passes (the coin lock) so that nothing falls into them.
// Main thread only.
#pragma once

#include <memory>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CM3Cell;
class CParticleSystem;

enum EM3CoinType : int {
    M3Coin_Plain = 1,
    M3Coin_Dusty = 2,
    M3Coin_Locked = 3,
    M3Coin_Shape = 4,  // an empty mould
    M3Coin_Stoned = 5,
    M3Coin_Frozen = 6,
    M3Coin_LeftHalf = 7,
    M3Coin_RightHalf = 8,
    M3Coin_HeldByCreature = 9,
};

class CM3CoinItem : public CM3Item {
public:
    explicit CM3CoinItem(CM3& board);
    ~CM3CoinItem() override;

    // Sets the type; a frozen coin gets its idle particles, every coin its shine.
    void SetType(int coinType);
    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    bool IsHalf() const { return type == M3Coin_LeftHalf || type == M3Coin_RightHalf; }
    // The cover is gone: a plain coin, its shine starting afresh.
    void BecomePlain(bool freshIdentity);
    // A drop has poured into the mould: it turns into a plain coin in a second.
    void StartConversion();
    // The column a half counts as standing in: its target while it slides.
    int EffectiveColumn() const { return joining ? targetColumn : column; }

    int type = M3Coin_Plain;
    bool changePending = false;
    // fade-in
    bool intro = true;
    double introTime = 0.0;
    // shine and wiggle
    bool shining = false, wiggling = false;
    double wiggleTime = 0.0, wiggleStep = 0.0, wiggleX = 0.0, wiggleY = 0.0;
    int shineFrame = 0;
    double frameTimer = 0.0, idleTimer = 0.0, shineDelay = 0.0;
    // death flight
    double gravity = 0.0, maxFallSpeed = 0.0, fadeLength = 0.0, fadeStart = 0.0;
    double velocityX = 0.0, velocityY = 0.0, deathTime = 0.0;
    std::unique_ptr<CParticleSystem> trail, trail2;
    // the mould's conversion
    bool converting = false;
    double conversionTime = 0.0;
    std::unique_ptr<CParticleSystem> oneShot, oneShot2;
    // halves
    bool joining = false;
    double joinTime = 0.0;
    bool joinSoundPlayed = false;
    int joinDirection = 0;  // +1 right, -1 left, 0 none
    // held by a creature
    double releaseDelay = 0.0;
    bool releasing = false;
    double gripAlpha = 1.0;
    std::unique_ptr<CParticleSystem> releaseParticles;
    std::unique_ptr<CParticleSystem> frozenParticles;
    bool trunkBlocked = false;
    double trunkAlpha = 0.0;
    std::unique_ptr<CParticleSystem> glow, shine;
    double uncoverTimer = 0.0;  // the protection after the dust has gone
    std::unique_ptr<CParticleSystem> uncoverParticles;

private:
    void StepChange();
    void StepDeathFlight(double dt);
    void StepShine(double dt);
    void StepSlide(double dt);
    void StepRelease(double dt);
    void StartShining(bool wiggle);
    void DrawPicture(const char* name, double alpha, double scale) const;
};

namespace m3_coins {

// The coin of a cell's Coin attribute; a type outside 1..9 makes none (an error box
// names the cell). Every type but the right half adds a coin to collect.
std::unique_ptr<CM3Item> MakeCoin(CM3& board, CM3Cell& cell);
// The coin pass after a match (and on every frame with an empty mask): coins beside
// the match are collected (unless skipCollection), dusty ones lose their dust, and
// the halves slide towards each other over the freed cells and join.
void ReactCoinsToMatch(CM3& board, const CM3MatchMask& mask, bool skipCollection);
// Every half's join direction is cleared (after each accepted swap).
void ClearCoinHalfFlags(CM3& board);
// A swap that brings a half beside its other half, on the swapped snapshot.
bool TrialSwapJoinsCoinHalves(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2);
// After an accepted swap of a half with a figure: the half starts towards its other
// half beside it; false when it does not.
bool JoinCoinHalves(CM3& board, CM3Cell& a, CM3Cell& b);
// Once no creature is left: the held coins are let go, 0.2 s apart in a random order.
void ReleaseBugCoins(CM3& board);
// The plain coin a dying coin carrier leaves in its cell in place of the figure; it
// adds a coin to collect.
std::unique_ptr<CM3Item> MakeCreatureCoin(CM3Cell& cell);
// The coin step of a hit on the cell's coin; false where the hit shows nothing.
bool HitCoin(CM3Cell& cell);

// The coin of an item, or null.
CM3CoinItem* AsCoin(CM3Item* item);
const CM3CoinItem* AsCoin(const CM3Item* item);
// The coin type of an item, 0 for anything else.
int CoinType(const CM3Item* item);

}  // namespace m3_coins
