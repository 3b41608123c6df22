/*
 * Steps break particles until they stop, builds the shard list of a broken blocker and draws
 * pictures made at twice the cell's size.
 */
#include "match3/items/blocker_pass.h"

#include <cstdio>

#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"

void M3StepBreakParticles(std::unique_ptr<CParticleSystem>& particles, double dt) {
    if (!particles) return;
    particles->Update(float(dt));
    if (particles->IsStopped()) particles.reset();
}

CM3ShardPieces M3Pieces(const CM3Assets& assets, const char* format,
                        std::initializer_list<std::pair<double, double>> offsets) {
    CM3ShardPieces pieces;
    int n = 0;
    for (const auto& [dx, dy] : offsets) {
        char name[128];
        std::snprintf(name, sizeof name, format, ++n);
        pieces.push_back({assets.Picture(name), dx, dy});
    }
    return pieces;
}

void M3DrawHalfSize(const CM3& board, const CTextureRegion* picture, double x, double y, double alpha, double angle) {
    if (!picture) return;
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    // Half of what the halved picture overhangs: a picture 120 wide on a cell 50 wide gives (60 -
    // 50) / 2 = 5, so drawing starts 5 left of the corner.
    const double ox = (w / 2 - board.CellWidth()) / 2, oy = (h / 2 - board.CellHeight()) / 2;
    picture->Render(x - ox, y - oy, alpha, 0.5, angle, false);
}
