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
#include "game/screen_reports.h"
#include "game/program_entry.h"
#include "match3/m3.h"
#include "services/game_settings.h"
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

// The town starts the scene a built change names: the lighthouse its own, the
// festival the outro, which marks the outro seen and, with other titles offered,
// opens the other-games page.
TEST_F(MenuRun, BuiltChangesStartTheirScenesAndTheOutroEndsOnTheOtherGamesPage) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\" level=\"3\"/>");
    testsupport::ScratchFolder scratch;
    bool lighthouseScene = false, outroScene = false, menuAway = false, help = false, sceneGone = false;
    int lighthousePages = 0;
    Wait(1.3);
    Do([&] { g_house->StartBuild(ChangeTitled("The lighthouse")); });
    Wait(5.0);
    Do([&] {
        CPersonage* scene = g_mainMenu->Scene();
        lighthouseScene = scene && !scene->IsIntro() && !scene->IsOutro() && !g_house->IsBusy();
        lighthousePages = scene ? scene->PageCount() : 0;
        menuAway = g_mainMenu->IsScreenActive() && g_mainMenu->IsMenuHidden();
        // The scene ends as its report says.
        if (scene) g_mainMenu->OnMessage(screen_report::kSceneOver, nullptr);
        std::ofstream(scratch / "links.txt") << "title_slot https://example.org/0\n";
        g_settings->ScanSiblingTitles({}, scratch.Path(), (scratch / "links.txt").string());
        g_house->StartBuild(ChangeTitled("The festival"));
    });
    Wait(11.0);
    Do([&] { outroScene = g_mainMenu->Scene() && g_mainMenu->Scene()->IsOutro(); });
    // Its pages, the storm page clicked through.
    for (int k = 0; k < 4; ++k) {
        Wait(1.5);
        Click(kNextX, kNextY);
    }
    Wait(2.5);
    Do([&] {
        sceneGone = !g_mainMenu->Scene();
        help = g_mainMenu->Help() && g_mainMenu->Help()->Page() == CHelp::kOtherGamesPage;
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(lighthouseScene) << "the rebuilt lighthouse tells its scene";
    EXPECT_EQ(lighthousePages, 3);
    EXPECT_TRUE(menuAway) << "the menu stays away while a scene runs";
    EXPECT_TRUE(outroScene) << "the festival starts the outro";
    EXPECT_TRUE(sceneGone);
    EXPECT_TRUE(help) << "the outro ends on the other-games page";
    EXPECT_NE(ReadUserFile("Profiles.dat").find(" OutroStatus=\"1\""), std::string::npos) << ReadUserFile("Profiles.dat");
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

}  // namespace
