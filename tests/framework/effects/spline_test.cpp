/*
 * Checks a path built from cubic Bezier segments and the movers that travel along it. The curve
 * tests compare the distance table and the lookup by distance with a directly evaluated Bezier,
 * with shapes whose lengths are known, and with too few or very distant points. The mover tests go
 * on from there: a start call lays out four control points and sets the speed and acceleration,
 * then repeated updates advance the distance until the end is reached. After each update the
 * position must be the spline's own point at that distance, which ties the two halves together.
 */
#include "framework/effects/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/crt_random.h"
#include "framework/effects/spline_path_mover.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

// The table is built by Rebuild from the control points, so they have to be in place before the
// call.
Spline2D Curve(std::vector<vector2f> points) {
    Spline2D s;
    s.controlPoints = std::move(points);
    s.Rebuild();
    return s;
}

vector2f Bezier(const std::vector<vector2f>& p, double t) {
    const double u = 1 - t;
    return {float(u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x),
            float(u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y)};
}

TEST(Spline2D, PointsByDistanceMatchAFinelySampledCurve) {
    const std::vector<vector2f> p = {{100, 600}, {200, 100}, {900, 50}, {1200, 500}};
    const Spline2D s = Curve(p);
    // The reference: the curve cut into 200000 chords, walked by length.
    const int kSteps = 200000;
    // len[k] is the length of the chords from the start up to pts[k], so len[0] stays 0 and the
    // last entry is the reference length.
    std::vector<double> len(kSteps + 1, 0);
    std::vector<vector2f> pts(kSteps + 1);
    pts[0] = Bezier(p, 0);
    for (int k = 1; k <= kSteps; ++k) {
        pts[k] = Bezier(p, double(k) / kSteps);
        len[k] = len[k - 1] + std::hypot(double(pts[k].x) - pts[k - 1].x, double(pts[k].y) - pts[k - 1].y);
    }
    EXPECT_NEAR(s.Length(), len[kSteps], 0.1) << "total arc length";
    // k is kept across the distances: d only grows, so the search never has to go back. It stops
    // where d lies between len[k] and len[k + 1].
    size_t k = 0;
    for (double d = 0; d <= len[kSteps]; d += 37.5) {
        while (k < size_t(kSteps) && len[k + 1] < d) ++k;
        const vector2f got = s.GetPointAtLength(float(d));
        // Taking pts[k] without interpolating costs little. A cubic moves at most three times its
        // longest control leg per unit of t, here about 3 * 702 = 2106, so one of the 200000
        // chords is about 0.01 long at most. The rest of the 0.25 is left to the table.
        EXPECT_LT(std::hypot(got.x - pts[k].x, got.y - pts[k].y), 0.25) << "at distance " << d;
    }
    // The increase is strict: two neighbours sharing a distance or a parameter would fail too.
    for (size_t i = 1; i < s.table.size(); ++i) {
        EXPECT_GT(s.table[i].s, s.table[i - 1].s);
        EXPECT_GT(s.table[i].t, s.table[i - 1].t);
    }
    EXPECT_EQ(s.table.back().t, 1.0f);
}

TEST(Spline2D, AStraightPathLiesOnItsSegmentInIntervalsWhoseFirstHalvesAreShort) {
    // Doubling the end points gives x = 300 * (3t² - 2t³), which is slow at both ends. Equal steps
    // of t are therefore unequal steps of distance, although the path is straight.
    const std::vector<vector2f> p = {{0, 0}, {0, 0}, {300, 0}, {300, 0}};
    const Spline2D s = Curve(p);
    EXPECT_NEAR(s.Length(), 300, 1e-3);
    ASSERT_GE(s.table.size(), 4u);
    for (size_t i = 0; i < s.table.size(); ++i) {
        EXPECT_NEAR(s.table[i].y, 0, 1e-4);
        EXPECT_NEAR(s.table[i].x, s.table[i].s, 1e-3) << "distance along a straight line";
        if (!i) continue;
        const vector2f mid = Bezier(p, (s.table[i - 1].t + s.table[i].t) * 0.5);
        // Only the part up to the parameter's middle is bounded. An interval from t = 0 to 0.5
        // would pass, with its middle at x = 46.875, although it is 150 long as a whole.
        EXPECT_LE(mid.x - s.table[i - 1].x, 50 + 1e-3) << "interval " << i;
    }
}

TEST(Spline2D, SegmentCountsClampingAndTooFewPoints) {
    const Spline2D one = Curve({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // Seven points make two segments, as the fourth ends the first and starts the second. The
    // second is the first shape mirrored and moved, so the true length is exactly double and 1.9
    // leaves room for the approximation.
    const Spline2D two = Curve({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {100, -100}, {200, -100}, {200, 0}});
    EXPECT_GT(two.Length(), one.Length() * 1.9);
    // The end of the first segment is at t = 0.5 of the two-segment curve.
    bool found = false;
    // 0.5 has an exact float value, so the comparison with == is sound if the table has an entry
    // right on the joint.
    for (const auto& e : two.table)
        if (e.t == 0.5f) {
            found = true;
            EXPECT_NEAR(e.x, 100, 1e-4);
            EXPECT_NEAR(e.y, 0, 1e-4);
        }
    // Without this check a table that has no entry at the joint would skip both comparisons and
    // pass.
    EXPECT_TRUE(found);

    // Distances outside the curve are clamped: a negative one gives the first point, one past the
    // end the last.
    const vector2f before = one.GetPointAtLength(-5), after = one.GetPointAtLength(1e6f);
    EXPECT_EQ(before.x, 0);
    EXPECT_EQ(before.y, 0);
    EXPECT_EQ(after.x, 100);
    EXPECT_EQ(after.y, 0);

    for (size_t n = 0; n < 4; ++n) {
        std::vector<vector2f> pts(n, vector2f{5, 6});
        const Spline2D s = Curve(pts);
        EXPECT_TRUE(s.table.empty()) << n << " points make no curve";
        EXPECT_EQ(s.Length(), 0) << n;
        // Without a curve the lookup still gives a position, the control points' own if there are
        // some and 0 if there are none. The points are all equal here, so the test does not tell
        // which one is used.
        EXPECT_EQ(s.GetPointAtLength(10).x, n ? 5.0f : 0.0f) << n;
    }
}

TEST(Spline2D, ACurveBillionsOfPixelsLongIsBuiltCoarserInsteadOfForEver) {
    // This curve is about 4e9 long. Cut into pieces of 100 pixels it would need some 40 million
    // entries, so the table size has to be bounded instead.
    const Spline2D far = Curve({{0, 0}, {2e9f, 0}, {2e9f, 2e9f}, {0, 2e9f}});
    EXPECT_LE(far.table.size(), 5000u);
    EXPECT_GT(far.Length(), 2e9f);
    const vector2f end = far.GetPointAtLength(far.Length());
    // Neighbouring floats near 2e9 are 128 apart, so the tolerance of 1e3 is only about eight of
    // them.
    EXPECT_NEAR(end.x, 0, 1e3);
    EXPECT_NEAR(end.y, 2e9, 1e3);
}

class PathMoverTest : public EffectsTest {};

TEST_F(PathMoverTest, ArcsBendAwayFromTheChordByTheirShareOfTheLongerExtent) {
    // In the first case the chord's middle is (300, 110) and the longer extent 400. A quarter of
    // that, 100, moves the control point to y = 210; the same chord walked backwards bends the
    // other way, to 10. A wide arc moves it by half, 200, to 310.
    struct Case {
        bool wide;
        double x0, y0, x1, y1;
        float cx, cy;
    } cases[] = {
        {false, 100, 100, 500, 120, 300, 210},
        {false, 500, 120, 100, 100, 300, 10},
        {false, 100, 100, 120, 500, 210, 300},
        {true, 100, 100, 500, 120, 300, 310},
    };
    for (const auto& c : cases) {
        CSplinePathMover m;
        if (c.wide)
            m.StartWideArc(c.x0, c.y0, c.x1, c.y1);
        else
            m.StartArc(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(m.spline.controlPoints.size(), 4u);
        // Both inner control points share one place, which makes the arc symmetrical.
        for (int k : {1, 2}) {
            EXPECT_FLOAT_EQ(m.spline.controlPoints[k].x, c.cx) << c.x0 << "," << c.y0 << " wide " << c.wide;
            EXPECT_FLOAT_EQ(m.spline.controlPoints[k].y, c.cy) << c.x0 << "," << c.y0 << " wide " << c.wide;
        }
        EXPECT_GE(m.speed, 320);
        EXPECT_LE(m.speed, 350);
        EXPECT_GE(m.acceleration, 400);
        EXPECT_LE(m.acceleration, 500);
        EXPECT_EQ(m.x, c.x0);
        EXPECT_EQ(m.length, m.spline.Length());
    }
}

TEST_F(PathMoverTest, RandomCurvesRepeatForTheSameSeedsAndQuadrantArcsUseTheirRanges) {
    // Both generators are seeded before each curve. If one were left out, any draw from it would
    // continue its sequence and the second curve could differ.
    auto curve = [&] {
        kiln.Random_Seed(9);
        CrtSrand(3);
        CSplinePathMover m;
        m.StartRandomCurve(100, 100, 600, 300);
        return m;
    };
    const CSplinePathMover a = curve(), b = curve();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.spline.controlPoints[k].x, b.spline.controlPoints[k].x);
        EXPECT_EQ(a.spline.controlPoints[k].y, b.spline.controlPoints[k].y);
    }
    EXPECT_GE(a.speed, 50);
    EXPECT_LE(a.speed, 80);
    // The inner points lie within the range the curve allows: 0.3..1 of the extent.
    const double d1 = std::hypot(a.spline.controlPoints[1].x - 100, a.spline.controlPoints[1].y - 100);
    // The extents are 500 and 200 and the longer one counts, so the first inner point is 150 to
    // 500 away from the start.
    EXPECT_GE(d1, 0.3 * 500 - 1e-3);
    EXPECT_LE(d1, 500 + 1e-3);

    CSplinePathMover q;
    q.StartQuadrantArc(100, 100, 1000, 600);
    EXPECT_GE(q.speed, 60);
    EXPECT_LE(q.speed, 80);
    EXPECT_GE(q.acceleration, 500);
    EXPECT_LE(q.acceleration, 700);
    // End point in the lower right quarter: a2 in [pi/2, pi], so P2 lies left of and
    // above (or level with) the end.
    EXPECT_LE(q.spline.controlPoints[2].x, 1000 + 1e-3);
    EXPECT_LE(q.spline.controlPoints[2].y, 600 + 1e-3);
}

TEST_F(PathMoverTest, EachLawAdvancesAlongThePathAndArrives) {
    enum Law { FirstHalf, EaseInOut, Accelerating, Braking };
    const double dt = 1.0 / 60;
    for (Law law : {FirstHalf, EaseInOut, Accelerating, Braking}) {
        CSplinePathMover m;
        m.StartArc(100, 400, 1100, 300);
        // Replaces the values StartArc chose, so that the run can be calculated below.
        m.speed = 100;
        m.acceleration = 300;
        double minSpeed = 1e9, speedAtHalf = -1, maxSpeed = 0;
        int frames = 0;
        // The frame limit ends the loop for a law that never arrives; the assertion after it then
        // reports the failure.
        while (!m.finished && frames < 100000) {
            const double v = m.speed;
            const double before = m.distance;
            switch (law) {
                case FirstHalf: m.UpdateAccelFirstHalf(dt); break;
                case EaseInOut: m.UpdateEaseInOut(dt); break;
                case Accelerating: m.UpdateAccelerating(dt); break;
                case Braking: m.UpdateBraking(dt); break;
            }
            ++frames;
            // A frame moves with the speed it began with and changes the speed for the next one.
            // Accelerating, the first frame covers 100 / 60 = 1.667 and the second 105 / 60 =
            // 1.75. The last step is cut off at the path's length.
            if (law != Braking) EXPECT_NEAR(m.distance, std::min(before + v * dt, m.length), 1e-9);
            if (speedAtHalf < 0 && m.distance >= m.length / 2) speedAtHalf = m.speed;
            // The arriving frame is left out, so the minimum covers the speeds while still under
            // way.
            if (!m.finished) minSpeed = std::min(minSpeed, m.speed);
            maxSpeed = std::max(maxSpeed, m.speed);
            const vector2f p = m.spline.GetPointAtLength(float(m.distance));
            ASSERT_EQ(m.x, p.x) << "law " << law;
            ASSERT_EQ(m.y, p.y) << "law " << law;
        }
        ASSERT_TRUE(m.finished) << "law " << law << " arrives";
        EXPECT_EQ(m.distance, m.length);
        EXPECT_FLOAT_EQ(float(m.x), 1100);
        EXPECT_FLOAT_EQ(float(m.y), 300);
        if (law == Accelerating) {
            // D after n frames = v0·n·dt + a·dt²·n(n-1)/2, until the end is reached.
            const int n = frames - 1;
            const double d = 100 * n * dt + 300 * dt * dt * n * (n - 1) / 2.0;
            EXPECT_LT(d, m.length);
            EXPECT_GE(d + (100 + 300 * n * dt) * dt, m.length);
        }
        // Exact equality holds only if no frame, before or after, was faster than the one that
        // crossed the middle.
        if (law == FirstHalf) EXPECT_EQ(maxSpeed, speedAtHalf) << "no acceleration past half way";
        if (law == EaseInOut) EXPECT_GE(minSpeed, 10);
        if (law == Braking) {
            EXPECT_TRUE(m.braking);
            EXPECT_GE(m.speed, 500) << "braking never goes below 500";
        }
    }
}

TEST_F(PathMoverTest, EaseInOutNeverDropsBelowTenAndTheAngleAtTheEndLooksBack) {
    CSplinePathMover m;
    m.StartArc(1000, 300, 100, 300);  // right to left, bulging up the screen
    m.speed = 10;
    m.acceleration = 5000;
    // Five pixels are left and one second at speed 10 covers ten, so this single update arrives.
    // Slowing by 5000 for that second would give -4990, so the 10 expected below is the lower
    // limit at work.
    m.distance = m.length - 5;
    m.UpdateEaseInOut(1.0);
    EXPECT_EQ(m.speed, 10);
    ASSERT_TRUE(m.finished);
    // The inner control points are at (550, 75), so the curve comes in going 450 left and 225
    // down. With angles counted upwards that is about -2.68.
    const double angle = m.GetAngle();
    // Arriving at the left end on the way down to the chord: pointing left and down
    // the screen (a forward probe past the end would see no motion and give 0).
    EXPECT_GT(angle, -M_PI);
    EXPECT_LT(angle, -M_PI / 2);
}

}  // namespace
