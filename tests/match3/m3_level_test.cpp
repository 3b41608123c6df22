// Level files and the level start: attributes, holes, walls, centring, goals, the
// HUD's goal indicators, malformed and unplayable files, and the initial analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "game/screen_reports.h"
#include "tests/match3/m3_test_env.h"
#include "tests/support/scratch_folder.h"

using m3test::BoardEnv;

namespace {

// Records what the board reports to its parent.
class Parent : public CMessage {
public:
    // Codes are kept in the order they arrive, so a test can compare the whole list and notice a
    // report that comes twice.
    void OnMessage(int code, CPicturesSet*) override { codes.push_back(code); }
    std::vector<int> codes;
};

// The order fixes the indices: red 0, green 1, blue 2, gold 3. A cell's Item attribute counts from
// 1, so Item="2" is green. Tile 1 is removed by red and blue, tile 2 by blue alone, which the goal
// tests depend on.
const char* const kPalette =
    "<Item fname=\"fig_red\" chance=\"1\" remove_tile1=\"1\"/>"
    "<Item fname=\"fig_green\" chance=\"1\"/>"
    "<Item fname=\"fig_blue\" chance=\"1\" remove_tile1=\"2\" remove_tile2=\"1\"/>"
    "<Item fname=\"fig_gold\" chance=\"1\"/>";

// A block of AnyItem cells, columns c0..c1 and rows r0..r1.
std::string Block(int c0, int c1, int r0, int r1, const std::string& extra = "") {
    // Both ends are included, so Block(0, 2, 0, 2) writes nine cells. Rows are written from r0
    // down, one Line each.
    std::string xml;
    for (int r = r0; r <= r1; ++r) {
        xml += "<Line num=\"" + std::to_string(r) + "\">";
        // With no extra text a space is still left before the closing slash. The test with the
        // hole searches for exactly that spelling.
        for (int c = c0; c <= c1; ++c) xml += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\" " + extra + "/>";
        xml += "</Line>";
    }
    return xml;
}

// Each test writes its own level 1 and starts it through Start. The pictures are put in place
// beforehand, so a box about a missing picture can only come from a name the test itself adds.
class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        env.SetLevelList({1, 2, 3});
        // A palette entry gives only the bare name; the loader looks for it in graph\m3 with .png
        // added, so the pictures are stored under that full path.
        for (const char* f : {"fig_red", "fig_green", "fig_blue", "fig_gold"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 64, 64);
        env.kiln.AddPicture("graph\\m3\\border\\tile_yellow.png", 64, 64);
        env.kiln.AddPicture("graph\\m3\\border\\tile_green.png", 64, 64);
    }
    // Writes level 1 and starts it on a new board.
    CM3& Start(const std::string& levelBody, const std::string& levelAttributes = "") {
        // Replaces the file each time, so a test may call Start in a loop with other contents. The
        // root always has num="1"; further attributes go behind it.
        env.kiln.AddFile("level\\001.xml", "<Level num=\"1\" " + levelAttributes + ">" + levelBody + "</Level>");
        CM3& board = env.NewBoard();
        // Init hands over the parent before InitLevel reads the file, so the board has somewhere
        // to report to by its first update.
        board.Init(&parent);
        board.InitLevel(1);
        return board;
    }
    int CountBoxes(const std::string& caption) const {
        int n = 0;
        // The comparison yields 0 or 1, which is added directly.
        for (const auto& b : platform::testing::MessageBoxes()) n += b.caption == caption;
        return n;
    }
    // Problems of that caption, shown alone or among those of one file's box.
    int CountProblems(const std::string& caption) const {
        // A lone problem has a box with its own caption, while several from one file share a box
        // whose text lists each on a line starting with its caption. Adding both forms gives the
        // same count either way.
        int n = CountBoxes(caption);
        for (const auto& b : platform::testing::MessageBoxes())
            for (size_t at = b.text.find("\n" + caption + ": "); at != std::string::npos;
                 at = b.text.find("\n" + caption + ": ", at + 1))
                ++n;
        return n;
    }

    BoardEnv env;
    Parent parent;
};

TEST_F(LevelTest, EveryCellAttributeLandsInTheDescription) {
    // Pairs an attribute's name with a pointer to the int member it should fill, so one loop can
    // write the attributes and another can check them.
    struct Attr {
        const char* name;
        int CM3CellDesc::*field;
    } attrs[] = {
        {"Stone", &CM3CellDesc::Stone}, {"AnyItem", &CM3CellDesc::AnyItem}, {"Bricks", &CM3CellDesc::Bricks},
        {"Frozen", &CM3CellDesc::Frozen}, {"Fog", &CM3CellDesc::Fog}, {"Box", &CM3CellDesc::Box},
        {"Bonus", &CM3CellDesc::Bonus}, {"Item", &CM3CellDesc::Item}, {"Tiles", &CM3CellDesc::Tiles},
        {"Key", &CM3CellDesc::Key}, {"Lock", &CM3CellDesc::Lock}, {"IsEmpty", &CM3CellDesc::IsEmpty},
        {"DisableFire", &CM3CellDesc::DisableFire}, {"FireSource", &CM3CellDesc::FireSource},
        {"Zhuk", &CM3CellDesc::Zhuk}, {"DisableBonus", &CM3CellDesc::DisableBonus},
        {"Moving", &CM3CellDesc::Moving}, {"Coin", &CM3CellDesc::Coin}, {"Kaplja", &CM3CellDesc::Kaplja},
        {"BombButton", &CM3CellDesc::BombButton}, {"BombBombButton", &CM3CellDesc::BombBombButton},
        {"Chain", &CM3CellDesc::Chain}, {"MovingObject", &CM3CellDesc::MovingObject},
        {"ForceTileGeneration", &CM3CellDesc::ForceTileGeneration}, {"Cannon", &CM3CellDesc::Cannon},
        {"BlackFog", &CM3CellDesc::BlackFog}, {"HiddenCannonTarget", &CM3CellDesc::HiddenCannonTarget},
        {"ToggleButton", &CM3CellDesc::ToggleButton}, {"Trunk", &CM3CellDesc::Trunk},
        {"Bottle", &CM3CellDesc::Bottle}, {"BombButtonItem", &CM3CellDesc::BombButtonItem},
        {"Stump", &CM3CellDesc::Stump}, {"Snow", &CM3CellDesc::Snow}, {"Count", &CM3CellDesc::Count},
        {"NeededItem", &CM3CellDesc::NeededItem}, {"NeededCompleteStumpX", &CM3CellDesc::NeededCompleteStumpX},
        {"NeededCompleteStumpY", &CM3CellDesc::NeededCompleteStumpY},
        {"DisableItemGeneration", &CM3CellDesc::DisableItemGeneration},
        {"IgnoreInitialAnalysis", &CM3CellDesc::IgnoreInitialAnalysis}, {"Kolba", &CM3CellDesc::Kolba},
        {"DeleteCell", &CM3CellDesc::DeleteCell}, {"BottomWall", &CM3CellDesc::BottomWall},
        {"BottomStones", &CM3CellDesc::BottomStones}, {"BottomBoards", &CM3CellDesc::BottomBoards},
        {"RightWall", &CM3CellDesc::RightWall}, {"RightStones", &CM3CellDesc::RightStones},
        {"RightBoards", &CM3CellDesc::RightBoards},
    };
    std::string cell = "<Cell num=\"3\"";
    int value = 1;
    // Tiles must be 1..4, Item a palette colour and Zhuk a creature kind; the rest
    // take distinct values.
    auto valueOf = [&value](const std::string& name) {
        // The running value grows only for ordinary attributes: Stone gets 101, AnyItem 102,
        // Bricks 103. Since these differ, a value that lands in the wrong member is noticed.
        return name == "Tiles" ? 2 : name == "Item" ? 1 : name == "Zhuk" ? 3 : 100 + value++;
    };
    for (const Attr& a : attrs) {
        const int v = valueOf(a.name);
        cell += std::string(" ") + a.name + "=\"" + std::to_string(v) + "\"";
    }
    cell += " Param=\"Coin=1 x=3 y=4\" ToggleParam=\"OneTime\" KolbaParams=\"left,2\" Uorder=\"U=2\"/>";
    // The row is given in two Line elements, the special cell in column 3 and plain cells in
    // columns 5 to 7. The plain ones serve to check the defaults.
    CM3& board = Start(std::string(kPalette) + "<Line num=\"2\">" + cell + "</Line>" + Block(5, 7, 2, 2),
                       "OffsetX=\"7\" OffsetY=\"8\" TimeLimit=\"90\" MovesLimit=\"25\" Version=\"3\"");
    const CM3Cell* c = board.GetCell(3, 2);
    ASSERT_NE(c, nullptr);
    // The counter goes back to its start, so the second pass over the same table works out the
    // same numbers as the first.
    value = 1;
    for (const Attr& a : attrs) {
        EXPECT_EQ(c->desc.*a.field, valueOf(a.name)) << a.name;
    }
    EXPECT_EQ(c->desc.Param, "Coin=1 x=3 y=4");
    EXPECT_EQ(c->desc.ToggleParam, "OneTime");
    EXPECT_EQ(c->desc.KolbaParams, "left,2");
    EXPECT_EQ(c->desc.Uorder, "U=2");
    EXPECT_EQ(board.Level().file.offsetX, 7);
    EXPECT_EQ(board.Level().file.offsetY, 8);
    EXPECT_EQ(board.Level().file.timeLimit, 90);
    EXPECT_EQ(board.Level().file.movesLimit, 25);
    EXPECT_EQ(board.Level().file.version, 3);
    // An untouched cell keeps the defaults, the texts only come with their item.
    const CM3Cell* plain = board.GetCell(5, 2);
    // The default is -1 because 0 would name a real column or row.
    EXPECT_EQ(plain->desc.NeededCompleteStumpX, -1);
    EXPECT_EQ(plain->desc.NeededCompleteStumpY, -1);
    EXPECT_EQ(plain->desc.Param, "");
}

TEST_F(LevelTest, PaletteEntriesReadNameChanceArrowAndTiles) {
    // The fixture adds only the four plain figures, so the arrow's picture has to be added here.
    env.kiln.AddPicture("graph\\m3\\fig_arrow.png", 64, 64);
    CM3& board = Start(
        "<Item fname=\"fig_red\" chance=\"2.5\" remove_tile1=\"3\" remove_tile2=\"0\" remove_tile10=\"4\"/>"
        "<Item fname=\"fig_arrow\"/><Item fname=\"fig_green\" chance=\"x\"/>" +
        Block(0, 2, 0, 2));
    ASSERT_EQ(board.Level().file.paletteCount, 3);
    const CM3PaletteEntry& red = board.Level().file.palette[0];
    EXPECT_EQ(red.name, "fig_red");
    EXPECT_EQ(red.chance, 2.5);
    EXPECT_FALSE(red.arrow);
    // The attributes count from 1 and the array from 0: remove_tile1 fills element 0 and
    // remove_tile10 element 9.
    EXPECT_EQ(red.removeTiles[0], 3);
    EXPECT_EQ(red.removeTiles[1], 0) << "only values above 0 are kept";
    EXPECT_EQ(red.removeTiles[9], 4);
    EXPECT_NE(red.picture, nullptr);
    // This entry gives nothing but its fname, so the arrow flag has to come from there.
    EXPECT_TRUE(board.Level().file.palette[1].arrow);
    EXPECT_EQ(board.Level().file.palette[1].chance, 1.0);
    EXPECT_EQ(board.Level().file.palette[2].chance, 1.0) << "a malformed chance keeps the default";
    // The chance "x" falls back to 1.0 without being reported as a problem.
    EXPECT_EQ(CountBoxes(kBadLevelCaption), 0);
}

TEST_F(LevelTest, HolesStayEmptyAndTheBoardIsCentred) {
    // A small block off the corner, a block that fills all 21 columns and 11 rows, and one further
    // inside, so the centring is tried with different first columns and rows.
    struct Case {
        int c0, c1, r0, r1;
    } cases[] = {{2, 4, 1, 2}, {0, 20, 0, 10}, {5, 8, 3, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "columns " << k.c0 << ".." << k.c1 << ", rows " << k.r0 << ".." << k.r1);
        // A hole in the middle of the block.
        std::string body = Block(k.c0, k.c1, k.r0, k.r1);
        // The hole is the second cell of the first row. The block's outer columns and rows stay as
        // they were, so the hole must not shift the centre.
        const int holeC = k.c0 + 1, holeR = k.r0;
        const std::string hole = "<Cell num=\"" + std::to_string(holeC) + "\" AnyItem=\"1\" />";
        // The same cell text occurs once in each row; find stops at the first, which lies in row
        // r0 because Block writes that row first.
        body.replace(body.find(hole), hole.size(), "");
        CM3& board = Start(std::string(kPalette) + body);
        const int w = k.c1 - k.c0 + 1, h = k.r1 - k.r0 + 1;
        // For columns 2 to 4 the width is 3, so the origin is 683 - 128 - 96 = 459. Column 2 then
        // starts at 587 and column 4 ends at 779, with 683 in the middle.
        EXPECT_EQ(board.OriginX(), 683 - 64 * k.c0 - (64 * w) / 2);
        EXPECT_EQ(board.OriginY(), 404 - 64 * k.r0 - (64 * h) / 2);
        EXPECT_FALSE(board.CellExists(holeC, holeR));
        // In the case that starts at column 0 this asks for column -1, so CellExists has to answer
        // false for numbers off the board too.
        EXPECT_FALSE(board.CellExists(k.c0 - 1, k.r0));
        const CM3Cell* cell = board.GetCell(k.c1, k.r1);
        ASSERT_NE(cell, nullptr);
        double x, y;
        board.CellToScreen(k.c1, k.r1, &x, &y);
        EXPECT_EQ(cell->x, x);
        EXPECT_EQ(cell->y, y);
        EXPECT_TRUE(board.Level().loaded);
    }
}

// When one side names several kinds, the wall wins over stones, and stones win over boards.
TEST_F(LevelTest, WallTypesAndTheirPrecedence) {
    struct Case {
        const char* attributes;
        int right, bottom;
    } cases[] = {
        {"RightBoards=\"1\"", M3Wall_Boards, 0},
        {"RightStones=\"1\" RightBoards=\"1\"", M3Wall_Stones, 0},
        {"RightWall=\"1\" RightStones=\"1\" RightBoards=\"1\"", M3Wall_Wall, 0},
        {"BottomBoards=\"1\"", 0, M3Wall_Boards},
        {"BottomStones=\"1\" BottomBoards=\"1\"", 0, M3Wall_Stones},
        {"BottomWall=\"1\" BottomStones=\"1\" BottomBoards=\"1\"", 0, M3Wall_Wall},
        {"", 0, 0},
    };
    for (const Case& k : cases) {
        // The cell under test sits alone in row 4, below the block. It is thus given only once; a
        // second entry for a cell of the block would be refused.
        CM3& board = Start(std::string(kPalette) + Block(0, 3, 0, 3) +
                           "<Line num=\"4\"><Cell num=\"1\" AnyItem=\"1\" " + k.attributes + "/></Line>");
        const CM3Cell* cell = board.GetCell(1, 4);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(CM3Cell::GetRightWallType(cell), k.right) << k.attributes;
        EXPECT_EQ(CM3Cell::GetBottomWallType(cell), k.bottom) << k.attributes;
    }
}

TEST_F(LevelTest, TilesMakeGoalsWithTheLastPaletteEntryThatRemovesThem) {
    CM3& board = Start(std::string(kPalette) + Block(0, 5, 0, 4) +
                       "<Line num=\"5\"><Cell num=\"0\" AnyItem=\"1\" Tiles=\"1\"/><Cell num=\"1\" AnyItem=\"1\" "
                       "Tiles=\"2\"/><Cell num=\"2\" AnyItem=\"1\" Tiles=\"1\"/></Line>");
    // Three cells carry tiles but only two numbers occur. Goals are listed in the order their
    // numbers are first met, and the second cell with tile 1 adds none.
    EXPECT_EQ(board.Level().goalCount, 2);
    EXPECT_EQ(board.Level().goalTiles[0], 1);
    EXPECT_EQ(board.Level().goalTiles[1], 2);
    EXPECT_EQ(board.Level().goalPaletteEntries[0], 2) << "fig_red and fig_blue remove tile 1; the last counts";
    // Tile 2 is removed by fig_blue alone, so its entry is index 2 as well.
    EXPECT_EQ(board.Level().goalPaletteEntries[1], 2);
    EXPECT_TRUE(board.GetCell(0, 5)->tile);
    EXPECT_EQ(board.GetCell(1, 5)->tileNumber, 2);
    EXPECT_EQ(board.GetCell(0, 5)->tileFade, 1.0);
    ASSERT_NE(board.Screen().hud, nullptr);
    EXPECT_NE(board.Screen().hud->FindElement(203), nullptr);
    // Element 303 belongs to the second goal; the next test has a single goal and expects it to be
    // missing.
    EXPECT_NE(board.Screen().hud->FindElement(303), nullptr);
    EXPECT_EQ(board.Level().goalFlightTargets[0], 620);
    EXPECT_EQ(board.Level().goalFlightTargets[1], 733);
}

TEST_F(LevelTest, OneGoalHasNoSecondIndicatorAndLimitsMoveItLeft) {
    // Has to be set before Start, because the level takes its mode from the profile while it
    // starts.
    g_profileManager->Active()->MovesLimitMode = 1;
    CM3& board = Start(std::string(kPalette) + Block(0, 5, 0, 4) +
                       "<Line num=\"5\"><Cell num=\"0\" AnyItem=\"1\" Tiles=\"1\"/></Line>");
    EXPECT_EQ(board.Level().goalCount, 1);
    EXPECT_NE(board.Screen().hud->FindElement(203), nullptr);
    EXPECT_EQ(board.Screen().hud->FindElement(303), nullptr);
    // A single goal's target moves 171 to the left when a limit is shown, from 676 to 505.
    EXPECT_EQ(board.Level().goalFlightTargets[0], 676 - 171);
    // The level file has no MovesLimit attribute, so the mode here comes from the profile.
    EXPECT_TRUE(board.Level().movesMode);
    EXPECT_FALSE(board.Level().timedMode);
}

// Bad data is refused piece by piece with an error box; the rest of the level loads.
TEST_F(LevelTest, MalformedPiecesAreRefusedAndTheRestLoads) {
    // One entry more than the palette's ten places.
    std::string elevenItems;
    for (int i = 0; i < 11; ++i) elevenItems += "<Item fname=\"fig_red\"/>";
    struct Case {
        const char* what;
        std::string body;
        // Counts refused pieces, not boxes. The first case has three: column 21, column -4 and a
        // cell without a number. In a line outside the board each of its cells counts.
        int badProblems;
        // A plain function pointer, which only lambdas without captures can fill, so each check
        // works from the board alone.
        void (*check)(const CM3&);
    } cases[] = {
        {"cell outside the board", std::string(kPalette) + Block(0, 2, 0, 2) +
             "<Line num=\"1\"><Cell num=\"21\" AnyItem=\"1\"/><Cell num=\"-4\"/><Cell AnyItem=\"1\"/></Line>",
         3, [](const CM3& b) { EXPECT_TRUE(b.CellExists(2, 2)); }},
        {"line outside the board", std::string(kPalette) + Block(0, 2, 0, 2) +
             "<Line num=\"11\"><Cell num=\"1\"/></Line><Line><Cell num=\"1\"/></Line>",
         2, [](const CM3& b) { EXPECT_TRUE(b.CellExists(0, 0)); }},
        {"eleventh Item", elevenItems + Block(0, 2, 0, 2), 1,
         [](const CM3& b) { EXPECT_EQ(b.Level().file.paletteCount, 10); }},
        {"Item without fname", std::string("<Item chance=\"1\"/>") + kPalette + Block(0, 3, 0, 3), 1,
         [](const CM3& b) {
             // The entry without a name takes no place, so the four good ones keep the indices 0
             // to 3.
             EXPECT_EQ(b.Level().file.paletteCount, 4);
             EXPECT_TRUE(b.CellExists(3, 3)) << "cells after it are still read";
         }},
        {"third tile number", std::string(kPalette) + Block(0, 3, 0, 3) +
             "<Line num=\"4\"><Cell num=\"0\" AnyItem=\"1\" Tiles=\"1\"/><Cell num=\"1\" AnyItem=\"1\" Tiles=\"2\"/>"
             "<Cell num=\"2\" AnyItem=\"1\" Tiles=\"3\"/></Line>",
         1, [](const CM3& b) {
             // The board holds two goals. The third number loses its tile, but the cell itself
             // stays.
             EXPECT_EQ(b.Level().goalCount, 2);
             EXPECT_FALSE(b.GetCell(2, 4)->tile);
             EXPECT_TRUE(b.GetCell(1, 4)->tile);
         }},
        {"tile number outside 1..4", std::string(kPalette) + Block(0, 3, 0, 3) +
             "<Line num=\"4\"><Cell num=\"0\" AnyItem=\"1\" Tiles=\"7\"/><Cell num=\"1\" Tiles=\"-1\"/></Line>",
         2, [](const CM3& b) {
             // A refused tile number makes neither a goal nor a tile; the cell is made all the
             // same.
             EXPECT_EQ(b.Level().goalCount, 0);
             EXPECT_FALSE(b.GetCell(0, 4)->tile);
         }},
        {"the same cell twice", std::string(kPalette) + Block(0, 3, 0, 3) +
             "<Line num=\"0\"><Cell num=\"0\" Tiles=\"1\"/></Line>",
         1, [](const CM3& b) { EXPECT_FALSE(b.GetCell(0, 0)->tile); }},
        {"numbers that are not numbers", std::string(kPalette) + Block(0, 3, 0, 3) +
             "<Line num=\"4\"><Cell num=\"0\" Item=\"abc\" Tiles=\"two\"/></Line>",
         0, [](const CM3& b) {
             // Text that is no number reads as 0 and is not reported. For Item 0 means no figure,
             // so the cell exists but is empty.
             EXPECT_EQ(b.GetCell(0, 4)->desc.Item, 0);
             EXPECT_EQ(b.GetCell(0, 4)->item, nullptr);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The list of boxes is shared by all boards, and so are the parent's codes, so both are
        // emptied before each case.
        platform::testing::MessageBoxes().clear();
        parent.codes.clear();
        CM3& board = Start(k.body);
        EXPECT_EQ(CountProblems(kBadLevelCaption), k.badProblems);
        EXPECT_EQ(platform::testing::MessageBoxes().size(), k.badProblems ? 1u : 0u) << "one box for the file";
        EXPECT_TRUE(board.Level().loaded);
        k.check(board);
        // An end is reported from Update, not from InitLevel. Without this call the empty list
        // below would prove nothing.
        board.Update(0.01);
        EXPECT_TRUE(parent.codes.empty()) << "a level with bad pieces is still played";
    }
}

TEST_F(LevelTest, ManyBadEntriesAreToldInOneBoxForTheFile) {
    std::string bad;
    // Each round gives six faulty cells. In the first round column 0 of row 3 is new and only its
    // tile is bad; from the second on the cell is there already and is refused as a duplicate,
    // still one problem.
    for (int i = 0; i < 200; ++i)
        bad += "<Line num=\"3\"><Cell num=\"0\" Tiles=\"9\"/><Cell num=\"40\"/><Cell num=\"-1\"/></Line>"
               "<Line num=\"30\"><Cell num=\"0\"/><Cell num=\"1\"/><Cell num=\"2\"/></Line>";
    platform::testing::MessageBoxes().clear();
    CM3& board = Start(std::string("<Item fname=\"fig_none\"/>") + kPalette + Block(0, 2, 0, 2) + bad);
    EXPECT_TRUE(board.Level().loaded);
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    const auto& box = platform::testing::MessageBoxes()[0];
    EXPECT_NE(box.caption.find("level\\001.xml"), std::string::npos) << box.caption;
    // The missing picture, the first cell's bad tile, then five cells given twice or
    // outside the board, two hundred times over.
    const int problems = 1 + 1 + 199 * 6 + 5;
    // The sum is 1 + 1 + 1194 + 5 = 1201 problems.
    EXPECT_NE(box.text.find(std::to_string(problems) + " problems"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Cannot find item: fig_none"), std::string::npos) << box.text;
    // The box spells out ten problems and sums up the rest, here 1191.
    EXPECT_NE(box.text.find("and " + std::to_string(problems - 10) + " more"), std::string::npos) << box.text;
}

TEST_F(LevelTest, AFigureOfFarGreaterChanceStillStartsTheLevelWithoutAMatch) {
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        env.kiln.Random_Seed(seed);
        // A draw by chance alone would make nearly every figure red and fill the board with
        // matches. The start must still find a board without one, for all 231 cells.
        CM3& board = Start("<Item fname=\"fig_red\" chance=\"65536\"/><Item fname=\"fig_green\"/>"
                           "<Item fname=\"fig_blue\"/><Item fname=\"fig_gold\"/>" +
                           Block(0, 20, 0, 10));
        ASSERT_TRUE(board.Level().loaded);
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        // The count alone is wanted, so no list is passed for the matches themselves.
        EXPECT_EQ(board.FindMatches(snap, nullptr), 0);
        int red = 0;
        // The cast is unchecked and cells are not tested for null; both hold because the block
        // covers the whole board with AnyItem cells.
        for (CM3Cell* cell : board.Cells()) red += static_cast<CM3StandartItem*>(cell->item.get())->GetColour() == 0;
        // The bound is 77 of 231 cells. An even share among four colours would be about 58.
        EXPECT_GT(red, 231 / 3) << "the likely colour is still the most common";
    }
}

TEST_F(LevelTest, MissingFigurePictureShowsItsBoxAndLoadingGoesOn) {
    CM3& board = Start(std::string("<Item fname=\"fig_none\"/>") + kPalette + Block(0, 2, 0, 2));
    // This is the file's only problem, so the box carries the problem's own caption, not the
    // file's.
    EXPECT_EQ(CountBoxes("Cannot find item"), 1);
    EXPECT_EQ(env.Boxes().front(), "Cannot find item: fig_none");
    // The entry keeps its place in the palette with a null picture, so the entries after it are
    // not renumbered.
    EXPECT_EQ(board.Level().file.palette[0].picture, nullptr);
    EXPECT_TRUE(board.Level().loaded);
}

// A level that cannot be played is reported and never counted as won: the first
// Update reports the end once, no transfer starts, the player stays at the row.
TEST_F(LevelTest, UnplayableLevelsAreReportedFromTheFirstUpdate) {
    struct Case {
        const char* what;
        // Null leaves the file out altogether, which is a different case from the empty string, a
        // file with nothing in it.
        const char* file;  // null: no file
        // The list holds the levels 1 to 3, so 7 asks for one it does not have.
        int ordinal;
    } cases[] = {
        {"missing file", nullptr, 1},
        {"empty file", "", 1},
        {"no cells", "<Level num=\"1\"><Item fname=\"fig_red\"/></Level>", 1},
        {"cut short",
         "<Level num=\"1\"><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/><Line num=\"0\"><Cell num=\"0\" AnyI",
         1},
        {"one usable colour",
         "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\" chance=\"0\"/>"
         "<Line num=\"0\"><Cell num=\"0\" AnyItem=\"1\"/><Cell num=\"1\" AnyItem=\"1\"/>"
         "<Cell num=\"2\" AnyItem=\"1\"/></Line></Level>",
         1},
        {"ordinal not in the list", "<Level/>", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        platform::testing::MessageBoxes().clear();
        parent.codes.clear();
        // The file of the previous case is still stored, so it is erased first; otherwise a case
        // without a file would load the old one.
        env.kiln.files.erase("level\\001.xml");
        if (k.file) env.kiln.AddFile("level\\001.xml", k.file);
        // Kept for the comparison at the end: a level that never loaded must not move the player
        // on.
        const int levelBefore = g_profileManager->GetLevel();
        CM3& board = env.NewBoard();
        board.Init(&parent);
        board.InitLevel(k.ordinal);
        EXPECT_TRUE(parent.codes.empty()) << "never reported from inside InitLevel";
        // The refusal shows its box while the level starts, whereas the message to the parent
        // waits for the first update.
        EXPECT_EQ(CountBoxes(kBadLevelCaption), 1);
        EXPECT_FALSE(board.Level().loaded);
        board.Update(0.01);
        // The second update shows that the end is not reported again; the list below must hold
        // exactly one code.
        board.Update(0.01);
        EXPECT_EQ(parent.codes, std::vector<int>{screen_report::kMatch3Over});
        EXPECT_FALSE(board.Results().transferStarted);
        EXPECT_EQ(g_profileManager->GetLevel(), levelBefore);
    }
}

TEST_F(LevelTest, InitialAnalysisLeavesNoMatchAndAMoveForManySeeds) {
    for (int seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        env.kiln.Random_Seed(seed);
        // Both random sources are seeded, the environment's own and the C library style one, so a
        // failing seed gives the same board when run again.
        CrtSrand(uint32_t(seed));
        // Three colours on an odd shape with a hole and a wall.
        CM3& board =
            Start("<Item fname=\"fig_red\"/><Item fname=\"fig_green\"/><Item fname=\"fig_blue\" chance=\"0.5\"/>" +
                  Block(0, 6, 0, 5) +
                  "<Line num=\"6\"><Cell num=\"2\" AnyItem=\"1\" RightWall=\"1\"/>"
                  "<Cell num=\"3\" AnyItem=\"1\"/><Cell num=\"5\" AnyItem=\"1\"/></Line>");
        ASSERT_TRUE(board.Level().loaded);
        CM3Snapshot snap;
        board.TakeSnapshot(&snap);
        EXPECT_EQ(board.FindMatches(snap, nullptr), 0);
        // Having no match is not enough: at least one move must be open, or the player would begin
        // stuck.
        EXPECT_GE(board.CountPossibleMoves(), 1);
        // Cells() also has null entries for places without a cell, hence the test before use.
        for (CM3Cell* cell : board.Cells())
            if (cell) {
                // Stops the test before the unchecked cast below if the cell holds another kind of
                // item.
                ASSERT_EQ(CM3Cell::GetItemKind(cell), M3Kind_Standart);
                const int colour = static_cast<CM3StandartItem*>(cell->item.get())->GetColour();
                EXPECT_TRUE(colour >= 0 && colour < 3);
            }
    }
}

TEST_F(LevelTest, FixedFiguresKeepTheirColourAndTheirMatch) {
    // Three figures fixed by Item="2" lie side by side in row 0, a match from the outset that the
    // analysis may not recolour.
    CM3& board =
        Start(std::string(kPalette) + Block(0, 4, 1, 4) +
              "<Line num=\"0\"><Cell num=\"0\" Item=\"2\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"2\"/>"
              "</Line>");
    // Item counts from 1 and colours from 0, so Item="2" comes back as colour 1.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(static_cast<CM3StandartItem*>(board.GetCell(c, 0)->item.get())->GetColour(), 1);
    CM3Snapshot snap;
    board.TakeSnapshot(&snap);
    EXPECT_GE(board.FindMatches(snap, nullptr), 1) << "the analysis gives up; the fixed match stays";
}

TEST_F(LevelTest, FiguresFlyInFromOffTheirCellsAndSettle) {
    // The cell in column 16 widens the board: with columns 2 to 16 its middle is at 9.5, so column
    // 2 lies left of the centre and column 12 right of it.
    CM3& board = Start(std::string(kPalette) + "<Line num=\"3\"><Cell num=\"2\" Item=\"1\" Chain=\"1\"/>"
                       "<Cell num=\"12\" Item=\"2\" IgnoreInitialAnalysis=\"1\"/><Cell num=\"16\" Item=\"3\"/></Line>");
    CM3Item* left = board.GetCell(2, 3)->item.get();
    CM3Item* right = board.GetCell(12, 3)->item.get();
    EXPECT_TRUE(left->chained);
    EXPECT_LT(left->x, board.GetCell(2, 3)->x - 49) << "a cell left of the centre starts further left";
    EXPECT_LT(left->y, board.GetCell(2, 3)->y - 49);
    // A figure right of the centre starts at least 50 further right, but not beyond 1030. The
    // small margin allows for rounding.
    EXPECT_GE(right->x, board.GetCell(12, 3)->x + 50 - 1e-3);
    EXPECT_LE(right->x, 1030 + 1e-3);
    EXPECT_TRUE(board.Turn().initialAnalysisHold);
    EXPECT_DOUBLE_EQ(board.Turn().fallPause, 0.4);
    // 300 steps of a hundredth make three seconds, well past the pause of 0.4. The item pointers
    // stay good, as three single figures of different colours far apart make no match.
    for (int i = 0; i < 300; ++i) board.Update(1.0 / 100);
    // Compared exactly: a figure must end on its cell's position, not just close to it.
    EXPECT_EQ(left->x, board.GetCell(2, 3)->x);
    EXPECT_EQ(right->y, board.GetCell(12, 3)->y);
}

TEST_F(LevelTest, FrozenAndBlackFogAttributesMarkTheirCells) {
    CM3& board =
        Start(std::string(kPalette) + Block(0, 4, 0, 4) +
              "<Line num=\"5\">"
              "<Cell num=\"3\" Frozen=\"1\" AnyItem=\"1\"/><Cell num=\"4\" BlackFog=\"1\" AnyItem=\"1\"/></Line>");
    EXPECT_TRUE(board.Level().loaded);
    // The attribute has to reach the cell's running state, not only its description.
    EXPECT_TRUE(board.GetCell(3, 5)->frozen);
    EXPECT_TRUE(board.GetCell(4, 5)->IsDarkBlackFog());
}

TEST_F(LevelTest, RestartRebuildsTheBoardFromTheFile) {
    CM3& board = Start(std::string(kPalette) + Block(0, 4, 0, 4));
    // The missing cell and the five moves are differences the level file knows nothing of, so they
    // show whether the second start really rebuilds.
    board.RemoveCell(1, 1);
    board.ForTesting().turn.movesMade = 5;
    // The same board is started again without a new Init; the parent given before remains in use.
    board.InitLevel(1);
    EXPECT_TRUE(board.CellExists(1, 1));
    EXPECT_EQ(board.Turn().movesMade, 0);
    EXPECT_TRUE(board.Level().loaded);
}

TEST_F(LevelTest, BoardDefinitionGivesCellSizeAndTileSets) {
    // Three sets, numbered from 1. The second has no mouse_highlight, which is enough for it to be
    // ignored.
    env.kiln.AddFile("graph\\m3\\border\\board_def.xml",
                     "<Layout CellW=\"48\" CellH=\"40\" CellOriginX=\"10\" CellOriginY=\"20\"/>"
                     "<set n=\"1\" tile=\"t1.png\" glow=\"g1.png\" selected=\"s1.png\" mouse_highlight=\"m1.png\"/>"
                     "<set n=\"2\" tile=\"t2.png\" glow=\"g2.png\" selected=\"s2.png\"/>"
                     "<set n=\"6\" tile=\"t1.png\" glow=\"g1.png\" selected=\"s1.png\" mouse_highlight=\"m1.png\"/>");
    // Only the tile picture of the first set is added, and the set still counts as present.
    env.kiln.AddPicture("graph\\m3\\border\\t1.png", 48, 40);
    CM3& board = Start(std::string(kPalette) + Block(0, 1, 0, 1));
    EXPECT_EQ(board.CellWidth(), 48);
    EXPECT_EQ(board.CellHeight(), 40);
    // Set n="1" is element 0 of the array.
    EXPECT_TRUE(board.BoardPictures().sets[0].present);
    EXPECT_NE(board.BoardPictures().sets[0].tile, nullptr);
    EXPECT_FALSE(board.BoardPictures().sets[1].present) << "a set lacking a picture name is ignored";
    // Two columns of 48 give 683 - 48 = 635. The file's CellOriginX of 10 does not enter into this
    // origin.
    EXPECT_EQ(board.OriginX(), 683 - (48 * 2) / 2);
}

TEST_F(LevelTest, BoardDefinitionNumbersOutOfRangeAreHeldToABoardThatFits) {
    struct Case {
        const char* layout;
        // Sizes are held between 1 and 512: 100000 becomes 512, while 0 and -40 become 1, so no
        // cell is left without a width or height.
        int cellW, cellH;
    } cases[] = {
        {"CellW=\"100000\" CellH=\"64\"", 512, 64},
        {"CellW=\"0\" CellH=\"-40\"", 1, 1},
        {"CellW=\"64\" CellH=\"64\" CellOriginX=\"1e308\" CellOriginY=\"nan\"", 64, 64},
    };
    for (const Case& c : cases) {
        env.kiln.AddFile("graph\\m3\\border\\board_def.xml", std::string("<Layout ") + c.layout + "/>");
        CM3& board = Start(std::string(kPalette) + Block(0, 1, 0, 1));
        EXPECT_EQ(board.CellWidth(), c.cellW) << c.layout;
        EXPECT_EQ(board.CellHeight(), c.cellH) << c.layout;
        // isfinite comes first because the origin could be an infinity or not a number; the bound
        // of 1e5 then rules out finite values such as 1e308.
        EXPECT_TRUE(std::isfinite(board.OriginX()) && std::abs(board.OriginX()) < 1e5) << c.layout;
        EXPECT_TRUE(std::isfinite(board.OriginY()) && std::abs(board.OriginY()) < 1e5) << c.layout;
        // One update shows that the board also runs with the corrected numbers.
        board.Update(0.01);
    }
}

TEST(ParseNumberPair, PartsAndBounds) {
    struct Case {
        const char* text;
        bool pair;
        // Without a dash both outputs get the one number: "3" gives 3 and 3. A leading dash
        // separates and is no minus sign, so "-3" gives 0 and 3, and "7-" gives 7 and 0. Numbers
        // too large stop at INT_MAX.
        int a, b;
    } cases[] = {
        {"3", false, 3, 3},
        {"2-5", true, 2, 5},
        {"-3", true, 0, 3},
        {"7-", true, 7, 0},
        {"", false, 0, 0},
        {"12345678901234567890123-4", true, 1234567890 > 0 ? INT_MAX : 0, 4},
        {"99999999999", false, INT_MAX, INT_MAX},
        {"1-99999999999999999999999999", true, 1, INT_MAX},
        {nullptr, false, 0, 0},
    };
    for (const Case& k : cases) {
        // Neither result in the table is -7, so a path that leaves an output unwritten shows up,
        // the null text included.
        int a = -7, b = -7;
        // The text is replaced by a word when null, since a null pointer must not be streamed as a
        // string.
        EXPECT_EQ(ParseNumberPair(&a, &b, k.text), k.pair) << (k.text ? k.text : "null");
        EXPECT_EQ(a, k.a) << (k.text ? k.text : "null");
        EXPECT_EQ(b, k.b) << (k.text ? k.text : "null");
    }
}

TEST_F(LevelTest, PictureSetsFindTheBoardCells) {
    int x1, y1, x2, y2;
    // Asked before a board exists, the function has to refuse rather than look one up that is not
    // there.
    EXPECT_FALSE(pictures_links::BoardCellsRect(0, 0, 0, 0, &x1, &y1, &x2, &y2)) << "no board";
    CM3& board = Start(std::string(kPalette) + Block(0, 3, 0, 3));
    // The order is first and last column, then first and last row.
    ASSERT_TRUE(pictures_links::BoardCellsRect(1, 2, 0, 3, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, int(board.OriginX() + 64 + 1));
    EXPECT_EQ(y1, int(board.OriginY() + 1));
    // The right edge is that of the last column: column 2 starts at 128 and is 64 wide. With x1 at
    // column 1 the rectangle is 128 wide, two cells.
    EXPECT_EQ(x2, int(64 + board.OriginX() + 128 + 1));
    EXPECT_EQ(y2, int(64 + board.OriginY() + 192 + 1));
    // Columns end at 20, so 21 is refused; so is the next call, whose first column 3 lies beyond
    // its last, 1.
    EXPECT_FALSE(pictures_links::BoardCellsRect(0, 21, 0, 0, &x1, &y1, &x2, &y2));
    EXPECT_FALSE(pictures_links::BoardCellsRect(3, 1, 0, 0, &x1, &y1, &x2, &y2));
    // Destroying the board must also end the link to it, or the next call would read a deleted
    // board.
    env.board.reset();
    EXPECT_FALSE(pictures_links::BoardCellsRect(1, 2, 0, 3, &x1, &y1, &x2, &y2)) << "the board has gone";
}

TEST_F(LevelTest, ALevelWithEveryItemAttributeHoldsEachKindInItsCell) {
    // The level file beside this test: figures around one cell (or block) of each of
    // the item attributes.
    const auto file = std::filesystem::path(__FILE__).parent_path() / "every_item_level.xml";
    // The file is stored under level 1's name, which is where the loader looks for it.
    env.kiln.AddFile("level\\001.xml", testsupport::ReadFileBytes(file));
    CM3& board = env.NewBoard();
    board.Init(&parent);
    board.InitLevel(1);
    ASSERT_TRUE(board.Level().loaded);
    EXPECT_EQ(BoardEnv::Boxes(), std::vector<std::string>{}) << "the level is written without a fault";
    struct Case {
        const char* attribute;
        int column, row;
        // The kind expected in that cell. Items larger than a cell are listed at two of their
        // cells, such as the stump at (4, 4) and (5, 5), as each covered cell must report the
        // item's kind.
        int kind;
    };
    const Case cases[] = {
        {"AnyItem", 1, 0, M3Kind_Standart},
        {"Coin", 0, 0, M3Kind_Coin},
        {"Box", 2, 0, M3Kind_Box},
        {"MovingObject", 4, 0, M3Kind_MovingObject},
        {"ToggleButton", 6, 0, M3Kind_ToggleButton},
        {"Kolba", 9, 0, M3Kind_Kolba},
        {"Kolba (its opening below the cap)", 9, 1, M3Kind_Standart},
        {"Cannon (muzzle)", 0, 2, M3Kind_Cannon},
        {"Cannon (breech)", 1, 2, M3Kind_Cannon},
        {"Key", 3, 2, M3Kind_Key},
        {"Stone", 5, 2, M3Kind_Stone},
        {"BombButtonItem", 7, 2, M3Kind_BombButton},
        {"Bonus", 0, 4, M3Kind_Bonus},
        {"Bricks", 2, 4, M3Kind_Leaf},
        {"Stump", 4, 4, M3Kind_Stump},
        {"Stump", 5, 5, M3Kind_Stump},
        {"Snow", 7, 4, M3Kind_Snow},
        {"Kaplja", 0, 6, M3Kind_Kaplja},
        {"BombBombButton", 2, 6, M3Kind_BombBombButton},
        {"FireSource", 4, 7, M3Kind_FireSource},
        {"Trunk", 6, 6, M3Kind_Trunk},
        {"Trunk", 7, 7, M3Kind_Trunk},
        {"Bottle", 9, 6, M3Kind_Bottle},
        {"Bottle", 9, 7, M3Kind_Bottle},
    };
    for (const Case& c : cases) {
        const CM3Cell* cell = board.GetCell(c.column, c.row);
        // Stops at a missing cell before its item is asked for.
        ASSERT_NE(cell, nullptr) << c.attribute;
        EXPECT_EQ(CM3Cell::GetItemKind(cell), c.kind) << c.attribute << " at " << c.column << "," << c.row;
    }
    // The flask made the missing cells of its rows and covers them.
    for (int r = 0; r < 4; ++r) {
        const CM3Cell* cell = board.GetCell(9, r);
        ASSERT_NE(cell, nullptr) << r;
        // The lock goes on all four rows of column 9, including row 1, whose own item is an
        // ordinary figure.
        EXPECT_TRUE(cell->locks[M3Lock_Flask]) << r;
    }
    // The toggle button blocked its cell.
    EXPECT_TRUE(board.GetCell(0, 8)->blocked);
    // The neighbour in the same row stays open, so the button blocks its own target and not the
    // whole row.
    EXPECT_FALSE(board.GetCell(1, 8)->blocked);
}

}  // namespace
