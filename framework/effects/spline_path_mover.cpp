/*
 * Carries a point along a single Bezier segment by distance travelled, so its pace does not depend
 * on how the control points are spaced. A Start builder picks the two inner control points, has
 * Begin build the spline, then draws the speed and acceleration. Each update law advances the
 * distance with the current speed, changes the speed for the next frame, and lets Finish turn the
 * distance into a position.
 */
#include "framework/effects/spline_path_mover.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/crt_random.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kThirdPi = kPi / 3;
constexpr float kFiveSixthsPi = 5 * kPi / 6;
constexpr float kSixthPi = kPi / 6;
constexpr float kHalfPi = kPi / 2;
// The quarter of the canvas that holds the end point decides the quadrant arc.
constexpr double kQuadrantSplitX = 820;
constexpr double kQuadrantSplitY = 384;
// Positive lower limits on the speed, in units per second: without them a slowing mover could stop
// short of the end and never finish.
constexpr double kEaseMinSpeed = 10;
constexpr double kBrakeMinSpeed = 500;
constexpr double kBrakeFrom = 0.8;
constexpr double kAngleProbe = 0.1;

// Without an engine both helpers return min, so the draws become fixed values.
float Rand(float min, float max) { return g_engine ? g_engine->Random_Float(min, max) : min; }
int RandInt(int min, int max) { return g_engine ? g_engine->Random_Int(min, max) : min; }
// A C library draw as a fraction 0..1 in steps of 1/1023.
double CrtFraction() { return (CrtRand() & 1023) / 1023.0; }

}  // namespace

// Appends to the control points without clearing them, so a second start on the same mover would
// extend the old path.
void CSplinePathMover::Begin(double x0, double y0, vector2f p1, vector2f p2, double x1, double y1) {
    x = startX = x0;
    y = startY = y0;
    spline.controlPoints.push_back({float(x0), float(y0)});
    spline.controlPoints.push_back(p1);
    spline.controlPoints.push_back(p2);
    spline.controlPoints.push_back({float(x1), float(y1)});
    spline.Rebuild();
    length = spline.Length();
    distance = 0;
}

void CSplinePathMover::StartArcOfExtent(double x0, double y0, double x1, double y1, double share) {
    const double dx = x1 - x0, dy = y1 - y0;
    vector2f mid;
    // Both inner points coincide, pushed off the middle across the longer axis. From (0, 0) to
    // (400, 100) with share 0.25 the offset is 100 and the point (200, 150); the curve itself
    // bulges three quarters of that, through (200, 125).
    if (std::fabs(dx) > std::fabs(dy)) {
        const double off = std::fabs(dx) * share;
        mid = {float(x0 + dx / 2), float(y0 + dy / 2 + (y1 > y0 ? off : -off))};
    } else {
        const double off = std::fabs(dy) * share;
        mid = {float(x0 + dx / 2 + (x1 > x0 ? off : -off)), float(y0 + dy / 2)};
    }
    Begin(x0, y0, mid, mid, x1, y1);
    speed = Rand(320, 350);
    acceleration = Rand(400, 500);
}

void CSplinePathMover::StartArc(double x0, double y0, double x1, double y1) {
    StartArcOfExtent(x0, y0, x1, y1, 0.25);
}

void CSplinePathMover::StartWideArc(double x0, double y0, double x1, double y1) {
    StartArcOfExtent(x0, y0, x1, y1, 0.5);
}

// a1 is the direction from the start to the first inner point, a2 from the end to the second, each
// within a 60 degree range. On a mostly horizontal path one lies at 60 to 120 degrees and the
// other at -60 to 0; on a vertical one they are centred on 0 and 180. flip swaps the two ranges.
void CSplinePathMover::StartRandomCurve(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const bool flip = RandInt(0, 1) != 0;
    double a1 = CrtFraction() * kPi / 3;
    double a2 = CrtFraction() * kPi / 3;
    double d;
    if (std::fabs(dx) > std::fabs(dy)) {
        if (flip) {
            a1 += kThirdPi;
            a2 -= kThirdPi;
        } else {
            a1 -= kThirdPi;
            a2 += kThirdPi;
        }
        d = std::fabs(dx);
    } else {
        if (flip) {
            a1 += kFiveSixthsPi;
            a2 -= kSixthPi;
        } else {
            a1 -= kSixthPi;
            a2 += kFiveSixthsPi;
        }
        d = std::fabs(dy);
    }
    // Each inner point lies 30 to 100 percent of the longer extent away: 150 to 500 for an extent
    // of 500.
    const double d1 = (CrtFraction() * 0.7 + 0.3) * d;
    const double d2 = (CrtFraction() * 0.7 + 0.3) * d;
    // The sine is subtracted because canvas y grows downwards while the angles run
    // counter-clockwise.
    Begin(x0, y0, {float(x0 + std::cos(a1) * d1), float(y0 - std::sin(a1) * d1)},
          {float(x1 + std::cos(a2) * d2), float(y1 - std::sin(a2) * d2)}, x1, y1);
    speed = Rand(50, 80);
    acceleration = Rand(600, 800);
}

void CSplinePathMover::StartQuadrantArc(double x0, double y0, double x1, double y1) {
    const double a1 = Rand(0, kPi);
    double a2;
    // The second inner point is placed on the side of the end point that faces the split point:
    // for an end in the upper left, a2 of -90 to 0 degrees puts it to the right and below.
    if (x1 < kQuadrantSplitX && y1 < kQuadrantSplitY)
        a2 = -Rand(0, kHalfPi);
    else if (x1 < kQuadrantSplitX)
        a2 = Rand(0, kHalfPi);
    else if (y1 < kQuadrantSplitY)
        a2 = Rand(0, kHalfPi) + kPi;
    else
        a2 = kPi - Rand(0, kHalfPi);
    const double d = (std::fabs(y1 - y0) + std::fabs(x1 - x0)) / 5;
    Begin(x0, y0, {float(x0 + std::cos(a1) * d), float(y0 - std::sin(a1) * d)},
          {float(x1 + std::cos(a2) * d), float(y1 - std::sin(a2) * d)}, x1, y1);
    speed = Rand(60, 80);
    acceleration = Rand(500, 700);
}

void CSplinePathMover::Finish() {
    const vector2f p = spline.GetPointAtLength(float(distance));
    x = p.x;
    y = p.y;
    // The laws cap distance at length, so the last step lands on the end point of the table.
    finished = distance >= length;
}

void CSplinePathMover::UpdateAccelFirstHalf(double dt) {
    if (finished) return;
    distance = std::min(distance + speed * dt, length);
    if (distance < length / 2) speed += acceleration * dt;
    Finish();
}

void CSplinePathMover::UpdateEaseInOut(double dt) {
    if (finished) return;
    distance = std::min(distance + speed * dt, length);
    if (distance < length / 2)
        speed += acceleration * dt;
    else
        speed = std::max(speed - acceleration * dt, kEaseMinSpeed);
    Finish();
}

void CSplinePathMover::UpdateAccelerating(double dt) {
    if (finished) return;
    distance = std::min(distance + speed * dt, length);
    speed += acceleration * dt;
    Finish();
}

// Speeds up over the first half, then slows down; over the last fifth the time step shrinks as
// well.
void CSplinePathMover::UpdateBraking(double dt) {
    if (finished) return;
    double step = dt;
    // The factor falls from 1 at 80 percent of the path to 0.6 at 90 and 0.2 at the end, so
    // movement never stalls.
    if (length > 0 && distance > kBrakeFrom * length)
        step = std::clamp(1 - (distance / length - kBrakeFrom) * 4, 0.0, 1.0) * dt;
    distance = std::min(distance + speed * step, length);
    if (distance >= length / 2) {
        if (!braking) {
            // Latched once at the halfway mark: the speed held there becomes the loss per second.
            // Taken anew each frame, it would fade along with the speed.
            braking = true;
            acceleration = speed;
        }
        // The lower limit also lifts a mover that arrives here slower than 500.
        speed = std::max(speed - acceleration * step, kBrakeMinSpeed);
    } else {
        speed += acceleration * step;
    }
    Finish();
}

double CSplinePathMover::GetAngle() const {
    vector2f p1, p2;
    // Near the end the probe looks backwards, because lookups past the end return the same point
    // and would give an angle of 0.
    if (distance + kAngleProbe >= length) {
        p1 = spline.GetPointAtLength(float(distance - kAngleProbe));
        p2 = spline.GetPointAtLength(float(distance));
    } else {
        p1 = spline.GetPointAtLength(float(distance));
        p2 = spline.GetPointAtLength(float(distance + kAngleProbe));
    }
    return std::atan2(-(p2.y - p1.y), p2.x - p1.x);
}
