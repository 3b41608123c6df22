// Boxes: which matches beside a box break it and which only shake its shield (by
// level and side), what keeps a box out of the pass (walls, covers, ice, creatures,
// toggle blocking), its fall, its break on the dying list, its level-file attribute
// and the box level a won level counts.
#include <gtest/gtest.h>

#include "match3/items/box_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

using m3test::BlockerFixture;

class BoxTest : public BlockerFixture {
protected:
    // A box in the middle of a 3 x 3 board of figures.
    CM3BoxItem* Middle(int level, const std::vector<std::string>& lines = {"a b c", "d . e", "f g h"}) {
        Build(lines);
        return Put(1, 1, std::make_unique<CM3BoxItem>(board, level));
    }
};

TEST_F(BoxTest, AMatchBesideABreaksItUnlessItIsOnTheShieldedSide) {
    struct Case {
        int level;
        std::vector<std::pair<int, int>> matched;
        bool breaks;
        double shakeX, shakeY;
    };
    const Case cases[] = {
        {0, {{2, 1}}, true, 0, 0},
        {1, {{2, 1}}, false, -2, 0},  // shield on the right
        {1, {{0, 1}}, true, 0, 0},
        {1, {{1, 0}}, true, 0, 0},
        {1, {{1, 2}}, true, 0, 0},
        {1, {{2, 1}, {0, 1}}, true, -2, 0},
        {2, {{1, 0}}, false, 0, 2},   // top
        {3, {{0, 1}}, false, 2, 0},   // left
        {4, {{1, 2}}, false, 0, -2},  // bottom
        {4, {{1, 0}}, true, 0, 0},
        {0, {{0, 0}, {2, 2}}, false, 0, 0},  // corners are no neighbours
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", first matched " << k.matched[0].first << ","
                                        << k.matched[0].second);
        CM3BoxItem* box = Middle(k.level);
        CM3MatchMask mask{};
        for (auto [c, r] : k.matched) mask[size_t(CellIndex(c, r))] = 1;
        board.RunPass(EM3Pass::Boxes, mask);
        EXPECT_EQ(box->dying, k.breaks);
        EXPECT_EQ(box->shakeX, k.shakeX);
        EXPECT_EQ(box->shakeY, k.shakeY);
    }
}

TEST_F(BoxTest, WallsCoversIceCreaturesAndBlockingKeepABoxWhole) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        void (*set)(CM3Cell&);
        bool breaks;
    };
    const Case cases[] = {
        {"a wall to the matched cell", {"a b c", "d|. e", "f g h"}, nullptr, false},
        {"a wall on another side", {"a b c", "d .|e", "f g h"}, nullptr, true},
        {"covered", {"a b c", "d . e", "f g h"}, [](CM3Cell& c) { c.cover = true; }, false},
        {"iced", {"a b c", "d . e", "f g h"}, [](CM3Cell& c) { c.iced = true; }, false},
        {"a creature", {"a b c", "d . e", "f g h"}, [](CM3Cell& c) { c.creature.present = true; }, false},
        {"blocked by a toggle button", {"a b c", "d . e", "f g h"}, [](CM3Cell& c) { c.blocked = true; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CM3BoxItem* box = Middle(0, k.lines);
        if (k.set) k.set(*board.GetCell(1, 1));
        board.RunPass(EM3Pass::Boxes, Mask({{0, 1}}));
        EXPECT_EQ(box->dying, k.breaks);
    }
}

TEST_F(BoxTest, AShakeDiesAwayInTwoSecondsAndABrokenBoxLeavesItsPieces) {
    CM3BoxItem* box = Middle(1);
    board.RunPass(EM3Pass::Boxes, Mask({{2, 1}}));
    Step(box, 1.0);
    EXPECT_NEAR(box->shakeX, -1.0, 1e-6);
    Step(box, 1.1);
    EXPECT_EQ(box->shakeX, 0.0);

    CM3::TestAccess t = board.ForTesting();
    CM3Item::DestroyFrom(board.GetCell(1, 1)->item);
    ASSERT_EQ(t.effects.dyingItems.size(), 1u);
    EXPECT_TRUE(box->onDyingList);
    EXPECT_EQ(t.effects.shards.size(), 1u);
    // Without its particles' description the box is over at its next frame.
    box->Update(0.01);
    EXPECT_TRUE(box->deathFinished);
}

TEST_F(BoxTest, ABoxFallsStraightDownOnly) {
    Build({"a . b", "c . d", ". . ."});
    Put(1, 0, std::make_unique<CM3BoxItem>(board, 0));
    board.ForTesting().turn.fallPause = 0;
    EXPECT_TRUE(board.CanFallFrom(1, 0, 0));
    EXPECT_FALSE(board.CanFallFrom(1, 0, 1));
    EXPECT_FALSE(board.CanFallFrom(1, 0, -1));
}

TEST_F(BoxTest, TheCellsAskWhichSideABoxShields) {
    Build({"a . . . . ."});
    for (int level = 1; level <= 4; ++level) Put(level, 0, std::make_unique<CM3BoxItem>(board, level));
    Put(5, 0, std::make_unique<CM3BoxItem>(board, 5));
    bool (*const asks[4])(const CM3Cell*) = {CM3Cell::HasBoxLevel1, CM3Cell::HasBoxLevel2, CM3Cell::HasBoxLevel3,
                                             CM3Cell::HasBoxLevel4};
    for (int column = 0; column <= 5; ++column)
        for (int level = 1; level <= 4; ++level)
            EXPECT_EQ(asks[level - 1](board.GetCell(column, 0)), column == level) << column << ", level " << level;
    EXPECT_EQ(ItemAt<CM3BoxItem>(5, 0)->level, 0) << "level 5 is a box without a shield";
}

}  // namespace
