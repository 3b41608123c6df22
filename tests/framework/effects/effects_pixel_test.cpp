// One frame of each effect kind drawn through the real engine and GL device
// (headless), read back and checked where it must and must not have drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/lightning_fx.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/resource_manager.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/framework/effects/effect_files.h"

namespace fs = std::filesystem;

namespace {

// Opaque black in ARGB order, used both to clear the frame and as the colour expected where
// nothing was drawn.
constexpr uint32_t kBlack = 0xFF000000u;

// Gives each test real files on disk, a 256 by 128 target and a resource manager installed in the
// global pointers. Frame draws and reads back one picture.
class EffectsPixelTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        // The test's own name is part of the path, so tests do not see each other's files, and
        // whatever an earlier run left there is deleted first.
        folder = fs::path(base) / "effects-pixels" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "particles");
        platform::testing::SetProgramFolder(folder.string() + "/");
        // The picture is plain white, so a pixel on the screen shows the tint of the effect
        // itself. The file holds BMP data under a .png name, so the image loader has to go by
        // content and not by extension.
        std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / "particles" / "dot.png").string(), white.data(), 16, 16));
        gfxtest::GfxSetup setup;
        setup.width = 256;
        setup.height = 128;
        Start(setup);
        // The effects and the manager reach the engine through g_engine, so it is replaced before
        // the manager is created and before any effect is loaded.
        saved = g_engine;
        g_engine = engine;
        manager = std::make_unique<CResourceManager>();
        savedManager = g_resourceManager;
        g_resourceManager = manager.get();
        engine->Random_Seed(99);
    }
    // Undoes SetUp from the inside out. The manager is destroyed while g_engine still points at
    // the running engine it loaded with, and the base class comes last.
    void TearDown() override {
        g_resourceManager = savedManager;
        manager.reset();
        g_engine = saved;
        platform::testing::SetProgramFolder("");
        gfxtest::GraphicsTest::TearDown();
    }
    // Names are given with forward slashes for the disk, while the tests load with the game's
    // backslashes, so the path conversion is exercised too.
    void File(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Drawing is valid only between the begin and end of the scene, so the effect's Render is
    // passed in as a callable. The clear removes the previous picture, and the pixels are read
    // after the scene has ended.
    template <typename Draw>
    gfxtest::Frame Frame(Draw draw) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        draw();
        engine->Gfx_EndScene();
        return Grab();
    }

    fs::path folder;
    Kiln* saved = nullptr;
    std::unique_ptr<CResourceManager> manager;
    CResourceManager* savedManager = nullptr;
};

TEST_F(EffectsPixelTest, AParticleIsDrawnOnItsHotSpotInItsColour) {
    File("particles/spark.psi", EffectXml("ps", PsiAttributes()));
    const CParticleSystemInfo* info = manager->GetPSParam("particles\\spark.psi");
    ASSERT_NE(info, nullptr);
    CParticleSystem ps;
    ps.Init(info);
    ps.FireAt(64, 64);
    ps.Update(0.1f);
    ASSERT_EQ(ps.LiveCount(), 1);
    const auto f = Frame([&] { ps.Render(1); });
    // The sprite covers 56 to 72 both ways, and the points stay 2 or more inside to allow for
    // spawn jitter. A particle must not move in the update that creates it: at speed 100 it would
    // have risen 10 pixels, leaving 69, 69 black.
    for (auto [x, y] : {std::pair{64, 64}, {58, 58}, {69, 69}})
        EXPECT_TRUE(gfxtest::Near(f.At(x, y), 0xFFFF8000u, 3)) << x << "," << y << " is " << gfxtest::Hex(f.At(x, y));
    for (auto [x, y] : {std::pair{74, 64}, {64, 50}, {200, 100}})
        EXPECT_TRUE(gfxtest::Near(f.At(x, y), kBlack)) << x << "," << y << " is " << gfxtest::Hex(f.At(x, y));
}

TEST_F(EffectsPixelTest, ABeamIsAStripAboveItsCentre) {
    Attributes a = PsbAttributes();
    a["nEmission"] = "4";
    File("particles/ray.psb", EffectXml("ps", a));
    const CBeamSystemInfo* info = manager->GetBPSParam("particles\\ray.psb");
    ASSERT_NE(info, nullptr);
    CBeamSystem bs;
    bs.Init(info);
    bs.FireAt(128, 100);
    bs.Update(0.25f);
    ASSERT_EQ(bs.LiveCount(), 1);
    const auto f = Frame([&] { bs.Render(1); });
    // From 5 to 45 units above the centre, 10 wide at the bottom and 20 at the top.
    for (int y : {90, 75, 60})
        EXPECT_TRUE(gfxtest::Near(f.At(128, y), 0xFFFFFFFFu, 3)) << "y " << y << " is " << gfxtest::Hex(f.At(128, y));
    // This point is 8 from the axis. At y 58 the half width is 5 + 5 * 37 / 40, about 9.6, so it
    // is covered; at y 92 it is about 5.4, so the same x must be black below.
    EXPECT_TRUE(gfxtest::Near(f.At(136, 58), 0xFFFFFFFFu, 3)) << "wider at the outer end";
    for (auto [x, y] : {std::pair{128, 98}, {128, 50}, {136, 92}})
        EXPECT_TRUE(gfxtest::Near(f.At(x, y), kBlack)) << x << "," << y << " is " << gfxtest::Hex(f.At(x, y));
}

TEST_F(EffectsPixelTest, ATrailRibbonLiesOnItsCurve) {
    Attributes a = PsiAttributes();
    // The head emits no particles, so every lit pixel belongs to the ribbon.
    a["nEmission"] = "0";
    File("particles/head.psi", EffectXml("ps", a));
    CPSPolyTrailEffectHouse trail;
    trail.head = std::make_unique<CParticleSystem>();
    trail.head->Init(manager->GetPSParam("particles\\head.psi"));
    trail.Start(20, 100, 236, 100, 0xFF2000);
    // A third of a second in all, short enough that the trail is still on its way.
    for (int k = 0; k < 20; ++k) trail.Update(1.0 / 60);
    ASSERT_FALSE(trail.arrived);
    const auto f = Frame([&] { trail.Render(1); });
    // A point from the middle of the ribbon, away from its tapered ends.
    const auto& pts = trail.Points();
    // The points sit in a ring buffer, so they are walked with Next from First to End; plain
    // increasing indices would go wrong once it wraps.
    std::vector<CTrailPoint> all;
    for (uint16_t i = pts.First(); i != pts.End(); i = pts.Next(i)) all.push_back(pts[i]);
    ASSERT_GE(all.size(), 6u);
    const CTrailPoint& mid = all[all.size() / 2];
    const uint32_t c = f.At(int(mid.x + 0.5), int(mid.y + 0.5));
    EXPECT_GT(gfxtest::Channel(c, 16), 100) << "red ribbon at " << mid.x << "," << mid.y << ": " << gfxtest::Hex(c);
    EXPECT_LT(gfxtest::Channel(c, 0), 10) << gfxtest::Hex(c);
    // Half the ribbon's width is 5, so 12 pixels below the middle is clear of it even where the
    // curve slopes.
    EXPECT_TRUE(gfxtest::Near(f.At(int(mid.x + 0.5), int(mid.y + 0.5) + 12), kBlack)) << "ribbon is 10 wide";
    EXPECT_TRUE(gfxtest::Near(f.At(240, 120), kBlack));
}

TEST_F(EffectsPixelTest, ALightningBoltIsAChainOfStampsBetweenItsPoints) {
    File("particles/bolt.lfx", EffectXml("lightningFX", LfxAttributes()));
    CLightningFX bolt;
    ASSERT_TRUE(bolt.params.Load("particles\\bolt.lfx"));
    bolt.SetPoints(20, 64, 236, 64, 0);
    bolt.Update(0.04);
    const auto f = Frame([&] { bolt.Render(1); });
    for (int x : {30, 128, 220}) {
        const uint32_t c = f.At(x, 64);
        // One stamp already gives full red. Green is 64 from one stamp and rises where additive
        // stamps overlap, so it has only a lower bound.
        EXPECT_EQ(gfxtest::Channel(c, 16), 255) << "x " << x << ": " << gfxtest::Hex(c);
        EXPECT_GT(gfxtest::Channel(c, 8), 50) << "x " << x << ": " << gfxtest::Hex(c);
    }
    // Eight pixels to either side is well outside a bolt 6 thick, and the other two points lie 10
    // beyond its ends.
    for (auto [x, y] : {std::pair{128, 72}, {128, 56}, {10, 64}, {246, 64}})
        EXPECT_TRUE(gfxtest::Near(f.At(x, y), kBlack)) << x << "," << y << " is " << gfxtest::Hex(f.At(x, y));
}

}  // namespace
