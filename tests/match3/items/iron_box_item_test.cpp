// Iron boxes: an armed box slides along the longest straight run of matched cells
// beside it (ties down, up, right, left), never unarmed, stopping before a cell with
// a bonus mark or a non-figure, turned back only by its own cell's walls; it slides
// 0.3 s a cell with the path locked, arrives in the run's end (or before an item
// left in the path), and a push moves an armed box one cell.
#include <gtest/gtest.h>

#include "match3/items/iron_box_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

using m3test::BlockerFixture;

// Puts one iron box on a small board and checks where it goes, how long it takes and what it
// leaves behind. A test arms the box, then runs the MovingObjects pass with a mask of matched
// cells or pushes the box directly; either one fills the box's path at once. Stepping the box
// afterwards plays the slide, and only on arrival does the box change cells. The matched figures
// stay in place during the pass, so tests that need a free path destroy them between the pass and
// the steps.
class IronBoxTest : public BlockerFixture {
protected:
    // The box at (2, 1) of a 5 x 4 board of figures.
    CM3MovingObjectItem* Box(const std::vector<std::string>& lines, bool armed = true) {
        // Building first gives each case a fresh board. The cell owns the box, so the returned
        // pointer must not be used after the next Build.
        Build(lines);
        CM3MovingObjectItem* box = Put(2, 1, std::make_unique<CM3MovingObjectItem>(board));
        box->armed = armed;
        return box;
    }
    // The last cell of the path is the destination; an empty path reads as (-1, -1), the value the
    // tables use for a box that stays.
    static std::pair<int, int> Target(const CM3MovingObjectItem& box) {
        return box.path.empty() ? std::pair<int, int>{-1, -1} : box.path.back();
    }
};

// The dot at (2, 1) keeps the box's place free of a figure.
const std::vector<std::string> kPlain = {"a b c d e", "a b . d e", "a b c d e", "a b c d e"};

// Each case builds a board, lets its optional set function change it, runs the pass once and reads
// the path without any step. In the tie, (2, 2), (2, 3) and (3, 1), (4, 1) are both two cells long
// and the box goes down to (2, 3); without (2, 3) in the mask, the two cells on the right win.
TEST_F(IronBoxTest, AnArmedBoxTakesTheLongestRunOfMatchedCellsBesideIt) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::pair<int, int>> matched;
        bool armed;
        void (*set)(CM3& board);
        std::pair<int, int> target;  // (-1, -1): it stays
    };
    const Case cases[] = {
        {"unarmed", kPlain, {{2, 2}, {2, 3}}, false, nullptr, {-1, -1}},
        {"down two", kPlain, {{2, 2}, {2, 3}}, true, nullptr, {2, 3}},
        {"a tie of down and right goes down", kPlain, {{2, 2}, {2, 3}, {3, 1}, {4, 1}}, true, nullptr, {2, 3}},
        {"a longer run right wins", kPlain, {{2, 2}, {3, 1}, {4, 1}}, true, nullptr, {4, 1}},
        {"a run with a gap ends at it", kPlain, {{0, 1}, {1, 1}}, true, nullptr, {0, 1}},
        {"a bonus mark ends the run before it", kPlain, {{2, 2}, {2, 3}}, true,
         [](CM3& b) { b.GetCell(2, 3)->pendingBonus = 2; }, {2, 2}},
        {"a non-figure ends the run", kPlain, {{3, 1}, {4, 1}}, true,
         [](CM3& b) { b.GetCell(4, 1)->item = std::make_unique<m3test::KindItem>(b, M3Kind_Box); }, {3, 1}},
        {"unless its cell was hit", kPlain, {{3, 1}, {4, 1}}, true,
         [](CM3& b) {
             // The same non-figure that ends the run at (3, 1) in the case above; with hitMark set
             // the run goes on through it to (4, 1).
             b.GetCell(4, 1)->item = std::make_unique<m3test::KindItem>(b, M3Kind_Box);
             b.GetCell(4, 1)->hitMark = true;
         },
         {4, 1}},
        {"a wall further along does not stop it", {"a b c d e", "a b . d|e", "a b c d e", "a b c d e"},
         {{3, 1}, {4, 1}}, true, nullptr, {4, 1}},
        {"a wall on its own side does", {"a b c d e", "a b .|d e", "a b c d e", "a b c d e"}, {{3, 1}, {4, 1}}, true,
         nullptr, {-1, -1}},
        {"a blocked cell of its own keeps it", kPlain, {{2, 2}}, true, [](CM3& b) { b.GetCell(2, 1)->blocked = true; },
         {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CM3MovingObjectItem* box = Box(k.lines, k.armed);
        // Runs after the box is placed, because building the board again would wipe out the
        // change.
        if (k.set) k.set(board);
        CM3MatchMask mask{};
        // The mask is one flat array over the board's cells, so each column and row pair goes
        // through CellIndex. The braces above start it at zero.
        for (auto [c, r] : k.matched) mask[size_t(CellIndex(c, r))] = 1;
        board.RunPass(EM3Pass::MovingObjects, mask);
        EXPECT_EQ(box->moving, k.target.first >= 0);
        EXPECT_EQ(Target(*box), k.target);
        if (box->moving) EXPECT_FALSE(box->armed) << "a move uses the arming up";
    }
}

TEST_F(IronBoxTest, TheBoxSlidesThreeTenthsOfASecondACellOverLockedCells) {
    CM3MovingObjectItem* box = Box(kPlain);
    board.RunPass(EM3Pass::MovingObjects, Mask({{2, 2}, {2, 3}}));
    // The matched figures go; the box slides into their cells.
    CM3Item::DestroyFrom(board.GetCell(2, 2)->item);
    // Both path cells must be empty before the box arrives; a figure left in one would stop it
    // short.
    CM3Item::DestroyFrom(board.GetCell(2, 3)->item);
    // Two cells at 0.3 s each.
    ASSERT_DOUBLE_EQ(box->moveDuration, 0.6);
    // Rows 1 to 3 take in the box's own cell as well as the two it will enter, and the same three
    // must be free again at the end.
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(board.GetCell(2, r)->locks[M3Lock_MovingObject]);
    const double startY = board.GetCell(2, 1)->y, endY = board.GetCell(2, 3)->y;
    Step(box, 0.3);
    EXPECT_NEAR(box->y, (startY + endY) / 2, 3.0) << "half way at half time";
    // Together with the first 0.3 s this makes 0.65 s, just past the 0.6 s of the slide.
    Step(box, 0.35);
    EXPECT_FALSE(box->moving);
    // The same object now sits in the new cell: the slide hands over ownership, it does not make
    // another box.
    EXPECT_EQ(board.GetCell(2, 3)->item.get(), box);
    EXPECT_EQ(board.GetCell(2, 1)->item, nullptr);
    EXPECT_EQ(box->y, endY);
    for (int r = 1; r <= 3; ++r) EXPECT_FALSE(board.GetCell(2, r)->locks[M3Lock_MovingObject]);
}

// Only (2, 2) is emptied, so the path still ends at (2, 3) where a figure remains. After 0.7 s,
// past the 0.6 s slide, the box settles one cell earlier and the figure is untouched.
TEST_F(IronBoxTest, AnItemLeftInThePathStopsTheBoxInTheCellBeforeIt) {
    CM3MovingObjectItem* box = Box(kPlain);
    board.RunPass(EM3Pass::MovingObjects, Mask({{2, 2}, {2, 3}}));
    CM3Item::DestroyFrom(board.GetCell(2, 2)->item);
    CM3Item* left = board.GetCell(2, 3)->item.get();  // still there on arrival
    Step(box, 0.7);
    EXPECT_EQ(board.GetCell(2, 2)->item.get(), box);
    EXPECT_EQ(board.GetCell(2, 3)->item.get(), left);
}

TEST_F(IronBoxTest, APushMovesAnArmedBoxOneCellIntoAFreeNeighbour) {
    struct Case {
        const char* what;
        bool armed;
        int direction;
        bool emptyNeighbour;
        std::pair<int, int> target;
    };
    const Case cases[] = {
        {"armed, right", true, 1, true, {3, 1}},
        {"armed, up", true, 3, true, {2, 0}},
        {"unarmed", false, 1, true, {-1, -1}},
        {"into an item", true, 1, false, {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CM3MovingObjectItem* box = Box(kPlain, k.armed);
        // Direction 1 is right and 3 is up, so 3 gives dr = -1 and the neighbour (2, 0). Rows
        // count downwards.
        const int dc = k.direction == 1 ? 1 : 0, dr = k.direction == 3 ? -1 : 0;
        if (k.emptyNeighbour) board.GetCell(2 + dc, 1 + dr)->item.reset();
        m3_iron_boxes::PushMovingObject(board, 2, 1, k.direction);
        // A push sets the path at once, so no step is needed before reading it.
        EXPECT_EQ(Target(*box), k.target);
    }
}

TEST_F(IronBoxTest, EveryAcceptedSwapArmsTheBoxesAtRest) {
    CM3MovingObjectItem* box = Box({"a b c d e", "a b . a a", "b a c d e"}, false);
    // The hooks are run directly, without a swap, so the arming seen here comes from them alone.
    board.RunSwapHooks();
    EXPECT_TRUE(box->armed);
}

}  // namespace
