// The seven widget classes of the window files, each built from a window-file
// snippet through the widget manager and driven by its input and update calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap_font.h"
#include "framework/render_list.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget_button.h"
#include "framework/widgets/widget_check_box.h"
#include "framework/widgets/widget_classes.h"
#include "framework/widgets/widget_edit_box.h"
#include "framework/widgets/widget_image.h"
#include "framework/widgets/widget_label.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_selection_list.h"
#include "framework/widgets/widget_slider.h"
#include "framework/widgets/widget_style.h"
#include "framework/widgets/widget_wnd.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/support/fake_kiln.h"

namespace {

// The fake engine, also recording dual-texture quads and answering the Shift key.
class WidgetKiln : public FakeKiln {
public:
    // The quad is copied because the pointer belongs to the caller, while the tests look at the
    // values after drawing has ended.
    void Gfx_RenderDualTextureQuad(const GfxDualQuad* quad) override { dualQuads.push_back(*quad); }
    bool Input_GetKeyState(int key) override { return key == Key_Shift && shiftHeld; }
    std::vector<GfxDualQuad> dualQuads;
    bool shiftHeld = false;
};

// Keeps the widget id and code of each command in order of arrival and drops the other arguments.
// The equality operator lets a test compare the whole sequence with a literal list.
struct Sink : CGUICommandSink {
    struct Command {
        int widget, code;
        bool operator==(const Command&) const = default;
    };
    void OnCommand(int, int widget, int code, CWidgetWnd*) override { commands.push_back({widget, code}); }
    std::vector<Command> commands;
};

// Puts a fresh fake engine, render list, widget manager and font behind the globals for each test
// and restores the old globals afterwards. Load() builds the main window from a snippet, the input
// helpers send events through the manager as a player would cause them, and the resulting commands
// collect in the sink.
class WidgetClasses : public ::testing::Test {
protected:
    static constexpr int kGlyphW = 10, kGlyphH = 20;

    // Runs once per test suite, and ButtonTest and ListTest inherit it, so the registration is
    // repeated within one process and has to tolerate that.
    static void SetUpTestSuite() { RegisterWindowFileWidgetClasses(); }

    WidgetClasses() : scope(kiln) {
        // With the screen as large as the canvas the scale is 1, so drawn coordinates can be
        // compared directly with those in the window files.
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        for (auto [name, w, h] : std::vector<std::tuple<const char*, int, int>>{{"btn_n.png", 100, 40},
                                                                              {"btn_l.png", 100, 40},
                                                                              {"btn_p.png", 100, 40},
                                                                              {"check.png", 32, 24},
                                                                              {"knob.png", 20, 30},
                                                                              {"bar.png", 300, 30},
                                                                              {"arrow.png", 20, 20},
                                                                              {"marker.png", 300, 24},
                                                                              {"bg.png", 64, 48}})
            kiln.AddPicture(name, w, h);
        kiln.AddPicture("fonts\\main.png", 512, 32);
        // The table is built from one glyph width and height, so the tests can work out text
        // positions from kGlyphW.
        kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(kGlyphW, kGlyphH));
        kiln.AddFile("fonts\\fonts.xml", "<font name=\"main\" tex=\"main.png\" fnt=\"main.fnt\"/>");
        saved = {g_renderList, g_widgetManager, g_resourceManager};
        g_renderList = &renderList;
        g_widgetManager = &manager;
        g_resourceManager = &resources;
        // Needs the font files added above and the globals already set; the font picture it loads
        // is the one texture that outlives the widgets.
        resources.LoadFonts();
        font = resources.FindFont("main");
        // The style is a global that a test may change, so it is reset both before and after each
        // test.
        g_widgetStyle = CWidgetStyle{};
    }
    ~WidgetClasses() override {
        // Closing comes first, while the globals still lead to this fixture's objects, and it must
        // precede the count below, which would otherwise include the pictures of live widgets.
        manager.CloseAll();
        EXPECT_EQ(kiln.LiveTextures(), 1) << "every widget released its pictures (the font keeps its own)";
        g_renderList = saved.list;
        g_widgetManager = saved.manager;
        g_resourceManager = saved.resources;
        g_widgetStyle = CWidgetStyle{};
    }

    // Loads a window holding the given elements.
    bool Load(const std::string& elements) {
        // The same path is written on every call, so tests that loop over cases rely on the newest
        // text being read.
        kiln.AddFile("dialogs\\w.txt", "<window w=\"1366\" h=\"768\" id=\"5\">" + elements + "</window>");
        return manager.LoadMainWindow("dialogs\\w.txt", &sink, nullptr);
    }
    // Gives null when there is no main window, no widget with this id, or one of another class. A
    // check against null therefore also proves that the element built the right class.
    template <typename W>
    W* Get(int id) {
        CWidget* w = manager.GetMainWindow() ? manager.GetMainWindow()->FindWidget(id) : nullptr;
        return dynamic_cast<W*>(w);
    }
    void Input(int type, float x, float y, int flags = 0) {
        InputEvent e;
        e.type = type;
        // A move carries no button, while presses and releases carry button 1.
        e.key = type == InputEvent_MouseMove ? 0 : 1;
        e.x = x;
        e.y = y;
        e.flags = flags;
        manager.OnInput(&e);
    }
    // Key code and character are set separately, because the edit box test needs events where one
    // of them is missing or where they disagree.
    void Key(int key, int character) {
        InputEvent e;
        e.type = InputEvent_KeyDown;
        e.key = key;
        e.character = character;
        manager.OnInput(&e);
    }
    void Wheel(int notches) {
        InputEvent e;
        e.type = InputEvent_MouseWheel;
        e.wheel = notches;
        manager.OnInput(&e);
    }
    // Press and release fall on the same point with no move before them and no time between them.
    void Click(float x, float y) {
        Input(InputEvent_MouseDown, x, y);
        Input(InputEvent_MouseUp, x, y);
    }
    // Released textures stay in the table under their old name, so only a live one counts. The
    // result 0 means none, which is also what quads without a picture carry.
    TextureHandle Handle(const std::string& name) const {
        for (const auto& [handle, texture] : kiln.textures)
            if (texture.name == name && texture.alive) return handle;
        return 0;
    }
    // Empties the record as it counts, so that the next check sees only later commands.
    size_t TakeCommands() {
        const size_t n = sink.commands.size();
        sink.commands.clear();
        return n;
    }

    // The order matters: scope is constructed from kiln and so must follow it. Members are
    // destroyed in reverse, which lets the resources, manager and render list go while the fake
    // engine still exists.
    WidgetKiln kiln;
    FakeKiln::Scope scope;
    CRenderList renderList;
    CWidgetManager manager;
    CResourceManager resources;
    Sink sink;
    CBitmapFont* font = nullptr;
    struct {
        CRenderList* list;
        CWidgetManager* manager;
        CResourceManager* resources;
    } saved{};
};

// ---------------------------------------------------------------- loading

TEST_F(WidgetClasses, AWindowFileBuildsEveryClassWithItsAttributes) {
    ASSERT_TRUE(Load(R"(
  <image    x="0"   y="0"   id="10" tex="bg.png" z="5"/>
  <image    x="0"   y="700" id="10" w="1366" h="68" a="128" r="0" g="0" b="16"/>
  <button   x="600" y="600" id="20" normal="btn_n.png" light="btn_l.png" press="btn_p.png"/>
  <label    x="500" y="100" id="30" w="366" h="40" font="main" text="Hello" halign="center" fontcolor="FFFFFF00"/>
  <edit     x="500" y="200" id="40" w="366" h="40" font="main" fontcolor="FF000000" cursorrgb1="00FF00" cursorrgb3="0000FF"/>
  <checkbox x="500" y="300" id="50" tex="check.png" pressx="490" pressy="290" pressw="60"/>
  <slider   x="500" y="400" id="60" w="300" h="30" btnw="20" btnh="30" btntex="knob.png" bartex="bar.png" sidemarginw="10"/>
  <list     x="500" y="450" id="70" w="300" h="200" font="main" btntex="arrow.png" markertex="marker.png"
            btn_w="20" btn_h="20" btn_x="280" btn_y1="0" btn_y2="180" step="24" halign="left"/>
  <list     x="900" y="450" id="71" w="300" h="100" font="main" btntex="arrow.png" markertex="marker.png"
            btn_w="20" btn_h="20" btn_x="280" btn_y1="0" btn_y2="80"/>
  <comment  x="0" y="0" id="99"/>)"));
    EXPECT_EQ(manager.GetMainWindow()->GetWidgetCount(), 9u) << "both images load under one id; the comment is skipped";

    auto* bg = Get<CImageWidget>(10);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->w, 64) << "size from the picture";
    EXPECT_EQ(bg->h, 48);
    EXPECT_EQ(bg->z, 5);
    EXPECT_EQ(bg->GetColour(), 0xFFFFFFFFu);
    // Both images have id 10 and the lookup returns the first, so the second is reached by its
    // position in the window.
    auto* shade = dynamic_cast<CImageWidget*>(manager.GetMainWindow()->GetWidgets()[1]);
    ASSERT_NE(shade, nullptr);
    // The channels are packed as alpha, red, green and blue from the top byte down: 128, 0, 0 and
    // 16 give 80 00 00 10.
    EXPECT_EQ(shade->GetColour(), 0x80000010u);
    EXPECT_EQ(shade->GetPicture(), nullptr);

    auto* button = Get<CButtonWidget>(20);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->x2 - button->x1, 100) << "size from the normal picture";
    EXPECT_EQ(button->y2 - button->y1, 40);
    EXPECT_EQ(button->GetState(), CButtonWidget::Normal);

    auto* label = Get<CLabelWidget>(30);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Hello");
    EXPECT_EQ(label->GetHAlign(), 1);
    EXPECT_EQ(label->GetVAlign(), 1) << "vertically centred by default";
    EXPECT_EQ(label->GetColour(), 0xFFFFFF00u);

    auto* edit = Get<CEditBoxWidget>(40);
    ASSERT_NE(edit, nullptr);
    // Points at four colours, one per corner, which are copied into a vector so that a single
    // comparison covers them all.
    const uint32_t* cursor = edit->GetCursorColours();
    EXPECT_EQ(std::vector<uint32_t>(cursor, cursor + 4), (std::vector<uint32_t>{0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}))
        << "cursorrgb1 sets every corner, cursorrgb3 the last two";
    EXPECT_EQ(edit->GetText(), "");

    auto* check = Get<CCheckBoxWidget>(50);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->IsChecked()) << "a check box starts checked";
    EXPECT_EQ(check->w, 32);

    auto* slider = Get<CSliderWidget>(60);
    ASSERT_NE(slider, nullptr);
    // No value is given in the file, so the slider starts in the middle.
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5);

    auto* list = Get<CSelectionListWidget>(70);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStep(), 24);
    // 200 / 24 leaves 8 whole rows, and one of them is the empty top step.
    EXPECT_EQ(list->GetVisibleRows(), 7) << "200 / 24 rows, the top step holding no item";
    EXPECT_TRUE(list->Items().empty());
    auto* fontList = Get<CSelectionListWidget>(71);
    ASSERT_NE(fontList, nullptr);
    EXPECT_EQ(fontList->GetStep(), int(font->GetLineHeight(1.0))) << "the step defaults to the font's line height";
}

TEST_F(WidgetClasses, AMissingRequiredAttributePictureOrFontFailsTheWindow) {
    // Both strings are complete attribute sets. A case that uses one and still fails does so
    // because of the rest of its element, such as a missing x or a repeated id.
    const char* kButton = R"(normal="btn_n.png" light="btn_l.png" press="btn_p.png")";
    const char* kList = R"(font="main" btntex="arrow.png" markertex="marker.png" btn_w="20" btn_h="20" btn_x="0" btn_y1="0" btn_y2="80")";
    // Several cases come in pairs to mark a boundary. An image without tex loads, but one naming
    // an absent picture fails; the slider's bartex behaves alike. The width "ten" is present but
    // not a number, which counts as a failure too.
    struct Case {
        std::string element;
        bool loads;
    } cases[] = {
        {std::string("<button x=\"1\" y=\"1\" id=\"1\" ") + kButton + "/>", true},
        {R"(<button x="1" y="1" id="1" normal="btn_n.png" light="btn_l.png"/>)", false},
        {R"(<button x="1" y="1" id="1" normal="btn_n.png" light="nowhere.png" press="btn_p.png"/>)", false},
        {std::string("<button y=\"1\" id=\"1\" ") + kButton + "/>", false},
        {std::string("<button x=\"1\" y=\"1\" id=\"1\" ") + kButton + "/><button x=\"9\" y=\"1\" id=\"1\" " + kButton +
             "/>",
         false},
        {R"(<label x="1" y="1" id="1" font="main"/>)", false},
        {R"(<label x="1" y="1" id="1" font="other" text="a"/>)", false},
        {R"(<edit x="1" y="1" id="1"/>)", false},
        {R"(<image x="1" y="1" id="1"/>)", true},
        {R"(<image x="1" y="1" id="1" tex="nowhere.png"/>)", false},
        {R"(<checkbox x="1" y="1" id="1"/>)", false},
        {R"(<slider x="1" y="1" id="1" w="100" h="10" btnw="ten" btnh="10" btntex="knob.png"/>)", false},
        {R"(<slider x="1" y="1" id="1" w="100" h="10" btnw="10" btnh="10" btntex="knob.png" bartex="nowhere.png"/>)", false},
        {R"(<slider x="1" y="1" id="1" w="100" h="10" btnw="10" btnh="10" btntex="knob.png"/>)", true},
        {std::string("<list x=\"1\" y=\"1\" id=\"1\" w=\"9\" h=\"9\" ") + kList + "/>", true},
        {R"(<list x="1" y="1" id="1" font="main" btntex="arrow.png" markertex="marker.png" btn_w="20" btn_h="20" btn_x="0" btn_y1="0"/>)",
         false},
        {R"(<list x="1" y="1" id="1" font="main" btntex="arrow.png" btn_w="20" btn_h="20" btn_x="0" btn_y1="0" btn_y2="8"/>)",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.element), c.loads) << c.element;
        manager.PurgeOldMainWindows();
    }
}

TEST_F(WidgetClasses, ImageColourComesFromItsChannelsOrItsHexadecimalText) {
    // A channel that is not given counts as 255. A value above 255 keeps its low byte: 300 - 256 =
    // 44, or 0x2C, hence FF2CFFFF. Hexadecimal text overrides the channels, but only if all of it
    // can be read, so "80zz" leaves them in force.
    struct Case {
        const char* attributes;
        uint32_t colour;
    } cases[] = {
        {"", 0xFFFFFFFF},
        {R"(a="64" r="1" g="2" b="3")", 0x40010203},
        {R"(a="64" r="1" g="2" b="3" color="ff102030")", 0xFF102030},
        {R"(a="64" r="1" g="2" b="3" color="80zz")", 0x40010203},
        {R"(r="300")", 0xFF2CFFFF},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(std::string("<image x=\"10\" y=\"20\" id=\"1\" w=\"30\" h=\"40\" ") + c.attributes + "/>"));
        // Quads pile up in the fake engine, so those of the previous case have to go before the
        // count below.
        kiln.quads.clear();
        renderList.RenderAll();
        ASSERT_EQ(kiln.quads.size(), 1u) << c.attributes;
        const GfxQuad& q = kiln.quads[0];
        // Without a picture the image is a plain coloured rectangle, drawn with texture 0.
        EXPECT_EQ(q.tex, 0u);
        for (const GfxVertex& v : q.v) EXPECT_EQ(v.color, c.colour) << c.attributes;
        // Corners 0 and 2 are opposite each other: (10, 20) and (10 + 30, 20 + 40).
        EXPECT_EQ((std::vector<float>{q.v[0].x, q.v[0].y, q.v[2].x, q.v[2].y}), (std::vector<float>{10, 20, 40, 60}));
        manager.PurgeOldMainWindows();
    }
}

// ---------------------------------------------------------------- button

class ButtonTest : public WidgetClasses {
protected:
    // The size comes from the normal picture, so the button covers x from 100 up to 200 and y from
    // 100 up to 140. A fatal failure in here keeps the test body from running with a null button.
    void SetUp() override {
        ASSERT_TRUE(Load(R"(<button x="100" y="100" id="7" normal="btn_n.png" light="btn_l.png" press="btn_p.png"/>)"));
        button = Get<CButtonWidget>(7);
        ASSERT_NE(button, nullptr);
    }
    // Goes through the manager, which passes on whether the window is active; a test that needs an
    // inactive window calls the button itself.
    void Update(float dt) { manager.Update(dt); }
    CButtonWidget* button = nullptr;
};

TEST_F(ButtonTest, APressFiresOnceWhenItsFadeCompletesWhetherReleasedOrHeld) {
    // Each round ends in Normal, so the second one starts from the same state as the first.
    for (bool releaseEarly : {true, false}) {
        Input(InputEvent_MouseMove, 150, 120);
        // The press takes over at once from the hover fade that the move has just begun.
        Input(InputEvent_MouseDown, 150, 120);
        EXPECT_EQ(button->GetState(), CButtonWidget::FadingToPress);
        Update(0.05f);
        if (releaseEarly) Input(InputEvent_MouseUp, 150, 120);
        // Moving off the button does not cancel the press.
        Input(InputEvent_MouseMove, 500, 500);
        // 0.15 s have passed since the press, short of the 0.18 s of the fade, so neither the
        // release nor the move away has sent anything.
        Update(0.1f);
        EXPECT_EQ(TakeCommands(), 0u) << "not at the release";
        // The total is now 0.20 s, past the end of the fade.
        Update(0.05f);
        EXPECT_EQ(sink.commands, (std::vector<Sink::Command>{{7, 1}})) << "at 0.18 s";
        EXPECT_EQ(button->GetState(), CButtonWidget::FadingPressToNormal);
        TakeCommands();
        // In the held round the release arrives only after the command, and must not cause a
        // second one.
        if (!releaseEarly) Input(InputEvent_MouseUp, 500, 500);
        Update(0.2f);
        EXPECT_EQ(button->GetState(), CButtonWidget::Normal);
        EXPECT_EQ(TakeCommands(), 0u) << "once only";
    }
}

TEST_F(ButtonTest, APressCompletingWhileTheWindowIsInactiveGoesBackWithoutFiring) {
    Input(InputEvent_MouseDown, 150, 120);
    // The second argument says that the window is inactive. 0.2 s is enough to complete the fade
    // in one step, which is the moment when the command would otherwise be sent.
    button->Update(0.2f, false);
    EXPECT_EQ(button->GetState(), CButtonWidget::FadingPressToNormal);
    button->Update(0.2f, false);
    EXPECT_EQ(button->GetState(), CButtonWidget::Normal);
    EXPECT_TRUE(sink.commands.empty());
}

TEST_F(ButtonTest, HoverFadesInAndOutAndAReversedFadeContinuesFromWhereItWas) {
    Input(InputEvent_MouseMove, 150, 120);
    EXPECT_EQ(button->GetState(), CButtonWidget::FadingToLight);
    Update(0.05f);
    Input(InputEvent_MouseMove, 99, 120);  // just left of the button
    EXPECT_EQ(button->GetState(), CButtonWidget::FadingLightToNormal);
    // 0.05 s of the 0.18 s had run, so the opposite fade starts at 0.18 - 0.05 = 0.13. The blend
    // stays where it was, and the picture does not jump.
    EXPECT_NEAR(button->GetClock(), 0.13, 1e-6) << "the mirrored clock";
    Input(InputEvent_MouseMove, 100, 139);  // back on its top-left edge
    EXPECT_EQ(button->GetState(), CButtonWidget::FadingToLight);
    // Mirrored a second time: 0.18 - 0.13 = 0.05, the point the first fade had reached.
    EXPECT_NEAR(button->GetClock(), 0.05, 1e-6);
    Update(0.2f);
    EXPECT_EQ(button->GetState(), CButtonWidget::Light);
    Input(InputEvent_MouseMove, 200, 120);  // x2 is outside
    EXPECT_EQ(button->GetState(), CButtonWidget::FadingLightToNormal);
    // The button had settled in Light, so there is nothing to mirror and the fade back starts at
    // its beginning.
    EXPECT_DOUBLE_EQ(button->GetClock(), 0.0);
    Update(0.2f);
    EXPECT_EQ(button->GetState(), CButtonWidget::Normal);
    EXPECT_TRUE(sink.commands.empty());
}

TEST_F(ButtonTest, FadesDrawAsOneCrossFadedQuadOrAsHardSwitchesWithTheStyleFlagOff) {
    const TextureHandle normal = Handle("btn_n.png"), light = Handle("btn_l.png");
    renderList.RenderAll();
    ASSERT_EQ(kiln.quads.size(), 1u);
    EXPECT_EQ(kiln.quads[0].tex, normal);

    Input(InputEvent_MouseMove, 150, 120);
    // Half of the 0.18 s fade, so the weight of the second picture is 127.5, rounded to 128.
    Update(0.09f);
    kiln.quads.clear();
    renderList.RenderAll();
    ASSERT_EQ(kiln.dualQuads.size(), 1u);
    EXPECT_TRUE(kiln.quads.empty());
    const GfxDualQuad& dq = kiln.dualQuads[0];
    EXPECT_EQ(dq.tex1, normal);
    EXPECT_EQ(dq.tex2, light);
    EXPECT_EQ(dq.v[0].color >> 24, 128u) << "half way toward the light picture";
    EXPECT_EQ((std::vector<float>{dq.v[0].x, dq.v[0].y, dq.v[2].x, dq.v[2].y}), (std::vector<float>{100, 100, 200, 140}));

    // The flag is read when drawing: the button is still in the middle of its fade, and the next
    // frame already shows one plain quad. The fixture's destructor puts the style back.
    g_widgetStyle.buttonFades = false;
    kiln.dualQuads.clear();
    renderList.RenderAll();
    EXPECT_TRUE(kiln.dualQuads.empty());
    ASSERT_EQ(kiln.quads.size(), 1u);
    EXPECT_EQ(kiln.quads[0].tex, light) << "the light picture at once";
}

// ---------------------------------------------------------------- check box

TEST_F(WidgetClasses, ACheckBoxTogglesOnlyInsideItsPressRectangle) {
    // The press rectangle covers x 90 to 99 and y 95 to 134, while the picture begins at x = 100.
    // The two only touch, so no click can hit both.
    ASSERT_TRUE(Load(R"(<checkbox x="100" y="100" id="3" tex="check.png" pressx="90" pressy="95" pressw="10" pressh="40"/>)"));
    auto* check = Get<CCheckBoxWidget>(3);
    ASSERT_NE(check, nullptr);
    renderList.RenderAll();
    EXPECT_EQ(kiln.quads.size(), 1u) << "checked: the mark is drawn";

    Click(110, 110);  // on the picture, outside the press rectangle
    EXPECT_TRUE(check->IsChecked());
    EXPECT_TRUE(sink.commands.empty());
    // Left of the picture but inside the press rectangle, which shows that the picture's own area
    // plays no part.
    Click(95, 100);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(sink.commands, (std::vector<Sink::Command>{{3, 1}}));
    kiln.quads.clear();
    renderList.RenderAll();
    EXPECT_TRUE(kiln.quads.empty()) << "unchecked: nothing";
    // The first column and the last row of the rectangle, 95 + 40 - 1 = 134, both still count.
    Click(90, 134);
    EXPECT_TRUE(check->IsChecked());
    Click(100, 100);  // x = pressx + pressw is outside
    EXPECT_TRUE(check->IsChecked());
}

TEST_F(WidgetClasses, ACheckBoxPressRectangleDefaultsToThePicture) {
    ASSERT_TRUE(Load(R"(<checkbox x="100" y="100" id="3" tex="check.png"/>)"));
    auto* check = Get<CCheckBoxWidget>(3);
    // The last pixel of the 32 by 24 picture, 100 + 31 and 100 + 23.
    Click(131, 123);
    EXPECT_FALSE(check->IsChecked());
    // One column too far. The box is already unchecked, so a click that counted would check it
    // again.
    Click(132, 110);
    EXPECT_FALSE(check->IsChecked());
}

// ---------------------------------------------------------------- edit box

TEST_F(WidgetClasses, AnEditBoxTakesLettersDigitsAndItsSignsUpToTwelve) {
    ASSERT_TRUE(Load(R"(<edit x="100" y="100" id="4" w="300" h="40" font="main"/>)"));
    auto* edit = Get<CEditBoxWidget>(4);
    ASSERT_NE(edit, nullptr);
    // The steps all act on one box, so each text builds on the one before and a new step changes
    // the expectations after it. A character, where there is one, decides what is typed: key 1
    // with '!' gives '!'. With character 0 the key code decides, so B gives b and 189 gives a
    // minus sign.
    struct Step {
        int key, character;
        bool shift;
        const char* text;  // after the key
    } steps[] = {
        {' ', ' ', false, ""},       // no leading space
        {'A', 'a', false, "a"},      // the character as typed
        {'B', 0, false, "ab"},       // a letter key without a character
        {'C', 0, true, "abC"},       // ... upper case with Shift
        {'7', '7', false, "abC7"},
        {189, 0, false, "abC7-"},
        {190, 0, false, "abC7-."},
        {' ', ' ', false, "abC7-. "},
        {'1', '!', true, "abC7-. !"},
        {188, ',', false, "abC7-. !"},  // not one of the signs
        {'3', '#', true, "abC7-. !"},
        {0, 0xE9, false, "abC7-. !"},   // no letter outside ASCII
        {8, 8, false, "abC7-. "},        // Backspace
        {46, 0, false, "abC7-."},       // Delete takes the last one too
        {'4', '$', true, "abC7-.$"},
        {'2', '@', true, "abC7-.$@"},
        {'7', '&', true, "abC7-.$@&"},
        {'8', '*', true, "abC7-.$@&*"},
        {187, '+', true, "abC7-.$@&*+"},
        {'Z', 'z', false, "abC7-.$@&*+z"},
        {'Y', 'y', false, "abC7-.$@&*+z"},  // twelve: full
        {8, 8, false, "abC7-.$@&*+"},        // Backspace still works
    };
    size_t changes = 0;
    for (const Step& s : steps) {
        // The box asks the engine about Shift instead of reading it from the event, so the state
        // has to be set before the key is sent.
        kiln.shiftHeld = s.shift;
        const std::string before = edit->GetText();
        Key(s.key, s.character);
        EXPECT_EQ(edit->GetText(), s.text) << "key " << s.key << " char " << s.character;
        // Five of the 22 steps are refused (the leading space, the comma, the '#', the non-ASCII
        // letter and the thirteenth character), which leaves 17 commands to expect.
        if (edit->GetText() != before) ++changes;
    }
    EXPECT_EQ(sink.commands.size(), changes) << "each change, and only a change, reports";
    for (const auto& c : sink.commands) EXPECT_EQ(c, (Sink::Command{4, 1}));

    edit->SetText("");
    // Drops whatever has been recorded so far, so that only the Backspace on the empty text is
    // judged.
    TakeCommands();
    Key(8, 8);
    EXPECT_TRUE(sink.commands.empty()) << "nothing to delete";
}

TEST_F(WidgetClasses, AnEditBoxCursorBlinksWhileItsWindowIsActive) {
    // The alpha climbs to 255 in half a second and falls back in the next. The quarter points give
    // 128 on the way up and 127 on the way down, so a change of rounding is noticed.
    struct Case {
        double t;
        int alpha;
    } cases[] = {{0, 0}, {0.25, 128}, {0.5, 255}, {0.75, 127}, {1.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CEditBoxWidget::CursorAlpha(c.t), c.alpha) << c.t;

    ASSERT_TRUE(Load(R"(<edit x="100" y="100" id="4" w="300" h="40" font="main" halign="left" valign="top"/>)"));
    auto* edit = Get<CEditBoxWidget>(4);
    // Called directly as for an inactive window, where the clock must stand still.
    edit->Update(0.5f, false);
    EXPECT_DOUBLE_EQ(edit->GetBlinkClock(), 0.0);
    // Quarters and halves have exact binary values, so the clock can be compared without a
    // tolerance.
    manager.Update(0.25f);
    manager.Update(0.5f);
    EXPECT_DOUBLE_EQ(edit->GetBlinkClock(), 0.75);
    manager.Update(0.25f);
    EXPECT_DOUBLE_EQ(edit->GetBlinkClock(), 0.0) << "wraps at 1 s";
    // Brings the cursor to full alpha, the FF in the top byte of the colours below. The letter
    // typed next does not restart the blink.
    manager.Update(0.5f);
    Key('A', 'a');
    kiln.quads.clear();
    renderList.RenderAll();
    ASSERT_GE(kiln.quads.size(), 2u);
    // The cursor is drawn after the text and without a picture, so it is the last quad and has
    // texture 0.
    const GfxQuad& cursor = kiln.quads.back();
    EXPECT_EQ(cursor.tex, 0u);
    // This box sets no cursor colours in its file, so these corners show the defaults.
    EXPECT_EQ(cursor.v[0].color, 0xFFFF0000u);
    EXPECT_EQ(cursor.v[2].color, 0xFFFF00FFu);
    EXPECT_FLOAT_EQ(cursor.v[1].x - cursor.v[0].x, 3);
    EXPECT_FLOAT_EQ(cursor.v[0].y, 100);
    EXPECT_NEAR(cursor.v[0].x, 100 + kGlyphW, 1) << "at the end of the text";
}

// ---------------------------------------------------------------- label

TEST_F(WidgetClasses, ALabelPlacesItsTextByItsAlignment) {
    // Measured with the font itself, so the expected positions follow the glyph table if that
    // changes.
    const double width = font->GetTextWidth("abc", 1.0), line = font->GetLineHeight(1.0);
    // The box runs from (100, 100) to (400, 200). Without attributes the text is at the left and
    // vertically centred. The word "middle" is not a horizontal alignment the label knows, so the
    // last case ends up like the first; the right-hand case starts one text width before 400.
    struct Case {
        const char* align;
        double x, y;
    } cases[] = {
        {"", 100, 150 - line / 2},
        {R"(halign="center" valign="top")", 250 - width / 2, 100},
        {R"(halign="right" valign="bottom")", 400 - width, 200 - line},
        {R"(halign="middle" valign="center")", 100, 150 - line / 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(std::string(R"(<label x="100" y="100" id="1" w="300" h="100" font="main" text="abc" )") +
                         c.align + "/>"));
        double x, y;
        Get<CLabelWidget>(1)->TextOrigin(&x, &y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.align;
        EXPECT_DOUBLE_EQ(y, c.y) << c.align;
        kiln.quads.clear();
        renderList.RenderAll();
        EXPECT_EQ(kiln.quads.size(), 3u) << "a glyph each";
        if (!kiln.quads.empty()) EXPECT_EQ(kiln.quads[0].v[0].color, 0xFFFFFFFFu);
        manager.PurgeOldMainWindows();
    }
}

// ---------------------------------------------------------------- slider

TEST_F(WidgetClasses, ASliderClickSetsTheValueBetweenItsMargins) {
    // The margins leave a travel from 110 to 310, 200 units long. A click at 160 is 50 units in
    // and gives 0.25, while 101 and 319 lie in the margins and are held at the ends.
    ASSERT_TRUE(Load(R"(<slider x="100" y="100" id="6" w="220" h="30" btnw="20" btnh="30" btntex="knob.png" sidemarginw="10"/>)"));
    auto* slider = Get<CSliderWidget>(6);
    ASSERT_NE(slider, nullptr);
    struct Case {
        float x;
        double value;
    } cases[] = {{110, 0.0}, {101, 0.0}, {310, 1.0}, {319, 1.0}, {160, 0.25}};
    for (const Case& c : cases) {
        // Starting from 0.5 makes every click a change and keeps the knob at 200 to 220, away from
        // the points clicked. The total of five commands shows that SetValue sends none itself.
        slider->SetValue(0.5);
        Click(c.x, 110);
        EXPECT_DOUBLE_EQ(slider->GetValue(), c.value) << c.x;
    }
    EXPECT_EQ(TakeCommands(), 5u);
    Click(320, 110);  // x2 is outside
    // y2 is 130 and lies outside as well.
    Click(150, 130);
    EXPECT_EQ(TakeCommands(), 0u);

    slider->SetValue(0.25);
    double kx, ky;
    slider->KnobPosition(&kx, &ky);
    // The position is the knob's top left corner: its centre is at 110 + 0.25 * 200 = 160, and
    // half of the 20 by 30 knob is taken off.
    EXPECT_DOUBLE_EQ(kx, 160 - 10);
    EXPECT_DOUBLE_EQ(ky, 115 - 15);
}

TEST_F(WidgetClasses, ASliderDragStopsForGoodOnceItLeavesItsAllowance) {
    ASSERT_TRUE(Load(R"(<slider x="100" y="100" id="6" w="220" h="30" btnw="20" btnh="30" btntex="knob.png" sidemarginw="10"/>)"));
    auto* slider = Get<CSliderWidget>(6);
    // At 0.5 the knob is centred on 210, so this press takes hold of it instead of moving it.
    Input(InputEvent_MouseDown, 210, 110);  // on the knob at 0.5
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(sink.commands.empty()) << "pressing the knob changes nothing yet";
    // The bottom edge is 130 and the allowance ends at 180. Only x sets the value: (160 - 110) /
    // 200 = 0.25.
    Input(InputEvent_MouseMove, 160, 179);  // within 50 below
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
    // The right edge is 320 and the allowance ends at 420. The drag goes on, but the value is held
    // at 1.
    Input(InputEvent_MouseMove, 419, 110);  // within 100 right: clamped
    EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0);
    EXPECT_EQ(TakeCommands(), 2u);
    // Past 180 the drag ends, and the x of this very move is ignored too, so the value stays at 1.
    Input(InputEvent_MouseMove, 160, 181);  // beyond 50 below
    EXPECT_FALSE(slider->IsDragging());
    Input(InputEvent_MouseMove, 160, 110);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0) << "stopped until the next press";
    EXPECT_EQ(TakeCommands(), 0u);
    // The knob now sits at 310, so this press takes hold of it again; after the release the
    // following move has no effect.
    Input(InputEvent_MouseDown, 310, 110);
    Input(InputEvent_MouseUp, 310, 110);
    Input(InputEvent_MouseMove, 160, 110);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0);
}

TEST_F(WidgetClasses, ASliderWhoseMarginsMeetKeepsAFiniteValue) {
    // Margins of 110 use up the whole width of 220 and leave a travel of 0; margins of 150 make it
    // -80. Dividing by such a travel would give an infinite, undefined or reversed value, so the
    // slider has to keep its 0.5 wherever it is clicked.
    for (const char* margin : {"110", "150"}) {
        ASSERT_TRUE(Load(std::string(R"(<slider x="100" y="100" id="6" w="220" h="30" btnw="20" btnh="30" btntex="knob.png" sidemarginw=")") +
                         margin + "\"/>"));
        auto* slider = Get<CSliderWidget>(6);
        for (float x : {101.f, 210.f, 319.f}) {
            Click(x, 105);
            EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5) << margin << " at " << x;
        }
        double kx, ky;
        slider->KnobPosition(&kx, &ky);
        EXPECT_TRUE(std::isfinite(kx));
        manager.PurgeOldMainWindows();
    }
}

// ---------------------------------------------------------------- selection list

class ListTest : public WidgetClasses {
protected:
    // The default step of 20 divides the height of 100 into five rows, the first of which holds no
    // item. Four of the six names are therefore visible, and there is room to scroll by two. All
    // names have three letters, which the drawing test counts on.
    void LoadList(const char* step = R"(step="20")") {
        ASSERT_TRUE(Load(std::string(R"(<list x="100" y="100" id="8" w="200" h="100" font="main" btntex="arrow.png"
            markertex="marker.png" btn_w="20" btn_h="20" btn_x="180" btn_y1="0" btn_y2="80" )") +
                         step + "/>"));
        list = Get<CSelectionListWidget>(8);
        ASSERT_NE(list, nullptr);
        for (const char* item : {"ann", "bob", "cid", "dee", "eve", "fay"}) list->Items().push_back(item);
    }
    CSelectionListWidget* list = nullptr;
};

TEST_F(ListTest, AClickSelectsTheItemOfItsRowAndADoubleClickReportsCodeTwo) {
    LoadList();
    ASSERT_EQ(list->GetVisibleRows(), 4);
    // Row n starts at y = 100 + 20 * n, and its item is the first visible one plus n - 1. So 125
    // falls in row 1 and selects item 0, and 179 is the last line of row 3 and selects item 2.
    Click(150, 110);  // row 0, the top step
    EXPECT_TRUE(sink.commands.empty());
    Click(150, 125);  // row 1
    EXPECT_EQ(list->GetSelected(), 0);
    Click(150, 179);  // row 3
    EXPECT_EQ(list->GetSelected(), 2);
    // A press with the repeat flag reports code 2 in place of code 1, not in addition to it, as
    // the list of commands below shows.
    Input(InputEvent_MouseDown, 150, 165, InputFlag_Repeat);  // row 3 again, double
    Click(150, 199);  // row 4
    EXPECT_EQ(list->GetSelected(), 3);
    Click(300, 150);  // right of it
    EXPECT_EQ(sink.commands, (std::vector<Sink::Command>{{8, 1}, {8, 1}, {8, 2}, {8, 1}}));

    // Shortening the items leaves the selection alone: it stays at 3 although only two items
    // remain. Row 3 would now be item 2, which does not exist, so the click changes and reports
    // nothing.
    list->Items().resize(2);
    TakeCommands();
    Click(150, 165);  // row 3: past the items
    EXPECT_EQ(list->GetSelected(), 3);
    EXPECT_TRUE(sink.commands.empty());
}

TEST_F(ListTest, TheWheelScrollsOneRowAfterAQuarterSecondWithTheEdgeSelection) {
    LoadList();
    Wheel(1);  // up at the top: nothing
    EXPECT_EQ(list->GetScrollDirection(), 0);
    Click(150, 125);  // selects ann, the top visible row
    TakeCommands();
    // The selection moves and is reported at once, while the first visible row changes only when
    // the quarter second is over.
    Wheel(-1);  // down: ann scrolls out, the selection moves with the list
    EXPECT_EQ(list->GetScrollDirection(), 1);
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_EQ(TakeCommands(), 1u);
    Click(150, 145);  // a click while a scroll is pending is ignored
    EXPECT_EQ(list->GetSelected(), 1);
    manager.Update(0.2f);
    EXPECT_EQ(list->GetFirstVisible(), 0);
    // Completes the 0.25 s: the list moves by one row and is ready for the next scroll.
    manager.Update(0.05f);
    EXPECT_EQ(list->GetFirstVisible(), 1);
    EXPECT_EQ(list->GetScrollDirection(), 0);
    Wheel(-1);
    manager.Update(0.25f);
    EXPECT_EQ(list->GetFirstVisible(), 2);
    // Four rows starting at item 2 reach item 5, the last of six, so 2 is the furthest first row.
    Wheel(-1);  // fay is visible: nothing further down
    EXPECT_EQ(list->GetScrollDirection(), 0);
    Click(150, 199);  // row 4: fay
    EXPECT_EQ(list->GetSelected(), 5);
    TakeCommands();
    // Afterwards items 1 to 4 will be visible, so the selection moves from 5 to 4.
    Wheel(1);  // up: fay on the bottom row scrolls out
    EXPECT_EQ(list->GetSelected(), 4);
    manager.Update(0.25f);
    EXPECT_EQ(list->GetFirstVisible(), 1);
    EXPECT_EQ(TakeCommands(), 1u);
}

TEST_F(ListTest, AStepOfZeroGivesAListWithoutRowsInsteadOfADivisionByZero) {
    // An explicit 0 is kept as it is and not replaced by the font's line height, which applies
    // only when the attribute is missing.
    LoadList(R"(step="0")");
    EXPECT_EQ(list->GetVisibleRows(), 0);
    Click(150, 150);
    Input(InputEvent_MouseDown, 150, 150, InputFlag_Repeat);
    // Clicks, double clicks and the wheel must all cope with having no rows, even though the list
    // holds six items.
    Wheel(-1);
    EXPECT_TRUE(sink.commands.empty());
    renderList.RenderAll();
    EXPECT_EQ(kiln.quads.size(), 2u) << "only the two buttons";
}

TEST_F(ListTest, ItDrawsItsButtonsTheMarkerBehindTheSelectionAndTheVisibleItems) {
    LoadList();
    // Row 2, so the marker is expected from y = 140 to 160.
    Click(150, 145);  // bob
    kiln.quads.clear();
    renderList.RenderAll();
    // Two buttons, the marker, then four items of three glyphs.
    ASSERT_EQ(kiln.quads.size(), 2u + 1u + 12u);
    // Top and bottom texture coordinates are swapped, so one arrow picture serves both directions.
    EXPECT_FLOAT_EQ(kiln.quads[1].v[0].ty, kiln.quads[0].v[3].ty) << "the down button is the up one mirrored";
    const GfxQuad& marker = kiln.quads[2];
    // The marker is stretched to the list's width and one step, 200 by 20, whatever the size of
    // its picture.
    EXPECT_EQ((std::vector<float>{marker.v[0].x, marker.v[0].y, marker.v[2].x, marker.v[2].y}),
              (std::vector<float>{100, 140, 300, 160}));
}

}  // namespace
