// Inside the software mixer: the voices of one device and its backends.
// Everything in a MixerCore is guarded by its mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

// A running slide of some of a voice's attributes.
struct Slide {
    bool level = false, pan = false, rate = false;
    float level0 = 0, level1 = 0;
    float pan0 = 0, pan1 = 0;
    double rate0 = 0, rate1 = 0;
    uint32_t total = 0;  // frames of output
    uint32_t done = 0;
    bool Active() const { return level || pan || rate; }
};

struct Voice {
    BufferFormat format;
    uint32_t bytes = 0;
    uint32_t frames = 0;
    // Interleaved, frames * channels; shared by duplicates. Null for a pulled voice.
    std::shared_ptr<std::vector<int16_t>> samples;
    // A pulled voice's source and the frames pulled but not yet played (interleaved).
    std::shared_ptr<SoundSource> source;
    std::vector<int16_t> pending;
    bool sourceEnded = false;

    long attenuation = kVolumeMax;
    float gain = 1.0f;  // of the attenuation
    float level = 1.0f;
    float pan = 0.0f;
    int rate = kOutputRate;
    int group = 0;
    Slide slide;

    bool playing = false;
    bool looping = false;
    bool paused = false;
    // Read point in frames of the voice's own data, 32.32 fixed point (for a pulled
    // voice, in pending).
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
    float groupLevel[kGroups] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool paused = false;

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
