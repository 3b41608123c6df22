// The town: its changes file, which parts it shows for the player's level, which
// change a level completes and how far the next one is, and the build (trails at their
// times, the parts swapped on arrival, the effect triggers, the jolt, the weather
// layers), on the in-memory engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/game/house_fixture.h"

namespace {

using housetest::HouseTest;
using housetest::TwoChanges;

// Tests here set the player's row, write a changes file through Make, and then either inspect the
// town at once or start a build and step frames until it is no longer busy. The row is normally
// set before Make, because Make works out the stage and the parts' visibility from it. Builds are
// watched through the timer, the flyers and the alphas of city elements. Message boxes are
// recorded instead of shown, and this function joins them into one text for searching and for
// failure messages.
std::string Boxes() {
    std::string out;
    for (const auto& b : platform::testing::MessageBoxes()) out += "\n  " + b.caption + ": " + b.text;
    return out;
}

// A change is built once the player's row is past its own: the quay is due at row 2, so row 2
// gives stage 0 and row 3 gives stage 1. Its parts from startId to startId + 49 are the old look,
// and those from startId + 50 to startId + 99 the new one.
TEST_F(HouseTest, EachPartShowsItsStateBeforeOrAfterItsChangeAsTheLevelSays) {
    struct Case {
        const char* what;
        const char* changes;  // null: TwoChanges()
        int level;
        bool completed;
        int stage;
        int a100, a149, a150, a199, a200, a250, a300;
    };
    // The nameless owner comes first, at row 1. At row 2 it alone is passed, so the stage is 1
    // while the quay, now change 2, still shows its old parts.
    const std::string noStartId =
        "<ElementsList><Change level=\"1\" title=\"Nowhere\"/><Change level=\"2\" startId=\"100\" title=\"Quay\"/>"
        "<Change level=\"4\" startId=\"200\" title=\"Lighthouse\"/></ElementsList>";
    const Case cases[] = {
        {"before every change", nullptr, 1, false, 0, 1, 1, 0, 0, 1, 0, 0},
        {"at the quay's own level", nullptr, 2, false, 0, 1, 1, 0, 0, 1, 0, 0},
        {"past the quay", nullptr, 3, false, 1, 0, 0, 1, 1, 1, 0, 0},
        {"past both", nullptr, 6, false, 2, 0, 0, 1, 1, 0, 1, 0},
        {"a completed game", nullptr, 1, true, 33, 0, 0, 1, 1, 0, 1, 0},
        {"a change without startId owns nothing and ends no search", noStartId.c_str(), 2, false, 1, 1, 1, 0, 0, 1, 0,
         0},
        {"... and counts as a change built", noStartId.c_str(), 6, false, 3, 0, 0, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SetLevel(c.level, c.completed);
        Make(c.changes ? c.changes : TwoChanges());
        EXPECT_EQ(house->Stage(), c.stage) << c.what;
        // 149 and 199 are the last ids of the quay's two halves and guard the borders. No change
        // in these files owns 300, which is expected hidden throughout.
        const int ids[] = {100, 149, 150, 199, 200, 250, 300};
        const int want[] = {c.a100, c.a149, c.a150, c.a199, c.a200, c.a250, c.a300};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(Alpha(ids[k]), want[k]) << c.what << ": element " << ids[k];
        EXPECT_EQ(Alpha(99), 1) << "ids below 100 are not the town's parts";
    }
}

// The player stands at row 1, which passes no change due at row 1, so the completed flag alone
// brings the stage to 40. With two changes the same flag gives 33, so a longer list must raise
// that number.
TEST_F(HouseTest, ACompletedGameBuildsEveryChangeAlsoBeyondTheThirtyThird) {
    std::string changes = "<ElementsList>";
    for (int k = 1; k <= 40; ++k)
        changes += "<Change level=\"1\" startId=\"" + std::to_string(k * 100) + "\" title=\"c" + std::to_string(k) + "\"/>";
    changes += "</ElementsList>";
    SetLevel(1, true);
    Make(changes);
    EXPECT_EQ(house->Stage(), 40);
    EXPECT_EQ(Alpha(350), 1) << "change 3's built part";
    EXPECT_EQ(Alpha(900), 0) << "change 9's old part";
}

// One file goes one step over each limit: 51 changes, 31 trails in the first change and 21 objects
// in each of those trails. The surplus must be dropped without a message box.
TEST_F(HouseTest, TheChangesFileIsReadWithItsLimitsAndDefaults) {
    std::string changes = "<ElementsList>";
    for (int k = 1; k <= 51; ++k) {
        changes += "<Change startId=\"" + std::to_string(k * 100) + "\"" + (k == 1 ? " level=\"3\"" : "") +
                   (k == 2 ? " level=\"200\"" : "") + " title=\"c" + std::to_string(k) + "\" when_ready=\"Scene\">";
        if (k == 1)
            for (int t = 1; t <= 31; ++t) {
                // Times run from 1 to 31, so the last trail kept, at index 29, has time 30.
                changes += "<Trail time=\"" + std::to_string(t) + "\" color=\"0x00FF80\" x=\"5\" y=\"6\">";
                // Ids run from 101 to 121, so the last object kept, at index 19, is 120.
                for (int o = 1; o <= 21; ++o) changes += "<Object id=\"" + std::to_string(100 + o) + "\"/>";
                changes += "</Trail>";
            }
        // A trail with no attributes shows the defaults: time 0, position 0 and colour 50DD70.
        if (k == 2) changes += "<Trail/>";
        changes += "</Change>";
    }
    // A second list continues the first.
    changes += "</ElementsList><ElementsList><Change startId=\"9900\"/></ElementsList>";
    Make(changes);
    EXPECT_EQ(house->ChangeCount(), 50) << "at most 50 changes";
    const CityChange& first = house->Change(1);
    EXPECT_EQ(first.level, 4) << "level 3 is the fourth row (a mahjong comes before it)";
    EXPECT_EQ(first.title, "c1");
    EXPECT_EQ(first.whenReady, "Scene");
    EXPECT_EQ(first.startId, 100);
    int trails = 0;
    // Unused trail slots are marked by their valid flag, so the flags are counted, not the slots.
    for (const CityTrail& t : first.trails) trails += t.valid ? 1 : 0;
    EXPECT_EQ(trails, 30) << "at most 30 trails";
    EXPECT_EQ(first.trails[29].time, 30);
    EXPECT_EQ(first.trails[0].colour, 0x00FF80u);
    EXPECT_EQ(first.trails[0].x, 5);
    EXPECT_EQ(first.trails[0].y, 6);
    EXPECT_EQ(first.trails[0].objects[19], 120) << "at most 20 objects";
    const CityChange& second = house->Change(2);
    EXPECT_EQ(second.level, 0) << "level 200 is no level";
    EXPECT_TRUE(second.trails[0].valid);
    EXPECT_EQ(second.trails[0].time, 0);
    EXPECT_EQ(second.trails[0].colour, 0x50DD70u);
    EXPECT_EQ(second.trails[0].x, 0);
    EXPECT_EQ(second.trails[0].objects[0], 0);
    EXPECT_EQ(house->Change(3).level, 0) << "no level attribute";
    EXPECT_TRUE(house->AuroraBuilt());
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

// A fault costs one box that quotes the offending title or value, and whatever could be read is
// kept: a bad colour still leaves its change in the list.
TEST_F(HouseTest, ABrokenChangesFileGetsOneBoxAndTheTownGoesOn) {
    struct Case {
        const char* what;
        const char* changes;
        int count;
        const char* named;
    };
    const Case cases[] = {
        {"not XML", "<ElementsList><Change level=\"2\" startId=\"100\"", 0, "cannot be read ("},
        {"a change without startId", "<ElementsList><Change level=\"2\" title=\"Old mill\"/></ElementsList>", 1,
         "Old mill"},
        {"a colour that is no number",
         "<ElementsList><Change level=\"2\" startId=\"100\" title=\"Quay\"><Trail color=\"green\"/></Change>"
         "</ElementsList>",
         1, "green"},
    };
    for (const Case& c : cases) {
        // The recorded boxes are shared by all cases, so they are emptied before each one to keep
        // the count of one meaningful.
        platform::testing::MessageBoxes().clear();
        SetLevel(3);
        Make(c.changes);
        EXPECT_EQ(house->ChangeCount(), c.count) << c.what;
        ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u) << c.what << Boxes();
        EXPECT_NE(Boxes().find(c.named), std::string::npos) << c.what << Boxes();
        EXPECT_NE(house->City(), nullptr);
        // In the first two cases no change owns element 100, and it is hidden. In the third the
        // quay is built, because row 3 is past row 2.
        EXPECT_EQ(Alpha(100), 0) << c.what << ": the parts follow the stage as ever";
    }
}

// A missing file is a normal state and gives no box, unlike a damaged one. Starting a build that
// has no change must leave the town idle, or its screen would wait for an end that never comes.
TEST_F(HouseTest, WithoutAChangesFileNoLevelHasAChangeAndNothingIsBuilt) {
    SetLevel(2);
    Make("");
    EXPECT_EQ(house->ChangeCount(), 0);
    EXPECT_EQ(house->FindChangeForLevel(2), 0);
    EXPECT_EQ(house->CountLevelsToNextChange(), 0);
    house->StartBuild(1);
    EXPECT_FALSE(house->IsBusy());
    EXPECT_FALSE(house->AuroraBuilt());
    EXPECT_NE(house->Sky(), nullptr) << "the sky does not need the changes";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

TEST_F(HouseTest, ACityWithoutElement88DeletesItsSky) {
    // The baseline is taken before the first town is made, so later counts show just the skies
    // this test adds.
    const int skies = CSky::LiveCount();
    kiln.AddFile(CHouse::kCityFile, "<ElementsList>" + housetest::Parts({100, 150}) + "</ElementsList>");
    Make(TwoChanges());
    EXPECT_EQ(house->Sky(), nullptr);
    EXPECT_EQ(CSky::LiveCount(), skies);
    kiln.AddFile(CHouse::kCityFile, housetest::DefaultCity());
    Make(TwoChanges());
    EXPECT_NE(house->Sky(), nullptr);
    EXPECT_EQ(CSky::LiveCount(), skies + 1);
    house.reset();
    EXPECT_EQ(CSky::LiveCount(), skies) << "the set deleted the sky it owned";
}

// The count includes the current row and skips mahjong rows. From row 3, the mahjong itself is
// left out and rows 4 and 5 count, giving 2; at row 5 the lighthouse's own level gives 1; past the
// last change it is 0.
TEST_F(HouseTest, ALevelCompletesItsChangeAndTheNextChangeIsCountedInMatch3Levels) {
    struct Case {
        int level;
        bool completed;
        int toNext;
    };
    // The town is made once, before any row is set, so the count has to read the profile afresh at
    // each call.
    Make(TwoChanges());
    // Rows: 1 level 1, 2 level 2 (quay), 3 mahjong, 4 level 3, 5 level 4 (lighthouse), 6 level 5.
    const Case cases[] = {{1, false, 2}, {2, false, 1}, {3, false, 2}, {4, false, 2},
                          {5, false, 1}, {6, false, 0}, {2, true, 0}};
    for (const Case& c : cases) {
        SetLevel(c.level, c.completed);
        EXPECT_EQ(house->CountLevelsToNextChange(), c.toNext) << "at row " << c.level << (c.completed ? ", completed" : "");
    }
    struct Find {
        int row;
        bool completed;
        int change;
    };
    for (const Find& f : {Find{2, false, 1}, Find{5, false, 2}, Find{4, false, 0}, Find{0, false, 0},
                          Find{2, true, 0}}) {
        // The player stays at row 1 while the argument varies, so the answer depends on the row
        // passed in and on the completed flag, not on where the player stands. The result is a
        // change number from 1, or 0 for none.
        SetLevel(1, f.completed);
        EXPECT_EQ(house->FindChangeForLevel(f.row), f.change) << "row " << f.row;
    }
}

TEST_F(HouseTest, ABuildFliesItsTrailsAtTheirTimesAndSwapsTheParts) {
    SetLevel(3);
    // The second trail waits until 6 s, long after the first has landed, so each swap can be
    // checked by itself.
    Make(TwoChanges("<Trail time=\"0.5\"><Object id=\"150\"/><Object id=\"100\"/></Trail>"
                    "<Trail time=\"6\" color=\"FF2000\"><Object id=\"199\"/><Object id=\"149\"/></Trail>"));
    // The profile's level passed the quay, but its build shows the change as it happens.
    for (auto [id, a] : {std::pair{150, 0.0}, {100, 1.0}, {199, 0.0}, {149, 1.0}}) house->City()->SetElementAlpha(id, a);
    house->StartBuild(1);
    EXPECT_TRUE(house->IsBusy());
    RunUntil([&] { return house->BuildTimer() > 0.48; }, 1);
    EXPECT_TRUE(house->Flyers().empty()) << "nothing flies before 0.5 s";
    // The timer first exceeds 0.48 after 29 frames, at about 0.483. Two more frames bring it to
    // about 0.517, clear of any rounding around 0.5.
    Frame(1.0 / 60);
    Frame(1.0 / 60);
    ASSERT_EQ(house->Flyers().size(), 1u) << "the first trail flies once 0.5 s have passed";
    // This reference points into the town's list of flyers, so it is used just until frames run
    // again and the flyer may be removed.
    const CityFlyer& f = house->Flyers()[0];
    EXPECT_EQ(f.objectId, 150);
    // It starts outside the canvas and heads for the middle of element 150.
    const double sx = f.trail->cx[0], sy = f.trail->cy[0];
    EXPECT_TRUE(sx == -30 || sx == 1400 || sy == -30 || sy == 1000) << sx << "," << sy;
    double ex, ey;
    house->City()->GetElementPos(150, &ex, &ey);
    // Points 0 and 3 are the curve's start and end. The part's picture is 40 by 30, so its middle
    // lies 20 and 15 from its corner.
    EXPECT_EQ(f.trail->cx[3], ex + 20);
    EXPECT_EQ(f.trail->cy[3], ey + 15);
    EXPECT_EQ(f.trail->colour, 0x50DD70u);
    // The empty check comes first, because a flyer may already be gone after its arrival and index
    // 0 would then not exist.
    ASSERT_TRUE(RunUntil([&] { return house->Flyers().empty() || house->Flyers()[0].arrived; }, 5));
    // The jolt test expects a run-down of 8 pi, about 25.1, at 40 a second. One frame takes off
    // about 0.67, so 24 proves that the jolt has just begun.
    EXPECT_GT(house->Shake(), 24) << "the town jolts at the arrival";
    RunUntil([&] { return house->BuildTimer() > 5.9; }, 6);
    EXPECT_EQ(Alpha(150), 1) << "the built part faded in with its flash";
    EXPECT_EQ(Alpha(100), 0) << "and the old one out";
    EXPECT_EQ(Alpha(199), 0) << "the second trail has not flown yet";
    EXPECT_TRUE(house->Flyers().empty());
    // No flyer is left, yet the trail due at 6 s keeps the build open.
    EXPECT_TRUE(house->IsBusy());
    RunUntil([&] { return house->BuildTimer() > 6; }, 1);
    ASSERT_EQ(house->Flyers().size(), 1u);
    EXPECT_EQ(house->Flyers()[0].trail->colour, 0xFF2000u);
    ASSERT_TRUE(RunUntil([&] { return !house->IsBusy(); }, 8));
    EXPECT_EQ(house->Stage(), 1);
    EXPECT_TRUE(house->Flyers().empty());
    // A condition that never holds makes RunUntil a plain wait. The build ends at the last
    // arrival, while the parts still need about a second to fade.
    RunUntil([] { return false; }, 1.1);
    EXPECT_EQ(Alpha(199), 1);
    EXPECT_EQ(Alpha(149), 0);
}

// This position is a special value, not a place: the flyer takes a short fixed path unrelated to
// its target, and its arrival still swaps the parts and ends the build.
TEST_F(HouseTest, ATrailAtMinus2000And1IsASilentDelayThatStillTriggersItsObjects) {
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"0\" x=\"-2000\" y=\"1\"><Object id=\"150\"/><Object id=\"100\"/></Trail>"));
    house->StartBuild(1);
    Frame(1.0 / 60);
    ASSERT_EQ(house->Flyers().size(), 1u);
    const CityFlyer& f = house->Flyers()[0];
    EXPECT_TRUE(f.silent);
    EXPECT_EQ(f.trail->cx[0], 0);
    EXPECT_EQ(f.trail->cy[3], 10);
    // Quads from earlier drawing are dropped, so any that appear now come from RenderFlyers.
    kiln.quads.clear();
    house->RenderFlyers();
    EXPECT_TRUE(kiln.quads.empty()) << "a silent flyer is never drawn";
    ASSERT_TRUE(RunUntil([&] { return !house->IsBusy(); }, 3));
    RunUntil([] { return false; }, 1.1);
    EXPECT_EQ(Alpha(150), 1);
    EXPECT_EQ(Alpha(100), 0);
}

// The quay's trail is due at 5 s, so after one second it is still waiting when the second build
// takes over.
TEST_F(HouseTest, ASecondStartBuildReplacesThePendingChangeAndRestartsTheTimer) {
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"5\"><Object id=\"150\"/></Trail>"));
    house->StartBuild(1);
    RunUntil([] { return false; }, 1);
    house->StartBuild(2);
    EXPECT_EQ(house->Pending(), 2);
    EXPECT_EQ(house->BuildTimer(), 0);
    ASSERT_TRUE(RunUntil([&] { return !house->IsBusy(); }, 6));
    EXPECT_EQ(house->Stage(), 2);
    // Stage 2 counts the quay as built too, but a build changes just the objects of the trails it
    // flies, so the quay's new part stays hidden here.
    EXPECT_EQ(Alpha(150), 0) << "the quay's trail never flew";
}

// StartBuild leaves the town busy even with nothing to fly; the end is noticed in the next Update,
// so callers always see a build begin.
TEST_F(HouseTest, AChangeWithoutTrailsIsBuiltInTheFrameAfterItsStart) {
    SetLevel(2);
    Make("<ElementsList><Change level=\"2\" startId=\"100\" when_ready=\"---\"/></ElementsList>");
    house->StartBuild(1);
    EXPECT_TRUE(house->IsBusy());
    Frame(1.0 / 60);
    EXPECT_FALSE(house->IsBusy());
    EXPECT_EQ(house->Stage(), 1);
}

// The first object is the flyer's target. One trail names an element the city lacks and the other
// names none, so both are reported in the same frame. They must still count as flown, or the build
// would never finish.
TEST_F(HouseTest, ATrailWithoutItsFirstElementGetsABoxAndCountsAsFlown) {
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"0\"><Object id=\"777\"/><Object id=\"150\"/></Trail><Trail time=\"0\"/>"));
    house->StartBuild(1);
    Frame(1.0 / 60);
    EXPECT_TRUE(house->Flyers().empty());
    EXPECT_EQ(platform::testing::MessageBoxes().size(), 2u) << Boxes();
    EXPECT_NE(Boxes().find("777"), std::string::npos) << Boxes();
    EXPECT_NE(Boxes().find("no Object"), std::string::npos) << Boxes();
    EXPECT_NE(Boxes().find(CHouse::kNoTargetCaption), std::string::npos) << Boxes();
    Frame(1.0 / 60);
    EXPECT_FALSE(house->IsBusy());
    EXPECT_EQ(Alpha(150), 0) << "the trail's other objects stay as they were";
}

TEST_F(HouseTest, WithoutTheTrailDescriptionAFlyerArrivesAtOnce) {
    // The description is removed before the town is made, so neither loading nor the build can
    // find it. The flyer must still arrive, since its arrival shows the part and ends the build.
    kiln.files.erase(CHouse::kTrailFile);
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"0\"><Object id=\"150\"/></Trail>"));
    platform::testing::MessageBoxes().clear();
    house->StartBuild(1);
    ASSERT_TRUE(RunUntil([&] { return !house->IsBusy(); }, 2));
    RunUntil([] { return false; }, 1.1);
    EXPECT_EQ(Alpha(150), 1);
}

// Silent trails at 0, 1 and 2 s space the triggers out, so each effect can be tied to one id.
TEST_F(HouseTest, TheEffectTriggersFireStopAndStartTheStarFall) {
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"0\" x=\"-2000\" y=\"1\"><Object id=\"30000\"/><Object id=\"30001\"/></Trail>"
                    "<Trail time=\"1\" x=\"-2000\" y=\"1\"><Object id=\"30002\"/></Trail>"
                    "<Trail time=\"2\" x=\"-2000\" y=\"1\"><Object id=\"30003\"/></Trail>"));
    // The city set owns these effects; the pointers hold as long as the town is not made again.
    auto* rays = house->City()->GetElementObject<CBeamSystem>(30000);
    auto* sparks = house->City()->GetElementObject<CParticleSystem>(30001);
    house->StartBuild(1);
    ASSERT_NE(rays, nullptr);
    ASSERT_NE(sparks, nullptr);
    ASSERT_TRUE(RunUntil([&] { return rays->Age() != kStoppedAge; }, 1)) << "30000 is fired";
    EXPECT_NE(sparks->Age(), kStoppedAge) << "30001 is fired";
    EXPECT_FALSE(house->Sky()->StarFall().active);
    ASSERT_TRUE(RunUntil([&] { return house->Sky()->StarFall().active; }, 2)) << "30002 starts the star fall";
    // The star fall's trigger must leave the running sparks alone; just 30003 stops them.
    EXPECT_NE(sparks->Age(), kStoppedAge);
    ASSERT_TRUE(RunUntil([&] { return sparks->Age() == kStoppedAge; }, 2)) << "30003 stops 30001";
    ASSERT_TRUE(RunUntil([&] { return !house->IsBusy(); }, 2));
    EXPECT_EQ(Alpha(30002), 1) << "a trigger is not faded";
}

TEST_F(HouseTest, TheJoltDiesOutInAboutSixTenthsOfASecond) {
    SetLevel(2);
    Make(TwoChanges("<Trail time=\"0\" x=\"-2000\" y=\"1\"><Object id=\"150\"/></Trail>"));
    house->StartBuild(1);
    ASSERT_TRUE(RunUntil([&] { return house->Shake() > 0; }, 2));
    double largest = 0;
    int frames = 0;
    // The limit of 120 frames, two seconds, turns a jolt that never dies into a failure instead of
    // a hang.
    while (house->Shake() > 0 && frames < 120) {
        Frame(1.0 / 60);
        largest = std::max(largest, std::fabs(house->City()->OffsetY()));
        ++frames;
    }
    // 8 pi divided by 40 is about 0.628 s, or some 38 frames; the margin of 0.03 s allows for
    // nearly two frames.
    EXPECT_NEAR(frames / 60.0, 8 * 3.14159265 / 40, 0.03);
    EXPECT_GT(largest, 0.5);
    EXPECT_LE(largest, 1.0) << "a jolt of at most one pixel";
    // The offset must return to exactly zero, or the town would stay shifted by part of a pixel.
    EXPECT_EQ(house->City()->OffsetY(), 0);
}

// A covering layer caps the ones beneath at one minus its own alpha and never raises them. With
// 2850 at 0.3, layer 2750 drops from 1 to 0.7 but stays at 0.5 if already there. With 751 at 0.6,
// layer 653 drops to 0.4 while 252 keeps its 0.2.
TEST_F(HouseTest, TheWeatherLayersKeepInStep) {
    struct Case {
        const char* what;
        int level;
        bool completed;
        double a2850, a2750, a751, a653, a252, a750, a702;
        double w2750, w653, w252, w702;
    };
    const Case cases[] = {
        {"2850 covers 2750", 1, false, 0.3, 1, 0, 1, 1, 0, 0.4, 0.7, 1, 1, 0.4},
        {"never raises it", 1, false, 0.3, 0.5, 0, 1, 1, 0, 0.4, 0.5, 1, 1, 0.4},
        {"751 covers 653 and 252", 1, false, 0, 1, 0.6, 1, 0.2, 0, 0.4, 1, 0.4, 0.2, 0.4},
        {"750 sets 702 from the stage", 6, false, 0, 1, 0, 1, 1, 1, 0.9, 1, 1, 1, 2.0 / 6},
        {"not from stage 7 on", 6, true, 0, 1, 0, 1, 1, 1, 0.9, 1, 1, 1, 0.9},
    };
    for (const Case& c : cases) {
        // Row 6 gives stage 2, so with 750 showing, 702 becomes 2/6. A completed game has stage
        // 33, past the limit, and 702 keeps its 0.9.
        SetLevel(c.level, c.completed);
        Make(TwoChanges());
        CPicturesSet& city = *house->City();
        const std::pair<int, double> set[] = {{2850, c.a2850}, {2750, c.a2750}, {751, c.a751}, {653, c.a653},
                                              {252, c.a252},   {750, c.a750},   {702, c.a702}};
        for (auto [id, a] : set) city.SetElementAlpha(id, a);
        // A step of zero seconds applies the layer rules without moving any fade.
        house->Update(0);
        EXPECT_NEAR(Alpha(2750), c.w2750, 1e-12) << c.what;
        EXPECT_NEAR(Alpha(653), c.w653, 1e-12) << c.what;
        EXPECT_NEAR(Alpha(252), c.w252, 1e-12) << c.what;
        EXPECT_NEAR(Alpha(702), c.w702, 1e-12) << c.what;
    }
}

// The sky thins out as the player advances, from over 2500 stars at row 1 to about 150 at row 6 of
// 6. The row is set before each Make, so the new sky finds it in place.
TEST_F(HouseTest, TheSkyReadsTheProfilesProgressAndTheCitysSet) {
    SetLevel(6);
    Make(TwoChanges());
    // At the last of six rows the sky holds 150 stars.
    EXPECT_NEAR(house->Sky()->CountShown(), 150, 10);
    house.reset();
    SetLevel(1);
    Make(TwoChanges());
    EXPECT_GT(house->Sky()->CountShown(), 2500) << "a new town's sky follows the new progress";
}

}  // namespace
