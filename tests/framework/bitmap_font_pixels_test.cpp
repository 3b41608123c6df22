// Bitmap fonts drawn through the real GL device: a font list, a glyph table and a
// glyph texture written by the test, read back from the frame.
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/bitmap_font.h"
#include "framework/resource_manager.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/framework/font_file_writer.h"

namespace {

using gfxtest::Hex;
using gfxtest::Near;

// One pure colour per glyph, written as 0xAARRGGBB, so the colour at a probe tells which glyph was
// drawn there.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

using fonttest::GlyphRect;
// 'A' red 4 x 6; the glyph of code 0xE7 (drawn for byte 0xE9) green 3 x 5; the glyph
// of code 0xA0 (drawn for byte 0xA1) blue 2 x 4. Everything else in the texture is
// transparent.
const std::vector<GlyphRect> kGlyphs = {{'A', 0, 0, 4, 6, kRed}, {0xE7, 4, 0, 3, 5, kGreen}, {0xA0, 7, 0, 2, 4, kBlue}};
// Large enough for all three glyphs: they reach column 7 + 2 = 9 and row 6.
constexpr int kTexW = 16, kTexH = 8;

// Binary mode keeps a 0x0A byte in a glyph table from being widened on Windows. The stream is a
// temporary, so the file is closed before the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class FontPixels : public gfxtest::GraphicsTest {
protected:
    // The files and the program folder must be in place before a test loads its fonts. The test's
    // engine also becomes g_engine, and the earlier value is kept for TearDown.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("font_pixels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same seed and test name give the same folder again, so leftovers of an earlier run
        // are cleared first.
        std::filesystem::remove_all(folder_);
        WriteFile(folder_ / "fonts" / "px.fnt", fonttest::GlyphTable(kGlyphs));
        WriteFile(folder_ / "fonts" / "px.tga", fonttest::GlyphTexture(kGlyphs, kTexW, kTexH));
        // marginw 0 replaces the default of -1, so glyph widths add up exactly: 4 + 3 + 2 = 9.
        WriteFile(folder_ / "fonts" / "fonts.xml", R"(<font name="px" tex="px.tga" fnt="px.fnt" marginw="0"/>)");
        platform::testing::SetProgramFolder(folder_.string() + "/");
        gfxtest::GfxSetup setup;
        setup.width = kCanvasWidth;
        setup.height = kCanvasHeight;
        Start(setup);
        saved_ = g_engine;
        g_engine = engine;
    }
    void TearDown() override {
        g_engine = saved_;
        GraphicsTest::TearDown();
        platform::testing::SetProgramFolder("");
        std::filesystem::remove_all(folder_);
    }

    // The clear is opaque black, so a pixel that no glyph covers reads as kBlack; the probes for
    // gaps rely on that.
    gfxtest::Frame Draw(const std::function<void()>& draw) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        draw();
        engine->Gfx_EndScene();
        return Grab();
    }

    std::filesystem::path folder_;
    Kiln* saved_ = nullptr;
};

TEST_F(FontPixels, GlyphsMappedBytesAndLineFeedsLandWhereTheMetricsSay) {
    // Local to the test, so it is destroyed before TearDown puts the old g_engine back.
    CResourceManager manager;
    ASSERT_TRUE(manager.LoadFonts());
    const CBitmapFont* font = manager.FindFont("px");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLineHeightPixels(), 6u);
    EXPECT_DOUBLE_EQ(font->GetTextWidth("A\xE9\xA1", 1.0), 4 + 3 + 2);

    const gfxtest::Frame f = Draw([&] {
        font->RenderAlpha(10, 20, "A\xE9\xA1\nA", 1.0, 1.0);
        // The literal is split because "\xA0A" would be read as one longer hex escape.
        font->RenderAlpha(10, 50, "A\xA0" "A", 1.0, 1.0);
        font->RenderAlpha(10, 70, "A", 0.5, 1.0);
        font->Render(10, 90, "A", 0xFF808080, 2.0);
    });
    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    // For the first text, A covers x 10 to 13, the green glyph 14 to 16 and the blue one 17 to 18.
    // The next line starts at x 10 + 12 = 22 and y 20 + 6 = 26. At scale 2 the A covers x 10 to 17
    // and y 90 to 101.
    const Probe probes[] = {
        {"A", 12, 23, kRed},
        {"0xE9 draws the glyph of 0xE7", 15, 22, kGreen},
        {"0xA1 draws the glyph of 0xA0", 18, 21, kBlue},
        {"nothing right of the line", 20, 22, kBlack},
        {"the next line starts one blank in, one line height down", 24, 29, kRed},
        {"the next line has nothing at its start", 12, 29, kBlack},
        {"0xA0 is a blank", 20, 52, kBlack},
        {"after the blank", 28, 52, kRed},
        {"half alpha", 12, 72, 0xFF800000},
        {"the vertex colour modulates", 12, 92, 0xFF800000},
        {"scale 2 doubles the glyph", 16, 100, 0xFF800000},
        {"beyond the doubled glyph", 19, 100, kBlack},
    };
    for (const Probe& p : probes) {
        // The tolerance of 3 leaves room for rounding, as half of 255 may come out as 127 or 128.
        const uint32_t got = f.At(p.x, p.y);
        EXPECT_TRUE(Near(got, p.colour, 3)) << p.what << " at " << p.x << "," << p.y << ": " << Hex(got);
    }
}

}  // namespace
