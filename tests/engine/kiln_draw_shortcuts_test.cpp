// The device's shortcuts for draws whose texels meet the pixels one to one (point
// filter; for opaque ones no blending and no alpha test): each case is drawn with
// them and without, and every pixel must come out the same; the cases that may take
// them must do so. And the back buffer has a depth buffer only where the depth test
// can read it.
#include <cstdio>
#include <string>

#include "tests/engine/graphics_fixture.h"
#include "tests/platform/image_fixtures.h"

namespace {

using gfxtest::Frame;
using gfxtest::GfxSetup;
using gfxtest::GraphicsTest;
using gfxtest::Quad;

constexpr uint32_t kBackground = 0xFF305070;
constexpr float kW = 12.0f / 16.0f, kH = 10.0f / 16.0f;  // a 12 × 10 image in a 16 × 16 texture

TextureHandle Load(Kiln* engine, const imagefix::Bytes& data) {
    return engine->Texture_Load(reinterpret_cast<const char*>(data.data()), uint32_t(data.size()), false);
}

GfxQuad Turned(const GfxQuad& q) {
    GfxQuad t = q;
    for (int i = 0; i < 4; ++i) {
        t.v[i].tx = q.v[(i + 1) % 4].tx;
        t.v[i].ty = q.v[(i + 1) % 4].ty;
    }
    return t;
}

TEST_F(GraphicsTest, DrawShortcutsLeaveEveryPixelAsItWas) {
    Start(GfxSetup{true, 48, 40});
    const TextureHandle opaque = Load(engine, imagefix::Png(12, 10, false));
    const TextureHandle seeThrough = Load(engine, imagefix::Png(12, 10, true));
    ASSERT_NE(opaque, 0u);
    ASSERT_NE(seeThrough, 0u);
    const uint32_t white = 0xFFFFFFFF;
    struct Case {
        const char* name;
        GfxQuad quad;
        int exact, opaque;  // draws that take the shortcuts
    } cases[] = {
        {"an opaque picture on whole pixels", Quad(5, 7, 12, 10, white, opaque, Blend_AlphaBlend, 0, 0, kW, kH), 1, 1},
        {"a picture with alpha", Quad(5, 7, 12, 10, white, seeThrough, Blend_AlphaBlend, 0, 0, kW, kH), 1, 0},
        {"an opaque picture faded", Quad(5, 7, 12, 10, 0x80FFFFFF, opaque, Blend_AlphaBlend, 0, 0, kW, kH), 1, 0},
        {"an opaque picture mirrored", Quad(5, 7, 12, 10, white, opaque, Blend_AlphaBlend, kW, 0, 0, kH), 1, 1},
        {"an opaque picture added", Quad(5, 7, 12, 10, white, opaque, 0, 0, 0, kW, kH), 1, 0},
        {"an opaque picture with its colour added", Quad(5, 7, 12, 10, 0xFF204060, opaque,
                                                         Blend_AlphaBlend | Blend_ColorAdd, 0, 0, kW, kH), 1, 1},
        {"the padding of the texture drawn too", Quad(5, 7, 16, 16, white, opaque, Blend_AlphaBlend), 1, 0},
        {"half a pixel off", Quad(5.5f, 7, 12, 10, white, opaque, Blend_AlphaBlend, 0, 0, kW, kH), 0, 0},
        {"scaled", Quad(5, 7, 24, 20, white, opaque, Blend_AlphaBlend, 0, 0, kW, kH), 0, 0},
        {"a quarter turn", Turned(Quad(5, 7, 10, 10, white, opaque, Blend_AlphaBlend, 0, 0, kH, kH)), 0, 0},
    };
    for (const Case& c : cases) {
        Frame frames[2];
        for (bool shortcuts : {true, false}) {
            platform::gfx::testing::SetDrawShortcuts(shortcuts);
            ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
            engine->Gfx_Clear(kBackground);
            Device()->ResetStats();
            Draw(c.quad);
            engine->Gfx_EndScene();
            if (shortcuts) {
                EXPECT_EQ(Device()->GetStats().exactDraws, c.exact) << c.name;
                EXPECT_EQ(Device()->GetStats().opaqueDraws, c.opaque) << c.name;
            }
            frames[shortcuts ? 0 : 1] = Grab();
        }
        platform::gfx::testing::SetDrawShortcuts(true);
        ASSERT_EQ(frames[0].pixels.size(), frames[1].pixels.size()) << c.name;
        std::string first;
        EXPECT_EQ(gfxtest::Differences(frames[0], frames[1], &first), 0) << c.name << ", first at " << first;
    }
}

TEST_F(GraphicsTest, ADepthBufferOnlyWhereTheDepthTestCanReadIt) {
    struct Case {
        bool zbuffer, ztest, depth;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        GfxSetup setup;
        setup.zbuffer = c.zbuffer;
        setup.ztest = c.ztest;
        Start(setup);
        EXPECT_EQ(Device()->GetBackBufferDepth() != nullptr, c.depth) << c.zbuffer << c.ztest;
        engine->System_Shutdown();
        engine->Release();
        engine = nullptr;
    }
}

}  // namespace
