/*
 * Normalises with InvSqrt instead of dividing by a true length, so results are close rather than
 * exact.
 */
#include "engine/vector.h"

#include <bit>
#include <cmath>
#include <cstdint>

float VectorAngle(vector2f* v, vector2f* other) {
    float angle;
    if (other) {
        const float kv = InvSqrt(v->x * v->x + v->y * v->y);
        v->x *= kv;
        v->y *= kv;
        // InvSqrt(0) is large but finite, so a zero vector stays zero and the angle comes out as
        // pi/2.
        const float ko = InvSqrt(other->x * other->x + other->y * other->y);
        other->x *= ko;
        other->y *= ko;
        float dot = v->x * other->x + v->y * other->y;
        if (dot > 1.0f) dot = 1.0f;
        if (dot < -1.0f) dot = -1.0f;
        angle = std::acos(dot);
    } else {
        angle = std::atan2(v->y, v->x);
    }
    return std::isnan(angle) ? 0.0f : angle;
}
