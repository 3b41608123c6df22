// Test helper: decodes an Ogg Vorbis file held in memory with libvorbisfile, as the
// game does (a read callback only, so the stream is read front to back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testogg {

struct Decoded {
    bool ok = false;
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples;  // interleaved
    double Seconds() const { return ok && channels ? double(samples.size()) / channels / rate : 0; }
};

Decoded Decode(const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace testogg
