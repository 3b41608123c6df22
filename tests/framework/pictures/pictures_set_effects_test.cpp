// Particle and beam elements of picture sets: loaded from a dialog file, fired,
// updated, drawn where the element is, stopped and freed with the set.
#include <gtest/gtest.h>

#include <string>

#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/pictures/pictures_set.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/pictures/pictures_fixture.h"

namespace picturestest {
namespace {

// Registers the effect files before a test calls Load, since elements whose description file is
// absent are dropped while loading.
class PicturesEffectsTest : public PicturesTest {
protected:
    PicturesEffectsTest() {
        kiln.AddPicture("particles\\dot.png", 16, 16);
        // One attribute map serves both particle files. spark.psi is written first, so only
        // placed.psi carries the position 400, 300 added afterwards; swapping the steps would give
        // both files that position.
        Attributes ps = PsiAttributes();
        kiln.AddFile("fx\\spark.psi", EffectXml("ps", ps));
        ps["PositionX"] = "400";
        ps["PositionY"] = "300";
        kiln.AddFile("fx\\placed.psi", EffectXml("ps", ps));
        Attributes psb = PsbAttributes();
        psb["nEmission"] = "4";
        kiln.AddFile("fx\\ray.psb", EffectXml("ps", psb));
    }
    // The list offset (10, 20) is added when drawing and is not folded into an element's own x and
    // y, which the tests compare without it.
    static std::string List(const std::string& children) {
        return "<ElementsList x=\"10\" y=\"20\">" + children + "</ElementsList>";
    }
};

TEST_F(PicturesEffectsTest, EffectElementsLoadAtTheirPlacesAndFireWhenAsked) {
    // Ids 2 and 3 share placed.psi. Id 2 gives no coordinate and takes 400, 300; id 3 gives only
    // y, which is enough to discard the whole preset, so its x is 0 and not 400.
    kiln.AddFile("dialogs\\fx.xml", List("<Ps id=\"1\" fname=\"fx\\spark.psi\" x=\"100\" y=\"50\" fire=\"1\"/>"
                                         "<Ps id=\"2\" fname=\"fx\\placed.psi\"/>"
                                         "<Ps id=\"3\" fname=\"fx\\placed.psi\" y=\"7\"/>"
                                         "<Psb id=\"4\" fname=\"fx\\ray.psb\" x=\"200\" y=\"100\"/>"
                                         "<Ps id=\"5\" fname=\"fx\\none.psi\"/>"
                                         "<Psb id=\"6\" fname=\"fx\\none.psb\"/>"));
    CPicturesSet& set = NewSet();
    ASSERT_TRUE(set.Load("dialogs\\fx.xml"));
    ASSERT_EQ(set.Elements().size(), 4u) << "effects whose description cannot be had are skipped";
    struct Case {
        int id;
        int kind;
        double x, y;
        bool firing;
    } cases[] = {
        {1, PictureElement_Ps, 100, 50, true},
        {2, PictureElement_Ps, 400, 300, false},
        {3, PictureElement_Ps, 0, 7, false},
        {4, PictureElement_Psb, 200, 100, false},
    };
    for (const auto& c : cases) {
        const CPictureElement* e = set.FindElement(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->kind, c.kind) << c.id;
        EXPECT_EQ(e->x, c.x) << c.id << ": a preset position only when the file gives none";
        EXPECT_EQ(e->y, c.y) << c.id;
        EXPECT_TRUE(e->owned) << c.id;
        // The two effect classes are fetched by type according to the element kind; kStoppedAge is
        // how both report that they are not firing.
        const float age = c.kind == PictureElement_Ps ? set.GetElementObject<CParticleSystem>(c.id)->Age()
                                                      : set.GetElementObject<CBeamSystem>(c.id)->Age();
        EXPECT_EQ(age != kStoppedAge, c.firing) << c.id;
    }
    // Firing through the set reaches the object behind the element, and this beam then reports the
    // endless age instead of a running count.
    set.FireElement(4);
    EXPECT_EQ(set.GetElementObject<CBeamSystem>(4)->Age(), kEndlessAge);
}

// Runs loading, firing, aging, drawing and stopping in one pass, with both effects started by
// fire="1" in the file.
TEST_F(PicturesEffectsTest, TheSetUpdatesDrawsAndStopsItsEffectsAtTheElementPlace) {
    kiln.AddFile("dialogs\\fx.xml", List("<Ps id=\"1\" fname=\"fx\\spark.psi\" x=\"100\" y=\"50\" fire=\"1\"/>"
                                         "<Psb id=\"2\" fname=\"fx\\ray.psb\" x=\"200\" y=\"100\" fire=\"1\"/>"));
    CPicturesSet& set = NewSet();
    ASSERT_TRUE(set.Load("dialogs\\fx.xml"));
    Show(set);
    set.Update(0.25f, true);
    auto* ps = set.GetElementObject<CParticleSystem>(1);
    auto* bs = set.GetElementObject<CBeamSystem>(2);
    EXPECT_EQ(ps->LiveCount(), 2);
    EXPECT_EQ(bs->LiveCount(), 1);
    // Only the quads of the next Render are counted: two particles and one beam make the three
    // expected.
    kiln.quads.clear();
    set.Render();
    ASSERT_EQ(kiln.quads.size(), 3u);
    // The particles were born at the element's place and the set's offset moves the
    // emitter with them: both sit on (110, 70) (the hot spot is the quad's centre).
    for (int k = 0; k < 2; ++k) {
        // v[0] and v[2] are opposite corners, so their mean is the quad's centre: 100 + 10 across
        // and 50 + 20 down.
        EXPECT_FLOAT_EQ((kiln.quads[k].v[0].x + kiln.quads[k].v[2].x) / 2, 110) << k;
        EXPECT_FLOAT_EQ((kiln.quads[k].v[0].y + kiln.quads[k].v[2].y) / 2, 70) << k;
    }
    // The set writes the drawing place into the beam system itself: 200 + 10 and 100 + 20.
    EXPECT_FLOAT_EQ(bs->x, 210);
    EXPECT_FLOAT_EQ(bs->y, 120);

    set.StopElement(1);
    set.StopElement(2);
    EXPECT_EQ(ps->Age(), kStoppedAge);
    EXPECT_EQ(ps->LiveCount(), 2) << "stopped without kill: the live ones finish";
    EXPECT_EQ(bs->Age(), kStoppedAge);
}

}  // namespace
}  // namespace picturestest
