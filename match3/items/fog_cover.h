// Fog: a cover over a cell, not an item. While it lies on a cell the cell counts as
// covered: its item is not matched, swapped or reached by most passes, and a hit on
// it is taken by the fog. A match beside the cell (across no wall) or a hit clears
// it: its cloud stops, drifts upward faster and faster and fades, and the cover goes
// 0.3 s after the clearing began. The cell owns the cloud. Main thread only.
#pragma once

#include "match3/m3_types.h"

class CM3;
class CM3Cell;

namespace m3_fog {
// The fog cover of the Fog attribute: one of three clouds, each with its own drift.
void CreateFog(CM3& board, CM3Cell& cell);
// A match beside a fogged cell asks its fog to clear; a cell with a creature or
// blocked by a toggle button keeps it.
void ClearFogNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
// The cover's frame step (for a cell that has had fog) and its drawing (layer 28).
// The drift runs on board time, as it looks at 60 frames a second.
void UpdateFog(CM3Cell& cell, double dt);
void RenderFog(const CM3Cell& cell);
}  // namespace m3_fog
