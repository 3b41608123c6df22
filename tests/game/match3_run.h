// The real program on our sample content with a player at a match-3 level: from the
// first frame of the board on, one frame at a time, every move is made with mouse
// events at cell centres chosen from the live board (a seeded searching player), and
// "Collect" is clicked once the level-complete dialog is fully shown; a tutorial
// bubble is clicked away first. A test decides
// when the run ends (RunOver); a snapshot of the board after its first move is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "game/main_menu.h"
#include "match3/m3.h"
#include "tests/game/menu_run.h"
#include "tests/match3/m3_player.h"

namespace menutest {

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
    // Asked once a frame: true ends the run. By default the run ends when the next
    // level's board is there or the board is gone.
    virtual bool RunOver(CM3* board) { return nextLevel || (sawBoard && !board); }

    // One frame of the player, from the first frame the board exists until RunOver
    // says so (or a bound is reached): the player acts once the board is quiet and the
    // hand is free.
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
        if (board && sawBoard && board->Level().ordinal != ordinal) nextLevel = true;
        if (frames > kMaxFrames || moves > kMaxMoves || RunOver(board)) return 0;
        if (handBusy) {
            ready_ = settled_ = 0;
        } else if (complete && board) {
            // "Collect", once the dialog is fully shown.
            CPicturesSet* dialog = board->Screen().levelComplete.get();
            const CPictureElement* collect = dialog ? dialog->FindElement(kCollectId) : nullptr;
            if (!collected && collect && dialog->FadeValue() >= 1.0) {
                HandClick((collect->tx1 + collect->tx2) / 2, (collect->ty1 + collect->ty2) / 2);
                collected = true;
            }
        } else if (board && board->Screen().tutorialHint) {
            // A tutorial bubble is clicked away below the board once it takes the
            // click (shown for a second and not fading).
            const CPicturesSet* bubble = board->Screen().tutorialHint->Set();
            if (bubble && bubble->Age() > CHint::kMinShownSeconds && bubble->FadeValue() >= 1.0) {
                HandClick(kBoardCentreX, kCanvasHeight - 20);
                ++bubblesClicked;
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

    int frames = 0, moves = 0, movesMade = -1, ordinal = 0, bubblesClicked = 0;
    bool sawBoard = false, complete = false, collected = false, nextLevel = false, shotTaken = false;
    std::string shot;

private:
    m3play::SearchingPlayer player_{17};
    int ready_ = 0, settled_ = 0;
};

}  // namespace menutest
