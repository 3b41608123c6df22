/*
 * Tests of the beam emitter against the in-memory engine. A test edits the complete attribute set,
 * loads it through the resource manager, and gives the result to a system with Init, then Fire or
 * FireAt, then Update. Births happen inside Update, so nothing can be inspected or rendered before
 * the first one. Many tests use 4 births a second and a first step of 0.25 s, which yields exactly
 * one beam of age 0 to follow.
 */
#include "framework/effects/beam_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

class BeamTest : public EffectsTest {
protected:
    // Each call writes its description under a new name, beam0, beam1 and so on, so the manager
    // cannot answer with one it loaded earlier. The result is null when the description is
    // rejected.
    const CBeamSystemInfo* Load(const Attributes& attrs) {
        const std::string name = "particles\\beam" + std::to_string(files++) + ".psb";
        kiln.AddFile(name, EffectXml("ps", attrs));
        return manager->GetBPSParam(name.c_str());
    }
    // Needs at least one live beam. The reference is to a slot of the buffer, so a test can hold
    // it across updates while that beam lives.
    static const CBeam& Oldest(const CBeamSystem& bs) { return bs.Beams()[bs.Beams().First()]; }
    int files = 0;
};

TEST_F(BeamTest, BirthsFollowTheEmissionRateAndTheEmitterLife) {
    Attributes a = PsbAttributes();
    a["Lifetime"] = "0.5";
    a["ParticleLifeMin"] = a["ParticleLifeMax"] = "10";
    CBeamSystem bs;
    bs.Init(Load(a));
    bs.Fire();
    // At 10 births a second a step of 0.25 s is worth 2.5 beams: 2 are born and the half is
    // carried, so the second step brings the total to 5. The emitter's 0.5 s are then used up and
    // the third step adds none. Beams live 10 s, so none is lost from the count.
    const int counts[] = {2, 5, 5};
    for (int expected : counts) {
        bs.Update(0.25f);
        EXPECT_EQ(bs.LiveCount(), expected);
    }
    EXPECT_EQ(bs.Age(), kStoppedAge);
    // Five beams are still alive here, and Stop(true) must leave the system stopped without
    // waiting for them to expire.
    bs.Stop(true);
    EXPECT_TRUE(bs.IsStopped());
}

TEST_F(BeamTest, FireStartsAtTheDescriptionCentreAndFireAtWhereItIsTold) {
    CBeamSystem bs;
    bs.Init(Load(PsbAttributes()));
    EXPECT_EQ(bs.x, 50);
    EXPECT_EQ(bs.y, 60);
    bs.x = 7;
    bs.Fire();
    EXPECT_EQ(bs.x, 50) << "Fire places the centre at Tx, Ty";
    bs.FireAt(300, 200);
    EXPECT_EQ(bs.x, 300);
    EXPECT_EQ(bs.y, 200);
    EXPECT_EQ(bs.Age(), kEndlessAge);
}

TEST_F(BeamTest, AlphaFadesInOverTheAppearingIntervalThenMovesToTheEndAlpha) {
    struct Case {
        const char* interval;
        std::vector<float> alphas;  // after updates of 0.25 s from birth
    } cases[] = {
        {"0", {1.0f, 0.75f, 0.5f, 0.25f}},
        {"0.5", {0.0f, 0.5f, 1.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        Attributes a = PsbAttributes();
        a["AppearingInterval"] = c.interval;
        a["nEmission"] = "4";
        CBeamSystem bs;
        bs.Init(Load(a));
        bs.FireAt(0, 0);
        bs.Update(0.25f);  // the first beam is born, at age 0
        // Ends the births but keeps the live beam, so the later steps age this one beam alone.
        bs.Stop(false);
        ASSERT_EQ(bs.LiveCount(), 1);
        const CBeam& b = Oldest(bs);
        EXPECT_EQ(b.a, c.alphas[0]) << "interval " << c.interval << " at birth";
        for (size_t k = 1; k < c.alphas.size(); ++k) {
            bs.Update(0.25f);
            EXPECT_NEAR(b.a, c.alphas[k], 1e-5) << "interval " << c.interval << " step " << k;
            EXPECT_FALSE(std::isnan(b.a));
        }
    }
}

TEST_F(BeamTest, AZeroAppearTimeUpdatedWithNoTimeGivesNoNaN) {
    Attributes a = PsbAttributes();
    a["AppearingInterval"] = "0";
    a["nEmission"] = "4";
    CBeamSystem bs;
    bs.Init(Load(a));
    bs.FireAt(0, 0);
    bs.Update(0.25f);
    // Age and appearing interval are both 0 here, the case in which a plain age / interval would
    // be 0 / 0.
    bs.Update(0);
    ASSERT_EQ(bs.LiveCount(), 1);
    EXPECT_EQ(Oldest(bs).a, 1.0f);
}

TEST_F(BeamTest, TheColourRestartsFromTheDescriptionStartAfterTheBirthFrame) {
    // With ColorVar the birth colour is drawn above ColorStart, but every later
    // frame computes ColorStart + (ColorEnd - drawn)·f.
    Attributes a = PsbAttributes();
    a["ColorStartR"] = "0.2";
    a["ColorEndR"] = "1";
    a["ColorVar"] = "1";
    a["nEmission"] = "4";
    kiln.Random_Seed(5);
    CBeamSystem bs;
    bs.Init(Load(a));
    bs.FireAt(0, 0);
    bs.Update(0.25f);
    bs.Stop(false);
    const CBeam& b = Oldest(bs);
    const float drawn = b.r;
    EXPECT_GT(drawn, 0.2f);
    EXPECT_FLOAT_EQ(b.dr, 1 - drawn);
    // If 0.6 had been drawn, the red after half a life would be 0.2 + 0.4 * 0.5 = 0.4, whereas
    // going on from the drawn colour would give 0.8.
    bs.Update(0.5f);
    EXPECT_NEAR(b.r, 0.2 + (1 - drawn) * 0.5, 1e-6);
}

TEST_F(BeamTest, SizesGrowByTheirScalesAndTheAngleTurnsWithItsAcceleration) {
    Attributes a = PsbAttributes();
    a["BeamLScaleMin"] = a["BeamLScaleMax"] = "2";
    a["BeamWScaleMin"] = a["BeamWScaleMax"] = "0.5";
    a["StartRotVelMin"] = a["StartRotVelMax"] = "1";
    a["RotAccelMin"] = a["RotAccelMax"] = "2";
    a["nEmission"] = "4";
    CBeamSystem bs;
    bs.Init(Load(a));
    bs.FireAt(0, 0);
    bs.Update(0.25f);
    bs.Stop(false);
    const CBeam& b = Oldest(bs);
    bs.Update(0.5f);
    EXPECT_NEAR(b.length, 40 + 40 * 0.5, 1e-4) << "doubles over its life of 1 s";
    EXPECT_NEAR(b.width, 10 - 5 * 0.5, 1e-4);
    EXPECT_NEAR(b.endWidth, 20 - 10 * 0.5, 1e-4);
    EXPECT_NEAR(b.rotSpeed, 2, 1e-5);
    // The speed is raised first, 1 + 2 * 0.5 = 2, and then turns the beam by 2 * 0.5 = 1 radian.
    // Turning with the old speed would give only 0.5.
    EXPECT_NEAR(b.angle, 1.5707964f + 2 * 0.5f, 1e-5) << "turned with the new speed";
}

TEST_F(BeamTest, ABeamPointingUpIsAStripAboveTheCentre) {
    Attributes a = PsbAttributes();
    a["nEmission"] = "4";
    a["ColorEndA"] = "1";
    CBeamSystem bs;
    bs.Init(Load(a));
    bs.FireAt(100, 200);
    bs.Update(0.25f);
    // Full transparency must submit no quad at all, not an invisible one.
    bs.Render(0);
    EXPECT_TRUE(kiln.quads.empty());
    bs.Render(1);
    ASSERT_EQ(kiln.quads.size(), 1u);
    const GfxQuad& q = kiln.quads[0];
    // Inner end 5 above the centre, 10 wide; outer end 45 above, 20 wide.
    const float xs[4] = {95, 90, 110, 105}, ys[4] = {195, 155, 155, 195};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(q.v[k].x, xs[k], 1e-3) << k;
        EXPECT_NEAR(q.v[k].y, ys[k], 1e-3) << k;
    }
    EXPECT_EQ(q.v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(q.blend, 0u);

    bs.x += 10;  // the owner moves the whole fan
    kiln.quads.clear();
    bs.Render(0.5);
    ASSERT_EQ(kiln.quads.size(), 1u);
    // The corner follows from 95 to 105 with no Update in between, so corners are worked out from
    // the centre at render time.
    EXPECT_NEAR(kiln.quads[0].v[0].x, 105, 1e-3);
    // Half of 255 is 127.5, and the fraction is cut off, giving 0x7F.
    EXPECT_EQ(kiln.quads[0].v[0].color >> 24, 0x7Fu);
}

TEST_F(BeamTest, DescriptionFilesWithMissingAndMalformedValues) {
    // A null drop or set leaves that edit out. Each case starts again from the complete set, so it
    // has at most one defect.
    struct Case {
        const char* what;
        const char* drop;
        const char* set;
        const char* value;
        bool loads;
    } cases[] = {
        {"complete", nullptr, nullptr, nullptr, true},
        {"no Tx", "Tx", nullptr, nullptr, true},
        {"no nEmission", "nEmission", nullptr, nullptr, false},
        {"no BlendMode", "BlendMode", nullptr, nullptr, false},
        {"no ColorEndA", "ColorEndA", nullptr, nullptr, false},
        {"width not a number", nullptr, "BeamWidthMin", "wide", false},
        {"no Tex", "Tex", nullptr, nullptr, false},
        {"missing texture", nullptr, "Tex", "particles\\none.png", false},
    };
    for (const auto& c : cases) {
        Attributes a = PsbAttributes();
        if (c.drop) a.erase(c.drop);
        if (c.set) a[c.set] = c.value;
        const CBeamSystemInfo* info = Load(a);
        EXPECT_EQ(info != nullptr, c.loads) << c.what;
        // Tx is the one dropped attribute here that does not fail the load; it reads as 0.
        if (info && c.drop && std::string(c.drop) == "Tx") EXPECT_EQ(info->Tx, 0) << c.what;
    }
    EXPECT_EQ(manager->GetBPSParam("particles\\none.psb"), nullptr);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << "beam files fail without a box";
}

}  // namespace
