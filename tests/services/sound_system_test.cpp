/*
 * Checks how volumes, effect samples and the table of volume factors behave, mostly by reading
 * buffer volumes, play positions and recorded output. Most tests add files and a volume table to
 * the fixture, call Start, and then fetch samples by name. The output moves only when a test
 * advances the capture, so play positions can be compared exactly. Tests that need the table read
 * again shut the sound system down and start a new one, since a sample already held keeps its
 * factor.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"
#include "services/sound_system.h"
#include "tests/services/sound_fixtures.h"

namespace {

using soundtest::Fixtures;
using soundtest::SoundSystemFixture;

// The values between the ends fit (percent - 100) x 100 / 3, cut toward zero: 62 gives -3,800 / 3
// = -1,266. Zero percent does not follow that line, which would give -3,333, but drops to the
// bottom of the range, -10,000.
TEST(SoundVolumes, PercentagesBecomeAttenuationsWithinTheBufferRange) {
    struct Case {
        int percent, attenuation;
    } cases[] = {
        {100, 0}, {0, -10000}, {1, -3300}, {50, -1666}, {99, -33}, {62, -1266}, {10, -3000},
        // Stored settings are not checked on reading: the ends hold.
        {101, 0}, {250, 0}, {-1, -10000}, {-3000, -10000},
    };
    for (const Case& c : cases) {
        // Both start at 1, which no case expects, so an output left unwritten fails.
        int music = 1, effects = 1;
        VolumeToAttenuation(c.percent, c.percent, &music, &effects);
        EXPECT_EQ(music, c.attenuation) << c.percent << "%";
        EXPECT_EQ(effects, c.attenuation) << c.percent << "%";
    }
}

class SoundSampleTest : public SoundSystemFixture {};

// The two results differ in two ways. Play stops at -1 where SetVolumes reaches 0, and only Play
// counts the scale: half.ogg at 100 with scale 0.5 plays at 100 x 0.5 x 0.5 = 25 percent, or
// -2,500, and SetVolumes then gives 50 percent, or -1,666.
TEST_F(SoundSampleTest, PlayAndSetVolumesSetTheAttenuationOfSoundVolTimesFactor) {
    SetVolumesXml("<Sample file=\"loud.ogg\" volume=\"2.0\"/><Sample file=\"half.ogg\" volume=\"0.5\"/>");
    AddSound("tone.ogg", Fixtures().monoBeep);
    AddSound("loud.ogg", Fixtures().monoBeep);
    AddSound("half.ogg", Fixtures().monoBeep);
    Start();
    struct Case {
        const char* name;
        int soundVol;
        double scale;
        long play;        // after CSoundSample::Play
        long setVolumes;  // after CSoundSystem::SetVolumes
    } cases[] = {
        {"tone.ogg", 100, 1.0, -1, 0},
        {"tone.ogg", 50, 1.0, -1666, -1666},
        {"tone.ogg", 1, 1.0, -3300, -3300},
        {"tone.ogg", 0, 1.0, -10000, -10000},
        {"tone.ogg", 99, -1.0, -33, -33},     // a negative scale plays at the factor alone
        {"half.ogg", 100, -1.0, -1666, -1666},
        {"half.ogg", 100, 0.5, -2500, -1666},  // the scale is Play's own
        {"loud.ogg", 99, 1.0, -1, 0},          // a factor above 1 stops at full volume
        {"loud.ogg", 400, 1.0, -1, 0},
        {"tone.ogg", -50, 1.0, -10000, -10000},
    };
    for (const Case& c : cases) {
        // Play takes no volume argument and gets SoundVol through the settings link, while
        // SetVolumes below is handed it directly. Both must be given the row's value.
        SetSettings(c.soundVol, 62);
        CSoundSample* s = sound->GetSample(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        s->Play(0, c.scale);
        EXPECT_EQ(s->Buffer()->GetVolume(), c.play) << c.name << " SoundVol " << c.soundVol << " scale " << c.scale;
        sound->SetVolumes(62, c.soundVol);
        EXPECT_EQ(s->Buffer()->GetVolume(), c.setVolumes) << c.name << " SoundVol " << c.soundVol;
        // The music volume stays at 62 percent, or -1,266, whatever the effects volume is.
        EXPECT_EQ(sound->GetMusicBufferVolume(), -1266);
    }
}

TEST_F(SoundSampleTest, MinimumRepeatKeepsARecentSoundPlayingButStillSetsItsVolume) {
    AddSound("tone.ogg", Fixtures().stereoTone);
    Start();
    CSoundSample* s = sound->GetSample("tone.ogg");
    ASSERT_NE(s, nullptr);
    // Gives the play position in bytes. It reads 0 straight after a restart, because the output
    // does not move until the test advances it.
    auto cursor = [&] {
        uint32_t play = 0, write = 0;
        s->Buffer()->GetCurrentPosition(&play, &write);
        return play;
    };
    // For the 24,348 ms row, a product kept in 32 bits would leave 19,904, which divided by 1,000
    // is a minimum of 19 bytes. The 8,820 bytes played in 50 ms would pass that and wrongly
    // restart the sound.
    struct Case {
        uint32_t minRepeat;
        uint32_t playedMs;
        bool restarts;
    } cases[] = {
        {100, 50, false},
        {100, 150, true},
        {0, 50, true},
        // 176,400 bytes a second times 24,348 ms passes 2^32: it must not wrap to a small
        // minimum.
        {24348, 50, false},
        {100000, 900, false},
    };
    for (const Case& c : cases) {
        SetSettings(99, 62);
        // A minimum of 0 restarts the sound, so each row counts its playing time from the
        // beginning. No row plays longer than 900 ms, which keeps the 1 s tone from ending by
        // itself.
        s->Play(0, 1.0);
        Capture().AdvanceMs(c.playedMs);
        const uint32_t before = cursor();
        // If the position were still 0 here, a 0 after the second Play would not prove a restart.
        ASSERT_GT(before, 0u);
        // The volume changes between the two plays, from -33 to -1,666, so the check below can
        // tell that the second Play set it.
        SetSettings(50, 62);
        s->Play(c.minRepeat, 1.0);
        EXPECT_EQ(cursor() == 0, c.restarts) << "min repeat " << c.minRepeat << " after " << c.playedMs << " ms";
        EXPECT_EQ(s->Buffer()->GetVolume(), -1666) << "volume set whether or not it restarts";
        EXPECT_TRUE(s->IsPlaying());
    }
    // A sound that has ended restarts whatever the minimum.
    Capture().AdvanceMs(1100);
    EXPECT_FALSE(s->IsPlaying());
    s->Play(100000, 1.0);
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SoundSampleTest, APlayedSampleIsHeardAsDecoded) {
    AddSound("beep.ogg", Fixtures().monoBeep);
    Start();
    SetSettings(100, 62);
    CSoundSample* s = sound->GetSample("beep.ogg");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Buffer()->Format().channels, 1);
    EXPECT_EQ(s->Buffer()->Format().samplesPerSecond, 22050);
    const auto pcm = soundtest::Decode(Fixtures().monoBeep);
    EXPECT_EQ(s->Buffer()->Size(), pcm.size() * 2);
    s->Play(0, 1.0);
    // 300 ms is well beyond the 0.1 s beep, so the sample has also ended by the last check.
    Capture().AdvanceMs(300);
    // The output has not been advanced before Play, so the recording begins with the beep's first
    // frame.
    const auto out = Capture().Recorded();
    // 22,050 Hz doubles up: every source frame lands on an even output frame, both sides,
    // at Play's -1 (a gain of 0.99885).
    for (size_t i = 0; i < pcm.size(); ++i) {
        // The recording is stereo at twice the source rate, so source frame i is output frame 2i,
        // whose left and right samples are at 4i and 4i + 1. The factor is 10^(-1/2000), as
        // volumes are in hundredths of a decibel, and the tolerance of 1 allows for rounding.
        const double expect = pcm[i] * 0.998849;
        ASSERT_NEAR(out[4 * i], expect, 1.0) << "frame " << i;
        ASSERT_NEAR(out[4 * i + 1], expect, 1.0) << "frame " << i;
    }
    EXPECT_FALSE(s->IsPlaying());
}

// Two files differ only in case, but whichever spelling is asked for first decides the sample's
// name and its factor. Later spellings find that same sample.
TEST_F(SoundSampleTest, SamplesAreFoundWithoutRegardToCaseButFactorsOnlyByTheirExactName) {
    SetVolumesXml("<Sample file=\"Click.ogg\" volume=\"0.5\"/>");
    AddSound("click.ogg", Fixtures().monoBeep);
    AddSound("Click.ogg", Fixtures().monoBeep);
    Start();
    CSoundSample* s = sound->GetSample("click.ogg");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->Factor(), 1.0f) << "the table matches byte for byte";
    // The count is taken after the first load, so any further load shows up as a difference.
    const int loads = engine.loads;
    EXPECT_EQ(sound->GetSample("CLICK.OGG"), s);
    EXPECT_EQ(sound->GetSample("Click.ogg"), s);
    EXPECT_EQ(engine.loads, loads) << "found again, not loaded again";
    EXPECT_EQ(s->Name(), "click.ogg") << "the name as first asked for";

    // Asked for first under the table's spelling, the factor applies.
    sound->Shutdown();
    // A new sound system holds no samples, so Click.ogg can now be the first spelling asked for.
    sound.reset();
    Start();
    CSoundSample* t = sound->GetSample("Click.ogg");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Factor(), 0.5f);
}

TEST_F(SoundSampleTest, SoundsThatCannotBeLoadedAreSkippedAndTriedAgain) {
    AddSound("three.ogg", Fixtures().threeChannel);
    AddSound("corrupt.ogg", Fixtures().corrupt);
    AddSound("nothing.ogg", Fixtures().noSamples);
    AddSound("zero.ogg", {});
    AddSound("garbage.ogg", std::vector<uint8_t>(5000, 0x4F));
    Start();
    for (const char* name : {"missing.ogg", "three.ogg", "corrupt.ogg", "nothing.ogg", "zero.ogg", "garbage.ogg"}) {
        const int loads = engine.loads;
        EXPECT_EQ(sound->GetSample(name), nullptr) << name;
        EXPECT_EQ(sound->GetSample(name), nullptr) << name;
        // Two calls must make two load attempts, which shows that a failure is not remembered.
        EXPECT_EQ(engine.loads, loads + 2) << "each call tries again: " << name;
    }
    // A null sample does nothing.
    CSoundSample::Play(nullptr, 0, 1.0);
    CSoundSample::Stop(nullptr);
    EXPECT_FALSE(CSoundSample::IsPlaying(nullptr));
    EXPECT_EQ(sound->GetSample(nullptr), nullptr);

    // A file cut short plays what it holds.
    AddSound("cut.ogg", Fixtures().truncated);
    // The file was added after Start, so it is looked up when the sample is asked for and not at
    // Init.
    CSoundSample* cut = sound->GetSample("cut.ogg");
    ASSERT_NE(cut, nullptr);
    EXPECT_GT(cut->Buffer()->Size(), 0u);
    // One second of 16-bit stereo at 44,100 Hz is 44,100 x 2 x 2 = 176,400 bytes, so a smaller
    // buffer shows that the stream was cut.
    EXPECT_LT(cut->Buffer()->Size(), 176400u);
}

TEST_F(SoundSampleTest, NothingLoadsBeforeInit) {
    AddSound("tone.ogg", Fixtures().monoBeep);
    // Made directly, without Init. The calls after the two checks have no expected result: they
    // pass by returning.
    CSoundSystem idle;
    EXPECT_EQ(idle.GetSample("tone.ogg"), nullptr);
    EXPECT_EQ(engine.loads, 0);
    idle.PlayMusic(2, 100);
    idle.Update(0.1);
    idle.SetVolumes(50, 50);
    idle.ApplyMusicVolume();
    idle.Shutdown();
}

TEST_F(SoundSampleTest, VolumeTableTakesTopLevelSamplesWithBothAttributes) {
    std::string many;
    // These fill entries 1 to 200, f0 to f199, which makes late.ogg the 201st. It is left out and
    // keeps the factor 1, while f199.ogg still gets its 0.25.
    for (int i = 0; i < 200; ++i) many += "<Sample file=\"f" + std::to_string(i) + ".ogg\" volume=\"0.25\"/>";
    many += "<Sample file=\"late.ogg\" volume=\"0.5\"/>";
    const std::string longName(100, 'x');
    struct Case {
        const char* what;
        std::string xml;
        // Null stands for longName, which the loop puts in its place.
        const char* file;
        float factor;
    } cases[] = {
        {"several top-level elements", "<Sample file=\"a.ogg\" volume=\"0.3\"/><Sample file=\"b.ogg\" volume=\"0.7\"/>",
         "b.ogg", 0.7f},
        {"other elements skipped", "<Other file=\"b.ogg\" volume=\"0.2\"/><Sample file=\"b.ogg\" volume=\"0.6\"/>",
         "b.ogg", 0.6f},
        {"no volume: skipped", "<Sample file=\"b.ogg\"/><Sample file=\"b.ogg\" volume=\"0.4\"/>", "b.ogg", 0.4f},
        {"no file: skipped", "<Sample volume=\"0.2\"/><Sample file=\"b.ogg\" volume=\"0.4\"/>", "b.ogg", 0.4f},
        {"volume not a number", "<Sample file=\"b.ogg\" volume=\"loud\"/>", "b.ogg", 1.0f},
        {"first entry wins", "<Sample file=\"b.ogg\" volume=\"0.1\"/><Sample file=\"b.ogg\" volume=\"0.9\"/>", "b.ogg",
         0.1f},
        {"only the top level", "<Sounds><Sample file=\"b.ogg\" volume=\"0.2\"/></Sounds>", "b.ogg", 1.0f},
        {"broken document", "<Sample file=\"b.ogg\" volume=\"0.2\"", "b.ogg", 1.0f},
        {"name too long for the table", "<Sample file=\"" + longName + "\" volume=\"0.2\"/>", nullptr, 1.0f},
        {"at most 200 entries", many, "late.ogg", 1.0f},
        {"the 200th entry counts", many, "f199.ogg", 0.25f},
        {"case of the name", "<Sample file=\"B.ogg\" volume=\"0.2\"/>", "b.ogg", 1.0f},
    };
    for (const Case& c : cases) {
        SetVolumesXml(c.xml);
        const std::string file = c.file ? c.file : longName;
        AddSound(file, Fixtures().monoBeep);
        // Each row needs a new sound system: b.ogg comes up in many rows, and a sample still held
        // would keep the factor from an earlier table.
        Start();
        CSoundSample* s = sound->GetSample(file.c_str());
        ASSERT_NE(s, nullptr) << c.what;
        // A factor of 1 is what a sample gets when the table has no usable entry for it, so those
        // rows show that the entry was passed over.
        EXPECT_FLOAT_EQ(s->Factor(), c.factor) << c.what;
        sound->Shutdown();
        sound.reset();
    }
}

}  // namespace
