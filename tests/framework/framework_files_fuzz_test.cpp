// Damaged window files, font lists, glyph tables and mesh scenes: each mutant of our
// sample files is loaded as the game loads it and then used (a window run, clicked
// and drawn, every font measuring and drawing a wrapped text, a scene's frames
// planned). No crash, hang or sanitizer report.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/bitmap_font.h"
#include "framework/render_list.h"
#include "framework/resource_manager.h"
#include "framework/scene2d.h"
#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget_classes.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_style.h"
#include "platform/system.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/fuzz.h"

namespace {

using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::SampleFiles;
using testsupport::SampleNames;
using testsupport::Seed;

// The length test comes first so that size() - 4 cannot wrap around for short names; a bare ".png"
// does not count as a picture.
bool IsPicture(const std::string& name) {
    return name.size() > 4 &&
           (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".jpg") == 0);
}

struct Sink : CGUICommandSink {
    // Clicks may raise commands for any control the mutant describes; they are accepted and
    // dropped.
    void OnCommand(int, int, int, CWidgetWnd*) override {}
};

// The whole sample content in the fake engine: pictures by name, other files as bytes.
class FrameworkFilesFuzz : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterWindowFileWidgetClasses(); }

    FrameworkFilesFuzz() : scope(kiln) {
        // Problems found while loading are shown as message boxes. Recording them instead keeps
        // the run from waiting for someone to close one.
        platform::testing::SetMessageBoxesRecordedOnly(true);
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        for (const std::string& name : SampleNames()) {
            // Each picture gets the same 256 x 64 size without its data being read, and sounds are
            // left out.
            if (IsPicture(name)) kiln.AddPicture(name, 256, 64);
            else if (name.find(".ogg") == std::string::npos) kiln.AddFile(name, SampleFile(name).bytes);
        }
        // The globals are remembered before they are redirected to this fixture's own objects, and
        // the destructor puts them back.
        saved = {g_renderList, g_widgetManager, g_resourceManager};
        g_renderList = &renderList;
        g_widgetManager = &manager;
        g_resourceManager = &resources;
        g_widgetStyle = CWidgetStyle{};
    }
    ~FrameworkFilesFuzz() override {
        // Windows are closed first, while the globals still point to this fixture's objects.
        manager.CloseAll();
        g_renderList = saved.list;
        g_widgetManager = saved.manager;
        g_resourceManager = saved.resources;
        g_widgetStyle = CWidgetStyle{};
    }

    void Input(int type, float x, float y) {
        InputEvent e;
        e.type = type;
        e.key = type == InputEvent_MouseMove ? 0 : 1;
        e.x = x;
        e.y = y;
        manager.OnInput(&e);
    }

    FakeKiln kiln;
    // Order matters: members are built from top to bottom and destroyed in reverse. The scope
    // needs kiln to exist, and the managers below it are created and destroyed while it is active.
    FakeKiln::Scope scope;
    CRenderList renderList;
    CWidgetManager manager;
    CResourceManager resources;
    Sink sink;
    struct {
        CRenderList* list;
        CWidgetManager* manager;
        CResourceManager* resources;
    } saved{};
};

TEST_F(FrameworkFilesFuzz, WindowFiles) {
    resources.LoadFonts();
    ForEachMutant(SampleFiles("dialogs", ".txt"), 2000, [&](const Seed& seed, const std::string& bytes) {
        kiln.quads.clear();
        kiln.AddFile(seed.name, bytes);
        if (manager.LoadMainWindow(seed.name.c_str(), &sink, nullptr)) {
            // Each position gets a move, a press and a release at the same point, then an update,
            // so a click takes effect before the next one.
            for (float x : {10.0f, 400.0f, 683.0f, 1300.0f}) {
                Input(InputEvent_MouseMove, x, 300);
                Input(InputEvent_MouseDown, x, 300);
                Input(InputEvent_MouseUp, x, 300);
                manager.Update(0.05f);
            }
            renderList.RenderAll();
        }
        // Done whether or not the load succeeded, so that what a refused file left behind is also
        // cleared before the next mutant.
        manager.CloseAll();
        manager.PurgeOldMainWindows();
    });
}

// Each font of the list measures, wraps and draws every byte there is.
void UseFonts(const CResourceManager& fonts) {
    char text[300];
    // Bytes 1 to 255 fill indexes 0 to 254 and the terminator follows, so the text is one string
    // without a zero inside.
    for (int i = 0; i < 255; ++i) text[i] = char(i + 1);
    text[255] = 0;
    for (const char* name : {"FONT_text", "hints", "FONT_text_italic", "FONT_match3", "username"}) {
        const CBitmapFont* font = fonts.FindFont(name);
        // A damaged list may have lost any of these names, so a missing font is no failure.
        if (!font) continue;
        font->GetTextWidth(text, 1);
        font->GetLineHeight(2);
        font->Render(10, 10, text, 0xFFFFFFFFu, 1);
        char wrapped[300];
        // WordWrap changes the text in place, so it works on a copy, which is then drawn with its
        // breaks.
        std::memcpy(wrapped, text, sizeof text);
        font->WordWrap(wrapped, 1, 200);
        font->RenderAlpha(10, 10, wrapped, 0.5, 0.5);
    }
}

TEST_F(FrameworkFilesFuzz, FontListsAndGlyphTables) {
    std::vector<Seed> seeds = SampleFiles("fonts", ".xml");
    for (Seed& s : SampleFiles("fonts", ".fnt")) seeds.push_back(std::move(s));
    ForEachMutant(seeds, 3000, [&](const Seed& seed, const std::string& bytes) {
        kiln.quads.clear();
        kiln.AddFile(seed.name, bytes);
        {
            // A new manager for each mutant, so that no font from the previous one is found. The
            // global points to it only inside this block and is set back before it is destroyed.
            CResourceManager fonts;
            g_resourceManager = &fonts;
            fonts.LoadFonts();
            UseFonts(fonts);
            fonts.RescaleFonts();
            // The fonts are used again because rescaling changes them after the load.
            UseFonts(fonts);
            g_resourceManager = &resources;
        }
        // LoadFonts reads the other font files as well, so the intact bytes are put back and only
        // one file is damaged at a time.
        kiln.AddFile(seed.name, SampleFile(seed.name).bytes);
    });
}

// Finds every texture a scene names.
class AnyTexture : public CScene::CTextureManager {
public:
    // Accepts any name, even a damaged one, and gives the full 0 to 1 rectangle, so that binding
    // does not depend on real pictures.
    bool LoadTexture(const char*, int, SceneTexture* t) override {
        t->texture = 1;
        t->left = t->top = 0;
        t->right = t->bottom = 1;
        return true;
    }
    void ReleaseTexture(SceneTexture*) override {}
};

TEST_F(FrameworkFilesFuzz, MeshScenes) {
    std::vector<Seed> seeds;
    for (const char* folder : {"Hints", "graph/m3", "graph/m3/zhuk"})
        for (Seed& s : SampleFiles(folder, ".scn")) seeds.push_back(std::move(s));
    ForEachMutant(seeds, 4000, [&](const Seed& seed, const std::string& bytes) {
        kiln.quads.clear();
        // The same bytes are read as both versions, whichever the sample was written for; a
        // refusal by one does not skip the other.
        for (int version : {1, 2}) {
            CScene2D scene(std::make_unique<AnyTexture>());
            if (!scene.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), version, 0)) continue;
            scene.BindTextures();
            const int frames = int(scene.FrameCount());
            // Covers the first, middle and last frame and some outside the range. For a scene
            // without frames the list becomes 0, 0, -1, 0, 7 and -1. The test for odd frames uses
            // != 0 because -1 % 2 is -1.
            for (int frame : {0, frames / 2, frames - 1, frames, frames + 7, -1})
                scene.PlanRender(frame, 1, 100, 100, 0.5f, frame % 2 != 0, 1.5f);
        }
        // The second way in: the resource manager loads the mutant by name, also when both direct
        // parses refused it.
        kiln.AddFile(seed.name, bytes);
        CResourceManager scenes;
        scenes.GetScene(seed.name.c_str());
    });
}

}  // namespace
