// The main menu inside the real program on our sample content, driven by mouse
// events: every menu answer and every screen report reaches its handler, the idle
// slide-out, the exit confirmation and the rebuild after a change of player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/change_name.h"
#include "game/game.h"
#include "game/help.h"
#include "game/house.h"
#include "game/main_menu.h"
#include "game/options.h"
#include "game/personage.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "game/screen_reports.h"
#include "match3/m3.h"
#include "tests/game/menu_run.h"
#include "tests/services/sound_recorder.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

constexpr const char* kOneProfile = "<profile name=\"Ann\" InitStatus=\"0\"/>";

TEST_F(MenuRun, EveryMenuAnswerOpensItsScreenAndItsReportDeletesIt) {
    WriteProfiles(kOneProfile);
    struct Seen {
        std::string name;
        bool options = false, optionsGone = false;
        int helpPage = 0;
        bool helpGone = false, players = false, exitOpen = false, exitGone = false, menuBack = false;
    } seen;
    Wait(1.3);
    Do([&] {
        const char* text = g_mainMenu ? g_mainMenu->Menu()->GetElementText(CMainMenu::kNameTextId) : nullptr;
        seen.name = text ? text : "";
    });
    Click(at::kMenuX, at::kOptionsY);
    Wait(0.6);
    Do([&] { seen.options = g_mainMenu->Options() != nullptr; });
    Click(at::kCancelX, at::kButtonsY);
    Wait(0.6);
    Do([&] { seen.optionsGone = g_mainMenu->Options() == nullptr; });
    Move(10, 10);
    Wait(1.2);
    Click(at::kMenuX, at::kGamesY);
    Wait(0.6);
    Do([&] { seen.helpPage = g_mainMenu->Help() ? g_mainMenu->Help()->Page() : 0; });
    Click(at::kCloseX, at::kHelpButtonsY);
    Wait(0.6);
    Do([&] { seen.helpGone = g_mainMenu->Help() == nullptr; });
    Move(10, 10);
    Wait(1.2);
    Click(at::kMenuX, at::kPlayersY);
    Wait(0.1);
    Do([&] { seen.players = g_mainMenu->PlayerDialog() != nullptr; });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(seen.name, "Ann");
    EXPECT_TRUE(seen.options) << "answer 2 opens the options";
    EXPECT_TRUE(seen.optionsGone) << "1000 deletes the options";
    EXPECT_EQ(seen.helpPage, CHelp::kOtherGamesPage) << "answer 4 opens the other-games page";
    EXPECT_TRUE(seen.helpGone) << "1031 deletes the help";
    EXPECT_TRUE(seen.players) << "answer 5 opens the player list";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

TEST_F(MenuRun, ExitAsksFirstAndItsYesEndsTheProgramThroughTheStopOrder) {
    WriteProfiles(kOneProfile);
    bool confirmOpen = false, confirmGone = false, stillRunning = false;
    Wait(1.3);
    Click(at::kMenuX, at::kExitY);
    Wait(0.4);
    Do([&] { confirmOpen = g_mainMenu->ExitConfirmation() != nullptr; });
    Click(at::kNoX, at::kYesNoY);
    Wait(0.4);
    Do([&] { confirmGone = g_mainMenu->ExitConfirmation() == nullptr; });
    Move(10, 10);
    Wait(1.2);
    Click(at::kMenuX, at::kExitY);
    Wait(0.4);
    Click(at::kYesX, at::kYesNoY);
    // No quit event of its own: only the answer can end this run.
    Wait(0.3);
    Do([&] { stillRunning = true; });
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(confirmOpen);
    EXPECT_TRUE(confirmGone) << "answer 2 closes the confirmation and the menu stays";
    EXPECT_FALSE(stillRunning) << "answer 1 posts the quit message";
    EXPECT_NE(ReadUserFile("Profiles.dat").find("name=\"Ann\""), std::string::npos) << "saved at exit";
}

// "Play" on a match-3 row starts the board of the row's ordinal: it takes the frames,
// the menu stays hidden behind it, and the board's report deletes it. A lost level
// leaves the player at the menu; a won one starts the next row's game at once.
TEST_F(MenuRun, PlayStartsTheMatch3LevelAndItsReportDeletesTheBoard) {
    WriteProfiles(kOneProfile);
    bool fadedOut = false, started = false, hidden = false, gone = false, back = false;
    int ordinal = 0, levelAfterLeave = 0;
    Wait(1.3);
    Click(at::kMenuX, at::kPlayY);
    Wait(0.3);
    Do([&] { fadedOut = g_mainMenu->Menu()->FadeValue() < 1.0; });
    Wait(2.0);
    Do([&] {
        CM3* board = g_mainMenu->Board();
        started = board && board->Level().loaded && board->Screen().levelStartState == 0;
        ordinal = board ? board->Level().ordinal : 0;
        hidden = g_mainMenu->IsMenuHidden() && g_mainMenu->IsScreenActive();
        // Leave through the board's menu: resume is not taken, the HUD goes.
        if (board) board->FlyOffItems(false);
        if (board && board->Screen().hud) board->Screen().hud->FadeOut(0.2);
    });
    Wait(0.6);
    Do([&] {
        gone = g_mainMenu->Board() == nullptr && g_m3 == nullptr;
        levelAfterLeave = g_profileManager->GetLevel();
    });
    Move(20, 20);
    Wait(1.0);
    Do([&] { back = !g_mainMenu->IsMenuHidden(); });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(fadedOut);
    EXPECT_TRUE(started) << "the level's second of start is over";
    EXPECT_EQ(ordinal, 1);
    EXPECT_TRUE(hidden) << "the board counts as an active screen";
    EXPECT_TRUE(gone) << "1115 deletes the board";
    EXPECT_EQ(levelAfterLeave, 1) << "a level left unplayed does not advance";
    EXPECT_TRUE(back) << "the menu comes back with the next mouse event";
}

// A won level: its coins are collected, the profile advances and is saved, the HUD
// fades, and only then the board reports; the menu reads the results and starts the
// next row's level at once. The menu came back faded in for that moment and only
// slides out under the new level, so everything it shows must slide away. The menu
// and the board take turns with the music.
TEST_F(MenuRun, AWonMatch3LevelAdvancesSavesAndStartsTheNextLevel) {
    WriteProfiles(kOneProfile);
    soundtest::Recorder sounds;
    bool completeOpen = false, reportedEarly = true, next = false, menuOut = false;
    std::string stayingElements;
    int nextOrdinal = 0;
    CM3* first = nullptr;
    Wait(1.3);
    Click(at::kMenuX, at::kPlayY);
    Wait(2.0);
    Do([&] {
        first = g_mainMenu->Board();
        // Every tile gone: the goals are met, the outcome follows the quiet second.
        if (first)
            for (CM3Cell* cell : first->Cells())
                if (cell) cell->SetTile(false);
    });
    Wait(3.0);
    Do([&] {
        CM3* board = g_mainMenu->Board();
        completeOpen = board == first && board && board->Screen().levelComplete && board->Outcome().won;
        if (completeOpen) board->OnMessage(1, board->Screen().levelComplete.get());  // collect
    });
    Wait(0.1);
    Do([&] {
        CM3* board = g_mainMenu->Board();
        reportedEarly = !(board && board->Level().ordinal == 1 && board->Results().transferStarted);
    });
    Wait(6.0);
    Do([&] {
        CM3* board = g_mainMenu->Board();
        // (The new board may live where the old one did: it is told by its level.)
        next = board && !board->Results().transferStarted && board->Level().loaded;
        nextOrdinal = board ? board->Level().ordinal : 0;
        const CPicturesSet* menu = g_mainMenu->Menu();
        menuOut = menu && menu->ShiftClock() == 0;
        if (menu)
            for (const CPictureElement& e : menu->Elements()) {
                const bool shows =
                    e.alpha > 0 && (e.Picture() || (e.TextOf() && *e.TextOf()));
                if (shows && e.shiftX == 0 && e.shiftY == 0) stayingElements += " " + std::to_string(e.id);
            }
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(completeOpen);
    EXPECT_FALSE(reportedEarly) << "the board reports once its HUD has faded out";
    EXPECT_TRUE(next) << "a won level starts the next game";
    EXPECT_EQ(nextOrdinal, 2);
    EXPECT_NE(ReadUserFile("Profiles.dat").find("level=\"2\""), std::string::npos) << ReadUserFile("Profiles.dat");
    EXPECT_TRUE(menuOut) << "the menu has slid out under the next level";
    EXPECT_EQ(stayingElements, "") << "menu elements that stay over the board";
    EXPECT_EQ(sounds.Take("music:"),
              "music:1/1500 x2 music:-1/1500 music:2/1500 music:-1/1500 music:1/1500 music:2/1500")
        << "the menu's music (from the loading screen and the menu), off for the level, the game's, off for the "
           "outcome, the menu's again, the next level's";
}

TEST_F(MenuRun, TheMenuSlidesOutAfterFifteenIdleSecondsAndBackOnTheNextMouseMove) {
    WriteProfiles(kOneProfile);
    bool hiddenAt14 = true, hiddenAt16 = false, hiddenAfterMove = true;
    int ambient = -1;
    Wait(1.3);
    Move(20, 20);
    Wait(14.0);
    Do([&] { hiddenAt14 = g_mainMenu->IsMenuHidden(); });
    Wait(2.0);
    Do([&] {
        hiddenAt16 = g_mainMenu->IsMenuHidden();
        ambient = g_mainMenu->LastAmbient();
    });
    Move(30, 30);
    Wait(0.2);
    Do([&] { hiddenAfterMove = g_mainMenu->IsMenuHidden(); });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_FALSE(hiddenAt14);
    EXPECT_TRUE(hiddenAt16);
    EXPECT_FALSE(hiddenAfterMove);
    EXPECT_TRUE(ambient == 1 || ambient == 2) << "the first ambient sound differs from index 0: " << ambient;
}

// The screens' reports, sent as the games send them. No game runs when they are sent,
// so a finished one leaves no result flags: it counts as neither won nor skipped.
TEST_F(MenuRun, EveryScreenReportReachesItsHandler) {
    struct Case {
        int code;
        int levelAfter;   // the profile's level after the report (from 2)
        bool starts;      // the report starts the next game (the game of the row)
        int initStatus;   // the profile's intro status afterwards (from 1)
    };
    const std::vector<Case> cases = {
        {screen_report::kHogOver, 3, true, 1},       {screen_report::kFtdOver, 3, true, 1},
        {screen_report::kSolitaireOver, 3, true, 1}, {screen_report::kMahjongOver, 3, false, 1},
        {screen_report::kMatch3Over, 2, false, 1},   {screen_report::kSceneOver, 2, true, 0},
        {screen_report::kHintClosed, 2, false, 1},   {screen_report::kOptionsClosed, 2, false, 1},
        {screen_report::kHelpClosed, 2, false, 1},
    };
    WriteProfiles("<profile name=\"Ann\" level=\"2\"/>");
    std::vector<Case> got;
    size_t boxes = 0;
    Wait(1.3);
    for (const Case& c : cases) {
        Do([&, c] {
            platform::testing::MessageBoxes().clear();
            g_profileManager->SetActiveProfile(0);
            // Each case starts from level 2 with the intro unseen.
            CProfileManager& pm = *g_profileManager;
            pm.Active()->level = 2;
            pm.Active()->InitStatus = 1;
            // With the intro unseen, the next game is the intro scene (a scene left
            // from an earlier case is replaced or ended by the next one).
            const CPersonage* before = g_mainMenu->Scene();
            g_mainMenu->OnMessage(c.code, nullptr);
            const bool sceneStarted = g_mainMenu->Scene() && g_mainMenu->Scene() != before;
            got.push_back({c.code, pm.GetLevel(), g_mainMenu->Board() || g_mainMenu->MiniGame() || sceneStarted,
                           pm.GetInitStatus()});
            // A started mini-game is ended unplayed, which starts the row after it; a
            // started board is ended unplayed, which starts nothing.
            if (g_mainMenu->MiniGame()) g_mainMenu->OnMessage(screen_report::kSolitaireOver, nullptr);
            if (g_mainMenu->Board()) g_mainMenu->OnMessage(screen_report::kMatch3Over, nullptr);
            boxes += platform::testing::MessageBoxes().size();  // checked below
        });
    }
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("code " + std::to_string(cases[i].code));
        EXPECT_EQ(got[i].levelAfter, cases[i].levelAfter);
        EXPECT_EQ(got[i].starts, cases[i].starts);
        EXPECT_EQ(got[i].initStatus, cases[i].initStatus);
    }
    EXPECT_EQ(boxes, 0u) << "the sample levels start without an error box";
}

// A change of player rebuilds every screen from inside the player list's own fade-out
// report: nothing deleted on that road is touched again (the sanitizer build watches).
TEST_F(MenuRun, PickingAnotherPlayerRebuildsTheScreensForThatPlayer) {
    // Bob is past the quay (the change of row 2), Ann has built nothing.
    WriteProfiles("<profile name=\"Ann\"/><profile name=\"Bob\" level=\"4\"/>");
    CMainMenu* first = nullptr;
    CMainMenu* second = nullptr;
    std::string name, active;
    int stageBefore = -1, stageAfter = -1;
    Wait(1.3);
    Do([&] {
        first = g_mainMenu;
        stageBefore = g_house ? g_house->Stage() : -1;
    });
    Click(at::kMenuX, at::kPlayersY);
    Wait(0.7);
    Click(at::kRowX, at::RowY(1));
    Wait(0.1);
    Click(at::kListConfirmX, at::kListConfirmY);
    Wait(1.5);
    Do([&] {
        second = g_mainMenu;
        const char* text = g_mainMenu ? g_mainMenu->Menu()->GetElementText(CMainMenu::kNameTextId) : nullptr;
        name = text ? text : "";
        active = g_profileManager->GetName();
        stageAfter = g_house ? g_house->Stage() : -1;
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(active, "Bob");
    EXPECT_EQ(name, "Bob") << "the new menu shows the new player";
    EXPECT_EQ(stageBefore, 0);
    EXPECT_EQ(stageAfter, 1) << "the town is built anew for the new player's level";
}

// The whole road as far as it is built: the first start asks for a name, Enter takes
// the offered one, the menu comes, the options open and close, and the menu is back.
// Every name loaded on the way must be in our content, and no error box may appear.
// The snapshot of the menu is the picture in the README (docs/main_menu.png).
TEST_F(MenuRun, FromTheFirstStartToTheMenuIntoTheOptionsAndBackOnOurContent) {
    testsupport::ScratchFolder scratch;
    const std::string shot = (scratch / "main_menu.bmp").string();
    testsupport::ContentRecorder recorder;
    bool firstName = false, menu = false, options = false, back = false;
    Wait(0.7);
    Do([&] { firstName = g_mainMenu == nullptr && platform::testing::MessageBoxes().empty(); });
    Key(Key_Enter);
    Wait(0.7);
    Do([&] { menu = g_mainMenu != nullptr; });
    Wait(1.5);
    Do([&] { g_engine->System_Snapshot(shot.c_str()); });
    Click(at::kMenuX, at::kOptionsY);
    Wait(0.6);
    Do([&] { options = g_mainMenu->Options() != nullptr; });
    Click(at::kConfirmX, at::kButtonsY);
    Wait(0.6);
    Move(at::kMenuX, 100);
    Wait(1.2);
    Do([&] { back = !g_mainMenu->Options() && !g_mainMenu->IsMenuHidden() && g_mainMenu->Menu()->FadeValue() == 1.0; });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(firstName);
    EXPECT_TRUE(menu) << "Enter confirms the first name and the menu follows";
    EXPECT_TRUE(options);
    EXPECT_TRUE(back);
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
    EXPECT_NE(ReadUserFile("Profiles.dat").find("<profile"), std::string::npos);
    // The snapshot holds the menu: a 1366x768 picture that is not all one colour.
    std::ifstream in(shot, std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bmp.size(), size_t(54 + 1366 * 768 * 3));
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    size_t distinct = 0;
    for (size_t i = 54 + 3; i < bmp.size() && distinct == 0; i += 3) distinct += bmp[i] != bmp[54] ? 1 : 0;
    EXPECT_GT(distinct, 0u);
    // QM7_MENU_SHOT names where to keep the snapshot (for the README's picture).
    if (const char* out = std::getenv("QM7_MENU_SHOT"))
        std::filesystem::copy_file(shot, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
