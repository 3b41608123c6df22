// The board's mouse input: cells under points, selection, swaps by two presses and by
// drags, the hover cell, the hidden board, and the conditions that block input.
#include <gtest/gtest.h>

#include "game/help.h"
#include "game/hint.h"
#include "tests/match3/m3_flow_fixture.h"

using m3test::FlowFixture;

namespace {

// (2, 0) and (2, 1) swap into "aaa"; (0, 0) and (1, 0) swap without a match. The tile
// at (2, 2) keeps the level going.
const std::vector<std::string> kRows = {"aab", "cca", "abC"};

// Mouse events reach the board at points measured from cells, and each test then reads the
// selection, the move counter or the swapping flags. The layout is three by three, so column 3 is
// a hole that tests use as a point inside the grid without a cell.
class InputTest : public FlowFixture {
protected:
    // Starts a new board from the same layout and runs it until it takes input, so a loop that
    // calls this for each case carries no selection or move count over. The check is non-fatal
    // because a fatal gtest assertion cannot stand in a function that returns a value.
    CM3& Ready() {
        CM3& board = Start(kRows);
        EXPECT_TRUE(RunUntilInput());
        return board;
    }
    // Sends only a move, with the offset in pixels from the cell's centre. It acts as a drag only
    // if a press came before it; otherwise it just moves the hover cell.
    void MoveFromCentre(int c, int r, double dx, double dy) {
        double x, y;
        CellCentre(c, r, &x, &y);
        env.board->OnMouseMove(x + dx, y + dy);
    }
    // A missing cell or an empty one counts as not swapping, so a false result alone does not
    // prove that an item is there.
    bool Swapping(int c, int r) const {
        const CM3Cell* cell = env.board->GetCell(c, r);
        return cell && cell->item && cell->item->swapping;
    }
};

TEST_F(InputTest, ScreenToCellFindsCellsAndRefusesHolesAndTheOutside) {
    CM3& board = Ready();
    int c = -1, r = -1;
    double x, y;
    board.CellToScreen(2, 1, &x, &y);
    EXPECT_TRUE(board.ScreenToCell(&c, &r, x, y));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    // A cell takes in its left and top edges but not its right and bottom ones: a hundredth of a
    // pixel short of the far corner is still column 2, and the full width is already column 3.
    EXPECT_TRUE(board.ScreenToCell(&c, &r, x + board.CellWidth() - 0.01, y + board.CellHeight() - 0.01));
    EXPECT_EQ(c, 2);
    EXPECT_FALSE(board.ScreenToCell(&c, &r, x + board.CellWidth(), y)) << "column 3 is a hole";
    // The column is written even when the call fails on a hole, so callers must go by the return
    // value and not by the indices.
    EXPECT_EQ(c, 3);
    Click(0, 0);
    ASSERT_TRUE(board.Selection().selected);
    EXPECT_FALSE(board.ScreenToCell(&c, &r, board.OriginX() - 1, y));
    EXPECT_FALSE(board.Selection().selected) << "a point outside the board clears the selection";
    // The grid ends after kBoardRows rows, not after the three rows of this layout; x still lies
    // in column 2, so the row alone causes the refusal.
    EXPECT_FALSE(board.ScreenToCell(&c, &r, x, board.OriginY() + kBoardRows * board.CellHeight()));
}

TEST_F(InputTest, TwoPressesSwapOnTheSecondRelease) {
    CM3& board = Ready();
    Click(2, 0);
    EXPECT_TRUE(board.Selection().selected);
    EXPECT_FALSE(board.Selection().dragging) << "the release ends the drag and keeps the selection";
    Press(2, 1);
    EXPECT_TRUE(board.Selection().armed);
    EXPECT_EQ(board.Turn().movesMade, 0) << "the swap waits for the release";
    Release(2, 1);
    EXPECT_EQ(board.Turn().movesMade, 1);
    // The move is counted as the swap starts, while both items still carry their swapping flag.
    EXPECT_TRUE(Swapping(2, 0) && Swapping(2, 1));
    EXPECT_FALSE(board.Selection().selected || board.Selection().armed || board.Selection().dragging);
}

TEST_F(InputTest, ASecondPressOnTheSelectedCellDeselectsIt) {
    CM3& board = Ready();
    Click(1, 1);
    ASSERT_TRUE(board.Selection().selected);
    Press(1, 1);
    EXPECT_FALSE(board.Selection().selected || board.Selection().dragging || board.Selection().armed);
    // The second press has already cleared everything, so this release finds no armed swap to
    // carry out.
    Release(1, 1);
    EXPECT_EQ(board.Turn().movesMade, 0);
}

TEST_F(InputTest, APressOnAFarCellMovesTheSelection) {
    CM3& board = Ready();
    Click(0, 0);
    // Cell (2, 2) is no neighbour of (0, 0), so the press selects it instead of arming a swap.
    Press(2, 2);
    EXPECT_TRUE(board.Selection().selected);
    EXPECT_EQ(board.Selection().column, 2);
    EXPECT_EQ(board.Selection().row, 2);
    EXPECT_FALSE(board.Selection().armed);
}

TEST_F(InputTest, ADragOfMoreThanTenPixelsSwapsAtOnce) {
    // The limit is on the straight-line distance and must be exceeded: (0, 10) and (6, 8) are both
    // exactly 10 and do nothing, though 6 + 8 is 14. (-1, 11) is about 11.05, and its larger part
    // points down, so the slight drift to the left does not change the target.
    struct Case {
        double dx, dy;
        bool swaps;
    } cases[] = {{0, 10, false}, {0, 11, true}, {6, 8, false}, {-1, 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        CM3& board = Ready();
        Press(2, 0);
        MoveFromCentre(2, 0, c.dx, c.dy);
        // No release is sent: the move itself starts the swap and ends the drag.
        EXPECT_EQ(board.Turn().movesMade, c.swaps ? 1 : 0);
        EXPECT_EQ(board.Selection().dragging, !c.swaps);
        EXPECT_EQ(Swapping(2, 1), c.swaps) << "the drag goes down to (2, 1)";
    }
}

TEST_F(InputTest, ADragTowardTheOutsideAtTheEdgeIsRefused) {
    struct Case {
        int c, r;
        double dx, dy;
    } cases[] = {{0, 0, -30, 0}, {0, 0, 0, -30}, {2, 2, 0, 30}};
    // All offsets are 30 pixels, well past the drag limit, so only the lack of a neighbour on that
    // side can stop the swap.
    for (const Case& c : cases) {
        CM3& board = Ready();
        Press(c.c, c.r);
        MoveFromCentre(c.c, c.r, c.dx, c.dy);
        EXPECT_EQ(board.Turn().movesMade, 0);
        EXPECT_TRUE(board.Selection().selected && board.Selection().dragging) << "nothing happened to the drag";
    }
}

TEST_F(InputTest, AClickOnAHiddenBoardOnlyBringsItBack) {
    CM3& board = Ready();
    board.OnMessage(2, board.Screen().hud.get());  // the HUD's hide button
    EXPECT_EQ(board.Screen().dimState, 1);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().dimState == 2; }, 2.0));
    Press(2, 0);
    // The states run 0 shown, 1 hiding, 2 hidden, 3 coming back, then 0 again. A press in state 2
    // is used up by starting the return, so it selects nothing.
    EXPECT_EQ(board.Screen().dimState, 3);
    EXPECT_FALSE(board.Selection().selected);
    Release(2, 0);
    ASSERT_TRUE(RunUntil([&] { return board.Screen().dimState == 0; }, 2.0));
    EXPECT_EQ(board.Screen().dimValue, 1.0);
    Click(2, 0);
    EXPECT_TRUE(board.Selection().selected);
}

TEST_F(InputTest, InputIsBlockedDuringTheLevelStartAndWhileDialogsAreOpen) {
    CM3& board = Start(kRows);
    Frame();
    ASSERT_NE(board.Screen().levelStartState, 0);
    Click(2, 0);
    EXPECT_FALSE(board.Selection().selected) << "the level start takes no input";
    ASSERT_TRUE(RunUntilInput());

    using Block = std::function<void(CM3&)>;
    // Each entry sets one condition on a fresh board that was just taking input, so a refusal can
    // only come from that condition. The menu and the help are opened through the HUD's messages 1
    // and 4, the rest by setting the state directly.
    const std::vector<std::pair<const char*, Block>> blockers = {
        {"ended", [](CM3& b) { b.ForTesting().outcome.ended = true; }},
        {"reshuffle", [](CM3& b) { b.ForTesting().turn.reshuffleRunning = true; }},
        {"reshuffle requested", [](CM3& b) { b.ForTesting().turn.reshuffleRequested = true; }},
        {"busy", [](CM3& b) { b.ForTesting().turn.busy = true; }},
        {"menu", [](CM3& b) { b.OnMessage(1, b.Screen().hud.get()); }},
        {"help", [](CM3& b) { b.OnMessage(4, b.Screen().hud.get()); }},
        {"leaving", [](CM3& b) { b.ForTesting().screen.leaving = true; }},
    };
    for (const auto& [name, block] : blockers) {
        SCOPED_TRACE(name);
        CM3& b = Ready();
        block(b);
        EXPECT_FALSE(b.TakesInput());
        Click(2, 0);
        EXPECT_FALSE(b.Selection().selected);
    }
}

// A bubble of mode 0 takes every click; bubbles of modes 1 and 2 let clicks through.
TEST_F(InputTest, OnlyATutorialHintOfModeZeroBlocksTheBoard) {
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CM3& board = Ready();
        board.ForTesting().screen.tutorialHint = std::make_unique<CHint>();
        board.Screen().tutorialHint->Create(&board, "Hints\\none.xml", mode);
        EXPECT_EQ(board.TakesInput(), mode != 0);
        Click(2, 0);
        EXPECT_EQ(board.Selection().selected, mode != 0);
    }
}

TEST_F(InputTest, TheArmedSwapIsCheckedAgainOnRelease) {
    CM3& board = Ready();
    Click(2, 0);
    Press(2, 1);
    ASSERT_TRUE(board.Selection().armed);
    // The press armed the swap while the cell was free, and this swap would complete a row of
    // three; only a second check at the release can refuse it. The refusal also drops the
    // selection.
    board.GetCell(2, 1)->iced = true;  // ice formed while the button was down
    Release(2, 1);
    EXPECT_EQ(board.Turn().movesMade, 0);
    EXPECT_FALSE(Swapping(2, 0) || Swapping(2, 1));
    EXPECT_FALSE(board.Selection().armed || board.Selection().selected);
}

TEST_F(InputTest, AReleaseOutsideTheBoardDropsTheArmedSwap) {
    CM3& board = Ready();
    Click(2, 0);
    Press(2, 1);
    board.OnMouseUp(board.OriginX() - 20, board.OriginY());
    EXPECT_EQ(board.Turn().movesMade, 0);
    EXPECT_FALSE(board.Selection().armed || board.Selection().selected);
}

TEST_F(InputTest, TheHoverCellFollowsTheMouse) {
    CM3& board = Ready();
    MoveFromCentre(1, 1, 0, 0);
    EXPECT_EQ(board.Selection().hoverColumn, 1);
    EXPECT_EQ(board.Selection().hoverRow, 1);
    MoveFromCentre(2, 2, 0, 0);
    EXPECT_EQ(board.Selection().hoverColumn, 2);
    EXPECT_EQ(board.Selection().hoverRow, 2);
    board.OnMouseMove(board.OriginX() - 5, board.OriginY() - 5);
    // Both indices become -1 when the mouse is over no cell.
    EXPECT_EQ(board.Selection().hoverColumn, -1);
    EXPECT_EQ(board.Selection().hoverRow, -1);
    MoveFromCentre(3, 0, 0, 0);  // a hole
    EXPECT_EQ(board.Selection().hoverColumn, -1);
}

// A refused swap through a wall offers its tutorial bubble at most twice, only with
// hints on and only while the profile has not shown it; a press and a drag ask alike.
TEST_F(InputTest, TheThroughWallHintIsOfferedAtMostTwice) {
    struct Case {
        bool shown, hintsOff;
        int offered;
        bool offers;
    } cases[] = {{false, false, 0, true}, {false, false, 1, true}, {false, false, 2, false},
                 {true, false, 0, false}, {false, true, 0, false}};
    CM3& board = Ready();
    // One board and one profile serve all cases, so each case sets all three inputs, or the one
    // before would leak into it. The last two keep the count at 0, so that only the shown flag or
    // the switched-off hints can explain the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offered) + (c.shown ? " shown" : "") + (c.hintsOff ? " off" : ""));
        if (c.shown) g_profileManager->SetHintShown(8);
        else g_profileManager->ClearHintShown(8);
        g_profileManager->Active()->EnabledHints = c.hintsOff ? 0 : 1;
        board.ForTesting().selection.throughWallHintsShown = c.offered;
        EXPECT_EQ(board.MayOfferThroughWallHint(), c.offers);
    }
}

TEST_F(InputTest, MovesGoToAnOpenHelpOnly) {
    CM3& board = Ready();
    board.OnMessage(4, board.Screen().hud.get());
    ASSERT_NE(board.Screen().help, nullptr);
    MoveFromCentre(1, 1, 0, 0);
    // The same move sets column 1 when no help is open, so -1 here means that the board never got
    // it.
    EXPECT_EQ(board.Selection().hoverColumn, -1) << "the board does not follow the mouse under the help";
}

}  // namespace
