/*
 * Plays a scene's frames by elapsed time and checks which frame is current and how much time is
 * left over. Each test parses a small generated scene, hands it to the animation, and sets the
 * rate and looping before updating. Time passes in Update alone; Render then passes the current
 * frame on to the scene.
 */
#include "framework/frame_anim.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/scene2d.h"
#include "tests/framework/scene_file_writer.h"

namespace {

// A scene of the given frame count.
void MakeScene(CScene2D& scene, uint32_t frames) {
    scenetest::SceneFile file;
    file.frames = frames;
    const std::vector<uint8_t> bytes = file.Bytes();
    // ASSERT_TRUE leaves only this helper, so after a failed parse the calling test still runs on.
    ASSERT_TRUE(scene.Parse(bytes.data(), bytes.size(), 2, 0));
}

TEST(FrameAnim, StartsAtThirtyFramesASecondLooping) {
    CFrameAnim anim;
    EXPECT_EQ(anim.Frame(), 0);
    EXPECT_DOUBLE_EQ(anim.Time(), 0);
    EXPECT_TRUE(anim.Loop());
    // The default is this eight-digit value and not 1.0 / 30: the comparison allows a difference
    // of a few units in the last place, far less than lies between the two.
    EXPECT_DOUBLE_EQ(anim.FrameTime(), 0.03333333);
}

TEST(FrameAnim, UpdateAdvancesWrapsAndHolds) {
    // The expected time is what remains after whole frames. Looping over 4 frames at 10 fps, 0.45
    // s makes four steps, 1, 2, 3 and 0, and keeps 0.05. With looping off the last frame holds and
    // the remainder is dropped.
    struct Case {
        const char* what;
        uint32_t frames;
        double fps;
        bool loop;
        std::vector<double> steps;
        int frame;
        double time;
    } cases[] = {
        {"10 fps, 0.35 s: three frames, 0.05 s kept", 10, 10, true, {0.35}, 3, 0.05},
        {"small steps add up", 10, 10, true, {0.04, 0.04, 0.04}, 1, 0.02},
        {"looping wraps to 0", 4, 10, true, {0.45}, 0, 0.05},
        {"loop off holds the last frame", 4, 10, false, {1.0}, 3, 0.0},
        {"fps 0 freezes on frame 0", 4, 0, true, {10.0}, 0, 0.0},
        {"a negative rate freezes too", 4, -5, true, {10.0}, 0, 0.0},
        {"an endless step changes nothing", 4, 10, true, {std::numeric_limits<double>::infinity()}, 0, 0.0},
        {"a scene without frames stays on 0", 0, 10, false, {1.0}, 0, 0.0},
    };
    for (const Case& c : cases) {
        CScene2D scene;
        MakeScene(scene, c.frames);
        CFrameAnim anim(&scene);
        anim.SetFps(c.fps);
        // Has to follow SetFps, which turns looping back on.
        anim.SetLoop(c.loop);
        for (double dt : c.steps) anim.Update(dt);
        EXPECT_EQ(anim.Frame(), c.frame) << c.what;
        EXPECT_NEAR(anim.Time(), c.time, 1e-9) << c.what;
    }
}

TEST(FrameAnim, AHugeStepEndsAndStaysInRange) {
    CScene2D scene;
    MakeScene(scene, 7);
    CFrameAnim anim(&scene);
    anim.SetFps(30);
    // At 30 fps this is about 3e13 frames, far too many to step through one by one. Only the range
    // of the result is checked, not which frame it lands on.
    anim.Update(1e12);
    EXPECT_GE(anim.Frame(), 0);
    EXPECT_LT(anim.Frame(), 7);
    EXPECT_LT(anim.Time(), anim.FrameTime());
    anim.SetLoop(false);
    anim.Update(1e12);
    EXPECT_EQ(anim.Frame(), 6);
}

TEST(FrameAnim, SetFpsRestartsAndRenderDrawsTheCurrentFrame) {
    CScene2D scene;
    MakeScene(scene, 10);
    CFrameAnim anim(&scene);
    anim.SetLoop(false);
    anim.Update(0.1);
    // Three frames of 0.03333333 s take 0.09999999 s, just within the 0.1 s given.
    EXPECT_EQ(anim.Frame(), 3);
    // The invisible draw comes first, while the scene is still on frame 0. After a visible one the
    // scene would be on 3 either way and the check would show nothing.
    anim.Render(0.0f, 0, 0, 0, 1);
    EXPECT_EQ(scene.CurrentFrame(), 0) << "alpha 0 draws nothing";
    anim.Render(0.5f, 0, 0, 0, 1);
    EXPECT_EQ(scene.CurrentFrame(), 3);
    anim.SetFps(20);
    EXPECT_EQ(anim.Frame(), 0);
    EXPECT_DOUBLE_EQ(anim.Time(), 0);
    // Looping was switched off above, so this shows that SetFps resets it together with the frame
    // and the time.
    EXPECT_TRUE(anim.Loop());
    EXPECT_DOUBLE_EQ(anim.FrameTime(), 0.05);
}

}  // namespace
