/*
 * Keeps two rectangles, one where the mark is drawn and one where clicks count. ReadAttributes
 * collects both in file units; OnLayout then bakes the mark into quad_ and scales the press
 * rectangle to the screen, so it has to run before clicks and drawing can work.
 */
#include "framework/widgets/widget_check_box.h"

#include <tinyxml.h>

#include <cmath>

#include "engine/canvas.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"
#include "framework/widgets/widget_wnd.h"
#include "services/game_settings.h"

CCheckBoxWidget::~CCheckBoxWidget() { widget_file::Release(mark_); }

bool CCheckBoxWidget::ReadAttributes(const TiXmlElement& element) {
    // The defaults go in first because a query for a missing attribute leaves its target
    // unchanged. They are copied before a zero w or h is replaced, so a press size can still be 0
    // further down.
    pressX_ = x;
    pressY_ = y;
    pressW_ = w;
    pressH_ = h;
    element.QueryIntAttribute("pressx", &pressX_);
    element.QueryIntAttribute("pressy", &pressY_);
    element.QueryIntAttribute("pressw", &pressW_);
    element.QueryIntAttribute("pressh", &pressH_);
    mark_ = widget_file::ReadTexture(element, "tex");
    if (!mark_) return false;
    double tw, th;
    mark_->GetSize(&tw, &th);
    if (w == 0 || h == 0) {
        w = int(tw);
        h = int(th);
    }
    if (pressW_ == 0) pressW_ = int(tw);
    if (pressH_ == 0) pressH_ = int(th);
    return true;
}

void CCheckBoxWidget::OnLayout() {
    widget_file::BuildQuad(&quad_, x1, y1, x2, y2, mark_, widget_file::kWhite);
    // The press rectangle follows the same scale as the widget's own.
    double sx, sy;
    GetScreenScale(&sx, &sy);
    pressX1_ = std::floor(pressX_ * sx);
    pressY1_ = std::floor(pressY_ * sy);
    // The size is added to the edge already rounded down: at scale 1.5, pressX_ 5 and pressW_ 11
    // give 7 and floor(16.5 + 7) = 23.
    pressX2_ = std::floor(pressW_ * sx + pressX1_);
    pressY2_ = std::floor(pressH_ * sy + pressY1_);
}

void CCheckBoxWidget::OnLButtonDown(double px, double py) {
    if (px < pressX1_ || px >= pressX2_ || py < pressY1_ || py >= pressY2_) return;
    checked_ = !checked_;
    if (container) container->SendCommand(id, 1);
}

void CCheckBoxWidget::Render() {
    if (checked_ && g_engine) g_engine->Gfx_RenderQuad(&quad_);
}
