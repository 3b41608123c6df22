// Toggle buttons: the reading of their texts (also hostile ones), the match pass that
// presses them, the flips of their cells, one-time and invisible buttons, the slots
// of the cells they control, the hover pulse and the attributes of level files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match3/items/toggle_button_item.h"
#include "tests/match3/items/blocker_fixture.h"

using m3test::BoardEnv;
using m3test::BuildBoard;
using m3test::KindItem;

namespace {

using Cells = std::vector<CM3CellPos>;

// A board of 21 columns by 8 rows of empty cells, (3, 6) a hole.
std::vector<std::string> WideBoard() {
    // Forty-one characters hold 21 cells at the even positions 0 to 40, with 20 blanks between
    // them.
    std::vector<std::string> lines(8, std::string(41, ' '));
    for (std::string& line : lines)
        for (size_t i = 0; i < line.size(); i += 2) line[i] = '.';
    // Position 6 of a line is column 3, since a cell takes two characters. The hole gives the
    // Unblocked cases a place inside the board where no cell exists.
    lines[6][6] = '#';
    return lines;
}

// Each text is read by a button on a board of its own, then both lists, both flags and the message
// boxes are compared. The order of the cells counts as well: a pair of ranges unfolds column by
// column, so "x=1-2 y=3-4" must give (1,3), (1,4), (2,3), (2,4).
TEST(ToggleParam, TheListsAndOptionsAreReadAsWrittenAndBadTextGetsABox) {
    struct Case {
        const char* text;
        Cells blocked, unblocked;
        bool invisible, oneTime;
        // The beginnings of the expected message boxes, in order. An empty list means that no box
        // may appear.
        std::vector<std::string> boxes;
    } cases[] = {
        {"Blocked=<x=13-14 y=5 x=7 y=1> Unblocked=<x=15 y=5> OneTime", {{13, 5}, {14, 5}, {7, 1}}, {{15, 5}}, false,
         true, {}},
        {"Blocked=<x=2-4 y=5>", {{2, 5}, {3, 5}, {4, 5}}, {}, false, false, {}},
        {"Blocked=<x=1-2 y=3-4>", {{1, 3}, {1, 4}, {2, 3}, {2, 4}}, {}, false, false, {}},
        {"Blocked=<x=4-2 y=5>", {}, {}, false, false, {}},  // a range running backwards takes nothing
        {"Blocked=<x=4-2 y=5 x=1 y=1>", {{1, 1}}, {}, false, false, {}},
        // A number outside the board ends its list.
        {"Blocked=<x=1 y=1 x=21 y=1 x=2 y=2>", {{1, 1}}, {}, false, false, {}},
        {"Blocked=<x=1 y=11>", {}, {}, false, false, {}},
        {"Blocked=<x=-1 y=1>", {}, {}, false, false, {}},
        {"Blocked=<x=1 y=0-99999999999999999999>", {}, {}, false, false, {}},
        // Invisible counts only before the end of the Unblocked list, OneTime anywhere.
        {"Invisible Blocked=<x=1 y=1>", {{1, 1}}, {}, true, false, {}},
        {"Unblocked=<x=0 y=0> Invisible", {}, {{0, 0}}, false, false, {}},
        {"Blocked=<x=1 y=1> Unblocked=<x=2 y=2> OneTime Invisible", {{1, 1}}, {{2, 2}}, false, true, {}},
        {"Unblocked=<x=1 y=1>", {}, {{1, 1}}, false, false, {}},  // "Blocked" is not read in "Unblocked"
        // An open cell that does not exist is left out with the box of its own.
        {"Unblocked=<x=2-4 y=6>", {}, {{2, 6}, {4, 6}}, false, false, {"Not valid cell for QR: x=3 y=6"}},
        {"Unblocked=<x=0 y=9>", {}, {}, false, false, {"Not valid cell for QR: x=0 y=9"}},
        // Hostile and malformed texts: a box, never a crash; the rest is read.
        {"Blocked=<x=1 y=1", {}, {}, false, false, {"Bad level data"}},
        {"Blocked", {}, {}, false, false, {"Bad level data"}},
        {"Blocked=", {}, {}, false, false, {"Bad level data"}},
        {"Blocked=<x=1 y=1> Unblocked=<x=2 y=2", {{1, 1}}, {}, false, false, {"Bad level data"}},
        {"x=1 y=1>", {}, {}, false, false, {}},
        {"Blocked=<x= y=>", {{0, 0}}, {}, false, false, {}},  // no digits read as 0
        {"Blocked=<x=1-y=2>", {}, {}, false, false, {}},
        {"Blocked=<x=1 x=2 x=3>", {}, {}, false, false, {}},  // no y= ends the list
        {"Blocked=<y=1 x=2>", {}, {}, false, false, {}},
        {"Blocked=<x=5 y=5-", {}, {}, false, false, {"Bad level data"}},
        {"", {}, {}, false, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // A new environment for each text keeps the boxes of one case out of the count of the
        // next.
        BoardEnv env;
        CM3& board = env.NewBoard();
        BuildBoard(board, WideBoard());
        CM3ToggleButtonItem button(board);
        // The cell is given before the text is read, the same order as in PutButton. Here the
        // button stays a local object of the test.
        button.PlaceIn(*board.GetCell(5, 0));
        button.ParseParams(1, k.text);
        EXPECT_EQ(button.blockedCells, k.blocked);
        EXPECT_EQ(button.unblockedCells, k.unblocked);
        EXPECT_EQ(button.invisible, k.invisible);
        EXPECT_EQ(button.oneTime, k.oneTime);
        const std::vector<std::string> boxes = env.Boxes();
        // The counts must agree before the loop below uses the positions of one list as indices
        // into the other. A failure here leaves the whole test, so the remaining texts are not
        // tried.
        ASSERT_EQ(boxes.size(), k.boxes.size());
        // Searching backwards from position 0 can match only at position 0, so this asks whether
        // the box starts with the expected words; whatever follows them is free.
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(k.boxes[i], 0), 0u) << boxes[i];
    }
}

// The Blocked list names one cell 2000 times in 16000 characters, and the Unblocked list is 100000
// letters without a single number. OneTime stands behind both, so it is found only if the reading
// gets past them.
TEST(ToggleParam, LongAndRepeatedTextsAreReadToTheirEnd) {
    BoardEnv env;
    CM3& board = env.NewBoard();
    BuildBoard(board, WideBoard());
    std::string many = "Blocked=<";
    for (int i = 0; i < 2000; ++i) many += "x=1 y=2 ";
    many += "> Unblocked=<" + std::string(100000, 'x') + "> OneTime";
    CM3ToggleButtonItem button(board);
    button.PlaceIn(*board.GetCell(5, 0));
    button.ParseParams(2, many);
    // Repeated cells are kept and not merged, which is why the size equals the number of repeats.
    EXPECT_EQ(button.blockedCells.size(), 2000u) << "no list is cut at a fixed length";
    EXPECT_TRUE(button.unblockedCells.empty());
    EXPECT_TRUE(button.oneTime);
}

// Puts buttons on boards drawn as text. PutButton only places a button and reads its text; the
// listed cells get their blocked state, group and slots from m3_toggles::LinkCells, which a test
// calls once all its buttons are in place.
class ToggleTest : public m3test::BlockerFixture {
protected:
    // A button of group 1 at (1, 1) controlling what the text says.
    CM3ToggleButtonItem* PutButton(const std::string& text, int c = 1, int r = 1, int group = 1) {
        // The button gets its cell and its text while it is still owned here, then Put takes it
        // over. The pointer returned does not own it, so it must not be used once the item has
        // left the board.
        auto button = std::make_unique<CM3ToggleButtonItem>(board);
        button->PlaceIn(*board.GetCell(c, r));
        button->ParseParams(group, text);
        return Put(c, r, std::move(button));
    }
    // Null for a hole, so use it without a check only where the drawn board has a cell.
    CM3Cell* Cell(int c, int r) { return board.GetCell(c, r); }
};

// The button stands at (1, 1) and the matched cell is (1, 2), right below it. The first case
// changes nothing and must press; most others change one thing, on the button's side or the
// neighbour's, and show that it alone stops the press. A key or an empty cell below does not.
TEST_F(ToggleTest, AMatchBesideAButtonPressesItUnlessSomethingKeepsIt) {
    struct Case {
        const char* what;
        // Runs after the button is on the board, so it may change the button itself as well as the
        // cells.
        std::function<void(CM3&)> setUp;
        // ignoreLocks goes straight to the pass. The two cases with the button's own cell blocked
        // differ only in this flag and expect opposite results.
        bool ignoreLocks, pressed;
    } cases[] = {
        {"a match below", [](CM3&) {}, false, true},
        {"a wall on the button's side", [](CM3& b) { b.GetCell(1, 1)->bottomEdge = {true, M3Wall_Wall, 0.0}; }, false,
         false},
        {"the neighbour blocked", [](CM3& b) { b.GetCell(1, 2)->blocked = true; }, false, false},
        {"the neighbour covered", [](CM3& b) { b.GetCell(1, 2)->cover = true; }, false, false},
        {"the neighbour iced", [](CM3& b) { b.GetCell(1, 2)->iced = true; }, false, false},
        {"a creature in the neighbour", [](CM3& b) { b.GetCell(1, 2)->creature.present = true; }, false, false},
        {"the button's cell blocked", [](CM3& b) { b.GetCell(1, 1)->blocked = true; }, false, false},
        {"the button's cell blocked, locks ignored", [](CM3& b) { b.GetCell(1, 1)->blocked = true; }, true, true},
        {"the button's cell covered", [](CM3& b) { b.GetCell(1, 1)->cover = true; }, false, false},
        {"the button invisible",
         [](CM3& b) { static_cast<CM3ToggleButtonItem*>(b.GetCell(1, 1)->item.get())->invisible = true; }, false,
         false},
        {"the button dying", [](CM3& b) { b.GetCell(1, 1)->item->dying = true; }, false, false},
        {"a stone below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Stone); }, false,
         false},
        {"a coin below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Coin); }, false,
         false},
        {"a leaf below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Leaf); }, false,
         false},
        {"a box below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Box); }, false,
         false},
        {"a key below", [](CM3& b) { b.GetCell(1, 2)->item = std::make_unique<KindItem>(b, M3Kind_Key); }, false,
         true},
        {"an empty cell below", [](CM3& b) { b.GetCell(1, 2)->item.reset(); }, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The board is drawn anew for each case, which drops the walls, ice and covers of the last
        // one. The dot in the middle row leaves (1, 1) free for the button.
        Build({"a a a", "b . c", "c a b"});
        CM3ToggleButtonItem* button = PutButton("Blocked=<x=0 y=0>");
        k.setUp(board);
        // The pass only sets the pressed flag. The cells are flipped later, by the button's
        // Update, so the flag is all there is to check here.
        m3_toggles::PressToggleButtonsNextToMatch(board, Mask({{1, 2}}), k.ignoreLocks);
        EXPECT_EQ(button->pressed, k.pressed);
    }
}

// Follows three cells through two flips: (0, 0) and (1, 0) start blocked and (3, 2) starts open,
// then all three change sides, then all return. The first flip goes through the pressed flag and
// Update, the second calls Toggle directly.
TEST_F(ToggleTest, EachPressFlipsEveryListedCellAndTwoRestoreTheStart) {
    Build({"a b c d", "b . d c", "c d a b"});
    CM3ToggleButtonItem* button = PutButton("Blocked=<x=0-1 y=0> Unblocked=<x=3 y=2>", 1, 1, 2);
    // Until this call the lists exist only in the button. Here the Blocked cells become blocked,
    // and cells of both lists take the button's group.
    m3_toggles::LinkCells(board);
    EXPECT_TRUE(Cell(0, 0)->blocked && Cell(1, 0)->blocked);
    EXPECT_FALSE(Cell(3, 2)->blocked);
    EXPECT_EQ(Cell(3, 2)->blockingGroup, 2) << "an open cell takes the group for its look";

    // Set by hand in place of a match. Update must use the flag up, or the next frame would flip
    // the cells back.
    button->pressed = true;
    button->Update(0.01);
    EXPECT_FALSE(button->pressed);
    EXPECT_FALSE(Cell(0, 0)->blocked || Cell(1, 0)->blocked);
    EXPECT_TRUE(Cell(3, 2)->blocked);
    EXPECT_EQ(Cell(0, 0)->pulseState, 1) << "a flipped cell flashes its blocker";
    button->Toggle();
    EXPECT_TRUE(Cell(0, 0)->blocked && Cell(1, 0)->blocked);
    EXPECT_FALSE(Cell(3, 2)->blocked);
}

// One cell is in the Blocked list of the first button and in the Unblocked list of the other.
// Linking leaves it blocked, so being listed as open does not undo a block set by another button.
// After that a flip depends only on the present state: the button of group 3 opens the cell, then
// the button of group 1 blocks it again.
TEST_F(ToggleTest, ACellOfTwoButtonsTakesTheGroupOfTheLastAndEachFlipsIt) {
    Build({"a b c d", "b . d .", "c d a b"});
    CM3ToggleButtonItem* one = PutButton("Blocked=<x=0 y=0>", 1, 1, 1);
    CM3ToggleButtonItem* three = PutButton("Unblocked=<x=0 y=0>", 3, 1, 3);
    m3_toggles::LinkCells(board);
    CM3Cell* shared = Cell(0, 0);
    EXPECT_TRUE(shared->blocked);
    EXPECT_EQ(shared->blockingGroup, 3);
    // The slots are filled in order, so slot 0 belongs to the button in column 1 and slot 1 to the
    // one in column 3. This is asserted because the columns below mean something only in taken
    // slots.
    ASSERT_TRUE(shared->toggleButtons[0].taken && shared->toggleButtons[1].taken);
    EXPECT_EQ(shared->toggleButtons[0].column, 1);
    EXPECT_EQ(shared->toggleButtons[1].column, 3);
    three->Toggle();
    EXPECT_FALSE(shared->blocked);
    one->Toggle();
    EXPECT_TRUE(shared->blocked);
    // The group went from 3 to 1: a flip that blocks the cell gives it the group of the button
    // that made the flip, not the one set at linking.
    EXPECT_EQ(shared->blockingGroup, 1);
}

// The first Toggle opens (2, 2), marks the button as used and blocks the cell it stands in. From
// then on neither a direct Toggle nor a match beside it may have an effect.
TEST_F(ToggleTest, AOneTimeButtonWorksOnceThenBlocksItsOwnCell) {
    Build({"a b c", "b . d", "c d a"});
    CM3ToggleButtonItem* button = PutButton("Blocked=<x=2 y=2> OneTime");
    m3_toggles::LinkCells(board);
    button->Toggle();
    EXPECT_FALSE(Cell(2, 2)->blocked);
    EXPECT_TRUE(button->used);
    EXPECT_TRUE(m3_toggles::IsUsedToggleButton(button));
    EXPECT_TRUE(Cell(1, 1)->blocked) << "its own cell";
    // The button takes a slot in its own cell too, as if it were one of the cells it controls.
    EXPECT_EQ(Cell(1, 1)->toggleButtons[0].column, 1);
    button->Toggle();
    EXPECT_FALSE(Cell(2, 2)->blocked) << "a used button does nothing";
    // The locks are not ignored here. With them ignored, a blocked cell alone would not keep a
    // button from being pressed, as the earlier table shows.
    m3_toggles::PressToggleButtonsNextToMatch(board, Mask({{1, 2}}), false);
    EXPECT_FALSE(button->pressed) << "its blocked cell takes no match";
    // A quarter of a second gives 0.5, so the fade runs at two per second. Both numbers are exact
    // in binary.
    button->Update(0.25);
    EXPECT_DOUBLE_EQ(button->usedFade, 0.5);
}

// Eleven buttons in columns 0 to 10 of the top row all list (11, 1), one more than a cell has
// slots for. The first stands at (0, 0), whose position looks just like a zeroed slot; only the
// taken flag tells them apart.
TEST_F(ToggleTest, ACellHoldsTenButtonsAndAButtonAtTheCornerKeepsItsSlot) {
    Build({". . . . . . . . . . . .", ". . . . . . . . . . . ."});
    // The button at (0, 0) registers first: its slot stays taken.
    for (int c = 0; c < 11; ++c) PutButton("Blocked=<x=11 y=1>", c, 0);
    m3_toggles::LinkCells(board);
    const CM3Cell* target = Cell(11, 1);
    for (int i = 0; i < kMaxCellToggleButtons; ++i) {
        EXPECT_TRUE(target->toggleButtons[size_t(i)].taken) << i;
        // Button and slot numbers agree because the buttons register from left to right. Slot 9
        // therefore holds column 9, and column 10 finds no room.
        EXPECT_EQ(target->toggleButtons[size_t(i)].column, i) << "the eleventh is not registered";
        EXPECT_EQ(target->toggleButtons[size_t(i)].row, 0);
    }
}

// The hole (2, 0) is listed before the real cell (0, 0), so both linking and flipping must step
// over it and carry on. Linking blocks (0, 0) and the one Toggle opens it again.
TEST_F(ToggleTest, CellsThatDoNotExistAreNeverTouched) {
    Build({"a b #", "b . d"});
    CM3ToggleButtonItem* button = PutButton("Blocked=<x=2 y=0 x=0 y=0>");
    m3_toggles::LinkCells(board);
    button->Toggle();
    EXPECT_FALSE(Cell(0, 0)->blocked);
    EXPECT_EQ(Cell(2, 0), nullptr);
}

// The mouse is reported to the button's cell, and the cell's Update passes it on to the button
// after a delay. The highlight then shows on the cells the button controls, blocked or open alike.
TEST_F(ToggleTest, HoveringAButtonPulsesItsBlockedAndOpenCellsAndLeavingClearsThem) {
    Build({"a b c", "b . d", "c d a"});
    CM3ToggleButtonItem* button = PutButton("Blocked=<x=0 y=0> Unblocked=<x=2 y=2>");
    m3_toggles::LinkCells(board);
    CM3Cell* own = Cell(1, 1);
    own->SetHoverHighlight(true);
    // Twenty steps of 0.02 make 0.4 seconds, and the ten below bring it to 0.6. Both stay well
    // clear of the half second, so rounding in the sum cannot change the result.
    for (int i = 0; i < 20; ++i) own->Update(0.02);
    EXPECT_FALSE(button->hover) << "only after half a second";
    for (int i = 0; i < 10; ++i) own->Update(0.02);
    ASSERT_TRUE(button->hover);
    // One more step lets the button, now hovered, write its pulse into the cells.
    own->Update(0.01);
    EXPECT_GT(Cell(0, 0)->blockerHighlight, 0.5) << "the pulse starts at its top";
    EXPECT_DOUBLE_EQ(Cell(0, 0)->blockerHighlight, Cell(2, 2)->blockerHighlight);
    own->SetHoverHighlight(false);
    own->Update(0.01);
    own->Update(0.01);
    EXPECT_FALSE(button->hover);
    EXPECT_EQ(Cell(0, 0)->blockerHighlight, 0.0);
    EXPECT_EQ(Cell(2, 2)->blockerHighlight, 0.0);
}

using ToggleLevel = m3test::BlockerLevelFixture;

// The line given to Start is row 1 of the board, and the listed cells lie in row 0 above it. The
// button of group 2 disappears with its cell, yet its effect on (1, 0) and (2, 0) must stay.
TEST_F(ToggleLevel, AnInvisibleButtonBlocksAtTheStartAndLeavesAHole) {
    // The opening bracket of a list is written as an entity because XML does not allow it raw
    // inside an attribute value; the closing one may stand as it is.
    CM3& board = Start({"<Cell num=\"0\" ToggleButton=\"2\" ToggleParam=\"Blocked=&lt;x=1-2 y=0> Invisible\"/>"
                        "<Cell num=\"1\" AnyItem=\"1\"/><Cell num=\"2\" AnyItem=\"1\"/>"
                        "<Cell num=\"3\" ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=4 y=0>\"/>"});
    ASSERT_TRUE(board.Level().loaded) << Told();
    EXPECT_EQ(board.GetCell(0, 1), nullptr) << "the invisible button's cell is a hole";
    for (int c : {1, 2}) {
        const CM3Cell* cell = board.GetCell(c, 0);
        EXPECT_TRUE(cell->blocked) << c;
        EXPECT_EQ(cell->blockingGroup, 2);
        EXPECT_TRUE(cell->toggleButtons[0].taken);
        // The slot keeps a column and a row, not a pointer, so it can still be read when the
        // button no longer exists.
        EXPECT_EQ(cell->toggleButtons[0].column, 0) << "the position outlives the button";
        EXPECT_EQ(cell->toggleButtons[0].row, 1);
    }
    EXPECT_NE(At<CM3ToggleButtonItem>(3), nullptr);
    EXPECT_TRUE(board.GetCell(4, 0)->blocked);
    EXPECT_TRUE(env.Boxes().empty()) << Told();
}

// Cell 0 has a list without its closing bracket, and cell 1 has group 7. Both are told, but they
// end differently: the unclosed list takes no cells, so (1, 0) stays open, while the button of
// group 7 still blocks (2, 0).
TEST_F(ToggleLevel, ABadTextOrGroupGetsALineOfTheBoxAndTheLevelPlaysOn) {
    CM3& board = Start({"<Cell num=\"0\" ToggleButton=\"1\" ToggleParam=\"Blocked=&lt;x=1 y=0\"/>"
                        "<Cell num=\"1\" ToggleButton=\"7\" ToggleParam=\"Blocked=&lt;x=2 y=0>\"/>"
                        "<Cell num=\"2\" AnyItem=\"1\"/>"});
    ASSERT_TRUE(board.Level().loaded);
    const std::string told = Told();
    EXPECT_NE(told.find("Cell 0 of Line 1 has a ToggleParam whose Blocked list has no closing"), std::string::npos)
        << told;
    EXPECT_NE(told.find("Cell 1 of Line 1 has ToggleButton=7"), std::string::npos) << told;
    EXPECT_FALSE(board.GetCell(1, 0)->blocked);
    EXPECT_TRUE(board.GetCell(2, 0)->blocked) << "a button of another group still works";
}

}  // namespace
