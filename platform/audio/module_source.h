// A tracker module played by libxmp as a source the mixer pulls: 44,100 Hz stereo.
// Everything but Pull is called through SoundBuffer::WithSource (with the device's
// lock held), so the player is never used by two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

constexpr int kModuleFullVolume = 64;  // instrument and channel volumes: 0..64
constexpr int kModuleDefaultAmplification = 50;  // 0..100

class ModuleSource final : public SoundSource {
public:
    // Null when libxmp refuses the data (it copies what it needs).
    static std::shared_ptr<ModuleSource> Load(const void* data, size_t size);
    ~ModuleSource() override;

    uint32_t Pull(int16_t* out, uint32_t frames, bool loop) override;

    int Orders() const;
    int Channels() const;
    int Instruments() const;
    // One pass through the orders, in seconds.
    double PassSeconds() const { return passMs_ / 1000.0; }

    // The order and row heard with buffered frames still to play.
    void HeardPosition(uint32_t buffered, int* order, int* row) const;
    // The time of the heard frame in the pass, in seconds.
    double HeardSeconds(uint32_t buffered) const;
    // Jumps to a row of an order; false (nothing moves) for one the module lacks.
    bool SetPosition(int order, int row);
    // Jumps to the row playing at a time of the pass; false past its end.
    bool SetSeconds(double seconds);

    // 0..100 (50: as the library plays it); out of range is clamped.
    void SetAmplification(int amplification);
    int Amplification() const { return amplification_; }
    // -1 for an instrument or channel the module lacks; volumes are clamped to 0..64.
    bool SetInstrumentVolume(int instrument, int volume);
    int InstrumentVolume(int instrument) const;
    bool SetChannelVolume(int channel, int volume);
    int ChannelVolume(int channel) const;

private:
    ModuleSource() = default;
    void RenderTick(bool loop);
    void ApplyVolumes();

    struct Context;
    std::unique_ptr<Context> player_;     // the one heard
    std::unique_ptr<Context> lookahead_;  // one tick ahead, unheard: says the instruments
    // The start time of every row a pass reaches, in the order reached.
    struct RowTime {
        int order, row;
        double ms;
    };
    std::vector<RowTime> rowTimes_;
    double passMs_ = 0;

    // The last tick rendered and what of it is left to pull.
    std::vector<int16_t> tick_;
    size_t tickAt_ = 0;
    bool ended_ = false;
    int loopCount_ = 0;
    double clockMs_ = 0;
    uint64_t produced_ = 0;  // frames handed to the mixer
    // Where each recent tick begins in the frames handed out.
    struct Tag {
        uint64_t start;
        int order, row;
        double ms;
    };
    std::deque<Tag> tags_;

    int amplification_ = kModuleDefaultAmplification;
    std::vector<int> instrumentVolume_;
    std::vector<int> channelVolume_;
    std::vector<int> applied_;  // the library's channel volumes as last set
};

}  // namespace platform::audio
