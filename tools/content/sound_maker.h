// The sound maker: small synthesisers for the sample effects and music, and an Ogg
// Vorbis writer over libvorbisenc.
//
// Every generator is driven by its recipe and a seeded random generator of our own,
// and the writer uses fixed encoder settings, so the same recipe always gives the
// same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kMusicRate = 44100;  // the game's music stream takes 44.1 kHz stereo only

struct Pcm {
    int rate = kMusicRate;
    int channels = 2;
    std::vector<float> samples;  // interleaved, -1..1
    double Seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
};

// A small deterministic generator (xorshift), so that sounds do not depend on the
// standard library's distributions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next();
    double Unit() { return (Next() >> 8) / double(1 << 24); }  // 0..1
    double Signed() { return Unit() * 2 - 1; }                  // -1..1

private:
    uint32_t state_;
};

struct EffectRecipe {
    std::string kind;     // click, whoosh, swing, chime, thud, fanfare, fall, blip, thunder
    double pitch = 880;   // base frequency, Hz
    double length = 0.2;  // seconds
    double gain = 0.7;
    uint32_t seed = 1;
};

struct MusicRecipe {
    std::string style;    // calm, lively, silence
    double seconds = 6;
    double tempo = 90;    // beats per minute
    int root = 60;        // MIDI note of the key's tonic (major key)
    uint32_t seed = 1;
};

// False with a message for an unknown kind or style.
bool SynthesizeEffect(const EffectRecipe& recipe, Pcm* pcm, std::string* error);
bool SynthesizeMusic(const MusicRecipe& recipe, Pcm* pcm, std::string* error);

// Encodes to Ogg Vorbis with the shared encoder (fixed quality and stream serial) and
// writes the file.
bool WriteOggVorbis(const Pcm& pcm, const std::string& path, std::string* error);

}  // namespace content
