// Makes Ogg Vorbis files from PCM, for our own content and test fixtures.
#pragma once

#include <cstdint>
#include <vector>

namespace oggtool {

// Encodes interleaved 16-bit samples (frames x channels) at the given quality
// (-0.1 .. 1.0). An empty result means the encoder refused the format. Any channel
// count the encoder takes (1 to 255) may be used.
std::vector<uint8_t> EncodeOgg(int channels, int rate, const std::vector<int16_t>& samples, float quality = 0.4f);

// A sine tone of frames x channels samples, the same on every channel.
std::vector<int16_t> Tone(int channels, int rate, double seconds, double hz, double amplitude);

}  // namespace oggtool
