/*
 * Melts a snow blocker beside fire and fades it out once it is destroyed. Update scans the four
 * neighbours, starts meltTimer when one burns and raises dying when the time is up. Destroy moves
 * the snow to the dying list, after which Update only fades it and lets its particles run out. A
 * meltTimer of exactly 0 means no melt has begun, so both ways of starting it use a small positive
 * value.
 */
#include "match3/items/snow_item.h"

#include <array>

#include "framework/effects/particle_system.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/fire_source_item.h"
#include "match3/m3.h"

namespace {

constexpr int kLayerFigures = 14;
constexpr double kMeltsAfter = 0.2;
constexpr double kMeltStart = 0.001;
constexpr double kFadeSpeed = 2.0;

// The neighbours in the order the snow looks at them: below, right, left, above.
constexpr std::array<CM3SideStep, 4> kSnowSides = {
    {{EM3Side::Below, 0, 1}, {EM3Side::Right, 1, 0}, {EM3Side::Left, -1, 0}, {EM3Side::Above, 0, -1}}};

}  // namespace

CM3SnowItem::CM3SnowItem(CM3& board) : CM3Item(board, M3Kind_Snow) {
    if (const CParticleSystemInfo* info = board.Assets().Particles("particles\\snow_item.psi")) {
        particles = std::make_unique<CParticleSystem>();
        particles->Init(info);
    }
}

CM3SnowItem::~CM3SnowItem() = default;

void CM3SnowItem::Update(double dt) {
    CM3& board = Board();
    // With dt 0.016 the timer goes from 0.001 to 0.193 after twelve steps and 0.209 after the
    // thirteenth, which is the one that sets dying.
    if (meltTimer > 0.0) {
        meltTimer += dt;
        if (meltTimer > kMeltsAfter) dying = true;
    }
    if (onDyingList) {
        fade -= kFadeSpeed * dt;
        if (fade <= 0.0) {
            fade = 0.0;
            // The faded snow stays at alpha 0 until its particles have stopped too, so the effect
            // is not cut short.
            if (!particles || particles->IsStopped()) deathFinished = true;
        }
    } else if (particles && particles->IsStopped()) {
        particles->FireAt(float(int(x + board.CellWidth() / 2)), float(int(y + board.CellHeight() / 2)));
    }
    if (particles) particles->Update(float(dt));
    fadeIn.Step(dt);
    if (onDyingList) return;
    // Asking for a timer of 0 keeps fire that goes on burning from restarting the melt every
    // frame.
    if (const CM3Cell* cell = board.GetCell(column, row); cell && meltTimer == 0.0)
        for (const CM3SideStep& s : kSnowSides) {
            const CM3Cell* next = M3OpenNeighbour(board, *cell, s);
            if (next && (next->fireState != 0 || m3_fire::IsLitTorch(next->item.get()))) {
                meltTimer = kMeltStart;
                break;
            }
        }
    board.ResetFirstFrameState();
}

void CM3SnowItem::Render(int layer) {
    if (layer != kLayerFigures) return;
    const CM3& board = Board();
    const double a = fadeIn.Alpha(board);
    M3DrawHalfSize(board, board.Assets().Picture("graph\\m3\\Snow.png"), x, y, fade * a);
    if (particles) particles->Render(a);
}

void CM3SnowItem::Destroy(std::unique_ptr<CM3Item> self) {
    Board().Assets().Play("melt_snow");
    if (particles) particles->Stop(false);
    meltTimer = kMeltStart;
    QueueOnDyingList(std::move(self));
}

namespace m3_snow {

std::unique_ptr<CM3Item> MakeSnow(CM3& board, CM3Cell& cell) {
    return M3PlacedIn(cell, std::make_unique<CM3SnowItem>(board));
}

}  // namespace m3_snow
