/*
 * Plays small generated videos through a filter graph and checks which frames, times and events
 * come out. A recording renderer stands at the end of the graph and stores what it is offered and
 * given. Time moves only when a test advances the manual clock, and after each advance the test
 * waits for the graph to settle before it counts frames. Builds, runs and stops go through one
 * fixture, whose graph may hold several source and renderer pairs. The picture pattern encodes
 * frame number and position, so a wrong frame, row or byte order shows in the pixel values.
 */
#include "platform/video/filter_graph.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video/video_writer.h"

namespace {

using namespace platform::video;
namespace vt = platform::video::testing;

// Accepts what it is told to and keeps every frame it receives.
class RecordingRenderer : public BaseVideoRenderer {
public:
    // With false the renderer refuses every type, which makes a connection fail.
    explicit RecordingRenderer(bool acceptRgb24 = true) : acceptRgb24_(acceptRgb24) {}
    // Leaves the graph while the overrides and members of this class still exist. By the time the
    // base destructor runs, the mutex and the frame lists are already gone.
    ~RecordingRenderer() override { LeaveGraph(); }

    // Records the offer before judging it, so refused types are listed too and tests can check the
    // order in which they were tried.
    Result CheckMediaType(const MediaType& type) override {
        offered.push_back(type);
        return acceptRgb24_ && type.subtype == SubType::RGB24 ? kOk : kFail;
    }
    Result SetMediaType(const MediaType& type) override {
        agreed = type;
        return kOk;
    }
    // Copies the picture bytes, so tests can inspect them after the call has returned. Frame and
    // time are added under one lock to keep both lists the same length for a reader on another
    // thread.
    Result DoRenderSample(const MediaSample& sample) override {
        std::lock_guard<std::mutex> lock(mutex_);
        frames.emplace_back(sample.GetPointer(), sample.GetPointer() + sample.GetActualDataLength());
        times.push_back(sample.StartTime());
        return kOk;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames.size();
    }
    // Returns a copy made under the lock, or an empty vector before the first frame.
    std::vector<uint8_t> Last() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames.empty() ? std::vector<uint8_t>{} : frames.back();
    }
    // Gives -1 before the first frame, which no real start time in these tests equals.
    double LastTime() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times.empty() ? -1 : times.back();
    }

    std::vector<MediaType> offered;
    MediaType agreed;

private:
    bool acceptRgb24_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<double> times;
};

// Frame f, pixel (x, y): red = frame, green = x, blue = y (a recognisable pattern).
uint32_t Pattern(int f, int x, int y) { return (uint32_t(f) << 16) | (uint32_t(x * 10) << 8) | uint32_t(y * 100 + 1); }

// Owns the clock, the folder and the graph. Renderers are locals of the test body and are
// destroyed before TearDown, so they leave a graph that still exists.
class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::SetGraphClock(&clock_);
        // A writable array, because mkdtemp puts the chosen name in place of the X characters.
        char pattern[] = "/tmp/kiln_graph_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The graph goes first, while its clock is still installed and its video files still
        // exist.
        graph.reset();
        vt::SetGraphClock(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string MakeVideo(const std::string& name, VideoParams params) {
        const std::string path = dir + "/" + name;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(WriteVideo(path, params, Pattern)) << name;
        return path;
    }
    // Builds source + renderer + connection; returns the connect result.
    Result Build(const std::string& path, RecordingRenderer& renderer) {
        // A second call adds another source and renderer to the same graph, which is how one
        // control comes to drive two videos.
        if (!graph) graph = FilterGraph::Create();
        Result r = graph->AddFilter(&renderer, "TEXTURERENDERER");
        if (Failed(r)) return r;
        SourceFilter* source = nullptr;
        r = graph->AddSourceFilter(path.c_str(), "SOURCE", &source);
        // The renderer has already been added at this point and stays in the graph until its
        // destructor takes it out.
        if (Failed(r)) return r;
        Pin* in = nullptr;
        Pin* out = nullptr;
        EXPECT_EQ(renderer.FindPin("In", &in), kOk);
        EXPECT_EQ(source->FindPin("Output", &out), kOk);
        return graph->Connect(out, in);
    }
    void Step(uint32_t ms) {
        clock_.Advance(ms);
        // Without this wait a count could be read before the frames now due were delivered. A
        // failed ASSERT here leaves Step only, not the calling test.
        ASSERT_TRUE(vt::WaitUntilSettled());
    }

    vt::ManualGraphClock clock_;
    std::string dir;
    std::unique_ptr<FilterGraph> graph;
};

TEST_F(FilterGraphTest, DeliversBottomUpPaddedRgb24FramesAtTheirTimes) {
    // The numbers are width, height, frames per second and frame count: 5 by 2 pixels, 4 frames at
    // 2 per second, so frame 1 is due at 500 ms.
    const std::string path = MakeVideo("a.nut", {5, 2, 2, 4, VideoCodec::RawBgr24, "nut"});
    RecordingRenderer renderer;
    ASSERT_EQ(Build(path, renderer), kOk);
    EXPECT_EQ(renderer.agreed.subtype, SubType::RGB24);
    EXPECT_EQ(renderer.agreed.formatType, FormatType::VideoInfo);
    EXPECT_EQ(renderer.agreed.bitmap.width, 5);
    EXPECT_EQ(renderer.agreed.bitmap.height, 2) << "bottom-up frames have a positive height";

    auto control = graph->QueryMediaControl();
    ASSERT_EQ(control->Run(), kOk);
    ASSERT_TRUE(vt::WaitUntilSettled());
    ASSERT_EQ(renderer.Count(), 1u) << "frame 0 is due at once";
    std::vector<uint8_t> frame = renderer.Last();
    ASSERT_EQ(frame.size(), 16u * 2) << "pitch (3*5+3)&~3 = 16";
    // Buffer row 0 is the bottom picture row (y = 1); bytes blue, green, red.
    for (int row = 0; row < 2; ++row) {
        const int y = 1 - row;
        for (int x = 0; x < 5; ++x) {
            const uint32_t want = Pattern(0, x, y);
            const uint8_t* p = &frame[row * 16 + x * 3];
            EXPECT_EQ(p[0], want & 0xFF) << "x " << x << " row " << row;
            EXPECT_EQ(p[1], (want >> 8) & 0xFF);
            EXPECT_EQ(p[2], (want >> 16) & 0xFF);
        }
    }

    Step(499);
    EXPECT_EQ(renderer.Count(), 1u) << "frame 1 is not due before 0.5 s";
    Step(1);
    EXPECT_EQ(renderer.Count(), 2u);
    EXPECT_DOUBLE_EQ(renderer.LastTime(), 0.5);
    EXPECT_EQ(renderer.Last()[2], 1) << "red byte carries the frame number";
    control->Stop();
}

TEST_F(FilterGraphTest, EndOfStreamIsPostedOnceAndPositionZeroRestarts) {
    const std::string path = MakeVideo("b.nut", {3, 1, 2, 4, VideoCodec::RawBgr24, "nut"});  // 2 s
    RecordingRenderer renderer;
    ASSERT_EQ(Build(path, renderer), kOk);
    auto control = graph->QueryMediaControl();
    auto position = graph->QueryMediaPosition();
    auto events = graph->QueryMediaEvent();
    control->Run();
    long code = 0;
    intptr_t p1 = 0, p2 = 0;
    // Nineteen steps reach 1900 ms. All four frames have been shown by then, the last at 1.5 s,
    // but the stream ends only when that frame's half second is over, at 4 / 2 = 2 s.
    for (int i = 0; i < 19; ++i) Step(100);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), kTimeout) << "not complete before 2 s";
    Step(100);
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), kOk);
    EXPECT_EQ(code, Event_Complete);
    EXPECT_EQ(events->FreeEventParams(code, p1, p2), kOk);
    Step(1000);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), kTimeout) << "posted once";
    EXPECT_EQ(renderer.Count(), 4u);

    // The graph was not stopped after the end, so going back to zero is enough to deliver frame 0
    // again without another Run.
    ASSERT_EQ(position->PutCurrentPosition(0), kOk);
    ASSERT_TRUE(vt::WaitUntilSettled());
    EXPECT_EQ(renderer.Count(), 5u);
    EXPECT_EQ(renderer.LastTime(), 0.0) << "restarted with frame 0";
    double seconds = -1;
    position->GetCurrentPosition(&seconds);
    EXPECT_NEAR(seconds, 0.0, 1e-9);
    Step(250);
    position->GetCurrentPosition(&seconds);
    EXPECT_NEAR(seconds, 0.25, 1e-9);
    control->Stop();
}

TEST_F(FilterGraphTest, StopStopsEveryVideoOfTheGraph) {
    const std::string path = MakeVideo("c.nut", {3, 1, 4, 40, VideoCodec::RawBgr24, "nut"});
    RecordingRenderer first, second;
    ASSERT_EQ(Build(path, first), kOk);
    ASSERT_EQ(Build(path, second), kOk);
    auto control = graph->QueryMediaControl();
    control->Run();
    Step(500);
    // At 4 frames per second, frames 0, 1 and 2 are due at 0, 0.25 and 0.5 s.
    EXPECT_EQ(first.Count(), 3u);
    EXPECT_EQ(second.Count(), 3u);
    control->Stop();
    Step(2000);
    EXPECT_EQ(first.Count(), 3u);
    EXPECT_EQ(second.Count(), 3u);
    // The 2000 ms that passed while stopped do not count: the position is still 0.5 s, and 250 ms
    // later frame 3 is due. A fourth frame and no fifth also shows that frame 2 is not delivered
    // again.
    control->Run();
    Step(250);
    EXPECT_EQ(first.Count(), 4u) << "a run continues where the stop left off";
    EXPECT_EQ(second.Count(), 4u);
    control->Stop();
}

TEST_F(FilterGraphTest, ConvertsOtherPixelFormatsAfterOfferingTheirOwn) {
    const std::string path = MakeVideo("d.mkv", {7, 3, 1, 2, VideoCodec::Ffv1, "matroska"});
    RecordingRenderer renderer;
    ASSERT_EQ(Build(path, renderer), kOk);
    ASSERT_EQ(renderer.offered.size(), 2u);
    EXPECT_EQ(renderer.offered[0].subtype, SubType::RGB32) << "the decoder's own type first";
    EXPECT_EQ(renderer.offered[1].subtype, SubType::RGB24);
    graph->QueryMediaControl()->Run();
    ASSERT_TRUE(vt::WaitUntilSettled());
    std::vector<uint8_t> frame = renderer.Last();
    // (3*7+3)&~3 = 24 bytes a row, so the buffer has 72 bytes and the pixel checked below starts
    // at 2*24 + 6*3 = 66. FFV1 is lossless, so its bytes can be compared exactly.
    const int pitch = Rgb24Pitch(7);
    ASSERT_EQ(frame.size(), size_t(pitch) * 3);
    const uint32_t want = Pattern(0, 6, 0);  // top row lands in the last buffer row
    const uint8_t* p = &frame[2 * pitch + 6 * 3];
    EXPECT_EQ(p[0], want & 0xFF);
    EXPECT_EQ(p[1], (want >> 8) & 0xFF);
    EXPECT_EQ(p[2], (want >> 16) & 0xFF);
    graph->QueryMediaControl()->Stop();
}

TEST_F(FilterGraphTest, RefusedSourcesAndConnections) {
    const std::string good = MakeVideo("e.nut", {3, 1, 1, 1, VideoCodec::RawBgr24, "nut"});
    const std::string garbage = dir + "/garbage.avi";
    {
        std::ofstream out(garbage, std::ios::binary);
        // A fixed formula gives the same bytes on every run.
        for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) >> 3));
    }
    struct Case {
        const char* what;
        std::string path;
        bool acceptRgb24;
        Result expected;
    } cases[] = {
        {"missing file", dir + "/none.nut", true, kNotFound},
        {"garbage bytes", garbage, true, kNotFound},
        {"a URL is not a file", "http://127.0.0.1:1/x.nut", true, kNotFound},
        {"renderer refuses every type", good, false, kCannotConnect},
        {"good file", good, true, kOk},
    };
    // All cases share the fixture's graph. The good file comes last and must still connect after
    // the failed attempts before it.
    for (const Case& c : cases) {
        RecordingRenderer renderer(c.acceptRgb24);
        EXPECT_EQ(Build(c.path, renderer), c.expected) << c.what;
    }
    Pin* pin = nullptr;
    RecordingRenderer renderer;
    // This renderer belongs to no graph; its pins can be looked up all the same.
    EXPECT_EQ(renderer.FindPin("Output", &pin), kNotFound);
    EXPECT_EQ(pin, nullptr);
}

}  // namespace
