// The widget manager inside the running program: created with the render list, given
// the frame's input and update, purging replaced windows at the end of the frame, and
// deleted with every widget in the stop order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "game/program_entry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_support.h"

namespace {

// A widget that records its calls is placed in the running program, and the record is checked
// after ProgramMain has returned. The first callback installs a main window with one watcher,
// replaces it at once by a second window with another, and leaves both to the manager. Mouse and
// key events then reach the program through the LoopDriver. Each watcher writes through a plain
// pointer into a Seen, even from its destructor, so the Seen objects must outlive ProgramMain.
struct Seen {
    std::vector<std::string> calls;
    int updates = 0;
    bool deleted = false;
};

struct Watcher : CWidget {
    explicit Watcher(Seen* s) : seen(s) {}
    ~Watcher() override { seen->deleted = true; }
    void OnLButtonDown(double px, double py) override {
        // The coordinates are cut to whole numbers in the same way as in the expected text, so the
        // two strings can be compared exactly.
        seen->calls.push_back("down " + std::to_string(int(px)) + "," + std::to_string(int(py)));
    }
    void OnKeyDown(int key, int) override { seen->calls.push_back("key " + std::to_string(key)); }
    // Counts only the updates in which the widget is told that it is active.
    void Update(float, bool active) override { seen->updates += active ? 1 : 0; }
    void Render() override {}
    Seen* seen;
};

TEST(ProgramWidgets, FrameHandsInputAndUpdatesToTheMainWindowAndStopDeletesIt) {
    testsupport::ScratchFolder folder;
    testsupport::StartableProgramFolder program(folder.Path());
    testsupport::LoopDriver driver;
    Seen seen, replaced;
    bool managerBeforeStart = false;
    // Starts at a value other than 0, so the check below can't pass unless the callback ran.
    size_t waitingAfterFrame = 99;
    std::string expectedDown;
    driver.AtDo(0, [&] {
        managerBeforeStart = g_widgetManager != nullptr;
        float cx = 40, cy = 30;
        // The click is posted in window coordinates, but the widget receives canvas coordinates.
        // Converting 40,30 with the live engine gives the right expectation whatever the window's
        // size.
        g_engine->Gfx_WindowToGame(&cx, &cy);
        expectedDown = "down " + std::to_string(int(cx)) + "," + std::to_string(int(cy));
        g_widgetManager->SetMainWindow(std::make_unique<CWidgetMainWnd>());
        // The window takes over the raw pointer; the test never deletes a watcher itself.
        g_widgetManager->GetMainWindow()->AddWidget(new Watcher(&replaced));
        g_widgetManager->SetMainWindow(std::make_unique<CWidgetMainWnd>());
        g_widgetManager->GetMainWindow()->AddWidget(new Watcher(&seen));
    });
    driver.At(20, testsupport::ButtonEvent(true, Key_LeftButton, 40, 30));
    driver.At(30, testsupport::KeyEvent(true, Key_Enter));
    driver.AtDo(60, [&] { waitingAfterFrame = g_widgetManager->GetWindowsToDeleteCount(); });
    driver.At(80, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(managerBeforeStart);
    // Comparing the whole list also checks the order and that no further click or key arrived.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{expectedDown, "key 13"}));
    EXPECT_GT(seen.updates, 0);
    EXPECT_TRUE(replaced.deleted) << "the replaced window went at the end of its frame";
    // The first window was replaced before the click at 20, so its watcher must have seen no
    // input.
    EXPECT_TRUE(replaced.calls.empty());
    EXPECT_EQ(waitingAfterFrame, 0u);
    EXPECT_TRUE(seen.deleted) << "the stop order closes every window";
    EXPECT_EQ(g_widgetManager, nullptr);
}

}  // namespace
