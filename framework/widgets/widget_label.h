// CLabelWidget ("label"): one text in a bitmap font, aligned in the widget's
// rectangle, shown as written. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/widget.h"

class CBitmapFont;
class TiXmlElement;

class CLabelWidget : public CWidget {
public:
    CLabelWidget() = default;

    // "font" and "text" (required); "halign" (default left), "valign" (default
    // center), "fontcolor" (hexadecimal ARGB, default white).
    bool ReadAttributes(const TiXmlElement& element);

    void Render() override;

    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }
    int GetHAlign() const { return hAlign_; }
    int GetVAlign() const { return vAlign_; }
    uint32_t GetColour() const { return colour_; }
    // Where Render puts the text's top-left corner.
    void TextOrigin(double* x, double* y) const;

private:
    int hAlign_ = 0;
    int vAlign_ = 1;
    uint32_t colour_ = 0xFFFFFFFF;
    double scale_ = 1.0;
    CBitmapFont* font_ = nullptr;
    std::string text_;
};
