/*
 * Draws texts row by row and turns mouse input into a selection. OnLayout works out how many rows
 * fit; hit testing and drawing both map row r to item first_ + r - 1. A wheel turn only starts a
 * scroll: the selection is adjusted at once, while first_ moves later, in Update. Until then
 * direction_ is nonzero and clicks are ignored.
 */
#include "framework/widgets/widget_selection_list.h"

#include <tinyxml.h>

#include <algorithm>

#include "engine/canvas.h"
#include "framework/bitmap_font.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_wnd.h"

CSelectionListWidget::~CSelectionListWidget() {
    widget_file::Release(button_);
    widget_file::Release(marker_);
}

bool CSelectionListWidget::ReadAttributes(const TiXmlElement& element) {
    widget_file::ReadHAlign(element, "halign", &hAlign_);
    using widget_file::ReadRequiredInt;
    if (!ReadRequiredInt(element, "btn_w", &btnW_) || !ReadRequiredInt(element, "btn_h", &btnH_) ||
        !ReadRequiredInt(element, "btn_x", &btnX_) || !ReadRequiredInt(element, "btn_y1", &btnY1_) ||
        !ReadRequiredInt(element, "btn_y2", &btnY2_))
        return false;
    element.QueryIntAttribute("marker_x1", &markerX1_);
    element.QueryIntAttribute("marker_x2", &markerX2_);
    element.QueryIntAttribute("marker_y1", &markerY1_);
    element.QueryIntAttribute("marker_y2", &markerY2_);
    widget_file::ReadHex(element, "fontcolor", &colour_);
    font_ = widget_file::ReadFont(element, "font");
    if (!font_) return false;
    // Needs the font loaded first: its line height, cut to a whole number, stays as the step when
    // the file gives none.
    step_ = int(font_->GetLineHeight(1.0));
    element.QueryIntAttribute("step", &step_);
    button_ = widget_file::ReadTexture(element, "btntex");
    if (!button_) return false;
    marker_ = widget_file::ReadTexture(element, "markertex");
    return marker_ != nullptr;
}

// A height of 110 with step 20 gives 110 / 20 - 1 = 4 rows. The window adds its origin to y1 and
// y2 after this call, which leaves the height unchanged.
void CSelectionListWidget::OnLayout() {
    // Row 0 is the top step; the rows under it that fit show items.
    visibleRows_ = step_ > 0 ? std::max(0, int(y2 - y1) / step_ - 1) : 0;
}

// With step 20 and first_ 3, a point 45 below y1 falls in row 2 and gives item 4.
int CSelectionListWidget::ItemAt(double px, double py) const {
    if (step_ <= 0 || px < x1 || px >= x2 || py < y1 || py >= y2) return -1;
    const int row = int(py - y1) / step_;
    if (row < 1 || row > visibleRows_) return -1;
    const int index = first_ + row - 1;
    return index < int(items_.size()) ? index : -1;
}

void CSelectionListWidget::Pick(double px, double py, int code) {
    if (direction_ != 0) return;
    const int index = ItemAt(px, py);
    if (index < 0) return;
    // Stored before the command goes out, so a sink that calls GetSelected gets the new item.
    selected_ = index;
    if (container) container->SendCommand(id, code);
}

void CSelectionListWidget::OnLButtonDown(double px, double py) { Pick(px, py, 1); }

// The window sends a repeat press here instead of to OnLButtonDown.
void CSelectionListWidget::OnLButtonDblClick(double px, double py) { Pick(px, py, 2); }

void CSelectionListWidget::OnMouseWheel(int notches) {
    if (step_ <= 0) return;
    const int count = int(items_.size());
    int direction = 0;
    if (notches > 0 && first_ > 0) direction = -1;
    else if (notches < 0 && first_ + visibleRows_ < count) direction = 1;
    if (direction == 0) return;
    direction_ = direction;
    scrollClock_ = 0;
    const int before = selected_;
    // The selection on the row that scrolls out moves one row with the list.
    if (direction < 0 && selected_ == first_ + visibleRows_ - 1) --selected_;
    // With first_ 2 and five rows, items 2 to 6 become 3 to 7, so a selection on 2 moves to 3.
    if (direction > 0 && selected_ == first_) ++selected_;
    // For an empty list count - 1 is -1, and the outer max turns that into 0.
    selected_ = std::max(0, std::min(selected_, count - 1));
    if (selected_ != before && container) container->SendCommand(id, 1);
}

void CSelectionListWidget::Update(float dt, bool active) {
    // While inactive the clock stands still and a started scroll stays pending.
    if (!active || direction_ == 0) return;
    scrollClock_ += dt;
    // With calls 0.1 s apart the third one moves the row; the time left over is dropped.
    if (scrollClock_ >= kScrollTime) {
        first_ += direction_;
        direction_ = 0;
        scrollClock_ = 0;
    }
}

void CSelectionListWidget::Render() {
    if (!g_engine) return;
    GfxQuad q;
    // The up button, and the down button as its mirror image.
    widget_file::BuildQuad(&q, x1 + btnX_, y1 + btnY1_, x1 + btnX_ + btnW_, y1 + btnY1_ + btnH_, button_,
                           widget_file::kWhite);
    g_engine->Gfx_RenderQuad(&q);
    widget_file::BuildQuad(&q, x1 + btnX_, y1 + btnY2_, x1 + btnX_ + btnW_, y1 + btnY2_ + btnH_, button_,
                           widget_file::kWhite);
    std::swap(q.v[0].ty, q.v[3].ty);
    std::swap(q.v[1].ty, q.v[2].ty);
    g_engine->Gfx_RenderQuad(&q);
    if (step_ <= 0 || !font_) return;
    const int row = selected_ - first_ + 1;
    // Items() lets callers shorten the list without touching selected_, hence the size check.
    if (selected_ < int(items_.size()) && row >= 1 && row <= visibleRows_) {
        const double top = y1 + row * step_;
        // A marker pair that does not increase falls back to the row's edge: marker_y1 2 without
        // marker_y2 spans from 2 below the row's top to its bottom.
        const double mx1 = markerX2_ > markerX1_ ? x1 + markerX1_ : x1;
        const double mx2 = markerX2_ > markerX1_ ? x1 + markerX2_ : x2;
        const double my2 = markerY2_ > markerY1_ ? top + markerY2_ : top + step_;
        widget_file::BuildQuad(&q, mx1, top + markerY1_, mx2, my2, marker_, widget_file::kWhite);
        g_engine->Gfx_RenderQuad(&q);
    }
    for (int r = 1; r <= visibleRows_; ++r) {
        const int index = first_ + r - 1;
        if (index >= int(items_.size())) break;
        const char* text = items_[size_t(index)].c_str();
        const double tx = widget_file::AlignX(hAlign_, x1, x2, font_->GetTextWidth(text, 1.0));
        font_->Render(tx, y1 + r * step_, text, colour_, 1.0);
    }
}
