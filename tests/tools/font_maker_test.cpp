#include "tools/content/font_maker.h"

#include <gtest/gtest.h>

namespace {

using content::BitmapFace;
using content::FaceRecipe;
using content::GlyphCell;

FaceRecipe Recipe(int outline, int shadow) {
    FaceRecipe r;
    r.fontFile = std::string(KILN_FONT_FOLDER) + "/DejaVuSans.ttf";
    r.pixelSize = 24;
    r.outline = outline;
    r.shadow = shadow;
    return r;
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Whatever the padding, every printable ASCII code has a cell of one line height
// inside the texture, cells never overlap, and nothing else has one.
TEST(FontMaker, CellsCoverPrintableAsciiInsideThePowerOfTwoTexture) {
    const struct {
        int outline, shadow;
    } cases[] = {{0, 0}, {0, 2}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("outline " + std::to_string(c.outline) + " shadow " + std::to_string(c.shadow));
        BitmapFace face;
        std::string error;
        ASSERT_TRUE(content::MakeBitmapFace(Recipe(c.outline, c.shadow), &face, &error)) << error;
        ASSERT_EQ(face.cells.size(), size_t(content::kGlyphRecords));
        EXPECT_TRUE(IsPowerOfTwo(face.texture.Width()) && IsPowerOfTwo(face.texture.Height()));
        const int height = face.cells['A' - 33].height;
        for (int k = 0; k < content::kGlyphRecords; ++k) {
            const GlyphCell& g = face.cells[size_t(k)];
            const int code = k + 33;
            if (code > 126) {
                EXPECT_EQ(g.width, 0) << "code " << code;
                continue;
            }
            ASSERT_GT(g.width, 0) << "code " << code;
            EXPECT_EQ(g.height, height) << "code " << code;
            EXPECT_LE(g.x + g.width, face.texture.Width()) << "code " << code;
            EXPECT_LE(g.y + g.height, face.texture.Height()) << "code " << code;
            for (int j = 0; j < k; ++j) {
                const GlyphCell& o = face.cells[size_t(j)];
                const bool apart = g.x >= o.x + o.width || o.x >= g.x + g.width || g.y >= o.y + o.height ||
                                   o.y >= g.y + g.height;
                EXPECT_TRUE(apart) << "codes " << code << " and " << j + 33 << " overlap";
            }
        }
        // The margin takes back exactly the padding on both sides of a cell.
        const int pad = c.outline + c.shadow + 1;
        EXPECT_EQ(face.marginw, -2 * pad);
        EXPECT_GT(face.spacew + face.marginw, 0) << "a blank advances";
        EXPECT_GT(face.cells['W' - 33].width, face.cells['i' - 33].width);
    }
}

// Glyphs are white (the game tints them); an outline is dark and surrounds them.
TEST(FontMaker, GlyphsAreWhiteAndTheOutlineDark) {
    BitmapFace face;
    std::string error;
    ASSERT_TRUE(content::MakeBitmapFace(Recipe(2, 0), &face, &error)) << error;
    const GlyphCell& o = face.cells['O' - 33];
    bool white = false, dark = false;
    for (int y = o.y; y < o.y + o.height; ++y)
        for (int x = o.x; x < o.x + o.width; ++x) {
            const uint32_t c = face.texture.At(x, y);
            if (c == 0xFFFFFFFFu) white = true;
            if ((c >> 24) == 0xFF && (c & 0xFF) < 0x60) dark = true;
        }
    EXPECT_TRUE(white);
    EXPECT_TRUE(dark);
}

TEST(FontMaker, GlyphTableIsTwoKilobytesOfLittleEndianRecords) {
    std::vector<GlyphCell> cells(content::kGlyphRecords);
    cells[0] = {0x0102, 0x0304, 0x0506, 0x0708};  // code 33
    cells[255] = {1, 2, 3, 4};
    const std::vector<uint8_t> bytes = content::GlyphTableBytes(cells);
    ASSERT_EQ(bytes.size(), size_t(content::kGlyphTableBytes));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)),
              (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.end() - 8, bytes.end())), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0}));
    EXPECT_EQ(bytes[8], 0);
}

TEST(FontMaker, AFontThatCannotBeOpenedFailsWithItsName) {
    FaceRecipe r = Recipe(0, 0);
    r.fontFile = "/nonexistent/Missing.ttf";
    BitmapFace face;
    std::string error;
    EXPECT_FALSE(content::MakeBitmapFace(r, &face, &error));
    EXPECT_NE(error.find("Missing.ttf"), std::string::npos) << error;
}

}  // namespace

namespace {

// The lowest row of a cell with visible ink: where the glyph sits.
int LowestInkRow(const BitmapFace& face, char c) {
    const GlyphCell& g = face.cells[size_t(c - 33)];
    for (int y = g.y + g.height - 1; y >= g.y; --y)
        for (int x = g.x; x < g.x + g.width; ++x)
            if ((face.texture.At(x, y) >> 24) > 128) return y - g.y;
    return -1;
}

// The game draws every cell at the pen's top, so the glyphs only line up when every
// cell puts them on one baseline; descenders go below it.
TEST(FontMaker, GlyphsShareOneBaselineInTheirCells) {
    BitmapFace face;
    std::string error;
    ASSERT_TRUE(content::MakeBitmapFace(Recipe(3, 0), &face, &error)) << error;
    const int base = LowestInkRow(face, 'x');
    ASSERT_GT(base, 0);
    for (char c : {'a', 'H', 'z', '1', 'M'}) EXPECT_NEAR(LowestInkRow(face, c), base, 1) << c;
    for (char c : {'g', 'p', 'y'}) EXPECT_GT(LowestInkRow(face, c), base + 2) << c;
}

}  // namespace
