// The pictures of the menu, the dialogs and the help pages: cream panels with a
// darker edge and a soft shadow, lettered buttons with hover glows, check boxes,
// slider parts and the help page illustrations.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/content/font_maker.h"
#include "tools/content/pictures.h"

namespace content {
namespace {

using namespace palette;

constexpr int kShadow = 8;
constexpr double kRadius = 18;
const char* const kBoldFace = "/DejaVuSans-Bold.ttf";

// A cream panel of w x h with a 3 px darker edge and a soft shadow below right.
Image Panel(int w, int h) {
    Image img(w + kShadow * 2, h + kShadow * 2, 0);
    Image body(img.Width(), img.Height(), 0);
    body.FillRoundRect(0, 0, w, h, kRadius, ShadeColor(kCream, 0.62));
    body.FillRoundRect(3, 3, w - 6, h - 6, kRadius - 3, kCream);
    body.VerticalGradient(8, 8, w - 16, 4, WithAlpha(0xFFFFFFFF, 0.5), WithAlpha(kCream, 0));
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

}  // namespace

const std::vector<PictureRecipe>& DialogPictureRecipes() {
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> r = {
            {"dialogs\\panel.png", PanelRecipe(600, 400)},
            {"dialogs\\panel_tall.png", PanelRecipe(600, 560)},
            {"dialogs\\panel_small.png", PanelRecipe(560, 260)},
            {"dialogs\\btn_ok.png", ButtonRecipe(150, 56, kLampAmber, "OK")},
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
            {"helps\\help_back.png", PanelRecipe(1000, 640)},
            {"helps\\btn_prev.png", ArrowRecipe(64, 64, true, false, 1.0)},
            {"helps\\btn_next.png", ArrowRecipe(64, 64, false, false, 1.0)},
            {"helps\\btn_close.png", ButtonRecipe(150, 56, kStoneGrey, "Close")},
            {"helps\\title_slot.png", PanelRecipe(144, 144)},
        };
        for (int page = 1; page <= 10; ++page) {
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
