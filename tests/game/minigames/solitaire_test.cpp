// The solitaire screen: its pictures, the player's clicks, the oops lesson, the end
// dialogs and the skip, on tables built by hand and frames of a fixed length.
#include "game/minigames/solitaire.h"

#include <gtest/gtest.h>

#include "framework/texture_region.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/screen_reports.h"
#include "tests/game/minigames/solitaire_fixture.h"

namespace soltest {
namespace {

// A level the tests start before laying their own table (it must deal).
constexpr const char* kAnyLevel =
    "<layout level=\"2\" seed=\"3\"><card num=\"1\" x=\"0\"/><card num=\"2\" x=\"200\"/></layout>";

// Hints are off here so that a draw which could have been avoided does not start the oops lesson
// in tests about something else; the lesson's own test turns them on again before it lays a table.
class SolitaireGame : public ::testing::Test {
protected:
    SolitaireGame() {
        env.SetLayout(kAnyLevel);
        env.SetHints(false);
        env.WithSound();
    }
    // Each call returns, joined by blanks, only the sounds since the call before. After
    // "sol_false" has been taken, a fitting click gives "sol_take" alone. An empty prefix lets the
    // music entries through too.
    std::string Heard(const char* prefix = "sol_") { return env.heard->Take(prefix); }
    // Valid only while a game exists: env.game becomes null once the game has reported, so neither
    // this nor T() may be used after that.
    CPicturesSet& Main() { return *env.game->MainDialog(); }
    const CSolitaireTable& T() { return env.game->Table(); }
    GameEnv env;
};

TEST_F(SolitaireGame, TheDealLaysEveryCardTheStockAndTheGlowOnTheMainDialog) {
    env.SetLayout(
        "<layout level=\"2\" seed=\"8\">"
        "<card num=\"1\" x=\"0\" y=\"0\" angle=\"10\"/>"
        "<card num=\"2\" x=\"40\" y=\"30\" hidden=\"1\"><blocked_with num=\"3\"/></card>"
        "<card num=\"3\" x=\"80\" y=\"60\"/>"
        "</layout>");
    CSolitaire& g = env.Start(2);
    ASSERT_FALSE(g.Failed()) << GameEnv::BoxText();
    CPicturesSet& m = Main();
    for (const CSolitaireTableCard& c : T().cards) {
        for (int e : {CSolitaire::kCardShadow, CSolitaire::kCardFace, CSolitaire::kCardPicture,
                      CSolitaire::kCardHighlight}) {
            const CPictureElement* el = m.FindElement(c.baseId + e);
            ASSERT_NE(el, nullptr) << "card " << c.num << " element " << e;
            EXPECT_DOUBLE_EQ(el->x, c.x);
            EXPECT_DOUBLE_EQ(el->angle, c.angle);
        }
        CTextureRegion* shown = m.FindElement(c.baseId + CSolitaire::kCardPicture)->Picture();
        // A hidden card keeps all four elements, but its picture element has no region until the
        // card is turned, so the face cannot show through early.
        if (c.hidden) {
            EXPECT_EQ(shown, nullptr) << "a hidden card shows its back only";
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_FALSE(shown->rotateAboutCentre) << "cards turn about their top-left corner";
        }
    }
    // The layout gives angles in degrees and the table keeps radians: 10 becomes about 0.1745.
    EXPECT_NEAR(T().cards[0].angle, 10 * 3.1415927 / 180, 1e-6);
    const int stock = int(T().pack.size());
    // Of 52 cards, three lie on the table and one is open, which leaves 48. Cards still in the
    // pack are not in T().cards.
    EXPECT_EQ(stock, 48);
    ASSERT_NE(m.FindElement(CSolitaire::kStockShadowId), nullptr);
    // For 48 stock cards the backs have offsets 0 to 46, so offset 46 is the last that exists and
    // 47 must be missing.
    EXPECT_NE(m.FindElement(CSolitaire::kFirstStockBackId + stock - 2), nullptr);
    EXPECT_EQ(m.FindElement(CSolitaire::kFirstStockBackId + stock - 1), nullptr) << "one back fewer than cards";
    EXPECT_NE(m.FindElement(CSolitaire::kStockGlowId), nullptr);
    // Cards draw over the cards they cover.
    auto zOf = [&](int card) { return m.FindElement(T().cards[size_t(card)].baseId + CSolitaire::kCardFace)->z; };
    // Indices start at 0 while the layout's num starts at 1: the card with num 2 is blocked with
    // num 3, so cards[2] must lie above cards[1].
    EXPECT_GT(zOf(2), zOf(1));
    env.Frames(1.2);
    EXPECT_FALSE(m.FindElement(CSolitaire::kUndoId)->active) << "nothing to undo";
    EXPECT_EQ(m.FindElement(T().cards[1].baseId + CSolitaire::kCardFace)->Picture(),
              g_resourceManager->GetTexture("graph\\Cards\\cards_back.png"));
    g_resourceManager->ReleaseTexture(g_resourceManager->GetTexture("graph\\Cards\\cards_back.png"));
}

TEST_F(SolitaireGame, AClickOnAFreeCardPlaysItWhenItFitsAndLocksInputForAMoment) {
    // The table cards take the indices 0 to 2 in the order given, then comes the open H2. The last
    // list is the stock, its first card drawn first.
    env.StartOn(MakeTable({{"C9", 100, 50}, {"D3", 300, 50}, {"S5", 500, 50}}, "H2", {"S8", "C8"}));
    env.ClickCard(2);
    EXPECT_EQ(Heard(), "sol_false") << "a 5 does not go on a 2";
    EXPECT_EQ(T().cards[2].state, SolitaireCard_Table);
    // Even a refused click starts the 0.3 second lock. That is why the next click is lost, and why
    // 0.31 seconds of frames are enough to make the same click count.
    EXPECT_NEAR(env.game->Lock(), 0.3, 1e-9);
    env.ClickCard(1);
    EXPECT_EQ(T().cards[1].state, SolitaireCard_Table) << "ignored during the lock";
    env.Frames(0.31);
    env.ClickCard(1);
    EXPECT_EQ(Heard(), "sol_take") << "nothing for the click during the lock";
    EXPECT_EQ(T().cards[1].state, SolitaireCard_ToWaste);
    // The played card becomes the open one at the click, while it is still flying. Its state turns
    // to Waste only when the flight has ended.
    EXPECT_EQ(T().open, 1);
    env.Settle();
    EXPECT_EQ(T().cards[1].state, SolitaireCard_Waste);
    EXPECT_EQ(T().moveCounter, 1);
    EXPECT_TRUE(Main().FindElement(CSolitaire::kUndoId)->active);
    // The waste shows only its top card.
    const int under = T().waste[0];
    EXPECT_EQ(Main().FindElement(T().cards[size_t(under)].baseId + CSolitaire::kCardFace)->alpha, 0);
    EXPECT_EQ(Main().FindElement(T().cards[1].baseId + CSolitaire::kCardFace)->alpha, 1);
}

TEST_F(SolitaireGame, ANotFittingClickResetsTheDrawsTowardTheJoker) {
    env.StartOn(MakeTable({{"C9", 100, 50}}, "H2", {"S5", "S6", "S7", "C5"}));
    env.ClickStock();
    env.Settle();
    env.ClickStock();
    env.Settle();
    // The C9 fits neither the H2 nor the drawn S5 and S6, so both draws count. The refused click
    // then sets the count back to 0 although no card was taken.
    EXPECT_EQ(T().drawsSinceTake, 2);
    env.ClickCard(0);
    EXPECT_EQ(T().drawsSinceTake, 0);
}

TEST_F(SolitaireGame, TheAsideButtonPutsTheNextCardInTheSlotWithTheSoundOfItsFit) {
    struct Case {
        const char* what;
        const char* card;
        const char* sound;
    };
    const Case cases[] = {{"a card that fits", "C3", "sol_take"}, {"one that does not", "C9", "sol_false"}};
    for (const Case& c : cases) {
        // The D9 stays behind, so moving the first card to the slot does not empty the table.
        // Against the open H2 the C3 fits and the C9 does not.
        env.StartOn(MakeTable({{c.card, 100, 50}, {"D9", 300, 50}}, "H2", {"S8"}));
        // Empties the record, so that the later check sees only the sounds of this case.
        Heard();
        env.Press(env.game->MainDialog(), CSolitaire::kAsideButtonId);
        EXPECT_TRUE(env.game->AsideMode()) << c.what;
        env.Frame();
        EXPECT_EQ(Main().FindElement(CSolitaire::kAsideIndicatorId)->alpha, 1) << c.what;
        env.ClickCard(0);
        // The mode lasts for one card: the click that sends it to the slot ends the mode at once,
        // before the card arrives. The card goes there whether it fits or not; only the sound
        // differs.
        EXPECT_FALSE(env.game->AsideMode()) << c.what;
        EXPECT_EQ(T().cards[0].state, SolitaireCard_ToAside) << c.what;
        EXPECT_EQ(Heard(), c.sound) << c.what;
        env.Settle();
        EXPECT_EQ(T().aside, 0) << c.what;
        // The button does nothing while the slot is taken; a second press switches
        // the mode off.
        env.Press(env.game->MainDialog(), CSolitaire::kAsideButtonId);
        EXPECT_FALSE(env.game->AsideMode()) << c.what;
        env.game.reset();
    }
}

TEST_F(SolitaireGame, UndoingADrawLeavesTheCardOnTheStockWhereAClickTakesItAgain) {
    env.StartOn(MakeTable({{"C9", 100, 50}}, "H2", {"S8", "SK"}));
    env.ClickStock();
    env.Settle();
    // Kept as a number because the undo changes T().open, while the drawn card keeps its place in
    // T().cards.
    const int drawn = T().open;
    EXPECT_EQ(Code(T().cards[size_t(drawn)]), "S8");
    env.Press(env.game->MainDialog(), CSolitaire::kUndoId);
    env.Settle();
    EXPECT_EQ(T().WaitingCard(), drawn);
    // The undone card does not go back into the pack. It waits on the stock as a card of the
    // table, so the pack still holds only the SK.
    EXPECT_EQ(T().pack.size(), 1u);
    // A click on the stock row beside the waiting card (its 5-pixel rim) draws nothing.
    env.Click(T().cards[size_t(drawn)].x + 97, 600);
    env.Settle();
    EXPECT_EQ(T().WaitingCard(), drawn);
    env.ClickStock();
    EXPECT_EQ(Heard(), "sol_take_from_deck sol_undo sol_take_from_deck") << "the undo button's own sound";
    env.Settle();
    EXPECT_EQ(T().open, drawn);
    EXPECT_EQ(T().pack.size(), 1u);
    // The second draw takes the waiting card instead of a new one: C9, H2 and S8 make three cards,
    // and the SK is still in the pack.
    EXPECT_EQ(T().cards.size(), 3u);
}

TEST_F(SolitaireGame, AnAvoidableDrawGetsTheOopsLessonLeftOnlyThroughTheUndoArea) {
    env.SetHints(true);
    // The C3 fits the open H2, so drawing from the stock instead is avoidable and brings the
    // lesson.
    env.StartOn(MakeTable({{"C3", 100, 50}}, "H2", {"S9", "SK"}));
    env.ClickStock();
    EXPECT_EQ(env.game->OopsState(), CSolitaire::kOopsDrawing);
    // The lesson is counted at the draw, before its bubble appears. The state stays at
    // kOopsDrawing until the drawn card has landed.
    EXPECT_EQ(g_profileManager->GetOopsHintCount(), 1);
    env.Settle();
    ASSERT_NE(env.game->Bubble(), nullptr);
    EXPECT_EQ(env.game->Bubble()->FileName(), "Hints\\solit_oops.xml");
    EXPECT_EQ(env.game->Bubble()->Mode(), 1);
    EXPECT_EQ(env.game->OopsState(), CSolitaire::kOopsBubble);
    env.Frames(1.5);
    env.ClickCard(0);
    env.Frames(1);
    EXPECT_NE(env.game->Bubble(), nullptr) << "a click on the table does not leave it";
    EXPECT_EQ(T().cards[0].state, SolitaireCard_Table);
    // This point lies in the undo area, the one place where a click closes the bubble. The undo of
    // the draw starts once the bubble is gone.
    env.Click(1200, 730);
    env.Frames(1);
    EXPECT_EQ(env.game->Bubble(), nullptr);
    EXPECT_EQ(env.game->OopsState(), CSolitaire::kOopsNone);
    env.Settle();
    EXPECT_GE(T().WaitingCard(), 0) << "leaving the lesson undoes the draw";
    EXPECT_EQ(Heard("sol_"), "sol_take_from_deck sol_undo");
    EXPECT_EQ(Heard("hint"), "") << "the lesson's bubble comes without the bubble sound";
    env.ClickCard(0);
    EXPECT_EQ(T().cards[0].state, SolitaireCard_ToWaste) << "the card that fitted is played";

    // After three lessons a profile gets no more.
    g_profileManager->IncOopsHintCount();
    g_profileManager->IncOopsHintCount();
    env.StartOn(MakeTable({{"C3", 100, 50}}, "H2", {"S9", "SK"}));
    env.ClickStock();
    EXPECT_EQ(env.game->OopsState(), CSolitaire::kOopsNone);
    env.Settle();
    EXPECT_EQ(env.game->Bubble(), nullptr);
}

TEST_F(SolitaireGame, AWonGameShowsTheCompletionDialogCountsItAndReportsOnce) {
    env.StartOn(MakeTable({{"C3", 100, 50}}, "H2", {"S9"}));
    Heard("");
    env.ClickCard(0);
    env.Settle();
    // The end of the game is looked for after the last card has landed and one further frame has
    // run.
    env.Frame();
    EXPECT_TRUE(env.game->IsOver());
    EXPECT_TRUE(env.game->IsWon());
    EXPECT_TRUE(Main().ShiftRunning()) << "the table slides out";
    env.Frames(0.6);
    ASSERT_NE(env.game->CompletionDialog(), nullptr);
    // The win is counted by the time the dialog is up and is still 1 after the report, so closing
    // the dialog must not count it again.
    EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, 1);
    EXPECT_EQ(Heard(""), "sol_take music:-1/1500 LevelCompleteFanfares music:-1/1500")
        << "the music stops at the win and again with the dialog";
    // Once over, the main dialog's buttons do nothing.
    env.game->OnMessage(CSolitaire::kUndoId, env.game->MainDialog());
    EXPECT_FALSE(T().undoRunning);
    env.game->OnMessage(CSolitaire::kSkipId, env.game->MainDialog());
    EXPECT_EQ(env.game->SkipDialog(), nullptr);
    env.Frames(0.5);
    env.Press(env.game->CompletionDialog(), CSolitaire::kCompleteCloseId);
    env.Frames(3);
    EXPECT_EQ(env.game, nullptr) << "the main dialog faded out and the game reported";
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_FALSE(env.owner.skipped);
    EXPECT_TRUE(env.owner.completed);
    EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, 1);
}

TEST_F(SolitaireGame, ALostGameOffersToDealAgainOrToFinish) {
    // Nothing fits and the stock is empty.
    auto lost = [&] {
        // The C9 does not go on a 2 and there is nothing to draw, so a single frame is enough to
        // end the game. Each call starts a new game, which makes dialogs from before it unusable.
        env.StartOn(MakeTable({{"C9", 100, 50}}, "H2", {}));
        env.Frame();
        ASSERT_TRUE(env.game->IsOver());
        ASSERT_NE(env.game->NoMoreCardsDialog(), nullptr);
        env.Frames(0.5);
    };
    lost();
    env.Press(env.game->NoMoreCardsDialog(), CSolitaire::kPlayAgainId);
    env.Frames(0.5);
    ASSERT_NE(env.game, nullptr);
    // For a while the old game lives on with this flag set; the new deal comes only after more
    // frames. The same game object carries on and nothing is reported to the owner.
    EXPECT_TRUE(env.game->PlayingAgain());
    env.Frames(2);
    ASSERT_NE(env.game, nullptr);
    EXPECT_FALSE(env.game->IsOver()) << "a new deal of the level";
    EXPECT_EQ(T().cards.size(), 3u) << "the level's two cards and the open card";
    EXPECT_TRUE(T().easy);
    EXPECT_EQ(env.owner.reports, 0);

    lost();
    env.Press(env.game->NoMoreCardsDialog(), CSolitaire::kFinishId);
    env.Frames(4);
    EXPECT_EQ(env.game, nullptr);
    EXPECT_EQ(env.owner.reports, 1);
    // Finishing a lost game is neither a skip nor a win: the owner hears of it once and the
    // profile's count stays at 0.
    EXPECT_FALSE(env.owner.skipped);
    EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, 0);
}

TEST_F(SolitaireGame, TheSkipIsConfirmedOrDeclined) {
    env.StartOn(MakeTable({{"C3", 100, 50}, {"C9", 300, 50}}, "H2", {"S9"}));
    env.Press(env.game->MainDialog(), CSolitaire::kSkipId);
    ASSERT_NE(env.game->SkipDialog(), nullptr);
    env.Frames(0.5);
    env.ClickCard(0);
    EXPECT_EQ(T().cards[0].state, SolitaireCard_Table) << "no play while the dialog is open";
    env.Press(env.game->SkipDialog(), CSolitaire::kSkipNoId);
    env.Frames(0.5);
    EXPECT_EQ(env.game->SkipDialog(), nullptr);
    // The same click that was ignored under the dialog now plays the card, so declining gives the
    // input back completely.
    env.ClickCard(0);
    EXPECT_EQ(T().cards[0].state, SolitaireCard_ToWaste);
    env.Settle();

    env.Press(env.game->MainDialog(), CSolitaire::kSkipId);
    env.Frames(0.5);
    env.Press(env.game->SkipDialog(), CSolitaire::kSkipYesId);
    EXPECT_TRUE(env.game->IsClosing());
    env.Frames(0.5);
    env.ClickCard(1);
    // The game may already have reported and be gone by now, so it is looked at only if it still
    // exists.
    if (env.game) EXPECT_EQ(T().cards[1].state, SolitaireCard_Table) << "no play while leaving";
    env.Frames(3);
    EXPECT_EQ(env.game, nullptr);
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.skipped);
    EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, 0);
}

TEST_F(SolitaireGame, TheHelpOpensAtItsPageAndHoldsThePlay) {
    env.StartOn(MakeTable({{"C3", 100, 50}}, "H2", {"S9"}));
    env.Press(env.game->MainDialog(), CSolitaire::kHelpId);
    ASSERT_NE(env.game->Help(), nullptr);
    EXPECT_EQ(env.game->Help()->Page(), CSolitaire::kHelpPage);
    env.ClickCard(0);
    EXPECT_EQ(T().cards[0].state, SolitaireCard_Table);
    // Stands in for the help screen's own closing report. The game drops the help only on this
    // message, and until then a click on a fitting card does nothing.
    env.game->OnMessage(screen_report::kHelpClosed, nullptr);
    EXPECT_EQ(env.game->Help(), nullptr);
    env.ClickCard(0);
    EXPECT_EQ(T().cards[0].state, SolitaireCard_ToWaste);
}

}  // namespace
}  // namespace soltest
