// The pictures of the board's creature: a dusk-violet beetle with lamp-amber spots,
// drawn as the parts its scenes move (tools/content/effect_maker.cpp, rig "beetle"),
// and the soft shadow the board puts under it.
//
// The scenes draw at the board's half size, so every part is drawn at about four
// texture pixels a scene unit of its quad's long side; each texture's top is the
// beetle's front.
#include <algorithm>
#include <cmath>

#include "tools/content/pictures.h"

namespace content {
namespace {

using namespace palette;

constexpr uint32_t kShellLight = 0xFF6A5AA8;  // the lit side of the shell
constexpr uint32_t kShellDark = 0xFF241C44;   // the shell's rim
constexpr uint32_t kChitin = 0xFF2A2340;      // head, legs and shield
constexpr uint32_t kWhite = 0xFFFFFFFF;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// A shell colour for a point at distance d (0 centre, 1 rim) with light from the top
// left (lx, ly the point's direction from the centre, -1..1).
uint32_t ShellAt(uint32_t light, uint32_t dark, double d, double lx, double ly) {
    const double lit = Clamp01(0.55 - 0.35 * (lx + ly) - 0.45 * d * d);
    return MixColor(dark, light, lit);
}

// The left wing case: half of the shell, its straight edge on the midline (the
// picture's right edge), rounded at the back, three amber spots and a gloss.
Image DrawCase() {
    const int w = 104, h = 256;
    Image img(w, h);
    const double cx = w, cy = h * 0.36, rx = w - 3.0;
    auto radius = [&](double x, double y) {
        const double ux = (x - cx) / rx;
        const double uy = y < cy ? (y - cy) / (cy - 3) : (y - cy) / (h - 3 - cy);
        // Flatter at the front, where the case meets the shield.
        return y < cy ? std::pow(std::pow(std::fabs(ux), 2.2) + std::pow(std::fabs(uy), 4.0), 0.5)
                      : std::sqrt(ux * ux + uy * uy);
    };
    img.FillShape(0, 0, w, h, [&](double x, double y) { return radius(x, y) <= 1.0; },
                  [&](double x, double y) {
                      const double d = radius(x, y);
                      uint32_t c = ShellAt(kShellLight, kShellDark, d, (x - cx) / rx + 0.6, (y - cy) / h * 2);
                      // A dark seam along the midline and a darker rim.
                      if (x > w - 5) c = MixColor(c, kShellDark, 0.7);
                      if (d > 0.9) c = MixColor(c, kShellDark, (d - 0.9) / 0.1 * 0.8);
                      return c;
                  });
    // Amber spots, each with a lighter middle.
    const struct {
        double x, y, r;
    } spots[3] = {{w * 0.55, h * 0.28, 15}, {w * 0.42, h * 0.56, 18}, {w * 0.70, h * 0.80, 13}};
    for (const auto& s : spots) {
        img.FillCircle(s.x, s.y, s.r + 3, WithAlpha(kShellDark, 0.6));
        img.FillShape(int(s.x - s.r), int(s.y - s.r), int(s.x + s.r + 1), int(s.y + s.r + 1),
                      [&](double x, double y) { return std::hypot(x - s.x, y - s.y) <= s.r; },
                      [&](double x, double y) {
                          const double t = Clamp01(std::hypot(x - s.x + s.r * 0.3, y - s.y + s.r * 0.3) / s.r);
                          return MixColor(MixColor(kLampAmber, kCream, 0.55), ShadeColor(kLampAmber, 0.75), t);
                      });
    }
    // A long gloss along the case.
    img.FillShape(0, 0, w, h,
                  [&](double x, double y) {
                      const double gx = (x - w * 0.34) / 9.0, gy = (y - h * 0.42) / (h * 0.28);
                      return gx * gx + gy * gy <= 1.0 && radius(x, y) < 0.95;
                  },
                  [&](double x, double y) {
                      const double gy = (y - h * 0.42) / (h * 0.28);
                      return WithAlpha(kCream, 0.45 * (1 - gy * gy));
                  });
    return img;
}

// The shield behind the head: a rounded plate, lit on top.
Image DrawShield() {
    const int w = 176, h = 112;
    Image img(w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    auto radius = [&](double x, double y) {
        const double ux = (x - cx) / (w / 2.0 - 3), uy = (y - cy) / (h / 2.0 - 3);
        return std::pow(std::pow(std::fabs(ux), 2.6) + std::pow(std::fabs(uy), 2.6), 1 / 2.6);
    };
    img.FillShape(0, 0, w, h, [&](double x, double y) { return radius(x, y) <= 1.0; },
                  [&](double x, double y) {
                      const double d = radius(x, y);
                      uint32_t c = ShellAt(MixColor(kShellLight, kChitin, 0.35), kShellDark, d, (x - cx) / cx,
                                           (y - cy) / cy);
                      if (d > 0.88) c = MixColor(c, kShellDark, (d - 0.88) / 0.12 * 0.8);
                      return c;
                  });
    // Two amber marks.
    for (int side : {-1, 1}) img.FillCircle(cx + side * w * 0.22, cy + 4, 9, MixColor(kLampAmber, kShellDark, 0.25));
    img.FillShape(0, 0, w, h,
                  [&](double x, double y) {
                      const double gx = (x - cx * 0.8) / (w * 0.25), gy = (y - h * 0.3) / 7.0;
                      return gx * gx + gy * gy <= 1.0;
                  },
                  [&](double, double) { return WithAlpha(kCream, 0.35); });
    return img;
}

// The head with its jaws, eyes and two feelers; the neck at the picture's bottom
// (the quad spans 12 units below the neck and 44 above it).
Image DrawHead() {
    const int w = 224, h = 224;
    Image img(w, h);
    const double cx = w / 2.0, neck = h * 44.0 / 56.0;
    // The feelers: thin arcs out to the front, amber tips.
    for (int side : {-1, 1}) {
        std::vector<Point> line;
        for (int i = 0; i <= 24; ++i) {
            const double t = i / 24.0;
            line.push_back({cx + side * (14 + 70 * t - 18 * t * t), neck - 70 - 110 * t + 40 * t * t});
        }
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Point a = line[i], b = line[i + 1];
            img.FillShape(int(std::min(a.x, b.x) - 6), int(std::min(a.y, b.y) - 6), int(std::max(a.x, b.x) + 7),
                          int(std::max(a.y, b.y) + 7),
                          [&](double x, double y) { return SegmentDistance(a, b, x, y) <= 3.2; },
                          [&](double, double) { return kChitin; });
        }
        img.FillCircle(line.back().x, line.back().y, 7, kLampAmber);
        img.FillCircle(line.back().x - 2, line.back().y - 2, 3, MixColor(kLampAmber, kCream, 0.6));
    }
    // The jaws.
    for (int side : {-1, 1}) {
        const std::vector<Point> jaw = {{cx + side * 10, neck - 84},  {cx + side * 34, neck - 92},
                                        {cx + side * 22, neck - 112}, {cx + side * 8, neck - 104}};
        img.FillPolygon(jaw, ShadeColor(kChitin, 1.3));
    }
    // The head itself.
    const double hx = cx, hy = neck - 52, rx = 44, ry = 46;
    img.FillShape(int(hx - rx - 2), int(hy - ry - 2), int(hx + rx + 3), int(hy + ry + 3),
                  [&](double x, double y) {
                      const double ux = (x - hx) / rx, uy = (y - hy) / ry;
                      return ux * ux + uy * uy <= 1.0;
                  },
                  [&](double x, double y) {
                      const double ux = (x - hx) / rx, uy = (y - hy) / ry;
                      return ShellAt(ShadeColor(kChitin, 1.9), kChitin, std::sqrt(ux * ux + uy * uy), ux, uy);
                  });
    // Cream eyes with a dark pupil and a glint.
    for (int side : {-1, 1}) {
        const double ex = hx + side * 26, ey = hy - 18;
        img.FillCircle(ex, ey, 13, kCream);
        img.FillCircle(ex + side * 2, ey - 2, 7, kNightBlue);
        img.FillCircle(ex - 3, ey - 5, 3.5, kWhite);
    }
    return img;
}

// A leg hanging from its hip (the picture's top): two segments and a small foot.
Image DrawLeg() {
    const int w = 40, h = 144;
    Image img(w, h);
    const Point hip{w / 2.0, 6}, knee{w / 2.0 + 5, h * 0.45}, foot{w / 2.0 - 4, h - 10.0};
    auto segment = [&](Point a, Point b, double r0, double r1) {
        img.FillShape(0, 0, w, h,
                      [&](double x, double y) {
                          const double len = std::hypot(b.x - a.x, b.y - a.y);
                          const double t = Clamp01(((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / (len * len));
                          return SegmentDistance(a, b, x, y) <= r0 + (r1 - r0) * t;
                      },
                      [&](double x, double) { return MixColor(ShadeColor(kChitin, 1.7), kChitin, Clamp01(x / w)); });
    };
    segment(hip, knee, 9, 6.5);
    segment(knee, foot, 6.5, 4);
    img.FillCircle(knee.x, knee.y, 6, ShadeColor(kDuskViolet, 1.2));
    img.FillCircle(foot.x, foot.y, 5, ShadeColor(kChitin, 1.5));
    return img;
}

// A membrane wing from its hinge (the picture's top): clear cream with violet veins.
Image DrawWing() {
    const int w = 88, h = 232;
    Image img(w, h);
    const double cx = w / 2.0;
    auto inside = [&](double x, double y) {
        const double t = y / h;
        const double half = (w / 2.0 - 4) * std::sin(std::min(1.0, t * 1.15) * 3.14159265) * (0.55 + 0.45 * t);
        return t > 0.02 && t < 0.98 && std::fabs(x - cx) <= half + 2;
    };
    img.FillShape(0, 0, w, h, inside, [&](double, double y) {
        return WithAlpha(MixColor(kCream, kStoneGrey, y / h * 0.4), 0.5 - 0.15 * y / h);
    });
    for (double a : {-0.22, 0.0, 0.22}) {
        const Point top{cx, 6}, end{cx + a * w * 1.6, h * 0.9};
        img.FillShape(0, 0, w, h, [&](double x, double y) { return inside(x, y) && SegmentDistance(top, end, x, y) <= 1.8; },
                      [&](double, double) { return WithAlpha(kDuskViolet, 0.75); });
    }
    return img;
}

// The shadow under a creature: 130 pixels drawn at full size about the cell's
// centre, dark night blue in the middle, fading out well inside its square.
Image DrawCreatureShadow() {
    const int size = 130;
    Image img(size, size);
    const double c = size / 2.0;
    img.FillShape(0, 0, size, size, [&](double x, double y) { return std::hypot(x - c, (y - c) * 1.1) < 40; },
                  [&](double x, double y) {
                      const double d = std::hypot(x - c, (y - c) * 1.1) / 40;
                      return WithAlpha(kNightBlue, 0.7 * (1 - d * d) * (1 - d * d));
                  });
    return img;
}

PictureRecipe::Draw Plain(Image (*draw)()) {
    return [draw](const PictureContext&, Image* image, std::string*) {
        *image = draw();
        return true;
    };
}

}  // namespace

const std::vector<PictureRecipe>& CreaturePictureRecipes() {
    static const std::vector<PictureRecipe> recipes = {
        {"graph\\scene_tex\\beetle_case.png", Plain(DrawCase)},
        {"graph\\scene_tex\\beetle_shield.png", Plain(DrawShield)},
        {"graph\\scene_tex\\beetle_head.png", Plain(DrawHead)},
        {"graph\\scene_tex\\beetle_leg.png", Plain(DrawLeg)},
        {"graph\\scene_tex\\beetle_wing.png", Plain(DrawWing)},
        {"graph\\m3\\zhuk\\monster_dark_bg.png", Plain(DrawCreatureShadow)},
    };
    return recipes;
}

}  // namespace content
