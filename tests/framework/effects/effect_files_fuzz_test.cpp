// Damaged particle, beam and lightning descriptions: each mutant of our sample files
// is loaded as the game loads it and, when it loads, fired and run for a while. No
// crash, hang or sanitizer report, whatever the numbers in the file.
#include <gtest/gtest.h>

#include "framework/effects/beam_system.h"
#include "framework/effects/lightning_fx.h"
#include "framework/effects/particle_system.h"
#include "tests/framework/effects/effects_fixture.h"
#include "tests/support/fuzz.h"

namespace {

using testsupport::ForEachMutant;
using testsupport::SampleFiles;
using testsupport::Seed;

class EffectFilesFuzz : public EffectsTest {
protected:
    EffectFilesFuzz() {
        for (const Seed& picture : SampleFiles("particles", ".png")) kiln.AddPicture(picture.name, 64, 64);
    }
    // A fresh manager for each mutant, so that nothing of the one before is cached,
    // and no quads kept from it.
    void FreshManager() {
        kiln.quads.clear();
        g_resourceManager = nullptr;
        manager = std::make_unique<CResourceManager>();
        g_resourceManager = manager.get();
    }
    template <typename System>
    static void Run(System& system) {
        system.FireAt(400, 300);
        for (int frame = 0; frame < 30; ++frame) {
            system.Update(1.0f / 30);
            system.Render(1);
        }
        system.Stop(false);
        system.Update(1);
    }
};

TEST_F(EffectFilesFuzz, ParticleDescriptions) {
    ForEachMutant(SampleFiles("particles", ".psi"), 2000, [&](const Seed& seed, const std::string& bytes) {
        kiln.AddFile(seed.name, bytes);
        FreshManager();
        if (const CParticleSystemInfo* info = manager->GetPSParam(seed.name.c_str())) {
            CParticleSystem system;
            if (system.Init(info)) Run(system);
        }
        CPlainParticleSystemInfo plain;
        plain.Load(seed.name.c_str());
    });
}

TEST_F(EffectFilesFuzz, BeamDescriptions) {
    ForEachMutant(SampleFiles("particles", ".psb"), 2000, [&](const Seed& seed, const std::string& bytes) {
        kiln.AddFile(seed.name, bytes);
        FreshManager();
        if (const CBeamSystemInfo* info = manager->GetBPSParam(seed.name.c_str())) {
            CBeamSystem system;
            if (system.Init(info)) Run(system);
        }
    });
}

TEST_F(EffectFilesFuzz, LightningDescriptions) {
    ForEachMutant(SampleFiles("particles", ".lfx"), 1000, [&](const Seed& seed, const std::string& bytes) {
        kiln.AddFile(seed.name, bytes);
        FreshManager();
        CLightningFX bolt;
        if (!bolt.params.Load(seed.name.c_str())) return;
        bolt.SetPoints(100, 100, 700, 400, 0);
        for (int frame = 0; frame < 20; ++frame) {
            bolt.Update(1.0 / 30);
            bolt.Render(1);
        }
    });
}

}  // namespace
