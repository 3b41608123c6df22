// CEditBoxWidget ("edit"): a one-line text field of at most 12 characters with a
// blinking cursor. It takes every key its window receives; each change reports
// (id, 1). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/widget.h"

class CBitmapFont;
class TiXmlElement;

class CEditBoxWidget : public CWidget {
public:
    static constexpr size_t kMaxLength = 12;
    static constexpr int kCursorWidth = 3;

    CEditBoxWidget() = default;

    // "font" (required); "halign" and "valign" (default center); "fontcolor";
    // "cursorrgb1" to "cursorrgb4" (hexadecimal RGB), each setting the cursor's
    // corners from its own on (top-left, top-right, bottom-right, bottom-left).
    bool ReadAttributes(const TiXmlElement& element);

    // Backspace and Delete remove the last character; letters, digits and the signs
    // - ! $ space @ & * + . are appended (no leading space, at most 12).
    void OnKeyDown(int virtualKey, int character) override;
    void Update(float dt, bool active) override;
    void Render() override;

    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text.substr(0, kMaxLength); }
    double GetBlinkClock() const { return blink_; }
    const uint32_t* GetCursorColours() const { return cursor_; }
    // The cursor's alpha 0..255 at the blink clock t (0..1): up over the first half,
    // down over the second.
    static int CursorAlpha(double t);

private:
    static bool IsAllowed(int c);

    int hAlign_ = 1;
    int vAlign_ = 1;
    uint32_t cursor_[4] = {0xFF0000, 0xFF0000, 0xFF00FF, 0xFF00FF};
    double blink_ = 0;
    uint32_t colour_ = 0xFFFFFFFF;
    CBitmapFont* font_ = nullptr;
    std::string text_;
};
