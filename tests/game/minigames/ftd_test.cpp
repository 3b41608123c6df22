// The find-the-difference game: finds in either half within the copies' strict
// bounds, one a click; the stages that make the halves agree; coin pictures; the
// counter, completion at once and the close; the hint's target and its guards; the
// level-1 bubbles.
#include "game/minigames/ftd.h"

#include <gtest/gtest.h>

#include "framework/effects/poly_trail_effect.h"
#include "tests/game/minigames/picture_game_fixture.h"

namespace picturetest {
namespace {

// A power of two keeps the sum of steps exact in floating point: 64 frames make one second with no
// rounding error. The tests that expect a stage to change on one particular frame rely on this; a
// step such as 0.01 could shift the change by a frame.
constexpr double kDt = 1.0 / 64;

// Builds one picture element of the layout. xh and yh place the top left corner of the hidden
// picture within a half, while x and y stay 0. A test later names the picture by its place in the
// layout, counted from 0.
std::string Picture(const char* hidden, int xh, int yh, bool coin = false) {
    return std::string("<picture coin=\"") + (coin ? "1" : "0") + "\" hidden=\"" + hidden +
           "\" open=\"coin_open.png\" x=\"0\" y=\"0\" xh=\"" + std::to_string(xh) + "\" yh=\"" + std::to_string(yh) +
           "\"/>";
}
std::string Layout(int level, const std::string& pictures) {
    return "<layout level=\"" + std::to_string(level) + "\" back=\"back.png\">" + pictures + "</layout>";
}

class FtdGame : public ::testing::Test {
protected:
    // Both levels get the same set of pictures, since the bubble test starts level 1 as well as
    // level 2. The background is 683 wide, one half of the canvas, so a difference at x in the
    // left half has its copy at 683 + x in the right.
    FtdGame() {
        for (int level = 1; level <= 2; ++level) {
            const std::string folder = "ftd\\" + std::to_string(level) + "\\";
            env.kiln.AddPicture(folder + "back.png", 683, 600);
            env.kiln.AddPicture(folder + "coin_open.png", 40, 40);
            env.AddMask(folder + "dot.png", Dot());
            env.AddMask(folder + "solid.png", Solid());
            env.AddMask(folder + "coin.png", Solid());
        }
        env.AddBubble(CFtd::kStartHint);
        env.AddBubble(CPictureGame::kStuckHint);
    }
    // Starts a new game on the given pictures. The layout has to be set before Start. After one
    // frame the sounds heard so far are dropped, so a test's later Heard checks see only what its
    // own clicks caused.
    CFtd& StartWith(const std::string& pictures, int level = 2) {
        env.SetLayout(Layout(level, pictures));
        CFtd& g = env.Start(level);
        EXPECT_FALSE(g.Failed()) << FtdEnv::BoxText();
        env.Frame(kDt);
        env.Heard();
        return g;
    }
    // Valid only while the game exists: once it has closed, env.game is null and this must not be
    // called.
    CFtd& G() { return *env.game; }
    // In these tests a picture stands at stage 1 until it is found, goes to 2 on the click, and
    // then runs through 3 and 4 to 5, where it is done.
    int Stage(int i) { return G().Progress(i).stage; }
    FtdEnv env;
};

TEST_F(FtdGame, AClickFindsADifferenceStrictlyInsideEitherCopy) {
    // A solid difference at (100, 100) of 40 x 40, and one whose copy ends at the
    // halves' border (643 + 40 = 683).
    struct Case {
        // The first picture covers 100 to 140 on both axes, so 101 and 139 hit while 100 and 140
        // miss. The second covers 643 to 683 on the left and 1326 to 1366 on the right, so 684
        // lies in neither copy.
        double x, y;
        int found;  // the picture found, -1 none
        bool left;
        const char* heard;
    } cases[] = {
        {120, 120, 0, true, "hog_open"},
        {683 + 120, 120, 0, false, "hog_open"},
        {101, 101, 0, true, "hog_open"},
        {683 + 139, 139, 0, false, "hog_open"},
        {100, 120, -1, false, ""},        // on the left edge: not inside
        {140, 120, -1, false, ""},
        {683 + 100, 120, -1, false, ""},
        {120, 140, -1, false, ""},
        {682, 120, 1, true, "hog_open"},  // the last column of the left half
        {683, 120, -1, false, ""},        // the border belongs to neither copy
        {684, 120, -1, false, ""},        // the right copy starts after 683 + 643
    };
    // Each case starts its own game, so a find from one case cannot change the stages seen in the
    // next.
    for (const Case& c : cases) {
        StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 643, 100));
        env.Click(c.x, c.y);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Stage(i), i == c.found ? 2 : 1) << c.x << "," << c.y << " picture " << i;
        if (c.found >= 0) EXPECT_EQ(G().Progress(c.found).left, c.left) << c.x;
        EXPECT_EQ(env.Heard("hog_"), c.heard) << c.x << "," << c.y;
    }
    // Inside a copy but off the difference's pixels: the miss.
    StartWith(Picture("dot.png", 100, 100));
    // The point is 3 pixels into the right copy, where the dot's mask is empty. This sounds the
    // miss, whereas the clicks outside both copies above are expected to be silent.
    env.Click(683 + 103, 103);
    EXPECT_EQ(Stage(0), 1);
    EXPECT_EQ(env.Heard("hog_"), "hog_false");
}

TEST_F(FtdGame, OneClickFindsOneDifferenceAndTheHalvesThenAgree) {
    // The first two pictures overlap, covering 100 to 140 and 110 to 150, so the click at (125,
    // 125) lies inside both and shows that the find stops at one. The third is found through its
    // right copy.
    StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 110, 110) + Picture("solid.png", 400, 300));
    CPicturesSet& m = *G().MainDialog();
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CPictureGame::kHiddenBaseId), 1) << "the left copy is drawn";
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CFtd::kRightCopyBaseId), 0) << "the right one is missing";
    EXPECT_STREQ(m.GetElementText(CFtd::kLeftCountId), "3");
    env.Click(125, 125);
    EXPECT_EQ(Stage(0), 2);
    EXPECT_EQ(Stage(1), 1) << "one find a click";
    env.Click(683 + 420, 320);
    EXPECT_EQ(Stage(2), 2);
    // 1 s in stage 2, the copies' fades over the next second, then done.
    for (int i = 0; i < 64; ++i) env.Frame(kDt);
    EXPECT_EQ(Stage(0), 2);
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 3);
    // Three differences less the two found leave one, the overlapped picture that the first click
    // passed over.
    EXPECT_STREQ(m.GetElementText(CFtd::kLeftCountId), "1");
    for (int i = 0; i < 64; ++i) env.Frame(kDt);
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 4);
    env.Frame(kDt);
    EXPECT_EQ(Stage(0), 5);
    // The halves can agree in two ways. Found on the left, the extra copy goes and neither half
    // shows the picture; found on the right, the missing copy appears and both show it.
    EXPECT_NEAR(m.GetElementAlpha(CPictureGame::kHiddenBaseId), 0, 1e-9) << "found on the left: the copy faded out";
    EXPECT_NEAR(m.GetElementAlpha(CFtd::kRightCopyBaseId + 2), 1, 1e-9) << "found on the right: the copy faded in";
    EXPECT_NEAR(m.GetElementAlpha(CPictureGame::kHiddenBaseId + 2), 1, 1e-9);
    EXPECT_FALSE(G().IsComplete());
}

TEST_F(FtdGame, TheLastDifferenceClearsTheGameWithItsDialogAtOnceAndItIsCountedOnce) {
    StartWith(Picture("solid.png", 100, 100) + Picture("coin.png", 300, 300, true));
    CPicturesSet& m = *G().MainDialog();
    EXPECT_DOUBLE_EQ(m.GetElementAlpha(CFtd::kRightCopyBaseId + 1), 1) << "a coin is drawn in both halves";
    EXPECT_STREQ(m.GetElementText(CFtd::kLeftCountId), "1") << "a coin is no difference";
    env.Click(120, 120);
    int frames = 0;
    // The bound ends the loop if completion never comes. The expected count is 131 frames, well
    // below it.
    while (!G().IsComplete() && frames < 500) {
        env.Frame(kDt);
        ++frames;
    }
    ASSERT_TRUE(G().IsComplete()) << "the coin still to find holds nothing back";
    EXPECT_EQ(frames, 64 + 1 + 64 + 1 + 1) << "a second in stage 2, one in stage 3, then 4 and done at once";
    EXPECT_NE(G().CompletionDialog(), nullptr) << "at once";
    EXPECT_TRUE(G().IsOver());
    EXPECT_EQ(Stage(1), 1);
    EXPECT_EQ(env.Heard("LevelComplete"), "LevelCompleteFanfares");
    // Frames of no length let the game update again without time passing, so a completion counted
    // or sounded once per frame would show up here.
    for (int i = 0; i < 4; ++i) env.Frame(0);
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 1) << "counted in the picture games' one counter";
    EXPECT_EQ(env.Heard("LevelComplete"), "");
    env.Click(320, 320);
    EXPECT_EQ(Stage(1), 1) << "no click counts once the game is over";
    env.Frames(0.5, kDt);
    env.Press(G().CompletionDialog(), CMiniGame::kCompleteCloseId);
    EXPECT_EQ(env.Heard("music"), "music:-1/700");
    // These seconds let the game close and report to its owner. From here on only env may be used,
    // as the game is gone.
    env.Frames(3, kDt);
    EXPECT_EQ(env.game, nullptr);
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.completed);
}

TEST_F(FtdGame, AClickedCoinRunsItsStagesAndIsNeverAHintsTarget) {
    StartWith(Picture("coin.png", 100, 100, true) + Picture("solid.png", 300, 300) + Picture("coin.png", 500, 100, true));
    env.Settle();
    env.Click(120, 120);
    EXPECT_EQ(Stage(0), 2);
    // Several seeds are tried so that a random choice that included the coins would be likely to
    // show. The one difference at (300, 300) is 40 x 40, so the target has to be its centre, (320,
    // 320).
    for (int seed : {1, 2, 3, 4, 5, 6}) {
        env.kiln.Random_Seed(seed);
        env.Press(G().MainDialog(), CPictureGame::kHintId);
        ASSERT_NE(G().Trail(), nullptr);
        double x = 0, y = 0;
        G().MainDialog()->GetElementPos(CPictureGame::kHintFinishId, &x, &y);
        EXPECT_EQ(x, 320);
        EXPECT_EQ(y, 320);
        EXPECT_DOUBLE_EQ(G().Trail()->cx[0], 1297);
        EXPECT_DOUBLE_EQ(G().Trail()->cy[0], 720);
        // Ready again at once for the next seed.
        while (G().HintCharge() < 1) env.Frame(1.0);
        env.Frame(kDt);
    }
}

TEST_F(FtdGame, AHintWithNoDifferenceLeftDoesNothingAndKeepsItsCharge) {
    StartWith(Picture("solid.png", 100, 100) + Picture("coin.png", 300, 300, true));
    env.Settle();
    env.Click(120, 120);
    env.Frame(kDt);
    // The game must still be running here, so that the hint is refused for want of a target and
    // not because the game is over. The only difference is already in stage 2, and the coin does
    // not count as one.
    ASSERT_FALSE(G().IsOver()) << "the find's stages are still running";
    env.Press(G().MainDialog(), CPictureGame::kHintId);
    EXPECT_EQ(G().Trail(), nullptr);
    EXPECT_EQ(G().HintCharge(), 1);
    EXPECT_EQ(env.Heard("hog_trail"), "");
}

// Two differences are still unfound, so the hint would have a target; only the confirmed skip can
// hold it back. The skip is reported once and leaves the completion counter at 0.
TEST_F(FtdGame, OnceSkippedTheHintAndSkipButtonsDoNothing) {
    StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 300, 300));
    env.Settle();
    env.Press(G().MainDialog(), CPictureGame::kSkipId);
    env.Frames(0.3, kDt);
    env.Press(G().SkipDialog(), CMiniGame::kSkipYesId);
    EXPECT_EQ(env.Heard("music"), "music:-1/1500");
    env.Frames(0.3, kDt);
    env.Press(G().MainDialog(), CPictureGame::kHintId);
    env.Press(G().MainDialog(), CPictureGame::kSkipId);
    EXPECT_EQ(G().Trail(), nullptr);
    EXPECT_EQ(G().SkipDialog(), nullptr);
    env.Frames(3, kDt);
    EXPECT_EQ(env.owner.reports, 1);
    EXPECT_TRUE(env.owner.skipped);
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 0);
}

TEST_F(FtdGame, LevelOnesStartBubbleComesAfterTheIntroAndTheStuckOneAfterTwentySecondsWithHintsOn) {
    // Bubbles need both level 1 and hints switched on; the second and third cases each take away
    // one of the two.
    struct Case {
        int level;
        bool hints;
        bool bubbles;
    } cases[] = {{1, true, true}, {1, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        env.SetHints(c.hints);
        StartWith(Picture("solid.png", 100, 100) + Picture("solid.png", 300, 300), c.level);
        // Checking at 1.4 s and again 0.2 s later brackets the moment the start bubble opens.
        env.Frames(1.4, kDt);
        EXPECT_EQ(G().Bubble(), nullptr) << "level " << c.level;
        env.Frames(0.2, kDt);
        ASSERT_EQ(G().Bubble() != nullptr, c.bubbles) << "level " << c.level << " hints " << c.hints;
        if (c.bubbles) {
            EXPECT_EQ(G().Bubble()->FileName(), CFtd::kStartHint);
            // This point would find the first picture if no bubble were open. As it stays at stage
            // 1, the wait for the stuck bubble below passes without a find.
            env.Click(120, 120);
            EXPECT_EQ(Stage(0), 1) << "no find while a bubble is open";
            env.Frames(1.0, kDt);
            env.CloseBubble();
            ASSERT_EQ(G().Bubble(), nullptr);
        }
        env.Frames(21, kDt);
        ASSERT_EQ(G().Bubble() != nullptr, c.bubbles) << "the stuck bubble, level " << c.level;
        if (c.bubbles) EXPECT_EQ(G().Bubble()->FileName(), CPictureGame::kStuckHint);
    }
}

}  // namespace
}  // namespace picturetest
