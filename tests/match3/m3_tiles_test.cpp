// The board's tally of tiles against a count over its cells: after every way a tile
// is laid, taken, renumbered or goes with its cell, and after every frame of sample
// levels played to their end (their tiles of two numbers taken by matches, a torch
// that leaves a hole, flasks).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "match3/m3.h"
#include "tests/match3/m3_content_env.h"
#include "tests/match3/m3_player.h"
#include "tests/match3/m3_test_env.h"

namespace {

// The tally holds what a count over the board's cells gives: the tiles lying in all
// and of every number (a number with none lying included).
testing::AssertionResult TallyIsACount(const CM3& board) {
    int tiles = 0;
    std::map<int, int> ofNumber = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {99, 0}};
    for (const CM3Cell* cell : board.Cells())
        if (cell->tile) {
            ++tiles;
            ++ofNumber[cell->tileNumber];
        }
    const CM3TileTally& tally = board.TileTally();
    if (tally.Tiles() != tiles)
        return testing::AssertionFailure() << "the tally holds " << tally.Tiles() << " tiles, the cells " << tiles;
    for (const auto& [number, count] : ofNumber)
        if (tally.OfNumber(number) != count)
            return testing::AssertionFailure() << "the tally holds " << tally.OfNumber(number) << " tiles of number "
                                               << number << ", the cells " << count;
    return testing::AssertionSuccess();
}

class TileTallyTest : public ::testing::Test {
protected:
    m3test::BoardEnv env;
    CM3& board = env.NewBoard();
};

TEST_F(TileTallyTest, EveryChangeOfATileKeepsTheTallyACountOfTheCells) {
    struct Case {
        const char* name;
        void (*change)(CM3&);
        int tiles, ofNumber2;
    };
    const Case cases[] = {
        {"nothing changed", [](CM3&) {}, 4, 2},
        {"a tile laid where one lies", [](CM3& b) { b.GetCell(0, 0)->SetTile(true); }, 4, 2},
        {"a tile taken twice",
         [](CM3& b) {
             b.GetCell(0, 0)->SetTile(false);
             b.GetCell(0, 0)->SetTile(false);
         },
         3, 1},
        {"a lying tile renumbered", [](CM3& b) { b.GetCell(2, 0)->SetTileNumber(2); }, 4, 3},
        {"a lying tile given its own number", [](CM3& b) { b.GetCell(0, 0)->SetTileNumber(2); }, 4, 2},
        {"a cell without a tile numbered", [](CM3& b) { b.GetCell(0, 1)->SetTileNumber(2); }, 4, 2},
        {"a tile laid on a numbered cell",
         [](CM3& b) {
             b.GetCell(0, 1)->SetTileNumber(2);
             b.GetCell(0, 1)->SetTile(true);
         },
         5, 3},
        {"a tile taken, then its cell renumbered",
         [](CM3& b) {
             b.GetCell(1, 0)->SetTile(false);
             b.GetCell(1, 0)->SetTileNumber(3);
         },
         3, 1},
        {"its cell removed", [](CM3& b) { b.RemoveCell(0, 0); }, 3, 1},
        {"its cell removed after the frame's updates",
         [](CM3& b) {
             b.RemoveCellAfterUpdates(0, 0);
             b.RemoveCellAfterUpdates(1, 0);
             b.RemoveQueuedCells();
         },
         2, 0},
        {"a new cell in its place", [](CM3& b) { b.AddCell(1, 0); }, 3, 1},
        {"the level cleared", [](CM3& b) { b.ClearLevel(); }, 0, 0},
        {"a match of a colour that removes it", [](CM3& b) { b.ResolveMatches(); }, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A run of three 'a' over two tiles of number 2 and one of number 1 (which the
        // colour does not remove), and a tile of number 1 beside it.
        m3test::BuildBoard(board, {"a a a b", "c d e f"});
        board.ForTesting().level.file.paletteCount = 6;
        board.ForTesting().level.file.palette[0].removeTiles[0] = 2;
        const int numbers[] = {2, 2, 1, 1};
        for (int c = 0; c < 4; ++c) {
            board.GetCell(c, 0)->SetTileNumber(numbers[c]);
            board.GetCell(c, 0)->SetTile(true);
        }
        ASSERT_TRUE(TallyIsACount(board));
        k.change(board);
        EXPECT_TRUE(TallyIsACount(board));
        EXPECT_EQ(board.TileTally().Tiles(), k.tiles);
        EXPECT_EQ(board.TileTally().OfNumber(2), k.ofNumber2);
        board.ClearLevel();
    }
}

class TileTallyPlay : public m3play::ContentBoardTest {};

TEST_F(TileTallyPlay, EveryFrameOfSampleLevelsPlayedToTheirEndKeepsTheTallyACountOfTheCells) {
    StartProfiles();
    // Tiles of two numbers; a torch whose cell goes; flasks.
    for (const int file : {4, 10, 43, 62}) {
        SCOPED_TRACE(testing::Message() << "level file " << file);
        const int ordinal = OrdinalOfFile(file);
        ASSERT_GT(ordinal, 0);
        Seed(200 + file);
        CM3& b = StartLevel(ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        ASSERT_TRUE(TallyIsACount(b)) << "as loaded";
        ASSERT_GT(b.TileTally().Tiles(), 0);
        m3play::SearchingPlayer player{uint32_t(file)};
        int ready = 0, moves = 0;
        for (int frame = 0; frame < 60 * 60 * 10 && !b.Outcome().outcomeShown; ++frame) {
            ready = m3play::ReadyForMove(b) && !m3play::LevelOver(b) ? ready + 1 : 0;
            m3play::Move move;
            if (ready >= m3play::kReadyFrames && player.Choose(b, &move)) {
                m3play::Perform(b, move, m3play::Input::Swap);
                ready = 0;
                ++moves;
            }
            m3play::Step(b);
            ASSERT_TRUE(TallyIsACount(b)) << "frame " << frame << ", after " << moves << " moves";
        }
        ASSERT_TRUE(b.Outcome().outcomeShown) << "not decided after " << moves << " moves";
        EXPECT_TRUE(b.Outcome().won);
        EXPECT_EQ(b.TileTally().Tiles(), 0) << "every tile was taken";
    }
}

}  // namespace
