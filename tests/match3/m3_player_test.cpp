// The play harness on small boards written as text: the moves it lists are the moves
// the board counts, the searching player takes a move that clears goal tiles whenever
// one exists and wakes a creature asleep on a goal tile first, it weighs a move's work
// for the coins, presses a bomb button or fires a cannon when no move clears a tile,
// and a move waits until the creatures, sparks and cannon balls are at rest.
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
    tileCell->SetTile(true);
    tileCell->SetTileNumber(1);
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
    tileCell->SetTile(false);
    std::set<std::string> picked;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        picked.insert(ToString(m));
    }
    EXPECT_GT(picked.size(), 1u);
}

// A creature asleep on a goal tile keeps it from every match: a move that wakes it
// comes before a move that clears a tile elsewhere.
TEST_F(PlayerTest, TheSearchingPlayerWakesACreatureAsleepOnAGoalTileFirst) {
    // (1,0)<->(1,1) makes a a a over the tile at (0,0); (4,1)<->(4,2) makes c c c in
    // row 2, which ends under the creature asleep on the tile at (5,1).
    BuildBoard(board, {"a b a d b d",
                       "d a c b c a",
                       "b d b c d c"});
    board.ForTesting().level.file.paletteCount = 4;
    board.ForTesting().level.file.palette[0].removeTiles[0] = 1;
    for (auto [c, r] : {std::pair{0, 0}, std::pair{5, 1}}) {
        board.GetCell(c, r)->SetTile(true);
        board.GetCell(c, r)->SetTileNumber(1);
    }
    m3_creatures::CreateCreature(board, 5, 1, 1);
    board.GetCell(5, 1)->creature.state = M3Creature_Asleep;
    const m3play::Move wake{4, 1, 4, 2}, clear{1, 0, 1, 1};
    const std::vector<m3play::Move> moves = m3play::ValidMoves(board);
    ASSERT_NE(std::find(moves.begin(), moves.end(), wake), moves.end());
    ASSERT_NE(std::find(moves.begin(), moves.end(), clear), moves.end());
    EXPECT_EQ(m3play::EffectOf(board, wake).wakesOnTiles, 1);
    EXPECT_GT(m3play::EffectOf(board, clear).goalTiles, 0);
    EXPECT_EQ(m3play::EffectOf(board, clear).wakesOnTiles, 0);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        EXPECT_GT(m3play::EffectOf(board, m).wakesOnTiles, 0) << "seed " << seed << " took " << ToString(m);
    }
}

// The coin work of a move: a coin beside its match taken or uncovered, one held by a
// creature not; a key swapped beside its lock; a key or half taken out of its row
// strands it.
TEST_F(PlayerTest, TheCoinWorkOfAMoveCountsWhatItDoesForTheCoins) {
    // (2,0)<->(2,1) makes a a a beside (3,0); (7,0)<->(7,1) makes f f f f away from it.
    const std::vector<std::string> coinBoard = {"a a b . d f f g f", "c d a e c g h f h"};
    // The key at (0,0) swapped right stands beside the lock at (2,0).
    const std::vector<std::string> keyBoard = {"k a . b c", "a b a c b"};
    const m3play::Move besideCoin{2, 0, 2, 1}, elsewhere{7, 0, 7, 1};
    struct Case {
        const char* what;
        const std::vector<std::string>* lines;
        int coinType;  // put at (3,0) on the coin board, (2,0) on the key board
        m3play::Move move;
        int work;
        bool strands;
    };
    const Case cases[] = {
        {"a plain coin beside the match", &coinBoard, M3Coin_Plain, besideCoin, m3play::kCollectWeight, false},
        {"a dusty coin beside the match", &coinBoard, M3Coin_Dusty, besideCoin, m3play::kUncoverWeight, false},
        {"a coin a creature holds", &coinBoard, M3Coin_HeldByCreature, besideCoin, 0, false},
        {"a match away from the coin", &coinBoard, M3Coin_Plain, elsewhere, 0, false},
        {"a key swapped beside its lock", &keyBoard, M3Coin_Locked, {0, 0, 1, 0}, m3play::kArrivalWeight, false},
        {"a key swapped out of its row", &keyBoard, M3Coin_Locked, {0, 0, 0, 1}, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, *k.lines);
        const bool keys = k.lines == &keyBoard;
        m3test::PutCoin(board, keys ? 2 : 3, 0, k.coinType);
        const m3play::MoveEffect e = m3play::EffectOf(board, k.move);
        EXPECT_EQ(e.coinWork, k.work);
        EXPECT_EQ(e.strands, k.strands);
    }
    // Among the valid moves the player takes the one that collects the coin.
    BuildBoard(board, coinBoard);
    m3test::PutCoin(board, 3, 0, M3Coin_Plain);
    const std::vector<m3play::Move> moves = m3play::ValidMoves(board);
    ASSERT_NE(std::find(moves.begin(), moves.end(), elsewhere), moves.end());
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        EXPECT_EQ(m, besideCoin) << "seed " << seed << " took " << ToString(m);
    }
}

TEST_F(PlayerTest, AMoveWaitsWhileACreatureAppearsWalksOrOwesItsStep) {
    struct Case {
        const char* what;
        int state, wait;
        bool surrounded;
        bool atRest;
    } cases[] = {
        {"appearing", M3Creature_Appearing, 0, false, false},
        {"asleep", M3Creature_Asleep, 0, false, true},
        {"awake, owing its step", M3Creature_Awake, 0, false, false},
        {"awake, its step taken", M3Creature_Awake, 1, false, true},
        {"awake with nowhere to go", M3Creature_Awake, 0, true, true},
        {"walking", M3Creature_Walking, 1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, k.surrounded ? std::vector<std::string>{"7 7 7", "7 a 7", "7 7 7"}
                                       : std::vector<std::string>{"a b c", "c a b", "b c a"});
        m3_creatures::CreateCreature(board, 1, 1, 1);
        board.GetCell(1, 1)->creature.state = k.state;
        board.GetCell(1, 1)->creature.wait = k.wait;
        EXPECT_EQ(m3play::CreaturesAtRest(board), k.atRest);
    }
}

// With no move that clears a tile, a move that presses a bomb button comes before one
// that only matches nearer the tile.
TEST_F(PlayerTest, WithNoTileToClearTheSearchingPlayerPressesABombButton) {
    // (1,0)<->(1,1) makes a a a two cells from the tile at (0,2); (4,1)<->(4,2) makes
    // c c c in row 2, beside the button at (5,1), and (3,1)<->(3,2) c c c in row 1.
    BuildBoard(board, {"a b a d b d",
                       "d a c b c y",
                       "b d b c d c"});
    board.ForTesting().level.file.paletteCount = 4;
    board.ForTesting().level.file.palette[0].removeTiles[0] = 1;
    board.GetCell(0, 2)->SetTile(true);
    board.GetCell(0, 2)->SetTileNumber(1);
    const m3play::Move press{4, 1, 4, 2}, near{1, 0, 1, 1};
    EXPECT_EQ(m3play::EffectOf(board, press).bombButtons, 1);
    EXPECT_EQ(m3play::EffectOf(board, near).bombButtons, 0);
    EXPECT_LT(m3play::EffectOf(board, near).tileDistance, m3play::EffectOf(board, press).tileDistance);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        EXPECT_GT(m3play::EffectOf(board, m).bombButtons, 0) << "seed " << seed << " took " << ToString(m);
    }
}

// The same for a move that fires a cannon with a box in its line: (3,1)<->(3,2)
// makes c c c over the fuse at (4,1) of the cannon (5,1)-(6,1), which fires right.
// The next move waits until the ball has landed (and a cannon with nothing left to
// hit has gone).
TEST_F(PlayerTest, WithNoTileToClearTheSearchingPlayerFiresACannonAndWaitsForTheBall) {
    BuildBoard(board, {"a b a d b d b a",
                       "d a c b c N n 6",
                       "b d b c d c a b"});
    board.ForTesting().level.file.paletteCount = 4;
    board.ForTesting().level.file.palette[0].removeTiles[0] = 1;
    board.GetCell(0, 2)->SetTile(true);
    board.GetCell(0, 2)->SetTileNumber(1);
    const m3play::Move fire{3, 1, 3, 2}, near{1, 0, 1, 1}, beside{4, 1, 4, 2};
    EXPECT_EQ(m3play::EffectOf(board, fire).cannonsFired, 1);
    EXPECT_EQ(m3play::EffectOf(board, near).cannonsFired, 0);
    EXPECT_EQ(m3play::EffectOf(board, beside).cannonsFired, 0) << "a match beside the fuse fires nothing";
    EXPECT_LT(m3play::EffectOf(board, near).tileDistance, m3play::EffectOf(board, fire).tileDistance);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        m3play::SearchingPlayer player(seed);
        m3play::Move m;
        ASSERT_TRUE(player.Choose(board, &m));
        EXPECT_EQ(m, fire) << "seed " << seed << " took " << ToString(m);
    }
    CM3CannonItem* cannon = m3_cannons::CannonIn(board.GetCell(5, 1));
    EXPECT_TRUE(m3play::CannonsAtRest(board));
    ASSERT_TRUE(cannon->Fire());
    EXPECT_FALSE(m3play::CannonsAtRest(board));
    int frames = 0;
    for (; frames < 60 * 5 && !m3play::CannonsAtRest(board); ++frames) m3test::TurnFrame(board, m3play::kFrame);
    EXPECT_GE(frames, 0.36 * 60 - 1) << "the ball's flight";
    EXPECT_FALSE(cannon->firing);
}

TEST_F(PlayerTest, AMoveWaitsWhileASparkFliesOrAnOrderedBombWaitsItsTurn) {
    BuildBoard(board, {"y a x", "b c x"});
    EXPECT_TRUE(m3play::BombsAtRest(board));
    m3_bombs::BombIn(board.GetCell(2, 0))->ParseOrder("U=1 T=0.5");
    m3_bombs::BombIn(board.GetCell(2, 1))->ParseOrder("U=2 T=0.5");
    static_cast<CM3BombButtonItem*>(board.GetCell(0, 0)->item.get())->Press();
    EXPECT_FALSE(m3play::BombsAtRest(board)) << "the schedule waits";
    int frames = 0;
    for (; frames < 60 * 5 && !m3play::BombsAtRest(board); ++frames) m3test::TurnFrame(board, m3play::kFrame);
    EXPECT_TRUE(m3play::BombsAtRest(board));
    EXPECT_GE(frames, 60) << "the two delays of half a second";
    const CM3BombBombButtonItem* second = m3_bombs::BombIn(board.GetCell(2, 1));
    EXPECT_TRUE(!second || second->dying) << "both went off before the bombs were at rest";
}

}  // namespace
