// The blockers of a level file: the attributes that make boxes, stones, leaves, iron
// boxes and stumps,
// their place in the precedence of a cell's attributes, and the malformed values
// that get an error box naming the cell while the rest of the level loads.
#include <gtest/gtest.h>

#include <string>

#include "match3/items/box_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/leaf_item.h"
#include "match3/items/stone_item.h"
#include "match3/items/stump_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

using BlockersLevel = m3test::BlockerLevelFixture;

TEST_F(BlockersLevel, BoxStoneAndBricksMakeTheirItems) {
    CM3& board = Start(
        "<Cell num=\"0\" Box=\"1\"/><Cell num=\"1\" Box=\"4\"/><Cell num=\"2\" Box=\"5\"/><Cell num=\"3\" Box=\"9\"/>"
        "<Cell num=\"4\" Stone=\"1\"/><Cell num=\"5\" Stone=\"2\"/><Cell num=\"6\" Bricks=\"1\"/>"
        "<Cell num=\"7\" Box=\"2\" Stone=\"1\" Bricks=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(env.Boxes().empty()) << env.Boxes().front();
    struct Box {
        int column, level;
    };
    // Levels 1 and 4 come through as written, while 5 and 9 both end as level 0. Column 7 has Box,
    // Stone and Bricks at once and must be a box of level 2, which puts Box ahead of the other
    // two.
    for (const Box& b : {Box{0, 1}, Box{1, 4}, Box{2, 0}, Box{3, 0}, Box{7, 2}}) {
        const CM3BoxItem* box = At<CM3BoxItem>(b.column);
        ASSERT_NE(box, nullptr) << b.column;
        EXPECT_EQ(box->level, b.level) << b.column;
    }
    EXPECT_EQ(At<CM3BoxItem>(3)->look, 0) << "a level above 5 has the first look";
    ASSERT_NE(At<CM3StoneItem>(4), nullptr);
    EXPECT_EQ(At<CM3StoneItem>(4)->type, 1);
    EXPECT_EQ(At<CM3StoneItem>(5)->type, 2);
    EXPECT_NE(At<CM3LeafItem>(6), nullptr);
    EXPECT_TRUE(board.Outcome().boxLevel);
}

TEST_F(BlockersLevel, AStoneTypeOrABoxLevelThatIsNoneGetsItsBoxAndAPlainOne) {
    // Each bad value is reported with its cell and still makes an item: Stone 3 and Stone -1
    // become kPlainStone, Box -2 becomes a box of level 0.
    CM3& board = Start("<Cell num=\"0\" Stone=\"3\"/><Cell num=\"1\" Box=\"-2\"/><Cell num=\"2\" Stone=\"-1\"/>"
                       "<Cell num=\"3\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    const std::string told = Told();  // the file's problems share one box
    for (const char* cell : {"Cell 0 of Line 1 has Stone 3", "Cell 1 of Line 1 has Box -2", "Cell 2 of Line 1 has Stone -1"})
        EXPECT_NE(told.find(cell), std::string::npos) << cell << " in " << told;
    EXPECT_EQ(At<CM3StoneItem>(0)->type, CM3StoneItem::kPlainStone);
    EXPECT_EQ(At<CM3BoxItem>(1)->level, 0);
    EXPECT_EQ(At<CM3StoneItem>(2)->type, CM3StoneItem::kPlainStone);
    // Column 3 comes after the three bad cells of the same line, so an item here shows that
    // reading went on past them.
    EXPECT_NE(board.GetCell(3, 1)->item, nullptr) << "the rest of the level loads";
}

TEST_F(BlockersLevel, MovingObjectMakesAnIronBoxAtRestAndUnarmed) {
    // Column 1 has a Stone as well, and an iron box is expected in both columns, so MovingObject
    // goes ahead of Stone.
    Start("<Cell num=\"0\" MovingObject=\"1\"/><Cell num=\"1\" MovingObject=\"1\" Stone=\"2\"/>");
    for (int c = 0; c < 2; ++c) {
        const CM3MovingObjectItem* box = At<CM3MovingObjectItem>(c);
        ASSERT_NE(box, nullptr) << c;
        EXPECT_FALSE(box->armed || box->moving);
        EXPECT_EQ(box->toColumn, -1);
    }
}

// Two stumps in rows 1 and 2: the first at columns 0-1 wants colour 2 (blue) five
// times, the second at columns 3-4 is linked to the first.
const char* const kStumpRow1 =
    "<Cell num=\"0\" Stump=\"2\" NeededItem=\"3\" Count=\"5\"/><Cell num=\"1\" Stump=\"1\"/>"
    "<Cell num=\"3\" Stump=\"2\" NeededItem=\"1\" Count=\"-2\" NeededCompleteStumpX=\"0\" "
    "NeededCompleteStumpY=\"1\"/><Cell num=\"4\" Stump=\"1\"/>";
// The lower halves of the two squares begun in kStumpRow1. A stump is one cell with Stump 2 at its
// top left and three with Stump 1: to its right, below it and diagonally below.
const char* const kStumpRow2 =
    "<Cell num=\"0\" Stump=\"1\"/><Cell num=\"1\" Stump=\"1\"/><Cell num=\"3\" Stump=\"1\"/>"
    "<Cell num=\"4\" Stump=\"1\"/>";

TEST_F(BlockersLevel, StumpCellsMakeTheTopLeftWithItsWishCountAndLinkAndItsThreeCells) {
    Start({kStumpRow1, kStumpRow2});
    EXPECT_TRUE(env.Boxes().empty()) << Told();
    const CM3StumpItem* first = At<CM3StumpItem>(0);
    const CM3StumpItem* second = At<CM3StumpItem>(3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mode, 2);
    // The number stays as the file counts it, from 1: 3 is the third Item of the level, fig_blue.
    EXPECT_EQ(first->neededItem, 3);
    EXPECT_EQ(first->count, 5);
    EXPECT_EQ(first->linkedColumn, -1);
    EXPECT_EQ(second->count, -2);
    // A link is the column and row of the other stump's top-left cell, here (0, 1); the -1 of the
    // first stump means no link.
    EXPECT_EQ(second->linkedColumn, 0);
    EXPECT_EQ(second->linkedRow, 1);
    for (auto [c, r] : {std::pair{1, 1}, {0, 2}, {1, 2}, {4, 1}, {3, 2}, {4, 2}}) {
        ASSERT_NE(At<CM3StumpItem>(c, r), nullptr) << c << "," << r;
        EXPECT_EQ(At<CM3StumpItem>(c, r)->mode, 1);
    }
}

TEST_F(BlockersLevel, AStumpWithoutItsCellsOrWishIsLeftOutAndABadLinkIsDropped) {
    struct Case {
        const char* what;
        std::string row1, row2;
        const char* told;
        // stump tells whether the stump is still there after loading; linked tells whether it kept
        // its link, and is compared only for a stump that stayed.
        bool stump, linked;
    };
    // The first case has a figure at (1, 2), where the fourth stump cell belongs. The second
    // wishes for figure 4 of a palette of three. The third links to (6, 0), a figure of row 0, and
    // loses only the link.
    const Case cases[] = {
        {"no cell below-right", "<Cell num=\"0\" Stump=\"2\" NeededItem=\"1\" Count=\"2\"/><Cell num=\"1\" Stump=\"1\"/>",
         "<Cell num=\"0\" Stump=\"1\"/><Cell num=\"1\" AnyItem=\"1\"/>", "without its stump cells", false, false},
        {"a wish outside the palette",
         "<Cell num=\"0\" Stump=\"2\" NeededItem=\"4\" Count=\"2\"/><Cell num=\"1\" Stump=\"1\"/>",
         "<Cell num=\"0\" Stump=\"1\"/><Cell num=\"1\" Stump=\"1\"/>", "NeededItem 4", false, false},
        {"a link to no stump",
         "<Cell num=\"0\" Stump=\"2\" NeededItem=\"1\" Count=\"2\" NeededCompleteStumpX=\"6\" "
         "NeededCompleteStumpY=\"0\"/><Cell num=\"1\" Stump=\"1\"/>",
         "<Cell num=\"0\" Stump=\"1\"/><Cell num=\"1\" Stump=\"1\"/>", "where no stump is", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // One fixture starts all three levels, so the boxes of the case before are dropped first
        // and Told speaks of this start alone.
        platform::testing::MessageBoxes().clear();
        CM3& board = Start({k.row1, k.row2});
        ASSERT_TRUE(board.Level().loaded);
        EXPECT_NE(Told().find(k.told), std::string::npos) << Told();
        EXPECT_EQ(At<CM3StumpItem>(0) != nullptr, k.stump);
        EXPECT_EQ(At<CM3StumpItem>(0, 2) != nullptr, k.stump) << "the stump's other cells go with it";
        if (k.stump) EXPECT_EQ(At<CM3StumpItem>(0)->linkedColumn >= 0, k.linked);
        EXPECT_NE(board.GetCell(0, 0)->item, nullptr) << "the rest of the level loads";
    }
}

TEST_F(BlockersLevel, AHitBreaksBoxesStonesAndLeavesButNotIronBoxesOrStumps) {
    CM3& board = Start({"<Cell num=\"0\" Box=\"1\"/><Cell num=\"1\" Stone=\"1\"/><Cell num=\"2\" Bricks=\"1\"/>"
                        "<Cell num=\"3\" MovingObject=\"1\"/>"
                        "<Cell num=\"4\" Stump=\"2\" NeededItem=\"1\" Count=\"2\"/><Cell num=\"5\" Stump=\"1\"/>",
                        "<Cell num=\"4\" Stump=\"1\"/><Cell num=\"5\" Stump=\"1\"/>"});
    // Indexed by the column of row 1: box, stone, leaf, iron box, and the top-left cell of the
    // stump.
    const bool breaks[] = {true, true, true, false, false};
    for (int c = 0; c < 5; ++c) {
        CM3Cell* cell = board.GetCell(c, 1);
        ASSERT_NE(cell->item, nullptr) << c;
        cell->age = 1.0;
        CM3Cell::Hit(cell, -1, -1, true);
        EXPECT_EQ(cell->item->dying, breaks[c]) << "kind " << cell->item->kind;
    }
}

}  // namespace
