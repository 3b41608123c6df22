#include "match3/items/blocker_pass.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"

void M3StepBreakParticles(std::unique_ptr<CParticleSystem>& particles, double dt) {
    if (!particles) return;
    particles->Update(float(dt));
    if (particles->IsStopped()) particles.reset();
}

CM3ShardPieces M3Pieces(const CM3Assets& assets, const char* format,
                        std::initializer_list<std::pair<double, double>> offsets) {
    // (The number is put in place of the format's "%d" by hand: a break asks for its
    // pieces when it happens.)
    const std::string_view text = format;
    const size_t mark = text.find("%d");
    CM3ShardPieces pieces;
    int n = 0;
    for (const auto& [dx, dy] : offsets) {
        char name[128];
        size_t length = text.size();
        if (mark == std::string_view::npos || text.size() + 8 > sizeof name) {
            std::snprintf(name, sizeof name, format, n + 1);
            length = std::strlen(name);
        } else {
            std::memcpy(name, text.data(), mark);
            char* end = std::to_chars(name + mark, name + mark + 8, n + 1).ptr;
            const std::string_view rest = text.substr(mark + 2);
            std::memcpy(end, rest.data(), rest.size());
            length = size_t(end - name) + rest.size();
        }
        ++n;
        pieces.push_back({assets.Picture(std::string_view(name, length)), dx, dy});
    }
    return pieces;
}

void M3DrawHalfSize(const CM3& board, const CTextureRegion* picture, double x, double y, double alpha, double angle) {
    if (!picture) return;
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    const double ox = (w / 2 - board.CellWidth()) / 2, oy = (h / 2 - board.CellHeight()) / 2;
    picture->Render(x - ox, y - oy, alpha, 0.5, angle, false);
}
