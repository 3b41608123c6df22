#include "framework/draw_color_rect.h"

#include "engine/canvas.h"
#include "engine/kiln.h"

void DrawColorRect(double x, double y, double w, double h, uint32_t color) {
    // A rectangle without alpha changes no pixel under the alpha blend; a faded-out
    // mask would still cost a whole canvas of blended pixels a frame.
    if (!g_engine || color >> 24 == 0) return;
    GfxQuad q{};
    const double xs[4] = {x, x + w, x + w, x};
    const double ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        q.v[i].x = float(xs[i]);
        q.v[i].y = float(ys[i]);
        q.v[i].z = 0;
        q.v[i].color = color;
        q.v[i].tx = 0;
        q.v[i].ty = 0;
    }
    q.tex = 0;
    q.blend = Blend_AlphaBlend;
    g_engine->Gfx_RenderQuad(&q);
}
