// The sample content drawn through the real GL device headless: the fonts the game
// names load from the built content and draw legibly, and the cursor pictures load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/bitmap_font.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/minigames/ftd.h"
#include "game/minigames/solitaire.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/support/content_check.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

class SampleContentDrawn : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        source_ = std::make_unique<testsupport::BuiltContentSource>();
        Start({true, kCanvasWidth, kCanvasHeight});
        saved_ = g_engine;
        g_engine = engine;
    }
    void TearDown() override {
        g_engine = saved_;
        GraphicsTest::TearDown();
        source_.reset();
    }

    std::unique_ptr<testsupport::BuiltContentSource> source_;
    Kiln* saved_ = nullptr;
};

// Each font the screens name draws white glyphs where its width says, the counter
// face with its dark outline, and nothing beyond the line.
TEST_F(SampleContentDrawn, FontsLoadAndDrawLegibly) {
    CResourceManager manager;
    ASSERT_TRUE(manager.LoadFonts());
    struct Case {
        const char* font;
        double scale;
        bool outlined;
    };
    const Case cases[] = {
        {"FONT_text", 1.0, false}, {"hints", 0.5, false}, {"FONT_text_italic", 1.0, false},
        {"FONT_match3", 1.0, true}, {"username", 1.0, true},  // the creatures' labels, at full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const CBitmapFont* font = manager.FindFont(c.font);
        ASSERT_NE(font, nullptr);
        const char* text = "Quillmere 7";
        const double width = font->GetTextWidth(text, c.scale);
        const double height = font->GetLineHeight(c.scale);
        EXPECT_GT(width, 10 * 5 * c.scale);
        EXPECT_LT(width, 700);
        EXPECT_GE(height, 18.0) << "text on screen is at least 18 pixels high";
        engine->Gfx_BeginScene(nullptr);
        engine->Gfx_Clear(kBlack);
        font->Render(100, 100, text, kWhite, c.scale);
        engine->Gfx_EndScene();
        const gfxtest::Frame f = Grab();
        int white = 0, dark = 0, outside = 0;
        for (int y = 90; y < 100 + int(height) + 30; ++y)
            for (int x = 90; x < 100 + int(width) + 30; ++x) {
                const uint32_t p = f.At(x, y);
                const bool inside = x >= 100 && x < 100 + width + 2 && y >= 100 && y < 100 + height + 2;
                if (!inside && !gfxtest::Near(p, kBlack, 8)) ++outside;
                if (gfxtest::Near(p, kWhite, 16)) ++white;
                if (gfxtest::Near(p, 0xFF1B2A49, 24)) ++dark;
            }
        EXPECT_GT(white, int(width * height * 0.05)) << "glyph fill";
        EXPECT_EQ(outside, 0) << "drawing stays inside the measured line";
        if (c.outlined) EXPECT_GT(dark, int(width * 2)) << "outline";
    }
}

TEST_F(SampleContentDrawn, CursorAndSidePatternsLoadAtTheirSizes) {
    CResourceManager manager;
    struct Case {
        const char* name;
        double w, h;
    } cases[] = {{"graph\\cursor.png", 84, 110},
                 {"graph\\iface\\IFACE_side_pattern_01.png", 48, 768},
                 {"graph\\iface\\IFACE_side_pattern_02.png", 128, 768}};
    for (const Case& c : cases) {
        CTextureRegion* region = manager.GetTexture(c.name);
        ASSERT_NE(region, nullptr) << c.name;
        double w = 0, h = 0;
        region->GetSize(&w, &h);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
}

// The games that sort their screen's elements by z (a sort that keeps no order among
// equal z) must find every two pictures or texts that overlap on layers of their
// own, or which is drawn over the other changes from one sort to the next.
TEST_F(SampleContentDrawn, ScreensSortedByTheirGamesDrawNoTwoOverlappingElementsOnOneLayer) {
    CResourceManager manager;
    ASSERT_TRUE(manager.LoadFonts());
    CResourceManager* saved = g_resourceManager;
    g_resourceManager = &manager;
    struct Box {
        int id, z;
        double x1, y1, x2, y2;
    };
    for (const char* file : {CFtd::kMainFile, CSolitaire::kMainFile}) {
        SCOPED_TRACE(file);
        std::vector<Box> boxes;
        {
            CPicturesSet set(nullptr, 100);
            ASSERT_TRUE(set.Load(file));
            for (const CPictureElement& e : set.Elements()) {
                const CPictureElement::Text* text = e.As<CPictureElement::Text>();
                if (text && text->x2 > kPictureCoordGiven && text->y2 > kPictureCoordGiven) {
                    boxes.push_back({e.id, e.z, e.x, e.y, text->x2, text->y2});
                } else if (const CTextureRegion* picture = e.Picture()) {
                    double w = 0, h = 0;
                    picture->GetSize(&w, &h);
                    boxes.push_back({e.id, e.z, e.x, e.y, e.x + w, e.y + h});
                }
            }
        }
        EXPECT_GE(boxes.size(), 4u);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                const bool overlap = a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
                EXPECT_FALSE(overlap && a.z == b.z) << "elements " << a.id << " and " << b.id << " at z " << a.z;
            }
    }
    g_resourceManager = saved;
}

}  // namespace
