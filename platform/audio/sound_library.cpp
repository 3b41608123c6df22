/*
 * Keeps loaded effects, streams and modules under handles and plays them through one audio device.
 * An effect is decoded in full once and its playbacks run on duplicates of that buffer, while
 * streams and modules are sources the mixer pulls from as it plays. Channel calls resolve their
 * handle with Find, module calls go through OnModule, and both reach a pulled source inside
 * WithSource because the mixer uses it too. Handles of the four maps come from one counter, so a
 * number in use means one thing.
 */
#include "platform/audio/sound_library.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/audio/module_source.h"
#include "platform/audio/sound_decoders.h"

namespace platform::audio {
namespace {

// A stream decoded as the mixer pulls it.
class StreamSource final : public SoundSource {
public:
    explicit StreamSource(std::unique_ptr<StreamDecoder> decoder) : decoder_(std::move(decoder)) {}
    // Fills the request across loop points: with 100 frames wanted, 30 left and loop set, it reads
    // 30, gets 0, seeks to the start and reads 70. Only a read of 0 counts as the end, not a short
    // one.
    uint32_t Pull(int16_t* out, uint32_t frames, bool loop) override {
        uint32_t n = 0;
        while (n < frames) {
            // The offset into out is in samples, so the frames done are multiplied by the channel
            // count.
            const uint32_t got = decoder_->Read(out + size_t(n) * size_t(decoder_->Channels()), frames - n);
            n += got;
            if (got > 0) continue;
            // At the end (or a frame that cannot be decoded): again from the start.
            if (!loop || decoder_->Position() == 0 || !decoder_->Seek(0)) break;
        }
        return n;
    }
    // The mixer reads through this same decoder, so use it inside WithSource.
    StreamDecoder& Decoder() { return *decoder_; }

private:
    std::unique_ptr<StreamDecoder> decoder_;
};

// Unpacks a position: order in bits 0 to 15, row in bits 16 to 30. 0x80100003 is order 3, row 16;
// bit 31 is a flag that SetModulePosition tests.
uint32_t OrderOf(uint32_t orderRow) { return orderRow & 0xFFFF; }
uint32_t RowOf(uint32_t orderRow) { return (orderRow >> 16) & 0x7FFF; }

}  // namespace

struct SoundLibrary::Effect {
    std::unique_ptr<SoundBuffer> data;  // never played: the bytes its playbacks share
    struct Slot {
        std::unique_ptr<SoundBuffer> buffer;
        // 0 until the slot is first used; NewHandle does not give out 0, so erasing it from
        // playbacks_ does nothing.
        SoundHandle handle = 0;
        // The value of plays when this playback was set up; lower is older.
        uint64_t started = 0;
    };
    // Sized once in LoadEffect and not resized after, so the slot indexes kept in playbacks_ stay
    // right.
    std::vector<Slot> slots;
    uint64_t plays = 0;
};

struct SoundLibrary::Stream {
    // The source the buffer was created with, kept here for seeks and queries.
    std::shared_ptr<StreamSource> source;
    std::unique_ptr<SoundBuffer> buffer;
};

struct SoundLibrary::Module {
    std::shared_ptr<ModuleSource> source;
    std::unique_ptr<SoundBuffer> buffer;
};

std::unique_ptr<SoundLibrary> SoundLibrary::Open(const char* backend) {
    auto device = Device::Create(backend);
    if (!device) return nullptr;
    std::unique_ptr<SoundLibrary> lib(new SoundLibrary);
    lib->device_ = std::move(device);
    return lib;
}

SoundLibrary::~SoundLibrary() {
    // Buffers go before the device (they may outlive it, but need not).
    effects_.clear();
    playbacks_.clear();
    streams_.clear();
    modules_.clear();
}

const char* SoundLibrary::BackendName() const { return device_->BackendName(); }
// The string_view makes this compare characters rather than pointers.
bool SoundLibrary::Silent() const { return std::string_view(device_->BackendName()) == "null"; }

void SoundLibrary::SetKindLevel(SoundKind kind, float level) {
    // The enum value serves as the device's group number; the Load functions assign their buffers
    // with the same cast.
    device_->SetGroupLevel(int(kind), std::clamp(level, 0.0f, 1.0f));
}

SoundHandle SoundLibrary::NewHandle() {
    // 0 and 1 are never handles; a wrapped counter skips those still in use.
    for (;;) {
        const SoundHandle h = next_++;
        // After the counter wraps to 0, counting resumes at 2.
        if (next_ < 2) next_ = 2;
        if (h < 2) continue;
        if (!effects_.count(h) && !playbacks_.count(h) && !streams_.count(h) && !modules_.count(h)) return h;
    }
}

// --- Effects ---

SoundHandle SoundLibrary::LoadEffect(const void* data, size_t size, int maxPlaybacks, EffectLoadError* error) {
    auto fail = [&](EffectLoadError why) {
        if (error) *error = why;
        return SoundHandle(0);
    };
    auto decoder = StreamDecoder::Open(data, size);
    if (!decoder) return fail(EffectLoadError::NotASound);
    const std::vector<int16_t> pcm = decoder->DecodeAll();
    if (pcm.empty()) return fail(EffectLoadError::NotASound);
    const BufferFormat format{decoder->Channels(), decoder->Rate()};
    const uint64_t bytes = uint64_t(pcm.size()) * 2;
    // Buffer sizes are 32-bit byte counts, so longer sounds are refused before the cast below
    // would cut the number.
    if (bytes > UINT32_MAX) return fail(EffectLoadError::NoMemory);
    auto buffer = device_->CreateBuffer(format, uint32_t(bytes));
    if (!buffer) return fail(EffectLoadError::NoMemory);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (!buffer->Lock(0, uint32_t(bytes), &p1, &n1, &p2, &n2)) return fail(EffectLoadError::NoMemory);
    std::memcpy(p1, pcm.data(), n1);
    buffer->Unlock(p1, n1, p2, n2);
    buffer->SetGroup(int(SoundKind::Effect));
    auto effect = std::make_unique<Effect>();
    effect->data = std::move(buffer);
    // At least one slot, even for a zero or negative maxPlaybacks; PlayEffect counts on finding
    // one.
    effect->slots.resize(size_t(std::max(1, maxPlaybacks)));
    // The handle is taken after the steps that report failure, so a failed load leaves no entry
    // behind.
    const SoundHandle h = NewHandle();
    effects_[h] = std::move(effect);
    if (error) *error = EffectLoadError::None;
    return h;
}

void SoundLibrary::FreeEffect(SoundHandle effect) {
    auto it = effects_.find(effect);
    if (it == effects_.end()) return;
    // Playbacks go first: Find looks up their effect with at(), which throws if the effect is
    // gone.
    for (const Effect::Slot& s : it->second->slots) playbacks_.erase(s.handle);
    effects_.erase(it);
}

// Sets up one playback and returns its handle, or 0 for an unknown effect or when no buffer can be
// made. With start false the sound is left at its beginning for PlayChannel.
SoundHandle SoundLibrary::PlayEffect(SoundHandle effect, bool start) {
    auto it = effects_.find(effect);
    if (it == effects_.end()) return 0;
    Effect& e = *it->second;
    Effect::Slot* slot = nullptr;
    for (Effect::Slot& s : e.slots) {
        // A paused slot counts as busy, so its sound can still be resumed.
        if (!s.buffer || !(s.buffer->GetStatus() & (Status_Playing | Status_Paused))) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        // All busy: the quietest goes, the one that started first of equals.
        for (Effect::Slot& s : e.slots) {
            if (!slot) {
                slot = &s;
                continue;
            }
            // Every slot has a buffer here, or the search above would have taken the empty one.
            // Levels 0.5, 0.2, 0.2 with started 4, 7, 5 give up the third slot.
            const float a = s.buffer->GetLevel(), b = slot->buffer->GetLevel();
            if (a < b || (a == b && s.started < slot->started)) slot = &s;
        }
    }
    if (!slot->buffer) {
        // Made on the slot's first use and kept for later playbacks.
        slot->buffer = device_->DuplicateBuffer(*e.data);
        if (!slot->buffer) return 0;
    }
    SoundBuffer& b = *slot->buffer;
    // A reused buffer still has the level, pan and rate of its last playback. It is stopped first
    // so that the old sound is not heard with the new settings.
    b.Stop();
    b.SetLevel(1.0f);
    b.SetPan(0.0f);
    b.SetRate(e.data->Format().samplesPerSecond);
    b.SetCurrentPosition(0);
    // Retires the slot's previous handle, so a caller still holding it cannot steer the new sound.
    playbacks_.erase(slot->handle);
    slot->handle = NewHandle();
    slot->started = ++e.plays;
    playbacks_[slot->handle] = {effect, int(slot - e.slots.data())};
    if (start) b.Play(false);
    return slot->handle;
}

// --- Streams ---

SoundHandle SoundLibrary::LoadStream(const void* data, size_t size) {
    auto decoder = StreamDecoder::Open(data, size);
    if (!decoder) return 0;
    // Taken before the decoder is moved into the source on the next lines.
    const BufferFormat format{decoder->Channels(), decoder->Rate()};
    auto stream = std::make_unique<Stream>();
    stream->source = std::make_shared<StreamSource>(std::move(decoder));
    stream->buffer = device_->CreatePulledBuffer(format, stream->source);
    if (!stream->buffer) return 0;
    stream->buffer->SetGroup(int(SoundKind::Stream));
    const SoundHandle h = NewHandle();
    streams_[h] = std::move(stream);
    return h;
}

void SoundLibrary::FreeStream(SoundHandle stream) { streams_.erase(stream); }

// --- Modules ---

SoundHandle SoundLibrary::LoadModule(const void* data, size_t size) {
    auto source = ModuleSource::Load(data, size);
    if (!source) return 0;
    auto module = std::make_unique<Module>();
    module->source = source;
    // The format is fixed rather than read from the data: ModuleSource renders stereo at one rate,
    // which kOutputRate has to match.
    module->buffer = device_->CreatePulledBuffer(BufferFormat{2, kOutputRate}, source);
    if (!module->buffer) return 0;
    module->buffer->SetGroup(int(SoundKind::Music));
    const SoundHandle h = NewHandle();
    modules_[h] = std::move(module);
    return h;
}

void SoundLibrary::FreeModule(SoundHandle module) { modules_.erase(module); }

namespace {
// Runs f on a module's source under the mixer's lock; r when the handle is unknown.
template <class Modules, class F, class R>
R OnModule(Modules& modules, SoundHandle h, R r, F f) {
    auto it = modules.find(h);
    if (it == modules.end()) return r;
    auto& m = *it->second;
    // r starts as the failure value and f overwrites it by reference. The bool f returns goes to
    // WithSource: true from calls that moved the source, false from those that left its position
    // alone, even when they succeeded.
    m.buffer->WithSource([&](uint32_t buffered) { return f(*m.source, buffered, r); });
    return r;
}
}  // namespace

int SoundLibrary::ModuleOrders(SoundHandle module) {
    return OnModule(modules_, module, -1, [](ModuleSource& s, uint32_t, int& r) {
        r = s.Orders();
        return false;
    });
}

bool SoundLibrary::SetModulePosition(SoundHandle module, uint32_t orderRow) {
    return OnModule(modules_, module, false, [&](ModuleSource& s, uint32_t, bool& r) {
        // Without bit 31 the request fails before SetPosition is called, so nothing moves.
        r = (orderRow & 0x80000000u) && s.SetPosition(int(OrderOf(orderRow)), int(RowOf(orderRow)));
        return r;
    });
}

int64_t SoundLibrary::ModulePosition(SoundHandle module) {
    // The cast fixes R as int64_t, which the lambda's reference needs; it also keeps -1 apart from
    // any 32-bit position.
    return OnModule(modules_, module, int64_t(-1), [](ModuleSource& s, uint32_t buffered, int64_t& r) {
        int order = 0, row = 0;
        s.HeardPosition(buffered, &order, &row);
        // Order 3, row 16 gives 0x00100003. Bit 31 is not added here, so a caller must set it
        // before passing the value to SetModulePosition.
        r = int64_t(uint32_t(order) | uint32_t(row) << 16);
        return false;
    });
}

bool SoundLibrary::SetModuleAmplification(SoundHandle module, int amplification) {
    return OnModule(modules_, module, false, [&](ModuleSource& s, uint32_t, bool& r) {
        s.SetAmplification(amplification);
        r = true;
        return false;
    });
}

int SoundLibrary::ModuleAmplification(SoundHandle module) {
    return OnModule(modules_, module, -1, [](ModuleSource& s, uint32_t, int& r) {
        r = s.Amplification();
        return false;
    });
}

bool SoundLibrary::SetModuleInstrumentVolume(SoundHandle module, int instrument, int volume) {
    return OnModule(modules_, module, false, [&](ModuleSource& s, uint32_t, bool& r) {
        r = s.SetInstrumentVolume(instrument, volume);
        return false;
    });
}

int SoundLibrary::ModuleInstrumentVolume(SoundHandle module, int instrument) {
    return OnModule(modules_, module, -1, [&](ModuleSource& s, uint32_t, int& r) {
        r = s.InstrumentVolume(instrument);
        return false;
    });
}

bool SoundLibrary::SetModuleChannelVolume(SoundHandle module, int channel, int volume) {
    return OnModule(modules_, module, false, [&](ModuleSource& s, uint32_t, bool& r) {
        r = s.SetChannelVolume(channel, volume);
        return false;
    });
}

int SoundLibrary::ModuleChannelVolume(SoundHandle module, int channel) {
    return OnModule(modules_, module, -1, [&](ModuleSource& s, uint32_t, int& r) {
        r = s.ChannelVolume(channel);
        return false;
    });
}

// --- Channels ---

std::optional<SoundLibrary::Channel> SoundLibrary::Find(SoundHandle channel) {
    if (auto it = playbacks_.find(channel); it != playbacks_.end()) {
        // Cannot throw, because FreeEffect removes an effect's playbacks along with it. The slot
        // has a buffer too, since PlayEffect registers a handle only after making one.
        Effect& e = *effects_.at(it->second.first);
        // Both pointers null marks an effect playback, which is how the channel calls tell the
        // kinds apart. Channel owns nothing, so its pointers last until the sound is freed. An
        // effect's own handle is not a channel; only its playbacks are.
        return Channel{e.slots[size_t(it->second.second)].buffer.get(), nullptr, nullptr,
                       e.data->Format().samplesPerSecond};
    }
    if (auto it = streams_.find(channel); it != streams_.end()) {
        Stream& s = *it->second;
        return Channel{s.buffer.get(), &s, nullptr, s.buffer->Format().samplesPerSecond};
    }
    if (auto it = modules_.find(channel); it != modules_.end())
        return Channel{it->second->buffer.get(), nullptr, it->second.get(), kOutputRate};
    return std::nullopt;
}

int SoundLibrary::ChannelDataRate(SoundHandle channel) {
    auto c = Find(channel);
    return c ? c->dataRate : -1;
}

bool SoundLibrary::SetChannelLevel(SoundHandle channel, float level) {
    auto c = Find(channel);
    return c && c->buffer->SetLevel(level);
}

bool SoundLibrary::SetChannelPan(SoundHandle channel, float pan) {
    auto c = Find(channel);
    return c && c->buffer->SetPan(pan);
}

bool SoundLibrary::SetChannelRate(SoundHandle channel, int rate) {
    auto c = Find(channel);
    return c && c->buffer->SetRate(rate);
}

float SoundLibrary::ChannelLevel(SoundHandle channel) {
    auto c = Find(channel);
    return c ? c->buffer->GetLevel() : -1.0f;
}

bool SoundLibrary::SlideChannel(SoundHandle channel, const SlideTarget& target, uint32_t frames) {
    auto c = Find(channel);
    return c && c->buffer->SlideTo(target, frames);
}

bool SoundLibrary::ChannelSliding(SoundHandle channel) {
    auto c = Find(channel);
    return c && c->buffer->IsSliding();
}

bool SoundLibrary::PlayChannel(SoundHandle channel, bool restart, std::optional<bool> loop) {
    auto c = Find(channel);
    if (!c) return false;
    SoundBuffer& b = *c->buffer;
    // Read before the Stop below, so that a call without loop keeps the looping the channel had.
    const uint32_t status = b.GetStatus();
    const bool looping = loop.value_or((status & Status_Looping) != 0);
    if (restart) {
        b.Stop();
        if (c->stream) {
            // Rewinds the decoder under the lock and returns the result, telling WithSource
            // whether the source moved.
            b.WithSource([&](uint32_t) { return c->stream->source->Decoder().Seek(0); });
        } else if (!c->module) {
            b.SetCurrentPosition(0);
        }
    }
    return b.Play(looping);
}

bool SoundLibrary::PauseChannel(SoundHandle channel) {
    auto c = Find(channel);
    return c && c->buffer->Pause();
}

bool SoundLibrary::StopChannel(SoundHandle channel) {
    auto c = Find(channel);
    return c && c->buffer->Stop();
}

bool SoundLibrary::ChannelPlaying(SoundHandle channel) {
    auto c = Find(channel);
    // A buffer can keep its playing status while the whole device is paused; that counts as not
    // playing.
    return c && (c->buffer->GetStatus() & Status_Playing) && !device_->IsPaused();
}

double SoundLibrary::ChannelLength(SoundHandle channel) {
    auto c = Find(channel);
    if (!c) return -1.0;
    double seconds = -1.0;
    if (c->module) {
        c->buffer->WithSource([&](uint32_t) {
            seconds = c->module->source->PassSeconds();
            return false;
        });
    } else if (c->stream) {
        c->buffer->WithSource([&](uint32_t) {
            // Measured at the data's own rate, so a changed channel rate does not alter the
            // length.
            seconds = double(c->stream->source->Decoder().Length()) / c->dataRate;
            return false;
        });
    } else {
        // Bytes to frames to seconds: 176,400 bytes in blocks of 4 are 44,100 frames, 1 second at
        // 44,100 Hz.
        seconds = double(c->buffer->Size() / uint32_t(c->buffer->Format().BlockAlign())) / c->dataRate;
    }
    return seconds;
}

double SoundLibrary::ChannelPosition(SoundHandle channel) {
    auto c = Find(channel);
    if (!c) return -1.0;
    double seconds = -1.0;
    if (c->module) {
        c->buffer->WithSource([&](uint32_t buffered) {
            seconds = c->module->source->HeardSeconds(buffered);
            return false;
        });
    } else if (c->stream) {
        c->buffer->WithSource([&](uint32_t buffered) {
            const StreamDecoder& d = c->stream->source->Decoder();
            // The decoder is ahead by what waits in the mixer, which may go back
            // past a loop's start.
            const uint64_t length = d.Length();
            // Capped at one length, so the wrapped sum below cannot go negative however much is
            // buffered.
            const uint64_t back = std::min<uint64_t>(buffered, length);
            // With length 1000, decoder at 100 and 300 buffered, the heard frame is 100 + 1000 -
            // 300 = 800, before the loop.
            const uint64_t at = d.Position() >= back ? d.Position() - back : d.Position() + length - back;
            seconds = double(at) / c->dataRate;
            return false;
        });
    } else {
        uint32_t play = 0;
        c->buffer->GetCurrentPosition(&play, nullptr);
        // The play position is in bytes; the integer division rounds down to a whole frame.
        seconds = double(play / uint32_t(c->buffer->Format().BlockAlign())) / c->dataRate;
    }
    return seconds;
}

bool SoundLibrary::SetChannelPosition(SoundHandle channel, double seconds) {
    auto c = Find(channel);
    // Written as a negation so that NaN is refused along with negative times.
    if (!c || !(seconds >= 0.0)) return false;
    bool done = false;
    if (c->module) {
        // The assignment both keeps the result for the caller and tells WithSource whether the
        // source moved.
        c->buffer->WithSource([&](uint32_t) { return done = c->module->source->SetSeconds(seconds); });
    } else if (c->stream) {
        c->buffer->WithSource([&](uint32_t) {
            StreamDecoder& d = c->stream->source->Decoder();
            const double frame = seconds * c->dataRate;
            // Compared as a double first, so a huge or infinite time is refused before the cast to
            // an integer.
            return done = frame <= double(d.Length()) && d.Seek(uint64_t(frame));
        });
    } else {
        const uint32_t block = uint32_t(c->buffer->Format().BlockAlign());
        const double frame = seconds * c->dataRate;
        // The fraction is cut before multiplying, so the offset falls on a frame: 0.25 s at 22,050
        // Hz is 5512.5, and 5512 * 4 gives byte 22,048.
        done = frame * block <= double(c->buffer->Size()) && c->buffer->SetCurrentPosition(uint32_t(frame) * block);
    }
    return done;
}

void SoundLibrary::PauseAll() { device_->Pause(); }
void SoundLibrary::ResumeAll() { device_->Resume(); }

// Stops every buffer but frees nothing, so handles stay valid and can be played again.
void SoundLibrary::StopAll() {
    for (auto& [h, e] : effects_)
        for (Effect::Slot& s : e->slots)
            if (s.buffer) s.buffer->Stop();
    for (auto& [h, s] : streams_) s->buffer->Stop();
    for (auto& [h, m] : modules_) m->buffer->Stop();
    // Lifts an earlier PauseAll so that later sounds are heard; done last, when the old ones have
    // already been stopped.
    device_->Resume();
}

}  // namespace platform::audio
