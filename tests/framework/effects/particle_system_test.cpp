/*
 * Drives particle systems against a test engine and checks what they emit, how particles move,
 * fade and die, and which quads they draw. A test starts from a base set of attributes, changes a
 * few, has the manager parse them as a description file, then calls Init, FireAt and repeated
 * Updates with chosen time steps. Init alone does not start emission, and a newborn neither ages
 * nor moves in the update that creates it, so the expected numbers count from the second update.
 * Random values come from the engine's seeded generator, which makes exact comparison possible.
 * The last tests cover loading: defaults, refused files, message boxes and the reuse of loaded
 * descriptions.
 */
#include "framework/effects/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

// Adds description loading and a snapshot of the live particles to the shared effects fixture,
// whose engine and manager the tests use directly.
class ParticleTest : public EffectsTest {
protected:
    // Registers the attributes as a file and has the manager parse it. The manager loads a name
    // once and then returns the same description, whatever the letter case, so a different
    // description needs a different name.
    const CParticleSystemInfo* Load(const Attributes& attrs, const char* name = "particles\\test.psi") {
        kiln.AddFile(name, EffectXml("ps", attrs));
        return manager->GetPSParam(name);
    }
    // Copies the particles in index order, which is their order of birth. As copies they keep
    // their values through later updates, so a test can compare one frame with the next.
    static std::vector<CParticle> Live(const CParticleSystem& ps) {
        std::vector<CParticle> out;
        for (int k = 0; k < ps.LiveCount(); ++k) out.push_back(ps.Particle(k));
        return out;
    }
};

TEST_F(ParticleTest, EmissionCarriesItsRemainderAndFollowsTheEmitterLife) {
    struct Case {
        const char* what;
        const char* lifetime;
        const char* divider;
        float dt;
        // At 10 per second, 0.25 s is worth 2.5 births: 2 are born and 0.5 is carried, the next
        // update makes 3, and so the count runs 2, 5, 7, 10.
        std::vector<int> counts;  // live count after each update
        // An endless emitter stays at -1 and a finished one reads -2. With one second of life the
        // fourth update reaches the end, yet still brings the count from 7 to 10.
        std::vector<float> ages;  // emitter age after each update
    } cases[] = {
        {"endless, 10 per second at 0.25 s", "-1", "1", 0.25f, {2, 5, 7, 10}, {-1, -1, -1, -1}},
        {"a divider of 2 halves the time", "-1", "2", 0.5f, {2, 5, 7, 10}, {-1, -1, -1, -1}},
        {"a divider of 0 is taken as 1", "-1", "0", 0.25f, {2, 5, 7, 10}, {-1, -1, -1, -1}},
        {"one second of life, then stopped", "1", "1", 0.25f, {2, 5, 7, 10, 10}, {0.25f, 0.5f, 0.75f, -2, -2}},
        {"no life: nothing, stopped at once", "0", "1", 0.25f, {0, 0}, {-2, -2}},
    };
    for (const auto& c : cases) {
        Attributes a = PsiAttributes();
        a["Lifetime"] = c.lifetime;
        a["dtDivider"] = c.divider;
        // The case's text goes into the file name so that each case loads its own description.
        const CParticleSystemInfo* info = Load(a, (std::string("particles\\") + c.what + ".psi").c_str());
        ASSERT_NE(info, nullptr) << c.what;
        CParticleSystem ps;
        ps.Init(info);
        EXPECT_EQ(ps.Age(), kStoppedAge) << c.what << ": Init does not start emission";
        ps.FireAt(100, 100);
        for (size_t k = 0; k < c.counts.size(); ++k) {
            ps.Update(c.dt);
            EXPECT_EQ(ps.LiveCount(), c.counts[k]) << c.what << ", update " << k;
            EXPECT_FLOAT_EQ(ps.Age(), c.ages[k]) << c.what << ", update " << k;
        }
    }
}

TEST_F(ParticleTest, NoMoreThan1500LiveParticlesAndTheSurplusIsDropped) {
    Attributes a = PsiAttributes();
    // For 0.1 s this asks for 10000 births, far more than the limit allows.
    a["nEmission"] = "100000";
    a["ParticleLifeMin"] = a["ParticleLifeMax"] = "0.15";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(0, 0);
    ps.Update(0.1f);
    EXPECT_EQ(ps.LiveCount(), kMaxParticles);
    ps.Update(0.1f);  // the first 1500 die, 1500 new ones: nothing was carried over
    EXPECT_EQ(ps.LiveCount(), kMaxParticles);
    // Stop(true) removes the particles at once, so the system counts as stopped without another
    // update.
    ps.Stop(true);
    EXPECT_EQ(ps.LiveCount(), 0);
    EXPECT_TRUE(ps.IsStopped());
}

// Particles of random lives die anywhere among the others, which keep their order (the
// order they were born and are drawn in), through many births and deaths and a store
// that grows, until the last has gone.
TEST_F(ParticleTest, TheLivingKeepTheirOrderWhereverOthersDie) {
    struct Case {
        const char* name;
        const char *lifeMin, *lifeMax;
        size_t most;  // at least so many live at once
    } cases[] = {
        {"lives of 0.02 to 1.5 s: they die here and there", "0.02", "1.5", 150},
        {"one life for all: the oldest die first", "0.3", "0.3", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes a = PsiAttributes();
        a["Lifetime"] = "2";
        a["ParticleLifeMin"] = c.lifeMin;
        a["ParticleLifeMax"] = c.lifeMax;
        a["nEmission"] = "300";
        // The lives are random, so the seed makes every run of the test see the same births and
        // deaths.
        kiln.Random_Seed(99);
        CParticleSystem ps;
        ps.Init(Load(a));
        ps.FireAt(0, 0);
        std::vector<CParticle> before;
        size_t most = 0;
        // Emission lasts 2 s and a life at most 1.5 s, while 400 frames cover about 8.6 s, so the
        // limit is only reached if the system never stops. The first frame runs whatever IsStopped
        // says.
        for (int frame = 0; frame < 400 && !(frame > 0 && ps.IsStopped()); ++frame) {
            // Every seventh step is longer, which varies how many particles are born and die in
            // one update.
            const float dt = frame % 7 == 0 ? 0.05f : 1.0f / 60;
            ps.Update(dt);
            const std::vector<CParticle> now = Live(ps);
            ASSERT_EQ(now.size(), size_t(ps.LiveCount()));
            // Those of before whose life this update did not end, in their order, then
            // the newborn.
            size_t k = 0;
            for (const CParticle& p : before) {
                // A particle dies in the update that brings its age to its life or beyond. The
                // survivors are predicted from the previous frame's copies alone.
                if (p.age + dt >= p.life) continue;
                ASSERT_LT(k, now.size()) << "frame " << frame;
                // Life does not change after birth, so random lives identify a particle and show
                // when two have changed places.
                ASSERT_EQ(now[k].life, p.life) << "frame " << frame << ", particle " << k;
                ASSERT_EQ(now[k].age, p.age + dt) << "frame " << frame << ", particle " << k;
                // The comparison is exact, so the update must do the same float operations:
                // gravity goes into the velocity first, and the new velocity moves the particle.
                ASSERT_EQ(now[k].y, p.y + (p.vy + p.gravity * dt) * dt) << "frame " << frame << ", particle " << k;
                ++k;
            }
            for (; k < now.size(); ++k) ASSERT_EQ(now[k].age, 0) << "frame " << frame << ": only the newborn come after";
            most = std::max(most, now.size());
            before = now;
        }
        // Makes sure the run was crowded enough to mean something. At 300 births per second, lives
        // averaging 0.76 s settle at about 228 particles.
        EXPECT_GT(most, c.most);
        EXPECT_TRUE(ps.IsStopped());
    }
}

TEST_F(ParticleTest, ParticlesMoveUnderTheirVelocityAndGravityAfterTheirBirthFrame) {
    Attributes a = PsiAttributes();
    a["nEmission"] = "10";
    a["GravityMin"] = a["GravityMax"] = "100";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(200, 300);
    ps.Update(0.1f);  // one particle, born on the emitter, going right at 100 per second
    ASSERT_EQ(ps.LiveCount(), 1);
    EXPECT_FLOAT_EQ(ps.Particle(0).x, 200);
    EXPECT_FLOAT_EQ(ps.Particle(0).y, 300);
    // This update also gives birth to a second particle, but it is added at the end, so index 0 is
    // still the first one.
    ps.Update(0.1f);
    EXPECT_NEAR(ps.Particle(0).x, 210, 1e-3);
    EXPECT_NEAR(ps.Particle(0).vy, 10, 1e-4) << "gravity 100 for 0.1 s";
    // 10 per second for 0.1 s is 1 pixel; moving with the old velocity would leave y at 300.
    EXPECT_NEAR(ps.Particle(0).y, 301, 1e-3) << "moved with the new velocity";
}

TEST_F(ParticleTest, RadialAccelerationPushesAlongTheLineFromTheEmitterAndTangentialAcrossIt) {
    struct Case {
        const char* what;
        const char* speed;
        const char* radial;
        const char* tangential;
        // The unit vector away from the emitter is (0.707, 0.707), so an acceleration of 100 for
        // 0.1 s adds 7.07 per axis: radial gives 70.71 + 7.07 = 77.78 on both. Tangential acts
        // along (-0.707, 0.707) and gives 63.64 and 77.78.
        float vx, vy;  // after the third update
    } cases[] = {
        // Born going down-right at 45 degrees, 7.07 pixels along each axis from the
        // emitter by the third update.
        {"none", "100", "0", "0", 70.71f, 70.71f},
        {"radial", "100", "100", "0", 77.78f, 77.78f},
        {"radial inwards", "100", "-100", "0", 63.64f, 63.64f},
        {"tangential", "100", "0", "100", 63.64f, 77.78f},
        {"both", "100", "100", "100", 70.71f, 84.85f},
        {"at rest without acceleration", "0", "0", "0", 0.0f, 0.0f},
    };
    // In the last case the particle never leaves the emitter, so the line to it has no length. The
    // expected zeros fail if that length is divided by, since NaN is near nothing.
    for (const Case& c : cases) {
        Attributes a = PsiAttributes();
        a["Direction"] = "2.3561945";  // a quarter turn past the right, then 45 degrees
        a["SpeedMin"] = a["SpeedMax"] = c.speed;
        a["RadialAccelMin"] = a["RadialAccelMax"] = c.radial;
        a["TangentialAccelMin"] = a["TangentialAccelMax"] = c.tangential;
        CParticleSystem ps;
        ps.Init(Load(a, (std::string("particles\\accel ") + c.what + ".psi").c_str()));
        ps.FireAt(200, 300);
        ps.Update(0.1f);  // born on the emitter
        ASSERT_EQ(ps.LiveCount(), 1) << c.what;
        ps.Update(0.1f);  // moves off the emitter, where no acceleration has a direction
        ps.Update(0.1f);
        const CParticle p = ps.Particle(0);
        EXPECT_NEAR(p.vx, c.vx, 0.05f) << c.what;
        EXPECT_NEAR(p.vy, c.vy, 0.05f) << c.what;
        // Two moves add up: the first at the birth velocity, 7.07 pixels per axis, the second at
        // the accelerated one. The comparison with '0' drops the first move for the case without
        // speed.
        EXPECT_NEAR(p.x, 200 + 0.1f * 70.71f * (c.speed[0] != '0') + 0.1f * c.vx, 0.01f) << c.what;
        EXPECT_NEAR(p.y, 300 + 0.1f * 70.71f * (c.speed[0] != '0') + 0.1f * c.vy, 0.01f) << c.what;
    }
}

TEST_F(ParticleTest, ASeedGivesTheSameParticlesAndTheDrawsComeInTheirOrder) {
    Attributes a = PsiAttributes();
    a["ParticleLifeMin"] = "1";
    a["ParticleLifeMax"] = "2";
    a["OriginXAmplitude"] = "3";
    a["OriginYAmplitude"] = "4";
    a["SpeedMin"] = "10";
    a["SpeedMax"] = "20";
    a["Spread"] = "1";
    const CParticleSystemInfo* info = Load(a);
    auto run = [&](std::vector<CParticle>* out) {
        // Seeding comes right before the run, so both runs start from the same place in the random
        // sequence.
        kiln.Random_Seed(77);
        CParticleSystem ps;
        ps.Init(info);
        ps.FireAt(50, 60);
        for (int k = 0; k < 3; ++k) ps.Update(0.25f);
        for (const CParticle& p : Live(ps)) out->push_back(p);
    };
    std::vector<CParticle> first, second;
    run(&first);
    run(&second);
    // Three updates of 2.5 births each make 7, and with lives of at least 1 s none has died by
    // then.
    ASSERT_EQ(first.size(), 7u);
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(first[k].x, second[k].x) << k;
        EXPECT_EQ(first[k].y, second[k].y) << k;
        EXPECT_EQ(first[k].vx, second[k].vx) << k;
    }

    // The oldest particle's draws, replayed from the seed: life, t, x and y jitter,
    // angle, distance, speed (then eight more that are fixed here).
    kiln.Random_Seed(77);
    const float life = kiln.Random_Float(1, 2);
    // The result is dropped because the emitter stands still, but the draw must be made to keep
    // the later ones in step.
    kiln.Random_Float(0, 1);
    // The two declarations are evaluated from left to right, so x is drawn before y as in the
    // system. As arguments of one function call the draws would have no fixed order.
    const float jx = kiln.Random_Float(-3, 3), jy = kiln.Random_Float(-4, 4);
    // The angle is a draw over the spread, plus the direction less a quarter turn, less half the
    // spread. Here the direction cancels out, leaving a range from -0.5 to 0.5 around the right.
    const float angle = kiln.Random_Float(0, 1) + (1.5707964f - 1.5707964f) - 0.5f;
    // The distance range is empty here, but the call keeps its place in the sequence.
    kiln.Random_Float(0, 0);
    const float speed = kiln.Random_Float(10, 20);
    const CParticle& p = first[0];
    EXPECT_FLOAT_EQ(p.life, life);
    EXPECT_FLOAT_EQ(p.vx, std::cos(angle) * speed);
    // Born in the first update, then moved twice by 0.25 s.
    EXPECT_NEAR(p.x, 50 + jx + 2 * 0.25f * std::cos(angle) * speed, 1e-3);
    EXPECT_NEAR(p.y, 60 + jy + 2 * 0.25f * std::sin(angle) * speed, 1e-3);
}

// Seeded runs of varied effects repeat every particle and every drawn vertex bit for
// bit, with the engine's draws in their number: the hash below pins the whole state
// (each field's bits, the pool's order, the next draw) of a run that spawns, moves,
// accelerates, fades and kills particles and reuses their records. A change that
// means to alter what an effect does changes these values; one that only makes the
// step faster must not.
TEST_F(ParticleTest, SeededEffectsRepeatTheirParticlesAndQuadsBitForBit) {
    struct Case {
        const char* what;
        Attributes changes;
        double alphaMultiplier;
        // Expected hash of the whole run. It depends on the seed, the frame loop, and the order
        // and number of values mixed in, so changing any of these in the test means new values for
        // all cases.
        uint64_t hash;
    } cases[] = {
        {"every range random",
         {{"ParticleLifeMin", "0.2"}, {"ParticleLifeMax", "0.6"}, {"nEmission", "60"}, {"Spread", "6.2"},
          {"SpeedMin", "20"}, {"SpeedMax", "90"}, {"GravityMin", "-30"}, {"GravityMax", "50"},
          {"OriginXAmplitude", "5"}, {"OriginYAmplitude", "3"}, {"InitialDistMin", "1"}, {"InitialDistMax", "4"},
          {"SizeStart", "0.5"}, {"SizeEnd", "1.5"}, {"SizeVar", "0.4"}, {"SpinStart", "-1"}, {"SpinEnd", "2"},
          {"SpinVar", "0.7"}, {"bRandomAngle", "1"}, {"ColorVar", "0.3"}, {"AlphaVar", "0.6"},
          {"ColorEndR", "0.2"}, {"ColorEndB", "0.9"}, {"ColorEndA", "0"}},
         1.0, 0xa768e1a771befda0ull},
        {"radial and tangential acceleration",
         {{"ParticleLifeMin", "0.3"}, {"ParticleLifeMax", "0.9"}, {"nEmission", "40"}, {"Spread", "3"},
          {"RadialAccelMin", "-80"}, {"RadialAccelMax", "120"}, {"TangentialAccelMin", "-60"},
          {"TangentialAccelMax", "60"}, {"OriginXAmplitude", "2"}, {"OriginYAmplitude", "2"}},
         1.0, 0x1bab06987e0652d9ull},
        {"fades in and out at half alpha",
         {{"ParticleLifeMin", "0.3"}, {"ParticleLifeMax", "0.8"}, {"nEmission", "30"}, {"FadeIn", "0.1"},
          {"FadeOut", "0.25"}, {"ColorStartA", "0.9"}, {"ColorEndA", "0.4"}, {"AlphaVar", "0.5"}},
         0.5, 0xfb61b54a9ec1d47eull},
        {"relative to a moving emitter",
         {{"ParticleLifeMin", "0.4"}, {"ParticleLifeMax", "0.5"}, {"nEmission", "50"}, {"bRelative", "1"},
          {"Spread", "0.8"}, {"GravityMin", "10"}, {"GravityMax", "10"}},
         1.0, 0xd5ebfd65b0387174ull},
        {"at rest on the emitter",
         {{"ParticleLifeMin", "0.25"}, {"ParticleLifeMax", "0.25"}, {"nEmission", "20"}, {"SpeedMin", "0"},
          {"SpeedMax", "0"}},
         1.0, 0xc8663f2e12d2d8d9ull},
        {"a divider and a short life",
         {{"Lifetime", "0.6"}, {"dtDivider", "2"}, {"ParticleLifeMin", "0.1"}, {"ParticleLifeMax", "0.3"},
          {"nEmission", "70"}, {"SpeedMin", "5"}, {"SpeedMax", "50"}, {"Spread", "2"}},
         1.0, 0x67b68e734cfb9587ull},
    };
    int n = 0;
    for (const Case& c : cases) {
        Attributes a = PsiAttributes();
        // Only the listed attributes differ from the base set; the rest stay as PsiAttributes
        // gives them.
        for (const auto& [name, value] : c.changes) a[name] = value;
        const CParticleSystemInfo* info = Load(a, ("particles\\seeded" + std::to_string(n++) + ".psi").c_str());
        ASSERT_NE(info, nullptr) << c.what;
        kiln.Random_Seed(4321);
        // The engine is shared by all cases and keeps collecting quads, so the previous case's
        // must go before this one is hashed.
        kiln.quads.clear();
        CParticleSystem ps;
        ps.Init(info);
        ps.SetAlphaMultiplier(c.alphaMultiplier);
        ps.FireAt(100, 200);
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint32_t bits) {
            // Takes the four bytes lowest first, each xored in and then multiplied with 64-bit
            // wraparound, so the result depends on the order of the values as well as on the
            // values.
            for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xFF)) * 1099511628211ull;
        };
        // Hashes the bit pattern rather than the value, so a difference in the last bit, or 0
        // against -0, changes the result.
        auto mixFloat = [&mix](float f) { mix(std::bit_cast<uint32_t>(f)); };
        for (int frame = 0; frame < 40; ++frame) {
            // The emitter moves on every third frame. On every ninth the live particles are
            // carried along, on the others they stay behind, so both kinds of move enter the hash.
            if (frame % 3 == 0) ps.MoveTo(100 + 7.5f * float(frame), 200 - 3.25f * float(frame), frame % 9 == 0);
            ps.Update(frame % 4 == 0 ? 0.033f : 1.0f / 60);
            for (int k = 0; k < ps.LiveCount(); ++k) {
                const CParticle p = ps.Particle(k);
                for (float f : {p.x, p.y, p.vx, p.vy, p.gravity, p.radialAccel, p.tangentialAccel, p.spin, p.spinDelta,
                                p.size, p.sizeDelta, p.r, p.g, p.b, p.a, p.dr, p.dg, p.db, p.da, p.age, p.life,
                                p.baseAngle})
                    mixFloat(f);
            }
            mix(uint32_t(ps.LiveCount()));
            // Draws on frames 4, 9 and so on up to 39, eight times in all; the quads pile up and
            // are hashed after the loop.
            if (frame % 5 == 4) ps.Render(0.75);
        }
        for (const GfxQuad& q : kiln.quads)
            for (const GfxVertex& v : q.v) {
                mixFloat(v.x);
                mixFloat(v.y);
                mix(v.color);
                mixFloat(v.tx);
                mixFloat(v.ty);
            }
        mix(uint32_t(kiln.Random_Int(0, 1 << 30)));  // the draws made, by the next one
        // Guards against pinning the hash of a run that drew next to nothing.
        EXPECT_GT(kiln.quads.size(), 20u) << c.what;
        EXPECT_EQ(h, c.hash) << c.what << std::hex << ": 0x" << h;
    }
}

TEST_F(ParticleTest, AMovingEmitterFillsItsPathAndAStoppedOneJumps) {
    Attributes a = PsiAttributes();
    a["nEmission"] = "40";
    // Without speed the particles stay where they were born, so their x shows where on the path
    // each one started.
    a["SpeedMin"] = a["SpeedMax"] = "0";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(0, 0);
    // The move comes before the update, so the births of that update have the whole segment from 0
    // to 100 to spread over.
    ps.MoveTo(100, 0, false);
    ps.Update(0.25f);
    ASSERT_EQ(ps.LiveCount(), 10);
    float lo = 1e9f, hi = -1e9f;
    for (const CParticle& p : Live(ps)) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 100);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_GT(hi - lo, 50) << "spread along the segment, not bunched at one end";

    // With true the live particles shift by the emitter's own step, here 50 to the right and 20
    // down, so all of them go from y 0 to y 20.
    ps.MoveTo(150, 20, true);
    for (const CParticle& p : Live(ps)) EXPECT_FLOAT_EQ(p.y, 20) << "moved rigidly";

    ps.Stop(false);
    ps.MoveTo(500, 500, false);
    EXPECT_EQ(ps.LiveCount(), 10) << "Stop without kill keeps the particles";
    // IsStopped waits for the particles too, not just for the end of emission.
    EXPECT_FALSE(ps.IsStopped());
    // Fire takes no position, so emission resumes where the emitter was last moved, at 500.
    ps.Fire();
    ps.Update(0.25f);
    // Age 0 picks out the newborn; the older particles are still where the earlier moves left
    // them.
    for (const CParticle& p : Live(ps))
        if (p.age == 0) EXPECT_FLOAT_EQ(p.x, 500) << "after a stop the emitter jumps, no trail";
}

TEST_F(ParticleTest, StopWithoutKillWaitsForTheLastParticle) {
    Attributes a = PsiAttributes();
    a["ParticleLifeMin"] = a["ParticleLifeMax"] = "0.5";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(0, 0);
    ps.Update(0.25f);
    ps.Stop(false);
    EXPECT_FALSE(ps.IsStopped());
    // The two particles reach age 0.25 here and 0.5, their whole life, in the next update.
    ps.Update(0.25f);
    EXPECT_EQ(ps.LiveCount(), 2) << "no new births once stopped";
    ps.Update(0.25f);
    EXPECT_TRUE(ps.IsStopped());
}

TEST_F(ParticleTest, FadeInHoldsFadeOut) {
    Attributes a = PsiAttributes();
    a["ParticleLifeMin"] = a["ParticleLifeMax"] = "1";
    a["FadeIn"] = "0.2";
    a["FadeOut"] = "0.3";
    a["ColorStartA"] = "1";
    a["ColorEndA"] = "0.5";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(0, 0);
    ps.Update(0.1f);
    // Emission ends after one birth, so index 0 stays the particle under test and no other is
    // born.
    ps.Stop(false);
    ASSERT_EQ(ps.LiveCount(), 1);
    EXPECT_EQ(ps.Particle(0).a, 0) << "born invisible";
    struct Step {
        float dt, alpha;
    } steps[] = {{0.1f, 0.5f}, {0.1f, 1.0f}, {0.3f, 0.7f}, {0.3f, 0.5f * 0.2f / 0.3f}};
    float age = 0;
    for (const auto& s : steps) {
        ps.Update(s.dt);
        age += s.dt;
        EXPECT_NEAR(ps.Particle(0).a, s.alpha, 1e-4) << "at age " << age;
    }
}

TEST_F(ParticleTest, DrawsOneQuadPerParticleAtItsHotSpotWithClampedColours) {
    Attributes a = PsiAttributes();
    a["ColorStartR"] = a["ColorEndR"] = "2";  // out of range: must not bleed into alpha
    a["ColorStartG"] = a["ColorEndG"] = "0.5";
    a["ColorStartB"] = a["ColorEndB"] = "-1";
    a["ParticleHotX"] = "4";
    a["ParticleHotY"] = "8";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(100, 50);
    ps.Update(0.1f);
    // Drawing with alpha 0 has to come first, while the quad list is still empty.
    ps.Render(0);
    EXPECT_TRUE(kiln.quads.empty()) << "alpha 0 draws nothing";
    ps.Render(0.5);
    ASSERT_EQ(kiln.quads.size(), 1u);
    const GfxQuad& q = kiln.quads[0];
    // The channels run alpha, red, green, blue: half alpha truncates to 7F, red 2 is held at FF,
    // green 0.5 gives 7F and blue -1 is held at 00.
    EXPECT_EQ(q.v[0].color, 0x7FFF7F00u);
    EXPECT_EQ(q.blend, 2u);
    // The hot spot (4, 8) lands on the emitter at (100, 50), so the 16 by 16 quad starts at (96,
    // 42). Corners go clockwise from the top left.
    const float xs[4] = {96, 112, 112, 96}, ys[4] = {42, 42, 58, 58};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q.v[k].x, xs[k]) << k;
        EXPECT_FLOAT_EQ(q.v[k].y, ys[k]) << k;
    }
    EXPECT_EQ(q.v[0].tx, 0);
    EXPECT_EQ(q.v[2].tx, 1);
}

TEST_F(ParticleTest, AFrameAndHotSpotBeyondAnyTextureAreHeldAndStillDraw) {
    struct Case {
        const char* hot;
        const char* width;
        // Values are held to the range from -65536 to 65536 and keep their sign; a value inside
        // it, such as 64, passes unchanged.
        int heldHot, heldWidth;
    } cases[] = {
        {"-2147483648", "64", -65536, 64},
        {"2147483647", "-2147483648", 65536, -65536},
        {"4", "99999999", 4, 65536},
    };
    int n = 0;
    for (const Case& c : cases) {
        Attributes a = PsiAttributes();
        a["ParticleHotX"] = a["ParticleHotY"] = c.hot;
        a["ParticleWidth"] = a["ParticleHeight"] = c.width;
        const std::string name = "particles\\extent" + std::to_string(n++) + ".psi";
        const CParticleSystemInfo* info = Load(a, name.c_str());
        ASSERT_NE(info, nullptr) << c.hot;
        EXPECT_EQ(info->ParticleHotX, c.heldHot) << c.hot;
        EXPECT_EQ(info->ParticleWidth, c.heldWidth) << c.width;
        CParticleSystem ps;
        ps.Init(info);
        ps.FireAt(100, 50);
        ps.Update(0.1f);
        // Removes the previous case's quads, so that quads[0] belongs to this one.
        kiln.quads.clear();
        ps.Render(1);
        ASSERT_FALSE(kiln.quads.empty());
        for (const auto& v : kiln.quads[0].v) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.hot;
    }
}

TEST_F(ParticleTest, ANegativeStartRedDrawsWhiteAndASpunParticleIsRotated) {
    Attributes a = PsiAttributes();
    // A start red of -1 makes the whole quad white. This is peculiar to red: a blue of -1 is
    // merely clamped to 0.
    a["ColorStartR"] = "-1";
    // The particle is drawn at age 0, so the quarter turn it shows is the starting spin itself and
    // not a rate multiplied by its age.
    a["SpinStart"] = a["SpinEnd"] = "1.5707964";
    CParticleSystem ps;
    ps.Init(Load(a));
    ps.FireAt(100, 100);
    ps.Update(0.1f);
    ps.Render(1);
    ASSERT_EQ(kiln.quads.size(), 1u);
    const GfxQuad& q = kiln.quads[0];
    EXPECT_EQ(q.v[0].color, 0xFFFFFFFFu);
    // A quarter turn takes the top-left corner (-8, -8) to (8, -8).
    EXPECT_NEAR(q.v[0].x, 108, 1e-3);
    EXPECT_NEAR(q.v[0].y, 92, 1e-3);
}

TEST_F(ParticleTest, DescriptionFilesWithMissingAndMalformedValues) {
    struct Case {
        const char* what;
        const char* drop;      // attribute removed, or null
        const char* set;       // attribute replaced, or null
        const char* value;
        bool loads;
        const char* box;       // caption of the box shown, or null
    } cases[] = {
        {"complete", nullptr, nullptr, nullptr, true, nullptr},
        {"no FadeIn", "FadeIn", nullptr, nullptr, true, nullptr},
        {"no SpeedMax", "SpeedMax", nullptr, nullptr, false, nullptr},
        {"SpeedMax not a number", nullptr, "SpeedMax", "fast", false, nullptr},
        {"FadeOut not a number", nullptr, "FadeOut", "slow", true, nullptr},
        {"no nEmission", "nEmission", nullptr, nullptr, true, nullptr},
        {"no Tex", "Tex", nullptr, nullptr, false, nullptr},
        {"missing texture", nullptr, "Tex", "particles\\none.png", false, "Cannot find texture for particle"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The list of boxes outlives a case, so it is emptied before each one.
        platform::testing::MessageBoxes().clear();
        Attributes a = PsiAttributes();
        // These go before the case's own change, so every case that loads also checks their
        // defaults, and "FadeOut not a number" can still put its bad value in.
        a.erase("FadeOut");
        a.erase("dtDivider");
        a.erase("PositionX");
        if (c.drop) a.erase(c.drop);
        if (c.set) a[c.set] = c.value;
        const std::string name = "particles\\case" + std::to_string(n++) + ".psi";
        kiln.AddFile(name, EffectXml("ps", a));
        CParticleSystemInfo* info = manager->GetPSParam(name.c_str());
        EXPECT_EQ(info != nullptr, c.loads) << c.what;
        auto& boxes = platform::testing::MessageBoxes();
        if (c.box) {
            // Stops the test if there is no box, since the lines below index the first one.
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].caption, c.box);
            EXPECT_EQ(boxes[0].text, c.value);
            EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
        } else {
            EXPECT_TRUE(boxes.empty()) << c.what;
        }
        if (!info) continue;
        EXPECT_EQ(info->FadeIn, 0.0f) << c.what;
        EXPECT_EQ(info->FadeOut, 0.0f) << c.what;
        EXPECT_EQ(info->dtDivider, 1.0f) << c.what;
        // A missing nEmission loads as 0 and does not refuse the file.
        EXPECT_EQ(info->nEmission, c.drop && std::string(c.drop) == "nEmission" ? 0 : 10) << c.what;
        CParticleSystem ps;
        ps.Init(info);
        float x = 0, y = 0;
        EXPECT_FALSE(ps.GetPresetPosition(x, y)) << c.what << ": no PositionX";
    }
}

TEST_F(ParticleTest, UnreadableFilesFailAndOnlyAMissingFileShowsABox) {
    // The tag is never closed, so this is not well-formed XML; the next file is well-formed but
    // has beam as its root instead of ps.
    kiln.AddFile("particles\\broken.psi", "<ps Lifetime=\"1\"");
    kiln.AddFile("particles\\other.psi", EffectXml("beam", PsiAttributes()));
    EXPECT_EQ(manager->GetPSParam("particles\\broken.psi"), nullptr);
    EXPECT_EQ(manager->GetPSParam("particles\\other.psi"), nullptr);
    // Checked before the missing file is asked for, as that call adds a box of its own.
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());
    EXPECT_EQ(manager->GetPSParam("particles\\gone.psi"), nullptr);
    auto& boxes = platform::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Cannot find particle");
    EXPECT_EQ(boxes[0].text, "particles\\gone.psi");
}

TEST_F(ParticleTest, DescriptionsAreLoadedOnceAndFoundWhateverTheCase) {
    Attributes a = PsiAttributes();
    a["PositionX"] = "300";
    a["PositionY"] = "-20";
    kiln.AddFile("particles\\Star.psi", EffectXml("ps", a));
    CParticleSystemInfo* info = manager->GetPSParam("particles\\Star.psi");
    ASSERT_NE(info, nullptr);
    // The counter is read after the first load, so any further access to the file by the second
    // lookup would raise it.
    const int loads = kiln.resourceLoads;
    EXPECT_EQ(manager->GetPSParam("PARTICLES\\star.PSI"), info);
    EXPECT_EQ(kiln.resourceLoads, loads);
    CParticleSystem ps;
    ps.Init(info);
    float x = 0, y = 0;
    EXPECT_TRUE(ps.GetPresetPosition(x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, -20);
}

TEST_F(ParticleTest, PlainDescriptionsKeepTheirValuesAndFailSilently) {
    kiln.AddFile("particles\\plain.xml", EffectXml("ps", CpsAttributes()));
    CPlainParticleSystemInfo* plain = manager->GetCPSParam("particles\\plain.xml");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->nEmission, 30);
    EXPECT_EQ(plain->bRelative, 1);
    EXPECT_FLOAT_EQ(plain->ScaleEnd, 0.5f);
    EXPECT_FLOAT_EQ(plain->OriginXAmplitude, 2) << "absent: its default";
    EXPECT_EQ(manager->GetCPSParam("particles\\PLAIN.xml"), plain);
    // Each of these is required in a plain description: removing just one makes the load fail.
    for (const char* drop : {"bAlwaysMoveParticles", "AlphaVar", "Lifetime"}) {
        Attributes a = CpsAttributes();
        a.erase(drop);
        // A name per attribute keeps the lookup from returning a description that is already
        // loaded.
        const std::string name = std::string("particles\\no_") + drop + ".xml";
        kiln.AddFile(name, EffectXml("ps", a));
        EXPECT_EQ(manager->GetCPSParam(name.c_str()), nullptr) << drop;
    }
    // Unlike GetPSParam, this lookup shows no box for a missing file, which the next line
    // confirms.
    EXPECT_EQ(manager->GetCPSParam("particles\\none.xml"), nullptr);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());
}

}  // namespace
