// The real program on our sample content plays its first match-3 level: a player who
// has seen the intro presses "Play", and every move is made with mouse events at the
// cell centres, chosen from the live board, until the level-complete dialog opens;
// its "Collect" then saves the advance and the second level starts. Every name loaded
// on the way must be in our content, and no error box may appear.
// A snapshot of the board in mid-game is the picture in the README
// (docs/match3_board.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/main_menu.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "match3/m3.h"
#include "tests/game/menu_run.h"
#include "tests/match3/m3_player.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

// One frame of the player's loop: the clock moves on by this much, and by more once
// the level is won (the dialog's count and the fly-off need no finer steps).
constexpr uint32_t kFrameMs = 80;
constexpr uint32_t kEndFrameMs = 120;
// Bounds of the run: frames in all and moves.
constexpr int kMaxFrames = 3000;
constexpr int kMaxMoves = 60;
// Moves made before the snapshot.
constexpr int kMovesBeforeShot = 1;
// "Collect" of the level-complete dialog.
constexpr int kCollectId = 1;

class Match3Run : public MenuRun {
protected:
    // One frame of the player, from the first frame the board exists until the next
    // level's board is there (or a bound is reached): the player acts once the board
    // is quiet and the hand is free.
    uint32_t Frame(bool handBusy) {
        ++frames;
        CM3* board = g_mainMenu ? g_mainMenu->Board() : nullptr;
        if (board && !sawBoard) {
            sawBoard = true;
            ordinal = board->Level().ordinal;
        }
        if (board && board->Screen().levelComplete && board->Outcome().won && !complete) {
            complete = true;
            movesMade = board->Turn().movesMade;
        }
        if (board && board->Level().ordinal == 2) nextLevel = true;
        if (nextLevel || frames > kMaxFrames || moves > kMaxMoves || (sawBoard && !board)) return 0;
        if (handBusy) {
            ready_ = settled_ = 0;
        } else if (complete) {
            // "Collect", once the dialog is fully shown.
            CPicturesSet* dialog = board->Screen().levelComplete.get();
            const CPictureElement* collect = dialog ? dialog->FindElement(kCollectId) : nullptr;
            if (!collected && collect && dialog->FadeValue() >= 1.0) {
                HandClick((collect->tx1 + collect->tx2) / 2, (collect->ty1 + collect->ty2) / 2);
                collected = true;
            }
        } else if (board) {
            // The snapshot shows the board at rest after the first move, while its
            // tiles still fly to the goal indicator.
            settled_ = m3play::ReadyForMove(*board) ? settled_ + 1 : 0;
            if (board->Turn().movesMade == kMovesBeforeShot && !shotTaken && settled_ >= m3play::kReadyFrames) {
                g_engine->System_Snapshot(shot.c_str());
                shotTaken = true;
            }
            ready_ = m3play::QuietForMove(*board) ? ready_ + 1 : 0;
            if (ready_ >= m3play::kReadyFrames) {
                ready_ = 0;
                QueueMove(*board);
            }
        }
        return complete ? kEndFrameMs : kFrameMs;
    }

    // The player's next move as mouse events at the two cell centres: two clicks, or
    // a press, a drag and a release, in turn.
    void QueueMove(CM3& board) {
        m3play::Move m;
        if (!player_.Choose(board, &m)) return;
        double x1, y1, x2, y2;
        m3play::CellCentre(board, m.c1, m.r1, &x1, &y1);
        m3play::CellCentre(board, m.c2, m.r2, &x2, &y2);
        const int ax = int(x1), ay = int(y1), bx = int(x2), by = int(y2);
        using testsupport::ButtonEvent;
        using testsupport::MotionEvent;
        hand.push_back(MotionEvent(ax, ay));
        hand.push_back(ButtonEvent(true, Key_LeftButton, ax, ay));
        if (moves % 2 == 0) {
            hand.push_back(ButtonEvent(false, Key_LeftButton, ax, ay));
            hand.push_back(MotionEvent(bx, by));
            hand.push_back(ButtonEvent(true, Key_LeftButton, bx, by));
        } else {
            hand.push_back(MotionEvent((ax + bx) / 2, (ay + by) / 2));
            hand.push_back(MotionEvent(bx, by));
        }
        hand.push_back(ButtonEvent(false, Key_LeftButton, bx, by));
        ++moves;
    }

    int frames = 0, moves = 0, movesMade = -1, ordinal = 0;
    bool sawBoard = false, complete = false, collected = false, nextLevel = false, shotTaken = false;
    std::string shot;

private:
    m3play::SearchingPlayer player_{17};
    int ready_ = 0, settled_ = 0;
};

TEST_F(Match3Run, ThePlayerWhoHasSeenTheIntroPlaysTheFirstLevelByMouseAndCollectsItsCoins) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
    testsupport::ScratchFolder scratch;
    shot = (scratch / "match3_board.bmp").string();
    testsupport::ContentRecorder recorder;
    Wait(1.3);
    Click(at::kMenuX, at::kPlayY);
    Wait(0.2);
    Do([&] { PlayEachFrame([this](bool handBusy) { return Frame(handBusy); }); });
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(sawBoard) << "\"Play\" starts the first match-3 level";
    EXPECT_EQ(ordinal, 1);
    EXPECT_TRUE(complete) << "no level-complete dialog after " << moves << " moves and " << frames << " frames";
    EXPECT_EQ(movesMade, moves) << "every move made by mouse counts";
    EXPECT_TRUE(collected);
    EXPECT_TRUE(nextLevel) << "\"Collect\" ends the level and the next one starts";
    EXPECT_NE(ReadUserFile("Profiles.dat").find(" level=\"2\""), std::string::npos) << ReadUserFile("Profiles.dat");
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    // The snapshot holds the board: a 1366x768 picture (24 bits, rows padded to four
    // bytes) of many colours around the board's centre, a good share of them the warm
    // reds, oranges and yellows of the first level's figures (the harbour under the
    // board has next to none).
    ASSERT_TRUE(shotTaken);
    const std::string bmp = testsupport::ReadFileBytes(shot);
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    ASSERT_GE(bmp.size(), 54 + kRowBytes * 768);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    std::set<uint32_t> colours;
    int samples = 0, warm = 0;
    for (int y = kBoardCentreY - 150; y < kBoardCentreY + 150; y += 3)
        for (int x = kBoardCentreX - 180; x < kBoardCentreX + 180; x += 3) {
            const size_t at = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3;
            const uint8_t b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
            colours.insert(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
            ++samples;
            if (r > 180 && b < 100) ++warm;
        }
    EXPECT_GE(colours.size(), 100u) << "the board's middle is nearly one colour";
    EXPECT_GE(warm * 10, samples) << "only " << warm << " of " << samples << " points show a figure's colour";
    // QM7_BOARD_SHOT names where to keep the snapshot (for the README's picture).
    if (const char* out = std::getenv("QM7_BOARD_SHOT"))
        std::filesystem::copy_file(shot, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
