// A loaded level's figures drawn through the real GL device, headless: each figure
// sits on its cell of the centred board, a picture wider than 1.5 cells at half size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/resource_manager.h"
#include "game/globals.h"
#include "game/profile_manager.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "platform/gfx/image.h"
#include "tests/engine/graphics_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

class BoardPixelTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        folder = fs::path(base) / "board-pixels";
        fs::remove_all(folder);
        fs::create_directories(folder / "graph" / "m3");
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
    ASSERT_TRUE(board->levelLoaded);
    EXPECT_EQ(board->originX, 683 - 96);
    EXPECT_EQ(board->originY, 404 - 64);
    for (int i = 0; i < 300; ++i) board->Update(0.01);  // the fly-in and the landing wobble end

    ASSERT_TRUE(engine->Gfx_BeginScene(nullptr));
    engine->Gfx_Clear(kBlack);
    for (int layer = 0; layer < 38; ++layer)
        for (CM3Cell* cell : board->cells)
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
                << "cell " << k.c << "," << k.r << " at +" << dx << " is " << gfxtest::Hex(f.At(int(x) + dx, int(y) + dy));
    }
    // Outside the board nothing is drawn; the big picture keeps to its cell.
    EXPECT_TRUE(gfxtest::Near(f.At(587 - 5, 340 + 10), kBlack));
    EXPECT_TRUE(gfxtest::Near(f.At(587 + 192 + 5, 340 + 10), kBlack));
    EXPECT_TRUE(gfxtest::Near(f.At(587 + 64 + 32, 340 + 128 + 10), kBlack)) << "half size: nothing below its cell";
}

}  // namespace
