/*
 * Checks bitmap font loading, measuring, drawing and wrapping, and the font list that creates
 * fonts by name, without a real device. Glyph tables built in memory are registered as files in a
 * fake engine, the font loads them, and the tests compare its results with sums worked out from
 * the same glyph sizes. The fake also records the quads drawn and counts buffers and textures
 * still held, which is how drawing and ownership are checked. A fake must be in scope before a
 * font or manager loads anything, and must outlive it.
 */
#include "framework/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "framework/resource_manager.h"
#include "tests/support/fake_kiln.h"

namespace {

// A glyph's place in the texture in whole pixels; the font turns it into texture coordinates when
// it loads the table.
struct Rect {
    int x, y, w, h;
};

// A glyph file: 256 records of little-endian u16 x, y, width, height, record k for
// character code k + 33.
std::string GlyphTable(const std::map<int, Rect>& glyphs, size_t size = CBitmapFont::kGlyphTableSize) {
    // Filled at full size first, so records can be written whatever size is asked for. Codes must
    // lie from 33 to 288. Codes not listed keep a zero record, which the font treats as having no
    // glyph.
    std::string t(CBitmapFont::kGlyphTableSize, '\0');
    for (auto& [code, r] : glyphs) {
        // For 'a', code 97, the record starts at (97 - 33) * 8 = 512.
        const size_t at = size_t(code - CBitmapFont::kFirstGlyphCode) * 8;
        const int v[4] = {r.x, r.y, r.w, r.h};
        for (int i = 0; i < 4; ++i) {
            t[at + 2 * i] = char(v[i] & 0xFF);
            t[at + 2 * i + 1] = char((v[i] >> 8) & 0xFF);
        }
    }
    // Resizing comes last: 2047 cuts off the final byte, 2049 adds a zero and 0 leaves an empty
    // file.
    t.resize(size, '\0');
    return t;
}

// 'a' 10 x 14, 'b' 8 x 20, 'c' 6 x 10; the glyph stored for code 0xE7 (drawn for
// byte 0xE9) 7 x 9, for code 0xA0 (drawn for 0xA1) 5 x 5, and one for '~' (drawn for
// byte 0x80) 3 x 3.
const std::map<int, Rect> kGlyphs = {{'a', {0, 0, 10, 14}},  {'b', {10, 0, 8, 20}}, {'c', {18, 0, 6, 10}},
                                     {0xE7, {32, 0, 7, 9}},   {0xA0, {40, 0, 5, 5}}, {'~', {48, 0, 3, 3}}};

class BitmapFontTest : public ::testing::Test {
protected:
    // A screen of canvas size keeps the font scale at 1. The picture is 100 x 50 on a 128 x 64
    // surface, so dividing by the wrong size shows: 10 / 128 is not 10 / 100.
    void SetUp() override {
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.AddPicture("fonts\\main.png", 100, 50, 128, 64);
        kiln.AddFile("fonts\\main.fnt", GlyphTable(kGlyphs));
        ASSERT_TRUE(font.Load("fonts\\main.fnt", "fonts\\main.png"));
    }
    // The order matters: members are destroyed in reverse, so the font goes while the fake engine
    // is still in place.
    FakeKiln kiln;
    FakeKiln::Scope scope{kiln};
    CBitmapFont font;
};

TEST_F(BitmapFontTest, LoadReadsTheTableAgainstTheTextureSurface) {
    EXPECT_EQ(kiln.buffersOut, 0) << "the glyph buffer is returned";
    EXPECT_EQ(font.GetSpaceWidth(), 12u);
    EXPECT_EQ(font.GetLineHeightPixels(), 20u) << "the tallest glyph";
    const CBitmapFont::Glyph* b = font.GlyphFor('b');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 8);
    EXPECT_EQ(b->height, 20);
    EXPECT_FLOAT_EQ(b->left, 10.0f / 128);
    EXPECT_FLOAT_EQ(b->right, 18.0f / 128);
    EXPECT_FLOAT_EQ(b->top, 0.0f);
    EXPECT_FLOAT_EQ(b->bottom, 20.0f / 64);
}

TEST(BitmapFontLoad, RefusesAnyGlyphFileButExactly2048BytesAndAMissingTexture) {
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    kiln.AddPicture("fonts\\f.png", 64, 64);
    struct Case {
        const char* what;
        size_t size;
        bool withTexture;
        bool ok;
    };
    const Case cases[] = {{"2047 bytes", 2047, true, false},
                          {"2049 bytes", 2049, true, false},
                          {"empty", 0, true, false},
                          {"2048 bytes", 2048, true, true},
                          {"no texture", 2048, false, false}};
    // A new font for each case, so glyphs from a successful load can't hide a failed one.
    for (const Case& c : cases) {
        kiln.AddFile("fonts\\f.fnt", GlyphTable(kGlyphs, c.size));
        CBitmapFont font;
        EXPECT_EQ(font.Load("fonts\\f.fnt", c.withTexture ? "fonts\\f.png" : "fonts\\none.png"), c.ok) << c.what;
        EXPECT_EQ(kiln.buffersOut, 0) << c.what << ": the buffer is returned on every path";
        // A failed load must leave no glyphs behind, even when only the texture was missing.
        if (!c.ok) EXPECT_EQ(font.GlyphFor('a'), nullptr) << c.what;
    }
    CBitmapFont font;
    EXPECT_FALSE(font.Load("fonts\\missing.fnt", "fonts\\f.png"));

    // The table itself refuses other sizes without reading them.
    const std::string big = GlyphTable(kGlyphs, 4096);
    // The buffer holds 4096 bytes, so the size passed in is the only thing that differs between
    // these calls.
    EXPECT_FALSE(font.SetGlyphTable(big.data(), 2049, 64, 64));
    EXPECT_FALSE(font.SetGlyphTable(big.data(), 2047, 64, 64));
    EXPECT_TRUE(font.SetGlyphTable(big.data(), 2048, 64, 64));
}

// The byte drawn and the code of its glyph differ above 0x7F: 0xE9 and 0x80 go down by two, 0xA1
// by one. 0xA0 stays blank although the table holds a glyph for that code, since that glyph
// belongs to 0xA1.
TEST_F(BitmapFontTest, BytesMapToTheirGlyphs) {
    struct Case {
        const char* what;
        unsigned char byte;
        int code;  // the glyph's code, 0 for a space advance
    };
    const Case cases[] = {
        {"a letter is itself", 'a', 'a'},
        {"0xE9 takes the glyph of 0xE7", 0xE9, 0xE7},
        {"0xA1 takes the glyph of 0xA0", 0xA1, 0xA0},
        {"0xA0 is always a blank", 0xA0, 0},
        {"0x80 takes the glyph of 0x7E", 0x80, '~'},
        {"a blank", ' ', 0},
        {"a control code", 9, 0},
        {"a code without glyph", 'z', 0},
        {"0xE7 itself takes the glyph of 0xE5 (none)", 0xE7, 0},
    };
    for (const Case& c : cases) {
        const CBitmapFont::Glyph* g = font.GlyphFor(c.byte);
        if (c.code == 0) {
            EXPECT_EQ(g, nullptr) << c.what;
        } else {
            ASSERT_NE(g, nullptr) << c.what;
            // The widths in kGlyphs are all different, so a matching width identifies the glyph.
            EXPECT_EQ(g->width, kGlyphs.at(c.code).w) << c.what;
            EXPECT_EQ(g->height, kGlyphs.at(c.code).h) << c.what;
        }
    }
}

// The margin of -1 is added after each character but the last, and the sum is then scaled. "a b"
// gives 10 - 1 + 12 - 1 + 8 = 28. A carriage return adds neither width nor margin, yet it counts
// as a following character, so "a\r" is 9 and not 10.
TEST_F(BitmapFontTest, TextWidth) {
    struct Case {
        const char* what;
        const char* text;
        double scale, fontScaleX;
        double width;
    };
    const Case cases[] = {
        {"a blank between two letters", "a b", 1, 1, 10 - 1 + 12 - 1 + 8},
        {"empty", "", 1, 1, 0},
        {"one letter has no margin", "a", 1, 1, 10},
        {"a trailing carriage return keeps one margin", "a\r", 1, 1, 10 - 1},
        {"carriage returns advance nothing", "a\rb", 1, 1, 10 - 1 + 8},
        {"a line feed counts as a blank", "a\nb", 1, 1, 10 - 1 + 12 - 1 + 8},
        {"no glyph: space width", "azb", 1, 1, 10 - 1 + 12 - 1 + 8},
        {"mapped bytes", "\xE9\xA0\xA1", 1, 1, 7 - 1 + 12 - 1 + 5},
        {"call scale times font scale", "ab", 2, 0.75, (10 - 1 + 8) * 1.5},
    };
    for (const Case& c : cases) {
        // Set for every case, as the font keeps its scale between calls.
        font.SetScaleX(c.fontScaleX);
        EXPECT_DOUBLE_EQ(font.GetTextWidth(c.text, c.scale), c.width) << c.what;
    }
    // Only the vertical scale counts here: 20 x 2 x 1.5 = 60.
    font.SetScale(1, 1.5);
    EXPECT_DOUBLE_EQ(font.GetLineHeight(2), 60);
}

// Horizontal and vertical scales differ on purpose, so a mix-up between them would show. The line
// feed yields no quad, hence three quads for four characters.
TEST_F(BitmapFontTest, RenderDrawsOneQuadPerGlyphAndALineFeedStartsOneBlankIn) {
    font.SetScale(0.5, 2.0);
    font.SetMarginH(3);
    // k = scale 2 x font scale 0.5 = 1; glyph heights x 2 x 2.
    const double end = font.Render(100, 50, "ab\nc", 0x80FF0000, 2.0);
    ASSERT_EQ(kiln.quads.size(), 3u);
    // Vertices run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left.
    const GfxQuad& a = kiln.quads[0];
    EXPECT_FLOAT_EQ(a.v[0].x, 100);
    EXPECT_FLOAT_EQ(a.v[0].y, 50);
    EXPECT_FLOAT_EQ(a.v[1].x, 110);
    EXPECT_FLOAT_EQ(a.v[2].y, 50 + 14 * 4);
    EXPECT_FLOAT_EQ(a.v[3].x, 100);
    EXPECT_FLOAT_EQ(a.v[0].tx, 0);
    EXPECT_FLOAT_EQ(a.v[2].tx, 10.0f / 128);
    EXPECT_FLOAT_EQ(a.v[2].ty, 14.0f / 64);
    for (const GfxVertex& v : a.v) {
        EXPECT_EQ(v.color, 0x80FF0000u);
        EXPECT_FLOAT_EQ(v.z, 0);
    }
    EXPECT_EQ(a.blend, uint32_t(Blend_AlphaBlend)) << "-1 means alpha blending";
    EXPECT_EQ(a.tex, font.GetTexture());
    EXPECT_FLOAT_EQ(kiln.quads[1].v[0].x, 100 + 10 - 1) << "glyph width plus marginw";
    // The line step is line height + marginh, unscaled; x starts one blank in.
    const GfxQuad& c = kiln.quads[2];
    // The second line is at 73 even though the glyphs above are drawn four times as tall, so 'a'
    // reaches down to 106 and the lines overlap.
    EXPECT_FLOAT_EQ(c.v[0].y, 50 + 20 + 3);
    EXPECT_FLOAT_EQ(c.v[0].x, 100 + 12 - 1);
    // GetTextWidth leaves that last margin out, so the returned x is not simply the start plus the
    // text width.
    EXPECT_DOUBLE_EQ(end, 100 + 12 - 1 + 6 - 1) << "the margin after the last character is included";

    // The fake collects quads over all calls, so the list is emptied before counting again.
    kiln.quads.clear();
    font.Render(0, 0, " \r\xA0", 0xFFFFFFFF, 1, Blend_ColorAdd);
    EXPECT_TRUE(kiln.quads.empty()) << "blanks and carriage returns draw nothing";
    font.Render(0, 0, "c", 0xFFFFFFFF, 1, Blend_ColorAdd);
    ASSERT_EQ(kiln.quads.size(), 1u);
    EXPECT_EQ(kiln.quads[0].blend, uint32_t(Blend_ColorAdd));
}

TEST_F(BitmapFontTest, RenderAlphaIsWhiteWithTheAlphaClampedToItsRange) {
    const std::pair<double, uint32_t> cases[] = {
        {1.0, 0xFFFFFFFF}, {0.5, 0x80FFFFFF}, {0.0, 0x00FFFFFF}, {2.0, 0xFFFFFFFF}, {-1.0, 0x00FFFFFF}};
    for (auto [alpha, colour] : cases) {
        kiln.quads.clear();
        font.RenderAlpha(0, 0, "a", alpha, 1.0);
        ASSERT_EQ(kiln.quads.size(), 1u);
        EXPECT_EQ(kiln.quads[0].v[0].color, colour) << "alpha " << alpha;
    }
}

// A break turns a blank into a line feed, so the text keeps its length and is changed in place.
// With a limit of 45, "ab ab" measures 44 and fits; the third word overflows, so the second blank
// becomes the break. The search for a blank doesn't stop at a line feed: "a b" is only 28 wide,
// but the long word below it turns that blank into a break.
TEST_F(BitmapFontTest, WordWrapBreaksAtTheNearestEarlierBlank) {
    struct Case {
        const char* what;
        const char* text;
        double maxWidth;
        const char* wrapped;
    };
    // Widths: "ab" = 17, "aa" = 19, "abab" = 35, blank 12, margin -1.
    const Case cases[] = {
        {"fits", "ab ab", 100, "ab ab"},
        {"breaks at the blank", "ab ab", 30, "ab\nab"},
        {"breaks at the last blank before the overflow", "ab ab ab", 45, "ab ab\nab"},
        {"a first word too wide stays whole", "abababab ab", 20, "abababab\nab"},
        {"no blank at all: unbroken", "abababab", 10, "abababab"},
        {"0xA0 is not a place to break", "ab\xA0" "ab", 30, "ab\xA0" "ab"},
        {"a long word after a line feed breaks an earlier line", "a b\nabababab", 30, "a\nb\nabababab"},
        {"carriage returns are skipped", "ab\r\r ab", 30, "ab\r\r\nab"},
    };
    for (const Case& c : cases) {
        // WordWrap writes into its argument, so each case works on its own copy of the literal.
        std::string text = c.text;
        font.WordWrap(text.data(), 1.0, c.maxWidth);
        EXPECT_EQ(text, c.wrapped) << c.what;
    }
}

// Three loadable fonts but no list: each test writes its own fonts.xml. Every font has its own
// picture, so texture frees can be counted per font.
class FontListTest : public ::testing::Test {
protected:
    void SetUp() override {
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        for (const char* n : {"a", "b", "c"}) {
            kiln.AddPicture(std::string("fonts\\") + n + ".png", 64, 64);
            kiln.AddFile(std::string("fonts\\") + n + ".fnt", GlyphTable(kGlyphs));
        }
    }
    FakeKiln kiln;
    FakeKiln::Scope scope{kiln};
};

TEST_F(FontListTest, FontsAreFoundByExactNameWithTheirAttributes) {
    kiln.AddFile("fonts\\fonts.xml", R"(<note/>
<font name="Main" tex="a.png" fnt="a.fnt"/>
<font name="title" tex="b.png" fnt="b.fnt" marginw="2" marginh="5" spacew="7" scalew="0.9"/>)");
    {
        // The inner block ends the manager's life before the fake's counters are checked.
        CResourceManager manager;
        EXPECT_TRUE(manager.LoadFonts());
        CBitmapFont* main = manager.FindFont("Main");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(manager.FindFont("main"), nullptr) << "font names keep their case";
        EXPECT_EQ(manager.FindFont("Mai"), nullptr);
        // "Main" gives no margins or space width, so these are the defaults.
        EXPECT_EQ(main->GetMarginW(), -1);
        EXPECT_EQ(main->GetSpaceWidth(), 12u);
        CBitmapFont* title = manager.FindFont("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetMarginW(), 2);
        EXPECT_EQ(title->GetMarginH(), 5);
        EXPECT_EQ(title->GetSpaceWidth(), 7u);
        EXPECT_DOUBLE_EQ(title->GetScaleX(), 0.9);
        EXPECT_DOUBLE_EQ(title->GetScaleY(), 1.0);

        // At another screen size both fonts follow the screen; "scalew" is gone.
        kiln.ints[State_ScreenWidth] = 2049;
        // The scale becomes the screen width over the canvas width, 2049 / 1366 = 1.5. It replaces
        // the 0.9 from the list and is not multiplied with it, which would give 1.35.
        EXPECT_TRUE(manager.RescaleFonts());
        EXPECT_DOUBLE_EQ(title->GetScaleX(), 1.5);
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        manager.RescaleFonts();
        // Back at canvas size the scale is 1.0, not 0.9: rescaling doesn't restore the value from
        // the list.
        EXPECT_DOUBLE_EQ(title->GetScaleX(), 1.0);
        EXPECT_DOUBLE_EQ(main->GetScaleX(), 1.0);
    }
    EXPECT_EQ(kiln.LiveTextures(), 0) << "the manager frees every font texture";
    EXPECT_EQ(kiln.textureFrees["fonts\\a.png"], 1);
    EXPECT_EQ(kiln.textureFrees["fonts\\b.png"], 1);
    EXPECT_EQ(kiln.buffersOut, 0);
}

// Each list has a good font, a bad one and another good one. Loading reports failure and never
// reaches "three", but "one" stays usable, so a false result doesn't mean the manager is empty.
TEST_F(FontListTest, ABadFontStopsTheListAndKeepsTheFontsBeforeIt) {
    kiln.AddFile("fonts\\short.fnt", GlyphTable(kGlyphs, 2047));
    struct Case {
        const char* what;
        const char* second;
    };
    const Case cases[] = {
        {"no fnt", R"(<font name="two" tex="b.png"/>)"},
        {"no tex", R"(<font name="two" fnt="b.fnt"/>)"},
        {"no name", R"(<font tex="b.png" fnt="b.fnt"/>)"},
        {"short glyph file", R"(<font name="two" tex="b.png" fnt="short.fnt"/>)"},
        {"missing texture", R"(<font name="two" tex="none.png" fnt="b.fnt"/>)"},
    };
    for (const Case& c : cases) {
        kiln.AddFile("fonts\\fonts.xml", std::string(R"(<font name="one" tex="a.png" fnt="a.fnt"/>)") + c.second +
                                             R"(<font name="three" tex="c.png" fnt="c.fnt"/>)");
        {
            // A new manager per case, so a font found here comes from this list.
            CResourceManager manager;
            EXPECT_FALSE(manager.LoadFonts()) << c.what;
            EXPECT_NE(manager.FindFont("one"), nullptr) << c.what;
            EXPECT_EQ(manager.FindFont("two"), nullptr) << c.what;
            EXPECT_EQ(manager.FindFont("three"), nullptr) << c.what;
        }
        EXPECT_EQ(kiln.LiveTextures(), 0) << c.what << ": the failed font's texture is freed too";
    }
    // Without a list file there is nothing to load, and that is a failure as well.
    kiln.files.erase("fonts\\fonts.xml");
    CResourceManager manager;
    EXPECT_FALSE(manager.LoadFonts());
    // All three attributes are there, so only the unclosed tag can make this load fail.
    kiln.AddFile("fonts\\fonts.xml", "<font name=\"x\" tex=\"a.png\" fnt=\"a.fnt\"");
    EXPECT_FALSE(manager.LoadFonts()) << "a parse error";
}

}  // namespace
