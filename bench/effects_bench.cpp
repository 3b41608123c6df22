// Measures the particle systems' own cost: 20 emitters held at 1500 live particles
// each (births and deaths every frame), updated and drawn for a number of 60 Hz
// frames through the real engine batch with the device's GL submission switched
// off, so only the emitters and the engine's quad batching are timed. Prints the
// update and render time per frame as a share of a 60 Hz frame for each of five
// rounds, then the best and the median round.
//
//   effects_bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/bench_engine.h"
#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "platform/gfx/device.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEmitters = 20;
constexpr double kFrame = 1.0 / 60;
constexpr int kRounds = 5;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;

    if (!StartBenchEngine()) return 1;
    const TextureHandle texture = g_engine->Texture_Create(16, 16);
    CTextureRegion region(texture);

    // About 1600 births per second over lives of 0.9 to 1.1 s: each emitter sits at
    // its cap of 1500 and still makes and frees particles every frame.
    CParticleSystemInfo info;
    info.texture = &region;
    info.BlendMode = 2;
    info.ParticleHotX = info.ParticleHotY = 8;
    info.ParticleWidth = info.ParticleHeight = 16;
    info.nEmission = 1600;
    info.Lifetime = -1;
    info.ParticleLifeMin = 0.9f;
    info.ParticleLifeMax = 1.1f;
    info.Spread = 6.2831855f;
    info.SpeedMin = 20;
    info.SpeedMax = 80;
    info.GravityMin = 10;
    info.GravityMax = 40;
    info.RadialAccelMin = -5;
    info.RadialAccelMax = 5;
    info.TangentialAccelMin = -5;
    info.TangentialAccelMax = 5;
    info.SizeStart = 1;
    info.SizeEnd = 0.3f;
    info.SpinEnd = 3;
    info.bRandomAngle = 1;
    info.ColorStartR = info.ColorStartG = info.ColorStartB = info.ColorStartA = 1;
    info.ColorEndR = 1;
    info.ColorEndG = 0.4f;
    info.FadeIn = 0.1f;
    info.FadeOut = 0.3f;

    std::vector<std::unique_ptr<CParticleSystem>> emitters;
    for (int k = 0; k < kEmitters; ++k) {
        emitters.push_back(std::make_unique<CParticleSystem>());
        emitters.back()->Init(&info);
        emitters.back()->FireAt(100.0f + 60.0f * k, 384.0f);
    }
    // Warm up until every emitter is full.
    for (int k = 0; k < 90; ++k)
        for (auto& e : emitters) e->Update(float(kFrame));

    // Several rounds: on a shared machine the quietest one shows the cost on one core.
    platform::gfx::testing::SetSubmitDisabled(true);
    const double frameMs = kFrame * 1000;
    double best = 1e9;
    std::vector<double> shares;
    for (int round = 0; round < kRounds; ++round) {
        Clock::duration update{}, render{};
        long drawn = 0;
        const std::clock_t cpuStart = std::clock();
        for (int f = 0; f < frames; ++f) {
            const auto t0 = Clock::now();
            for (int k = 0; k < kEmitters; ++k) {
                emitters[size_t(k)]->MoveTo(100.0f + 60.0f * k, 384.0f + float((f % 60) - 30), false);
                emitters[size_t(k)]->Update(float(kFrame));
            }
            const auto t1 = Clock::now();
            g_engine->Gfx_BeginScene(nullptr);
            for (auto& e : emitters) {
                e->Render(1.0);
                drawn += e->LiveCount();
            }
            g_engine->Gfx_EndScene();
            const auto t2 = Clock::now();
            update += t1 - t0;
            render += t2 - t1;
        }
        const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC / frames;
        const double u = Ms(update) / frames, r = Ms(render) / frames;
        const double share = 100 * (u + r) / frameMs;
        std::printf("round %d: %d emitters, %.0f live particles per frame, %d frames: update %.3f ms (%.1f %%), "
                    "render %.3f ms (%.1f %%), together %.1f %% of a 60 Hz frame (processor time %.1f %%)\n",
                    round + 1, kEmitters, double(drawn) / frames, frames, u, 100 * u / frameMs, r, 100 * r / frameMs,
                    share, 100 * cpuMs / frameMs);
        best = std::min(best, share);
        shares.push_back(share);
    }
    platform::gfx::testing::SetSubmitDisabled(false);
    std::sort(shares.begin(), shares.end());
    std::printf("update and render of 20 x 1500 particles: best %.1f %%, median %.1f %% of a 60 Hz frame\n", best,
                shares[shares.size() / 2]);

    emitters.clear();
    g_engine->Texture_Free(texture);
    g_engine->System_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    return 0;
}
