// The night sky: how many stars it shows for the player's progress, how a star ages
// and drifts, the meteors (aimed at the city's point once element 850 shows) and the
// star fall, on the in-memory engine with the real random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"

namespace {

// The progress the links report, set by each test.
struct Progress {
    // By default the level list is empty, which the sky treats like the very start of the game.
    int level = 1, rows = 0;
    bool outroSeen = false;
};
// The link functions receive no context, so what they report has to sit in globals.
Progress g_progress;
// Borrowed from the meteor fixture, which owns the set; null means that there is no city.
CPicturesSet* g_city = nullptr;

void ReadProgress(int* level, int* rows, bool* outroSeen) {
    *level = g_progress.level;
    *rows = g_progress.rows;
    *outroSeen = g_progress.outroSeen;
}
CPicturesSet* CitySet() { return g_city; }

class SkyTest : public EffectsTest {
protected:
    // Registers the picture and effect files before a test makes its first sky, then resets the
    // globals, which outlive a single test and would carry its progress into the next.
    SkyTest() {
        kiln.AddPicture(CSky::kStarPicture, 32, 32);
        // A meteor leaves a short-lived spark every frame while it flies.
        Attributes meteor = PsiAttributes();
        meteor["ParticleLifeMin"] = meteor["ParticleLifeMax"] = "0.3";
        kiln.AddFile(CSky::kMeteorFile, EffectXml("ps", meteor));
        kiln.AddFile(CSky::kFallFile, EffectXml("ps", meteor));
        // A splash is one burst that is over after half a second.
        Attributes splash = PsiAttributes();
        // Emission ends after 0.1 s and the last particle lives 0.4 s more, which makes up the
        // half second.
        splash["Lifetime"] = "0.1";
        splash["ParticleLifeMin"] = splash["ParticleLifeMax"] = "0.4";
        kiln.AddFile(CSky::kSplashFile, EffectXml("ps", splash));
        g_progress = Progress{};
        g_city = nullptr;
        CSky::SetLinks({ReadProgress, CitySet});
    }
    // The links are shared by all skies, so they are taken out again here. A derived fixture's
    // city is already destroyed at this point and must not be reached through them.
    ~SkyTest() override { CSky::SetLinks({}); }

    // A sky past its warm-up with every slot holding a shown star of the given age.
    std::unique_ptr<CSky> FullSky(int present = kSkyStarSlots, double age = 100) {
        auto sky = std::make_unique<CSky>();
        // The 0 leaves out the warm-up, so the slots can be filled by hand below.
        sky->Init(false, 0);
        auto& stars = sky->MutableStars();
        for (int i = 0; i < kSkyStarSlots; ++i) {
            // Clears every slot first, also those beyond the requested number, so that
            // CountPresent equals present exactly.
            stars[size_t(i)] = CSkyStar{};
            if (i >= present) continue;
            stars[size_t(i)].present = true;
            stars[size_t(i)].age = age;
            stars[size_t(i)].brightness = 1;
            stars[size_t(i)].scale = 0.2;
            stars[size_t(i)].y = 100;
        }
        return sky;
    }
};

// The target is (1 - progress) x 3350 + 150, but at most the stars present less 100 and at least
// 0. Half way gives 1675 + 150 = 1825; at the start the formula gives about 3500 and the limit of
// 3400 takes over. A surplus of up to ten is left alone: 160 stays over a target of 150, while 161
// is cut to 150.
TEST_F(SkyTest, TheShownStarsFollowTheProgressThroughTheLevelList) {
    struct Case {
        const char* what;
        int level, rows;
        bool outroSeen;
        double starFall;  // < 0: no star fall; 2: one that is over; else its started fraction
        int present, shownBefore, shownAfter;
    };
    const Case cases[] = {
        {"an empty list counts as the start", 1, 0, false, -1, 3500, 3500, 3400},
        {"the first of many levels", 1, 1000, false, -1, 3500, 3500, 3400},
        {"half way", 50, 100, false, -1, 3500, 3500, 1825},
        {"the last level", 100, 100, false, -1, 3500, 3500, 150},
        {"a level past the end of a short list", 12, 8, false, -1, 3500, 3500, 150},
        {"the last level once the outro was seen", 100, 100, true, -1, 3500, 3500, 3400},
        {"the last level after the star fall", 100, 100, false, 2, 3500, 3500, 3400},
        {"half of the star fall started", 100, 100, false, 0.5, 3500, 3500, 1825},
        {"within the band above the target", 100, 100, false, -1, 3500, 160, 160},
        {"just above the band", 100, 100, false, -1, 3500, 161, 150},
        {"below the band: stars come back", 50, 100, false, -1, 3500, 1814, 1825},
        {"fewer than 100 stars: none is shown", 1, 8, false, -1, 50, 50, 0},
    };
    for (const Case& c : cases) {
        g_progress = {c.level, c.rows, c.outroSeen};
        auto sky = FullSky(c.present);
        auto& stars = sky->MutableStars();
        // Hides the slots from shownBefore on, so the sky enters the update with exactly that many
        // shown stars.
        for (int i = c.shownBefore; i < c.present; ++i) stars[size_t(i)].hidden = true;
        CStarFall& fall = sky->MutableStarFall();
        // The 2 is only a mark in the table for a fall that is over; values from 0 to 1 are
        // written to startedFraction as they are.
        if (c.starFall == 2) fall.done = true;
        else if (c.starFall >= 0) {
            fall.active = true;
            fall.startedFraction = c.starFall;
        }
        // A step of no time applies the target without ageing a star, so the shown count can be
        // compared exactly.
        sky->Update(0);
        EXPECT_EQ(sky->CountShown(), c.shownAfter) << c.what;
        EXPECT_EQ(sky->CountPresent(), c.present) << c.what;
    }
}

TEST_F(SkyTest, AStarFadesInDriftsAcrossAndGoesAfter250Seconds) {
    struct Case {
        double age, step;
        bool present;
        double intensity, x;
    };
    // Intensity is age / 3 up to 1, and x is age x 5.64 - 20: 1.5 s gives 0.5 and -11.54. The last
    // two rows sit on either side of the limit, as 249.99 + 0.005 stays below 250 s and 249.99 +
    // 0.02 passes it.
    const Case cases[] = {
        {0, 0, true, 0, -20},          {1.5, 0, true, 0.5, -11.54},         {3, 0, true, 1, -3.08},
        {125, 0, true, 1, 685},        {249.99, 0.005, true, 1, 1389.9718}, {249.99, 0.02, false, 0, 0},
    };
    for (const Case& c : cases) {
        auto sky = FullSky(1, c.age);
        sky->Update(c.step);
        const CSkyStar& s = sky->Stars()[0];
        ASSERT_EQ(s.present, c.present) << "age " << c.age << " + " << c.step;
        // An empty slot has no meaningful intensity or position, so the zeros in its row are not
        // compared.
        if (!c.present) continue;
        EXPECT_NEAR(s.intensity, c.intensity, 1e-9) << "age " << c.age;
        EXPECT_NEAR(s.x, c.x, 1e-3) << "age " << c.age;
    }
}

TEST_F(SkyTest, NewStarsAreBornEveryTwentiethToTenthOfASecondAndStartHiddenAboveTheTarget) {
    g_progress = {100, 100, false};  // a target of 150
    auto sky = FullSky(0);
    sky->Update(10);
    const int born = sky->CountPresent();
    // Ten seconds hold 100 births at the longest interval of 0.1 s and 200 at the shortest of 0.05
    // s; the upper bound leaves room for one more.
    EXPECT_GE(born, 100);
    EXPECT_LE(born, 201);
    EXPECT_EQ(sky->CountShown(), 0) << "with no star present at the update's start the target is 0";
    // At most 201 stars are present now, so the limit of stars less 100 is below the 150 from the
    // progress and decides the target: 133 born would give 33 shown.
    sky->Update(10);
    // The target is now the stars present at the start less 100; the births beyond it
    // start hidden.
    EXPECT_EQ(sky->CountShown(), born - 100);
    // The second ten seconds add at least 100 births as well, and no star is old enough to go.
    EXPECT_GT(sky->CountPresent(), born + 99);
    int large = 0;
    for (const CSkyStar& s : sky->Stars()) {
        if (!s.present) continue;
        EXPECT_GE(s.scale, 0.15);
        EXPECT_LE(s.scale, 0.4);
        EXPECT_GE(s.brightness, 0.1);
        EXPECT_GE(s.y, -10);
        EXPECT_LE(s.y, 770);
        large += s.scale > 0.2 ? 1 : 0;
    }
    EXPECT_GT(large, 0) << "about one star in five may be large";
}

TEST_F(SkyTest, TheWarmUpFillsTheSkyBeforeItIsFirstShown) {
    g_progress = {1, 8, false};
    CSky sky;
    // Without the second argument Init runs the warm-up itself, so the sky is ready on return.
    sky.Init(false);
    EXPECT_TRUE(sky.Ready());
    // 250 s of births, one every 0.075 s on average.
    EXPECT_GT(sky.CountPresent(), 3000);
    // Level 1 of 8 gives 0.875 x 3350 + 150 = 3081. About 3333 stars are expected, so the limit of
    // stars less 100 normally lies above that.
    const int target = std::max(0, std::min(sky.CountPresent() - 100, int((1 - 1.0 / 8) * 3350 + 150)));
    // The tolerance matches the band of ten within which the sky leaves its shown stars as they
    // are.
    EXPECT_NEAR(sky.CountShown(), target, 10);
    int placed = 0;
    // A star passes x = 600 at an age of about 110 s, so some 140 s of births, roughly 1870 stars,
    // should lie beyond it.
    for (const CSkyStar& s : sky.Stars()) placed += (s.present && s.x > 600) ? 1 : 0;
    EXPECT_GT(placed, 1000) << "the stars are spread across the canvas";
}

// The city's set for the meteors: element 850 (its alpha aims them) and the emitter 853
// that a meteor's end fires.
class SkyMeteorTest : public SkyTest {
protected:
    SkyMeteorTest() {
        Attributes burst = PsiAttributes();
        burst["Lifetime"] = "0.1";
        kiln.AddFile("particles\\hit.psi", EffectXml("ps", burst));
        kiln.AddFile("city.xml",
                     "<ElementsList><Texture id=\"850\" fname=\"graph\\particles\\010.png\" x=\"270\" y=\"330\"/>"
                     "<Ps id=\"853\" fname=\"particles\\hit.psi\" x=\"280\" y=\"340\"/></ElementsList>");
        city = std::make_unique<CPicturesSet>(nullptr, 5);
        EXPECT_TRUE(city->Load("city.xml"));
        // Has to happen in this constructor, since the base constructor, which runs first, sets
        // g_city to null.
        g_city = city.get();
    }
    // The emitter belongs to the city, so the pointer is good only as long as the set lives.
    CParticleSystem* Hit() { return city->GetElementObject<CParticleSystem>(853); }

    // Runs frames of 1/60 s until the meteor in flight has ended; answers its
    // positions through the flight.
    std::vector<std::pair<double, double>> FlyOne(CSky& sky) {
        std::vector<std::pair<double, double>> path;
        // Waits for a meteor to start; 6000 frames are 100 s, far more than the 5 s it may take,
        // and only keep a failure from looping forever.
        for (int i = 0; i < 6000 && !sky.Meteor().system; ++i) sky.Update(1.0 / 60);
        EXPECT_TRUE(sky.Meteor().system) << "a meteor flies within 5 s";
        for (int i = 0; i < 6000 && sky.Meteor().system; ++i) {
            // Read before the update, because the update that ends the flight also releases the
            // system. The last entry is therefore the position one frame before the end.
            path.push_back({sky.Meteor().system->X(), sky.Meteor().system->Y()});
            sky.Update(1.0 / 60);
        }
        return path;
    }

    std::unique_ptr<CPicturesSet> city;
};

TEST_F(SkyMeteorTest, WhileElement850ShowsMeteorsFlyThroughTheCityPointAndFire853There) {
    city->SetElementAlpha(kSkyAimElement, 1);
    auto sky = FullSky(0);
    for (int n = 0; n < 5; ++n) {
        // Puts the emitter back to a stopped state. The city itself is never updated here, so an
        // age of 0 left by one meteor would otherwise pass for a hit by the next.
        Hit()->Stop(true);
        const auto path = FlyOne(*sky);
        ASSERT_GE(path.size(), 2u);
        // Start, speed and aim stay readable after the system is gone, until another meteor
        // replaces them.
        const CSkyMeteor& m = sky->Meteor();
        EXPECT_TRUE(m.aimed);
        EXPECT_GE(m.startX, 10);
        EXPECT_LE(m.startX, 1266);
        // Every point of the flight lies on the line from (start x, -20) through (280, 340).
        for (auto [x, y] : path) {
            // The cross product of the line's direction (280 - start x, 360) and the offset from
            // its start; divided by the direction's length it is the distance from the line in
            // pixels.
            const double cross = (x - m.startX) * (340 + 20) - (y + 20) * (280 - m.startX);
            EXPECT_NEAR(cross / std::hypot(280 - m.startX, 360), 0, 0.5) << x << "," << y;
        }
        // The last point before its end lies just before (280, 340).
        const auto [lx, ly] = path.back();
        EXPECT_LE(ly, 340.01);
        // Allows 10 pixels plus one and a half frames of travel: at a speed of 600 that is 10 + 15
        // = 25.
        EXPECT_LT(std::hypot(lx - 280, ly - 340), 10 + m.speed / 60 * 1.5);
        EXPECT_EQ(Hit()->Age(), 0) << "853 is fired when meteor " << n << " ends";
    }
}

TEST_F(SkyMeteorTest, WithoutElement850MeteorsFallFreelyOffTheCanvas) {
    city->SetElementAlpha(kSkyAimElement, 0);
    auto sky = FullSky(0);
    for (int n = 0; n < 5; ++n) {
        const auto path = FlyOne(*sky);
        const CSkyMeteor& m = sky->Meteor();
        EXPECT_FALSE(m.aimed);
        // The bounds are a quarter turn less and plus 1 radian.
        EXPECT_GE(m.angle, 0.5707963);
        EXPECT_LE(m.angle, 2.5707965);
        const auto [lx, ly] = path.back();
        // The path stops one frame short of the end, so each edge is moved in by one frame of
        // travel and a pixel: at a speed of 600 the last y only has to be above 789.
        EXPECT_TRUE(ly > 800 - m.speed / 60 - 1 || lx < m.speed / 60 + 1 || lx > 1366 - m.speed / 60 - 1)
            << "meteor " << n << " ended at " << lx << "," << ly;
    }
}

TEST_F(SkyMeteorTest, ASkyWithoutACitySetReadsNo850AndFiresNothing) {
    // The element does show in the set, so only the missing link can account for meteors that are
    // not aimed.
    city->SetElementAlpha(kSkyAimElement, 1);
    g_city = nullptr;
    auto sky = FullSky(0);
    for (int n = 0; n < 3; ++n) {
        FlyOne(*sky);
        EXPECT_FALSE(sky->Meteor().aimed);
    }
    EXPECT_LT(Hit()->Age(), 0) << "853 was never fired";
}

TEST_F(SkyMeteorTest, WithoutItsDescriptionNoMeteorFlies) {
    kiln.files.erase(CSky::kMeteorFile);
    auto sky = FullSky(0);
    // Ten seconds, twice the time within which a meteor otherwise starts.
    for (int i = 0; i < 600; ++i) {
        sky->Update(1.0 / 60);
        ASSERT_FALSE(sky->Meteor().system);
    }
    EXPECT_LT(Hit()->Age(), 0);
}

TEST_F(SkyMeteorTest, NoMeteorStartsWhileTheStarFallRuns) {
    city->SetElementAlpha(kSkyAimElement, 1);
    auto sky = FullSky(0);
    // Lets one whole meteor pass first, so none is in flight when the fall begins and any system
    // seen later would be a new start.
    FlyOne(*sky);
    sky->StartStarFall();
    // Star 199 leaves at 13.93 s, so 14 s cover the entire time in which stars are thrown.
    for (int i = 0; i < 60 * 14 && sky->StarFall().active; ++i) {
        sky->Update(1.0 / 60);
        EXPECT_FALSE(sky->Meteor().system) << "at " << i / 60.0 << " s";
    }
}

TEST_F(SkyTest, TheStarFallThrowsItsStarsAtSevenHundredthsOfASecondAndThenEnds) {
    auto sky = FullSky(0);
    sky->StartStarFall();
    // Refers to the sky's own fall, so the checks further down see its state after each update.
    const CStarFall& fall = sky->StarFall();
    EXPECT_TRUE(fall.active);
    for (const CFallingStar& s : fall.stars) {
        EXPECT_GE(s.x, 10);
        EXPECT_LE(s.x, 1350);
        EXPECT_GE(s.y, 10);
        EXPECT_LE(s.y, 400);
    }
    // Star n leaves at n x 0.07 s: 198 at 13.86 and 199 at 13.93, so this moment falls between the
    // last two.
    sky->Update(13.925);
    EXPECT_EQ(fall.stars[199].state, CFallingStar::Waiting) << "star 199 waits until 13.93 s";
    EXPECT_EQ(fall.stars[198].state, CFallingStar::Falling);
    EXPECT_NEAR(fall.startedFraction, 199.0 / 200, 1e-12);
    // Meteors start at random, so one that may be in flight is counted separately.
    EXPECT_EQ(sky->ParticleSystemCount(), 2 * 199 + (sky->Meteor().system ? 1 : 0)) << "a fall and a splash each";
    sky->Update(0.01);
    EXPECT_EQ(fall.stars[199].state, CFallingStar::Falling);
    EXPECT_EQ(fall.stars[199].fall->X(), 280) << "it leaves from (280, 320)";
    EXPECT_EQ(fall.stars[199].fall->Y(), 320);
    // A star needs 1 s for its line, so half a second puts it midway: a target x of 1280 would
    // give 780.
    sky->Update(0.5);
    const CFallingStar& last = fall.stars[199];
    EXPECT_NEAR(last.fall->X(), 280 + (last.x - 280) * 0.5, 1e-3) << "half way along its line";
    EXPECT_NEAR(last.fall->Y(), 320 + (last.y - 320) * 0.5, 1e-3);
    // Up to 3.3 s, enough for the remaining half of the last flight and the half-second splash
    // after it.
    for (int i = 0; i < 200 && fall.active; ++i) sky->Update(1.0 / 60);
    EXPECT_FALSE(fall.active);
    EXPECT_TRUE(fall.done);
    for (const CFallingStar& s : fall.stars) EXPECT_EQ(s.state, CFallingStar::Done);
    EXPECT_EQ(sky->ParticleSystemCount(), sky->Meteor().system ? 1 : 0) << "the finished fall holds no system";
}

TEST_F(SkyTest, ASecondStarFallReplacesTheFirstAndADestroyedSkyLeavesNoSystem) {
    // The count is shared by all skies, so it is compared with its value before this one was made.
    const int skies = CSky::LiveCount();
    auto sky = FullSky(0);
    EXPECT_EQ(CSky::LiveCount(), skies + 1);
    sky->StartStarFall();
    sky->Update(2);
    // Noted before the restart, which must remove the systems of the fall and leave a flying
    // meteor alone.
    const int meteor = sky->Meteor().system ? 1 : 0;
    EXPECT_EQ(sky->ParticleSystemCount(), 2 * 29 + meteor) << "stars 0 to 28 have started";
    sky->StartStarFall();
    EXPECT_EQ(sky->ParticleSystemCount(), meteor) << "the first fall's systems are gone";
    EXPECT_EQ(sky->StarFall().stars[0].state, CFallingStar::Waiting) << "it starts again from its beginning";
    // One second throws stars 0 to 14, so the sky is destroyed in the middle of a fall.
    sky->Update(1);
    sky.reset();  // frees the meteor and the 400 systems of the fall (the sanitizer build checks)
    EXPECT_EQ(CSky::LiveCount(), skies);
}

TEST_F(SkyTest, AStarFallWithoutItsSplashDescriptionStillEnds) {
    kiln.files.erase(CSky::kSplashFile);
    auto sky = FullSky(0);
    sky->StartStarFall();
    // The fall has to end even though no splash can ever report that it is over; 20 s leave ample
    // time after the last star at 13.93 s.
    for (int i = 0; i < 60 * 20 && sky->StarFall().active; ++i) sky->Update(1.0 / 60);
    EXPECT_TRUE(sky->StarFall().done);
}

}  // namespace
