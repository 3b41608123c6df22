// The pictures of the menu, the dialogs and the help pages: cream panels with a
// darker edge and a soft shadow, lettered buttons with hover glows, check boxes,
// slider parts and the help page illustrations.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/content/card_pictures.h"
#include "tools/content/font_maker.h"
#include "tools/content/pictures.h"

namespace content {
namespace {

using namespace palette;

constexpr int kShadow = 8;
constexpr double kRadius = 18;
const char* const kBoldFace = "/DejaVuSans-Bold.ttf";

// A dialog panel of w x h: night blue with a cream edge and dusk rising toward the
// bottom, a soft shadow below right; the dialogs' light texts read on it.
Image Panel(int w, int h) {
    Image img(w + kShadow * 2, h + kShadow * 2, 0);
    Image body(img.Width(), img.Height(), 0);
    body.FillRoundRect(0, 0, w, h, kRadius, kCream);
    body.FillRoundRect(3, 3, w - 6, h - 6, kRadius - 3, kNightBlue);
    const double r = kRadius - 3;
    body.FillShape(3, 3, w - 3, h - 3, [&](double x, double y) {
        const double cx = std::clamp(x, 3 + r, w - 3 - r), cy = std::clamp(y, 3 + r, h - 3 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }, [&](double, double y) { return WithAlpha(kDuskViolet, 0.75 * std::max(0.0, (y - h * 0.4) / (h * 0.6))); });
    body.VerticalGradient(8, 8, w - 16, 4, WithAlpha(0xFFFFFFFF, 0.2), WithAlpha(kCream, 0));
    img.DrawShadowOf(body, kShadow / 2, kShadow, 4, 0x70000000);
    img.Draw(body, 0, 0);
    return img;
}

// A button face: a rounded body in the colour, lighter on top, with its label.
bool Button(const PictureContext& context, Image* image, std::string* error, int w, int h, uint32_t color,
            const std::string& label, double brightness) {
    Image& img = *image;
    img = Image(w, h + 4, 0);
    img.FillRoundRect(0, 4, w, h, h / 2.5, ShadeColor(color, 0.55 * brightness));
    img.FillShape(0, 0, w, h, [&](double x, double y) {
        const double r = h / 2.5;
        const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }, [&](double, double y) { return ShadeColor(MixColor(ShadeColor(color, 1.25), color, y / h), brightness); });
    if (label.empty()) return true;
    // Dark letters on a light face, cream ones on a dark face.
    const double light = (((color >> 16) & 0xFF) * 0.3 + ((color >> 8) & 0xFF) * 0.59 + (color & 0xFF) * 0.11) / 255;
    const uint32_t ink = light > 0.55 ? kNightBlue : kCream;
    return DrawTextLine(&img, context.fontFolder + kBoldFace, int(h * 0.45), label, w / 2.0, h * 0.66,
                        brightness < 1 ? ShadeColor(ink, 0.7) : ink, 1, error);
}

PictureRecipe::Draw ButtonRecipe(int w, int h, uint32_t color, std::string label, double brightness = 1.0) {
    return [=](const PictureContext& c, Image* image, std::string* error) {
        return Button(c, image, error, w, h, color, label, brightness);
    };
}

// The glow drawn over a hovered button: a soft warm light across its face.
PictureRecipe::Draw GlowRecipe(int w, int h) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h + 4, 0);
        image->FillShape(0, 0, w, h + 4, [](double, double) { return true; }, [&](double x, double y) {
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double d = std::min(1.0, std::sqrt(dx * dx * 0.6 + dy * dy));
            return WithAlpha(0xFFFFE2A8, 0.55 * (1 - d));
        });
        return true;
    };
}

PictureRecipe::Draw PanelRecipe(int w, int h) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Panel(w, h);
        return true;
    };
}

// The darkening of a bubble that points at one cell: night blue over the whole
// canvas (the game cuts the hole around the cell into it).
PictureRecipe::Draw DarkeningRecipe() {
    return [](const PictureContext&, Image* image, std::string*) {
        *image = Image(1366, 768, WithAlpha(kNightBlue, 0.6));
        return true;
    };
}

// A panel of w x h with room of margin above and below it, where the bubble's
// pointers go.
PictureRecipe::Draw PointerPanelRecipe(int w, int h, int margin) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const Image panel = Panel(w, h);
        *image = Image(panel.Width(), panel.Height() + margin * 2, 0);
        image->Draw(panel, 0, margin);
        return true;
    };
}

// An amber arrow of w x h pointing up or down, outlined in night blue.
PictureRecipe::Draw PointerRecipe(int w, int h, bool up) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        const double cx = w / 2.0, head = h * 0.55, shaft = w * 0.18;
        auto y = [&](double v) { return up ? v : h - v; };
        const std::vector<Point> arrow = {{cx, y(2)},
                                          {w - 3.0, y(head)},
                                          {cx + shaft, y(head)},
                                          {cx + shaft, y(h - 2.0)},
                                          {cx - shaft, y(h - 2.0)},
                                          {cx - shaft, y(head)},
                                          {3.0, y(head)}};
        image->FillPolygon(arrow, kNightBlue);
        std::vector<Point> inner;
        for (const Point& p : arrow) inner.push_back({cx + (p.x - cx) * 0.82, h / 2.0 + (p.y - h / 2.0) * 0.82});
        image->FillPolygon(inner, kLampAmber);
        return true;
    };
}

// A check box: a cream square with an edge, with an amber tick when checked.
PictureRecipe::Draw CheckRecipe(bool checked) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const int s = 40;
        *image = Image(s, s, 0);
        image->FillRoundRect(0, 0, s, s, 8, kNightBlue);
        image->FillRoundRect(3, 3, s - 6, s - 6, 6, 0xFFFFFFFF);
        if (checked) {
            image->StrokePolygon({{9, 21}, {17, 30}, {31, 10}, {17, 30}}, 3.5, kLampAmber);
        }
        return true;
    };
}

PictureRecipe::Draw SliderBarRecipe() {
    return [](const PictureContext&, Image* image, std::string*) {
        *image = Image(320, 20, 0);
        image->FillRoundRect(0, 4, 320, 12, 6, ShadeColor(kStoneGrey, 0.7));
        image->FillRoundRect(2, 6, 316, 8, 4, kStoneGrey);
        return true;
    };
}

PictureRecipe::Draw SliderKnobRecipe() {
    return [](const PictureContext&, Image* image, std::string*) {
        *image = Image(28, 40, 0);
        image->FillRoundRect(0, 0, 28, 40, 10, ShadeColor(kLampAmber, 0.6));
        image->FillRoundRect(3, 3, 22, 34, 8, kLampAmber);
        return true;
    };
}

// An arrow button for scrolling and page turns.
PictureRecipe::Draw ArrowRecipe(int w, int h, bool left, bool up, double brightness) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, 0, w, h, h / 3.0, ShadeColor(kDuskViolet, brightness));
        std::vector<Point> arrow;
        const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.28;
        if (up) arrow = {{cx - r, cy + r * 0.6}, {cx, cy - r * 0.8}, {cx + r, cy + r * 0.6}};
        else if (left) arrow = {{cx + r * 0.6, cy - r}, {cx - r * 0.8, cy}, {cx + r * 0.6, cy + r}};
        else arrow = {{cx - r * 0.6, cy - r}, {cx + r * 0.8, cy}, {cx - r * 0.6, cy + r}};
        image->FillPolygon(arrow, ShadeColor(kCream, brightness));
        return true;
    };
}

// A vertical flip of the down arrow is the up arrow; "down" is drawn on its own.
PictureRecipe::Draw DownArrowRecipe(int w, int h, double brightness) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, 0, w, h, h / 3.0, ShadeColor(kDuskViolet, brightness));
        const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.28;
        image->FillPolygon({{cx - r, cy - r * 0.6}, {cx, cy + r * 0.8}, {cx + r, cy - r * 0.6}},
                           ShadeColor(kCream, brightness));
        return true;
    };
}

// A small round HUD button: a dusk-violet disc with a cream rim and its icon.
PictureRecipe::Draw RoundButtonRecipe(int size, double brightness, std::function<void(Image*, double)> icon) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(size, size + 3, 0);
        const double c = size / 2.0;
        image->FillCircle(c, c + 3, c, ShadeColor(kNightBlue, 0.8));
        image->FillCircle(c, c, c, ShadeColor(kCream, 0.85 * brightness));
        image->FillCircle(c, c, c - 3, ShadeColor(kDuskViolet, brightness));
        image->FillCircle(c - c * 0.25, c - c * 0.3, c * 0.35, WithAlpha(0xFFFFFFFF, 0.12));
        icon(image, brightness);
        return true;
    };
}

// A round button lettered with one bold sign, such as "?".
PictureRecipe::Draw SignButtonRecipe(int size, const std::string& sign) {
    return [=](const PictureContext& context, Image* image, std::string* error) {
        bool ok = true;
        RoundButtonRecipe(size, 1.0, [](Image*, double) {})(context, image, error);
        ok = DrawTextLine(image, context.fontFolder + kBoldFace, int(size * 0.62), sign, size / 2.0, size * 0.74,
                          kCream, 0, error);
        return ok;
    };
}

// The eye of the "hide the board" button.
void EyeIcon(Image* img, double brightness) {
    const double c = img->Width() / 2.0, r = img->Width() * 0.3;
    const uint32_t ink = ShadeColor(kCream, brightness);
    img->FillShape(0, 0, img->Width(), img->Width(), [&](double x, double y) {
        const double dx = (x - c) / r, dy = (y - c) / (r * 0.55);
        return dx * dx + dy * dy <= 1;
    }, [&](double, double) { return ink; });
    img->FillCircle(c, c, r * 0.42, kNightBlue);
    img->FillCircle(c - r * 0.12, c - r * 0.12, r * 0.12, ink);
}

// The hint button's lamp: an amber bulb with a cream base.
void LampIcon(Image* img, double brightness) {
    const double c = img->Width() / 2.0, s = img->Width() / 44.0;
    img->FillCircle(c, c - 3 * s, 10 * s, ShadeColor(kLampAmber, brightness));
    img->FillCircle(c - 3 * s, c - 6 * s, 3.5 * s, WithAlpha(0xFFFFFFFF, 0.5 * brightness));
    img->FillRoundRect(c - 5 * s, c + 7 * s, 10 * s, 7 * s, 2 * s, ShadeColor(kCream, brightness));
}

// A translucent night-blue plate under the HUD's controls, with a thin amber edge.
PictureRecipe::Draw HudPlateRecipe(int w, int h) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, -20, w, h + 20, 16, WithAlpha(kLampAmber, 0.55));
        image->FillRoundRect(2, -20, w - 4, h + 18, 14, WithAlpha(kNightBlue, 0.82));
        image->VerticalGradient(4, 0, w - 8, h / 2, WithAlpha(kDuskViolet, 0.45), WithAlpha(kDuskViolet, 0));
        return true;
    };
}

// A dark well with a cream rim: the fields behind counters and the limit bar.
PictureRecipe::Draw WellRecipe(int w, int h) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, 0, w, h, h / 2.5, ShadeColor(kCream, 0.8));
        image->FillRoundRect(2, 2, w - 4, h - 4, h / 2.5 - 2, ShadeColor(kNightBlue, 0.7));
        image->VerticalGradient(4, h - 8, w - 8, 4, WithAlpha(kDuskViolet, 0), WithAlpha(kDuskViolet, 0.6));
        return true;
    };
}

// A bar that fills a well: lamp amber, lighter on top.
PictureRecipe::Draw BarRecipe(int w, int h, uint32_t color) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillShape(0, 0, w, h, [&](double x, double y) {
            const double r = h / 2.0;
            const double cx = std::clamp(x, r, w - r);
            return (x - cx) * (x - cx) + (y - r) * (y - r) <= r * r;
        }, [&](double, double y) { return MixColor(ShadeColor(color, 1.3), ShadeColor(color, 0.8), y / h); });
        return true;
    };
}

// A gold coin with a stamped lamp: the HUD's coin and the level-complete coin.
PictureRecipe::Draw CoinRecipe(int size) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const double c = size / 2.0;
        *image = Image(size, size, 0);
        image->FillCircle(c, c, c - 1, 0xFFB07A1E);
        image->FillShape(0, 0, size, size, [&](double x, double y) { return std::hypot(x - c, y - c) <= c * 0.84; },
                         [&](double x, double y) { return MixColor(0xFFFFE08A, 0xFFE0A030, (x + y) / (2.0 * size)); });
        image->FillCircle(c, c, c * 0.5, 0xFFD08F28);
        image->FillCircle(c, c - c * 0.05, c * 0.28, 0xFFFFE9A8);
        return true;
    };
}

// The time-limit marker: a clock face.
PictureRecipe::Draw ClockRecipe(int size) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const double c = size / 2.0;
        *image = Image(size, size, 0);
        image->FillCircle(c, c, c - 1, ShadeColor(kLampAmber, 0.75));
        image->FillCircle(c, c, c - 4, kCream);
        image->StrokePolygon({{c, c}, {c, c * 0.35}}, 3, kNightBlue);
        image->StrokePolygon({{c, c}, {c * 1.5, c}}, 3, kNightBlue);
        image->FillCircle(c, c, 3, kNightBlue);
        return true;
    };
}

// The moves-limit marker: two arrows that swap places.
PictureRecipe::Draw SwapRecipe(int size) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const double s = size / 36.0;
        *image = Image(size, size, 0);
        image->FillCircle(size / 2.0, size / 2.0, size / 2.0 - 1, ShadeColor(kLampAmber, 0.75));
        image->FillCircle(size / 2.0, size / 2.0, size / 2.0 - 4, kCream);
        image->FillPolygon({{8 * s, 14 * s}, {20 * s, 6 * s}, {20 * s, 11 * s}, {28 * s, 11 * s}, {28 * s, 17 * s},
                            {20 * s, 17 * s}, {20 * s, 22 * s}}, kNightBlue);
        image->FillPolygon({{28 * s, 24 * s}, {18 * s, 31 * s}, {18 * s, 27 * s}, {9 * s, 27 * s}, {9 * s, 21 * s},
                            {18 * s, 21 * s}, {18 * s, 17 * s}}, kDuskViolet);
        return true;
    };
}

// A soft amber ring: the hint button's blink layer.
PictureRecipe::Draw RingGlowRecipe(int size) {
    return [=](const PictureContext&, Image* image, std::string*) {
        const double c = size / 2.0;
        *image = Image(size, size, 0);
        image->FillShape(0, 0, size, size, [](double, double) { return true; }, [&](double x, double y) {
            const double d = std::fabs(std::hypot(x - c, y - c) - c * 0.78) / (c * 0.22);
            return WithAlpha(0xFFFFD27A, d < 1 ? 0.9 * (1 - d) : 0);
        });
        return true;
    };
}

// The close button of a dialog: a round stone-grey button with a cross.
PictureRecipe::Draw CloseRecipe(int size) {
    return RoundButtonRecipe(size, 1.0, [size](Image* img, double) {
        const double a = size * 0.32, b = size * 0.68;
        img->StrokePolygon({{a, a}, {b, b}}, 4, kCream);
        img->StrokePolygon({{b, a}, {a, b}}, 4, kCream);
    });
}

// A translucent night-blue area with a thin amber edge: what the mahjong pyramid and
// its column of controls lie on.
PictureRecipe::Draw AreaRecipe(int w, int h, double alpha) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, 0, w, h, kRadius, WithAlpha(kLampAmber, 0.5));
        image->FillRoundRect(2, 2, w - 4, h - 4, kRadius - 2, WithAlpha(kNightBlue, alpha));
        image->VerticalGradient(6, 6, w - 12, h / 3, WithAlpha(kDuskViolet, 0.35), WithAlpha(kDuskViolet, 0));
        return true;
    };
}

// The mahjong slot: a dark well with a cream rim and a dashed outline where the tile
// goes.
PictureRecipe::Draw SlotRecipe(int w, int h) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillRoundRect(0, 0, w, h, 14, ShadeColor(kCream, 0.85));
        image->FillRoundRect(3, 3, w - 6, h - 6, 11, ShadeColor(kNightBlue, 0.65));
        const double x0 = 28, y0 = 20, x1 = 103, y1 = 97;
        for (double t = 0; t < 1; t += 0.08) {
            const double a = t, b = t + 0.04;
            image->FillRect(int(x0 + (x1 - x0) * a), int(y0), int((x1 - x0) * (b - a)) + 1, 2, WithAlpha(kCream, 0.5));
            image->FillRect(int(x0 + (x1 - x0) * a), int(y1), int((x1 - x0) * (b - a)) + 1, 2, WithAlpha(kCream, 0.5));
            image->FillRect(int(x0), int(y0 + (y1 - y0) * a), 2, int((y1 - y0) * (b - a)) + 1, WithAlpha(kCream, 0.5));
            image->FillRect(int(x1), int(y0 + (y1 - y0) * a), 2, int((y1 - y0) * (b - a)) + 1, WithAlpha(kCream, 0.5));
        }
        return true;
    };
}

// An upright bar that fills a well from the bottom: lamp amber, lighter on the left.
PictureRecipe::Draw UprightBarRecipe(int w, int h, uint32_t color) {
    return [=](const PictureContext&, Image* image, std::string*) {
        *image = Image(w, h, 0);
        image->FillShape(0, 0, w, h, [&](double x, double y) {
            const double r = w / 2.0;
            const double cy = std::clamp(y, r, h - r);
            return (x - r) * (x - r) + (y - cy) * (y - cy) <= r * r;
        }, [&](double x, double) { return MixColor(ShadeColor(color, 1.3), ShadeColor(color, 0.8), x / w); });
        return true;
    };
}

// The menu's title plate: the game's name in amber on a night-blue band.
bool DrawMenuTitle(const PictureContext& context, Image* image, std::string* error) {
    *image = Image(640, 120, 0);
    image->FillRoundRect(0, 0, 640, 120, 30, WithAlpha(kNightBlue, 0.85));
    image->FillRoundRect(4, 4, 632, 112, 26, WithAlpha(kDuskViolet, 0.55));
    return DrawTextLine(image, context.fontFolder + kBoldFace, 64, "QUILLMERE 7", 320, 84, kLampAmber, 6, error);
}

// The help page illustrations: a small scene per subject, drawn in the palette.
Image HelpPicture(int page) {
    Image img(360, 240, 0);
    img.FillRoundRect(0, 0, 360, 240, 16, kNightBlue);
    const uint32_t figures[] = {0xFFD9434B, 0xFF3F88C5, 0xFF5BB85B, 0xFFF2C53D, 0xFF9B5FC0};
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 3; ++r) {
            const uint32_t col = figures[(c + r * 2 + page) % 5];
            const double x = 45 + c * 68, y = 55 + r * 66;
            img.FillRoundRect(x - 30, y - 30, 60, 60, 10, (c + r) % 2 ? WithAlpha(kDuskViolet, 0.8) :
                                                                          WithAlpha(kStoneGrey, 0.35));
            img.FillCircle(x, y, 20, col);
            img.FillCircle(x - 6, y - 7, 6, WithAlpha(0xFFFFFFFF, 0.45));
        }
    // The page's subject is marked by an amber ring around one cell.
    const double mx = 45 + (page % 5) * 68, my = 55 + (page % 3) * 66;
    img.FillShape(int(mx - 36), int(my - 36), int(mx + 36), int(my + 36),
                  [&](double x, double y) {
                      const double d = std::hypot(x - mx, y - my);
                      return d > 30 && d < 35;
                  },
                  [](double, double) { return kLampAmber; });
    return img;
}

// The solitaire's help picture: a free 9 lying on a covered 7 goes onto the open 10.
bool DrawSolitaireHelp(const PictureContext& context, Image* image, std::string* error) {
    Image& img = *image;
    img = Image(360, 240, 0);
    img.FillRoundRect(0, 0, 360, 240, 16, kNightBlue);
    struct Placed {
        int suit, rank;
        bool covered;
        int x, y;
    };
    const Placed cards[] = {{1, 5, true, 22, 18}, {3, 7, false, 62, 62}, {2, 8, false, 238, 62}};
    for (const Placed& p : cards) {
        Image card;
        if (!DrawCard(context, p.suit, p.rank, p.covered, &card, error)) return false;
        img.DrawShadowOf(card, p.x + 3, p.y + 5, 3, 0x70000000);
        img.Draw(card, p.x, p.y);
    }
    // The move: an amber arrow from the 9 to the open card.
    img.StrokePolygon({{170, 120}, {218, 128}}, 5, kLampAmber);
    img.FillPolygon({{232, 130}, {214, 140}, {218, 118}}, kLampAmber);
    return true;
}

}  // namespace

const std::vector<PictureRecipe>& DialogPictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> r = {
            {"dialogs\\panel.png", PanelRecipe(600, 400)},
            {"dialogs\\panel_tall.png", PanelRecipe(600, 560)},
            {"dialogs\\panel_small.png", PanelRecipe(560, 260)},
            {"dialogs\\btn_ok.png", ButtonRecipe(150, 56, kLampAmber, "OK")},
            {"dialogs\\btn_next_page.png", ButtonRecipe(150, 56, kLampAmber, "Next")},
            {"dialogs\\btn_cancel.png", ButtonRecipe(150, 56, kStoneGrey, "Cancel")},
            {"dialogs\\btn_yes.png", ButtonRecipe(150, 56, kLampAmber, "Yes")},
            {"dialogs\\btn_no.png", ButtonRecipe(150, 56, kStoneGrey, "No")},
            {"dialogs\\btn_add.png", ButtonRecipe(150, 56, kDuskViolet, "Add")},
            {"dialogs\\btn_delete.png", ButtonRecipe(150, 56, kDuskViolet, "Delete")},
            {"dialogs\\btn_glow.png", GlowRecipe(150, 56)},
            {"dialogs\\btn_up.png", ArrowRecipe(56, 56, false, true, 1.0)},
            {"dialogs\\btn_up_off.png", ArrowRecipe(56, 56, false, true, 0.55)},
            {"dialogs\\btn_down.png", DownArrowRecipe(56, 56, 1.0)},
            {"dialogs\\btn_down_off.png", DownArrowRecipe(56, 56, 0.55)},
            {"dialogs\\row.png", ButtonRecipe(400, 50, kStoneGrey, "")},
            {"dialogs\\row_selected.png", ButtonRecipe(400, 50, kLampAmber, "")},
            {"dialogs\\row_glow.png", GlowRecipe(400, 50)},
            {"dialogs\\check_on.png", CheckRecipe(true)},
            {"dialogs\\check_off.png", CheckRecipe(false)},
            {"dialogs\\slider_bar.png", SliderBarRecipe()},
            {"dialogs\\slider_knob.png", SliderKnobRecipe()},
            {"dialogs\\menu_title.png", DrawMenuTitle},
            {"dialogs\\menu_play.png", ButtonRecipe(320, 68, kLampAmber, "Play")},
            {"dialogs\\menu_options.png", ButtonRecipe(320, 68, kDuskViolet, "Options")},
            {"dialogs\\menu_players.png", ButtonRecipe(320, 68, kDuskViolet, "Change player")},
            {"dialogs\\menu_games.png", ButtonRecipe(320, 68, kDuskViolet, "More games")},
            {"dialogs\\menu_exit.png", ButtonRecipe(320, 68, kStoneGrey, "Exit")},
            {"dialogs\\menu_glow.png", GlowRecipe(320, 68)},
            // The match-3 HUD: plates, buttons, the limit display, coins and the hint lamp.
            {"dialogs\\hud_plate_left.png", HudPlateRecipe(400, 56)},
            {"dialogs\\hud_plate_goals.png", HudPlateRecipe(246, 52)},
            {"dialogs\\hud_plate_limit.png", HudPlateRecipe(360, 56)},
            {"dialogs\\hud_plate_right.png", HudPlateRecipe(320, 56)},
            {"dialogs\\hud_menu.png", ButtonRecipe(110, 44, kLampAmber, "Menu")},
            {"dialogs\\hud_menu_glow.png", GlowRecipe(110, 44)},
            {"dialogs\\hud_help.png", SignButtonRecipe(44, "?")},
            {"dialogs\\hud_hide.png", RoundButtonRecipe(44, 1.0, EyeIcon)},
            {"dialogs\\hud_hint.png", RoundButtonRecipe(44, 1.0, LampIcon)},
            {"dialogs\\hud_hint_off.png", RoundButtonRecipe(44, 0.5, LampIcon)},
            {"dialogs\\hud_hint_blink.png", RingGlowRecipe(60)},
            {"dialogs\\hud_round_glow.png", GlowRecipe(44, 44)},
            {"dialogs\\hud_limit_frame.png", WellRecipe(230, 32)},
            {"dialogs\\hud_limit_bar.png", BarRecipe(222, 24, kLampAmber)},
            {"dialogs\\hud_clock.png", ClockRecipe(36)},
            {"dialogs\\hud_moves.png", SwapRecipe(36)},
            {"dialogs\\hud_field.png", WellRecipe(84, 40)},
            {"dialogs\\hud_coin.png", CoinRecipe(36)},
            {"graph\\i\\iface_m3_field_smallest.png", WellRecipe(70, 44)},
            // The level dialogs (on the panels above): their buttons, the coin and the progress bar.
            {"dialogs\\btn_collect.png", ButtonRecipe(220, 56, kLampAmber, "Collect")},
            {"dialogs\\btn_replay.png", ButtonRecipe(220, 56, kDuskViolet, "Play again")},
            {"dialogs\\btn_try_again.png", ButtonRecipe(220, 56, kLampAmber, "Try again")},
            {"dialogs\\btn_leave.png", ButtonRecipe(220, 56, kStoneGrey, "Leave")},
            {"dialogs\\btn_skip.png", ButtonRecipe(220, 56, kLampAmber, "Skip")},
            {"dialogs\\btn_keep.png", ButtonRecipe(220, 56, kStoneGrey, "Keep playing")},
            {"dialogs\\btn_wide_glow.png", GlowRecipe(220, 56)},
            {"dialogs\\btn_close.png", CloseRecipe(48)},
            {"dialogs\\btn_close_glow.png", GlowRecipe(48, 48)},
            {"dialogs\\menu_resume.png", ButtonRecipe(320, 68, kLampAmber, "Resume")},
            {"dialogs\\menu_restart.png", ButtonRecipe(320, 68, kDuskViolet, "Restart")},
            {"dialogs\\menu_leave.png", ButtonRecipe(320, 68, kStoneGrey, "Leave level")},
            {"dialogs\\coin_big.png", CoinRecipe(64)},
            {"dialogs\\progress_frame.png", WellRecipe(500, 36)},
            {"dialogs\\progress_bar.png", BarRecipe(488, 24, 0xFF6FBF73)},
            // The solitaire's buttons.
            {"dialogs\\sol_aside.png", ButtonRecipe(150, 56, kLampAmber, "Put aside")},
            {"dialogs\\sol_aside_glow.png", GlowRecipe(150, 56)},
            {"dialogs\\sol_undo.png", ButtonRecipe(150, 56, kDuskViolet, "Undo")},
            {"dialogs\\sol_undo_off.png", ButtonRecipe(150, 56, kDuskViolet, "Undo", 0.5)},
            {"dialogs\\sol_skip.png", ButtonRecipe(110, 44, kStoneGrey, "Skip")},
            {"dialogs\\panel_bubble.png", PanelRecipe(460, 116)},
            // The bubble that points at a cell: its darkening, its panel and pointers.
            {"Hints\\positioning_dark.png", DarkeningRecipe()},
            {"Hints\\positioning_panel.png", PointerPanelRecipe(460, 112, 40)},
            {"Hints\\pointer_up.png", PointerRecipe(48, 40, true)},
            {"Hints\\pointer_down.png", PointerRecipe(48, 40, false)},
            // The darkening behind a match-3 checkpoint's bubble, into which the board
            // cuts holes around the cells it talks about.
            {"Hints\\hint_darkening.png", DarkeningRecipe()},
            {"dialogs\\arrow_down.png", DownArrowRecipe(48, 40, 1.0)},
            // The mahjong: the area under the pyramid, the column of its controls, the
            // no-more-moves answers.
            {"dialogs\\mhj_play_area.png", AreaRecipe(1060, 600, 0.6)},
            {"dialogs\\mhj_column.png", AreaRecipe(144, 650, 0.75)},
            {"dialogs\\mhj_slot.png", SlotRecipe(124, 120)},
            {"dialogs\\mhj_slot_glow.png", GlowRecipe(124, 116)},
            {"dialogs\\mhj_undo.png", ButtonRecipe(124, 48, kDuskViolet, "Undo")},
            {"dialogs\\mhj_undo_off.png", ButtonRecipe(124, 48, kDuskViolet, "Undo", 0.55)},
            {"dialogs\\mhj_skip.png", ButtonRecipe(124, 48, kStoneGrey, "Skip")},
            {"dialogs\\mhj_btn_glow.png", GlowRecipe(124, 48)},
            {"dialogs\\mhj_help.png", SignButtonRecipe(56, "?")},
            {"dialogs\\mhj_hint.png", RoundButtonRecipe(76, 1.0, LampIcon)},
            {"dialogs\\mhj_round_glow.png", GlowRecipe(76, 76)},
            {"dialogs\\mhj_bar_well.png", WellRecipe(24, 66)},
            {"dialogs\\mhj_bar.png", UprightBarRecipe(16, 58, kLampAmber)},
            {"dialogs\\btn_new_deal.png", ButtonRecipe(220, 56, kLampAmber, "New deal")},
            {"dialogs\\btn_give_up.png", ButtonRecipe(220, 56, kStoneGrey, "Give up")},
            {"helps\\help_back.png", PanelRecipe(1000, 640)},
            {"helps\\btn_prev.png", ArrowRecipe(64, 64, true, false, 1.0)},
            {"helps\\btn_next.png", ArrowRecipe(64, 64, false, false, 1.0)},
            {"helps\\btn_close.png", ButtonRecipe(150, 56, kStoneGrey, "Close")},
            {"helps\\title_slot.png", PanelRecipe(144, 144)},
        };
        r.push_back({"helps\\page09.png", DrawSolitaireHelp});
        // Page 10, the mahjong's, has a picture of its own (mahjong_pictures.cpp).
        for (int page = 1; page <= 8; ++page) {
            char name[32];
            std::snprintf(name, sizeof name, "helps\\page%02d.png", page);
            r.push_back({name, [page](const PictureContext&, Image* image, std::string*) {
                             *image = HelpPicture(page);
                             return true;
                         }});
        }
        return r;
    }();
    return recipes;
}

}  // namespace content
