// The creatures of the board: the record each cell keeps for the creature in it, and
// the creatures' part in the board's turn (waking after a match, waiting for moves),
// frame (walking, flying off) and drawing (layers 29 and 36).
//
// Creatures arrive with their own code. Until then no cell holds one: the record is
// never present and every operation here does nothing. Main thread only.
#pragma once

#include "match3/m3_types.h"

class CM3;
class CM3Cell;

// The creature record of a cell.
struct CM3Creature {
    int kind = 0;
    bool Present() const { return false; }
};

namespace m3_creatures {

// The creature of the Zhuk attribute, made at the level start.
void CreateCreature(CM3& board, CM3Cell& cell);
// The reaction pass: creatures beside the match wake.
void WakeCreatures(CM3& board, const CM3MatchMask& mask, bool);
// An accepted swap: the creatures' waits count down.
void DecreaseCreatureWait(CM3& board);
// A cell's creature, in the cell's frame step.
void UpdateCreature(CM3Cell& cell, double dt);
// A creature in or entering the cell takes the hit; false when there is none.
bool HitCreature(CM3Cell& cell);
// The fly-off effects of the creatures that have died: the frame step, the level
// start's clear and their drawing (layer 36).
void UpdateCreatureFlyEffects(CM3& board, double dt);
void ClearCreatureFlyEffects(CM3& board);
void RenderCreatureFlyEffects(const CM3& board);
// A cell's creature (layer 29).
void RenderCreature(const CM3Cell& cell);

}  // namespace m3_creatures
