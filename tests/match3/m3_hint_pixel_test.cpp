// A checkpoint's bubble, a power-up marker and the item tasks' gestures drawn through
// the real GL device over a drawn board: the darkening halves the board except in the
// holes around the iron box's way, where the arrows lie; a marker's lightning blinks
// beside its cell; a gesture is drawn beside its coin half, drop or key, held or not
// by its frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "match3/m3.h"
#include "match3/m3_hint_manager.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/framework/scene_file_writer.h"
#include "tests/match3/m3_pixel_fixture.h"

namespace {

using m3test::kBlack, m3test::kBlue, m3test::kGreen, m3test::kRed, m3test::kWhite, m3test::kYellow;

constexpr uint32_t kCyan = 0xFF00FFFFu, kMagenta = 0xFFFF00FFu;

class HintPixelTest : public m3test::BoardPixelFixture {
protected:
    // Level 5: a 4 x 3 board of figures with an iron box at (0, 1) and a tile that no
    // match removes (the level goes on), and these checkpoints.
    void StartWith(const std::string& checkpoints) {
        Picture("graph/m3/fig_red.png", 64, 64, kRed);
        Picture("graph/m3/fig_green.png", 64, 64, kGreen);
        Picture("graph/m3/MovingObject.png", 64, 64, kWhite);
        Picture("graph/m3/hint_arrow_s.png", 20, 20, kYellow);
        Picture("graph/m3/hint_arrow_l.png", 20, 20, kBlue);
        Picture("graph/m3/hint_arrow_a.png", 20, 20, kCyan);
        Picture("graph/m3/powerup_removeable_hin_lightningt.png", 20, 20, kMagenta);
        Picture("Hints/dark.bmp", 1366, 768, kBlack);
        File("Hints/a.xml", "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">"
                            "<Texture id=\"5\" fname=\"Hints\\dark.bmp\" x=\"0\" y=\"0\" alpha=\"0.5\"/></ElementsList>");
        File("Hints/checkpoints.xml", "<C><Level xml=\"5\">" + checkpoints + "</Level></C>");
        File("level/levels.xml", "<Levels><Level number=\"5\"/></Levels>");
        File("level/005.xml",
             "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
             "<Line num=\"0\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/>"
             "<Cell num=\"3\" Item=\"2\"/></Line>"
             "<Line num=\"1\"><Cell num=\"0\" MovingObject=\"1\"/><Cell num=\"1\" Item=\"1\"/><Cell num=\"2\" Item=\"2\"/>"
             "<Cell num=\"3\" Item=\"1\"/></Line>"
             "<Line num=\"2\"><Cell num=\"0\" Item=\"1\"/><Cell num=\"1\" Item=\"2\"/><Cell num=\"2\" Item=\"1\"/>"
             "<Cell num=\"3\" Item=\"2\" Tiles=\"1\"/></Line>"
             "</Level>");
        StartFirstLevel(true, 200);  // the level start and the fly-in, before the checkpoints are due
    }
    // The board and its bubble on white.
    gfxtest::Frame Draw() { return BoardPixelFixture::Draw(kWhite, true); }
    static uint32_t Half(uint32_t c) {
        return 0xFF000000u | (((c >> 16 & 0xFF) / 2) << 16) | (((c >> 8 & 0xFF) / 2) << 8) | ((c & 0xFF) / 2);
    }
};

TEST_F(HintPixelTest, TheBubbleDarkensAllButTheHolesAlongTheIronBoxsWayWithItsArrows) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
              "<Item x=\"0\" y=\"1\" ToX=\"2\" ToY=\"1\"/></Checkpoint>");
    const gfxtest::Frame plain = Draw();
    for (int i = 0; i < 200 && !board->Screen().tutorialHint; ++i) board->Update(0.01);
    ASSERT_NE(board->Screen().tutorialHint, nullptr);
    CPicturesSet* set = board->Screen().tutorialHint->Set();
    for (int i = 0; i < 5; ++i) set->Update(0.1f, true);
    ASSERT_EQ(set->FadeValue(), 1.0);
    const gfxtest::Frame shown = Draw();

    double cx, cy;
    board->CellToScreen(0, 1, &cx, &cy);
    const int x = int(cx), y = int(cy);
    struct Case {
        const char* what;
        int px, py;
        uint32_t want;  // 0: the plain board's pixel, 1: half of it
    } cases[] = {
        {"the iron box", x + 32, y + 32, 0},
        {"the figure on its way", x + 64 + 32, y + 32, 0},
        {"the cell it is to reach", x + 128 + 32, y + 32, 0},
        {"the hole's left edge", x - 9, y + 40, 0},
        {"the hole's far edge", x + 128 + 74, y + 40, 0},
        {"left of the hole", x - 10, y + 40, 1},
        {"right of the hole", x + 128 + 75, y + 40, 1},
        {"the figure above the box", x + 32, y - 32, 1},
        {"the figure below its way", x + 64 + 32, y + 64 + 32, 1},
        {"the figure past its cell", x + 192 + 32, y + 32, 1},
        {"the start arrow", x + 10, y + 10, kYellow},
        {"the middle arrow", x + 64 + 10, y + 10, kBlue},
        {"the head arrow", x + 128 + 10, y + 10, kCyan},
    };
    for (const Case& k : cases) {
        const uint32_t want = k.want == 0 ? plain.At(k.px, k.py) : k.want == 1 ? Half(plain.At(k.px, k.py)) : k.want;
        EXPECT_TRUE(gfxtest::Near(shown.At(k.px, k.py), want, 3))
            << k.what << ": " << gfxtest::Hex(shown.At(k.px, k.py)) << ", not " << gfxtest::Hex(want);
    }
}

TEST_F(HintPixelTest, APowerUpMarkerBlinksItsLightningBesideItsCell) {
    StartWith("<Checkpoint TimeFromStart=\"3\" MovesFromStart=\"0\" HintMask=\"5\" fname=\"Hints\\a.xml\">"
              "<ItemPowerUpDestructible x=\"2\" y=\"2\" PowerUp=\"B1\"/></Checkpoint>");
    for (int i = 0; i < 200 && !board->Hints().Markers()[0].active; ++i) board->Update(0.01);
    ASSERT_TRUE(board->Hints().Markers()[0].active);
    EXPECT_EQ(board->Screen().tutorialHint, nullptr) << "a marker instead of a bubble";
    double cx, cy;
    board->CellToScreen(2, 2, &cx, &cy);
    const int x = int(cx) - 26 + 10, y = int(cy) - 33 + 10;
    // Blink time 13 falls by 4 a second: the lightning shows while its whole part is
    // odd (13, 11, ...), not while it is even.
    bool lit = false, dark = false;
    for (int i = 0; i < 60; ++i) {
        const double t = board->Hints().Markers()[0].blinkTime;
        const gfxtest::Frame f = Draw();
        const bool magenta = gfxtest::Near(f.At(x, y), kMagenta, 3);
        EXPECT_EQ(magenta, int(t) % 2 == 1) << "blink time " << t;
        (magenta ? lit : dark) = true;
        board->Update(0.02);
    }
    EXPECT_TRUE(lit && dark);
}

// Level 6 on a new player's board (no task taught yet): coin halves in row 0 with a
// figure between, two keys in row 1 with a lock two cells away (the first to its
// right, the second to its left) and a drop in row 2 above a figure and a mould.
TEST_F(HintPixelTest, TheItemTasksDrawTheirGesturesBesideTheirItemsHeldOrNotByTheirFrame) {
    constexpr uint32_t kSide = 0xFFFF8000u, kSidePressed = 0xFF8000FFu, kDown = 0xFF00FF80u, kDownPressed = 0xFF804000u;
    Picture("graph/m3/fig_red.png", 64, 64, kRed);
    Picture("graph/m3/fig_green.png", 64, 64, kGreen);
    // Each gesture a 24 x 24 square round its point, the same for its 120 frames.
    const struct {
        const char* name;
        uint32_t colour;
    } gestures[] = {{"RIGHT_LEFT", kSide}, {"RIGHT_LEFT_PRESSED", kSidePressed}, {"UP_DOWN", kDown},
                    {"UP_DOWN_PRESSED", kDownPressed}};
    for (const auto& g : gestures) {
        const std::string texture = std::string("gesture_") + g.name + ".png";
        Picture("graph/scene_tex/" + texture, 8, 8, g.colour);
        scenetest::SceneFile scene;
        scene.frames = 120;
        scene.textures = {scenetest::SceneFile::Texture({1.0}, texture)};
        scene.meshes[0].vertices = {{-12, 12, 0, 0xFFFFFFFF, 0, 0},
                                    {12, 12, 0, 0xFFFFFFFF, 1, 0},
                                    {12, -12, 0, 0xFFFFFFFF, 1, 1},
                                    {-12, -12, 0, 0xFFFFFFFF, 0, 1}};
        scene.tracks[0].matrices.assign(120, platform::gfx::MatrixIdentity());
        const std::vector<uint8_t> bytes = scene.Bytes();
        File(std::string("Hints/arrow_mouse_") + g.name + ".scn", std::string(bytes.begin(), bytes.end()));
    }
    File("level/levels.xml", "<Levels><Level number=\"6\"/></Levels>");
    auto at = [](int c, int r) -> std::string {
        if (r == 0 && (c == 0 || c == 2)) return c == 0 ? "Coin=\"7\"" : "Coin=\"8\"";
        if (r == 1 && (c == 0 || c == 6)) return "Key=\"1\"";
        if (r == 1 && (c == 2 || c == 4)) return "Coin=\"3\"";
        if (r == 2 && c == 3) return "Kaplja=\"1\"";
        if (r == 4 && c == 3) return "Coin=\"4\"";
        return "Item=\"" + std::to_string(1 + (c + r) % 2) + "\"";  // two colours in turn make no run
    };
    std::string level = "<Level><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>";
    for (int r = 0; r < 5; ++r) {
        level += "<Line num=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 7; ++c) level += "<Cell num=\"" + std::to_string(c) + "\" " + at(c, r) + "/>";
        level += "</Line>";
    }
    File("level/006.xml", level + "</Level>");
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(true));

    // Where each gesture is drawn: beside its item's cell, by its kind.
    struct Task {
        const char* what;
        int column, row;
        int dx;  // from the cell's corner; 82 down
        bool down, keyRight;
        bool seenHeld = false, seenFree = false;
    };
    std::vector<Task> tasks = {{"the left coin half", 0, 0, 204, false, false},
                               {"the key with its lock on the right", 0, 1, 142, false, true},
                               {"the key with its lock on the left", 6, 1, 80, false, false},
                               {"the drop", 3, 2, 80, true, false}};
    // The coin half and the drop are offered their tasks by themselves; a key only once
    // it has come to rest after a move, which these have not made.
    for (int c : {0, 6}) board->Hints().OfferKeyTask(*board->GetCell(c, 1)->item);
    ASSERT_EQ(board->Hints().Tasks().size(), tasks.size());
    auto taskOf = [&](const Task& t) -> const CM3ItemTask* {
        for (const CM3ItemTask& k : board->Hints().Tasks())
            if (k.item && k.item->column == t.column && k.item->row == t.row) return &k;
        return nullptr;
    };
    // Two seconds, a frame in five: the mouse button is held in frames 21 to 78 of a
    // gesture, and out of them for a key whose lock is on the right.
    for (int sample = 0; sample < 24; ++sample) {
        for (int i = 0; i < 5; ++i) board->Update(1.0 / 60);
        const gfxtest::Frame f = BoardPixelFixture::Draw();
        for (Task& t : tasks) {
            SCOPED_TRACE(t.what);
            const CM3ItemTask* task = taskOf(t);
            ASSERT_NE(task, nullptr);
            ASSERT_NE(task->gesture, nullptr);
            const int frame = task->gesture->Frame();
            const bool inHeldFrames = frame >= 21 && frame <= 78;
            const bool held = t.keyRight ? !inHeldFrames : inHeldFrames;
            (held ? t.seenHeld : t.seenFree) = true;
            const uint32_t want = t.down ? (held ? kDownPressed : kDown) : (held ? kSidePressed : kSide);
            double x, y;
            board->CellToScreen(t.column, t.row, &x, &y);
            const int px = int(x) + t.dx, py = int(y) + 82;
            EXPECT_TRUE(gfxtest::Near(f.At(px, py), want, 3))
                << "frame " << frame << ": " << gfxtest::Hex(f.At(px, py)) << ", not " << gfxtest::Hex(want);
            // Only round its point.
            for (const auto& [ox, oy] : {std::pair{-11, -11}, std::pair{11, 11}})
                EXPECT_TRUE(gfxtest::Near(f.At(px + ox, py + oy), want, 3)) << "inside, " << ox << "," << oy;
            for (const auto& [ox, oy] : {std::pair{-14, 0}, std::pair{14, 0}, std::pair{0, -14}, std::pair{0, 14}}) {
                const uint32_t got = f.At(px + ox, py + oy);
                EXPECT_FALSE(gfxtest::Near(got, kSide, 3) || gfxtest::Near(got, kSidePressed, 3) ||
                             gfxtest::Near(got, kDown, 3) || gfxtest::Near(got, kDownPressed, 3))
                    << "outside, " << ox << "," << oy << ": " << gfxtest::Hex(got);
            }
        }
    }
    for (const Task& t : tasks) EXPECT_TRUE(t.seenHeld && t.seenFree) << t.what;
}

}  // namespace
