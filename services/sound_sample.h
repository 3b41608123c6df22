// CSoundSample: one loaded sound effect, the whole decoded sound in one buffer, so a
// replay restarts it. Samples are made by CSoundSystem::GetSample and live until
// CSoundSystem::Shutdown; callers hold plain pointers. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {
class SoundBuffer;
}

class CSoundSample {
public:
    CSoundSample(float factor, const std::string& name, std::unique_ptr<platform::audio::SoundBuffer> buffer,
                 uint32_t bytesPerSecond);
    ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    // Plays the sample at the player's SoundVol times its factor times scale (a negative
    // scale counts as 1.0). With minRepeatMs above 0, a sample that has played for less
    // than that keeps playing and is not restarted; the volume is set in every case.
    void Play(uint32_t minRepeatMs, double scale);
    // True while the buffer plays.
    bool IsPlaying() const;
    void Stop();

    // The same operations on a pointer that may be null (GetSample answers null for a
    // sound that cannot be had): a null sample does nothing and is not playing.
    static void Play(CSoundSample* sample, uint32_t minRepeatMs, double scale);
    static bool IsPlaying(const CSoundSample* sample);
    static void Stop(CSoundSample* sample);

    float Factor() const { return factor_; }
    const std::string& Name() const { return name_; }
    platform::audio::SoundBuffer* Buffer() const { return buffer_.get(); }

private:
    float factor_;
    std::string name_;  // as first asked for, without "sound\"
    std::unique_ptr<platform::audio::SoundBuffer> buffer_;
    uint32_t bytesPerSecond_;
};
