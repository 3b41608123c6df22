// Decoders of sound data held in memory: PCM WAV and Ogg Vorbis, as 16-bit
// interleaved frames. Used by the sound library for its effects and streams.
// A decoder reads the caller's bytes in place; they must outlive it. Any thread, one
// at a time per decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    // Opens WAV (PCM, 8 or 16 bits, 1 or 2 channels) or Ogg Vorbis (1 or 2 channels);
    // null for anything else, for an empty or cut short file and for one holding no
    // frame.
    static std::unique_ptr<StreamDecoder> Open(const void* data, size_t size);

    int Channels() const { return channels_; }
    int Rate() const { return rate_; }
    // Frames from start to end.
    uint64_t Length() const { return length_; }
    // The frame Read goes on from.
    uint64_t Position() const { return position_; }

    // Writes up to frames frames to out; fewer at the end (or on a decoding error).
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    // Moves to a frame (0..Length); false leaves the position.
    virtual bool Seek(uint64_t frame) = 0;

    // Every frame from the start, for an effect; empty when decoding fails.
    std::vector<int16_t> DecodeAll();

protected:
    int channels_ = 0;
    int rate_ = 0;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
};

}  // namespace platform::audio
