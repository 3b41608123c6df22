/*
 * Builds and combines 3x3 transforms: scale and translation start from identity and overwrite two
 * cells, while SetRotation chains two translations and a turn through Multiply.
 */
#include "framework/matrix3f.h"

#include <cmath>

matrix3f& matrix3f::Multiply(matrix3f& out, const matrix3f& other) const {
    // Summing into a local keeps the inputs intact while they are still being read.
    matrix3f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = other.m[i][0] * m[0][j] + other.m[i][1] * m[1][j] + other.m[i][2] * m[2][j];
    out = r;
    return out;
}

void matrix3f::SetIdentity() { *this = matrix3f{}; }

void matrix3f::SetScale(float sx, float sy) {
    SetIdentity();
    m[0][0] = sx;
    m[1][1] = sy;
}

void matrix3f::SetTranslation(float tx, float ty) {
    SetIdentity();
    m[2][0] = tx;
    m[2][1] = ty;
}

void matrix3f::SetRotation(float angle, float cx, float cy) {
    matrix3f toOrigin, rot, back;
    // A quarter turn about (10, 0) takes (12, 0) to (2, 0), (0, 2), then (10, 2).
    toOrigin.SetTranslation(-cx, -cy);
    const float c = std::cos(angle), s = std::sin(angle);
    rot.m[0][0] = c;
    rot.m[0][1] = s;
    rot.m[1][0] = -s;
    rot.m[1][1] = c;
    back.SetTranslation(cx, cy);
    // translate(-c) first, then the turn, then translate(+c).
    matrix3f tmp;
    rot.Multiply(tmp, toOrigin);
    back.Multiply(*this, tmp);
}
