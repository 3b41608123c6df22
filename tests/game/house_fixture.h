// A small town for the city tests: a level list, one player, a city set whose parts are
// plain pictures (and the effect triggers), the changes written by each test, and the
// effect descriptions the build uses, all in memory on an engine whose random numbers
// are the real generator's. The town is made by Make and lives until the test ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/crt_random.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "game/house.h"
#include "game/profile_manager.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"
#include "tests/support/scratch_folder.h"

namespace housetest {

// "<Texture id=N x y/>" for each id, the same picture everywhere.
inline std::string Parts(std::initializer_list<int> ids) {
    std::string xml;
    int k = 0;
    for (int id : ids) {
        xml += "<Texture id=\"" + std::to_string(id) + "\" fname=\"graph\\city\\part.png\" x=\"" +
               std::to_string(100 + 60 * (k % 15)) + "\" y=\"" + std::to_string(200 + 50 * (k / 15)) + "\"/>";
        ++k;
    }
    return xml;
}

// The default city: the sky, the parts of changes 100, 200 and 300, an id of no change,
// an id below the stage range, the weather layers and the four triggers.
inline std::string DefaultCity() {
    return "<ElementsList><Special id=\"88\" x=\"0\" y=\"0\"/>" +
           Parts({100, 149, 150, 199, 200, 250, 300, 350, 900, 99, 2850, 2750, 751, 653, 252, 750, 702}) +
           "<Psb id=\"30000\" fname=\"particles\\rays.psb\" x=\"600\" y=\"300\"/>"
           "<Ps id=\"30001\" fname=\"particles\\sparks.psi\" x=\"600\" y=\"300\"/>"
           "<Ps id=\"30002\" fname=\"particles\\sparks.psi\" x=\"600\" y=\"300\"/>"
           "<Ps id=\"30003\" fname=\"particles\\sparks.psi\" x=\"600\" y=\"300\"/>"
           "</ElementsList>";
}

class HouseTest : public EffectsTest {
protected:
    HouseTest() {
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        kiln.AddPicture("graph\\city\\part.png", 40, 30);
        kiln.AddPicture(CSky::kStarPicture, 32, 32);
        Attributes head = PsiAttributes();
        head["ParticleLifeMin"] = head["ParticleLifeMax"] = "0.2";
        kiln.AddFile(CHouse::kTrailFile, EffectXml("ps", head));
        kiln.AddFile(CSky::kMeteorFile, EffectXml("ps", head));
        kiln.AddFile(CSky::kFallFile, EffectXml("ps", head));
        Attributes burst = PsiAttributes();
        burst["Lifetime"] = "0.1";
        burst["ParticleLifeMin"] = burst["ParticleLifeMax"] = "0.3";
        kiln.AddFile(CHouse::kHitFile, EffectXml("ps", burst));
        kiln.AddFile(CSky::kSplashFile, EffectXml("ps", burst));
        kiln.AddFile("particles\\sparks.psi", EffectXml("ps", head));
        Attributes rays = PsbAttributes();
        rays["Lifetime"] = "0.1";
        rays["ParticleLifeMin"] = rays["ParticleLifeMax"] = "0.3";
        kiln.AddFile(CHouse::kStarFile, EffectXml("ps", rays));
        kiln.AddFile("particles\\rays.psb", EffectXml("ps", rays));
        kiln.AddFile(CHouse::kCityFile, DefaultCity());
        // Rows: 1 level 1, 2 level 2, 3 a mahjong, 4 level 3, 5 level 4, 6 level 5.
        kiln.AddFile("level\\levels.xml",
                     "<Levels><Level number=\"1\"/><Level number=\"2\"/><Mahjong number=\"1\"/><Level number=\"3\"/>"
                     "<Level number=\"4\"/><Level number=\"5\"/></Levels>");
        profiles = std::make_unique<CProfileManager>();
        savedProfiles = g_profileManager;
        g_profileManager = profiles.get();
        profiles->LoadLevelList();
        profiles->AddProfile("Tess", 0);
        profiles->SetActiveProfile(0);
        CrtSrand(5);
    }
    ~HouseTest() override {
        house.reset();
        g_profileManager = savedProfiles;
        profiles.reset();
        CProfileManager::SetProfilesPathForTesting("");
    }

    // Makes and loads the town with these changes ("" for no changes.xml at all).
    CHouse& Make(const std::string& changes) {
        if (changes.empty()) kiln.files.erase(CHouse::kChangesFile);
        else kiln.AddFile(CHouse::kChangesFile, changes);
        house.reset();
        house = std::make_unique<CHouse>();
        house->Load(nullptr);
        house->UpdateStage();
        return *house;
    }
    void SetLevel(int level, bool completed = false) {
        profiles->Active()->level = level;
        profiles->Active()->Completed = completed ? 1 : 0;
    }
    // Frames of 1/60 s (the city set updated too, as the game window does) until done()
    // or the seconds are up; true when done() came true.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            if (done()) return true;
            Frame(1.0 / 60);
        }
        return done();
    }
    void Frame(double dt) {
        house->Update(dt);
        house->City()->Update(float(dt), true);
    }
    double Alpha(int id) { return house->City()->GetElementAlpha(id); }

    testsupport::ScratchFolder scratch;
    std::unique_ptr<CProfileManager> profiles;
    CProfileManager* savedProfiles = nullptr;
    std::unique_ptr<CHouse> house;
};

// The two changes most tests use: the quay (startId 100, due with level 2, that is
// row 2) and the lighthouse (startId 200, due with level 4, row 5).
inline std::string TwoChanges(const std::string& quayTrails = "<Trail time=\"0.5\"><Object id=\"150\"/><Object id=\"100\"/></Trail>",
                              const std::string& lighthouseTrails = "<Trail time=\"0\"><Object id=\"250\"/><Object id=\"200\"/></Trail>") {
    return "<ElementsList><Change level=\"2\" startId=\"100\" title=\"Quay\">" + quayTrails +
           "</Change><Change level=\"4\" startId=\"200\" title=\"Lighthouse\">" + lighthouseTrails +
           "</Change></ElementsList>";
}

}  // namespace housetest
