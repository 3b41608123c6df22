// The window files of the sample content load through the widget kit.
#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/render_list.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "tests/support/content_check.h"

namespace {

// The three screens' windows: each must load (without the loading screen's the
// program would never leave it), as a whole-canvas window of its own id.
TEST(SampleWindows, EveryScreenWindowLoadsFromTheBuiltContent) {
    testsupport::BuiltContentSource source;
    Kiln* saved = g_engine;
    g_engine = KilnCreate(KILN_VERSION);
    ASSERT_NE(g_engine, nullptr);
    CRenderList* savedList = g_renderList;
    CRenderList list;
    g_renderList = &list;
    {
        CWidgetManager manager;
        CWidgetManager* savedManager = g_widgetManager;
        g_widgetManager = &manager;
        struct Case {
            const char* file;
            int id;
        };
        std::vector<int> ids;
        for (const Case& c : {Case{"dialogs\\logogui.txt", 1}, Case{"dialogs\\loading.txt", 2},
                              Case{"dialogs\\game.txt", 3}}) {
            EXPECT_TRUE(manager.LoadMainWindow(c.file, nullptr, nullptr)) << c.file;
            ASSERT_NE(manager.GetMainWindow(), nullptr) << c.file;
            EXPECT_EQ(manager.GetMainWindow()->GetId(), c.id) << c.file;
        }
        manager.CloseAll();
        g_widgetManager = savedManager;
    }
    g_renderList = savedList;
    g_engine->Release();
    g_engine = saved;
}

}  // namespace
