// A mesh scene drawn on the real (headless) GL device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/canvas.h"
#include "framework/scene2d.h"
#include "platform/gfx/device.h"
#include "tests/framework/scene_file_writer.h"
#include "tests/support/gl_engine.h"

namespace {

namespace gfx = platform::gfx;

// Gives every scene texture the same ready-made handle. Release does nothing because the test owns
// that texture and uses it for two scenes in turn.
class OneTexture : public CScene::CTextureManager {
public:
    explicit OneTexture(TextureHandle t) : texture_(t) {}
    bool LoadTexture(const char*, int, SceneTexture* t) override {
        t->texture = texture_;
        return true;
    }
    void ReleaseTexture(SceneTexture*) override {}

private:
    TextureHandle texture_;
};

// Draws one frame of the scene on black and reads the screen back.
std::vector<uint32_t> DrawAndRead(CScene2D& scene, float x, float y, int* width) {
    std::vector<uint32_t> screen;
    int h = 0;
    // The frame is read back before the scene is ended, and the device is only used between the
    // begin and end of device access.
    EXPECT_TRUE(g_engine->Gfx_BeginScene(nullptr));
    g_engine->Gfx_Clear(0xFF000000);
    scene.Render(0, 1.0f, x, y, 0, false, 1.0f);
    GfxDevice* device = nullptr;
    GfxVertexBuffer* vb = nullptr;
    EXPECT_TRUE(g_engine->Gfx_BeginDeviceAccess(&device, &vb));
    EXPECT_TRUE(device->ReadBackBuffer(&screen, width, &h));
    g_engine->Gfx_EndDeviceAccess();
    g_engine->Gfx_EndScene();
    return screen;
}

TEST(Scene2DGL, DrawsTracksAtTheirPlaceWithTheirOpacityAndRestoresTheDevice) {
    testsupport::GlEngine engine(64, 32);
    ASSERT_TRUE(engine.Ready());
    const TextureHandle red = g_engine->Texture_Create(4, 4);
    uint32_t* px = g_engine->Texture_Lock(red, false, 0, 0, 0, 0);
    ASSERT_NE(px, nullptr);
    // The texture is 4x4, hence 16 pixels, all opaque red.
    for (int i = 0; i < 16; ++i) px[i] = 0xFFFF0000;
    g_engine->Texture_Unlock(red);

    // The two values take different routes: at 1 the texture's own alpha is used alone, at 0.5 the
    // opacity goes in through the texture factor.
    for (double opacity : {1.0, 0.5}) {
        scenetest::SceneFile file;
        file.textures[0].opacity = {opacity};
        // The matrix has no translation, so the draw point alone decides the position.
        gfx::Matrix world = gfx::MatrixScaling(20, 20, 1);
        file.tracks[0].matrices = {world};
        const std::vector<uint8_t> bytes = file.Bytes();
        // The scene owns its texture manager, so each round makes a new one around the same
        // handle.
        CScene2D scene(std::make_unique<OneTexture>(red));
        ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
        // Prepare reports success as 0, unlike Parse, which gives true.
        ASSERT_EQ(scene.Prepare(), 0);

        GfxDevice* device = nullptr;
        GfxVertexBuffer* vb = nullptr;
        ASSERT_TRUE(g_engine->Gfx_BeginDeviceAccess(&device, &vb));
        // These are the values before drawing, kept for comparison afterwards. Access is closed
        // again first because DrawAndRead opens its own.
        const uint32_t destBlend = device->GetRenderState(gfx::RenderState::DestBlend);
        const uint32_t factor = device->GetRenderState(gfx::RenderState::TextureFactor);
        const uint32_t clipping = device->GetRenderState(gfx::RenderState::Clipping);
        const uint32_t colorOp = device->GetTextureStageState(0, gfx::StageState::ColorOp);
        const uint32_t alphaOp = device->GetTextureStageState(0, gfx::StageState::AlphaOp);
        const gfx::Matrix view = device->GetTransform(gfx::TransformKind::View);
        g_engine->Gfx_EndDeviceAccess();

        int w = 0;
        // The unit quad scaled 20 times, drawn at (32, 24) with y up: x 32..51, y 5..24.
        const std::vector<uint32_t> screen = DrawAndRead(scene, 32, 24, &w);
        ASSERT_EQ(w, 64);
        // Row 14, column 42 is about the middle of the quad, well away from its edges.
        const uint32_t inside = screen[14 * w + 42];
        // Half of 255 over black is 127.5, so about 128; the tolerance of 2 allows for rounding in
        // the blend.
        const int expectRed = opacity == 1.0 ? 255 : 128;
        EXPECT_NEAR(int((inside >> 16) & 0xFF), expectRed, 2) << "opacity " << opacity << std::hex << inside;
        EXPECT_EQ(inside & 0xFFFF, 0u);
        EXPECT_EQ(screen[14 * w + 10] & 0xFFFFFF, 0u) << "left of the scene stays black";
        // Row 28 is below the draw point at row 24. If y ran down, the quad would cover it.
        EXPECT_EQ(screen[28 * w + 42] & 0xFFFFFF, 0u) << "below the draw point stays black (y is up)";

        ASSERT_TRUE(g_engine->Gfx_BeginDeviceAccess(&device, &vb));
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::DestBlend), destBlend);
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::TextureFactor), factor);
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::Clipping), clipping);
        EXPECT_EQ(device->GetTextureStageState(0, gfx::StageState::ColorOp), colorOp);
        EXPECT_EQ(device->GetTextureStageState(0, gfx::StageState::AlphaOp), alphaOp);
        const gfx::Matrix after = device->GetTransform(gfx::TransformKind::View);
        // The 16 elements are compared exactly: i / 4 is the row and i % 4 the column, so i = 6
        // reads m[1][2].
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i / 4][i % 4], view.m[i / 4][i % 4]);
        g_engine->Gfx_EndDeviceAccess();
    }
    g_engine->Texture_Free(red);
}

}  // namespace
