#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/audio/mixer_core.h"

namespace platform::audio {
namespace {

constexpr int kMaxRate = 192000;
constexpr uint64_t kOne = uint64_t(1) << 32;

std::string& DefaultBackendName() {
    static std::string name;
    return name;
}

// Copies a region of a voice's bytes that may wrap past the end.
void CopyOut(const Voice& v, uint32_t offset, uint8_t* dest, uint32_t n) {
    const auto* src = reinterpret_cast<const uint8_t*>(v.samples.data());
    const uint32_t first = std::min(n, v.bytes - offset);
    std::memcpy(dest, src + offset, first);
    if (first < n) std::memcpy(dest + first, src, n - first);
}

void CopyIn(Voice& v, uint32_t offset, const uint8_t* from, uint32_t n) {
    auto* dest = reinterpret_cast<uint8_t*>(v.samples.data());
    const uint32_t first = std::min(n, v.bytes - offset);
    std::memcpy(dest + offset, from, first);
    if (first < n) std::memcpy(dest, from + first, n - first);
}

// Moves a voice's read point on by n output frames without mixing it (a silent voice
// still plays on).
void Skip(Voice& v, uint32_t n) {
    const uint64_t end = uint64_t(v.frames) << 32;
    v.position += v.step * n;
    if (v.position < end) return;
    if (v.looping) {
        v.position %= end;
    } else {
        v.playing = false;
        v.position = 0;
    }
}

// Adds one voice into the stereo accumulator, n output frames. The frames are taken in
// runs that end at the buffer's end, so the inner loops test nothing but their count.
void MixVoice(Voice& v, float* acc, uint32_t n) {
    const uint64_t end = uint64_t(v.frames) << 32;
    const int16_t* s = v.samples.data();
    const float g = v.gain;
    const bool mono = v.format.channels == 1;
    constexpr float kFrac = 1.0f / 4294967296.0f;
    uint32_t i = 0;
    while (i < n) {
        if (v.position >= end) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                return;
            }
            // A step may be longer than a short buffer.
            v.position %= end;
        }
        const uint64_t reachable = (end - v.position + v.step - 1) / v.step;
        const uint32_t run = uint32_t(std::min<uint64_t>(n - i, reachable));
        float* out = acc + 2 * size_t(i);
        if (v.step == kOne) {
            // Same rate as the output: one source frame per output frame.
            const int16_t* src = s + size_t(v.position >> 32) * (mono ? 1 : 2);
            if (mono) {
                for (uint32_t k = 0; k < run; ++k) {
                    const float x = float(src[k]) * g;
                    out[2 * k] += x;
                    out[2 * k + 1] += x;
                }
            } else {
                for (uint32_t k = 0; k < 2 * run; ++k) out[k] += float(src[k]) * g;
            }
            v.position += uint64_t(run) * kOne;
        } else {
            uint64_t pos = v.position;
            for (uint32_t k = 0; k < run; ++k) {
                const uint32_t idx = uint32_t(pos >> 32);
                const float t = float(uint32_t(pos)) * kFrac;
                const uint32_t next = idx + 1 < v.frames ? idx + 1 : (v.looping ? 0 : idx);
                if (mono) {
                    const float a = s[idx];
                    const float x = (a + (float(s[next]) - a) * t) * g;
                    out[2 * k] += x;
                    out[2 * k + 1] += x;
                } else {
                    const float l = s[2 * idx];
                    const float r = s[2 * idx + 1];
                    out[2 * k] += (l + (float(s[2 * next]) - l) * t) * g;
                    out[2 * k + 1] += (r + (float(s[2 * next + 1]) - r) * t) * g;
                }
                pos += v.step;
            }
            v.position = pos;
        }
        i += run;
    }
    if (v.position >= end) {
        if (v.looping) {
            v.position %= end;
        } else {
            v.playing = false;
            v.position = 0;
        }
    }
}

}  // namespace

float AttenuationToGain(long attenuation) {
    if (attenuation <= kVolumeMin) return 0.0f;
    if (attenuation >= kVolumeMax) return 1.0f;
    return float(std::pow(10.0, double(attenuation) / 2000.0));
}

void MixerCore::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(mutex);
    scratch.assign(size_t(frames) * 2, 0.0f);
    for (Voice* v : voices) {
        if (!v->playing || v->frames == 0) continue;
        if (v->gain == 0.0f)
            Skip(*v, frames);
        else
            MixVoice(*v, scratch.data(), frames);
    }
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        const float x = scratch[i];
        if (x >= 32767.0f)
            out[i] = 32767;
        else if (x <= -32768.0f)
            out[i] = -32768;
        else
            out[i] = int16_t(x < 0.0f ? x - 0.5f : x + 0.5f);
    }
}

// --- SoundBuffer ---

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, Voice* voice)
    : core_(std::move(core)), voice_(voice) {}

SoundBuffer::~SoundBuffer() {
    {
        std::lock_guard<std::mutex> hold(core_->mutex);
        auto& vs = core_->voices;
        vs.erase(std::remove(vs.begin(), vs.end(), voice_), vs.end());
    }
    delete voice_;
}

uint32_t SoundBuffer::Size() const { return voice_->bytes; }
BufferFormat SoundBuffer::Format() const { return voice_->format; }

bool SoundBuffer::SetVolume(long attenuation) {
    if (attenuation < kVolumeMin || attenuation > kVolumeMax) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->attenuation = attenuation;
    voice_->gain = AttenuationToGain(attenuation);
    return true;
}

long SoundBuffer::GetVolume() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return voice_->attenuation;
}

bool SoundBuffer::Play(bool looping) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->playing = true;
    voice_->looping = looping;
    return true;
}

bool SoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->playing = false;
    return true;
}

uint32_t SoundBuffer::GetStatus() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    uint32_t status = 0;
    if (voice_->playing) status |= Status_Playing;
    if (voice_->playing && voice_->looping) status |= Status_Looping;
    return status;
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    const uint32_t pos = uint32_t(voice_->position >> 32) * uint32_t(voice_->format.BlockAlign());
    if (play) *play = pos;
    if (write) *write = pos;
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t position) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    if (position > voice_->bytes) return false;
    uint32_t frame = position / uint32_t(voice_->format.BlockAlign());
    if (frame >= voice_->frames) frame = 0;
    voice_->position = uint64_t(frame) << 32;
    return true;
}

bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                       uint32_t* bytes2) {
    if (!part1 || !bytes1) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    Voice& v = *voice_;
    if (v.locked || bytes == 0 || offset >= v.bytes || bytes > v.bytes) return false;
    v.staging.resize(bytes);
    CopyOut(v, offset, v.staging.data(), bytes);
    v.locked = true;
    v.lockOffset = offset;
    const uint32_t first = std::min(bytes, v.bytes - offset);
    *part1 = v.staging.data();
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? v.staging.data() + first : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    // A wrapping region needs somewhere to hand out its second part.
    if (first < bytes && (!part2 || !bytes2)) {
        v.locked = false;
        return false;
    }
    return true;
}

bool SoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    Voice& v = *voice_;
    if (!v.locked || part1 != v.staging.data() || size_t(bytes1) + bytes2 != v.staging.size()) return false;
    if (bytes2 && part2 != v.staging.data() + bytes1) return false;
    CopyIn(v, v.lockOffset, v.staging.data(), uint32_t(v.staging.size()));
    v.locked = false;
    return true;
}

// --- Device ---

std::unique_ptr<Device> Device::Create(const char* name) {
    std::string first = name && *name ? name : DefaultBackendName();
    if (first.empty()) {
        const char* env = std::getenv("KILN_AUDIO_BACKEND");
        if (env) first = env;
    }
    std::vector<std::string> order;
    if (!first.empty()) order.push_back(first);
    for (const char* fallback : {"sdl", "null"})
        if (first != fallback) order.push_back(fallback);

    std::unique_ptr<Device> device(new Device);
    device->core_ = std::make_shared<MixerCore>();
    for (const std::string& which : order) {
        if (which == "sdl")
            device->backend_ = OpenSdlBackend(device->core_);
        else if (which == "capture")
            device->backend_ = OpenCaptureBackend(device->core_);
        else if (which == "null")
            device->backend_ = OpenNullBackend();
        if (device->backend_) return device;
    }
    return nullptr;
}

Device::~Device() {
    // The backend stops taking output before the core can go.
    backend_.reset();
}

const char* Device::BackendName() const { return backend_->Name(); }

std::unique_ptr<SoundBuffer> Device::CreateBuffer(const BufferFormat& format, uint32_t bytes) {
    if (format.channels != 1 && format.channels != 2) return nullptr;
    if (format.samplesPerSecond < 1 || format.samplesPerSecond > kMaxRate) return nullptr;
    const uint32_t block = uint32_t(format.BlockAlign());
    if (bytes < block || bytes % block != 0) return nullptr;
    auto* v = new Voice;
    v->format = format;
    v->bytes = bytes;
    v->frames = bytes / block;
    v->samples.assign(bytes / 2, 0);
    v->step = (uint64_t(format.samplesPerSecond) * kOne) / kOutputRate;
    {
        std::lock_guard<std::mutex> hold(core_->mutex);
        core_->voices.push_back(v);
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(core_, v));
}

namespace testing {
void SetDefaultBackend(const std::string& name) { DefaultBackendName() = name; }
}  // namespace testing

}  // namespace platform::audio
