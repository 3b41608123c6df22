// The sample solitaires of our content: a searching player wins every level of the
// level list by clicks, and level 1's tutorial is won with hints on by a player who
// does what each bubble asks and plays the cards it lights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hint.h"
#include "tests/game/minigames/solitaire_fixture.h"
#include "tests/game/minigames/solitaire_player.h"

namespace soltest {
namespace {

constexpr int kMaxMoves = 200;

class SampleSolitaires : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {CSolitaire::kLayoutFile, "level\\levels.xml"})
            ASSERT_TRUE(env.UseBuiltFile(f)) << f << " is in the built content";
        g_profileManager->LoadLevelList();
    }
    // The solitaire numbers of the level list, in its order.
    static std::vector<int> ListedLevels() {
        std::vector<int> out;
        for (int row = 1; row <= g_profileManager->GetLevelCount(); ++row)
            if (g_profileManager->GetLevelRow(row)->kind == LevelKind_Solitaire)
                out.push_back(g_profileManager->GetLevelRow(row)->number);
        return out;
    }
    // Plays the player's move by clicks (the aside button, then the card).
    void Play(const Choice& c) {
        switch (c.kind) {
        case Choice::Take: env.ClickCard(c.card); break;
        case Choice::Aside:
            env.Press(env.game->MainDialog(), CSolitaire::kAsideButtonId);
            env.ClickCard(c.card);
            break;
        case Choice::Draw: env.ClickStock(); break;
        case Choice::None: break;
        }
    }
    // After the win: the completion dialog comes, its button closes it, and the game
    // reports once it has faded out.
    void CloseTheWonGame() {
        for (int i = 0; i < 300 && env.game && !env.game->CompletionDialog(); ++i) env.Frame();
        ASSERT_NE(env.game, nullptr);
        ASSERT_NE(env.game->CompletionDialog(), nullptr);
        env.Frames(0.6);
        env.Press(env.game->CompletionDialog(), CMiniGame::kCompleteCloseId);
        env.Frames(4);
    }
    GameEnv env;
};

TEST_F(SampleSolitaires, ASearchingPlayerWinsEveryListedLevelByClicks) {
    const std::vector<int> levels = ListedLevels();
    ASSERT_FALSE(levels.empty()) << "the level list has solitaire rows";
    env.SetHints(false);
    int wins = 0;
    for (int n : levels) {
        SCOPED_TRACE("solitaire " + std::to_string(n));
        env.owner.reports = 0;
        const int completedBefore = g_profileManager->Active()->SolitaireCompleted;
        CSolitaire& g = env.Start(n);
        ASSERT_FALSE(g.Failed()) << GameEnv::BoxText();
        EXPECT_TRUE(GameEnv::Boxes().empty()) << GameEnv::BoxText();
        EXPECT_TRUE(g.Level(n).seed != 0 || n == 1) << "the sample levels are seeded";
        for (const CSolitaireTableCard& c : g.Table().cards)
            if (c.state == SolitaireCard_Table) {
                EXPECT_GE(c.y, 0) << "card " << c.num << " on the canvas";
                EXPECT_LE(c.y + 150, CSolitaireTable::kRowY - 10) << "card " << c.num << " above the card row";
                EXPECT_GE(c.x, 20);
                EXPECT_LE(c.x + 100, 1346);
            }
        env.Frames(1.2);
        SolitairePlayer player;
        int moves = 0;
        while (env.game && !env.game->IsOver() && moves < kMaxMoves) {
            env.Settle();
            if (!env.game || env.game->IsOver()) break;
            const Choice c = player.Choose(env.game->Table());
            if (c.kind == Choice::None) break;
            Play(c);
            ++moves;
            env.Settle();
            env.Frame();
        }
        ASSERT_NE(env.game, nullptr);
        ASSERT_TRUE(env.game->IsWon()) << "lost after " << moves << " moves, "
                                       << env.game->Table().pack.size() << " cards left in the stock";
        CloseTheWonGame();
        EXPECT_EQ(env.game, nullptr);
        EXPECT_EQ(env.owner.reports, 1);
        EXPECT_TRUE(env.owner.completed);
        EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, completedBefore + 1);
        ++wins;
    }
    EXPECT_EQ(wins, int(levels.size()));
}

// The tutorial player: closes each bubble once it may, then does what it asked (put
// the named card aside, draw from the stock), and otherwise plays the card the
// tutorial lights, or the stock when the stock is lit.
TEST_F(SampleSolitaires, TheTutorialIsWonByDoingWhatEachBubbleAsks) {
    for (const char* f : {"Hints\\solit_click_card.xml", "Hints\\use_slot_to_put_aside.xml",
                          "Hints\\look_you_would_have_sequence.xml", "Hints\\solit_no_suitable.xml",
                          "Hints\\solit_ace.xml", "Hints\\you_can_pu_aside_too.xml",
                          "Hints\\you_can_pu_aside_too2.xml", "Hints\\you_can_take_a_card.xml",
                          "Hints\\solit_oops.xml"})
        EXPECT_TRUE(env.UseBuiltFile(f)) << f;
    env.SetHints(true);
    CSolitaire& g = env.Start(1);
    ASSERT_FALSE(g.Failed()) << GameEnv::BoxText();
    std::vector<std::string> bubbles;
    std::string asked;  // what the last bubble asked for
    int actions = 0;  // looks at the table, with or without a click
    auto lit = [&](int card) {
        const CPictureElement* e =
            env.game->MainDialog()->FindElement(env.game->Table().cards[size_t(card)].baseId + CSolitaire::kCardHighlight);
        return e && e->Picture() && e->anim.IsFlashing();
    };
    auto rankOf = [&](const char* code) { return Value(code).rank; };
    auto freeCard = [&](int rank) {
        const CSolitaireTable& t = env.game->Table();
        for (size_t i = 0; i < t.cards.size(); ++i)
            if (t.cards[i].state == SolitaireCard_Table && t.cards[i].rank == rank && t.IsFree(int(i))) return int(i);
        return -1;
    };
    while (env.game && !env.game->IsOver() && actions < 100) {
        env.Settle();
        env.Frames(0.6);  // a look at the table before the next click
        if (!env.game || env.game->IsOver()) break;
        if (CHint* bubble = env.game->Bubble()) {
            if (bubbles.empty() || bubbles.back() != bubble->FileName()) bubbles.push_back(bubble->FileName());
            asked = bubble->FileName();
            env.Frames(1.1);
            env.Click(683, 700);
            env.Frames(0.5);
            continue;
        }
        ++actions;
        if (asked == "Hints\\use_slot_to_put_aside.xml" || asked == "Hints\\you_can_pu_aside_too.xml" ||
            asked == "Hints\\you_can_pu_aside_too2.xml" || asked == "Hints\\look_you_would_have_sequence.xml") {
            const int card = freeCard(asked == "Hints\\use_slot_to_put_aside.xml" ||
                                              asked == "Hints\\you_can_pu_aside_too.xml"
                                          ? rankOf("C5")
                                          : rankOf("C10"));
            ASSERT_GE(card, 0) << "the card " << asked << " names is free";
            env.Press(env.game->MainDialog(), CSolitaire::kAsideButtonId);
            env.ClickCard(card);
            asked.clear();
            continue;
        }
        if (asked == "Hints\\solit_no_suitable.xml") {
            env.ClickStock();
            asked.clear();
            continue;
        }
        int target = -1;
        for (size_t i = 0; i < env.game->Table().cards.size() && target < 0; ++i)
            if (lit(int(i))) target = int(i);
        if (target >= 0) {
            env.ClickCard(target);
            continue;
        }
        // Nothing lit: the stock when it is, else wait for the next bubble.
        const CPictureElement* stockGlow = env.game->MainDialog()->FindElement(CSolitaire::kStockGlowId);
        if (stockGlow && stockGlow->anim.IsFlashing()) env.ClickStock();
    }
    ASSERT_NE(env.game, nullptr);
    EXPECT_TRUE(env.game->IsWon()) << "after " << actions << " actions";
    const std::vector<std::string> expected = {
        "Hints\\solit_click_card.xml", "Hints\\use_slot_to_put_aside.xml", "Hints\\solit_no_suitable.xml",
        "Hints\\look_you_would_have_sequence.xml", "Hints\\solit_ace.xml"};
    EXPECT_EQ(bubbles, expected);
    EXPECT_EQ(g_profileManager->GetOopsHintCount(), 0) << "the tutorial player never draws while a card fits";
    CloseTheWonGame();
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.completed);
}

}  // namespace
}  // namespace soltest
