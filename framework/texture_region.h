// CTextureRegion: a rectangle of an engine texture (a whole image or one named
// rectangle of a texture-pack atlas) with its drawn size, drawn as one quad through
// the engine's batch. Regions are created and owned by the resource manager; every
// other holder keeps a plain pointer. Main thread only.
#pragma once

#include "engine/kiln.h"
#include "framework/matrix3f.h"

constexpr double kCanvasClipWidth = 1366.0;

class CTextureRegion {
public:
    CTextureRegion() = default;
    // A region over the whole image of an engine texture: texture coordinates run
    // from (0, 0) to the image size over the surface size. The owner sets x, y, w, h.
    explicit CTextureRegion(TextureHandle texture);

    // Draws at (x, y) with alpha 0..1, a uniform scale and a rotation (radians).
    // Nothing is drawn when alpha is exactly 0.
    void Render(double x, double y, double alpha, double scale, double angle, bool additive) const;
    void RenderTransformed(const matrix3f& matrix, double alpha, bool additive) const;
    // Draws the fractions [fx0, fx1] x [fy0, fy1] of the picture at their own place.
    void RenderPart(double x, double y, double alpha, double fx0, double fx1, double fy0, double fy1) const;
    void GetSize(double* w, double* h) const {
        *w = w_;
        *h = h_;
    }
    void SetHotSpot(float fx, float fy);
    // Makes [x1, x2) x [y1, y2) of the engine texture transparent black.
    void ClearRect(int x1, int y1, int x2, int y2);

    // The quads the draw operations submit (false: nothing to draw).
    bool BuildQuad(double x, double y, double alpha, double scale, double angle, bool additive, GfxQuad* q) const;
    bool BuildTransformedQuad(const matrix3f& matrix, double alpha, bool additive, GfxQuad* q) const;
    bool BuildPartQuad(double x, double y, double alpha, double fx0, double fx1, double fy0, double fy1,
                       GfxQuad* q) const;

    void SetRect(double x, double y, double w, double h) {
        x_ = x;
        y_ = y;
        w_ = w;
        h_ = h;
    }
    void SetTexCoords(float left, float top, float right, float bottom) {
        left_ = left;
        top_ = top;
        right_ = right;
        bottom_ = bottom;
    }
    void GetTexCoords(float* left, float* top, float* right, float* bottom) const {
        *left = left_;
        *top = top_;
        *right = right_;
        *bottom = bottom_;
    }
    TextureHandle Texture() const { return texture_; }
    // The picture's top-left pixel in its engine texture: (0, 0) for a whole image,
    // the rectangle's corner for a texture-pack region.
    void GetTexelOrigin(int* x, int* y) const {
        *x = x_ < 0 ? 0 : int(x_);
        *y = y_ < 0 ? 0 : int(y_);
    }

    bool keep = false;
    bool rotateAboutCentre = true;

private:
    double x_ = -1, y_ = -1;
    double w_ = 0, h_ = 0;
    float left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
    TextureHandle texture_ = 0;
    bool transformed_ = false;
    float hotX_ = 0, hotY_ = 0;
};
