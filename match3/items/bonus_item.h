// Bonuses: the power-ups of the board (kind 9, CM3BonusItem), in eight types.
//
// - 1 dynamite: a small blast (a cross of five cells); 2 rocket: a rocket to a chosen
//   target, then a large blast (13 cells); 3 star: lightning strikes on every figure
//   of the colour it was swapped with, then a large blast; 4 dynamite box: up to five
//   dynamite flights, then a large blast; 5 dice: the board reshuffles its figures;
//   6 static bomb and 7: a large blast; 8 recoverable bomb: a large blast that leaves
//   it standing, ready again a second later. Type 0 (any other level value) does
//   nothing and is not drawn; neither is type 7.
// - Bonuses come from the level file, from runs of four or more figures of one
//   colour (the swapped cell of the run, or a random cell of a run of seven), from
//   dynamite flights, and the dice from a board left with one move.
// - Two clicks on a bonus fire it (not the star, 6 or 8); a swap arms it and it fires
//   at the next spawn pass; 6 and 8 also go off beside a match or in a blast. A
//   dynamite beside a run made by the player's swap slides to the run's far end.
// - A blast hits its cells (walls, shielded boxes, holes and cells that are no plain
//   figure cut it) and hands the cells it cleared, as a mask, to the reaction passes
//   of the other families; a rocket's or dynamite's landing and each star strike do
//   the same with their one cell.
// - The rockets and dynamite flights are flying objects of the board (owned by its
//   flying-object list); the bonus owns its effects and lightnings.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3_types.h"

class CBeamSystem;
class CLightningFX;
class CM3FlyingObject;
class CParticleSystem;

class CM3BonusItem : public CM3Item {
public:
    static constexpr int kDynamite = 1, kRocket = 2, kStar = 3, kDynamiteBox = 4, kDice = 5, kStaticBomb = 6,
                         kPlainBomb = 7, kRecoverable = 8;

    explicit CM3BonusItem(CM3& board);
    ~CM3BonusItem() override;

    // Types 1..8 stay, anything else becomes 0; the star is shown at full fade.
    void SetType(int type);
    // Fires the bonus (timed: after a short delay), or arms it to fire at the next
    // spawn pass; true when it fired or started its timed fire. A star without a
    // colour refuses everything; a fired bonus refuses a second activation.
    bool Activate(bool arm, bool timed);
    // The blast of size 1 (cross of five) or 2 (thirteen cells) around the bonus.
    // keepMask: the scratch mask is neither cleared first nor handed to the passes.
    void Blast(int size, bool keepMask, bool noParticles);
    // The rocket (2), the star's set-up (3) or the dynamite flights (4); true when a
    // rocket or a dynamite was launched (the star answers false).
    bool StartAction(int type);
    // The star's strikes begin (with shuffle, in a new random order).
    void StartStrikes(bool shuffle);
    // The star's bolt while it strikes (layer 37).
    void RenderLightnings();
    // A star that still has targets to strike outlives its own blast.
    bool HasStrikesToCome() const;

    void Update(double dt) override;
    void Render(int layer) override;
    void Destroy(std::unique_ptr<CM3Item> self) override;

    int type = 0;
    bool fired = false;
    bool clickedOnce = false;
    bool armed = false;
    bool fastFire = false;
    double shakeX = 0.0, shakeY = 0.0, shakeTime = 0.0;
    bool fadingIn = true;
    double fadeInTime = 0.0;
    bool appeared = false;
    double appearedTime = 0.0;
    std::unique_ptr<CParticleSystem> appearParticles;
    std::unique_ptr<CBeamSystem> appearBeam;
    bool sliding = false;
    double slideTime = 0.0, slideDuration = 0.0;
    bool slideSoundPlayed = false;
    bool timedFire = false;
    double timedFireTime = 0.0;
    double phase = 0.0;
    int chosenColour = -1;
    int partnerColumn = -1, partnerRow = -1;
    bool starRunning = false;
    double strikeInterval = 0.0;
    std::unique_ptr<CLightningFX> lightning;
    double strikeTimer = 0.0;
    int nextTarget = 0;
    std::vector<std::pair<int, int>> targets;
    double fade = 0.0;
    double rearmCountdown = 0.0;
    std::array<std::unique_ptr<CParticleSystem>, 4> directionParticles;  // down, up, right, left
    double recoverPulse = 0.0;
    bool restHold = false;

    // The line from the bonus's cell to its slide's end cell: lock flag 3 on or off
    // (and lock flag 1 off with it).
    void LockSlideLine(bool on, bool alsoBonusLock);

private:
    void StepStrikes(double dt);
    void StepSlide(double dt);
    void StepAppear(double dt);
    bool Rocket();
    void SetUpStar();
    bool DynamiteFlights();
};

namespace m3_bonuses {
// The level start's bonus of the cell's Bonus value (and Chain); a value outside
// 1..8 gives the inert type 0 and a line naming the cell in the level file's box.
std::unique_ptr<CM3Item> MakeBonus(CM3& board, CM3Cell& cell);
// After every match pass: runs of four or more figures of one colour mark a cell
// for a new bonus, and the armed bonuses fire.
void MarkBonusSpawns(CM3& board, const CM3MatchMask& mask, bool);
// The dynamite's line slide along a run made by the player's swap (or forced), and
// the static and recoverable bombs beside a matched cell.
void ReactBonusesToMatch(CM3& board, const CM3MatchMask& mask, bool forced);
// At each accepted swap: every bonus at rest may fall (a rocket) until it lands.
void MarkRestingBonuses(CM3& board);
// The bonus type of a bonus item (0 for anything else).
int BonusType(const CM3Item* item);
// A bonus item may fall: type 2 with its rest hold, neither fired nor armed.
bool MayFall(const CM3Item* item);
// A bonus item has landed in its cell.
void ClearRestHold(CM3Item* item);
// The bonus that a cell's pending bonus of that type becomes; null for none.
std::unique_ptr<CM3Item> MakePendingBonus(CM3Cell& cell, int type);
// A click on a cell for the bonus selection; (-1, -1) cancels a pending one. In the
// levels that bring them in, a click on a toggle button or a recoverable bomb opens
// its tutorial bubble instead (m3_tutorial_bubbles.h).
void OnBonusClicked(CM3& board, int column, int row);
// A bonus item's lightnings, drawn with its cell on layer 37.
void RenderLightnings(CM3Item& item);
// Three seconds after the last blast, slide or motion every cell's bonus and flight
// locks go, with any item still waiting to fall into a cell that holds one.
void ClearHighlightsAfterDelay(CM3& board, double dt);
// The swap of a bonus with its partner has completed: a star takes the partner
// figure's colour and cell, and the bonus is armed.
void OnSwapped(CM3& board, CM3Item& bonus, const CM3Item* partner, int partnerColumn, int partnerRow);
// A hit on the bonus's cell from elsewhere: the static and recoverable bombs go off
// (after their short delay); a dynamite or rocket presses the source's bomb button.
void OnHit(CM3Cell& cell, int sourceColumn, int sourceRow);
// A hit from the bonus's own blast marks it dying, except a recoverable bomb and a
// star still striking.
bool DiesByOwnBlast(const CM3Item* item);
// A cell inside the board holding a plain figure: not blocked, no cover, no ice, not
// dark, no creature.
bool IsPlainFigureCell(const CM3& board, int column, int row);
// A rocket (kind 2) or dynamite (kind 4) flight from the source item to that cell.
void Launch(CM3& board, const CM3Item& source, int column, int row, int kind);
// One frame of a flight on a path; false once it has finished.
bool UpdateFlight(CM3& board, CM3FlyingObject& flight, double dt);
// A flight on a path: its head particles and its picture.
void RenderFlight(const CM3& board, const CM3FlyingObject& flight);
// The passes of a single cell struck or landed on, in the order of a star strike.
void RunStrikePasses(CM3& board, int column, int row);
// The board's reshuffle has ended: every fired dice goes.
void EndFiredDice(CM3& board);
// The bonus in a cell, or null.
CM3BonusItem* BonusIn(const CM3Cell* cell);
}  // namespace m3_bonuses
