// Frames paced when vertical sync is asked for and the swap does not wait for the
// display's retrace. The headless display refreshes at 60 Hz: a 16 ms period.
#include <ostream>
#include <vector>

#include "platform/gfx/device.h"
#include "tests/engine/engine_fixture.h"

namespace {

namespace gfx = platform::gfx;

class PacingTest : public EngineTest {
protected:
    void TearDown() override {
        gfx::testing::UseRealSwap();
        EngineTest::TearDown();
    }

    struct FrameSeen {
        uint32_t start;  // ms since the driver began
        float delta;
        int fps;
    };

    // Runs the loop, every frame drawn and presented, until ms have passed. A frame
    // of the work table takes that many ms before it is drawn.
    std::vector<FrameSeen> Run(uint32_t ms, const std::vector<uint32_t>& work = {}) {
        std::vector<FrameSeen> frames;
        const uint32_t end = driver.Elapsed() + ms;
        onFrame = [&] {
            frames.push_back({driver.Elapsed(), k->Timer_GetDelta(), k->Timer_GetFPS()});
            if (frames.size() <= work.size()) driver.clock.Advance(work[frames.size() - 1]);
            return driver.Elapsed() >= end;
        };
        onRender = [&] {
            if (!k->Gfx_BeginScene(nullptr)) return;
            k->Gfx_Clear(0xFF000000);
            k->Gfx_EndScene();
        };
        EXPECT_TRUE(k->System_Start());
        return frames;
    }
};

struct PacingCase {
    const char* name;
    int fpsState;
    gfx::testing::SwapBehaviour swap;
    float delta;      // of a frame once the loop runs steadily, in s
    bool loopSleeps;  // the loop itself sleeps between frames
};

const PacingCase kCases[] = {
    // Xvfb's software rasteriser: the interval is taken, the swap returns at once.
    {"SwapReturnsAtOnce", -1, {true, 0}, 0.016f, true},
    {"SwapIntervalRefused", -1, {false, 0}, 0.016f, true},
    // A real retrace wait paces the frames and the loop adds none of its own.
    {"SwapWaitsForTheRetrace", -1, {true, 17}, 0.017f, false},
    {"FixedFrameRate", 40, {true, 0}, 0.025f, true},
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class PacingCaseTest : public PacingTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingCaseTest, FramesKeepTheRefreshPeriodWhateverTheSwapDoes) {
    const PacingCase& c = GetParam();
    gfx::testing::SetSwapBehaviour(c.swap);
    k->System_SetStateInt(State_Fps, c.fpsState);
    Initiate();
    const uint32_t begin = driver.Elapsed();
    const int sleepsBefore = driver.clock.Sleeps();
    const std::vector<FrameSeen> frames = Run(3000);
    const int sleeps = driver.clock.Sleeps() - sleepsBefore;
    ASSERT_FALSE(frames.empty());
    // The first round of presents may be measured unpaced; from the second second on
    // every frame keeps the period.
    int steady = 0;
    for (const FrameSeen& f : frames) {
        if (f.start < begin + 1000) continue;
        ++steady;
        EXPECT_NEAR(f.delta, c.delta, 0.0015f) << "frame at " << f.start - begin;
    }
    const double expected = 2.0 / c.delta;
    EXPECT_NEAR(steady, expected, expected * 0.05);
    EXPECT_NEAR(frames.back().fps, 1 / c.delta, 2.5) << "the frames-per-second count";
    if (c.loopSleeps) {
        EXPECT_GT(sleeps, steady * 8) << "1 ms sleeps while more than 1 ms remains";
    } else {
        EXPECT_LE(sleeps, int(frames.size()) + 2) << "only the swaps wait";
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, PacingCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

// Slow frames first (a loading screen), fast ones after: the slow rounds measure
// nothing and pacing starts once the presents come back fast.
TEST_F(PacingTest, PacingStartsWhenSlowFramesBecomeFast) {
    gfx::testing::SetSwapBehaviour({true, 0});
    k->System_SetStateInt(State_Fps, -1);
    Initiate();
    const std::vector<uint32_t> work(60, 40);
    const std::vector<FrameSeen> frames = Run(4000, work);
    ASSERT_GT(frames.size(), 100u);
    EXPECT_FLOAT_EQ(frames[30].delta, 0.04f);
    const uint32_t fastFrom = frames[60].start;
    int unpaced = 0;
    for (size_t i = 61; i < frames.size(); ++i)
        if (frames[i].delta < 0.015f) ++unpaced;
    EXPECT_LE(unpaced, 40) << "paced within a few rounds of presents";
    for (const FrameSeen& f : frames)
        if (f.start > fastFrom + 500) EXPECT_NEAR(f.delta, 0.016f, 0.0015f) << "frame at " << f.start;
}

// Paced frames keep the loop's delta rules: a frame after a long stall gets 0.01 s
// as an uncapped one does, and the time is the sum of the deltas.
TEST_F(PacingTest, APacedLoopClampsALongStallAsBefore) {
    gfx::testing::SetSwapBehaviour({false, 0});
    k->System_SetStateInt(State_Fps, -1);
    Initiate();
    std::vector<uint32_t> work(10, 0);
    work[5] = 500;
    const std::vector<FrameSeen> frames = Run(800, work);
    ASSERT_GT(frames.size(), 8u);
    EXPECT_NEAR(frames[5].delta, 0.016f, 0.0015f);
    EXPECT_FLOAT_EQ(frames[6].delta, 0.01f);
    EXPECT_NEAR(frames[7].delta, 0.016f, 0.0015f);
    float sum = 0;
    for (const FrameSeen& f : frames) sum += f.delta;
    EXPECT_FLOAT_EQ(k->Timer_GetTime(), sum);
}

}  // namespace
