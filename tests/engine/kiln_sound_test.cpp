// The engine's sound layer: effects, streams, tracker modules and channels, heard
// through the mixer's capture backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "tests/engine/sound_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tools/sound/ogg_encode.h"

namespace {

namespace audio = platform::audio;
using soundtest::Constant;
using soundtest::Level;
using soundtest::Ramp;
using soundtest::Wav;
using soundtest::kRowFrames;

// Held as a double so that a frame count divided by it keeps its fraction.
constexpr double kRate = audio::kOutputRate;

// --- With state 4 off ---

class SoundLayerOff : public EngineTest {};

TEST_F(SoundLayerOff, EveryOperationAnswersAsForAnUnloadedLibraryAndNoDeviceOpens) {
    // With this default a device that did open would show up as an active capture, so the null
    // checks below mean something.
    audio::testing::SetDefaultBackend("capture");
    Initiate();
    EXPECT_EQ(audio::testing::ActiveCapture(), nullptr) << "no device opened";
    EXPECT_EQ(impl()->soundLibrary, nullptr);
    const auto wav = Wav(1, 44100, Constant(100, 1000));
    const char* data = reinterpret_cast<const char*>(wav.data());
    const uint32_t size = uint32_t(wav.size());
    // The values mark the outputs as untouched: Music_GetPos must fail without writing to them.
    int order = 7, row = 7;
    // The calls run while the table is being built, in the order written, and the loop below just
    // compares. Double holds handles, flags, counts and seconds alike.
    struct Case {
        const char* op;
        double got, expect;
    } cases[] = {
        {"Effect_Load", double(k->Effect_Load(data, size)), 0},
        {"Effect_Play", double(k->Effect_Play(2)), 0},
        {"Effect_PlayEx", double(k->Effect_PlayEx(2, 100, 0, 1.0f, true)), 0},
        {"Music_Load", double(k->Music_Load(data, size)), 0},
        {"Music_Play", double(k->Music_Play(2, true, 100, 0, 0)), 0},
        {"Music_GetAmplification", double(k->Music_GetAmplification(2)), -1},
        {"Music_GetLength", double(k->Music_GetLength(2)), -1},
        {"Music_GetPos", double(k->Music_GetPos(2, &order, &row)), 0},
        {"Music_GetInstrVolume", double(k->Music_GetInstrVolume(2, 0)), -1},
        {"Music_GetChannelVolume", double(k->Music_GetChannelVolume(2, 0)), -1},
        {"Stream_Load", double(k->Stream_Load(data, size)), 0},
        {"Stream_Play", double(k->Stream_Play(2, false, 100)), 0},
        {"Channel_IsPlaying", double(k->Channel_IsPlaying(2)), 0},
        {"Channel_GetLength", double(k->Channel_GetLength(2)), -1},
        {"Channel_GetPos", double(k->Channel_GetPos(2)), -1},
        {"Channel_IsSliding", double(k->Channel_IsSliding(2)), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expect) << c.op;
    EXPECT_EQ(order, 7) << "Music_GetPos leaves its outputs";
    // The operations without a result only must not reach anything.
    k->Effect_Free(2);
    // Handle 2 is the lowest that could name something real, since real handles are above 1. No
    // result can be checked here, so the test is that these calls return and no device appears.
    k->Music_Free(2);
    k->Music_SetAmplification(2, 10);
    k->Music_SetPos(2, 0, 0);
    k->Music_SetInstrVolume(2, 0, 0);
    k->Music_SetChannelVolume(2, 0, 0);
    k->Stream_Free(2);
    k->Channel_SetPanning(2, 0);
    k->Channel_SetVolume(2, 0);
    k->Channel_SetPitch(2, 1.0f);
    k->Channel_Pause(2);
    k->Channel_Resume(2);
    k->Channel_Stop(2);
    k->Channel_PauseAll();
    k->Channel_ResumeAll();
    k->Channel_StopAll();
    k->Channel_SetPos(2, 0.0f);
    k->Channel_SlideTo(2, 1.0f, 0);
    k->System_SetStateInt(State_FxVolume, 30);
    EXPECT_EQ(audio::testing::ActiveCapture(), nullptr);
    // The default backend is a process-wide setting, so it goes back to its usual value for later
    // tests.
    audio::testing::SetDefaultBackend("");
}

TEST_F(SoundLayerOff, TurningTheStateOnWithAWindowLoadsTheLayerAndOffFreesIt) {
    audio::testing::SetDefaultBackend("capture");
    Initiate();
    // The window exists since Initiate, so the state change takes effect at once and there is no
    // second start-up.
    k->System_SetStateBool(State_UseSound, true);
    ASSERT_NE(impl()->soundLibrary, nullptr);
    EXPECT_NE(audio::testing::ActiveCapture(), nullptr);
    const auto wav = Wav(1, 44100, Constant(100, 1000));
    const EffectHandle e = k->Effect_Load(reinterpret_cast<const char*>(wav.data()), uint32_t(wav.size()));
    EXPECT_GT(e, 1u);
    k->System_SetStateBool(State_UseSound, false);
    EXPECT_EQ(impl()->soundLibrary, nullptr);
    EXPECT_EQ(audio::testing::ActiveCapture(), nullptr) << "the device is closed";
    // The handle was valid a moment ago. With the layer gone it must answer 0 and not reach the
    // freed effect.
    EXPECT_EQ(k->Effect_Play(e), 0u);
    impl()->_SoundDone();  // a second done does nothing
    audio::testing::SetDefaultBackend("");
}

// --- Effects and channels ---

TEST_F(SoundLayerTest, AConstantEffectReachesEachSideAtItsVolumeAndPan) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(4410, 20000)));
    ASSERT_GT(e, 1u) << k->System_GetErrorMessage();
    // Volume scales both sides, and pan lowers the side it moves away from in a straight line: pan
    // 50 leaves the right side full and halves the left. At volume 50 and pan -100 the left side
    // gets 20000 * 0.5 = 10000 and the right gets nothing.
    struct Case {
        int volume, pan;
        double left, right;
    } cases[] = {
        {100, 0, 1.0, 1.0},  {50, 0, 0.5, 0.5},    {0, 0, 0.0, 0.0},     {100, -100, 1.0, 0.0},
        {100, 100, 0.0, 1.0}, {50, -100, 0.5, 0.0}, {50, 100, 0.0, 0.5}, {100, 50, 0.5, 1.0},
        // Out of range: clamped, never louder than full scale.
        {250, 0, 1.0, 1.0},  {-20, 0, 0.0, 0.0},   {100, -300, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const ChannelHandle ch = k->Effect_PlayEx(e, c.volume, c.pan, 1.0f, false);
        ASSERT_NE(ch, 0u);
        Advance(100);
        // The level is read over 80 of the 100 frames, starting at frame 10, so the edges of the
        // playback play no part.
        const auto s = Level(Take(), 10, 80);
        EXPECT_NEAR(s.left, 20000 * c.left, 2.0) << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(s.right, 20000 * c.right, 2.0) << "volume " << c.volume << " pan " << c.pan;
        // Without the stop this playback would add to the next case's level, as the effect lasts
        // 4410 frames and a case uses 100.
        k->Channel_Stop(ch);
    }
    // Channel setters on a playing channel, with the same law.
    const ChannelHandle ch = k->Effect_Play(e);
    k->Channel_SetVolume(ch, 50);
    k->Channel_SetPanning(ch, -100);
    Advance(50);
    const auto s = Level(Take(), 0, 50);
    EXPECT_NEAR(s.left, 10000, 2.0);
    EXPECT_NEAR(s.right, 0, 0.5);
}

TEST_F(SoundLayerTest, PitchPlaysARampFasterOrSlowerAsAFactorOfItsOwnRate) {
    // The ramp rises by 10 a frame, so a recorded value tells which source frame was playing. The
    // data rate is half the output rate, so pitch 1 moves half a source frame per output frame.
    const EffectHandle e = LoadEffect(Wav(1, 22050, Ramp(4000)));
    ASSERT_GT(e, 1u);
    struct Case {
        float pitch;
        double perOutputFrame;  // ramp frames per output frame at 44,100 Hz
    } cases[] = {{2.0f, 1.0}, {0.5f, 0.25}, {1.0f, 0.5}};
    for (const Case& c : cases) {
        const ChannelHandle ch = k->Effect_PlayEx(e, 100, 0, c.pitch, false);
        Advance(400);
        const auto rec = Take();
        // A step of 37 is odd, so the checks fall on source frames and between them. The tolerance
        // of 6 is a little over half a ramp step.
        for (size_t f = 0; f < 400; f += 37)
            ASSERT_NEAR(rec[2 * f], 10.0 * f * c.perOutputFrame, 6.0) << "pitch " << c.pitch << " frame " << f;
        // Positions are seconds of the data, not of playing time: at pitch 2, 400 output frames
        // cover 400 source frames, which is 400/22050 s.
        EXPECT_NEAR(k->Channel_GetPos(ch), 400 * c.perOutputFrame / 22050.0, 1.0 / 22050) << "pitch " << c.pitch;
        k->Channel_Stop(ch);
    }
    // A pitch set on a playing channel is a factor of the data's rate again, not of the
    // channel's present one.
    const ChannelHandle ch = k->Effect_PlayEx(e, 100, 0, 2.0f, false);
    k->Channel_SetPitch(ch, 2.0f);
    Advance(100);
    // If the second setting built on the first, the factor would be 4 and the place 200 frames.
    // 100 shows that it was taken from the data's own rate.
    EXPECT_NEAR(k->Channel_GetPos(ch), 100.0 / 22050.0, 1.0 / 22050);
}

TEST_F(SoundLayerTest, AnEffectPlaysOnceOrLoops) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(100, 5000)));
    const ChannelHandle once = k->Effect_PlayEx(e, 100, 0, 1.0f, false);
    EXPECT_TRUE(k->Channel_IsPlaying(once));
    EXPECT_NEAR(k->Channel_GetLength(once), 100 / kRate, 1e-6);
    Advance(250);
    auto rec = Take();
    // The effect has 100 frames, so index 99 is its last and index 100 the first silent one. The
    // recording is stereo and interleaved, hence the factor of 2.
    EXPECT_EQ(rec[2 * 99], 5000);
    EXPECT_EQ(rec[2 * 100], 0) << "once: silence after its end";
    EXPECT_FALSE(k->Channel_IsPlaying(once));

    const ChannelHandle loop = k->Effect_PlayEx(e, 100, 0, 1.0f, true);
    Advance(250);
    rec = Take();
    // Frame 249 lies in the third pass, at 249 - 200 = 49.
    EXPECT_EQ(rec[2 * 249], 5000) << "looping";
    EXPECT_TRUE(k->Channel_IsPlaying(loop));
}

// An effect has four places. With all of them taken a new playback must replace the one with the
// lowest volume, here the second at 20.
TEST_F(SoundLayerTest, AFifthPlaybackTakesOverTheQuietest) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(44100, 1000)));
    const int volumes[] = {80, 20, 60, 90};
    ChannelHandle ch[4];
    for (int i = 0; i < 4; ++i) ch[i] = k->Effect_PlayEx(e, volumes[i], 0, 1.0f, false);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j) EXPECT_NE(ch[i], ch[j]);
    const ChannelHandle fifth = k->Effect_Play(e);
    ASSERT_NE(fifth, 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k->Channel_IsPlaying(ch[i]), i != 1) << "playback " << i;
    EXPECT_EQ(k->Channel_GetPos(ch[1]), -1.0f) << "its handle is gone";
    Advance(10);
    // The sum is 1000 * (0.8 + 1.0 + 0.6 + 0.9) = 3300. The 1.0 stands where the 0.2 of the
    // replaced playback would be.
    EXPECT_NEAR(Level(Take(), 0, 10).left, 1000 * (0.8 + 1.0 + 0.6 + 0.9), 2.0) << "the fifth at full volume";
    // A playback that has ended leaves its place free.
    k->Channel_Stop(ch[0]);
    // Three playbacks are left after the stop, so the sixth takes the free place and must not push
    // out one that still runs.
    const ChannelHandle sixth = k->Effect_Play(e);
    EXPECT_TRUE(k->Channel_IsPlaying(ch[2]));
    EXPECT_TRUE(k->Channel_IsPlaying(ch[3]));
    EXPECT_TRUE(k->Channel_IsPlaying(fifth));
    EXPECT_TRUE(k->Channel_IsPlaying(sixth));
}

TEST_F(SoundLayerTest, ASlideHalvesTheLevelInHalfItsTimeAndThenEnds) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(44100, 20000)));
    const ChannelHandle ch = k->Effect_PlayEx(e, 100, 0, 1.0f, true);
    // The slide goes to volume 0 in 0.5 s and leaves pan and pitch at their defaults, which mean
    // no change.
    k->Channel_SlideTo(ch, 0.5f, 0);
    EXPECT_TRUE(k->Channel_IsSliding(ch));
    AdvanceSeconds(0.25);
    EXPECT_TRUE(k->Channel_IsSliding(ch));
    AdvanceSeconds(0.25);
    EXPECT_FALSE(k->Channel_IsSliding(ch));
    const auto rec = Take();
    // 0.25 s is 11025 frames. The level falls by about 0.9 a frame, so ten frames around that
    // point stay well within the tolerance of 30.
    const size_t half = size_t(0.25 * kRate);
    EXPECT_NEAR(Level(rec, half - 5, 10).left, 10000, 30.0);
    EXPECT_NEAR(Level(rec, half - 5, 10).right, 10000, 30.0) << "pan kept (-101)";
    Advance(100);
    EXPECT_EQ(Level(Take(), 0, 100).left, 0.0) << "the level stays at its target";

    // Pan and pitch slides; -1 volume keeps the volume, and a target out of range is
    // clamped.
    const ChannelHandle c2 = k->Effect_PlayEx(e, 50, 0, 1.0f, true);
    // Pan 500 is clamped to 100, which is fully right, and the volume of -1 keeps the 50 given at
    // the start.
    k->Channel_SlideTo(c2, 0.1f, -1, 500, 2.0f);
    AdvanceSeconds(0.1);
    EXPECT_FALSE(k->Channel_IsSliding(c2));
    // Drops what was recorded during the slide, so the next reading holds settled values alone.
    Take();
    Advance(100);
    const auto s = Level(Take(), 0, 100);
    EXPECT_NEAR(s.left, 0.0, 0.5) << "panned right";
    EXPECT_NEAR(s.right, 10000, 2.0) << "volume kept";
    const float before = k->Channel_GetPos(c2);
    Advance(441);
    // 441 frames are 0.01 s of output and 0.02 s of data at pitch 2. The place is still far from
    // the end of the one-second loop, so no wrap disturbs the difference.
    EXPECT_NEAR(k->Channel_GetPos(c2) - before, 0.02, 1e-4) << "pitch 2";
}

TEST_F(SoundLayerTest, PauseResumeAndSetPosKeepThePlace) {
    // A ramp of 10 a frame makes the place audible: frame 999 must sound as 9990.
    const EffectHandle e = LoadEffect(Wav(1, 44100, Ramp(3000)));
    const ChannelHandle ch = k->Effect_Play(e);
    Advance(1000);
    k->Channel_Pause(ch);
    EXPECT_FALSE(k->Channel_IsPlaying(ch));
    EXPECT_NEAR(k->Channel_GetPos(ch), 1000 / kRate, 1e-6);
    Advance(500);
    EXPECT_NEAR(k->Channel_GetPos(ch), 1000 / kRate, 1e-6) << "paused";
    k->Channel_Resume(ch);
    EXPECT_TRUE(k->Channel_IsPlaying(ch));
    Advance(10);
    // The recording covers 1510 frames: 1000 played, 500 paused and 10 resumed. Frame 1200 is
    // therefore inside the pause, and frame 1500 is source frame 1000 with the value 10000.
    auto rec = Take();
    EXPECT_EQ(rec[2 * 999], 9990);
    EXPECT_EQ(rec[2 * 1200], 0) << "silent while paused";
    EXPECT_EQ(rec[2 * 1500], 10000) << "resumed where it was";
    k->Channel_SetPos(ch, 2000 / float(kRate));
    Advance(1);
    EXPECT_EQ(Take()[0], 20000);
    k->Channel_SetPos(ch, 1.0f);  // past the end: nothing moves
    // One frame was played after the jump to 2000, so 2001 is the place that the refused jump must
    // leave.
    EXPECT_NEAR(k->Channel_GetPos(ch), 2001 / kRate, 1e-6);
}

TEST_F(SoundLayerTest, StopAllSilencesEverythingAndPauseAllHoldsTheOutput) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(44100, 1000)));
    // The count is in samples, so 88200 of them in stereo are 44100 frames or one second. The
    // bytes stay in a named variable, as the stream goes on reading them while it plays.
    const auto streamBytes = Wav(2, 44100, Constant(88200, 1000));
    const StreamHandle s = LoadStream(streamBytes);
    const ChannelHandle a = k->Effect_PlayEx(e, 100, 0, 1.0f, true);
    k->Stream_Play(s, true, 100);
    k->Channel_PauseAll();
    EXPECT_FALSE(k->Channel_IsPlaying(a));
    Advance(100);
    EXPECT_EQ(Level(Take(), 0, 100).left, 0.0);
    // The pause came before a frame was mixed, so the place must still be the very start after 100
    // frames of output.
    EXPECT_NEAR(k->Channel_GetPos(a), 0.0, 1e-9);
    k->Channel_ResumeAll();
    EXPECT_TRUE(k->Channel_IsPlaying(a));
    // A stream's handle also works as its channel handle.
    EXPECT_TRUE(k->Channel_IsPlaying(s));
    Advance(100);
    // The effect and the stream add up: 1000 + 1000.
    EXPECT_NEAR(Level(Take(), 0, 100).left, 2000, 1.0);
    k->Channel_StopAll();
    EXPECT_FALSE(k->Channel_IsPlaying(a));
    EXPECT_FALSE(k->Channel_IsPlaying(s));
    Advance(100);
    EXPECT_EQ(Level(Take(), 0, 100).left, 0.0);
    const ChannelHandle b = k->Effect_Play(e);
    EXPECT_TRUE(k->Channel_IsPlaying(b)) << "the output runs again after StopAll";
}

TEST_F(SoundLayerTest, TheThreeVolumeStatesScaleTheirKind) {
    const EffectHandle e = LoadEffect(Wav(1, 44100, Constant(44100, 4000)));
    const auto streamBytes = Wav(1, 44100, Constant(44100, 8000));  // read in place: kept
    const StreamHandle s = LoadStream(streamBytes);
    soundtest::Module mod;
    mod.samples.push_back(soundtest::FlatSample());
    mod.orders = {0};
    // The indices are pattern, row and channel. Sample numbers in a cell count from 1, so this is
    // the first sample.
    mod.At(0, 0, 0) = {1, 428};
    const MusicHandle m = LoadMusic(mod.Bytes());
    ASSERT_TRUE(e && s && m);
    // Plays one sound for 2000 frames and returns the level of the second 1000. The first Take
    // throws away older output, and the stop keeps this sound out of the next measurement.
    auto measure = [&](auto play) {
        Take();
        const ChannelHandle ch = play();
        Advance(2000);
        k->Channel_Stop(ch);
        return Level(Take(), 1000, 1000);
    };
    auto effect = [&] { return k->Effect_Play(e); };
    auto stream = [&] { return k->Stream_Play(s, true, 100); };
    auto music = [&] { return k->Music_Play(m, true, 100, 0, 0); };
    // The module's level depends on the tracker's own mixing, so it is measured once at full
    // volume and used as the yardstick.
    const double fullMusic = measure(music).left;
    ASSERT_GT(fullMusic, 100.0);
    struct Case {
        int state;
        std::function<ChannelHandle()> play;
        double full;
    } cases[] = {{State_FxVolume, effect, 4000}, {State_StreamVolume, stream, 8000}, {State_MusVolume, music, fullMusic}};
    for (const Case& c : cases) {
        k->System_SetStateInt(c.state, 50);
        EXPECT_NEAR(measure(c.play).left, c.full / 2, c.full * 0.01) << "state " << c.state << " at 50";
        // The other two kinds must stay at full level while this one is halved, which shows that a
        // state reaches just its own kind.
        for (const Case& other : cases)
            if (other.state != c.state)
                EXPECT_NEAR(measure(other.play).left, other.full, other.full * 0.01)
                    << "state " << c.state << " leaves state " << other.state << "'s kind";
        k->System_SetStateInt(c.state, 150);
        EXPECT_NEAR(measure(c.play).left, c.full, c.full * 0.01) << "state " << c.state << " clamped at 100";
        // Back to full, so the next case starts with the three states equal.
        k->System_SetStateInt(c.state, 100);
    }
}

// --- Streams ---

TEST_F(SoundLayerTest, StreamsOfOggAndWavTellTheirLengthAndPosition) {
    // The same two seconds of tone go in as Ogg and as WAV, so both kinds of data must meet the
    // same numbers.
    const auto pcm = oggtool::Tone(2, 22050, 2.0, 440.0, 8000);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"ogg", oggtool::EncodeOgg(2, 22050, pcm)}, {"wav", Wav(2, 22050, pcm)}};
    for (const Case& c : cases) {
        const StreamHandle s = LoadStream(c.bytes);
        ASSERT_GT(s, 1u) << c.what << ": " << k->System_GetErrorMessage();
        EXPECT_NEAR(k->Channel_GetLength(s), 2.0, 1e-4) << c.what;
        // A stream has one playback, so playing it returns the stream's own handle and not a new
        // one.
        EXPECT_EQ(k->Stream_Play(s, false, 100), s) << c.what;
        AdvanceSeconds(0.5);
        EXPECT_NEAR(k->Channel_GetPos(s), 0.5, 1e-3) << c.what;
        // The jump happens during playback: from 1.25 s, half a second leads to 1.75 s, and the
        // next half passes the end at 2 s.
        k->Channel_SetPos(s, 1.25f);
        EXPECT_NEAR(k->Channel_GetPos(s), 1.25, 1e-3) << c.what;
        AdvanceSeconds(0.5);
        EXPECT_NEAR(k->Channel_GetPos(s), 1.75, 1e-3) << c.what;
        AdvanceSeconds(0.5);
        EXPECT_FALSE(k->Channel_IsPlaying(s)) << c.what << ": ended";
        EXPECT_EQ(k->Stream_Play(s, true, 100), s) << c.what << ": again from its start";
        // 2.5 s is one full pass of 2 s and half a second of the next, hence the place 0.5.
        AdvanceSeconds(2.5);
        EXPECT_TRUE(k->Channel_IsPlaying(s)) << c.what;
        EXPECT_NEAR(k->Channel_GetPos(s), 0.5, 1e-3) << c.what << ": looped";
        const auto rec = Take();
        EXPECT_GT(Level(rec, 0, 44100).left, 1000) << c.what;
        k->Stream_Free(s);
        // After the free the handle names nothing, and a length of -1 is the answer for that.
        EXPECT_EQ(k->Channel_GetLength(s), -1.0f) << c.what;
    }
}

class SoundLayerFiles : public SoundLayerTest {
protected:
    void SetUp() override {
        // The program folder has to exist and be set before the base class starts the engine.
        // TearDown undoes this in the opposite order.
        prog_ = dir_.Path() + "prog/";
        std::filesystem::create_directories(prog_);
        platform::testing::SetProgramFolder(prog_);
        SoundLayerTest::SetUp();
    }
    void TearDown() override {
        SoundLayerTest::TearDown();
        platform::testing::SetProgramFolder("");
    }
    testsupport::ScratchFolder dir_;
    std::string prog_;
};

TEST_F(SoundLayerFiles, AStreamLoadedByNameKeepsItsBytesUntilItIsFreed) {
    const auto ogg = oggtool::EncodeOgg(1, 44100, oggtool::Tone(1, 44100, 0.5, 300.0, 6000));
    dir_.Write("prog/sound/a.ogg", std::string(ogg.begin(), ogg.end()));
    dir_.Write("prog/sound/b.ogg", std::string(ogg.begin(), ogg.end()));
    const StreamHandle a = k->Stream_Load("sound\\a.ogg");
    const StreamHandle b = k->Stream_Load("sound\\b.ogg");
    ASSERT_GT(a, 1u) << k->System_GetErrorMessage();
    ASSERT_GT(b, 1u);
    // The list has one entry for each stream whose bytes the engine loaded by name and must keep,
    // since the decoder reads them for as long as the stream lives.
    EXPECT_EQ(impl()->streamList.size(), 2u);
    k->Stream_Play(a, true, 100);
    k->Stream_Play(b, true, 100);
    // 0.7 s is longer than the 0.5 s tone, so both streams have gone back to the start of their
    // kept bytes once.
    AdvanceSeconds(0.7);
    k->Stream_Free(a);
    EXPECT_EQ(impl()->streamList.size(), 1u);
    AdvanceSeconds(0.1);  // b still reads its kept bytes
    EXPECT_TRUE(k->Channel_IsPlaying(b));
    // The reading starts at frame 30870, which is 0.7 s, so it holds just the 0.1 s after a was
    // freed and can come from b alone.
    EXPECT_GT(Level(Take(), 44100 * 7 / 10, 4410).left, 500);
    // A named effect's bytes are freed at once; a missing name fails with the
    // resource error.
    EXPECT_GT(k->Effect_Load("sound\\a.ogg"), 1u);
    EXPECT_EQ(k->Stream_Load("sound\\missing.ogg"), 0u);
    impl()->_SoundDone();  // frees b and its kept bytes (the sanitizer run checks)
    EXPECT_TRUE(impl()->streamList.empty());
}

// --- Modules ---

// Two orders (patterns 0 and 1); one note at order 1, row 16 on channel 0 (heard on
// the left) unless told otherwise.
soundtest::Module TwoOrders() {
    soundtest::Module mod;
    // Two samples, so that a test can give the left and the right side an instrument each.
    mod.samples.push_back(soundtest::FlatSample(100));
    mod.samples.push_back(soundtest::FlatSample(60));
    mod.orders = {0, 1};
    // An empty cell puts no note in, so pattern 0 stays silent and what is heard must come from
    // order 1.
    mod.At(0, 0, 0) = {};
    mod.At(1, 16, 0) = {1, 428};
    return mod;
}

TEST(SoundLayerPacking, OrderAndRowArePackedWithTheHighBitSet) {
    // The low 16 bits hold the order, the next 15 the row, and the top bit is set. Order 1 with
    // row 16 gives 0x80000000 + 0x100000 + 1 = 0x80100001. Larger values lose their upper bits, so
    // order 0x12345 becomes 0x2345, and row 0x8001 becomes 1.
    struct Case {
        int order, row;
        uint32_t packed;
    } cases[] = {
        {0, 0, 0x80000000u},        {1, 16, 0x80100001u},       {0x1234, 0x55, 0x80551234u},
        {0xFFFF, 0x7FFF, 0xFFFFFFFFu}, {0x12345, 0, 0x80002345u},  {3, 0x8001, 0x80010003u},
        {-1, 2, 0x8002FFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KilnOrderRow(c.order, c.row), c.packed) << "order " << c.order << " row " << c.row;
}

TEST_F(SoundLayerTest, ANoteAtOrderOneRowSixteenIsHeardWhenPlayStartsThere) {
    const auto bytes = TwoOrders().Bytes();
    const MusicHandle m = LoadMusic(bytes);
    ASSERT_GT(m, 1u) << k->System_GetErrorMessage();
    // The length of a module is its number of orders, not seconds. Channel_GetLength gives the
    // seconds.
    EXPECT_EQ(k->Music_GetLength(m), 2);
    EXPECT_EQ(k->Music_Play(m, false, 100, 1, 16), m);
    EXPECT_TRUE(k->Channel_IsPlaying(m));
    Advance(kRowFrames);
    // Skipping the first 100 frames leaves the onset of the note out of the level.
    const auto from16 = Level(Take(), 100, kRowFrames - 100);
    EXPECT_GT(from16.left, 1000) << "heard at once";
    EXPECT_EQ(from16.right, 0.0) << "channel 0 is on the left";

    // From the start, nothing sounds before that row.
    const MusicHandle n = LoadMusic(bytes);
    k->Music_Play(n, false, 100, 0, 0);
    // Nothing was played since the last Take, so with m stopped the next second of output belongs
    // to n alone.
    k->Channel_Stop(m);
    // At 0.12 s a row this reaches row 8 of order 0, far from the note at order 1.
    AdvanceSeconds(1.0);
    EXPECT_EQ(Level(Take(), 0, 44100).left, 0.0) << "order 0 is silent";
    k->Music_SetPos(n, 1, 15);
    Advance(kRowFrames);
    // The last ten frames are left out, so a small error in where the row ends can't let row 16
    // into the reading.
    EXPECT_EQ(Level(Take(), 0, kRowFrames - 10).left, 0.0) << "row 15 is silent";
    Advance(kRowFrames);
    EXPECT_GT(Level(Take(), 100, kRowFrames - 100).left, 1000) << "then row 16";
}

TEST_F(SoundLayerTest, MusicTellsItsPositionAfterAKnownTime) {
    const auto bytes = TwoOrders().Bytes();
    const MusicHandle m = LoadMusic(bytes);
    // The odd start values show that the call really writes 0 and 0 for a module that hasn't been
    // played yet.
    int order = -5, row = -5;
    ASSERT_TRUE(k->Music_GetPos(m, &order, &row));
    EXPECT_EQ(order, 0);
    EXPECT_EQ(row, 0);
    k->Music_Play(m, false, 100, 0, 0);
    struct Case {
        uint32_t frames;  // played in all
        // A pattern has 64 rows, so 64 rows and 10 frames are just inside order 1, and 67 rows and
        // 3000 frames are order 1, row 3.
        int order, row;
    } cases[] = {{kRowFrames / 2, 0, 0}, {10 * kRowFrames + kRowFrames / 2, 0, 10}, {64 * kRowFrames + 10, 1, 0},
                 {67 * kRowFrames + 3000, 1, 3}};
    uint32_t played = 0;
    for (const Case& c : cases) {
        // The table counts frames from the start, so each case advances by the difference to the
        // one before.
        Advance(c.frames - played);
        played = c.frames;
        ASSERT_TRUE(k->Music_GetPos(m, &order, &row));
        EXPECT_EQ(order, c.order) << "after " << c.frames << " frames";
        EXPECT_EQ(row, c.row) << "after " << c.frames << " frames";
        EXPECT_NEAR(k->Channel_GetPos(m), c.frames / kRate, 0.001) << "after " << c.frames << " frames";
    }
    // Two patterns of 64 rows make 128 rows of 0.12 s, or 15.36 s.
    EXPECT_NEAR(k->Channel_GetLength(m), 128 * 0.12, 1e-6) << "one pass";

    // Order or row -1 keeps the present one.
    k->Music_Play(m, false, 100, -1, 20);
    k->Music_GetPos(m, &order, &row);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(row, 20);
    k->Music_Play(m, false, 100, 0, -1);
    k->Music_GetPos(m, &order, &row);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(row, 20);
    // A place the module lacks leaves the position.
    k->Music_SetPos(m, 2, 0);
    k->Music_SetPos(m, 0, 64);
    k->Music_GetPos(m, &order, &row);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(row, 20);
    // Seconds: the row playing at that time of the pass.
    k->Channel_SetPos(m, 64 * 0.12f + 5 * 0.12f + 0.05f);
    k->Music_GetPos(m, &order, &row);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(row, 5);
    EXPECT_NEAR(k->Channel_GetPos(m), 69 * 0.12, 1e-3);

    // Without loop it stops after one pass; with it, it goes round.
    k->Music_Play(m, false, 100, 1, 62);
    AdvanceSeconds(0.5);
    EXPECT_FALSE(k->Channel_IsPlaying(m));
    k->Music_Play(m, true, 100, 1, 62);
    AdvanceSeconds(0.5);
    EXPECT_TRUE(k->Channel_IsPlaying(m));
    k->Music_GetPos(m, &order, &row);
    EXPECT_EQ(order, 0);
    // 0.5 s is a little over four rows: 62, 63, 0 and 1 have played and row 2 is under way.
    EXPECT_EQ(row, 2);
}

TEST_F(SoundLayerTest, ChannelAndInstrumentVolumesOfAModule) {
    // Instrument 0 on channel 0 (left), instrument 1 on channel 1 (right), from row 0.
    soundtest::Module mod = TwoOrders();
    // One note is on the left with instrument 0 and one on the right with instrument 1, so each
    // control under test shows on one side and must leave the other alone.
    mod.At(0, 0, 0) = {1, 428};
    mod.At(0, 0, 1) = {2, 428};
    const auto bytes = mod.Bytes();
    const MusicHandle m = LoadMusic(bytes);
    // 64 is full volume for channels and instruments, and the value a loaded module starts with
    // here.
    EXPECT_EQ(k->Music_GetChannelVolume(m, 0), 64);
    EXPECT_EQ(k->Music_GetInstrVolume(m, 1), 64);
    EXPECT_EQ(k->Music_GetChannelVolume(m, 4), -1) << "4 channels";
    EXPECT_EQ(k->Music_GetInstrVolume(m, 31), -1) << "31 instruments";
    // Both volume calls count from 0, so 4 and 31 are the first numbers past the end, and -1 lies
    // before the start.
    EXPECT_EQ(k->Music_GetInstrVolume(m, -1), -1);
    // Restarts from row 0 so that the notes are struck again, then measures two rows. The volume
    // settings survive the restart.
    auto play = [&] {
        k->Music_Play(m, false, 100, 0, 0);
        Advance(2 * kRowFrames);
        return Level(Take(), 0, 2 * kRowFrames);
    };
    const auto full = play();
    ASSERT_GT(full.left, 1000);
    ASSERT_GT(full.right, 500);
    struct Case {
        const char* what;
        int channel0, instrument1;
        double left, right;  // shares of the full levels
    } cases[] = {
        {"channel 0 silent", 0, 64, 0.0, 1.0},
        {"instrument 1 silent", 64, 0, 1.0, 0.0},
        {"channel 0 at half", 32, 64, 0.5, 1.0},
        {"instrument 1 at a quarter", 64, 16, 1.0, 0.25},
        {"clamped to full", 500, 90, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        k->Music_SetChannelVolume(m, 0, c.channel0);
        k->Music_SetInstrVolume(m, 1, c.instrument1);
        const auto got = play();
        EXPECT_NEAR(got.left, full.left * c.left, full.left * 0.02) << c.what;
        EXPECT_NEAR(got.right, full.right * c.right, full.right * 0.02) << c.what;
    }
    EXPECT_EQ(k->Music_GetChannelVolume(m, 0), 64) << "clamped";

    // Amplification: 50 as the library plays it, linear, clamped to 0..100.
    EXPECT_EQ(k->Music_GetAmplification(m), 50);
    struct Amp {
        int set, kept;
        // The share is the amplification divided by 50: 25 halves the level and 60 raises it to
        // 1.2 times. The last entry goes back to the starting value.
        double share;
    } amps[] = {{25, 25, 0.5}, {0, 0, 0.0}, {-3, 0, 0.0}, {60, 60, 1.2}, {50, 50, 1.0}};
    for (const Amp& a : amps) {
        k->Music_SetAmplification(m, a.set);
        EXPECT_EQ(k->Music_GetAmplification(m), a.kept);
        EXPECT_NEAR(play().left, full.left * a.share, full.left * 0.02) << "amplification " << a.set;
    }
}

// --- Malformed data and silent mode ---

TEST_F(SoundLayerTest, MalformedDataGivesNoHandleAndItsErrorAndTheLayerGoesOn) {
    const auto wav = Wav(1, 44100, Constant(1000, 100));
    const auto ogg = oggtool::EncodeOgg(1, 44100, oggtool::Tone(1, 44100, 0.2, 300.0, 6000));
    soundtest::Module mod;
    mod.samples.push_back(soundtest::FlatSample());
    mod.orders = {0};
    const auto module = mod.Bytes();
    // Returns the first n bytes. n must not be larger than the data.
    auto cut = [](const std::vector<uint8_t>& b, size_t n) { return std::vector<uint8_t>(b.begin(), b.begin() + n); };
    std::vector<uint8_t> badCounts = module;
    // A module has 20 bytes of title and 31 sample records of 30 bytes, so byte 950 is the number
    // of orders.
    badCounts[950] = 0;  // no order at all
    std::vector<uint8_t> missingPattern = module;
    // The order table begins at byte 952, so this changes the first order.
    missingPattern[952] = 60;  // an order of a pattern the file does not hold
    std::vector<uint8_t> noise(3000);
    // The bytes come from the index, so this noise is the same on each run.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
    std::vector<uint8_t> threeChannels = wav;
    // Byte 22 of a WAV file is the low byte of its channel count.
    threeChannels[22] = 3;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"one byte", {0}},
        {"cut short WAV", cut(wav, wav.size() / 2)},
        {"cut short Ogg", cut(ogg, 40)},
        {"cut short module", cut(module, 600)},
        {"not a sound", noise},
        {"3-channel WAV", threeChannels},
        {"module without orders", badCounts},
        {"module naming a pattern it lacks", missingPattern},
    };
    for (const Case& c : cases) {
        // The text of a case picks its path: a name with the word module goes to the music loader
        // alone, while the others must be refused by all three loaders. A new case has to be named
        // with this in mind.
        const bool isModule = std::string(c.what).find("module") != std::string::npos;
        if (!isModule) {
            EXPECT_EQ(LoadEffect(c.bytes), 0u) << c.what;
            EXPECT_STREQ(k->System_GetErrorMessage(), "Can't create sound effect") << c.what;
            EXPECT_EQ(LoadStream(c.bytes), 0u) << c.what;
            EXPECT_STREQ(k->System_GetErrorMessage(), "Can't load stream") << c.what;
        }
        EXPECT_EQ(LoadMusic(c.bytes), 0u) << c.what;
        EXPECT_STREQ(k->System_GetErrorMessage(), "Can't load music") << c.what;
    }
    // The size says 10 but there is no data, so a loader must test the pointer before it reads.
    EXPECT_EQ(k->Effect_Load(nullptr, 10), 0u);
    EXPECT_EQ(k->Music_Load(nullptr, 10), 0u);
    EXPECT_EQ(k->Stream_Load(nullptr, 10), 0u);
    // The same WAV, Ogg and module that the broken ones were made from must still load, so the
    // failures left nothing behind.
    EXPECT_GT(LoadEffect(wav), 1u) << "the layer goes on";
    EXPECT_GT(LoadStream(ogg), 1u);
    EXPECT_GT(LoadMusic(module), 1u);
}

class SoundLayerSilent : public SoundLayerTest {
protected:
    // The base fixture asks for its backend by this call, so the override is enough to bring the
    // layer up silent.
    const char* Backend() const override { return "null"; }
};

TEST_F(SoundLayerSilent, OnTheNullBackendEffectsAndStreamsAnswerOneAndLoadNothing) {
    // Silent mode is not the same as the state being off: the library exists and answers, it just
    // makes no sound.
    ASSERT_NE(impl()->soundLibrary, nullptr);
    EXPECT_TRUE(impl()->soundLibrary->Silent());
    const auto wav = Wav(1, 44100, Constant(1000, 100));
    // The handle 1 means that the load was accepted but nothing was kept. That is why the other
    // tests ask for handles above 1.
    EXPECT_EQ(LoadEffect(wav), 1u);
    EXPECT_EQ(LoadStream(wav), 1u);
    EXPECT_EQ(LoadEffect({1, 2, 3}), 1u) << "nothing is even looked at";
    // Playing the handle 1 starts nothing and gives no channel, so a caller needs no special case
    // for silence.
    EXPECT_EQ(k->Effect_Play(1), 0u);
    EXPECT_EQ(k->Stream_Play(1, false, 100), 0u);
    EXPECT_FALSE(k->Channel_IsPlaying(1));
    EXPECT_EQ(k->Channel_GetLength(1), -1.0f);
    soundtest::Module mod;
    mod.samples.push_back(soundtest::FlatSample());
    mod.orders = {0, 0, 0};
    const MusicHandle m = LoadMusic(mod.Bytes());
    EXPECT_GT(m, 1u) << "music loads";
    // The length is the three orders of the module, so music data is really parsed on this
    // backend, unlike effects and streams.
    EXPECT_EQ(k->Music_GetLength(m), 3);
}

}  // namespace
