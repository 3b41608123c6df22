// Leaves: the first match beside one breaks it (not across a wall, not in a blocked
// cell); a leaf never moves, even over an empty cell; it leaves its pieces.
#include <gtest/gtest.h>

#include "match3/items/leaf_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

using m3test::BlockerFixture;

// Tries the leaf's rules on small boards built from text, with the leaf put in by hand. The first
// test gives the Leaves pass a mask of matched cells directly, so each neighbour is tried alone
// and no real match is needed. The second runs frames over an empty cell, then destroys the leaf
// and follows its shards and the dying list.
class LeafTest : public BlockerFixture {};

TEST_F(LeafTest, TheFirstMatchBesideALeafBreaksIt) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // Column, then row, around the leaf at 1, 1: {1, 2} lies below it and breaks it, while {2,
        // 2} touches only its corner.
        std::pair<int, int> matched;
        bool blocked;
        bool breaks;
    };
    const Case cases[] = {
        {"below", {"a b c", "d . e", "f g h"}, {1, 2}, false, true},
        {"left", {"a b c", "d . e", "f g h"}, {0, 1}, false, true},
        {"across a wall", {"a b c", "d|. e", "f g h"}, {0, 1}, false, false},
        {"in a blocked cell", {"a b c", "d . e", "f g h"}, {1, 0}, true, false},
        {"a corner", {"a b c", "d . e", "f g h"}, {2, 2}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Build(k.lines);
        CM3LeafItem* leaf = Put(1, 1, std::make_unique<CM3LeafItem>(board));
        board.GetCell(1, 1)->blocked = k.blocked;
        board.RunPass(EM3Pass::Leaves, Mask({k.matched}));
        EXPECT_EQ(leaf->dying, k.breaks);
    }
}

TEST_F(LeafTest, ALeafOverAnEmptyCellStaysAndLeavesItsPiecesWhenItBreaks) {
    Build({"a . b", ". . ."});
    CM3LeafItem* leaf = Put(1, 0, std::make_unique<CM3LeafItem>(board));
    board.ForTesting().turn.fallPause = 0;
    m3test::RunFrames(board, 1.0);
    EXPECT_EQ(board.GetCell(1, 0)->item.get(), leaf);
    EXPECT_EQ(leaf->y, board.GetCell(1, 0)->y);

    // From here on the leaf pointer must not be used, as the next frame takes the leaf off the
    // dying list.
    CM3Item::DestroyFrom(board.GetCell(1, 0)->item);
    EXPECT_EQ(board.Effects().shards.size(), 1u);
    m3test::TurnFrame(board, 0.01);
    EXPECT_TRUE(board.Effects().dyingItems.empty()) << "a leaf is over at its first frame on the dying list";
}

}  // namespace
