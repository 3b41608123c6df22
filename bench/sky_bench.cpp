// Measures the night sky and the town on the built sample content (data.bin), headless:
// - the sky's warm-up (CSky::Init: 15,000 steps of 1/60 s that fill the sky) in
//   milliseconds, and one step of a filled sky as a share of a 60 Hz frame;
// - one frame of the town for a player at the first level (the fullest sky): the
//   town's CHouse::Update, its picture set's update and drawing (the sky's stars,
//   its meteors, the build's flyers) through the real engine batch with the device's
//   GL submission switched off, while the last change (the festival: eight trails,
//   the lantern's rays and sparks and the star fall of 200 stars) is built and
//   meteors fly to the star lantern. Prints the mean and the worst frame of the build
//   and the mean frame while the star fall runs, as shares of a 60 Hz frame against
//   the budget of under a quarter, best and median of several rounds;
// - the intro's start (CPersonage::Start "Intro": its dialog, its pages and its own
//   sky's warm-up) in milliseconds.
//
//   sky_bench [data.bin]   (default: bin/data.bin beside the benchmark)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_engine.h"
#include "engine/canvas.h"
#include "engine/data_archive.h"
#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/house.h"
#include "game/personage.h"
#include "game/profile_manager.h"
#include "platform/gfx/device.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kRounds = 3;
constexpr int kStepsTimed = 600;
constexpr double kBuildSeconds = 14;
constexpr double kBudget = 25.0;  // per cent of a 60 Hz frame

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CDataArchive* g_archive = nullptr;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The index of the change whose title is given; 0 when none.
int ChangeTitled(const CHouse& house, const char* title) {
    for (int r = 1; r <= house.ChangeCount(); ++r)
        if (house.Change(r).title == title) return r;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string archive = argc > 1 ? argv[1] : platform::ProgramFolder() + "bin/data.bin";
    static CDataArchive data;
    if (!data.OpenFile(archive)) {
        std::fprintf(stderr, "cannot open %s (build the content first)\n", archive.c_str());
        return 1;
    }
    g_archive = &data;
    KilnGameHooks hooks;
    hooks.archiveRead = [](const char* name, uint32_t* size) -> void* { return g_archive->Read(name, size); };
    Kiln_SetGameHooks(hooks);

    if (!StartBenchEngine()) return 1;
    g_resourceManager = new CResourceManager;
    // A player at the first row of the level list, kept in memory only.
    CProfileManager::SetProfilesPathForTesting("/nonexistent/Profiles.dat");
    g_profileManager = new CProfileManager;
    g_profileManager->LoadLevelList();
    g_profileManager->AddProfile("Bench", 0);
    g_profileManager->SetActiveProfile(0);

    // The warm-up and one step of a filled sky.
    std::vector<double> warmUps, steps;
    for (int round = 0; round < kRounds; ++round) {
        CSky sky;
        const auto t0 = Clock::now();
        sky.Init(false);
        const auto t1 = Clock::now();
        for (int i = 0; i < kStepsTimed; ++i) sky.Update(kFrame);
        const auto t2 = Clock::now();
        warmUps.push_back(Ms(t1 - t0));
        steps.push_back(Ms(t2 - t1) / kStepsTimed);
        std::printf("round %d: warm-up %.0f ms (%d stars, %d shown); one step %.4f ms, %.2f %% of a 60 Hz frame\n",
                    round + 1, warmUps.back(), sky.CountPresent(), sky.CountShown(), steps.back(),
                    100 * steps.back() / kFrameMs);
    }
    std::printf("sky warm-up: best %.0f ms, median %.0f ms; one step: median %.2f %% of a 60 Hz frame\n",
                *std::min_element(warmUps.begin(), warmUps.end()), Median(warmUps), 100 * Median(steps) / kFrameMs);

    // The intro's start: its dialog and pages, and its own sky with the warm-up.
    std::vector<double> intros;
    for (int round = 0; round < kRounds; ++round) {
        CPersonage intro;
        const auto t0 = Clock::now();
        intro.Start(nullptr, CPersonage::kIntroName);
        intros.push_back(Ms(Clock::now() - t0));
        std::printf("round %d: the intro starts in %.0f ms (%d pages, %s sky)\n", round + 1, intros.back(),
                    intro.PageCount(), intro.Sky() ? "with its" : "without a");
    }
    std::printf("intro start: best %.0f ms, median %.0f ms\n", *std::min_element(intros.begin(), intros.end()),
                Median(intros));

    // The town during the festival's build.
    platform::gfx::testing::SetSubmitDisabled(true);
    std::vector<double> means, worsts, falls;
    for (int round = 0; round < kRounds; ++round) {
        CHouse house;
        house.Load(nullptr);
        house.UpdateStage();
        const int festival = ChangeTitled(house, "The festival");
        if (!house.City() || !house.Sky() || festival == 0) {
            std::fprintf(stderr, "the built content has no town, sky or festival change\n");
            return 1;
        }
        // The star lantern shows, so meteors are aimed at it, and the festival builds.
        house.City()->SetElementAlpha(kSkyAimElement, 1);
        house.City()->FadeIn(0);
        house.StartBuild(festival);
        Clock::duration all{}, fall{}, worst{};
        int frames = 0, fallFrames = 0, meteors = 0, mostFlyers = 0;
        for (double t = 0; t < kBuildSeconds; t += kFrame) {
            const auto t0 = Clock::now();
            house.Update(kFrame);
            house.City()->Update(float(kFrame), true);
            g_engine->Gfx_BeginScene(nullptr);
            house.City()->Render();
            g_engine->Gfx_EndScene();
            const auto d = Clock::now() - t0;
            all += d;
            worst = std::max(worst, d);
            ++frames;
            if (house.Sky()->StarFall().active) {
                fall += d;
                ++fallFrames;
            }
            meteors += house.Sky()->Meteor().system ? 1 : 0;
            mostFlyers = std::max(mostFlyers, int(house.Flyers().size()));
        }
        means.push_back(100 * Ms(all) / frames / kFrameMs);
        worsts.push_back(100 * Ms(worst) / kFrameMs);
        falls.push_back(fallFrames ? 100 * Ms(fall) / fallFrames / kFrameMs : 0);
        std::printf("round %d: %d frames (%d with a meteor, %d with the star fall, up to %d flyers, %d stars shown): "
                    "mean %.1f %%, worst %.1f %%, during the star fall %.1f %% of a 60 Hz frame\n",
                    round + 1, frames, meteors, fallFrames, mostFlyers, house.Sky()->CountShown(), means.back(),
                    worsts.back(), falls.back());
    }
    platform::gfx::testing::SetSubmitDisabled(false);
    std::printf("one frame of the town and its sky: mean best %.1f %%, median %.1f %%; star fall median %.1f %%; "
                "worst frame median %.1f %% of a 60 Hz frame (budget %.0f %%: %.2f of it)\n",
                *std::min_element(means.begin(), means.end()), Median(means), Median(falls), Median(worsts), kBudget,
                Median(falls) / kBudget);

    delete g_profileManager;
    g_profileManager = nullptr;
    delete g_resourceManager;
    g_resourceManager = nullptr;
    g_engine->System_Shutdown();
    g_engine->Release();
    g_engine = nullptr;
    Kiln_SetGameHooks(KilnGameHooks{});
    return 0;
}
