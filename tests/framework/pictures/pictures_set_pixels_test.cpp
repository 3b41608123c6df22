// A dialog drawn through the real GL device (offscreen), read back from the frame.
#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "tests/engine/graphics_fixture.h"

namespace {

using gfxtest::Hex;
using gfxtest::Near;

// Draws on a real device, so g_engine has to point at it while sets and regions exist. The earlier
// pointer is put back afterwards for tests that use another engine.
class PicturesPixelsTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        gfxtest::GfxSetup setup;
        setup.width = kCanvasWidth;
        setup.height = kCanvasHeight;
        Start(setup);
        saved = g_engine;
        g_engine = engine;
    }
    // The order matters: the set holds plain pointers to the regions, so it goes first, and the
    // regions go before the base class takes the engine down.
    void TearDown() override {
        set.reset();
        regions.clear();
        g_engine = saved;
        GraphicsTest::TearDown();
    }
    // The fixture owns the region and the set only borrows it. The returned pointer stays valid
    // when the vector grows, because only the owning pointers move.
    CTextureRegion* Region(uint32_t argb, int w, int h) {
        auto region = std::make_unique<CTextureRegion>(Solid(argb, w, h));
        region->SetRect(-1, -1, w, h);
        regions.push_back(std::move(region));
        return regions.back().get();
    }

    Kiln* saved = nullptr;
    std::vector<std::unique_ptr<CTextureRegion>> regions;
    std::unique_ptr<CPicturesSet> set;
};

TEST_F(PicturesPixelsTest, ADrawnDialogShowsItsMaskPicturesAndCheckedStateAtTheirPlaces) {
    set = std::make_unique<CPicturesSet>(nullptr, 0);
    set->SetOffset(20, 10);
    set->AddMask(0.5, 1, 0);
    set->AddTexture(Region(0xFFFF0000, 100, 50), 2, 100, 100, 0);
    set->AddTexture(Region(0xFF00FF00, 100, 50), 3, 300, 100, 0);
    set->SetElementAlpha(3, 0.5);
    set->AddCheckbox(500, 100, Region(0xFF0000FF, 40, 40), 4, Region(0xFFFFFF00, 40, 40), -1, -1, -1, -1, 0);
    // A check box starts checked, which would show the blue picture; unchecking it selects the
    // yellow one.
    set->SetElementChecked(4, false);
    set->FadeIn(0);
    set->Update(0, true);

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFFFFFFFF);
    set->Render();
    engine->Gfx_EndScene();
    const gfxtest::Frame f = Grab();
    ASSERT_EQ(f.width, kCanvasWidth);

    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    // The offset (20, 10) puts the red picture at 120 .. 220 by 110 .. 160, so 115 is left of it
    // and y 170 below it. Half black over white gives 0x80 grey; half green over that gives 0x40
    // for red and blue and about 0xC0 for green.
    const Probe probes[] = {
        {"white under the half mask", 5, 5, 0xFF808080},
        {"the red picture, moved by the offset", 125, 115, 0xFFFF0000},
        {"left of the red picture", 115, 115, 0xFF808080},
        {"half green over the grey", 325, 115, 0xFF40C040},
        {"the unchecked picture", 525, 115, 0xFFFFFF00},
        {"below everything", 125, 170, 0xFF808080},
    };
    // A tolerance of 3 per channel absorbs the rounding of the device's blending.
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(f.At(p.x, p.y), p.colour, 3)) << p.what << ": " << Hex(f.At(p.x, p.y));
}

TEST_F(PicturesPixelsTest, AHalfFadedSetDrawsEveryElementAtHalfStrength) {
    set = std::make_unique<CPicturesSet>(nullptr, 0);
    set->AddTexture(Region(0xFF000000, 64, 64), 1, 0, 0, 0);
    set->FadeIn(1);
    // Half of a one-second fade gives a set alpha of 0.5, and black at half strength over white is
    // 0x80.
    set->Update(0.5f, true);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFFFFFFFF);
    set->Render();
    engine->Gfx_EndScene();
    const gfxtest::Frame f = Grab();
    EXPECT_TRUE(Near(f.At(10, 10), 0xFF808080, 3)) << Hex(f.At(10, 10));
}

}  // namespace
