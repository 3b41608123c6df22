// A loaded level drawn through the real GL device, headless: each figure sits on its
// cell of the centred board, a picture wider than 1.5 cells at half size; the whole
// board through CM3::Render, with the dimming, the frame, the tile sets and a tile.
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
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kFrame = 0xFFFF00FFu, kCorner = 0xFF00FFFFu, kBack = 0xFF404040u;
constexpr uint32_t kSet1 = 0xFF000080u, kSet2 = 0xFF008080u, kYellow = 0xFFFFFF00u;

class BoardPixelTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        folder = fs::path(base) / "board-pixels";
        fs::remove_all(folder);
        fs::create_directories(folder / "graph" / "m3" / "border");
        fs::create_directories(folder / "level");
        platform::testing::SetProgramFolder(folder.string() + "/");
        platform::testing::SetMessageBoxesRecordedOnly(true);
        gfxtest::GfxSetup setup;
        setup.width = kCanvasWidth;
        setup.height = kCanvasHeight;
        Start(setup);
        saved = g_engine;
        g_engine = engine;
        g_resourceManager = new CResourceManager;
        g_profileManager = new CProfileManager;
    }
    void TearDown() override {
        board.reset();
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        g_engine = saved;
        platform::testing::SetProgramFolder("");
        gfxtest::GraphicsTest::TearDown();
    }
    void Picture(const std::string& name, int w, int h, uint32_t color) {
        std::vector<uint32_t> argb(size_t(w) * size_t(h), color);
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / name).string(), argb.data(), w, h));
    }
    void File(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    fs::path folder;
    Kiln* saved = nullptr;
    std::unique_ptr<CM3> board;
};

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

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBlack);
    for (int layer = 0; layer < 38; ++layer)
        for (CM3Cell* cell : board->Cells())
            if (cell && cell->item) cell->item->Render(layer);
    engine->Gfx_EndScene();
    const gfxtest::Frame f = Grab();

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
        EXPECT_TRUE(gfxtest::Near(f.At(k.px, k.py), k.color, 3)) << k.what << ": " << gfxtest::Hex(f.At(k.px, k.py));
}

}  // namespace
