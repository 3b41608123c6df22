// The board's drawing recorded quad by quad through the fake engine: the frame
// pieces chosen from the eight neighbours, the dimming and the board alpha, the
// checkerboard of tile sets, and the walls with their shadows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/effects/poly_trail_effect.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/m3_test_env.h"

namespace {

using m3test::BoardEnv;
using m3test::BuildBoard;

// The trailing backslash lets a file name be appended directly, and Quads() relies on the same
// separator when it strips the folder from a texture name.
constexpr const char* kBorder = "graph\\m3\\border\\";

// What one recorded quad shows, in canvas pixels.
struct Drawn {
    // Taken from the name the fake engine keeps for the texture, so tests can look quads up by
    // picture.
    std::string picture;  // file name without folder and extension; "" for no texture
    // The box around all four vertices, so for a turned picture it is the box after turning, with
    // width and height swapped by a quarter turn.
    double x0, y0, x1, y1;
    int alpha;
    uint32_t colour;
    // The blend mode tells a normal pass from an additive one when the same picture is drawn twice
    // in one place.
    uint32_t blend;
    int quarterTurns;  // which picture corner the first vertex shows: 0 TL, 1 BL, 2 BR, 3 TR
};

// Draws a board built from text and reads back the quads the fake engine stored. A test calls
// Build, changes what it needs on the board, runs one draw through Record, and then inspects
// Quads, QuadsOf or FramePieces. Build resets some of the state a test may change, so changes to
// the loaded flag or the level start have to come after it.
class BoardDrawingTest : public ::testing::Test {
protected:
    // Every file and picture is registered before LoadGraphics and LoadBoardDef look for it; a
    // test that adds a picture later has to call LoadGraphics again. The load is checked with
    // EXPECT because the ASSERT macros cannot be used in a constructor.
    BoardDrawingTest() {
        env.kiln.AddFile(
            std::string(kBorder) + "board_def.xml",
            "<Layout CellW=\"64\" CellH=\"64\"/>"
            "<set n=\"1\" tile=\"set1.png\" glow=\"glow.png\" selected=\"sel1.png\" mouse_highlight=\"m.png\"/>"
            "<set n=\"2\" tile=\"set2.png\" glow=\"glow.png\" selected=\"sel2.png\" mouse_highlight=\"m.png\"/>");
        // Sides are drawn at half size, so 132 x 28 gives the 66 x 14 pixels that the place
        // offsets in FramePieces are built on.
        for (const char* side : {"straight_border", "straight_shortl", "straight_shortr", "straight_shortlr"})
            env.kiln.AddPicture(std::string(kBorder) + side + ".png", 132, 28);
        // Corners are drawn at their own size, unlike the sides, so the 20 pixels here are also 20
        // on the canvas.
        env.kiln.AddPicture(std::string(kBorder) + "border_corner.png", 20, 20);
        // At half size 128 becomes 64, exactly one cell.
        for (const char* name : {"tiles_back", "set1", "set2"})
            env.kiln.AddPicture(std::string(kBorder) + name + ".png", 128, 128);
        // Drawn at full size: 68 is a 64 pixel cell with 2 pixels to spare on each side, hence the
        // offset of -2 in the cell mark cases.
        env.kiln.AddPicture(std::string(kBorder) + "sel1.png", 68, 68);
        env.kiln.AddPicture(std::string(kBorder) + "sel2.png", 68, 68);
        // The walls and their shadows share one size, 38 x 102 when halved, so a single size check
        // serves both.
        for (const char* wall : {"wall", "stones", "boards"}) {
            env.kiln.AddPicture(std::string(kBorder) + "board_intercell_" + wall + ".png", 76, 204);
            env.kiln.AddPicture(std::string(kBorder) + "board_intercell_" + wall + "_shadow.png", 76, 204);
        }
        env.kiln.AddPicture(std::string(kBorder) + "tile_red.png", 132, 132);
        env.kiln.AddPicture("graph\\m3\\fig_a.png", 64, 64);
        // The sizes of these marks differ so that the cell mark test can tell the scales apart:
        // 140, 130 and 124 are expected as 70, 65 and 62, while 80 stays 80.
        env.kiln.AddPicture("graph\\m3\\fig_spec_ICE.png", 140, 140);
        env.kiln.AddPicture("graph\\m3\\DisableFire.png", 80, 80);
        env.kiln.AddPicture("graph\\m3\\ToggleButtonBlocker2.png", 130, 130);
        env.kiln.AddPicture("graph\\m3\\disableItemGeneration.png", 124, 124);
        board = &env.NewBoard();
        board->ForTesting().assets.LoadGraphics();
        EXPECT_TRUE(board->LoadBoardDef());
    }
    // A board from text, fully shown (the level start is over).
    void Build(const std::vector<std::string>& lines) {
        // The text goes in first, then the state that would hide or shift the drawing is
        // overridden: without the loaded flag Render stops after the dimming, and a running level
        // start would fade the board.
        BuildBoard(*board, lines);
        board->ForTesting().level.loaded = true;
        board->ForTesting().screen.levelStartState = 0;
        // With the origin at zero the corner of cell (c, r) is (c * 64, r * 64), which the
        // expected positions in all these tests assume.
        board->ForTesting().grid.originX = board->ForTesting().grid.originY = 0;
        for (CM3Cell* cell : board->Cells())
            if (cell) {
                // Positions depend on the origin just changed, so they are computed again. An item
                // keeps its own position and would otherwise be drawn away from its cell.
                board->CellToScreen(cell->column, cell->row, &cell->x, &cell->y);
                if (cell->item) cell->item->x = cell->x, cell->item->y = cell->y;
            }
    }
    // Takes a plain function pointer, so only lambdas without captures fit. Old quads are dropped
    // first, so the readers below see just the latest draw.
    void Record(void (*draw)(CM3&)) {
        env.kiln.quads.clear();
        draw(*board);
    }
    std::vector<Drawn> Quads() const {
        std::vector<Drawn> out;
        for (const GfxQuad& q : env.kiln.quads) {
            // Value initialisation leaves an empty name and zero turns, which is what a quad
            // without a texture keeps.
            Drawn d{};
            if (q.tex) {
                std::string name = env.kiln.textures.at(q.tex).name;
                // A name without a folder survives too: rfind then gives npos, and adding one
                // wraps to 0, so the whole name is kept.
                name = name.substr(name.rfind('\\') + 1);
                d.picture = name.substr(0, name.rfind('.'));
            }
            // The box starts inside out, so the first vertex sets all four limits.
            d.x0 = d.y0 = 1e9;
            d.x1 = d.y1 = -1e9;
            for (const GfxVertex& v : q.v) {
                d.x0 = std::min(d.x0, double(v.x));
                d.y0 = std::min(d.y0, double(v.y));
                d.x1 = std::max(d.x1, double(v.x));
                d.y1 = std::max(d.y1, double(v.y));
            }
            // The first vertex stands for the whole quad; the alpha is the top byte of its colour.
            d.colour = q.v[0].color;
            d.alpha = int(q.v[0].color >> 24);
            d.blend = q.blend;
            if (q.tex) {
                float l, t, r, b;
                // A temporary region over the whole texture supplies the edge coordinates that the
                // first vertex is compared with.
                const CTextureRegion probe(q.tex);
                probe.GetTexCoords(&l, &t, &r, &b);
                const bool left = q.v[0].tx == l, top = q.v[0].ty == t;
                // Matching both edges means the picture's top left corner, so no turn. Only the
                // left edge means bottom left (1), only the top edge means top right (3), and
                // neither means bottom right (2).
                d.quarterTurns = left && top ? 0 : left ? 1 : top ? 3 : 2;
            }
            out.push_back(d);
        }
        return out;
    }
    std::vector<Drawn> QuadsOf(const std::string& picture) const {
        std::vector<Drawn> out;
        for (const Drawn& d : Quads())
            if (d.picture == picture) out.push_back(d);
        return out;
    }
    // The frame pieces named by their cell and place ("1,0 top shortl", "0,0 corner tl"),
    // for the cells listed; every piece must sit exactly on one place of some cell.
    std::multiset<std::string> FramePieces(const std::set<std::pair<int, int>>& cells) const {
        // One place where a frame piece may sit, as an offset from the cell corner, with the turn
        // a side must have there.
        struct Place {
            const char* name;
            double dx, dy;
            int turns;  // -1 for the corners
        };
        // A side is 14 pixels thick with 3 inside the cell: the top one spans -11 to 3, the right
        // one 61 to 75. Neighbouring cells never share a place: the right side of (0,0) is at x
        // 61, the left side of (1,0) at 64 - 11 = 53, so a position names one cell and one place.
        const Place places[] = {{"top", -1, -11, 0},        {"right", 61, -1, 1},        {"bottom", -1, 61, 2},
                                {"left", -11, -1, 3},       {"corner tl", -15, -15, -1}, {"corner tr", 59, -15, -1},
                                {"corner bl", -15, 59, -1}, {"corner br", 59, 59, -1}};
        std::multiset<std::string> out;
        for (const Drawn& d : Quads()) {
            // The dimming, cell tiles and figures are passed over; only frame pieces are placed.
            if (d.picture.rfind("straight_", 0) != 0 && d.picture != "border_corner") continue;
            const bool corner = d.picture == "border_corner";
            bool found = false;
            for (int c = 0; c < kBoardColumns && !found; ++c)
                for (int r = 0; r < kBoardRows && !found; ++r)
                    for (const Place& p : places) {
                        // Exact comparison works because the offsets and cell corners are whole
                        // numbers. The corner test keeps a side from being taken for a corner and
                        // the other way round.
                        if (d.x0 != c * 64 + p.dx || d.y0 != r * 64 + p.dy || corner != (p.turns < 0)) continue;
                        if (!corner) EXPECT_EQ(d.quarterTurns, p.turns) << p.name << " of " << c << "," << r;
                        found = true;
                        // A piece of an unwatched cell counts as found but is not listed, so a
                        // case can name just the cells it is about.
                        if (!cells.count({c, r})) break;
                        // The prefix "straight_" has nine characters, so "straight_shortl" becomes
                        // "shortl"; the plain border is named "straight" instead.
                        std::string kind =
                            corner ? "" : " " + (d.picture == "straight_border" ? "straight" : d.picture.substr(9));
                        out.insert(std::to_string(c) + "," + std::to_string(r) + " " + p.name + kind);
                        break;
                    }
            // Reached for each frame piece, watched or not, so a piece shifted by one pixel fails
            // even where no case lists it.
            EXPECT_TRUE(found) << d.picture << " at " << d.x0 << "," << d.y0 << " is on no place of a cell";
        }
        return out;
    }

    // The environment supplies the board; the pointer below is set in the constructor and is not
    // deleted here.
    BoardEnv env;
    CM3* board = nullptr;
};

TEST_F(BoardDrawingTest, FramePiecesFollowTheNeighbours) {
    struct Case {
        const char* what;
        std::vector<std::string> board;
        // In the board text '#' leaves a gap without a cell, and the pairs here are column, then
        // row.
        std::set<std::pair<int, int>> watched;
        // Left and right belong to the unturned picture. In the diagonal case cell (1,1) has
        // neighbours at (0,0) and (0,2). The first shortens the left end of its top side,
        // "shortl". The bottom side is turned by half, so the same screen end is its right one,
        // "shortr". A multiset also catches a piece drawn twice.
        std::multiset<std::string> pieces;
    } cases[] = {
        {"one cell",
         {"a"},
         {{0, 0}},
         {"0,0 top straight", "0,0 right straight", "0,0 bottom straight", "0,0 left straight", "0,0 corner tl",
          "0,0 corner tr", "0,0 corner bl", "0,0 corner br"}},
        {"two cells side by side share no border",
         {"a a"},
         {{0, 0}, {1, 0}},
         {"0,0 top straight", "0,0 bottom straight", "0,0 left straight", "0,0 corner tl", "0,0 corner bl",
          "1,0 top straight", "1,0 bottom straight", "1,0 right straight", "1,0 corner tr", "1,0 corner br"}},
        // Diagonal neighbours above and below the pair: their sides stop short at the
        // ends where a diagonal cell exists, and only the top-left corner ignores the
        // diagonal.
        {"a pair between diagonal neighbours",
         {"a # # a", "# a a #", "a # # a"},
         {{1, 1}, {2, 1}},
         {"1,1 top shortl", "1,1 bottom shortr", "1,1 left shortlr", "1,1 corner tl", "2,1 top shortr",
          "2,1 bottom shortl", "2,1 right shortlr"}},
        // Where two cells touch at a corner, the lower cell's top-left corner piece
        // is drawn there; the upper cell's bottom-right one is not.
        {"cells touching at a corner",
         {"a #", "# a"},
         {{0, 0}, {1, 1}},
         {"0,0 top straight", "0,0 left straight", "0,0 right shortr", "0,0 bottom shortl", "0,0 corner tl",
          "0,0 corner tr", "0,0 corner bl", "1,1 top shortl", "1,1 left shortr", "1,1 right straight",
          "1,1 bottom straight", "1,1 corner tl", "1,1 corner tr", "1,1 corner bl", "1,1 corner br"}},
        {"an L shape",
         {"a a", "# a"},
         {{0, 0}, {1, 0}, {1, 1}},
         {"0,0 top straight", "0,0 left straight", "0,0 bottom shortl", "0,0 corner tl", "0,0 corner bl",
          "1,0 top straight", "1,0 right straight", "1,0 corner tr", "1,1 right straight", "1,1 bottom straight",
          "1,1 left shortr", "1,1 corner bl", "1,1 corner br"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Build(k.board);
        Record([](CM3& b) { b.RenderBoard(1.0); });
        // The comparison is complete in both directions: a missing piece and an extra piece on a
        // watched cell both fail.
        EXPECT_EQ(FramePieces(k.watched), k.pieces);
    }
}

TEST_F(BoardDrawingTest, SidesAreHalfSizeAndTurnedCornersAtTheirSize) {
    // A lone cell has no neighbours, so all four sides are the plain border and all four corners
    // are present.
    Build({"a"});
    Record([](CM3& b) { b.RenderBoard(1.0); });
    const std::vector<Drawn> sides = QuadsOf("straight_border"), corners = QuadsOf("border_corner");
    ASSERT_EQ(sides.size(), 4u);
    ASSERT_EQ(corners.size(), 4u);
    for (const Drawn& d : sides) {
        // One or three quarter turns stand the side upright, which swaps 66 x 14 into 14 x 66.
        const bool upright = d.quarterTurns % 2 == 1;
        EXPECT_EQ(d.x1 - d.x0, upright ? 14 : 66);
        EXPECT_EQ(d.y1 - d.y0, upright ? 66 : 14);
        // Opaque white leaves the picture's own colours unchanged when the board alpha is 1.
        EXPECT_EQ(d.colour, 0xFFFFFFFFu);
        EXPECT_EQ(d.blend, uint32_t(Blend_AlphaBlend));
    }
    for (const Drawn& d : corners) {
        EXPECT_EQ(d.x1 - d.x0, 20);
        EXPECT_EQ(d.y1 - d.y0, 20);
    }
}

TEST_F(BoardDrawingTest, DimmingAndBoardAlphaFollowLevelStartDimAndLeaving) {
    struct Case {
        const char* what;
        int startState;
        bool restarted;
        double startClock;
        // In the cases 0 is fully shown, 1 fades with the dim value and 2 is hidden, when not even
        // the dark rectangle is drawn.
        int dimState;
        double dimValue;
        bool leaving, restartAfterLeaving;
        double leaveClock;
        // The full values are 102 and 255, scaled by one factor. Leaving at 0.25 gives 0.75: 76.5
        // is expected as 77 and 191.25 as 191. A factor of one half gives 51, and 127.5 is
        // expected as 127, so the two alphas do not round alike. Leaving to restart keeps the
        // factor at 1.
        int rectAlpha, frameAlpha;  // -1: not drawn
    } cases[] = {
        {"shown", 0, false, 0, 0, 1.0, false, false, 0, 102, 255},
        {"half through the level start", 1, false, 0.5, 0, 1.0, false, false, 0, 51, 127},
        {"a restart skips the level-start fade", 1, true, 0.5, 0, 1.0, false, false, 0, 102, 255},
        {"fading out", 0, false, 0, 1, 0.5, false, false, 0, 51, 127},
        {"hidden", 0, false, 0, 2, 0.0, false, false, 0, -1, -1},
        {"leaving", 0, false, 0, 0, 1.0, true, false, 0.25, 77, 191},
        {"leaving to restart", 0, false, 0, 0, 1.0, true, true, 0.25, 102, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Build({"a b", "b a"});
        // Gives the figures a picture, so that the last check of the loop has quads to find.
        board->ForTesting().level.file.palette[0].picture = g_resourceManager->GetTexture("graph\\m3\\fig_a.png");
        // Set after Build, which puts the level start back to 0. All eight values are written in
        // each pass because the cases share one board, and a value left from the case before would
        // change the factor.
        board->ForTesting().screen.levelStartState = k.startState;
        board->ForTesting().screen.restarted = k.restarted;
        board->ForTesting().screen.levelStartClock = k.startClock;
        board->ForTesting().screen.dimState = k.dimState;
        board->ForTesting().screen.dimValue = k.dimValue;
        board->ForTesting().screen.leaving = k.leaving;
        board->ForTesting().screen.restartAfterLeaving = k.restartAfterLeaving;
        board->ForTesting().screen.leaveClock = k.leaveClock;
        Record([](CM3& b) { b.Render(); });
        const std::vector<Drawn> all = Quads();
        if (k.rectAlpha < 0) {
            // The message is evaluated only when the check fails, so all[0] is not touched on an
            // empty list.
            EXPECT_TRUE(all.empty()) << all.size() << " quads drawn, the first " << all[0].picture;
            continue;
        }
        ASSERT_FALSE(all.empty());
        // The rectangle comes first because it must lie beneath the board; drawn later it would
        // darken the cells too.
        const Drawn& rect = all.front();
        EXPECT_EQ(rect.picture, "");
        // For 102 this is 0x66000000: no colour, only alpha.
        EXPECT_EQ(rect.colour, uint32_t(k.rectAlpha) << 24) << "black with the dimming alpha";
        EXPECT_EQ(rect.x0, 0);
        EXPECT_EQ(rect.y0, 0);
        // The rectangle covers the whole canvas, not just the cells.
        EXPECT_EQ(rect.x1, 1366);
        EXPECT_EQ(rect.y1, 768);
        for (const Drawn& d : QuadsOf("straight_border")) EXPECT_EQ(d.alpha, k.frameAlpha);
        EXPECT_FALSE(QuadsOf("fig_a").empty()) << "the figures are drawn";
    }
}

TEST_F(BoardDrawingTest, NothingButTheDimmingWithoutALevel) {
    Build({"a"});
    // Has to follow Build, which sets the flag.
    board->ForTesting().level.loaded = false;
    Record([](CM3& b) { b.Render(); });
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].picture, "");
}

TEST_F(BoardDrawingTest, TileSetsMakeACheckerboardUnderTheTiles) {
    Build({"a a a", "a a a"});
    CM3Cell* tiled = board->GetCell(1, 1);
    tiled->SetTile(true);
    tiled->SetTileNumber(3);  // red
    // Fully faded in, so that only the glow lowers the alpha.
    tiled->tileFade = 1.0;
    tiled->tileGlow = 0.5;
    // On another cell than the tile, so the flash and the glow are measured apart.
    board->GetCell(2, 0)->flashValue = 0.5;
    // Drawing one layer cell by cell leaves out the frame and the dimming.
    Record([](CM3& b) {
        for (CM3Cell* cell : b.Cells())
            if (cell) b.RenderCell(cell, 1);
    });
    int checked = 0;
    for (const Drawn& d : Quads()) {
        if (d.picture != "set1" && d.picture != "set2") continue;
        // The picture starts one pixel inside the cell, so that pixel is taken off before
        // dividing: x 129 gives column 2.
        const int c = int(d.x0 - 1) / 64, r = int(d.y0 - 1) / 64;
        EXPECT_EQ(d.x0, c * 64 + 1);
        EXPECT_EQ(d.x1 - d.x0, 64) << "drawn at half size";
        EXPECT_EQ(d.picture, (c + r) % 2 == 0 ? "set1" : "set2") << "cell " << c << "," << r;
        if (d.blend == uint32_t(Blend_AlphaBlend)) {
            EXPECT_EQ(d.alpha, 255);
            ++checked;
        } else {
            EXPECT_EQ(c, 2) << "only the flashing cell draws its tile again, additive";
            // A flash of 0.5 gives 127.5, expected as 128.
            EXPECT_EQ(d.alpha, 128);
        }
    }
    // One normal pass for each of the six cells; the additive one is not counted.
    EXPECT_EQ(checked, 6);
    const std::vector<Drawn> tiles = QuadsOf("tile_red");
    ASSERT_EQ(tiles.size(), 1u);
    // The 132 pixel picture at half size is 66 wide, one pixel over the cell on each side.
    EXPECT_EQ(tiles[0].x0, 64 - 1);
    EXPECT_EQ(tiles[0].y0, 64 - 1);
    // 1 - 0.5 / 2 is 0.75, and 0.75 * 255 is 191.25.
    EXPECT_EQ(tiles[0].alpha, 191) << "a glowing tile shows at (1 - glow / 2)";
}

TEST_F(BoardDrawingTest, WallsAndShadowsOfEachTypeAtTheirOffsets) {
    struct Case {
        char edge;
        const char* picture;
        bool bottom;
        bool shadow;
        // Measured before turning, so for a bottom edge it is not the corner seen on the canvas;
        // the checks below compare centres, which the turn leaves in place.
        double dx, dy;  // the unturned picture's corner from the cell corner
    } cases[] = {
        {'|', "board_intercell_wall", false, false, 38, -22},
        {'s', "board_intercell_stones", false, false, 40, -24},
        {'b', "board_intercell_boards", false, false, 40, -24},
        {'|', "board_intercell_wall_shadow", false, true, 45, -19},
        {'s', "board_intercell_stones_shadow", false, true, 45, -19},
        {'b', "board_intercell_boards_shadow", false, true, 45, -19},
        {'_', "board_intercell_wall", true, false, 8, 7},
        {'s', "board_intercell_stones", true, false, 11, 9},
        {'b', "board_intercell_boards", true, false, 11, 9},
        {'_', "board_intercell_wall_shadow", true, true, 16, 14},
        {'s', "board_intercell_stones_shadow", true, true, 16, 14},
        {'b', "board_intercell_boards_shadow", true, true, 16, 14},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture + std::string(k.bottom ? " bottom" : " right"));
        // A text row starting with '-' carries the bottom edges of the row above it; a right edge
        // stands directly after its cell.
        if (k.bottom)
            Build({"# a", std::string("-  ") + k.edge, "# a"});
        else
            Build({std::string("# a") + k.edge + "a"});
        CM3Cell* cell = board->GetCell(1, 0);
        // A reference, so the hit value below reaches the cell's own record.
        CM3WallRecord& edge = k.bottom ? cell->bottomEdge : cell->rightEdge;
        ASSERT_TRUE(edge.present);
        // Half a hit gives the alpha of 128 that is expected of the wall and its shadow alike.
        edge.hit = 0.5;  // a broken wall fades with its hit value
        Record([](CM3& b) {
            // Layer 25 holds the shadows and 26 the walls, so the shadow is recorded first and
            // lies beneath; the index into the two quads depends on this order.
            for (int layer : {25, 26})
                for (CM3Cell* c : b.Cells())
                    if (c) b.RenderCell(c, layer);
        });
        const std::vector<Drawn> all = Quads();
        ASSERT_EQ(all.size(), 2u) << "one wall and one shadow";
        const Drawn& d = all[k.shadow ? 0 : 1];
        EXPECT_EQ(d.picture, k.picture);
        EXPECT_EQ(d.alpha, 128);
        // 76 x 204 at half size; a bottom edge turns a quarter about its centre.
        const double cx = 64 + k.dx + 19, cy = k.dy + 51;
        // For the right wall the centre is 64 + 38 + 19 = 121 across and -22 + 51 = 29 down, where
        // 19 and 51 are half of 38 and 102. A small tolerance is allowed because turned corners
        // are computed in floating point.
        EXPECT_NEAR((d.x0 + d.x1) / 2, cx, 1e-3);
        EXPECT_NEAR((d.y0 + d.y1) / 2, cy, 1e-3);
        EXPECT_NEAR(d.x1 - d.x0, k.bottom ? 102 : 38, 1e-3);
        EXPECT_NEAR(d.y1 - d.y0, k.bottom ? 38 : 102, 1e-3);
    }
}

TEST_F(BoardDrawingTest, MissingFramePicturesDrawNothing) {
    // This shape needs the missing pictures: the bottom side of (0,0) is a "shortl" because of the
    // cell at (1,1), and the outline has corners.
    Build({"a a", "# a"});
    CM3BoardPictures& p = board->ForTesting().boardPictures;
    // The pointers are taken out for one draw and put back straight after it, before the results
    // are read.
    CTextureRegion* shortL = std::exchange(p.straightShortL, nullptr);
    CTextureRegion* corner = std::exchange(p.borderCorner, nullptr);
    Record([](CM3& b) { b.Render(); });
    p.straightShortL = shortL;
    p.borderCorner = corner;
    EXPECT_TRUE(QuadsOf("border_corner").empty());
    EXPECT_TRUE(QuadsOf("straight_shortl").empty());
    // A missing picture drops only its own pieces; the rest of the frame is still drawn.
    EXPECT_FALSE(QuadsOf("straight_border").empty());
}

// An item that writes down every layer it is asked to draw.
class LayerLog : public CM3Item {
public:
    // The log is borrowed and shared by several items, so their entries land in one list in the
    // order of the calls.
    LayerLog(CM3& board, int itemKind, std::string name, std::vector<std::string>* log)
        : CM3Item(board, itemKind), name_(std::move(name)), log_(log) {}
    void Render(int layer) override { log_->push_back(name_ + " " + std::to_string(layer)); }
    // Marked "overlay" so that it cannot pass for a normal call. The expected list has no such
    // entry, so an overlay call to these items would fail the test.
    void RenderOverlay(int layer) override { log_->push_back(name_ + " overlay " + std::to_string(layer)); }
    // Hands the item itself over to the dying list instead of freeing it here.
    void Destroy(std::unique_ptr<CM3Item> self) override { QueueOnDyingList(std::move(self)); }

private:
    std::string name_;
    // Written only while drawing; the items may stay in the board after the test's local list is
    // gone, as long as nothing draws them then.
    std::vector<std::string>* log_;
};

TEST_F(BoardDrawingTest, ItemsAndDyingItemsDrawOnTheirLayersInOrder) {
    Build({"#"});
    std::vector<std::string> log;
    // The text gives no cell, so the one added here is the only source of entries apart from the
    // dying items.
    CM3Cell* cell = board->AddCell(0, 0);
    cell->item = std::make_unique<LayerLog>(*board, M3Kind_Stump, "stump", &log);
    cell->incomingItem = std::make_unique<LayerLog>(*board, M3Kind_Standart, "incoming", &log);
    // The dying items are queued as figure, bonus, snow, yet snow is expected before the others:
    // the layer decides the order, not the place in the list.
    board->ForTesting().effects.dyingItems.push_back(
        std::make_unique<LayerLog>(*board, M3Kind_Standart, "figure", &log));
    board->ForTesting().effects.dyingItems.push_back(std::make_unique<LayerLog>(*board, M3Kind_Bonus, "bonus", &log));
    board->ForTesting().effects.dyingItems.push_back(std::make_unique<LayerLog>(*board, M3Kind_Snow, "snow", &log));
    board->Render();

    // Each is asked only on the layers of its family: a stump on 3, 27 and 37, a
    // figure on 14 and 27, a bonus on 18 and 27, snow on 14; a dying bonus draws its
    // layer 27 on each of the dying layers 27, 32 and 34, and dying snow comes first
    // on 14.
    const std::vector<std::string> expected = {"stump 3",   "snow 14",  "incoming 14", "figure 27",
                                               "bonus 27",  "bonus 27", "bonus 27",    "stump 37"};
    EXPECT_EQ(log, expected);
}

TEST_F(BoardDrawingTest, ChainsShowWithTheirTimeAndFadeWhenLeaving) {
    struct Case {
        double chainTime;
        bool leaving;
        double leaveClock;
        // The normal pass follows the chain time up to 1: 0.5 gives 128 and 1.5 gives 255. The
        // additive pass is 128 at both 0.5 and 1.5 and gone at 2. A leave clock of 0.35 halves
        // both, and at 0.8 neither is drawn.
        int alpha, additiveAlpha;  // -1: not drawn
    } cases[] = {
        {0.0, false, 0, -1, -1},  {0.5, false, 0, 128, 128},  {1.5, false, 0, 255, 128},
        {2.0, false, 0, 255, -1}, {1.5, true, 0.35, 128, 64}, {1.5, true, 0.8, -1, -1},
    };
    env.kiln.AddPicture("graph\\m3\\Chain.png", 100, 60);
    // The fixture loaded the graphics before this picture existed, so they are loaded again.
    board->ForTesting().assets.LoadGraphics();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chainTime);
        Build({"# A"});
        CM3Item* item = board->GetCell(1, 0)->item.get();
        item->chainTime = k.chainTime;
        board->ForTesting().screen.leaving = k.leaving;
        board->ForTesting().screen.leaveClock = k.leaveClock;
        Record([](CM3& b) { b.RenderCell(b.GetCell(1, 0), 19); });
        const std::vector<Drawn> all = QuadsOf("Chain");
        // Starts at the table's value for "not drawn", so a pass that leaves no quad needs no
        // separate check.
        int alpha = -1, additive = -1;
        for (const Drawn& d : all) {
            // The 100 pixel picture is halved to 50 and starts 2 pixels inside the cell at x 64.
            EXPECT_EQ(d.x0, 64 + 2);
            EXPECT_EQ(d.x1 - d.x0, 50) << "half size";
            (d.blend == uint32_t(Blend_AlphaBlend) ? alpha : additive) = d.alpha;
        }
        EXPECT_EQ(alpha, k.alpha);
        EXPECT_EQ(additive, k.additiveAlpha);
    }
}

TEST_F(BoardDrawingTest, TileFlightsDrawOverTheHudAndOtherFlightsOnTheBoard) {
    env.kiln.AddPicture("particles\\dot.png", 16, 16);
    env.kiln.AddFile("particles\\tiles_flight_1.psi", EffectXml("ps", PsiAttributes()));
    // Needed again after registering the picture and the effect file, since the fixture's own load
    // came earlier.
    board->ForTesting().assets.LoadGraphics();
    const CParticleSystemInfo* info = board->Assets().Particles("particles\\tiles_flight_1.psi");
    // Stops the test here, because the flights below are initialised from this info.
    ASSERT_NE(info, nullptr);
    // Builds a flight with a live trail. The head is created and initialised before Start, and
    // five updates of 0.05 advance it by a quarter of a second so that it has particles to draw.
    auto flight = [&](int type) {
        auto f = std::make_unique<CM3FlyingObject>();
        f->type = type;
        f->trail = std::make_unique<CPSPolyTrailEffectFromTrunk>();
        f->trail->head = std::make_unique<CParticleSystem>();
        f->trail->head->Init(info);
        f->trail->Start(100, 400, 600, 25, 0xFFFF00);
        for (int i = 0; i < 5; ++i) f->trail->Update(0.05);
        return f;
    };
    struct Case {
        int type;
        // The two are opposites in both cases: a flight is drawn in one pass and must be absent
        // from the other.
        bool onBoard, overHud;
    } cases[] = {{CM3FlyingObject::kTileFlight, false, true}, {1, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        // The second case expects nothing over the HUD, so it depends on the rebuilt board no
        // longer holding the tile flight of the first.
        Build({"a"});
        board->ForTesting().effects.flyingObjects.push_back(flight(k.type));
        Record([](CM3& b) { b.Render(); });
        EXPECT_EQ(!QuadsOf("dot").empty(), k.onBoard);
        // The hook takes no board and finds it through g_m3, so the lambda ignores its argument.
        Record([](CM3&) { CM3HudPostRenderHook(); });
        EXPECT_EQ(!QuadsOf("dot").empty(), k.overHud);
    }
    // Done last, because the hook calls in the loop need the global.
    g_m3 = nullptr;
    Record([](CM3&) { CM3HudPostRenderHook(); });
    EXPECT_TRUE(Quads().empty()) << "no board, nothing over the HUD";
}

TEST_F(BoardDrawingTest, CellMarksOnTheirLayers) {
    struct Case {
        const char* what;
        // Runs after Build and gets the board and the cell at (1,0); a function pointer keeps the
        // table plain, so the lambdas capture nothing.
        void (*setUp)(CM3&, CM3Cell*);
        int layer;
        const char* picture;  // nullptr: nothing drawn
        // The offset is from the cell corner in canvas pixels. The marks are square, so one size
        // is enough.
        double dx, dy, size;
        int alpha;
    } cases[] = {
        {"the selected cell",
         [](CM3& b, CM3Cell*) { b.ForTesting().selection.selected = true, b.ForTesting().selection.column = 1; }, 8,
         "sel2", -2, -2, 68, 255},
        {"a selected bonus",
         [](CM3& b, CM3Cell* c) {
             // Only the column is set here; the loop puts the row at 0 before any set-up runs.
             b.ForTesting().selection.selected = true, b.ForTesting().selection.column = 1;
             CM3Cell::DeleteItem(c, false);
             c->item = std::make_unique<m3test::KindItem>(b, M3Kind_Bonus);
         },
         8, "sel2", -2, -2, 68, 128},
        {"a selected bomb-button cell",
         [](CM3& b, CM3Cell* c) {
             // The mark is much fainter on such a cell: 51 is a fifth of 255.
             b.ForTesting().selection.selected = true, b.ForTesting().selection.column = 1, c->bombButton = true;
         },
         8, "sel2", -2, -2, 68, 51},
        {"another cell is selected",
         [](CM3& b, CM3Cell*) { b.ForTesting().selection.selected = true, b.ForTesting().selection.column = 0; }, 8,
         nullptr, 0, 0, 0, 0},
        {"ice", [](CM3&, CM3Cell* c) { c->iced = true; }, 23, "fig_spec_ICE", -2, -2, 70, 255},
        {"ice while the items fly off",
         [](CM3& b, CM3Cell* c) {
             // Halfway through leaving the ice is down to a quarter, 63.75 expected as 64, not to
             // a half.
             c->iced = true, b.ForTesting().screen.leaving = true, b.ForTesting().screen.leaveClock = 0.5;
         },
         23, "fig_spec_ICE", -2, -2, 70, 64},
        {"ice forming", [](CM3&, CM3Cell* c) { c->frozen = true, c->freezeClock = 1.25; }, 23, "fig_spec_ICE", -2, -2,
         70, 128},
        {"a cell that freezes later", [](CM3&, CM3Cell* c) { c->frozen = true, c->freezeClock = 0.5; }, 23, nullptr, 0,
         0, 0, 0},
        {"no fire here", [](CM3&, CM3Cell* c) { c->desc.DisableFire = 1; }, 5, "DisableFire", -11, -10, 80, 255},
        {"no fire under a cannon mark", [](CM3&, CM3Cell* c) { c->desc.DisableFire = 1, c->cannonMark = true; }, 5,
         nullptr, 0, 0, 0, 0},
        {"no new figures", [](CM3&, CM3Cell* c) { c->desc.DisableItemGeneration = 1; }, 1, "disableItemGeneration", 1,
         1, 62, 255},
        {"a blocked cell", [](CM3&, CM3Cell* c) { c->blocked = true, c->blockingGroup = 2, c->blockerFade = 1; }, 35,
         "ToggleButtonBlocker2", -0.5, -0.5, 65, 255},
        {"a blocked cell while its button is hovered",
         [](CM3&, CM3Cell* c) {
             // On a blocked cell the highlight itself becomes the alpha: 0.25 * 255 is 63.75,
             // expected as 64. The open cell in the next case shows the rest, 0.75, which is 191.
             c->blocked = true, c->blockingGroup = 2, c->blockerFade = 1, c->blockerHighlight = 0.25;
         },
         35, "ToggleButtonBlocker2", -0.5, -0.5, 65, 64},
        {"an open cell while its button is hovered",
         [](CM3&, CM3Cell* c) { c->blockingGroup = 2, c->blockerHighlight = 0.25; }, 35, "ToggleButtonBlocker2", -0.5,
         -0.5, 65, 191},
        {"a blocker group without a picture", [](CM3&, CM3Cell* c) { c->blockingGroup = 7, c->blockerFade = 1; }, 35,
         nullptr, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cell stands in column 1, so a forgotten cell offset shows up, and as 1 + 0 is odd it
        // belongs to the second tile set, hence "sel2".
        Build({"# a"});
        CM3Cell* cell = board->GetCell(1, 0);
        board->ForTesting().selection.row = 0;
        k.setUp(*board, cell);
        // Cleared by hand because the layer comes from the case, and Record cannot take a lambda
        // that captures it.
        env.kiln.quads.clear();
        board->RenderCell(cell, k.layer);
        std::vector<Drawn> drawn;
        // Layer 1 also draws the cell's own tile, which is left out so that just the mark remains.
        for (const Drawn& d : Quads())
            if (d.picture != "set1" && d.picture != "set2") drawn.push_back(d);
        if (!k.picture) {
            // As the message is built only on failure, front() is not called on an empty list.
            EXPECT_TRUE(drawn.empty()) << drawn.front().picture;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].picture, k.picture);
        // Halved pictures may start on half pixels, such as 63.5 for the blocker, so positions are
        // compared as doubles.
        EXPECT_DOUBLE_EQ(drawn[0].x0, 64 + k.dx);
        EXPECT_DOUBLE_EQ(drawn[0].y0, k.dy);
        EXPECT_DOUBLE_EQ(drawn[0].x1 - drawn[0].x0, k.size);
        EXPECT_EQ(drawn[0].alpha, k.alpha);
    }
}

}  // namespace
