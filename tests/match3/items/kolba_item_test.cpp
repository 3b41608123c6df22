// Flasks: the reading of their texts (also hostile ones), the figures set around the
// opening, the cells made and covered for a flask and the closed side, the flow of
// the figures into the opening, the empty flask's end, and bad level files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match3/items/kolba_item.h"
#include "match3/items/standart_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

// Checks flasks from the text that describes them to their removal from the board. ParseParams is
// tested alone first, as it needs no board; the other tests start a level through StartFlask and
// look at the flask in cell (3, 1). The flask keeps its figures in places counted from the top,
// and only the one at the opening sits in a board cell. When that cell is emptied, updates bring
// the next figure in, and an empty flask asks for its made cells to be removed, which the board
// does after the update.
TEST(KolbaParams, TheSideOpeningAndCodesAreReadAndBadTextMakesNoFlask) {
    // A flask has two places fewer than its height, and the opening must lie between 1 and that
    // number. Height 5 gives three places, so opening 4 is refused and "123456789" keeps 1, 2 and
    // 3. The count written is still 8, because 9 is no code but the five surplus ones are counted.
    struct Case {
        const char* text;
        int height;
        bool made;
        bool left;
        int opening;
        std::vector<int> codes;
        int written;
    } cases[] = {
        {"left,2 Items=12", 5, true, true, 2, {1, 2}, 2},
        {"right,3 Items=1", 7, true, false, 3, {1}, 1},
        {",1 =8", 3, true, false, 1, {8}, 1},  // no "left": opening on the right
        {"left,2 Items=1 9 0 x7", 6, true, true, 2, {1, 7}, 2},  // only the codes 1 to 8
        {"left,1 Items=", 4, true, true, 1, {}, 0},
        // More codes than places: the first ones are kept.
        {"left,2 Items=123456789", 5, true, true, 2, {1, 2, 3}, 8},
        // Out of order, missing parts, an opening outside the places.
        {"left 2,Items=1", 5, false},
        {"left,2Items=1", 5, false},
        {"2 Items=1", 5, false},
        {"left,2 Items", 5, false},
        {"left=,2 Items", 5, false},
        {"left,0 Items=1", 5, false},
        {"left,4 Items=1", 5, false},
        {"left,-1 Items=1", 5, false},
        {"left,99999999999999999999 Items=1", 5, false},
        {"left,x Items=1", 5, false},
        {"", 5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CM3KolbaParams params;
        std::string why;
        // Starts at a value no text can give, so a parse that leaves the count unset is noticed.
        int written = -1;
        ASSERT_EQ(CM3KolbaItem::ParseParams(k.text, k.height, &params, &why, &written), k.made) << why;
        if (!k.made) {
            EXPECT_FALSE(why.empty());
            // The refused cases leave the remaining fields at their defaults, so these must not be
            // compared.
            continue;
        }
        EXPECT_EQ(params.leftOpening, k.left);
        EXPECT_EQ(params.openingOffset, k.opening);
        EXPECT_EQ(params.codes, k.codes);
        EXPECT_EQ(written, k.written);
    }
}

// Lets tests start a flask level, read a flask's figures by place and run its frames. Calling
// StartFlask again replaces the level, so a flask or board taken before has to be fetched anew.
class KolbaTest : public m3test::BlockerLevelFixture {
protected:
    // A flask on column 3 from row 1 of that height and text; (3, 2) exists, the
    // rest of its rows are made for it. Figures of two colours left and right.
    CM3& StartFlask(int height, const std::string& params) {
        std::vector<std::string> rows;
        for (int r = 1; r <= 9; ++r) {
            std::string row;
            // The two colours alternate like a chessboard: column 1 has item 1 in row 1 and item 2
            // in row 2. Neighbours always differ, so these figures form no match of their own.
            for (int c : {1, 2, 4, 5})
                row += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + r) % 2) + "\"/>";
            if (r == 1)
                row += "<Cell num=\"3\" Kolba=\"" + std::to_string(height) + "\" KolbaParams=\"" + params + "\"/>";
            // Column 3 exists in rows 1 and 2 only; further down it is a hole, which the flask has
            // to fill.
            if (r == 2) row += "<Cell num=\"3\"/>";
            rows.push_back(row);
        }
        CM3& board = Start({rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], rows[8]});
        board.ForTesting().screen.levelStartState = 0;
        return board;
    }
    CM3KolbaItem* Flask() const { return At<CM3KolbaItem>(3, 1); }
    // The colour of the figure at place j (held inside or at the opening), -1 for none.
    int ColourAt(int place) const {
        const CM3KolbaItem* f = Flask();
        // A held figure counts for its new place as soon as it sets off, before it arrives. The
        // figure resting at the opening belongs to the board cell, so it is looked up separately.
        // Codes start at 1 and colours at 0.
        if (f->held[size_t(place)]) return f->held[size_t(place)]->colour;
        if (place == f->OpeningPlace() && f->atOpening) return static_cast<CM3StandartItem*>(f->atOpening)->colour;
        return -1;
    }
    // The flask's frames, each followed by the removal of the cells it asked for.
    void Step(double seconds) {
        CM3KolbaItem* flask = Flask();
        for (double t = 0; t < seconds - 1e-9; t += 0.01) {
            flask->Update(0.01);
            // The flask only queues its cells, so they go after its update has returned and not
            // while it is still running.
            board_->RemoveQueuedCells();
        }
    }
};

// The codes form one block that takes in the opening and is shifted to fit. With height 7 and
// opening 1 the two figures fill places 0 and 1; with height 6 and opening 4, the last place, they
// fill 2 and 3. A single code goes to the opening itself.
TEST_F(KolbaTest, FewerCodesThanPlacesSitAroundTheOpening) {
    struct Case {
        int height;
        const char* params;
        std::vector<int> colours;  // by place, -1 empty
    } cases[] = {
        {5, "left,2 Items=12", {0, 1, -1}},
        {7, "left,3 Items=3", {-1, -1, 2, -1, -1}},
        {7, "right,1 Items=12", {0, 1, -1, -1, -1}},
        {6, "right,4 Items=12", {-1, -1, 0, 1}},
        {6, "left,2 Items=1234", {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.params);
        StartFlask(k.height, k.params);
        ASSERT_NE(Flask(), nullptr) << Told();
        for (size_t j = 0; j < k.colours.size(); ++j) EXPECT_EQ(ColourAt(int(j)), k.colours[j]) << "place " << j;
        const CM3Cell* opening = board_->GetCell(3, Flask()->OpeningRow());
        // The cell must hold an item exactly when a colour is expected at the opening's place.
        EXPECT_EQ(opening->item.get() != nullptr, k.colours[size_t(Flask()->OpeningPlace())] >= 0)
            << "the opening cell holds the figure of its place";
    }
}

TEST_F(KolbaTest, TheFlaskMakesItsMissingCellsCoversThemAndClosesTheSideAgainstItsOpening) {
    CM3& board = StartFlask(6, "left,2 Items=123");
    ASSERT_NE(Flask(), nullptr) << Told();
    EXPECT_TRUE(env.Boxes().empty()) << Told();
    // Height 6 from row 1 covers rows 1 to 6. The level already has rows 1 and 2, so the flask
    // makes the four from index 2 on.
    const std::vector<bool> made = {false, false, true, true, true, true};
    for (int i = 0; i < 6; ++i) {
        const CM3Cell* cell = board.GetCell(3, 1 + i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_TRUE(cell->locks[M3Lock_Flask]) << i;
        EXPECT_EQ(Flask()->madeCells[size_t(i)], made[size_t(i)]) << "the top cell is never made, " << i;
        EXPECT_EQ(cell->madeByFlask, made[size_t(i)]) << i;
    }
    // Opening 2 counted from the top row 1 lies in row 3.
    EXPECT_TRUE(board.GetCell(3, 3)->secondRightEdge) << "a left opening closes its right side";
    EXPECT_TRUE(CM3Cell::HasRightWall(board.GetCell(3, 3)));
    EXPECT_FALSE(board.GetCell(2, 3)->secondRightEdge);
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(3, 3)), M3Kind_Standart);
    EXPECT_EQ(board.GetCell(3, 2)->item, nullptr) << "the other figures are the flask's own";

    StartFlask(6, "right,2 Items=123");
    // A cell stores the wall on its right edge only, so closing the left side of column 3 has to
    // mark column 2.
    EXPECT_TRUE(board_->GetCell(2, 3)->secondRightEdge) << "a right opening closes the cell left of it";
    EXPECT_FALSE(board_->GetCell(3, 3)->secondRightEdge);
}

TEST_F(KolbaTest, TheFiguresFlowIntoTheOpeningFromAboveThenFromBelowAndTheEmptyFlaskGoes) {
    CM3& board = StartFlask(6, "left,2 Items=123");
    CM3KolbaItem* flask = Flask();
    ASSERT_NE(flask, nullptr) << Told();
    Step(0.1);
    CM3Cell* opening = board.GetCell(3, 3);
    // Place 1 is the opening and holds code 2, which is colour 1.
    ASSERT_EQ(ColourAt(1), 1);
    // Stands in for a match: the figure leaves the opening cell and the flask sees the gap at its
    // next update.
    auto matched = [&] { CM3Item::DestroyFrom(opening->item); };

    matched();
    // Long enough for the figure to set off but not to arrive, so its place has changed while the
    // board cell is still empty.
    Step(0.05);
    EXPECT_EQ(ColourAt(1), 0) << "the figure above moves down";
    EXPECT_EQ(ColourAt(0), -1);
    EXPECT_EQ(opening->item, nullptr) << "it reaches the opening only on arrival";
    Step(0.5);
    ASSERT_EQ(CM3Cell::GetItemKind(opening), M3Kind_Standart);
    EXPECT_EQ(static_cast<CM3StandartItem*>(opening->item.get())->colour, 0);
    EXPECT_EQ(opening->item->y, opening->y) << "at its cell's corner";
    EXPECT_EQ(ColourAt(2), 2) << "the figure below waits while one comes from above";

    matched();
    // Places 0 and 1 are now empty, so the opening can only be filled from place 2.
    Step(0.6);
    ASSERT_EQ(CM3Cell::GetItemKind(opening), M3Kind_Standart) << "with none above, the one below rises";
    EXPECT_EQ(static_cast<CM3StandartItem*>(opening->item.get())->colour, 2);
    EXPECT_FALSE(flask->IsEmpty());

    matched();
    Step(0.02);
    EXPECT_TRUE(flask->IsEmpty());
    for (int r = 1; r <= 2; ++r) EXPECT_NE(board.GetCell(3, r), nullptr) << "a cell that existed stays, " << r;
    // Only the cells the flask made are taken away; rows 1 and 2 came from the level.
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(board.GetCell(3, r), nullptr) << "a made cell is a hole again, " << r;
    // Updated directly for 0.7 s, since the cells are already gone and nothing is left to remove.
    for (int i = 0; i < 70; ++i) flask->Update(0.01);
    EXPECT_TRUE(flask->dying) << "it fades out and dies";
    EXPECT_DOUBLE_EQ(flask->deathFade, 0.0);
}

// Here the flask is destroyed while it still has a figure, not emptied first, so its cover and
// wall must be undone by another route than the flow.
TEST_F(KolbaTest, AFlaskThatDiesLiftsItsCoverAndOpensItsClosedSide) {
    CM3& board = StartFlask(5, "left,1 Items=1");
    ASSERT_NE(Flask(), nullptr);
    CM3Item::DestroyFrom(board.GetCell(3, 1)->item);
    for (const auto& item : board.Effects().dyingItems) item->Update(0.01);
    // Destroys the flask for good after one update as a dying item, so the checks see the state it
    // leaves behind.
    board.ForTesting().effects.dyingItems.clear();
    EXPECT_FALSE(board.GetCell(3, 2)->secondRightEdge);
    // The null check is needed because cells made by the flask may be gone.
    for (int r = 1; r <= 5; ++r)
        if (const CM3Cell* cell = board.GetCell(3, r)) EXPECT_FALSE(cell->locks[M3Lock_Flask]) << r;
}

// The refused flasks leave an empty cell and a message. The last case has four codes for three
// places and is made all the same, so a message alone does not mean a missing flask.
TEST_F(KolbaTest, ABadFlaskGetsALineOfTheBoxAndTheLevelPlaysOn) {
    struct Case {
        int height;
        const char* params;
        const char* told;
        bool made;
    } cases[] = {
        {2, "left,1 Items=1", "has a flask of 2 rows", false},
        {11, "left,1 Items=1", "has a flask of 11 rows", false},  // from row 1 past row 10
        {5, "left 2,Items=1", "KolbaParams", false},
        {4, "left,3 Items=1", "opening at 3", false},
        {5, "left,4 Items=1", "opening at 4", false},
        {5, "left,2 Items=1234", "Wrong items count for Kolba: ItemsCount=4, should be <= 3", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.params);
        // Without this, text from an earlier case could satisfy the search for this one.
        platform::testing::MessageBoxes().clear();
        CM3& board = StartFlask(k.height, k.params);
        ASSERT_TRUE(board.Level().loaded);
        EXPECT_EQ(Flask() != nullptr, k.made);
        EXPECT_NE(Told().find(k.told), std::string::npos) << Told();
        // The level has no cell at (3, 5), so one found there could only come from the flask.
        if (!k.made) EXPECT_EQ(board.GetCell(3, 5), nullptr) << "no cell is made for a flask left out";
    }
}

}  // namespace
