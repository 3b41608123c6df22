#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/audio/mixer_core.h"

namespace platform::audio {
namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;
// A slide's attributes are set anew every this many frames; gains ramp linearly
// between those points.
constexpr uint32_t kSlideBlock = 64;
// Frames pulled from a source at most per call.
constexpr uint32_t kPullChunk = 4096;

std::string& DefaultBackendName() {
    static std::string name;
    return name;
}

uint64_t StepOf(double rate) { return uint64_t(rate * double(kOne) / kOutputRate); }

// Copies a region of a voice's bytes that may wrap past the end.
void CopyOut(const Voice& v, uint32_t offset, uint8_t* dest, uint32_t n) {
    const auto* src = reinterpret_cast<const uint8_t*>(v.samples->data());
    const uint32_t first = std::min(n, v.bytes - offset);
    std::memcpy(dest, src + offset, first);
    if (first < n) std::memcpy(dest + first, src, n - first);
}

void CopyIn(Voice& v, uint32_t offset, const uint8_t* from, uint32_t n) {
    auto* dest = reinterpret_cast<uint8_t*>(v.samples->data());
    const uint32_t first = std::min(n, v.bytes - offset);
    std::memcpy(dest + offset, from, first);
    if (first < n) std::memcpy(dest, from + first, n - first);
}

// Per-side gains of one stretch of output, ramping by dl and dr each frame.
struct Gains {
    float l, r, dl, dr;
};

void SideGains(const Voice& v, float group, float* l, float* r) {
    const float g = v.gain * v.level * group;
    *l = v.pan > 0.0f ? g * (1.0f - v.pan) : g;
    *r = v.pan < 0.0f ? g * (1.0f + v.pan) : g;
}

// Moves a voice's slide on by n frames of output and sets the attributes it reaches.
void AdvanceSlide(Voice& v, uint32_t n) {
    Slide& s = v.slide;
    s.done = uint32_t(std::min<uint64_t>(uint64_t(s.done) + n, s.total));
    if (s.done >= s.total) {
        if (s.level) v.level = s.level1;
        if (s.pan) v.pan = s.pan1;
        if (s.rate) {
            v.rate = int(s.rate1);
            v.step = StepOf(s.rate1);
        }
        s = Slide{};
        return;
    }
    const double t = double(s.done) / double(s.total);
    if (s.level) v.level = float(s.level0 + (s.level1 - s.level0) * t);
    if (s.pan) v.pan = float(s.pan0 + (s.pan1 - s.pan0) * t);
    if (s.rate) {
        const double rate = s.rate0 + (s.rate1 - s.rate0) * t;
        v.rate = int(std::lround(rate));
        v.step = StepOf(rate);
    }
}

// Adds up to n frames of s (frames long, channels 1 or 2) read from pos on, into out.
// A wrapping source starts again at its end; any other stops there. Returns the frames
// added: fewer than n only when a source that does not wrap reached its end.
uint32_t AddFrames(const int16_t* s, uint32_t frames, bool mono, bool wrap, uint64_t& pos, uint64_t step,
                   float* acc, uint32_t n, Gains& g) {
    const uint64_t end = uint64_t(frames) << 32;
    constexpr float kFrac = 1.0f / 4294967296.0f;
    float gl = g.l, gr = g.r;
    const float dl = g.dl, dr = g.dr;
    uint32_t i = 0;
    while (i < n) {
        if (pos >= end) {
            if (!wrap) break;
            // A step may be longer than a short buffer.
            pos %= end;
        }
        // The frames up to the end are taken in one run, so the inner loops test
        // nothing but their count.
        const uint64_t reachable = (end - pos + step - 1) / step;
        const uint32_t run = uint32_t(std::min<uint64_t>(n - i, reachable));
        float* out = acc + 2 * size_t(i);
        if (step == kOne) {
            const int16_t* src = s + size_t(pos >> 32) * (mono ? 1 : 2);
            if (mono) {
                for (uint32_t k = 0; k < run; ++k) {
                    const float x = float(src[k]);
                    out[2 * k] += x * gl;
                    out[2 * k + 1] += x * gr;
                    gl += dl;
                    gr += dr;
                }
            } else {
                for (uint32_t k = 0; k < run; ++k) {
                    out[2 * k] += float(src[2 * k]) * gl;
                    out[2 * k + 1] += float(src[2 * k + 1]) * gr;
                    gl += dl;
                    gr += dr;
                }
            }
            pos += uint64_t(run) * kOne;
        } else {
            for (uint32_t k = 0; k < run; ++k) {
                const uint32_t idx = uint32_t(pos >> 32);
                const float t = float(uint32_t(pos)) * kFrac;
                const uint32_t next = idx + 1 < frames ? idx + 1 : (wrap ? 0 : idx);
                if (mono) {
                    const float a = s[idx];
                    const float x = a + (float(s[next]) - a) * t;
                    out[2 * k] += x * gl;
                    out[2 * k + 1] += x * gr;
                } else {
                    const float l = s[2 * idx];
                    const float r = s[2 * idx + 1];
                    out[2 * k] += (l + (float(s[2 * next]) - l) * t) * gl;
                    out[2 * k + 1] += (r + (float(s[2 * next + 1]) - r) * t) * gr;
                }
                gl += dl;
                gr += dr;
                pos += step;
            }
        }
        i += run;
    }
    if (wrap && pos >= end) pos %= end;
    g.l = gl;
    g.r = gr;
    return i;
}

void StopAtEnd(Voice& v) {
    v.playing = false;
    v.position = 0;
    if (v.source) {
        v.pending.clear();
        v.sourceEnded = false;
    }
}

// Pulls frames into a pulled voice until n output frames from its read point (and the
// one after, for the interpolation) are there, or its source has ended.
void FillPending(Voice& v, uint32_t n) {
    const size_t ch = size_t(v.format.channels);
    const uint64_t need = ((v.position + v.step * uint64_t(n)) >> 32) + 2;
    while (!v.sourceEnded && v.pending.size() / ch < need) {
        const size_t have = v.pending.size() / ch;
        const uint32_t want = uint32_t(std::min<uint64_t>(need - have, kPullChunk));
        v.pending.resize((have + want) * ch);
        const uint32_t got = std::min(want, v.source->Pull(v.pending.data() + have * ch, want, v.looping));
        v.pending.resize((have + got) * ch);
        if (got < want) v.sourceEnded = true;
    }
}

// Adds n output frames of one playing voice at constant rate and ramping gains.
void MixRun(Voice& v, float* acc, uint32_t n, Gains& g) {
    const bool mono = v.format.channels == 1;
    if (!v.source) {
        if (v.frames == 0) return;
        const uint32_t done =
            AddFrames(v.samples->data(), v.frames, mono, v.looping, v.position, v.step, acc, n, g);
        if (done < n || (!v.looping && v.position >= uint64_t(v.frames) << 32)) StopAtEnd(v);
        return;
    }
    FillPending(v, n);
    const size_t ch = size_t(v.format.channels);
    const uint32_t have = uint32_t(v.pending.size() / ch);
    uint32_t done = 0;
    if (have > 0) done = AddFrames(v.pending.data(), have, mono, false, v.position, v.step, acc, n, g);
    if (done < n || (v.sourceEnded && v.position >= uint64_t(have) << 32)) {
        StopAtEnd(v);
        return;
    }
    const size_t used = size_t(v.position >> 32);
    v.pending.erase(v.pending.begin(), v.pending.begin() + ptrdiff_t(used * ch));
    v.position -= uint64_t(used) << 32;
}

// Moves a voice that is not heard on by n output frames without mixing it.
void Skip(Voice& v, uint32_t n) {
    const uint64_t end = uint64_t(v.frames) << 32;
    v.position += v.step * n;
    if (v.position < end) return;
    if (v.looping && v.frames > 0)
        v.position %= end;
    else
        StopAtEnd(v);
}

// Adds one voice into the stereo accumulator, n output frames, with its slide.
void MixVoice(Voice& v, float* acc, uint32_t n, float group) {
    uint32_t i = 0;
    while (i < n && v.playing) {
        uint32_t chunk = n - i;
        Gains g{};
        SideGains(v, group, &g.l, &g.r);
        if (v.slide.Active()) {
            chunk = std::min({chunk, kSlideBlock, v.slide.total - v.slide.done});
            // The stretch plays at the rate of its middle.
            uint64_t step = v.step;
            if (v.slide.rate) {
                const Slide& s = v.slide;
                const double t = (double(s.done) + 0.5 * chunk) / double(s.total);
                step = StepOf(s.rate0 + (s.rate1 - s.rate0) * t);
            }
            AdvanceSlide(v, chunk);
            float l1, r1;
            SideGains(v, group, &l1, &r1);
            g.dl = (l1 - g.l) / float(chunk);
            g.dr = (r1 - g.r) / float(chunk);
            const uint64_t after = v.step;
            v.step = step;
            MixRun(v, acc + 2 * size_t(i), chunk, g);
            v.step = after;
        } else if (!v.source && g.l == 0.0f && g.r == 0.0f) {
            Skip(v, chunk);
        } else {
            MixRun(v, acc + 2 * size_t(i), chunk, g);
        }
        i += chunk;
    }
    if (i < n && v.slide.Active()) AdvanceSlide(v, n - i);
}

}  // namespace

float AttenuationToGain(long attenuation) {
    if (attenuation <= kVolumeMin) return 0.0f;
    if (attenuation >= kVolumeMax) return 1.0f;
    return float(std::pow(10.0, double(attenuation) / 2000.0));
}

void MixerCore::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(mutex);
    if (paused) {
        std::fill(out, out + size_t(frames) * 2, int16_t(0));
        return;
    }
    scratch.assign(size_t(frames) * 2, 0.0f);
    for (Voice* v : voices) {
        if (v->playing)
            MixVoice(*v, scratch.data(), frames, groupLevel[v->group]);
        else if (v->slide.Active())
            AdvanceSlide(*v, frames);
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

namespace {
bool LevelInRange(float level) { return level >= 0.0f && level <= 1.0f; }
bool PanInRange(float pan) { return pan >= -1.0f && pan <= 1.0f; }
bool RateInRange(int rate) { return rate >= kMinRate && rate <= kMaxRate; }
}  // namespace

bool SoundBuffer::SetLevel(float level) {
    if (!LevelInRange(level)) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->level = level;
    voice_->slide.level = false;
    return true;
}

float SoundBuffer::GetLevel() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return voice_->level;
}

bool SoundBuffer::SetPan(float pan) {
    if (!PanInRange(pan)) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->pan = pan;
    voice_->slide.pan = false;
    return true;
}

float SoundBuffer::GetPan() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return voice_->pan;
}

bool SoundBuffer::SetRate(int rate) {
    if (!RateInRange(rate)) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->rate = rate;
    voice_->step = StepOf(rate);
    voice_->slide.rate = false;
    return true;
}

int SoundBuffer::GetRate() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return voice_->rate;
}

bool SoundBuffer::SetGroup(int group) {
    if (group < 0 || group >= kGroups) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->group = group;
    return true;
}

bool SoundBuffer::SlideTo(const SlideTarget& target, uint32_t frames) {
    if (target.level && !LevelInRange(*target.level)) return false;
    if (target.pan && !PanInRange(*target.pan)) return false;
    if (target.rate && !RateInRange(*target.rate)) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    Voice& v = *voice_;
    Slide s;
    s.total = frames;
    s.level0 = v.level;
    s.pan0 = v.pan;
    s.rate0 = double(v.step) * kOutputRate / double(kOne);
    if (target.level) {
        s.level = true;
        s.level1 = *target.level;
    }
    if (target.pan) {
        s.pan = true;
        s.pan1 = *target.pan;
    }
    if (target.rate) {
        s.rate = true;
        s.rate1 = *target.rate;
    }
    v.slide = s;
    if (frames == 0) AdvanceSlide(v, 0);
    return true;
}

bool SoundBuffer::IsSliding() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return voice_->slide.Active();
}

bool SoundBuffer::Play(bool looping) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->playing = true;
    voice_->paused = false;
    voice_->looping = looping;
    return true;
}

bool SoundBuffer::Stop() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    voice_->playing = false;
    voice_->paused = false;
    return true;
}

bool SoundBuffer::Pause() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    if (!voice_->playing) return false;
    voice_->playing = false;
    voice_->paused = true;
    return true;
}

bool SoundBuffer::Resume() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    if (!voice_->paused) return false;
    voice_->paused = false;
    voice_->playing = true;
    return true;
}

uint32_t SoundBuffer::GetStatus() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    uint32_t status = 0;
    if (voice_->playing) status |= Status_Playing;
    if ((voice_->playing || voice_->paused) && voice_->looping) status |= Status_Looping;
    if (voice_->paused) status |= Status_Paused;
    return status;
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    if (voice_->source) return false;
    const uint32_t pos = uint32_t(voice_->position >> 32) * uint32_t(voice_->format.BlockAlign());
    if (play) *play = pos;
    if (write) *write = pos;
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t position) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    if (voice_->source || position > voice_->bytes) return false;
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
    if (v.source || v.locked || bytes == 0 || offset >= v.bytes || bytes > v.bytes) return false;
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

void SoundBuffer::WithSource(const std::function<bool(uint32_t buffered)>& f) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    Voice& v = *voice_;
    if (!v.source) return;
    const uint32_t buffered =
        uint32_t(v.pending.size() / size_t(v.format.channels)) - uint32_t(v.position >> 32);
    if (f(buffered)) {
        v.pending.clear();
        v.position = 0;
        v.sourceEnded = false;
    }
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

namespace {
bool FormatOk(const BufferFormat& format) {
    return (format.channels == 1 || format.channels == 2) && RateInRange(format.samplesPerSecond);
}
}  // namespace

std::unique_ptr<SoundBuffer> Device::CreateBuffer(const BufferFormat& format, uint32_t bytes) {
    if (!FormatOk(format)) return nullptr;
    const uint32_t block = uint32_t(format.BlockAlign());
    if (bytes < block || bytes % block != 0) return nullptr;
    auto* v = new Voice;
    v->format = format;
    v->bytes = bytes;
    v->frames = bytes / block;
    v->samples = std::make_shared<std::vector<int16_t>>(bytes / 2, int16_t(0));
    v->rate = format.samplesPerSecond;
    v->step = StepOf(format.samplesPerSecond);
    {
        std::lock_guard<std::mutex> hold(core_->mutex);
        core_->voices.push_back(v);
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(core_, v));
}

std::unique_ptr<SoundBuffer> Device::DuplicateBuffer(const SoundBuffer& original) {
    std::lock_guard<std::mutex> hold(core_->mutex);
    const Voice& o = *original.voice_;
    if (o.source) return nullptr;
    auto* v = new Voice;
    v->format = o.format;
    v->bytes = o.bytes;
    v->frames = o.frames;
    v->samples = o.samples;
    v->attenuation = o.attenuation;
    v->gain = o.gain;
    v->level = o.level;
    v->pan = o.pan;
    v->rate = o.rate;
    v->step = o.step;
    v->group = o.group;
    core_->voices.push_back(v);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(core_, v));
}

std::unique_ptr<SoundBuffer> Device::CreatePulledBuffer(const BufferFormat& format,
                                                        std::shared_ptr<SoundSource> source) {
    if (!FormatOk(format) || !source) return nullptr;
    auto* v = new Voice;
    v->format = format;
    v->source = std::move(source);
    v->rate = format.samplesPerSecond;
    v->step = StepOf(format.samplesPerSecond);
    {
        std::lock_guard<std::mutex> hold(core_->mutex);
        core_->voices.push_back(v);
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(core_, v));
}

bool Device::SetGroupLevel(int group, float level) {
    if (group < 1 || group >= kGroups || !LevelInRange(level)) return false;
    std::lock_guard<std::mutex> hold(core_->mutex);
    core_->groupLevel[group] = level;
    return true;
}

void Device::Pause() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    core_->paused = true;
}

void Device::Resume() {
    std::lock_guard<std::mutex> hold(core_->mutex);
    core_->paused = false;
}

bool Device::IsPaused() const {
    std::lock_guard<std::mutex> hold(core_->mutex);
    return core_->paused;
}

namespace testing {
void SetDefaultBackend(const std::string& name) { DefaultBackendName() = name; }
}  // namespace testing

}  // namespace platform::audio
