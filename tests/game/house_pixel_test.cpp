// The town drawn through the real engine and GL device (headless): a change's old
// picture before its build, its trail's glowing ribbon on the way, and the new
// picture once the build is over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/crt_random.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/house.h"
#include "game/profile_manager.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The test runs a whole build against real files and a real renderer. SetUp writes pictures,
// descriptions and lists into a scratch folder, starts the engine, then installs the engine,
// resource manager and profile manager as the globals the town works with. The test makes the
// town, advances it with Step and reads pixels back through Draw at three stages: before the
// build, in mid-flight and after the end. TearDown takes everything apart in the opposite
// direction, town first.
constexpr uint32_t kBlack = 0xFF000000u;
// Colours are ARGB. Old is mostly red and new mostly green, so neither can pass for the other or
// for the blue ribbon.
constexpr uint32_t kOld = 0xFFC03020u, kNew = 0xFF30C040u;

class HousePixelTest : public gfxtest::GraphicsTest {
protected:
    // The order matters: the files must exist before anything reads them, and the globals must be
    // set before the test makes its town.
    void SetUp() override {
        platform::testing::SetProgramFolder(scratch.Path());
        platform::testing::SetMessageBoxesRecordedOnly(true);
        Picture("graph/city/old.png", kOld, 100, 80);
        Picture("graph/city/new.png", kNew, 100, 80);
        Picture("particles/dot.png", 0xFFFFFFFFu, 16, 16);
        // Both parts stand at 600,400 and measure 100 by 80, so pixel 650,440 is the middle of
        // whichever one is showing.
        scratch.Write("graph/city/city.xml",
                      "<ElementsList><Texture id=\"100\" fname=\"graph\\city\\old.png\" x=\"600\" y=\"400\"/>"
                      "<Texture id=\"150\" fname=\"graph\\city\\new.png\" x=\"600\" y=\"400\"/></ElementsList>");
        scratch.Write("graph/city/changes.xml",
                      "<ElementsList><Change level=\"1\" startId=\"100\" title=\"Quay\">"
                      "<Trail time=\"0\" color=\"2040FF\"><Object id=\"150\"/><Object id=\"100\"/></Trail>"
                      "</Change></ElementsList>");
        Attributes head = PsiAttributes();
        // Equal minimum and maximum give particles one fixed life, here 0.2 s.
        head["ParticleLifeMin"] = head["ParticleLifeMax"] = "0.2";
        scratch.Write("particles/house_morph_trail.psi", EffectXml("ps", head));
        Attributes burst = PsiAttributes();
        burst["Lifetime"] = "0.1";
        burst["ParticleLifeMin"] = burst["ParticleLifeMax"] = "0.3";
        scratch.Write("particles/house_morph_area_hit.psi", EffectXml("ps", burst));
        scratch.Write("level/levels.xml", "<Levels><Level number=\"1\"/><Level number=\"2\"/></Levels>");
        gfxtest::GfxSetup setup;
        setup.width = kCanvasWidth;
        setup.height = kCanvasHeight;
        Start(setup);
        saved = g_engine;
        g_engine = engine;
        // Both random generators get a fixed seed, so the flight's random choices repeat from run
        // to run.
        engine->Random_Seed(3);
        CrtSrand(3);
        manager = std::make_unique<CResourceManager>();
        g_resourceManager = manager.get();
        // The path is redirected before the manager is made, so the test's player stays inside the
        // scratch folder.
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        profiles = std::make_unique<CProfileManager>();
        g_profileManager = profiles.get();
        profiles->LoadLevelList();
        profiles->AddProfile("Pix", 0);
        profiles->SetActiveProfile(0);
    }
    // The town goes first, while its engine and managers still exist. Each manager's global is
    // cleared before the manager is freed, so no dangling pointer remains.
    void TearDown() override {
        house.reset();
        g_profileManager = nullptr;
        profiles.reset();
        CProfileManager::SetProfilesPathForTesting("");
        g_resourceManager = nullptr;
        manager.reset();
        g_engine = saved;
        platform::testing::SetProgramFolder("");
        gfxtest::GraphicsTest::TearDown();
    }
    // Writes a one-colour picture. The data is BMP even under a .png name, so the test depends on
    // the loader going by content, not extension.
    void Picture(const std::string& name, uint32_t argb, int w, int h) {
        fs::create_directories((scratch / name).parent_path());
        std::vector<uint32_t> pixels(size_t(w * h), argb);
        ASSERT_TRUE(platform::gfx::WriteBmp((scratch / name).string(), pixels.data(), w, h));
    }
    void Step(double dt = 1.0 / 60) {
        house->Update(dt);
        house->City()->Update(float(dt), true);
    }
    // Renders just the city set over black. The ribbon is expected in this frame although
    // RenderFlyers is not called, so flyers must be drawn along with the set.
    gfxtest::Frame Draw() {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        house->City()->Render();
        engine->Gfx_EndScene();
        return Grab();
    }

    testsupport::ScratchFolder scratch;
    Kiln* saved = nullptr;
    std::unique_ptr<CResourceManager> manager;
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CHouse> house;
};

TEST_F(HousePixelTest, APartShowsItsOldPictureThenATrailFliesInAndTheNewPictureStays) {
    house = std::make_unique<CHouse>();
    house->Load(nullptr);
    house->UpdateStage();
    for (int i = 0; i < 60; ++i) Step();  // the town's own fade-in
    auto f = Draw();
    EXPECT_TRUE(gfxtest::Near(f.At(650, 440), kOld, 3)) << "before the build: " << gfxtest::Hex(f.At(650, 440));

    house->StartBuild(1);
    // Mid-flight, the ribbon lies on its curve in the trail's blue.
    bool sawRibbon = false;
    // Up to five seconds of frames are tried; the loop ends at the first frame whose ribbon can be
    // measured.
    for (int i = 0; i < 300 && !sawRibbon; ++i) {
        Step();
        if (house->Flyers().empty() || house->Flyers()[0].arrived) continue;
        const auto& points = house->Flyers()[0].trail->Points();
        std::vector<CTrailPoint> all;
        // The points are walked by First, Next and End and copied out, so that the middle one can
        // be picked by index.
        for (uint16_t k = points.First(); k != points.End(); k = points.Next(k)) all.push_back(points[k]);
        if (all.size() < 12) continue;
        const CTrailPoint& mid = all[all.size() / 2];
        const int x = int(mid.x + 0.5), y = int(mid.y + 0.5);
        // A trail may begin off the canvas, so a middle point outside it, or within two pixels of
        // its edge, waits for a later frame.
        if (x < 2 || y < 2 || x >= kCanvasWidth - 2 || y >= kCanvasHeight - 2) continue;
        f = Draw();
        const uint32_t c = f.At(x, y);
        // Shift 0 is blue and shift 16 red. The trail's 2040FF has blue 255 against red 32 and
        // passes; the old part's C03020 has 32 against 192 and fails, as does plain black.
        EXPECT_GT(gfxtest::Channel(c, 0), 2 * gfxtest::Channel(c, 16)) << "a blue ribbon at " << x << "," << y
                                                                         << ": " << gfxtest::Hex(c);
        EXPECT_GT(gfxtest::Channel(c, 0), 80) << gfxtest::Hex(c);
        EXPECT_TRUE(gfxtest::Near(f.At(650, 440), kOld, 3)) << "the old part stays until the trail arrives";
        sawRibbon = true;
    }
    EXPECT_TRUE(sawRibbon);
    for (int i = 0; i < 600 && house->IsBusy(); ++i) Step();
    ASSERT_FALSE(house->IsBusy());
    for (int i = 0; i < 120; ++i) Step();  // the fade of a second and its flash of 1.7 s
    f = Draw();
    EXPECT_TRUE(gfxtest::Near(f.At(650, 440), kNew, 3)) << "after the build: " << gfxtest::Hex(f.At(650, 440));
    // This point lies well outside the parts' area of 600 to 700 by 400 to 480, so anything but
    // black is a leftover.
    EXPECT_TRUE(gfxtest::Near(f.At(400, 200), kBlack)) << "no flyer is left on the canvas";
}

}  // namespace
