/*
 * Edits a short text at its end only: OnKeyDown turns a key into a character, appends it or
 * removes the last one, and tells the container after a change. Update runs a one-second blink
 * clock. Render draws the aligned text and puts the cursor at the x the font returns, so no cursor
 * position is stored.
 */
#include "framework/widgets/widget_edit_box.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/bitmap_font.h"
#include "framework/widgets/typed_character.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_wnd.h"

namespace {
constexpr const char* kSigns = "-!$ @&*+.";

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

bool CEditBoxWidget::IsAllowed(int c) {
    // strchr also finds the terminator, so c > 0 keeps character 0 out. The upper bound matters
    // because strchr narrows to char: 301 would otherwise pass as '-' (45).
    return IsAsciiLetter(c) || IsAsciiDigit(c) || (c > 0 && c < 128 && std::strchr(kSigns, c) != nullptr);
}

bool CEditBoxWidget::ReadAttributes(const TiXmlElement& element) {
    widget_file::ReadHAlign(element, "halign", &hAlign_);
    widget_file::ReadVAlign(element, "valign", &vAlign_);
    static const char* const kCursorAttributes[4] = {"cursorrgb1", "cursorrgb2", "cursorrgb3", "cursorrgb4"};
    for (int i = 0; i < 4; ++i) {
        uint32_t rgb = 0;
        // Later attributes overwrite the corners from their own on: with only cursorrgb1 and
        // cursorrgb3 given, corners 0 and 1 take the first and 2 and 3 the third. The mask clears
        // the top byte, where Render puts the blink alpha.
        if (widget_file::ReadHex(element, kCursorAttributes[i], &rgb))
            for (int corner = i; corner < 4; ++corner) cursor_[corner] = rgb & 0xFFFFFF;
    }
    widget_file::ReadHex(element, "fontcolor", &colour_);
    font_ = widget_file::ReadFont(element, "font");
    return font_ != nullptr;
}

void CEditBoxWidget::OnKeyDown(int key, int character) {
    const int c = TypedCharacter(key, character, &IsAllowed);
    if (key == Key_Backspace || key == Key_Delete) {
        // Nothing changed, so no command is sent.
        if (text_.empty()) return;
        text_.pop_back();
        if (container) container->SendCommand(id, 1);
        return;
    }
    if (!IsAllowed(c) || text_.size() >= kMaxLength) return;
    if (c == ' ' && text_.empty()) return;
    text_.push_back(char(c));
    if (container) container->SendCommand(id, 1);
}

void CEditBoxWidget::Update(float dt, bool active) {
    if (!active) return;
    blink_ += dt;
    // Any overshoot is dropped, which keeps the clock below 1 for CursorAlpha.
    if (blink_ >= 1.0) blink_ = 0;
}

int CEditBoxWidget::CursorAlpha(double t) {
    // At t 0.25 this gives int(127.5 + 0.5) = 128; at t 0.75 the line below gives 255 - 128 = 127.
    if (t <= 0.5) return int(std::min(255.0, 2 * t * 255 + 0.5));
    return 255 - int(std::min(255.0, 2 * (t - 0.5) * 255 + 0.5));
}

void CEditBoxWidget::Render() {
    if (!font_ || !g_engine) return;
    const double width = font_->GetTextWidth(text_.c_str(), 1.0);
    const double line = font_->GetLineHeight(1.0);
    const double tx = widget_file::AlignX(hAlign_, x1, x2, width);
    const double ty = widget_file::AlignY(vAlign_, y1, y2, line);
    const double end = font_->Render(tx, ty, text_.c_str(), colour_, 1.0);
    GfxQuad q;
    // Colour 0 is only a placeholder, as the loop below gives each corner its own colour.
    widget_file::BuildQuad(&q, end, y1, end + kCursorWidth, y1 + line, nullptr, 0);
    const uint32_t alpha = uint32_t(CursorAlpha(blink_)) << 24;
    for (int i = 0; i < 4; ++i) q.v[i].color = alpha | cursor_[i];
    g_engine->Gfx_RenderQuad(&q);
}
