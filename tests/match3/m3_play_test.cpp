// Levels played to their end on the built content, headless, with a fixed frame time
// and seeded generators: a level won by mouse moves through its cascades, goal tiles
// and coin transfer to the saved profile; the last allowed move winning a moves-limit
// level; limit levels failed with more moves or time for the next try; every sample
// level won by the searching player; and the same seed with the same moves giving the
// same board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "match3/m3.h"
#include "services/sound_system.h"
#include "tests/match3/m3_content_env.h"
#include "tests/match3/m3_player.h"

namespace {

using m3play::ContentBoardTest;
using m3play::Input;
using m3play::LevelText;
using m3play::Move;
using m3play::SearchingPlayer;

// The levels of these tests, laid over the content as the level list's rows 1..5
// (files 901..905; a test writes 904 itself).
constexpr int kWinLevel = 1, kMovesLevel = 2, kTimeLevel = 3, kOwnLevel = 4, kCreatureLevel = 5;

class PlayTest : public ContentBoardTest {
protected:
    void SetUp() override {
        ContentBoardTest::SetUp();
        if (HasFatalFailure()) return;
        AddFile("level\\levels.xml", "<Levels><Level number=\"901\"/><Level number=\"902\"/><Level number=\"903\"/>"
                                     "<Level number=\"904\"/><Level number=\"905\"/></Levels>");
        win.tc0 = 1, win.tr0 = 2, win.tw = 5, win.th = 3;
        AddFile("level\\901.xml", win.Xml());
        LevelText limits;  // 8x8, every cell a goal tile: no few moves or seconds clear it
        limits.columns = limits.rows = 8;
        limits.tw = limits.th = 8;
        limits.movesLimit = 3;
        limits.timeLimit = 4;
        AddFile("level\\902.xml", limits.Xml());
        AddFile("level\\903.xml", limits.Xml());
        limits.creatures = {{1, 1, 5}, {4, 3, 1}, {6, 6, 3}};  // the first wakes at once and walks
        AddFile("level\\905.xml", limits.Xml());
    }
    // Until the level's start is over and the board takes a move.
    void SettleStart() {
        ASSERT_EQ(m3play::SettleForMove(*board), m3play::Settle::Ready) << "the level start never ended";
    }
    LevelText win;  // a 7x7 board with 15 goal tiles in its middle
};

TEST_F(PlayTest, ALevelWonByMouseMovesClearsItsTilesAndTransfersItsCoinsToTheSavedProfile) {
    StartProfiles();
    Seed(7);
    CM3& b = StartLevel(kWinLevel);
    ASSERT_TRUE(b.Level().loaded) << Boxes();
    ASSERT_EQ(b.Level().goalCount, 1);
    ASSERT_EQ(m3play::TilesLeft(b), 15);
    ASSERT_NO_FATAL_FAILURE(SettleStart());
    // The goal indicator slides into the HUD over 0.5 .. 1.0 s of the HUD's slide.
    ASSERT_NE(b.Screen().hud, nullptr);
    EXPECT_GE(b.Screen().hud->ShiftClock(), 1.0) << "the goal indicator is still out of place";
    // Coins arrive on boards with their items; the level holds some as a coin level
    // would, so the transfer has coins to count.
    constexpr int kCoins = 4;
    b.ForTesting().level.file.coinsToCollect = kCoins;
    const int coinsBefore = g_profileManager->GetCoinsCount();

    // Each move is made by mouse at cell centres, by two clicks and by a drag in turn.
    SearchingPlayer player(11);
    const m3play::PlayResult result = m3play::Play(b, player, Input::Mouse, 60);
    ASSERT_FALSE(result.timedOut) << "the board did not settle after move " << result.moves.size();
    ASSERT_FALSE(result.stuck) << "no valid move on a ready board";
    ASSERT_TRUE(result.over) << "not won in " << result.moves.size() << " moves";
    for (size_t i = 0; i < result.moves.size(); ++i)
        EXPECT_TRUE(result.moves[i].counted) << "move " << i << " " << ToString(result.moves[i].move)
                                             << " was valid but the mouse did not make it";
    EXPECT_EQ(b.Turn().movesMade, int(result.moves.size()));
    EXPECT_GT(result.Cascades(), 0) << "no move matched more than its own swap";
    EXPECT_GE(result.moves.size(), 3u) << "clicks and drags both made moves";
    EXPECT_EQ(m3play::TilesLeft(b), 0);

    ASSERT_TRUE(m3play::WaitForOutcome(b));
    EXPECT_TRUE(b.Outcome().won);
    ASSERT_NE(b.Screen().levelComplete, nullptr);
    EXPECT_EQ(b.Screen().levelFailed, nullptr);
    EXPECT_EQ(b.Outcome().goalRemaining[0], 0);
    EXPECT_EQ(g_profileManager->GetLevel(), 1) << "nothing is advanced before the coins are collected";

    // The dialog counts the level's coins up; "collect" counts them into the profile.
    ASSERT_TRUE(m3play::StepUntil(b, [&] { return b.Screen().transfer.counter == kCoins; }, 60 * 10))
        << "the coins counted up to " << b.Screen().transfer.counter;
    b.OnMessage(1, b.Screen().levelComplete.get());
    EXPECT_TRUE(b.Results().transferStarted);
    ASSERT_TRUE(m3play::StepUntil(
        b, [&] { return b.Screen().transfer.finished; }, 60 * 20))
        << "counter " << b.Screen().transfer.counter;
    EXPECT_EQ(b.Screen().transfer.counter, 0);
    EXPECT_EQ(g_profileManager->GetCoinsCount(), coinsBefore + kCoins);
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    int bestTime = 0, bestMoves = 0;
    EXPECT_TRUE(g_profileManager->GetLevelBest(kWinLevel, &bestTime, &bestMoves));
    EXPECT_EQ(bestMoves, b.Turn().movesMade);
    // The dialog fades out, the figures fly off, the HUD fades: the board reports.
    ASSERT_TRUE(m3play::StepUntil(b, [&] { return parent.Got(screen_report::kMatch3Over); }, 60 * 10));
    EXPECT_EQ(b.Screen().levelComplete, nullptr);

    // The advance was saved: a new manager reads it back from Profiles.dat.
    delete g_profileManager;
    g_profileManager = new CProfileManager;
    g_profileManager->Load();
    ASSERT_EQ(g_profileManager->GetProfileCount(), 1) << ProfilesFile();
    EXPECT_EQ(g_profileManager->GetLevel(), 2);
    EXPECT_EQ(g_profileManager->GetCoinsCount(), coinsBefore + kCoins);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

// In moves-limit mode the move that meets the goals may be the last one allowed: the
// level is won, not failed, and the next try gets no extra moves.
TEST_F(PlayTest, TheLastAllowedMoveThatMeetsTheGoalsWinsTheLevel) {
    // With moves to spare first, to learn the moves this seed wins with. It must be the
    // same mode: another mode puts the goal indicators elsewhere, the tile flights
    // then live longer or shorter, and their particles draw from the generator the
    // new figures come from.
    StartProfiles(0, 1);
    Seed(21);
    CM3& spare = StartLevel(kWinLevel);
    ASSERT_NO_FATAL_FAILURE(SettleStart());
    SearchingPlayer player(4);
    const m3play::PlayResult first = m3play::Play(spare, player, Input::Swap, win.movesLimit);
    ASSERT_TRUE(first.over && m3play::WaitForOutcome(spare) && spare.Outcome().won);
    ASSERT_LT(int(first.moves.size()), win.movesLimit);
    std::vector<Move> moves;
    for (const m3play::MoveRecord& r : first.moves) moves.push_back(r.move);

    // Then the same level with exactly that many moves.
    LevelText exact = win;
    exact.movesLimit = int(moves.size());
    AddFile("level\\904.xml", exact.Xml());
    delete g_profileManager;
    StartProfiles(0, 1);
    Seed(21);
    CM3& b = StartLevel(kOwnLevel);
    ASSERT_NO_FATAL_FAILURE(SettleStart());
    size_t next = 0;
    auto replay = [&](CM3&, Move* m) {
        if (next >= moves.size()) return false;
        *m = moves[next++];
        return true;
    };
    const m3play::PlayResult again = m3play::Play(b, replay, Input::Swap, int(moves.size()));
    ASSERT_EQ(again.moves.size(), moves.size());
    for (const m3play::MoveRecord& r : again.moves) ASSERT_TRUE(r.counted) << "the replay left the first run's board";
    EXPECT_EQ(b.Turn().movesMade, exact.movesLimit);
    ASSERT_TRUE(m3play::WaitForOutcome(b));
    EXPECT_TRUE(b.Outcome().won);
    EXPECT_NE(b.Screen().levelComplete, nullptr);
    EXPECT_EQ(b.Screen().levelFailed, nullptr);
    EXPECT_EQ(m3play::TilesLeft(b), 0);
    EXPECT_EQ(g_profileManager->GetAddedMoves(), 0);
}

// A limit level failed in its mode: the failed dialog opens, and the next try, by the
// dialog's replay, has the extra moves or seconds.
TEST_F(PlayTest, ALimitLevelFailedInItsModeGivesTheNextTryMoreMovesOrTime) {
    struct Case {
        const char* what;
        bool timed;
        int ordinal;
        const char* nextTryLimit;  // HUD element 14 before the replay's first move
    };
    const Case cases[] = {
        {"moves limit", false, kMovesLevel, "8"},  // 3 + 5
        {"time limit", true, kTimeLevel, "0:44"},  // 4 s + 40 s
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        delete g_profileManager;
        StartProfiles(k.timed ? 1 : 0, k.timed ? 0 : 1);
        Seed(5);
        CM3& b = StartLevel(k.ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        EXPECT_EQ(b.Level().timedMode, k.timed);
        EXPECT_EQ(b.Level().movesMode, !k.timed);
        ASSERT_NO_FATAL_FAILURE(SettleStart());

        SearchingPlayer player(3);
        // The level clock starts with the first move; a timed level then runs out.
        const m3play::PlayResult result = m3play::Play(b, player, Input::Swap, k.timed ? 1 : 10);
        ASSERT_FALSE(result.timedOut || result.stuck);
        if (k.timed) ASSERT_TRUE(m3play::StepUntil(b, [&] { return m3play::LevelOver(b); }, 60 * 10));
        ASSERT_TRUE(m3play::WaitForOutcome(b));
        EXPECT_FALSE(b.Outcome().won);
        EXPECT_GT(m3play::TilesLeft(b), 0);
        ASSERT_NE(b.Screen().levelFailed, nullptr);
        EXPECT_EQ(b.Screen().levelComplete, nullptr);
        if (k.timed) {
            EXPECT_GT(b.Outcome().elapsedTime, 4.0);
            EXPECT_EQ(g_profileManager->GetAddedTime(), 40);
            EXPECT_EQ(g_profileManager->GetAddedMoves(), 0);
        } else {
            EXPECT_EQ(b.Turn().movesMade, 3);
            EXPECT_EQ(g_profileManager->GetAddedMoves(), 5);
            EXPECT_EQ(g_profileManager->GetAddedTime(), 0);
        }
        EXPECT_EQ(g_profileManager->GetLevel(), 1);

        // "Replay": the figures fly off and the level starts again with the extra.
        b.OnMessage(1, b.Screen().levelFailed.get());
        ASSERT_TRUE(m3play::StepUntil(b, [&] { return b.Screen().restarted; }, 60 * 5));
        ASSERT_TRUE(m3play::StepUntil(b, [&] { return !b.Screen().levelFailed; }, 60 * 5));
        m3play::Step(b);
        EXPECT_EQ(b.Turn().movesMade, 0);
        EXPECT_FALSE(b.Outcome().outcomeShown);
        const char* limit = b.Screen().hud ? b.Screen().hud->GetElementText(14) : nullptr;
        EXPECT_STREQ(limit, k.nextTryLimit);
        EXPECT_FALSE(parent.Got(screen_report::kMatch3Over)) << "a replay does not leave the board";
        EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
    }
}

// The same seed and the same moves give the same board, move after move, in a run
// without the music thread (the engine here has no sound); another seed gives
// another board. So do they on a level whose creatures walk.
TEST_F(PlayTest, TheSameSeedAndTheSameMovesGiveTheSameBoard) {
    ASSERT_EQ(g_soundSystem, nullptr) << "no sound system, so no music thread drawing numbers";
    StartProfiles();
    constexpr int kMoves = 6;
    struct Run {
        std::vector<Move> moves;
        std::vector<std::vector<int>> faces;  // at the start and after each move
    };
    auto play = [&](int level, int seed, const std::vector<Move>* replay) {
        Run run;
        Seed(seed);
        CM3& b = StartLevel(level);  // no few moves win it
        EXPECT_TRUE(b.Level().loaded) << Boxes();
        EXPECT_EQ(m3play::SettleForMove(b), m3play::Settle::Ready);
        run.faces.push_back(m3play::BoardFace(b));
        SearchingPlayer player(99);
        size_t next = 0;
        auto choose = [&](CM3& board, Move* m) {
            if (!replay) return player.Choose(board, m);
            if (next >= replay->size()) return false;
            *m = (*replay)[next++];
            return true;
        };
        for (int i = 0; i < kMoves && !m3play::LevelOver(b); ++i) {
            const m3play::PlayResult one = m3play::Play(b, choose, Input::Swap, 1);
            if (one.moves.empty()) break;
            run.moves.push_back(one.moves[0].move);
            run.faces.push_back(m3play::BoardFace(b));
        }
        return run;
    };
    for (int level : {kMovesLevel, kCreatureLevel}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const Run first = play(level, 2024, nullptr);
        ASSERT_EQ(first.moves.size(), size_t(kMoves));
        const Run second = play(level, 2024, &first.moves);
        ASSERT_EQ(second.faces.size(), first.faces.size());
        for (size_t i = 0; i < first.faces.size(); ++i)
            EXPECT_EQ(second.faces[i], first.faces[i]) << "the boards differ after move " << i;
        const Run other = play(level, 2025, nullptr);
        EXPECT_NE(other.faces[0], first.faces[0]) << "the seed does not reach the board";
        if (level != kCreatureLevel) continue;
        // The creatures walked: a face shows them elsewhere than at the start.
        auto creatureCells = [](const std::vector<int>& face) {
            std::vector<int> cells;
            for (size_t i = 0; i < face.size(); ++i)
                if (face[i] >= 10000) cells.push_back(int(i));
            return cells;
        };
        EXPECT_EQ(creatureCells(first.faces.front()).size(), 3u);
        EXPECT_NE(creatureCells(first.faces.back()), creatureCells(first.faces.front()));
    }
}

// Every match-3 level of the sample content is won by the searching player in plain
// mode.
class SampleLevelsPlay : public ContentBoardTest {};

TEST_F(SampleLevelsPlay, TheSearchingPlayerWinsEverySampleLevel) {
    StartProfiles();
    const int levels = M3LevelCount();
    ASSERT_GE(levels, 1);
    for (int ordinal = 1; ordinal <= levels; ++ordinal) {
        SCOPED_TRACE(testing::Message() << "match-3 level " << ordinal);
        platform::testing::MessageBoxes().clear();
        // As a collected level would: the time spent before does not count toward
        // this level's skip offer.
        g_profileManager->ResetTimeInLevel();
        Seed(100 + ordinal);
        CM3& b = StartLevel(ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        SearchingPlayer player{uint32_t(ordinal)};
        const m3play::PlayResult result = m3play::Play(b, player, Input::Swap, 150);
        EXPECT_FALSE(result.timedOut) << "the board did not settle";
        EXPECT_FALSE(result.stuck) << "no valid move on a ready board";
        ASSERT_TRUE(result.over) << "not decided in " << result.moves.size() << " moves; tiles left "
                                 << m3play::TilesLeft(b) << ", coins left " << m3play::CoinsLeft(b);
        ASSERT_TRUE(m3play::WaitForOutcome(b));
        EXPECT_TRUE(b.Outcome().won) << "after " << result.moves.size() << " moves";
        EXPECT_NE(b.Screen().levelComplete, nullptr);
        EXPECT_EQ(m3play::TilesLeft(b), 0);
        EXPECT_EQ(m3play::CoinsLeft(b), 0);
        EXPECT_EQ(b.Outcome().coinsCollected, b.Level().file.coinsToCollect) << "every coin of the level was taken";
        EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
    }
}

}  // namespace
