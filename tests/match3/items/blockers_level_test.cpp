// The blockers of a level file: the attributes that make boxes, stones and leaves,
// their place in the precedence of a cell's attributes, and the malformed values
// that get an error box naming the cell while the rest of the level loads.
#include <gtest/gtest.h>

#include <string>

#include "match3/items/box_item.h"
#include "match3/items/leaf_item.h"
#include "match3/items/stone_item.h"
#include "tests/match3/m3_test_env.h"

namespace {

using m3test::BoardEnv;

class BlockersLevel : public ::testing::Test {
protected:
    BlockersLevel() {
        env.SetLevelList({1});
        for (const char* f : {"fig_red", "fig_green", "fig_blue"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 128, 128);
    }
    // Level 1: three colours, row 0 of figures, and the given cells in row 1.
    CM3& Start(const std::string& row1) {
        std::string xml = "<Level num=\"1\"><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
                          "<Item fname=\"fig_blue\"/><Line num=\"0\">";
        for (int c = 0; c < 8; ++c) xml += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\"/>";
        xml += "</Line><Line num=\"1\">" + row1 + "</Line></Level>";
        env.kiln.AddFile("level\\001.xml", xml);
        CM3& board = env.NewBoard();
        board.Init(nullptr);
        board.InitLevel(1);
        return board;
    }
    template <class Item>
    const Item* At(const CM3& board, int column) const {
        const CM3Cell* cell = board.GetCell(column, 1);
        return cell ? dynamic_cast<const Item*>(cell->item.get()) : nullptr;
    }
    BoardEnv env;
};

TEST_F(BlockersLevel, BoxStoneAndBricksMakeTheirItems) {
    CM3& board = Start(
        "<Cell num=\"0\" Box=\"1\"/><Cell num=\"1\" Box=\"4\"/><Cell num=\"2\" Box=\"5\"/><Cell num=\"3\" Box=\"9\"/>"
        "<Cell num=\"4\" Stone=\"1\"/><Cell num=\"5\" Stone=\"2\"/><Cell num=\"6\" Bricks=\"1\"/>"
        "<Cell num=\"7\" Box=\"2\" Stone=\"1\" Bricks=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    EXPECT_TRUE(env.Boxes().empty()) << env.Boxes().front();
    struct Box {
        int column, level;
    };
    for (const Box& b : {Box{0, 1}, Box{1, 4}, Box{2, 0}, Box{3, 0}, Box{7, 2}}) {
        const CM3BoxItem* box = At<CM3BoxItem>(board, b.column);
        ASSERT_NE(box, nullptr) << b.column;
        EXPECT_EQ(box->level, b.level) << b.column;
    }
    EXPECT_EQ(At<CM3BoxItem>(board, 3)->look, 0) << "a level above 5 has the first look";
    ASSERT_NE(At<CM3StoneItem>(board, 4), nullptr);
    EXPECT_EQ(At<CM3StoneItem>(board, 4)->type, 1);
    EXPECT_EQ(At<CM3StoneItem>(board, 5)->type, 2);
    EXPECT_NE(At<CM3LeafItem>(board, 6), nullptr);
    EXPECT_TRUE(board.Outcome().boxLevel);
}

TEST_F(BlockersLevel, AStoneTypeOrABoxLevelThatIsNoneGetsItsBoxAndAPlainOne) {
    CM3& board = Start("<Cell num=\"0\" Stone=\"3\"/><Cell num=\"1\" Box=\"-2\"/><Cell num=\"2\" Stone=\"-1\"/>"
                       "<Cell num=\"3\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    std::string told;  // the file's problems share one box
    for (const std::string& box : env.Boxes()) told += box + "\n";
    for (const char* cell : {"Cell 0 of Line 1 has Stone 3", "Cell 1 of Line 1 has Box -2", "Cell 2 of Line 1 has Stone -1"})
        EXPECT_NE(told.find(cell), std::string::npos) << cell << " in " << told;
    EXPECT_EQ(At<CM3StoneItem>(board, 0)->type, CM3StoneItem::kPlainStone);
    EXPECT_EQ(At<CM3BoxItem>(board, 1)->level, 0);
    EXPECT_EQ(At<CM3StoneItem>(board, 2)->type, CM3StoneItem::kPlainStone);
    EXPECT_NE(board.GetCell(3, 1)->item, nullptr) << "the rest of the level loads";
}

}  // namespace
