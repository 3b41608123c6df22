// 4x4 matrices in the row-vector convention: a point p becomes p * M, and
// A * B applies A first. Element m[row][col]; translation lives in row 3.
// Header-only, no platform dependency: the engine builds its view and projection
// matrices with these and hands them to the device unchanged.
#pragma once

#include <cmath>

namespace platform::gfx {

struct Matrix {
    float m[4][4];
};

inline Matrix MatrixIdentity() {
    Matrix r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

inline Matrix MatrixScaling(float sx, float sy, float sz) {
    Matrix r = MatrixIdentity();
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

inline Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// Rotation about z by angle radians: x axis turns towards y.
inline Matrix MatrixRotationZ(float angle) {
    Matrix r = MatrixIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

inline Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }

// Left-handed orthographic projection of the box l..r, b..t, zn..zf onto
// x, y in -1..1 and z in 0..1.
inline Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
    Matrix m = MatrixIdentity();
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

// Transforms a point (x, y, z, 1); returns x, y, z after the divide by w.
inline void TransformPoint(const Matrix& m, float x, float y, float z, float* ox, float* oy, float* oz) {
    const float rx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float ry = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float rz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    const float rw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    const float inv = rw != 0.0f ? 1.0f / rw : 1.0f;
    if (ox) *ox = rx * inv;
    if (oy) *oy = ry * inv;
    if (oz) *oz = rz * inv;
}

}  // namespace platform::gfx
