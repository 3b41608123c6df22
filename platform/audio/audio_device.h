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
// - Every operation of a SoundBuffer may be called from any thread. A buffer may
//   outlive its device; it then plays nowhere.
// - Lock hands out a copy of the region; Unlock puts the whole region back in one
//   step, so the mixer plays either the old bytes or the new ones, never a half-written
//   region.
// - Failures are return values (false or null); nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr long kVolumeMax = 0;        // full volume
constexpr long kVolumeMin = -10000;   // silence

// 16-bit signed little-endian PCM.
struct BufferFormat {
    int channels = 2;                     // 1 or 2
    int samplesPerSecond = kOutputRate;  // 1 to 192,000
    int BlockAlign() const { return channels * 2; }
};

// Status bits of SoundBuffer::GetStatus.
enum BufferStatus : uint32_t {
    Status_Playing = 0x1,
    Status_Looping = 0x4,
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

    // Starts (or continues) playing from the play cursor: once to the end, after which
    // the buffer stops and its cursor returns to 0, or looping.
    bool Play(bool looping);
    // Stops; the cursor stays where the mixer left it.
    bool Stop();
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
