// Small vector helpers of the engine, used by the particle systems and the curves.
#pragma once

#include <bit>
#include <cstdint>

struct vector2f {
    float x = 0.0f;
    float y = 0.0f;
};

// Fast approximate 1 / sqrt(x): the bit-trick estimate and one Newton step (with the
// constant 0.4999, as the particle motion was tuned with it). Inline: every live
// particle asks it every frame.
inline float InvSqrt(float x) {
    const int32_t bits = std::bit_cast<int32_t>(x);
    const uint32_t guess = 0x5f3759dfu - uint32_t(bits >> 1);
    const float y = std::bit_cast<float>(guess);
    return (1.5f - x * 0.4999f * y * y) * y;
}

// With another vector: normalises both in place (each component times InvSqrt of
// the squared length) and returns the angle between them, 0..pi. Without one:
// atan2(v.y, v.x). Never NaN: the approximate normalisation can push the dot product
// of (nearly) parallel vectors just past +-1, which is clamped, and a vector that is
// not a number gives 0.
float VectorAngle(vector2f* v, vector2f* other = nullptr);
