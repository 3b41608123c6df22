// Drawing through the real GL device: blend bits, alpha test, render targets,
// clipping, the view transform, the dual-texture quad, texture locking, and the
// batch's draw-call count.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/engine/graphics_fixture.h"
#include "tests/support/test_support.h"

namespace {

using gfxtest::Frame;
using gfxtest::GraphicsTest;
using gfxtest::Hex;
using gfxtest::Near;
using gfxtest::Quad;

// Tests clear to this colour before drawing, so a pixel that should stay untouched can be told
// from a drawn one. It is compared with tolerance 0 because a clear involves no blending or
// rounding. Its three channels differ, so swapped channels would show as well.
constexpr uint32_t kBackground = 0xFF102030;

// The quad at (8, 4) of size 8 × 6 owns columns 8 to 15 and rows 4 to 9, since 8 + 8 = 16 and 4 +
// 6 = 10 are exclusive. Two probes sit in opposite corners inside it and four lie one pixel beyond
// each side, so a half-pixel error in the projection changes at least one of them.
TEST_F(GraphicsTest, QuadCoversExactlyItsPixels) {
    Start();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    Draw(Quad(8, 4, 8, 6, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    Frame f = Grab();
    struct Probe {
        int x, y;
        bool inside;
    } probes[] = {{8, 4, true}, {15, 9, true}, {7, 4, false}, {16, 4, false}, {8, 3, false}, {8, 10, false}};
    for (const Probe& p : probes) {
        const uint32_t c = f.At(p.x, p.y);
        EXPECT_TRUE(Near(c, p.inside ? 0xFFFFFFFF : kBackground, 0)) << p.x << "," << p.y << " " << Hex(c);
    }
}

// Texture T, vertex colour V, over the background B.
constexpr uint32_t kTex = 0xFF408020;
// With kTex the channels give distinct results for each operation. Modulate: 0x40 × 0x80 / 0xFF =
// 0x20, 0x80 × 0x80 / 0xFF = 0x40, 0x20 × 0xFF / 0xFF = 0x20. Add: 0x40 + 0x80 = 0xC0, while green
// and blue pass 0xFF and saturate.
constexpr uint32_t kVert = 0xFF8080FF;

// Expected colours are worked out by hand from the colour operation first and the blend with the
// background second. Additive modulate, for example, is 0x204020 from the modulate plus 0x102030
// from the background, which gives 0x306050.
TEST_F(GraphicsTest, BlendBitsGiveTheirColour) {
    Start();
    const TextureHandle tex = Solid(kTex);
    // In the half alpha cases a is 0x80 / 0xFF, about 0.502. Red is then 0x80 × 0.502 + 0x10 ×
    // 0.498, about 0x48, when blended, and 0x40 + 0x10 = 0x50 when added.
    struct Case {
        const char* name;
        uint32_t blend;
        uint32_t vertex;
        uint32_t expected;
    } cases[] = {
        {"modulate", Blend_AlphaBlend, kVert, 0xFF204020},
        {"colour add", Blend_AlphaBlend | Blend_ColorAdd, kVert, 0xFFC0FFFF},
        {"vertex colour", Blend_AlphaBlend | Blend_VertexColor, kVert, 0xFF8080FF},
        {"vertex colour wins over add", Blend_AlphaBlend | Blend_VertexColor | Blend_ColorAdd, kVert, 0xFF8080FF},
        // Additive: destination factor one.
        {"additive modulate", 0, kVert, 0xFF306050},
        // Half alpha: src × a + dst × (1 − a) against src × a + dst.
        {"alpha blend, half alpha", Blend_AlphaBlend | Blend_VertexColor, 0x808080FF, 0xFF485098},
        {"additive, half alpha", Blend_VertexColor, 0x808080FF, 0xFF5060B0},
    };
    for (const Case& c : cases) {
        // Each case gets its own scene and clear, because the additive cases build on what is
        // already in the buffer and would otherwise pile up on the previous result.
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBackground);
        Draw(Quad(0, 0, 16, 16, c.vertex, tex, c.blend));
        engine->Gfx_EndScene();
        // The middle of the 16 × 16 quad is sampled, away from its edges. The tolerance of 3
        // leaves room for rounding in the multiply and again in the blend.
        const uint32_t got = Grab().At(8, 8);
        EXPECT_TRUE(Near(got, c.expected, 3)) << c.name << ": got " << Hex(got) << " expected " << Hex(c.expected);
    }
}

// The colour operation follows the bits of each quad, whatever the previous quad's
// bits were.
TEST_F(GraphicsTest, ColourOperationFollowsTheBitsAfterAnyChange) {
    // Both quads go into one scene, so the second has to replace the state left by the first. The
    // pairs cover adding a bit, dropping one and swapping one for the other. Where both bits are
    // set, the vertex colour is expected to win, so the first pair must stay at 0xFF8080FF.
    Start();
    const TextureHandle tex = Solid(kTex);
    struct Case {
        uint32_t first, second, expected;
    } cases[] = {
        {Blend_AlphaBlend | Blend_VertexColor, Blend_AlphaBlend | Blend_VertexColor | Blend_ColorAdd, 0xFF8080FF},
        {Blend_AlphaBlend | Blend_VertexColor | Blend_ColorAdd, Blend_AlphaBlend | Blend_ColorAdd, 0xFFC0FFFF},
        {Blend_AlphaBlend | Blend_ColorAdd, Blend_AlphaBlend | Blend_VertexColor, 0xFF8080FF},
        {Blend_AlphaBlend | Blend_VertexColor, Blend_AlphaBlend, 0xFF204020},
        {Blend_AlphaBlend | Blend_ColorAdd, Blend_AlphaBlend, 0xFF204020},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBackground);
        Draw(Quad(0, 0, 16, 16, kVert, tex, c.first));
        Draw(Quad(16, 0, 16, 16, kVert, tex, c.second));
        engine->Gfx_EndScene();
        // The first quad fills columns 0 to 15 and the second 16 to 31. Column 24 therefore shows
        // the second quad alone; the first is there just to set the earlier state.
        const uint32_t got = Grab().At(24, 8);
        EXPECT_TRUE(Near(got, c.expected, 3))
            << "blend " << c.first << " then " << c.second << ": got " << Hex(got) << " expected " << Hex(c.expected);
    }
}

TEST_F(GraphicsTest, AlphaZeroIsNeverDrawn) {
    Start();
    // Half transparent texels, half fully transparent; with the source factor set to
    // one a transparent texel would still add its colour, unless the alpha test drops it.
    const TextureHandle tex = engine->Texture_Create(2, 1);
    // The zero rectangle stands for the whole texture here, as both texels are written through the
    // one pointer.
    uint32_t* p = engine->Texture_Lock(tex, false, 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    // Both texels are white and differ by a single step of alpha, 0 against 1, which pins the
    // threshold of the alpha test: 0 is dropped and the smallest alpha above it is kept.
    p[0] = 0x00FFFFFF;
    p[1] = 0x01FFFFFF;
    engine->Texture_Unlock(tex);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    GfxDevice* dev = nullptr;
    GfxVertexBuffer* vb = nullptr;
    ASSERT_TRUE(engine->Gfx_BeginDeviceAccess(&dev, &vb));
    // The source factor is changed behind the engine's back and must still hold when the quad is
    // drawn. With blend bits 0 the destination factor is one, so a texel that passes adds its full
    // colour to the background.
    dev->SetRenderState(platform::gfx::RenderState::SrcBlend, platform::gfx::Blend_One);
    engine->Gfx_EndDeviceAccess();
    // Point sampling over 2 × 1 texels: left half alpha 0, right half alpha 1.
    Draw(Quad(0, 0, 2, 1, 0xFFFFFFFF, tex, 0));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(0, 0), kBackground, 0)) << Hex(f.At(0, 0));
    // White plus the background saturates to white. Had the source factor still been the alpha, 1
    // / 255 of white would raise the background by just one step per channel, so this check also
    // proves that the state set above was in force.
    EXPECT_TRUE(Near(f.At(1, 0), 0xFFFFFFFF, 0)) << Hex(f.At(1, 0));
}

// Texture handle 0 means no texture. Under modulate, a stage that reads white leaves the vertex
// colour as it is; under colour add, the same white pushes each channel to its limit, as 0x11 +
// 0xFF does.
TEST_F(GraphicsTest, UntexturedQuadTakesTheVertexColour) {
    Start();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    Draw(Quad(0, 0, 8, 8, 0xFF336699, 0, Blend_AlphaBlend));
    Draw(Quad(8, 0, 8, 8, 0xFF112233, 0, Blend_AlphaBlend | Blend_ColorAdd));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(4, 4), 0xFF336699, 1)) << Hex(f.At(4, 4));
    // The empty stage reads white: white added to the colour saturates.
    EXPECT_TRUE(Near(f.At(12, 4), 0xFFFFFFFF, 1)) << Hex(f.At(12, 4));
}

TEST_F(GraphicsTest, TextureLockRoundTripKeepsArgbOrderAndTopLeft) {
    Start();
    const TextureHandle tex = engine->Texture_Create(4, 4);
    uint32_t* p = engine->Texture_Lock(tex, false, 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    // Red encodes the column and green the row, so each texel has its own value and a flipped,
    // mirrored or transposed image cannot pass. Blue is a constant 0x11 that marks the lowest
    // byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p[y * 4 + x] = 0xFF000000u | uint32_t(x * 0x40) << 16 | uint32_t(y * 0x40) << 8 | 0x11;
    engine->Texture_Unlock(tex);
    // Memory holds bytes B, G, R, A.
    const uint32_t* r = engine->Texture_Lock(tex, true, 0, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    // The texel at column 2, row 1 holds 0xFF804011: red 2 × 0x40 = 0x80 and green 1 × 0x40 =
    // 0x40. On a little-endian machine its bytes run 11, 40, 80, FF.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r[1 * 4 + 2]);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[3], 0xFF);
    engine->Texture_Unlock(tex);

    // A sub-rectangle lock addresses rows of the texture width.
    uint32_t* sub = engine->Texture_Lock(tex, false, 1, 2, 2, 1);
    // The returned pointer addresses the corner of the rectangle at column 1, row 2, not the start
    // of the texture. Indices 0 and 1 are therefore columns 1 and 2 of that row.
    ASSERT_NE(sub, nullptr);
    sub[0] = 0xFFFF00FF;
    sub[1] = 0xFF00FFFF;
    engine->Texture_Unlock(tex);

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    Draw(Quad(0, 0, 4, 4, 0xFFFFFFFF, tex, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    // All 16 texels are compared, not just the two rewritten ones, because the second writing lock
    // covers part of the texture and must leave the rest as the first one filled it. The texture
    // is drawn one texel to a pixel from the top left, so pixel and texel coordinates agree.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t want = 0xFF000000u | uint32_t(x * 0x40) << 16 | uint32_t(y * 0x40) << 8 | 0x11;
            if (y == 2 && x == 1) want = 0xFFFF00FF;
            if (y == 2 && x == 2) want = 0xFF00FFFF;
            EXPECT_TRUE(Near(f.At(x, y), want, 1)) << x << "," << y << " " << Hex(f.At(x, y));
        }
}

// Sizes are rounded up to a power of two: 5 becomes 8 and 3 becomes 4. Callers must therefore work
// out texture coordinates from the real size and not from the one they asked for.
TEST_F(GraphicsTest, TextureSizesAndLockRules) {
    Start();
    const TextureHandle made = engine->Texture_Create(5, 3);
    EXPECT_EQ(engine->Texture_GetWidth(made, false), 8);
    EXPECT_EQ(engine->Texture_GetHeight(made, false), 4);
    EXPECT_EQ(engine->Texture_GetWidth(made, true), 0) << "not in the texture list";
    EXPECT_EQ(engine->Texture_GetWidth(0, false), 0);
    // Column 6 plus width 4 reaches 10, past the real width of 8. The lock is refused with null
    // and an error message and is not cut to fit, so callers have to check the pointer.
    EXPECT_EQ(engine->Texture_Lock(made, true, 6, 0, 4, 4), nullptr) << "rectangle outside the texture";
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't lock texture");
    engine->Texture_Free(made);
    EXPECT_EQ(engine->Texture_GetWidth(made, false), 0) << "freed";
}

// A target has two uses here: a scene draws into it, then a second scene on the screen samples its
// texture. The first scene must end before the second begins, as scenes do not nest. The requested
// 30 × 20 grows to 32 × 32, and the depth surface has to grow with it.
TEST_F(GraphicsTest, RenderTargetIsDrawnAndUsedAsTexture) {
    Start();
    const TargetHandle target = engine->Target_Create(30, 20, true);
    ASSERT_NE(target, nullptr) << engine->System_GetErrorMessage();
    EXPECT_EQ(target->width, 32);
    EXPECT_EQ(target->height, 32);
    ASSERT_NE(target->depth, nullptr);
    EXPECT_EQ(target->depth->Width(), 32) << "the depth surface matches the texture";
    EXPECT_EQ(target->depth->Height(), 32);

    ASSERT_TRUE(engine->Gfx_BeginScene(target)) << engine->System_GetErrorMessage();
    engine->Gfx_Clear(0xFFFF0000);
    Draw(Quad(0, 0, 8, 4, 0xFF00FF00, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    // The quad has the size of the target, so pixels map one to one. Green lies in rows 0 to 3; if
    // the target came out upside down, it would appear in rows 28 to 31 and the probes at (1, 1)
    // and (6, 2) would read red.
    Draw(Quad(0, 0, 32, 32, 0xFFFFFFFF, engine->Target_GetTexture(target), Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(1, 1), 0xFF00FF00, 2)) << "top left drawn green: " << Hex(f.At(1, 1));
    EXPECT_TRUE(Near(f.At(6, 2), 0xFF00FF00, 2)) << Hex(f.At(6, 2));
    EXPECT_TRUE(Near(f.At(1, 6), 0xFFFF0000, 2)) << "below it the clear colour: " << Hex(f.At(1, 6));
    EXPECT_TRUE(Near(f.At(20, 20), 0xFFFF0000, 2)) << Hex(f.At(20, 20));
    EXPECT_TRUE(Near(f.At(40, 40), kBackground, 0)) << Hex(f.At(40, 40));

    engine->Target_Free(target);
    EXPECT_EQ(engine->Target_GetTexture(nullptr), 0u);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr)) << "the screen again after the current target was freed";
    engine->Gfx_EndScene();
}

// A clip rectangle is cut to the 64 × 64 screen and does not slide when its origin is negative: x
// −5 with width 15 ends at 10, so 10 columns remain. At the far side 50 + 40 = 90 is cut to 64.
TEST_F(GraphicsTest, ClippingLimitsDrawingAndClearing) {
    Start();
    struct Case {
        const char* name;
        int x, y, w, h;
        int left, top, right, bottom;  // the drawn rectangle, right and bottom exclusive
    } cases[] = {
        {"inside", 10, 12, 20, 8, 10, 12, 30, 20},
        {"negative origin", -5, -3, 15, 10, 0, 0, 10, 7},
        {"cut at the edges", 50, 60, 40, 40, 50, 60, 64, 64},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        // Clipping applies to clears too, so the whole target is restored before the background is
        // laid down.
        engine->Gfx_SetClipping(0, 0, 0, 0);
        engine->Gfx_Clear(kBackground);
        engine->Gfx_SetClipping(c.x, c.y, c.w, c.h);
        // This clear shows up in the check only if it leaks: inside the rectangle the yellow quad
        // covers it, while outside any blue or yellow pixel differs from the background and fails.
        engine->Gfx_Clear(0xFF0000FF);
        Draw(Quad(0, 0, 64, 64, 0xFFFFFF00, 0, Blend_AlphaBlend));
        engine->Gfx_SetClipping();
        engine->Gfx_EndScene();
        const Frame f = Grab();
        for (int y = 0; y < 64; y += 1)
            for (int x = 0; x < 64; x += 1) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                if (!Near(f.At(x, y), inside ? 0xFFFFFF00 : kBackground, 0)) {
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << Hex(f.At(x, y));
                    // Pushing both counters to the limit ends the two loops at the first wrong
                    // pixel, so one fault gives one message per case instead of thousands.
                    x = y = 64;
                }
            }
    }
    // Width 0 restores the whole target whatever the other arguments are.
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_SetClipping(5, 5, 10, 10);
    engine->Gfx_SetClipping(20, 20, 0, 7);
    engine->Gfx_Clear(0xFF00FF00);
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(0, 0), 0xFF00FF00, 0));
    EXPECT_TRUE(Near(f.At(63, 63), 0xFF00FF00, 0));
}

// The first two arguments are the centre of turning and scaling, the next two the shift, then the
// angle in radians and the two scales. Each call replaces the previous transform and does not add
// to it, and the four quads share one scene, so vertices already handed over must keep the
// transform they were drawn under.
TEST_F(GraphicsTest, ViewTransformMovesRotatesAndResets) {
    Start();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    engine->Gfx_SetTransform(0, 0, 10, 5, 0, 1, 1);
    Draw(Quad(0, 0, 4, 4, 0xFFFF0000, 0, Blend_AlphaBlend));
    // A quarter turn about (40, 40): a quad right of the centre ends above it.
    engine->Gfx_SetTransform(40, 40, 0, 0, float(M_PI / 2), 1, 1);
    // Relative to the centre the quad spans 4 to 12 to the right and −1 to 1 vertically. After the
    // turn it spans 4 to 12 upwards, which is rows 28 to 35 around column 40. That puts (40, 30)
    // inside it and leaves (48, 40), part of its old place, empty.
    Draw(Quad(44, 39, 8, 2, 0xFF00FF00, 0, Blend_AlphaBlend));
    // Doubling about (0, 48).
    engine->Gfx_SetTransform(0, 48, 0, 0, 0, 2, 2);
    // The corner at (0, 48) is the centre and stays put while the size doubles from 4 to 8. Pixel
    // (7, 55) is the last one covered, so it would be missed by any smaller scale.
    Draw(Quad(0, 48, 4, 4, 0xFF0000FF, 0, Blend_AlphaBlend));
    engine->Gfx_SetTransform();
    Draw(Quad(60, 60, 4, 4, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(11, 6), 0xFFFF0000, 1)) << "moved by (10, 5)";
    EXPECT_TRUE(Near(f.At(1, 1), kBackground, 0)) << "not at its own place";
    EXPECT_TRUE(Near(f.At(40, 30), 0xFF00FF00, 1)) << "turned: " << Hex(f.At(40, 30));
    EXPECT_TRUE(Near(f.At(48, 40), kBackground, 0)) << "not at its own place";
    EXPECT_TRUE(Near(f.At(7, 55), 0xFF0000FF, 1)) << "scaled to 8 × 8";
    EXPECT_TRUE(Near(f.At(61, 61), 0xFFFFFFFF, 1)) << "identity again";
}

// The vertex alpha chooses between the textures and does not fade the quad: at alpha 0 the left
// edge must be pure red, not background, even with alpha blending on.
TEST_F(GraphicsTest, DualTextureQuadBlendsBySecondByVertexAlpha) {
    Start();
    const TextureHandle red = Solid(0xFFFF0000), blue = Solid(0xFF0000FF);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    GfxDualQuad q{};
    const float xs[4] = {0, 32, 32, 0}, ys[4] = {0, 0, 8, 8};
    // Alpha runs from 0 at the left edge to 0xFF at the right over 32 pixels. Pixel centres lie
    // half a step in, so column 0 has about 4 of 255 and column 16 about 131. The tolerance of 12
    // covers these offsets.
    const uint32_t alphas[4] = {0x00, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 4; ++i)
        q.v[i] = GfxDualVertex{xs[i], ys[i], 0.5f, alphas[i] << 24 | 0xFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f};
    q.tex1 = red;
    q.tex2 = blue;
    q.blend = Blend_AlphaBlend;
    engine->Gfx_RenderDualTextureQuad(&q);
    // The batch goes on as before with the record's blend bits.
    Draw(Quad(0, 16, 8, 8, 0xFF00FF00, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(0, 4), 0xFFFF0000, 12)) << "first texture at alpha 0: " << Hex(f.At(0, 4));
    EXPECT_TRUE(Near(f.At(31, 4), 0xFF0000FF, 12)) << "second texture at alpha 1: " << Hex(f.At(31, 4));
    EXPECT_TRUE(Near(f.At(16, 4), 0xFF800080, 12)) << "halfway: " << Hex(f.At(16, 4));
    EXPECT_TRUE(Near(f.At(4, 20), 0xFF00FF00, 1)) << "batch after it: " << Hex(f.At(4, 20));
}

// The line runs along y = 10.5, on the border of what the rasteriser may give to row 10 or row 11,
// so either row is accepted.
TEST_F(GraphicsTest, LinesAndTriplesDraw) {
    Start();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    engine->Gfx_RenderLine(0, 10.5f, 30, 10.5f, 0xFFFF0000, 0.5f);
    GfxTriple t{};
    t.v[0] = GfxVertex{0, 20, 0.5f, 0xFF00FF00, 0, 0};
    t.v[1] = GfxVertex{20, 20, 0.5f, 0xFF00FF00, 0, 0};
    t.v[2] = GfxVertex{0, 40, 0.5f, 0xFF00FF00, 0, 0};
    t.tex = 0;
    t.blend = Blend_AlphaBlend;
    engine->Gfx_RenderTriple(&t);
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(15, 10), 0xFFFF0000, 1) || Near(f.At(15, 11), 0xFFFF0000, 1)) << Hex(f.At(15, 10));
    EXPECT_TRUE(Near(f.At(3, 23), 0xFF00FF00, 1)) << Hex(f.At(3, 23));
    // The slanted side of the triangle is x + y = 40. The probe at (3, 23) sums to 26 and lies
    // inside; (18, 38) sums to 56 and lies outside, though still within the bounding box, so a
    // full rectangle drawn by mistake would be caught.
    EXPECT_TRUE(Near(f.At(18, 38), kBackground, 0)) << Hex(f.At(18, 38));
}

// ---------------------------------------------------------------- batching

TEST_F(GraphicsTest, BatchFlushRules) {
    // A batch holds 1000 quads and goes to the device when it is full or when texture, blend bits
    // or primitive type change. So 2500 quads make batches of 1000, 1000 and 500, and ten quads
    // with alternating textures share nothing.
    Start();
    const TextureHandle a = Solid(0xFFFF0000), b = Solid(0xFF00FF00);
    struct Case {
        const char* name;
        int quads;
        bool alternate;
        int drawCalls;
    } cases[] = {
        {"1000 quads share one draw", 1000, false, 1},
        {"the 1001st quad flushes", 1001, false, 2},
        {"2500 quads", 2500, false, 3},
        {"alternating textures flush every quad", 10, true, 10},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        Device()->ResetStats();
        for (int i = 0; i < c.quads; ++i)
            Draw(Quad(float(i % 60), 0, 2, 2, 0xFFFFFFFF, c.alternate && (i & 1) ? b : a, Blend_AlphaBlend));
        engine->Gfx_EndScene();
        // The counts are read after the scene has ended because the last, partly filled batch may
        // wait until then. Each quad counts as two triangles, so 1000 quads report 2000 primitives
        // however they were split.
        EXPECT_EQ(Device()->GetStats().drawCalls, c.drawCalls) << c.name;
        EXPECT_EQ(Device()->GetStats().primitives, c.quads * 2) << c.name;
    }
    // A blend change and a type change flush too.
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    Device()->ResetStats();
    Draw(Quad(0, 0, 2, 2, 0xFFFFFFFF, a, Blend_AlphaBlend));
    Draw(Quad(0, 0, 2, 2, 0xFFFFFFFF, a, Blend_AlphaBlend | Blend_ColorAdd));
    engine->Gfx_RenderLine(0, 0, 5, 5);
    engine->Gfx_RenderLine(0, 0, 5, 6);
    engine->Gfx_EndScene();
    // The first quad, the quad with the other blend bits and the pair of lines make three draws;
    // the two lines have the same state and share one.
    EXPECT_EQ(Device()->GetStats().drawCalls, 3);
}

// Calls made without an open scene must be harmless: quads and lines vanish, and a batch request
// returns null and overwrites the −1 with 0, so a caller that trusts the count writes no vertices.
TEST_F(GraphicsTest, DrawingOutsideASceneIsDropped) {
    Start();
    Device()->ResetStats();
    Draw(Quad(0, 0, 8, 8, 0xFFFFFFFF, 0, Blend_AlphaBlend));
    engine->Gfx_RenderLine(0, 0, 4, 4);
    int max = -1;
    EXPECT_EQ(engine->Gfx_StartBatch(Prim_Quads, 0, Blend_AlphaBlend, &max), nullptr);
    EXPECT_EQ(max, 0);
    engine->Gfx_EndScene();
    EXPECT_EQ(Device()->GetStats().drawCalls, 0);

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    // The refused second begin leaves the first scene open, so a single end closes it.
    EXPECT_FALSE(engine->Gfx_BeginScene(nullptr));
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Gfx_BeginScene: Scene is already being rendered");
    engine->Gfx_EndScene();
    EXPECT_EQ(Device()->GetStats().drawCalls, 0) << "an empty scene draws nothing";
}

// The limits follow from one array of 4000 vertices shared by the primitive types: 4000 / 2 = 2000
// lines, 4000 / 3 = 1333 triples with one vertex left over, and 4000 / 4 = 1000 quads.
TEST_F(GraphicsTest, StartBatchHandsOutTheVertexArray) {
    Start();
    struct Case {
        int type, max;
    } cases[] = {{Prim_Lines, 2000}, {Prim_Triples, 1333}, {Prim_Quads, 1000}};
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBackground);
        int max = 0;
        GfxVertex* v = engine->Gfx_StartBatch(c.type, 0, Blend_AlphaBlend, &max);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(max, c.max) << c.type;
        if (c.type == Prim_Quads) {
            const GfxQuad q = Quad(2, 2, 4, 4, 0xFFFF00FF, 0, Blend_AlphaBlend);
            std::memcpy(v, q.v, sizeof q.v);
            // The argument counts primitives, not vertices: the four vertices copied above make
            // one quad. The other types finish with 0, which closes the batch without drawing from
            // the unfilled array.
            engine->Gfx_FinishBatch(1);
        } else {
            engine->Gfx_FinishBatch(0);
        }
        engine->Gfx_EndScene();
        if (c.type == Prim_Quads) {
            EXPECT_TRUE(Near(Grab().At(3, 3), 0xFFFF00FF, 0));
        }
    }
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    int max = 5;
    EXPECT_EQ(engine->Gfx_StartBatch(7, 0, Blend_AlphaBlend, &max), nullptr) << "no such primitive type";
    engine->Gfx_EndScene();
}

TEST_F(GraphicsTest, SnapshotWritesTheBackBufferAsBmp) {
    Start();
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBackground);
    Draw(Quad(0, 0, 8, 8, 0xFFC08040, 0, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const std::string path = ::testing::TempDir() + "kiln_snapshot_test.bmp";
    // A file left by an earlier run would let the test pass even if the snapshot wrote nothing.
    std::remove(path.c_str());
    engine->System_Snapshot(path.c_str());
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function and not a vector.
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bmp.size(), 54u + 64u * 64u * 3u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[18], 64);
    EXPECT_EQ(bmp[22], 64);
    // Rows run from the bottom: the top-left pixel is the first of the last row.
    const size_t topLeft = 54 + size_t(63) * 64 * 3;
    EXPECT_EQ(bmp[topLeft], 0x40);
    EXPECT_EQ(bmp[topLeft + 1], 0x80);
    EXPECT_EQ(bmp[topLeft + 2], 0xC0);
    EXPECT_EQ(bmp[54], 0x30) << "bottom-left is the background";
    std::remove(path.c_str());
}

TEST_F(GraphicsTest, FilterAndFrameRateStatesReachTheDevice) {
    Start();
    using platform::gfx::StageState;
    engine->System_SetStateBool(State_TextureFilter, false);
    const uint32_t expected = Device()->GetCaps().maxAnisotropy > 1 ? platform::gfx::Filter_Anisotropic
                                                                      : platform::gfx::Filter_Linear;
    EXPECT_EQ(Device()->GetTextureStageState(0, StageState::MinFilter), expected);
    engine->System_SetStateBool(State_TextureFilter, true);
    EXPECT_EQ(Device()->GetTextureStageState(0, StageState::MagFilter), platform::gfx::Filter_Linear);

    EXPECT_FALSE(Device()->Params().vsync);
    engine->System_SetStateInt(State_Fps, -1);
    // A negative frame rate asks for vertical sync. The change resets the device's presentation,
    // so the scene below checks that clearing and reading back still work on the reset device.
    EXPECT_TRUE(Device()->Params().vsync) << "the sign change resets the presentation";
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr)) << "drawing goes on after the reset";
    engine->Gfx_Clear(0xFF00FF00);
    engine->Gfx_EndScene();
    EXPECT_TRUE(Near(Grab().At(5, 5), 0xFF00FF00, 0));
}

}  // namespace

namespace {

// The back buffer drawn straight into the window and the one copied into it show
// the same pixels.
TEST_F(GraphicsTest, BothBackBufferPathsDrawAlike) {
    // The switch is set before the engine starts so that the device comes up on the path under
    // test, which DrawsIntoWindow confirms. Probes lie at the corners of the clipped clear and of
    // the quad and just outside them. The shapes are not centred vertically, so a path that turned
    // the image upside down would fail.
    for (bool copied : {false, true}) {
        platform::gfx::testing::SetBackBufferCopied(copied);
        Start();
        EXPECT_EQ(Device()->DrawsIntoWindow(), !copied);
        ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBackground);
        engine->Gfx_SetClipping(10, 12, 20, 8);
        engine->Gfx_Clear(0xFF0000FF);
        engine->Gfx_SetClipping();
        Draw(Quad(40, 40, 8, 6, 0xFFFFFF00, 0, Blend_AlphaBlend));
        engine->Gfx_EndScene();
        const Frame f = Grab();
        struct Probe {
            int x, y;
            uint32_t color;
        } probes[] = {{10, 12, 0xFF0000FF}, {29, 19, 0xFF0000FF}, {9, 12, kBackground}, {10, 20, kBackground},
                      {40, 40, 0xFFFFFF00}, {47, 45, 0xFFFFFF00}, {48, 45, kBackground}, {47, 46, kBackground}};
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(f.At(p.x, p.y), p.color, 0))
                << (copied ? "copied" : "direct") << " at " << p.x << "," << p.y << ": " << Hex(f.At(p.x, p.y));
        engine->System_Shutdown();
        engine->Release();
        // Each round uses up its engine. Clearing the pointer keeps the released one from being
        // used again.
        engine = nullptr;
    }
    // The switch is not part of the engine and outlasts it, so it is put back for the tests that
    // run later in the same process.
    platform::gfx::testing::SetBackBufferCopied(false);
}

}  // namespace

namespace {

// The splash fades in and out over 1.25 s of a nested main loop, then the engine
// is as before: no texture left, the game's callbacks back.
TEST_F(GraphicsTest, SplashFadesAndLeavesNothingBehind) {
    // The engine is created by hand here because the splash state has to be set before
    // System_Initiate, which plays the splash before it returns. The driver supplies the elapsed
    // milliseconds that the duration is measured with.
    testsupport::LoopDriver driver;
    engine = KilnCreate(KILN_VERSION);
    engine->System_SetStateBool(State_Windowed, true);
    engine->System_SetStateBool(State_ShowSplash, true);
    engine->System_SetStateBool(State_UseSound, false);
    engine->System_SetStateInt(State_ScreenWidth, 256);
    engine->System_SetStateInt(State_ScreenHeight, 256);
    static int frames = 0;
    // The callback captures nothing, so its count lives in a static. It is zeroed here because a
    // static keeps its value when the test is repeated in one process.
    frames = 0;
    // Returning true ends the main loop, so the System_Start below runs exactly one frame. A count
    // of 1 there shows that the callback survived the splash, whose own loop had to run without
    // it.
    engine->System_SetStateFunc(State_FrameFunc, [] {
        ++frames;
        return true;
    });
    const uint32_t start = driver.Elapsed();
    ASSERT_TRUE(engine->System_Initiate()) << engine->System_GetErrorMessage();
    impl = Kiln_Impl::Instance();
    EXPECT_GE(driver.Elapsed() - start, 1250u) << "1.25 s of frames after the 200 ms wait, the wait counted as the first delta";
    EXPECT_GT(Device()->GetStats().drawCalls, 10) << "the splash was drawn frame by frame";
    EXPECT_EQ(frames, 0) << "the game's frame function waits for the splash";
    // The splash must give back its texture and clear the handle; an entry left in the list would
    // remain for as long as the game runs.
    EXPECT_EQ(impl->splashTexture, 0u);
    EXPECT_TRUE(impl->textureList.empty());
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(frames, 1) << "its frame function is back";
}

}  // namespace
