// Inside the software mixer: the voices of one device and its backends.
// Everything in a MixerCore is guarded by its mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

struct Voice {
    BufferFormat format;
    uint32_t bytes = 0;
    uint32_t frames = 0;
    std::vector<int16_t> samples;  // interleaved, frames * channels
    long attenuation = kVolumeMax;
    float gain = 1.0f;
    bool playing = false;
    bool looping = false;
    // Read point in frames of the voice's own rate, 32.32 fixed point.
    uint64_t position = 0;
    // Added to position for each output frame.
    uint64_t step = 0;
    // The region handed out by Lock, or none.
    bool locked = false;
    uint32_t lockOffset = 0;
    std::vector<uint8_t> staging;
};

class MixerCore {
public:
    std::mutex mutex;
    std::vector<Voice*> voices;  // every live buffer, playing or not
    std::vector<float> scratch;  // interleaved stereo accumulator

    void Mix(int16_t* out, uint32_t frames);
};

// A way of taking the mixed output somewhere.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
};

// Opens a backend by name over a core; null when it cannot open.
std::unique_ptr<Backend> OpenSdlBackend(std::shared_ptr<MixerCore> core);
std::unique_ptr<Backend> OpenCaptureBackend(std::shared_ptr<MixerCore> core);
std::unique_ptr<Backend> OpenNullBackend();

// Gain of an attenuation in hundredths of a decibel; -10000 is silence.
float AttenuationToGain(long attenuation);

}  // namespace platform::audio
