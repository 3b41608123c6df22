// Measures the software mixer: 32 playing effects and the looping music stream, mixed
// for 60 s of audio in blocks of 1024 frames (as the SDL output asks for them), with
// the music segments refilled from a decoded Ogg track as the music thread does.
// Then the engine's sound layer on the same mixer: a 4-channel module, an Ogg stream
// and 16 effects with pans, pitches and slides, for as long. Prints each one's time
// as a share of the audio's real time.
//
//   sound_mix_bench [seconds]
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/kiln.h"
#include "platform/audio/audio_device.h"
#include "tools/sound/module_write.h"
#include "tools/sound/ogg_encode.h"

namespace {

namespace audio = platform::audio;
using Clock = std::chrono::steady_clock;

// Half a second of 16-bit stereo at 44100 Hz: 44100 * 2 channels * 2 bytes = 176400 bytes a
// second, so 88200 bytes. The music buffer of three segments holds 1.5 s.
constexpr uint32_t kSegmentBytes = 88200;
constexpr uint32_t kMusicBytes = 3 * kSegmentBytes;
constexpr int kEffects = 32;
constexpr uint32_t kBlockFrames = 1024;

// The read position over an Ogg track in memory. It borrows the bytes, so the vector must outlive
// every read.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Stands in for fread as vorbisfile's read callback. The copy is cut to the bytes left, so at
// never passes the end, and from there on it returns 0, which vorbisfile takes as the end of the
// file.
size_t Read(void* ptr, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    const size_t n = std::min(size * count, r->bytes->size() - r->at);
    std::memcpy(ptr, r->bytes->data() + r->at, n);
    r->at += n;
    return n / size;
}

// Streams a track into music segments, reopening it at its end.
struct Stream {
    // Borrowed: the encoded track must live as long as the stream decodes from it.
    const std::vector<uint8_t>* ogg;
    // While the file is open, vorbisfile holds this member's address, so an open Stream must stay
    // where it is and not be copied or moved.
    Reader reader{nullptr, 0};
    OggVorbis_File file{};
    bool open = false;

    void Open() {
        reader = Reader{ogg, 0};
        // With no seek callback vorbisfile treats the track as unseekable, which is why looping
        // means closing and opening again. With no close callback, ov_clear leaves the Reader and
        // its bytes alone.
        open = ov_open_callbacks(&reader, &file, nullptr, 0, ov_callbacks{Read, nullptr, nullptr, nullptr}) == 0;
    }
    void Fill(char* out, uint32_t bytes) {
        uint32_t written = 0;
        int section = 0;
        while (written < bytes) {
            if (!open) Open();
            // Asks for little-endian, 16-bit, signed samples. One call may return far less than
            // was asked for, hence the loop until bytes is reached.
            const long got = ov_read(&file, out + written, int(bytes - written), 0, 2, 1, &section);
            if (got > 0) {
                written += uint32_t(got);
            } else {
                // At the track's end ov_read gives 0. The decoder is closed here and the next pass
                // opens it again at the first byte, so one segment can hold the track's end
                // followed by its start.
                ov_clear(&file);
                open = false;
            }
        }
    }
};

// Copies the samples to the buffer's start. Each sample takes two bytes, and the smaller of the
// locked size and the data's size bounds the copy. A refused lock leaves the buffer as it was.
void FillBuffer(audio::SoundBuffer& b, const std::vector<int16_t>& pcm) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (!b.Lock(0, b.Size(), &p1, &n1, &p2, &n2)) return;
    std::memcpy(p1, pcm.data(), std::min<size_t>(n1, pcm.size() * 2));
    b.Unlock(p1, n1, p2, n2);
}

// A little tune: four orders of notes on all four channels, each channel with its own
// sample (a rough sine of a different length).
std::vector<uint8_t> BenchModule() {
    modtool::Module m;
    for (int i = 0; i < 4; ++i) {
        // Lengths of 64, 128, 256 and 512 samples, each holding a single sine period, so the same
        // note sounds an octave lower on each next channel.
        std::vector<int8_t> s(size_t(64) << i);
        for (size_t k = 0; k < s.size(); ++k) s[k] = int8_t(80 * std::sin(6.2831853 * double(k) / double(s.size())));
        m.samples.push_back(s);
    }
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    m.orders = {0, 1, 2, 3};
    // Notes stand on even rows, and one in three is left out. Pattern 1, row 2, channel 2 gives (1
    // + 2 + 1) % 3 = 1, so it plays sample 3 with period index (1 + 2) % 8 = 3, that is 320.
    // Pattern 0 has p * ch = 0, so its channels share one period in each row.
    for (int p = 0; p < 4; ++p)
        for (int row = 0; row < 64; row += 2)
            for (int ch = 0; ch < 4; ++ch)
                if ((row / 2 + ch + p) % 3 != 0) m.At(p, row, ch) = {ch + 1, periods[(row / 2 + p * ch) % 8]};
    return m.Bytes();
}

// The engine's sound layer on the capture backend: share of one core for seconds of
// audio, or a negative number when the engine cannot start.
double MeasureLayer(double seconds) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Chosen before the engine starts, so that its sound output is the capture device that
    // ActiveCapture returns below.
    audio::testing::SetDefaultBackend("capture");
    Kiln* k = KilnCreate(KILN_VERSION);
    k->System_SetStateBool(State_Windowed, true);
    k->System_SetStateBool(State_ShowSplash, false);
    k->System_SetStateBool(State_UseSound, true);
    k->System_SetStateInt(State_ScreenWidth, 320);
    k->System_SetStateInt(State_ScreenHeight, 240);
    audio::testing::Capture* capture = nullptr;
    if (!k->System_Initiate() || !(capture = audio::testing::ActiveCapture())) {
        std::fprintf(stderr, "the engine did not start: %s\n", k->System_GetErrorMessage());
        k->Release();
        return -1.0;
    }

    const auto module = BenchModule();
    const MusicHandle music = k->Music_Load(reinterpret_cast<const char*>(module.data()), uint32_t(module.size()));
    const auto track = oggtool::EncodeOgg(2, 44100, oggtool::Tone(2, 44100, 10.0, 196.0, 6000));
    const StreamHandle stream = k->Stream_Load(reinterpret_cast<const char*>(track.data()), uint32_t(track.size()));
    std::vector<std::vector<uint8_t>> effectData;
    std::vector<ChannelHandle> channels;
    const int rates[] = {22050, 44100, 11025, 48000};
    for (int i = 0; i < 16; ++i) {
        // Both cycles are even, so 22050 and 11025 Hz are always mono here, 44100 and 48000 Hz
        // always stereo.
        const int channelsOf = 1 + i % 2;
        const int rate = rates[i % 4];
        const auto pcm = oggtool::Tone(channelsOf, rate, 0.4 + 0.05 * i, 220.0 + 35.0 * i, 3000);
        // The encoded bytes stay until the function returns. Growth of the outer vector moves the
        // inner ones without moving their data, so pointers already given to the engine stay
        // valid.
        effectData.push_back(oggtool::EncodeOgg(channelsOf, rate, pcm));
        const EffectHandle e =
            k->Effect_Load(reinterpret_cast<const char*>(effectData.back().data()), uint32_t(effectData.back().size()));
        channels.push_back(k->Effect_PlayEx(e, 40 + 3 * i, -100 + 13 * i, 0.6f + 0.06f * i, true));
    }
    if (!music || !stream || channels.size() != 16) {
        std::fprintf(stderr, "the layer refused the bench's sounds: %s\n", k->System_GetErrorMessage());
        k->Release();
        return -1.0;
    }
    k->Music_Play(music, true, 80, 0, 0);
    k->Stream_Play(stream, true, 60);

    const uint64_t totalFrames = uint64_t(seconds * audio::kOutputRate);
    Clock::duration mixing{};
    int slideRound = 0;
    for (uint64_t done = 0; done < totalFrames; done += kBlockFrames) {
        // Every half second each effect slides somewhere else over 0.4 s.
        if (done % (audio::kOutputRate / 2) < kBlockFrames) {
            ++slideRound;
            for (size_t i = 0; i < channels.size(); ++i) {
                // Targets stay within volume 20 to 99, pan -100 to 99 and pitch 0.5 to 1.7. For r
                // = 1 they are 37, -63 and 0.7. A slide of 0.4 s ends before the next half second
                // starts another.
                const int r = int(i) + slideRound;
                k->Channel_SlideTo(channels[i], 0.4f, 20 + (r * 17) % 80, -100 + (r * 37) % 200, 0.5f + float(r % 7) * 0.2f);
            }
        }
        // Only the mixing is timed; starting the slides and clearing the recording fall outside.
        const auto t0 = Clock::now();
        capture->Advance(kBlockFrames);
        mixing += Clock::now() - t0;
        // True for the first block of every four seconds of audio, so the recording does not grow
        // over the whole run.
        if (done % (audio::kOutputRate * 4) < kBlockFrames) capture->ClearRecording();
    }
    k->System_Shutdown();
    k->Release();
    audio::testing::SetDefaultBackend("");
    return std::chrono::duration<double>(mixing).count() / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    auto device = audio::Device::Create("capture");
    audio::testing::Capture* capture = audio::testing::ActiveCapture();
    if (!device || !capture) {
        std::fprintf(stderr, "no capture device\n");
        return 1;
    }

    // Effects of the formats the game's sounds come in, looping so all 32 keep playing.
    std::vector<std::unique_ptr<audio::SoundBuffer>> effects;
    const int formats[][2] = {{1, 22050}, {2, 44100}, {1, 44100}, {2, 22050}, {1, 11025}, {2, 48000}};
    for (int i = 0; i < kEffects; ++i) {
        const int channels = formats[i % 6][0];
        const int rate = formats[i % 6][1];
        // Each effect has its own length, from 0.3 s to 1.85 s, so the loops do not all wrap
        // together.
        const auto pcm = oggtool::Tone(channels, rate, 0.3 + 0.05 * i, 200.0 + 40.0 * i, 3000);
        auto b = device->CreateBuffer(audio::BufferFormat{channels, rate}, uint32_t(pcm.size() * 2));
        FillBuffer(*b, pcm);
        b->SetVolume(-300 - 50 * i);
        b->Play(true);
        effects.push_back(std::move(b));
    }

    // The music stream and a 10 s track to decode into it.
    const auto track = oggtool::EncodeOgg(2, 44100, oggtool::Tone(2, 44100, 10.0, 261.6, 9000));
    Stream stream{&track};
    auto music = device->CreateBuffer(audio::BufferFormat{2, 44100}, kMusicBytes);
    music->SetVolume(-1266);
    std::vector<char> segment(kSegmentBytes);
    auto refill = [&](int seg) {
        stream.Fill(segment.data(), kSegmentBytes);
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (music->Lock(uint32_t(seg) * kSegmentBytes, kSegmentBytes, &p1, &n1, &p2, &n2)) {
            std::memcpy(p1, segment.data(), n1);
            music->Unlock(p1, n1, p2, n2);
        }
    };
    // All three segments hold music before playback starts at segment 0, which matches
    // writeSegment's first value.
    for (int s = 0; s < 3; ++s) refill(s);
    music->Play(true);

    const uint64_t totalFrames = uint64_t(seconds * audio::kOutputRate);
    Clock::duration mixing{}, decoding{};
    int writeSegment = 0;
    for (uint64_t done = 0; done < totalFrames; done += kBlockFrames) {
        const auto t0 = Clock::now();
        capture->Advance(kBlockFrames);
        const auto t1 = Clock::now();
        mixing += t1 - t0;
        uint32_t play = 0;
        music->GetCurrentPosition(&play, nullptr);
        const int playSegment = int(play / kSegmentBytes);
        // Refills the segments the play position has left and stops at the one being played. With
        // play at 200000 the position is in segment 2, so from writeSegment 0 it refills 0 and 1.
        // This needs the position to move by less than the whole buffer between checks, which a
        // block of 1024 frames keeps.
        while (writeSegment != playSegment) {
            refill(writeSegment);
            writeSegment = (writeSegment + 1) % 3;
        }
        decoding += Clock::now() - t1;
        if (done % (audio::kOutputRate * 4) < kBlockFrames) capture->ClearRecording();
    }
    if (stream.open) ov_clear(&stream.file);

    const double mixS = std::chrono::duration<double>(mixing).count();
    const double decS = std::chrono::duration<double>(decoding).count();
    std::printf("audio: %.1f s, %d effects + music stream\n", seconds, kEffects);
    std::printf("mixing:   %.3f s = %.3f%% of one core\n", mixS, 100.0 * mixS / seconds);
    std::printf("decoding: %.3f s = %.3f%% of one core (music thread)\n", decS, 100.0 * decS / seconds);
    std::printf("budget:   under 2%% for mixing: %s\n", 100.0 * mixS / seconds < 2.0 ? "met" : "NOT met");

    // The first device is dropped before the engine opens its own capture output, so the second
    // measurement runs without it.
    device.reset();
    const double layer = MeasureLayer(seconds);
    if (layer < 0) return 1;
    std::printf("engine sound layer: %.1f s, a module, a stream and 16 effects with pans, pitches and slides\n",
                seconds);
    std::printf("mixing:   %.3f%% of one core (module and stream decoding included)\n", 100.0 * layer);
    std::printf("budget:   under 2%%: %s\n", 100.0 * layer < 2.0 ? "met" : "NOT met");
    return 0;
}
