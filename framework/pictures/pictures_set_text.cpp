// Drawing the Text elements of CPicturesSet.
#include <cmath>
#include <cstring>
#include <string>

#include "framework/bitmap_font.h"
#include "framework/pictures/pictures_set.h"

namespace {

// A coordinate at or below kPictureCoordGiven counts as left out, so both edges of a box go
// through this test before any arithmetic uses them.
bool Given(double coord) { return coord > kPictureCoordGiven; }

// The start of a box of size `size` between lo and hi, whichever of them is given.
double Start(double lo, double hi, double size, double scale) {
    if (Given(lo) && Given(hi)) {
        // With both edges given the box is centred: 50 wide between 100 and 201 starts at 150.5 -
        // 25 = 125.5, floored to 125 at scale 1 so unscaled text starts on a whole unit.
        const double c = (lo + hi) / 2 - size / 2;
        return scale == 1.0 ? std::floor(c) : c;
    }
    if (Given(hi)) return hi - size;
    if (Given(lo)) return lo;
    return 0;
}

}  // namespace

void CPicturesSet::RenderText(const CPictureElement& e, const CPictureElement::Text& t, double dx, double dy,
                              double alpha) {
    const CBitmapFont* font = t.font;
    if (!font || !t.text || !*t.text) return;
    const double s = e.scale;
    const int blend = e.additive ? 0 : -1;
    const double x = e.x, y = e.y, x2 = t.x2, y2 = t.y2;

    std::string wrapped;
    const char* text = t.text;
    if (t.wrap) {
        // An explicit wrap width wins; otherwise the span between the two x edges is used, and 0
        // when either is left out.
        const double width = t.wrapWidth != 0 ? t.wrapWidth : (Given(x) && Given(x2) ? x2 - x : 0);
        // WordWrap is handed a writable buffer, so it works on a copy, cut to kTextBufferSize - 1
        // bytes, and the element's own text stays as it was.
        wrapped.assign(text, strnlen(text, kTextBufferSize - 1));
        font->WordWrap(wrapped.data(), s, width);
        text = wrapped.c_str();
    }
    const int n = CountLines(text);
    const double lineHeight = font->GetLineHeight(s);
    if (n == 1) {
        const double w = font->GetTextWidth(text, s);
        font->RenderAlpha(Start(x, x2, w, s) + dx, Start(y, y2, lineHeight, s) + dy, text, alpha, s, blend);
        return;
    }
    const double marginH = font->GetMarginH();
    // Three lines of height 20 with margin 2, line space 5 and scale 1 give 60 + 4 + 10 = 74. The
    // line space is not scaled.
    const double block = lineHeight * n + marginH * (n - 1) * s + double(t.lineSpace) * (n - 1);
    double top = Start(y, y2, block, s);
    const char* p = text;
    std::string lineText;
    while (true) {
        const char* end = std::strchr(p, '\n');
        lineText.assign(p, end ? size_t(end - p) : std::strlen(p));
        const double w = font->GetTextWidth(lineText.c_str(), s);
        font->RenderAlpha(Start(x, x2, w, s) + dx, top + dy, lineText.c_str(), alpha, s, blend);
        top += lineHeight + marginH * s + t.lineSpace;
        if (!end) break;
        p = end + 1;
    }
}
