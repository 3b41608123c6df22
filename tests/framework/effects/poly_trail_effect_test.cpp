/*
 * Flies poly trails along their curves without a window and checks the ribbon's points, the quads
 * it draws and the particle system at its head. The fixture loads one head description and gives
 * each trail it makes a system of its own, which has to be in place before Start because Start
 * fires it. Update then moves the trail on and lays points, until the arrival lays the end point
 * and the next update stops the head. Fly runs that loop with checks after every step, and
 * PointsOf copies the point pool for them. The remaining cases cover tuning, random curve,
 * fade-in, speed limit and degenerate input.
 */
#include "framework/effects/poly_trail_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/crt_random.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

class TrailTest : public EffectsTest {
protected:
    // The particles live 0.3 s, so the head empties soon after it is stopped and IsFinished can
    // turn true. The manager hands out headInfo, which the fixture only borrows.
    void SetUp() override {
        Attributes a = PsiAttributes();
        a["nEmission"] = "20";
        a["ParticleLifeMin"] = a["ParticleLifeMax"] = "0.3";
        kiln.AddFile("particles\\head.psi", EffectXml("ps", a));
        headInfo = manager->GetPSParam("particles\\head.psi");
        ASSERT_NE(headInfo, nullptr);
    }
    // A template, so that each variant is built as its own type with its own constructor, while
    // the head is set up the same way for all of them.
    template <typename Trail>
    std::unique_ptr<Trail> Make() {
        auto trail = std::make_unique<Trail>();
        trail->head = std::make_unique<CParticleSystem>();
        trail->head->Init(headInfo);
        return trail;
    }
    // Walks the pool's links from First to End, which gives the points from the tail to the newest
    // one, so back() is the point at the head.
    static std::vector<CTrailPoint> PointsOf(const CPSPolyTrailEffect& t) {
        std::vector<CTrailPoint> out;
        const auto& pool = t.Points();
        for (uint16_t i = pool.First(); i != pool.End(); i = pool.Next(i)) out.push_back(pool[i]);
        return out;
    }
    // Flies the trail to its end, checking the ribbon after every update.
    static int Fly(CPSPolyTrailEffect& t, double dt) {
        int updates = 0;
        // The limit keeps a trail that never arrives from hanging the run; a caller that depends
        // on the arrival has to check arrived itself.
        while (!t.arrived && updates < 10000) {
            t.Update(dt);
            ++updates;
            const auto pts = PointsOf(t);
            const CTrailPoint& newest = pts.back();
            double hx, hy;
            t.CurvePoint(t.fraction, &hx, &hy);
            EXPECT_NEAR(newest.x, hx, 1e-9) << "the newest point is at the head";
            EXPECT_NEAR(newest.y, hy, 1e-9);
            EXPECT_LE(t.speed, 1500);
            // Starts at 1 because each point is compared with its older neighbour; a ribbon of one
            // point passes without a comparison.
            for (size_t k = 1; k < pts.size(); ++k) {
                const double gap = std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
                EXPECT_LE(gap, 10 + 1e-9) << "update " << updates << " point " << k;
                double cx, cy;
                t.CurvePoint(pts[k].t, &cx, &cy);
                EXPECT_NEAR(pts[k].x, cx, 1e-9) << "on the curve";
                // For unit normals the dot product is the cosine of the turn, so 0.5 stands for 60
                // degrees. The pair at the tail and pairs less than 1 unit apart are left out.
                if (k >= 2 && gap >= 1)
                    EXPECT_GE(pts[k].nx * pts[k - 1].nx + pts[k].ny * pts[k - 1].ny, 0.5 - 1e-9)
                        << "turns at most 60 degrees";
            }
        }
        return updates;
    }
    const CParticleSystemInfo* headInfo = nullptr;
};

TEST_F(TrailTest, EachVariantTakesItsTuning) {
    struct Case {
        const char* name;
        std::unique_ptr<CPSPolyTrailEffect> trail;
        double speed, accel, life, halfWidth, widen;
    };
    std::vector<Case> cases;
    cases.push_back({"random", Make<CPSPolyTrailEffect>(), 150, 150, 0.8, 3, 0.3});
    cases.push_back({"from trunk", Make<CPSPolyTrailEffectFromTrunk>(), 150, 150, 1.3, 3, 0.3});
    cases.push_back({"house", Make<CPSPolyTrailEffectHouse>(), 400, 200, 1.3, 5, 3});
    cases.push_back({"U over 300 units", Make<CPSPolyTrailEffectU>(), 300, 300, 1.3, 5, 3});
    for (auto& c : cases) {
        // Start and end lie 300 units apart, the distance in the U row's name; that row expects
        // 300 for both speed and acceleration.
        c.trail->Start(100, 100, 400, 100, 0x123456);
        EXPECT_EQ(c.trail->speed, c.speed) << c.name;
        EXPECT_EQ(c.trail->acceleration, c.accel) << c.name;
        EXPECT_EQ(c.trail->pointLife, c.life) << c.name;
        EXPECT_EQ(c.trail->birthOpacity, 0.85) << c.name;
        EXPECT_EQ(c.trail->halfWidth, c.halfWidth) << c.name;
        EXPECT_EQ(c.trail->widen, c.widen) << c.name;
        EXPECT_EQ(c.trail->Points().Used(), 1u) << c.name;
        EXPECT_EQ(c.trail->head->Age(), kEndlessAge) << c.name << ": the head fires";
    }
    // Deleting a variant through the base pointer runs its whole destructor.
    cases.clear();
}

TEST_F(TrailTest, TheRandomCurveComesFromTheCLibraryGenerator) {
    auto trail = Make<CPSPolyTrailEffect>();
    CrtSrand(1);  // draws 41, 18467, 6334, 26500, 19169
    trail->Start(100, 300, 500, 200, 0xFFFFFF);
    // Each draw is cut to its low ten bits: 18467 gives 35, so a is about 1.083 radians, and 6334
    // gives 190, so b is about -0.853. The float casts repeat single-precision rounding, which a
    // tolerance of 1e-9 would otherwise expose.
    const double a = (18467 & 1023) / 1023.0 * double(3.1415927f) / 3 + double(float(3.1415927f / 3));
    const double b = (6334 & 1023) / 1023.0 * double(3.1415927f) / 3 - double(float(3.1415927f / 3));
    // 26500 leaves 900, so d1 is about 0.916 x 400 = 366. The 400 equals the horizontal distance
    // from 100 to 500; the straight line is about 412 long.
    const double d1 = ((26500 & 1023) / 1023.0 * 0.7 + 0.3) * 400;
    const double d2 = ((19169 & 1023) / 1023.0 * 0.7 + 0.3) * 400;
    EXPECT_NEAR(trail->cx[1], 100 + std::cos(a) * d1, 1e-9) << "41 is odd: flipped";
    EXPECT_NEAR(trail->cy[1], 300 - std::sin(a) * d1, 1e-9);
    EXPECT_NEAR(trail->cx[2], 500 + std::cos(b) * d2, 1e-9);
    EXPECT_NEAR(trail->cy[2], 200 - std::sin(b) * d2, 1e-9);
}

TEST_F(TrailTest, TheRibbonFollowsTheCurveAndTheArrivalLaysTheEndPoint) {
    auto trail = Make<CPSPolyTrailEffectHouse>();
    trail->Start(200, 600, 1000, 300, 0x40C0FF);
    Fly(*trail, 1.0 / 60);
    ASSERT_TRUE(trail->arrived);
    EXPECT_EQ(trail->timeSinceArrival, 0) << "0 in the arrival update";
    const auto pts = PointsOf(*trail);
    // Compared exactly, since the arrival has to put the last point on the target itself and not
    // merely close to it.
    EXPECT_EQ(pts.back().x, 1000);
    EXPECT_EQ(pts.back().y, 300);
    EXPECT_EQ(pts.back().t, 1);
    EXPECT_EQ(trail->head->Age(), kEndlessAge) << "the head still emits in the arrival update";
    trail->Update(1.0 / 60);
    EXPECT_EQ(trail->head->Age(), kStoppedAge) << "stopped in the next";
    EXPECT_NEAR(trail->timeSinceArrival, 1.0 / 60, 1e-12);
    EXPECT_FALSE(trail->IsFinished());

    // The ribbon fades out point by point; one dead point remains at its tail, and the
    // trail is finished once the head's last particle died.
    int updates = 0;
    while (!trail->IsFinished() && updates < 1000) {
        trail->Update(0.05);
        ++updates;
    }
    EXPECT_TRUE(trail->IsFinished());
    // Two more seconds outlast the 1.3 s a point of this variant lives, so whatever is left of the
    // ribbon has fully faded.
    for (int k = 0; k < 40; ++k) trail->Update(0.05);
    const auto dead = PointsOf(*trail);
    ASSERT_GE(dead.size(), 1u);
    EXPECT_LE(dead.size(), 2u);
    for (const auto& p : dead) EXPECT_EQ(p.opacity, 0);
}

TEST_F(TrailTest, TheTrailFadesInOverItsFirstFiftyUnits) {
    auto trail = Make<CPSPolyTrailEffectFromTrunk>();
    trail->Start(100, 100, 700, 100, 0xFF0000);
    trail->Update(0.1);  // 15 units
    trail->Update(0.1);  // about 31.5 units
    ASSERT_LT(trail->distance, 50);
    // Drops quads recorded earlier, so that the loop below sees this one Render alone.
    kiln.quads.clear();
    trail->Render(1);
    // The newest point sits at the head (fraction - t = 0): its side of the last
    // segment is transparent; the older side carries the opacity times the fade-in.
    ASSERT_FALSE(kiln.quads.empty());
    uint32_t strongest = 0;
    for (const auto& q : kiln.quads)
        if (q.tex == 0) {
            EXPECT_EQ(q.blend, 2u);
            EXPECT_EQ(q.v[0].color & 0xFFFFFFu, 0xFF0000u);
            strongest = std::max(strongest, q.v[0].color >> 24);
        }
    const double fade = trail->distance / 50;
    // At about 31.5 units the fade is 0.63, so the limit is 0.85 x 0.63 x 255 = 136.6, which the
    // added 0.5 rounds to 137.
    EXPECT_LE(strongest, uint32_t(0.85 * fade * 255 + 0.5));
    EXPECT_GT(strongest, 0u);
}

TEST_F(TrailTest, TheSpeedNeverExceeds1500) {
    auto trail = Make<CPSPolyTrailEffectU>();
    trail->Start(0, 0, 5000, 0, 0xFFFFFF);
    Fly(*trail, 0.05);
    // Fly has already checked the upper limit; equality shows that 5000 units are enough for the
    // trail to reach it.
    EXPECT_EQ(trail->speed, 1500);
}

TEST_F(TrailTest, WithoutAHeadOrWithNoDistanceNothingBreaks) {
    // Built directly and not through Make, so its head stays null through Start, Update and
    // Render.
    CPSPolyTrailEffectHouse headless;
    headless.Start(0, 0, 100, 100, 0xFFFFFF);
    headless.Update(0.1);
    headless.Render(1);
    EXPECT_TRUE(kiln.quads.empty());
    EXPECT_TRUE(headless.IsFinished()) << "nothing to wait for";
    EXPECT_EQ(headless.Points().Used(), 0u);

    auto still = Make<CPSPolyTrailEffectHouse>();
    still->Start(300, 300, 300, 300, 0xFFFFFF);
    // No time over no distance is the case where a fraction could become 0 / 0, hence the check
    // for NaN before the first real step.
    still->Update(0);
    EXPECT_FALSE(std::isnan(still->fraction));
    still->Update(1.0 / 60);
    EXPECT_TRUE(still->arrived) << "a trail whose start is its end arrives in its first step";
    EXPECT_FALSE(std::isnan(still->fraction));
    still->Render(1);
    for (const auto& q : kiln.quads)
        for (const auto& v : q.v) EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
}

}  // namespace
