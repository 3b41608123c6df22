// The play harness on small boards written as text: the moves it lists are the moves
// the board counts, and the searching player takes a move that clears goal tiles
// whenever one exists.
#include <gtest/gtest.h>

#include <set>

#include "tests/match3/m3_player.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;

namespace {

class PlayerTest : public ::testing::Test {
protected:
    BoardEnv env;
    CM3& board = env.NewBoard();
};

// Random boards of three colours: every listed move matches on a swapped snapshot,
// and their number is the board's own count of possible moves.
TEST_F(PlayerTest, TheListedMovesAreTheMovesTheBoardCounts) {
    size_t listed = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        env.kiln.Random_Seed(seed);
        std::vector<std::string> lines;
        for (int r = 0; r < 7; ++r) {
            std::string line;
            for (int c = 0; c < 7; ++c) {
                if (c) line += ' ';
                line += char('a' + env.kiln.Random_Int(0, 2));
            }
            lines.push_back(line);
        }
        BuildBoard(board, lines);
        board.ForTesting().level.file.paletteCount = 3;
        const std::vector<m3play::Move> moves = m3play::ValidMoves(board);
        for (const m3play::Move& m : moves) EXPECT_GT(m3play::EffectOf(board, m).windows, 0) << ToString(m);
        EXPECT_EQ(int(moves.size()), board.CountPossibleMoves());
        listed += moves.size();
    }
    EXPECT_GT(listed, 12u) << "random boards of three colours offer moves";
}

TEST_F(PlayerTest, TheSearchingPlayerTakesAMoveThatClearsGoalTiles) {
    // (2,0)<->(2,1) makes a a a over the tile at (0,0); (3,1)<->(3,2) makes c c c on
    // no tile.
    BuildBoard(board, {"a a b c",
                       "c b a a",
                       "b c c c"});
    board.ForTesting().level.file.paletteCount = 3;
    board.ForTesting().level.file.palette[0].removeTiles[0] = 1;
    CM3Cell* tileCell = board.GetCell(0, 0);
    tileCell->tile = true;
    tileCell->tileNumber = 1;
    const std::vector<m3play::Move> moves = m3play::ValidMoves(board);
    int withGoal = 0;
    for (const m3play::Move& m : moves) withGoal += m3play::EffectOf(board, m).goalTiles > 0 ? 1 : 0;
    ASSERT_GE(withGoal, 1);
    ASSERT_LT(withGoal, int(moves.size())) << "the board must also offer moves that clear no tile";
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        EXPECT_GT(m3play::EffectOf(board, m).goalTiles, 0) << "seed " << seed << " took " << ToString(m);
    }
    // Without a tile every valid move is as good, and the seed picks among them.
    tileCell->tile = false;
    std::set<std::string> picked;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        picked.insert(ToString(m));
    }
    EXPECT_GT(picked.size(), 1u);
}

}  // namespace
