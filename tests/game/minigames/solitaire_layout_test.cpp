// The layout file of the solitaire, and the levels it refuses or mends before a deal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/minigames/solitaire.h"
#include "tests/game/minigames/solitaire_fixture.h"

namespace soltest {
namespace {

class SolitaireLayout : public ::testing::Test {
protected:
    // Reads the layout through a started game (which deals the first good level).
    const CSolitaire& Load(const std::string& xml) {
        // Start is not called: the game is only built and told to read the file, so a test can
        // look at the levels without choosing one. The reference returned lasts until the next
        // Load, which replaces the game.
        env.SetLayout(xml);
        env.game = std::make_unique<CSolitaire>();
        env.game->LoadLayout();
        return *env.game;
    }
    GameEnv env;
};

TEST_F(SolitaireLayout, ReadsSeedDeckFixedValuesBlockersAndDefaults) {
    const CSolitaire& g = Load(
        "<?xml version=\"1.0\"?>"
        "<layout level=\"3\" seed=\"1234\">"
        "  <deck><card val=\"H10\"/><card finish=\"1\"/><card val=\"SA\" finish=\"1\"/></deck>"
        "  <card num=\"1\" x=\"-20\" y=\"40\" hidden=\"1\" angle=\"-5\" coin=\"2\"/>"
        "  <card num=\"2\" x=\"60\" y=\"0\" val=\"C2\"><blocked_with num=\"1\"/><blocked_with num=\"3\"/>"
        "    <note/></card>"
        "  <card/>"
        "  <other num=\"9\"/>"
        "</layout>"
        "<layout level=\"7\"/>"
        "<stray level=\"4\"/>");
    // Card 2 names a blocker 3 although no card has that number, and still there is no box:
    // blockers are checked when a level is dealt, not when the file is read.
    EXPECT_TRUE(GameEnv::Boxes().empty()) << GameEnv::BoxText();
    const CSolitaireLevel& l = g.Level(3);
    EXPECT_TRUE(l.defined);
    EXPECT_EQ(l.seed, 1234);
    ASSERT_EQ(l.deck.size(), 2u) << "a deck card without val is not read";
    EXPECT_EQ(l.deck[0].code, "H10");
    // Suits count from 0 in the order C, D, H, S, and ranks count from 0 at the two, so H10 is
    // suit 2, rank 8.
    EXPECT_EQ(l.deck[0].fixedSuit, 2);
    EXPECT_EQ(l.deck[0].fixedRank, 8);
    EXPECT_EQ(l.deck[0].finish, 0);
    EXPECT_EQ(l.deck[1].code, "SA");
    EXPECT_EQ(l.deck[1].finish, 1);
    ASSERT_EQ(l.cards.size(), 3u);
    const CSolitaireCard& a = l.cards[0];
    EXPECT_EQ(a.num, 1);
    EXPECT_EQ(a.x, -20);
    EXPECT_EQ(a.y, 40);
    EXPECT_EQ(a.hidden, 1);
    EXPECT_EQ(a.angle, -5);
    EXPECT_EQ(a.coin, 2);
    EXPECT_FALSE(a.fixedValue);
    const CSolitaireCard& b = l.cards[1];
    // C2 is suit 0, rank 0, so it is this flag and not the numbers that says the card has a fixed
    // value.
    EXPECT_TRUE(b.fixedValue);
    EXPECT_EQ(b.fixedSuit, 0);
    EXPECT_EQ(b.fixedRank, 0);
    EXPECT_EQ(b.blockers, (std::vector<int>{1, 3}));
    const CSolitaireCard& c = l.cards[2];
    EXPECT_EQ(c.num, 0);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.hidden, 0);
    EXPECT_EQ(c.angle, 0);
    EXPECT_TRUE(c.blockers.empty());
    EXPECT_TRUE(g.Level(7).defined) << "a layout without cards is defined";
    EXPECT_EQ(g.Level(7).seed, 0);
    EXPECT_FALSE(g.Level(4).defined) << "other top-level elements are ignored";
    EXPECT_FALSE(g.Level(1).defined);
}

TEST_F(SolitaireLayout, AFileOfThousandsOfBadCardsGivesOneBoxOfTenLines) {
    std::string deck;
    for (int i = 0; i < 3000; ++i) deck += "<card val=\"Z9\"/>";
    Load("<layout level=\"1\"><deck>" + deck + "</deck><card num=\"1\"/></layout>");
    ASSERT_EQ(GameEnv::Boxes().size(), 1u);
    const std::string text = platform::testing::MessageBoxes()[0].text;
    // Only the box's text is counted, without its caption. Of 3000 problems 10 are named and one
    // line counts the other 2990, so the box keeps its length however many bad cards the file has.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11) << text;
    EXPECT_NE(text.find("... and 2990 more."), std::string::npos) << text;
}

TEST_F(SolitaireLayout, EachProblemOfTheFileIsNamedInOneBoxAndPlayGoesOn) {
    struct Case {
        const char* what;
        const char* xml;
        const char* named;  // what the box names
    };
    // A layout with a level outside 1 to 50 is named by its number and not stored. Text that is no
    // number reads as 0 and so meets the same refusal.
    const Case cases[] = {
        {"a level above 50", "<layout level=\"51\"><card num=\"1\"/></layout>", "layout of level 51"},
        {"level 0", "<layout level=\"0\"/>", "layout of level 0"},
        {"a level that is no number", "<layout level=\"two\"/>", "layout of level 0"},
        {"a table card value", "<layout level=\"2\"><card num=\"4\" val=\"C1\"/></layout>", "card 4: \"C1\""},
        {"a deck card", "<layout level=\"2\"><deck><card val=\"Z9\"/><card val=\"D5\"/></deck></layout>",
         "deck card \"Z9\""},
        {"a code longer than a card's", "<layout level=\"2\"><card num=\"1\" val=\"H10000000\"/></layout>",
         "\"H10000000\""},
        {"a file cut short", "<layout level=\"2\"><card num=\"1\"", "cannot be read"},
    };
    for (const Case& c : cases) {
        platform::testing::MessageBoxes().clear();
        const CSolitaire& g = Load(c.xml);
        const auto boxes = GameEnv::Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what << GameEnv::BoxText();
        EXPECT_NE(boxes[0].find(CSolitaire::kLayoutCaption), std::string::npos) << c.what;
        EXPECT_NE(boxes[0].find(CSolitaire::kLayoutFile), std::string::npos) << c.what << ": names the file";
        EXPECT_NE(boxes[0].find(c.named), std::string::npos) << c.what << boxes[0];
        // Level 2 is left out because some of the cases may still define it despite the bad card.
        // The check shows that a refused layout does not turn up under another number.
        for (int n = 1; n <= CSolitaire::kLevelCount; ++n)
            if (n != 2) EXPECT_FALSE(g.Level(n).defined) << c.what << ", level " << n;
    }
    // A bad value fixes nothing and a bad deck card drops.
    platform::testing::MessageBoxes().clear();
    // Z9 leaves the deck, so D5 moves up to index 0, while card 4 stays on the table and loses
    // only its value. SQ comes after both and is still read, so a bad card does not end the
    // reading.
    const CSolitaire& g = Load(
        "<layout level=\"2\"><deck><card val=\"Z9\"/><card val=\"D5\"/></deck>"
        "<card num=\"4\" val=\"C1\"/><card num=\"5\" val=\"SQ\"/></layout>");
    ASSERT_EQ(GameEnv::Boxes().size(), 1u) << "two problems, one box";
    EXPECT_NE(GameEnv::Boxes()[0].find("\"Z9\""), std::string::npos);
    EXPECT_NE(GameEnv::Boxes()[0].find("\"C1\""), std::string::npos);
    ASSERT_EQ(g.Level(2).deck.size(), 1u);
    EXPECT_EQ(g.Level(2).deck[0].code, "D5");
    ASSERT_EQ(g.Level(2).cards.size(), 2u);
    EXPECT_FALSE(g.Level(2).cards[0].fixedValue);
    EXPECT_TRUE(g.Level(2).cards[1].fixedValue);
}

// A level the game cannot deal shows why, draws nothing from either generator and
// ends at the first frame, neither won nor skipped; the next row of the list follows.
TEST_F(SolitaireLayout, ALevelThatCannotBeDealtIsRefusedBeforeAnyDraw) {
    // A deal needs an open card besides those on the table. Four suits of thirteen make 52, so 52
    // table cards already leave none for it, and the level is refused at that count.
    std::string full = "<layout level=\"6\">";
    for (int i = 1; i <= 52; ++i) full += "<card num=\"" + std::to_string(i) + "\"/>";
    full += "</layout>";
    struct Case {
        const char* what;
        std::string xml;
        int level;
        const char* named;
    };
    // In the ring, cards 1 and 2 lie on each other, so both are left out and the level ends with 0
    // cards, as an empty table does. A card listed in the deck does not count as one on the table.
    const Case cases[] = {
        {"a level the file does not have", "<layout level=\"2\"><card num=\"1\"/></layout>", 3, "no solitaire level 3"},
        {"level 0", "<layout level=\"2\"><card num=\"1\"/></layout>", 0, "no solitaire level 0"},
        {"level 51", "<layout level=\"2\"><card num=\"1\"/></layout>", 51, "no solitaire level 51"},
        {"no layout file", "", 2, "no solitaire level 2"},
        {"no card on the table", "<layout level=\"2\"><deck><card val=\"C2\"/></deck></layout>", 2, "has 0 cards"},
        {"more cards than the deck holds", full, 6, "has 52 cards"},
        {"every card in a ring",
         "<layout level=\"2\"><card num=\"1\"><blocked_with num=\"2\"/></card>"
         "<card num=\"2\"><blocked_with num=\"1\"/></card></layout>",
         2, "has 0 cards"},
    };
    for (const Case& c : cases) {
        platform::testing::MessageBoxes().clear();
        if (c.xml.empty()) env.kiln.files.erase(CSolitaire::kLayoutFile);
        else env.SetLayout(c.xml);
        env.owner.reports = 0;
        // Both generators get a known start just before the level does, so a draw made during
        // Start shows in the next number taken from either.
        env.kiln.Random_Seed(4321);
        CrtSrand(1);
        CSolitaire& g = env.Start(c.level);
        EXPECT_TRUE(g.Failed()) << c.what;
        // A second generator with the same seed gives the number that must come next. Had Start
        // drawn once, env.kiln would be one number ahead.
        RandomKiln fresh;
        fresh.Random_Seed(4321);
        EXPECT_EQ(env.kiln.Random_Int(0, 1 << 30), fresh.Random_Int(0, 1 << 30)) << c.what << ": no engine draw";
        // The Microsoft C runtime's rand gives 41 as its first number after a seed of 1.
        EXPECT_EQ(CrtRand(), 41) << c.what << ": no C library draw";
        bool named = false;
        for (const std::string& b : GameEnv::Boxes())
            if (b.find(CSolitaire::kCannotStartCaption) == 0 && b.find(c.named) != std::string::npos) named = true;
        EXPECT_TRUE(named) << c.what << GameEnv::BoxText();
        // The game is destroyed in this frame, so g must not be used after it. The reports were
        // set to 0 for this case, so 1 means a single report.
        env.Frame();
        EXPECT_EQ(env.owner.reports, 1) << c.what;
        EXPECT_EQ(env.game, nullptr) << c.what;
        EXPECT_FALSE(env.owner.skipped) << c.what;
        EXPECT_EQ(g_profileManager->Active()->SolitaireCompleted, 0) << c.what << ": not counted as won";
    }
}

TEST_F(SolitaireLayout, CardsThatCanNeverComeFreeLeaveTheDealtLevelInOneBox) {
    // Level 2: cards 2 and 3 lie on each other, card 4 lies under card 2, card 5 names
    // a card 9 that is not there. Level 3 has a ring of its own, reported only when
    // it is dealt.
    env.SetLayout(
        "<layout level=\"2\" seed=\"5\">"
        "<card num=\"1\" x=\"0\"/>"
        "<card num=\"2\" x=\"100\"><blocked_with num=\"3\"/></card>"
        "<card num=\"3\" x=\"200\"><blocked_with num=\"2\"/></card>"
        "<card num=\"4\" x=\"300\"><blocked_with num=\"2\"/></card>"
        "<card num=\"5\" x=\"400\"><blocked_with num=\"9\"/><blocked_with num=\"1\"/></card>"
        "</layout>"
        "<layout level=\"3\"><card num=\"1\"><blocked_with num=\"1\"/></card><card num=\"2\"/></layout>");
    CSolitaire& g = env.Start(2);
    ASSERT_FALSE(g.Failed());
    const auto boxes = GameEnv::Boxes();
    ASSERT_EQ(boxes.size(), 1u) << GameEnv::BoxText();
    EXPECT_EQ(boxes[0].find(CSolitaire::kBlockedCardCaption), 0u) << boxes[0];
    for (const char* named : {"level 2", "card 2 can never", "card 3 can never", "card 4 can never", "card 9"})
        EXPECT_NE(boxes[0].find(named), std::string::npos) << named << " in " << boxes[0];
    EXPECT_EQ(boxes[0].find("card 1 can never"), std::string::npos);
    // Cards 2 and 3 hold each other and 4 waits for 2, so these three are left out. The rest close
    // up in the list, which puts card 5 at index 1.
    ASSERT_EQ(g.Table().cards.size(), 3u) << "cards 1 and 5 and the open card";
    EXPECT_EQ(g.Table().cards[0].num, 1);
    EXPECT_EQ(g.Table().cards[1].num, 5);
    // The blocker 9 is dropped because no such card exists; otherwise card 5 could never come
    // free. The 1 that stays is a card's number, not its index.
    EXPECT_EQ(g.Table().cards[1].blockers, (std::vector<int>{1}));
    EXPECT_TRUE(g.Table().orderByChance);

    // Level 2's box and game go first, which also ends the life of g. A card that lies on itself
    // is a ring of one, so level 3 loses card 1 and can still be dealt with card 2.
    platform::testing::MessageBoxes().clear();
    env.game.reset();
    env.Start(3);
    ASSERT_EQ(GameEnv::Boxes().size(), 1u) << GameEnv::BoxText();
    EXPECT_NE(GameEnv::Boxes()[0].find("level 3"), std::string::npos);
    EXPECT_NE(GameEnv::Boxes()[0].find("card 1 can never"), std::string::npos);
}

}  // namespace
}  // namespace soltest
