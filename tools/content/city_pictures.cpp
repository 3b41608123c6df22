// The town's pictures (graph\city\): a harbour at dusk that the player rebuilds. The
// sky, the moon, the hills and the water never change; every part that a change
// rebuilds is drawn twice, as it stands before (dark, broken, boarded up) and after
// (mended, painted, its windows and lamps lit), together with the glints its lights
// throw on the water. Every part is drawn in canvas coordinates on a sheet that covers
// its own rectangle of the canvas; data/graph/city/city.xml places each picture at
// that rectangle's corner (the table at the end of this file).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/pictures.h"
#include "tools/content/sound_maker.h"

namespace content {
namespace {

using namespace palette;

constexpr double kPi = 3.14159265358979323846;

// The lines the town is built on.
constexpr int kHorizon = 512;    // where the houses stand (behind the quay's top)
constexpr int kWaterTop = 536;   // the water picture's top
constexpr int kWaterLine = 546;  // below the quay's face: where reflections begin
constexpr int kSkyBottom = 496;  // the far hills cover every row below

// Colours of the dusk.
constexpr uint32_t kSkyTop = 0xFF0B1226;
constexpr uint32_t kSkyRose = 0xFF9A5E7E;
constexpr uint32_t kSkyGlow = 0xFFE8A263;
constexpr uint32_t kLampLight = 0xFFFFD28A;
constexpr uint32_t kStarLight = 0xFFCFE3FF;
constexpr uint32_t kSilhouette = 0xFF1A1F3D;
constexpr uint32_t kWood = 0xFF6B4A36;
constexpr uint32_t kDarkWood = 0xFF3A2A24;
constexpr uint32_t kRoofSlate = 0xFF2E2A48;
constexpr uint32_t kRoofTile = 0xFF7A3E3A;
constexpr uint32_t kWhiteWash = 0xFFE6E0D2;
constexpr uint32_t kLighthouseRed = 0xFFB8403A;

// A picture of one rectangle of the canvas, drawn in canvas coordinates.
class Sheet {
public:
    Sheet(int x, int y, int w, int h) : x_(x), y_(y), img_(w, h, 0) {}

    Image& Picture() { return img_; }
    const Image& Picture() const { return img_; }
    int X() const { return x_; }
    int Y() const { return y_; }

    void Shape(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
               const std::function<uint32_t(double, double)>& colour) {
        img_.FillShape(int(std::floor(x0)) - x_, int(std::floor(y0)) - y_, int(std::ceil(x1)) - x_ + 1,
                       int(std::ceil(y1)) - y_ + 1,
                       [&](double px, double py) { return inside(px + x_, py + y_); },
                       [&](double px, double py) { return colour(px + x_, py + y_); });
    }
    void Rect(double x, double y, double w, double h, uint32_t c) {
        Shape(x, y, x + w, y + h, [&](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; },
              [&](double, double) { return c; });
    }
    // A rectangle whose colour runs from top to bottom.
    void Gradient(double x, double y, double w, double h, uint32_t top, uint32_t bottom) {
        Shape(x, y, x + w, y + h, [&](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; },
              [&](double, double py) { return MixColor(top, bottom, (py - y) / h); });
    }
    void Poly(const std::vector<Point>& points, uint32_t c) {
        std::vector<Point> local = points;
        for (Point& p : local) p = {p.x - x_, p.y - y_};
        img_.FillPolygon(local, c);
    }
    void Line(Point a, Point b, double width, uint32_t c) {
        img_.StrokePolygon({{a.x - x_, a.y - y_}, {b.x - x_, b.y - y_}}, width, c);
    }
    void Circle(double cx, double cy, double r, uint32_t c) { img_.FillCircle(cx - x_, cy - y_, r, c); }
    // A soft round light: full colour in the middle, fading out at radius r.
    void Glow(double cx, double cy, double r, uint32_t c, double strength, double falloff = 2.0) {
        Shape(cx - r, cy - r, cx + r, cy + r, [&](double px, double py) { return std::hypot(px - cx, py - cy) < r; },
              [&](double px, double py) {
                  const double d = std::hypot(px - cx, py - cy) / r;
                  return WithAlpha(c, strength * std::pow(std::max(0.0, 1 - d), falloff));
              });
    }

private:
    int x_, y_;
    Image img_;
};

// ---------------------------------------------------------------- the still town

// The sky down to the foot of the far hills (which, and the water, cover the rest).
Image DrawSky() {
    Sheet s(0, 0, kCanvasWidth, kSkyBottom);
    Image& img = s.Picture();
    for (int y = 0; y < img.Height(); ++y) {
        const double t = double(y) / kWaterTop;  // the colours run on to the water line
        uint32_t c;
        if (t < 0.35) c = MixColor(kSkyTop, kNightBlue, t / 0.35);
        else if (t < 0.7) c = MixColor(kNightBlue, kDuskViolet, (t - 0.35) / 0.35);
        else if (t < 0.88) c = MixColor(kDuskViolet, kSkyRose, (t - 0.7) / 0.18);
        else c = MixColor(kSkyRose, kSkyGlow, std::min(1.0, (t - 0.88) / 0.12));
        for (int x = 0; x < kCanvasWidth; ++x) {
            // The glow of the set sun lies a little right of the middle.
            const double warm = std::exp(-std::pow((x - 820) / 520.0, 2)) * std::max(0.0, (t - 0.55) / 0.45);
            img.Set(x, y, MixColor(c, kSkyGlow, 0.35 * warm));
        }
    }
    // Thin clouds lit from below.
    Noise noise(4711);
    for (int k = 0; k < 4; ++k) {
        const double cx = 120 + noise.Unit() * 1100, cy = 330 + noise.Unit() * 110;
        const double w = 160 + noise.Unit() * 200, h = 5 + noise.Unit() * 5;
        s.Shape(cx - w, cy - h, cx + w, cy + h,
                [&](double px, double py) { return std::pow((px - cx) / w, 2) + std::pow((py - cy) / h, 2) <= 1; },
                [&](double px, double py) {
                    const double e = 1 - std::pow((px - cx) / w, 2) - std::pow((py - cy) / h, 2);
                    return WithAlpha(MixColor(kSkyRose, kSkyGlow, (py - cy + h) / (2 * h)), 0.22 * std::sqrt(e));
                });
    }
    return img;
}

Image DrawMoon() {
    Sheet s(960, 40, 220, 220);
    s.Glow(1070, 150, 110, kCream, 0.22, 2.4);
    s.Shape(1020, 100, 1120, 200,
            [](double x, double y) {
                return std::hypot(x - 1070, y - 150) <= 44 && std::hypot(x - 1089, y - 136) > 40;
            },
            [](double x, double y) { return MixColor(kCream, 0xFFFFF6E0, (1120 - x) / 100.0); });
    return s.Picture();
}

// The far hills, the headland on the left (on which the star lantern stands) and the
// rocks under the lighthouse on the right.
Image DrawHills() {
    Sheet s(0, 400, kCanvasWidth, 146);
    std::vector<Point> far = {{0, 540}};
    for (int x = 0; x <= kCanvasWidth; x += 20)
        far.push_back({double(x), 452 - 26 * std::sin(x / 190.0 + 1) - 14 * std::sin(x / 57.0)});
    far.push_back({double(kCanvasWidth), 540});
    s.Poly(far, MixColor(kDuskViolet, kNightBlue, 0.45));
    std::vector<Point> near = {{0, 540}};
    for (int x = 0; x <= kCanvasWidth; x += 20)
        near.push_back({double(x), 482 - 12 * std::sin(x / 120.0) - 6 * std::sin(x / 33.0 + 2)});
    near.push_back({double(kCanvasWidth), 540});
    s.Poly(near, MixColor(kDuskViolet, kNightBlue, 0.7));
    // The headland: a rock that rises from the water to a flat top at y 440.
    const std::vector<Point> headland = {{0, 545},  {0, 432},   {40, 424},  {110, 430}, {170, 440}, {215, 442},
                                         {345, 442}, {372, 452}, {400, 478}, {426, 500}, {450, 545}};
    s.Poly(headland, kSilhouette);
    // Facets of the rock, lit faintly by the glow of the west.
    const std::vector<std::vector<Point>> facets = {
        {{40, 426}, {110, 432}, {90, 470}, {30, 462}},       {{215, 444}, {300, 444}, {270, 488}, {205, 478}},
        {{345, 444}, {372, 454}, {360, 500}, {318, 492}},    {{120, 470}, {190, 478}, {170, 520}, {110, 512}},
        {{380, 470}, {405, 484}, {412, 520}, {376, 514}},
    };
    for (const auto& f : facets) s.Poly(f, WithAlpha(kDuskViolet, 0.16));
    s.Shape(0, 420, 450, 545, [&](double x, double y) { return InsidePolygon(headland, x, y); },
            [&](double x, double y) {
                return WithAlpha(kSkyRose, 0.18 * std::max(0.0, 1 - (y - 440) / 40.0) * std::max(0.0, x / 450));
            });
    // The rocks under the lighthouse.
    s.Poly({{1150, 545}, {1172, 505}, {1215, 490}, {1290, 492}, {1340, 506}, {1366, 516}, {1366, 545}}, kSilhouette);
    return s.Picture();
}

// The water: the evening sky mirrored in ripples, dark in the shadow of the quay and
// darker with the depth.
Image DrawWater() {
    const Image sky = DrawSky();
    Image img(kCanvasWidth, kCanvasHeight - kWaterTop, 0xFF000000);
    for (int y = kWaterTop; y < kCanvasHeight; ++y) {
        const double depth = double(y - kWaterTop) / (kCanvasHeight - kWaterTop);
        const int mirror = std::clamp(kWaterTop - 30 - int((y - kWaterTop) * 1.3), 0, sky.Height() - 1);
        const int shift = int(std::lround(3 * std::sin(y * 0.9) + 2 * std::sin(y * 0.23)));
        const double shade = std::min(1.0, (y - kWaterTop) / 40.0);
        for (int x = 0; x < kCanvasWidth; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = -3; k <= 3; ++k) {
                const uint32_t c = sky.At(std::clamp(x + shift + k * 3, 0, kCanvasWidth - 1), mirror);
                r += (c >> 16) & 0xFF;
                g += (c >> 8) & 0xFF;
                b += c & 0xFF;
            }
            const uint32_t mirrored = 0xFF000000u | uint32_t(r / 7) << 16 | uint32_t(g / 7) << 8 | uint32_t(b / 7);
            uint32_t c = MixColor(ShadeColor(mirrored, 0.45), ShadeColor(kNightBlue, 0.55), 0.5 + 0.4 * depth);
            c = MixColor(ShadeColor(kSilhouette, 0.8), c, 0.35 + 0.65 * shade);
            // Light ripple crests.
            if (std::sin(y * 1.7 + std::sin(x / 37.0) * 2) > 0.93) c = MixColor(c, kSkyRose, 0.14 * (1 - depth));
            img.Set(x, y - kWaterTop, c);
        }
    }
    return img;
}

// The glints of a part's lights on the water: its bright warm pixels, mirrored at the
// water line, broken into ripples and fading with the depth.
Image Glints(const Sheet& part, int depth, uint32_t tint) {
    const Image& src = part.Picture();
    Image out(src.Width(), depth, 0);
    for (int y = 0; y < depth; ++y) {
        const double fade = std::pow(1 - double(y) / depth, 1.4);
        const int sy = kWaterLine - part.Y() - 2 - int(y * 1.15);
        if (sy < 0 || sy >= src.Height()) continue;
        const double row = 0.55 + 0.45 * std::sin(y * 1.3);
        for (int x = 0; x < src.Width(); ++x) {
            const int shift = int(std::lround(4 * std::sin(y * 0.8 + x * 0.05)));
            double light = 0;
            for (int k = -2; k <= 2; ++k) {
                const int sx = std::clamp(x + shift + k, 0, src.Width() - 1);
                const uint32_t c = src.At(sx, sy);
                const double a = ((c >> 24) & 0xFF) / 255.0;
                const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0;
                light += a * std::max(0.0, (r + g) / 2 - 0.55) / 0.45;
            }
            light /= 5;
            if (light > 0.02) out.Set(x, y, WithAlpha(tint, std::min(1.0, light * 1.6) * fade * row * 0.85));
        }
    }
    return out;
}

// ---------------------------------------------------------------- houses

struct HouseSpec {
    double x, w, h;       // left edge, width, wall height (from the ground line up)
    uint32_t wall;        // the painted colour of the mended house
    int roof;             // 0 gable, 1 stepped gable, 2 flat with a parapet
    int floors, columns;  // the window grid
};

// One house standing on the ground line. Mended: painted walls in the dusk, a tiled
// roof, lit windows with sills, a chimney, a lamp by the door. Broken: grey-blue walls
// with cracks, a torn roof with bare rafters, boarded or dark windows.
void DrawHouse(Sheet& s, const HouseSpec& h, bool built, Noise& noise) {
    const double base = kHorizon, top = base - h.h;
    const uint32_t wall =
        built ? MixColor(h.wall, kNightBlue, 0.45) : MixColor(ShadeColor(kStoneGrey, 0.42), kNightBlue, 0.62);
    // Walls, with the western glow along the left edge.
    s.Shape(h.x, top, h.x + h.w, base, [&](double px, double py) { return px >= h.x && px < h.x + h.w && py >= top && py < base; },
            [&](double px, double) {
                const double rim = std::max(0.0, 1 - (px - h.x) / 6);
                return MixColor(wall, built ? kSkyGlow : kSkyRose, (built ? 0.35 : 0.15) * rim);
            });
    // The roof.
    const uint32_t roofColour = built ? MixColor(kRoofTile, kNightBlue, 0.35) : MixColor(kRoofSlate, kSilhouette, 0.5);
    const double peak = top - h.w * 0.55;
    if (h.roof == 0) {
        if (built) {
            s.Poly({{h.x - 5, top + 1}, {h.x + h.w / 2, peak}, {h.x + h.w + 5, top + 1}}, roofColour);
            s.Line({h.x - 5, top + 1}, {h.x + h.w / 2, peak}, 2, ShadeColor(roofColour, 1.35));
        } else {
            // Half of it is gone: only rafters stand against the sky.
            s.Poly({{h.x - 4, top + 1}, {h.x + h.w * 0.22, top - h.w * 0.25}, {h.x + h.w * 0.48, top - h.w * 0.12},
                    {h.x + h.w * 0.5, top + 1}},
                   roofColour);
            for (int k = 0; k < 4; ++k) {
                const double f = 0.55 + k * 0.12;
                s.Line({h.x + h.w * f, top}, {h.x + h.w / 2 + (f - 0.5) * h.w * 0.3, peak + h.w * 0.12}, 1.6,
                       kDarkWood);
            }
            s.Line({h.x + h.w / 2, peak + h.w * 0.12}, {h.x + h.w + 4, top + 1}, 2, kDarkWood);
        }
    } else if (h.roof == 1) {
        // A stepped gable: the harbour's old merchant houses.
        std::vector<Point> steps = {{h.x, top + 1}};
        const int n = 4;
        for (int k = 0; k < n; ++k) {
            const double y = top - (k + 1) * h.w * 0.11;
            steps.push_back({h.x + k * h.w * 0.1, y + h.w * 0.11});
            steps.push_back({h.x + k * h.w * 0.1, y});
        }
        steps.push_back({h.x + h.w - (n - 1) * h.w * 0.1, top - n * h.w * 0.11});
        for (int k = n - 1; k >= 0; --k) {
            const double y = top - (k + 1) * h.w * 0.11;
            steps.push_back({h.x + h.w - k * h.w * 0.1, y});
            steps.push_back({h.x + h.w - k * h.w * 0.1, y + h.w * 0.11});
        }
        steps.push_back({h.x + h.w, top + 1});
        if (!built) steps.erase(steps.begin() + 5, steps.begin() + 9);  // the top steps have fallen
        s.Poly(steps, built ? wall : ShadeColor(wall, 0.9));
    } else {
        s.Rect(h.x - 3, top - 8, built ? h.w + 6 : h.w * 0.55, 8, ShadeColor(wall, built ? 0.8 : 0.7));
    }
    // The chimney.
    const double cx = h.x + h.w * 0.72;
    if (built) {
        s.Rect(cx, peak + (top - peak) * 0.35 - 14, 8, 22, ShadeColor(roofColour, 0.8));
        s.Rect(cx - 2, peak + (top - peak) * 0.35 - 16, 12, 4, ShadeColor(roofColour, 0.6));
    }
    // Windows.
    const double cellW = h.w / h.columns, cellH = (h.h - 26) / h.floors;
    for (int f = 0; f < h.floors; ++f)
        for (int c = 0; c < h.columns; ++c) {
            const double wx = h.x + c * cellW + cellW / 2 - 6, wy = top + 10 + f * cellH;
            const double ww = 12, wh = std::min(18.0, cellH - 10);
            if (built) {
                const bool lit = noise.Unit() < 0.8;
                const uint32_t pane = lit ? MixColor(kLampAmber, kLampLight, noise.Unit() * 0.6)
                                          : MixColor(kNightBlue, kDuskViolet, 0.3);
                s.Glow(wx + ww / 2, wy + wh / 2, 16, kLampAmber, lit ? 0.18 : 0);
                s.Rect(wx - 1, wy - 1, ww + 2, wh + 2, ShadeColor(wall, 0.6));
                s.Rect(wx, wy, ww, wh, pane);
                s.Rect(wx + ww / 2 - 0.5, wy, 1, wh, ShadeColor(wall, 0.6));
                s.Rect(wx, wy + wh * 0.45, ww, 1, ShadeColor(wall, 0.6));
                s.Rect(wx - 2, wy + wh, ww + 4, 2, ShadeColor(kCream, 0.7));
            } else {
                s.Rect(wx, wy, ww, wh, ShadeColor(kSilhouette, 0.7));
                if (noise.Unit() < 0.6) {
                    s.Line({wx - 2, wy + 3}, {wx + ww + 2, wy + wh - 4}, 3, kDarkWood);
                    s.Line({wx - 2, wy + wh - 3}, {wx + ww + 2, wy + 4}, 3, ShadeColor(kWood, 0.6));
                }
            }
        }
    // The door, and a lamp beside it on a mended house.
    const double dx = h.x + h.w * 0.5 - 7;
    s.Rect(dx, base - 22, 14, 22, built ? ShadeColor(kWood, 0.9) : kDarkWood);
    if (built) {
        s.Glow(dx + 20, base - 24, 12, kLampAmber, 0.5);
        s.Circle(dx + 20, base - 24, 2.2, kLampLight);
    } else {
        // Cracks.
        for (int k = 0; k < 2; ++k) {
            const double x0 = h.x + h.w * (0.2 + 0.5 * noise.Unit()), y0 = top + h.h * 0.3 * noise.Unit();
            s.Line({x0, y0}, {x0 + 6, y0 + 10}, 1.2, ShadeColor(kSilhouette, 0.8));
            s.Line({x0 + 6, y0 + 10}, {x0 + 2, y0 + 20}, 1.2, ShadeColor(kSilhouette, 0.8));
        }
    }
}

const HouseSpec kHouses[] = {
    {440, 56, 128, 0xFFB5654A, 0, 3, 2}, {500, 64, 162, 0xFFC9A15A, 1, 4, 2}, {568, 50, 112, 0xFF4F8A8B, 0, 3, 1},
    {622, 70, 146, 0xFFF4EBD0, 2, 4, 3}, {696, 58, 176, 0xFFB86A7C, 1, 5, 2}, {758, 52, 120, 0xFF6F8FBF, 0, 3, 2},
};

// The harbour houses in three pictures of two houses each (part 0, 1, 2), or all of
// them (part -1).
Sheet HousesSheet(bool built, int part) {
    static const int kLeft[] = {430, 560, 680};
    static const int kWidth[] = {140, 140, 150};
    Sheet s(part < 0 ? 430 : kLeft[part], 300, part < 0 ? 400 : kWidth[part], 216);
    for (int k = 0; k < 6; ++k) {
        if (part >= 0 && k / 2 != part) continue;
        // Each house has its own seed, so that a part looks the same in every picture.
        Noise noise(uint32_t((built ? 250 : 200) + k));
        DrawHouse(s, kHouses[k], built, noise);
    }
    if (!built && (part < 0 || part == 2)) {
        // Scaffolding against the tallest house.
        for (int k = 0; k < 3; ++k) s.Line({690.0 + k * 22, 512}, {690.0 + k * 22, 360}, 2, kWood);
        for (int k = 0; k < 4; ++k) s.Line({686, 500.0 - k * 40}, {740, 500.0 - k * 40}, 2, kWood);
    }
    return s;
}

// ---------------------------------------------------------------- the square

// The square in two pictures: the merchant house, the bell tower and the stall (part
// 0), the two houses on its right (part 1); or both (part -1).
Sheet SquareSheet(bool built, int part) {
    Sheet s(part == 1 ? 1050 : 840, part == 1 ? 300 : 176, part == 0 ? 220 : part == 1 ? 120 : 330,
            part == 1 ? 216 : 340);
    if (part != 0) {
        Noise a(built ? 551 : 501), b(built ? 552 : 502);
        DrawHouse(s, {1060, 72, 136, 0xFFB5654A, 0, 3, 3}, built, a);
        DrawHouse(s, {1134, 34, 100, 0xFF4F8A8B, 0, 2, 1}, built, b);
        if (part == 1) return s;
    }
    Noise noise(built ? 550 : 500);
    DrawHouse(s, {850, 66, 150, 0xFFC9A15A, 1, 4, 2}, built, noise);
    // The bell tower between them.
    const double tx = 930, tw = 58, top = 300, base = kHorizon;
    const uint32_t stone = built ? MixColor(kStoneGrey, kNightBlue, 0.5) : MixColor(kStoneGrey, kNightBlue, 0.68);
    s.Shape(tx, top, tx + tw, base, [&](double x, double y) { return x >= tx && x < tx + tw && y >= top && y < base; },
            [&](double x, double y) {
                const double rim = std::max(0.0, 1 - (x - tx) / 8);
                const uint32_t c = MixColor(stone, kSkyGlow, (built ? 0.3 : 0.12) * rim);
                return std::fmod(y, 14.0) < 1.2 ? ShadeColor(c, 0.85) : c;
            });
    // The bell chamber's arches and the clock.
    for (int k = 0; k < 2; ++k) {
        const double ax = tx + 10 + k * 22;
        s.Shape(ax, top + 12, ax + 16, top + 44,
                [&](double x, double y) { return y > top + 20 ? true : std::hypot(x - ax - 8, y - top - 20) < 8; },
                [&](double, double) { return built ? MixColor(kLampAmber, kLampLight, 0.3) : ShadeColor(kSilhouette, 0.7); });
    }
    if (built) s.Circle(tx + tw / 2, top + 34, 5, ShadeColor(kLampAmber, 0.8));  // the bell
    const double clockY = top + 76;
    s.Circle(tx + tw / 2, clockY, 17, built ? ShadeColor(kCream, 0.9) : ShadeColor(kStoneGrey, 0.45));
    s.Circle(tx + tw / 2, clockY, 14, built ? MixColor(kLampLight, kCream, 0.4) : ShadeColor(kSilhouette, 0.9));
    if (built) {
        s.Glow(tx + tw / 2, clockY, 40, kLampAmber, 0.35);
        s.Line({tx + tw / 2, clockY}, {tx + tw / 2, clockY - 10}, 2, kSilhouette);
        s.Line({tx + tw / 2, clockY}, {tx + tw / 2 + 7, clockY + 3}, 2, kSilhouette);
    } else {
        s.Line({tx + tw / 2 - 6, clockY - 8}, {tx + tw / 2 + 8, clockY + 6}, 2, ShadeColor(kStoneGrey, 0.7));
    }
    // The spire: whole and flagged, or snapped off.
    if (built) {
        s.Poly({{tx - 6, top + 1}, {tx + tw / 2, top - 92}, {tx + tw + 6, top + 1}}, MixColor(kRoofTile, kNightBlue, 0.3));
        s.Line({tx + tw / 2, top - 92}, {tx + tw / 2, top - 116}, 2, ShadeColor(kCream, 0.8));
        s.Poly({{tx + tw / 2 + 1, top - 116}, {tx + tw / 2 + 22, top - 110}, {tx + tw / 2 + 1, top - 104}},
               MixColor(kLighthouseRed, kNightBlue, 0.2));
    } else {
        s.Poly({{tx - 6, top + 1}, {tx + tw * 0.3, top - 40}, {tx + tw * 0.55, top - 28}, {tx + tw * 0.62, top - 40},
                {tx + tw + 6, top + 1}},
               MixColor(kRoofSlate, kSilhouette, 0.5));
    }
    // A market stall beside the tower.
    {
        const double sx = 1004;
        if (built) {
            s.Rect(sx, base - 26, 50, 26, ShadeColor(kWood, 0.8));
            for (int j = 0; j < 5; ++j)
                s.Poly({{sx - 4 + j * 11.6, base - 26}, {sx + 7.6 + j * 11.6, base - 26}, {sx + 1.8 + j * 11.6, base - 34}},
                       j % 2 ? MixColor(kCream, kNightBlue, 0.3) : MixColor(kLighthouseRed, kNightBlue, 0.3));
            s.Glow(sx + 25, base - 16, 20, kLampAmber, 0.35);
        } else {
            s.Line({sx, base}, {sx + 40, base - 14}, 3, kDarkWood);
            s.Line({sx + 10, base}, {sx + 52, base - 4}, 3, ShadeColor(kWood, 0.5));
        }
    }
    return s;
}

// Strings of coloured lamps from the houses over the square: the festival.
Image DrawBunting() {
    Sheet s(430, 330, 740, 140);
    const uint32_t bulbs[] = {0xFFF2A541, 0xFFE8604A, 0xFFF4EBD0, 0xFF7FC48A, 0xFF6FA8E8};
    struct Span {
        double x0, y0, x1, y1, sag;
    };
    const Span spans[] = {{470, 400, 560, 372, 22}, {560, 372, 650, 392, 18}, {650, 392, 735, 356, 24},
                          {735, 356, 820, 400, 20}, {820, 400, 930, 380, 30}, {988, 380, 1090, 396, 26},
                          {1090, 396, 1160, 430, 14}};
    int k = 0;
    for (const Span& sp : spans) {
        Point prev{sp.x0, sp.y0};
        for (int i = 1; i <= 24; ++i) {
            const double t = i / 24.0;
            const Point p{sp.x0 + (sp.x1 - sp.x0) * t, sp.y0 + (sp.y1 - sp.y0) * t + sp.sag * 4 * t * (1 - t)};
            s.Line(prev, p, 1.2, WithAlpha(kSilhouette, 0.9));
            prev = p;
        }
        for (int i = 1; i < 8; ++i) {
            const double t = i / 8.0;
            const double x = sp.x0 + (sp.x1 - sp.x0) * t, y = sp.y0 + (sp.y1 - sp.y0) * t + sp.sag * 4 * t * (1 - t);
            const uint32_t c = bulbs[size_t(k++ % 5)];
            s.Glow(x, y + 3, 11, c, 0.55);
            s.Circle(x, y + 3, 2.6, MixColor(c, 0xFFFFFFFF, 0.45));
        }
    }
    return s.Picture();
}

// ---------------------------------------------------------------- the lighthouse

Sheet LighthouseSheet(bool built) {
    Sheet s(1170, 160, 190, 360);
    const double cx = 1262, base = 500, top = 262, bw = 56, tw = 38;
    auto halfWidth = [&](double y) { return (tw + (bw - tw) * (y - top) / (base - top)) / 2; };
    const int bands = 5;
    s.Shape(cx - bw / 2, built ? top : top + 40, cx + bw / 2, base,
            [&](double x, double y) { return std::fabs(x - cx) <= halfWidth(y) && y >= (built ? top : top + 40) && y < base; },
            [&](double x, double y) {
                const bool red = int((y - top) / ((base - top) / bands)) % 2 == 1;
                uint32_t c = built ? (red ? kLighthouseRed : kWhiteWash) : ShadeColor(kStoneGrey, 0.6);
                c = MixColor(c, kNightBlue, built ? 0.42 : 0.62);
                const double side = (x - (cx - halfWidth(y))) / (2 * halfWidth(y));
                c = MixColor(c, kSkyGlow, (built ? 0.35 : 0.12) * std::max(0.0, 1 - side * 3));
                return ShadeColor(c, 1.0 - 0.35 * side);
            });
    if (built) {
        // The gallery, the lamp room with its light, and the cap.
        s.Rect(cx - 27, top - 4, 54, 6, ShadeColor(kSilhouette, 1.2));
        s.Glow(cx, top - 24, 70, kLampLight, 0.55, 1.6);
        s.Rect(cx - 16, top - 40, 32, 36, MixColor(kLampLight, 0xFFFFFFFF, 0.4));
        for (int k = 0; k < 3; ++k) s.Rect(cx - 16 + k * 15, top - 40, 2, 36, ShadeColor(kSilhouette, 1.1));
        s.Poly({{cx - 22, top - 39}, {cx, top - 62}, {cx + 22, top - 39}}, MixColor(kLighthouseRed, kNightBlue, 0.3));
        s.Circle(cx, top - 64, 3, ShadeColor(kCream, 0.8));
        s.Rect(cx - 6, base - 26, 12, 26, ShadeColor(kWood, 0.8));
        s.Glow(cx, base - 40, 14, kLampAmber, 0.4);
    } else {
        // Broken off above the third band, the lamp room long gone; a rusty railing.
        const double broken = top + 40;
        s.Poly({{cx - halfWidth(broken), broken + 1}, {cx - 8, broken - 14}, {cx + 4, broken - 4}, {cx + 12, broken - 18},
                {cx + halfWidth(broken), broken + 1}},
               MixColor(ShadeColor(kStoneGrey, 0.6), kNightBlue, 0.62));
        s.Line({cx - 24, broken + 4}, {cx - 30, broken - 10}, 1.5, kDarkWood);
        s.Rect(cx - 5, base - 40, 10, 10, ShadeColor(kSilhouette, 0.8));
        s.Rect(cx - 6, base - 26, 12, 26, kDarkWood);
    }
    return s;
}

// The lighthouse's beam across the evening: a long soft wedge to the left.
Image DrawLighthouseBeam() {
    Sheet s(660, 150, 600, 170);
    const double lx = 1262, ly = 238;
    s.Shape(660, 150, 1260, 320, [](double, double) { return true; },
            [&](double x, double y) {
                const double dx = lx - x;
                if (dx <= 0) return 0u;
                const double spread = 8 + dx * 0.13;
                const double off = std::fabs(y - (ly - dx * 0.05)) / spread;
                if (off >= 1) return 0u;
                const double a = 0.32 * std::pow(1 - off, 1.8) * std::pow(1 - dx / 600, 1.3);
                return WithAlpha(kLampLight, a);
            });
    return s.Picture();
}

// ---------------------------------------------------------------- the star lantern

Sheet LanternSheet(bool built) {
    // The lamp room's middle is the point the aimed meteors fly through: (280, 340).
    Sheet s(226, 270, 108, 176);
    const double cx = 280, base = 444;
    const uint32_t stone = MixColor(kStoneGrey, kNightBlue, built ? 0.5 : 0.7);
    if (built) {
        s.Poly({{cx - 17, base}, {cx - 11, 364}, {cx + 11, 364}, {cx + 17, base}}, stone);
        s.Shape(cx - 17, 364, cx - 6, base, [&](double x, double y) { return x < cx - 11 + (y - 364) * -6.0 / 80 + 6 && x > cx - 17 + (base - y) * 6.0 / 80; },
                [](double, double) { return WithAlpha(kSkyRose, 0.35); });
        for (int k = 0; k < 4; ++k) s.Rect(cx - 13 + k * 0.8, 380 + k * 16, 26 - k * 1.6, 2, ShadeColor(stone, 0.8));
        s.Rect(cx - 16, 362, 32, 4, ShadeColor(kSilhouette, 1.2));
        // The glass room that catches the stars.
        s.Glow(cx, 340, 46, kStarLight, 0.35, 1.9);
        s.Rect(cx - 12, 326, 24, 34, MixColor(kStarLight, 0xFFFFFFFF, 0.5));
        for (int k = 0; k < 3; ++k) s.Rect(cx - 12 + k * 11, 326, 2, 34, ShadeColor(kSilhouette, 1.1));
        s.Shape(cx - 16, 300, cx + 16, 327, [&](double x, double y) { return y > 326 - std::sqrt(std::max(0.0, 256 - (x - cx) * (x - cx))) * 1.4 && y <= 327; },
                [&](double x, double) { return MixColor(kDuskViolet, kSkyGlow, std::max(0.0, (cx - x) / 16) * 0.4); });
        s.Line({cx, 305}, {cx, 284}, 1.6, ShadeColor(kCream, 0.8));
        s.Circle(cx, 283, 2.4, kStarLight);
    } else {
        // A stump with fallen stones.
        s.Poly({{cx - 17, base}, {cx - 14, 408}, {cx - 4, 398}, {cx + 3, 406}, {cx + 12, 396}, {cx + 15, base}}, stone);
        s.Circle(cx + 26, base - 3, 5, ShadeColor(stone, 0.8));
        s.Circle(cx + 36, base - 2, 3.5, ShadeColor(stone, 0.7));
        s.Circle(cx - 27, base - 3, 4, ShadeColor(stone, 0.75));
    }
    return s;
}

Image DrawLanternGlow() {
    Sheet s(160, 220, 240, 240);
    s.Glow(280, 340, 120, kStarLight, 0.3, 2.4);
    return s.Picture();
}

// ---------------------------------------------------------------- the quay

Sheet QuaySheet(bool built) {
    // The old boardwalk lies low; the new quay's lamps stand above it.
    Sheet s(0, built ? 426 : 486, kCanvasWidth, built ? 122 : 62);
    if (built) {
        // A stone quay with a curb, bollards and lamp posts.
        s.Gradient(0, 506, kCanvasWidth, 8, ShadeColor(kStoneGrey, 0.62), ShadeColor(kStoneGrey, 0.5));
        s.Shape(0, 514, kCanvasWidth, 546, [](double, double y) { return y >= 514 && y < 546; },
                [](double x, double y) {
                    const int row = int((y - 514) / 8);
                    const double off = row % 2 ? 18 : 0;
                    const bool joint = std::fmod(x + off, 36.0) < 1.3 || std::fmod(y - 514, 8.0) < 1.1;
                    const uint32_t c = MixColor(kStoneGrey, kNightBlue, 0.55 + 0.08 * row);
                    return joint ? ShadeColor(c, 0.75) : c;
                });
        s.Rect(0, 505, kCanvasWidth, 2, ShadeColor(kCream, 0.45));
        for (double x = 60; x < kCanvasWidth; x += 150) {
            s.Rect(x - 2, 458, 4, 48, ShadeColor(kSilhouette, 1.1));
            s.Rect(x - 6, 502, 12, 4, ShadeColor(kSilhouette, 1.1));
            s.Glow(x, 454, 30, kLampAmber, 0.55);
            s.Rect(x - 5, 446, 10, 12, kLampLight);
            s.Poly({{x - 7, 447}, {x, 440}, {x + 7, 447}}, ShadeColor(kSilhouette, 1.1));
            s.Rect(x + 60, 498, 8, 8, ShadeColor(kSilhouette, 1.0));  // a bollard
        }
    } else {
        // A sagging boardwalk on crooked posts, planks missing.
        Noise noise(100);
        s.Rect(0, 512, kCanvasWidth, 4, ShadeColor(kDarkWood, 0.8));
        for (double x = 0; x < kCanvasWidth; x += 22) {
            if (noise.Unit() < 0.2) continue;
            const double drop = noise.Unit() * 4;
            s.Poly({{x, 506 + drop}, {x + 20, 506 + drop + noise.Signed() * 2}, {x + 20, 512 + drop}, {x, 512 + drop}},
                   MixColor(kWood, kNightBlue, 0.5 + noise.Unit() * 0.15));
        }
        for (double x = 10; x < kCanvasWidth; x += 64) {
            const double lean = noise.Signed() * 5;
            s.Line({x, 510}, {x + lean, 546}, 5, ShadeColor(kDarkWood, 0.9));
        }
        for (double x = 180; x < kCanvasWidth; x += 310) {
            s.Rect(x, 490, 18, 16, MixColor(kWood, kNightBlue, 0.55));
            s.Line({x, 490}, {x + 18, 506}, 1, kDarkWood);
        }
    }
    return s;
}

// ---------------------------------------------------------------- the story scenes

// The intro's night behind its stars: deep blue at the top, the last violet of the
// dusk above the hills.
Image DrawStoryNight() {
    Image img(kCanvasWidth, kCanvasHeight, 0xFF000000);
    img.VerticalGradient(0, 0, kCanvasWidth, 300, 0xFF050914, kSkyTop);
    img.VerticalGradient(0, 300, kCanvasWidth, kCanvasHeight - 300, kSkyTop, MixColor(kNightBlue, kDuskViolet, 0.4));
    return img;
}

// The storm over the harbour: heavy clouds down to the hills, and rain slanting over
// the whole picture.
Image DrawStoryStorm() {
    Sheet s(0, 0, kCanvasWidth, kCanvasHeight);
    s.Gradient(0, 0, kCanvasWidth, kCanvasHeight, 0xF0101420, 0xE0181C2C);
    Noise noise(977);
    for (int k = 0; k < 26; ++k) {
        const double cx = noise.Unit() * kCanvasWidth, cy = 40 + noise.Unit() * 320;
        const double w = 140 + noise.Unit() * 220, h = 40 + noise.Unit() * 50;
        const double light = 0.25 + 0.35 * noise.Unit();
        s.Shape(cx - w, cy - h, cx + w, cy + h,
                [&](double x, double y) { return std::pow((x - cx) / w, 2) + std::pow((y - cy) / h, 2) <= 1; },
                [&](double x, double y) {
                    const double e = 1 - std::pow((x - cx) / w, 2) - std::pow((y - cy) / h, 2);
                    return WithAlpha(MixColor(0xFF2A3048, 0xFF5A6078, light * (1 - (y - cy + h) / (2 * h))),
                                     0.7 * std::sqrt(e));
                });
    }
    for (int k = 0; k < 420; ++k) {
        const double x = noise.Unit() * (kCanvasWidth + 200), y = noise.Unit() * kCanvasHeight;
        s.Line({x, y}, {x - 14, y + 34}, 1.2, WithAlpha(0xFFB8C4DC, 0.35));
    }
    return s.Picture();
}

// The morning after the storm: a warm light rising from the sea, clear in the middle.
Image DrawStoryDawn() {
    Sheet s(0, 0, kCanvasWidth, kCanvasHeight);
    s.Shape(0, 0, kCanvasWidth, kCanvasHeight, [](double, double) { return true; }, [](double x, double y) {
        const double rise = std::clamp((y - 120) / 520.0, 0.0, 1.0);
        const double sun = std::exp(-std::pow((x - 760) / 430.0, 2) - std::pow((y - 560) / 260.0, 2));
        return WithAlpha(MixColor(kSkyRose, kSkyGlow, sun), 0.25 + 0.45 * rise * (0.5 + 0.5 * sun));
    });
    s.Glow(760, 560, 200, 0xFFFFE6B0, 0.55, 1.6);
    return s.Picture();
}

// The keeper of the star lantern who tells the story: a lamp-lit medallion with her
// silhouette, her hood and the lantern she holds.
Image DrawStoryKeeper() {
    Sheet s(120, 230, 200, 200);
    const double cx = 220, cy = 330;
    s.Circle(cx, cy, 96, kDarkWood);
    s.Circle(cx, cy, 90, kLampAmber);
    s.Shape(cx - 86, cy - 86, cx + 86, cy + 86, [&](double x, double y) { return std::hypot(x - cx, y - cy) < 86; },
            [&](double, double y) { return MixColor(kNightBlue, kDuskViolet, (y - cy + 86) / 172); });
    s.Glow(cx + 30, cy + 10, 60, kLampLight, 0.6, 1.8);
    // Hood and shoulders.
    s.Poly({{cx - 58, cy + 86}, {cx - 48, cy + 20}, {cx - 30, cy - 30}, {cx - 4, cy - 50}, {cx + 20, cy - 40},
            {cx + 32, cy - 6}, {cx + 36, cy + 30}, {cx + 54, cy + 86}},
           kSilhouette);
    s.Circle(cx - 2, cy - 16, 18, MixColor(kSilhouette, kSkyRose, 0.25));
    // The lantern in her hand.
    s.Line({cx + 30, cy + 4}, {cx + 30, cy + 24}, 2, kDarkWood);
    s.Rect(cx + 21, cy + 24, 18, 22, kLampLight);
    s.Rect(cx + 19, cy + 20, 22, 5, kDarkWood);
    return s.Picture();
}

// ---------------------------------------------------------------- the table

struct CityPicture {
    const char* name;
    std::function<Image()> draw;
};

Image Reflection(Sheet sheet, int depth, uint32_t tint) { return Glints(sheet, depth, tint); }

const std::vector<CityPicture>& CityPictures() {
    static const std::vector<CityPicture> pictures = {
        {"graph\\city\\sky.jpg", DrawSky},
        {"graph\\city\\moon.png", DrawMoon},
        {"graph\\city\\hills.png", DrawHills},
        {"graph\\city\\water.jpg", DrawWater},
        // Change 100, the quay.
        {"graph\\city\\quay_old.png", [] { return QuaySheet(false).Picture(); }},
        {"graph\\city\\quay_new.png", [] { return QuaySheet(true).Picture(); }},
        {"graph\\city\\quay_glints.png", [] { return Reflection(QuaySheet(true), 150, kLampAmber); }},
        // Change 200, the harbour houses.
        {"graph\\city\\houses_old_1.png", [] { return HousesSheet(false, 0).Picture(); }},
        {"graph\\city\\houses_old_2.png", [] { return HousesSheet(false, 1).Picture(); }},
        {"graph\\city\\houses_old_3.png", [] { return HousesSheet(false, 2).Picture(); }},
        {"graph\\city\\houses_new_1.png", [] { return HousesSheet(true, 0).Picture(); }},
        {"graph\\city\\houses_new_2.png", [] { return HousesSheet(true, 1).Picture(); }},
        {"graph\\city\\houses_new_3.png", [] { return HousesSheet(true, 2).Picture(); }},
        {"graph\\city\\houses_glints.png", [] { return Reflection(HousesSheet(true, -1), 160, kLampAmber); }},
        // Change 300, the lighthouse.
        {"graph\\city\\lighthouse_old.png", [] { return LighthouseSheet(false).Picture(); }},
        {"graph\\city\\lighthouse_new.png", [] { return LighthouseSheet(true).Picture(); }},
        {"graph\\city\\lighthouse_beam.png", DrawLighthouseBeam},
        {"graph\\city\\lighthouse_glints.png", [] { return Reflection(LighthouseSheet(true), 200, kLampLight); }},
        // Change 800, the star lantern.
        {"graph\\city\\lantern_old.png", [] { return LanternSheet(false).Picture(); }},
        {"graph\\city\\lantern_new.png", [] { return LanternSheet(true).Picture(); }},
        {"graph\\city\\lantern_glow.png", DrawLanternGlow},
        // Change 500, the square and its festival.
        {"graph\\city\\square_old_1.png", [] { return SquareSheet(false, 0).Picture(); }},
        {"graph\\city\\square_old_2.png", [] { return SquareSheet(false, 1).Picture(); }},
        {"graph\\city\\square_new_1.png", [] { return SquareSheet(true, 0).Picture(); }},
        {"graph\\city\\square_new_2.png", [] { return SquareSheet(true, 1).Picture(); }},
        {"graph\\city\\square_glints.png", [] { return Reflection(SquareSheet(true, -1), 160, kLampAmber); }},
        {"graph\\city\\bunting.png", DrawBunting},
        // The story scenes.
        {"graph\\city\\story_night.jpg", DrawStoryNight},
        {"graph\\city\\story_storm.png", DrawStoryStorm},
        {"graph\\city\\story_dawn.png", DrawStoryDawn},
        {"graph\\city\\story_keeper.png", DrawStoryKeeper},
    };
    return pictures;
}

}  // namespace

// A small star of the night sky: a bright core in a soft halo (the sky draws it at a
// fifth to two fifths of its size).
Image DrawSkyStar() {
    Image img(16, 16, 0);
    img.FillShape(0, 0, 16, 16, [](double, double) { return true; }, [](double x, double y) {
        const double d = std::hypot(x - 8, y - 8) / 8;
        const double cross = std::max(0.0, 1 - std::min(std::fabs(x - 8), std::fabs(y - 8)) / 1.2) * std::max(0.0, 1 - d);
        const double a = std::min(1.0, std::pow(std::max(0.0, 1 - d), 2.2) + 0.5 * cross);
        return WithAlpha(MixColor(0xFFFFFFFF, kStarLight, d), a);
    });
    return img;
}

const std::vector<PictureRecipe>& CityPictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> all;
        for (const CityPicture& p : CityPictures()) {
            auto draw = p.draw;
            all.push_back({p.name, [draw](const PictureContext&, Image* image, std::string*) {
                               *image = draw();
                               return true;
                           }});
        }
        all.push_back({"graph\\particles\\010.png", [](const PictureContext&, Image* image, std::string*) {
                           *image = DrawSkyStar();
                           return true;
                       }});
        return all;
    }();
    return recipes;
}

}  // namespace content
