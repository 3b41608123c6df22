/*
 * Scatters a list of pictures outward from a cell's centre, pulls them down and fades them out.
 * Init draws each piece's random motion and fade window once; Update then advances the pieces and
 * the shared age, from which AlphaOf derives the opacity Render uses.
 */
#include "match3/m3_shard_effect.h"

#include <algorithm>
#include <cmath>

#include "framework/texture_region.h"
#include "match3/m3_random.h"

void CShardEffect::Init(double x, double y, const CM3ShardPieces& list, int cellWidth, int cellHeight) {
    age = 0.0;
    pieceCount = 0;
    finished = false;
    const double centreX = x + cellWidth / 2, centreY = y + cellHeight / 2;
    for (const CM3ShardPiece& record : list) {
        if (!record.picture || pieceCount == kMaxPieces) break;
        Piece& p = pieces[size_t(pieceCount++)];
        // Clears what an earlier Init left in the slot, above all the angle, which is not set
        // below.
        p = Piece{};
        p.picture = record.picture;
        p.x = x + record.dx;
        p.y = y + record.dy;
        p.spin = M3RandomFloat(5, 7);
        if (M3RandomInt(0, 1) == 1) p.spin = -p.spin;
        double w = 0, h = 0;
        record.picture->GetSize(&w, &h);
        // The piece's centre is taken half its width in on both axes.
        const double direction = std::atan2(p.y + w / 2 - centreY, p.x + w / 2 - centreX);
        const double cosine = std::cos(direction), sine = std::sin(direction);
        const double speed = M3RandomFloat(100, 150);
        p.velocityX = cosine * speed;
        p.velocityY = sine * speed;
        const double secondSpeed = M3RandomFloat(80, 100);
        p.accelerationX = cosine * secondSpeed;
        p.accelerationY = sine * secondSpeed;
        // A draw of 0.1 gives a fade from 0.3 to 0.5 s.
        p.fadeStart = M3RandomFloat(0, 0.2) + 0.2;
        p.fadeEnd = p.fadeStart + 0.2;
    }
    if (pieceCount == 0) finished = true;
}

void CShardEffect::Update(double dt) {
    age += dt;
    double lastFadeEnd = 0.0;
    for (int i = 0; i < pieceCount; ++i) {
        Piece& p = pieces[size_t(i)];
        // Position moves by the velocity from before this step, so the path varies slightly with
        // dt.
        p.x += p.velocityX * dt;
        p.velocityX += p.accelerationX * dt;
        p.y += p.velocityY * dt;
        p.velocityY += (p.accelerationY + kGravity) * dt;
        p.angle += p.spin * dt;
        lastFadeEnd = std::max(lastFadeEnd, p.fadeEnd);
    }
    // The piece that fades last decides the end.
    if (age > lastFadeEnd) finished = true;
}

double CShardEffect::AlphaOf(const Piece& p) const {
    if (age <= p.fadeStart) return 1.0;
    // For a fade from 0.3 to 0.5 s, age 0.4 gives 0.5; later ages would go negative without the
    // clamp.
    return std::max(0.0, 1.0 - (age - p.fadeStart) / (p.fadeEnd - p.fadeStart));
}

void CShardEffect::Render() const {
    for (int i = 0; i < pieceCount; ++i) {
        const Piece& p = pieces[size_t(i)];
        if (AlphaOf(p) > 0.0) p.picture->Render(p.x, p.y, AlphaOf(p), 1.0, p.angle, false);
    }
}
