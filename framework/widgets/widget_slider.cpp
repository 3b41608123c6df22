/*
 * Maps a value from 0 to 1 to a knob position and mouse positions back to a value. KnobPosition
 * serves both drawing and hit testing, so the knob is grabbed where it is drawn. Mouse input
 * changes the value through SetFromPoint, which also sends the command; SetValue sends none.
 */
#include "framework/widgets/widget_slider.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_wnd.h"

CSliderWidget::~CSliderWidget() {
    widget_file::Release(knob_);
    widget_file::Release(bar_);
}

bool CSliderWidget::ReadAttributes(const TiXmlElement& element) {
    element.QueryIntAttribute("sidemarginw", &margin_);
    if (!widget_file::ReadRequiredInt(element, "btnw", &knobW_)) return false;
    if (!widget_file::ReadRequiredInt(element, "btnh", &knobH_)) return false;
    knob_ = widget_file::ReadTexture(element, "btntex");
    if (!knob_) return false;
    // The bar may be left out, but one that is named and fails to load fails the whole read.
    if (element.Attribute("bartex")) {
        bar_ = widget_file::ReadTexture(element, "bartex");
        if (!bar_) return false;
    }
    return true;
}

void CSliderWidget::SetValue(double value) { value_ = std::clamp(value, 0.0, 1.0); }

double CSliderWidget::Travel() const { return std::max(0.0, x2 - x1 - 2.0 * margin_); }

// The knob is centred on the value: with x1 10, x2 210, margin 20, value 0.5 and width 15,
// floor(10 + 20 + 80) - 7 = 103.
void CSliderWidget::KnobPosition(double* kx, double* ky) const {
    *kx = std::floor(x1 + margin_ + value_ * Travel()) - knobW_ / 2;
    *ky = (y1 + y2) / 2 - knobH_ / 2;
}

void CSliderWidget::SetFromPoint(double px) {
    // Margins that meet leave no travel: the value stays as it is.
    const double travel = Travel();
    if (travel > 0) value_ = std::clamp((px - x1 - margin_) / travel, 0.0, 1.0);
    if (container) container->SendCommand(id, 1);
}

void CSliderWidget::OnLButtonDown(double px, double py) {
    double kx, ky;
    KnobPosition(&kx, &ky);
    // Tested before the bar, so a press on the knob leaves the value alone. No grab offset is
    // kept: the first move centres the knob on the pointer.
    if (kx <= px && px < kx + knobW_ && ky <= py && py < ky + knobH_) {
        dragging_ = true;
    } else if (x1 <= px && px < x2 && y1 <= py && py < y2) {
        SetFromPoint(px);
    }
}

void CSliderWidget::OnMouseMove(double px, double py) {
    if (!dragging_) return;
    // Leaving this area ends the drag for good; coming back needs a new press on the knob.
    if (px >= x1 - kDragSlackX && px <= x2 + kDragSlackX && py >= y1 - kDragSlackY && py <= y2 + kDragSlackY)
        SetFromPoint(px);
    else
        dragging_ = false;
}

void CSliderWidget::OnLButtonUp(double, double) { dragging_ = false; }

void CSliderWidget::Render() {
    if (!g_engine) return;
    GfxQuad q;
    if (bar_) {
        widget_file::BuildQuad(&q, x1, y1, x2, y2, bar_, widget_file::kWhite);
        g_engine->Gfx_RenderQuad(&q);
    }
    double kx, ky;
    KnobPosition(&kx, &ky);
    widget_file::BuildQuad(&q, kx, ky, kx + knobW_, ky + knobH_, knob_, widget_file::kWhite);
    g_engine->Gfx_RenderQuad(&q);
}
