// A board drawn through the real GL device, headless: the engine on a canvas-sized
// offscreen window, the resource manager and the profile manager, and a program
// folder of its own into which a test writes its pictures and level files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "platform/gfx/image.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"

namespace m3test {

namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kFrame = 0xFFFF00FFu, kCorner = 0xFF00FFFFu, kBack = 0xFF404040u;
constexpr uint32_t kSet1 = 0xFF000080u, kSet2 = 0xFF008080u, kYellow = 0xFFFFFF00u;

class BoardPixelFixture : public gfxtest::GraphicsTest {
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
        platform::testing::MessageBoxes().clear();  // (none of an earlier test in the same run)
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
        fs::create_directories((folder / name).parent_path());
        ASSERT_TRUE(platform::gfx::WriteBmp((folder / name).string(), argb.data(), w, h));
    }
    void File(const std::string& name, const std::string& text) {
        fs::create_directories((folder / name).parent_path());
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // Starts the first row of the level list the test wrote, which must load without a
    // box, and runs the level start and the items' fade-ins: updates of 0.01 s. With a
    // player, a new one ("Pixel", hints on) plays it; without, the level has none.
    void StartFirstLevel(bool withPlayer = false, int updates = 300) {
        g_profileManager->LoadLevelList();
        platform::testing::MessageBoxes().clear();  // boxes of tests before this one
        if (withPlayer) {
            g_profileManager->AddProfile("Pixel", 0);
            g_profileManager->SetActiveProfile(0);
        }
        // The same random numbers on every run: the engine seeds itself from the clock,
        // and the items' phases and the board's picks draw from it.
        engine->Random_Seed(1);
        board = std::make_unique<CM3>();
        board->Init(nullptr);
        board->InitLevel(1);
        ASSERT_TRUE(board->Level().loaded);
        for (const auto& box : platform::testing::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
        for (int i = 0; i < updates; ++i) board->Update(0.01);
    }
    // The board's whole drawing on the background colour; with the bubble, the open
    // tutorial bubble over it as the game screen draws it.
    gfxtest::Frame Draw(uint32_t background = kBlack, bool withBubble = false) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(background);
        board->Render();
        if (const CHint* hint = board->Screen().tutorialHint.get(); hint && withBubble) hint->Set()->Render();
        engine->Gfx_EndScene();
        return Grab();
    }
    // The pixel at (dx, dy) from the corner of a cell.
    uint32_t At(const gfxtest::Frame& f, int c, int r, int dx, int dy) const {
        double x, y;
        board->CellToScreen(c, r, &x, &y);
        return f.At(int(x) + dx, int(y) + dy);
    }
    void Expect(const gfxtest::Frame& f, const char* what, int c, int r, int dx, int dy, uint32_t colour) const {
        const uint32_t got = At(f, c, r, dx, dy);
        EXPECT_TRUE(gfxtest::Near(got, colour)) << what << ": " << gfxtest::Hex(got);
    }

    // Every cell's item, layer by layer, on black.
    gfxtest::Frame DrawItems() {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        for (int layer = 0; layer < 38; ++layer)
            for (CM3Cell* cell : board->Cells())
                if (cell && cell->item) cell->item->Render(layer);
        engine->Gfx_EndScene();
        return Grab();
    }

    fs::path folder;
    Kiln* saved = nullptr;
    std::unique_ptr<CM3> board;
};

}  // namespace m3test
