// The creatures of the board. A creature is no field item: it lives in a record of
// the cell it stands in (CM3Creature), on top of whatever item the cell holds, and
// while it is there the cell cannot be swapped, takes no part in matches and is
// skipped by the items' reaction passes. It appears, falls asleep, is woken by a
// match beside it, then walks one cell at a time between the player's moves. Matches
// do not kill it, hits do; a dead creature flies off the screen.
//
// Rules:
// - The record moves with its creature: a finished walk moves the whole record into
//   the cell walked into, a death hands its animation to a fly-off. An animation is
//   owned by exactly one record or fly-off slot, never shared.
// - A walking creature reserves the cell it walks into (present set, state none
//   there); until half of the walk is done it counts as being in the cell it leaves,
//   after that in the one it enters (hits and the bombs' blocked test follow this).
// - The board's creature room (CM3::CreatureRoom) keeps the id counter and the fly-offs;
//   only this part of the board changes it.
// - Random numbers: the C library generator (CrtRand) for the first heading and the
//   walking directions, the engine's generator for the rest, in the order below, so
//   the same seeds give the same creatures.
// - The functions below with a board are the creatures' row in the table of item
//   families (creation, the wake pass, the swap hook) and their parts of the board's
//   frame and drawing; those with a cell are cell operations.
// Main thread only.
#pragma once

#include <array>
#include <memory>

#include "framework/effects/spline_path_mover.h"
#include "framework/frame_anim.h"
#include "match3/m3_types.h"

class CM3;
class CM3Cell;

// The states of a creature.
enum EM3CreatureState : int {
    M3Creature_None = 0,       // no creature (with present set: a cell reserved by a walk)
    M3Creature_Appearing = 1,  // fading in for a second
    M3Creature_Asleep = 2,
    M3Creature_Awake = 3,
    M3Creature_Walking = 4,
};

// The creature record of a cell.
struct CM3Creature {
    int id = 0;  // from the board's counter, first id 1
    int state = M3Creature_None;
    bool held = false;  // set by a cannon aiming at it: an awake creature that is held does not walk
    int kind = 0;       // 1 plain, 2 coin carrier, 3 strong, 4 strong coin carrier, 5 wakes at the first wake pass
    int hitPoints = 0;
    std::unique_ptr<CFrameAnim> animation;
    int targetColumn = 0, targetRow = 0;  // the cell being walked into
    int lastAction = 0;                   // 0 idle, 2 walked
    double heading = 0.0;                 // degrees: 0 up, 90 left, 180 down, 270 right (360 during a turn)
    double targetHeading = 0.0;           // the heading at the end of the walk
    double progress = 0.0;                // 0..1 while appearing and walking
    double stepTimer = 0.0;               // seconds since the last swap or step
    int idleLoops = 0;                    // idle loops left before the idle state is renewed
    double speed = 0.0;                   // frames per second of the animation
    int wait = 0;                         // steps to wait: 1 after a walk, one less each swap
    int directionColumn = 0, directionRow = 0;  // the last random direction
    int stepsLeft = 0;                          // further steps in that direction
    bool present = false;                       // a creature is here, or the cell is reserved by a walk
    double drawnX = 0.0, drawnY = 0.0;          // canvas position of the last drawing
    double drawnAngle = 0.0;                    // radians, of the last drawing

    bool Present() const { return present; }
    // A creature stands here (not only a reservation).
    bool Here() const { return present && state != M3Creature_None; }
    bool Walking() const { return present && state == M3Creature_Walking; }
    bool Strong() const { return kind == 3 || kind == 4; }
    bool CarriesCoin() const { return kind == 2 || kind == 4; }
};

// A dead creature on its way off the screen: its animation along a path.
struct CM3CreatureFlyOff {
    std::unique_ptr<CSplinePathMover> mover;  // made on the first frame of the flight
    std::unique_ptr<CFrameAnim> animation;    // taken over from the creature; none: a free slot
    double heading = 0.0;                     // the creature's drawn angle, in degrees 0..360
    double x = 0.0, y = 0.0;
};

// The creatures' room on the board: the id counter and the fly-off slots.
struct CM3CreatureRoom {
    static constexpr int kFlyOffSlots = 100;
    int nextId = 1;
    std::array<CM3CreatureFlyOff, kFlyOffSlots> flyOffs;
    bool anyFlyOffActive = false;
};

namespace m3_creatures {

// The scenes, the shadow and the sounds of the creatures.
inline constexpr const char* kIdleScene = "graph\\m3\\zhuk\\fig_spec_BUG_anim_idle_01.scn";
inline constexpr const char* kWalkScene = "graph\\m3\\zhuk\\fig_spec_BUG_anim_go.scn";
inline constexpr const char* kFlyScene = "graph\\m3\\zhuk\\fig_spec_BUG_anim_fly.scn";
inline constexpr const char* kShadow = "graph\\m3\\zhuk\\monster_dark_bg.png";

// The highest creature kind a level may give.
constexpr int kKinds = 5;
// Tries of the walking direction before the first free neighbour is taken.
constexpr int kDirectionTries = 64;

// --- the creatures' row in the table of item families ---
// The creature of a cell's Zhuk attribute, made at the level start.
void CreateFromLevel(CM3& board, CM3Cell& cell);
// The wake pass over a match mask (or the mask of a blast): sleeping creatures beside
// a matched cell with no wall between wake; a sleeping kind 5 wakes at any pass.
void WakeCreatures(CM3& board, const CM3MatchMask& mask, bool = false);
// An accepted swap: every awake creature's wait counts down and its step timer restarts.
void DecreaseCreatureWait(CM3& board);

// --- the board's creature operations ---
// A new creature of that kind in the cell (any old one is replaced); nothing for a
// hole. Also what a trunk calls when it releases a creature.
void CreateCreature(CM3& board, int column, int row, int kind);
// Some creature is walking.
bool IsAnyCreatureWalking(const CM3& board);
// The cell of the creature with that id, or null (reservations do not count).
CM3Cell* FindCreature(const CM3& board, int id);
// A dying creature's animation starts flying off from where the creature was last
// drawn (the first free slot; with every slot busy the animation is deleted).
void AddCreatureFlyEffect(CM3& board, CM3Creature& creature);
// The fly-offs' frame step (board time), their drawing (layer 36) and the level
// start's clear.
void UpdateCreatureFlyEffects(CM3& board, double dt);
void RenderCreatureFlyEffects(const CM3& board);
void ClearCreatureFlyEffects(CM3& board);

// --- cell operations ---
// The cell's creature, in the cell's frame step: appearing, the awake creature's
// choice of a walk, the walk and the hand-over to the cell walked into.
void UpdateCreature(CM3Cell& cell, double dt);
// A hit on the cell: force 0 for a bomb, a ball or a bonus (a walking creature counts
// in the cell it leaves until half of its walk), force 1 always hits. True when a
// creature took the hit; at no hit points left it dies and flies off.
bool HitCreature(CM3Cell& cell, int force);
// A creature stands in the cell, or walks into it and is past half of its walk.
bool IsBlockedByCreature(const CM3Cell& cell);
// The awake creature will start a walk once its step timer and its animation let it:
// it waits for no move, is not held, no tutorial bubble is open and a neighbour is
// free. (Flying objects only delay it.)
bool OwesStep(const CM3Cell& cell);
// The cell's creature (layer 29) at the board's alpha; keeps where it was drawn.
void RenderCreature(CM3Cell& cell, double alpha);

// The turn of a creature over the first part of its walk: 0 at the start, 1 from
// the end of the turn on (t / turnTime above 1), overshooting on the way (a table of
// 21 values at steps of 0.05, blended by the distance past its step).
double CreatureTurnCurve(double t, double turnTime);
// The off-screen point a fly-off with that stored heading (degrees) makes for: the
// side the creature faced when it died.
void FlyOffTarget(double heading, double* x, double* y);

}  // namespace m3_creatures
