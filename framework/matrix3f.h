// matrix3f: a 3x3 float matrix of a 2D sprite transform. Points are row vectors
// [x y 1] multiplied on the left, so translation lives in the last row.
#pragma once

struct matrix3f {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // out = other x this: other acts first, then this matrix. out may alias either.
    matrix3f& Multiply(matrix3f& out, const matrix3f& other) const;
    void SetIdentity();
    void SetScale(float sx, float sy);
    void SetTranslation(float tx, float ty);
    // A turn by angle (radians, clockwise on a y-down canvas) about (cx, cy).
    void SetRotation(float angle, float cx, float cy);
    void Transform(float x, float y, float* ox, float* oy) const {
        *ox = x * m[0][0] + y * m[1][0] + m[2][0];
        *oy = x * m[0][1] + y * m[1][1] + m[2][1];
    }
};
