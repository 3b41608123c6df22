/*
 * Draws a quad prepared in advance: ReadAttributes settles picture, size and colour, OnLayout
 * bakes them into quad_, and Render only submits it.
 */
#include "framework/widgets/widget_image.h"

#include <tinyxml.h>

#include "engine/canvas.h"
#include "framework/texture_region.h"
#include "framework/widgets/widget_attributes.h"

CImageWidget::~CImageWidget() { widget_file::Release(picture_); }

bool CImageWidget::ReadAttributes(const TiXmlElement& element) {
    // ReadTexture returns null both for a missing attribute and for a failed load, so presence is
    // tested first; without "tex" the widget is a plain rectangle.
    if (element.Attribute("tex")) {
        picture_ = widget_file::ReadTexture(element, "tex");
        if (!picture_) return false;
        if (w == 0 || h == 0) {
            double tw, th;
            picture_->GetSize(&tw, &th);
            w = int(tw);
            h = int(th);
        }
    }
    int a = 255, r = 255, g = 255, b = 255;
    element.QueryIntAttribute("a", &a);
    element.QueryIntAttribute("r", &r);
    element.QueryIntAttribute("g", &g);
    element.QueryIntAttribute("b", &b);
    // Only the low 8 bits of each channel count, so 256 becomes 0 instead of spilling into its
    // neighbour.
    colour_ = ((uint32_t(a) & 0xFF) << 24) | ((uint32_t(r) & 0xFF) << 16) | ((uint32_t(g) & 0xFF) << 8) | (uint32_t(b) & 0xFF);
    widget_file::ReadHex(element, "color", &colour_);
    return true;
}

void CImageWidget::OnLayout() { widget_file::BuildQuad(&quad_, x1, y1, x2, y2, picture_, colour_); }

void CImageWidget::Render() {
    if (g_engine) g_engine->Gfx_RenderQuad(&quad_);
}
