// The offers the main menu makes after a won match-3 level: the bigger challenge to a
// player who was quick through the first four levels, the other games to one who has
// played long, each once and by its conditions, and what their answers open. The
// menu runs the real board, won by one swap, on dialogs in memory.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "game/help.h"
#include "game/hint.h"
#include "game/main_menu.h"
#include "game/options.h"
#include "services/game_settings.h"
#include "tests/match3/m3_flow_fixture.h"

namespace {

// Row 5 of seven rows, every one level file 1, won by the swap (2, 0)-(2, 1).
class OffersTest : public m3test::FlowFixture {
protected:
    OffersTest() {
        env.SetLevelList({1, 1, 1, 1, 1, 1, 1});
        env.kiln.AddFile("level\\001.xml", m3test::LevelFile({"aaB", "cca"}));
        for (const char* f : {CMainMenu::kMenuFile, CMainMenu::kChallengeFile, CMainMenu::kMoreGamesFile})
            env.kiln.AddFile(f, m3test::DialogFile(m3test::TextElement(1) + m3test::TextElement(2)));
        g_settings = &settings_;
    }
    ~OffersTest() override {
        menu_.reset();
        g_settings = nullptr;
    }

    struct Player {
        int level = 5;
        std::array<int, 4> times{100, 100, 100, 100};
        std::array<int, 4> moves{40, 40, 40, 40};
        int wasChallengeMode = 0;
        double totalTime = 5000;
        int firstMoreGames = 0;
        int links = 1;  // titles offered that are not installed
    };

    // Plays the player's row through the menu until the board has reported.
    void WinThroughTheMenu(const Player& p) {
        CProfile* profile = g_profileManager->Active();
        profile->level = p.level;
        profile->InitStatus = 0;  // the intro is seen: the next game is the row's
        for (int i = 0; i < 4; ++i) {
            profile->time[size_t(i)] = p.times[size_t(i)];
            profile->moves[size_t(i)] = p.moves[size_t(i)];
        }
        profile->WasChallengeMode = p.wasChallengeMode;
        profile->TotalTime = p.totalTime;
        profile->FirstMoreGames = p.firstMoreGames;
        std::ofstream links(scratch / "links.txt");
        for (int i = 0; i < p.links; ++i) links << "Title" << i << " https://example.org/" << i << "\n";
        links.close();
        settings_.ScanSiblingTitles({}, scratch.Path(), (scratch / "links.txt").string());

        menu_ = std::make_unique<CMainMenu>();
        menu_->Start(&parent);
        menu_->StartNextGame();
        CM3* board = menu_->Board();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(MenuRunUntil([&] { return board->TakesInput(); }));
        ASSERT_TRUE(board->CanSwap(2, 0, 2, 1));
        board->DoSwap(2, 0, 2, 1);
        ASSERT_TRUE(MenuRunUntil(
            [&] { return board->Screen().levelComplete && board->Screen().levelComplete->FadeValue() == 1.0; }));
        board->OnMessage(1, board->Screen().levelComplete.get());  // collect
        // (A next board may take the old one's place: it has started no transfer.)
        ASSERT_TRUE(MenuRunUntil([&] { return !menu_->Board() || !menu_->Board()->Results().transferStarted; }));
    }
    // Frames of the menu and of every live picture set.
    bool MenuRunUntil(const std::function<bool()>& done, double maxSeconds = 15.0) {
        for (double t = 0; t < maxSeconds; t += 1.0 / 60) {
            if (done()) return true;
            menu_->Update(1.0 / 60);
            const std::vector<CPicturesSet*> live = CPicturesSet::LiveSets();
            for (CPicturesSet* set : live)
                if (Alive(set)) set->Update(float(1.0 / 60), true);
        }
        return done();
    }
    // Answers the offer once it is shown and lets it fade out.
    void AnswerOffer(CPicturesSet* (CMainMenu::*offer)() const, int code) {
        CPicturesSet* set = (*menu_.*offer)();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(MenuRunUntil([&] { return set->FadeValue() == 1.0; }));
        menu_->OnMessage(code, set);
        ASSERT_TRUE(MenuRunUntil([&] { return (*menu_.*offer)() == nullptr; }));
    }

    CGameSettings settings_;
    std::unique_ptr<CMainMenu> menu_;
};

TEST_F(OffersTest, AWonLevelOffersTheChallengeAndTheOtherGamesOnlyByTheirConditions) {
    struct Case {
        const char* name;
        Player player;
        bool challenge, moreGames, nextGame;
    };
    auto with = [](auto change) {
        Player p;
        change(p);
        return p;
    };
    const Case cases[] = {
        {"both earned", Player{}, true, true, false},
        {"another row", with([](Player& p) { p.level = 4; }), false, true, false},
        {"time of the four levels over 490 s", with([](Player& p) { p.times[3] = 191; }), false, true, false},
        {"moves of the four levels over 190", with([](Player& p) { p.moves[0] = 71; }), false, true, false},
        {"a limit mode was played", with([](Player& p) { p.wasChallengeMode = 1; }), false, true, false},
        {"only the challenge", with([](Player& p) { p.totalTime = 4500; }), true, false, false},
        {"other games offered before", with([](Player& p) { p.firstMoreGames = 1; p.level = 2; }), false, false,
         true},
        {"every other title installed", with([](Player& p) { p.links = 0; p.level = 2; }), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinThroughTheMenu(c.player);
        EXPECT_EQ(menu_->ChallengeOffer() != nullptr, c.challenge);
        EXPECT_EQ(menu_->MoreGamesOffer() != nullptr, c.moreGames);
        EXPECT_EQ(menu_->Board() != nullptr, c.nextGame) << "the next level starts only without an offer";
        EXPECT_EQ(g_profileManager->GetFirstMoreGames(), c.moreGames || c.player.firstMoreGames ? 1 : 0)
            << "the other games are offered once";
        menu_.reset();
    }
}

TEST_F(OffersTest, AnAcceptedOfferOpensWhatItOffersAndADeclinedOneNothing) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        WinThroughTheMenu(Player{});
        const int answer = accept ? CMainMenu::kOfferAcceptId : CMainMenu::kOfferDeclineId;
        AnswerOffer(&CMainMenu::MoreGamesOffer, answer);
        EXPECT_EQ(menu_->Help() ? menu_->Help()->Page() : 0, accept ? CHelp::kOtherGamesPage : 0);
        EXPECT_EQ(menu_->Options(), nullptr);
        AnswerOffer(&CMainMenu::ChallengeOffer, answer);
        EXPECT_EQ(menu_->Options() != nullptr, accept) << "the options, for a limit mode";
        EXPECT_EQ(menu_->Hint() != nullptr, accept) << "with the bubble that points at it";
        EXPECT_EQ(menu_->Board(), nullptr) << "no level starts under an offer's answer";
        menu_.reset();
    }
}

}  // namespace
