#include "tools/content/pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/content/board_pictures.h"
#include "tools/content/card_pictures.h"
#include "tools/content/font_maker.h"
#include "tools/content/scene_pictures.h"
#include "tools/content/sound_maker.h"

namespace content {
namespace {

using namespace palette;

constexpr double kPi = 3.14159265358979323846;

std::vector<Point> Scaled(std::vector<Point> points, double k, double dx = 0, double dy = 0) {
    for (Point& p : points) p = {p.x * k + dx, p.y * k + dy};
    return points;
}

// One house of the harbour: a body, a roof and a few lit windows.
void DrawHouse(Image& img, Noise& noise, double x, double base, double w, double h, uint32_t wall) {
    img.FillRect(int(x), int(base - h), int(w), int(h) + 1, wall);
    const double roof = h * 0.45;
    img.FillPolygon({{x - 4, base - h}, {x + w / 2, base - h - roof}, {x + w + 4, base - h}}, ShadeColor(wall, 0.7));
    const int cols = std::max(1, int(w / 26));
    const int rows = std::max(1, int(h / 34));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (noise.Unit() < 0.35) continue;
            const double wx = x + (c + 0.5) * w / cols - 5, wy = base - h + 12 + r * 34;
            img.FillRect(int(wx), int(wy), 10, 14, MixColor(kLampAmber, kCream, noise.Unit() * 0.4));
        }
}

}  // namespace

Image DrawCursor() {
    const double k = kCursorDetail;
    Image img(kCursorWidth * kCursorDetail, kCursorHeight * kCursorDetail, 0);
    // An arrow whose tip is the hot spot, in lamp amber with a night-blue edge.
    const std::vector<Point> arrow = {{8, 1}, {8, 45}, {18, 36}, {25, 52}, {32, 49}, {25, 33}, {38, 33}};
    const std::vector<Point> shape = Scaled(arrow, k);
    Image body(img.Width(), img.Height(), 0);
    body.FillShape(0, 0, body.Width(), body.Height(),
                   [&](double x, double y) { return InsidePolygon(shape, x, y); },
                   [&](double x, double y) {
                       return MixColor(0xFFFFD591, kLampAmber, (x + y) / (body.Width() + body.Height()) * 1.6);
                   });
    body.StrokePolygon(shape, 2.5 * k, kNightBlue);
    img.DrawShadowOf(body, int(2 * k), int(2 * k), 2, 0x80000000);
    img.Draw(body, 0, 0);
    return img;
}

// The strip beside the canvas: night blue with an amber trim at its right edge (the
// edge that touches the canvas; the game mirrors it on the right side).
Image DrawSidePatternInner() {
    const int w = 48;
    Image img(w, kCanvasHeight, 0);
    img.VerticalGradient(0, 0, w, kCanvasHeight, kNightBlue, ShadeColor(kDuskViolet, 0.6));
    img.FillRect(w - 10, 0, 4, kCanvasHeight, kLampAmber);
    img.FillRect(w - 4, 0, 4, kCanvasHeight, ShadeColor(kNightBlue, 0.6));
    for (int y = 24; y < kCanvasHeight; y += 48) img.FillCircle(w - 8, y, 4, kCream);
    return img;
}

// The tile that fills the rest of the margin: a quiet lattice that repeats every
// 64 pixels across, so tiles join seamlessly.
Image DrawSidePatternOuter() {
    const int w = 128;
    Image img(w, kCanvasHeight, 0);
    img.VerticalGradient(0, 0, w, kCanvasHeight, ShadeColor(kNightBlue, 0.8), ShadeColor(kDuskViolet, 0.45));
    const uint32_t line = WithAlpha(kDuskViolet, 0.55);
    for (int cx = 0; cx <= w; cx += 64)
        for (int cy = 0; cy <= kCanvasHeight + 64; cy += 64) {
            const std::vector<Point> diamond = {{double(cx), cy - 30.0}, {cx + 30.0, double(cy)},
                                                {double(cx), cy + 30.0}, {cx - 30.0, double(cy)}};
            img.StrokePolygon(diamond, 2, line);
            img.FillCircle(cx, cy, 2.5, WithAlpha(kLampAmber, 0.5));
        }
    return img;
}

// The harbour town at dusk: a sky from night blue to a warm horizon, stars, the
// houses along the quay with lit windows, and their reflections in the water.
Image DrawHarbourAtDusk() {
    Image img(kCanvasWidth, kCanvasHeight, 0xFF000000);
    const int horizon = 520;
    img.VerticalGradient(0, 0, kCanvasWidth, 300, ShadeColor(kNightBlue, 0.7), kDuskViolet);
    img.VerticalGradient(0, 300, kCanvasWidth, horizon - 300, kDuskViolet, MixColor(kLampAmber, kDuskViolet, 0.35));
    Noise noise(1366);
    for (int i = 0; i < 140; ++i) {
        const double x = noise.Unit() * kCanvasWidth, y = noise.Unit() * 280;
        img.FillCircle(x, y, 0.6 + noise.Unit() * 1.1, WithAlpha(kCream, 0.4 + 0.6 * noise.Unit()));
    }
    // A crescent moon: inside one disc and outside a smaller, shifted one.
    img.FillShape(1030, 100, 1130, 200,
                  [](double x, double y) {
                      const double a = (x - 1080) * (x - 1080) + (y - 150) * (y - 150);
                      const double b = (x - 1098) * (x - 1098) + (y - 138) * (y - 138);
                      return a <= 46 * 46 && b > 42 * 42;
                  },
                  [](double, double) { return WithAlpha(kCream, 0.95); });
    // Far hills, then the houses.
    std::vector<Point> hills = {{0, double(horizon)}};
    for (int x = 0; x <= kCanvasWidth; x += 40)
        hills.push_back({double(x), horizon - 60 - 30 * std::sin(x / 170.0) - 20 * std::sin(x / 61.0)});
    hills.push_back({double(kCanvasWidth), double(horizon)});
    img.FillPolygon(hills, MixColor(kNightBlue, kDuskViolet, 0.5));
    double x = 20;
    while (x < kCanvasWidth - 40) {
        const double w = 60 + noise.Unit() * 70, h = 70 + noise.Unit() * 110;
        const uint32_t wall = MixColor(kNightBlue, kStoneGrey, 0.15 + noise.Unit() * 0.25);
        DrawHouse(img, noise, x, horizon, w, h, wall);
        x += w + 6 + noise.Unit() * 20;
    }
    // A lighthouse on the right with its lamp.
    img.FillPolygon({{1240, double(horizon)}, {1252, 300}, {1278, 300}, {1290, double(horizon)}}, kStoneGrey);
    for (int band = 0; band < 4; ++band)
        img.FillRect(1244 + band * 2, 340 + band * 45, 42 - band * 4, 14, ShadeColor(kDuskViolet, 0.9));
    img.FillRect(1248, 278, 34, 24, kLampAmber);
    img.FillPolygon({{1244, 280}, {1265, 258}, {1286, 280}}, kNightBlue);
    // The lamp's glow fades out with the distance.
    img.FillShape(1165, 190, 1366, 390, [](double, double) { return true; },
                  [](double x, double y) {
                      const double d = std::sqrt((x - 1265) * (x - 1265) + (y - 290) * (y - 290)) / 100;
                      return WithAlpha(kLampAmber, 0.35 * std::max(0.0, 1 - d) * std::max(0.0, 1 - d));
                  });
    // Quay and water with wavering reflections.
    img.FillRect(0, horizon, kCanvasWidth, 10, ShadeColor(kStoneGrey, 0.55));
    const int water = horizon + 10;
    for (int y = water; y < kCanvasHeight; ++y) {
        const double depth = double(y - water) / (kCanvasHeight - water);
        const int mirror = water - (y - water) * 2 / 3 - 12;
        // Ripples: a small sideways shift per row and a horizontal smear.
        const int shift = int(std::lround(2 * std::sin(y * 0.7)));
        std::vector<uint32_t> row(kCanvasWidth);
        for (int px = 0; px < kCanvasWidth; ++px) {
            double r = 0, g = 0, b = 0;
            for (int k = -4; k <= 4; ++k) {
                const uint32_t c = img.At(std::clamp(px + shift + k * 2, 0, kCanvasWidth - 1), std::max(mirror, 0));
                r += (c >> 16) & 0xFF;
                g += (c >> 8) & 0xFF;
                b += c & 0xFF;
            }
            row[size_t(px)] = 0xFF000000u | uint32_t(r / 9) << 16 | uint32_t(g / 9) << 8 | uint32_t(b / 9);
        }
        for (int px = 0; px < kCanvasWidth; ++px) {
            const uint32_t reflected = row[size_t(px)];
            img.Set(px, y, MixColor(ShadeColor(reflected, 0.55), ShadeColor(kNightBlue, 0.6), 0.35 + 0.5 * depth));
        }
    }
    return img;
}

// The maker's logo: a lamp-lit lark in a ring on night blue, the name below.
bool DrawMakerLogo(const PictureContext& context, Image* image, std::string* error) {
    Image& img = *image;
    img = Image(kCanvasWidth, kCanvasHeight, 0xFF000000);
    img.VerticalGradient(0, 0, kCanvasWidth, kCanvasHeight, ShadeColor(kNightBlue, 0.5), kNightBlue);
    const double cx = kCanvasWidth / 2.0, cy = kCanvasHeight / 2.0;
    img.FillCircle(cx, cy, 190, WithAlpha(kDuskViolet, 0.45));
    img.FillCircle(cx, cy, 150, kLampAmber);
    img.FillCircle(cx, cy, 138, kNightBlue);
    // The lark: body, wing and tail as polygons, head as a circle.
    const std::vector<Point> body = {{-80, 20}, {-20, -30}, {50, -35}, {85, -10}, {40, 25}, {-30, 40}};
    const std::vector<Point> wing = {{-10, -20}, {30, -110}, {55, -95}, {35, -25}};
    const std::vector<Point> tail = {{-75, 15}, {-125, 5}, {-115, 45}, {-60, 35}};
    img.FillPolygon(Scaled(tail, 1, cx, cy + 10), ShadeColor(kCream, 0.8));
    img.FillPolygon(Scaled(body, 1, cx, cy + 10), kCream);
    img.FillPolygon(Scaled(wing, 1, cx, cy + 10), kLampAmber);
    img.FillCircle(cx + 80, cy - 20, 22, kCream);
    img.FillPolygon({{cx + 98, cy - 26}, {cx + 122, cy - 18}, {cx + 98, cy - 12}}, kLampAmber);
    img.FillCircle(cx + 86, cy - 24, 4, kNightBlue);
    // A spire of light above the ring.
    for (int i = 0; i < 8; ++i) {
        const double a = kPi / 2 + (i - 3.5) * 0.18;
        img.FillPolygon({{cx + 160 * std::cos(a), cy - 160 * std::sin(a)},
                         {cx + 230 * std::cos(a - 0.03), cy - 230 * std::sin(a - 0.03)},
                         {cx + 230 * std::cos(a + 0.03), cy - 230 * std::sin(a + 0.03)}},
                        WithAlpha(kLampAmber, 0.6));
    }
    return DrawTextLine(&img, context.fontFolder + "/DejaVuSans-Bold.ttf", 56, "LARKSPIRE", cx, cy + 250, kCream, 14,
                        error);
}

// The loading bar's frame: a cream rounded panel with a dark well for the bar.
Image DrawLoadingBarFrame() {
    Image img(kLoadingFrameWidth, kLoadingFrameHeight, 0);
    Image panel(img.Width(), img.Height(), 0);
    panel.FillRoundRect(2, 2, img.Width() - 6, img.Height() - 6, 18, ShadeColor(kCream, 0.7));
    panel.FillRoundRect(5, 5, img.Width() - 12, img.Height() - 12, 15, kCream);
    panel.FillRoundRect(kLoadingBarInset - 2, kLoadingBarInset - 2, kLoadingBarWidth + 4, kLoadingBarHeight + 4, 10,
                        ShadeColor(kNightBlue, 0.7));
    img.DrawShadowOf(panel, 2, 3, 2, 0x90000000);
    img.Draw(panel, 0, 0);
    return img;
}

// The bar itself, drawn over the frame's well and cut to the progress: lamp amber
// with a light top and small lamp beads.
Image DrawLoadingBar() {
    Image img(kLoadingBarWidth, kLoadingBarHeight, 0);
    Image bar(img.Width(), img.Height(), 0);
    bar.FillShape(0, 0, bar.Width(), bar.Height(),
                  [&](double x, double y) {
                      const double r = kLoadingBarHeight / 2.0;
                      const double cx = std::clamp(x, r, kLoadingBarWidth - r);
                      return (x - cx) * (x - cx) + (y - r) * (y - r) <= r * r;
                  },
                  [&](double, double y) { return MixColor(0xFFFFD591, ShadeColor(kLampAmber, 0.8), y / kLoadingBarHeight); });
    for (int x = 24; x < kLoadingBarWidth - 12; x += 48) bar.FillCircle(x, kLoadingBarHeight / 2.0, 3, WithAlpha(kCream, 0.8));
    img.Draw(bar, 0, 0);
    return img;
}

// The engine's logo for the logo folder beside the program: a lit kiln under the
// evening sky, sparks rising from its chimney.
Image DrawKilnLogo() {
    Image img(kCanvasWidth, kCanvasHeight, 0xFF000000);
    img.VerticalGradient(0, 0, kCanvasWidth, kCanvasHeight, ShadeColor(kNightBlue, 0.35), ShadeColor(kDuskViolet, 0.5));
    const double cx = kCanvasWidth / 2.0, base = 560;
    img.FillCircle(cx, 400, 250, WithAlpha(kLampAmber, 0.08));
    // Chimney, then the dome on its plinth.
    img.FillRect(int(cx + 70), 210, 46, 140, ShadeColor(kStoneGrey, 0.7));
    img.FillRect(int(cx + 62), 200, 62, 16, ShadeColor(kStoneGrey, 0.85));
    Image kiln(img.Width(), img.Height(), 0);
    auto dome = [&](double x, double y) {
        const double dx = x - cx, dy = y - 460;
        return (y >= 460 && y < base && std::abs(dx) < 190) || dx * dx + dy * dy < 190.0 * 190.0;
    };
    kiln.FillShape(int(cx - 200), 260, int(cx + 200), int(base), dome, [&](double x, double y) {
        const uint32_t stone =
            MixColor(kStoneGrey, ShadeColor(kStoneGrey, 0.55), (x - cx + 190) / 380 * 0.5 + (y - 270) / 290 * 0.5);
        // Courses of brick every 34 pixels.
        return std::fmod(y - 300 + 340, 34.0) < 3 ? MixColor(stone, kNightBlue, 0.35) : stone;
    });
    // The glowing mouth.
    kiln.FillShape(int(cx - 90), 380, int(cx + 90), int(base),
                   [&](double x, double y) {
                       const double dx = x - cx, dy = y - 460;
                       return (y >= 460 && std::abs(dx) < 80) || (dy < 0 && dx * dx + dy * dy < 80.0 * 80.0);
                   },
                   [&](double, double y) { return MixColor(0xFFFFE3A8, kLampAmber, (y - 380) / 180); });
    img.DrawShadowOf(kiln, 6, 8, 4, 0x90000000);
    img.Draw(kiln, 0, 0);
    img.FillRect(int(cx - 260), int(base), 520, 22, ShadeColor(kStoneGrey, 0.45));
    Noise noise(4242);
    for (int i = 0; i < 26; ++i) {
        const double t = noise.Unit();
        img.FillCircle(cx + 93 + (noise.Unit() - 0.5) * 60 * (1 + t), 190 - t * 170, 2 + 3 * (1 - t),
                       WithAlpha(MixColor(kLampAmber, kCream, noise.Unit()), 0.9 - 0.6 * t));
    }
    return img;
}

namespace {
// A drawing that needs nothing and cannot fail.
PictureRecipe::Draw Plain(Image (*draw)()) {
    return [draw](const PictureContext&, Image* image, std::string*) {
        *image = draw();
        return true;
    };
}
}  // namespace

const std::vector<PictureRecipe>& PictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> all = {
        {"graph\\cursor.png", Plain(DrawCursor)},
        {"graph\\iface\\IFACE_side_pattern_01.png", Plain(DrawSidePatternInner)},
        {"graph\\iface\\IFACE_side_pattern_02.png", Plain(DrawSidePatternOuter)},
        {"graph\\loading\\back.jpg", Plain(DrawHarbourAtDusk)},
        {"graph\\loading\\bar_frame.png", Plain(DrawLoadingBarFrame)},
        {"graph\\loading\\bar.png", Plain(DrawLoadingBar)},
        {"graph\\logo\\Larkspire_Logo.jpg", DrawMakerLogo},
        // Read from disk beside the program, not from data.bin (see install_content.cmake).
        {"logo\\kiln.png", Plain(DrawKilnLogo)},
        };
        const auto& dialogs = DialogPictureRecipes();
        all.insert(all.end(), dialogs.begin(), dialogs.end());
        const auto& board = BoardPictureRecipes();
        all.insert(all.end(), board.begin(), board.end());
        const auto& items = ItemPictureRecipes();
        all.insert(all.end(), items.begin(), items.end());
        const auto& cards = CardPictureRecipes();
        all.insert(all.end(), cards.begin(), cards.end());
        const auto& scenes = ScenePictureRecipes();
        all.insert(all.end(), scenes.begin(), scenes.end());
        const auto& mahjong = MahjongPictureRecipes();
        all.insert(all.end(), mahjong.begin(), mahjong.end());
        const auto& city = CityPictureRecipes();
        all.insert(all.end(), city.begin(), city.end());
        const auto& creatures = CreaturePictureRecipes();
        all.insert(all.end(), creatures.begin(), creatures.end());
        return all;
    }();
    return recipes;
}

}  // namespace content
