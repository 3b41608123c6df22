// Sound files made for the sound system's tests, and the engine and links they run on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "services/sound_system.h"
#include "tests/services/sound_test_kiln.h"
#include "tools/sound/ogg_encode.h"

namespace soundtest {

// A clock that the test moves and any thread may read.
class ThreadSafeClock : public platform::testing::Clock {
public:
    uint32_t Now() override { return now.load(); }
    void Sleep(uint32_t ms) override { now += ms; }
    std::atomic<uint32_t> now{100000};
};

// The Ogg fixtures, made once per test program.
struct Oggs {
    std::vector<uint8_t> monoBeep;      // 1 channel, 22,050 Hz, 0.1 s
    std::vector<uint8_t> stereoTone;    // 2 channels, 44,100 Hz, 1 s
    std::vector<uint8_t> shortTrack;    // 2 channels, 44,100 Hz, 0.3 s: ends inside a segment
    std::vector<uint8_t> spanningTrack; // 2 channels, 44,100 Hz, 0.8 s: spans a segment boundary
    std::vector<uint8_t> threeChannel;  // 3 channels
    std::vector<uint8_t> noSamples;     // a valid stream without a sample
    std::vector<uint8_t> corrupt;       // Ogg pages with their insides overwritten
    std::vector<uint8_t> truncated;     // the first half of 1 s of stereo noise
    std::vector<uint8_t> silence;       // 2 channels, 44,100 Hz, 0.2 s of zeros
};
const Oggs& Fixtures();

// The 16-bit PCM a file decodes to (interleaved), decoded here as a reference.
std::vector<int16_t> Decode(const std::vector<uint8_t>& ogg, int* channels = nullptr, int* rate = nullptr);

// Runs a sound system on the capture backend over a SoundTestKiln, with links the test
// controls. One per test.
class SoundSystemFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a file where the sound system loads effects ("sound\" + name).
    void AddSound(const std::string& name, const std::vector<uint8_t>& bytes) {
        engine.files["sound\\" + name] = bytes;
    }
    // Puts a file where the resource manager would hand out music.
    static void AddMusic(const std::string& name, const std::vector<uint8_t>& bytes) { MusicFiles()[name] = bytes; }
    static void SetVolumesXml(const std::string& text) { VolumesXml() = text; }
    static void SetSettings(int soundVol, int musicVol) { Settings() = {soundVol, musicVol}; }

    // Makes and initialises the sound system.
    void Start();
    platform::audio::testing::Capture& Capture() { return *platform::audio::testing::ActiveCapture(); }

    // Waits (in real time, with a bound) until the music thread has made n more passes.
    void WaitPasses(uint32_t n);
    // Waits until a condition holds; false after the bound.
    static bool WaitUntil(const std::function<bool()>& condition, int boundMs = 10000);
    // Lets the output play for ms, in steps the music thread keeps up with.
    void PlayFor(uint32_t ms, uint32_t stepMs = 100);
    // Starts a track set and waits until its fade-in has ended.
    void StartMusicAndSettle(int set);

    SoundTestKiln engine;
    ThreadSafeClock clock;
    std::unique_ptr<CSoundSystem> sound;

private:
    static std::map<std::string, std::vector<uint8_t>>& MusicFiles();
    static std::string& VolumesXml();
    static SoundSettingsVolumes& Settings();
};

}  // namespace soundtest
