/*
 * Clears a cell's fog in two steps that meet in the cell's own fields. ClearFogNextToMatch only
 * sets coverHit; UpdateFog picks it up, starts the clearing and brings the cover and the cloud to
 * their ends. fogClearTime is both state and clock: 0 until the clearing starts, above 0 from then
 * on.
 */
#include "match3/items/fog_cover.h"

#include "framework/effects/particle_system.h"
#include "match3/items/blocker_pass.h"
#include "match3/m3.h"
#include "match3/m3_random.h"

namespace {

constexpr const char* kClouds[3] = {"particles\\item_fog1.psi", "particles\\item_fog2.psi",
                                    "particles\\item_fog3.psi"};
constexpr double kClearingStart = 0.0001;
constexpr double kCoverGoesAfter = 0.3;
// The drift's look was made at 60 frames a second: each frame moved the cloud by its
// velocity.
constexpr double kDriftFrameRate = 60.0;

}  // namespace

namespace m3_fog {

void CreateFog(CM3& board, CM3Cell& cell) {
    cell.fog = true;
    cell.cover = true;
    const int v = M3RandomInt(0, 2);
    cell.fogParticles = board.FireAtCellCentre(cell, kClouds[v]);
    // The choice of cloud also sets how fast its rise quickens: 2.0, 3.5 or 5.0.
    cell.fogDriftSpeed = 2.0 + 1.5 * v;
}

void ClearFogNextToMatch(CM3& board, const CM3MatchMask& mask, bool) {
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            CM3Cell* cell = board.GetCell(c, r);
            if (!cell || !cell->fog || cell->fogClearTime != 0.0 || cell->creature.Present() || cell->blocked) continue;
            for (const CM3SideStep& s : kM3PassSides) {
                const int nc = c + s.dc, nr = r + s.dr;
                if (nc < 0 || nc >= kBoardColumns || nr < 0 || nr >= kBoardRows) continue;
                if (mask[size_t(CellIndex(nc, nr))] && !M3WallOn(*cell, s.side)) cell->coverHit = true;
            }
        }
}

void UpdateFog(CM3Cell& cell, double dt) {
    if (cell.coverHit && cell.fogClearTime == 0.0) {
        if (cell.fogParticles) cell.fogParticles->Stop(false);
        cell.fogClearTime = kClearingStart;
        cell.Board().Assets().Play("fog_disabled");
    }
    if (cell.fogParticles) {
        cell.fogParticles->Update(float(dt));
        if (cell.fogParticles->IsStopped()) cell.fogParticles.reset();
    }
    if (cell.fogClearTime <= 0.0) return;
    cell.fogClearTime += dt;
    // The cover goes by the clock, even while the cloud is still drifting.
    if (cell.fogClearTime > kCoverGoesAfter) cell.cover = false;
    if (!cell.fogParticles) return;
    // At 60 frames a second kDriftFrameRate * dt is 1, so a drift speed of 2.0 moves the cloud by
    // about 0.033, 0.067 and 0.1 in its first three frames.
    cell.fogDriftVelocity += cell.fogDriftSpeed * dt;
    cell.fogDriftOffset += cell.fogDriftVelocity * kDriftFrameRate * dt;
    const CM3& board = cell.Board();
    cell.fogParticles->MoveTo(float(cell.x + board.CellWidth() / 2.0),
                              float(cell.y + board.CellHeight() / 2.0 - cell.fogDriftOffset), true);
}

void RenderFog(const CM3Cell& cell) {
    if (cell.fogParticles) cell.fogParticles->Render(cell.Board().BoardAlpha());
}

}  // namespace m3_fog
