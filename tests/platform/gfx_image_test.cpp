// Image decoding from memory: every format, orientation and byte order, and broken
// files that must be refused without harm.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/gfx/image.h"
#include "tests/platform/image_fixtures.h"

namespace {

using platform::gfx::DecodeImage;
using platform::gfx::Format;
using platform::gfx::Image;

// Eight digits and the closing zero need 9 of the 16 characters.
std::string Hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// Compares the four 8-bit channels one by one, alpha included. The values become int first, so
// that a negative difference is not wrapped: with a tolerance of 3, 0xC0 and 0xC3 are near and
// 0xC0 and 0xC4 are not.
bool NearArgb(uint32_t a, uint32_t b, int tol) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    return true;
}

TEST(DecodeImage, PatternFormatsDecodeExactly) {
    struct Case {
        const char* name;
        imagefix::Bytes data;
        int w, h;
        bool alpha;
        Format format;
    } cases[] = {
        {"PNG with alpha", imagefix::Png(3, 5, true), 3, 5, true, Format::A8R8G8B8},
        {"PNG without alpha", imagefix::Png(4, 2, false), 4, 2, false, Format::X8R8G8B8},
        {"BMP 24-bit, padded rows", imagefix::Bmp(3, 2, 24), 3, 2, false, Format::R8G8B8},
        {"BMP 32-bit top-down", imagefix::Bmp(2, 3, 32, true), 2, 3, false, Format::X8R8G8B8},
        {"TGA 32-bit from the bottom", imagefix::Tga(3, 2, false), 3, 2, true, Format::A8R8G8B8},
        {"DDS A8R8G8B8", imagefix::DdsArgb(2, 3), 2, 3, true, Format::A8R8G8B8},
    };
    for (const Case& c : cases) {
        Image img;
        // Stops the test on failure, as the pixel loops below index an array that would not have
        // been filled.
        ASSERT_TRUE(DecodeImage(c.data.data(), c.data.size(), &img)) << c.name;
        EXPECT_EQ(img.width, c.w) << c.name;
        EXPECT_EQ(img.height, c.h) << c.name;
        EXPECT_EQ(img.format, c.format) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Pixels lie row by row from the top without padding, whatever order the file
                // uses: in the 3 by 5 image, (2, 4) is at 4*3 + 2 = 14. The same pattern therefore
                // serves files stored bottom-up and top-down. The format tells what the file held,
                // while argb has 32 bits a pixel in every case.
                const uint32_t want = imagefix::Pattern(x, y, c.alpha), got = img.argb[size_t(y) * c.w + x];
                EXPECT_EQ(got, want) << c.name << " at " << x << "," << y << ": " << Hex(got);
            }
    }
}

TEST(DecodeImage, TgaRunLengthFromTheTop) {
    const imagefix::Bytes data = imagefix::Tga(5, 3, true);
    Image img;
    ASSERT_TRUE(DecodeImage(data.data(), data.size(), &img));
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    // Each row is one pixel of its own followed by four of a single colour, so x from 1 to 4 all
    // expect the pattern of column 1.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img.argb[size_t(y) * 5 + x], imagefix::Pattern(x == 0 ? 0 : 1, y, false)) << x << "," << y;
}

TEST(DecodeImage, JpegColourAndGray) {
    struct Case {
        const char* name;
        imagefix::Bytes data;
        uint32_t color;
    } cases[] = {
        {"colour", imagefix::Jpeg(8, 8, 0xC0, 0x40, 0x20), 0xFFC04020},
        {"gray", imagefix::Jpeg(9, 7, 0x80, 0, 0, true), 0xFF808080},
    };
    for (const Case& c : cases) {
        Image img;
        ASSERT_TRUE(DecodeImage(c.data.data(), c.data.size(), &img)) << c.name;
        EXPECT_EQ(img.format, Format::X8R8G8B8);
        // JPEG is lossy, so every pixel may be off by up to 3 in each channel. The 9 by 7 gray
        // image does not fill whole 8 by 8 blocks, which also tests the cropping at its edges.
        for (uint32_t p : img.argb) ASSERT_TRUE(NearArgb(p, c.color, 3)) << c.name << " " << Hex(p);
    }
}

TEST(DecodeImage, PaletteBmp) {
    const uint32_t palette[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    const imagefix::Bytes data = imagefix::BmpPalette(5, 3, palette);
    Image img;
    ASSERT_TRUE(DecodeImage(data.data(), data.size(), &img));
    ASSERT_EQ(img.width, 5);
    // The index runs diagonally: pixel (4, 2) uses entry 6 % 4 = 2, which is 0xFF778899. A shifted
    // row would show at once.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(img.argb[size_t(y) * 5 + x], palette[(x + y) % 4]) << x << "," << y;
}

TEST(DecodeImage, DdsOwnFormats) {
    struct Case {
        const char* name;
        imagefix::Bytes data;
        Format format;
        std::vector<uint32_t> pixels;  // row by row
    } cases[] = {
        {"R5G6B5", imagefix::Dds565(), Format::R5G6B5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
        {"R8G8B8", imagefix::Dds888(), Format::R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}},
        {"DXT1",
         imagefix::DdsDxt1(),
         Format::DXT1,
         {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF,
          0xFFAA0055, 0xFFAA0055, 0xFFAA0055, 0xFFAA0055, 0xFF5500AA, 0xFF5500AA, 0xFF5500AA, 0xFF5500AA}},
    };
    for (const Case& c : cases) {
        Image img;
        ASSERT_TRUE(DecodeImage(c.data.data(), c.data.size(), &img)) << c.name;
        EXPECT_EQ(img.format, c.format) << c.name;
        // Both arrays are indexed by the same counter below, so their lengths must agree first.
        ASSERT_EQ(img.argb.size(), c.pixels.size()) << c.name;
        // The tolerance of 1 leaves room for rounding in the blended DXT1 colours. Its third row
        // is two thirds red and one third blue: 255 * 2 / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_TRUE(NearArgb(img.argb[i], c.pixels[i], 1)) << c.name << " pixel " << i << ": " << Hex(img.argb[i]);
    }
}

TEST(DecodeImage, BrokenFilesAreRefused) {
    imagefix::Bytes hugeBmp = imagefix::Bmp(2, 2, 24);
    // Bytes 18 to 21 hold the width, lowest byte first. At 3 bytes a pixel one row would need over
    // 6 billion bytes, which does not fit in 32 bits, so the size must be checked before it is
    // multiplied or allocated.
    hugeBmp[18] = 0xFF, hugeBmp[19] = 0xFF, hugeBmp[20] = 0xFF, hugeBmp[21] = 0x7F;  // width 2^31 - 1
    imagefix::Bytes badDxt = imagefix::DdsDxt1();
    // Only the first letter of "DXT1" changes; the rest of the header and the data stay valid, so
    // the code alone must cause the refusal.
    badDxt[84] = 'X';  // unknown four-character code
    imagefix::Bytes tgaMapped = imagefix::Tga(2, 2, false);
    tgaMapped[1] = 1;  // colour-mapped TGA files are not used
    // TGA files have no signature at their start, so bytes that match no other format can still be
    // taken for a TGA header and must fail on its fields.
    const imagefix::Bytes garbage = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case {
        const char* name;
        imagefix::Bytes data;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {'D', 'D', 'S'}},
        {"DDS header cut", imagefix::Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0}},
        {"PNG signature alone", imagefix::Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"JPEG start marker alone", imagefix::Bytes{0xFF, 0xD8, 0xFF}},
        {"BMP of huge width", hugeBmp},
        {"DDS of unknown code", badDxt},
        {"TGA with colour map", tgaMapped},
        {"garbage", garbage},
    };
    for (const Case& c : cases) {
        Image img;
        EXPECT_FALSE(DecodeImage(c.data.data(), c.data.size(), &img)) << c.name;
    }
    // A null pointer with a length that is not zero, and no image to fill: the call must return
    // false without using either.
    EXPECT_FALSE(DecodeImage(nullptr, 100, nullptr));
}

// Every cut of a good file either is refused or gives a whole image; none reads
// outside the data (the sanitizer build watches).
TEST(DecodeImage, TruncatedFilesNeverReadPastTheEnd) {
    const imagefix::Bytes png = imagefix::Png(7, 5, true);
    // The largest size_t value. No cut can reach it, so any successful decode of such a format
    // fails the check.
    constexpr size_t kNever = ~size_t(0);
    struct Case {
        const char* name;
        imagefix::Bytes data;
        size_t decodesFrom;  // cuts this long or longer may decode
    } cases[] = {
        // A PNG cut in its 12-byte end chunk still has all its pixels; a cut JPEG
        // decodes with its missing end filled in.
        {"PNG", png, png.size() - 12},
        {"JPEG", imagefix::Jpeg(16, 16, 10, 200, 30), 0},
        {"BMP", imagefix::Bmp(5, 4, 24), kNever},
        {"TGA", imagefix::Tga(5, 4, false), kNever},
        {"TGA RLE", imagefix::Tga(5, 4, true), kNever},
        {"DDS", imagefix::DdsArgb(3, 3), kNever},
        {"DXT1", imagefix::DdsDxt1(), kNever},
    };
    for (const Case& c : cases) {
        // Starts with no bytes at all and ends one byte short of the whole file.
        for (size_t cut = 0; cut < c.data.size(); ++cut) {
            // A copy of exactly the cut length, so that reading past it is caught.
            std::vector<uint8_t> part(c.data.begin(), c.data.begin() + long(cut));
            Image img;
            // An empty cut is passed as a null pointer with length 0, which must be refused like
            // any other.
            const bool ok = DecodeImage(part.empty() ? nullptr : part.data(), part.size(), &img);
            if (ok) {
                // With 0 in decodesFrom, as for the JPEG, every cut may decode. The PNG may do so
                // only from the point where nothing but its end chunk is missing.
                EXPECT_GE(cut, c.decodesFrom) << c.name << " cut at " << cut << " of " << c.data.size();
                // A picture that is accepted must have all its pixels, even if some were filled
                // in.
                EXPECT_EQ(img.argb.size(), size_t(img.width) * size_t(img.height));
            }
        }
    }
}

TEST(WriteBmp, WritesBottomUpRowsThatDecodeBack) {
    // Six different colours, top row first, so that swapped rows, columns or channels would be
    // seen after the round trip.
    const uint32_t px[6] = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
    const std::string path = ::testing::TempDir() + "write_bmp_test.bmp";
    ASSERT_TRUE(platform::gfx::WriteBmp(path, px, 3, 2));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this line from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image img;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &img));
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(img.argb[i], px[i]) << i;
    std::remove(path.c_str());
    // The folder does not exist, so the file cannot be opened and the call must report that.
    EXPECT_FALSE(platform::gfx::WriteBmp("/nonexistent-folder/x.bmp", px, 3, 2));
}

TEST(RoundUpPow2, Sizes) {
    // A power of two stays as it is, and one more goes to the next: 64 gives 64 and 65 gives 128.
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {1366, 2048}};
    for (const auto& c : cases) EXPECT_EQ(platform::gfx::RoundUpPow2(c[0]), c[1]) << c[0];
}

}  // namespace
