// A loaded level drawn through the real GL device, headless: each figure sits on its
// cell of the centred board, a picture wider than 1.5 cells at half size; the whole
// board through CM3::Render, with the dimming, the frame, the tile sets and a tile;
// creatures at rest and walking, with their shadows and labels, and a fly-off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/resource_manager.h"
#include "game/profile_manager.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_pixel_fixture.h"
#include "tests/framework/font_file_writer.h"
#include "tests/framework/scene_file_writer.h"

namespace fs = std::filesystem;

namespace {

using m3test::kRed, m3test::kGreen, m3test::kBlue, m3test::kBlack, m3test::kWhite, m3test::kFrame, m3test::kCorner,
    m3test::kBack, m3test::kSet1, m3test::kSet2, m3test::kYellow;
using BoardPixelTest = m3test::BoardPixelFixture;

TEST_F(BoardPixelTest, FiguresSitOnTheirCellsOfTheCentredBoard) {
    Picture("graph/m3/fig_red.png", 64, 64, kRed);
    Picture("graph/m3/fig_green.png", 64, 64, kGreen);
    Picture("graph/m3/fig_big.png", 128, 128, kBlue);
    File("level/levels.xml", "<Levels><Level number=\"4\"/></Levels>");
    File("level/004.xml",
         "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/><Item fname=\"fig_big\"/>"
         "<Line num=\"0\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/></Line>"
         "<Line num=\"1\"><Cell num=\"0\" Item=\"2\"/><Cell num=\"1\" Item=\"3\"/><Cell num=\"2\" Item=\"2\"/></Line>"
         "</Level>");
    g_profileManager->LoadLevelList();
    board = std::make_unique<CM3>();
    board->Init(nullptr);
    board->InitLevel(1);
    ASSERT_TRUE(board->Level().loaded);
    EXPECT_EQ(board->OriginX(), 683 - 96);
    EXPECT_EQ(board->OriginY(), 404 - 64);
    for (int i = 0; i < 300; ++i) board->Update(0.01);  // the fly-in and the landing wobble end

    const gfxtest::Frame f = DrawItems();

    struct Case {
        int c, r;
        uint32_t color;
    } cases[] = {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kRed}, {0, 1, kGreen}, {1, 1, kBlue}, {2, 1, kGreen}};
    for (const Case& k : cases) {
        double x, y;
        board->CellToScreen(k.c, k.r, &x, &y);
        for (auto [dx, dy] : {std::pair{4, 4}, std::pair{32, 32}, std::pair{60, 60}})
            EXPECT_TRUE(gfxtest::Near(f.At(int(x) + dx, int(y) + dy), k.color))
                << "cell " << k.c << "," << k.r << " at +" << dx << " is "
                << gfxtest::Hex(f.At(int(x) + dx, int(y) + dy));
    }
    // Outside the board nothing is drawn; the big picture keeps to its cell.
    EXPECT_TRUE(gfxtest::Near(f.At(587 - 5, 340 + 10), kBlack));
    EXPECT_TRUE(gfxtest::Near(f.At(587 + 192 + 5, 340 + 10), kBlack));
    EXPECT_TRUE(gfxtest::Near(f.At(587 + 64 + 32, 340 + 128 + 10), kBlack)) << "half size: nothing below its cell";
}

TEST_F(BoardPixelTest, RenderDrawsTheDimmingFrameTilesAndFigures) {
    // Board pictures are made at twice their drawn size, the corners at theirs.
    for (const char* side : {"straight_border", "straight_shortl", "straight_shortr", "straight_shortlr"})
        Picture(std::string("graph/m3/border/") + side + ".png", 132, 28, kFrame);
    Picture("graph/m3/border/border_corner.png", 20, 20, kCorner);
    Picture("graph/m3/border/tiles_back.png", 132, 132, kBack);
    Picture("graph/m3/border/set1.png", 124, 124, kSet1);
    Picture("graph/m3/border/set2.png", 124, 124, kSet2);
    Picture("graph/m3/border/tile_yellow.png", 132, 132, kYellow);
    Picture("graph/m3/fig_red.png", 64, 64, kRed);
    Picture("graph/m3/fig_green.png", 64, 64, kGreen);
    File("graph/m3/border/board_def.xml",
         "<Layout CellW=\"64\" CellH=\"64\"/>"
         "<set n=\"1\" tile=\"set1.png\" glow=\"set1.png\" selected=\"set1.png\" mouse_highlight=\"set1.png\"/>"
         "<set n=\"2\" tile=\"set2.png\" glow=\"set2.png\" selected=\"set2.png\" mouse_highlight=\"set2.png\"/>");
    File("level/levels.xml", "<Levels><Level number=\"5\"/></Levels>");
    // Two empty cells on top (one with a goal tile) that nothing falls into, and
    // figures with a move but no match below.
    File("level/005.xml",
         "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
         "<Line num=\"0\"><Cell num=\"0\" DisableItemGeneration=\"1\"/>"
         "<Cell num=\"1\" Tiles=\"1\" DisableItemGeneration=\"1\"/><Cell num=\"2\" Item=\"1\"/></Line>"
         "<Line num=\"1\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/></Line>"
         "<Line num=\"2\"><Cell num=\"0\" Item=\"2\"/><Cell num=\"1\" Item=\"1\"/><Cell num=\"2\" Item=\"2\"/></Line>"
         "</Level>");
    g_profileManager->LoadLevelList();
    board = std::make_unique<CM3>();
    board->Init(nullptr);
    board->InitLevel(1);
    ASSERT_TRUE(board->Level().loaded);
    for (int i = 0; i < 300; ++i) board->Update(0.01);  // the level start, the fly-in and the wobble end
    ASSERT_EQ(board->BoardAlpha(), 1.0) << "the board is fully shown";

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kWhite);
    board->Render();
    engine->Gfx_EndScene();
    const gfxtest::Frame f = Grab();

    double x0, y0;
    board->CellToScreen(0, 0, &x0, &y0);
    const int x = int(x0), y = int(y0);
    struct Case {
        const char* what;
        int px, py;
        uint32_t color;
    } cases[] = {
        {"outside the board the scene is darkened by 40 %", 20, 20, 0xFF999999u},
        {"the top side of cell 0,0", x + 32, y - 6, kFrame},
        {"the left side of cell 0,2", x - 6, y + 128 + 32, kFrame},
        {"the right side of cell 2,1", x + 192 + 6, y + 64 + 32, kFrame},
        {"the top-left corner", x - 12, y - 12, kCorner},
        {"the bottom-right corner", x + 192 + 12, y + 192 + 12, kCorner},
        {"the tile set of cell 0,0", x + 32, y + 32, kSet1},
        {"the background between the tile set and the frame", x + 3, y + 63 , kBack},
        {"the goal tile of cell 1,0", x + 64 + 32, y + 32, kYellow},
        {"the figure of cell 2,0", x + 128 + 32, y + 32, kRed},
        {"the figure of cell 1,1", x + 64 + 32, y + 64 + 32, kGreen},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(gfxtest::Near(f.At(k.px, k.py), k.color, 3)) << k.what << ": " << gfxtest::Hex(f.At(k.px, k.py)) << ", not " << gfxtest::Hex(k.color);
}

// The creature's scenes are one square of 64 scene units (32 pixels at the board's
// half size) about its origin: red at rest and walking, green flying off; its shadow a
// blue square of 130 pixels; its label font draws a white "4" of 12 x 20 pixels.
TEST_F(BoardPixelTest, CreaturesWithShadowBodyAndLabelAtRestWalkingAndFlyingOff) {
    for (const char* dir : {"graph/scene_tex", "graph/m3/zhuk", "fonts"}) fs::create_directories(folder / dir);
    Picture("graph/m3/fig_red.png", 64, 64, kRed);
    Picture("graph/m3/fig_green.png", 64, 64, kGreen);
    Picture("graph/scene_tex/body.png", 8, 8, kRed);
    Picture("graph/scene_tex/wings.png", 8, 8, kGreen);
    Picture("graph/m3/zhuk/monster_dark_bg.png", 130, 130, kBlue);
    auto scene = [](const char* texture) {
        scenetest::SceneFile file;
        file.textures = {scenetest::SceneFile::Texture({1.0}, texture)};
        file.meshes[0].vertices = {{-32, 32, 0, 0xFFFFFFFF, 0, 0},
                                   {32, 32, 0, 0xFFFFFFFF, 1, 0},
                                   {32, -32, 0, 0xFFFFFFFF, 1, 1},
                                   {-32, -32, 0, 0xFFFFFFFF, 0, 1}};
        const std::vector<uint8_t> bytes = file.Bytes();
        return std::string(bytes.begin(), bytes.end());
    };
    File("graph/m3/zhuk/fig_spec_BUG_anim_idle_01.scn", scene("body.png"));
    File("graph/m3/zhuk/fig_spec_BUG_anim_go.scn", scene("body.png"));
    File("graph/m3/zhuk/fig_spec_BUG_anim_fly.scn", scene("wings.png"));
    const std::vector<fonttest::GlyphRect> glyphs = {{'4', 0, 0, 12, 20, kWhite}};
    File("fonts/u.fnt", fonttest::GlyphTable(glyphs));
    File("fonts/u.tga", fonttest::GlyphTexture(glyphs, 16, 32));
    File("fonts/fonts.xml", "<font name=\"username\" tex=\"u.tga\" fnt=\"u.fnt\" marginw=\"0\"/>");
    File("level/levels.xml", "<Levels><Level number=\"6\"/></Levels>");
    // A strong creature at (1,1) and a plain one at (3,1), each with a figure under it.
    std::string level = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>";
    for (int r = 0; r < 3; ++r) {
        level += "<Line num=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 5; ++c) {
            level += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + r) % 2) + "\"";
            if (r == 1 && c == 1) level += " Zhuk=\"3\"";
            if (r == 1 && c == 3) level += " Zhuk=\"1\"";
            level += "/>";
        }
        level += "</Line>";
    }
    File("level/006.xml", level + "</Level>");
    g_resourceManager->LoadFonts();
    g_profileManager->LoadLevelList();
    board = std::make_unique<CM3>();
    board->Init(nullptr);
    board->InitLevel(1);
    ASSERT_TRUE(board->Level().loaded);
    ASSERT_NE(board->Assets().usernameFont, nullptr);
    for (int i = 0; i < 200; ++i) board->Update(0.01);  // the level start and the creatures' fading in
    CM3Creature& strong = board->GetCell(1, 1)->creature;
    ASSERT_EQ(strong.state, M3Creature_Asleep);
    ASSERT_EQ(board->BoardAlpha(), 1.0);

    auto draw = [&] {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kWhite);
        board->Render();
        engine->Gfx_EndScene();
        return Grab();
    };
    double sx, sy, px, py;
    board->CellToScreen(1, 1, &sx, &sy);
    board->CellToScreen(3, 1, &px, &py);
    const int x = int(sx), y = int(sy), xp = int(px), yp = int(py);
    // The figures fill their cells, red at (1,1) and (3,1), green at (2,1); under the
    // shadow at 80 % they show a fifth.
    const uint32_t kShadowOverRed = 0xFF3300CCu, kShadowOverGreen = 0xFF0033CCu;
    struct Case {
        const char* what;
        int px, py;
        uint32_t color;
    };
    auto check = [](const gfxtest::Frame& f, std::initializer_list<Case> cases) {
        for (const Case& k : cases)
            EXPECT_TRUE(gfxtest::Near(f.At(k.px, k.py), k.color, 4)) << k.what << ": " << gfxtest::Hex(f.At(k.px, k.py)) << ", not " << gfxtest::Hex(k.color);
    };

    const gfxtest::Frame rest = draw();
    check(rest, {
                    {"the strong creature's body", x + 32, y + 32, kRed},
                    {"its shadow beside the body", x + 50, y + 50, kShadowOverRed},
                    {"its shadow reaches over the next cell", x + 80, y + 30, kShadowOverGreen},
                    {"its label 4 at the top left", x + 13, y + 17, kWhite},
                    {"the plain creature's body", xp + 32, yp + 32, kRed},
                    {"no label on a creature of one hit point", xp + 13, yp + 17, kRed},
                });

    // Half way through a walk to the right: the body eased half a cell on.
    strong.state = M3Creature_Walking;
    strong.heading = strong.targetHeading = 270;
    strong.targetColumn = 2;
    strong.targetRow = 1;
    strong.progress = 0.5;
    board->GetCell(2, 1)->creature.present = true;
    const gfxtest::Frame walking = draw();
    check(walking, {
                       {"the body half a cell on", x + 64, y + 32, kRed},
                       {"the label goes with it", x + 32 + 13, y + 17, kWhite},
                       {"the shadow half a cell on", x + 90, y + 50, kShadowOverGreen},
                       {"the cell left shows its shadow only", x + 20, y + 45, kShadowOverRed},
                   });
    EXPECT_NEAR(strong.drawnX, x + 32 + 27, 1e-9);

    // Killed: its animation flies off from where it was drawn, in its fly scene.
    for (int hit = 0; hit < 4; ++hit) ASSERT_TRUE(m3_creatures::HitCreature(*board->GetCell(1, 1), 1));
    ASSERT_FALSE(board->GetCell(1, 1)->creature.present);
    m3_creatures::UpdateCreatureFlyEffects(*board, 0.01);
    const gfxtest::Frame flying = draw();
    check(flying, {
                      {"the fly-off where the creature was", x + 32 + 27, y + 27, kGreen},
                      {"no shadow is left", x + 20, y + 45, kRed},
                  });
    // The flight's curve, speed and acceleration are drawn at random; the longest
    // take several seconds of board time.
    for (int i = 0; i < 3000 && board->CreatureRoom().anyFlyOffActive; ++i) board->Update(0.01);
    EXPECT_FALSE(board->CreatureRoom().anyFlyOffActive) << "the fly-off ends off the screen";
}

// Bombs and bomb buttons are made at twice the cell and drawn at half size on it: an
// orange bomb, a blue button item beside a figure and a blue bomb, and a bomb of a group
// without colours in the grey look.
TEST_F(BoardPixelTest, BombsAndButtonItemsSitOnTheirCellsAtHalfSize) {
    Picture("graph/m3/fig_red.png", 64, 64, kWhite);
    for (const char* name : {"Bomb1-1", "Bomb1-2"}) Picture(std::string("graph/m3/") + name + ".png", 128, 128, kRed);
    Picture("graph/m3/BombButton2.png", 128, 128, kGreen);
    Picture("graph/m3/BombGrey.png", 128, 128, kBlue);
    for (const char* name : {"Bomb2-1", "Bomb2-2"}) Picture(std::string("graph/m3/") + name + ".png", 128, 128, kYellow);
    File("level/levels.xml", "<Levels><Level number=\"4\"/></Levels>");
    File("level/004.xml",
         "<Level><Item fname=\"fig_red\"/>"
         "<Line num=\"0\"><Cell num=\"0\" BombBombButton=\"1\"/><Cell num=\"1\" BombButtonItem=\"2\"/>"
         "<Cell num=\"2\" BombBombButton=\"5\"/><Cell num=\"3\" Item=\"1\"/>"
         "<Cell num=\"4\" BombBombButton=\"2\"/></Line>"
         "</Level>");
    g_profileManager->LoadLevelList();
    board = std::make_unique<CM3>();
    board->Init(nullptr);
    board->InitLevel(1);
    ASSERT_TRUE(board->Level().loaded);
    for (int i = 0; i < 300; ++i) board->Update(0.01);  // the fade-in and the figure's fly-in end

    const gfxtest::Frame f = DrawItems();
    struct Case {
        int c;
        uint32_t color;
    } cases[] = {{0, kRed}, {1, kGreen}, {2, kBlue}, {3, kWhite}, {4, kYellow}};
    for (const Case& k : cases) {
        double x, y;
        board->CellToScreen(k.c, 0, &x, &y);
        for (auto [dx, dy] : {std::pair{4, 4}, std::pair{32, 32}, std::pair{60, 60}})
            EXPECT_TRUE(gfxtest::Near(f.At(int(x) + dx, int(y) + dy), k.color))
                << "cell " << k.c << " at +" << dx << " is " << gfxtest::Hex(f.At(int(x) + dx, int(y) + dy));
        EXPECT_TRUE(gfxtest::Near(f.At(int(x) + 32, int(y) + 64 + 6), kBlack)) << "half size: nothing below its cell";
    }
}

}  // namespace
