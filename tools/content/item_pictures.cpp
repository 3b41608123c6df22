// The pictures of the board's items, item effects and pieces, of the particle and
// beam textures and of the textures the sample scenes draw with.
//
// Most items are not placed by any sample level yet; each still gets a simple, clear
// picture of its own: a look (disc, block, shard, ...) in a colour of the palette,
// sometimes with a mark on top, at the size the board draws it. Pieces of shattered
// items are small shards whose outline is seeded from their own name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/board_pictures.h"
#include "tools/content/content_build.h"
#include "tools/content/sound_maker.h"

namespace content {
namespace {

using namespace palette;

constexpr double kPi = 3.14159265358979323846;

enum class Look {
    None,
    Disc,       // a shaded ball or coin
    Ring,       // a thick ring: chain links, hubs
    Block,      // a shaded rounded block: boxes, stones, chests
    Plate,      // a flat translucent plate the size of the picture: cell overlays
    Band,       // a glassy band along the picture's long side
    Shard,      // an irregular piece, seeded from the name
    Arrow,      // an arrow pointing right
    ArrowLeft,  // an arrow pointing left
    ArrowDown,  // an arrow pointing down
    Bolt,       // a zigzag of lightning
    Flake,      // a six-armed crystal
    Drop,       // a falling drop
    Leaf,       // a leaf
    Star,       // a five-pointed star
    Glow,       // a soft round glow, white in the middle
    Cross,      // an X
    HalfLeft,   // the left half of a disc
    HalfRight,  // the right half of a disc
    Tube,           // faint glass between two glass walls: a flask's places
    TubeOpenLeft,   // the same without its left wall: a flask's opening
    TubeOpenRight,  // the same without its right wall
    Cap,            // a glassy band in the middle of a wider picture: a flask's caps
    Bottle,     // a glass bottle with a neck, seen through
    Glint,      // the light on a bottle's glass: a streak down its left side, a rim on its neck
    Liquid,     // what fills a bottle, from its neck down
    Cannon,         // a cannon seen from above, the barrel pointing left, over two cells
};

struct ItemLook {
    std::string name;
    Look look;
    uint32_t color;
    int w, h;
    Look mark = Look::None;  // drawn on top, at 60 % of the size
    uint32_t markColor = 0;
    // The part of the picture the look fills (fractions of its size): the parts of an
    // item drawn one over the other on pictures of one size.
    double bx = 0, by = 0, bw = 1, bh = 1;
};

constexpr uint32_t kGold = 0xFFE8B33A;
constexpr uint32_t kWood = 0xFF9C6B3C;
constexpr uint32_t kIron = 0xFF6F7A8C;
constexpr uint32_t kIce = 0xFFAEE3F5;
constexpr uint32_t kLeafGreen = 0xFF4FA35A;
constexpr uint32_t kFire = 0xFFF0703A;
constexpr uint32_t kWater = 0xFF4C9BE8;
constexpr uint32_t kRed = 0xFFD9434B;
constexpr uint32_t kBlue = 0xFF3F88C5;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kItem = kFigureSize;  // items are drawn at half size, as the figures are

uint32_t Shaded(uint32_t color, double x, double y, double size) {
    const double t = (x + y) / (2 * size);
    return t < 0.5 ? MixColor(MixColor(color, kWhite, 0.4), color, t * 2)
                   : MixColor(color, ShadeColor(color, 0.6), (t - 0.5) * 2);
}

std::vector<Point> ShardOutline(uint32_t seed, double cx, double cy, double r) {
    Noise noise(seed);
    const int corners = 5 + int(noise.Next() % 3);
    std::vector<Point> points;
    for (int i = 0; i < corners; ++i) {
        const double a = i * 2 * kPi / corners + noise.Unit() * 0.5;
        const double d = r * (0.55 + 0.45 * noise.Unit());
        points.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d});
    }
    return points;
}

// Draws one look into the box (x, y, w, h) of the image.
void DrawLook(Image* img, Look look, uint32_t color, double x, double y, double w, double h, uint32_t seed) {
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) * 0.42;
    const double size = std::max(w, h);
    auto fill = [&](const std::function<bool(double, double)>& inside) {
        img->FillShape(int(x), int(y), int(std::ceil(x + w)), int(std::ceil(y + h)), inside,
                       [&](double px, double py) { return Shaded(color, px - x, py - y, size); });
    };
    switch (look) {
    case Look::None: break;
    case Look::Disc:
        img->FillCircle(cx, cy, r + 2, ShadeColor(color, 0.5));
        fill([&](double px, double py) { return std::hypot(px - cx, py - cy) <= r; });
        img->FillCircle(cx - r * 0.35, cy - r * 0.35, r * 0.22, WithAlpha(kWhite, 0.45));
        break;
    case Look::Ring:
        fill([&](double px, double py) {
            const double d = std::hypot(px - cx, py - cy);
            return d <= r && d >= r * 0.55;
        });
        break;
    case Look::Block:
        img->FillRoundRect(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84, size * 0.12, ShadeColor(color, 0.5));
        fill([&](double px, double py) {
            const double m = 0.11, rr = size * 0.1;
            const double qx = std::clamp(px, x + w * m + rr, x + w * (1 - m) - rr);
            const double qy = std::clamp(py, y + h * m + rr, y + h * (1 - m) - rr);
            return std::hypot(px - qx, py - qy) <= rr;
        });
        img->FillRect(int(x + w * 0.2), int(y + h * 0.18), int(w * 0.6), std::max(1, int(h * 0.05)),
                      WithAlpha(kWhite, 0.35));
        break;
    case Look::Plate:
        img->FillRoundRect(x, y, w, h, size * 0.1, WithAlpha(color, 0.8));
        img->FillRoundRect(x + 3, y + 3, w - 6, h - 6, size * 0.08, WithAlpha(color, 0.45));
        break;
    case Look::Band:
        img->FillRoundRect(x, y, w, h, std::min(w, h) * 0.4, WithAlpha(ShadeColor(color, 0.7), 0.85));
        img->FillRoundRect(x + 3, y + 3, w - 6, h - 6, std::min(w, h) * 0.35, WithAlpha(color, 0.6));
        break;
    case Look::Cap:
        DrawLook(img, Look::Band, color, x + w * 0.14, y + h * 0.12, w * 0.72, h * 0.76, seed);
        break;
    case Look::Tube:
    case Look::TubeOpenLeft:
    case Look::TubeOpenRight: {
        const double wall = w * 0.12;
        img->FillRect(int(x), int(y), int(w), int(h), WithAlpha(color, 0.16));
        const uint32_t glass = WithAlpha(ShadeColor(color, 0.85), 0.8);
        if (look != Look::TubeOpenLeft) img->FillRoundRect(x, y, wall, h, wall * 0.4, glass);
        if (look != Look::TubeOpenRight) img->FillRoundRect(x + w - wall, y, wall, h, wall * 0.4, glass);
        // The rims of an opening.
        if (look != Look::Tube) {
            const double rx = look == Look::TubeOpenLeft ? x : x + w - 2 * wall;
            img->FillRoundRect(rx, y, 2 * wall, wall * 0.6, wall * 0.3, glass);
            img->FillRoundRect(rx, y + h - wall * 0.6, 2 * wall, wall * 0.6, wall * 0.3, glass);
        }
        break;
    }
    case Look::Shard: {
        const std::vector<Point> outline = ShardOutline(seed, cx, cy, std::min(w, h) * 0.48);
        fill([&](double px, double py) { return InsidePolygon(outline, px, py); });
        img->StrokePolygon(outline, std::max(1.0, size / 24), ShadeColor(color, 0.55));
        break;
    }
    case Look::Arrow:
    case Look::ArrowLeft:
    case Look::ArrowDown: {
        std::vector<Point> arrow = {{0.1, 0.38}, {0.55, 0.38}, {0.55, 0.18}, {0.92, 0.5},
                                    {0.55, 0.82}, {0.55, 0.62}, {0.1, 0.62}};
        for (Point& p : arrow) {
            if (look == Look::ArrowDown) p = {1 - p.y, p.x};
            if (look == Look::ArrowLeft) p = {1 - p.x, p.y};
            p = {x + p.x * w, y + p.y * h};
        }
        fill([&](double px, double py) { return InsidePolygon(arrow, px, py); });
        img->StrokePolygon(arrow, std::max(1.0, size / 32), ShadeColor(color, 0.5));
        break;
    }
    case Look::Bolt: {
        std::vector<Point> bolt = {{0.55, 0.02}, {0.2, 0.55}, {0.45, 0.55}, {0.35, 0.98},
                                   {0.8, 0.4}, {0.55, 0.4}, {0.7, 0.02}};
        for (Point& p : bolt) p = {x + p.x * w, y + p.y * h};
        fill([&](double px, double py) { return InsidePolygon(bolt, px, py); });
        break;
    }
    case Look::Flake:
        for (int arm = 0; arm < 3; ++arm) {
            const double a = arm * kPi / 3;
            img->StrokePolygon({{cx - std::cos(a) * r, cy - std::sin(a) * r}, {cx + std::cos(a) * r, cy + std::sin(a) * r}},
                               std::max(1.5, size / 14), color);
        }
        img->FillCircle(cx, cy, r * 0.25, MixColor(color, kWhite, 0.5));
        break;
    case Look::Drop:
        fill([&](double px, double py) {
            const double by = cy + r * 0.3, br = r * 0.65;
            if (std::hypot(px - cx, py - by) <= br) return true;
            const double t = (by - py) / (r * 1.3);  // 0 at the ball's centre, 1 at the tip
            return t >= 0 && t <= 1 && std::fabs(px - cx) <= br * (1 - t);
        });
        img->FillCircle(cx - r * 0.2, cy + r * 0.15, r * 0.15, WithAlpha(kWhite, 0.5));
        break;
    case Look::Leaf:
        fill([&](double px, double py) {
            const double u = (px - cx) / r, v = (py - cy) / (r * 0.55);
            return u * u + v * v <= 1 && std::fabs(v) <= 1 - u * u * 0.6;
        });
        img->StrokePolygon({{cx - r, cy}, {cx + r * 0.9, cy}}, std::max(1.0, size / 40), ShadeColor(color, 0.55));
        break;
    case Look::Star: {
        std::vector<Point> star;
        for (int i = 0; i < 10; ++i) {
            const double a = -kPi / 2 + i * kPi / 5, d = i % 2 ? r * 0.45 : r;
            star.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d});
        }
        fill([&](double px, double py) { return InsidePolygon(star, px, py); });
        img->StrokePolygon(star, std::max(1.0, size / 32), ShadeColor(color, 0.55));
        break;
    }
    case Look::Glow:
        img->FillShape(int(x), int(y), int(x + w), int(y + h), [](double, double) { return true; },
                       [&](double px, double py) {
                           const double d = std::min(1.0, std::hypot((px - cx) / (w / 2), (py - cy) / (h / 2)));
                           return WithAlpha(MixColor(kWhite, color, d), std::pow(1 - d, 1.6));
                       });
        break;
    case Look::Cross:
        img->StrokePolygon({{cx - r, cy - r}, {cx + r, cy + r}}, size / 8, color);
        img->StrokePolygon({{cx + r, cy - r}, {cx - r, cy + r}}, size / 8, color);
        break;
    case Look::Bottle:
    case Look::Liquid: {
        // The bottle's outline; the liquid is the inside of the same bottle from just
        // under the neck's top to the bottom of its body.
        std::vector<Point> shape = look == Look::Bottle
                                       ? std::vector<Point>{{0.4, 0.02}, {0.6, 0.02}, {0.6, 0.2}, {0.88, 0.32}, {0.88, 0.86},
                                                            {0.78, 0.94}, {0.22, 0.94}, {0.12, 0.86}, {0.12, 0.32}, {0.4, 0.2}}
                                       : std::vector<Point>{{0.43, 0.0}, {0.57, 0.0}, {0.57, 0.21}, {0.83, 0.35},
                                                            {0.83, 0.93}, {0.75, 1.0}, {0.25, 1.0}, {0.17, 0.93},
                                                            {0.17, 0.35}, {0.43, 0.21}};
        for (Point& p : shape) p = {x + p.x * w, y + p.y * h};
        const double alpha = look == Look::Bottle ? 0.4 : 0.85;
        img->FillShape(int(x), int(y), int(std::ceil(x + w)), int(std::ceil(y + h)),
                       [&](double px, double py) { return InsidePolygon(shape, px, py); },
                       [&](double px, double py) { return WithAlpha(Shaded(color, px - x, py - y, size), alpha); });
        if (look == Look::Bottle) img->StrokePolygon(shape, std::max(2.0, size / 50), ShadeColor(color, 0.45));
        break;
    }
    case Look::Glint:
        img->FillRoundRect(x + w * 0.19, y + h * 0.36, w * 0.08, h * 0.42, w * 0.04, WithAlpha(kWhite, 0.55));
        img->FillRoundRect(x + w * 0.37, y, w * 0.26, h * 0.035, h * 0.015, WithAlpha(kWhite, 0.7));
        img->FillCircle(x + w * 0.7, y + h * 0.4, w * 0.035, WithAlpha(kWhite, 0.5));
        break;
    case Look::Cannon: {
        // Seen from above, so that it looks the same turned any way: a wooden carriage
        // with a wheel on either side, and on it the barrel widening from the muzzle
        // (left) to the breech, with a ring at the muzzle, a band and a knob behind.
        const double x0 = x + w * 0.05, x1 = x + w * 0.84, axis = y + h * 0.5;
        const double muzzleHalf = h * 0.17, breechHalf = h * 0.27;
        auto halfAt = [&](double px) { return muzzleHalf + (breechHalf - muzzleHalf) * (px - x0) / (x1 - x0); };
        for (double wy : {y + h * 0.06, y + h * 0.78})
            img->FillRoundRect(x + w * 0.5, wy, w * 0.24, h * 0.16, h * 0.06, ShadeColor(kWood, 0.55));
        img->FillRoundRect(x + w * 0.42, y + h * 0.2, w * 0.5, h * 0.6, h * 0.08, ShadeColor(kWood, 0.5));
        img->FillRoundRect(x + w * 0.43, y + h * 0.22, w * 0.48, h * 0.56, h * 0.07, kWood);
        img->FillCircle(x1 + h * 0.05, axis, h * 0.12, ShadeColor(color, 0.5));
        img->FillShape(int(x0) - 2, int(axis - breechHalf) - 2, int(x1) + 2, int(axis + breechHalf) + 2,
                       [&](double px, double py) { return px >= x0 && px <= x1 && std::fabs(py - axis) <= halfAt(px) + 2; },
                       [&](double, double) { return ShadeColor(color, 0.45); });
        img->FillShape(int(x0), int(axis - breechHalf), int(x1), int(axis + breechHalf),
                       [&](double px, double py) { return px >= x0 && px <= x1 && std::fabs(py - axis) <= halfAt(px); },
                       [&](double px, double py) {
                           // Round: lit along its middle, dark towards both sides.
                           const double t = std::fabs(py - axis) / halfAt(px);
                           return MixColor(MixColor(color, kWhite, 0.3), ShadeColor(color, 0.55), t);
                       });
        img->FillRoundRect(x0 - w * 0.01, axis - muzzleHalf * 1.3, w * 0.06, muzzleHalf * 2.6, w * 0.02,
                           ShadeColor(color, 0.7));
        img->FillRoundRect(x + w * 0.55, axis - halfAt(x + w * 0.55) * 1.1, w * 0.04, halfAt(x + w * 0.55) * 2.2,
                           w * 0.015, ShadeColor(color, 0.7));
        img->FillCircle(x0 + w * 0.012, axis, muzzleHalf * 0.55, 0xFF14161C);
        break;
    }
    case Look::HalfLeft:
    case Look::HalfRight: {
        const bool left = look == Look::HalfLeft;
        fill([&](double px, double py) { return std::hypot(px - cx, py - cy) <= r && (left ? px <= cx : px >= cx); });
        break;
    }
    }
}

Image DrawItem(const ItemLook& item) {
    Image img(item.w, item.h, 0);
    const uint32_t seed = NameHash(item.name);
    const double x = item.bx * item.w, y = item.by * item.h, w = item.bw * item.w, h = item.bh * item.h;
    DrawLook(&img, item.look, item.color, x, y, w, h, seed);
    if (item.mark != Look::None)
        DrawLook(&img, item.mark, item.markColor, x + w * 0.2, y + h * 0.2, w * 0.6, h * 0.6, seed + 1);
    return img;
}

std::string Numbered(const char* format, int n) {
    char name[160];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

std::vector<ItemLook> ItemTable() {
    std::vector<ItemLook> t = {
        // Flask: its caps over its top and bottom cells, the glass of each place
        // (reaching a little beyond its cell on both sides) and the opening's glass,
        // open on the left or right, at the sizes the board draws them at half size.
        {"graph\\m3\\Kolba\\top.png", Look::Cap, kIce, 220, 158},
        {"graph\\m3\\Kolba\\bottom.png", Look::Cap, kIce, 220, 158},
        {"graph\\m3\\Kolba\\left.png", Look::TubeOpenLeft, kIce, 176, 136},
        {"graph\\m3\\Kolba\\right.png", Look::TubeOpenRight, kIce, 176, 142},
        {"graph\\m3\\Kolba\\glass.png", Look::Tube, kIce, 188, 128},
        // Hints.
        // The pieces of a hint's way, drawn pointing left (the board turns them).
        {"graph\\m3\\hint_arrow_s.png", Look::ArrowLeft, kLampAmber, 64, 64},
        {"graph\\m3\\hint_arrow_a.png", Look::ArrowLeft, MixColor(kLampAmber, kWhite, 0.4), 64, 64},
        {"graph\\m3\\hint_arrow_l.png", Look::ArrowLeft, kLampAmber, 64, 64},
        {"graph\\i\\iFace_arrow_bottom.png", Look::ArrowDown, kLampAmber, 64, 64},
        {"graph\\m3\\powerup_removeable_hin_lightningt.png", Look::Bolt, kLampAmber, 64, 64},
        // Stump, bottle and drop.
        // (a stump covers four cells)
        {"graph\\m3\\stump\\stump_bottom.png", Look::Block, kWood, 2 * kItem, 2 * kItem},
        {"graph\\m3\\stump\\stump_glass.png", Look::Plate, WithAlpha(kIce, 0.35), 2 * kItem, 2 * kItem},
        {"graph\\m3\\stump\\stump_top.png", Look::Ring, ShadeColor(kWood, 1.2), 2 * kItem, 2 * kItem},
        // (the bottle stands on two cells: its glass and light at 160 x 250 are drawn at
        // half size from 10 pixels left of its top cell, the liquid fills it from the
        // top cell's corner + 2 down to 107)
        {"graph\\m3\\bottle\\bottle.png", Look::Bottle, 0xFF7FC48A, 160, 250},
        {"graph\\m3\\bottle\\front.png", Look::Glint, kWhite, 160, 250},
        {"graph\\m3\\bottle\\liquid.png", Look::Liquid, kWater, 160, 210},
        {"graph\\m3\\bottle\\kaplja_texture.png", Look::Drop, kWater, 64, 64},
        {"graph\\scene_tex\\waterdrop_texture.png", Look::Drop, kWater, 64, 64},
        // Trunk: four parts over its four cells, each on a picture of the trunk's size
        // (the board puts the picture's point (54, 54) near the first cell's corner):
        // the chest, its lid, the lock hanging from (95, 126) and the hinges.
        {"graph\\m3\\Trunk\\Trunk.png", Look::Block, kWood, 276, 276, Look::None, 0, 0.02, 0.3, 0.96, 0.68},
        {"graph\\m3\\Trunk\\TrunkCap.png", Look::Block, ShadeColor(kWood, 1.25), 276, 276, Look::None, 0, 0.0,
         0.04, 1.0, 0.36},
        {"graph\\m3\\Trunk\\TrunkHing.png", Look::Band, kIron, 276, 276, Look::None, 0, 0.12, 0.33, 0.76, 0.06},
        {"graph\\m3\\Trunk\\TrunkLock.png", Look::Block, kGold, 276, 276, Look::Disc, kNightBlue, 0.27, 0.44,
         0.16, 0.2},
        {"graph\\m3\\trunk_tile.png", Look::Plate, kWood, 64, 64},
        // Snow and the moving iron box.
        {"graph\\m3\\Snow.png", Look::Block, 0xFFF2F6FA, kItem, kItem, Look::Flake, kIce},
        {"graph\\m3\\MovingObject.png", Look::Block, kIron, kItem, kItem, Look::Ring, ShadeColor(kIron, 0.7)},
        // Cannon.
        // (a cannon covers two cells, its barrel pointing left)
        {"graph\\m3\\Cannon.png", Look::Cannon, ShadeColor(kIron, 0.8), 2 * kItem, kItem},
        {"graph\\m3\\Ball.png", Look::Disc, ShadeColor(kIron, 0.6), 64, 64},
        {"graph\\m3\\border\\iFace_mainTile_Cannon.png", Look::Plate, kIron, 64, 64},
        {"graph\\m3\\border\\white_square.png", Look::Plate, kWhite, 64, 64},
        // Chain, fire and ice.
        {"graph\\m3\\Chain.png", Look::Ring, kIron, kItem, kItem, Look::Ring, ShadeColor(kIron, 1.3)},
        {"graph\\m3\\fig_spec_TORCH.png", Look::Drop, kFire, kItem, kItem, Look::Drop, kLampAmber},
        {"graph\\m3\\DisableFire.png", Look::Plate, kWater, 64, 64},
        {"graph\\m3\\fig_spec_ICE.png", Look::Plate, kIce, kItem, kItem, Look::Flake, kWhite},
        // Coins and their states.
        {"graph\\m3\\Coin\\TrunkBlockingCoin.png", Look::Disc, kGold, kItem, kItem, Look::Block, kWood},
        {"graph\\m3\\FIG_spec_CoinDusty.png", Look::Disc, ShadeColor(kGold, 0.6), kItem, kItem},
        {"graph\\m3\\FIG_spec_COIN_LOCK.png", Look::Disc, kGold, kItem, kItem, Look::Block, kIron},
        {"graph\\m3\\FIG_spec_COINSHAPE.png", Look::Ring, WithAlpha(kGold, 0.6), kItem, kItem},
        {"graph\\m3\\Coin\\Stoned.png", Look::Block, kStoneGrey, kItem, kItem, Look::Disc, kGold},
        {"graph\\m3\\Coin\\Frozen.png", Look::Plate, kIce, kItem, kItem, Look::Disc, kGold},
        {"graph\\m3\\Coin\\WithBug.png", Look::Disc, kGold, kItem, kItem, Look::Disc, kRed},
        {"graph\\m3\\Coin\\Left.png", Look::HalfLeft, kGold, kItem, kItem},
        {"graph\\m3\\Coin\\Right.png", Look::HalfRight, kGold, kItem, kItem},
        // Key, boxes and the shield.
        {"graph\\m3\\FIG_spec_KEY_01.png", Look::Ring, kGold, kItem, kItem, Look::Arrow, kGold},
        {"graph\\m3\\fig_spec_BARREL_01.png", Look::Block, kWood, kItem, kItem},
        {"graph\\m3\\fig_spec_BARREL_02.png", Look::Block, kWood, kItem, kItem, Look::Cross, ShadeColor(kWood, 0.6)},
        {"graph\\m3\\fig_spec_BARREL_03.png", Look::Block, kWood, kItem, kItem, Look::Block, kIron},
        {"graph\\m3\\shield\\top.png", Look::Disc, kStoneGrey, kItem, kItem},
        {"graph\\m3\\shield\\hub.png", Look::Ring, kIron, 48, 48},
        {"graph\\m3\\Stone\\Shadow.png", Look::Glow, 0xFF000000, kItem, kItem},
        // Leaf blocks.
        {"graph\\m3\\FIG_spec_TREE_BLOCK_01.png", Look::Block, kLeafGreen, kItem, kItem},
        {"graph\\m3\\FIG_spec_TREE_BLOCK_02.png", Look::Block, kLeafGreen, kItem, kItem, Look::Leaf, ShadeColor(kLeafGreen, 1.3)},
        {"graph\\m3\\FIG_spec_TREE_BLOCK_03.png", Look::Block, ShadeColor(kLeafGreen, 0.75), kItem, kItem, Look::Leaf, kLeafGreen},
        // Bonuses.
        // The dynamite, the rocket, the dynamite box and the two bombs are drawn at half
        // size from their cell's corner, moved across and down alike by (width / 2 - cell
        // width) / 2: square pictures twice a cell's size fill their cells. The dynamite
        // is a stick standing in the middle of its picture.
        {"graph\\m3\\Bonus\\powerup_dynamite.png", Look::Band, kRed, kItem, kItem, Look::Drop, kLampAmber, 0.28,
         0.04, 0.44, 0.92},
        {"graph\\m3\\Bonus\\powerup_rocket.png", Look::Arrow, kRed, kItem, kItem},
        // The star is drawn 19 pixels up and left of its cell at half size: centred.
        {"graph\\m3\\Bonus\\powerup_star.png", Look::Star, kLampAmber, 2 * (kBoardCell + 38), 2 * (kBoardCell + 38)},
        {"graph\\m3\\Bonus\\powerup_dyna_box.png", Look::Block, kRed, kItem, kItem, Look::Star, kLampAmber},
        // The dice is drawn at full size.
        {"graph\\m3\\Bonus\\FIG_bonus_DICE.png", Look::Block, kCream, kBoardCell, kBoardCell, Look::Disc, kNightBlue},
        {"graph\\m3\\Bonus\\powerup_staticbomb.png", Look::Disc, kNightBlue, kItem, kItem, Look::Bolt, kLampAmber},
        {"graph\\m3\\Bonus\\powerup_recoverable.png", Look::Disc, kDuskViolet, kItem, kItem, Look::Star, kCream},
        // Bomb buttons, ice bombs and bombs.
        {"graph\\m3\\BombButton1.png", Look::Disc, kRed, kItem, kItem, Look::Ring, kCream},
        {"graph\\m3\\BombButton2.png", Look::Disc, kBlue, kItem, kItem, Look::Ring, kCream},
        {"graph\\m3\\Button1.png", Look::Plate, kRed, 64, 64},
        {"graph\\m3\\Button2.png", Look::Plate, kBlue, 64, 64},
        {"graph\\m3\\IceBomb\\IceBombCenter.png", Look::Disc, kIce, kItem, kItem, Look::Flake, kWhite},
        {"graph\\m3\\IceBomb\\SnowTop.png", Look::Band, kIce, kItem, 32},
        {"graph\\m3\\IceBomb\\SnowLeft.png", Look::Band, kIce, 32, kItem},
        {"graph\\m3\\IceBomb\\SnowRight.png", Look::Band, kIce, 32, kItem},
        {"graph\\m3\\IceBomb\\SnowBottom.png", Look::Band, kIce, kItem, 32},
        {"graph\\m3\\Bomb1-1.png", Look::Disc, kFire, kItem, kItem},
        {"graph\\m3\\Bomb1-2.png", Look::Disc, kFire, kItem, kItem, Look::Star, kLampAmber},
        {"graph\\m3\\BombShadow.png", Look::Glow, 0xFF000000, kItem, kItem},
        {"graph\\m3\\Bomb2-1.png", Look::Disc, kBlue, kItem, kItem},
        {"graph\\m3\\Bomb2-2.png", Look::Disc, kBlue, kItem, kItem, Look::Star, kIce},
        {"graph\\m3\\bomb_button_tile.png", Look::Plate, kDuskViolet, 64, 64},
        // The grey look of a bomb or bomb button of a group without colours of its own.
        {"graph\\m3\\BombGrey.png", Look::Disc, kStoneGrey, kItem, kItem, Look::Star, kCream},
        {"graph\\m3\\BombButtonGrey.png", Look::Disc, kStoneGrey, kItem, kItem, Look::Ring, kCream},
        {"graph\\m3\\fig_dynamite.png", Look::Band, kRed, 56, kItem},
        {"graph\\m3\\disableItemGeneration.png", Look::Plate, kStoneGrey, 64, 64, Look::Cross, kNightBlue},
        // Particle, beam and lightning textures: white, so that each effect's colours tint them.
        {"particles\\spark.png", Look::Glow, kWhite, 32, 32},
        {"particles\\puff.png", Look::Glow, kWhite, 64, 64},
        {"particles\\star.png", Look::Star, kWhite, 32, 32},
        {"particles\\flake.png", Look::Flake, kWhite, 32, 32},
        {"particles\\beam.png", Look::Glow, kWhite, 32, 128},
        {"particles\\bolt.png", Look::Glow, kWhite, 16, 64},
        // The textures of the sample scenes (the scene loader looks under graph\scene_tex\).
        {"graph\\scene_tex\\hint_hand.png", Look::Arrow, kLampAmber, 64, 64},
        {"graph\\scene_tex\\hint_hand_down.png", Look::ArrowDown, kLampAmber, 64, 64},
        {"graph\\scene_tex\\drop.png", Look::Drop, kWater, 64, 64},
    };
    // Toggle buttons, their blockers and activation cells, by group.
    const uint32_t groups[3] = {kRed, kBlue, kLeafGreen};
    for (int g = 1; g <= 3; ++g) {
        const uint32_t c = groups[g - 1];
        t.push_back({Numbered("graph\\m3\\ToggleButton%d.png", g), Look::Disc, c, kItem, kItem, Look::Ring, kCream});
        t.push_back({Numbered("graph\\m3\\ToggleButton%ddisabled.png", g), Look::Disc, ShadeColor(c, 0.5), kItem, kItem});
        t.push_back({Numbered("graph\\m3\\ToggleButtonBlocker%d.png", g), Look::Block, ShadeColor(c, 0.7), kItem, kItem});
        t.push_back({Numbered("graph\\m3\\border\\toggle_activation_cell%d.png", g), Look::Plate, c, 64, 64});
    }
    // Coins 00 to 11: gold, each a little warmer or paler than the one before.
    for (int n = 0; n <= 11; ++n)
        t.push_back({Numbered("graph\\m3\\Coin\\%02d.png", n), Look::Disc,
                     MixColor(kGold, n % 2 ? 0xFFF5D9A0 : 0xFFD08F28, (n % 6) / 10.0), kItem, kItem, Look::Star,
                     ShadeColor(kGold, 1.2)});
    // Stone walls and stones: three kinds, three stages of wear each.
    const char* stoneFamilies[] = {"graph\\m3\\Stone\\wall01_%d.png", "graph\\m3\\Stone\\wall_02_%d.png",
                                   "graph\\m3\\Stone\\wall_03_%d.png", "graph\\m3\\Stone\\stone1_%d.png",
                                   "graph\\m3\\Stone\\stone2_%d.png", "graph\\m3\\Stone\\stone3_%d.png"};
    for (int f = 0; f < 6; ++f)
        for (int stage = 1; stage <= 3; ++stage)
            t.push_back({Numbered(stoneFamilies[f], stage), Look::Block,
                         ShadeColor(kStoneGrey, 1.1 - 0.12 * (f % 3) - 0.08 * stage), kItem, kItem,
                         stage > 1 ? Look::Shard : Look::None, ShadeColor(kStoneGrey, 0.6)});
    // The bonus effects' pictures.
    const char* sfx[] = {"sfx1_candle_fire", "sfx_amulet", "sfx_arrow", "sfx_mice", "sfx_skull",
                         "sfx_skulljaw", "sfx_vial_liquid", "sfx_rune_glow", "sfx_book_pages", "sfx_cup_rear",
                         "sfx_cup_front", "sfx_cup_liquid", "sfx_cup_liquidglow", "sfx_lightning_base",
                         "sfx_lightning_glow"};
    const uint32_t sfxColors[] = {kFire, kGold, kLampAmber, kStoneGrey, kCream, kCream, kWater, kDuskViolet,
                                  kCream, kWood, kGold, kWater, kIce, kLampAmber, kWhite};
    for (size_t i = 0; i < std::size(sfx); ++i)
        t.push_back({std::string("graph\\m3\\sfx\\") + sfx[i] + ".png",
                     i == 2 ? Look::Arrow : i == 13 ? Look::Bolt : Look::Glow, sfxColors[i], kItem, kItem});
    // The pieces of shattered walls, items and coins.
    struct Pieces {
        const char* format;
        int count;
        uint32_t color;
    };
    const Pieces pieces[] = {
        {"graph\\m3\\item_eff\\walls\\boards\\hor\\%d.png", 4, kWood},
        {"graph\\m3\\item_eff\\walls\\boards\\ver\\%d.png", 4, kWood},
        {"graph\\m3\\item_eff\\walls\\stones\\hor\\%d.png", 4, kStoneGrey},
        {"graph\\m3\\item_eff\\walls\\stones\\ver\\%d.png", 4, kStoneGrey},
        {"graph\\m3\\item_eff\\FIG_spec_ICE_01_0%d.png", 7, kIce},
        {"graph\\m3\\item_eff\\FIG_spec_BOX_ver_0%d.png", 8, kWood},
        {"graph\\m3\\item_eff\\bottle\\%d.png", 5, 0xFF7FC48A},
        {"graph\\m3\\item_eff\\stone\\ground\\p%d.png", 4, ShadeColor(kStoneGrey, 0.8)},
        {"graph\\m3\\item_eff\\stone\\dropping\\piece%d.png", 4, kStoneGrey},
        {"graph\\m3\\item_eff\\tree\\p%d.png", 3, kLeafGreen},
        {"graph\\m3\\item_eff\\FIG_spec_COIN_LOCK_0%d.png", 4, kIron},
        {"graph\\m3\\item_eff\\stoned_coin\\p%d.png", 4, kStoneGrey},
        {"graph\\m3\\item_eff\\chain\\%d.png", 2, kIron},
        {"graph\\m3\\item_eff\\OrangeBomb%d.png", 8, kFire},
        {"graph\\m3\\item_eff\\BlueBomb%d.png", 8, kBlue},
    };
    for (const Pieces& p : pieces)
        for (int i = 1; i <= p.count; ++i) t.push_back({Numbered(p.format, i), Look::Shard, p.color, 32, 32});
    for (int set = 1; set <= 3; ++set)
        for (int piece = 1; piece <= 4; ++piece) {
            char name[96];
            std::snprintf(name, sizeof name, "graph\\m3\\item_eff\\coin_leaf\\%d\\piece%d.png", set, piece);
            t.push_back({name, Look::Shard, set == 1 ? kLeafGreen : set == 2 ? kGold : kWood, 32, 32});
        }
    return t;
}

}  // namespace

const std::vector<PictureRecipe>& ItemPictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> r;
        for (const ItemLook& item : ItemTable())
            r.push_back({item.name, [item](const PictureContext&, Image* image, std::string*) {
                             *image = DrawItem(item);
                             return true;
                         }});
        return r;
    }();
    return recipes;
}

}  // namespace content
