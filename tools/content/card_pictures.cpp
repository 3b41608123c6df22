/*
 * Paints the sample cards in code and lists them as recipes, each pairing a picture path with a
 * function that draws it on demand. A coloured card body and the lettering are separate pictures:
 * Signs letters a clear sheet, and DrawCard lays that sheet over a body to give a whole card. Only
 * the lettering needs the context, for its font folder, and only it can fail, so false and the
 * error text travel up from the text calls through Corner and Signs. The remaining painters work
 * from constants alone. Suit and rank numbers index the tables directly, so callers must keep them
 * in range.
 */
#include "tools/content/card_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/content/font_maker.h"

namespace content {
namespace {

using namespace palette;

const char* const kSansFace = "/DejaVuSans.ttf";
const char* const kBoldFace = "/DejaVuSans-Bold.ttf";

// The corner radius shared by the body, shadow, glow and slot, so that their outlines stay aligned
// when stacked.
constexpr double kRadius = 9;
// Inks: hearts and diamonds in a deep red, clubs and spades in night blue; both
// read on the cream face and on the covered card's grey.
constexpr uint32_t kRedInk = 0xFFC0283A;
constexpr uint32_t kDarkInk = 0xFF16213A;
constexpr uint32_t kFaceColor = 0xFFFFFBF0;
constexpr uint32_t kCoveredColor = 0xFFADB5C4;

const char* const kSuitSigns[] = {"\u2663", "\u2666", "\u2665", "\u2660"};  // clubs, diamonds, hearts, spades
// Index 0 is "2", 8 is "10" and 12 is "A". The joker's rank 13 lies past the end, so it has to be
// tested for before this table is read.
const char* const kRankNames[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
const char* const kSuitLetters[] = {"c", "d", "h", "s"};

uint32_t InkOf(int suit) { return suit == 1 || suit == 2 ? kRedInk : kDarkInk; }

bool InsideRound(double x, double y, double x0, double y0, double w, double h, double r) {
    // Clamping finds the nearest point of the rectangle shrunk by r, and the point is inside if it
    // lies within r of that. With a 100 x 150 card and r 9, (2, 2) clamps to (9, 9); its squared
    // distance 98 exceeds 81, so it is outside. Both w and h must be at least 2r, or the clamp
    // limits cross.
    const double cx = std::clamp(x, x0 + r, x0 + w - r), cy = std::clamp(y, y0 + r, y0 + h - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The card's plain body in a colour, with a darker edge and a light top.
Image CardBody(uint32_t color) {
    Image img(kCardWidth, kCardHeight, 0);
    img.FillRoundRect(0, 0, kCardWidth, kCardHeight, kRadius, ShadeColor(color, 0.62));
    // The lighter body is inset by 2 pixels with its radius reduced to match, which leaves the
    // darker shape beneath showing as an even rim.
    img.FillShape(0, 0, kCardWidth, kCardHeight,
                  [](double x, double y) { return InsideRound(x, y, 2, 2, kCardWidth - 4, kCardHeight - 4, kRadius - 2); },
                  [color](double, double y) { return MixColor(ShadeColor(color, 1.03), ShadeColor(color, 0.94), y / kCardHeight); });
    return img;
}

// The rank over the suit sign, for the top-left corner (the bottom-right one is the
// same turned half round).
bool Corner(const PictureContext& context, int suit, int rank, Image* corner, std::string* error) {
    *corner = Image(30, 58, 0);
    const uint32_t ink = InkOf(suit);
    const bool joker = rank == 13;
    const std::string label = joker ? "\u2605" : kRankNames[rank];
    // The size counts bytes, not characters. "10" has two and gets the smaller type, but the
    // joker's star takes three in UTF-8 and would shrink too without the joker test.
    const int size = label.size() > 1 && !joker ? 22 : 26;
    return DrawTextLine(corner, context.fontFolder + kBoldFace, size, label, 15, 25, joker ? kLampAmber : ink,
                        label == "10" ? -2 : 0, error) &&
           (joker || DrawTextLine(corner, context.fontFolder + kSansFace, 24, kSuitSigns[suit], 15, 50, ink, 0, error));
}

Image Turned(const Image& src) {
    Image out(src.Width(), src.Height(), 0);
    // Both axes are reversed, which gives a half turn rather than a mirror image: in the 30 x 58
    // corner, pixel (0, 0) lands on (29, 57).
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) out.Set(src.Width() - 1 - x, src.Height() - 1 - y, src.At(x, y));
    return out;
}

// A five-pointed star.
std::vector<Point> Star(double cx, double cy, double outer, double inner) {
    std::vector<Point> p;
    for (int i = 0; i < 10; ++i) {
        // Starts at minus 90 degrees, which points up because y grows downwards, and steps by 36
        // degrees, with outer tips at even i and inner notches at odd i.
        const double a = -3.14159265358979 / 2 + i * 3.14159265358979 / 5;
        const double r = i % 2 ? inner : outer;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// The target is replaced at once, so after a failure it holds a cleared or partly lettered sheet.
// For rank 13 the suit has no effect on the result.
bool Signs(const PictureContext& context, int suit, int rank, Image* image, std::string* error) {
    Image& img = *image;
    img = Image(kCardWidth, kCardHeight, 0);
    Image corner;
    if (!Corner(context, suit, rank, &corner, error)) return false;
    img.Draw(corner, 3, 4);
    // The same 3 and 4 pixel margins measured from the opposite corner: 100 - 3 - 30 = 67 and 150
    // - 4 - 58 = 88.
    img.Draw(Turned(corner), kCardWidth - 3 - corner.Width(), kCardHeight - 4 - corner.Height());
    const uint32_t ink = InkOf(suit);
    const double cx = kCardWidth / 2.0;
    if (rank == 13) {
        // The darker star is larger and sits 2 pixels lower, so it shows as an edge under the
        // bright one.
        img.FillPolygon(Star(cx, 66, 30, 12), ShadeColor(kLampAmber, 0.8));
        img.FillPolygon(Star(cx, 64, 27, 11), kLampAmber);
        return DrawTextLine(&img, context.fontFolder + kBoldFace, 18, "JOKER", cx, 118, kDuskViolet, 0, error);
    }
    if (rank >= 9 && rank <= 11) {
        // A court card: its big letter over the sign, on a soft oval tinted by the suit.
        const uint32_t tint = MixColor(ink, kFaceColor, 0.85);
        img.FillShape(28, 30, 72, 122, [cx](double x, double y) {
            const double dx = (x - cx) / 21, dy = (y - 76) / 44;
            return dx * dx + dy * dy <= 1;
        }, [tint](double, double) { return tint; });
        return DrawTextLine(&img, context.fontFolder + kBoldFace, 40, kRankNames[rank], cx, 84, ink, 0, error) &&
               DrawTextLine(&img, context.fontFolder + kSansFace, 22, kSuitSigns[suit], cx, 110, ink, 0, error);
    }
    // Number cards and the ace: one large sign, the ace's the largest.
    const int size = rank == 12 ? 66 : 58;
    return DrawTextLine(&img, context.fontFolder + kSansFace, size, kSuitSigns[suit], cx, rank == 12 ? 99 : 96, ink,
                        0, error);
}

Image Back() {
    Image img = CardBody(kNightBlue);
    // A lattice of dusk-violet diamonds inside an amber frame, a lamp in the middle.
    img.FillShape(8, 8, kCardWidth - 8, kCardHeight - 8, [](double x, double y) {
        // The 400 keeps x - y positive, since it falls to about -134 at the lower left. fmod keeps
        // the sign of its first argument, and a negative result would pass the v < 2.2 test and
        // fill that area solid.
        const double u = std::fmod(x + y + 400, 18.0), v = std::fmod(x - y + 400, 18.0);
        return InsideRound(x, y, 9, 9, kCardWidth - 18, kCardHeight - 18, 5) && (u < 2.2 || v < 2.2);
    }, [](double, double) { return WithAlpha(kDuskViolet, 0.95); });
    img.FillShape(0, 0, kCardWidth, kCardHeight, [](double x, double y) {
        return InsideRound(x, y, 6, 6, kCardWidth - 12, kCardHeight - 12, 6) &&
               !InsideRound(x, y, 8.5, 8.5, kCardWidth - 17, kCardHeight - 17, 4);
    }, [](double, double) { return kLampAmber; });
    const double cx = kCardWidth / 2.0, cy = kCardHeight / 2.0;
    // Covers the lattice behind the lamp, so it must come after the lattice and before the lamp's
    // lighter circles.
    img.FillCircle(cx, cy, 17, kNightBlue);
    img.FillCircle(cx, cy, 15, ShadeColor(kLampAmber, 0.55));
    img.FillCircle(cx, cy - 2, 9, kLampAmber);
    img.FillCircle(cx - 3, cy - 5, 3, WithAlpha(0xFFFFFFFF, 0.6));
    img.FillRoundRect(cx - 5, cy + 7, 10, 5, 2, kCream);
    return img;
}

// A soft shadow below right of the card's place; larger than a card so the shadow
// is not cut, and drawn at the card's corner.
Image Shadow() {
    Image card(kCardWidth, kCardHeight, 0);
    card.FillRoundRect(0, 0, kCardWidth, kCardHeight, kRadius, 0xFF000000);
    Image img(kCardWidth + 10, kCardHeight + 12, 0);
    img.DrawShadowOf(card, 4, 6, 3, 0x80000000);
    return img;
}

// A warm light along the card's edge: the tutorial's glow on a card to play.
Image Glow() {
    Image img(kCardWidth, kCardHeight, 0);
    img.FillShape(0, 0, kCardWidth, kCardHeight, [](double, double) { return true; }, [](double x, double y) {
        const double cx = std::clamp(x, kRadius, kCardWidth - kRadius), cy = std::clamp(y, kRadius, kCardHeight - kRadius);
        const double out = std::hypot(x - cx, y - cy) - kRadius;  // below 0 inside
        const double inside = std::min({x, y, kCardWidth - x, kCardHeight - y});
        // Points beyond the rounded corners get 99, which makes them clear. Elsewhere d is the
        // distance to the nearest side, so the alpha falls from 0.95 at the edge to 0.475 at 4.5
        // pixels and to 0 from 9 on.
        const double d = out > 0 ? 99 : std::max(0.0, inside);
        return WithAlpha(0xFFFFC861, d < 9 ? 0.95 * (1 - d / 9) : 0);
    });
    return img;
}

// The aside slot: a dashed cream outline on a dark ground.
Image Slot() {
    Image img(kCardWidth, kCardHeight, 0);
    img.FillRoundRect(0, 0, kCardWidth, kCardHeight, kRadius, WithAlpha(kNightBlue, 0.55));
    img.FillShape(0, 0, kCardWidth, kCardHeight, [](double x, double y) {
        const bool rim = InsideRound(x, y, 1, 1, kCardWidth - 2, kCardHeight - 2, kRadius) &&
                         !InsideRound(x, y, 4, 4, kCardWidth - 8, kCardHeight - 8, kRadius - 3);
        // Along a straight side x + y grows by one per pixel, giving dashes of 10 pixels and gaps
        // of 6.
        return rim && std::fmod(x + y, 16.0) < 10;
    }, [](double, double) { return WithAlpha(kCream, 0.85); });
    return img;
}

// The slot's light while the aside button is on: an amber ring round the slot.
Image SlotLight() {
    const int w = kCardWidth + 24, h = kCardHeight + 24;
    Image img(w, h, 0);
    img.FillShape(0, 0, w, h, [](double, double) { return true; }, [w, h](double x, double y) {
        const double r = kRadius + 12;
        const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
        // With r 21 the ring's brightest line runs 11.55 pixels out from the clamped point, about
        // 9.5 in from the picture's edge, and fades over 6 pixels to either side. In the middle
        // the distance is 0, so d is 11.55 and the slot stays clear.
        const double d = std::fabs(std::hypot(x - cx, y - cy) - r * 0.55);
        return WithAlpha(0xFFFFC861, d < 6 ? 0.95 * (1 - d / 6) : 0);
    });
    return img;
}

// A translucent plate under the table or the card row.
Image Plate(int w, int h) {
    Image img(w, h, 0);
    img.FillRoundRect(0, 0, w, h, 22, WithAlpha(kLampAmber, 0.5));
    img.FillRoundRect(2, 2, w - 4, h - 4, 20, WithAlpha(kNightBlue, 0.86));
    // The sheen covers the top third, 160 rows of a 480 high plate, and ends at zero alpha so that
    // no lower border shows.
    img.VerticalGradient(6, 4, w - 12, h / 3, WithAlpha(kDuskViolet, 0.35), WithAlpha(kDuskViolet, 0));
    return img;
}

// Adapts a painter that takes no arguments and cannot report failure to the recipe signature. The
// function pointer is captured by value because the returned lambda outlives this call.
PictureRecipe::Draw Plain(Image (*draw)()) {
    return [draw](const PictureContext&, Image* image, std::string*) {
        *image = draw();
        return true;
    };
}

}  // namespace

bool DrawCardSigns(const PictureContext& context, int suit, int rank, Image* image, std::string* error) {
    return Signs(context, suit, rank, image, error);
}

bool DrawCard(const PictureContext& context, int suit, int rank, bool covered, Image* image, std::string* error) {
    Image signs;
    // Lettering goes to a separate sheet first, so a failure leaves the caller's image untouched,
    // unlike DrawCardSigns.
    if (!Signs(context, suit, rank, &signs, error)) return false;
    *image = CardBody(covered ? kCoveredColor : kFaceColor);
    image->Draw(signs, 0, 0);
    return true;
}

const std::vector<PictureRecipe>& CardPictureRecipes() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<PictureRecipe> recipes = [] {
        std::vector<PictureRecipe> r = {
            {"graph\\Cards\\cards_face.png",
             [](const PictureContext&, Image* image, std::string*) {
                 *image = CardBody(kFaceColor);
                 return true;
             }},
            {"graph\\Cards\\cards_face_blocked.png",
             [](const PictureContext&, Image* image, std::string*) {
                 *image = CardBody(kCoveredColor);
                 return true;
             }},
            {"graph\\Cards\\cards_back.png", Plain(Back)},
            {"graph\\Cards\\cards_shadow.png", Plain(Shadow)},
            {"graph\\Cards\\cards_glow.png", Plain(Glow)},
            {"graph\\Cards\\slot.png", Plain(Slot)},
            {"graph\\Cards\\slot_light.png", Plain(SlotLight)},
            {"graph\\Cards\\table.png", [](const PictureContext&, Image* image, std::string*) {
                 *image = Plate(1300, 480);
                 return true;
             }},
            {"graph\\Cards\\card_JOKER.png", [](const PictureContext& c, Image* image, std::string* error) {
                 // Suit 0 is only a filler here.
                 return Signs(c, 0, 13, image, error);
             }},
        };
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 0; rank < 13; ++rank) {
                char name[40];
                // The longest name, with rank "10", takes 25 characters and the closing null,
                // which fits the 40 byte buffer.
                std::snprintf(name, sizeof name, "graph\\Cards\\card_%s_%s.png", kSuitLetters[suit], kRankNames[rank]);
                // Suit and rank are captured by value because the recipe runs after these loops
                // have ended.
                r.push_back({name, [suit, rank](const PictureContext& c, Image* image, std::string* error) {
                                 return Signs(c, suit, rank, image, error);
                             }});
            }
        return r;
    }();
    return recipes;
}

}  // namespace content
