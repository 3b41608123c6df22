/*
 * Checks the order in which a playlist is played and the thread that streams, fades and loops the
 * music. The first half steps CMusicPlaylistOrder by hand with chosen random generators. The
 * second half runs a whole CSoundSystem on a clock that the tests move, and compares the recorded
 * output with the decoded tracks. The music thread carries a fade out as far as Music_Ending; the
 * step to Music_Stopped, and the start of a pending set, wait for Update. Before moving the clock
 * a test waits for thread passes, so that the fade has taken its start time.
 */
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <set>

#include "engine/kiln.h"
#include "platform/audio/audio_device.h"
#include "services/sound_system.h"
#include "tests/services/sound_fixtures.h"

namespace {

using soundtest::Fixtures;
using soundtest::SoundSystemFixture;

// A frame is one 16-bit sample for each of two channels, four bytes. The recordings are counted in
// samples, hence the factor 2 next to this constant.
constexpr size_t kSegmentFrames = CSoundSystem::kSegmentBytes / 4;

// --- The playlist order, with a seeded generator ---

int SeededDraw(void* context, int min, int max) {
    // The caller's generator comes in through context, and both ends of the range can be drawn.
    // The standard leaves the distribution's algorithm open, so the tests check rules rather than
    // a fixed order.
    auto* rng = static_cast<std::minstd_rand*>(context);
    return std::uniform_int_distribution<int>(min, max)(*rng);
}

// Opens count entries' worth of the order and lists the positions opened.
std::vector<int> Opened(int count, int opens, CMusicPlaylistOrder::RandomInt random, void* context) {
    CMusicPlaylistOrder order;
    order.Start(count, random, context);
    std::vector<int> opened;
    for (int i = 0; i < opens; ++i) {
        opened.push_back(order.position);
        order.Advance(count, random, context);
    }
    return opened;
}

// Checks the game playlist's rules on a list of opened entries (four tracks, then the
// silence at 4): a track first, three or four silences after each track, never one of
// the two tracks played last, every track in turn.
void ExpectGamePlaylistRules(const std::vector<int>& opened, const std::string& what) {
    std::vector<int> tracks;
    size_t i = 0;
    while (i < opened.size()) {
        ASSERT_NE(opened[i], 4) << what << ": a track comes first, at open " << i;
        tracks.push_back(opened[i]);
        // For 2, 4, 4, 4, 0 this counts three silences after track 2. The run at the end of the
        // list may be cut short, so it is counted but not judged.
        size_t silences = 0;
        for (++i; i < opened.size() && opened[i] == 4; ++i) ++silences;
        if (i < opened.size()) {
            EXPECT_TRUE(silences == 3 || silences == 4) << what << " open " << i;
        }
    }
    std::set<int> seen(tracks.begin(), tracks.end());
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << what;
    for (size_t t = 1; t < tracks.size(); ++t) {
        EXPECT_NE(tracks[t], tracks[t - 1]) << what << " track " << t;
        if (t >= 2) {
            EXPECT_NE(tracks[t], tracks[t - 2]) << what << " track " << t;
        }
    }
}

TEST(MusicPlaylistOrder, TracksAreFollowedByThreeOrFourSilencesAndNeverRepeatTheLastTwo) {
    for (unsigned seed : {1u, 7u, 2024u}) {
        std::minstd_rand rng(seed);
        ExpectGamePlaylistRules(Opened(5, 400, SeededDraw, &rng), "seed " + std::to_string(seed));
    }
}

TEST(MusicPlaylistOrder, TheEnginesSeededGeneratorGivesARepeatableOrder) {
    Kiln* kiln = KilnCreate(KILN_VERSION);
    ASSERT_NE(kiln, nullptr);
    auto draw = [](void* context, int min, int max) { return static_cast<Kiln*>(context)->Random_Int(min, max); };
    kiln->Random_Seed(1);
    const auto first = Opened(5, 300, draw, kiln);
    kiln->Random_Seed(1);
    const auto again = Opened(5, 300, draw, kiln);
    kiln->Random_Seed(99);
    const auto other = Opened(5, 300, draw, kiln);
    kiln->Release();
    ExpectGamePlaylistRules(first, "engine seed 1");
    ExpectGamePlaylistRules(other, "engine seed 99");
    EXPECT_EQ(first, again) << "the same seed, the same order";
    EXPECT_NE(first, other);
}

TEST(MusicPlaylistOrder, ShortPlaylistsPlayWhatTheyHave) {
    std::minstd_rand rng(5);
    // count is the playlist's length. The last entry is the silence, except in a playlist of one,
    // where the single entry is a track. With two tracks the rule about the last two cannot hold,
    // so they just take turns.
    struct Case {
        int count;
        std::set<int> tracksPlayed;
    } cases[] = {
        {1, {0}},        // one track repeats
        {2, {0}},        // one track and the silence
        {3, {0, 1}},     // two tracks: they take turns
    };
    for (const Case& c : cases) {
        const auto opened = Opened(c.count, 60, SeededDraw, &rng);
        std::set<int> played;
        for (int p : opened) {
            ASSERT_GE(p, 0);
            ASSERT_LT(p, c.count);
            if (c.count < 2 || p != c.count - 1) played.insert(p);
        }
        EXPECT_EQ(played, c.tracksPlayed) << c.count << " entries";
    }
    // Two tracks alternate.
    const auto two = Opened(3, 40, SeededDraw, &rng);
    int last = -1;
    for (int p : two) {
        if (p == 2) continue;
        EXPECT_NE(p, last);
        last = p;
    }
    // One entry loops.
    EXPECT_EQ(Opened(1, 4, SeededDraw, &rng), (std::vector<int>{0, 0, 0, 0}));
}

TEST(MusicPlaylistOrder, AGeneratorThatKeepsGivingTheSameNumberStillMovesOn) {
    int draws = 0;
    // Always gives the lowest number and counts the calls. Redrawing until a fresh track turned up
    // would never end with it, so the order needs a way out after a limited number of tries: 60
    // opens must cost fewer than 60 * 70 = 4200 draws.
    auto stuck = [](void* context, int min, int) {
        ++*static_cast<int*>(context);
        return min;
    };
    const auto opened = Opened(5, 60, stuck, &draws);
    std::vector<int> tracks;
    for (int p : opened)
        if (p != 4) tracks.push_back(p);
    ASSERT_GE(tracks.size(), 4u);
    for (size_t t = 2; t < tracks.size(); ++t) {
        EXPECT_NE(tracks[t], tracks[t - 1]);
        EXPECT_NE(tracks[t], tracks[t - 2]);
    }
    EXPECT_LT(draws, 60 * 70) << "each choice draws a bounded number of times";
}

// --- The music thread ---

class MusicTest : public SoundSystemFixture {
protected:
    // For every whole segment of the recording: whether it is exactly the track followed
    // by silence.
    static std::vector<bool> SegmentsHolding(const std::vector<int16_t>& out, const std::vector<int16_t>& track) {
        std::vector<bool> holds;
        // A tail shorter than a segment is left out. For a track longer than a segment, its first
        // segment's worth is all that is compared.
        for (size_t seg = 0; (seg + 1) * kSegmentFrames * 2 <= out.size(); ++seg) {
            const int16_t* s = out.data() + seg * kSegmentFrames * 2;
            bool match = true;
            for (size_t i = 0; i < kSegmentFrames * 2 && match; ++i)
                match = s[i] == (i < track.size() ? track[i] : 0);
            holds.push_back(match);
        }
        return holds;
    }
    // The range is clipped to the recording, so a range past its end, or an empty recording,
    // counts as silent.
    static bool Silent(const std::vector<int16_t>& out, size_t from, size_t to) {
        for (size_t i = from; i < to && i < out.size(); ++i)
            if (out[i] != 0) return false;
        return true;
    }
};

TEST_F(MusicTest, ATrackEndingInsideASegmentIsFollowedBySilenceAndTheNextStartsWithTheNextSegment) {
    AddMusic("music\\mustrack1.ogg", Fixtures().shortTrack);
    SetSettings(99, 100);
    Start();
    StartMusicAndSettle(3);
    // There is no attenuation at 100 percent, so the output can be compared with the decoded track
    // sample by sample.
    EXPECT_EQ(sound->GetMusicBufferVolume(), 0);
    PlayFor(3000);
    const auto out = Capture().Recorded();
    const auto track = soundtest::Decode(Fixtures().shortTrack);
    ASSERT_EQ(track.size(), size_t(44100 * 0.3) * 2);
    const auto holds = SegmentsHolding(out, track);
    ASSERT_EQ(holds.size(), 6u);
    EXPECT_TRUE(holds[0]) << "the track, then silence to the end of the segment";
    EXPECT_TRUE(holds[1]) << "a playlist of one track loops it, from the next segment";
    bool again = false;
    // From here on segments are refilled while the output runs, so a silent one is accepted, but
    // not a track that is cut or starts late. At least one repeat from the fourth segment on is
    // required, or silence alone would pass.
    for (size_t seg = 2; seg < holds.size(); ++seg) {
        const bool silent = Silent(out, seg * kSegmentFrames * 2, (seg + 1) * kSegmentFrames * 2);
        EXPECT_TRUE(holds[seg] || silent) << "segment " << seg << " is the whole track or silence";
        again = again || (seg >= 3 && holds[seg]);
    }
    EXPECT_TRUE(again) << "refilled segments keep looping the track";
}

TEST_F(MusicTest, LongTracksStreamWithoutAGapAcrossRefilledSegments) {
    // A track of 0.8 s runs on into the second segment; its repeat starts with the third,
    // which is refilled while the output plays.
    AddMusic("music\\outro.ogg", Fixtures().spanningTrack);
    SetSettings(99, 100);
    Start();
    StartMusicAndSettle(4);
    PlayFor(2500);
    const auto out = Capture().Recorded();
    const auto track = soundtest::Decode(Fixtures().spanningTrack);
    ASSERT_EQ(track.size(), size_t(44100 * 0.8) * 2);
    // 0.8 s is 35280 frames and needs two segments, so one round of the loop is two segments long,
    // counted here in samples.
    const size_t period = 2 * kSegmentFrames * 2;
    ASSERT_GE(out.size(), 2 * period);
    for (size_t loop = 0; loop < 2; ++loop) {
        for (size_t i = 0; i < track.size(); ++i)
            ASSERT_EQ(out[loop * period + i], track[i]) << "loop " << loop << ", sample " << i;
        EXPECT_TRUE(Silent(out, loop * period + track.size(), (loop + 1) * period)) << "loop " << loop;
    }
}

TEST_F(MusicTest, PlayMusicSwitchesSetsThroughAFadeOutAndAFadeIn) {
    AddMusic("music\\menu.ogg", Fixtures().stereoTone);
    for (const char* t : {"music\\mustrack1.ogg", "music\\mustrack2.ogg", "music\\mustrack3.ogg",
                          "music\\mustrack4.ogg", "music\\silence.ogg"})
        AddMusic(t, Fixtures().shortTrack);
    SetSettings(99, 62);
    Start();
    StartMusicAndSettle(2);
    EXPECT_EQ(sound->GetCurrentTrackSet(), 2);
    // The fade ends on truncate(target + 0.5).
    EXPECT_EQ(sound->GetMusicBufferVolume(), -1265);

    sound->PlayMusic(2, 500);
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_Playing) << "the playing set again: nothing";

    sound->PlayMusic(1, 500);
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_FadingOut);
    EXPECT_EQ(sound->GetPendingTrackSet(), 1);
    WaitPasses(2);  // the thread takes its start tick
    clock.now += 250;
    WaitPasses(2);
    // Half of the 500 ms has passed: -1266 - 8734 / 2 = -5633. The tolerance of 2 leaves room for
    // rounding.
    EXPECT_NEAR(sound->GetMusicBufferVolume(), -1266 + (-10000 + 1266) / 2, 2) << "half way out after 250 ms";
    sound->PlayMusic(1, 500);
    EXPECT_EQ(sound->GetPendingTrackSet(), 1) << "the pending set again: nothing";
    clock.now += 300;
    ASSERT_TRUE(WaitUntil([&] { return sound->GetMusicState() == CSoundSystem::Music_Ending; }));
    ASSERT_TRUE(WaitUntil([&] {
        sound->Update(0.016);
        return sound->GetMusicState() == CSoundSystem::Music_Stopped;
    }));
    // No set is current between the stop and the next Update, while set 1 is still pending.
    EXPECT_EQ(sound->GetCurrentTrackSet(), -1);
    sound->Update(0.016);
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_FadingIn) << "the pending set starts";
    EXPECT_EQ(sound->GetCurrentTrackSet(), 1);
    EXPECT_EQ(sound->GetPendingTrackSet(), -1);
    WaitPasses(2);
    // The fade in takes 1500 ms, so this is its middle: -10000 + 8734 / 2 = -5633. The 800 ms
    // added below carry it past the end.
    clock.now += 750;
    WaitPasses(2);
    EXPECT_NEAR(sound->GetMusicBufferVolume(), -10000 + (10000 - 1266) / 2, 2) << "half way in after 750 ms";
    clock.now += 800;
    ASSERT_TRUE(WaitUntil([&] { return sound->GetMusicState() == CSoundSystem::Music_Playing; }));
    // For 62 percent the target is the -1266 used above; adding 0.5 gives -1265.5, which is cut
    // toward zero.
    EXPECT_EQ(sound->GetMusicBufferVolume(), -1265);

    // Set 0 fades out and leaves the music off.
    sound->PlayMusic(0, 100);
    WaitPasses(2);
    clock.now += 200;
    ASSERT_TRUE(WaitUntil([&] {
        sound->Update(0.016);
        return sound->GetMusicState() == CSoundSystem::Music_Stopped;
    }));
    // Set 0 was the pending one; further updates must not start anything for it.
    for (int i = 0; i < 3; ++i) sound->Update(0.016);
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_Stopped);
}

TEST_F(MusicTest, PlayMusicTransitionTable) {
    enum From { Stopped, FadingIn, Playing, FadingOutToMenu };
    // The last three values are read right after the final PlayMusic, before the clock moves, so
    // they show what the call itself decides. Asking for the current set during a fade out does
    // not call the fade off: the earlier pending set stays. Another set replaces the pending one.
    // Set 4 has no tracks here, so it becomes current and starts nothing.
    struct Case {
        const char* what;
        From from;
        int set;
        int state, current, pending;
    } cases[] = {
        {"stopped, a set", Stopped, 1, CSoundSystem::Music_FadingIn, 1, -1},
        {"stopped, set 0", Stopped, 0, CSoundSystem::Music_Stopped, 0, -1},
        {"stopped, a set without tracks", Stopped, 4, CSoundSystem::Music_Stopped, 4, -1},
        {"fading in, the same set", FadingIn, 2, CSoundSystem::Music_FadingIn, 2, -1},
        {"fading in, another set", FadingIn, 1, CSoundSystem::Music_FadingOut, 2, 1},
        {"playing, the same set", Playing, 2, CSoundSystem::Music_Playing, 2, -1},
        {"playing, another set", Playing, 3, CSoundSystem::Music_FadingOut, 2, 3},
        {"playing, set 0", Playing, 0, CSoundSystem::Music_FadingOut, 2, 0},
        {"fading out, the pending set", FadingOutToMenu, 1, CSoundSystem::Music_FadingOut, 2, 1},
        {"fading out, another set", FadingOutToMenu, 3, CSoundSystem::Music_FadingOut, 2, 3},
        {"fading out, the current set", FadingOutToMenu, 2, CSoundSystem::Music_FadingOut, 2, 1},
    };
    for (const Case& c : cases) {
        AddMusic("music\\menu.ogg", Fixtures().stereoTone);
        AddMusic("music\\mustrack1.ogg", Fixtures().shortTrack);
        AddMusic("music\\silence.ogg", Fixtures().silence);
        Start();
        if (c.from == FadingIn) sound->PlayMusic(2, 0);
        if (c.from == Playing || c.from == FadingOutToMenu) StartMusicAndSettle(2);
        if (c.from == FadingOutToMenu) sound->PlayMusic(1, 500);
        sound->PlayMusic(c.set, 300);
        EXPECT_EQ(sound->GetMusicState(), c.state) << c.what;
        EXPECT_EQ(sound->GetCurrentTrackSet(), c.current) << c.what;
        EXPECT_EQ(sound->GetPendingTrackSet(), c.pending) << c.what;
        // Each row gets a new sound system. The old one is stopped and destroyed before SetUp
        // prepares the next, and the tracks are added again at the top of the loop.
        sound->Shutdown();
        sound.reset();
        SetUp();
    }
}

TEST_F(MusicTest, AFadeOutDuringTheFadeInIsNotUndoneByIt) {
    AddMusic("music\\menu.ogg", Fixtures().stereoTone);
    Start();
    sound->PlayMusic(1, 0);
    WaitPasses(2);
    // 700 ms is still inside the 1500 ms fade in. The later 1000 ms go past the end of both fades;
    // a fade in that was still being run would end in Music_Playing, and the wait for Music_Ending
    // would fail.
    clock.now += 700;
    sound->PlayMusic(4, 400);  // no outro file: after the fade the music stays off
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_FadingOut);
    WaitPasses(2);
    clock.now += 1000;  // past the end of both fades
    ASSERT_TRUE(WaitUntil([&] { return sound->GetMusicState() == CSoundSystem::Music_Ending; }));
    ASSERT_TRUE(WaitUntil([&] {
        sound->Update(0.016);
        return sound->GetMusicState() == CSoundSystem::Music_Stopped;
    }));
    sound->Update(0.016);
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_Stopped) << "an empty playlist starts no thread";
    EXPECT_EQ(sound->GetCurrentTrackSet(), 4);
}

TEST_F(MusicTest, TheFocusCallbackReappliesTheSettingsMusicVolumeOnTheMusicThread) {
    AddMusic("music\\menu.ogg", Fixtures().stereoTone);
    SetSettings(99, 62);
    Start();
    StartMusicAndSettle(1);
    SetSettings(99, 30);
    // ApplyMusicVolume leaves the change to the music thread, so the test waits for passes before
    // reading it. The volume given to SetMusicVolume below is read back at once.
    sound->ApplyMusicVolume();
    WaitPasses(2);
    EXPECT_EQ(sound->GetMusicBufferVolume(), PercentToAttenuation(30));
    sound->SetMusicVolume(80, 0);
    EXPECT_EQ(sound->GetMusicBufferVolume(), PercentToAttenuation(80));
}

TEST_F(MusicTest, MissingTracksNeverHangTheMusicOrShutdown) {
    const char* all[] = {"music\\mustrack1.ogg", "music\\mustrack2.ogg", "music\\mustrack3.ogg", "music\\mustrack4.ogg",
                         "music\\silence.ogg"};
    struct Case {
        const char* what;
        std::vector<int> present;  // indices into all
        // thread tells whether a music thread is expected to start, heard whether the recording
        // holds anything but zeros. The silence on its own is enough to start the thread but gives
        // no sound.
        bool thread;
        bool heard;
    } cases[] = {
        {"no track at all", {}, false, false},
        {"only the silence", {4}, true, false},
        {"one track and the silence", {0, 4}, true, true},
        {"two tracks and the silence", {1, 3, 4}, true, true},
        {"three tracks and the silence", {0, 1, 2, 4}, true, true},
        {"one track, no silence", {2}, true, true},
    };
    for (const Case& c : cases) {
        for (int i : c.present)
            AddMusic(all[i], i == 4 ? Fixtures().silence : Fixtures().shortTrack);
        // The engine's generator as it is before random numbers exist: always the lowest.
        engine.randomInt = nullptr;
        SetSettings(99, 100);
        Start();
        sound->PlayMusic(2, 100);
        EXPECT_EQ(sound->GetMusicState(), c.thread ? CSoundSystem::Music_FadingIn : CSoundSystem::Music_Stopped)
            << c.what;
        if (c.thread) {
            WaitPasses(1);
            clock.now += 2000;
            PlayFor(3000, 250);
            const auto out = Capture().Recorded();
            EXPECT_EQ(!Silent(out, 0, out.size()), c.heard) << c.what;
        }
        // Shutdown runs on another thread so that the wait can give up after 10 seconds and report
        // the row.
        auto done = std::async(std::launch::async, [&] { sound->Shutdown(); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.what << ": shutdown hangs";
        EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_Stopped) << c.what;
        sound.reset();
        SetUp();
    }
}

TEST_F(MusicTest, BrokenTracksAreSkippedAndTheRestPlays) {
    AddMusic("music\\mustrack1.ogg", Fixtures().corrupt);
    // An empty file and two bad ones share the playlist with one good track. Opening a bad one
    // must move on to the next entry instead of stopping the music.
    AddMusic("music\\mustrack2.ogg", {});
    AddMusic("music\\mustrack3.ogg", Fixtures().noSamples);
    AddMusic("music\\mustrack4.ogg", Fixtures().shortTrack);
    AddMusic("music\\silence.ogg", Fixtures().silence);
    std::minstd_rand rng(3);
    engine.randomInt = [&](int min, int max) { return std::uniform_int_distribution<int>(min, max)(rng); };
    SetSettings(99, 100);
    Start();
    StartMusicAndSettle(2);
    // Long enough for the order to come round to mustrack4 wherever the draws put it; one matching
    // segment is enough.
    PlayFor(8000, 250);
    const auto out = Capture().Recorded();
    const auto holds = SegmentsHolding(out, soundtest::Decode(Fixtures().shortTrack));
    EXPECT_NE(std::find(holds.begin(), holds.end(), true), holds.end()) << "the one good track is heard";
    EXPECT_GT(engine.randomDraws.load(), 0) << "the playlist draws from the engine's generator";
}

TEST_F(MusicTest, ShutdownStopsTheThreadAndTheMusic) {
    AddMusic("music\\menu.ogg", Fixtures().stereoTone);
    Start();
    sound->PlayMusic(1, 0);
    WaitPasses(2);
    sound->Shutdown();
    EXPECT_EQ(sound->GetMusicState(), CSoundSystem::Music_Stopped);
    // The count is taken after Shutdown and again after a real wait, since the thread makes its
    // passes without the tests' clock being moved.
    const uint32_t passes = sound->MusicThreadPasses();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(sound->MusicThreadPasses(), passes) << "no thread runs after shutdown";
    EXPECT_EQ(sound->GetSample("x.ogg"), nullptr);
    sound->Shutdown();
}

}  // namespace
