/*
 * Plays one effect from the buffer that holds its whole sound. Play works out the volume from the
 * settings, the sample's factor and the caller's scale, then rewinds and starts the buffer unless
 * the sound began too recently. The listener hears of a play or stop before the buffer is touched,
 * and the static versions pass on non-null samples only.
 */
#include "services/sound_sample.h"

#include <cmath>

#include "platform/audio/audio_device.h"
#include "services/sound_listener.h"
#include "services/sound_system.h"

namespace {

// Sends an attenuation the buffer can take: anything outside 0..-10000 is brought to
// the nearest end rather than being refused.
void SendVolume(platform::audio::SoundBuffer& buffer, long attenuation) {
    if (attenuation > kAttenuationFull) attenuation = kAttenuationFull;
    if (attenuation < kAttenuationSilent) attenuation = kAttenuationSilent;
    buffer.SetVolume(attenuation);
}

}  // namespace

CSoundSample::CSoundSample(float factor, const std::string& name,
                           std::unique_ptr<platform::audio::SoundBuffer> buffer, uint32_t bytesPerSecond)
    : factor_(factor), name_(name), buffer_(std::move(buffer)), bytesPerSecond_(bytesPerSecond) {}

// Defined here because deleting the buffer needs the full SoundBuffer type, which the header only
// declares.
CSoundSample::~CSoundSample() = default;

void CSoundSample::Play(uint32_t minRepeatMs, double scale) {
    if (CSoundListener* listener = SoundListener()) listener->EffectPlayed(name_);
    if (scale < 0.0) scale = 1.0;
    bool restart = true;
    // Only a sound that is still playing can be held back. At 176400 bytes per second a minimum of
    // 100 ms is 17640 bytes, so a play cursor short of that means no restart; if the position
    // cannot be read, the sound restarts.
    if (minRepeatMs != 0 && (buffer_->GetStatus() & platform::audio::Status_Playing)) {
        uint32_t play = 0, write = 0;
        if (buffer_->GetCurrentPosition(&play, &write)) {
            // 64-bit, so that a long minimum cannot wrap round to a small one.
            restart = uint64_t(bytesPerSecond_) * minRepeatMs / 1000 <= play;
        }
    }
    const double volume = double(factor_) * scale;
    if (volume >= 0.0) {
        // With a setting of 50, a factor of 1.5 and a scale of 1.0 this is 75, which becomes an
        // attenuation of -833.
        double scaled = SoundSettings().soundVol * volume;
        // Out-of-range settings or factors count as the nearest end.
        if (!(scaled >= 0.0)) scaled = 0.0;
        if (scaled > 100.0) scaled = 100.0;
        const int p = int(scaled);
        long attenuation;
        if (p == 100)
            attenuation = -1;
        else if (p == 0)
            attenuation = kAttenuationSilent;
        else
            attenuation = long((0.0 - (100 - p) * 3333.3333333333335) / 100.0);
        if (attenuation >= 0) attenuation = -1;
        if (attenuation < kAttenuationSilent) attenuation = kAttenuationSilent;
        SendVolume(*buffer_, attenuation + 1);
        SendVolume(*buffer_, attenuation);
    }
    if (restart) {
        buffer_->SetCurrentPosition(0);
        buffer_->Play(false);
    }
}

bool CSoundSample::IsPlaying() const { return (buffer_->GetStatus() & platform::audio::Status_Playing) != 0; }

void CSoundSample::Stop() {
    if (CSoundListener* listener = SoundListener()) listener->EffectStopped(name_);
    buffer_->Stop();
}

void CSoundSample::Play(CSoundSample* sample, uint32_t minRepeatMs, double scale) {
    if (sample) sample->Play(minRepeatMs, scale);
}

bool CSoundSample::IsPlaying(const CSoundSample* sample) { return sample && sample->IsPlaying(); }

void CSoundSample::Stop(CSoundSample* sample) {
    if (sample) sample->Stop();
}
