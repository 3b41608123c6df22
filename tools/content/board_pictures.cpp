/*
 * Draws the pictures of the game board in code: the figures, tiles, cells, frame pieces and walls.
 * A table pairs each resource name with a function that makes its picture, and nothing is drawn
 * until a caller runs that function. Small helpers build the common forms, with sizes given as
 * shown on the board and multiplied by a scale where the picture is made larger.
 */
#include "tools/content/board_pictures.h"

#include <cmath>
#include <cstring>

namespace content {
namespace {

using namespace palette;

constexpr double kPi = 3.14159265358979323846;
// The board draws its cell, tile, frame-straight and wall pictures at half their size
// (the corners and the selection at their size): those are made at twice the size
// they show at.
constexpr int kTwice = 2;

// Gives the outline in pixels of a kFigureSize square. An upright triangle reaches twice as far
// above its centre as below, so its centre is moved down to look balanced. Square and diamond are
// both four-cornered; the turn of kPi / 4 gives the square level sides. A name that matches
// nothing gets the circle.
std::vector<Point> ShapeOf(const char* shape) {
    const double c = kFigureSize / 2.0, r = kFigureSize * 0.40;
    if (!std::strcmp(shape, "triangle")) return RegularPolygon(3, c, c + 8, r + 6, -kPi / 2);
    if (!std::strcmp(shape, "star")) return StarPolygon(5, c, c + 4, r + 6, r * 0.45);
    if (!std::strcmp(shape, "square")) return RegularPolygon(4, c, c, r * 1.25, kPi / 4);
    if (!std::strcmp(shape, "diamond")) return RegularPolygon(4, c, c, r + 4, 0);
    if (!std::strcmp(shape, "hexagon")) return RegularPolygon(6, c, c, r + 2, 0);
    return RegularPolygon(48, c, c, r, 0);  // circle
}

// A cell-sized picture filled with a colour and a darker edge line, of w x h as
// shown, made at scale times that.
Image Panel(int w, int h, uint32_t fill, uint32_t edge, double radius, int scale = 1) {
    Image img(w * scale, h * scale, 0);
    // The edge colour covers the whole shape and the fill then goes on top, 2 pixels in as shown,
    // so the order matters. At 62 x 62 and scale 2 the picture is 124 x 124 and the fill is 116 x
    // 116, starting at (4, 4).
    img.FillRoundRect(0, 0, w * scale, h * scale, radius * scale, edge);
    // The inner radius shrinks by the same 2 pixels so the line keeps its width around the
    // corners; it stops at 0 for small radii.
    const double inner = radius > 2 ? radius - 2 : 0;
    img.FillRoundRect(2 * scale, 2 * scale, (w - 4) * scale, (h - 4) * scale, inner * scale, fill);
    return img;
}

// A tile: a gleaming plate of its colour with a cream rim (66 x 66 as shown).
Image Tile(uint32_t color) {
    constexpr int k = kTwice;
    Image img = Panel(66, 66, ShadeColor(color, 0.8), kCream, 10, k);
    // The plate starts 4 pixels in while the cream rim is 2 wide, so a thin line of the darker
    // panel fill stays visible between them.
    img.FillShape(4 * k, 4 * k, 62 * k, 62 * k,
                  [](double x, double y) { return x > 4 * k && y > 4 * k && x < 62 * k && y < 62 * k; },
                  [&](double x, double y) {
                      // x and y are in picture pixels, so their sum is divided by k. The share of
                      // cream is (66 - 8) / 200 = 0.29 at the plate's top-left corner and falls to
                      // 0 on the diagonal where the shown x + y is 66.
                      return WithAlpha(MixColor(color, kCream, (66 - (x + y) / k) / 200.0), 0.9);
                  });
    return img;
}

// A frame piece: a stone-grey band with a lighter top line, 14 pixels thick as shown.
Image Band(int length, int shortLeft, int shortRight) {
    // shortLeft and shortRight leave that much clear at an end, while the picture keeps its full
    // width. Band(66, 12, 0) is 132 pixels wide with the band from 24 to 132.
    constexpr int k = kTwice;
    Image img(length * k, 14 * k, 0);
    const int x0 = shortLeft * k, x1 = (length - shortRight) * k;
    img.FillRect(x0, 0, x1 - x0, 14 * k, ShadeColor(kStoneGrey, 0.75));
    img.FillRect(x0, 2 * k, x1 - x0, 3 * k, kCream);
    img.FillRect(x0, 11 * k, x1 - x0, 3 * k, ShadeColor(kStoneGrey, 0.45));
    return img;
}

// An upright wall piece across a cell edge: a bar centred in a 48 x 112 picture as
// shown.
Image Wall(uint32_t color, double alpha) {
    constexpr int k = kTwice;
    Image img(48 * k, 112 * k, 0);
    // The margins are equal on both sides: 18 + 12 + 18 = 48 and 20 + 72 + 20 = 112. A wall and
    // its shadow both come from here, so their outlines match.
    img.FillRoundRect(18 * k, 20 * k, 12 * k, 72 * k, 5 * k, WithAlpha(color, alpha));
    return img;
}

// Wraps a drawing function that needs no context and cannot fail in the signature the recipe table
// wants. The function is captured by copy, so it lives as long as the recipe; the error text is
// never written.
PictureRecipe::Draw Of(std::function<Image()> draw) {
    return [draw](const PictureContext&, Image* image, std::string*) {
        *image = draw();
        return true;
    };
}

}  // namespace

// The figure is drawn on an image of its own first, because the shadow is made from its finished
// form, line included.
Image DrawFigure(const char* shape, uint32_t color) {
    const std::vector<Point> outline = ShapeOf(shape);
    Image body(kFigureSize, kFigureSize, 0);
    const double size = kFigureSize;
    body.FillShape(0, 0, kFigureSize, kFigureSize, [&](double x, double y) { return InsidePolygon(outline, x, y); },
                   [&](double x, double y) {
                       // Light from the top left, a darker rim toward the bottom right.
                       const double t = (x + y) / (2 * size);
                       // t runs from 0 at the top-left corner to 1 at the bottom-right. The colour
                       // starts 45% white, is plain at 0.5 and ends at the 0.6 shade; both
                       // branches give the plain colour at 0.5, so no seam shows.
                       return t < 0.5 ? MixColor(MixColor(color, 0xFFFFFFFF, 0.45), color, t * 2)
                                      : MixColor(color, ShadeColor(color, 0.6), (t - 0.5) * 2);
                   });
    body.StrokePolygon(outline, 5, ShadeColor(color, 0.5));
    Image img(kFigureSize, kFigureSize, 0);
    // The shadow goes down before the body, or it would darken the figure itself.
    img.DrawShadowOf(body, 4, 5, 4, 0x70000000);
    img.Draw(body, 0, 0);
    return img;
}

const std::vector<PictureRecipe>& BoardPictureRecipes() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<PictureRecipe> recipes = {
        {"graph\\m3\\fig_red.png", Of([] { return DrawFigure("circle", 0xFFE04848); })},
        {"graph\\m3\\fig_orange.png", Of([] { return DrawFigure("triangle", 0xFFF08C2E); })},
        {"graph\\m3\\fig_yellow.png", Of([] { return DrawFigure("star", 0xFFF5D033); })},
        {"graph\\m3\\fig_green.png", Of([] { return DrawFigure("square", 0xFF4CB85A); })},
        {"graph\\m3\\fig_blue.png", Of([] { return DrawFigure("diamond", 0xFF3E7DE0); })},
        {"graph\\m3\\fig_violet.png", Of([] { return DrawFigure("hexagon", 0xFF9A5BD6); })},
        {"graph\\m3\\border\\tile_yellow.png", Of([] { return Tile(0xFFE8C547); })},
        {"graph\\m3\\border\\tile_green.png", Of([] { return Tile(0xFF6FBF73); })},
        {"graph\\m3\\border\\tile_red.png", Of([] { return Tile(0xFFD0604F); })},
        {"graph\\m3\\border\\tile_blue.png", Of([] { return Tile(0xFF5B8FD9); })},
        {"graph\\m3\\border\\tiles_back.png", Of([] { return Panel(66, 66, WithAlpha(kNightBlue, 0.75), WithAlpha(kNightBlue, 0.9), 4, kTwice); })},
        {"graph\\m3\\border\\cell_dark.png", Of([] { return Panel(62, 62, WithAlpha(kDuskViolet, 0.55), WithAlpha(kDuskViolet, 0.7), 6, kTwice); })},
        {"graph\\m3\\border\\cell_light.png", Of([] { return Panel(62, 62, WithAlpha(ShadeColor(kDuskViolet, 1.35), 0.55), WithAlpha(kDuskViolet, 0.7), 6, kTwice); })},
        {"graph\\m3\\border\\cell_glow.png", Of([] { return Panel(64, 64, WithAlpha(kLampAmber, 0.35), WithAlpha(kLampAmber, 0.6), 8); })},
        {"graph\\m3\\border\\cell_selected.png", Of([] { return Panel(68, 68, 0, kLampAmber, 10); })},
        {"graph\\m3\\border\\cell_mouse.png", Of([] { return Panel(64, 64, WithAlpha(kCream, 0.15), WithAlpha(kCream, 0.5), 8); })},
        {"graph\\m3\\border\\straight_border.png", Of([] { return Band(66, 0, 0); })},
        {"graph\\m3\\border\\straight_shortl.png", Of([] { return Band(66, 12, 0); })},
        {"graph\\m3\\border\\straight_shortr.png", Of([] { return Band(66, 0, 12); })},
        {"graph\\m3\\border\\straight_shortlr.png", Of([] { return Band(66, 12, 12); })},
        {"graph\\m3\\border\\border_corner.png", Of([] {
             // Made at the size it shows at, without kTwice. Radius 9 around (10, 10) leaves a
             // pixel free on each side for the soft edge, and the cream spot sits up and to the
             // left, like a highlight.
             Image img(20, 20, 0);
             img.FillCircle(10, 10, 9, ShadeColor(kStoneGrey, 0.75));
             img.FillCircle(8, 8, 4, kCream);
             return img;
         })},
        {"graph\\m3\\border\\board_intercell_wall.png", Of([] { return Wall(kStoneGrey, 1.0); })},
        {"graph\\m3\\border\\board_intercell_wall_shadow.png", Of([] { return Wall(0xFF000000, 0.35); })},
        {"graph\\m3\\border\\board_intercell_stones.png", Of([] { return Wall(ShadeColor(kStoneGrey, 0.7), 1.0); })},
        {"graph\\m3\\border\\board_intercell_stones_shadow.png", Of([] { return Wall(0xFF000000, 0.35); })},
        {"graph\\m3\\border\\board_intercell_boards.png", Of([] { return Wall(0xFF9C6B3C, 1.0); })},
        {"graph\\m3\\border\\board_intercell_boards_shadow.png", Of([] { return Wall(0xFF000000, 0.35); })},
    };
    return recipes;
}

}  // namespace content
