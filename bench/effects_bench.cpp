// Measures the particle systems' own cost: 20 emitters held at 1500 live particles
// each (births and deaths every frame), updated and drawn for a number of 60 Hz
// frames through the real engine batch with the device's GL submission switched
// off, so only the emitters and the engine's quad batching are timed. Prints the
// update and render time per frame as a share of a 60 Hz frame.
//
//   effects_bench [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/texture_region.h"
#include "game/globals.h"
#include "platform/gfx/device.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEmitters = 20;
constexpr double kFrame = 1.0 / 60;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;

    g_engine = KilnCreate(KILN_VERSION);
    g_engine->System_SetStateBool(State_Windowed, true);
    g_engine->System_SetStateBool(State_ShowSplash, false);
    g_engine->System_SetStateBool(State_UseSound, false);
    g_engine->System_SetStateInt(State_ScreenWidth, kCanvasWidth);
    g_engine->System_SetStateInt(State_ScreenHeight, kCanvasHeight);
    if (!g_engine->System_Initiate()) {
        std::fprintf(stderr, "no graphics device: %s\n", g_engine->System_GetErrorMessage());
        return 1;
    }
    g_engine->Random_Seed(1);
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

    platform::gfx::testing::SetSubmitDisabled(true);
    Clock::duration update{}, render{};
    long drawn = 0;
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
    platform::gfx::testing::SetSubmitDisabled(false);

    const double frameMs = kFrame * 1000;
    const double u = Ms(update) / frames, r = Ms(render) / frames;
    std::printf("%d emitters, %.0f live particles per frame on average, %d frames\n", kEmitters,
                double(drawn) / frames, frames);
    std::printf("update %.3f ms (%.1f %%), render %.3f ms (%.1f %%), together %.1f %% of a 60 Hz frame\n", u,
                100 * u / frameMs, r, 100 * r / frameMs, 100 * (u + r) / frameMs);

    emitters.clear();
    g_engine->Texture_Free(texture);
    g_engine->System_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    return 0;
}
