// Texture_Load from memory: every image format, the image size against the
// surface size, the format order and the lock rules.
#include <thread>

#include "tests/engine/graphics_fixture.h"
#include "tests/platform/image_fixtures.h"

namespace {

using gfxtest::Frame;
using gfxtest::GraphicsTest;
using gfxtest::Hex;
using gfxtest::Near;
using gfxtest::Quad;

// Passes the image as a pointer and a byte count. The cast is needed because the same parameter
// also takes a resource name, as the last call in UnloadableImagesGiveNoTexture does with size 0.
TextureHandle Load(Kiln* engine, const imagefix::Bytes& data, bool mipmap = false) {
    return engine->Texture_Load(reinterpret_cast<const char*>(data.data()), uint32_t(data.size()), mipmap);
}

// Each side is rounded up to a power of two on its own: 3 x 5 becomes 4 x 8, while 5 x 2 becomes 8
// x 2 because 2 already is one.
TEST_F(GraphicsTest, LoadedImagesSitAtTheTopLeftOfRoundedTextures) {
    Start();
    struct Case {
        const char* name;
        imagefix::Bytes data;
        int w, h, texW, texH;
        bool alpha;
    } cases[] = {
        {"PNG", imagefix::Png(3, 5, true), 3, 5, 4, 8, true},
        {"BMP", imagefix::Bmp(5, 2, 24), 5, 2, 8, 2, false},
        {"TGA", imagefix::Tga(3, 3, false), 3, 3, 4, 4, true},
        {"DDS", imagefix::DdsArgb(6, 3), 6, 3, 8, 4, true},
    };
    for (const Case& c : cases) {
        const TextureHandle t = Load(engine, c.data);
        ASSERT_NE(t, 0u) << c.name << ": " << engine->System_GetErrorMessage();
        // With true the getters give the size of the image, with false that of the surface holding
        // it.
        EXPECT_EQ(engine->Texture_GetWidth(t, true), c.w) << c.name;
        EXPECT_EQ(engine->Texture_GetHeight(t, true), c.h) << c.name;
        EXPECT_EQ(engine->Texture_GetWidth(t, false), c.texW) << c.name;
        EXPECT_EQ(engine->Texture_GetHeight(t, false), c.texH) << c.name;
        // Four zeros lock the whole surface, padding included, and true asks for reading only.
        const uint32_t* p = engine->Texture_Lock(t, true, 0, 0, 0, 0);
        ASSERT_NE(p, nullptr) << c.name;
        for (int y = 0; y < c.texH; ++y)
            for (int x = 0; x < c.texW; ++x) {
                // Texels beyond the image must be fully zero. In the 3 x 5 PNG, x = 3 is padding
                // in every row.
                const uint32_t want = x < c.w && y < c.h ? imagefix::Pattern(x, y, c.alpha) : 0u;
                // Rows are texW texels apart, not w, so an index built from the image width would
                // drift from the second row on.
                EXPECT_EQ(p[y * c.texW + x], want) << c.name << " at " << x << "," << y;
            }
        engine->Texture_Unlock(t);
        engine->Texture_Free(t);
        EXPECT_EQ(engine->Texture_GetWidth(t, true), 0) << c.name << ": freed textures leave the list";
    }
}

TEST_F(GraphicsTest, LoadedJpegDrawsItsColour) {
    Start();
    // The 5 x 3 image lies in an 8 x 4 surface, so the quad's texture coordinates end at 5/8 and
    // 3/4. JPEG is lossy, hence the tolerance of 4 on the colour checks.
    const TextureHandle t = Load(engine, imagefix::Jpeg(5, 3, 0x20, 0xA0, 0x60));
    ASSERT_NE(t, 0u);
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    // The image part of the texture, 1:1.
    Draw(Quad(0, 0, 5, 3, 0xFFFFFFFF, t, Blend_AlphaBlend, 0, 0, 5.0f / 8, 3.0f / 4));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(2, 1), 0xFF20A060, 4)) << Hex(f.At(2, 1));
    EXPECT_TRUE(Near(f.At(4, 2), 0xFF20A060, 4)) << Hex(f.At(4, 2));
    // Column 6 lies right of the five-pixel quad, so it must still hold the exact clear colour.
    EXPECT_TRUE(Near(f.At(6, 1), 0xFF000000, 0));
}

TEST_F(GraphicsTest, DdsKeepsItsOwnFormatWhereATextureCanHaveIt) {
    Start();
    struct Case {
        const char* name;
        imagefix::Bytes data;
        platform::gfx::Format format;
        // Of the formats listed, only the A8R8G8B8 textures can be locked.
        bool lockable;
    } cases[] = {
        {"16-bit", imagefix::Dds565(), platform::gfx::Format::R5G6B5, false},
        {"DXT1", imagefix::DdsDxt1(), platform::gfx::Format::DXT1, false},
        {"24-bit falls back to ARGB", imagefix::Dds888(), platform::gfx::Format::A8R8G8B8, true},
        {"other images are ARGB", imagefix::Png(2, 2, false), platform::gfx::Format::A8R8G8B8, true},
    };
    for (const Case& c : cases) {
        const TextureHandle t = Load(engine, c.data);
        ASSERT_NE(t, 0u) << c.name;
        EXPECT_EQ(Device()->TextureFromHandle(t)->GetFormat(), c.format) << c.name;
        // Plants a known error text; a refused lock that posted its own message would replace it.
        impl->_PostError("marker");
        uint32_t* p = engine->Texture_Lock(t, true, 0, 0, 0, 0);
        EXPECT_EQ(p != nullptr, c.lockable) << c.name;
        if (p) engine->Texture_Unlock(t);
        else EXPECT_STREQ(engine->System_GetErrorMessage(), "marker") << c.name << ": no error text";
    }
    // The 16-bit texture still draws.
    const TextureHandle t565 = Load(engine, imagefix::Dds565());
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    Draw(Quad(0, 0, 2, 2, 0xFFFFFFFF, t565, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    // Full five- and six-bit channels widen to about 255, so red and white come back within 1.
    EXPECT_TRUE(Near(f.At(0, 0), 0xFFFF0000, 1)) << Hex(f.At(0, 0));
    EXPECT_TRUE(Near(f.At(1, 1), 0xFFFFFFFF, 1)) << Hex(f.At(1, 1));
}

TEST_F(GraphicsTest, MipmapFlagMakesAFullChain) {
    Start();
    const TextureHandle plain = Load(engine, imagefix::Png(3, 5, true));
    const TextureHandle mipped = Load(engine, imagefix::Png(3, 5, true), true);
    EXPECT_EQ(Device()->TextureFromHandle(plain)->Levels(), 1);
    // The levels are 4 x 8, 2 x 4, 1 x 2 and 1 x 1; the count follows the rounded surface, not the
    // 3 x 5 image.
    EXPECT_EQ(Device()->TextureFromHandle(mipped)->Levels(), 4) << "4 × 8 down to 1 × 1";
}

TEST_F(GraphicsTest, UnloadableImagesGiveNoTexture) {
    Start();
    const imagefix::Bytes garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const imagefix::Bytes bmp = imagefix::Bmp(4, 4, 24);
    // Keeps a believable start but too few pixels: after the usual 54 bytes of BMP headers 6 bytes
    // remain, where four rows of 12 need 48.
    const imagefix::Bytes cut(bmp.begin(), bmp.begin() + 60);
    for (const imagefix::Bytes* data : {&garbage, &cut}) {
        // Clears the text on each pass, so the second image cannot succeed on the message left by
        // the first.
        impl->_PostError("");
        EXPECT_EQ(Load(engine, *data), 0u);
        EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't create texture");
    }
    // Null data fails even with a nonzero size.
    EXPECT_EQ(engine->Texture_Load(nullptr, 10, false), 0u);
    EXPECT_EQ(engine->Texture_Load("graph\\no such picture.png", 0, false), 0u) << "no such resource";
}

}  // namespace

namespace {

// The video renderer copies frames into a picture's texture from its own thread:
// it sees the picture's pixels, and what it writes is drawn by the next frame.
TEST_F(GraphicsTest, TextureLockedOnAnotherThreadKeepsThePictureAndIsDrawn) {
    Start();
    const TextureHandle t = Load(engine, imagefix::Png(4, 2, false));
    ASSERT_NE(t, 0u);
    // Needs no lock or atomic, since the main thread reads it only after join().
    uint32_t seen = 0;
    std::thread video([&] {
        // False asks for write access; the picture must still be readable through such a lock, not
        // handed over blank.
        uint32_t* p = engine->Texture_Lock(t, false, 0, 0, 0, 0);
        ASSERT_NE(p, nullptr);
        // Texel (1, 0), which the writes below leave alone.
        seen = p[1];
        p[0] = 0xFF00FF00;  // the frame covers the first column only
        // Both sides of 4 x 2 are powers of two, so a row is 4 texels and index 4 is (0, 1).
        p[4] = 0xFF00FF00;
        engine->Texture_Unlock(t);
    });
    // Must come before the scene, so that the texture is written and unlocked before it is drawn.
    video.join();
    EXPECT_EQ(seen, imagefix::Pattern(1, 0, false));
    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(0xFF000000);
    Draw(Quad(0, 0, 4, 2, 0xFFFFFFFF, t, Blend_AlphaBlend));
    engine->Gfx_EndScene();
    const Frame f = Grab();
    EXPECT_TRUE(Near(f.At(0, 0), 0xFF00FF00, 0)) << Hex(f.At(0, 0));
    EXPECT_TRUE(Near(f.At(0, 1), 0xFF00FF00, 0)) << Hex(f.At(0, 1));
    // Texel (2, 1) is index 6, which the thread never wrote, so it must match the loaded image
    // exactly.
    EXPECT_TRUE(Near(f.At(2, 1), imagefix::Pattern(2, 1, false), 0)) << "the rest of the picture stays";
}

}  // namespace
