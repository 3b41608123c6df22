// Bottles, snow, torches, fog and fire drawn through the real GL device, headless, by
// the board: a bottle with two drops of liquid over its two cells, snow and a torch
// on their cells, a fogged cell's cloud over its figure and a burning cell's flames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/effects/particle_system.h"
#include "match3/items/bottle_item.h"
#include "match3/items/fire_source_item.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kRed;
constexpr uint32_t kBottle = 0xFF208040u, kLiquid = 0xFF3060FFu, kSnow = 0xFFF0F0F0u, kTorch = 0xFFC06000u;

class FireItemsPixelTest : public m3test::BoardPixelFixture {
protected:
    // A still cloud of 16-pixel particles of that colour (r, g, b in 0..1).
    void Effect(const std::string& name, const char* r, const char* g, const char* b) {
        // With no speed the particles stay where they are born, and equal start and end colours
        // keep the cloud one colour for its whole life, so its pixels can be foretold.
        Attributes a = PsiAttributes();
        a["SpeedMin"] = a["SpeedMax"] = "0";
        a["ColorStartR"] = a["ColorEndR"] = r;
        a["ColorStartG"] = a["ColorEndG"] = g;
        a["ColorStartB"] = a["ColorEndB"] = b;
        File(name, EffectXml("ps", a));
    }
    // Writes the files first, then loads the level list and the board from them, and last sets the
    // drops and the fire by hand. A failed ASSERT leaves just this method, so the caller wraps it
    // in ASSERT_NO_FATAL_FAILURE.
    void Level() {
        Picture("graph/m3/fig_red.png", 128, 128, kRed);
        Picture("graph/m3/fig_blue.png", 128, 128, kBlue);
        Picture("graph/m3/bottle/bottle.png", 160, 250, kBottle);
        Picture("graph/m3/bottle/liquid.png", 160, 210, kLiquid);
        Picture("graph/m3/bottle/front.png", 4, 4, kBottle);
        Picture("graph/m3/Snow.png", 128, 128, kSnow);
        Picture("graph/m3/fig_spec_TORCH.png", 128, 128, kTorch);
        // White, so that the colours of the effects come through unchanged.
        Picture("particles/dot.png", 16, 16, 0xFFFFFFFFu);
        std::filesystem::create_directories(folder / "particles");
        Effect("particles/item_fog1.psi", "0.6", "0.6", "1");
        Effect("particles/item_fog2.psi", "0.6", "0.6", "1");
        Effect("particles/item_fog3.psi", "0.6", "0.6", "1");
        Effect("particles/cells_on_fire_1.psi", "1", "1", "0");
        Effect("particles/cells_on_fire_2.psi", "1", "1", "0");
        File("level/levels.xml", "<Levels><Level number=\"7\"/></Levels>");
        auto cells = [](int from, int to, int row) {
            std::string s;
            for (int c = from; c <= to; ++c)
                s += "<Cell num=\"" + std::to_string(c) + "\" Item=\"" + std::to_string(1 + (c + row) % 2) + "\"/>";
            return s;
        };
        // The bottle is written in both of its cells, (0, 1) and (0, 2). Cell 3 of row 1 is
        // written out to carry the fog and keeps the pattern's colour, 1 + (3 + 1) % 2 = 1, red.
        // The snow at (7, 1) does more than show its picture: with nothing to keep it, the torch
        // would go at the first frame.
        File("level/007.xml",
             "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_blue\"/><Line num=\"0\">" + cells(0, 7, 0) +
                 "</Line><Line num=\"1\"><Cell num=\"0\" Bottle=\"1\"/>" + cells(1, 1, 1) +
                 "<Cell num=\"2\" FireSource=\"1\"/><Cell num=\"3\" Item=\"1\" Fog=\"1\"/>" + cells(4, 6, 1) +
                 "<Cell num=\"7\" Snow=\"1\"/></Line><Line num=\"2\"><Cell num=\"0\" Bottle=\"1\"/>" +
                 cells(1, 7, 2) + "</Line></Level>");
        g_profileManager->LoadLevelList();
        board = std::make_unique<CM3>();
        board->Init(nullptr);
        // The argument is the place in the level list and not the level's number: 1 is the first
        // entry, which is level 7.
        board->InitLevel(1);
        ASSERT_TRUE(board->Level().loaded);
        for (const auto& box : platform::testing::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
        m3_bottles::AsBottle(board->GetCell(0, 1)->item.get())->drops = 2;
        // A countdown just above zero lets the updates below light the cell as they would in play,
        // so its burn length is set before they run.
        board->GetCell(5, 2)->fireIgniteCountdown = 0.01;
        board->GetCell(5, 2)->fireMovesToBurn = 3;
        for (int i = 0; i < 300; ++i) board->Update(0.01);  // the level start and the fade-ins end
    }
    gfxtest::Frame Draw(int onlyLayer = -1) {
        EXPECT_TRUE(engine->Gfx_BeginScene(nullptr));
        engine->Gfx_Clear(kBlack);
        // A negative layer draws the whole board. A given one draws that layer alone for each
        // cell, so nothing from the others covers it.
        if (onlyLayer < 0) board->Render();
        else
            for (CM3Cell* cell : board->Cells()) board->RenderCell(cell, onlyLayer);
        engine->Gfx_EndScene();
        return Grab();
    }
    void Expect(const gfxtest::Frame& f, const char* what, int c, int r, int dx, int dy, uint32_t colour) const {
        double x, y;
        board->CellToScreen(c, r, &x, &y);
        const uint32_t got = f.At(int(x) + dx, int(y) + dy);
        EXPECT_TRUE(gfxtest::Near(got, colour)) << what << ": " << gfxtest::Hex(got);
    }
};

TEST_F(FireItemsPixelTest, EachDrawsOnItsCells) {
    ASSERT_NO_FATAL_FAILURE(Level());
    ASSERT_NE(m3_fire::AsTorch(board->GetCell(2, 1)->item.get()), nullptr) << "the snow keeps the torch";
    ASSERT_EQ(board->GetCell(5, 2)->fireState, 1);
    const gfxtest::Frame f = Draw();
    Expect(f, "the bottle over its top cell", 0, 1, 32, 20, kBottle);
    Expect(f, "the empty third of the bottle", 0, 1, 32, 30, kBottle);
    // At half size three drops of liquid are 105 pixels high, 35 each, so two of them run from 37
    // to 107. In the lower cell y = 30 is 94 from the top, still liquid, and y = 56 is 120, past
    // its end.
    Expect(f, "two drops of liquid from 37 pixels down", 0, 1, 32, 45, kLiquid);
    Expect(f, "the liquid down into the lower cell", 0, 2, 32, 30, kLiquid);
    Expect(f, "the bottle below the liquid", 0, 2, 32, 56, kBottle);
    Expect(f, "the snow", 7, 1, 32, 32, kSnow);
    Expect(f, "the torch at 0.7 of its size", 2, 1, 32, 8, kTorch);
    Expect(f, "its flames", 2, 1, 32, 32, 0xFFFFFF00u);
    // 0.6 of 255 is 153, which is 99 in hex, beside full blue.
    Expect(f, "the fog's cloud over its figure", 3, 1, 32, 32, 0xFF9999FFu);
    Expect(f, "the figure under the fog around its cloud", 3, 1, 12, 12, kRed);
    // With layer 11 alone the figures are not drawn either, so a cell without flames shows the
    // clear colour.
    const gfxtest::Frame flames = Draw(11);
    Expect(flames, "the burning cell's flames", 5, 2, 32, 32, 0xFFFFFF00u);
    Expect(flames, "none on a cell that does not burn", 4, 2, 32, 32, kBlack);
}

}  // namespace
