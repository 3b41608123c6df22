// The solitaire's rules without its screen: card codes, fits, the shuffle, the deal
// and play on tables built by hand.
#include "game/minigames/solitaire_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/game/minigames/solitaire_fixture.h"

namespace soltest {
namespace {

// The table pins the numbering the other tests lean on: suits C, D, H, S are 0 to 3, and a rank is
// the face value minus two, so C2 is 0, D10 is 8, and J, Q, K, A follow as 9 to 12. The refused
// codes cover a missing rank, a lower-case suit, numbers outside 2 to 10, trailing text, a blank
// and a number too large for an int.
TEST(SolitaireCards, CardCodesParseToSuitAndRankAndAnythingElseIsRefused) {
    struct Case {
        const char* code;
        bool ok;
        int suit, rank;
    };
    const Case cases[] = {
        {"SK", true, 3, 11},  {"C2", true, 0, 0},    {"D10", true, 1, 8},  {"HA", true, 2, 12},
        {"HJ", true, 2, 9},   {"HQ", true, 2, 10},   {"S9", true, 3, 7},   {"C3", true, 0, 1},
        {"", false, 0, 0},    {"S", false, 0, 0},    {"X5", false, 0, 0},  {"h10", false, 0, 0},
        {"C1", false, 0, 0},  {"C11", false, 0, 0},  {"C15", false, 0, 0}, {"C0", false, 0, 0},
        {"C-2", false, 0, 0}, {"D10x", false, 0, 0}, {"SKK", false, 0, 0}, {"H 7", false, 0, 0},
        {"C99999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 is neither a suit nor a rank, so a parser that wrote to its outputs before refusing a
        // code would be caught below. Both are set anew for each case, or an earlier result could
        // hide such a write.
        int suit = -7, rank = -7;
        const bool ok = CSolitaire::ParseCardCode(c.code, &suit, &rank);
        EXPECT_EQ(ok, c.ok) << "\"" << c.code << "\"";
        if (c.ok) {
            EXPECT_EQ(suit, c.suit) << c.code;
            EXPECT_EQ(rank, c.rank) << c.code;
        } else {
            EXPECT_EQ(suit, -7) << c.code << ": a refused code leaves the value alone";
            EXPECT_EQ(rank, -7) << c.code;
        }
    }
    EXPECT_FALSE(CSolitaire::ParseCardCode(nullptr, nullptr, nullptr));
}

// The fit goes by rank alone, the suits in the codes play no part. King (11) and ace (12) are
// neighbours, and the cycle closes from ace (12) to two (0), while equal ranks and ranks two
// apart, such as ace and queen, do not fit. The joker appears here only as the open card.
TEST(SolitaireCards, RanksFitTheirNeighboursAroundTheCycleAndAnythingFitsAJoker) {
    struct Case {
        const char* card;
        const char* open;
        bool fits;
    };
    const Case cases[] = {
        {"SK", "HQ", true},  {"SK", "DA", true},   {"SA", "C2", true},    {"C2", "SA", true},
        {"D3", "H2", true},  {"H10", "CJ", true},  {"C2", "D4", false},   {"SA", "HQ", false},
        {"S7", "D7", false}, {"C5", "H9", false},  {"C5", "JOKER", true}, {"SA", "JOKER", true},
        {"SK", "JOKER", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolitaireCardFits(Value(c.card).rank, Value(c.open).rank), c.fits) << c.card << " on " << c.open;
    // Neighbourhood must not depend on the argument order, because callers pass the two ranks
    // either way round. Each ordered pair is tried, which includes a rank with itself.
    for (int a = 0; a < kSolitaireRanks; ++a)
        for (int b = 0; b < kSolitaireRanks; ++b)
            EXPECT_EQ(SolitaireRanksNeighbour(a, b), SolitaireRanksNeighbour(b, a)) << a << " " << b;
}

TEST(SolitaireShuffle, DrawsFromTheCLibraryGeneratorWithRejection) {
    struct Case {
        const char* what;
        uint32_t seed;
        int m;
        int expected;
    };
    // The expected values come to 1, 41, 2 and 1955. The last two tell the right path from a
    // simpler one: without the rejection 32766 % 3 would give 0 instead of 2, and with a single
    // call the wide range would give 41 instead of 1955.
    const Case cases[] = {
        // From seed 1 the generator gives 41, 18467, 6334, ...
        {"one call", 1, 2, 41 % 2},
        {"one call, m = 52", 1, 52, 41 % 52},
        // Seed 10022 starts with 32766, in the incomplete last block of 0..32767 for
        // m = 3 (3 * 10922 = 32766): it is drawn anew, and the next value 19832 counts.
        {"the last block is rejected", 10022, 3, 19832 % 3},
        // A range above 32768 takes two calls: 41 * 32768 + 18467 = 1361955.
        {"two calls for a wide range", 1, 40000, 1361955 % 40000},
    };
    for (const Case& c : cases) {
        // Each draw uses up one or more generator values, so every case needs its own seed and
        // cannot depend on the cases before it.
        CrtSrand(c.seed);
        EXPECT_EQ(SolitaireUniformDraw(c.m), c.expected) << c.what;
    }
    CrtSrand(1);
    std::vector<int> five = {0, 1, 2, 3, 4};
    SolitaireShuffle(five);
    // The order matches a forward pass that swaps element i with a draw below i + 1. From seed 1,
    // 41 % 2 = 1 and 18467 % 3 = 2 leave their elements in place, 6334 % 4 = 2 swaps the last two
    // of the first four, and 26500 % 5 = 0 swaps the ends. A different number or order of draws
    // would change every seeded deal.
    EXPECT_EQ(five, (std::vector<int>{4, 1, 3, 2, 0}));
}

// ---------------------------------------------------------------- the deal

class SolitaireDeal : public ::testing::Test {
protected:
    // The scope is handed kiln here, so kiln has to be declared before scope_: members are built
    // in the order of declaration and destroyed in reverse, which keeps kiln alive for as long as
    // the scope.
    SolitaireDeal() : scope_(kiln) {}

    // Deals from a set state of both generators (as any seedless deal is).
    CSolitaireTable DealFrom(const CSolitaireLevel& level, int engineSeed = 77, uint32_t crtSeed = 5) {
        // Both generators are set right before the deal, so two calls with equal arguments give
        // equal tables. A level with a seed of its own does not depend on these two values.
        kiln.Random_Seed(engineSeed);
        CrtSrand(crtSeed);
        CSolitaireTable t;
        t.Deal(level, false);
        return t;
    }
    // A pyramid of rows 4, 3, 2, 1 cards: each card lies on the two below it.
    static CSolitaireLevel Pyramid(int seed) {
        CSolitaireLevel l;
        l.defined = true;
        l.seed = seed;
        int num = 1;
        // All the numbers are given out before any card is built, since a card names the cards of
        // the next row as its blockers. The rows come to 1 to 4, 5 to 7, 8 and 9, and 10.
        std::vector<std::vector<int>> rows;
        for (int row = 0; row < 4; ++row) {
            rows.emplace_back();
            for (int i = 0; i < 4 - row; ++i) rows.back().push_back(num++);
        }
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 4 - row; ++i) {
                // Card i of a row is covered by cards i and i - 1 of the next row, where they
                // exist. Card 2 gets 6 and 5, but the corner cards 1 and 4 have just one blocker
                // each, 5 and 7, and card 10 at the top has none.
                std::vector<int> on;
                if (row + 1 < 4) {
                    if (i < int(rows[size_t(row + 1)].size())) on.push_back(rows[size_t(row + 1)][size_t(i)]);
                    if (i > 0) on.push_back(rows[size_t(row + 1)][size_t(i - 1)]);
                }
                // Each row starts half a step of 110 further right and lies 60 higher, so card 5
                // at (55, 240) sits between card 1 at (0, 300) and card 2 at (110, 300).
                l.cards.push_back(LayoutCard(rows[size_t(row)][size_t(i)], i * 110 + row * 55, 300 - row * 60, on));
            }
        return l;
    }
    // One deal reduced to what the tests compare. The defaulted comparison covers all four fields,
    // so a single check tells whether two deals are the same.
    struct Result {
        std::vector<std::string> values;
        std::string open;
        std::vector<std::string> stock;
        int jokerThreshold;
        bool operator==(const Result&) const = default;
    };
    // The values are those of all of t.cards, which after a deal holds the table cards in layout
    // order and then the open card. The open card is therefore in values as well as in open.
    static Result Of(const CSolitaireTable& t) {
        Result r;
        for (const CSolitaireTableCard& c : t.cards) r.values.push_back(Code(c));
        r.open = Code(t.cards[size_t(t.open)]);
        // The stock is drawn from the back of the pack, so reading it in reverse lists the cards
        // in the order they will come.
        for (auto it = t.pack.rbegin(); it != t.pack.rend(); ++it) r.stock.push_back(Code(*it));
        r.jokerThreshold = t.jokerThreshold;
        return r;
    }

    RandomKiln kiln;

private:
    FakeKiln::Scope scope_;
};

TEST_F(SolitaireDeal, ASeedDealsTheSameTableWhateverTheGeneratorsHeld) {
    const CSolitaireLevel level = Pyramid(2024);
    const Result first = Of(DealFrom(level, 1, 1));
    const Result again = Of(DealFrom(level, 999, 31337));
    EXPECT_EQ(first, again) << "values, open card, stock order and joker threshold repeat";
    // Ten table cards and the open card make 11, which leaves 52 - 11 = 41 for the stock.
    EXPECT_EQ(first.values.size(), 11u);
    EXPECT_EQ(first.stock.size(), 41u);
    EXPECT_GE(first.jokerThreshold, 1);
    EXPECT_LE(first.jokerThreshold, 3);
    // Every card of the deck is dealt once, into the table, the open card or the stock.
    std::set<std::string> all(first.values.begin(), first.values.end());
    // The set drops repeats, so 11 and 41 codes can only add up to 52 when no card occurs twice.
    all.insert(first.stock.begin(), first.stock.end());
    EXPECT_EQ(all.size(), 52u);

    // The generators start as they did for the first deal, so a difference can only come from the
    // level's seed.
    const Result other = Of(DealFrom(Pyramid(2025), 1, 1));
    EXPECT_NE(first.values, other.values) << "another seed, another deal";
    // Without a seed the deal follows whatever the generators held.
    EXPECT_NE(Of(DealFrom(Pyramid(0), 1, 1)).values, Of(DealFrom(Pyramid(0), 2, 2)).values);
}

TEST_F(SolitaireDeal, TheRemovalOrderTakesEveryCardAfterTheCardsLyingOnIt) {
    for (int seed = 1; seed <= 20; ++seed) {
        const CSolitaireLevel level = Pyramid(seed);
        const CSolitaireTable t = DealFrom(level);
        // The order holds indices into t.cards and covers the table cards only, so it is one
        // shorter than t.cards, which also has the open card.
        ASSERT_EQ(t.removalOrder.size(), level.cards.size()) << "seed " << seed;
        EXPECT_TRUE(t.orderByChance);
        std::set<int> taken;
        for (int i : t.removalOrder) {
            for (int b : t.cards[size_t(i)].blockers) {
                // Blockers are kept as card numbers but the order as indices, so the number has to
                // be looked up. In the pyramid number b is at index b - 1.
                const auto it = std::find_if(t.cards.begin(), t.cards.end(),
                                             [b](const CSolitaireTableCard& c) { return c.num == b; });
                EXPECT_TRUE(taken.count(int(it - t.cards.begin()))) << "seed " << seed << ": card " << i
                                                                    << " before card " << b - 1 << " lying on it";
            }
            // The card is added only after its blockers were checked, so they must all stand
            // earlier in the order.
            taken.insert(i);
        }
        // Dealt as it can be cleared: at the start, exactly the top card is free.
        int free = 0;
        // The bound stops one short of the end to leave out the open card, which is no table card.
        for (size_t i = 0; i + 1 < t.cards.size(); ++i) free += t.IsFree(int(i));
        EXPECT_EQ(free, 1) << "seed " << seed;
        // The element ids follow the valuing, from the last card of the order back.
        EXPECT_EQ(t.cards[size_t(t.removalOrder.back())].baseId, CSolitaireTable::kFirstElementId);
        // The ten table cards take the id blocks 0 to 9, one of kElementsPerCard ids each, and the
        // open card is given the next one, block 10.
        EXPECT_EQ(t.cards[size_t(t.open)].baseId,
                  CSolitaireTable::kFirstElementId + 10 * CSolitaireTable::kElementsPerCard);
    }
}

TEST_F(SolitaireDeal, AFixedValueIsShownWhileTheChainFollowsThePackCard) {
    CSolitaireLevel plain = Pyramid(77);
    CSolitaireLevel fixed = plain;
    // Everything but the value is copied from the plain level, and both levels share the seed 77,
    // so the two deals make the same draws.
    fixed.cards[4] = LayoutCard(plain.cards[4].num, plain.cards[4].x, plain.cards[4].y, plain.cards[4].blockers, "HA");
    const Result a = Of(DealFrom(plain)), b = Of(DealFrom(fixed));
    for (size_t i = 0; i < a.values.size(); ++i) {
        if (i == 4) EXPECT_EQ(b.values[i], "HA") << "the card shows its fixed value";
        else EXPECT_EQ(a.values[i], b.values[i]) << "card " << i << " is dealt as without the fixed value";
    }
    // With the stock and all other cards unchanged, the ace of hearts the deck itself holds is
    // still dealt where it would have been. Unless that was card 5, the table game then has two of
    // them: a fixed value does not take its card out of the deck.
    EXPECT_EQ(a.stock, b.stock);
}

TEST_F(SolitaireDeal, ADeckOneCardLongerThanTheStockFixesTheOpenCardAndTheStockOrder) {
    CSolitaireLevel level = Pyramid(9);
    // The codes run from C2 at index 0 to SA at index 51. deckOf counts down from the end, so its
    // first card is SA, for the open card, followed by SK, SQ and so on for the stock.
    const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const char* s : {"C", "D", "H", "S"})
            for (const char* r : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"})
                v.push_back(std::string(s) + r);
        return v;
    }();
    // 10 table cards leave 42 for the open card and the stock: a deck of 42 is it.
    auto deckOf = [&](size_t n) {
        std::vector<CSolitaireCard> deck;
        for (size_t i = 0; i < n; ++i) deck.push_back(LayoutCard(0, 0, 0, {}, all[51 - i].c_str()));
        return deck;
    };
    level.deck = deckOf(42);
    const Result r = Of(DealFrom(level));
    EXPECT_EQ(r.open, "SA");
    ASSERT_EQ(r.stock.size(), 41u);
    // The open card took index 51, so the first card drawn is all[50], the king of spades, and the
    // 41st is all[10], the queen of clubs.
    for (size_t i = 0; i < r.stock.size(); ++i) EXPECT_EQ(r.stock[i], all[50 - i]) << "drawn " << i + 1 << "th";

    // Any other length fixes only the open card.
    level.deck = deckOf(5);
    const Result shorter = Of(DealFrom(level));
    EXPECT_EQ(shorter.open, "SA");
    // Four cards of the short deck would follow the open card if its length did not matter. The
    // level's seed of 9 makes the shuffled stock the same in every run, so this inequality cannot
    // fail by chance.
    EXPECT_NE(std::vector<std::string>(shorter.stock.begin(), shorter.stock.begin() + 4),
              (std::vector<std::string>{"SK", "SQ", "SJ", "S10"}));
}

TEST_F(SolitaireDeal, TheTableIsCentredOnItsOutermostCardsAndTheStockRowOnTheRest) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> corners;
        int firstX, firstY;  // where the first card lands
    };
    // The span includes the card size of 100 by 150, and its middle goes to (683, 240). Two cards
    // from (0, 0) to (200, 100) span 300 by 250, so the first lands at (533, 115). In the last
    // case the middle is (-301 + 100) / 2 = -100, and the card lands at 482; rounding down would
    // give -101 and 483.
    const Case cases[] = {
        {"two cards", {{0, 0}, {200, 100}}, 683 - 150, 240 - 125},
        {"every x beyond 1000", {{1200, 0}, {1400, 40}}, 683 - 150, 240 - 95},
        {"every y below 0", {{0, -400}, {0, -300}}, 683 - 50, 240 + 275 - 400},
        {"an odd span rounds toward zero", {{-301, 0}, {0, 0}}, 683 + 100 - 301, 240 - 75},
    };
    for (const Case& c : cases) {
        CSolitaireLevel level;
        level.defined = true;
        int num = 1;
        for (auto [x, y] : c.corners) level.cards.push_back(LayoutCard(num++, x, y));
        const CSolitaireTable t = DealFrom(level);
        EXPECT_EQ(t.cards[0].x, c.firstX) << c.what;
        EXPECT_EQ(t.cards[0].y, c.firstY) << c.what;
        // Stock of 49: h = (3 * 49 + 204) / 2 = 175.
        EXPECT_EQ(t.wasteX, 778 - 175) << c.what;
        EXPECT_EQ(t.stockX, 878 - 175) << c.what;
        EXPECT_EQ(t.cards[size_t(t.open)].x, t.wasteX);
        EXPECT_EQ(t.cards[size_t(t.open)].y, CSolitaireTable::kRowY);
    }
}

TEST_F(SolitaireDeal, AnEmptyTableStillDealsTheOpenCardAndTheStock) {
    CSolitaireLevel level;
    level.defined = true;
    const CSolitaireTable t = DealFrom(level);
    // The only card is the open one, and with no table card to clear the game counts as won from
    // the start.
    EXPECT_EQ(t.cards.size(), 1u);
    EXPECT_EQ(t.pack.size(), 51u);
    EXPECT_TRUE(t.IsWon());
}

// ---------------------------------------------------------------- play on hand-built tables

// Plays the stock until it is empty, taking nothing from the table, and returns the
// cards drawn.
std::vector<std::string> DrawAll(CSolitaireTable& t) {
    std::vector<std::string> drawn;
    while (!t.pack.empty()) {
        // The draw appends its card to t.cards and returns the index, and it finishes before the
        // element is looked up. Keeping a reference to an element across a draw would not be
        // valid, as the vector may move.
        drawn.push_back(Code(t.cards[size_t(t.DrawFromStock())]));
        SettleMoves(t);
    }
    return drawn;
}

TEST(SolitairePlay, AtMostOneJokerAndNoneWhileTheFinishCardIsInTheStock) {
    // A fixed seed keeps the chance in the draws the same from run to run.
    CrtSrand(3);
    // Nothing on the table fits anything drawn: the joker comes once the draws since
    // the last take pass the threshold.
    CSolitaireTable t = MakeTable({{"C7", 0, 0, {1}}, {"D7", 0, 0}}, "H2", {"S2", "S3", "S4", "SQ", "SK"});
    t.jokerThreshold = 1;
    std::vector<std::string> drawn = DrawAll(t);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "JOKER"), 1) << ::testing::PrintToString(drawn);
    EXPECT_EQ(drawn[2], "JOKER") << "the third draw in a row passes a threshold of 1";
    EXPECT_TRUE(t.jokerGiven);
    EXPECT_EQ(drawn.size(), 5u) << "the joker takes the place of the stock card it discards";

    // With the finish card still to come there is no joker and no shuffle: the stock
    // comes in its order, and once the finish card is out the joker may come.
    CSolitaireTable f = MakeTable({{"C7", 0, 0}}, "H2", {"S2", "S3", "S4", "SK", "S6", "S8"});
    f.jokerThreshold = 1;
    f.finish = Value("SK");
    drawn = DrawAll(f);
    // Only the first four draws have a fixed order. The fifth is then the joker at once, since the
    // draws made while it was held back have already passed the threshold of 1.
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 4),
              (std::vector<std::string>{"S2", "S3", "S4", "SK"}));
    EXPECT_EQ(f.finish.rank, kSolitaireNoValue) << "drawing the finish card clears it";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "JOKER"), 1);
    EXPECT_EQ(drawn[4], "JOKER");
}

TEST(SolitairePlay, TheEasyDrawLooksForACardThatFitsAndGivesTheJokerForTheLastOne) {
    CrtSrand(11);
    // Only a 9 or a jack goes on the free ten; five looks find one in a stock of them
    // far more often than chance.
    int fitting = 0;
    // The generator is seeded once, before the loop, so each round goes on from where the last one
    // stopped. Seeding inside it would repeat one draw twenty times.
    for (int round = 0; round < 20; ++round) {
        CSolitaireTable t = MakeTable({{"C10", 0, 0}}, "H2",
                                      {"S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "SJ", "SQ", "SK", "SA"});
        t.jokerThreshold = 3;
        const int card = t.DrawFromStock();
        fitting += SolitaireRanksNeighbour(t.cards[size_t(card)].rank, Value("C10").rank);
    }
    // Two of the twelve stock cards fit, so one look each gives 20 * 2 / 12, about 3.3. Five
    // independent looks would give 20 * (1 - (10 / 12)^5), about 12, so the bound of 8 stands
    // clear of both.
    EXPECT_GE(fitting, 8) << "of 20 first draws (chance alone gives about 3)";
    CSolitaireTable last = MakeTable({{"C10", 0, 0}}, "H2", {"S5"});
    EXPECT_EQ(Code(last.cards[size_t(last.DrawFromStock())]), "JOKER") << "the last card of the stock, in easy play";
}

TEST(SolitairePlay, UndoingADrawLeavesTheCardWaitingAndTakingItAgainDrawsNothingNew) {
    // No generator is seeded here: the eight on top of the stock already goes with the free nine.
    CSolitaireTable t = MakeTable({{"C9", 0, 0}}, "H2", {"S8", "S5"});
    t.jokerThreshold = 3;
    const int drawn = t.DrawFromStock();
    EXPECT_EQ(Code(t.cards[size_t(drawn)]), "S8");
    SettleMoves(t);
    EXPECT_EQ(t.open, drawn);
    EXPECT_EQ(t.moveCounter, 1);
    ASSERT_TRUE(t.CanUndo());
    // StartUndo only sets the card moving. Until SettleMoves lets it land, the undo is still
    // running and no second one can start.
    ASSERT_TRUE(t.StartUndo());
    EXPECT_FALSE(t.CanUndo()) << "an undo runs";
    SettleMoves(t);
    EXPECT_EQ(t.cards[size_t(drawn)].state, SolitaireCard_Waiting);
    EXPECT_EQ(t.WaitingCard(), drawn);
    EXPECT_EQ(Code(t.cards[size_t(t.open)]), "H2") << "the open card is the one before the draw";
    EXPECT_EQ(t.waste.size(), 1u);
    EXPECT_EQ(t.pack.size(), 1u) << "the card stays out of the stock";
    EXPECT_EQ(t.moveCounter, 0);
    EXPECT_FALSE(t.CanUndo()) << "only one move is undone";
    EXPECT_DOUBLE_EQ(t.cards[size_t(drawn)].x, t.StockTopX() + 3) << "on the stock, where it was drawn";
    EXPECT_TRUE(t.HitsWaitingCard(t.cards[size_t(drawn)].x + 50, 600));

    // The waiting card keeps its index, so taking it again moves the same element instead of
    // adding one. The three cards are the nine, the open two and the drawn eight.
    t.RetakeWaiting(drawn);
    SettleMoves(t);
    EXPECT_EQ(t.open, drawn);
    EXPECT_EQ(t.pack.size(), 1u);
    EXPECT_EQ(t.cards.size(), 3u) << "no new card";
    EXPECT_EQ(t.WaitingCard(), -1);
}

TEST(SolitairePlay, UndoTakesATableCardBackToItsPlaceAndTheStreakToItsValue) {
    // The three goes on the open two and the four on the three, so both takes count for the
    // streak. The other figures differ per card, so a card put back in the wrong place would show.
    CSolitaireTable t = MakeTable({{"C3", 100, 50, {}, 12}, {"D4", 300, 60}}, "H2", {"S9"});
    t.MoveToWaste(0);
    SettleMoves(t);
    t.MoveToWaste(1);
    SettleMoves(t);
    EXPECT_EQ(t.streak, 2);
    EXPECT_EQ(t.bestStreak, 2);
    ASSERT_TRUE(t.StartUndo());
    SettleMoves(t);
    const CSolitaireTableCard& d4 = t.cards[1];
    EXPECT_EQ(d4.state, SolitaireCard_Table);
    EXPECT_DOUBLE_EQ(d4.x, 300);
    EXPECT_DOUBLE_EQ(d4.y, 60);
    EXPECT_EQ(Code(t.cards[size_t(t.open)]), "C3");
    // The undo takes back the running streak but not the best one, which stays at 2. The waste
    // keeps the opening two and the three.
    EXPECT_EQ(t.streak, 1);
    EXPECT_EQ(t.bestStreak, 2);
    EXPECT_EQ(t.waste.size(), 2u);
    EXPECT_EQ(t.moveCounter, 1);
}

TEST(SolitairePlay, TheAsideSlotKeepsAFreeCardForLaterAndItsUndoEmptiesIt) {
    // The 9 lies on the 3: put aside, it frees the 3 for the open 2.
    CSolitaireTable t = MakeTable({{"C3", 0, 0, {1}}, {"D9", 30, 30}}, "H2", {"S5"});
    EXPECT_FALSE(t.IsFree(0));
    EXPECT_TRUE(t.SlotFree());
    t.MoveToAside(1);
    EXPECT_FALSE(t.SlotFree()) << "taken from the start of the move";
    SettleMoves(t);
    EXPECT_EQ(t.cards[1].state, SolitaireCard_Aside);
    EXPECT_EQ(t.aside, 1);
    EXPECT_DOUBLE_EQ(t.cards[1].x, CSolitaireTable::kAsideX);
    EXPECT_TRUE(t.IsFree(0));
    EXPECT_EQ(t.HitCard(CSolitaireTable::kAsideX + 50, 600), 1) << "the aside card is hit in the slot";
    EXPECT_EQ(t.moveCounter, 1);

    ASSERT_TRUE(t.StartUndo());
    SettleMoves(t);
    EXPECT_EQ(t.aside, -1);
    EXPECT_EQ(t.cards[1].state, SolitaireCard_Table);
    EXPECT_TRUE(t.SlotFree());

    // From the slot to the waste, and back again by undo.
    t.MoveToAside(1);
    SettleMoves(t);
    // The three is taken first so that the nine's way out of the slot is the latest move, the one
    // the undo below takes back.
    t.MoveToWaste(0);
    SettleMoves(t);
    t.MoveToWaste(1);  // a 9 does not fit a 3, but a move is a move
    EXPECT_FALSE(t.SlotFree()) << "the aside card is on its way out";
    SettleMoves(t);
    EXPECT_TRUE(t.SlotFree());
    // An undo returns a card to where its move began. The nine left the slot this time, so it goes
    // back there and not to its place on the table.
    ASSERT_TRUE(t.StartUndo());
    SettleMoves(t);
    EXPECT_EQ(t.aside, 1) << "the card is back in the slot";
    EXPECT_EQ(t.cards[1].state, SolitaireCard_Aside);
}

TEST(SolitairePlay, AMoveTakesAboutFourTenthsOfASecondWithTwoStepsAFrame) {
    CSolitaireTable t = MakeTable({{"C3", 100, 100}}, "H2", {});
    t.MoveToWaste(0);
    std::vector<CSolitaireTable::Arrival> arrivals;
    int frames = 0;
    // Two steps of 0.01 a frame give c = 1.25 * (1 - 0.98^n) after n steps, which passes 1 at n =
    // 80, that is after 40 frames. The cap of 200 frames turns a card that never lands into a
    // failed check instead of an endless loop.
    while (arrivals.empty() && frames < 200) {
        arrivals = t.Advance(0.01);
        ++frames;
        if (arrivals.empty()) {
            EXPECT_LE(t.cards[0].moveClock, 1.25);
        }
    }
    // c grows by (2.5 - 2c) dt twice a frame: c = 1.25 (1 - e^(-4t)) passes 1 at
    // t = ln 5 / 4 = 0.402 s.
    EXPECT_NEAR(frames * 0.01, 0.40, 0.02);
    ASSERT_EQ(arrivals.size(), 1u);
    // The arrival reports the state the card had while moving, though the card itself has already
    // changed to its resting state.
    EXPECT_EQ(arrivals[0].state, SolitaireCard_ToWaste);
    EXPECT_EQ(t.cards[0].state, SolitaireCard_Waste);
    EXPECT_DOUBLE_EQ(t.cards[0].x, t.wasteX);
    EXPECT_DOUBLE_EQ(t.cards[0].angle, 0);
}

TEST(SolitairePlay, WonOnAnEmptyTableLostOnlyWithNothingLeftToPlay) {
    struct Case {
        const char* what;
        std::vector<TableCardAt> table;
        const char* open;
        std::vector<const char*> stock;
        bool waiting;  // the last stock card is drawn and undone
        bool moving;   // the last table card is on its way to the waste
        bool aside;    // the first table card lies in the slot
        bool won, lost;
    };
    // Won needs the last card to have landed, not just to have left the table. Lost needs an empty
    // stock, no waiting card and no fit among the free cards and the slot. Putting a card aside
    // does not count as play left: the covered three is lost although the slot is free for the
    // nine.
    const Case cases[] = {
        {"an empty table", {}, "H2", {"S5"}, false, false, false, true, false},
        {"an empty table, the card still flying", {{"C3"}}, "H2", {}, false, true, false, false, false},
        {"no fit, no stock", {{"C9"}}, "H2", {}, false, false, false, false, true},
        {"no fit, a stock card left", {{"C9"}}, "H2", {"S5"}, false, false, false, false, false},
        {"no fit, a drawn card waits on the stock", {{"C9"}}, "H2", {"S5"}, true, false, false, false, false},
        {"a free card fits", {{"C3"}}, "H2", {}, false, false, false, false, false},
        {"only a covered card fits", {{"C3", 0, 0, {1}}, {"D9"}}, "H2", {}, false, false, false, false, true},
        {"the aside card fits", {{"C3"}, {"D9"}}, "H2", {}, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        CSolitaireTable t = MakeTable(c.table, c.open, c.stock);
        if (c.aside) {
            t.MoveToAside(0);
            SettleMoves(t);
        }
        if (c.waiting) {
            t.DrawFromStock();
            SettleMoves(t);
            t.StartUndo();
            SettleMoves(t);
        }
        // No settling follows, because this case is about a table whose last card is still in
        // flight.
        if (c.moving) t.MoveToWaste(int(c.table.size()) - 1);
        EXPECT_EQ(t.IsWon(), c.won) << c.what;
        EXPECT_EQ(t.IsLost(), c.lost) << c.what;
    }
}

TEST(SolitairePlay, AFreeCardIsHitInItsOwnTurnedAxes) {
    // A card turned by 30 degrees about its top-left corner at (400, 100).
    CSolitaireTable t = MakeTable({{"C3", 400, 100, {}, 30}}, "H2", {});
    const double a = 30 * 3.14159265358979 / 180;
    auto at = [&](double lx, double ly) {
        // This turns a point in the card's own axes into table coordinates. The point (8, 142)
        // lands near (336, 227), left of the corner's x of 400, so a test against the upright box
        // would miss it.
        return std::pair<double, double>{400 + std::cos(a) * lx - std::sin(a) * ly,
                                         100 + std::sin(a) * lx + std::cos(a) * ly};
    };
    struct Case {
        const char* what;
        double lx, ly;
        bool hit;
    };
    // The area that takes a hit lies a little inside the 100 by 150 card: 92 across is a hit, but
    // 97 across and 3 down are not.
    const Case cases[] = {
        {"the middle", 50, 75, true},
        {"near the far corner", 92, 142, true},
        {"near the bottom-left corner, outside the upright card's box", 8, 142, true},
        {"just outside the right edge", 97, 75, false},
        {"just above the top edge", 50, 3, false},
    };
    for (const Case& c : cases) {
        const auto [x, y] = at(c.lx, c.ly);
        // HitCard returns the index of the card, here 0, or -1 when nothing is hit, so its result
        // must not be read as true or false.
        EXPECT_EQ(t.HitCard(x, y) == 0, c.hit) << c.what;
    }
    // The upright box's corner (400 + 95, 100 + 145) lies off the turned card.
    EXPECT_EQ(t.HitCard(494, 244), -1);
}

}  // namespace
}  // namespace soltest
