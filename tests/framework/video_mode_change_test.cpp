// After a video-mode change the fonts follow the new screen scale and the main
// window is laid out again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/render_list.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "services/game_settings.h"
#include "tests/support/fake_kiln.h"

namespace {

// Draws nothing and counts its layout calls, which is how the test sees that the window was laid
// out again.
struct Box : CWidget {
    void Render() override {}
    void OnLayout() override { ++layouts; }
    int layouts = 0;
};

TEST(VideoModeChange, RescalesTheFontsAndRelaysTheMainWindowOut) {
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    // Starting at the canvas size makes the scale 1, so x2 is first simply 100 + 200.
    kiln.ints[State_ScreenWidth] = kCanvasWidth;
    kiln.ints[State_ScreenHeight] = kCanvasHeight;
    kiln.AddPicture("fonts\\a.png", 64, 64);
    kiln.AddFile("fonts\\a.fnt", std::string(2048, '\0'));
    // A scalew other than 1 is needed to expose a second application, which would give 1.35
    // instead of 1.5.
    kiln.AddFile("fonts\\fonts.xml", R"(<font name="a" tex="a.png" fnt="a.fnt" scalew="0.9"/>)");

    CRenderList renderList;
    CResourceManager resources;
    CWidgetManager widgets;
    // Being declared after the three objects, this guard is destroyed before them, also when an
    // ASSERT leaves the test early.
    struct Globals {
        Globals(CRenderList* r, CResourceManager* m, CWidgetManager* w) {
            g_renderList = r;
            g_resourceManager = m;
            g_widgetManager = w;
        }
        ~Globals() {
            // Widgets are closed while all three globals are still set.
            if (g_widgetManager) g_widgetManager->CloseAll();
            g_widgetManager = nullptr;
            g_resourceManager = nullptr;
            g_renderList = nullptr;
        }
    } globals(&renderList, &resources, &widgets);

    ASSERT_TRUE(resources.LoadFonts());
    widgets.SetMainWindow(std::make_unique<CWidgetMainWnd>());
    auto* box = new Box;
    box->x = 100;
    box->y = 10;
    box->w = 200;
    box->h = 30;
    widgets.GetMainWindow()->AddWidget(box);
    // Adding the box may already have laid it out, so only growth beyond this count is evidence.
    const int layoutsBefore = box->layouts;
    EXPECT_EQ(box->x2, 300);

    CGameSettings settings;
    // 2049 / 1366 and 1152 / 768 are both exactly 1.5, which allows exact comparisons. The box's
    // bottom edge goes from 40 to 60.
    settings.SetVideoMode(2049, 1152, true, true);
    settings.ApplyVideoMode();

    const CBitmapFont* font = resources.FindFont("a");
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->GetScaleX(), 1.5) << "the font's own scalew is not applied again";
    EXPECT_DOUBLE_EQ(font->GetScaleY(), 1.5);
    EXPECT_EQ(box->x1, 150);
    EXPECT_EQ(box->x2, 450);
    EXPECT_EQ(box->y2, 60);
    EXPECT_GT(box->layouts, layoutsBefore);
}

}  // namespace
