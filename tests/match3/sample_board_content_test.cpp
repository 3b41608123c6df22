// The match-3 board on the built sample content: every picture, effect description,
// scene and sound the board looks up when a level starts is there, and the board's
// dialogs load with the elements, pictures, fonts and values the board addresses.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/globals.h"
#include "game/profile_manager.h"
#include "match3/m3.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/support/content_check.h"

namespace {

class SampleBoardContent : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        source_ = std::make_unique<testsupport::BuiltContentSource>();
        Start({true, kCanvasWidth, kCanvasHeight});
        saved_ = g_engine;
        g_engine = engine;
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        g_resourceManager = new CResourceManager;
        ASSERT_TRUE(g_resourceManager->LoadFonts());
        g_profileManager = new CProfileManager;
        g_profileManager->LoadLevelList();
    }
    void TearDown() override {
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        g_engine = saved_;
        source_.reset();
        gfxtest::GraphicsTest::TearDown();
    }
    static void ExpectNoErrorBoxes() {
        for (const auto& box : platform::testing::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
    }
    std::unique_ptr<testsupport::BuiltContentSource> source_;
    Kiln* saved_ = nullptr;
};

TEST_F(SampleBoardContent, EveryAssetTheBoardLoadsIsThere) {
    testsupport::ContentRecorder recorder;
    CM3 board;
    board.Init(nullptr);
    board.InitLevel(1);
    ASSERT_TRUE(board.levelLoaded);

    const CM3Assets& assets = board.assets;
    ASSERT_FALSE(assets.PictureNames().empty());
    for (const std::string& name : assets.PictureNames()) EXPECT_NE(assets.Picture(name), nullptr) << name;
    ASSERT_FALSE(assets.EffectNames().empty());
    for (const std::string& name : assets.EffectNames()) {
        const bool beam = name.size() > 4 && name.compare(name.size() - 4, 4, ".psb") == 0;
        EXPECT_TRUE(beam ? assets.Beam(name) != nullptr : assets.Particles(name) != nullptr) << name;
    }
    // Scenes are looked up by name as well; each one the board asked for must parse.
    int scenes = 0;
    for (const auto& load : recorder.Loads())
        if (load.name.size() > 4 && load.name.compare(load.name.size() - 4, 4, ".scn") == 0) {
            ++scenes;
            EXPECT_NE(assets.Scene(load.name), nullptr) << load.name;
        }
    EXPECT_GT(scenes, 0);
    EXPECT_NE(assets.lightning.texture, nullptr) << "particles\\red.lfx and its texture";
    EXPECT_NE(assets.textFont, nullptr);
    EXPECT_NE(assets.usernameFont, nullptr);
    EXPECT_NE(assets.goalField, nullptr);
    // No sound system runs here: the sound files are asked for by name, as it would.
    ASSERT_EQ(assets.SoundNames().size(), size_t(kM3SoundCount));
    for (const std::string& name : assets.SoundNames()) {
        uint32_t size = 0;
        void* data = engine->Resource_Load(("sound\\" + name + ".ogg").c_str(), &size);
        EXPECT_NE(data, nullptr) << name;
        EXPECT_GT(size, 0u) << name;
        engine->Resource_Free(data);
    }
    testsupport::ExpectNoContentMisses(recorder);
    ExpectNoErrorBoxes();
}

// Each dialog of the board, loaded as the board loads it: the elements it writes
// into, shows, hides or crops are there, every button has its picture, every text
// its font, and the level-complete dialog its two transfer timings.
TEST_F(SampleBoardContent, TheBoardsDialogsHaveTheirElements) {
    struct Needs {
        const char* file;
        std::set<int> texts, buttons, pictures;
    } needs[] = {
        {"dialogs\\m3_game.xml", {8, 15}, {1, 2, 4, 87}, {16, 17, 88}},
        {"dialogs\\m3_game_limits.xml", {8, 14, 15}, {1, 2, 4, 87}, {10, 11, 12, 13, 16, 17, 88}},
        {"dialogs\\m3_game_nolim_nocolor.xml", {8, 15}, {1, 2, 4, 87}, {16, 17, 88}},
        {"dialogs\\m3_menu.xml", {}, {1, 2, 3, 4, 6}, {}},
        {"dialogs\\level_complete.xml", {12, 13, 34, 35, 131, 132}, {1, 2}, {38}},
        {"dialogs\\level_failed.xml", {10, 11}, {1, 2}, {}},
        {"dialogs\\confirm_replay.xml", {}, {1, 2}, {}},
        {"dialogs\\skip_m3.xml", {}, {1, 2}, {}},
    };
    testsupport::ContentRecorder recorder;
    for (const Needs& n : needs) {
        SCOPED_TRACE(n.file);
        CPicturesSet set(nullptr, 0);
        ASSERT_TRUE(set.Load(n.file));
        for (int id : n.texts) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "text " << id;
            EXPECT_EQ(e->kind, PictureElement_Text) << id;
            EXPECT_NE(e->object, nullptr) << "the font of text " << id;
        }
        for (int id : n.buttons) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "button " << id;
            EXPECT_EQ(e->kind, PictureElement_Button) << id;
            EXPECT_NE(e->Picture(), nullptr) << id;
        }
        for (int id : n.pictures) {
            const CPictureElement* e = set.FindElement(id);
            ASSERT_NE(e, nullptr) << "picture " << id;
            EXPECT_NE(e->Picture(), nullptr) << id;
        }
    }

    // The templates the board formats, each with the conversions it passes.
    CPicturesSet complete(nullptr, 0);
    ASSERT_TRUE(complete.Load("dialogs\\level_complete.xml"));
    EXPECT_GT(complete.GetCustomValue("transfer_down_delay"), 0.0);
    EXPECT_GT(complete.GetCustomValue("pause_after_transfer_down"), 0.0) << "the transfer finishes after this pause";
    const struct {
        int id;
        const char* conversions;
    } templates[] = {{34, "d"}, {35, "d"}, {131, "dddd"}, {132, "dd"}};
    for (const auto& t : templates) {
        const std::string text = complete.GetElementText(t.id) ? complete.GetElementText(t.id) : "";
        std::string found;
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
            size_t k = at + 1;
            while (k < text.size() && (std::isdigit(uint8_t(text[k])))) ++k;
            if (k < text.size()) found += text[k];
        }
        EXPECT_EQ(found, t.conversions) << "template " << t.id << ": \"" << text << "\"";
    }
    EXPECT_EQ(complete.GetElementAlpha(131), 0.0) << "templates stay hidden";
    EXPECT_EQ(complete.GetElementAlpha(132), 0.0);
    CPicturesSet failed(nullptr, 0);
    ASSERT_TRUE(failed.Load("dialogs\\level_failed.xml"));
    EXPECT_EQ(failed.GetElementAlpha(10), 0.0) << "the board shows the text of its mode";
    EXPECT_EQ(failed.GetElementAlpha(11), 0.0);

    testsupport::ExpectNoContentMisses(recorder);
    ExpectNoErrorBoxes();
}

}  // namespace
