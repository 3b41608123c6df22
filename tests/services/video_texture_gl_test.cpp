// The video texture on the real (headless) GL device: frames reach engine textures
// and the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "platform/gfx/device.h"
#include "platform/video/filter_graph.h"
#include "platform/video/video_writer.h"
#include "services/texture_renderer.h"
#include "services/video_sprite.h"
#include "tests/support/gl_engine.h"

namespace {

namespace pv = platform::video;

// Alpha 0x11 sets these texels apart from copied ones, whose alpha is 0xFF.
constexpr uint32_t kUntouched = 0x11223344;

// Frame f is one colour, so a filtered, magnified texel shows it exactly.
uint32_t FrameColour(int f) { return 0x2080C0u + uint32_t(f) * 0x100000u; }

// Supplies the clock and the directory for videos. The engine isn't made here: each test builds a
// GlEngine of the canvas size it needs and uses g_engine once that is ready.
class VideoTextureGL : public ::testing::Test {
protected:
    void SetUp() override {
        pv::testing::SetGraphClock(&clock);
        char pattern[] = "/tmp/kiln_videogl_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // The test's own sprite and engine are already destroyed at this point. The graph is released
    // before the clock it runs on is taken away.
    void TearDown() override {
        ReleaseGraphBuilderAtExit();
        pv::testing::SetGraphClock(nullptr);
        const std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    pv::testing::ManualGraphClock clock;
    std::string dir;
};

TEST_F(VideoTextureGL, FramesReachTheEngineTextureAndTheScreen) {
    testsupport::GlEngine engine(96, 32);
    ASSERT_TRUE(engine.Ready());
    const std::string file = dir + "/solid.nut";
    ASSERT_TRUE(pv::WriteVideo(file, {5, 2, 2, 8, pv::VideoCodec::RawBgr24, "nut"},
                               [](int f, int, int) { return FrameColour(f); }));
    const TextureHandle tex = g_engine->Texture_Create(5, 2);
    ASSERT_NE(tex, 0u);
    const int w = g_engine->Texture_GetWidth(tex, false), h = g_engine->Texture_GetHeight(tex, false);
    ASSERT_EQ(w, 8) << "rounded up to a power of two";
    ASSERT_EQ(h, 2);
    uint32_t* px = g_engine->Texture_Lock(tex, false, 0, 0, 0, 0);
    ASSERT_NE(px, nullptr);
    // Marks all 16 texels, including columns 5..7, which exist because of the rounding and which
    // the 5-pixel video must not touch.
    for (int i = 0; i < w * h; ++i) px[i] = kUntouched;
    g_engine->Texture_Unlock(tex);

    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    ASSERT_NE(sprite.Renderer(), nullptr);
    // One second at 2 fps brings frame 2, whose colour is 0x2080C0 + 0x200000 = 0x4080C0.
    clock.Advance(1000);
    ASSERT_TRUE(pv::testing::WaitUntilSettled());
    sprite.Update();

    px = g_engine->Texture_Lock(tex, true, 0, 0, 0, 0);
    ASSERT_NE(px, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(px[y * w + x], x < 5 ? 0xFF000000u | FrameColour(2) : kUntouched) << x << "," << y;
    g_engine->Texture_Unlock(tex);

    // Drawn 10 times magnified: texel (2, 0) covers canvas pixels 20..29 x 0..9.
    ASSERT_TRUE(g_engine->Gfx_BeginScene(nullptr));
    g_engine->Gfx_Clear(0xFF000000);
    GfxQuad quad{};
    // The texture coordinates span the whole rounded texture, so its 8 x 2 texels spread over 80 x
    // 20 pixels.
    const float xs[4] = {0, 80, 80, 0}, ys[4] = {0, 0, 20, 20}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) quad.v[i] = {xs[i], ys[i], 0.5f, 0xFFFFFFFF, us[i], vs[i]};
    quad.tex = tex;
    quad.blend = Blend_AlphaBlend;
    g_engine->Gfx_RenderQuad(&quad);
    GfxDevice* device = nullptr;
    GfxVertexBuffer* vb = nullptr;
    ASSERT_TRUE(g_engine->Gfx_BeginDeviceAccess(&device, &vb));
    std::vector<uint32_t> screen;
    int sw = 0, sh = 0;
    ASSERT_TRUE(device->ReadBackBuffer(&screen, &sw, &sh));
    g_engine->Gfx_EndDeviceAccess();
    g_engine->Gfx_EndScene();
    ASSERT_EQ(sw, 96);
    // Pixel (25, 5) is the middle of texel (2, 0). Its neighbours in columns 1 and 3 hold the same
    // colour, so filtering can't change what is seen.
    const uint32_t seen = screen[5 * sw + 25];
    const uint32_t want = FrameColour(2);
    // Compares blue, green and red and leaves alpha out; a difference of 2 in a channel is
    // allowed.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((seen >> shift) & 0xFF), int((want >> shift) & 0xFF), 2) << std::hex << seen;
    sprite.Stop();
    g_engine->Texture_Free(tex);
}

// Frames keep arriving while the main thread copies them into an engine texture,
// draws with it and reads it back: every picture is one whole frame. The
// ThreadSanitizer run includes this test with GL submission switched off (the
// driver's own threads are not instrumented); the engine's texture, its lock and the
// renderer's frame buffer are then all that the two threads share.
TEST_F(VideoTextureGL, CopyAndDrawNeverOverlapOnAnEngineTexture) {
#if defined(__SANITIZE_THREAD__)
    // Comes before the engine is created, so its start-up already runs with submission off.
    platform::gfx::testing::SetSubmitDisabled(true);
#endif
    testsupport::GlEngine engine(64, 32);
    ASSERT_TRUE(engine.Ready());
    const std::string file = dir + "/busy.nut";
    // The remainder keeps red between 0x20 and 0x90. Frame 14 taken directly would add 0xE0 to
    // 0x20 and carry out of the red byte.
    ASSERT_TRUE(pv::WriteVideo(file, {33, 17, 50, 150, pv::VideoCodec::RawBgr24, "nut"},
                               [](int f, int, int) { return FrameColour(f % 8); }));
    const TextureHandle tex = g_engine->Texture_Create(33, 17);
    ASSERT_NE(tex, 0u);
    // Rows are as long as the texture, which is wider than the 33 pixels of the video, so texels
    // must be indexed with this width.
    const int w = g_engine->Texture_GetWidth(tex, false);
    CVideoSprite sprite;
    sprite.Open(tex, file.c_str(), 0);
    ASSERT_NE(sprite.Renderer(), nullptr);
    int changes = 0;
    uint32_t last = 0;
    for (int step = 0; step < 150; ++step) {
        clock.Advance(15);
        if (step % 20 == 19) {
            ASSERT_TRUE(pv::testing::WaitUntilSettled());
        }
        sprite.Update();
        // If the scene can't begin, the drawing is skipped but the check for torn pictures below
        // still runs.
        if (g_engine->Gfx_BeginScene(nullptr)) {
            g_engine->Gfx_Clear(0xFF000000);
            GfxQuad quad{};
            const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 32, 32}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
            for (int i = 0; i < 4; ++i) quad.v[i] = {xs[i], ys[i], 0.5f, 0xFFFFFFFF, us[i], vs[i]};
            quad.tex = tex;
            quad.blend = Blend_AlphaBlend;
            g_engine->Gfx_RenderQuad(&quad);
            g_engine->Gfx_EndScene();
        }
        const uint32_t* px = g_engine->Texture_Lock(tex, true, 0, 0, 0, 0);
        ASSERT_NE(px, nullptr);
        // Frames have a single colour, so every sampled texel must equal the first. Before a frame
        // has arrived this also requires the new texture to be uniform.
        const uint32_t first = px[0];
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; x += 4) {
                ASSERT_EQ(px[y * w + x], first) << "torn picture at step " << step << " texel " << x << "," << y;
            }
        g_engine->Texture_Unlock(tex);
        if (first != last) ++changes;
        last = first;
    }
    // Seven steps wait for the decoder, at frames 15, 30, 45, 60, 75, 90 and 105. Their remainders
    // by 8 run from 7 down to 1, all different colours, so five changes don't depend on timing.
    EXPECT_GE(changes, 5);
    sprite.Stop();
    g_engine->Texture_Free(tex);
#if defined(__SANITIZE_THREAD__)
    platform::gfx::testing::SetSubmitDisabled(false);
#endif
}

}  // namespace
