// Snow: it melts beside a burning cell or a lit torch (not a waiting one, not across
// a wall, not on a corner), matches and hits leave it, it keeps the first frame's
// torches, and the Snow attribute makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match3/items/fire_source_item.h"
#include "match3/items/snow_item.h"
#include "tests/match3/items/fire_fixture.h"
#include "tests/match3/items/item_level_fixture.h"

namespace {

// Puts snow on small boards, sets fire or a torch near it and runs frames, watching the kind of
// item in the cell and then the dying list. The board is built first, the items go in next, and
// time passes last. The final test uses a level fixture instead, so that the snow comes from level
// data rather than from the helper here.
class SnowTest : public m3test::FireFixture {
protected:
    CM3SnowItem* Snow(int column, int row) {
        CM3SnowItem* snow = Put(column, row, std::make_unique<CM3SnowItem>(board));
        // Without its fade-in the snow starts in its settled state, so the times below measure
        // melting and fading out alone.
        snow->fadeIn.on = false;
        return snow;
    }
};

TEST_F(SnowTest, SnowMeltsBesideABurningCellOrALitTorchAcrossNoWall) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // A row of text starting with '-' holds walls, not cells, and is not counted in fr. Its
        // '_' for column c stands at index 1 + 2c: "-  _" puts a wall under column 1, in the
        // snow's way, and "-_" one under column 0, which is not.
        int fc, fr;    // the cell with the fire or the torch
        int torch;     // 0 a burning cell, else a torch of that state
        bool melts;
    } cases[] = {
        {"a burning cell below", {". . .", ". . .", ". . ."}, 1, 2, 0, true},
        {"a burning cell above", {". . .", ". . .", ". . ."}, 1, 0, 0, true},
        {"a lit torch on the left", {". . .", ". . .", ". . ."}, 0, 1, CM3FireSourceItem::kLit, true},
        {"a waiting torch on the right", {". . .", ". . .", ". . ."}, 2, 1, CM3FireSourceItem::kWaiting, false},
        {"a burning cell across a wall", {". . .", ". .|.", ". . ."}, 2, 1, 0, false},
        {"a burning cell on the left across a wall", {". . .", ".|. .", ". . ."}, 0, 1, 0, false},
        {"a burning cell below across a wall", {". . .", ". . .", "-  _", ". . ."}, 1, 2, 0, false},
        {"a lit torch above across a wall", {". . .", "-  _", ". . .", ". . ."}, 1, 0, CM3FireSourceItem::kLit, false},
        {"a burning cell below a wall elsewhere", {". . .", ". . .", "-_", ". . ."}, 1, 2, 0, true},
        {"a burning cell on a corner", {". . .", ". . .", ". . ."}, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.rows);
        Snow(1, 1);
        // Zero picks the burning cell, so this works only while the torch states used in the table
        // are not zero.
        if (k.torch) Torch(k.fc, k.fr, k.torch);
        else Burn(k.fc, k.fr);
        m3test::RunFrames(board, 0.15);
        EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 1)), M3Kind_Snow) << "melting takes 0.2 s";
        // 0.65 s in all, well past the 0.2 s of melting, so snow still here was never going to
        // melt.
        m3test::RunFrames(board, 0.5);
        EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 1)) == M3Kind_Snow, !k.melts);
    }
}

TEST_F(SnowTest, AMeltedSnowFadesOnTheDyingListAndIsGone) {
    Build({". ."});
    CM3SnowItem* snow = Snow(0, 0);
    Burn(1, 0);
    // 0.2 s of melting leaves about 0.2 s of the half-second fade, so the snow is caught part way;
    // the next 0.6 s carry it past the end.
    m3test::RunFrames(board, 0.4);
    ASSERT_EQ(board.Effects().dyingItems.size(), 1u);
    EXPECT_EQ(board.Effects().dyingItems.front().get(), snow);
    EXPECT_LT(snow->fade, 1.0);
    m3test::RunFrames(board, 0.6);
    EXPECT_TRUE(board.Effects().dyingItems.empty()) << "faded out in half a second";
}

TEST_F(SnowTest, MatchesAndHitsLeaveSnowAlone) {
    Build({"a a a", ". . ."});
    Snow(1, 1);
    CM3Cell::Hit(board.GetCell(1, 1), 0, 1, true);
    board.ResolveMatches();
    // Longer than melting takes, so a delayed effect of the hit or of the match right above would
    // show.
    m3test::RunFrames(board, 0.5);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 1)), M3Kind_Snow);
    EXPECT_FALSE(board.GetCell(1, 1)->item->dying);
}

TEST_F(SnowTest, SnowOnTheBoardHoldsTheFirstFrameStateAtZero) {
    Build({"."});
    CM3SnowItem* snow = Snow(0, 0);
    // Set to 1 first, so that the 0 can only come from the snow's own update.
    board.ForTesting().screen.firstFrameState = 1;
    snow->Update(0.01);
    EXPECT_EQ(board.Screen().firstFrameState, 0);
}

using SnowLevelTest = m3test::ItemLevelTest;

TEST_F(SnowLevelTest, TheSnowAttributeMakesSnow) {
    CM3& board = Start("<Cell num=\"0\" Snow=\"1\"/><Cell num=\"1\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(0, 4)), M3Kind_Snow);
    EXPECT_TRUE(env.Boxes().empty());
}

}  // namespace
