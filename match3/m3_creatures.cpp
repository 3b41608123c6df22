#include "match3/m3_creatures.h"

namespace m3_creatures {

void CreateCreature(CM3&, CM3Cell&) {}
void WakeCreatures(CM3&, const CM3MatchMask&, bool) {}
void DecreaseCreatureWait(CM3&) {}
void UpdateCreature(CM3Cell&, double) {}
bool HitCreature(CM3Cell&) { return false; }
void UpdateCreatureFlyEffects(CM3&, double) {}
void ClearCreatureFlyEffects(CM3&) {}
void RenderCreatureFlyEffects(const CM3&) {}
void RenderCreature(const CM3Cell&) {}

}  // namespace m3_creatures
