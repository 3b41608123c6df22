/*
 * Turns a region's drawn size and texture coordinates into four-corner quads and submits them to
 * the engine. Each drawing method pairs with a const builder that only fills the quad, so geometry
 * can be computed apart from drawing. Corners run top-left, top-right, bottom-right, bottom-left
 * in every builder, and positions and texture coordinates must keep that same order. Once a hot
 * spot is set, plain draws also go through the matrix builder.
 */
#include "framework/texture_region.h"

#include <cmath>

#include "engine/canvas.h"

namespace {

// Rounds to the nearest step over white: 0.5 gives 128, so 0x80FFFFFF. Alpha must already lie in
// 0..1, as nothing clamps it here.
uint32_t AlphaColor(double alpha) { return (uint32_t(int(alpha * 255 + 0.5)) << 24) | 0xFFFFFFu; }

void SetVertex(GfxVertex& v, double x, double y, uint32_t color, float tx, float ty) {
    v.x = float(x);
    v.y = float(y);
    v.z = 0;
    v.color = color;
    v.tx = tx;
    v.ty = ty;
}

}  // namespace

CTextureRegion::CTextureRegion(TextureHandle texture) : texture_(texture) {
    if (!g_engine || !texture) return;
    const int iw = g_engine->Texture_GetWidth(texture, true), sw = g_engine->Texture_GetWidth(texture, false);
    const int ih = g_engine->Texture_GetHeight(texture, true), sh = g_engine->Texture_GetHeight(texture, false);
    // An image 100 wide on a 128 wide surface gives 0.78125, which keeps the padding out of the
    // quad; a zero surface size gives 1 instead of a division by zero.
    right_ = sw ? float(double(iw) / double(sw)) : 1.0f;
    bottom_ = sh ? float(double(ih) / double(sh)) : 1.0f;
}

bool CTextureRegion::BuildQuad(double x, double y, double alpha, double scale, double angle, bool additive,
                               GfxQuad* q) const {
    if (alpha == 0) return false;
    if (transformed_) {
        matrix3f m, f, tmp;
        // Moves the hot spot to the origin, scales, rotates, then moves it back by the scaled
        // offset before placing at (x, y). With w_ 100, hotX_ 0.5 and scale 2 the pivot lands at x
        // + 100.
        m.SetTranslation(float(-hotX_ * w_), float(-hotY_ * h_));
        f.SetScale(float(scale), float(scale));
        f.Multiply(tmp, m);
        f.SetRotation(float(angle), 0, 0);
        f.Multiply(m, tmp);
        f.SetTranslation(float(hotX_ * w_ * scale), float(hotY_ * h_ * scale));
        f.Multiply(tmp, m);
        f.SetTranslation(float(x), float(y));
        f.Multiply(m, tmp);
        return BuildTransformedQuad(m, alpha, additive, q);
    }
    const uint32_t color = AlphaColor(alpha);
    q->tex = texture_;
    q->blend = additive ? 0u : uint32_t(Blend_AlphaBlend);
    const double W = w_ * scale, H = h_ * scale;
    float l = left_, r = right_;
    if (angle == 0) {
        double x0 = x, x1 = x + W;
        // Cuts the quad at the left canvas edge and the texture by the same share, so the picture
        // is not squeezed: x -20 with W 100 starts a fifth of the way in.
        if (x < 0 && W > 0) {
            l = float(left_ + (-x / W) * (right_ - left_));
            x0 = 0;
        }
        // The same cut on the right: with x 1316 and W 100, 50 units stick out, so r falls halfway
        // between left_ and right_.
        if (x + W > kCanvasClipWidth && W > 0) {
            r = float(left_ + (1 - (x + W - kCanvasClipWidth) / W) * (right_ - left_));
            x1 = kCanvasClipWidth;
        }
        SetVertex(q->v[0], x0, y, color, l, top_);
        SetVertex(q->v[1], x1, y, color, r, top_);
        SetVertex(q->v[2], x1, y + H, color, r, bottom_);
        SetVertex(q->v[3], x0, y + H, color, l, bottom_);
        return true;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    double px[4], py[4];
    if (rotateAboutCentre) {
        const double cx = x + W / 2, cy = y + H / 2;
        const double dx[4] = {-W / 2, W / 2, W / 2, -W / 2}, dy[4] = {-H / 2, -H / 2, H / 2, H / 2};
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + (c * dx[i] - s * dy[i]);
            py[i] = cy + (s * dx[i] + c * dy[i]);
        }
    } else {
        // Turns about the top-left corner, which stays at (x, y).
        px[0] = x, py[0] = y;
        px[1] = x + c * W, py[1] = y + s * W;
        px[2] = x + c * W - s * H, py[2] = y + s * W + c * H;
        px[3] = x - s * H, py[3] = y + c * H;
    }
    SetVertex(q->v[0], px[0], py[0], color, left_, top_);
    SetVertex(q->v[1], px[1], py[1], color, right_, top_);
    SetVertex(q->v[2], px[2], py[2], color, right_, bottom_);
    SetVertex(q->v[3], px[3], py[3], color, left_, bottom_);
    return true;
}

bool CTextureRegion::BuildTransformedQuad(const matrix3f& matrix, double alpha, bool additive, GfxQuad* q) const {
    if (alpha == 0) return false;
    const uint32_t color = AlphaColor(alpha);
    q->tex = texture_;
    q->blend = additive ? 0u : uint32_t(Blend_AlphaBlend);
    // Local corners at the unscaled size; the matrix has to carry scale, rotation and position.
    const float cx[4] = {0, float(w_), float(w_), 0}, cy[4] = {0, 0, float(h_), float(h_)};
    const float tu[4] = {left_, right_, right_, left_}, tv[4] = {top_, top_, bottom_, bottom_};
    for (int i = 0; i < 4; ++i) {
        float ox, oy;
        matrix.Transform(cx[i], cy[i], &ox, &oy);
        SetVertex(q->v[i], ox, oy, color, tu[i], tv[i]);
    }
    return true;
}

bool CTextureRegion::BuildPartQuad(double x, double y, double alpha, double fx0, double fx1, double fy0, double fy1,
                                   GfxQuad* q) const {
    if (alpha == 0) return false;
    const uint32_t color = AlphaColor(alpha);
    q->tex = texture_;
    q->blend = Blend_AlphaBlend;
    // One fraction drives both position and texture coordinate, so a part lands where the full
    // picture would show it; fx 0 to 0.5 is the left half.
    auto u = [&](double f) { return float(left_ + (right_ - left_) * f); };
    auto v = [&](double f) { return float(top_ + (bottom_ - top_) * f); };
    SetVertex(q->v[0], x + w_ * fx0, y + h_ * fy0, color, u(fx0), v(fy0));
    SetVertex(q->v[1], x + w_ * fx1, y + h_ * fy0, color, u(fx1), v(fy0));
    SetVertex(q->v[2], x + w_ * fx1, y + h_ * fy1, color, u(fx1), v(fy1));
    SetVertex(q->v[3], x + w_ * fx0, y + h_ * fy1, color, u(fx0), v(fy1));
    return true;
}

void CTextureRegion::Render(double x, double y, double alpha, double scale, double angle, bool additive) const {
    GfxQuad q;
    if (g_engine && BuildQuad(x, y, alpha, scale, angle, additive, &q)) g_engine->Gfx_RenderQuad(&q);
}

void CTextureRegion::RenderTransformed(const matrix3f& matrix, double alpha, bool additive) const {
    GfxQuad q;
    if (g_engine && BuildTransformedQuad(matrix, alpha, additive, &q)) g_engine->Gfx_RenderQuad(&q);
}

void CTextureRegion::RenderPart(double x, double y, double alpha, double fx0, double fx1, double fy0,
                                double fy1) const {
    GfxQuad q;
    if (g_engine && BuildPartQuad(x, y, alpha, fx0, fx1, fy0, fy1, &q)) g_engine->Gfx_RenderQuad(&q);
}

// Takes fractions of the drawn size, not pixels. From here on BuildQuad ignores rotateAboutCentre
// and skips the cut at the canvas edges.
void CTextureRegion::SetHotSpot(float fx, float fy) {
    hotX_ = fx;
    hotY_ = fy;
    transformed_ = true;
}

// Coordinates are texels of the whole engine texture, so for a texture-pack region the caller has
// to add GetTexelOrigin first.
void CTextureRegion::ClearRect(int x1, int y1, int x2, int y2) {
    if (!g_engine || !texture_) return;
    // Rows are addressed by the surface's own width, and the rectangle is cut to it.
    const int sw = g_engine->Texture_GetWidth(texture_, false), sh = g_engine->Texture_GetHeight(texture_, false);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > sw) x2 = sw;
    if (y2 > sh) y2 = sh;
    if (x1 >= x2 || y1 >= y2) return;
    uint32_t* pixels = g_engine->Texture_Lock(texture_, false, 0, 0, 0, 0);
    if (!pixels) return;
    for (int x = x1; x < x2; ++x)
        for (int y = y1; y < y2; ++y) pixels[size_t(y) * size_t(sw) + size_t(x)] = 0;
    g_engine->Texture_Unlock(texture_);
}
