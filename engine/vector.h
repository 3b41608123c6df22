// Small vector helpers of the engine, used by the particle systems and the curves.
#pragma once

struct vector2f {
    float x = 0.0f;
    float y = 0.0f;
};

// Fast approximate 1 / sqrt(x): the bit-trick estimate and one Newton step (with the
// constant 0.4999, as the particle motion was tuned with it).
float InvSqrt(float x);

// With another vector: normalises both in place (each component times InvSqrt of
// the squared length) and returns the angle between them, 0..pi. Without one:
// atan2(v.y, v.x). Never NaN: the approximate normalisation can push the dot product
// of (nearly) parallel vectors just past +-1, which is clamped, and a vector that is
// not a number gives 0.
float VectorAngle(vector2f* v, vector2f* other = nullptr);
