// The logo and loading screens on a fake engine: the logo folder's order and phases,
// what clicks and Esc do in each phase, the preload's counting and progress, and
// missing pictures, fonts, lists and windows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ansi_wide.h"
#include "framework/pictures/pictures_set.h"
#include "framework/render_list.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "game/loading_gui.h"
#include "game/logo_gui.h"
#include "platform/system.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/fuzz.h"
#include "tests/support/scratch_folder.h"

namespace {

// The fake engine with a program folder on disk, as the logo folder scan needs.
class ScreenKiln : public FakeKiln {
public:
    // Plain concatenation: programFolder has to end in a separator already, as folder.Path() does,
    // or the folder and file names would run together.
    std::wstring Resource_MakePathW(const std::wstring& filename) override {
        return AnsiToWide(programFolder.c_str()) + filename;
    }
};

class Screens : public ::testing::Test {
protected:
    // The globals are saved before they are pointed at this fixture's own objects, so the
    // destructor can put back whatever was there. Recorded message boxes are shared by the whole
    // process, hence the clear: a test that counts boxes must start from none.
    Screens() : scope(kiln) {
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.programFolder = folder.Path();
        // The values go in by position, so their order must match the members of the saved struct:
        // list, manager, resources.
        saved = {g_renderList, g_widgetManager, g_resourceManager};
        g_renderList = &renderList;
        g_widgetManager = &manager;
        g_resourceManager = &resources;
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
    }
    // By now a derived fixture's own members, such as the logo or loading object, are already
    // gone. Windows are closed first, while the globals still point at this fixture, so that
    // widgets can release their pictures before live textures are counted. Only then are the old
    // globals restored.
    ~Screens() override {
        manager.CloseAll();
        if (checkReleased) EXPECT_EQ(kiln.LiveTextures(), 0) << "the screen released its pictures";
        g_renderList = saved.list;
        g_widgetManager = saved.manager;
        g_resourceManager = saved.resources;
    }

    // Hands the event straight to the widget manager without advancing time. The default point is
    // the middle of the 1366 x 768 canvas.
    void Input(int type, int key = 1, float x = 683, float y = 384) {
        InputEvent e;
        e.type = type;
        e.key = key;
        e.x = x;
        e.y = y;
        manager.OnInput(&e);
    }
    // Press and release come with no frame between them, so a screen sees both before its next
    // update.
    void Click() {
        Input(InputEvent_MouseDown);
        Input(InputEvent_MouseUp);
    }
    // 27 is the key code of Esc.
    void Esc() { Input(InputEvent_KeyDown, 27); }
    // Runs frames of dt as the program does: the window's widgets, then the purge.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            manager.Update(dt);
            manager.PurgeOldMainWindows();
        }
    }
    // Renders once into an emptied quad list and returns the textures in drawing order, back to
    // front. No time passes, so it can be called between frames without moving a phase on. A 0 in
    // the result is a quad without a texture, which is how the black veil appears.
    std::vector<TextureHandle> DrawnTextures() {
        kiln.quads.clear();
        renderList.RenderAll();
        std::vector<TextureHandle> out;
        for (const GfxQuad& q : kiln.quads) out.push_back(q.tex);
        return out;
    }
    TextureHandle Handle(const std::string& name) const {
        // Released textures stay in the fake's map with alive unset, so the name alone isn't
        // enough to find the one in use. The result is 0 when none is alive.
        for (const auto& [handle, texture] : kiln.textures)
            if (texture.name == name && texture.alive) return handle;
        return 0;
    }

    testsupport::ScratchFolder folder;
    ScreenKiln kiln;
    // Built from kiln, so it must be declared after it. The render list, managers and resources
    // come later still and are therefore destroyed while the fake engine is in place.
    FakeKiln::Scope scope;
    CRenderList renderList;
    CWidgetManager manager;
    CResourceManager resources;
    // The logo screen gives back every picture it took; the loading screen keeps what
    // it preloads in the cache, as it is meant to.
    bool checkReleased = false;
    struct {
        CRenderList* list;
        CWidgetManager* manager;
        CResourceManager* resources;
    } saved{};
};

// ---------------------------------------------------------------- logo

class LogoScreen : public Screens {
protected:
    // A frame time that adds up exactly.
    static constexpr float kFrame = 0.125f;

    // Set here because the base destructor reads it, after this class's part of the object has
    // gone.
    LogoScreen() { checkReleased = true; }

    // Puts a picture into the logo folder on disk and lets the fake engine load it
    // by its full path.
    void FolderPicture(const std::string& name) {
        // Two registrations are needed: the file on disk is what the folder scan finds, and the
        // fake picture is what the load by full path returns. The file's bytes are never a real
        // image; the 64 x 64 size comes from the fake.
        folder.Write("logo/" + name, "picture");
        kiln.AddPicture(folder.Path() + "logo\\" + name, 64, 64);
    }
    void Start() {
        kiln.AddFile("dialogs\\logogui.txt", R"(<window w="1366" h="768" id="1"/>)");
        ASSERT_TRUE(logo.Start());
        widget = logo.GetWidget();
        ASSERT_NE(widget, nullptr);
    }
    CLogoGUI logo;
    CLogoWidget* widget = nullptr;
};

// The pictures are created in the order b, a, so only sorting can put a first. The folder named
// c.png and the text file check that the scan takes neither a directory with a picture's extension
// nor other files.
TEST_F(LogoScreen, FolderPicturesShowSortedByPathBeforeTheMakerLogo) {
    kiln.AddPicture(CLogoWidget::kMakerLogo, 1366, 768);
    FolderPicture("b.png");
    FolderPicture("a.jpg");
    folder.Write("logo/c.png/inside.png", "a folder, not a picture");
    folder.Write("logo/notes.txt", "not a picture");
    Start();
    EXPECT_TRUE(logo.IsRunning());
    EXPECT_TRUE(kiln.bools[State_DontSuspend]) << "runs on while the window is inactive";
    ASSERT_EQ(widget->Pictures().size(), 2u);
    EXPECT_EQ(widget->Pictures()[0].name, folder.Path() + "logo\\a.jpg");
    EXPECT_EQ(widget->Pictures()[1].name, folder.Path() + "logo\\b.png");

    const TextureHandle a = Handle(folder.Path() + "logo\\a.jpg");
    const TextureHandle b = Handle(folder.Path() + "logo\\b.png");
    const TextureHandle maker = Handle(CLogoWidget::kMakerLogo);
    EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{a, 0})) << "a under a black veil";
    // Each folder picture: 1.0 s in, 0.9 s held, 1.0 s out; frames of 1/8 s.
    struct Step {
        // Frames to run since the previous step, not since the start. The running totals are 4,
        // 12, 20, 26 and 50 frames, or 0.5, 1.5, 2.5, 3.25 and 6.25 s. One picture takes 2.9 s, so
        // 3.25 s falls in the second one's fade-in and 6.25 s is past both.
        int frames;
        int phase;
        // Position in the folder pictures; 2, the number of pictures, means they have all been
        // shown.
        size_t index;
    } steps[] = {{4, CLogoWidget::PictureIn, 0}, {8, CLogoWidget::PictureHold, 0}, {8, CLogoWidget::PictureOut, 0},
                 {6, CLogoWidget::PictureIn, 1}, {24, CLogoWidget::MakerIn, 2}};
    for (const Step& s : steps) {
        Frames(s.frames, kFrame);
        EXPECT_EQ(widget->GetPhase(), s.phase) << s.frames;
        EXPECT_EQ(widget->GetIndex(), s.index);
        if (s.index == 1 && s.phase == CLogoWidget::PictureIn)
            EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{b, 0})) << "then b";
    }
    EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{maker, 0}));
    Frames(13, kFrame);
    EXPECT_EQ(widget->GetPhase(), CLogoWidget::MakerHold);
    EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{maker})) << "fully shown: no veil";
    Frames(7, kFrame);
    EXPECT_EQ(widget->GetPhase(), CLogoWidget::MakerOut);
    // Eight frames are exactly 1.0 s and the screen still runs; the ninth ends it. The split pins
    // the end to a single frame, which works because 1/8 adds up without rounding.
    Frames(8, kFrame);
    EXPECT_TRUE(logo.IsRunning());
    Frames(1, kFrame);
    EXPECT_FALSE(logo.IsRunning()) << "over after the maker logo's fade-out";
    EXPECT_EQ(widget->GetPhase(), CLogoWidget::Over);
}

// With one folder picture, the frame counts land inside the phases: 3 frames are 0.375 s (fading
// in), 12 are 1.5 s (held), 20 are 2.5 s (fading out), and 30 and 42 fall in the maker logo's
// fade-in and hold. A click counts only in the two holds, while Esc is refused only in the first
// fade-in.
TEST_F(LogoScreen, AClickEndsTheScreenOnlyWhileAPictureIsHeldAndEscNotDuringTheFirstFadeIn) {
    struct Case {
        int frames;  // before the input
        bool esc;
        bool ends;
    } cases[] = {
        {3, false, false},   // phase 0
        {3, true, false},    // Esc in phase 0
        {12, false, true},   // phase 1
        {20, false, false},  // phase 2
        {20, true, true},    // Esc in phase 2
        {30, false, false},  // phase 3
        {30, true, true},
        {42, false, true},   // phase 4
    };
    for (const Case& c : cases) {
        FolderPicture("only.png");
        Start();
        Frames(c.frames, kFrame);
        if (c.esc) Esc();
        else Click();
        EXPECT_EQ(!logo.IsRunning(), c.ends) << c.frames << (c.esc ? " Esc" : " click") << " phase "
                                             << widget->GetPhase();
        // Each case needs a fresh widget at phase 0, so the old window is dropped and purged
        // before the next Start. This has to follow the check above, whose message still reads the
        // widget's phase.
        manager.DiscardMainWindow();
        manager.PurgeOldMainWindows();
        EXPECT_EQ(logo.GetWidget(), nullptr) << "the widget left with its window";
    }
}

// A missing maker logo draws only the veil; no folder goes straight to it.
TEST_F(LogoScreen, WithoutFolderOrMakerLogoItFadesOverBlackAndEnds) {
    Start();
    EXPECT_EQ(widget->GetPhase(), CLogoWidget::MakerIn);
    // Esc ends the screen but leaves its window and widget in place. The widget goes on drawing
    // its veil, and the 40 frames below (5 s) still carry it through the remaining phases to Over.
    Esc();
    EXPECT_FALSE(logo.IsRunning()) << "Esc works at once at the maker logo";
    EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{0}));
    Frames(40, kFrame);
    EXPECT_EQ(widget->GetPhase(), CLogoWidget::Over);
    EXPECT_EQ(DrawnTextures(), (std::vector<TextureHandle>{0}));
}

// ---------------------------------------------------------------- loading

class LoadingScreen : public Screens {
protected:
    // Everything is registered before Start, so a test can replace or erase a file in its body
    // first. The layout holds just the bar (22) and the invitation (21), the latter at alpha 0
    // until the list is done. No text element is in it, so any text found later was added by the
    // screen.
    LoadingScreen() {
        kiln.AddFile("dialogs\\loading.txt", R"(<window w="1366" h="768" id="2"/>)");
        kiln.AddPicture("fonts\\main.png", 512, 32);
        kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(10, 20));
        kiln.AddFile("fonts\\fonts.xml", R"(<font name="hints" tex="main.png" fnt="main.fnt"/>)");
        kiln.AddPicture("bar.png", 600, 30);
        kiln.AddPicture("click.png", 200, 30);
        kiln.AddFile(CLoadingScreenWidget::kPictureFile, R"(<ElementsList fadein="0">
            <Texture id="22" fname="bar.png" x="383" y="700"/>
            <Texture id="21" fname="click.png" x="583" y="640" alpha="0"/></ElementsList>)");
    }
    // Ignores the result of loading.Start() and looks the widget up through the main window.
    // widget is null when there is no window, so tests assert it before use. The preload list must
    // be registered earlier, since its total is already known when this returns.
    void Start() {
        loading.Start();
        CWidgetMainWnd* wnd = manager.GetMainWindow();
        widget = wnd ? dynamic_cast<CLoadingScreenWidget*>(wnd->FindWidget(CLoadingScreenWidget::kId)) : nullptr;
    }
    double BarCrop() {
        // The bar is filled by moving its right crop edge, a fraction from 0 to 1. A missing bar
        // gives -1, which no real progress equals.
        CPictureElement* bar = widget->GetScreen()->FindElement(CLoadingScreenWidget::kBarElement);
        return bar ? bar->cropX1 : -1;
    }
    static std::string Textures(int n) {
        std::string list;
        for (int i = 0; i < n; ++i) list += "<texture file=\"bar.png\"/>";
        return list;
    }
    CLoadingGUI loading;
    CLoadingScreenWidget* widget = nullptr;
};

// The list has 101 entries. The first frame takes 51: the total and 50 textures, so progress is 50
// / 200 = 0.25. The second takes the other 50 and the screen is done with only 100 of 200 counted,
// because the end of the list decides, not the total.
TEST_F(LoadingScreen, ALongListLoadsFiftyOneEntriesAFrameAndFillsTheBarByItsTotal) {
    kiln.AddFile("reslist.xml", "<total val=\"200\"/>" + Textures(100));
    Start();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(loading.IsRunning());
    EXPECT_TRUE(kiln.bools[State_DontSuspend]);
    EXPECT_EQ(widget->GetTotal(), 200);
    EXPECT_DOUBLE_EQ(BarCrop(), 0.0) << "an empty bar at first";
    Frames(1, 0.02f);
    EXPECT_EQ(widget->GetEntriesRead(), 51);
    EXPECT_EQ(widget->GetCounted(), 50) << "the total itself does not count";
    EXPECT_DOUBLE_EQ(widget->GetProgress(), 0.25);
    EXPECT_DOUBLE_EQ(BarCrop(), 0.25);
    EXPECT_FALSE(widget->IsDone());
    Frames(1, 0.02f);
    EXPECT_EQ(widget->GetCounted(), 100);
    EXPECT_TRUE(widget->IsDone());
    EXPECT_FALSE(kiln.bools[State_DontSuspend]) << "the list is through";
    EXPECT_EQ(kiln.textureLoads["bar.png"], 1) << "one picture, loaded once and cached";
    // Done: the bar fades out over 0.5 s and the invitation flashes.
    Frames(30, 0.02f);
    EXPECT_NEAR(widget->GetScreen()->GetElementAlpha(CLoadingScreenWidget::kBarElement), 0.0, 1e-9);
    EXPECT_GT(widget->GetScreen()->GetElementAlpha(CLoadingScreenWidget::kClickElement), 0.3);
    EXPECT_TRUE(loading.IsRunning()) << "it waits for a click";
}

// The total and 60 textures are 61 entries, so one frame leaves ten unread and the early click
// really comes before the end. The ten frames that follow last 0.2 s, long enough for a remembered
// click to have ended the screen. After the second click, 4 frames are 0.08 s and 6 are 0.12 s,
// either side of the tenth of a second.
TEST_F(LoadingScreen, AClickBeforeTheListIsDoneIsIgnoredAfterItTheScreenEndsATenthOfASecondLater) {
    kiln.AddFile("reslist.xml", "<total val=\"60\"/>" + Textures(60));
    Start();
    ASSERT_NE(widget, nullptr);
    Click();
    Frames(1, 0.02f);
    Frames(10, 0.02f);
    EXPECT_TRUE(widget->IsDone());
    EXPECT_TRUE(loading.IsRunning()) << "the early click is forgotten";
    Click();
    Frames(4, 0.02f);
    EXPECT_TRUE(loading.IsRunning());
    Frames(2, 0.02f);
    EXPECT_FALSE(loading.IsRunning());
    EXPECT_FALSE(kiln.bools[State_DontSuspend]);
}

// An entry without val counts 1, even if its kind is unknown or its file missing. In the first
// list that gives 1 + 3 + 1 + 1 + 1 + 1 + 1 = 9; in the fourth, 10 + 1 + 1 = 12.
TEST_F(LoadingScreen, EveryEntryCountsItsValueWhetherItLoadsOrNot) {
    struct Case {
        std::string list;
        // 64 bits wide, since two entries of 2147483647 sum to 4294967294, which an int can't
        // hold.
        int64_t counted;
        // 1 when the list has no total entry; a zero or negative total is reported as written.
        int total;
    } cases[] = {
        {R"(<texture/><unknown val="3"/><sound file="x.ogg"/><bytes file="none"/><fonts/><city phase="2"/><psparam file="a.psi"/>)",
         9, 1},
        {R"(<total val="0"/><texture file="bar.png" val="4"/><bytes/>)", 5, 0},
        {R"(<total val="-5"/><texture file="bar.png"/>)", 1, -5},
        {R"(<total val="40"/><scn file="s.scn" val="10"/><bpsparam file="a.psb"/><cpsparam file="a.psc"/>)", 12, 40},
        // The sum goes beyond the range of any one value.
        {R"(<total val="2147483647"/><bytes val="2147483647"/><bytes val="2147483647"/>)", 4294967294, 2147483647},
        {R"(<bytes val="-2147483648"/><bytes val="-2147483648"/>)", -4294967296, 1},
    };
    for (const Case& c : cases) {
        kiln.AddFile("reslist.xml", c.list);
        Start();
        ASSERT_NE(widget, nullptr);
        // All in one frame, then done.
        manager.Update(0.02f);
        EXPECT_EQ(widget->GetCounted(), c.counted) << c.list;
        EXPECT_EQ(widget->GetTotal(), c.total) << c.list;
        EXPECT_TRUE(widget->IsDone());
        // Holds even where the counts disagree with the total, such as 12 of 40 or a negative sum:
        // being done overrides the ratio.
        EXPECT_DOUBLE_EQ(widget->GetProgress(), 1.0) << "a finished list fills the bar";
        EXPECT_TRUE(std::isfinite(BarCrop()));
        manager.DiscardMainWindow();
        manager.PurgeOldMainWindows();
    }
    // The one missing particle description is reported as the particle loader does;
    // nothing else is.
    EXPECT_FALSE(platform::testing::MessageBoxes().empty());
    for (const auto& box : platform::testing::MessageBoxes())
        EXPECT_EQ(box.caption, "Cannot find particle") << box.text;
}

// At 51 entries a frame, the 120 files take three frames (51, 102, 120), so the first update must
// leave the list unfinished and show nothing. The single box then names missing0 to missing9 and
// sums up the other 120 - 10 = 110.
TEST_F(LoadingScreen, EntriesThatCannotBeLoadedAreToldInOneBoxOnceTheListIsDone) {
    std::string list;
    for (int i = 0; i < 120; ++i) list += "<psparam file=\"particles\\missing" + std::to_string(i) + ".psi\"/>";
    kiln.AddFile("reslist.xml", list);
    platform::testing::MessageBoxes().clear();
    Start();
    ASSERT_NE(widget, nullptr);
    manager.Update(0.02f);
    EXPECT_FALSE(widget->IsDone());
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << "no box while the list loads";
    for (int frame = 0; frame < 3 && !widget->IsDone(); ++frame) manager.Update(0.02f);
    ASSERT_TRUE(widget->IsDone());
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    const auto& box = platform::testing::MessageBoxes()[0];
    EXPECT_NE(box.caption.find("reslist.xml"), std::string::npos) << box.caption;
    EXPECT_NE(box.text.find("Cannot find particle: particles\\missing9.psi"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("missing10.psi"), std::string::npos) << "ten are named";
    EXPECT_NE(box.text.find("and 110 more"), std::string::npos) << box.text;
    manager.DiscardMainWindow();
    manager.PurgeOldMainWindows();
}

// Mutants of our own preload list: each runs the screen to its end, the bar within
// its frame, with no crash, hang or sanitizer report and at most one box.
TEST_F(LoadingScreen, DamagedPreloadListsRunToTheirEndInOneBoxAtMost) {
    const testsupport::Seed seed = testsupport::SampleFile("reslist.xml");
    testsupport::ForEachMutant({seed}, 1500, [&](const testsupport::Seed&, const std::string& bytes) {
        kiln.AddFile("reslist.xml", bytes);
        Start();
        ASSERT_NE(widget, nullptr);
        // The frame limit turns a list that never finishes into a failed check instead of a hang.
        for (int frame = 0; frame < 500 && !widget->IsDone(); ++frame) manager.Update(0.02f);
        EXPECT_TRUE(widget->IsDone());
        EXPECT_GE(widget->GetProgress(), 0.0);
        EXPECT_LE(widget->GetProgress(), 1.0);
        EXPECT_LE(platform::testing::MessageBoxes().size(), 1u);
        manager.DiscardMainWindow();
        manager.PurgeOldMainWindows();
    });
}

// 61 entries again, so one frame stops with 50 counted and the list unfinished, where the full bar
// of a finished list can't hide a bad ratio. A total of 2 would give 25, 0 would divide by zero
// and -3 would go negative; each must end up between 0 and 1.
TEST_F(LoadingScreen, TheProgressNeverLeavesZeroToOneWhateverTheTotal) {
    for (int total : {0, -3, 2}) {
        kiln.AddFile("reslist.xml", "<total val=\"" + std::to_string(total) + "\"/>" + Textures(60));
        Start();
        ASSERT_NE(widget, nullptr);
        manager.Update(0.02f);
        EXPECT_FALSE(widget->IsDone()) << total;
        EXPECT_GE(widget->GetProgress(), 0.0) << total;
        EXPECT_LE(widget->GetProgress(), 1.0) << total;
        EXPECT_DOUBLE_EQ(BarCrop(), widget->GetProgress());
        manager.DiscardMainWindow();
        manager.PurgeOldMainWindows();
    }
}

TEST_F(LoadingScreen, WithoutListItIsDoneInTheFirstFrameAndWithoutTheFontThereIsNoVersionLabel) {
    // No reslist.xml was registered either, so this run lacks both the font list and the preload
    // list.
    kiln.files.erase("fonts\\fonts.xml");
    Start();
    ASSERT_NE(widget, nullptr);
    for (const CPictureElement& e : widget->GetScreen()->Elements())
        EXPECT_NE(e.kind, PictureElement_Text) << "no label without the font";
    Frames(1, 0.02f);
    EXPECT_TRUE(widget->IsDone());
    EXPECT_EQ(widget->GetCounted(), 0);
    DrawnTextures();  // draws without the font
}

// The version label stands at (1250, 750) at half scale; a font too wide for the room
// there moves it in to end 16 pixels short of the canvas's right edge.
struct VersionLabelCase {
    int glyphWidth;  // of the label's lower-case letters, before the half scale
    bool movesIn;
};

class LoadingVersionLabel : public LoadingScreen, public ::testing::WithParamInterface<VersionLabelCase> {
protected:
    // Runs after the base constructor and replaces its glyph table with one of the tested width.
    // The font is read later, in Start, so the replacement is the one used.
    LoadingVersionLabel() { kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(GetParam().glyphWidth, 20)); }
};

TEST_P(LoadingVersionLabel, WithTheFontTheLabelIsAddedAtHalfScaleInsideTheCanvas) {
    Start();
    ASSERT_NE(widget, nullptr);
    const CPictureElement* label = nullptr;
    for (const CPictureElement& e : widget->GetScreen()->Elements())
        if (e.kind == PictureElement_Text) label = &e;
    ASSERT_NE(label, nullptr);
    // Measured with the same font and scale as the label, so the expected position follows the
    // glyph width.
    const double width = resources.FindFont("hints")->GetTextWidth(CLoadingScreenWidget::kVersionText, 0.5);
    // The right limit is 1366 - 16 = 1350, which leaves 100 pixels from x = 1250. A label 80 wide
    // stays at 1250; one 120 wide moves to 1230.
    EXPECT_DOUBLE_EQ(label->x, GetParam().movesIn ? 1366 - 16 - width : 1250);
    EXPECT_LE(label->x + width, 1366 - 16);
    EXPECT_DOUBLE_EQ(label->y, 750);
    EXPECT_DOUBLE_EQ(label->scale, 0.5);
    EXPECT_STREQ(widget->GetScreen()->GetElementText(label->id), CLoadingScreenWidget::kVersionText);
}

// Narrow glyphs that fit, the width the other loading tests use, and a much wider one.
INSTANTIATE_TEST_SUITE_P(GlyphWidths, LoadingVersionLabel,
                         ::testing::Values(VersionLabelCase{2, false}, VersionLabelCase{10, true},
                                           VersionLabelCase{24, true}));

// A broken installation without the loading window: a box names the file, the fonts
// are still loaded, and the screen is over at once so the game can start.
TEST_F(LoadingScreen, AMissingWindowFileShowsAnErrorBoxLoadsTheFontsAndEndsTheScreen) {
    // Removed after the fixture registered it. The test then calls loading.Start() directly,
    // because here its false result is part of what is checked.
    kiln.files.erase("dialogs\\loading.txt");
    EXPECT_FALSE(loading.Start());
    EXPECT_FALSE(loading.IsRunning());
    EXPECT_FALSE(kiln.bools[State_DontSuspend]);
    const auto& boxes = platform::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Cannot find window");
    EXPECT_EQ(boxes[0].text, "dialogs\\loading.txt");
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
    // With no widget there is no preload, so the font can only have come from Start itself.
    EXPECT_NE(resources.FindFont("hints"), nullptr);
}

}  // namespace
