/*
 * Runs the audio mixer against a capture device, which records its output and whose clock the
 * tests step by hand, so results can be checked sample by sample. A typical test makes its own
 * Mixer, fills a buffer through Lock and Unlock, sets attributes, calls Play, moves the clock with
 * Advance and compares Recorded with the expected values. The recording is interleaved stereo, so
 * output frame k is at samples 2k and 2k + 1, while buffer cursors are byte offsets in the
 * buffer's own format. Later tests feed the mixer from a counting source instead of stored bytes.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/audio_device.h"

namespace {

// The test programs run with SDL's dummy audio driver: an output that nobody hears.
const bool kDummyDriver = SDL_setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

using platform::audio::BufferFormat;
using platform::audio::Device;
using platform::audio::SoundBuffer;
namespace audio = platform::audio;

// A capture device and its clock.
struct Mixer {
    // Must be declared before capture: members are initialised in this order, and ActiveCapture
    // can find the capture device only once Create has made it. The capture pointer does not own
    // anything and is of no use after device is reset.
    std::unique_ptr<Device> device = Device::Create("capture");
    audio::testing::Capture* capture = audio::testing::ActiveCapture();

    // A buffer filled with the given interleaved samples.
    std::unique_ptr<SoundBuffer> Buffer(int channels, int rate, const std::vector<int16_t>& samples) {
        // Buffer sizes are in bytes, two for each 16-bit sample, so 2000 samples ask for 4000
        // bytes.
        auto b = device->CreateBuffer(BufferFormat{channels, rate}, uint32_t(samples.size() * 2));
        // An ASSERT macro returns void and would not compile in a function that returns a pointer,
        // so the failure is recorded here and null is returned.
        EXPECT_TRUE(b);
        if (!b) return nullptr;
        Fill(*b, 0, samples);
        return b;
    }
    // Offset is in bytes. A failed ASSERT here leaves only Fill, and the calling test goes on.
    static void Fill(SoundBuffer& b, uint32_t offset, const std::vector<int16_t>& samples) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        ASSERT_TRUE(b.Lock(offset, uint32_t(samples.size() * 2), &p1, &n1, &p2, &n2));
        std::memcpy(p1, samples.data(), n1);
        // A region that runs past the buffer's end comes back in two parts; the second takes the
        // samples from byte n1 on and lands at the buffer's start.
        if (n2) std::memcpy(p2, reinterpret_cast<const uint8_t*>(samples.data()) + n1, n2);
        ASSERT_TRUE(b.Unlock(p1, n1, p2, n2));
    }
    // Gives the play cursor in bytes: divide by 4 for stereo frames or by 2 for mono. The write
    // position is fetched but not used.
    static uint32_t Cursor(const SoundBuffer& b) {
        uint32_t play = 0, write = 0;
        EXPECT_TRUE(b.GetCurrentPosition(&play, &write));
        return play;
    }
};

std::vector<int16_t> Constant(size_t n, int16_t value) { return std::vector<int16_t>(n, value); }

// Makes stereo data in which each sample tells its frame and side: frame 30 is 130 on the left and
// -130 on the right. No sample is 0 in the lengths used here, so silence cannot be mistaken for
// data.
std::vector<int16_t> Ramp(size_t frames) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        s[2 * i] = int16_t(100 + i);
        s[2 * i + 1] = int16_t(-100 - int(i));
    }
    return s;
}

TEST(AudioMixer, CaptureBackendIsPickedByNameAndSaysSo) {
    Mixer m;
    ASSERT_TRUE(m.device);
    EXPECT_STREQ(m.device->BackendName(), "capture");
    EXPECT_NE(m.capture, nullptr);
    auto null = Device::Create("null");
    ASSERT_TRUE(null);
    EXPECT_STREQ(null->BackendName(), "null");
}

TEST(AudioMixer, DefaultOrderFallsBackToNullWithoutAnOutputDevice) {
    // The variable was set during static initialisation, before any test opened a device. The
    // overwrite argument of 0 keeps a driver that the environment already names.
    ASSERT_TRUE(kDummyDriver);
    {
        {
            // A null name asks for the default order, and the inner scope closes this device
            // before the next one is opened.
            auto d = Device::Create(nullptr);
            ASSERT_TRUE(d);
            EXPECT_STREQ(d->BackendName(), "sdl");
        }
        // A name that matches no backend is not an error: it ends up with the same choice as the
        // default order.
        auto unknown = Device::Create("no-such-backend");
        ASSERT_TRUE(unknown);
        EXPECT_STREQ(unknown->BackendName(), "sdl");
    }
    const char* old = SDL_getenv("SDL_AUDIODRIVER");
    // Copied, because the pointer from SDL_getenv may not survive the SDL_setenv call below.
    std::string saved = old ? old : "";
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto d = Device::Create(nullptr);
    // Put back before the checks, so that a failing ASSERT cannot leave the bad driver name in
    // force for later tests.
    SDL_setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->BackendName(), "null");
}

TEST(AudioMixer, AttenuationBecomesGainAndOutOfRangeValuesAreRefused) {
    // Attenuation is in hundredths of a decibel, so the gain is 10^(attenuation / 2000): -600
    // gives 10^-0.3, about 0.501, and -2000 gives 0.1. The lowest value, -10000, is expected to be
    // full silence.
    struct Case {
        long attenuation;
        double gain;
    } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-4000, 0.01}, {-9999, 1.0e-5}, {-10000, 0.0}};
    for (const Case& c : cases) {
        Mixer m;
        auto b = m.Buffer(2, 44100, Constant(2000, 20000));
        ASSERT_TRUE(b->SetVolume(c.attenuation)) << c.attenuation;
        EXPECT_EQ(b->GetVolume(), c.attenuation);
        b->Play(false);
        m.capture->Advance(10);
        const auto out = m.capture->Recorded();
        EXPECT_NEAR(out[0], 20000.0 * c.gain, 0.6) << "attenuation " << c.attenuation;
        EXPECT_NEAR(out[1], 20000.0 * c.gain, 0.6) << "attenuation " << c.attenuation;
    }
    Mixer m;
    auto b = m.Buffer(1, 44100, Constant(10, 1));
    // A valid value other than the default is set first, so the loop can tell a refused call from
    // one that resets or clamps the volume.
    ASSERT_TRUE(b->SetVolume(-1234));
    for (long bad : {1L, 100L, -10001L, -20000L}) {
        EXPECT_FALSE(b->SetVolume(bad)) << bad;
        EXPECT_EQ(b->GetVolume(), -1234) << "a refused value leaves the volume: " << bad;
    }
}

TEST(AudioMixer, OneShotStopsAtItsEndAndRewinds) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(100));
    ASSERT_TRUE(b->Play(false));
    EXPECT_EQ(b->GetStatus(), audio::Status_Playing);
    m.capture->Advance(60);
    EXPECT_EQ(Mixer::Cursor(*b), 60u * 4);
    // 60 + 90 = 150 output frames from a 100-frame buffer, so the end falls inside this step. The
    // recording then holds 200 ramp samples and 100 zeros.
    m.capture->Advance(90);
    const auto out = m.capture->Recorded();
    ASSERT_EQ(out.size(), 300u);
    const auto ramp = Ramp(100);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(out[i], ramp[i]) << "sample " << i;
    for (size_t i = 200; i < 300; ++i) ASSERT_EQ(out[i], 0) << "after the end, sample " << i;
    EXPECT_EQ(b->GetStatus(), 0u);
    EXPECT_EQ(Mixer::Cursor(*b), 0u);
}

TEST(AudioMixer, LoopWrapsToTheStart) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(100));
    ASSERT_TRUE(b->Play(true));
    EXPECT_EQ(b->GetStatus(), audio::Status_Playing | audio::Status_Looping);
    // Uneven steps, so a wrap falls inside a mixing call.
    for (uint32_t n : {33u, 100u, 117u}) m.capture->Advance(n);
    const auto out = m.capture->Recorded();
    const auto ramp = Ramp(100);
    ASSERT_EQ(out.size(), 500u);
    // The ramp has 200 samples in its 100 frames, so the expected value repeats every 200 samples.
    // The cursor ends at frame 250 % 100 = 50, byte 200.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i % 200]) << "sample " << i;
    EXPECT_EQ(Mixer::Cursor(*b), 50u * 4);
    EXPECT_EQ(b->GetStatus(), audio::Status_Playing | audio::Status_Looping);
    b->Stop();
    m.capture->Advance(10);
    EXPECT_EQ(Mixer::Cursor(*b), 50u * 4) << "a stopped buffer keeps its cursor";
}

TEST(AudioMixer, ALoopShorterThanOneOutputStepStaysInsideItsBuffer) {
    Mixer m;
    // At 192,000 Hz one output frame moves more than 4 frames of a 3-frame loop.
    auto b = m.Buffer(1, 192000, {1000, 2000, 3000});
    b->Play(true);
    // Each output frame moves about 192000 / 44100 = 4.35 source frames, so one step may have to
    // wrap twice: from frame 2 it reaches 6.35, which is 0.35 in a loop of 3.
    for (uint32_t n : {1u, 7u, 64u}) m.capture->Advance(n);
    const auto out = m.capture->Recorded();
    // Interpolating between frames of the loop can only give values from 1000 to 3000, so a value
    // outside that range would have come from beyond the buffer.
    for (int16_t s : out) {
        ASSERT_GE(s, 1000);
        ASSERT_LE(s, 3000);
    }
    // Three mono frames take 6 bytes, so a valid cursor is below 6.
    EXPECT_LT(Mixer::Cursor(*b), 6u);
}

TEST(AudioMixer, PlayCursorAdvancesWithTheClockInTheBuffersOwnFormat) {
    struct Case {
        int channels, rate;
        uint32_t ms;
        uint32_t expectBytes;
    } cases[] = {
        {2, 44100, 100, 4410 * 4},
        {1, 44100, 100, 4410 * 2},
        {1, 22050, 100, 2205 * 2},
        {2, 11025, 200, 2205 * 4},
        {2, 48000, 100, 4800 * 4},
    };
    // Expected bytes are rate x ms / 1000 x channels x 2: 22,050 Hz mono for 100 ms is 2205
    // frames, or 4410 bytes.
    for (const Case& c : cases) {
        Mixer m;
        // One second of data, more than the longest step of 200 ms, so the one-shot does not end
        // and rewind its cursor before it is read.
        auto b = m.Buffer(c.channels, c.rate, Constant(size_t(c.rate) * c.channels, 5));
        b->Play(false);
        m.capture->AdvanceMs(c.ms);
        const uint32_t cursor = Mixer::Cursor(*b);
        // Resampling steps are fixed point: allow one frame.
        EXPECT_NEAR(double(cursor), double(c.expectBytes), double(c.channels * 2))
            << c.channels << " ch " << c.rate << " Hz";
        EXPECT_EQ(cursor % uint32_t(c.channels * 2), 0u) << "cursor on a whole frame";
    }
}

TEST(AudioMixer, MonoIsHeardOnBothSidesAndSlowRatesAreStretched) {
    Mixer m;
    // 4 frames at 11,025 Hz become 16 output frames.
    auto b = m.Buffer(1, 11025, {0, 400, 800, 1200});
    b->Play(false);
    m.capture->Advance(16);
    const auto out = m.capture->Recorded();
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
        // Each source frame lasts 44100 / 11025 = 4 output frames and the values between are
        // interpolated linearly: output frame 6 is halfway from 400 to 800, so 600. Nothing
        // follows the last frame, so frames 12 to 15 hold 1200.
        EXPECT_NEAR(out[2 * i], std::min<double>(i * 100.0, 1200.0), 1.0) << "frame " << i;
    }
    EXPECT_EQ(b->GetStatus(), 0u);
}

TEST(AudioMixer, VoicesAddAndTheSumIsClipped) {
    struct Case {
        int16_t a, b, expect;
    } cases[] = {{1000, 2000, 3000}, {30000, 30000, 32767}, {-30000, -30000, -32768}, {-5, 5, 0}};
    for (const Case& c : cases) {
        Mixer m;
        auto a = m.Buffer(1, 44100, Constant(4, c.a));
        // Both buffers last 4 frames, 4 mono samples against 8 stereo ones, so a mono and a stereo
        // voice sound together throughout the step.
        auto b = m.Buffer(2, 44100, Constant(8, c.b));
        a->Play(false);
        b->Play(false);
        m.capture->Advance(2);
        const auto out = m.capture->Recorded();
        // The sum has to be formed in a type wider than 16 bits and then limited: 30000 + 30000 =
        // 60000 becomes 32767 instead of wrapping to a negative value. Samples 0 and 3 cover the
        // left and the right side.
        EXPECT_EQ(out[0], c.expect) << c.a << " + " << c.b;
        EXPECT_EQ(out[3], c.expect) << c.a << " + " << c.b;
    }
}

TEST(AudioMixer, ARegionRefilledWhilePlayingIsHeardWholeOrNotAtAll) {
    Mixer m;
    // Two segments of 100 frames, as the music stream refills its segments.
    auto b = m.Buffer(2, 44100, Constant(400, 111));
    b->Play(true);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 400 bytes are 100 stereo frames, the first of the two segments.
    ASSERT_TRUE(b->Lock(0, 400, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(p2, nullptr);
    // Half of the segment is written when the mixer passes over it.
    auto* s = static_cast<int16_t*>(p1);
    for (int i = 0; i < 100; ++i) s[i] = 222;
    // Plays the first segment while it is locked and half written. What has been written through
    // the lock must not be heard before Unlock.
    m.capture->Advance(100);
    for (int i = 100; i < 200; ++i) s[i] = 222;
    ASSERT_TRUE(b->Unlock(p1, n1, p2, n2));
    // Plays the second segment, output samples 200 to 399, then loops to the first one, samples
    // 400 to 599, which now has the new bytes.
    m.capture->Advance(200);
    const auto out = m.capture->Recorded();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(out[i], 111) << "locked region plays its old bytes, sample " << i;
    for (int i = 200; i < 400; ++i) ASSERT_EQ(out[i], 111) << "other segment, sample " << i;
    for (int i = 400; i < 600; ++i) ASSERT_EQ(out[i], 222) << "after the unlock the new bytes, sample " << i;
}

TEST(AudioMixer, LockWrapsPastTheEndAndRefusesBadRequests) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(100));
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The buffer has 400 bytes, so 80 bytes from 360 split into 40 up to the end and 40 from the
    // start.
    ASSERT_TRUE(b->Lock(360, 80, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 40u);
    ASSERT_NE(p2, nullptr);
    const auto ramp = Ramp(100);
    // Sample 180 is at byte 360, where the lock begins.
    EXPECT_EQ(std::memcmp(p1, ramp.data() + 180, 40), 0) << "parts hold the current bytes";
    EXPECT_EQ(std::memcmp(p2, ramp.data(), 40), 0);

    void* q1 = nullptr;
    uint32_t k1 = 0;
    EXPECT_FALSE(b->Lock(0, 4, &q1, &k1, nullptr, nullptr)) << "one lock at a time";
    // Swapped parts are refused without ending the lock, which is why the correct Unlock below
    // still succeeds.
    EXPECT_FALSE(b->Unlock(p2, n1, p1, n2)) << "parts not from Lock";
    std::memset(p1, 0, n1);
    std::memset(p2, 0, n2);
    ASSERT_TRUE(b->Unlock(p1, n1, p2, n2));
    b->Play(true);
    m.capture->Advance(100);
    const auto out = m.capture->Recorded();
    for (int i = 0; i < 200; ++i) {
        // Each cleared part of 40 bytes is 20 samples: 180 to 199 from the first part and 0 to 19
        // from the second.
        const bool cleared = i < 20 || i >= 180;
        ASSERT_EQ(out[i], cleared ? 0 : ramp[i]) << "sample " << i;
    }

    EXPECT_FALSE(b->Lock(400, 4, &q1, &k1, nullptr, nullptr)) << "offset at the end";
    EXPECT_FALSE(b->Lock(0, 401, &q1, &k1, nullptr, nullptr)) << "more than the buffer";
    EXPECT_FALSE(b->Lock(0, 0, &q1, &k1, nullptr, nullptr)) << "nothing";
    // 396 + 8 = 404 passes the end by 4 bytes, and the null arguments leave nowhere to report
    // them.
    EXPECT_FALSE(b->Lock(396, 8, &q1, &k1, nullptr, nullptr)) << "a wrap with no second part to give";
    EXPECT_TRUE(b->Lock(0, 4, &q1, &k1, nullptr, nullptr)) << "a refused lock leaves the buffer unlocked";
    EXPECT_TRUE(b->Unlock(q1, k1, nullptr, 0));
    EXPECT_FALSE(b->Unlock(q1, k1, nullptr, 0)) << "not locked";
    EXPECT_FALSE(b->SetCurrentPosition(401));
    // A stereo frame has 4 bytes, so byte 42 lies inside the frame that starts at 40.
    EXPECT_TRUE(b->SetCurrentPosition(42));
    EXPECT_EQ(Mixer::Cursor(*b), 40u) << "rounded down to a frame";
}

TEST(AudioMixer, BuffersOfFormatsItCannotHoldAreRefused) {
    Mixer m;
    // The cases show the limits: one or two channels, a rate above 0 and up to 192,000 Hz, and a
    // size that is not zero and holds whole frames. Six bytes are refused for stereo because a
    // frame takes four.
    struct Case {
        int channels, rate;
        uint32_t bytes;
        bool ok;
    } cases[] = {
        {1, 44100, 2, true},   {2, 8000, 4, true},    {3, 44100, 6, false}, {0, 44100, 4, false},
        {2, 44100, 0, false},  {2, 44100, 6, false},  {1, 0, 2, false},     {1, 192000, 2, true},
        {1, 192001, 2, false}, {1, -5, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(m.device->CreateBuffer(BufferFormat{c.channels, c.rate}, c.bytes)), c.ok)
            << c.channels << " ch " << c.rate << " Hz " << c.bytes << " bytes";
}

TEST(AudioMixer, ABufferMayOutliveItsDevice) {
    auto m = std::make_unique<Mixer>();
    auto b = m->Buffer(2, 44100, Ramp(10));
    // Destroys the device while the buffer lives on. The buffer must still answer calls and be
    // destroyed without touching the device.
    m.reset();
    EXPECT_EQ(audio::testing::ActiveCapture(), nullptr);
    EXPECT_TRUE(b->Play(true));
    EXPECT_TRUE(b->SetVolume(-100));
    b.reset();
}

// --- Level, pan, rate, pause, slides, groups, duplicates and pulled buffers ---

// A source that counts: frame i holds i (capped), so a test can tell what was pulled.
struct CountingSource : audio::SoundSource {
    // Also the length of one pass when looping.
    uint32_t length;  // frames before the end
    // The position of the next frame to give; a test may change it to make the source jump.
    uint32_t next = 0;
    // Counts frames over all passes and does not go back when the source loops.
    uint32_t pulled = 0;
    bool sawLoop = false;
    explicit CountingSource(uint32_t frames) : length(frames) {}
    // Gives frames valued 1000 + position, so none of the frames checked here looks like silence.
    // Without looping it may return fewer frames than asked, which tells the mixer that the sound
    // has ended. With looping it fills the whole request: 60 frames from a source of 50 are 1000
    // to 1049, then 1000 to 1009.
    uint32_t Pull(int16_t* out, uint32_t frames, bool loop) override {
        sawLoop = sawLoop || loop;
        uint32_t n = 0;
        while (n < frames) {
            if (next == length) {
                if (!loop) break;
                next = 0;
            }
            out[n++] = int16_t(1000 + next++);
        }
        pulled += n;
        return n;
    }
};

TEST(AudioMixer, LevelAndPanGiveEachSideItsShare) {
    struct Case {
        float level, pan;
        double left, right;
    } cases[] = {
        {1.0f, 0.0f, 1.0, 1.0},  {0.5f, 0.0f, 0.5, 0.5},  {0.0f, 0.0f, 0.0, 0.0},  {1.0f, -1.0f, 1.0, 0.0},
        {1.0f, 1.0f, 0.0, 1.0},  {0.5f, -1.0f, 0.5, 0.0}, {0.5f, 1.0f, 0.0, 0.5},  {1.0f, 0.5f, 0.5, 1.0},
        {1.0f, -0.25f, 1.0, 0.75},
    };
    // Pan only lowers the far side and never boosts the near one: left is level x min(1, 1 - pan)
    // and right is level x min(1, 1 + pan). A pan of -0.25 keeps the left at 1 and brings the
    // right to 0.75.
    for (const Case& c : cases) {
        Mixer m;
        auto b = m.Buffer(1, 44100, Constant(100, 20000));
        ASSERT_TRUE(b->SetLevel(c.level));
        ASSERT_TRUE(b->SetPan(c.pan));
        b->Play(false);
        m.capture->Advance(10);
        const auto out = m.capture->Recorded();
        EXPECT_NEAR(out[8], 20000.0 * c.left, 1.0) << "level " << c.level << " pan " << c.pan;
        EXPECT_NEAR(out[9], 20000.0 * c.right, 1.0) << "level " << c.level << " pan " << c.pan;
    }
}

TEST(AudioMixer, OutOfRangeAttributesAreRefusedAndLeaveTheBuffer) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(10));
    for (float bad : {-0.01f, 1.01f, 100.0f}) EXPECT_FALSE(b->SetLevel(bad)) << bad;
    for (float bad : {-1.01f, 1.01f}) EXPECT_FALSE(b->SetPan(bad)) << bad;
    for (int bad : {0, -44100, audio::kMaxRate + 1}) EXPECT_FALSE(b->SetRate(bad)) << bad;
    EXPECT_FALSE(b->SlideTo({.level = 2.0f}, 100));
    // The level target alone would be valid. The getters below show that it was not applied or
    // started before the pan was refused.
    EXPECT_FALSE(b->SlideTo({.level = 0.5f, .pan = -3.0f}, 100)) << "one bad target refuses the slide";
    EXPECT_FALSE(b->SetGroup(audio::kGroups));
    EXPECT_FALSE(m.device->SetGroupLevel(0, 0.5f)) << "group 0 stays at full level";
    EXPECT_FALSE(m.device->SetGroupLevel(1, 1.5f));
    EXPECT_FALSE(b->IsSliding());
    EXPECT_EQ(b->GetLevel(), 1.0f);
    EXPECT_EQ(b->GetPan(), 0.0f);
    EXPECT_EQ(b->GetRate(), 44100);
}

TEST(AudioMixer, ARateTwiceTheDatasPlaysItTwiceAsFastAndHalfAsSlow) {
    struct Case {
        int rate;
        double sourcePerOutput;
    } cases[] = {{88200, 2.0}, {22050, 0.5}, {44100, 1.0}, {66150, 1.5}};
    for (const Case& c : cases) {
        Mixer m;
        auto b = m.Buffer(2, 44100, Ramp(1000));
        ASSERT_TRUE(b->SetRate(c.rate));
        b->Play(false);
        m.capture->Advance(200);
        const auto out = m.capture->Recorded();
        // Output frame k reads source position k x rate / 44100. At 22,050 Hz odd frames fall
        // halfway between two ramp values, and rounding them to whole samples is what the
        // tolerance of 0.51 allows for.
        for (size_t k = 0; k < 200; ++k)
            ASSERT_NEAR(out[2 * k], 100.0 + k * c.sourcePerOutput, 0.51) << "rate " << c.rate << " frame " << k;
        // At 66,150 Hz, 200 output frames cover 300 source frames, so the cursor is at byte 1200.
        EXPECT_EQ(Mixer::Cursor(*b), uint32_t(200 * c.sourcePerOutput) * 4) << "rate " << c.rate;
    }
}

TEST(AudioMixer, PauseAndResumeKeepTheCursorAndTheLoop) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(100));
    EXPECT_FALSE(b->Pause()) << "not playing";
    EXPECT_FALSE(b->Resume()) << "not paused";
    b->Play(true);
    m.capture->Advance(30);
    ASSERT_TRUE(b->Pause());
    EXPECT_EQ(b->GetStatus(), audio::Status_Paused | audio::Status_Looping);
    // The output runs on while the buffer is paused, so these 50 frames are recorded as silence in
    // samples 60 to 159.
    m.capture->Advance(50);
    EXPECT_EQ(Mixer::Cursor(*b), 30u * 4);
    ASSERT_TRUE(b->Resume());
    EXPECT_EQ(b->GetStatus(), audio::Status_Playing | audio::Status_Looping);
    m.capture->Advance(100);
    const auto out = m.capture->Recorded();
    const auto ramp = Ramp(100);
    for (size_t i = 0; i < 50; ++i) ASSERT_EQ(out[60 + 2 * i], 0) << "paused, frame " << i;
    // Playback goes on from frame 30 and passes the loop's end at k = 70, where (30 + 70) % 100 is
    // 0.
    for (size_t k = 0; k < 100; ++k) ASSERT_EQ(out[160 + 2 * k], ramp[2 * ((30 + k) % 100)]) << "resumed, frame " << k;
    b->Stop();
    EXPECT_FALSE(b->Resume()) << "a stopped buffer is not paused";
}

TEST(AudioMixer, SlidesMoveLinearlyOnTheMixersClockAndEndExactly) {
    Mixer m;
    auto b = m.Buffer(1, 44100, Constant(44100, 20000));
    b->Play(true);
    // The length is in output frames, not milliseconds: the steps of 500, 499 and 1 below add up
    // to exactly 1000.
    ASSERT_TRUE(b->SlideTo({.level = 0.0f, .pan = 1.0f}, 1000));
    EXPECT_TRUE(b->IsSliding());
    m.capture->Advance(500);
    EXPECT_TRUE(b->IsSliding());
    EXPECT_NEAR(b->GetLevel(), 0.5f, 1e-6);
    EXPECT_NEAR(b->GetPan(), 0.5f, 1e-6);
    m.capture->Advance(499);
    EXPECT_TRUE(b->IsSliding()) << "one frame to go";
    m.capture->Advance(1);
    EXPECT_FALSE(b->IsSliding());
    EXPECT_EQ(b->GetLevel(), 0.0f);
    EXPECT_EQ(b->GetPan(), 1.0f);
    const auto out = m.capture->Recorded();
    // Right side: the level alone (pan towards it); left: level x (1 - pan).
    for (size_t k : {0u, 250u, 500u, 750u, 999u}) {
        // Pan rises as the level falls, so 1 - pan equals the level and the left side follows its
        // square. At frame 500 the right is 20000 x 0.5 = 10000 and the left 20000 x 0.25 = 5000.
        const double level = 1.0 - k / 1000.0;
        EXPECT_NEAR(out[2 * k + 1], 20000.0 * level, 25.0) << "right, frame " << k;
        EXPECT_NEAR(out[2 * k], 20000.0 * level * level, 25.0) << "left, frame " << k;
    }

    // A slide runs on while the buffer is stopped, and a setter ends its attribute's.
    auto c = m.Buffer(2, 44100, Ramp(100));
    // This buffer is never played, so only the mixer's clock can move its slides. Halfway, the
    // rate is (44100 + 88200) / 2 = 66150.
    ASSERT_TRUE(c->SlideTo({.level = 0.0f, .rate = 88200}, 300));
    m.capture->Advance(150);
    EXPECT_NEAR(c->GetLevel(), 0.5f, 1e-6);
    EXPECT_EQ(c->GetRate(), 66150);
    // Ends the rate's slide but not the level's, so the rate must still be 44100 when the level
    // arrives.
    ASSERT_TRUE(c->SetRate(44100));
    EXPECT_TRUE(c->IsSliding()) << "the level still slides";
    m.capture->Advance(150);
    EXPECT_FALSE(c->IsSliding());
    EXPECT_EQ(c->GetRate(), 44100);
    ASSERT_TRUE(c->SlideTo({.pan = -1.0f}, 0));
    EXPECT_EQ(c->GetPan(), -1.0f) << "a slide of no length is set at once";
    EXPECT_FALSE(c->IsSliding());
}

TEST(AudioMixer, ARateSlideCoversTheAverageDistance) {
    Mixer m;
    auto b = m.Buffer(1, 44100, Constant(44100, 1));
    b->Play(false);
    ASSERT_TRUE(b->SlideTo({.rate = 88200}, 4410));
    m.capture->Advance(4410);
    // The rate climbs evenly from 1 to 2 source frames per output frame, 1.5 on average, so 4410
    // output frames cover 6615 source frames. Halving the cursor turns mono bytes into frames.
    EXPECT_NEAR(double(Mixer::Cursor(*b)) / 2, 4410 * 1.5, 2.0);
    EXPECT_EQ(b->GetRate(), 88200);
}

TEST(AudioMixer, APausedDeviceStopsTheClockOfEveryBuffer) {
    Mixer m;
    auto b = m.Buffer(2, 44100, Ramp(100));
    b->Play(false);
    b->SlideTo({.level = 0.0f}, 1000);
    m.capture->Advance(10);
    m.device->Pause();
    EXPECT_TRUE(m.device->IsPaused());
    // A paused device still records its output as silence, while cursors and slides stand still:
    // the level stays at 1 - 10 / 1000 = 0.99.
    m.capture->Advance(500);
    EXPECT_EQ(Mixer::Cursor(*b), 40u);
    EXPECT_NEAR(b->GetLevel(), 0.99f, 1e-6) << "the slide waits too";
    m.device->Resume();
    m.capture->Advance(1);
    const auto out = m.capture->Recorded();
    // 10 frames played and 500 paused put the silence in samples 20 to 1019, so sample 1020 is the
    // first one heard after Resume.
    for (size_t i = 20; i < 1020; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
    EXPECT_NE(out[1020], 0);
    EXPECT_EQ(Mixer::Cursor(*b), 44u);
}

TEST(AudioMixer, AGroupLevelScalesItsBuffersOnly) {
    Mixer m;
    auto a = m.Buffer(1, 44100, Constant(100, 10000));
    auto b = m.Buffer(1, 44100, Constant(100, 1000));
    ASSERT_TRUE(a->SetGroup(2));
    ASSERT_TRUE(m.device->SetGroupLevel(2, 0.25f));
    a->Play(false);
    b->Play(false);
    m.capture->Advance(5);
    // Only the first buffer is in group 2: 10000 x 0.25 = 2500, plus 1000 from the other at full
    // level.
    EXPECT_NEAR(m.capture->Recorded()[8], 2500 + 1000, 1.0);
}

TEST(AudioMixer, ADuplicatePlaysTheSameBytesWithItsOwnCursor) {
    Mixer m;
    auto a = m.Buffer(2, 44100, Ramp(100));
    a->SetLevel(0.5f);
    auto b = m.device->DuplicateBuffer(*a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetLevel(), 0.5f) << "attributes are copied";
    EXPECT_EQ(b->GetStatus(), 0u);
    b->SetLevel(1.0f);
    // Silences the original, which still moves its cursor, so what is heard below comes from the
    // duplicate alone. It also shows that levels are separate once the copy is made.
    a->SetLevel(0.0f);
    a->Play(false);
    m.capture->Advance(20);
    b->Play(false);
    // Written through the original after the duplicate was made. Output sample 40 is the
    // duplicate's first frame, so a 7 there means both read the same bytes.
    Mixer::Fill(*a, 0, Constant(200, 7));  // heard in both
    m.capture->Advance(10);
    EXPECT_EQ(Mixer::Cursor(*a), 30u * 4);
    EXPECT_EQ(Mixer::Cursor(*b), 10u * 4);
    const auto out = m.capture->Recorded();
    EXPECT_EQ(out[40], 7);
    a.reset();
    m.capture->Advance(5);
    EXPECT_EQ(Mixer::Cursor(*b), 15u * 4) << "a duplicate outlives its original";
}

TEST(AudioMixer, APulledBufferPlaysWhatItsSourceGivesUntilItEnds) {
    Mixer m;
    auto source = std::make_shared<CountingSource>(300);
    auto b = m.device->CreatePulledBuffer(BufferFormat{1, 44100}, source);
    ASSERT_TRUE(b);
    // A pulled buffer has no stored bytes, so its size is 0 and it refuses locks, cursor queries
    // and duplication.
    EXPECT_EQ(b->Size(), 0u);
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_FALSE(b->Lock(0, 2, &p, &n, nullptr, nullptr));
    EXPECT_FALSE(b->GetCurrentPosition(nullptr, nullptr));
    EXPECT_FALSE(m.device->DuplicateBuffer(*b));
    b->Play(false);
    m.capture->Advance(100);
    // The frame after the current one is needed for interpolation, so the mixer reads slightly
    // ahead of what it has played.
    EXPECT_LE(source->pulled, 102u) << "pulls only what it plays, and the frame after";
    // The callback gets the number of frames pulled but not yet played. Returning false keeps
    // them; returning true, as in the second half, drops them.
    b->WithSource([&](uint32_t buffered) {
        EXPECT_EQ(source->pulled - buffered, 100u) << "played = pulled - buffered";
        return false;
    });
    // 100 + 250 = 350 frames are asked of a source of 300, so the last 50 are silent.
    m.capture->Advance(250);
    const auto out = m.capture->Recorded();
    for (size_t k = 0; k < 300; ++k) ASSERT_EQ(out[2 * k], 1000 + int(k)) << "frame " << k;
    for (size_t k = 300; k < 350; ++k) ASSERT_EQ(out[2 * k], 0) << "after the end, frame " << k;
    EXPECT_EQ(b->GetStatus(), 0u);
    EXPECT_FALSE(source->sawLoop);

    // Looping is the source's; dropping the buffered frames after a move.
    auto loop = std::make_shared<CountingSource>(50);
    auto c = m.device->CreatePulledBuffer(BufferFormat{1, 44100}, loop);
    c->Play(true);
    // Starts the recording again at index 0, so that the frame numbers below count from this
    // buffer's first output.
    m.capture->ClearRecording();
    m.capture->Advance(120);
    // After 120 frames of a 50-frame loop the next value would be 1020. Moving the source alone
    // would let frames already buffered sound first, so they are dropped and output frame 120 is
    // 1010.
    c->WithSource([&](uint32_t) {
        loop->next = 10;
        return true;
    });
    m.capture->Advance(5);
    const auto more = m.capture->Recorded();
    EXPECT_EQ(more[2 * 60], 1010) << "looped";
    EXPECT_EQ(more[2 * 120], 1010) << "moved at once";
    EXPECT_EQ(c->GetStatus(), audio::Status_Playing | audio::Status_Looping);
}

TEST(AudioMixer, APulledBufferAtTwiceItsRatePullsTwiceAsMuch) {
    Mixer m;
    auto source = std::make_shared<CountingSource>(100000);
    auto b = m.device->CreatePulledBuffer(BufferFormat{1, 22050}, source);
    // The data is at 22,050 Hz, so this rate plays it at double speed, which is one source frame
    // for each output frame.
    b->SetRate(44100);
    b->Play(false);
    m.capture->Advance(1000);
    b->WithSource([&](uint32_t buffered) {
        EXPECT_EQ(source->pulled - buffered, 1000u);
        return false;
    });
    b->SetRate(88200);
    m.capture->Advance(1000);
    b->WithSource([&](uint32_t buffered) {
        // The first 1000 output frames used 1000 source frames; at 88,200 Hz the next 1000 use two
        // each, which makes 3000.
        EXPECT_EQ(source->pulled - buffered, 3000u);
        return false;
    });
    const auto out = m.capture->Recorded();
    // Output frame 1500 is 500 frames after the rate change, at source position 1000 + 500 x 2 =
    // 2000.
    EXPECT_EQ(out[2 * 1500], 1000 + 2000);
}

}  // namespace
