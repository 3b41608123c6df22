// The hidden-object game: the pixel test on small alpha masks, the stages of a find
// and its flight, the hint's charge and target, completion and the close, the level-1
// bubbles and the guards once the game is over, on frames of a fixed length.
#include "game/minigames/hog.h"

#include <gtest/gtest.h>

#include "framework/effects/poly_trail_effect.h"
#include "framework/texture_region.h"
#include "tests/game/minigames/picture_game_fixture.h"

namespace picturetest {
namespace {

// Frames of exactly 1/64 s, so that stage clocks add up without rounding.
constexpr double kDt = 1.0 / 64;

std::string Picture(const char* hidden, int xh, int yh, int hx = 300, int hy = 700, const char* extra = "") {
    return std::string("<picture hidden=\"") + hidden + "\" hint_on=\"panel.png\" x=\"" + std::to_string(xh) +
           "\" y=\"" + std::to_string(yh) + "\" xh=\"" + std::to_string(xh) + "\" yh=\"" + std::to_string(yh) +
           "\" hx=\"" + std::to_string(hx) + "\" hy=\"" + std::to_string(hy) + "\" " + extra + "/>";
}
std::string Layout(int level, const std::string& pictures) {
    return "<layout level=\"" + std::to_string(level) + "\" back=\"back.png\">" + pictures + "</layout>";
}

class HogGame : public ::testing::Test {
protected:
    HogGame() {
        for (int level = 1; level <= 3; ++level) {
            const std::string folder = "hog\\" + std::to_string(level) + "\\";
            env.kiln.AddPicture(folder + "back.png", 1366, 768);
            env.kiln.AddPicture(folder + "panel.png", 50, 50);
            env.AddMask(folder + "dot.png", Dot());
            env.AddMask(folder + "dot2.png", Dot());
            env.AddMask(folder + "solid.png", Solid());
            env.AddMask(folder + "wide.png", Solid(40, 30));
        }
        env.AddBubble(CHog::kClickToItemHint);
        env.AddBubble(CPictureGame::kStuckHint);
    }
    CHog& StartWith(const std::string& pictures, int level = 2) {
        env.SetLayout(Layout(level, pictures));
        CHog& g = env.Start(level);
        EXPECT_FALSE(g.Failed()) << HogEnv::BoxText();
        env.Frame(kDt);
        env.Heard();
        return g;
    }
    CHog& G() { return *env.game; }
    int Stage(int i) { return G().Progress(i).stage; }
    HogEnv env;
};

TEST_F(HogGame, AClickFindsAPictureOnItsOpaquePixelsOrWithinTheProbesReach) {
    // The dot picture lies at (100, 100); its opaque pixels are 114..116 of it.
    struct Case {
        double x, y;
        bool found;
        const char* heard;
    } cases[] = {
        {115, 115, true, "hog_open"},     // on the opaque middle
        {120, 115, true, "hog_open"},     // 5 to the right: the probe (-5, 0)
        {125, 115, true, "hog_open"},     // 10 to the right: the probe (-10, 0)
        {118, 118, true, "hog_open"},     // diagonally: the probe (-3, -3)
        {115, 105, true, "hog_open"},     // 10 above
        {127, 115, false, "hog_false"},   // 12 away: no probe reaches
        {103, 103, false, "hog_false"},   // in the picture, far from its pixels
        {96, 115, false, "hog_false"},    // in the rectangle's margin only
        {140, 115, false, ""},            // beyond the margin: nothing looked at
    };
    for (const Case& c : cases) {
        StartWith(Picture("dot.png", 100, 100));
        env.Click(c.x, c.y);
        EXPECT_EQ(Stage(0) == 2, c.found) << c.x << "," << c.y;
        EXPECT_EQ(G().FoundCount(), c.found ? 1 : 0);
        EXPECT_EQ(env.Heard("hog_"), c.heard) << c.x << "," << c.y;
    }
}

TEST_F(HogGame, OneClickFindsOverlappingPicturesButAfterAFindOnlyThoseUnderTheClick) {
    struct Case {
        const char* name;
        std::string pictures;
        std::vector<int> stages;
    } cases[] = {
        {"two on one spot", Picture("dot.png", 100, 100) + Picture("dot2.png", 100, 100), {2, 2}},
        // The second one's pixels are 5 to the right of the click: alone it is found
        // by a probe, after a first find the transparent pixel under the click stops it.
        {"the second beside", Picture("dot.png", 100, 100) + Picture("dot2.png", 105, 100), {2, 1}},
        {"the beside one alone", Picture("dot2.png", 105, 100), {2}},
    };
    for (const Case& c : cases) {
        StartWith(c.pictures);
        env.Click(115, 115);
        for (size_t i = 0; i < c.stages.size(); ++i) EXPECT_EQ(Stage(int(i)), c.stages[i]) << c.name << " " << i;
        EXPECT_EQ(env.Heard("hog_"), c.stages.size() == 2 && c.stages[1] == 2 ? "hog_open x2" : "hog_open") << c.name;
    }
}

TEST_F(HogGame, TheSkipCornerNeverFindsAndAFailedLockEndsTheClickSilently) {
    StartWith(Picture("wide.png", 1140, 730));
    env.Click(1151, 740);
    env.Click(1300, 767);
    EXPECT_EQ(Stage(0), 1) << "inside 1150 < x < 1366, 722 < y < 768";
    EXPECT_EQ(env.Heard("hog_"), "");
    env.Click(1150, 740);
    EXPECT_EQ(Stage(0), 2) << "x = 1150 is outside the corner";

    StartWith(Picture("solid.png", 100, 100));
    env.kiln.failLocks = true;
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 1);
    EXPECT_EQ(env.Heard("hog_"), "");
    EXPECT_EQ(env.kiln.lockedNow, 0);
}

TEST(PictureProbe, ReadsThePicturesOwnRectangleOfItsTextureAtThePitchOfItsSurface) {
    RandomKiln kiln;
    FakeKiln::Scope scope(kiln);
    // A 64 x 64 atlas with one opaque pixel at (36, 20), and a 20 x 10 picture on a
    // 32 x 16 surface with one at (5, 3).
    kiln.AddPicture("atlas.png", 64, 64);
    std::vector<uint32_t> atlas(64 * 64, 0);
    atlas[20 * 64 + 36] = 0xFF000000;
    kiln.SetPixels("atlas.png", atlas);
    kiln.AddPicture("narrow.png", 20, 10);
    std::vector<uint32_t> narrow(32 * 16, 0x00FFFFFF);
    narrow[3 * 32 + 5] = 0x01000000;
    kiln.SetPixels("narrow.png", narrow);
    const TextureHandle a = kiln.Texture_Load("atlas.png", 0, false), n = kiln.Texture_Load("narrow.png", 0, false);
    CTextureRegion whole(a), region(a), wide(n);
    whole.SetRect(-1, -1, 64, 64);
    region.SetRect(32, 16, 16, 16);  // as a texture pack registers it
    wide.SetRect(-1, -1, 20, 10);
    using P = CPictureGame::Probe;
    struct Case {
        const CTextureRegion* picture;
        double x, y;
        bool stop;
        P result;
    } cases[] = {
        {&region, 4, 4, false, P::Hit},   // the region's own pixel (4, 4)
        {&region, 14, 4, false, P::Hit},  // through the probe (-10, 0)
        {&whole, 4, 4, false, P::Miss},   // the atlas's own (4, 4) is clear
        {&whole, 36, 20, false, P::Hit},
        {&region, 4, 9, false, P::Hit},   // through the probe (0, -5)
        {&region, 4, 9, true, P::Miss},   // stopped by the clear pixel under the click
        {&wide, 5, 3, false, P::Hit},     // any alpha but 0 counts; row 3 at 32 a row
        {&wide, 10, 3, false, P::Hit},
        {&wide, 5, 8, false, P::Hit},
        {&wide, 5, 4, false, P::Miss},    // no probe is one pixel long
        {&wide, 1, 5, false, P::Miss},    // where rows of 20 would put the pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPictureGame::ProbePicture(c.picture, c.x, c.y, c.stop), c.result) << c.x << "," << c.y;
    EXPECT_EQ(kiln.locks, int(std::size(cases)));
    EXPECT_EQ(kiln.lockedNow, 0) << "every lock is undone";
}

TEST_F(HogGame, AFindGlowsPulsesOnceAndFliesIntoItsPanelSlot) {
    StartWith(Picture("solid.png", 100, 100, 400, 700) + Picture("dot.png", 600, 100));
    CPicturesSet& m = *G().MainDialog();
    env.Click(120, 120);
    ASSERT_EQ(Stage(0), 2);
    ASSERT_NE(m.FindElement(CHog::kOpenBaseId), nullptr) << "the open picture";
    ASSERT_NE(m.FindElement(CHog::kPanelBaseId), nullptr) << "the panel picture";
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CHog::kPanelBaseId), 0);
    ASSERT_NE(G().Progress(0).mover, nullptr);
    // Stage by stage with frames of 1/64 s: 2 -> 3 after one (its clock runs twice as
    // fast), 3 -> 4 after one more, the pulse over half a second, then the flight.
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 3);
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 4);
    for (int i = 0; i < 16; ++i) env.Frame(kDt);
    EXPECT_NEAR(m.FindElement(CHog::kOpenBaseId)->scale, 1.3, 1e-9) << "the pulse's top after 0.25 s";
    EXPECT_TRUE(m.FindElement(CHog::kOpenBaseId)->scaleCentered);
    for (int i = 0; i < 16; ++i) env.Frame(kDt);
    EXPECT_EQ(Stage(0), 4) << "the pulse lasts 0.5 s";
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 5);
    EXPECT_DOUBLE_EQ(m.FindElement(CHog::kOpenBaseId)->scale, 1.0);
    EXPECT_NEAR(m.GetElementAlpha(CHog::kHiddenBaseId), 0, 1e-9) << "the hidden picture has faded";
    // The flight turns once and hands over to the panel picture at its end.
    int frames = 0;
    while (G().Progress(0).mover && frames < 2000) {
        env.Frame(kDt);
        ++frames;
    }
    ASSERT_EQ(G().Progress(0).mover, nullptr);
    double x = 0, y = 0;
    m.GetElementPos(CHog::kOpenBaseId, &x, &y);
    EXPECT_NEAR(x, 400, 1e-6);
    EXPECT_NEAR(y, 700, 1e-6);
    EXPECT_NEAR(m.FindElement(CHog::kOpenBaseId)->angle, 2 * 3.14159265358979, 1e-6);
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CHog::kOpenBaseId), 0);
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CHog::kPanelBaseId), 1);
    EXPECT_EQ(env.Heard("mouse_click"), "mouse_click") << "the arrival";
    EXPECT_FALSE(G().IsComplete()) << "the dot is still hidden";
}

TEST_F(HogGame, TheLastArrivalClearsTheGameOnceAndItsCompletionDialogFollowsHalfASecondLater) {
    StartWith(Picture("solid.png", 100, 100));
    env.Click(120, 120);
    for (int i = 0; i < 2000 && !G().IsComplete(); ++i) env.Frame(kDt);
    ASSERT_TRUE(G().IsComplete());
    EXPECT_EQ(env.Heard("LevelComplete"), "LevelCompleteFanfares");
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 1);
    EXPECT_TRUE(G().IsCompleted());
    // Frames of no time repeat nothing.
    for (int i = 0; i < 5; ++i) env.Frame(0);
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 1);
    EXPECT_EQ(env.Heard("LevelComplete"), "");
    EXPECT_EQ(G().CompletionDialog(), nullptr);
    for (int i = 0; i < 32; ++i) env.Frame(kDt);
    EXPECT_EQ(G().CompletionDialog(), nullptr) << "not before 0.5 s";
    env.Frame(kDt);
    env.Frame(kDt);
    ASSERT_NE(G().CompletionDialog(), nullptr);
    env.Frames(0.5, kDt);
    env.Press(G().CompletionDialog(), CMiniGame::kCompleteCloseId);
    env.Frames(3, kDt);
    EXPECT_EQ(env.game, nullptr) << "the panel slides out, the dialog fades, the game reports";
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.completed);
    EXPECT_FALSE(env.owner.skipped);
}

TEST_F(HogGame, TheHintIsReadyAtTheStartAndRechargesOverThirtySecondsOfFrames) {
    StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 500, 300) + Picture("dot.png", 900, 200));
    CPicturesSet& m = *G().MainDialog();
    env.Settle(kDt);
    EXPECT_TRUE(m.FindElement(CPictureGame::kHintId)->active);
    // The target is the r-th picture still hidden, r from the engine's generator.
    env.Click(120, 120);
    env.kiln.Random_Seed(77);
    RandomKiln same;
    same.Random_Seed(77);
    const int r = same.Random_Int(0, 1);
    const int target = r == 0 ? 1 : 2;
    env.Press(&m, CPictureGame::kHintId);
    ASSERT_NE(G().Trail(), nullptr);
    const CPicturePiece& p = G().Pictures()[size_t(target)];
    double x = 0, y = 0;
    m.GetElementPos(CPictureGame::kHintFinishId, &x, &y);
    EXPECT_EQ(x, int(p.xh + p.w / 2.0));
    EXPECT_EQ(y, int(p.yh + p.h / 2.0));
    EXPECT_DOUBLE_EQ(G().Trail()->cx[0], 1235);
    EXPECT_DOUBLE_EQ(G().Trail()->cy[0], 750);
    EXPECT_EQ(G().HintCharge(), 0);
    EXPECT_EQ(G().IdleClock(), -1) << "no stuck bubble after a hint";
    EXPECT_EQ(env.Heard("hog_trail"), "hog_trail");
    // The sparks run along the bar on their own copy of their description, whose
    // glow rises over the first tenth of the charge.
    ASSERT_NE(G().SparkInfo(), nullptr);
    EXPECT_NE(G().SparkInfo(), g_resourceManager->GetPSParam("particles\\spark.psi"));
    for (int i = 0; i < 96; ++i) env.Frame(kDt);
    EXPECT_NEAR(G().SparkInfo()->OriginYAmplitude, 25 * G().HintCharge() / 0.1, 1e-3);
    EXPECT_EQ(g_resourceManager->GetPSParam("particles\\spark.psi")->OriginYAmplitude, 3) << "the shared one is kept";
    double sx = 0, sy = 0;
    m.GetElementPos(CPictureGame::kChargeSparkId, &sx, &sy);
    EXPECT_NEAR(sx, 1147 + 174 * G().HintCharge(), 1e-9);
    EXPECT_EQ(sy, 724);
    // Recharging: inactive until the charge is full, active one frame later.
    int frames = 0;
    while (G().HintCharge() < 1 && frames < 3000) {
        env.Frame(kDt);
        ++frames;
        if (G().HintCharge() < 1) EXPECT_FALSE(m.FindElement(CPictureGame::kHintId)->active);
    }
    EXPECT_NEAR((frames + 96) * kDt, 30.0, 2 * kDt);
    EXPECT_EQ(env.Heard("can_use_hint"), "can_use_hint");
    EXPECT_FALSE(m.FindElement(CPictureGame::kHintId)->active) << "not in the frame the charge completes";
    env.Frame(kDt);
    EXPECT_TRUE(m.FindElement(CPictureGame::kHintId)->active);
}

TEST_F(HogGame, AHintWithNothingHiddenKeepsItsCharge) {
    StartWith(Picture("solid.png", 100, 100));
    env.Settle(kDt);
    env.Click(120, 120);
    env.Press(G().MainDialog(), CPictureGame::kHintId);
    EXPECT_EQ(G().Trail(), nullptr);
    EXPECT_EQ(G().HintCharge(), 1);
    EXPECT_EQ(env.Heard("hog_trail"), "");
}

TEST_F(HogGame, OnceSkippedOrClearedTheButtonsAndClicksDoNothing) {
    // Skipped: the skip dialog's yes.
    StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 500, 100));
    env.Settle(kDt);
    env.Press(G().MainDialog(), CPictureGame::kSkipId);
    ASSERT_NE(G().SkipDialog(), nullptr);
    env.Frames(0.3, kDt);
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 1) << "no find while the skip question is asked";
    env.Press(G().SkipDialog(), CMiniGame::kSkipYesId);
    EXPECT_TRUE(G().IsOver());
    EXPECT_TRUE(G().IsSkipped());
    env.Frames(0.3, kDt);
    env.Press(G().MainDialog(), CPictureGame::kHintId);
    env.Press(G().MainDialog(), CPictureGame::kSkipId);
    env.Click(520, 120);
    EXPECT_EQ(G().Trail(), nullptr);
    EXPECT_EQ(G().SkipDialog(), nullptr);
    EXPECT_EQ(Stage(1), 1);
    env.Frames(3, kDt);
    EXPECT_EQ(env.game, nullptr);
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.skipped);
    EXPECT_FALSE(env.owner.completed);
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 0);

    // Cleared: no skip is offered any more.
    StartWith(Picture("solid.png", 100, 100));
    env.Settle(kDt);
    env.Click(120, 120);
    for (int i = 0; i < 2000 && !G().IsComplete(); ++i) env.Frame(kDt);
    env.Press(G().MainDialog(), CPictureGame::kSkipId);
    EXPECT_EQ(G().SkipDialog(), nullptr);
    EXPECT_FALSE(G().IsSkipped());
}

TEST_F(HogGame, LevelOnesBubbleAsksForTheThirdPictureFirstWhenTheLevelHasThree) {
    const std::string three = Picture("solid.png", 100, 100) + Picture("solid.png", 300, 100) +
                              Picture("solid.png", 500, 100);
    CHog& g = StartWith(three, 1);
    ASSERT_NE(g.Bubble(), nullptr) << "opened at the first frame";
    EXPECT_EQ(g.Bubble()->Mode(), 1);
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 1) << "held back while the bubble is open";
    env.Click(520, 120);
    EXPECT_EQ(Stage(2), 2);
    env.Frames(0.5, kDt);
    EXPECT_EQ(g.Bubble(), nullptr) << "the find closes it";
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 2);

    // With two pictures it asks for nothing it could hold back.
    StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 300, 100), 1);
    ASSERT_NE(G().Bubble(), nullptr);
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 2);
}

TEST_F(HogGame, TheStuckBubbleOpensOnceAfterTwentyIdleSecondsOfLevelOneOnly) {
    const std::string three = Picture("solid.png", 100, 100) + Picture("solid.png", 300, 100) +
                              Picture("solid.png", 500, 100) + Picture("solid.png", 700, 100);
    StartWith(three, 1);
    env.Frames(25, kDt);
    EXPECT_EQ(G().Bubble()->Mode(), 1) << "the idle clock waits while the level's bubble is open";
    env.Click(520, 120);
    env.Frames(0.5, kDt);
    ASSERT_EQ(G().Bubble(), nullptr);
    env.Frames(19, kDt);
    EXPECT_EQ(G().Bubble(), nullptr);
    env.Frames(1.2, kDt);
    ASSERT_NE(G().Bubble(), nullptr);
    EXPECT_EQ(G().Bubble()->FileName(), CPictureGame::kStuckHint);
    EXPECT_EQ(G().IdleClock(), -1);

    StartWith(three, 2);
    env.Frames(25, kDt);
    EXPECT_EQ(G().Bubble(), nullptr) << "not in level 2";
}

TEST_F(HogGame, ThePanelSlidesInAfterHalfASecondAndOutWhenTheGameCloses) {
    StartWith(Picture("solid.png", 100, 100, 400, 700));
    CPicturesSet& m = *G().MainDialog();
    const CPictureElement* silhouette = m.FindElement(CHog::kSilhouetteBaseId);
    ASSERT_NE(silhouette, nullptr);
    EXPECT_DOUBLE_EQ(silhouette->shiftY, CHog::kPanelShift);
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CHog::kSilhouetteBaseId), CHog::kDefaultTransparency);
    EXPECT_FALSE(m.ShiftRunning());
    env.Frames(0.5, kDt);
    EXPECT_TRUE(m.ShiftRunning()) << "the intro slides the panel in";
}

}  // namespace
}  // namespace picturetest
