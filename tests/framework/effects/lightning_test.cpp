/*
 * Tests of lightning bolts, from reading their description file to the quads they draw. Template
 * loads a valid file and lets a test change the loaded parameters; a bolt takes a copy of them,
 * and SetPoints then builds its main branches. Update drifts the noise and makes, ages and removes
 * child branches, while Render stamps the resulting points. Parameters must be set before
 * SetPoints, because the number of branches and points is fixed there. Tests that compare shapes
 * or follow children seed the generator first, so their draws repeat.
 */
#include "framework/effects/lightning_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

// Every attribute of a bolt file, in the order the reader takes them.
std::vector<std::pair<std::string, std::string>> LfxAttributes() {
    // A vector and not a map, because the missing-attribute test relies on positions: the first 50
    // entries are plain numbers, the next three are the colour channels, and the generation groups
    // and the branch count follow.
    std::vector<std::pair<std::string, std::string>> a = {
        {"brushPointStep", "2"},
        {"childFilterMinLengthChildParentRatio", "0.1"},
        {"childFilterMinLengthChildRootRatio", "0.05"},
        {"childFilterMinLengthAbsoluteValue", "10"},
        {"childFilterMinTipFadeAlpha", "0"},
        {"childFilterMinTipFadeThickness", "0"},
        {"detachedChildFilterMinLengthChildRootRatio", "0.05"},
        {"detachedChildFilterMinLengthAbsoluteValue", "10"},
        {"detachedChildFilterMinTipFadeAlpha", "0"},
        {"detachedChildFilterMinTipFadeThickness", "0"},
        {"childrenMaxGenerations", "2"},
        {"childrenMaxDetachedGenerations", "2"},
        {"childrenProbability", "0.5"},
        {"childrenProbabilityDecay", "0.5"},
        {"childrenDetachedProbability", "0.5"},
        {"childrenDetachedProbabilityDecay", "0.5"},
        {"childrenMaxCount", "3"},
        {"childrenMaxCountDecay", "0.5"},
        {"childrenMaxDetachedCount", "3"},
        {"childrenMaxDetachedCountDecay", "0.5"},
        {"detachedChildrenLengthDecay", "0.7"},
        {"detachedChildrenAngleVariation", "0.25"},
        {"childrenLifeSpanMin", "0.2"},
        {"childrenLifeSpanMax", "0.5"},
        {"detachedChildrenLifeSpanMin", "0.1"},
        {"detachedChildrenLifeSpanMax", "0.3"},
        {"smallHarmonicAmplitudeMultiplier", "0.05"},
        {"bigHarmonicAmplitudeMultiplier", "0.1"},
        {"bigHarmonicWavelengthMultiplier", "1"},
        {"bigHarmonicSpeedMultiplier", "1"},
        {"smallHarmonicSpeedMultiplier", "1"},
        {"baseAlpha", "1"},
        {"baseAlphaDecay", "0.3"},
        {"thickness", "8"},
        {"thicknessDecay", "0.3"},
        {"stepPerLength", "8"},
        {"smoothPoint1", "0.05"},
        {"smoothPoint2", "0.2"},
        {"smoothMaxSmoothing1", "1"},
        {"smoothMaxSmoothing2", "1"},
        {"childSmoothPoint1", "0.05"},
        {"childSmoothPoint2", "0.2"},
        {"childSmoothMaxSmoothing1", "1"},
        {"childSmoothMaxSmoothing2", "1"},
        {"branchAppearTime", "0.1"},
        {"branchDisappearTime", "0.1"},
        {"thicknessFadePoint1", "0.5"},
        {"thicknessFadeMax", "0.3"},
        {"alphaFadePoint1", "0.5"},
        {"alphaFadeMax", "0.2"},
        {"colorR", "255"},
        {"colorG", "64"},
        {"colorB", "32"},
    };
    // Adds 8 * 4 = 32 entries, with indices that start at 1 in the file and at 0 in the loaded
    // arrays.
    for (const char* group : {"childGenThickness", "childGenBaseAlpha", "childGenProbability",
                              "childGenDetachedProbability", "detachedChildGenThickness",
                              "detachedChildGenBaseAlpha", "detachedChildGenProbability",
                              "detachedChildGenDetachedProbability"})
        for (int k = 1; k <= 4; ++k) a.push_back({group + std::to_string(k), "-1"});
    a.push_back({"initialBranchCount", "2"});
    return a;
}

// Tex is not in the ordered list, so a test can leave it out or change the root element without
// touching the other attributes. Going through a map sorts the attributes in the file, so the
// reader's order does not depend on theirs.
std::string LfxFile(const std::vector<std::pair<std::string, std::string>>& attrs, bool tex = true,
                    const char* root = "lightningFX") {
    Attributes map(attrs.begin(), attrs.end());
    if (tex) map["Tex"] = "particles\\dot.png";
    return EffectXml(root, map);
}

class LightningTest : public EffectsTest {
protected:
    // The file is written and loaded anew on each call, so no edit carries over from one bolt to
    // the next. Editing after the load lets a test use values without writing a file for each. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    CLightningFXParams Template(std::function<void(CLightningFXParams&)> edit = nullptr) {
        kiln.AddFile("particles\\bolt.lfx", LfxFile(LfxAttributes()));
        CLightningFXParams p;
        EXPECT_TRUE(p.Load("particles\\bolt.lfx"));
        if (edit) edit(p);
        return p;
    }
    // Counts every branch of a tree.
    static int Count(const CLightningBranch& b) {
        // Starts at 1 for the branch itself, so a branch without children counts as 1, and
        // recurses into both kinds of child.
        int n = 1;
        for (const auto& c : b.attached) n += Count(*c);
        for (const auto& c : b.detached) n += Count(*c);
        return n;
    }
};

TEST_F(LightningTest, AFileLacksNoneOfItsAttributes) {
    const auto all = LfxAttributes();
    // 50 numbers, 3 colour channels, 32 generation values and the branch count. An attribute added
    // to the reader has to be added to the list too, or the complete file no longer loads.
    ASSERT_EQ(all.size(), 86u);
    kiln.AddFile("particles\\full.lfx", LfxFile(all));
    CLightningFXParams full;
    ASSERT_TRUE(full.Load("particles\\full.lfx"));
    // The channels 255, 64 and 32 are packed as red, green and blue with no alpha byte.
    EXPECT_EQ(full.colour, 0xFF4020u);
    EXPECT_EQ(full.initialBranchCount, 2);
    EXPECT_EQ(full.stepPerLength, 8);
    EXPECT_EQ(full.detachedChildGenDetachedProbability[3], -1);
    EXPECT_NE(full.texture, nullptr);

    // Removes one attribute at a time, each in a file of its own, so every one of the 86 is shown
    // to be required.
    for (size_t k = 0; k < all.size(); ++k) {
        auto attrs = all;
        attrs.erase(attrs.begin() + long(k));
        const std::string name = "particles\\no" + std::to_string(k) + ".lfx";
        kiln.AddFile(name, LfxFile(attrs));
        CLightningFXParams p;
        EXPECT_FALSE(p.Load(name.c_str())) << "without " << all[k].first;
        // brushPointStep is read first, so when a later attribute is the missing one it has
        // already been stored. A failed load therefore leaves partly filled parameters behind.
        // With k = 0 it is the missing attribute itself, so there is nothing to compare.
        if (k > 0 && k <= 50) EXPECT_EQ(p.brushPointStep, 2) << "read as far as " << all[k].first;
    }
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"no Tex", LfxFile(all, false)},
        {"another root", LfxFile(all, true, "lightning")},
        {"not XML", "<lightningFX brushPointStep="},
    };
    for (const auto& c : cases) {
        kiln.AddFile("particles\\bad.lfx", c.file);
        CLightningFXParams p;
        EXPECT_FALSE(p.Load("particles\\bad.lfx")) << c.what;
    }
    auto attrs = all;
    attrs[0].second = "wide";
    kiln.AddFile("particles\\nan.lfx", LfxFile(attrs));
    CLightningFXParams p;
    EXPECT_FALSE(p.Load("particles\\nan.lfx")) << "a value that is not a number";
    EXPECT_FALSE(p.Load("particles\\missing.lfx"));
    Attributes map(all.begin(), all.end());
    // The file is complete and well formed; only the picture it names was never added to the
    // engine.
    map["Tex"] = "particles\\none.png";
    kiln.AddFile("particles\\notex.lfx", EffectXml("lightningFX", map));
    EXPECT_FALSE(p.Load("particles\\notex.lfx")) << "a texture that cannot be found";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());
}

TEST_F(LightningTest, ColourChannelsAreHeldTo255AndCopiesShareTheTexture) {
    struct Case {
        const char* r;
        // Too large a value becomes 255, and so does a negative one: -1 gives 0xFF and not 0. A
        // value in range is kept, 64 being 0x40.
        uint32_t colour;
    } cases[] = {{"300", 0xFF4020u}, {"-1", 0xFF4020u}, {"64", 0x404020u}};
    for (const auto& c : cases) {
        auto attrs = LfxAttributes();
        for (auto& [name, value] : attrs)
            if (name == "colorR") value = c.r;
        kiln.AddFile("particles\\c.lfx", LfxFile(attrs));
        CLightningFXParams p;
        ASSERT_TRUE(p.Load("particles\\c.lfx")) << c.r;
        EXPECT_EQ(p.colour, c.colour) << "colorR " << c.r;
        CLightningFXParams copy;
        copy = p;
        // The copy holds the same texture pointer, so the picture is not loaded again for it.
        EXPECT_EQ(copy.texture, p.texture);
        EXPECT_EQ(copy.textureName, p.textureName);
        EXPECT_EQ(copy.colour, p.colour);
    }
}

// A caller may pass on parameters whose load failed without checking. SetPoints then makes no
// branches, and Update and Render have to cope with an empty list.
TEST_F(LightningTest, AFailedTemplateGivesABoltThatDrawsNothing) {
    CLightningFXParams failed;
    EXPECT_FALSE(failed.Load("particles\\missing.lfx"));
    CLightningFX bolt;
    bolt.params = failed;
    bolt.SetPoints(100, 100, 400, 300, 0);
    for (int k = 0; k < 10; ++k) bolt.Update(0.04);
    bolt.Render(1);
    EXPECT_TRUE(bolt.branches.empty());
    EXPECT_TRUE(kiln.quads.empty());
}

TEST_F(LightningTest, MainBranchesFollowThePathPinnedAtBothEnds) {
    CLightningFX bolt;
    bolt.params = Template([](CLightningFXParams& p) { p.initialBranchCount = 3; });
    bolt.SetPoints(100, 200, 500, 200, 0);
    EXPECT_NEAR(bolt.boltLength, 400, 1e-3);
    ASSERT_EQ(bolt.branches.size(), 3u);
    std::set<int> seeds;
    for (const auto& b : bolt.branches) {
        seeds.insert(b->fineSeed);
        EXPECT_EQ(b->points.size(), 50u) << "400 / 8";
        // With full damping at both ends the first and last points stay on the line.
        EXPECT_DOUBLE_EQ(b->points.front().dy, 200);
        EXPECT_DOUBLE_EQ(b->points.back().dy, 200);
        EXPECT_DOUBLE_EQ(b->points.back().dx, 500);
        // The largest distance from the straight line at y 200. The upper bound is half the length
        // times the sum of both amplitude multipliers, 0.5 * 400 * 0.15 = 30, so neither harmonic
        // may exceed its share.
        double most = 0;
        for (const auto& p : b->points) most = std::max(most, std::fabs(p.dy - 200));
        EXPECT_GT(most, 0.5) << "the noise bends the middle";
        EXPECT_LT(most, 0.5 * 400 * (0.1 + 0.05) + 1e-9);
    }
    EXPECT_EQ(seeds.size(), 3u) << "each branch has its own noise";

    CLightningFX close;
    close.params = bolt.params;
    // The ends are only 5 apart, and 10 is added to both coordinates of the second, 103, 104
    // becoming 113, 114. The new length of about 19 would give 2 points at 8 units each, so the
    // minimum of 5 applies.
    close.SetPoints(100, 100, 103, 104, 0);
    EXPECT_EQ(close.path.controlPoints.back().x, 113) << "ends closer than 10 are moved apart";
    EXPECT_EQ(close.path.controlPoints.back().y, 114);
    EXPECT_EQ(close.branches[0]->points.size(), 5u) << "at least 5 points";
}

TEST_F(LightningTest, TheBoltFlickersByDriftingItsNoiseAtTheRateOfTheTimeStep) {
    // Runs one bolt from a fixed seed and returns its noise time and the furthest any point moved
    // vertically. Reseeding gives every run the same noise, and with children switched off no
    // further branches take part, so the runs differ only in their time steps.
    auto run = [&](double dt, int updates) {
        kiln.Random_Seed(42);
        CLightningFX bolt;
        bolt.params = Template([](CLightningFXParams& p) {
            p.childrenProbability = p.childrenDetachedProbability = 0;
            p.initialBranchCount = 1;
        });
        bolt.SetPoints(100, 300, 700, 300, 0);
        // A copy, since the updates change the branch's own points.
        const auto before = bolt.branches[0]->points;
        for (int k = 0; k < updates; ++k) bolt.Update(dt);
        const CLightningBranch& b = *bolt.branches[0];
        double moved = 0;
        for (size_t i = 0; i < before.size(); ++i) moved = std::max(moved, std::fabs(b.points[i].dy - before[i].dy));
        return std::make_pair(b.fineTime, moved);
    };
    // An update of 0.04 s advances the noise time by 1 and one of 0.02 s by 0.5, so the three runs
    // end at 5, 2.5 and 5. The first and third must also agree in shape: the drift depends on the
    // time elapsed and not on the number of updates.
    const auto full = run(0.04, 5), half = run(0.02, 5), same = run(0.02, 10);
    EXPECT_DOUBLE_EQ(full.first, 5.0);
    EXPECT_DOUBLE_EQ(half.first, 2.5) << "halving the step halves the drift";
    EXPECT_GT(full.second, 0.1) << "the shape changes";
    EXPECT_NEAR(same.first, full.first, 1e-12);
    EXPECT_NEAR(same.second, full.second, 1e-9) << "the same time gives the same shape";
}

TEST_F(LightningTest, ChildrenGrowFadeInAndOutAndDieWithTheirSubtrees) {
    kiln.Random_Seed(3);
    CLightningFX bolt;
    bolt.params = Template([](CLightningFXParams& p) {
        p.initialBranchCount = 1;
        p.childrenProbability = 100;  // one child every update while the limit allows
        p.childrenDetachedProbability = 0;
        p.childrenMaxCount = 1;
        p.childrenMaxCountDecay = 0;
        p.childrenLifeSpanMin = p.childrenLifeSpanMax = 1.0;
        p.branchAppearTime = 0.2;
        p.branchDisappearTime = 0.4;
        p.childrenMaxGenerations = 1;
    });
    bolt.SetPoints(100, 300, 900, 300, 0);
    // Branches are held by pointer, so this reference stays good while the bolt updates.
    CLightningBranch& main = *bolt.branches[0];
    bolt.Update(0.04);
    ASSERT_EQ(main.attached.size(), 1u) << "born in the first update";
    // Kept to recognise the same child later. It must not be followed after the update that
    // removes the child.
    const CLightningBranch* child = main.attached[0].get();
    EXPECT_EQ(child->generation, 1);
    EXPECT_GE(child->points.size(), 6u);
    EXPECT_EQ(child->points.front().s, 0);
    EXPECT_TRUE(child->attached.empty()) << "no grandchildren past the generation limit";
    struct Step {
        double dt;
        double visibility;
    } steps[] = {{0.06, 0.5}, {0.1, 1.0}, {0.4, 1.0}, {0.2, 0.5}};
    double age = 0.04;  // a child is updated in the update that makes it
    for (const auto& s : steps) {
        bolt.Update(s.dt);
        age += s.dt;
        ASSERT_EQ(main.attached.size(), 1u) << "at age " << age;
        EXPECT_EQ(main.attached[0].get(), child) << "the limit of one holds";
        EXPECT_NEAR(child->ownVisibility, s.visibility, 1e-9) << "at age " << age;
    }
    // Takes the age to 1.05, past the life of 1.0. No replacement appears in this same update even
    // though the probability is certain, so the dying child still fills the limit of one when
    // births are decided.
    bolt.Update(0.25);
    EXPECT_TRUE(main.attached.empty()) << "its life is over: removed";
    bolt.Update(0.04);
    EXPECT_EQ(main.attached.size(), 1u) << "and the next update makes a new one";

    CLightningFX none;
    none.params = bolt.params;
    // The generation limit alone has to stop the births here, as the probability copied from the
    // first bolt still asks for a child in every update.
    none.params.childrenMaxGenerations = 0;
    none.SetPoints(100, 300, 900, 300, 0);
    for (int k = 0; k < 20; ++k) none.Update(0.04);
    EXPECT_TRUE(none.branches[0]->attached.empty()) << "generation limit 0: no attached child";
}

TEST_F(LightningTest, DetachedForksStartOnTheirParentAndNestUpToTheirLimit) {
    kiln.Random_Seed(8);
    CLightningFX bolt;
    bolt.params = Template([](CLightningFXParams& p) {
        p.initialBranchCount = 1;
        p.childrenProbability = 0;
        p.childrenDetachedProbability = 100;
        // With both decays at 0 the second generation forks as readily as the first and has the
        // same limit of three.
        p.childrenDetachedProbabilityDecay = 0;
        p.childrenMaxDetachedCountDecay = 0;
        // Far longer than the 0.4 s simulated, so no fork expires and the counts only grow up to
        // their limits.
        p.detachedChildrenLifeSpanMin = p.detachedChildrenLifeSpanMax = 5;
        p.childrenMaxDetachedGenerations = 2;
        // Both length filters are off, so a fork cannot be dropped for being short.
        p.detachedChildFilterMinLengthAbsoluteValue = 0;
        p.detachedChildFilterMinLengthChildRootRatio = 0;
    });
    bolt.SetPoints(100, 300, 900, 300, 0);
    for (int k = 0; k < 10; ++k) bolt.Update(0.04);
    const CLightningBranch& main = *bolt.branches[0];
    ASSERT_EQ(main.detached.size(), 3u) << "the detached limit";
    for (const auto& c : main.detached) {
        EXPECT_TRUE(c->freeTip);
        // The length decay of 0.7 takes that share away, leaving 0.3 of the parent's 800, which is
        // 240.
        EXPECT_NEAR(c->length, 0.3 * 800, 1e-6);
        // attachIndex is a position in the parent's points. The match must be exact after ten
        // updates that also moved the parent, so a fork is anchored to where the parent is now and
        // not to where it was at birth.
        const CLightningPoint& at = main.points[size_t(c->attachIndex)];
        EXPECT_DOUBLE_EQ(c->points.front().x, at.x) << "starts on the parent";
        EXPECT_LE(c->detached.size(), 3u);
        for (const auto& g : c->detached) EXPECT_TRUE(g->detached.empty()) << "no third generation";
    }
    // The main branch and its three forks make 4, so more than 4 means that at least one fork has
    // forked again. Without this the loop above could pass on empty lists.
    EXPECT_GT(Count(main), 4);
}

TEST_F(LightningTest, UnsafeParametersAreHeldToSafeValues) {
    struct Case {
        const char* what;
        std::function<void(CLightningFXParams&)> edit;
    } cases[] = {
        {"smoothing fractions beyond the branch", [](CLightningFXParams& p) {
             p.smoothPoint1 = 3;
             p.smoothPoint2 = 7;
             p.childSmoothPoint1 = 2;
             p.childSmoothPoint2 = -4;
         }},
        {"no brush step", [](CLightningFXParams& p) { p.brushPointStep = 0; }},
        {"no point step", [](CLightningFXParams& p) { p.stepPerLength = 0; }},
        {"no coarse wavelength", [](CLightningFXParams& p) { p.bigHarmonicWavelengthMultiplier = 0; }},
        {"forks of no length", [](CLightningFXParams& p) {
             // Taking away 1.5 of the parent's length would leave a fork of negative length.
             p.detachedChildrenLengthDecay = 1.5;
             p.detachedChildFilterMinLengthAbsoluteValue = 0;
         }},
        {"no fade times", [](CLightningFXParams& p) { p.branchAppearTime = p.branchDisappearTime = 0; }},
    };
    for (const auto& c : cases) {
        CLightningFX bolt;
        // The case's edit comes first and the child probabilities after it, so children grow in
        // every case and go through the same unusual values as the main branch.
        bolt.params = Template([&](CLightningFXParams& p) {
            c.edit(p);
            p.childrenProbability = p.childrenDetachedProbability = 5;
        });
        bolt.SetPoints(100, 300, 900, 300, 0);
        for (int k = 0; k < 30; ++k) bolt.Update(0.04);
        kiln.quads.clear();
        bolt.Render(1);
        for (const auto& q : kiln.quads)
            for (const auto& v : q.v) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.what;
        for (const auto& b : bolt.branches)
            for (const auto& p : b->points) {
                ASSERT_TRUE(std::isfinite(p.dx) && std::isfinite(p.dy)) << c.what;
                // Smoothing points that lie outside the branch or in the wrong order must not push
                // the damping below 0; the small margin allows for rounding.
                ASSERT_GE(p.damping, -1e-9) << c.what;
            }
        // A brush step of 0 would never get past the first stamp, so such a bolt must draw
        // nothing.
        if (bolt.params.brushPointStep == 0) EXPECT_TRUE(kiln.quads.empty()) << c.what;
    }
}

TEST_F(LightningTest, StampsAreAdditiveSquaresAlongEachSegmentAndFadedOnesAreCapped) {
    CLightningFX bolt;
    bolt.params = Template([](CLightningFXParams& p) {
        p.initialBranchCount = 1;
        p.childrenProbability = p.childrenDetachedProbability = 0;
        p.alphaFadePoint1 = p.thicknessFadePoint1 = 2;  // no fading: plain segments
        p.smallHarmonicAmplitudeMultiplier = p.bigHarmonicAmplitudeMultiplier = 0;
        // No fade-in, so the branch is fully visible after the first update and the alpha checked
        // below comes from Render's argument alone.
        p.branchAppearTime = 0;
    });
    bolt.SetPoints(100, 300, 500, 300, 0);
    bolt.Update(0.04);
    bolt.Render(0.5);
    // 50 points 8 apart (the last segment 16): 4 stamps per segment, 8 on the last.
    ASSERT_EQ(kiln.quads.size(), 48u * 4 + 8);
    // The second stamp is one brush step along, at 100 + 2. Stamps are centred half a pixel
    // further on, at 102.5 and 300.5, and reach half the thickness of 8 to each side. An opacity
    // of 0.5 comes out here as 0x80.
    const GfxQuad& q = kiln.quads[1];
    EXPECT_EQ(q.blend, 0u);
    EXPECT_FLOAT_EQ(q.v[0].x, 102.5f - 4);
    EXPECT_FLOAT_EQ(q.v[2].y, 300.5f + 4);
    EXPECT_EQ(q.v[0].color, 0x80FF4020u);

    // A faded segment steps at least 0.3 and stops at 1000 stamps.
    CLightningFX faded;
    faded.params = bolt.params;
    // The alpha fade now begins at the very start of the branch, so its segments are drawn as
    // faded ones.
    faded.params.alphaFadePoint1 = 0;
    // At this step a length of 1300 would take 1.3 million stamps, so only the smallest step and
    // the cap keep the number down.
    faded.params.brushPointStep = 0.001;
    // 1300 / 1000 gives a single point, which is raised to the minimum of 5. That keeps the number
    // of segments under the 5 used in the bound below.
    faded.params.stepPerLength = 1000;
    faded.SetPoints(0, 300, 1300, 300, 0);
    faded.Update(0.04);
    kiln.quads.clear();
    faded.Render(1);
    EXPECT_LE(kiln.quads.size(), 5u * kMaxBrushStamps);
    EXPECT_GT(kiln.quads.size(), 0u);
}

}  // namespace
