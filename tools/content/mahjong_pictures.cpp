// The mahjong pyramid's pictures: the tile (a cream face on a wooden block, with its
// shadow), the twenty symbols, the gloss and the top light over a face, the depth
// shade and the selection mask, and the pieces of the game's right-hand column.
//
// The game draws the body, the symbols and the gloss at half size, so they are made
// at twice the tile's size on screen; the top light, the shade and the selection are
// drawn at their size. All of them share one frame: a face at kFace, with the
// block's side showing below and to the left, as the levels rise to the upper right.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/content/board_pictures.h"
#include "tools/content/pictures.h"

namespace content {
namespace {

using namespace palette;

constexpr double kPi = 3.14159265358979323846;

// The tile's frame as shown on screen: the picture's size, the face (the part that
// takes clicks) and the depth of the block's side.
constexpr int kTileW = 112, kTileH = 104;
constexpr double kFaceX = 20, kFaceY = 6, kFaceW = 75, kFaceH = 77, kFaceRadius = 9;
constexpr double kDepth = 9;
// The pictures over the face end where what they show ends (the game draws each at
// the tile's corner at its own size, so the margins right and below cost only time).
constexpr int kFaceRight = 96, kFaceBottom = 84;
constexpr int kBlockBottom = 93;
constexpr int kTopLightHeight = 28;
constexpr int kSymbolRight = 92, kSymbolBottom = 80;
constexpr int kRingRight = 100, kRingBottom = 90;

constexpr uint32_t kFace = 0xFFF8F0DA;
constexpr uint32_t kWood = 0xFFB57A36;

// Inside a rounded rectangle.
bool InRound(double x, double y, double rx, double ry, double w, double h, double r) {
    if (x < rx || y < ry || x > rx + w || y > ry + h) return false;
    const double cx = std::clamp(x, rx + r, rx + w - r), cy = std::clamp(y, ry + r, ry + h - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The face at a scale k of the shown size, shifted by (dx, dy) shown pixels.
bool InFace(double x, double y, double k, double dx = 0, double dy = 0) {
    return InRound(x, y, (kFaceX + dx) * k, (kFaceY + dy) * k, kFaceW * k, kFaceH * k, kFaceRadius * k);
}

// The block: the face swept down and to the left by the side's depth.
bool InBlock(double x, double y, double k) {
    for (double s = 0; s <= kDepth; s += 0.5)
        if (InFace(x, y, k, -s, s)) return true;
    return false;
}

Image TileBody() {
    const double k = 2;
    Image block(int(kTileW * k), int(kTileH * k), 0);
    // The side: warm wood, darker toward the bottom left, with a cream seam under the face.
    block.FillShape(0, 0, block.Width(), block.Height(), [&](double x, double y) { return InBlock(x, y, k); },
                    [&](double x, double y) {
                        const double t = std::clamp((y / k - kFaceY) / (kFaceH + kDepth) - (x / k - kFaceX) / 200, 0.0, 1.0);
                        return MixColor(ShadeColor(kWood, 1.1), ShadeColor(kWood, 0.62), t);
                    });
    block.FillShape(0, 0, block.Width(), block.Height(),
                    [&](double x, double y) { return InFace(x, y, k, -2.2, 2.2) && !InFace(x, y, k); },
                    [](double, double) { return ShadeColor(kCream, 0.82); });
    // The face, a little darker toward its lower right, with a fine edge.
    block.FillShape(0, 0, block.Width(), block.Height(), [&](double x, double y) { return InFace(x, y, k); },
                    [&](double x, double y) {
                        const double t = ((x / k - kFaceX) / kFaceW + (y / k - kFaceY) / kFaceH) / 2;
                        return MixColor(kFace, ShadeColor(kFace, 0.9), t);
                    });
    block.FillShape(0, 0, block.Width(), block.Height(),
                    [&](double x, double y) {
                        return InFace(x, y, k) && !InRound(x, y, (kFaceX + 1.5) * k, (kFaceY + 1.5) * k,
                                                           (kFaceW - 3) * k, (kFaceH - 3) * k, (kFaceRadius - 1.5) * k);
                    },
                    [](double, double) { return ShadeColor(kFace, 0.72); });
    Image img(block.Width(), block.Height(), 0);
    img.DrawShadowOf(block, -int(3 * k), int(4 * k), int(3 * k), 0x78000000);
    img.Draw(block, 0, 0);
    return img;
}

// A soft highlight over the upper left of the face.
Image TileGloss() {
    const double k = 2;
    Image img(int(kFaceRight * k), int(kFaceBottom * k), 0);
    img.FillShape(0, 0, img.Width(), img.Height(), [&](double x, double y) { return InFace(x, y, k); },
                  [&](double x, double y) {
                      const double u = (x / k - kFaceX) / kFaceW, v = (y / k - kFaceY) / kFaceH;
                      const double a = std::max(0.0, 0.42 - 0.7 * (u * 0.6 + v));
                      return WithAlpha(0xFFFFFFFF, a);
                  });
    return img;
}

// A faint warm light along the top of the face's rim (it also crowns each tile as it
// flies in).
Image TileTopLight() {
    Image img(kFaceRight, kTopLightHeight, 0);
    img.FillShape(0, 0, kFaceRight, kTopLightHeight,
                  [](double x, double y) {
                      return InFace(x, y, 1) && !InRound(x, y, kFaceX + 3, kFaceY + 3, kFaceW - 6, kFaceH - 6, kFaceRadius - 3);
                  },
                  [](double, double y) { return WithAlpha(0xFFFFE7B0, 0.45 * (1 - (y - kFaceY) / (kTopLightHeight - kFaceY))); });
    return img;
}

// Black over the whole block: the game sets how dark a level lies.
Image TileShade() {
    Image img(kFaceRight, kBlockBottom, 0);
    img.FillShape(0, 0, kFaceRight, kBlockBottom, [](double x, double y) { return InBlock(x, y, 1); },
                  [](double, double) { return 0xFF000000u; });
    return img;
}

// The selection: a bright green ring round the face over a light green wash.
Image TileSelection() {
    Image img(kRingRight, kRingBottom, 0);
    const uint32_t green = 0xFF3FD46A;
    img.FillShape(0, 0, kRingRight, kRingBottom, [](double x, double y) { return InFace(x, y, 1, 0, 0); },
                  [](double, double) { return WithAlpha(0xFF3FD46A, 0.22); });
    img.FillShape(0, 0, kRingRight, kRingBottom,
                  [](double x, double y) {
                      return InRound(x, y, kFaceX - 3, kFaceY - 3, kFaceW + 6, kFaceH + 6, kFaceRadius + 3) &&
                             !InRound(x, y, kFaceX + 2, kFaceY + 2, kFaceW - 4, kFaceH - 4, kFaceRadius - 2);
                  },
                  [&](double, double) { return green; });
    return img;
}

// ---------------------------------------------------------------- symbols

// A symbol is an inside test over the face's centre at (0, 0) with radius 1, filled
// with its colour lit from the top left and outlined in a darker tone; details may be
// drawn over it in the symbol's own way.
struct Symbol {
    uint32_t color;
    std::function<bool(double, double)> inside;
    std::function<void(Image&, double cx, double cy, double r)> detail;
};

using Inside = std::function<bool(double, double)>;

Inside PolygonShape(std::vector<Point> unit) {
    return [unit](double x, double y) { return InsidePolygon(unit, x, y); };
}

Inside Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Inside Union(std::vector<Inside> parts) {
    return [parts](double x, double y) {
        for (const Inside& p : parts)
            if (p(x, y)) return true;
        return false;
    };
}

// A leaf: a pointed oval along the vertical axis.
Inside LeafOval(double cx, double cy, double length, double width, double turn) {
    return [=](double x, double y) {
        const double c = std::cos(-turn), s = std::sin(-turn);
        const double u = c * (x - cx) - s * (y - cy), v = s * (x - cx) + c * (y - cy);
        if (std::fabs(v) > length) return false;
        const double half = width * std::pow(1 - (v / length) * (v / length), 0.8);
        return std::fabs(u) <= half;
    };
}

// A vein line from (x0, y0) to (x1, y1) in unit coordinates.
void Vein(Image& img, double cx, double cy, double r, double x0, double y0, double x1, double y1, double width,
          uint32_t color) {
    img.StrokePolygon({{cx + x0 * r, cy + y0 * r}, {cx + x1 * r, cy + y1 * r}}, width, color);
}

const std::vector<Symbol>& Symbols() {
    static const std::vector<Symbol> symbols = [] {
        const uint32_t leafDark = 0xFF1F5E2C;
        std::vector<Symbol> s;
        // 0..3: the leaves, one family: four shapes, all green.
        s.push_back({0xFF43A34F, LeafOval(0, 0, 0.95, 0.5, 0.35), [=](Image& img, double cx, double cy, double r) {
                         const double c = std::cos(0.35), sn = std::sin(0.35);
                         Vein(img, cx, cy, r, sn * 0.85, -c * 0.85, -sn * 0.95, c * 0.95, r * 0.07, leafDark);
                     }});
        s.push_back({0xFF5FB03A,
                     PolygonShape({{0, -1}, {0.22, -0.55}, {0.62, -0.72}, {0.5, -0.3}, {0.95, -0.18}, {0.55, 0.12},
                                   {0.72, 0.5}, {0.2, 0.38}, {0.08, 0.62}, {0.08, 1.0}, {-0.08, 1.0}, {-0.08, 0.62},
                                   {-0.2, 0.38}, {-0.72, 0.5}, {-0.55, 0.12}, {-0.95, -0.18}, {-0.5, -0.3},
                                   {-0.62, -0.72}, {-0.22, -0.55}}),
                     [=](Image& img, double cx, double cy, double r) {
                         Vein(img, cx, cy, r, 0, 0.62, 0, -0.75, r * 0.06, leafDark);
                         Vein(img, cx, cy, r, 0, 0.3, 0.62, -0.3, r * 0.05, leafDark);
                         Vein(img, cx, cy, r, 0, 0.3, -0.62, -0.3, r * 0.05, leafDark);
                     }});
        s.push_back({0xFF2E9460,
                     Union({Disc(0, -0.45, 0.42), Disc(-0.42, 0.1, 0.42), Disc(0.42, 0.1, 0.42),
                            PolygonShape({{-0.06, 0.2}, {0.06, 0.2}, {0.16, 1.0}, {0.02, 1.0}})}),
                     [=](Image& img, double cx, double cy, double r) {
                         img.FillCircle(cx, cy - 0.05 * r, 0.12 * r, leafDark);
                     }});
        s.push_back({0xFF73AD32,
                     Union({[](double x, double y) {
                                // A fan: a sector of a disc opening upward, notched in the middle.
                                const double dx = x, dy = y - 0.45;
                                const double d = std::sqrt(dx * dx + dy * dy);
                                const double a = std::atan2(dx, -dy);
                                return d <= 1.25 && d >= 0.25 && std::fabs(a) <= 0.95 &&
                                       !(std::fabs(a) < 0.08 && d > 0.9);
                            },
                            PolygonShape({{-0.07, 0.4}, {0.07, 0.4}, {0.1, 1.0}, {-0.04, 1.0}})}),
                     [=](Image& img, double cx, double cy, double r) {
                         for (double a : {-0.6, -0.3, 0.3, 0.6})
                             Vein(img, cx, cy, r, std::sin(a) * 0.3, 0.45 - std::cos(a) * 0.3, std::sin(a) * 1.1,
                                  0.45 - std::cos(a) * 1.1, r * 0.04, leafDark);
                     }});
        // 4..19: each a shape and a colour of its own.
        s.push_back({0xFFE04848, Disc(0, 0, 0.85), nullptr});                                      // red circle
        s.push_back({0xFFF08C2E, PolygonShape(RegularPolygon(3, 0, 0.18, 1.0, -kPi / 2)), nullptr});     // orange triangle
        s.push_back({0xFFE9B320, PolygonShape(StarPolygon(5, 0, 0.08, 1.0, 0.42)), nullptr});      // gold star
        s.push_back({0xFF3E7DE0, PolygonShape(RegularPolygon(4, 0, 0, 1.0, 0)), nullptr});               // blue diamond
        s.push_back({0xFF9A5BD6, PolygonShape(RegularPolygon(6, 0, 0, 0.9, 0)), nullptr});               // violet hexagon
        s.push_back({0xFF2D4A8C,
                     [](double x, double y) {
                         return x * x + y * y <= 0.9 * 0.9 && (x - 0.38) * (x - 0.38) + (y + 0.2) * (y + 0.2) > 0.68 * 0.68;
                     },
                     nullptr});                                                                       // navy crescent
        s.push_back({0xFF8B5A2B, PolygonShape(RegularPolygon(5, 0, 0.06, 0.92, -kPi / 2)), nullptr});     // brown pentagon
        s.push_back({0xFFE8589A,
                     [](double x, double y) {
                         // The classic heart curve, point down.
                         const double u = x * 1.1, v = -(y - 0.1) * 1.1;
                         const double q = u * u + v * v - 0.6;
                         return q * q * q - u * u * v * v * v <= 0;
                     },
                     nullptr});                                                                       // pink heart
        s.push_back({0xFF22AFC4,
                     PolygonShape({{-0.3, -0.9}, {0.3, -0.9}, {0.3, -0.3}, {0.9, -0.3}, {0.9, 0.3}, {0.3, 0.3},
                                   {0.3, 0.9}, {-0.3, 0.9}, {-0.3, 0.3}, {-0.9, 0.3}, {-0.9, -0.3}, {-0.3, -0.3}}),
                     nullptr});                                                                       // cyan cross
        s.push_back({0xFF17867B,
                     [](double x, double y) {
                         const double d = x * x + y * y;
                         return d <= 0.9 * 0.9 && d >= 0.45 * 0.45;
                     },
                     nullptr});                                                                       // teal ring
        s.push_back({0xFFB0213E,
                     [](double x, double y) {
                         // A drop: a disc below, narrowing to a point above.
                         if ((x * x + (y - 0.3) * (y - 0.3)) <= 0.6 * 0.6) return true;
                         return y < 0.3 && y > -1.0 && std::fabs(x) <= 0.6 * (y + 1.0) / 1.3;
                     },
                     nullptr});                                                                       // crimson drop
        s.push_back({0xFF5E6B84,
                     PolygonShape({{-0.75, -0.9}, {0.75, -0.9}, {0.12, 0}, {0.75, 0.9}, {-0.75, 0.9}, {-0.12, 0}}),
                     nullptr});                                                                       // slate hourglass
        s.push_back({0xFFF07860,
                     Union({Disc(0, 0, 0.4), Disc(0, -0.55, 0.38), Disc(0.52, -0.17, 0.38), Disc(0.32, 0.45, 0.38),
                            Disc(-0.32, 0.45, 0.38), Disc(-0.52, -0.17, 0.38)}),
                     [](Image& img, double cx, double cy, double r) {
                         img.FillCircle(cx, cy, 0.26 * r, 0xFFF5D033);
                     }});                                                                             // coral flower
        s.push_back({0xFFC2379F, PolygonShape(StarPolygon(4, 0, 0, 1.0, 0.28)), nullptr});          // magenta sparkle
        s.push_back({0xFF3B3D4C,
                     [](double x, double y) {
                         const double ring = x * x + (y + 0.72) * (y + 0.72);
                         const bool eye = ring <= 0.24 * 0.24 && ring >= 0.11 * 0.11;
                         const bool shaft = std::fabs(x) <= 0.1 && y >= -0.5 && y <= 0.85;
                         const bool bar = std::fabs(y + 0.35) <= 0.08 && std::fabs(x) <= 0.45;
                         const double d = std::sqrt(x * x + (y - 0.15) * (y - 0.15));
                         const bool arc = y >= 0.2 && d <= 0.8 && d >= 0.62;
                         const bool flukes = InsidePolygon({{-0.95, 0.28}, {-0.6, 0.3}, {-0.8, 0.55}}, x, y) ||
                                             InsidePolygon({{0.95, 0.28}, {0.6, 0.3}, {0.8, 0.55}}, x, y);
                         return eye || shaft || bar || arc || flukes;
                     },
                     nullptr});                                                                       // charcoal anchor
        s.push_back({0xFF4FA9E8,
                     PolygonShape({{0.25, -1.0}, {-0.55, 0.12}, {-0.05, 0.12}, {-0.3, 1.0}, {0.6, -0.2}, {0.1, -0.2},
                                   {0.45, -1.0}}),
                     nullptr});                                                                       // sky bolt
        return s;
    }();
    return symbols;
}

}  // namespace

Image DrawMahjongSymbol(int index) {
    const double k = 2;
    const Symbol& symbol = Symbols()[size_t(index)];
    const double cx = (kFaceX + kFaceW / 2) * k, cy = (kFaceY + kFaceH / 2) * k, r = 29 * k;
    Image shape(int(kSymbolRight * k), int(kSymbolBottom * k), 0);
    auto inside = [&](double x, double y) { return symbol.inside((x - cx) / r, (y - cy) / r); };
    shape.FillShape(int(cx - 1.4 * r), int(cy - 1.4 * r), int(cx + 1.4 * r), int(cy + 1.4 * r), inside,
                    [&](double x, double y) {
                        const double t = std::clamp(((x - cx) + (y - cy)) / (4 * r) + 0.5, 0.0, 1.0);
                        return t < 0.5 ? MixColor(MixColor(symbol.color, 0xFFFFFFFF, 0.35), symbol.color, t * 2)
                                       : MixColor(symbol.color, ShadeColor(symbol.color, 0.7), (t - 0.5) * 2);
                    });
    // The outline: a darker band just outside the shape.
    Image img(shape.Width(), shape.Height(), 0);
    const uint32_t edge = ShadeColor(symbol.color, 0.45);
    img.FillShape(int(cx - 1.5 * r), int(cy - 1.5 * r), int(cx + 1.5 * r), int(cy + 1.5 * r),
                  [&](double x, double y) {
                      const double e = 2.6 * k;
                      return inside(x - e, y) || inside(x + e, y) || inside(x, y - e) || inside(x, y + e);
                  },
                  [&](double, double) { return edge; });
    img.Draw(shape, 0, 0);
    if (symbol.detail) symbol.detail(img, cx, cy, r);
    return img;
}

Image DrawMahjongTileBody() { return TileBody(); }

namespace {

// A picture at half its size: each pixel the mean of four, weighted by their alpha.
Image Halved(const Image& src) {
    Image out(src.Width() / 2, src.Height() / 2, 0);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t c = src.At(2 * x + dx, 2 * y + dy);
                    const double ca = (c >> 24) / 255.0;
                    a += ca;
                    r += ca * ((c >> 16) & 0xFF);
                    g += ca * ((c >> 8) & 0xFF);
                    b += ca * (c & 0xFF);
                }
            if (a <= 0) continue;
            out.Set(x, y, (uint32_t(a / 4 * 255 + 0.5) << 24) | (uint32_t(r / a + 0.5) << 16) |
                              (uint32_t(g / a + 0.5) << 8) | uint32_t(b / a + 0.5));
        }
    return out;
}

// The help page's picture: a row of three tiles, the free ones at the ends marked as
// a pair, the locked one between them, and a tile in the slot at the right.
Image HelpPicture() {
    Image img(360, 240, 0);
    img.FillRoundRect(0, 0, 360, 240, 16, kNightBlue);
    const Image body = Halved(TileBody()), gloss = Halved(TileGloss()), select = TileSelection();
    auto tile = [&](int symbol, int x, int y, bool selected) {
        img.Draw(body, x, y);
        img.Draw(Halved(DrawMahjongSymbol(symbol)), x, y);
        img.Draw(gloss, x, y);
        if (selected) img.Draw(select, x, y);
    };
    tile(11, -6, 110, true);
    tile(7, 72, 110, false);
    tile(11, 150, 110, true);
    img.FillRoundRect(256, 30, 96, 104, 14, ShadeColor(kCream, 0.8));
    img.FillRoundRect(259, 33, 90, 98, 12, ShadeColor(kNightBlue, 0.7));
    tile(2, 247, 38, false);
    return img;
}

}  // namespace

const std::vector<PictureRecipe>& MahjongPictureRecipes() {
    static const std::vector<PictureRecipe> recipes = {
        {"helps\\page10.png", [](const PictureContext&, Image* image, std::string*) {
             *image = HelpPicture();
             return true;
         }},
    };
    return recipes;
}

const std::vector<TexturePackRecipe>& TexturePackRecipes() {
    static const std::vector<TexturePackRecipe> packs = [] {
        auto plain = [](Image (*draw)()) -> PictureRecipe::Draw {
            return [draw](const PictureContext&, Image* image, std::string*) {
                *image = draw();
                return true;
            };
        };
        TexturePackRecipe tiles{kMahjongPack, "graph\\pyramid\\Symbols\\tiles.png", {}};
        // Symbol s is "Item(20 - s).png".
        for (int s = 0; s < kMahjongSymbols; ++s) {
            char name[64];
            std::snprintf(name, sizeof name, "graph\\pyramid\\Symbols\\Item%d.png", kMahjongSymbols - s);
            tiles.pictures.push_back({name, [s](const PictureContext&, Image* image, std::string*) {
                                          *image = DrawMahjongSymbol(s);
                                          return true;
                                      }});
        }
        for (PictureRecipe r : std::vector<PictureRecipe>{
                 {"graph\\pyramid\\Symbols\\MAHJONG_block_shadow_free_01.png", plain(TileBody)},
                 {"graph\\pyramid\\Symbols\\gloss.png", plain(TileGloss)},
                 {"graph\\pyramid\\Symbols\\TopEffect.png", plain(TileTopLight)},
                 {"graph\\pyramid\\Symbols\\MAHJONG_mask_black_common.png", plain(TileShade)},
                 {"graph\\pyramid\\Symbols\\MAHJONG_mask_green.png", plain(TileSelection)},
             })
            tiles.pictures.push_back(r);
        return std::vector<TexturePackRecipe>{tiles};
    }();
    return packs;
}

}  // namespace content
