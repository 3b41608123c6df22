/*
 * Shows one fixed-style text. Its position is measured from the font at each Render, so a new text
 * is aligned without another layout pass.
 */
#include "framework/widgets/widget_label.h"

#include <tinyxml.h>

#include "framework/bitmap_font.h"
#include "framework/widgets/widget_attributes.h"

bool CLabelWidget::ReadAttributes(const TiXmlElement& element) {
    widget_file::ReadHAlign(element, "halign", &hAlign_);
    widget_file::ReadVAlign(element, "valign", &vAlign_);
    widget_file::ReadHex(element, "fontcolor", &colour_);
    font_ = widget_file::ReadFont(element, "font");
    const char* text = element.Attribute("text");
    // An empty "text" is accepted; only a missing one fails.
    if (!font_ || !text) return false;
    text_ = text;
    return true;
}

// Without a font the size counts as 0, so centring gives the middle of the rectangle.
void CLabelWidget::TextOrigin(double* tx, double* ty) const {
    *tx = widget_file::AlignX(hAlign_, x1, x2, font_ ? font_->GetTextWidth(text_.c_str(), scale_) : 0);
    *ty = widget_file::AlignY(vAlign_, y1, y2, font_ ? font_->GetLineHeight(scale_) : 0);
}

void CLabelWidget::Render() {
    if (!font_) return;
    double tx, ty;
    TextOrigin(&tx, &ty);
    font_->Render(tx, ty, text_.c_str(), colour_, scale_);
}
