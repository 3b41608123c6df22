// The level flow of the board: the level clock, the level-end decision, the outcome
// dialogs and their answers, the coin transfer and the profile's results, the skip
// offer, the board's menu, options and help, and the dialog text templates.
#include <gtest/gtest.h>

#include <cmath>

#include "game/help.h"
#include "game/hint.h"
#include "game/options.h"
#include "game/screen_reports.h"
#include "tests/match3/m3_flow_fixture.h"

using m3test::FlowFixture;

namespace {

// One swap of the rows below meets the only goal: (2, 0) and (2, 1) make "aaa" over
// the tile.
const std::vector<std::string> kOneMoveWins = {"aaB", "cca"};
// The same move leaves a second tile at (4, 0), beyond a column of holes.
const std::vector<std::string> kOneMoveLeavesATile = {"aaB#C", "cca#b"};
// No tile and no coin: the goals are met from the start.
const std::vector<std::string> kNoGoals = {"aab", "cca"};

// These helpers drive the board through its own calls and messages rather than through the mouse.
// A failed ASSERT inside one of them returns from that helper only, so the calling test goes on
// with its next line.
class FlowTest : public FlowFixture {
protected:
    void Swap(int c1, int r1, int c2, int r2) {
        // The move is checked first, so a wrong cell pair in a test fails here and not later as a
        // missing outcome.
        ASSERT_TRUE(env.board->CanSwap(c1, r1, c2, r2));
        env.board->DoSwap(c1, r1, c2, r2);
    }
    // A HUD or dialog answer as its picture set sends it, once the set is shown (a
    // set faded out before it was ever shown reports nothing).
    void Answer(CPicturesSet* set, int code) {
        ASSERT_NE(set, nullptr);
        // Alive looks up the address only, so it has to come before FadeValue: a set deleted
        // during these frames is then not read. The dialogs of the fixture fade in over 0.2 s,
        // well within the two seconds.
        ASSERT_TRUE(RunUntil([&] { return !Alive(set) || set->FadeValue() == 1.0; }, 2.0));
        // The wait above also ends when the set is gone. This line keeps a dead pointer from being
        // passed on to the board.
        ASSERT_TRUE(Alive(set));
        env.board->OnMessage(code, set);
    }
    // A null set and an element without text both give an empty string. A comparison with ""
    // therefore holds for a missing element too, while a comparison with real text fails cleanly.
    std::string TextOf(CPicturesSet* set, int id) {
        const char* text = set ? set->GetElementText(id) : nullptr;
        return text ? text : "";
    }
    bool Outcome() { return env.board->Outcome().outcomeShown; }
};

TEST_F(FlowTest, TheLevelClockRunsFromTheFirstMoveAndTimedModeStopsItWhileTilesFly) {
    // Both modes run the same moves on the same rows, so the only difference left is how the clock
    // treats the flight of the tile.
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "normal");
        SetMode(timed ? 1 : 0);
        // The limit of 100 s is far beyond the few seconds played, and the second tile keeps the
        // goal unmet, so the level does not end while the frames are counted.
        CM3& board = Start(kOneMoveLeavesATile, "TimeLimit=\"100\"");
        ASSERT_TRUE(RunUntilInput());
        Run(2.0);
        EXPECT_EQ(board.Outcome().elapsedTime, 0.0) << "no move, no clock";
        Swap(2, 0, 2, 1);
        int flyingFrames = 0, stoppedFrames = 0, frames = 0;
        for (int i = 0; i < 120; ++i) {
            const double before = board.Outcome().elapsedTime;
            Frame();
            ++frames;
            // An exact comparison works here: a stopped clock adds nothing, so the value is the
            // same to the last bit.
            const bool stopped = board.Outcome().elapsedTime == before;
            // The flight is looked up after the frame, so a frame counts as flying when something
            // is still in the air at its end.
            if (!board.Effects().flyingObjects.empty()) {
                ++flyingFrames;
                if (stopped) ++stoppedFrames;
            }
        }
        EXPECT_GT(flyingFrames, 0) << "the removed tile flies to its goal";
        EXPECT_EQ(stoppedFrames, timed ? flyingFrames : 0);
        // The clock should hold just the frames in which it ran. If the tile flew for 30 of the
        // 120 frames, timed mode expects 90 / 60 = 1.5 s and normal mode the full 2.0 s.
        EXPECT_NEAR(board.Outcome().elapsedTime, (frames - (timed ? flyingFrames : 0)) / 60.0, 1e-6);
    }
}

// The outcome waits for a quiet board, but not longer than three seconds after the end.
TEST_F(FlowTest, TheOutcomeComesAtOneQuietSecondOrThreeSecondsAfterTheEnd) {
    // The quiet case reaches the outcome through the quiet second. The busy case shuts that way
    // off, so only the three-second limit can bring it.
    for (const bool busyBoard : {false, true}) {
        SCOPED_TRACE(busyBoard ? "never quiet" : "quiet");
        CM3& board = Start(kNoGoals);
        ASSERT_TRUE(RunUntil([&] { return board.Outcome().ended; }));
        double quiet = -1, sinceEnd = -1;
        // The 600 frames are ten seconds, a bound that turns an outcome that does not come into a
        // failure instead of an endless loop.
        for (int i = 0; i < 600 && !board.Outcome().outcomeShown; ++i) {
            // The quiet time is put back to zero before each frame, so it cannot grow past one
            // frame and the one-second rule is not met.
            if (busyBoard) board.ForTesting().turn.quietTime = 0;
            // Both times are read before the frame, because the frame that shows the outcome may
            // change them. The pair kept is the one the deciding frame started from.
            const double q = board.Turn().quietTime, e = board.Outcome().timeSinceEnd;
            Frame();
            if (board.Outcome().outcomeShown) {
                quiet = q;
                sinceEnd = e;
            }
        }
        ASSERT_TRUE(board.Outcome().outcomeShown);
        EXPECT_TRUE(board.Outcome().won);
        const double at = busyBoard ? sinceEnd : quiet;
        EXPECT_GT(at, busyBoard ? 3.0 : 1.0);
        // The outcome has to come in the first frame that starts beyond the threshold, so the time
        // may exceed it by one frame at most. The 1e-9 absorbs the rounding of the summed frame
        // times.
        EXPECT_LE(at, (busyBoard ? 3.0 : 1.0) + 1.0 / 60 + 1e-9);
    }
}

// With a limit of one move, the same swap both uses up the limit and may meet the goal. The two
// boards differ in whether a tile is left, which shows that the goals are looked at before the
// limit counts as a failure.
TEST_F(FlowTest, InMovesLimitModeTheLastMoveThatMeetsTheGoalsWins) {
    struct Case {
        std::vector<std::string> rows;
        bool won;
    } cases[] = {{kOneMoveWins, true}, {kOneMoveLeavesATile, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won ? "goals met" : "a tile left");
        SetMode(2);
        // Moves added earlier are cleared, so the 0 or 5 expected at the end comes from this try
        // alone.
        g_profileManager->Active()->AddedMoves = 0;
        CM3& board = Start(c.rows, "MovesLimit=\"1\"");
        ASSERT_TRUE(RunUntilInput());
        Swap(2, 0, 2, 1);
        EXPECT_TRUE(RunUntil([&] { return Outcome(); }));
        EXPECT_EQ(board.Outcome().won, c.won);
        // The two dialogs exclude each other: a win opens only the first and a failure only the
        // second.
        EXPECT_EQ(board.Screen().levelComplete != nullptr, c.won);
        EXPECT_EQ(board.Screen().levelFailed != nullptr, !c.won);
        EXPECT_EQ(g_profileManager->GetAddedMoves(), c.won ? 0 : 5) << "a failed try gives 5 more moves";
    }
}

TEST_F(FlowTest, AFailedLevelGivesTheNextTryMoreMovesOrMoreTime) {
    struct Case {
        // The amounts expected in the profile after the failure, and the id of the element in the
        // failed dialog that tells the player about them: 10 for moves, 11 for time.
        int mode;
        int movesAdded, timeAdded, noteShown;
    } cases[] = {{2, 5, 0, 10}, {1, 0, 40, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == 2 ? "moves limit" : "timed");
        SetMode(c.mode);
        // Both limits stand in the file and the mode chooses between them. In moves mode the
        // single swap uses up the limit; in timed mode the swap starts the clock, which then runs
        // out after two seconds.
        CM3& board = Start(kOneMoveLeavesATile, "MovesLimit=\"1\" TimeLimit=\"2\"");
        ASSERT_TRUE(RunUntilInput());
        Swap(2, 0, 2, 1);
        ASSERT_TRUE(RunUntil([&] { return Outcome(); }));
        ASSERT_NE(board.Screen().levelFailed, nullptr);
        EXPECT_EQ(g_profileManager->GetAddedMoves(), c.movesAdded);
        EXPECT_EQ(g_profileManager->GetAddedTime(), c.timeAdded);
        EXPECT_EQ(board.Screen().levelFailed->GetElementAlpha(c.noteShown), 1.0);
        EXPECT_EQ(TextOf(board.Screen().hud.get(), 14), "") << "the limit text is empty while the dialog is open";
        // Replay: the figures fly off and the level starts again, once.
        Answer(board.Screen().levelFailed.get(), 1);
        // The restart comes only after the figures have left, so it is waited for. The checks
        // below tell it from leaving the board: no report goes to the parent and the move count is
        // back at zero.
        ASSERT_TRUE(RunUntil([&] { return board.Screen().restarted; }, 3.0));
        EXPECT_FALSE(board.Screen().leaving);
        EXPECT_FALSE(board.Outcome().outcomeShown);
        EXPECT_EQ(board.Turn().movesMade, 0);
        EXPECT_TRUE(parent.codes.empty());
        // The profile outlives the board. Without this the five moves from the first case would
        // still be there in the second, which expects none.
        g_profileManager->Active()->AddedMoves = g_profileManager->Active()->AddedTime = 0;
    }
}

// With 12 s on the clock the warning is due about two seconds after the first move, which leaves
// room to look at both sides of the threshold.
TEST_F(FlowTest, TheTenSecondWarningComesOncePerLevelStart) {
    SetMode(1);
    CM3& board = Start(kOneMoveLeavesATile, "TimeLimit=\"12\"");
    ASSERT_TRUE(RunUntilInput());
    Swap(2, 0, 2, 1);
    // At most 1.5 s can have passed on the clock. Timed mode stops it while the tile flies, so
    // what is left can only be more than 10.5 s.
    Run(1.5);
    EXPECT_FALSE(board.Outcome().timeWarningGiven) << "10.5 s left";
    ASSERT_TRUE(RunUntil([&] { return board.Outcome().timeWarningGiven; }, 5.0));
    EXPECT_LT(board.Level().file.timeLimit - board.Outcome().elapsedTime, 10.0);
    // Together with the line above this puts the warning within 0.1 s, or six frames, after the
    // threshold of ten seconds is crossed.
    EXPECT_GT(board.Level().file.timeLimit - board.Outcome().elapsedTime, 9.9);
    // The restart from the menu plays it again.
    Answer(board.Screen().hud.get(), 1);
    Answer(board.Screen().menu.get(), 2);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().restarted; }, 3.0));
    EXPECT_FALSE(board.Outcome().timeWarningGiven);
}

// The pairs of cases sit on both sides of each threshold: of ten moves, six left bring five more
// and seven left bring none; of 30 s, 18 left bring 40 more and 20 left bring none.
TEST_F(FlowTest, RestartFromTheMenuWithLittleLeftAddsMovesOrTimeAndRestartsOnce) {
    struct Case {
        int mode;
        int movesMade;
        double elapsed;
        int movesAdded, timeAdded;
    } cases[] = {
        {2, 4, 0, 5, 0},    // 6 moves left
        {2, 3, 0, 0, 0},    // 7 moves left
        {1, 1, 12.0, 0, 40},  // 18 s left
        {1, 1, 10.0, 0, 0},   // 20 s left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.movesMade) + " " + std::to_string(c.elapsed));
        SetMode(c.mode);
        g_profileManager->Active()->AddedMoves = g_profileManager->Active()->AddedTime = 0;
        CM3& board = Start(kOneMoveLeavesATile, "MovesLimit=\"10\" TimeLimit=\"30\"");
        ASSERT_TRUE(RunUntilInput());
        // The used moves and time are written straight into the state, so a case need not play
        // four moves or wait twelve seconds.
        board.ForTesting().turn.movesMade = c.movesMade;
        board.ForTesting().outcome.elapsedTime = c.elapsed;
        Answer(board.Screen().hud.get(), 1);
        ASSERT_NE(board.Screen().menu, nullptr);
        EXPECT_FALSE(board.TakesInput()) << "the menu holds the board";
        Answer(board.Screen().menu.get(), 2);
        // The extra moves or time are in the profile as soon as the menu is answered, before the
        // restart, which is then able to use them.
        EXPECT_EQ(g_profileManager->GetAddedMoves(), c.movesAdded);
        EXPECT_EQ(g_profileManager->GetAddedTime(), c.timeAdded);
        ASSERT_TRUE(RunUntil([&] { return board.Screen().restarted; }, 3.0));
        // The mark is put on a cell of the restarted level. A second restart during the next three
        // seconds would replace that cell and lose the mark.
        board.GetCell(0, 0)->random = 999;  // a restart makes the cells anew
        EXPECT_EQ(board.Turn().movesMade, 0);
        ASSERT_TRUE(RunUntilInput());
        Run(3.0);
        EXPECT_EQ(board.GetCell(0, 0)->random, 999) << "the level restarted once, not every second";
        EXPECT_EQ(board.Screen().menu, nullptr);
        EXPECT_TRUE(parent.codes.empty());
    }
}

// The whole road of a won level with three coins: they count up, "collect" counts
// them down into the coin display, the profile gets the coins, the advance and the
// best result once (and saves them), the figures fly off and the HUD fades; only then
// the board reports.
TEST_F(FlowTest, AWonLevelCollectsItsCoinsAdvancesOnceAndReportsAfterTheHudFaded) {
    SetLevelComplete("Coins: %d", "%d to go", "", "", 0.5);
    g_profileManager->Active()->CoinsCount = 10;
    CM3& board = Start(kOneMoveWins);
    // The rows have no coins, so the number is set by hand after the start. With the 10 already in
    // the profile, the total has to end at 13.
    board.ForTesting().level.file.coinsToCollect = 3;
    ASSERT_TRUE(RunUntilInput());
    Frame();
    EXPECT_EQ(TextOf(board.Screen().hud.get(), 15), "3") << "the level's own coins, not a fixed number";
    Swap(2, 0, 2, 1);
    ASSERT_TRUE(
        RunUntil([&] { return board.Screen().levelComplete && board.Screen().levelComplete->FadeValue() == 1.0; }));
    // The pointer is kept over the whole transfer. The dialog has to stay open for that time, and
    // the forced fade-in further down holds it open even longer.
    CPicturesSet* dialog = board.Screen().levelComplete.get();
    EXPECT_EQ(TextOf(dialog, 34), "Coins: 10");
    // A colon at index 1 means a single digit for the minutes, as expected for a level played in a
    // few seconds.
    EXPECT_EQ(TextOf(dialog, 13).find(':'), 1u) << TextOf(dialog, 13);
    Run(0.5);
    EXPECT_EQ(TextOf(dialog, 12), "- 3") << "the coins of the level count up, and no further";

    Answer(dialog, 1);
    Answer(dialog, 1);  // a second click changes nothing
    EXPECT_TRUE(board.Results().transferStarted);
    std::vector<std::string> coinTexts;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The condition runs before each frame and once more when the transfer has finished,
            // so the last text is recorded too. Equal neighbours are dropped, which leaves one
            // entry for each change.
            const std::string t = TextOf(dialog, 34);
            if (coinTexts.empty() || coinTexts.back() != t) coinTexts.push_back(t);
            return board.Screen().transfer.finished;
        },
        10.0));
    // The list shows that the coins arrive one at a time: no value is skipped and none comes
    // twice.
    EXPECT_EQ(coinTexts, (std::vector<std::string>{"Coins: 10", "Coins: 11", "Coins: 12", "Coins: 13"}));
    EXPECT_EQ(TextOf(dialog, 12), "- 0");
    EXPECT_EQ(g_profileManager->GetCoinsCount(), 13);
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    int time = -1, moves = -1;
    EXPECT_TRUE(g_profileManager->GetLevelBest(1, &time, &moves));
    EXPECT_EQ(moves, 1);
    // The best time is kept in whole seconds with the fraction cut off, so the clock is cut in the
    // same way before comparing.
    EXPECT_EQ(time, int(board.Outcome().elapsedTime));
    // The file is read back while the dialog is still open. The result is thus on disk before the
    // board reports, and does not depend on a later save.
    const std::string saved = ReadProfiles();
    EXPECT_NE(saved.find("level=\"2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("CoinsCount=\"13\""), std::string::npos) << saved;
    EXPECT_TRUE(board.Screen().leaving);
    EXPECT_FALSE(board.Screen().restartAfterLeaving);

    // Held fully shown, the dialog never finishes the transfer twice.
    dialog->FadeIn(0);
    // For this second the dialog is fully shown with its transfer finished, a state in which a
    // missing guard would advance the level and pay the coins again in each frame.
    Run(1.0);
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    EXPECT_EQ(g_profileManager->GetCoinsCount(), 13);
    EXPECT_TRUE(parent.codes.empty()) << "no report before the HUD has faded out";
    dialog->FadeOut(0.1);
    ASSERT_TRUE(RunUntil([&] { return !parent.codes.empty(); }, 3.0));
    // Comparing the whole list also shows that the report came just once and that no other code
    // came before it.
    EXPECT_EQ(parent.codes, std::vector<int>{screen_report::kMatch3Over});
    EXPECT_TRUE(board.Results().transferStarted);
    EXPECT_EQ(board.Results().cityChange, 0);
    EXPECT_FALSE(board.Results().gameCompleted);
}

// A won level that had boxes counts as a box level completed once every box has gone;
// one won with a box left, or one without boxes, does not.
TEST_F(FlowTest, AWonLevelWhoseBoxesAreAllGoneCountsAsABoxLevelCompleted) {
    // In the first case the swap makes "aaa" in columns 0 to 2 of row 0, right beside the box in
    // column 3. In the second, the hole in column 3 keeps the match away from the box in column 4.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int counted;
    } cases[] = {
        {"the winning match breaks the box beside it", {"aaBx", "ccac"}, 1},
        {"a box is left beyond a column of holes", {"aaB#x", "cca#c"}, 0},
        {"no box", kOneMoveWins, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The counter belongs to the profile and carries over from case to case, so each case
        // compares with the value it started from.
        const int before = g_profileManager->Active()->BarrelLevelCompleted;
        CM3& board = Start(k.rows);
        ASSERT_TRUE(RunUntilInput());
        Swap(2, 0, 2, 1);
        // The count is checked as soon as the dialog exists and before it is answered, so it
        // belongs to the win itself and not to the collecting of coins.
        ASSERT_TRUE(RunUntil([&] { return board.Screen().levelComplete != nullptr; }));
        EXPECT_TRUE(board.Outcome().won);
        EXPECT_EQ(g_profileManager->Active()->BarrelLevelCompleted, before + k.counted);
    }
}

TEST_F(FlowTest, ALevelWithoutCoinsFinishesAfterThePause) {
    SetLevelComplete("Coins: %d", "%d to go", "", "", 0.5);
    CM3& board = Start(kOneMoveWins);
    ASSERT_TRUE(RunUntilInput());
    Swap(2, 0, 2, 1);
    ASSERT_TRUE(
        RunUntil([&] { return board.Screen().levelComplete && board.Screen().levelComplete->FadeValue() == 1.0; }));
    // The dialog is fully shown by now, so Answer runs no frames of its own and the pause of 0.5 s
    // starts here. The checks follow 0.3 s and 0.6 s later, one on each side of its end.
    Answer(board.Screen().levelComplete.get(), 1);
    Run(0.3);
    EXPECT_EQ(g_profileManager->GetLevel(), 1) << "still in the pause";
    Run(0.3);
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    EXPECT_TRUE(board.Screen().transfer.finished);
}

TEST_F(FlowTest, ReplayOfAWonLevelAsksAndRestartsWithoutAdvancing) {
    CM3& board = Start(kOneMoveWins);
    ASSERT_TRUE(RunUntilInput());
    Swap(2, 0, 2, 1);
    ASSERT_TRUE(
        RunUntil([&] { return board.Screen().levelComplete && board.Screen().levelComplete->FadeValue() == 1.0; }));
    // Answer 2 does not restart at once but opens a question, and answer 1 of that question starts
    // the replay.
    Answer(board.Screen().levelComplete.get(), 2);
    ASSERT_NE(board.Screen().confirmReplay, nullptr);
    Answer(board.Screen().confirmReplay.get(), 1);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().restarted; }, 3.0));
    EXPECT_EQ(board.Screen().levelComplete, nullptr);
    // The question dialog may still be fading when the level restarts. Its fade takes 0.2 s, so
    // half a second is enough for it to go.
    Run(0.5);
    EXPECT_EQ(board.Screen().confirmReplay, nullptr);
    EXPECT_EQ(g_profileManager->GetLevel(), 1);
    EXPECT_TRUE(parent.codes.empty());
    EXPECT_FALSE(board.Results().transferStarted);
}

TEST_F(FlowTest, TheSkipOfferAfterTenMinutesSkipsOnlyWhenAnsweredSo) {
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip" : "keep playing");
        // The time in the level is kept in the profile, so what the former case left has to be
        // cleared or the offer could come too early.
        g_profileManager->ResetTimeInLevel();
        CM3& board = Start(kOneMoveLeavesATile, "MovesLimit=\"20\" TimeLimit=\"200\"");
        ASSERT_TRUE(RunUntilInput());
        Swap(2, 0, 2, 1);
        Run(1.0);
        // The ten minutes are set just past 600 s instead of being played, so the next frame has
        // to open the offer.
        g_profileManager->Active()->TimeInLevel = 600.5;
        Frame();
        ASSERT_NE(board.Screen().skipOffer, nullptr);
        Answer(board.Screen().skipOffer.get(), skip ? 1 : 2);
        // Time still passes in the level while the offer fades out.
        g_profileManager->Active()->TimeInLevel += 0.5;
        ASSERT_TRUE(RunUntil([&] { return board.Screen().skipOffer == nullptr; }, 2.0));
        EXPECT_EQ(board.Outcome().skipped, skip);
        // The result is not asserted, because only the skipped level comes to an outcome. When the
        // player goes on, these four seconds show that neither an outcome nor a new offer appears.
        RunUntil([&] { return Outcome(); }, 4.0);
        EXPECT_EQ(board.Outcome().won, skip) << "a skipped level counts as won with a tile left";
        EXPECT_EQ(board.Screen().levelFailed, nullptr);
        if (skip) {
            EXPECT_NE(board.Screen().levelComplete, nullptr);
            // A skipped level takes its full limits as its result, here 20 moves and 200 s,
            // although only one move was made.
            EXPECT_EQ(board.Turn().movesMade, 20);
            EXPECT_EQ(board.Outcome().elapsedTime, 200.0);
        } else {
            EXPECT_LT(g_profileManager->GetTimeInLevel(), 10.0) << "the offer comes again after another 600 s";
            EXPECT_EQ(board.Screen().skipOffer, nullptr);
        }
    }
}

TEST_F(FlowTest, AChangeOfModeInTheOptionsRestartsTheLevelWithTheNewModes) {
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        SetMode(0);
        CM3& board = Start(kOneMoveLeavesATile, "TimeLimit=\"90\"");
        ASSERT_TRUE(RunUntilInput());
        board.GetCell(0, 0)->random = 999;  // a restart makes the cells anew
        Answer(board.Screen().hud.get(), 1);
        Answer(board.Screen().menu.get(), 3);
        ASSERT_NE(board.Screen().options, nullptr);
        // The mode is changed while the options are open, as the options screen would do it. The
        // board has to notice the difference when the closing report arrives.
        if (change) g_profileManager->SetTimedMode(true);
        board.OnMessage(screen_report::kOptionsClosed, nullptr);
        EXPECT_EQ(board.Screen().options, nullptr);
        // Without a change the menu is still open under the options and has to be closed by answer
        // 1. With a change the restart takes it away.
        if (!change) Answer(board.Screen().menu.get(), 1);
        Run(2.0);
        EXPECT_EQ(board.Screen().menu, nullptr);
        EXPECT_EQ(board.Level().timedMode, change);
        // The mark of 999 is lost only when the level was built anew, so this tells a restart from
        // a board that simply went on.
        EXPECT_EQ(board.GetCell(0, 0)->random != 999, change);
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(12), change ? 1.0 : 0.0) << "the HUD shows the time limit";
        EXPECT_TRUE(parent.codes.empty());
    }
}

// Ordinal 3 stands for level file 14 in the fixture's list and opens page 6, unless the profile is
// completed, which gives page 1. A pending page goes before the page of the level, as in the last
// case with page 4.
TEST_F(FlowTest, HelpOpensThePageOfTheLevel) {
    env.kiln.AddFile("level\\014.xml", m3test::LevelFile(kOneMoveLeavesATile));
    struct Case {
        int ordinal;
        bool completed;
        int pending;
        int page;
    } cases[] = {{3, false, 0, 6}, {3, true, 0, 1}, {1, false, 0, 1}, {1, false, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ordinal) + (c.completed ? " completed" : "") + " " + std::to_string(c.pending));
        env.kiln.AddFile("level\\001.xml", m3test::LevelFile(kOneMoveLeavesATile));
        g_profileManager->Active()->Completed = c.completed;
        CM3& board = StartOrdinal(c.ordinal);
        ASSERT_TRUE(RunUntilInput());
        board.ForTesting().screen.pendingHelpPage = c.pending;
        Answer(board.Screen().hud.get(), 4);
        ASSERT_NE(board.Screen().help, nullptr);
        EXPECT_EQ(board.Screen().help->Page(), c.page);
        // Opening the help uses up the pending page, so the next time the page depends on the
        // level again.
        EXPECT_EQ(board.Screen().pendingHelpPage, 0);
        EXPECT_FALSE(board.TakesInput());
        board.OnMessage(screen_report::kHelpClosed, nullptr);
        EXPECT_EQ(board.Screen().help, nullptr);
    }
}

// The level start ends with its first second, with hints on or off; a skip offer open
// by then keeps it.
TEST_F(FlowTest, TheLevelStartEndsWithItsFirstSecondUnlessTheSkipOfferIsOpen) {
    for (const bool hintsOn : {true, false})
        for (const bool skipOffer : {false, true}) {
            SCOPED_TRACE(std::string(hintsOn ? "hints on" : "hints off") + (skipOffer ? ", skip offer" : ""));
            g_profileManager->SetHintsEnabled(hintsOn);
            CM3& board = Start(kOneMoveLeavesATile);
            // The checks are made at 0.95 s and about 1.05 s, close on both sides of the first
            // second.
            Run(0.95);
            EXPECT_NE(board.Screen().levelStartState, 0);
            // An empty picture set is enough here, as the board only has to find an offer open
            // when the second is over.
            if (skipOffer) board.ForTesting().screen.skipOffer = std::make_unique<CPicturesSet>(&board, 0);
            Run(0.1);
            EXPECT_EQ(board.Screen().levelStartState != 0, skipOffer);
        }
}

TEST_F(FlowTest, HudAnswersAreIgnoredDuringTheLevelStart) {
    CM3& board = Start(kOneMoveLeavesATile);
    Frame();
    ASSERT_NE(board.Screen().levelStartState, 0);
    // The HUD is fully shown after about 0.2 s, so both answers arrive well within the first
    // second, while the level start is still going on.
    Answer(board.Screen().hud.get(), 1);
    Answer(board.Screen().hud.get(), 4);
    EXPECT_EQ(board.Screen().menu, nullptr);
    EXPECT_EQ(board.Screen().help, nullptr);
}

TEST_F(FlowTest, LeavingFromTheMenuReportsOnceTheHudHasFaded) {
    CM3& board = Start(kOneMoveLeavesATile);
    ASSERT_TRUE(RunUntilInput());
    Answer(board.Screen().hud.get(), 1);
    Answer(board.Screen().menu.get(), 4);
    EXPECT_TRUE(board.Screen().leaving);
    // Answer 4 of the menu leaves the level. The board is closed to input at once, long before the
    // report goes out.
    EXPECT_FALSE(board.TakesInput()) << "nothing is swapped while the figures fly off";
    ASSERT_TRUE(RunUntil([&] { return !parent.codes.empty(); }, 3.0));
    EXPECT_EQ(parent.codes, std::vector<int>{screen_report::kMatch3Over});
    EXPECT_FALSE(board.Results().transferStarted);
    EXPECT_EQ(g_profileManager->GetLevel(), 1);
}

TEST_F(FlowTest, ALevelThatCannotBePlayedIsNeverWon) {
    // The level has a figure but no lines, so there is no cell to play. A level without tiles
    // would otherwise have its goals met from the start.
    env.kiln.AddFile("level\\001.xml", "<Level num=\"1\"><Item fname=\"fig_a\"/></Level>");
    CM3& board = StartOrdinal(1);
    Run(5.0);
    // Five seconds are longer than the wait for an outcome, and in that time the board must have
    // reported once and opened no dialog.
    EXPECT_EQ(parent.codes, std::vector<int>{screen_report::kMatch3Over});
    EXPECT_FALSE(board.Outcome().won);
    EXPECT_FALSE(board.Results().transferStarted);
    EXPECT_EQ(board.Screen().levelComplete, nullptr);
    EXPECT_EQ(g_profileManager->GetLevel(), 1);
}

TEST_F(FlowTest, TheLimitDisplayCountsDown) {
    struct Case {
        int mode;
        // With limits of 10 moves and 150 s, three moves leave 7 and a bar of 0.7, while 14 moves
        // stop at zero instead of going negative. At 61.9 s there are 88.1 s left, shown as 1:28.
        // Normal mode has no text and a full bar.
        int movesMade;
        double elapsed;
        const char* text;
        double crop;
    } cases[] = {{2, 3, 0, "7", 0.7}, {2, 14, 0, "0", 0.0}, {1, 0, 61.9, "1:28", 1 - 61.9 / 150}, {0, 0, 0, "", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetMode(c.mode);
        CM3& board = Start(kOneMoveLeavesATile, "MovesLimit=\"10\" TimeLimit=\"150\"");
        ASSERT_TRUE(RunUntilInput());
        board.ForTesting().turn.movesMade = c.movesMade;
        board.ForTesting().outcome.elapsedTime = c.elapsed;
        board.ForTesting().turn.quietTime = 0;  // the outcome is not decided in this frame
        // An update of zero length refreshes the display without moving the clock, so the values
        // set above are shown exactly.
        board.Update(0);
        EXPECT_EQ(TextOf(board.Screen().hud.get(), 14), c.text);
        const CPictureElement* bar = board.Screen().hud->FindElement(11);
        ASSERT_NE(bar, nullptr);
        EXPECT_NEAR(bar->cropX1, c.crop, 1e-6);
    }
}

TEST(FormatNumbers, OnlyNumbersAreConvertedAndEverythingElseIsCopied) {
    // A conversion with no number left for it stays as written, so "%d %d %d" with one value gives
    // "1 %d %d". The same holds for other conversions, for a width as large as 999999 and for a
    // lone percent sign at the end.
    struct Case {
        const char* pattern;
        std::vector<int> values;
        const char* text;
    } cases[] = {
        {"%d:%02d", {3, 7}, "3:07"},
        {"Coins: %d", {12}, "Coins: 12"},
        {"%d%%", {50}, "50%"},
        {"%-3d|%+d|% d", {1, 2, 3}, "1  |+2| 3"},
        {"%s and %n", {1, 2}, "%s and %n"},
        {"%d %d %d", {1}, "1 %d %d"},
        {"%d", {}, "%d"},
        {"%x %p %.3f %ld", {1, 2, 3, 4}, "%x %p %.3f %ld"},
        {"%999999d", {5}, "%999999d"},
        {"100%", {1}, "100%"},
        {"", {1}, ""},
    };
    for (const Case& c : cases) {
        std::string got;
        // The numbers are passed as a braced list, whose length is fixed in the source, so each
        // count of values needs a call of its own. The default takes the cases with four.
        switch (c.values.size()) {
        case 0: got = FormatNumbers(c.pattern, {}); break;
        case 1: got = FormatNumbers(c.pattern, {c.values[0]}); break;
        case 2: got = FormatNumbers(c.pattern, {c.values[0], c.values[1]}); break;
        case 3: got = FormatNumbers(c.pattern, {c.values[0], c.values[1], c.values[2]}); break;
        default: got = FormatNumbers(c.pattern, {c.values[0], c.values[1], c.values[2], c.values[3]}); break;
        }
        EXPECT_EQ(got, c.text) << c.pattern;
    }
}

// The level-complete texts from hostile templates come out as plain text.
TEST_F(FlowTest, HostileDialogTemplatesAreShownAsText) {
    SetLevelComplete("%s%s%s%n", "%d %d %d", "%s", "%n", 0.0);
    // Moves mode makes element 13 use the template of element 132, which is "%n" here. The "%s" of
    // element 131 belongs to the timed text and does not show.
    SetMode(2);
    CM3& board = Start(kOneMoveWins, "MovesLimit=\"5\"");
    ASSERT_TRUE(RunUntilInput());
    Swap(2, 0, 2, 1);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().levelComplete != nullptr; }));
    EXPECT_EQ(TextOf(board.Screen().levelComplete.get(), 34), "%s%s%s%n");
    // The board gives this template a single number, so the first %d becomes 0 and the other two
    // stay as text.
    EXPECT_EQ(TextOf(board.Screen().levelComplete.get(), 35), "0 %d %d");
    EXPECT_EQ(TextOf(board.Screen().levelComplete.get(), 13), "%n");
}

// A tutorial bubble holds the board while it is open; its closing report (any of its
// three modes) deletes it and lets the board go on, with hints on or off.
TEST_F(FlowTest, AClosedTutorialHintReleasesTheBoard) {
    for (const bool hintsOn : {true, false}) {
        for (const int code : {screen_report::kHintClosed, screen_report::kHintMode1Closed, screen_report::kHintMode2Closed}) {
            SCOPED_TRACE(std::to_string(code) + (hintsOn ? ", hints on" : ", hints off"));
            g_profileManager->SetHintsEnabled(hintsOn);
            CM3& board = Start(kOneMoveLeavesATile);
            ASSERT_TRUE(RunUntilInput());
            board.ForTesting().screen.tutorialHint = std::make_unique<CHint>();
            board.Screen().tutorialHint->Create(&board, "Hints\\none.xml", 0);
            board.ForTesting().screen.hintPause = true;
            // The flags are set by hand as an open hint would leave them, because this hint was
            // not opened by the board itself. The closing report has to clear them along with the
            // hint.
            board.ForTesting().screen.pauseFlags[0] = board.ForTesting().screen.pauseFlags[4] = true;
            // The clock waits for the first move. With one move counted, only the open hint can be
            // what holds it at zero.
            board.ForTesting().turn.movesMade = 1;
            Run(0.5);
            EXPECT_EQ(board.Outcome().elapsedTime, 0.0) << "the held board keeps no time";
            board.OnMessage(code, nullptr);
            EXPECT_EQ(board.Screen().tutorialHint, nullptr);
            EXPECT_FALSE(board.Screen().hintPause || board.Screen().pauseFlags[0] || board.Screen().pauseFlags[4]);
            Run(0.5);
            // The half second after the closing has to reach the clock almost in full; the margin
            // of 0.1 s leaves room for a few frames.
            EXPECT_GT(board.Outcome().elapsedTime, 0.4);
        }
    }
}

// A coin on the board keeps a level without tiles going until it has gone.
TEST_F(FlowTest, ACoinLeftOnTheBoardKeepsTheLevelFromEnding) {
    CM3& board = Start(kNoGoals);
    // The coin is placed before the first frame, since without it this board would meet its goals
    // at once.
    m3test::PutCoin(board, 2, 0, M3Coin_Plain);
    Run(2.0);
    EXPECT_EQ(board.Outcome().coinsOrTrunksRemain, 1);
    EXPECT_FALSE(board.Outcome().ended);
    EXPECT_FALSE(Outcome());
    // Emptying the cell by hand takes the coin away without a move or a flight, so the count is
    // the only thing that changes.
    board.GetCell(2, 0)->item.reset();
    ASSERT_TRUE(RunUntil([&] { return Outcome(); }, 3.0));
    EXPECT_EQ(board.Outcome().coinsOrTrunksRemain, 0);
    EXPECT_TRUE(board.Outcome().won);
}

// The goal indicator counts the tiles still on the board or in flight, and fades out
// with the coin indicator once nothing of its kind is left.
TEST_F(FlowTest, GoalIndicatorsCountWhatIsLeftAndFadeWhenMet) {
    env.kiln.AddPicture("graph\\m3\\border\\tile_yellow.png", 64, 64);
    CM3& board = Start(kOneMoveLeavesATile);
    ASSERT_TRUE(RunUntilInput());
    EXPECT_EQ(TextOf(board.Screen().hud.get(), 203), "2");
    EXPECT_GT(board.Screen().hud->GetElementAlpha(203), 0.5);
    EXPECT_LT(board.Screen().hud->GetElementAlpha(15), 0.01) << "no coin in the level: the coin indicator fades";
    Swap(2, 0, 2, 1);
    // The tile leaves its cell before it reaches the goal. The checks that follow fall between
    // these two moments, when it is counted only as a flying object.
    ASSERT_TRUE(RunUntil([&] { return !board.GetCell(2, 0)->tile; }, 2.0));
    EXPECT_FALSE(board.Effects().flyingObjects.empty());
    Frame();
    EXPECT_EQ(TextOf(board.Screen().hud.get(), 203), "2") << "the tile in flight still counts";
    ASSERT_TRUE(RunUntil([&] { return board.Effects().flyingObjects.empty(); }, 5.0));
    // The HUD text is renewed by an update, so one more frame is needed after the flight has
    // ended.
    Frame();
    EXPECT_EQ(TextOf(board.Screen().hud.get(), 203), "1");
    Run(1.0);
    EXPECT_GT(board.Screen().hud->GetElementAlpha(203), 0.5) << "a goal with a tile left stays";
    // The last tile is removed straight from its cell, so it does not fly and the count falls from
    // 1 to 0 in the next frame.
    board.GetCell(4, 0)->SetTile(false);
    Frame();
    EXPECT_EQ(TextOf(board.Screen().hud.get(), 203), "0");
    Run(1.1);  // half a second to the goal's fade, half a second of fading
    EXPECT_LT(board.Screen().hud->GetElementAlpha(203), 0.01);
}

// Each goal counts the tiles of its number left on the board (a taken tile keeps its
// number but counts no more), a goal the level does
// not have counts none, and any tile left, of a goal or not, keeps the level going.
TEST(LevelEndCount, EachGoalCountsTheTilesOfItsNumberLeft) {
    struct Case {
        const char* name;
        std::vector<int> tiles;  // row 0, cell by cell: 0 no tile, else its number (negative: taken)
        int goals;
        std::array<int, kMaxGoals> goalTiles, remaining;
        bool ended;
    } cases[] = {
        {"two goals", {1, 2, 2, 0, 3}, 2, {1, 2}, {1, 2}, false},
        {"the second goal not in the level", {1, 2, 2, 0, 3}, 1, {2, 1}, {2, 0}, false},
        {"both goals of one number", {1, 2, 2, 0, 3}, 2, {2, 2}, {2, 2}, false},
        {"a tile of no goal left", {0, 0, 3, 0, 0}, 2, {1, 2}, {0, 0}, false},
        {"no goal, tiles left", {1, 2, 0, 0, 0}, 0, {1, 2}, {0, 0}, false},
        {"no tile left", {0, 0, 0, 0, 0}, 2, {1, 2}, {0, 0}, true},
        {"a taken tile keeps its number but counts no more", {-1, -2, 2, 0, -3}, 2, {1, 2}, {0, 1}, false},
        {"only taken tiles left", {-1, -2, 0, 0, -3}, 2, {1, 2}, {0, 0}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case has its own environment and board, so no tile or goal carries over.
        m3test::BoardEnv env;
        CM3& board = env.NewBoard();
        m3test::BuildBoard(board, {"a b c # a b"});
        // Column 3 of the row is a hole, so entries 0 to 2 go to the columns of the same number,
        // and entries 3 and 4 to columns 4 and 5.
        for (int c = 0; c < int(k.tiles.size()); ++c)
            if (CM3Cell* cell = board.GetCell(c < 3 ? c : c + 1, 0); cell && k.tiles[size_t(c)]) {
                // The sign says whether the tile is still there and the absolute value is its
                // number: -2 gives a cell without a tile that still has number 2.
                cell->SetTile(k.tiles[size_t(c)] > 0);
                cell->SetTileNumber(std::abs(k.tiles[size_t(c)]));
            }
        board.ForTesting().level.goalCount = k.goals;
        board.ForTesting().level.goalTiles = k.goalTiles;
        // The count is made by one direct call without running frames, so nothing falls, matches
        // or flies in between.
        board.CheckLevelEnd(1.0 / 60);
        // For tiles 1, 2, 2, 0, 3 and goals 1 and 2 this is one and two. With only one goal in the
        // level, the second place stays 0 even though a tile of its number lies on the board.
        EXPECT_EQ(board.Outcome().goalRemaining, k.remaining);
        EXPECT_EQ(board.Outcome().ended, k.ended);
        EXPECT_EQ(board.Outcome().goalsMet, k.ended);
    }
}

}  // namespace
