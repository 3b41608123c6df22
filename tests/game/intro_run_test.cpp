// The real program on our sample content tells its story: a new player names
// themselves and presses "Play"; the intro comes first under its night sky, clicks in
// its first six seconds change nothing, its pages and its storm pass, and then level
// 1 starts with the intro marked seen in Profiles.dat. Every name loaded on the way
// must be in our content, and no error box may appear. Snapshots of the intro's first
// page under its sky and of the storm's flash are the README's pictures
// (docs/intro_sky.png, docs/intro_storm.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/house.h"
#include "game/main_menu.h"
#include "game/personage.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "match3/m3.h"
#include "platform/gfx/device.h"
#include "services/game_settings.h"
#include "tests/game/match3_run.h"
#include "tests/game/menu_run.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

// The scene's "Next" button (dialogs\personage.xml).
constexpr int kNextX = 683, kNextY = 528;

TEST_F(MenuRun, ANewPlayerSeesTheIntroThenTheFirstLevel) {
    testsupport::ScratchFolder scratch;
    const std::string skyShot = (scratch / "intro_sky.bmp").string();
    const std::string stormShot = (scratch / "intro_storm.bmp").string();
    testsupport::ContentRecorder recorder;
    bool intro = false, skyShown = false, blocked = false, pageShown = false, stormOn = false, flashed = false;
    bool boardAfter = false, sceneGone = false;
    int pagesTurned = 0, ordinal = 0, stars = 0;
    Wait(0.7);
    Key(Key_Enter);  // the offered name
    Wait(2.5);
    Click(at::kMenuX, at::kPlayY);
    Wait(1.0);
    Do([&] {
        CPersonage* scene = g_mainMenu ? g_mainMenu->Scene() : nullptr;
        intro = scene && scene->IsIntro() && g_mainMenu->IsScreenActive() && !g_mainMenu->Board();
        skyShown = scene && scene->Sky() && scene->Dialog()->GetElementAlpha(CPersonage::kSkyId) == 1;
    });
    // Clicks in the first six seconds are ignored.
    Click(kNextX, kNextY);
    Wait(2.0);
    Click(kNextX, kNextY);
    Wait(4.5);
    Do([&] {
        CPersonage* scene = g_mainMenu ? g_mainMenu->Scene() : nullptr;
        blocked = scene && scene->Page() == 0;
        pageShown = scene && scene->Dialog()->GetElementAlpha(CPersonage::kFirstPageId) == 1;
        stars = scene && scene->Sky() ? scene->Sky()->CountShown() : 0;
        g_engine->System_Snapshot(skyShot.c_str());
    });
    // "Then came the storm." and the storm.
    Click(kNextX, kNextY);
    Wait(1.0);
    Click(kNextX, kNextY);
    Wait(0.4);
    Do([&] {
        CPersonage* scene = g_mainMenu ? g_mainMenu->Scene() : nullptr;
        stormOn = scene && scene->StormState() == CPersonage::StormFlash;
        if (scene) {
            const CParticleSystem* flash = scene->Dialog()->GetElementObject<CParticleSystem>(CPersonage::kFlashId);
            flashed = flash && flash->LiveCount() > 0;
        }
        g_engine->System_Snapshot(stormShot.c_str());
    });
    Click(kNextX, kNextY);  // guarded
    Wait(6.5);
    Do([&] {
        CPersonage* scene = g_mainMenu ? g_mainMenu->Scene() : nullptr;
        pagesTurned = scene ? scene->Page() : -1;
    });
    Click(kNextX, kNextY);
    Wait(1.0);
    Click(kNextX, kNextY);
    Wait(2.5);
    Do([&] {
        sceneGone = g_mainMenu && !g_mainMenu->Scene();
        CM3* board = g_mainMenu ? g_mainMenu->Board() : nullptr;
        boardAfter = board != nullptr;
        ordinal = board ? board->Level().ordinal : 0;
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(intro) << "\"Play\" starts the intro first";
    EXPECT_TRUE(skyShown);
    EXPECT_GT(stars, 1000) << "a new player's sky is full of stars";
    EXPECT_TRUE(blocked) << "clicks in the first six seconds change nothing";
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(stormOn);
    EXPECT_TRUE(flashed) << "the storm's flash shows";
    EXPECT_EQ(pagesTurned, 3) << "the storm moves on by itself, a click during it changes nothing";
    EXPECT_TRUE(sceneGone);
    EXPECT_TRUE(boardAfter) << "the first level follows the intro";
    EXPECT_EQ(ordinal, 1);
    EXPECT_NE(ReadUserFile("Profiles.dat").find(" InitStatus=\"0\""), std::string::npos) << ReadUserFile("Profiles.dat");
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
    for (const std::string& path : {skyShot, stormShot})
        EXPECT_EQ(testsupport::ReadFileBytes(path).substr(0, 2), "BM") << path;
    // QM7_INTRO_SHOTS names a folder where the two snapshots are kept (for the README).
    if (const char* out = std::getenv("QM7_INTRO_SHOTS")) {
        for (const std::string& path : {skyShot, stormShot})
            std::filesystem::copy_file(path, std::filesystem::path(out) / std::filesystem::path(path).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

// The index of the town's change with that title; 0 when none.
int ChangeTitled(const char* title) {
    for (int c = 1; g_house && c <= g_house->ChangeCount(); ++c)
        if (g_house->Change(c).title == title) return c;
    return 0;
}

// The rebuilt lighthouse tells its own scene, with the menu away while it runs.
TEST_F(MenuRun, TheLighthouseStartsItsScene) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\" level=\"3\"/>");
    bool lighthouseScene = false, menuAway = false;
    int lighthousePages = 0;
    Wait(1.3);
    Do([&] { g_house->StartBuild(ChangeTitled("The lighthouse")); });
    Wait(5.0);
    Do([&] {
        CPersonage* scene = g_mainMenu->Scene();
        lighthouseScene = scene && !scene->IsIntro() && !scene->IsOutro() && !g_house->IsBusy();
        lighthousePages = scene ? scene->PageCount() : 0;
        menuAway = g_mainMenu->IsScreenActive() && g_mainMenu->IsMenuHidden();
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(lighthouseScene) << "the rebuilt lighthouse tells its scene";
    EXPECT_EQ(lighthousePages, 3);
    EXPECT_TRUE(menuAway) << "the menu stays away while a scene runs";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

// The rows of our sample level list.
int SampleLevelRows() {
    const std::string list = testsupport::ReadFileBytes(
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "level" / "levels.xml");
    int rows = 0;
    for (size_t at = list.find(" number=\""); at != std::string::npos; at = list.find(" number=\"", at + 1)) ++rows;
    return rows;
}

// A player at the last row wins it by mouse; the festival is built, the outro follows
// it, its pages (the storm page among them) are clicked through, the outro is marked
// seen and, with other titles offered, the other-games page opens.
// Nothing reaches the GL device in this run: its pixels are not checked here, and the
// software rasteriser's time for several hundred frames would be most of the run.
class OutroRun : public menutest::Match3Run {
protected:
    void SetUp() override {
        menutest::Match3Run::SetUp();
        platform::gfx::testing::SetSubmitDisabled(true);
    }
    void TearDown() override {
        platform::gfx::testing::SetSubmitDisabled(false);
        menutest::Match3Run::TearDown();
    }

    // Frames between two clicks on "Next": longer than a page's fade.
    static constexpr int kFramesPerPage = 15;
    // Frames given to the help page to open once the scene is over.
    static constexpr int kFramesAfterScene = 25;

    bool RunOver(CM3* board) override {
        if (!g_house || !g_mainMenu) return true;
        if (!titlesOffered && g_settings) {
            std::ofstream(scratch / "links.txt") << "title_slot https://example.org/0\n";
            g_settings->ScanSiblingTitles({}, scratch.Path(), (scratch / "links.txt").string());
            titlesOffered = true;
        }
        if (board || !sawBoard) return false;
        if (g_house->IsBusy()) {
            built = true;
            return false;
        }
        CPersonage* scene = g_mainMenu->Scene();
        if (scene) {
            outroScene = outroScene || scene->IsOutro();
            if (++sceneFrames % kFramesPerPage == 0 && hand.empty()) HandClick(kNextX, kNextY);
            return sceneFrames > 40 * kFramesPerPage;
        }
        if (!outroScene) return ++idleFrames > 200;  // no scene after the build: a failure
        if (++afterScene < kFramesAfterScene) return false;
        help = g_mainMenu->Help() && g_mainMenu->Help()->Page() == CHelp::kOtherGamesPage;
        return true;
    }

    testsupport::ScratchFolder scratch;
    bool titlesOffered = false, built = false, outroScene = false, help = false;
    int sceneFrames = 0, idleFrames = 0, afterScene = 0;
};

TEST_F(OutroRun, WinningTheLastLevelBuildsTheFestivalAndTheOutroEndsOnTheOtherGamesPage) {
    const int lastRow = SampleLevelRows();
    ASSERT_GT(lastRow, 1);
    shot = (scratch / "board.bmp").string();
    testsupport::ContentRecorder recorder;
    EXPECT_EQ(PlayFromRow(lastRow, [this](bool handBusy) { return Frame(handBusy); }, 1), 0);

    EXPECT_TRUE(complete) << "no level-complete dialog after " << moves << " moves and " << frames << " frames";
    EXPECT_TRUE(collected);
    EXPECT_TRUE(built) << "the last level's win builds the festival";
    EXPECT_TRUE(outroScene) << "the festival starts the outro";
    EXPECT_TRUE(help) << "the outro ends on the other-games page";
    EXPECT_NE(ReadUserFile("Profiles.dat").find(" OutroStatus=\"1\""), std::string::npos) << ReadUserFile("Profiles.dat");
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

}  // namespace
