/*
 * Checks the image class by drawing small shapes and reading single pixels back, and by sending
 * pictures through the file writers. Colours are 32-bit numbers with alpha in the top byte, so a
 * shift by 24 gives a pixel's coverage when the image began fully clear.
 */
#include "tools/content/image.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

using content::Image;

TEST(ContentImage, ShapesCoverTheirInsideAndSoftenOnlyTheirEdge) {
    Image img(40, 40, 0);
    img.FillCircle(20, 20, 10, 0xFFFF0000);
    struct Case {
        int x, y;
        const char* where;
        int minAlpha, maxAlpha;
    };
    // With radius 10 around (20, 20), the point (13, 20) is 7 away and full, (32, 20) is 12 away
    // and clear, and (27, 13) is about 9.9 away, so the rim crosses its pixel.
    const Case cases[] = {
        {20, 20, "centre", 255, 255}, {13, 20, "inside near the left edge", 255, 255},
        {27, 13, "on the edge at a slant", 1, 254}, {32, 20, "outside", 0, 0}, {0, 0, "corner", 0, 0},
    };
    for (const Case& c : cases) {
        const int alpha = int(img.At(c.x, c.y) >> 24);
        EXPECT_GE(alpha, c.minAlpha) << c.where;
        EXPECT_LE(alpha, c.maxAlpha) << c.where;
    }
    EXPECT_EQ(img.At(20, 20), 0xFFFF0000u);
}

// A rounded rectangle leaves its corners out and fills its straight edges fully.
TEST(ContentImage, RoundedRectanglesCutOnlyTheirCorners) {
    Image img(60, 40, 0);
    img.FillRoundRect(0, 0, 60, 40, 18, 0xFFF4EBD0);
    struct Case {
        int x, y;
        const char* where;
        bool opaque;
    };
    // The corner's curve is centred on (18, 18). The outer corner of pixel (5, 5) is 13 * 1.414,
    // about 18.4, from it, beyond the radius of 18, so that pixel is not fully covered.
    const Case cases[] = {{0, 0, "top-left corner", false}, {59, 39, "bottom-right corner", false},
                          {30, 0, "middle of the top edge", true}, {0, 20, "middle of the left edge", true},
                          {5, 5, "inside the corner's curve", false}, {12, 12, "past the curve", true}};
    for (const Case& c : cases)
        EXPECT_EQ((img.At(c.x, c.y) >> 24) == 0xFF, c.opaque) << c.where;
}

TEST(ContentImage, BlendingOverTransparencyKeepsTheColourAndAddsAlpha) {
    Image img(2, 1, 0);
    img.Blend(0, 0, 0xFF336699, 0.5);
    // Half of 255 is 127.5, rounded up to 0x80.
    EXPECT_EQ(img.At(0, 0), 0x80336699u) << "half coverage over nothing: the colour at half alpha";
    img.Blend(0, 0, 0xFF336699, 1.0);
    EXPECT_EQ(img.At(0, 0), 0xFF336699u);
    img.Blend(5, 5, 0xFFFFFFFF, 1.0);  // outside: ignored
    EXPECT_EQ(img.At(1, 0), 0u);
}

TEST(ContentImage, PngKeepsEveryPixelExactly) {
    Image img(17, 9, 0);
    // The largest values are 240, 224 and 128, so no term spills into the next byte. Column 0 has
    // alpha 0 but keeps colour in its lower rows, which catches a writer that drops the colour of
    // clear pixels.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) img.Set(x, y, uint32_t(x * 15) << 24 | uint32_t(y * 28) << 16 | uint32_t(x * y));
    testsupport::ScratchFolder folder;
    const std::string path = (folder / "pixels.png").string();
    std::string error;
    ASSERT_TRUE(content::WritePng(img, path, &error)) << error;
    Image back;
    ASSERT_TRUE(content::ReadPng(path, &back, &error)) << error;
    EXPECT_EQ(back.Width(), 17);
    EXPECT_EQ(back.Height(), 9);
    EXPECT_EQ(back.Pixels(), img.Pixels());
}

TEST(ContentImage, WritersReportAPathTheyCannotWrite) {
    std::string error;
    EXPECT_FALSE(content::WritePng(Image(2, 2), "/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("x.png"), std::string::npos);
    EXPECT_FALSE(content::WriteJpeg(Image(2, 2), "/nonexistent-folder/x.jpg", &error));
}

}  // namespace
