/*
 * Checks synthesized effects and music directly as samples, and the Ogg Vorbis writer by decoding
 * its file again. Each synthesis test fills in a recipe, gets a Pcm back and measures its length,
 * format or loudness.
 */
#include "tools/content/sound_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/scratch_folder.h"
#include "tests/tools/ogg_reader.h"

namespace {

using content::EffectRecipe;
using content::MusicRecipe;
using content::Pcm;

// Takes the largest absolute sample in [from, to), with the end cut to the samples there are. An
// empty range gives 0.
double Peak(const Pcm& pcm, size_t from, size_t to) {
    float top = 0;
    for (size_t i = from; i < std::min(to, pcm.samples.size()); ++i) top = std::max(top, std::fabs(pcm.samples[i]));
    return top;
}

// Every kind lasts its length, peaks at its gain, and starts and ends quietly (no
// click at either end).
TEST(SoundMaker, EveryEffectKindLastsItsLengthAndStartsAndEndsQuietly) {
    for (const char* kind : {"click", "blip", "whoosh", "swing", "chime", "thud", "fanfare", "fall"}) {
        SCOPED_TRACE(kind);
        EffectRecipe r;
        r.kind = kind;
        r.length = 0.3;
        r.gain = 0.5;
        Pcm pcm;
        std::string error;
        ASSERT_TRUE(content::SynthesizeEffect(r, &pcm, &error)) << error;
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_NEAR(pcm.Seconds(), 0.3, 0.001);
        EXPECT_NEAR(Peak(pcm, 0, pcm.samples.size()), 0.5, 1e-4);
        EXPECT_LT(std::fabs(pcm.samples.front()), 0.01);
        EXPECT_LT(std::fabs(pcm.samples.back()), 0.01);
        // The peak must reach 0.5, so a limit of 0.2 over the first 20 samples catches a sound
        // that jumps to full level at once.
        EXPECT_LT(Peak(pcm, 0, 20), 0.2) << "the first samples rise from silence";
    }
}

TEST(SoundMaker, UnknownKindsAndStylesFailWithTheirName) {
    EffectRecipe e;
    e.kind = "bang";
    MusicRecipe m;
    m.style = "jazz";
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(content::SynthesizeEffect(e, &pcm, &error));
    EXPECT_NE(error.find("bang"), std::string::npos);
    EXPECT_FALSE(content::SynthesizeMusic(m, &pcm, &error));
    // The error string still held the first message before this call, so the test looks for the
    // new name and not just for some text.
    EXPECT_NE(error.find("jazz"), std::string::npos);
}

// Music is 44.1 kHz stereo, as the music stream requires; the silence is silent; the
// seed changes the tune and the same seed repeats it.
TEST(SoundMaker, MusicIsStereoAtTheStreamRateAndRepeatsForTheSameSeed) {
    MusicRecipe r;
    r.style = "lively";
    r.seconds = 2;
    Pcm a, b, c, silence;
    std::string error;
    ASSERT_TRUE(content::SynthesizeMusic(r, &a, &error)) << error;
    // The recipe is untouched between a and b, and only the seed changes before c, so any
    // difference in c comes from the seed.
    ASSERT_TRUE(content::SynthesizeMusic(r, &b, &error));
    r.seed = 2;
    ASSERT_TRUE(content::SynthesizeMusic(r, &c, &error));
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.rate, 44100);
    EXPECT_NEAR(a.Seconds(), 2.0, 0.001);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
    r.style = "silence";
    ASSERT_TRUE(content::SynthesizeMusic(r, &silence, &error));
    // Compared with exact zero: faint noise would not pass as silence.
    EXPECT_EQ(Peak(silence, 0, silence.samples.size()), 0.0);
    EXPECT_NEAR(silence.Seconds(), 2.0, 0.001);
}

// What the writer makes, libvorbisfile reads back through a read-only callback, with
// the format and length that went in.
TEST(SoundMaker, OggVorbisDecodesToTheFormatAndLengthWritten) {
    // Covers mono and stereo, two rates and a very short sound.
    struct Case {
        int channels, rate;
        double seconds;
    } cases[] = {{1, 44100, 0.07}, {2, 44100, 1.5}, {1, 22050, 0.4}};
    testsupport::ScratchFolder folder;
    const std::string path = (folder / "tone.ogg").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        Pcm pcm;
        pcm.channels = c.channels;
        pcm.rate = c.rate;
        // The cast cuts to whole frames before multiplying by the channels, so no frame is left
        // incomplete: 1.5 s at 44100 Hz is 66150 frames, or 132300 stereo samples.
        pcm.samples.resize(size_t(c.seconds * c.rate) * size_t(c.channels));
        for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = float(0.5 * std::sin(i * 0.05));
        std::string error;
        ASSERT_TRUE(content::WriteOggVorbis(pcm, path, &error)) << error;
        const testogg::Decoded d = testogg::Decode(testogg::ReadFile(path));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        // Vorbis is lossy, so sample values are not compared, but the count must match exactly:
        // padding left over from the codec's blocks would show here.
        EXPECT_EQ(d.samples.size(), pcm.samples.size());
    }
}

}  // namespace
