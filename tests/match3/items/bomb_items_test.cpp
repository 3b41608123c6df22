// Bombs and bomb buttons: the order text, the match pass that presses button items,
// the sparks of an unordered and an ordered group, the explosion's cross, the
// cell-level buttons, the button's end, the flash, and the attributes of level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/effects/poly_trail_effect.h"
#include "match3/items/bomb_items.h"
#include "match3/items/box_item.h"
#include "match3/m3_records.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;
using m3test::KindItem;
using m3test::TurnFrame;

namespace {

// The length of one frame in seconds, used both to step the board and to turn frame counts into
// time.
constexpr double kDt = 1.0 / 60;

// One board serves a whole test and is filled anew from text by BuildBoard. In that text a, b and
// c are figures, x and X are bombs of groups 1 and 2, and y and Y are button items of groups 1 and
// 2.
class BombTest : public ::testing::Test {
protected:
    BombTest() {
        // Sparks with a head of their own, whose last particle dies soon after it lands.
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        Attributes flight = PsiAttributes();
        flight["ParticleLifeMin"] = flight["ParticleLifeMax"] = "0.2";
        for (const char* name : {"particles\\bomb1-flight.psi", "particles\\bomb2-flight.psi"})
            env.kiln.AddFile(name, EffectXml("ps", flight));
        // The graphics are loaded last, once the picture and both flight effects are among the
        // files.
        board.ForTesting().assets.LoadGraphics();
    }
    // Null when the cell holds no bomb, which the tests below read as the bomb having gone off.
    CM3BombBombButtonItem* Bomb(int c, int r) { return m3_bombs::BombIn(board.GetCell(c, r)); }
    CM3BombButtonItem* Button(int c, int r) {
        CM3Cell* cell = board.GetCell(c, r);
        // static_cast checks nothing at run time, so the kind is asked first and any other content
        // of the cell gives null.
        return CM3Cell::GetItemKind(cell) == M3Kind_BombButton ? static_cast<CM3BombButtonItem*>(cell->item.get())
                                                               : nullptr;
    }
    // The sparks in flight, as their target cells.
    std::vector<std::pair<int, int>> Sparks() const {
        std::vector<std::pair<int, int>> out;
        // Tile flights share the list with the sparks and are left out; the rest keep the order of
        // the list.
        for (const auto& f : board.Effects().flyingObjects)
            if (f->type != CM3FlyingObject::kTileFlight) out.emplace_back(f->targetColumn, f->targetRow);
        return out;
    }
    // The centre of a cell on the screen.
    std::pair<double, double> Centre(int c, int r) const {
        double x = 0, y = 0;
        // CellToScreen gives the corner of the cell, so half a cell is added each way to get the
        // centre.
        board.CellToScreen(c, r, &x, &y);
        return {x + board.CellWidth() / 2, y + board.CellHeight() / 2};
    }
    static CM3MatchMask MaskAt(int c, int r) {
        CM3MatchMask mask{};
        // The mask has one flag for each cell; a test that needs more matched cells sets further
        // flags on the result.
        mask[size_t(CellIndex(c, r))] = 1;
        return mask;
    }

    BoardEnv env;
    // Members are built in the order they are declared, so env must stay above board, whose
    // initializer calls it.
    CM3& board = env.NewBoard();
};

TEST(BombOrder, TheOrderTextGivesUAndTheTAfterIt) {
    // In "U= 4T=2" the blank before the 4 is skipped and the T needs no blank before it, which
    // gives 4 and 2.0. An order too large for an int ends at INT_MAX or INT_MIN. A delay of nan or
    // inf becomes 0, yet a negative one such as -1 is kept.
    struct Case {
        const char* text;
        int order;
        double delay;
    } cases[] = {
        {"U=2 T=0.5", 2, 0.5},
        {"T=1 U=3", 3, 0.0},                          // a T before the U is not seen
        {"U=x", 0, 0.0},                              // no number read
        {"", CM3BombBombButtonItem::kUnordered, 0.0},  // no U: unordered
        {"T=0.5", CM3BombBombButtonItem::kUnordered, 0.0},
        {"U=-2 T=-1", -2, -1.0},
        {"U= 4T=2", 4, 2.0},
        {"U=99999999999999999999999", INT_MAX, 0.0},
        {"U=-99999999999999999999999", INT_MIN, 0.0},
        {"U=1 T=nan", 1, 0.0},
        {"U=1 T=inf", 1, 0.0},
        {"U=5 T=", 5, 0.0},
    };
    BoardEnv env;
    CM3& board = env.NewBoard();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // A new bomb for each text, so that an order or delay from the case before cannot pass for
        // a parsed one.
        CM3BombBombButtonItem bomb(board, 1);
        bomb.ParseOrder(k.text);
        EXPECT_EQ(bomb.order, k.order);
        // NaN compares equal to nothing, so this check would also fail if the nan of a text
        // reached the delay.
        EXPECT_DOUBLE_EQ(bomb.delay, k.delay);
    }
}

TEST_F(BombTest, AMatchBesideAButtonPressesItUnlessSomethingStandsBetween) {
    // The match is at (1, 2), right under the button at (1, 1). Each case changes one thing about
    // the button, the edge or the matched cell. A stone, coin, box or leaf in the matched cell
    // stops the press; a key or an empty cell does not.
    struct Case {
        const char* what;
        std::function<void(CM3&)> setUp;
        bool pressed;
    } cases[] = {
        {"a match below", [](CM3&) {}, true},
        {"a wall between", [](CM3& b) { b.GetCell(1, 1)->bottomEdge = {true, M3Wall_Wall, 0.0}; }, false},
        {"the button covered", [](CM3& b) { b.GetCell(1, 1)->cover = true; }, false},
        {"the button iced", [](CM3& b) { b.GetCell(1, 1)->iced = true; }, false},
        {"a creature on the button", [](CM3& b) { b.GetCell(1, 1)->creature.present = true; }, false},
        {"the button blocked", [](CM3& b) { b.GetCell(1, 1)->blocked = true; }, false},
        {"the button dying", [](CM3& b) { b.GetCell(1, 1)->item->dying = true; }, false},
        {"a stone below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Stone); }, false},
        {"a coin below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Coin); }, false},
        {"a box below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Box); }, false},
        {"a leaf below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Leaf); }, false},
        {"a key below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Key); }, true},
        {"an empty cell below", [](CM3& b) { b.GetCell(1, 2)->item.reset(); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Built again for every case, and before setUp, which changes cells of the finished board.
        BuildBoard(board, {"a b x", "b y b", "a b a"});
        k.setUp(board);
        m3_bombs::PressBombButtonsNextToMatch(board, MaskAt(1, 2), false);
        ASSERT_NE(Button(1, 1), nullptr);
        EXPECT_EQ(Button(1, 1)->pressed, k.pressed);
        // The only bomb of group 1 is at (2, 0), so a press shows as exactly one spark.
        EXPECT_EQ(Sparks().size(), k.pressed ? 1u : 0u);
    }
    // A match on the far side of the board presses nothing.
    BuildBoard(board, {"a b x", "b y b", "a b a"});
    // Cell (0, 0) meets the button's cell only at a corner, and a diagonal neighbour does not
    // press it.
    m3_bombs::PressBombButtonsNextToMatch(board, MaskAt(0, 0), false);
    EXPECT_FALSE(Button(1, 1)->pressed);
}

TEST_F(BombTest, AnUnorderedGroupGoesOffAtOnceFromTheButtonEachBombOnce) {
    // The button at (0, 0) is of group 1, as are the bombs at (3, 0) and (3, 1). The bomb at (0,
    // 2) is of group 2 and must be left alone.
    BuildBoard(board, {"y a b x", "c a b x", "X c a b"});
    // Matched on two sides: pressed twice, yet each bomb gets one spark.
    CM3MatchMask mask = MaskAt(1, 0);
    // Now both the right and the lower neighbour of the button are matched. If each side sent its
    // own sparks there would be four instead of two.
    mask[size_t(CellIndex(0, 1))] = 1;
    m3_bombs::PressBombButtonsNextToMatch(board, mask, false);
    const std::vector<std::pair<int, int>> sparks = Sparks();
    ASSERT_EQ(sparks.size(), 2u);
    // The two bombs are looked up in the list, because an unordered group promises no order among
    // its sparks.
    EXPECT_NE(std::find(sparks.begin(), sparks.end(), std::make_pair(3, 0)), sparks.end());
    EXPECT_NE(std::find(sparks.begin(), sparks.end(), std::make_pair(3, 1)), sparks.end());
    const auto [bx, by] = Centre(0, 0);
    for (const auto& f : board.Effects().flyingObjects) {
        // The first point of a trail is where the spark set out, here the centre of the button's
        // cell.
        EXPECT_DOUBLE_EQ(f->trail->cx[0], bx);
        EXPECT_DOUBLE_EQ(f->trail->cy[0], by);
    }
    // At most 300 frames, or five seconds, so a spark that never lands fails the next check
    // instead of hanging the test.
    for (int i = 0; i < 300 && !Sparks().empty(); ++i) TurnFrame(board, kDt);
    EXPECT_TRUE(Sparks().empty());
    // A landed spark still leaves the blast to play out, and the bomb's cell is empty only after
    // that.
    m3test::RunFrames(board, 1.0);
    EXPECT_EQ(Bomb(3, 0), nullptr) << "exploded";
    EXPECT_EQ(Bomb(3, 1), nullptr);
    ASSERT_NE(Bomb(0, 2), nullptr) << "the other group's bomb stays";
    EXPECT_EQ(Bomb(0, 2)->group, 2);
    // Its group gone, the button goes too.
    m3test::RunFrames(board, 1.0);
    EXPECT_EQ(Button(0, 0), nullptr);
}

// Three bombs ordered 1, 2, 3, each half a second after the one before has gone. The
// spark of each starts from the cell of the bomb before it (the button for the first),
// also when that bomb was taken away before its turn.
TEST_F(BombTest, AnOrderedGroupGoesOffOneAfterAnotherFromTheBombBefore) {
    struct Case {
        const char* what;
        bool removeSecond;
        std::vector<std::pair<int, int>> targets;  // in the order their sparks start
        std::vector<std::pair<int, int>> sources;
    } cases[] = {
        {"in order", false, {{3, 0}, {3, 2}, {0, 2}}, {{0, 0}, {3, 0}, {3, 2}}},
        {"the second taken away", true, {{3, 0}, {0, 2}}, {{0, 0}, {3, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The button is at (0, 0); the bombs at (3, 0), (3, 2) and (0, 2) get the orders 1, 2 and
        // 3 below.
        BuildBoard(board, {"y a b x", "a b c a", "x c a x"});
        Bomb(3, 0)->ParseOrder("U=1 T=0.5");
        Bomb(3, 2)->ParseOrder("U=2 T=0.5");
        Bomb(0, 2)->ParseOrder("U=3 T=0.5");
        Button(0, 0)->Press();
        EXPECT_TRUE(Sparks().empty()) << "an ordered group waits";
        // The bomb is removed only after Press, when the schedule already exists. Its turn is
        // passed over, but its cell (3, 2) still serves as the starting point of the third spark.
        if (k.removeSecond) board.GetCell(3, 2)->item.reset();
        struct Start {
            double t;
            std::pair<int, int> target;
            double x, y;
        };
        std::vector<Start> starts;
        // -1 stands for a bomb still in its cell. A bomb removed by hand counts as gone from the
        // first frame.
        std::vector<double> gone(3, -1);  // when each bomb left its cell
        const std::pair<int, int> cells[3] = {{3, 0}, {3, 2}, {0, 2}};
        // The time is that of the frame just played, so it begins at one step. The loop ends when
        // all expected sparks have been seen, or after ten seconds.
        for (double t = kDt; t < 10 && starts.size() < k.targets.size(); t += kDt) {
            TurnFrame(board, kDt);
            for (int i = 0; i < 3; ++i)
                if (gone[size_t(i)] < 0 && !Bomb(cells[i].first, cells[i].second)) gone[size_t(i)] = t;
            for (const auto& f : board.Effects().flyingObjects) {
                const std::pair<int, int> target{f->targetColumn, f->targetRow};
                // A spark stays in the list for many frames but is to be noted once, when first
                // seen. Its target is enough to know it by, since each bomb gets a single spark.
                if (f->type == CM3FlyingObject::kTileFlight ||
                    std::any_of(starts.begin(), starts.end(), [&](const Start& s) { return s.target == target; }))
                    continue;
                starts.push_back({t, target, f->trail->cx[0], f->trail->cy[0]});
            }
        }
        // The test must stop here if a spark is missing, because the lines below index starts by
        // the expected count.
        ASSERT_EQ(starts.size(), k.targets.size());
        EXPECT_NEAR(starts[0].t, 0.5, 2 * kDt) << "the first waits its half second";
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i].target, k.targets[i]) << i;
            const auto [sx, sy] = Centre(k.sources[i].first, k.sources[i].second);
            EXPECT_DOUBLE_EQ(starts[i].x, sx) << i;
            EXPECT_DOUBLE_EQ(starts[i].y, sy) << i;
        }
        // gone is indexed by bomb and starts by spark. The two agree only while no bomb is
        // missing: with the second removed, starts[1] belongs to the third bomb.
        if (!k.removeSecond) {
            // Two frames of slack cover the stepping of time: a bomb gone at 2.0 allows the next
            // spark from about 2.47 on.
            EXPECT_GE(starts[1].t, gone[0] + 0.5 - 2 * kDt) << "after the first has gone and half a second";
            EXPECT_GE(starts[2].t, gone[1] + 0.5 - 2 * kDt);
        }
        // The loop stops as the last spark sets out, so its flight and the last blast still need
        // time.
        m3test::RunFrames(board, 3.0);
        for (const auto& [c, r] : cells) EXPECT_EQ(Bomb(c, r), nullptr);
    }
}

TEST_F(BombTest, AGroupWithOneOrderedBombIsScheduledWholeTheUnorderedLast) {
    // The bombs of group 1 are at (2, 0), (0, 1) and (1, 2), and only the one at (0, 1) gets an
    // order.
    BuildBoard(board, {"y a x", "x b c", "a x b"});
    Bomb(0, 2 - 1)->ParseOrder("U=1");
    Button(0, 0)->Press();
    // One ordered bomb is enough for all three to enter the schedule, with the ordered one at its
    // head.
    ASSERT_EQ(Button(0, 0)->schedule.size(), 3u);
    EXPECT_EQ(Button(0, 0)->schedule[0].column, 0);
    EXPECT_EQ(Button(0, 0)->schedule[0].row, 1);
    TurnFrame(board, kDt);
    // "U=1" has no T and so no delay: the first spark leaves in the first frame while the other
    // two bombs wait.
    EXPECT_EQ(Sparks(), (std::vector<std::pair<int, int>>{{0, 1}})) << "one spark at a time";
}

TEST_F(BombTest, TheExplosionHitsItsCrossCutByWalls) {
    BuildBoard(board, {"a b c a b", "b c x a c", "c a x b a", "a b y a b", "b c a b c"});
    // The wall is on the bomb's own right edge, so the blast to the right ends before it reaches
    // (3, 2).
    board.GetCell(2, 2)->rightEdge = {true, M3Wall_Wall, 0.0};
    m3_bombs::ExplodeBomb(board, 2, 2, 1);
    const struct {
        int c, r;
        bool dying;
    } expected[] = {
        {2, 2, true},   // the bomb itself
        {1, 2, true},   // the figure on its left
        {3, 2, false},  // behind the wall
        {1, 1, false},  // diagonal
        {2, 4, false},  // two away
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.c) + "," + std::to_string(e.r));
        // A hit figure is only marked as dying and is still in its cell at this point, so the mark
        // can be read.
        ASSERT_NE(board.GetCell(e.c, e.r)->item, nullptr);
        EXPECT_EQ(board.GetCell(e.c, e.r)->item->dying, e.dying);
    }
    EXPECT_FALSE(Bomb(2, 1)->dying) << "another bomb is not set off by a blast";
    EXPECT_TRUE(Button(2, 3)->pressed) << "a button item in the cross is pressed";

    // A box beside the bomb is cut off by a shield on the side facing it.
    struct Case {
        int level;
        bool hit;
    } boxes[] = {{0, true}, {1, false}, {3, true}};
    // The box stands to the left of the bomb and is hit from its right. Level 1 keeps the blast
    // out on that side; level 3 does not, nor does level 0.
    for (const Case& k : boxes) {
        SCOPED_TRACE(k.level);
        BuildBoard(board, {"a b c", "b x a", "c a b"});
        board.GetCell(0, 1)->item = std::make_unique<CM3BoxItem>(board, k.level);
        board.GetCell(0, 1)->item->PlaceIn(*board.GetCell(0, 1));
        m3_bombs::ExplodeBomb(board, 1, 1, 1);
        EXPECT_EQ(board.GetCell(0, 1)->item->dying, k.hit);
    }
}

TEST_F(BombTest, ACellButtonOfGroupOneOrTwoPressesItsGroupAndSetsOffItsBombsAtOnce) {
    for (int group : {1, 2}) {
        SCOPED_TRACE(group);
        BuildBoard(board, {"a b x a", "b a X b", "a X b x"});
        for (auto [c, r] : {std::pair{0, 0}, std::pair{3, 1}}) {
            // MakeCellBombButton is given no group, so the cell's description must hold it before
            // the call.
            board.GetCell(c, r)->desc.BombButton = group;
            m3_bombs::MakeCellBombButton(board, *board.GetCell(c, r));
        }
        // 3 - group is the other of the two groups: 2 for 1, and 1 for 2.
        board.GetCell(1, 0)->desc.BombButton = 3 - group;
        m3_bombs::MakeCellBombButton(board, *board.GetCell(1, 0));
        m3_bombs::PressBombButton(*board.GetCell(0, 0));
        EXPECT_TRUE(board.GetCell(3, 1)->bombButtonEffectFlag) << "the other button of the group";
        EXPECT_FALSE(board.GetCell(1, 0)->bombButtonEffectFlag) << "the other group's button";
        std::vector<std::pair<int, int>> sparks = Sparks();
        // Which spark leaves first is not part of the rule. Sorted pairs go by column and then by
        // row, the order in which the expected lists are written.
        std::sort(sparks.begin(), sparks.end());
        const std::vector<std::pair<int, int>> groupOne = {{2, 0}, {3, 2}}, groupTwo = {{1, 2}, {2, 1}};
        EXPECT_EQ(sparks, group == 1 ? groupOne : groupTwo);
        // The sparks of this round are still flying and would otherwise be counted among those of
        // the second group.
        board.ForTesting().effects.flyingObjects.clear();
    }
}

TEST_F(BombTest, TheIceBombFreezesItsCrossButNotABombOrIce) {
    BuildBoard(board, {"a b c", "x a b", "c a b"});
    // Group 3 is the ice bomb. It sits at (1, 1), with a bomb to its left at (0, 1) and a cell
    // below that is iced beforehand.
    board.GetCell(1, 1)->desc.BombButton = 3;
    m3_bombs::MakeCellBombButton(board, *board.GetCell(1, 1));
    board.GetCell(1, 2)->iced = true;
    m3_bombs::PressBombButton(*board.GetCell(1, 1));
    EXPECT_TRUE(board.GetCell(1, 1)->frozen);
    EXPECT_TRUE(board.GetCell(1, 0)->frozen);
    EXPECT_TRUE(board.GetCell(2, 1)->frozen);
    EXPECT_FALSE(board.GetCell(0, 1)->frozen) << "holds a bomb";
    EXPECT_FALSE(board.GetCell(1, 2)->frozen) << "already iced";
    EXPECT_FALSE(board.GetCell(0, 0)->frozen) << "diagonal";
    m3test::RunFrames(board, 0.1);
    EXPECT_TRUE(board.GetCell(1, 0)->iced) << "ices over at once without its effect";
}

TEST_F(BombTest, AButtonGoesAtItsFirstUpdateOnlyWhenItsGroupHasNoBomb) {
    BuildBoard(board, {"y a X", "b Y a"});
    // The items are updated directly, not through the board, so this is exactly one update of each
    // button.
    Button(0, 0)->Update(kDt);
    Button(1, 1)->Update(kDt);
    EXPECT_TRUE(Button(0, 0)->dying) << "no bomb of group 1";
    // Group 2 still has its bomb at (2, 0), which keeps this button.
    EXPECT_FALSE(Button(1, 1)->dying);
}

// The group a cell gives the board's flashing: its cell-level button's below 3, else
// its button item's.
TEST_F(BombTest, ACellsFlashGroupIsItsCellButtonsBelowThreeElseItsButtonItems) {
    struct Case {
        char item;        // 'a' a figure, 'y' / 'Y' a button item of group 1 / 2
        int cellButton;   // the cell-level button's group, 0 for none
        int group;
    } cases[] = {{'a', 0, 0}, {'y', 0, 1}, {'Y', 0, 2}, {'a', 1, 1}, {'a', 2, 2}, {'a', 3, 0},
                 {'Y', 1, 1}, {'y', 2, 2}, {'Y', 3, 2}, {'x', 0, 0}};
    std::string row;
    // All cases share one row, one column each, which gives "a y Y a a a Y y Y x".
    for (const Case& k : cases) row += std::string(row.empty() ? "" : " ") + k.item;
    BuildBoard(board, {row});
    for (int c = 0; c < int(std::size(cases)); ++c) {
        SCOPED_TRACE(testing::Message() << "'" << cases[c].item << "', cell button " << cases[c].cellButton);
        CM3Cell* cell = board.GetCell(c, 0);
        cell->bombButton = cases[c].cellButton != 0;
        cell->bombButtonGroup = cases[c].cellButton;
        // A 'Y' with cell button 1 gives 1, since the cell button goes first; with cell button 3
        // it falls back to its own 2.
        EXPECT_EQ(m3_bombs::FlashGroupOf(*cell), cases[c].group);
    }
}

// The board's cell pass (its frame update), rows outer, sees the bomb groups for the
// flashing: at most two changes of group, the last one seen kept; a cell-level
// button under a standing figure counts as well as a button item.
TEST_F(BombTest, TheCellPassSeesAtMostTwoBombGroupsRowsOuter) {
    // The last row has a bomb of each group, since a button whose group has none goes at its first
    // update. In "y Y" over "y a" the pass sees 1, then 2, then 1 again; the third change is
    // ignored, leaving a count of 2 and a last group of 2.
    struct Case {
        std::vector<std::string> rows;  // 'y' / 'Y': a button item of group 1 / 2
        std::vector<std::array<int, 3>> cellButtons;  // column, row, group under a figure
        int groupsPresent, lastGroupSeen;
    } cases[] = {
        {{"a b", "b a", "x X"}, {}, 0, 0},
        {{"a y", "Y a", "x X"}, {}, 2, 2},
        {{"a Y", "y a", "x X"}, {}, 2, 1},
        {{"a b", "b a", "x X"}, {{1, 0, 1}, {0, 1, 2}}, 2, 2},
        {{"a b", "b a", "x X"}, {{0, 1, 1}, {1, 0, 2}}, 2, 1},
        {{"a b", "b a", "x X"}, {{1, 1, 3}}, 0, 0},
        {{"y y", "a b", "x X"}, {}, 1, 1},
        {{"y Y", "y a", "x X"}, {}, 2, 2},
        {{"a b", "Y a", "x X"}, {{0, 0, 1}, {1, 0, 1}}, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows[0] << " / " << k.rows[1]);
        BuildBoard(board, k.rows);
        for (const auto& [c, r, group] : k.cellButtons) {
            board.GetCell(c, r)->bombButton = true;
            board.GetCell(c, r)->bombButtonGroup = group;
        }
        // This board comes from text and not from a level file, so it is marked as loaded by hand
        // before the update.
        board.ForTesting().level.loaded = true;
        board.Update(kDt);
        EXPECT_EQ(board.BombFlash().groupsPresent, k.groupsPresent);
        EXPECT_EQ(board.BombFlash().lastGroupSeen, k.lastGroupSeen);
    }
}

TEST_F(BombTest, TheChosenGroupsBombsWaitThenFlashUpAndDown) {
    BuildBoard(board, {"x a X"});
    m3_bombs::FlashGroup(board, 1);
    CM3BombBombButtonItem* bomb = Bomb(0, 0);
    EXPECT_EQ(bomb->flashState, 1);
    // The wait differs from bomb to bomb, so only its range can be checked.
    EXPECT_GE(bomb->flashTime, 0.2);
    EXPECT_LE(bomb->flashTime, 0.7);
    EXPECT_EQ(Bomb(2, 0)->flashState, 0) << "the other group";
    double peak = 0;
    // 300 updates are five seconds: the longest wait takes 0.7 of them and the rest is ample for
    // one flash.
    for (int i = 0; i < 300; ++i) {
        bomb->Update(kDt);
        peak = std::max(peak, bomb->flash);
    }
    EXPECT_DOUBLE_EQ(peak, 1.0);
    EXPECT_EQ(bomb->flashState, 0);
    EXPECT_EQ(bomb->flash, 0.0);
}

// Level files: bombs, button items and cell buttons of every group value are made;
// a value outside 1..3 gets a line naming the cell, and the level loads. Mutated
// order texts and values never crash the start.
class BombLevelTest : public ::testing::Test {
protected:
    BombLevelTest() {
        env.SetLevelList({1});
        for (const char* f : {"fig_red", "fig_green", "fig_blue"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 64, 64);
    }
    // A 3 x 3 level of figures whose cell (2, 1) has these attributes.
    CM3& Start(const std::string& attributes) {
        std::string xml = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/><Item fname=\"fig_blue\"/>";
        for (int r = 0; r < 3; ++r) {
            xml += "<Line num=\"" + std::to_string(r) + "\">";
            // The attributes go to the right-hand cell of the middle row; the other eight cells
            // are figures.
            for (int c = 0; c < 3; ++c)
                xml += "<Cell num=\"" + std::to_string(c) + "\" " + (c == 2 && r == 1 ? attributes : "AnyItem=\"1\"") +
                       "/>";
            xml += "</Line>";
        }
        env.kiln.AddFile("level\\001.xml", xml + "</Level>");
        // Boxes of an earlier start are dropped before loading, because a test may start many
        // levels and count the boxes of each.
        platform::testing::MessageBoxes().clear();
        CM3& board = env.NewBoard();
        board.Init(nullptr);
        board.InitLevel(1);
        return board;
    }
    BoardEnv env;
};

TEST_F(BombLevelTest, EveryGroupValueMakesItsItemAndOnlyValuesOutsideOneToThreeGetALine) {
    // A group outside 1 to 3 is reported but not corrected: the item or cell keeps the 7, -1, 9 or
    // 4 of the file.
    struct Case {
        std::string attributes;
        int kind;
        int group;
        bool box;
    } cases[] = {
        {"BombBombButton=\"1\" Uorder=\"U=2 T=0.5\"", M3Kind_BombBombButton, 1, false},
        {"BombBombButton=\"2\"", M3Kind_BombBombButton, 2, false},
        {"BombBombButton=\"3\"", M3Kind_BombBombButton, 3, false},
        {"BombBombButton=\"7\"", M3Kind_BombBombButton, 7, true},
        {"BombBombButton=\"-1\"", M3Kind_BombBombButton, -1, true},
        {"BombButtonItem=\"2\"", M3Kind_BombButton, 2, false},
        {"BombButtonItem=\"9\"", M3Kind_BombButton, 9, true},
        {"AnyItem=\"1\" BombButton=\"3\"", M3Kind_Standart, 3, false},
        {"AnyItem=\"1\" BombButton=\"4\"", M3Kind_Standart, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        CM3& board = Start(k.attributes);
        ASSERT_TRUE(board.Level().loaded) << "the rest of the level loads";
        const CM3Cell* cell = board.GetCell(2, 1);
        // The kind is asserted first because the casts below depend on it.
        ASSERT_EQ(CM3Cell::GetItemKind(cell), k.kind);
        if (k.kind == M3Kind_BombBombButton) EXPECT_EQ(static_cast<CM3BombBombButtonItem*>(cell->item.get())->group, k.group);
        if (k.kind == M3Kind_BombButton) EXPECT_EQ(static_cast<CM3BombButtonItem*>(cell->item.get())->group, k.group);
        // A cell button leaves the figure above it as it was, so its group is found in the cell
        // and not in the item.
        if (k.kind == M3Kind_Standart) EXPECT_EQ(cell->bombButtonGroup, k.group);
        const std::vector<std::string> boxes = env.Boxes();
        if (k.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("Cell 2 of Line 1"), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find("not a bomb group"), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
    }
    CM3& board = Start("BombBombButton=\"1\" Uorder=\"U=2 T=0.5\"");
    const auto* bomb = static_cast<CM3BombBombButtonItem*>(board.GetCell(2, 1)->item.get());
    EXPECT_EQ(bomb->order, 2);
    EXPECT_DOUBLE_EQ(bomb->delay, 0.5);
}

TEST_F(BombLevelTest, MutatedOrderTextsAndGroupsStartAndPlayWithoutHarm) {
    // The fixed seed makes a failing text come back on the next run.
    std::mt19937 random(7);
    const std::string pieces[] = {"U=", "T=", "-", "1", "9999999999999", "0.5", "e308", "nan", " ", "x", "U=3", "T=-inf"};
    const std::string values[] = {"0", "1", "2", "3", "-2147483648", "2147483647", "abc", ""};
    for (int i = 0; i < 60; ++i) {
        std::string order;
        // Between none and five pieces are joined, so an empty order text can occur too.
        for (int n = int(random() % 6); n > 0; --n) order += pieces[random() % std::size(pieces)];
        const std::string attributes = "BombBombButton=\"" + values[random() % std::size(values)] + "\" Uorder=\"" +
                                       order + "\" BombButton=\"" + values[random() % std::size(values)] + "\"";
        SCOPED_TRACE(attributes);
        CM3& board = Start(attributes);
        ASSERT_TRUE(board.Level().loaded);
        m3_bombs::PressBombButton(*board.GetCell(2, 1));
        // Half a second of play, so that whatever the press has started also gets its updates.
        for (int f = 0; f < 30; ++f) board.Update(kDt);
    }
}

}  // namespace
