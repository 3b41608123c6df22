/*
 * Checks StreamDecoder on sound files built in memory, so that each header field can be set
 * freely. Wav assembles a RIFF file from the given fields; one test decodes valid files and
 * compares format, length, samples and seeking, and the other expects Open to refuse broken or
 * unsupported ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/sound_decoders.h"

namespace {

using platform::audio::StreamDecoder;

// RIFF numbers are little-endian, so the low byte goes first.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A WAV file with the given format fields, an optional chunk before "fmt ", and data
// bytes (a declared data size other than theirs when dataSize is set).
std::vector<uint8_t> Wav(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         bool oddChunkFirst = false, int64_t dataSize = -1) {
    // The four zero bytes after the tag hold the RIFF size, filled in at the end once the total is
    // known.
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    if (oddChunkFirst) {
        out.insert(out.end(), {'L', 'I', 'S', 'T'});
        // The declared size leaves out the padding byte: a reader that skips 3 bytes instead of 4
        // misses the "fmt " tag.
        Put32(out, 3);
        out.insert(out.end(), {1, 2, 3, 0});  // padded to even
    }
    out.insert(out.end(), {'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, uint32_t(tag));
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(rate));
    // Bytes per second, then bytes per frame: 44100 Hz 16-bit stereo gives 176400 and 4.
    Put32(out, uint32_t(rate * channels * bits / 8));
    Put16(out, uint32_t(channels * bits / 8));
    Put16(out, uint32_t(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, uint32_t(dataSize >= 0 ? dataSize : int64_t(data.size())));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size doesn't count the tag and the size field itself, hence the 8.
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    return out;
}

TEST(SoundDecoders, PcmWavFilesDecodeToSixteenBitFrames) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int channels, rate;
        // 8-bit samples are unsigned around 128 and scale by 256: 0 becomes -32768 and 255 becomes
        // 32512. In the last case six bytes at four a frame make one frame, and the remaining two
        // are dropped.
        std::vector<int16_t> frames;  // interleaved
    } cases[] = {
        {"8-bit mono", Wav(1, 1, 8000, 8, {0, 128, 255}), 1, 8000, {-32768, 0, 32512}},
        {"16-bit stereo", Wav(1, 2, 44100, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}), 2, 44100,
         {1, -1, -32768, 32767}},
        {"a padded chunk before fmt", Wav(1, 1, 22050, 16, {0x10, 0x00}, true), 1, 22050, {16}},
        {"a byte short of a frame at the end", Wav(1, 2, 11025, 16, {1, 0, 2, 0, 3, 0}), 2, 11025, {1, 2}},
    };
    for (const Case& c : cases) {
        auto d = StreamDecoder::Open(c.file.data(), c.file.size());
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->Channels(), c.channels) << c.what;
        EXPECT_EQ(d->Rate(), c.rate) << c.what;
        EXPECT_EQ(d->Length(), c.frames.size() / size_t(c.channels)) << c.what;
        EXPECT_EQ(d->DecodeAll(), c.frames) << c.what;
        // Frame 1 is the end of a one-frame sound, and seeking there is allowed; one frame past
        // the end is not.
        ASSERT_TRUE(d->Seek(1)) << c.what;
        int16_t one[2] = {};
        if (d->Length() > 1) {
            EXPECT_EQ(d->Read(one, 1), 1u) << c.what;
            // Samples are interleaved, so frame 1 starts at index Channels().
            EXPECT_EQ(one[0], c.frames[size_t(c.channels)]) << c.what;
        }
        EXPECT_FALSE(d->Seek(d->Length() + 1)) << c.what;
    }
}

TEST(SoundDecoders, DataThatIsNotAPlayableSoundIsRefused) {
    const std::vector<uint8_t> pcm = {1, 0, 2, 0};
    // The WAV cases keep the rest of the file well formed, so the named fault is what gets them
    // refused. "data cut short" declares 400 bytes but holds 4, which is refused, unlike an
    // incomplete last frame.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"compressed", Wav(2, 1, 8000, 16, pcm)},
        {"3 channels", Wav(1, 3, 8000, 16, {1, 0, 2, 0, 3, 0})},
        {"24-bit", Wav(1, 1, 8000, 24, {1, 2, 3})},
        {"rate 0", Wav(1, 1, 0, 16, pcm)},
        {"data cut short", Wav(1, 1, 8000, 16, pcm, false, 400)},
        {"no frame", Wav(1, 2, 8000, 16, {})},
        {"an Ogg page header only", {'O', 'g', 'g', 'S', 0, 2, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_FALSE(StreamDecoder::Open(c.file.data(), c.file.size())) << c.what;
    EXPECT_FALSE(StreamDecoder::Open(nullptr, 10));
}

}  // namespace
