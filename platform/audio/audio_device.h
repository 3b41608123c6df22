// The sound device: a software mixer of our own on one output stream of
// 44,100 Hz, stereo, 16-bit.
//
// Rules of this header:
// - A Device is made by Device::Create, which picks a backend by name with a fallback
//   order and says which one it picked (BackendName). Backends: "sdl" (SDL2 audio
//   output), "capture" (mixes into memory only when a test advances its clock, see
//   testing::Capture) and "null" (nothing is heard and no cursor moves). With no name,
//   or when the named one cannot open, the order is "sdl", then "null". "capture" is
//   used only when asked for by name.
// - A SoundBuffer holds 16-bit signed PCM in its own format (1 or 2 channels, any rate)
//   and is mixed into the output, resampled and spread to both channels, with its
//   volume as an attenuation in hundredths of a decibel (0 full, -10000 silent).
// - Beside the attenuation a buffer has a linear level (0..1), a pan (-1 left .. 1
//   right), a playback rate in Hz and a group whose level the device sets; its gain on
//   each side is gain(attenuation) x level x group level x side factor, where the side
//   factor is 1 on the panned-to side and 1 - |pan| on the other (centre: both full).
//   Nothing ever gains above 1.
// - Level, pan and rate slide linearly on the mixer's own clock: a slide of N frames
//   ends after exactly N frames of output, whether or not the buffer plays; a paused
//   device stops the clock.
// - A pulled buffer has no bytes of its own: the mixer asks its SoundSource for frames
//   as it needs them, on the mixing thread.
// - Every operation of a SoundBuffer may be called from any thread. A buffer may
//   outlive its device; it then plays nowhere.
// - Lock hands out a copy of the region; Unlock puts the whole region back in one
//   step, so the mixer plays either the old bytes or the new ones, never a half-written
//   region.
// - Failures are return values (false or null); nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr long kVolumeMax = 0;        // full volume
constexpr long kVolumeMin = -10000;   // silence
constexpr int kMinRate = 1;
constexpr int kMaxRate = 192000;
constexpr int kGroups = 4;  // group 0 is always at full level

// 16-bit signed little-endian PCM.
struct BufferFormat {
    int channels = 2;                     // 1 or 2
    int samplesPerSecond = kOutputRate;  // kMinRate to kMaxRate
    int BlockAlign() const { return channels * 2; }
};

// Frames for a pulled buffer. Called by the mixer on its mixing thread with the
// device's lock held, so a source needs no lock of its own as long as everything else
// reaches it through SoundBuffer::WithSource.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Writes up to frames frames (interleaved, the buffer's format) to out and returns
    // how many it wrote; fewer means the source has ended. With loop, a source at its
    // end starts again at its beginning and goes on writing.
    virtual uint32_t Pull(int16_t* out, uint32_t frames, bool loop) = 0;
};

// Targets of SoundBuffer::SlideTo; an empty one keeps its attribute.
struct SlideTarget {
    std::optional<float> level = std::nullopt;
    std::optional<float> pan = std::nullopt;
    std::optional<int> rate = std::nullopt;
};

// Status bits of SoundBuffer::GetStatus.
enum BufferStatus : uint32_t {
    Status_Playing = 0x1,
    Status_Looping = 0x4,
    Status_Paused = 0x8,  // stopped by Pause, waiting for Resume
};

class MixerCore;
struct Voice;

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    uint32_t Size() const;
    BufferFormat Format() const;

    // Attenuation in hundredths of a decibel; a value outside -10000..0 is refused
    // (false) and the volume stays as it was.
    bool SetVolume(long attenuation);
    long GetVolume() const;

    // Linear level 0..1, refused outside it.
    bool SetLevel(float level);
    float GetLevel() const;
    // Pan -1..1, refused outside it.
    bool SetPan(float pan);
    float GetPan() const;
    // Playback rate in Hz, kMinRate..kMaxRate (else refused); the format's at creation.
    bool SetRate(int rate);
    int GetRate() const;
    // The group (0..kGroups-1) whose level scales this buffer; 0 at creation.
    bool SetGroup(int group);

    // Slides the given attributes linearly from their present values to the targets
    // over frames of output (0: at once). A target out of its range is refused (false,
    // nothing changes). A new slide replaces a running one: attributes without a
    // target stay where they are. A setter of an attribute ends that attribute's slide.
    bool SlideTo(const SlideTarget& target, uint32_t frames);
    bool IsSliding() const;

    // Starts (or continues) playing from the play cursor: once to the end, after which
    // the buffer stops and its cursor returns to 0, or looping.
    bool Play(bool looping);
    // Stops; the cursor stays where the mixer left it.
    bool Stop();
    // Stops a playing buffer and keeps its cursor and loop flag for Resume; false when
    // it was not playing.
    bool Pause();
    // Plays a paused buffer on from its cursor; false when it was not paused.
    bool Resume();
    uint32_t GetStatus() const;

    // The play cursor in bytes of the buffer's own format: the mixer's read point.
    // Bytes before it (since the last wrap) have been mixed. The write cursor is the
    // same point, since the mixer holds nothing back.
    bool GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    // Moves the play cursor; refused for a position beyond the end. The position is
    // rounded down to a whole frame.
    bool SetCurrentPosition(uint32_t position);

    // Locks bytes at offset for writing; a region that runs past the end continues at
    // the start, as the second part (else part2 is null and bytes2 0). One lock at a
    // time per buffer. The parts hold the current bytes of the region.
    bool Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
              uint32_t* bytes2);
    // Commits what was written into the locked parts; the arguments must be those Lock
    // gave back.
    bool Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

    // A pulled buffer: runs f with the device's lock held, so f may use the source
    // while no mixing runs. f gets how many frames the mixer has pulled and not yet
    // played; when f returns true those frames are dropped (f moved the source, say).
    // Does nothing on a buffer that is not pulled.
    void WithSource(const std::function<bool(uint32_t buffered)>& f);

private:
    friend class Device;
    SoundBuffer(std::shared_ptr<MixerCore> core, Voice* voice);
    std::shared_ptr<MixerCore> core_;
    Voice* voice_;
};

class Backend;

class Device {
public:
    // Opens the device. name: a backend name, or null or empty for the default order.
    // Null only when no backend at all can open (the null backend always can).
    static std::unique_ptr<Device> Create(const char* name = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // "sdl", "capture" or "null".
    const char* BackendName() const;

    // A silent, stopped buffer of bytes length (a multiple of the format's block, at
    // least one block) at full volume; null for a format or size it cannot hold.
    std::unique_ptr<SoundBuffer> CreateBuffer(const BufferFormat& format, uint32_t bytes);
    // A stopped buffer that plays the same bytes as original (writes to either are
    // heard in both) with its own cursor and attributes, taken from original's; null
    // for a pulled original.
    std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& original);
    // A stopped buffer fed by source; null for a format it cannot hold or no source.
    // Size is 0; Lock and the cursor operations refuse.
    std::unique_ptr<SoundBuffer> CreatePulledBuffer(const BufferFormat& format, std::shared_ptr<SoundSource> source);

    // The level 0..1 of a group 1..kGroups-1 (all at 1 at first); refused otherwise.
    bool SetGroupLevel(int group, float level);
    // Stops the mixer's clock: output is silence and no buffer or slide moves until
    // Resume.
    void Pause();
    void Resume();
    bool IsPaused() const;

private:
    Device() = default;
    std::shared_ptr<MixerCore> core_;
    std::unique_ptr<Backend> backend_;
};

namespace testing {

// The capture backend of the open "capture" device: output is mixed only when Advance
// is called, on the caller's thread, and kept in memory.
class Capture {
public:
    virtual ~Capture() = default;
    // Mixes frames of output and appends them to the recording.
    virtual void Advance(uint32_t frames) = 0;
    void AdvanceMs(uint32_t ms) { Advance(uint32_t(uint64_t(ms) * kOutputRate / 1000)); }
    // The interleaved stereo samples recorded so far.
    virtual std::vector<int16_t> Recorded() const = 0;
    virtual void ClearRecording() = 0;
};

// The capture backend of the most recently opened capture device still open, or null.
Capture* ActiveCapture();

// The backend Device::Create(null) tries first ("sdl", "capture", "null"); empty
// restores the default order. Also read from the environment variable
// KILN_AUDIO_BACKEND when no test has set it.
void SetDefaultBackend(const std::string& name);

}  // namespace testing
}  // namespace platform::audio
