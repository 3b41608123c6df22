/*
 * Runs a widget manager, its main window, the widget class table and the render list together:
 * window descriptions are loaded from text or built in code, then input, updates and drawing are
 * sent through them. Probe widgets and a recording sink append to one shared log, so comparing
 * that log checks both which calls arrived and in what order. The fixture puts its own render list
 * and manager into the globals and closes the manager before restoring the old ones. Hooks and
 * sink callbacks let a test delete, add or replace widgets in the middle of a pass, and a count of
 * live probes shows leaks.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/render_list.h"
#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_class_table.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "tests/support/fake_kiln.h"

namespace {

// Everything the probes and the sink see, in order.
std::vector<std::string> g_log;

// A widget that writes each call into the log as "<id>:<call>" and can run a test's
// function on any call. Registered for window files as "probe" (ids unique) and as
// "probeimage" (ids may repeat).
struct Probe : CWidget {
    // Goes up in the constructor and down in the destructor, so zero means no probe is left. The
    // count below it only goes up, until a test or the fixture resets it.
    static inline int live = 0;
    static inline int made = 0;
    // Shared by all probes, so a test picks its widget by id inside the function. It usually
    // captures locals of the test by reference and must be cleared once those are gone.
    static inline std::function<void(Probe&, const std::string&)> hook;

    Probe() {
        ++live;
        ++made;
    }
    ~Probe() override { --live; }

    // Returning false makes the whole window load fail, not just this widget. The label is
    // optional and stays empty when the attribute is absent.
    bool ReadAttributes(const TiXmlElement& e) {
        // Stands for a class whose texture or font is not found.
        if (e.Attribute("fail")) return false;
        if (const char* l = e.Attribute("label")) label = l;
        return true;
    }

    // The call is logged before the hook runs, so anything the hook causes appears after it. The
    // hook may delete this probe, so nothing here touches a member afterwards.
    void Note(const std::string& call) {
        g_log.push_back(std::to_string(id) + ":" + call);
        if (hook) hook(*this, call);
    }
    static std::string Point(const char* what, double x, double y) {
        return std::string(what) + " " + std::to_string(int(x)) + "," + std::to_string(int(y));
    }
    // Half-open on both axes: with x1 = 10 and x2 = 110, 10 is inside and 110 is not. A widget of
    // zero size therefore contains no point and sends no command when pressed.
    bool Inside(double px, double py) const { return x1 <= px && px < x2 && y1 <= py && py < y2; }

    void OnMouseWheel(int n) override { Note("wheel " + std::to_string(n)); }
    void OnKeyDown(int key, int ch) override { Note("key " + std::to_string(key) + " " + std::to_string(ch)); }
    void OnLButtonDblClick(double px, double py) override { Note(Point("dbl", px, py)); }
    // Each press is logged, but only one inside the rectangle becomes a command. A hook that runs
    // on this call must leave the probe alive, because its rectangle and container are read next.
    // Sending the command is the last step, so the sink is free to delete the widget.
    void OnLButtonDown(double px, double py) override {
        Note(Point("down", px, py));
        if (Inside(px, py) && container) container->SendCommand(id, CGUICommandSink::kCodeAction);
    }
    void OnRButtonDown(double px, double py) override { Note(Point("rdown", px, py)); }
    void OnLButtonUp(double px, double py) override { Note(Point("up", px, py)); }
    void OnMouseMove(double px, double py) override { Note(Point("move", px, py)); }
    void Update(float dt, bool active) override { Note(active ? "update" : "update inactive"); }
    // Writes to the log directly instead of through Note, so hooks do not run while the render
    // list is drawing.
    void Render() override { g_log.push_back(std::to_string(id) + ":render"); }
    void OnLayout() override { ++layouts; }

    std::string label;
    int layouts = 0;
};

struct RecordingSink : CGUICommandSink {
    // The defaulted comparison covers all four members, so a test also checks which window object
    // sent the command, not just the numbers.
    struct Command {
        int window, widget, code;
        CWidgetWnd* wnd;
        bool operator==(const Command&) const = default;
    };
    // The command is stored and logged before the test's function runs, so log lines caused by
    // that function come after the sink's own line.
    void OnCommand(int window, int widget, int code, CWidgetWnd* wnd) override {
        commands.push_back({window, widget, code, wnd});
        g_log.push_back("sink " + std::to_string(widget) + " " + std::to_string(code));
        if (then) then(commands.back());
    }
    std::vector<Command> commands;
    std::function<void(const Command&)> then;
};

InputEvent Mouse(int type, int key, float x, float y, int flags = 0) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.x = x;
    e.y = y;
    e.flags = flags;
    return e;
}

InputEvent Key(int type, int key, int ch = 0) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.character = ch;
    return e;
}

class WidgetKit : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first test. Both names build the same class; the
    // true argument is what lets "probeimage" repeat an id.
    static void SetUpTestSuite() {
        RegisterWidgetClass("probe", MakeWidgetClass<Probe>());
        RegisterWidgetClass("probeimage", MakeWidgetClass<Probe>(true));
    }

    // A screen as large as the canvas gives a scale of 1, so widget rectangles equal the numbers
    // in the window text unless a test changes the screen size. The previous globals are saved
    // before this fixture's objects replace them.
    void SetUp() override {
        g_log.clear();
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        Probe::hook = nullptr;
        Probe::live = Probe::made = 0;
        savedList_ = g_renderList;
        savedManager_ = g_widgetManager;
        g_renderList = &renderList;
        g_widgetManager = &manager;
    }
    // The hook goes first, because it may refer to locals of a test that has already returned.
    // Closing the manager comes before the globals are restored, so widgets are deleted while the
    // globals still name this fixture's list and manager.
    void TearDown() override {
        Probe::hook = nullptr;
        manager.CloseAll();
        EXPECT_EQ(Probe::live, 0) << "every widget is deleted once the manager closes";
        g_renderList = savedList_;
        g_widgetManager = savedManager_;
    }

    // Reuses one file name, so each call replaces the text of the last. The main window is
    // returned even when loading fails, since a failed load also installs a new window.
    CWidgetMainWnd* Load(const std::string& text, bool expectOk = true) {
        kiln.AddFile("dialogs\\test.txt", text);
        EXPECT_EQ(manager.LoadMainWindow("dialogs\\test.txt", &sink, nullptr), expectOk) << text;
        return manager.GetMainWindow();
    }
    std::vector<int> Ids(CWidgetWnd* wnd) {
        std::vector<int> ids;
        for (CWidget* w : wnd->GetWidgets()) ids.push_back(w->id);
        return ids;
    }
    // Swapping empties the shared log, so each expectation covers only what happened since the
    // previous call.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }

    // Members are destroyed in reverse order: the manager goes before the render list, and the
    // scope goes before the object it refers to. Keep that order when adding members.
    FakeKiln kiln;
    FakeKiln::Scope scope{kiln};
    CRenderList renderList;
    CWidgetManager manager;
    RecordingSink sink;

private:
    CRenderList* savedList_ = nullptr;
    CWidgetManager* savedManager_ = nullptr;
};

// The three rectangles do not overlap: probe 1 covers x 10 to 110 and probe 2 x 200 to 300, both
// at y 20 to 70, while probe 3 sits at y 700 to 768. One click can therefore hit at most one of
// them.
const char* kThreeProbes = R"(<window w="1366" h="768" id="7" morphtime="0.25">
  <probe x="10" y="20" id="1" w="100" h="50" label="first"/>
  <comment x="0" y="0" id="99"/>
  <probe x="200" y="20" id="2" w="100" h="50" z="50"/>
  <probeimage x="0" y="700" id="3" w="100" h="68" z="10"/>
</window>)";

TEST_F(WidgetKit, WindowFileBuildsItsWidgetsInOrderAndListsThemForDrawingByZ) {
    CWidgetMainWnd* wnd = Load(kThreeProbes);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetId(), 7);
    EXPECT_DOUBLE_EQ(wnd->GetMorphTime(), 0.25);
    EXPECT_EQ(wnd->GetSink(), &sink);
    EXPECT_EQ(Ids(wnd), (std::vector<int>{1, 2, 3})) << "the unknown element is skipped";
    auto* first = static_cast<Probe*>(wnd->FindWidget(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label, "first") << "the class read its own attributes";
    EXPECT_EQ(first->z, CWidget::kDefaultZ);
    EXPECT_EQ(first->container, wnd);
    EXPECT_EQ(first->x1, 10);
    EXPECT_EQ(first->y1, 20);
    EXPECT_EQ(first->x2, 110);
    EXPECT_EQ(first->y2, 70);
    // Only a lower bound, so the test does not depend on how many layout passes a load makes.
    EXPECT_GE(first->layouts, 1);
    EXPECT_EQ(renderList.Size(), 3u);

    // Lower z is drawn first: 10, then 50, then probe 1 with the default z. File order, which
    // input and updates follow, is the reverse here.
    renderList.RenderAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3:render", "2:render", "1:render"}));
}

// The far edge is the scaled size plus the already floored near edge, floored again. For x that is
// 11 * 1.5 = 16.5, giving 16, then 151.5 + 16 = 167.5, giving 167. Adding the unfloored 16.5 would
// give 168, so these numbers tell the two methods apart.
TEST_F(WidgetKit, LayoutFloorsTheScaledRectangles) {
    // 2049 x 1152 is a screen scale of 1.5 in both directions.
    kiln.ints[State_ScreenWidth] = 2049;
    kiln.ints[State_ScreenHeight] = 1152;
    CWidgetMainWnd* wnd = Load(R"(<window w="1366" h="768" id="1"><probe x="11" y="21" id="1" w="101" h="33"/></window>)");
    CWidget* p = wnd->FindWidget(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x1, 16);  // floor(16.5)
    EXPECT_EQ(p->y1, 31);  // floor(31.5)
    EXPECT_EQ(p->x2, 167);  // floor(151.5 + 16)
    EXPECT_EQ(p->y2, 80);   // floor(49.5 + 31)
    EXPECT_EQ(wnd->GetScreenX2(), 2049);
    EXPECT_EQ(wnd->GetScreenY2(), 1152);

    kiln.ints[State_ScreenWidth] = 1366;
    kiln.ints[State_ScreenHeight] = 768;
    // A new screen size takes effect through this call, on the same widget objects. At scale 1 the
    // right edge becomes 11 + 101 = 112 and the bottom 21 + 33 = 54.
    manager.RelayoutAll();
    EXPECT_EQ(p->x1, 11);
    EXPECT_EQ(p->x2, 112);
    EXPECT_EQ(p->y2, 54);
}

TEST_F(WidgetKit, ABrokenWindowFileLeavesAnEmptyMainWindowWithoutSink) {
    struct Case {
        const char* what;
        const char* text;
    };
    // In the cases with two widgets the first is valid, so the failure comes when a widget already
    // exists and has to be deleted again. In the last case the earlier widget may repeat ids but
    // the later one may not, and the load still fails.
    const Case cases[] = {
        {"no w", R"(<window h="768" id="1"><probe x="0" y="0" id="1"/></window>)"},
        {"no h", R"(<window w="1366" id="1"><probe x="0" y="0" id="1"/></window>)"},
        {"no id", R"(<window w="1366" h="768"><probe x="0" y="0" id="1"/></window>)"},
        {"w not a number", R"(<window w="wide" h="768" id="1"/>)"},
        {"no window element", R"(<windows w="1366" h="768" id="1"/>)"},
        {"does not parse", R"(<window w="1366" h="768" id="1"><probe x="0" y="0" id="1"></window>)"},
        {"empty file", ""},
        {"widget without x", R"(<window w="1" h="1" id="1"><probe x="0" y="0" id="1"/><probe y="0" id="2"/></window>)"},
        {"widget without y", R"(<window w="1" h="1" id="1"><probe x="0" y="0" id="1"/><probe x="0" id="2"/></window>)"},
        {"widget without id", R"(<window w="1" h="1" id="1"><probe x="0" y="0" id="1"/><probe x="0" y="0"/></window>)"},
        {"class attribute fails",
         R"(<window w="1" h="1" id="1"><probe x="0" y="0" id="1"/><probe x="0" y="0" id="2" fail="1"/></window>)"},
        {"two probes share an id",
         R"(<window w="1" h="1" id="1"><probe x="0" y="0" id="1"/><probe x="5" y="5" id="1"/></window>)"},
        {"a probe repeats an image id",
         R"(<window w="1" h="1" id="1"><probeimage x="0" y="0" id="4"/><probe x="5" y="5" id="4"/></window>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe::made = 0;
        // Null on the first round. Later it is the window of the previous case, which lives until
        // the purge below, so the new window cannot reuse its address and the comparison is
        // meaningful.
        CWidgetMainWnd* before = manager.GetMainWindow();
        CWidgetMainWnd* wnd = Load(c.text, false);
        ASSERT_NE(wnd, nullptr) << "the new window stays the main window";
        EXPECT_NE(wnd, before);
        EXPECT_EQ(wnd->GetWidgetCount(), 0u) << "widgets made so far are deleted";
        EXPECT_EQ(wnd->GetSink(), nullptr);
        manager.PurgeOldMainWindows();
        EXPECT_EQ(Probe::live, 0) << "made " << Probe::made;
        EXPECT_EQ(renderList.Size(), 0u);
    }
    // With no files left, the load fails before there is any text to parse, and a main window is
    // still in place afterwards.
    kiln.files.clear();
    EXPECT_FALSE(manager.LoadMainWindow("dialogs\\missing.txt", &sink, nullptr));
    EXPECT_NE(manager.GetMainWindow(), nullptr);
}

// The text has several top-level elements. The one before the window is passed over and the second
// window is ignored, so the id is 3 and not 4.
TEST_F(WidgetKit, WindowIsTheFirstElementOfThatNameAndImagesMayShareIds) {
    CWidgetMainWnd* wnd = Load(R"(<other/><window w="1366" h="768" id="3">
        <probeimage x="0" y="0" id="9"/><probeimage x="1" y="1" id="9"/><probe x="2" y="2" id="10"/>
      </window><window w="1" h="1" id="4"/>)");
    EXPECT_EQ(wnd->GetId(), 3);
    EXPECT_EQ(Ids(wnd), (std::vector<int>{9, 9, 10}));
}

TEST_F(WidgetKit, BrokenWindowStillHostsAWidgetAddedInCode) {
    CWidgetMainWnd* wnd = Load(R"(<window w="1366" h="768" id="1"><probe x="0" y="0"/></window>)", false);
    // A widget takes the current main window as its container in its constructor, before it is
    // added. The order matters here: the failed load has to come first.
    auto* screen = new Probe;
    EXPECT_EQ(screen->container, wnd) << "made while the failed window is current";
    screen->id = 110;
    screen->w = kCanvasWidth;
    screen->h = kCanvasHeight;
    // Adding a widget in code also lays it out, so its right edge is known without a separate
    // layout call.
    wnd->AddWidget(screen);
    EXPECT_EQ(screen->x2, kCanvasWidth);

    // The point lies inside the widget, so it does send a command through its container. With no
    // sink set, the command is dropped and the press still counts as handled.
    InputEvent down = Mouse(InputEvent_MouseDown, 1, 40, 30);
    EXPECT_TRUE(manager.OnInput(&down));
    manager.Update(0.01f);
    renderList.RenderAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:down 40,30", "110:update", "110:render"}));
    EXPECT_TRUE(sink.commands.empty()) << "the failed window has no sink";
}

TEST_F(WidgetKit, ClicksReachEveryWidgetAndTheOneUnderThePointTellsTheSink) {
    CWidgetMainWnd* wnd = Load(kThreeProbes);
    // The window-to-canvas conversion doubles the point and moves it 6 left, 4 up.
    kiln.windowToGameScale = 2;
    kiln.windowToGameOffsetX = 6;
    kiln.windowToGameOffsetY = 4;
    // The conversion gives 128 * 2 - 6 = 250 and 22 * 2 - 4 = 40. Probe 3 still sees the press
    // after probe 2 has sent its command, so a hit does not end the pass.
    InputEvent down = Mouse(InputEvent_MouseDown, 1, 128, 22);  // canvas (250, 40): probe 2
    manager.OnInput(&down);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:down 250,40", "2:down 250,40", "sink 2 1", "3:down 250,40"}));
    ASSERT_EQ(sink.commands.size(), 1u);
    EXPECT_EQ(sink.commands[0], (RecordingSink::Command{7, 2, 1, wnd}));
}

TEST_F(WidgetKit, InputRouting) {
    // Neither probe has a size, so presses here are logged without a command. The sink lines below
    // come from the Enter and Esc keys alone.
    Load(R"(<window w="1366" h="768" id="1"><probe x="0" y="0" id="1"/><probe x="0" y="0" id="2"/></window>)");
    // The two flags are independent. Disabled widget 2 gets no input and no update but is still
    // drawn; hidden widget 1 gets both but is not drawn.
    manager.GetMainWindow()->FindWidget(2)->disabled = true;
    manager.GetMainWindow()->FindWidget(1)->hidden = true;
    struct Case {
        const char* what;
        InputEvent event;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"Enter reaches the sink first", Key(InputEvent_KeyDown, 13, 13), {"sink 1000 0", "1:key 13 13"}},
        {"Esc reaches the sink first", Key(InputEvent_KeyDown, 27, 27), {"sink 1001 0", "1:key 27 27"}},
        {"other keys only reach widgets", Key(InputEvent_KeyDown, 'A', 'a'), {"1:key 65 97"}},
        {"key up is ignored", Key(InputEvent_KeyUp, 13, 13), {}},
        {"left press", Mouse(InputEvent_MouseDown, 1, 5, 6), {"1:down 5,6"}},
        {"middle press is a left press", Mouse(InputEvent_MouseDown, 4, 5, 6), {"1:down 5,6"}},
        {"press with repeat is a double click", Mouse(InputEvent_MouseDown, 1, 5, 6, InputFlag_Repeat), {"1:dbl 5,6"}},
        {"release", Mouse(InputEvent_MouseUp, 1, 5, 6), {"1:up 5,6"}},
        {"move without a button", Mouse(InputEvent_MouseMove, 0, 7, 8), {"1:move 7,8"}},
        {"right press", Mouse(InputEvent_MouseDown, 2, 5, 6), {"1:rdown 5,6"}},
        {"right release reaches nobody", Mouse(InputEvent_MouseUp, 2, 5, 6), {}},
        {"right double click is a right press", Mouse(InputEvent_MouseDown, 2, 5, 6, InputFlag_Repeat), {"1:rdown 5,6"}},
        {"caption double click is ignored", Mouse(InputEvent_CaptionDoubleClick, 1, 5, 6), {}},
    };
    for (const Case& c : cases) {
        // A copy is passed, so the table stays as written whatever the call does with its event.
        InputEvent e = c.event;
        manager.OnInput(&e);
        EXPECT_EQ(TakeLog(), c.seen) << c.what;
    }
    InputEvent wheel;
    wheel.type = InputEvent_MouseWheel;
    wheel.wheel = -2;
    manager.OnInput(&wheel);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:wheel -2"}));

    manager.Update(0.02f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:update"})) << "disabled: no update; hidden: updated";
    renderList.RenderAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2:render"})) << "hidden: not drawn; disabled: drawn";
}

TEST_F(WidgetKit, WithoutAMainWindowNothingHappens) {
    InputEvent down = Mouse(InputEvent_MouseDown, 1, 1, 1);
    EXPECT_FALSE(manager.OnInput(&down));
    manager.Update(0.1f);
    manager.RelayoutAll();
    manager.PurgeOldMainWindows();
    EXPECT_TRUE(g_log.empty());
}

// The click at (20, 30) hits probe 1, whose command loads a new window while the old one is still
// walking its widgets. Deleting the old window there would free widgets yet to be visited, so it
// waits in a list. Four probes are alive at that point: three old and one new. The new probe does
// not get the click.
TEST_F(WidgetKit, AReplacedWindowStopsDrawingAndIsDeletedOnlyByThePurge) {
    Load(kThreeProbes);
    CWidgetMainWnd* old = manager.GetMainWindow();
    // A click on probe 1 opens another window from inside the input pass.
    sink.then = [&](const RecordingSink::Command& c) {
        if (c.widget == 1) Load(R"(<window w="1366" h="768" id="8"><probe x="0" y="0" id="5"/></window>)");
    };
    InputEvent down = Mouse(InputEvent_MouseDown, 1, 20, 30);
    manager.OnInput(&down);
    sink.then = nullptr;
    EXPECT_NE(manager.GetMainWindow(), old);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:down 20,30", "sink 1 1", "2:down 20,30", "3:down 20,30"}))
        << "the old window finishes its dispatch";
    EXPECT_EQ(manager.GetWindowsToDeleteCount(), 1u);
    EXPECT_EQ(Probe::live, 4);

    renderList.RenderAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"5:render"})) << "only the current main window draws";
    manager.Update(0.01f);
    manager.PurgeOldMainWindows();
    EXPECT_EQ(Probe::live, 1);
    EXPECT_EQ(manager.GetWindowsToDeleteCount(), 0u);
    EXPECT_EQ(renderList.Size(), 1u);
}

// A widget owned by another (a dialog of a screen) stays alive when the window goes.
struct Dialog : Probe {
    // This flag tells the window not to delete the widget when it clears, which leaves deletion to
    // whoever holds the pointer.
    Dialog() { ownedElsewhere = true; }
};

// A screen that owns dialogs and deletes them when it goes, as screens do.
struct Screen : Probe {
    std::vector<Dialog*> dialogs;
    // This runs while the window is being cleared, and the dialogs are also in that window's list.
    // Clearing must therefore cope with widgets vanishing from the list while it deletes another.
    ~Screen() override {
        for (Dialog* d : dialogs) delete d;
    }
};

TEST_F(WidgetKit, ClearingDeletesEachOwnedWidgetOnceWhateverTheirNumber) {
    manager.SetMainWindow(std::make_unique<CWidgetMainWnd>());
    CWidgetMainWnd* wnd = manager.GetMainWindow();
    auto* screen = new Screen;
    screen->id = 1;
    wnd->AddWidget(screen);
    std::vector<Dialog*> strays;  // dialogs nobody deletes with the window
    for (int i = 0; i < 150; ++i) {
        auto* p = new Probe;
        p->id = 100 + i;
        wnd->AddWidget(p);
        // Multiples of 10 below 150 give 15 dialogs owned by the screen, and multiples of 50 give
        // 3 strays (0, 50 and 100). With the screen and 150 probes that makes 169 widgets.
        // Clearing deletes the screen and the probes, the screen deletes its 15, and 3 remain.
        if (i % 10 == 0) {
            auto* d = new Dialog;
            d->id = 1000 + i;
            wnd->AddWidget(d);
            screen->dialogs.push_back(d);
        }
        if (i % 50 == 0) {
            auto* d = new Dialog;
            d->id = 5000 + i;
            wnd->AddWidget(d);
            strays.push_back(d);
        }
    }
    const int made = Probe::live;
    EXPECT_EQ(made, 1 + 150 + 15 + 3);
    EXPECT_EQ(renderList.Size(), size_t(made));

    wnd->Clear();
    EXPECT_EQ(wnd->GetWidgetCount(), 0u);
    EXPECT_EQ(renderList.Size(), 0u);
    EXPECT_EQ(Probe::live, 3) << "only the dialogs nobody owns are left";
    // The strays outlive the window, so a container pointer left in place would dangle by the time
    // they are deleted below.
    for (Dialog* d : strays) EXPECT_EQ(d->container, nullptr) << "no widget points at the cleared window";

    manager.CloseAll();
    for (Dialog* d : strays) delete d;  // the owner deletes them after the window is gone
    EXPECT_EQ(Probe::live, 0);
}

TEST_F(WidgetKit, WidgetsAddedOrDeletedDuringAPassAreNeitherSkippedNorRevisited) {
    Load(R"(<window w="1366" h="768" id="1">
      <probe x="0" y="0" id="1"/><probe x="0" y="0" id="2"/><probe x="0" y="0" id="3"/>
      <probe x="0" y="0" id="4"/><probe x="0" y="0" id="5"/></window>)");
    CWidgetMainWnd* wnd = manager.GetMainWindow();
    std::vector<CWidget*> opened;
    // Widget 3 deletes the widget before it and the one after it, and opens two
    // dialogs; the dialogs then delete themselves when they are first visited.
    Probe::hook = [&](Probe& p, const std::string& call) {
        // The empty check makes this run once, on the click; without it, the next update of widget
        // 3 would look up and delete the same ids again. Of the two dialogs only 21 deletes
        // itself, in its update, while 20 stays.
        if (p.id == 3 && opened.empty()) {
            delete wnd->FindWidget(2);
            delete wnd->FindWidget(4);
            for (int id : {20, 21}) {
                auto* d = new Probe;
                d->id = id;
                wnd->AddWidget(d);
                opened.push_back(d);
            }
        } else if (p.id == 21 && call == "update") {
            delete &p;
        }
    };
    InputEvent down = Mouse(InputEvent_MouseDown, 1, 1, 1);
    manager.OnInput(&down);
    // Widget 2 was logged before it was deleted, and 4 went before its turn. Widget 5 is still
    // reached although the list shrank in front of it, and 20 and 21, added during the pass, have
    // to wait for the next one.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:down 1,1", "2:down 1,1", "3:down 1,1", "5:down 1,1"}));
    EXPECT_EQ(Ids(wnd), (std::vector<int>{1, 3, 5, 20, 21}));

    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:update", "3:update", "5:update", "20:update", "21:update"}));
    EXPECT_EQ(Ids(wnd), (std::vector<int>{1, 3, 5, 20}));
    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:update", "3:update", "5:update", "20:update"}));
    EXPECT_EQ(renderList.Size(), 4u);
}

TEST_F(WidgetKit, AWidgetThatDeletesItselfAndItsWindowsWidgetsDuringUpdateIsSafe) {
    // Widget 1 clears its own window from inside the update pass: nothing after it is
    // visited, nothing is touched after deletion.
    Load(R"(<window w="1366" h="768" id="1"><probe x="0" y="0" id="1"/><probe x="0" y="0" id="2"/></window>)");
    CWidgetMainWnd* wnd = manager.GetMainWindow();
    auto* survivor = new Dialog;
    survivor->id = 3;
    wnd->AddWidget(survivor);
    // Clearing deletes the very probe whose call is running. That works because the window pointer
    // lives in this function and not in the probe, and because the probe's update ends when the
    // hook returns. The dialog survives but is not visited, since it is no longer in the window.
    Probe::hook = [&](Probe& p, const std::string& call) {
        if (p.id == 1 && call == "update") wnd->Clear();
    };
    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:update"}));
    EXPECT_EQ(wnd->GetWidgetCount(), 0u);
    EXPECT_EQ(survivor->container, nullptr);
    delete survivor;
    EXPECT_EQ(Probe::live, 0);
}

// A screen that opens a dialog when clicked and closes it from its update, and a
// dialog whose own button closes it from inside the click, as screens and picture
// sets do.
struct DialogScreen : Probe {
    Dialog* dialog = nullptr;
    bool closeNextUpdate = false;
    // The base call comes first, so the press is logged and the sink has reacted before a dialog
    // exists. There is no check of the rectangle: any press opens a dialog if none is open.
    void OnLButtonDown(double px, double py) override {
        Probe::OnLButtonDown(px, py);
        if (!dialog) {
            dialog = new Dialog;
            dialog->id = 50;
            container->AddWidget(dialog);
        }
    }
    void Update(float dt, bool active) override {
        Probe::Update(dt, active);
        // The flag works as a toggle, despite its name: with a dialog open the next update closes
        // it, and with none open it creates dialog 51. Either way it is reset, so each setting
        // acts once.
        if (closeNextUpdate && dialog) {
            delete dialog;
            dialog = nullptr;
            closeNextUpdate = false;
        } else if (closeNextUpdate) {
            dialog = new Dialog;
            dialog->id = 51;
            container->AddWidget(dialog);
            closeNextUpdate = false;
        }
    }
    // Deletes a dialog that is still open; a null pointer is fine. Anyone else who deletes the
    // dialog must also null the pointer, or it would be deleted twice.
    ~DialogScreen() override { delete dialog; }
};

TEST_F(WidgetKit, DialogsOpenedAndClosedFromClickHandlersAndUpdates) {
    manager.SetMainWindow(std::make_unique<CWidgetMainWnd>());
    CWidgetMainWnd* wnd = manager.GetMainWindow();
    wnd->SetSink(&sink);
    auto* screen = new DialogScreen;
    screen->id = 110;
    screen->w = kCanvasWidth;
    screen->h = kCanvasHeight;
    wnd->AddWidget(screen);
    auto* after = new Probe;
    after->id = 120;
    wnd->AddWidget(after);

    InputEvent down = Mouse(InputEvent_MouseDown, 1, 5, 5);
    manager.OnInput(&down);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:down 5,5", "sink 110 1", "120:down 5,5"}))
        << "the dialog opened by the click does not take that click";
    ASSERT_NE(screen->dialog, nullptr);

    // The dialog's button: the sink closes the dialog from inside the dialog's click.
    sink.then = [&](const RecordingSink::Command& c) {
        if (c.widget == 50) {
            delete screen->dialog;
            screen->dialog = nullptr;
        }
    };
    screen->dialog->w = 10;
    screen->dialog->h = 10;
    // A size set in code reaches the rectangle only through a layout pass. Without this call the
    // click at (5, 5) would miss the dialog and no command would close it.
    wnd->UpdateLayout();
    manager.OnInput(&down);
    // The screen is visited while its dialog is still open, so this click does not open a second
    // one. The dialog comes last because it was added last.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:down 5,5", "sink 110 1", "120:down 5,5", "50:down 5,5",
                                                   "sink 50 1"}));
    EXPECT_EQ(screen->dialog, nullptr);
    EXPECT_EQ(Ids(wnd), (std::vector<int>{110, 120}));
    sink.then = nullptr;

    // Open from one update, close from the next.
    screen->closeNextUpdate = true;
    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:update", "120:update"}));
    ASSERT_NE(screen->dialog, nullptr);
    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:update", "120:update", "51:update"}));
    // The screen precedes the dialog in the list, so it deletes dialog 51 before the pass gets
    // there, and no update of 51 is logged.
    screen->closeNextUpdate = true;
    manager.Update(0.01f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"110:update", "120:update"})) << "closed before its turn";
    EXPECT_EQ(Ids(wnd), (std::vector<int>{110, 120}));
    EXPECT_EQ(renderList.Size(), 2u);

    // At the end the window goes with the screen, which takes its dialog with it.
    screen->closeNextUpdate = true;
    manager.Update(0.01f);
    manager.CloseAll();
    EXPECT_EQ(Probe::live, 0);
}

TEST_F(WidgetKit, RemovedWidgetIsNoLongerDrawnWhateverItsZNow) {
    Load(kThreeProbes);
    CWidgetMainWnd* wnd = manager.GetMainWindow();
    CWidget* two = wnd->FindWidget(2);
    // Removal has to find the render entry even though the widget's current z no longer matches
    // the one it was listed under. A search by z 300 would leave an entry for a deleted widget.
    two->z = 300;  // listed under z 50
    // Removing a widget takes it out of the window without deleting it, so the test deletes it
    // itself.
    wnd->RemoveWidget(two);
    delete two;
    renderList.RenderAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3:render", "1:render"}));
}

TEST_F(WidgetKit, LoadMainWindowClearsTheMorphFlag) {
    kiln.AddFile("dialogs\\test.txt", kThreeProbes);
    // Starts as true, so the false seen afterwards must have been written by the load. The other
    // tests pass null for this argument.
    bool morph = true;
    EXPECT_TRUE(manager.LoadMainWindow("dialogs\\test.txt", &sink, &morph));
    EXPECT_FALSE(morph);
}

}  // namespace
