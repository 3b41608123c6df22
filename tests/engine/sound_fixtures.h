// Sound data the engine's sound layer tests make for themselves (PCM WAV files here;
// Ogg Vorbis and modules through tools/sound), plus an engine with its sound layer on
// the capture backend. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kiln.h"
#include "platform/audio/audio_device.h"
#include "tests/engine/engine_fixture.h"
#include "tools/sound/module_write.h"

namespace soundtest {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// A PCM WAV file of 16-bit interleaved samples.
inline std::vector<uint8_t> Wav(int channels, int rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate * channels * 2));
    Put16(out, uint32_t(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (int16_t s : samples) Put16(out, uint16_t(s));
    return out;
}

inline std::vector<int16_t> Constant(size_t samples, int16_t value) { return std::vector<int16_t>(samples, value); }

// Mono frames 0, 1, 2, ... scaled by step.
inline std::vector<int16_t> Ramp(size_t frames, int step = 10) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = int16_t(int(i) * step);
    return s;
}

using Module = modtool::Module;

// The modules' timing at 44,100 Hz.
constexpr uint32_t kTickFrames = 882;  // 20 ms
constexpr uint32_t kRowFrames = 6 * kTickFrames;

// A flat looping sample (a constant level the mixer can measure).
inline std::vector<int8_t> FlatSample(int8_t level = 100) { return std::vector<int8_t>(512, level); }

// The mean magnitude of each side over some recorded frames.
struct Sides {
    double left = 0, right = 0;
};
inline Sides Level(const std::vector<int16_t>& rec, size_t fromFrame, size_t frames) {
    Sides s;
    for (size_t k = fromFrame; k < fromFrame + frames && 2 * k + 1 < rec.size(); ++k) {
        s.left += std::abs(rec[2 * k]);
        s.right += std::abs(rec[2 * k + 1]);
    }
    s.left /= double(frames);
    s.right /= double(frames);
    return s;
}

}  // namespace soundtest

// An engine with its window and the sound layer on (state 4) over the capture backend.
class SoundLayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::audio::testing::SetDefaultBackend(Backend());
        k->System_SetStateBool(State_UseSound, true);
        Initiate();
        capture = platform::audio::testing::ActiveCapture();
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::audio::testing::SetDefaultBackend("");
    }
    virtual const char* Backend() const { return "capture"; }

    void Advance(uint32_t frames) { capture->Advance(frames); }
    void AdvanceSeconds(double s) { capture->Advance(uint32_t(s * platform::audio::kOutputRate)); }
    std::vector<int16_t> Take() {
        auto rec = capture->Recorded();
        capture->ClearRecording();
        return rec;
    }
    EffectHandle LoadEffect(const std::vector<uint8_t>& bytes) {
        return k->Effect_Load(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()));
    }
    StreamHandle LoadStream(const std::vector<uint8_t>& bytes) {
        return k->Stream_Load(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()));
    }
    MusicHandle LoadMusic(const std::vector<uint8_t>& bytes) {
        return k->Music_Load(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()));
    }

    platform::audio::testing::Capture* capture = nullptr;
};
