// Picture sets inside the widget manager's main window: listed for drawing with their
// z, given the window's mouse events, and taken out again when their owner deletes
// them (even from inside the window's own update pass).
#include <gtest/gtest.h>

#include "framework/pictures/pictures_set.h"
#include "framework/render_list.h"
#include "framework/widgets/widget_manager.h"
#include "tests/framework/pictures/pictures_fixture.h"

namespace picturestest {
namespace {

class PicturesWindowTest : public PicturesTest {
protected:
    // The globals must point at this fixture's list and manager before the main window is created
    // and before a test makes any set.
    PicturesWindowTest() {
        savedList = g_renderList;
        savedManager = g_widgetManager;
        g_renderList = &renderList;
        g_widgetManager = &widgets;
        widgets.SetMainWindow(std::make_unique<CWidgetMainWnd>());
    }
    // Sets go first, while the window and render list they are registered with still exist; the
    // widgets close next, with the globals still pointing here. Only then are the previous globals
    // put back.
    ~PicturesWindowTest() override {
        sets.clear();
        widgets.CloseAll();
        g_renderList = savedList;
        g_widgetManager = savedManager;
    }

    CRenderList renderList;
    CWidgetManager widgets;
    CRenderList* savedList = nullptr;
    CWidgetManager* savedManager = nullptr;
};

TEST_F(PicturesWindowTest, ASetIsDrawnAndClickedThroughTheWindowUntilItsOwnerDeletesIt) {
    CPicturesSet& set = NewSet(250);
    set.AddTexture(Picture("graph\\p.png", 20, 20), 1, 0, 0, 0);
    set.AddTouch(7, 0, 0, 100, 100);
    ASSERT_EQ(widgets.GetMainWindow()->GetWidgetCount(), 1u);
    EXPECT_EQ(renderList.Size(), 1u);

    // Deletes the set from within its own notification, in the middle of widgets.Update. The
    // callback must not touch the set afterwards.
    owner.then = [this](int code, CPicturesSet*) {
        if (code == CMessage::kFadedOut) sets.clear();
    };
    // A zero-length fade finishes on the next Update, even one with no elapsed time.
    set.FadeIn(0);
    widgets.Update(0);
    EXPECT_EQ(owner.codes, std::vector<int>{CMessage::kFadedIn});

    kiln.quads.clear();
    renderList.RenderAll();
    EXPECT_EQ(kiln.quads.size(), 1u);

    InputEvent down;
    down.type = InputEvent_MouseDown;
    down.key = 1;
    // (50, 50) lies outside the 20 by 20 picture but inside the touch area, so code 7 can only
    // come from the touch.
    down.x = 50;
    down.y = 50;
    widgets.OnInput(&down);
    EXPECT_EQ(owner.codes.back(), 7);

    set.FadeOut(0.2);
    // Five steps make 0.5 s against a 0.2 s fade, so the window also updates after the set is
    // deleted. From here on the set reference dangles and must not be used.
    for (int i = 0; i < 5; ++i) widgets.Update(0.1f);
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(owner.codes.back(), CMessage::kFadedOut);
    EXPECT_EQ(widgets.GetMainWindow()->GetWidgetCount(), 0u);
    EXPECT_EQ(renderList.Size(), 0u);
    kiln.quads.clear();
    renderList.RenderAll();
    EXPECT_TRUE(kiln.quads.empty());
}

}  // namespace
}  // namespace picturestest
