// Spline2D: a piecewise cubic curve over 2D points with an arc-length table, so that
// a point can be looked up by its distance along the curve.
//
// Rules:
// - A curve of k segments has 3k + 1 control points; segments share their end
//   points (order 3). Every spline of the game uses BezierBasis.
// - Rebuild fills the table from the control points; with fewer than 4 control
//   points there is no curve and the table stays empty.
// - The table's entries rise in t (0..1) and in s (distance from the start); an
//   interval is split until its first half is at most 50 units long and its two
//   halves exceed its chord by at most 0.001.
// Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/vector.h"

struct vector4f {
    float x = 0, y = 0, z = 0, w = 0;
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// Four rows, row-major; row 0 weights t^3, row 1 t^2, row 2 t, row 3 the constant.
struct matrix4f {
    vector4f row[4];
};

inline const matrix4f BSplineBasis = {{{-1.0f / 6, 0.5f, -0.5f, 1.0f / 6},
                                       {0.5f, -1.0f, 0.5f, 0.0f},
                                       {-0.5f, 0.0f, 0.5f, 0.0f},
                                       {1.0f / 6, 2.0f / 3, 1.0f / 6, 0.0f}}};
inline const matrix4f BezierBasis = {{{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}}};
inline const matrix4f CatmullRomBasis = {{{-0.5f, 1.5f, -1.5f, 0.5f},
                                          {1.0f, -2.5f, 2.0f, -0.5f},
                                          {-0.5f, 0.0f, 0.5f, 0.0f},
                                          {0.0f, 1.0f, 0.0f, 0.0f}}};
inline const matrix4f HermiteBasis = {{{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}}};

template <typename T>
class Spline {
public:
    struct ArcEntry {
        float t = 0;  // curve parameter 0..1
        float s = 0;  // distance from the start
        float x = 0, y = 0;
    };

    Spline(const matrix4f& basis, int order) : basis(basis), order(order) {}
    Spline(const Spline&) = default;
    Spline& operator=(const Spline&) = default;

    virtual void Rebuild() = 0;
    virtual T GetPointAtLength(float s) const = 0;

    matrix4f basis;
    int order;
    std::vector<T> controlPoints;
    std::vector<ArcEntry> table;

protected:
    ~Spline() = default;
};

class Spline2D : public Spline<vector2f> {
public:
    Spline2D() : Spline<vector2f>(BezierBasis, 3) {}

    void Rebuild() override;
    vector2f GetPointAtLength(float s) const override;
    // Index of the table entry at or before s (0 with fewer than 2 entries).
    size_t FindSegment(float s) const;
    // One coordinate of a segment with values p0..p3 at its local parameter t.
    float EvalBasis(float p0, float p1, float p2, float p3, float t) const;
    // The arc length of the whole curve (0 without a table).
    float Length() const { return table.empty() ? 0.0f : table.back().s; }
};
