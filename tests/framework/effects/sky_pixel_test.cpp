// The night sky drawn through the real engine and GL device (headless): each star at
// its brightness times the set's alpha, none while hidden, a star further to the
// right after its drift, and the drift drawn in whole-pixel steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/effects/sky.h"
#include "framework/resource_manager.h"
#include "engine/canvas.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

class SkyPixelTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        folder = fs::path(base) / "sky-pixels";
        fs::remove_all(folder);
        fs::create_directories(folder / "graph" / "particles");
        platform::testing::SetProgramFolder(folder.string() + "/");
        platform::testing::SetMessageBoxesRecordedOnly(true);
        std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / "graph" / "particles" / "010.png").string(), white.data(), 16, 16));
        gfxtest::GfxSetup setup;
        setup.width = 400;
        setup.height = 128;
        Start(setup);
        saved = g_engine;
        g_engine = engine;
        manager = std::make_unique<CResourceManager>();
        savedManager = g_resourceManager;
        g_resourceManager = manager.get();
        engine->Random_Seed(7);
    }
    void TearDown() override {
        sky.reset();
        g_resourceManager = savedManager;
        manager.reset();
        g_engine = saved;
        platform::testing::SetProgramFolder("");
        gfxtest::GraphicsTest::TearDown();
    }
    gfxtest::Frame Frame(double alpha) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        sky->Render(0, 0, alpha, 1, 0);
        engine->Gfx_EndScene();
        return Grab();
    }
    // Three stars of a sky without links (no city, and too few stars for any to be
    // shown by the target, so the births of a drift start hidden): the slots keep
    // what the test puts in them.
    void ThreeStars() {
        sky = std::make_unique<CSky>();
        sky->Init(false, 0);
        auto& stars = sky->MutableStars();
        for (auto& s : stars) s = CSkyStar{};
        const double ages[] = {100, 100, 50};
        const double xs[] = {40, 200, 300};
        const double brightness[] = {1, 0.5, 1};
        for (int i = 0; i < 3; ++i) {
            CSkyStar& s = stars[size_t(i)];
            s.present = true;
            s.age = ages[i];
            s.x = xs[i];
            s.y = 50;
            s.brightness = brightness[i];
            s.scale = 1;
            s.angle = 0;
        }
        stars[2].hidden = true;
    }

    fs::path folder;
    Kiln* saved = nullptr;
    std::unique_ptr<CResourceManager> manager;
    CResourceManager* savedManager = nullptr;
    std::unique_ptr<CSky> sky;
};

TEST_F(SkyPixelTest, EachStarShinesAtItsBrightnessTimesTheSetsAlpha) {
    ThreeStars();
    struct Case {
        double alpha;
        uint32_t first, second;
    };
    for (const Case& c : {Case{1, 0xFFFFFFFFu, 0xFF808080u}, Case{0.5, 0xFF808080u, 0xFF404040u}}) {
        const auto f = Frame(c.alpha);
        EXPECT_TRUE(gfxtest::Near(f.At(48, 58), c.first, 3)) << "alpha " << c.alpha << ": " << gfxtest::Hex(f.At(48, 58));
        EXPECT_TRUE(gfxtest::Near(f.At(208, 58), c.second, 3)) << gfxtest::Hex(f.At(208, 58));
        EXPECT_TRUE(gfxtest::Near(f.At(308, 58), kBlack)) << "a hidden star is not drawn";
        EXPECT_TRUE(gfxtest::Near(f.At(60, 58), kBlack)) << "16 pixels wide at scale 1";
    }
}

TEST_F(SkyPixelTest, StarsDriftToTheRightBetweenFrames) {
    ThreeStars();
    // An update places every star where its age puts it: x = age / 250 x 1410 - 20.
    auto& stars = sky->MutableStars();
    stars[0].age = 20;  // x 92.8
    stars[1].age = 40;  // x 205.6
    sky->Update(0);
    auto f = Frame(1);
    EXPECT_TRUE(gfxtest::Near(f.At(100, 58), 0xFFFFFFFFu, 3)) << gfxtest::Hex(f.At(100, 58));
    EXPECT_TRUE(gfxtest::Near(f.At(213, 58), 0xFF808080u, 3)) << gfxtest::Hex(f.At(213, 58));
    // Ten seconds later each has moved 56.4 pixels on.
    sky->Update(10);
    f = Frame(1);
    EXPECT_TRUE(gfxtest::Near(f.At(100, 58), kBlack)) << gfxtest::Hex(f.At(100, 58));
    EXPECT_TRUE(gfxtest::Near(f.At(156, 58), 0xFFFFFFFFu, 3)) << gfxtest::Hex(f.At(156, 58));
    EXPECT_TRUE(gfxtest::Near(f.At(269, 58), 0xFF808080u, 3)) << gfxtest::Hex(f.At(269, 58));
    EXPECT_EQ(sky->CountShown(), 2) << "the births of the ten seconds start hidden";
}

TEST_F(SkyPixelTest, TheSkyStandsStillBetweenWholePixelStepsAndMovesOnOnePixelAtEach) {
    // A star picture that brightens from left to right: a star drawn between pixels
    // shades its pixels otherwise than one a little further on.
    std::vector<uint32_t> ramp(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) ramp[size_t(i)] = 0xFF000000u | 0x111111u * uint32_t(i % 16);
    ASSERT_TRUE(platform::gfx::WriteBmp((folder / "graph" / "particles" / "010.png").string(), ramp.data(), 16, 16));
    ThreeStars();
    sky->MutableStars()[0].age = 20;  // x 92.8, its left edge near 85
    // The first lit column of the star's row from the left.
    auto edge = [](const gfxtest::Frame& f) {
        for (int x = 60; x < 160; ++x)
            if (!gfxtest::Near(f.At(x, 58), kBlack, 40)) return x;
        return -1;
    };
    sky->Update(1.0 / 60);
    gfxtest::Frame last = Frame(1);
    int steps = 0;
    // A second of frames: the drift of 5.64 pixels comes as five or six steps.
    for (int frame = 0; frame < 60; ++frame) {
        sky->Update(1.0 / 60);
        const gfxtest::Frame f = Frame(1);
        const int moved = edge(f) - edge(last);
        ASSERT_TRUE(moved == 0 || moved == 1) << "frame " << frame << " moved " << moved;
        if (moved == 0) {
            std::string first;
            EXPECT_EQ(gfxtest::Differences(f, last, &first), 0) << "frame " << frame << ", first at " << first;
        }
        steps += moved;
        last = f;
    }
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 6);
}

}  // namespace
