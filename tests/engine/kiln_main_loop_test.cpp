/*
 * Checks the timing and control of System_Start: the delta given to each frame, the frame cap, the
 * frame count per second, and when frames stop or the loop ends. Time comes from the driver's
 * clock, which the frame functions move forward themselves, so the expected values are exact.
 * Window events are scripted for set times on that clock. Deltas are mostly checked from the
 * second frame on, since the first has no frame before it to measure from.
 */
#include <vector>

#include "platform/window.h"
#include "tests/engine/engine_fixture.h"

namespace {

using testsupport::KeyEvent;
using testsupport::WindowEvent;

// Each frame records its delta and then lets the given milliseconds pass, so the
// next frame's elapsed time is exactly that (no frame cap).
TEST_F(EngineTest, DeltaIsClampedAbove200Milliseconds) {
    Initiate();
    const std::vector<uint32_t> gaps = {16, 200, 201, 5000, 50};
    std::vector<float> deltas;
    size_t frame = 0;
    onFrame = [&] {
        deltas.push_back(k->Timer_GetDelta());
        // Five gaps need six frames: deltas[i + 1] is the result of gaps[i], and the last frame
        // only records.
        if (frame == gaps.size()) return true;
        driver.clock.Advance(gaps[frame++]);
        return false;
    };
    ASSERT_TRUE(k->System_Start());
    ASSERT_EQ(deltas.size(), 6u);
    EXPECT_FLOAT_EQ(deltas[1], 0.016f);
    EXPECT_FLOAT_EQ(deltas[2], 0.2f) << "0.2 s stays";
    EXPECT_FLOAT_EQ(deltas[3], 0.01f) << "0.201 s without a frame cap becomes 0.01 s";
    EXPECT_FLOAT_EQ(deltas[4], 0.01f);
    EXPECT_FLOAT_EQ(deltas[5], 0.05f);
    // The engine's time adds up the deltas handed out, not the real time, so the 5000 ms gap adds
    // just 0.01 s.
    float sum = 0;
    for (float d : deltas) sum += d;
    EXPECT_FLOAT_EQ(k->Timer_GetTime(), sum);
}

// With a frame cap, a gap over 200 ms gives one frame period instead of 0.01 s. At 40 frames per
// second that is 1000 / 40 = 25 ms, so each gap of 900 ms becomes 0.025 s.
TEST_F(EngineTest, ClampedDeltaBecomesTheFixedPeriod) {
    k->System_SetStateInt(State_Fps, 40);  // 25 ms
    Initiate();
    std::vector<float> deltas;
    onFrame = [&] {
        deltas.push_back(k->Timer_GetDelta());
        driver.clock.Advance(900);
        return deltas.size() == 3;
    };
    ASSERT_TRUE(k->System_Start());
    EXPECT_FLOAT_EQ(deltas[1], 0.025f);
    EXPECT_FLOAT_EQ(deltas[2], 0.025f);
}

// With a 20 ms period and 5 ms spent in a frame, the loop sleeps 1 ms at a time
// while more than 1 ms remains (elapsed 5 to 18) and polls over the last one.
TEST_F(EngineTest, PacingSleepsOnlyWhileMoreThanOneMillisecondRemains) {
    k->System_SetStateInt(State_Fps, 50);
    Initiate();
    std::vector<float> deltas;
    std::vector<int> sleeps;
    int sleepsAtFrame = 0;
    onFrame = [&] {
        deltas.push_back(k->Timer_GetDelta());
        // Sleeps() is a running total, so the count at the end of the last frame is taken off to
        // get the sleeps between two frames.
        sleeps.push_back(driver.clock.Sleeps() - sleepsAtFrame);
        driver.clock.Advance(5);
        sleepsAtFrame = driver.clock.Sleeps();
        return deltas.size() == 4;
    };
    ASSERT_TRUE(k->System_Start());
    for (size_t i = 1; i < deltas.size(); ++i) {
        EXPECT_FLOAT_EQ(deltas[i], 0.02f) << "frame " << i;
        // 5 ms spent in the frame plus 14 sleeps of 1 ms make 19. The last millisecond is polled,
        // which gives the full 20.
        EXPECT_EQ(sleeps[i], 14) << "frame " << i;
    }
}

// Frames 100 ms apart: frame 11 finds 1001 ms since the window began, publishes the
// ten frames before it and starts a new window without counting itself.
TEST_F(EngineTest, FramesPerSecondWindowSkipsTheFrameThatClosesIt) {
    // The list starts at 0, so fps[i] is what frame i + 1 saw.
    Initiate();
    std::vector<int> fps;
    onFrame = [&] {
        fps.push_back(k->Timer_GetFPS());
        driver.clock.Advance(100);
        return fps.size() == 22;
    };
    ASSERT_TRUE(k->System_Start());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fps[i], 0) << "frame " << i + 1;
    EXPECT_EQ(fps[10], 10) << "frame 11";
    // Frame 21 comes exactly 1000 ms after frame 11, and a window closes only after more than
    // that. Frame 22, at 1100 ms, closes it.
    EXPECT_EQ(fps[20], 10) << "frame 21 still sees the first window";
    EXPECT_EQ(fps[21], 10) << "frame 22: frames 12 to 21, frame 11 in neither window";
}

TEST_F(EngineTest, FrameCallbackTrueEndsTheLoopAndSkipsRender) {
    Initiate();
    int frames = 0, renders = 0;
    // The third frame returns true, so it ends the loop before its render: three frames but two
    // renders.
    onFrame = [&] { return ++frames == 3; };
    onRender = [&] { ++renders; };
    ASSERT_TRUE(k->System_Start());
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(renders, 2);
}

TEST_F(EngineTest, EventsNotTakenByAFrameAreDropped) {
    Initiate();
    driver.At(0, KeyEvent(true, 'A'));
    int frame = 0;
    // Each flag starts with the value that fails its check, so the test cannot pass if a frame
    // never ran.
    bool sawKeyDown = false, secondFrameEvent = true, secondFrameKey = true;
    onFrame = [&] {
        ++frame;
        if (frame == 1) {
            sawKeyDown = k->Input_KeyDown('A') && k->Input_GetKey() == 'A';
            return false;  // leaves the event in the queue
        }
        InputEvent e;
        secondFrameEvent = k->Input_GetEvent(&e);
        secondFrameKey = k->Input_KeyDown('A') || k->Input_GetKey() != 0;
        return true;
    };
    ASSERT_TRUE(k->System_Start());
    EXPECT_TRUE(sawKeyDown);
    EXPECT_FALSE(secondFrameEvent);
    EXPECT_FALSE(secondFrameKey);
}

TEST_F(EngineTest, InactiveWindowMakesNoFramesAndNoTime) {
    // The state functions take no captures, so the counters have to be static. They are set to
    // zero here because statics keep their values if the test is run again.
    static int lost, gained;
    lost = gained = 0;
    k->System_SetStateFunc(State_FocusLostFunc, [] { return ++lost, false; });
    k->System_SetStateFunc(State_FocusGainFunc, [] { return ++gained, false; });
    Initiate();
    std::vector<uint32_t> frameTimes;
    std::vector<float> deltas;
    const uint32_t start = driver.Elapsed();
    driver.At(start + 50, WindowEvent(platform::testing::WindowChange::FocusLost));
    driver.At(start + 550, WindowEvent(platform::testing::WindowChange::FocusGained));
    onFrame = [&] {
        // The time is noted before the clock moves, so it is the time at which the frame began.
        frameTimes.push_back(driver.Elapsed());
        deltas.push_back(k->Timer_GetDelta());
        driver.clock.Advance(10);
        return driver.Elapsed() > start + 600;
    };
    ASSERT_TRUE(k->System_Start());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(gained, 1);
    // Frames last 10 ms, so one may still begin up to 10 ms after the loss at start + 50 before
    // the loop stops making them.
    for (uint32_t t : frameTimes) EXPECT_FALSE(t > start + 60 && t < start + 550) << "frame at " << t;
    // The first frame after reactivation has the whole pause as elapsed time: clamped.
    size_t resumed = 0;
    while (resumed < frameTimes.size() && frameTimes[resumed] < start + 550) ++resumed;
    // Stops the test if no frame came after the focus returned, as the next line would read past
    // the end.
    ASSERT_LT(resumed, deltas.size());
    EXPECT_FLOAT_EQ(deltas[resumed], 0.01f);
    float sum = 0;
    for (float d : deltas) sum += d;
    EXPECT_FLOAT_EQ(k->Timer_GetTime(), sum) << "no time passes while suspended";
}

// The loop can end only through frames made while the window is inactive, so reaching the count of
// five is itself the proof.
TEST_F(EngineTest, DontSuspendKeepsMakingFramesWhileInactive) {
    k->System_SetStateBool(State_DontSuspend, true);
    Initiate();
    driver.At(driver.Elapsed() + 20, WindowEvent(platform::testing::WindowChange::FocusLost));
    int framesWhileInactive = 0;
    onFrame = [&] {
        if (!impl()->active) ++framesWhileInactive;
        driver.clock.Advance(10);
        return framesWhileInactive == 5;
    };
    ASSERT_TRUE(k->System_Start());
    EXPECT_EQ(framesWhileInactive, 5);
}

TEST_F(EngineTest, CloseRequestEndsTheLoopUnlessTheExitCallbackRefuses) {
    // Static for the exit callback, which has no captures. Both are set again here for each run.
    static int asked;
    static bool allow;
    asked = 0;
    allow = false;
    k->System_SetStateFunc(State_ExitFunc, [] { return ++asked, allow; });
    Initiate();
    // The first request at 10 ms is refused, the answer changes at 30 ms, and the second request
    // at 40 ms is accepted. The callback is therefore asked twice.
    driver.At(driver.Elapsed() + 10, testsupport::QuitEvent());
    driver.AtDo(driver.Elapsed() + 30, [] { allow = true; });
    driver.At(driver.Elapsed() + 40, testsupport::QuitEvent());
    int frames = 0;
    onFrame = [&] {
        ++frames;
        driver.clock.Advance(5);
        // A backstop: if the second request were ignored too, the loop would still end and the
        // frame count would fail the test.
        return frames > 1000;
    };
    ASSERT_TRUE(k->System_Start());
    EXPECT_EQ(asked, 2);
    EXPECT_LT(frames, 1000) << "the second request closed the window";
    // After a close through the loop the engine still holds its old handle, although the window no
    // longer exists. It may be compared with null but not used.
    EXPECT_EQ(k->System_GetStateHwnd(State_Hwnd) != nullptr, true) << "the engine forgets its window at shutdown";
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
}

}  // namespace
