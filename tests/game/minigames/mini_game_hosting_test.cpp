// The main menu hosting a mini-game: a mini-game row makes the game its kind names
// and starts it with the row's number; the game gets the clicks, moves, frames and
// drawing and counts as an active screen; its report, sent from inside its own frame,
// has its result flags read and deletes it, and the menu goes on as each kind asks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/resource_manager.h"
#include "game/main_menu.h"
#include "game/minigames/mini_game.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "platform/system.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

// What the menu did to the games it made.
struct Log {
    std::vector<std::string> calls;
    int started = 0, deleted = 0;
    int number = 0;
    CMessage* owner = nullptr;
    // The report the running game sends in its next frame, with its flags.
    int reportCode = 0;
    bool skipped = false, completed = false;
};
Log g_log;

class FakeGame : public CMiniGame {
public:
    ~FakeGame() override { ++g_log.deleted; }
    void Start(CMessage* owner, int number) override {
        ++g_log.started;
        g_log.owner = owner_ = owner;
        g_log.number = number;
    }
    void OnMouseClick(double x, double y) override { Record("click", x, y); }
    void OnMouseMove(double x, double y) override { Record("move", x, y); }
    void Update(float dt) override {
        Record("update", dt, 0);
        if (g_log.reportCode == 0) return;
        skipped_ = g_log.skipped;
        completed_ = g_log.completed;
        const int code = g_log.reportCode;
        g_log.reportCode = 0;
        owner_->OnMessage(code, nullptr);  // deletes this game: nothing may follow
    }
    void Render() override { g_log.calls.push_back("render"); }
    void OnMessage(int, CPicturesSet*) override {}

private:
    void Record(const char* what, double a, double b) {
        g_log.calls.push_back(std::string(what) + " " + std::to_string(int(a * 100)) + " " + std::to_string(int(b)));
    }
    CMessage* owner_ = nullptr;
};

std::unique_ptr<CMiniGame> MakeFake() { return std::make_unique<FakeGame>(); }
std::unique_ptr<CMiniGame> MakeNone() { return nullptr; }

class NullOwner : public CMessage {
public:
    void OnMessage(int, CPicturesSet*) override {}
};

// A menu over a level list of mini-game rows, every kind played by the fake game
// unless a test takes one away.
class Hosting : public ::testing::Test {
protected:
    Hosting() : scope_(kiln) {
        g_log = Log{};
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        for (int kind : {LevelKind_Solitaire, LevelKind_Mahjong, LevelKind_Hog, LevelKind_Ftd})
            SetMiniGameFactoryForTesting(kind, MakeFake);
        kiln.AddFile("level\\levels.xml",
                     "<Levels><Level number=\"1\"/><Mahjong number=\"3\"/><Hog number=\"4\"/>"
                     "<Solitaire number=\"5\"/><Ftd number=\"6\"/><Mahjong number=\"7\"/></Levels>");
        g_resourceManager = new CResourceManager;
        g_profileManager = new CProfileManager;
        g_profileManager->LoadLevelList();
        g_profileManager->AddProfile("Ann", 0);
        g_profileManager->SetActiveProfile(0);
        g_profileManager->Active()->InitStatus = 0;
        menu = std::make_unique<CMainMenu>();
        menu->Start(&owner);
    }
    ~Hosting() override {
        menu.reset();
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        for (int kind : {LevelKind_Solitaire, LevelKind_Mahjong, LevelKind_Hog, LevelKind_Ftd})
            SetMiniGameFactoryForTesting(kind, nullptr);
        CProfileManager::SetProfilesPathForTesting("");
    }
    void StartAtRow(int row) {
        g_profileManager->Active()->level = row;
        menu->StartNextGame();
    }
    // The running game reports in its next frame.
    void Report(int code, bool skipped, bool completed) {
        g_log.reportCode = code;
        g_log.skipped = skipped;
        g_log.completed = completed;
        menu->Update(0.02);
    }

    testsupport::ScratchFolder scratch;
    FakeKiln kiln;
    NullOwner owner;
    std::unique_ptr<CMainMenu> menu;

private:
    FakeKiln::Scope scope_;
};

TEST_F(Hosting, AMiniGameRowStartsItsGameWhichGetsInputFramesAndDrawingUntilItsReport) {
    StartAtRow(2);
    ASSERT_NE(menu->MiniGame(), nullptr);
    EXPECT_EQ(g_log.started, 1);
    EXPECT_EQ(g_log.number, 3) << "the row's number";
    EXPECT_EQ(g_log.owner, menu.get());
    EXPECT_TRUE(menu->IsScreenActive());
    menu->OnMouseDown(100, 200);
    menu->OnMouseMove(300, 400);
    menu->Update(0.25);
    menu->Render();
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"click 10000 200", "move 30000 400", "update 25 0", "render"}));
    EXPECT_TRUE(menu->IsMenuHidden()) << "the menu slides away while the game runs";

    Report(screen_report::kMahjongOver, false, true);
    EXPECT_EQ(g_log.deleted, 1) << "deleted in its own report";
    EXPECT_EQ(menu->MiniGame(), nullptr);
    EXPECT_FALSE(menu->IsScreenActive());
    g_log.calls.clear();
    menu->OnMouseDown(1, 1);
    menu->Update(0.02);
    menu->Render();
    EXPECT_TRUE(g_log.calls.empty()) << "nothing reaches a deleted game";
}

// What each kind's report does with the flags the game leaves.
TEST_F(Hosting, EachReportReadsTheFlagsItsKindNeedsAndGoesOnAsTheKindAsks) {
    struct Case {
        const char* name;
        int row, code;
        bool skipped, completed;
        int levelAfter;     // the profile's level after the report
        bool nextStarted;   // the next row's game was started
        int mahjongsCompleted;
    };
    const std::vector<Case> cases = {
        {"mahjong won", 2, screen_report::kMahjongOver, false, true, 3, false, 1},
        {"mahjong given up", 2, screen_report::kMahjongOver, false, false, 3, false, 0},
        {"mahjong skipped", 2, screen_report::kMahjongOver, true, false, 3, false, 0},
        {"hidden object done", 3, screen_report::kHogOver, false, true, 4, true, 0},
        {"hidden object skipped", 3, screen_report::kHogOver, true, false, 4, false, 0},
        {"solitaire done", 4, screen_report::kSolitaireOver, false, true, 5, true, 0},
        {"solitaire skipped", 4, screen_report::kSolitaireOver, true, false, 5, false, 0},
        {"difference done", 5, screen_report::kFtdOver, false, true, 6, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_profileManager->Active()->MahjongCompleted = 0;
        g_profileManager->Active()->SkipMahjongCount = 0;
        g_profileManager->Active()->SkipSolitairesCount = 0;
        StartAtRow(c.row);
        ASSERT_NE(menu->MiniGame(), nullptr);
        const int startedBefore = g_log.started, deletedBefore = g_log.deleted;
        Report(c.code, c.skipped, c.completed);
        EXPECT_EQ(g_log.deleted, deletedBefore + 1);
        EXPECT_EQ(g_profileManager->GetLevel(), c.levelAfter);
        EXPECT_EQ(g_log.started > startedBefore, c.nextStarted);
        EXPECT_EQ(menu->MiniGame() != nullptr, c.nextStarted);
        EXPECT_EQ(g_profileManager->Active()->MahjongCompleted, c.mahjongsCompleted);
        // A game started by the report is ended unplayed for the next case.
        if (menu->MiniGame()) Report(screen_report::kFtdOver, true, false);
    }
}

TEST_F(Hosting, TheThirdMahjongSkippedInARowOffersToSkipEveryMahjong) {
    for (int i = 1; i <= 3; ++i) {
        StartAtRow(2);
        Report(screen_report::kMahjongOver, true, false);
        EXPECT_EQ(menu->MahjongSkipOffer() != nullptr, i == 3) << "skip " << i;
    }
}

TEST_F(Hosting, MahjongRowsArePassedOverWhileThePlayerSkipsThem) {
    g_profileManager->SetSkipMahjongs(true);
    StartAtRow(2);
    EXPECT_EQ(g_profileManager->GetLevel(), 3) << "the mahjong row is passed";
    EXPECT_EQ(g_log.number, 4) << "the hidden-object game of the next row starts";
}

TEST_F(Hosting, AGameThatCannotBeMadeShowsTheBoxAndStaysAtTheMenu) {
    SetMiniGameFactoryForTesting(LevelKind_Mahjong, MakeNone);
    StartAtRow(2);
    EXPECT_EQ(menu->MiniGame(), nullptr);
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].caption, CMainMenu::kNoLevelCaption);
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    EXPECT_FALSE(menu->IsScreenActive());
}

}  // namespace
