// The sound library of the engine's sound layer, over our own mixer: effects (whole
// sounds played on a few channels each), streams (decoded as they play), tracker
// modules (played by libxmp) and the channels they play on, all reached by handle.
//
// Rules of this header:
// - Handles are never 0 (none) and never 1, which the engine answers for sounds it
//   does not load. A stream's and a module's handle is also its channel's; an effect
//   gets a new channel handle for every playback, and a handle of a playback that was
//   taken over or freed is unknown from then on.
// - An unknown handle does nothing and answers false, -1 or 0.
// - Channel attributes are those of the mixer: level 0..1, pan -1..1 and a rate in Hz
//   (kMinRate..kMaxRate); values out of range are refused, never amplified. Effects,
//   modules and streams each have a kind level (the mixer's groups 1, 2 and 3).
// - Data passed to a load is read during the call, except a stream's, which is read
//   in place while the stream plays: it must outlive the stream.
// - Main thread only (the mixer pulls streams and modules on its own thread, under
//   its lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/audio/audio_device.h"

namespace platform::audio {

using SoundHandle = uint32_t;

enum class SoundKind { Effect = 1, Music = 2, Stream = 3 };

enum class EffectLoadError { None, NotASound, NoMemory };

class ModuleSource;
class StreamDecoder;

class SoundLibrary {
public:
    // Opens the mixer device: the backend named, else the default order. Null only
    // when no device opens.
    static std::unique_ptr<SoundLibrary> Open(const char* backend = nullptr);
    // Stops and frees every handle.
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    const char* BackendName() const;
    // On the null backend: nothing is heard and no channel moves.
    bool Silent() const;
    void SetKindLevel(SoundKind kind, float level);

    // --- Effects: a PCM WAV, else any stream data decoded whole. ---
    SoundHandle LoadEffect(const void* data, size_t size, int maxPlaybacks, EffectLoadError* error);
    void FreeEffect(SoundHandle effect);
    // A playback at full level, centred, at the effect's rate, not looping, at its
    // beginning: started, or stopped for PlayChannel once its attributes are set. With
    // every playback busy (playing or paused), the quietest (the longest playing of
    // equals) is taken over. 0 for an unknown effect.
    SoundHandle PlayEffect(SoundHandle effect, bool start = true);

    // --- Streams: PCM WAV or Ogg Vorbis. ---
    SoundHandle LoadStream(const void* data, size_t size);
    void FreeStream(SoundHandle stream);

    // --- Modules: any format libxmp plays. ---
    SoundHandle LoadModule(const void* data, size_t size);
    void FreeModule(SoundHandle module);
    int ModuleOrders(SoundHandle module);
    // An order-and-row position: order in the low 16 bits, row in bits 16 to 30, bit
    // 31 set. False for one the module lacks.
    bool SetModulePosition(SoundHandle module, uint32_t orderRow);
    // The heard position as order | row << 16; -1 for an unknown handle.
    int64_t ModulePosition(SoundHandle module);
    bool SetModuleAmplification(SoundHandle module, int amplification);  // 0..100
    int ModuleAmplification(SoundHandle module);
    bool SetModuleInstrumentVolume(SoundHandle module, int instrument, int volume);  // 0..64
    int ModuleInstrumentVolume(SoundHandle module, int instrument);
    bool SetModuleChannelVolume(SoundHandle module, int channel, int volume);  // 0..64
    int ModuleChannelVolume(SoundHandle module, int channel);

    // --- Channels ---
    // The rate of the channel's data (its own), -1 for an unknown handle.
    int ChannelDataRate(SoundHandle channel);
    bool SetChannelLevel(SoundHandle channel, float level);
    bool SetChannelPan(SoundHandle channel, float pan);
    bool SetChannelRate(SoundHandle channel, int rate);
    float ChannelLevel(SoundHandle channel);  // -1 for an unknown handle
    bool SlideChannel(SoundHandle channel, const SlideTarget& target, uint32_t frames);
    bool ChannelSliding(SoundHandle channel);
    // Plays on from where the channel is (a stream or an effect playback from its
    // beginning with restart); loop, when given, replaces the loop flag.
    bool PlayChannel(SoundHandle channel, bool restart, std::optional<bool> loop = std::nullopt);
    bool PauseChannel(SoundHandle channel);
    bool StopChannel(SoundHandle channel);
    // Playing, and the device not paused.
    bool ChannelPlaying(SoundHandle channel);
    // Seconds of the whole data (a module: one pass); -1 for an unknown handle.
    double ChannelLength(SoundHandle channel);
    double ChannelPosition(SoundHandle channel);
    // False past the end (nothing moves).
    bool SetChannelPosition(SoundHandle channel, double seconds);
    // The device's output: pause, resume, and every channel stopped.
    void PauseAll();
    void ResumeAll();
    void StopAll();

private:
    SoundLibrary() = default;
    struct Effect;
    struct Stream;
    struct Module;
    struct Channel {
        SoundBuffer* buffer = nullptr;
        Stream* stream = nullptr;
        Module* module = nullptr;
        int dataRate = 0;
    };
    SoundHandle NewHandle();
    std::optional<Channel> Find(SoundHandle channel);

    std::unique_ptr<Device> device_;
    SoundHandle next_ = 2;
    std::unordered_map<SoundHandle, std::unique_ptr<Effect>> effects_;
    // A playback handle, the effect it plays and its slot there.
    std::unordered_map<SoundHandle, std::pair<SoundHandle, int>> playbacks_;
    std::unordered_map<SoundHandle, std::unique_ptr<Stream>> streams_;
    std::unordered_map<SoundHandle, std::unique_ptr<Module>> modules_;
};

}  // namespace platform::audio
