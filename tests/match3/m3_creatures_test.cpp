// The creatures: creation, waking, the walk rule and the walk, hits and deaths, the
// fly-offs, the turn curve and the Zhuk attribute of level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/crt_random.h"
#include "game/hint.h"
#include "match3/m3_creatures.h"
#include "match3/items/coin_item.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;
using m3test::RunFrames;

namespace {

// Figures in a pattern with no run of three, five columns by four rows.
const std::vector<std::string> kQuietBoard = {"a b c a b", "c a b c a", "b c a b c", "a b c a b"};

// Fixture holding one new board per test. Put makes a creature through the real creation call and
// then overwrites its state, so a test can start from any state without playing up to it. Time is
// advanced either with RunFrames for the whole board or with a single cell's Update. A creature's
// record lives in its cell and is handed to another cell when a walk ends, so a reference taken
// before a walk has to be replaced by a new At lookup afterwards.
class CreatureTest : public ::testing::Test {
protected:
    // Declared before board because members are initialised in declaration order and board is
    // bound to what env.NewBoard() returns.
    BoardEnv env;
    CM3& board = env.NewBoard();

    // A creature of that kind made on the cell, then put in that state.
    CM3Creature& Put(int c, int r, int kind, int state = M3Creature_Awake) {
        // Just the state is replaced; timers, progress and animation keep the values creation gave
        // them. A test that needs a half-finished walk must therefore set the target, the progress
        // and the reservation itself.
        m3_creatures::CreateCreature(board, c, r, kind);
        CM3Creature& creature = board.GetCell(c, r)->creature;
        creature.state = state;
        return creature;
    }
    // There is no null check, so the coordinates must belong to a cell of the board.
    CM3Creature& At(int c, int r) { return board.GetCell(c, r)->creature; }
    // Every cell of the board whose creature (not a reservation) is there, as text.
    std::string Where() {
        std::string out;
        // Here() leaves out reserved cells, so during a walk the text names the cell being left
        // and not the one being entered.
        for (const CM3Cell* cell : board.Cells())
            if (cell->creature.Here())
                out += "(" + std::to_string(cell->column) + "," + std::to_string(cell->row) + ")";
        return out;
    }
    int FlyOffs() const {
        const auto& slots = board.CreatureRoom().flyOffs;
        // A slot counts as busy while it owns an animation, whether or not its mover has been made
        // yet.
        return int(std::count_if(slots.begin(), slots.end(), [](const CM3CreatureFlyOff& s) { return bool(s.animation); }));
    }
    // A walk made and finished, from an awake creature that owes it.
    void Walk() {
        RunFrames(board, 0.6);
        RunFrames(board, 1.05);
    }
};

TEST_F(CreatureTest, CreationGivesHitPointsIdsAHeadingAndAnAppearingSecond) {
    BuildBoard(board, kQuietBoard);
    struct Case {
        int kind, hitPoints;
    } cases[] = {{1, 1}, {2, 1}, {3, 4}, {4, 4}, {5, 1}};
    // Read before the creatures are made, so the ids are checked relative to the counter and not
    // against a fixed start.
    const int firstId = board.CreatureRoom().nextId;
    CrtSrand(1);
    for (int i = 0; i < 5; ++i) m3_creatures::CreateCreature(board, i, 0, cases[i].kind);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CM3Creature& c = At(i, 0);
        EXPECT_EQ(c.kind, cases[i].kind);
        EXPECT_EQ(c.hitPoints, cases[i].hitPoints);
        EXPECT_EQ(c.id, firstId + i) << "ids come from the board's counter";
        EXPECT_EQ(c.state, M3Creature_Appearing);
        EXPECT_TRUE(c.present);
        ASSERT_NE(c.animation, nullptr);
        EXPECT_GE(c.speed, 25.0);
        EXPECT_LE(c.speed, 35.0);
        // The animation's frame time is the reciprocal of the speed: a speed of 25 gives frames of
        // 0.04 seconds.
        EXPECT_NEAR(1.0 / c.animation->FrameTime(), c.speed, 1e-6);
        EXPECT_GE(c.idleLoops, 0);
        EXPECT_LE(c.idleLoops, 2);
    }
    // The C library generator seeded with 1 draws 41, 18467, 6334, 26500, 19169.
    const double headings[5] = {90, 270, 180, 0, 90};
    // Each heading is one draw modulo 4, times 90: 41 leaves 1 and gives 90, 18467 leaves 3 and
    // gives 270, 6334 leaves 2 and gives 180. The five creatures take five consecutive draws, so
    // one more draw from this generator during creation would shift the whole list.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(i, 0).heading, headings[i]) << i;

    // A second of fading in, then asleep.
    RunFrames(board, 0.5);
    EXPECT_EQ(At(0, 0).state, M3Creature_Appearing);
    EXPECT_NEAR(At(0, 0).progress, 0.5, 0.02);
    // Together with the first half second this makes 1.05 seconds, just past the end of the fade.
    RunFrames(board, 0.55);
    EXPECT_EQ(At(0, 0).state, M3Creature_Asleep);
    // The same field measures the walk later, so it has to be back at 0 once the fade is over.
    EXPECT_EQ(At(0, 0).progress, 0.0);
    EXPECT_FALSE(board.IsCellSelectable(0, 0)) << "a creature's cell is not swapped";
    EXPECT_FALSE(board.IsCellUsable(board.GetCell(0, 0))) << "nor matched";
}

// The creature stands at (1,1) in each case and one cell of the mask is marked as matched. A side
// neighbour wakes it unless a wall lies on the shared edge. Kind 5 ignores distance, but it must
// already be asleep, and waking turns it into kind 1.
TEST_F(CreatureTest, AMatchWakesOnlyAcrossAnOpenEdgeAndKindFiveWakesAtAnyPass) {
    // In the patterns a bar between two figures is a wall between columns, and a row starting with
    // a minus sign holds walls between two rows, an underscore standing one place right of its
    // figure. The row of "a wall elsewhere" thus closes columns 0 and 2 and leaves column 1 open,
    // so the match above still wakes the creature.
    struct Case {
        const char* what;
        std::vector<std::string> board;
        int kind, state;
        int matchedColumn, matchedRow;
        int stateAfter, kindAfter;
    } cases[] = {
        {"match below", {"a b c", "c a b", "b c a"}, 1, M3Creature_Asleep, 1, 2, M3Creature_Awake, 1},
        {"match above", {"a b c", "c a b", "b c a"}, 3, M3Creature_Asleep, 1, 0, M3Creature_Awake, 3},
        {"match right", {"a b c", "c a b", "b c a"}, 1, M3Creature_Asleep, 2, 1, M3Creature_Awake, 1},
        {"match left", {"a b c", "c a b", "b c a"}, 2, M3Creature_Asleep, 0, 1, M3Creature_Awake, 2},
        {"a diagonal match", {"a b c", "c a b", "b c a"}, 1, M3Creature_Asleep, 0, 0, M3Creature_Asleep, 1},
        {"a wall to the right", {"a b c", "c a|b", "b c a"}, 1, M3Creature_Asleep, 2, 1, M3Creature_Asleep, 1},
        {"a wall to the left", {"a b c", "c|a b", "b c a"}, 1, M3Creature_Asleep, 0, 1, M3Creature_Asleep, 1},
        {"a wall below", {"a b c", "c a b", "-  _", "b c a"}, 1, M3Creature_Asleep, 1, 2, M3Creature_Asleep, 1},
        {"a wall above", {"a b c", "-  _", "c a b", "b c a"}, 1, M3Creature_Asleep, 1, 0, M3Creature_Asleep, 1},
        {"a wall elsewhere", {"a b c", "c a b", "-_   _", "b c a"}, 1, M3Creature_Asleep, 1, 0, M3Creature_Awake, 1},
        {"kind 5 far from the match", {"a b c", "c a b", "b c a"}, 5, M3Creature_Asleep, 0, 0, M3Creature_Awake, 1},
        {"kind 5 still appearing", {"a b c", "c a b", "b c a"}, 5, M3Creature_Appearing, 1, 2, M3Creature_Appearing,
         5},
        {"already awake", {"a b c", "c a b", "b c a"}, 1, M3Creature_Walking, 1, 2, M3Creature_Walking, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, k.board);
        Put(1, 1, k.kind, k.state);
        // Value initialisation clears the whole mask, so the one cell set below is the entire
        // match. WakeCreatures is called directly and no match has to be played.
        CM3MatchMask mask{};
        mask[size_t(CellIndex(k.matchedColumn, k.matchedRow))] = 1;
        m3_creatures::WakeCreatures(board, mask);
        EXPECT_EQ(At(1, 1).state, k.stateAfter);
        EXPECT_EQ(At(1, 1).kind, k.kindAfter);
    }
}

TEST_F(CreatureTest, AMatchPlayedBesideASleepingCreatureWakesIt) {
    // Swapping (1,1) and (1,2) makes the run b b b in row 2, which ends beside the
    // creature at (3,2).
    BuildBoard(board, {"a c a c", "c b c a", "b a b d", "c d c a"});
    // The creature covers the d at the end of row 2, next to where the run will end, and is not
    // part of the run.
    Put(3, 2, 1, M3Creature_Asleep);
    ASSERT_TRUE(board.CanSwap(1, 1, 1, 2));
    board.DoSwap(1, 1, 1, 2);
    // Less than the half second an awake creature waits before a step, so the state can still be
    // read as Awake and not as Walking.
    RunFrames(board, 0.3);
    EXPECT_EQ(At(3, 2).state, M3Creature_Awake) << "the run b b b ends beside it";
}

// An awake creature steps at most once a move, at least half a second after it and
// only onto a free cell; the step takes a second and the record goes with it.
TEST_F(CreatureTest, OneStepPerMoveAtLeastHalfASecondAfterIt) {
    BuildBoard(board, {"7 b 7", "7 a 7", "b 7 b"});  // one way out: up, then back down
    // This reference stays tied to the cell (1,1). The id and the raw animation pointer are copied
    // below because they identify the creature after its record has moved.
    CM3Creature& c = Put(1, 1, 1);
    const int id = c.id;
    const CFrameAnim* animation = c.animation.get();
    RunFrames(board, 0.45);
    EXPECT_EQ(At(1, 1).state, M3Creature_Awake) << "not before half a second";
    // The total is now 0.55 seconds: the half-second wait is over and the walk has just begun.
    RunFrames(board, 0.1);
    ASSERT_EQ(At(1, 1).state, M3Creature_Walking);
    EXPECT_EQ(At(1, 1).targetColumn, 1);
    EXPECT_EQ(At(1, 1).targetRow, 0);
    EXPECT_TRUE(At(1, 0).present) << "the cell walked into is reserved";
    // A reservation is a record with present set and no state, which keeps others off the cell
    // while Here() does not report a creature there.
    EXPECT_EQ(At(1, 0).state, M3Creature_None);
    EXPECT_TRUE(m3_creatures::IsAnyCreatureWalking(board));
    RunFrames(board, 0.9);
    EXPECT_EQ(At(1, 1).state, M3Creature_Walking) << "a step takes a second";
    // The walk began at about 0.5 seconds and the clock now stands at 1.6, so its full second has
    // passed.
    RunFrames(board, 0.15);
    EXPECT_FALSE(At(1, 1).present) << "the cell left is free again";
    const CM3Creature& moved = At(1, 0);
    EXPECT_EQ(moved.state, M3Creature_Awake);
    EXPECT_EQ(moved.id, id);
    EXPECT_EQ(moved.animation.get(), animation) << "the animation moved with the record";
    EXPECT_EQ(moved.heading, 0.0);
    // Finishing a step sets the wait to 1, and the creature stands still until
    // DecreaseCreatureWait takes it off.
    EXPECT_EQ(moved.wait, 1);
    EXPECT_FALSE(m3_creatures::IsAnyCreatureWalking(board));
    // The lookup goes by id because the cell of a creature changes with each walk.
    EXPECT_EQ(m3_creatures::FindCreature(board, id), board.GetCell(1, 0));

    // No second step without a move...
    RunFrames(board, 3.0);
    EXPECT_EQ(Where(), "(1,0)");
    // ...and the move's one step comes half a second after it: down, the way back.
    m3_creatures::DecreaseCreatureWait(board);
    RunFrames(board, 0.45);
    EXPECT_EQ(At(1, 0).state, M3Creature_Awake);
    // With the 0.45 seconds before, this covers the half-second wait and the one-second walk, 1.6
    // seconds in all.
    RunFrames(board, 0.1 + 1.05);
    EXPECT_EQ(Where(), "(1,1)");
    RunFrames(board, 3.0);
    EXPECT_EQ(Where(), "(1,1)");
}

TEST_F(CreatureTest, NeverOntoABlockedOrReservedCell) {
    // The creature at (1,1) with one neighbour of each case to its left, the others
    // stones: it walks left only onto a free cell.
    struct Case {
        const char* what;
        std::vector<std::string> board;
        void (*setUp)(CM3& board);
        bool walks;
    } cases[] = {
        {"a figure", {"7 7 7", "a a 7", "7 7 7"}, nullptr, true},
        {"a stone", {"7 7 7", "7 a 7", "7 7 7"}, nullptr, false},
        {"a box", {"7 7 7", "6 a 7", "7 7 7"}, nullptr, false},
        {"a bomb", {"7 7 7", "2 a 7", "7 7 7"}, nullptr, false},
        {"a drop", {"7 7 7", "4 a 7", "7 7 7"}, nullptr, false},
        {"a key", {"7 7 7", "k a 7", "7 7 7"}, nullptr, false},
        {"a cannon", {"7 7 7", "m a 7", "7 7 7"}, nullptr, false},
        {"an iron box", {"7 7 7", "q a 7", "7 7 7"}, nullptr, false},
        {"an empty cell", {"7 7 7", ". a 7", "7 7 7"}, nullptr, false},
        {"a hole", {"7 7 7", "# a 7", "7 7 7"}, nullptr, false},
        {"a wall between", {"7 7 7", "a|a 7", "7 7 7"}, nullptr, false},
        {"a locked cell", {"7 7 7", "a a 7", "7 7 7"}, [](CM3& b) { b.GetCell(0, 1)->locks[M3Lock_Key] = true; },
         false},
        {"a toggle-blocked cell", {"7 7 7", "a a 7", "7 7 7"}, [](CM3& b) { b.GetCell(0, 1)->blocked = true; },
         false},
        {"another creature", {"7 7 7", "a a 7", "7 7 7"},
         [](CM3& b) { m3_creatures::CreateCreature(b, 0, 1, 1); }, false},
        {"a cell another creature walks into", {"7 7 7", "a a 7", "7 7 7"},
         [](CM3& b) { b.GetCell(0, 1)->creature.present = true; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, k.board);
        Put(1, 1, 1);
        // Runs after the board is built and the creature is placed, because building the board
        // anew would undo the change.
        if (k.setUp) k.setUp(board);
        // Asked before any frame has run: OwesStep already looks for a free neighbour and does not
        // depend on the half-second timer having run out.
        EXPECT_EQ(m3_creatures::OwesStep(*board.GetCell(1, 1)), k.walks);
        // Past the half-second wait but well short of the walk's end at 1.5 seconds, so a creature
        // that can walk is still found in the Walking state.
        RunFrames(board, 0.6);
        EXPECT_EQ(At(1, 1).state, k.walks ? M3Creature_Walking : M3Creature_Awake);
        if (k.walks) EXPECT_EQ(At(1, 1).targetColumn, 0);
    }
}

// Each obstacle is put in place, held for three seconds and removed. The wait before a step runs
// out meanwhile, so the walk starts in the first frame after the removal and does not wait another
// half second.
TEST_F(CreatureTest, NoWalkWhileABubbleIsOpenOrSomethingFliesOrItIsHeld) {
    struct Case {
        const char* what;
        void (*setUp)(CM3& board, CM3Creature& c);
        void (*tearDown)(CM3& board, CM3Creature& c);
    } cases[] = {
        {"a tutorial bubble", [](CM3& b, CM3Creature&) { b.ForTesting().screen.tutorialHint = std::make_unique<CHint>(); },
         [](CM3& b, CM3Creature&) { b.ForTesting().screen.tutorialHint.reset(); }},
        {"a flying object",
         [](CM3& b, CM3Creature&) {
             b.ForTesting().effects.flyingObjects.push_back(std::make_unique<CM3FlyingObject>());
         },
         [](CM3& b, CM3Creature&) { b.ForTesting().effects.flyingObjects.clear(); }},
        {"held by a cannon", [](CM3&, CM3Creature& c) { c.held = true; }, [](CM3&, CM3Creature& c) { c.held = false; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, kQuietBoard);
        CM3Creature& c = Put(2, 1, 1);
        k.setUp(board, c);
        // 180 frames of a sixtieth are three seconds, six times the usual wait. Updating the one
        // cell, not the board, keeps the board's own frame from acting on the bubble or the flying
        // object.
        for (int i = 0; i < 180; ++i) {
            board.GetCell(2, 1)->Update(1.0 / 60);
            ASSERT_EQ(At(2, 1).state, M3Creature_Awake) << "frame " << i;
        }
        k.tearDown(board, c);
        board.GetCell(2, 1)->Update(1.0 / 60);
        EXPECT_EQ(At(2, 1).state, M3Creature_Walking) << "and at once when it is gone";
    }
}

// The direction: a stored one first while steps are left, else random; every walk
// lands on the one free neighbour whatever the generator draws.
TEST_F(CreatureTest, AWalkTakesAFreeNeighbourWhateverTheGeneratorDraws) {
    // Each board has stones on three sides of (1,1), so a single neighbour is free and the
    // expected target is known for any draw.
    const struct {
        std::vector<std::string> board;
        int column, row;
    } ways[] = {
        {{"7 7 7", "a a 7", "7 7 7"}, 0, 1},
        {{"7 7 7", "7 a a", "7 7 7"}, 2, 1},
        {{"7 a 7", "7 a 7", "7 7 7"}, 1, 0},
        {{"7 7 7", "7 a 7", "7 a 7"}, 1, 2},
    };
    for (uint32_t seed = 1; seed <= 60; ++seed)
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", way " << way.column << "," << way.row);
            BuildBoard(board, way.board);
            CM3Creature& c = Put(1, 1, 1);
            // Beyond the half-second wait, so the single update below starts the walk.
            c.stepTimer = 1.0;
            // Seeded after Put because creating a creature draws from the same generator; this way
            // the direction is chosen from the first draws of the seed.
            CrtSrand(seed);
            board.GetCell(1, 1)->Update(1.0 / 60);
            ASSERT_EQ(c.state, M3Creature_Walking);
            EXPECT_EQ(c.targetColumn, way.column);
            EXPECT_EQ(c.targetRow, way.row);
            EXPECT_GE(c.stepsLeft, 0);
            EXPECT_LE(c.stepsLeft, 3);
        }
}

// Headings grow from 0 for up through 90 for left and 180 for down to 270 for right. Before a
// turn, the heading or the target may be given as 360 in place of 0, so that a quarter turn is not
// made the long way round.
TEST_F(CreatureTest, TheTargetHeadingOfEachDirection) {
    // Two rows show the wrap. Going right from 0, the heading becomes 360 and turns 90 degrees
    // down to 270, not 270 degrees up. Going up from 270, the heading stays and the target becomes
    // 360.
    struct Case {
        int dc, dr;
        double heading, headingAfter, target;
    } cases[] = {
        {-1, 0, 0, 0, 90},    {-1, 0, 180, 180, 90}, {1, 0, 0, 360, 270},  {1, 0, 90, 90, 270},
        {0, -1, 270, 270, 360}, {0, -1, 90, 90, 0},  {0, 1, 0, 0, 180},    {0, 1, 270, 270, 180},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.dc << "," << k.dr << " from " << k.heading);
        BuildBoard(board, kQuietBoard);
        CM3Creature& c = Put(2, 1, 1);
        c.heading = k.heading;
        c.directionColumn = k.dc;
        c.directionRow = k.dr;
        c.stepsLeft = 2;  // the stored direction goes first
        c.stepTimer = 1.0;
        board.GetCell(2, 1)->Update(1.0 / 60);
        ASSERT_EQ(c.state, M3Creature_Walking);
        EXPECT_EQ(c.targetColumn, 2 + k.dc);
        EXPECT_EQ(c.targetRow, 1 + k.dr);
        EXPECT_EQ(c.heading, k.headingAfter);
        EXPECT_EQ(c.targetHeading, k.target);
        // The count falls from 2 straight to 0, not to 1.
        EXPECT_EQ(c.stepsLeft, 0) << "a stored direction serves one more step at most";
        RunFrames(board, 1.05);
        // A target of 360 is stored as 0 on arrival, so a resting creature's heading is below a
        // full turn.
        EXPECT_EQ(At(2 + k.dc, 1 + k.dr).heading, k.target == 360 ? 0 : k.target);
    }
}

TEST_F(CreatureTest, ASurroundedCreatureNeverWalks) {
    BuildBoard(board, {"7 7 7", "7 a 7", "7 7 7"});
    Put(1, 1, 1);
    // Twenty times the half-second wait, so the creature is standing for lack of a free cell and
    // not because its time has not come.
    RunFrames(board, 10.0);
    EXPECT_EQ(At(1, 1).state, M3Creature_Awake);
    EXPECT_FALSE(m3_creatures::OwesStep(*board.GetCell(1, 1)));
}

TEST_F(CreatureTest, AToggleBlockedCellCostsAHitPointAFrame) {
    BuildBoard(board, kQuietBoard);
    // Kind 3 starts with four hit points, so three frames leave 3, 2 and 1 and the fourth kills.
    CM3Creature& c = Put(2, 1, 3);
    board.GetCell(2, 1)->blocked = true;
    for (int hp = 3; hp >= 1; --hp) {
        board.GetCell(2, 1)->Update(1.0 / 60);
        ASSERT_EQ(c.hitPoints, hp);
    }
    board.GetCell(2, 1)->Update(1.0 / 60);
    EXPECT_FALSE(At(2, 1).present) << "dead at the fourth frame";
    // Death on a blocked cell hands the animation to a fly-off just as a death by a hit does.
    EXPECT_EQ(FlyOffs(), 1);
}

// Hits of force 0 count a walking creature in the cell it leaves until half of its
// walk, in the cell it enters after; force 1 always hits it.
TEST_F(CreatureTest, HitsLandOnTheRightCellBeforeAndAfterHalfTheWalk) {
    struct Case {
        int force;
        double progress;
        bool onTarget;  // the hit is on the cell walked into
        bool hits;
    } cases[] = {
        {0, 0.3, false, true}, {0, 0.5, false, true}, {0, 0.7, false, false}, {0, 0.3, true, false},
        {0, 0.7, true, true},  {1, 0.7, false, true}, {1, 0.3, true, false},  {1, 0.7, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "force " << k.force << ", progress " << k.progress
                                        << (k.onTarget ? ", on the target" : ", on the cell left"));
        BuildBoard(board, kQuietBoard);
        CM3Creature& c = Put(2, 1, 3, M3Creature_Walking);
        c.targetColumn = 3;
        c.targetRow = 1;
        c.progress = k.progress;
        // A walk set up by hand needs its reservation too, as a real walk marks the cell it
        // enters.
        At(3, 1).present = true;
        // Blocking follows the same halfway rule as a hit of force 0, so exactly one of the two
        // cells is blocked at any progress.
        EXPECT_EQ(m3_creatures::IsBlockedByCreature(*board.GetCell(2, 1)), k.progress <= 0.5);
        EXPECT_EQ(m3_creatures::IsBlockedByCreature(*board.GetCell(3, 1)), k.progress > 0.5);
        EXPECT_EQ(m3_creatures::HitCreature(*board.GetCell(k.onTarget ? 3 : 2, 1), k.force), k.hits);
        // Hit points are read from the cell being left even when the hit fell on the target,
        // because the record stays there until the walk ends.
        EXPECT_EQ(At(2, 1).hitPoints, k.hits ? 3 : 4);
    }
}

TEST_F(CreatureTest, StrongKindsTakeFourHitsThenFlyOffAndTheCellIsUsableAgain) {
    // The starting states vary on purpose of coverage: a creature can be hit while appearing,
    // asleep or awake.
    struct Case {
        int kind, hits;
        int state;
    } cases[] = {{1, 1, M3Creature_Asleep}, {2, 1, M3Creature_Appearing}, {3, 4, M3Creature_Awake},
                 {4, 4, M3Creature_Asleep}, {5, 1, M3Creature_Asleep}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        BuildBoard(board, kQuietBoard);
        Put(2, 1, k.kind, k.state);
        CM3Cell* cell = board.GetCell(2, 1);
        const int toCollect = board.Level().file.coinsToCollect;
        // Starts at 1 to leave the last hit for the check below: kinds 3 and 4 take three hits
        // here and survive, the others take none.
        for (int i = 1; i < k.hits; ++i) {
            ASSERT_TRUE(m3_creatures::HitCreature(*cell, 0));
            ASSERT_TRUE(cell->creature.present) << "hit " << i;
        }
        EXPECT_TRUE(m3_creatures::HitCreature(*cell, 0));
        EXPECT_FALSE(cell->creature.present);
        EXPECT_EQ(cell->creature.animation, nullptr) << "the animation went to the fly-off";
        EXPECT_EQ(FlyOffs(), 1);
        EXPECT_FALSE(m3_creatures::HitCreature(*cell, 0)) << "nothing left to hit";
        EXPECT_TRUE(board.IsCellUsable(cell));
        const bool carrier = k.kind == 2 || k.kind == 4;
        // Under a carrier the cell becomes usable again but cannot be selected, since it now holds
        // a coin; under other kinds the figure can be swapped at once.
        EXPECT_EQ(board.IsCellSelectable(2, 1), !carrier);
        EXPECT_EQ(board.Level().file.coinsToCollect, toCollect + (carrier ? 1 : 0)) << "its coin is one more to collect";
        if (carrier)
            EXPECT_EQ(m3_coins::CoinType(cell->item.get()), M3Coin_Plain) << "a carrier leaves a coin for the figure";
        else
            EXPECT_EQ(CM3Cell::GetItemKind(cell), M3Kind_Standart) << "the figure under it stays";
    }
}

TEST_F(CreatureTest, AWalkerDyingGivesBackItsReservation) {
    BuildBoard(board, kQuietBoard);
    CM3Creature& c = Put(2, 1, 1, M3Creature_Walking);
    c.targetColumn = 2;
    c.targetRow = 2;
    // Past half of the walk, so the hit on (2,2) reaches the creature whose record is still in
    // (2,1).
    c.progress = 0.8;
    At(2, 2).present = true;
    EXPECT_TRUE(m3_creatures::HitCreature(*board.GetCell(2, 2), 0));
    EXPECT_FALSE(At(2, 1).present);
    // The dying walker must clear the cell it was heading for as well; a reservation left behind
    // would keep (2,2) blocked with no creature to release it.
    EXPECT_FALSE(At(2, 2).present);
    EXPECT_TRUE(board.IsCellSelectable(2, 2));
}

TEST_F(CreatureTest, AnExplosionHitsTheCreatureAndSparesTheFigureUnderIt) {
    BuildBoard(board, kQuietBoard);
    Put(2, 1, 3, M3Creature_Asleep);
    CM3Cell* cell = board.GetCell(2, 1);
    // The source (-1,-1) is no cell of the board, and the last argument suppresses the explosion
    // effects.
    CM3Cell::Hit(cell, -1, -1, true);
    EXPECT_EQ(cell->creature.hitPoints, 3);
    ASSERT_NE(cell->item, nullptr);
    EXPECT_FALSE(cell->item->dying);
    // The cell is still marked as exploding; the creature takes the damage in place of the figure.
    EXPECT_TRUE(cell->explosion);
}

// The fly-off leaves by the side the creature faced when it was drawn last, along a
// curve that ends off the screen; then its slot is free.
TEST_F(CreatureTest, AFlyOffLeavesByTheSideTheCreatureFaced) {
    struct Case {
        const char* facing;
        double heading;
        double x, y;
    } cases[] = {
        {"up", 0, 683, -100}, {"left", 90, -100, 380}, {"down", 180, 683, 850}, {"right", 270, 1446, 380},
        {"nearly up, turning right", 350, 683, -100}, {"up left", 44, 683, -100}, {"left, turning down", 134, -100, 380},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.facing);
        BuildBoard(board, kQuietBoard);
        CM3Creature& c = Put(2, 1, 1, M3Creature_Asleep);
        c.heading = k.heading;
        // Drawing stores the place and angle in the creature's record, and the fly-off starts from
        // these, so a frame has to be drawn before the hit.
        board.RenderCell(board.GetCell(2, 1), 29);  // where it shows: the drawn place and angle
        // Copied now because the hit below empties the record that c refers to.
        const double drawnX = c.drawnX, drawnY = c.drawnY;
        EXPECT_NEAR(c.drawnAngle, -k.heading * 3.1415926 / 180, 1e-9);
        ASSERT_TRUE(m3_creatures::HitCreature(*board.GetCell(2, 1), 1));
        const CM3CreatureFlyOff& slot = board.CreatureRoom().flyOffs[0];
        ASSERT_NE(slot.animation, nullptr);
        // The hit just hands over the animation; the mover and its curve are made by the first
        // UpdateCreatureFlyEffects.
        EXPECT_EQ(slot.mover, nullptr);
        m3_creatures::UpdateCreatureFlyEffects(board, 1.0 / 60);
        ASSERT_NE(slot.mover, nullptr);
        ASSERT_FALSE(slot.mover->spline.controlPoints.empty());
        EXPECT_EQ(slot.mover->startX, drawnX);
        EXPECT_EQ(slot.mover->startY, drawnY);
        EXPECT_FLOAT_EQ(slot.mover->spline.controlPoints.back().x, float(k.x));
        EXPECT_FLOAT_EQ(slot.mover->spline.controlPoints.back().y, float(k.y));
        // The limit of twenty simulated seconds makes a curve that does not end fail the check
        // below and not hang the test.
        for (int i = 0; i < 60 * 20 && board.CreatureRoom().anyFlyOffActive; ++i)
            m3_creatures::UpdateCreatureFlyEffects(board, 1.0 / 60);
        EXPECT_FALSE(board.CreatureRoom().anyFlyOffActive);
        EXPECT_EQ(FlyOffs(), 0) << "the slot is free once the curve has ended";
    }
}

TEST_F(CreatureTest, WithEveryFlyOffSlotBusyANewOneIsDroppedAndTheLevelClearEmptiesThem) {
    BuildBoard(board, kQuietBoard);
    // The loop runs once more than there are slots, and no effect is updated in between, so the
    // last creature finds them all busy. It must still die and leave its cell, just without a
    // fly-off.
    for (int i = 0; i <= CM3CreatureRoom::kFlyOffSlots; ++i) {
        Put(2, 1, 1, M3Creature_Asleep);
        ASSERT_TRUE(m3_creatures::HitCreature(*board.GetCell(2, 1), 0));
        EXPECT_FALSE(At(2, 1).present);
    }
    EXPECT_EQ(FlyOffs(), CM3CreatureRoom::kFlyOffSlots);
    board.ClearLevel();
    EXPECT_EQ(FlyOffs(), 0);
    EXPECT_FALSE(board.CreatureRoom().anyFlyOffActive);
}

// The curve is a table with steps of 0.05 over u, which is t divided by the turn time, and stays
// at 1 beyond its end. Between two steps the rise is multiplied by the plain distance from the
// lower step, not by its share of the step. For u = 0.025 that gives 0.014 * 0.025 = 0.00035,
// where ordinary interpolation would give 0.007.
TEST_F(CreatureTest, TheTurnCurveOvershootsAndBlendsByTheRawDistance) {
    struct Case {
        double t, turnTime, value;
    } cases[] = {
        {0.0, 0.5, 0.0},
        {0.6, 0.5, 1.0},
        {2.0, 0.8, 1.0},
        {0.0125, 0.5, 0.014 * 0.025},            // u = 0.025, between the first two steps
        {0.245, 0.5, 0.422 + 0.078 * 0.04},      // u = 0.49: the step of 0.45 plus 0.04 of the rise
        {0.25, 0.5, 0.5},                        // u = 0.5: the value at the step
        {0.7, 0.8, 1.113 + (1.109 - 1.113) * 0.025},  // u = 0.875: past its top
        {0.8, 0.8, 1.029 + (1.0 - 1.029) * 0.05},     // u = 1: the sum of twenty steps is just above 1
    };
    // The tolerance is tight enough to tell the two ways of blending apart. At u = 1 the expected
    // value is 1.02755, so the curve reaches 1 just after its end.
    for (const Case& k : cases)
        EXPECT_NEAR(m3_creatures::CreatureTurnCurve(k.t, k.turnTime), k.value, 1e-9) << k.t << " / " << k.turnTime;
    // The whole curve rises to its top above 1 and settles at 1.
    double top = 0;
    // With a turn time of 1, t equals u, and samples 0.01 apart come close to the peak of about
    // 1.113 near 0.85.
    for (int i = 0; i <= 100; ++i) top = std::max(top, m3_creatures::CreatureTurnCurve(i / 100.0, 1.0));
    EXPECT_GT(top, 1.1);
}

// Fixture for boards that are read from a level file by InitLevel and not built from a pattern. It
// registers the level number and the pictures of the three figures the level names; the test
// itself writes the level and makes the board.
class CreatureLevelTest : public ::testing::Test {
protected:
    CreatureLevelTest() {
        env.SetLevelList({1});
        for (const char* f : {"fig_red", "fig_green", "fig_blue"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 64, 64);
    }
    BoardEnv env;
};

// A bad value costs the creature and nothing else: the level loads with its nine cells and one box
// reports the place and the value. Zero is accepted quietly and means no creature.
TEST_F(CreatureLevelTest, ZhukOneToFiveMakesACreatureAnyOtherValueAnErrorBox) {
    struct Case {
        const char* value;
        int kind;  // 0: no creature
        bool box;
    } cases[] = {{"1", 1, false}, {"2", 2, false}, {"3", 3, false}, {"4", 4, false}, {"5", 5, false},
                 {"0", 0, false}, {"6", 0, true},  {"-1", 0, true}, {"99", 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        // The list of boxes is shared by the whole process, so those of the previous case must go
        // before this one is counted.
        platform::testing::MessageBoxes().clear();
        std::string xml = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/><Item fname=\"fig_blue\"/>";
        for (int r = 0; r < 3; ++r) {
            xml += "<Line num=\"" + std::to_string(r) + "\">";
            for (int c = 0; c < 3; ++c)
                xml += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\"" +
                       (c == 2 && r == 1 ? std::string(" Zhuk=\"") + k.value + "\"" : "") + "/>";
            xml += "</Line>";
        }
        env.kiln.AddFile("level\\001.xml", xml + "</Level>");
        // A new board for each case, so no creature or loaded level carries over from the one
        // before.
        CM3& board = env.NewBoard();
        board.Init(nullptr);
        board.InitLevel(1);
        ASSERT_TRUE(board.Level().loaded) << "the rest of the level loads";
        EXPECT_EQ(std::distance(board.Cells().begin(), board.Cells().end()), 9);
        const CM3Creature& c = board.GetCell(2, 1)->creature;
        EXPECT_EQ(c.present, k.kind != 0);
        EXPECT_EQ(c.kind, k.kind);
        const std::vector<std::string> boxes = env.Boxes();
        if (k.box) {
            // An ASSERT, because the checks below index the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("Cell 2 of Line 1"), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find(std::string("Zhuk ") + k.value), std::string::npos) << boxes[0];
        } else {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
        // Testing present also rules out stray reservations on the other cells.
        for (const CM3Cell* cell : board.Cells())
            if (cell != board.GetCell(2, 1)) EXPECT_FALSE(cell->creature.present);
    }
}

}  // namespace
