// Frames that the device draws again only where they differ from the last one (a
// software rasteriser's back buffer that keeps its pixels): over a run of frames in
// which pictures move, change colour, come and go (one under an opaque picture), a
// texture is written and a picture is drawn into a render target, every frame must
// come out pixel for pixel as when each is drawn whole; and a frame where little moved is drawn again in part.
#include <string>
#include <vector>

#include "tests/engine/graphics_fixture.h"
#include "tests/platform/image_fixtures.h"

namespace {

using gfxtest::Frame;
using gfxtest::GfxSetup;
using gfxtest::GraphicsTest;
using gfxtest::Quad;

constexpr int kW = 96, kH = 64, kSteps = 12;

class PartialRedrawTest : public GraphicsTest {
protected:
    void TearDown() override {
        platform::gfx::testing::SetPartialRedraw(true);
        GraphicsTest::TearDown();
    }

    void Load() {
        back = Solid(0xFF203040, 16, 16);
        spot = Solid(0xC0F0A020, 8, 8);
        written = Solid(0, 8, 8);
        const imagefix::Bytes png = imagefix::Png(16, 16, false);
        opaque = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), uint32_t(png.size()), false);
        ASSERT_NE(opaque, 0u);
        target = engine->Target_Create(16, 16, false);
        ASSERT_NE(target, nullptr);
    }

    // Frame step of the run; the same step draws the same frame.
    void DrawStep(int step) {
        // Between frames: a texture written on steps 0, 4 and 8, a target drawn on 0 and 6.
        if (step % 4 == 0) {
            uint32_t* p = engine->Texture_Lock(written, false, 0, 0, 0, 0);
            ASSERT_NE(p, nullptr);
            const uint32_t colours[3] = {0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
            for (int i = 0; i < 8 * 8; ++i) p[i] = colours[step / 4];
            engine->Texture_Unlock(written);
        }
        if (step == 0 || step == 6) {
            ASSERT_TRUE(engine->Gfx_BeginScene(target));
            engine->Gfx_Clear(step == 0 ? 0xFF800000u : 0xFF008080u);
            Draw(Quad(4, 4, 8, 8, 0xFFFFFFFF, spot, Blend_AlphaBlend));
            engine->Gfx_EndScene();
        }
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(0xFF000000);
        Draw(Quad(0, 0, kW, kH, 0xFFFFFFFF, back, Blend_AlphaBlend, 0, 0, 6, 4));  // tiled, filtered
        // A picture that moves a little every other frame, by fractions of a pixel.
        Draw(Quad(10 + float(step / 2) * 0.75f, 12, 12, 12, 0xFFFFFFFF, spot, Blend_AlphaBlend));
        // One in the same batch as those around it that comes on step 2 and goes on 10,
        // the pictures after it in the batch are drawn as before.
        if (step >= 2 && step < 10) Draw(Quad(30, 20, 8, 8, 0xFFFFFFFF, spot, Blend_AlphaBlend));
        // One that changes colour on step 3 and stays.
        Draw(Quad(60, 8, 10, 10, step < 3 ? 0xFFFFFFFF : 0xFF40C0FF, spot, Blend_AlphaBlend));
        // One that shows on steps 5 to 7 only, before the others below.
        if (step >= 5 && step <= 7) Draw(Quad(40, 30, 20, 14, 0x90FFFFFF, spot, Blend_AlphaBlend | Blend_ColorAdd));
        Draw(Quad(70, 40, 8, 8, 0xFFFFFFFF, written, Blend_AlphaBlend));
        Draw(Quad(20, 40, 16, 16, 0xFFFFFFFF, engine->Target_GetTexture(target), Blend_AlphaBlend));
        // One that moves every frame under an opaque picture (on every third step out
        // from under its edge), which moves on step 7.
        const float under[3] = {6, 9, 16};
        Draw(Quad(under[step % 3], 46, 4, 4, 0xFFFFFFFF, spot, Blend_AlphaBlend));
        Draw(Quad(step < 7 ? 2.0f : 6.0f, 42, 16, 16, 0xFFFFFFFF, opaque, Blend_AlphaBlend));
        // Added light over all of it, and a line.
        Draw(Quad(50, 20, 30, 30, 0x40FFFFFF, spot, 0));
        engine->Gfx_RenderLine(2, 60, 90, 58 - float(step == 9), 0xFFFFFF00);
        engine->Gfx_EndScene();
    }

    TextureHandle back = 0, spot = 0, written = 0, opaque = 0;
    TargetHandle target = nullptr;
};

TEST_F(PartialRedrawTest, EveryFrameDrawnInPartHasThePixelsOfTheWholeFrame) {
    // A back buffer copied into the window keeps its pixels between presents.
    platform::gfx::testing::SetBackBufferCopied(true);
    Start(GfxSetup{true, kW, kH});
    ASSERT_FALSE(Device()->DrawsIntoWindow());
    Load();
    std::vector<Frame> whole, partial;
    std::vector<int64_t> redrawn;
    for (bool inPart : {false, true}) {
        platform::gfx::testing::SetPartialRedraw(inPart);
        Device()->ResetStats();
        for (int step = 0; step < kSteps; ++step) {
            DrawStep(step);
            (inPart ? partial : whole).push_back(Grab());
            if (inPart) redrawn.push_back(Device()->GetStats().redrawnPixels);
        }
        if (inPart) EXPECT_GT(Device()->GetStats().partialFrames, kSteps / 2);
    }
    for (int step = 0; step < kSteps; ++step) {
        ASSERT_EQ(whole[step].pixels.size(), partial[step].pixels.size());
        std::string first;
        EXPECT_EQ(gfxtest::Differences(partial[step], whole[step], &first), 0) << "step " << step << ", first at "
                                                                                 << first;
    }
    // Step 1 is step 0 again but for the picture under the opaque one, step 2 moved
    // one picture by less than a pixel.
    EXPECT_EQ(redrawn[1], 0);
    EXPECT_GT(redrawn[2], 0);
    EXPECT_LT(redrawn[2], kW * kH / 4);
}

TEST_F(PartialRedrawTest, ABackBufferReadInTheMiddleOfAFrameHoldsWhatWasDrawnSoFar) {
    platform::gfx::testing::SetBackBufferCopied(true);
    Start(GfxSetup{true, kW, kH});
    Load();
    DrawStep(0);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF102030);
    Draw(Quad(0, 0, 8, 8, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    // The quad reaches the device when its batch ends, here with one of another texture.
    Draw(Quad(80, 50, 8, 8, 0xFFFFFFFF, spot, Blend_AlphaBlend));
    const Frame mid = Grab();
    engine->Gfx_EndScene();
    EXPECT_EQ(mid.At(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(mid.At(40, 30), 0xFF102030u);
    const Frame end = Grab();
    EXPECT_EQ(end.At(4, 4), 0xFFFFFFFFu);
    EXPECT_NE(end.At(84, 54), 0xFF102030u);
}

}  // namespace
