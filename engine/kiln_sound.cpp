// The engine's own sound layer over the sound library of platform/audio (our mixer,
// with libxmp for tracker modules). It exists while State_UseSound is on; the game
// switches it off and plays everything through its sound system. Unloaded, or on an
// unknown handle, every operation does nothing and answers 0, -1 or false.
//
// Volumes are 0..100 and linear (50 is half the amplitude), pans -100 (left) to 100
// (right): the far side fades linearly to silence and the near side stays full. A
// pitch is a factor of the data's own rate. Values out of range are clamped, so
// nothing is ever amplified past full scale; a pitch whose rate falls outside
// 100..192,000 Hz plays at the nearest of those.
//
// On the null backend (no output device) the layer runs silent: effects and streams
// load nothing and answer 1, a handle that every operation treats as unknown.
#include <algorithm>
#include <cmath>

#include "engine/kiln_impl.h"

namespace audio = platform::audio;

namespace {

constexpr int kEffectPlaybacks = 4;
constexpr uint32_t kSilentHandle = 1;
constexpr int kMinPitchRate = 100;
// Marks "leave as it is" for Channel_SlideTo. Each of the three marks lies outside the range its
// argument takes, so it has to be compared before any clamping: LevelOf(-1) would give 0 and
// PanOf(-101) would give hard left.
constexpr int kKeepVolume = -1;
constexpr int kKeepPan = -101;
constexpr float kKeepPitch = -1.0f;

// Clamps before dividing, so 50 gives 0.5 while 150 gives 1.0 and -5 gives 0.0. Every volume and
// pan that reaches the library from this layer's channels and sound kinds goes through these two.
float LevelOf(int volume) { return float(std::clamp(volume, 0, 100)) / 100.0f; }
float PanOf(int pan) { return float(std::clamp(pan, -100, 100)) / 100.0f; }

// truncate(rate x pitch), within what the mixer plays; nullopt for a pitch that is
// no number.
std::optional<int> RateOf(int dataRate, float pitch) {
    // An unknown handle shows up here as a data rate of zero or less, so one test covers both a
    // bad channel and a bad pitch, and callers simply leave the rate alone.
    if (!std::isfinite(pitch) || dataRate <= 0) return std::nullopt;
    // Worked in double so the product is not rounded before the cut. Data at 22050 Hz with pitch
    // 1.5 gives 33075; pitch 0 or a negative pitch falls below the floor and becomes 100.
    const double rate = std::trunc(double(dataRate) * double(pitch));
    return int(std::clamp(rate, double(kMinPitchRate), double(audio::kMaxRate)));
}

// Seconds to output frames, cut to whole milliseconds first: 0.2505 s counts as 250 ms, and
// anything under 1 ms gives 0 frames.
uint32_t FramesOf(float seconds) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0 along with zero and negative times.
    if (!(seconds > 0.0f)) return 0;
    const double ms = std::trunc(double(seconds) * 1000.0);
    // The cap comes before the conversion because turning a double too large for uint32_t into one
    // is undefined; an infinite time ends up at the largest count.
    return uint32_t(std::min(ms * audio::kOutputRate / 1000.0, double(UINT32_MAX)));
}

// Plays a stream or a module at its own rate, volume, centred (set as the library's
// play calls of the layer do).
ChannelHandle PlayAsLoaded(audio::SoundLibrary& lib, uint32_t h, int volume, bool restart, bool loop) {
    // Rate, level and pan are all set again on each play, so nothing left by an earlier
    // Channel_SetPitch, Channel_SetPanning or slide target carries over. They come before
    // PlayChannel so the first mixed samples already use them. The handle returned is the one
    // passed in: for music and streams the loaded object is its own channel.
    lib.SetChannelRate(h, lib.ChannelDataRate(h));
    lib.SetChannelLevel(h, LevelOf(volume));
    lib.SetChannelPan(h, 0.0f);
    lib.PlayChannel(h, restart, loop);
    return h;
}

}  // namespace

// Packs a module position for SetModulePosition: order in the low 16 bits, row in the high 16 with
// its top bit set. Order 3, row 10 gives 0x800A0003. The upper half of the OR mask is shifted out,
// so only bit 15 of the row is forced. Positions read back are unpacked without removing that bit.
uint32_t KilnOrderRow(int order, int row) {
    return (uint32_t(row) | 0xFFFF8000u) << 16 | (uint32_t(order) & 0xFFFFu);
}

// Opens the library once; sound switched off or already open counts as success. A silent backend
// is also a success, so the false answer is left for a library that could not be opened at all.
bool Kiln_Impl::_SoundInit() {
    if (!useSound || soundLibrary) return true;
    soundLibrary = audio::SoundLibrary::Open(nullptr);
    if (!soundLibrary) {
        _PostError("Can't open the sound device");
        return false;
    }
    if (soundLibrary->Silent()) {
        System_Log("Sound device failed, using no sound");
    } else {
        System_Log("Sound Device: %s", soundLibrary->BackendName());
        System_Log("Sample rate: %ld\n", long(audio::kOutputRate));
    }
    // The volume setters do nothing while the library is closed, so values set before start-up, or
    // while sound was off, exist only in these members and have to be handed over now.
    _SetFXVolume(fxVolume);
    _SetMusVolume(musVolume);
    _SetStreamVolume(streamVolume);
    return true;
}

void Kiln_Impl::_SoundDone() {
    if (!soundLibrary) return;
    // Streams read from the bytes held in streamList, so the library must be gone before those are
    // freed. All handles die with it, and a second call returns at the top because the pointer is
    // empty.
    soundLibrary->StopAll();
    soundLibrary.reset();
    for (const StreamRecord& r : streamList) Resource_Free(r.data);
    streamList.clear();
}

void Kiln_Impl::_SetFXVolume(int volume) {
    if (soundLibrary) soundLibrary->SetKindLevel(audio::SoundKind::Effect, LevelOf(volume));
}
void Kiln_Impl::_SetMusVolume(int volume) {
    if (soundLibrary) soundLibrary->SetKindLevel(audio::SoundKind::Music, LevelOf(volume));
}
void Kiln_Impl::_SetStreamVolume(int volume) {
    if (soundLibrary) soundLibrary->SetKindLevel(audio::SoundKind::Stream, LevelOf(volume));
}

// Turns the load arguments into bytes. With a size, filename is not a name but the address of data
// in memory, which stays the caller's. With size 0 it names a resource, and the buffer is also put
// in *loaded, which the caller must pass to Resource_Free.
const void* Kiln_Impl::_SoundData(const char* filename, uint32_t size, uint32_t* bytes, void** loaded) {
    *loaded = nullptr;
    *bytes = size;
    if (!filename) return nullptr;
    if (size) return filename;
    *loaded = Resource_Load(filename, bytes);
    return *loaded;
}

// ---------------------------------------------------------------- effects

EffectHandle Kiln_Impl::Effect_Load(const char* filename, uint32_t size) {
    if (!soundLibrary) return 0;
    if (soundLibrary->Silent()) return kSilentHandle;
    uint32_t bytes = 0;
    void* loaded = nullptr;
    const void* data = _SoundData(filename, size, &bytes, &loaded);
    // A named resource that did not load ends here with no error posted by this method. A null
    // filename goes on instead, with data null, and gets the general message below.
    if (!data && size == 0 && filename) return 0;
    audio::EffectLoadError error = audio::EffectLoadError::NotASound;
    const EffectHandle h = data ? soundLibrary->LoadEffect(data, bytes, kEffectPlaybacks, &error) : 0;
    // The buffer goes as soon as LoadEffect returns, on success and on failure alike. Streams
    // differ: theirs must outlive the load.
    if (loaded) Resource_Free(loaded);
    if (!h) {
        if (error == audio::EffectLoadError::NoMemory)
            _PostError("Can't create sound effect: Not enough memory");
        else
            _PostError("Can't create sound effect");
    }
    return h;
}

void Kiln_Impl::Effect_Free(EffectHandle eff) {
    if (soundLibrary) soundLibrary->FreeEffect(eff);
}

ChannelHandle Kiln_Impl::Effect_Play(EffectHandle eff) {
    if (!soundLibrary) return 0;
    return soundLibrary->PlayEffect(eff);
}

ChannelHandle Kiln_Impl::Effect_PlayEx(EffectHandle eff, int volume, int pan, float pitch, bool loop) {
    if (!soundLibrary) return 0;
    // Attributes first: the mixer may run between any two calls.
    const ChannelHandle chn = soundLibrary->PlayEffect(eff, false);
    // With no channel there is nothing to set up. A pitch that gives no rate is milder: the effect
    // still plays, at the rate the channel already has.
    if (!chn) return 0;
    soundLibrary->SetChannelLevel(chn, LevelOf(volume));
    soundLibrary->SetChannelPan(chn, PanOf(pan));
    if (auto rate = RateOf(soundLibrary->ChannelDataRate(chn), pitch)) soundLibrary->SetChannelRate(chn, *rate);
    soundLibrary->PlayChannel(chn, false, loop);
    return chn;
}

// ---------------------------------------------------------------- music

MusicHandle Kiln_Impl::Music_Load(const char* filename, uint32_t size) {
    // There is no test for a silent backend here, unlike effects and streams: modules are loaded
    // even then, so length, position and volume queries work on a real handle.
    if (!soundLibrary) return 0;
    uint32_t bytes = 0;
    void* loaded = nullptr;
    const void* data = _SoundData(filename, size, &bytes, &loaded);
    if (!data && size == 0 && filename) return 0;
    const MusicHandle h = data ? soundLibrary->LoadModule(data, bytes) : 0;
    if (loaded) Resource_Free(loaded);
    if (!h) _PostError("Can't load music");
    return h;
}

void Kiln_Impl::Music_Free(MusicHandle mus) {
    if (soundLibrary) soundLibrary->FreeModule(mus);
}

ChannelHandle Kiln_Impl::Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) {
    // ModuleOrders is negative for a handle that is no module, which keeps a stream or effect
    // handle from being played as music.
    if (!soundLibrary || soundLibrary->ModuleOrders(mus) < 0) return 0;
    // Here -1 means "from where the module stands", separately for order and row. If it stands at
    // order 3, row 10, then order -1 with row 0 restarts order 3, and -1 for both goes on from row
    // 10.
    if (order == -1 || row == -1) {
        const int64_t at = soundLibrary->ModulePosition(mus);
        if (order == -1) order = int(at & 0xFFFF);
        if (row == -1) row = int(at >> 16);
    }
    soundLibrary->SetModulePosition(mus, KilnOrderRow(order, row));
    // Restart is false because the start position was just set.
    return PlayAsLoaded(*soundLibrary, mus, volume, false, loop);
}

void Kiln_Impl::Music_SetAmplification(MusicHandle music, int ampl) {
    if (soundLibrary) soundLibrary->SetModuleAmplification(music, ampl);
}

int Kiln_Impl::Music_GetAmplification(MusicHandle music) {
    return soundLibrary ? soundLibrary->ModuleAmplification(music) : -1;
}

int Kiln_Impl::Music_GetLength(MusicHandle music) { return soundLibrary ? soundLibrary->ModuleOrders(music) : -1; }

void Kiln_Impl::Music_SetPos(MusicHandle music, int order, int row) {
    if (soundLibrary) soundLibrary->SetModulePosition(music, KilnOrderRow(order, row));
}

bool Kiln_Impl::Music_GetPos(MusicHandle music, int* order, int* row) {
    if (!soundLibrary) return false;
    const int64_t at = soundLibrary->ModulePosition(music);
    // Tested before unpacking, since -1 would otherwise split into order 65535 and row -1. On
    // failure the outputs are left untouched; either pointer may be null.
    if (at == -1) return false;
    if (order) *order = int(at & 0xFFFF);
    if (row) *row = int(at >> 16);
    return true;
}

void Kiln_Impl::Music_SetInstrVolume(MusicHandle music, int instr, int volume) {
    if (soundLibrary) soundLibrary->SetModuleInstrumentVolume(music, instr, volume);
}

int Kiln_Impl::Music_GetInstrVolume(MusicHandle music, int instr) {
    return soundLibrary ? soundLibrary->ModuleInstrumentVolume(music, instr) : -1;
}

void Kiln_Impl::Music_SetChannelVolume(MusicHandle music, int channel, int volume) {
    if (soundLibrary) soundLibrary->SetModuleChannelVolume(music, channel, volume);
}

int Kiln_Impl::Music_GetChannelVolume(MusicHandle music, int channel) {
    return soundLibrary ? soundLibrary->ModuleChannelVolume(music, channel) : -1;
}

// ---------------------------------------------------------------- streams

StreamHandle Kiln_Impl::Stream_Load(const char* filename, uint32_t size) {
    if (!soundLibrary) return 0;
    if (soundLibrary->Silent()) return kSilentHandle;
    uint32_t bytes = 0;
    void* loaded = nullptr;
    const void* data = _SoundData(filename, size, &bytes, &loaded);
    if (!data && size == 0 && filename) return 0;
    const StreamHandle h = data ? soundLibrary->LoadStream(data, bytes) : 0;
    // On failure the bytes are given back at once, as no record will hold them.
    if (!h) {
        if (loaded) Resource_Free(loaded);
        _PostError("Can't load stream");
        return 0;
    }
    // The library goes on reading these bytes while the stream plays, so they are kept until
    // Stream_Free or _SoundDone. Memory passed in by the caller gets no record and is never freed
    // here.
    if (loaded) streamList.push_back({h, loaded});
    return h;
}

void Kiln_Impl::Stream_Free(StreamHandle stream) {
    if (!soundLibrary) return;
    // The library stops reading before the bytes go.
    soundLibrary->FreeStream(stream);
    auto it = std::find_if(streamList.begin(), streamList.end(),
                           [&](const StreamRecord& r) { return r.stream == stream; });
    // No record is normal for a stream loaded from the caller's memory and for the silent handle.
    if (it != streamList.end()) {
        Resource_Free(it->data);
        streamList.erase(it);
    }
}

ChannelHandle Kiln_Impl::Stream_Play(StreamHandle stream, bool loop, int volume) {
    // A negative data rate means an unknown handle; the second test turns away modules, which
    // would otherwise pass as channels too.
    if (!soundLibrary || soundLibrary->ChannelDataRate(stream) < 0 || soundLibrary->ModuleOrders(stream) >= 0) return 0;
    return PlayAsLoaded(*soundLibrary, stream, volume, true, loop);
}

// ---------------------------------------------------------------- channels

void Kiln_Impl::Channel_SetPanning(ChannelHandle chn, int pan) {
    if (soundLibrary) soundLibrary->SetChannelPan(chn, PanOf(pan));
}

void Kiln_Impl::Channel_SetVolume(ChannelHandle chn, int volume) {
    if (soundLibrary) soundLibrary->SetChannelLevel(chn, LevelOf(volume));
}

void Kiln_Impl::Channel_SetPitch(ChannelHandle chn, float pitch) {
    if (!soundLibrary) return;
    if (auto rate = RateOf(soundLibrary->ChannelDataRate(chn), pitch)) soundLibrary->SetChannelRate(chn, *rate);
}

void Kiln_Impl::Channel_Pause(ChannelHandle chn) {
    if (soundLibrary) soundLibrary->PauseChannel(chn);
}

void Kiln_Impl::Channel_Resume(ChannelHandle chn) {
    // Restart is false, so a paused channel goes on from its position.
    if (soundLibrary) soundLibrary->PlayChannel(chn, false);
}

void Kiln_Impl::Channel_Stop(ChannelHandle chn) {
    if (soundLibrary) soundLibrary->StopChannel(chn);
}

void Kiln_Impl::Channel_PauseAll() {
    if (soundLibrary) soundLibrary->PauseAll();
}

void Kiln_Impl::Channel_ResumeAll() {
    if (soundLibrary) soundLibrary->ResumeAll();
}

void Kiln_Impl::Channel_StopAll() {
    if (soundLibrary) soundLibrary->StopAll();
}

bool Kiln_Impl::Channel_IsPlaying(ChannelHandle chn) { return soundLibrary && soundLibrary->ChannelPlaying(chn); }

float Kiln_Impl::Channel_GetLength(ChannelHandle chn) {
    return soundLibrary ? float(soundLibrary->ChannelLength(chn)) : -1.0f;
}

float Kiln_Impl::Channel_GetPos(ChannelHandle chn) {
    return soundLibrary ? float(soundLibrary->ChannelPosition(chn)) : -1.0f;
}

void Kiln_Impl::Channel_SetPos(ChannelHandle chn, float seconds) {
    if (soundLibrary) soundLibrary->SetChannelPosition(chn, seconds);
}

void Kiln_Impl::Channel_SlideTo(ChannelHandle channel, float time, int volume, int pan, float pitch) {
    if (!soundLibrary) return;
    // Fields left unset keep their current value. Volume 50 with pan -101 and pitch -1 slides only
    // the level, to 0.5. Without the pitch test, -1 would go through RateOf and slide the channel
    // down to 100 Hz.
    audio::SlideTarget target;
    if (volume != kKeepVolume) target.level = LevelOf(volume);
    if (pan != kKeepPan) target.pan = PanOf(pan);
    if (pitch != kKeepPitch) target.rate = RateOf(soundLibrary->ChannelDataRate(channel), pitch);
    soundLibrary->SlideChannel(channel, target, FramesOf(time));
}

bool Kiln_Impl::Channel_IsSliding(ChannelHandle channel) {
    return soundLibrary && soundLibrary->ChannelSliding(channel);
}
