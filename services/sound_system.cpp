/*
 * Decodes Ogg Vorbis data into sound buffers: effects whole when first asked for, music piece by
 * piece on a thread of its own. The main thread chooses a track set, builds the playlist and
 * starts the thread, which then refills a looping buffer behind the play cursor, steps the fades
 * and opens the next track early. The two sides meet in the music state, the fade values and the
 * stop event. A full run goes from stopped through fading in, playing, fading out and ending;
 * Update then joins the thread, returns the state to stopped and later starts a waiting set. Init
 * has to succeed before samples load or music plays.
 */
#include "services/sound_system.h"

#include <vorbis/vorbisfile.h>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/xml_document.h"
#include "platform/ascii_case.h"
#include "platform/audio/audio_device.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "services/sound_listener.h"

CSoundSystem* g_soundSystem = nullptr;

namespace {

constexpr const char* kSoundFolder = "sound\\";
constexpr const char* kVolumeFile = "sound\\volumes.xml";
constexpr double kMaxVolumeFactor = 100.0;
constexpr uint32_t kDecodeChunk = 32768;
// Music is decoded straight into a buffer of this format without conversion, so the tracks have to
// be 44.1 kHz stereo themselves.
constexpr int kMusicChannels = 2;
constexpr int kMusicRate = 44100;
// Consecutive holes in a stream that are skipped before the stream counts as ended.
constexpr int kMaxStreamHoles = 8;
// The most decoded bytes one effect may have (over six minutes of 44.1 kHz stereo): a
// small file that claims hours of sound is refused rather than filling the memory.
constexpr size_t kMaxEffectBytes = size_t(64) << 20;
// Draws of a playlist track before the first allowed one is taken in order.
constexpr int kMaxTrackDraws = 64;

const char* const kTrackSet1[] = {"music\\menu.ogg"};
// In a set of two or more tracks the last entry has to be the silence, because CMusicPlaylistOrder
// plays index count - 1 between the others and never draws it as a track.
const char* const kTrackSet2[] = {"music\\mustrack1.ogg", "music\\mustrack2.ogg", "music\\mustrack3.ogg",
                                  "music\\mustrack4.ogg", "music\\silence.ogg"};
const char* const kTrackSet3[] = {"music\\mustrack1.ogg"};
const char* const kTrackSet4[] = {"music\\outro.ogg"};

// The file bytes behind a libvorbisfile stream that reads front to back only.
struct MemoryReader {
    // Borrowed bytes: they have to outlive the stream that reads them.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Stays at or below size, so the count of bytes left cannot wrap.
    size_t position = 0;
};

// Works like fread: returns whole items, and 0 at the end of the data. With 10 bytes left, a
// request for 5 items of 4 bytes copies all 10 and returns 2.
size_t VorbisMemoryRead(void* ptr, size_t size, size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const size_t left = r->size - r->position;
    // min(size x count, left), without letting size x count overflow.
    const size_t n = count > left / size ? left : size * count;
    std::memcpy(ptr, r->data + r->position, n);
    r->position += n;
    return n / size;
}

// Without a seek callback libvorbisfile treats the data as unseekable, and without a close
// callback ov_clear leaves the bytes to their owner.
const ov_callbacks kReadOnlyCallbacks = {VorbisMemoryRead, nullptr, nullptr, nullptr};

void SendVolume(platform::audio::SoundBuffer* buffer, long attenuation) {
    if (!buffer) return;
    attenuation = std::clamp<long>(attenuation, kAttenuationSilent, kAttenuationFull);
    buffer->SetVolume(attenuation);
}

// The "+1, then the value" pair the sound system sets a volume with.
void SendVolumePair(platform::audio::SoundBuffer* buffer, long attenuation) {
    // At full volume the + 1 is clamped away and the same value is sent twice.
    SendVolume(buffer, attenuation + 1);
    SendVolume(buffer, attenuation);
}

// Without an engine this gives min each time; DrawTrack copes with such a constant answer by
// stepping on to an allowed track.
int EngineRandom(void*, int min, int max) { return g_engine ? g_engine->Random_Int(min, max) : min; }

uint32_t Now() { return platform::GetTicks(); }

}  // namespace

// --- Volumes ---

int PercentToAttenuation(double percent) {
    // Written as a negated test so that NaN also becomes 0.
    if (!(percent >= 0.0)) percent = 0.0;
    if (percent > 100.0) percent = 100.0;
    const int p = int(percent);
    if (p == 100) return kAttenuationFull;
    if (p == 0) return kAttenuationSilent;
    // Linear between the ends and cut toward zero: 50 gives -1666 and 99 gives -33. One percent is
    // still about -3300, which is why 0 has its own case that drops to silence.
    return int((0.0 - (100 - p) * 3333.3333333333335) / 100.0);
}

// Either output may be null when the caller wants only the other.
void VolumeToAttenuation(int musicPercent, int effectsPercent, int* musicAttenuation, int* effectsAttenuation) {
    if (musicAttenuation) *musicAttenuation = PercentToAttenuation(musicPercent);
    if (effectsAttenuation) *effectsAttenuation = PercentToAttenuation(effectsPercent);
}

// --- Playlist order ---

int CMusicPlaylistOrder::DrawTrack(int count, RandomInt random, void* context) const {
    // Needs a count of at least 2, which Start and Advance check; with 5 entries the draw covers 0
    // to 3.
    const int last = count - 2;  // the draw never gives the silence entry
    auto allowed = [&](int i, int avoid) {
        // lastTracks holds the most recent track first, so avoid = 1 checks only the track just
        // played, and avoid = 0 allows everything.
        for (int k = 0; k < avoid; ++k)
            if (i == lastTracks[k]) return false;
        return true;
    };
    // Avoid the two most recent tracks when the playlist has enough of them; else
    // only the most recent one; else take any.
    int avoid = 2;
    // Lowers avoid until at least one track is allowed, which the loops below rely on to end on an
    // allowed one. With two drawable tracks that were both played lately, avoid = 2 refuses both
    // and avoid = 1 leaves the older one.
    while (avoid > 0) {
        bool any = false;
        for (int i = 0; i <= last && !any; ++i) any = allowed(i, avoid);
        if (any) break;
        --avoid;
    }
    int pick = random(context, 0, last);
    for (int draw = 1; draw < kMaxTrackDraws && !allowed(pick, avoid); ++draw) pick = random(context, 0, last);
    // An answer outside the range counts as track 0, so the steps below stay inside the playlist.
    if (pick < 0 || pick > last) pick = 0;
    // A generator that keeps giving a refused track: the next allowed one in order.
    for (int step = 0; step <= last && !allowed(pick, avoid); ++step) pick = pick == last ? 0 : pick + 1;
    return pick;
}

// A playlist with fewer than two entries has no silence entry to leave out and starts at 0.
void CMusicPlaylistOrder::Start(int count, RandomInt random, void* context) {
    position = count < 2 ? 0 : DrawTrack(count, random, context);
}

// Moves position to the entry to open after the one just taken. A single track follows itself; in
// longer lists each drawn track is followed by several plays of the silence entry.
void CMusicPlaylistOrder::Advance(int count, RandomInt random, void* context) {
    if (count < 2) {
        position = count < 1 || position + 1 >= count ? 0 : position + 1;
        return;
    }
    const int last = count - 1;
    if (position != last) {
        lastTracks[2] = lastTracks[1];
        lastTracks[1] = lastTracks[0];
        lastTracks[0] = position;
        // The number of times the silence plays in a row. With 3, the calls after each silence
        // lower it to 2, 1 and 0, and the third one draws a new track.
        silenceCount = random(context, 3, 4);
        position = last;
    } else {
        --silenceCount;
        if (silenceCount < 1) {
            silenceCount = 0;
            position = DrawTrack(count, random, context);
        }
    }
}

// --- Music sources ---

struct CSoundSystem::MusicSource {
    OggVorbis_File file{};
    bool open = false;
    // Set when the decoder has no more to give; FillMusicSegment then closes the source and moves
    // on to the next.
    bool ended = false;
    // The open stream keeps this reader's address, so a source must not move while open; the sound
    // system holds its sources by pointer.
    MemoryReader reader;

    // May be called on a closed source, where it only clears the flags.
    void Close() {
        if (open) ov_clear(&file);
        open = false;
        ended = false;
    }
};

namespace {

// Opens a track's bytes for streaming; the source is left closed on failure.
template <typename Source>
bool OpenMusicSource(Source& source, const SoundFileBytes& bytes) {
    source.reader = MemoryReader{static_cast<const uint8_t*>(bytes.data), bytes.size, 0};
    // A failed open leaves nothing to release, but a stream that opened without usable info has to
    // be cleared below.
    if (ov_open_callbacks(&source.reader, &source.file, nullptr, 0, kReadOnlyCallbacks) != 0) return false;
    if (!ov_info(&source.file, -1)) {
        ov_clear(&source.file);
        return false;
    }
    source.open = true;
    source.ended = false;
    return true;
}

}  // namespace

// --- Stop event ---

void CSoundSystem::StopEvent::Set() {
    // The event stays set until Reset, so a Set that comes before the thread waits is not lost.
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = true;
    cv_.notify_all();
}

void CSoundSystem::StopEvent::Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = false;
}

bool CSoundSystem::StopEvent::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> hold(mutex_);
    // True when the event is set, false when the time runs out; the predicate keeps a spurious
    // wake-up from counting as a stop.
    return cv_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return set_; });
}

// --- CSoundSystem ---

CSoundSystem::CSoundSystem() {
    // Two sources are enough: one plays while the other holds the track opened ahead.
    sources_[0] = std::make_unique<MusicSource>();
    sources_[1] = std::make_unique<MusicSource>();
}

// Shutdown also joins the music thread, without which destroying a running std::thread would end
// the program.
CSoundSystem::~CSoundSystem() { Shutdown(); }

bool CSoundSystem::Init() {
    order_ = CMusicPlaylistOrder{};
    currentSet_ = -1;
    pendingSet_ = -1;
    musicState_ = Music_Stopped;
    fadeOutTime_ = kDefaultFadeOutMs;

    // The device plays to the default output; there is no window to bind it to here.
    device_ = platform::audio::Device::Create(nullptr);
    if (!device_) return false;
    musicBuffer_ = CreateSoundBuffer(kMusicChannels, kMusicRate, kMusicBufferBytes);
    if (!musicBuffer_) {
        // A failed Init leaves no device behind, so CreateSoundBuffer keeps answering null.
        device_.reset();
        return false;
    }
    if (g_engine) g_engine->System_Log("Sound output: %s", device_->BackendName());
    stopEvent_.Reset();
    // LoadSample does nothing until this is set.
    initialised_ = true;
    const SoundSettingsVolumes v = SoundSettings();
    SetVolumes(v.musicVol, v.soundVol);
    // Has to come before the first sample is loaded, since a sample takes its factor from the
    // table once, at loading.
    LoadVolumeTable();
    return true;
}

void CSoundSystem::StopMusicThread() {
    if (!musicThread_.joinable()) return;
    // The thread sees the event at its next wait, so the join can take up to one pass of its loop.
    // The event is reset only after the join, or the thread could miss it.
    stopEvent_.Set();
    musicThread_.join();
    stopEvent_.Reset();
    threadFinished_ = false;
    // The thread can be stopped in the middle of a fade, so the state is put back by hand.
    musicState_ = Music_Stopped;
}

void CSoundSystem::Shutdown() {
    // The thread has to be gone first, because it uses the playlist, the sources and the music
    // buffer released below. The buffers go before the device that made them. Calling this twice
    // does no harm.
    StopMusicThread();
    samples_.clear();
    playlist_.clear();
    sources_[0]->Close();
    sources_[1]->Close();
    current_ = next_ = nullptr;
    musicBuffer_.reset();
    device_.reset();
    initialised_ = false;
}

const char* CSoundSystem::BackendName() const { return device_ ? device_->BackendName() : ""; }

long CSoundSystem::GetMusicBufferVolume() const {
    return musicBuffer_ ? musicBuffer_->GetVolume() : kAttenuationSilent;
}

std::unique_ptr<platform::audio::SoundBuffer> CSoundSystem::CreateSoundBuffer(int channels, int rate,
                                                                              uint32_t bytes) {
    if (!device_) return nullptr;
    return device_->CreateBuffer(platform::audio::BufferFormat{channels, rate}, bytes);
}

// --- Samples ---

CSoundSample* CSoundSystem::FindSample(const char* name) const {
    // Compares without regard to case, so differently cased requests share one sample.
    for (const auto& s : samples_)
        if (platform::EqualNoCase(s->Name(), name)) return s.get();
    return nullptr;
}

CSoundSample* CSoundSystem::GetSample(const char* name) {
    if (!name) return nullptr;
    if (CSoundSample* s = FindSample(name)) return s;
    // A failed load adds nothing, so this call returns null and the next request for the name
    // tries again.
    LoadSample(name);
    return FindSample(name);
}

void CSoundSystem::LoadSample(const char* name) {
    if (!initialised_ || !g_engine) return;
    const std::string path = std::string(kSoundFolder) + name;
    uint32_t size = 0;
    void* bytes = g_engine->Resource_Load(path.c_str(), &size);
    if (!bytes) return;

    // The decoder reads straight from the engine's bytes, so they are freed only after ov_clear.
    MemoryReader reader{static_cast<const uint8_t*>(bytes), size, 0};
    OggVorbis_File file{};
    std::unique_ptr<platform::audio::SoundBuffer> buffer;
    int channels = 0;
    int rate = 0;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, kReadOnlyCallbacks) == 0) {
        vorbis_info* info = ov_info(&file, -1);
        if (info && (info->channels == 1 || info->channels == 2) && info->rate > 0) {
            channels = info->channels;
            rate = int(info->rate);
            std::vector<uint8_t> pcm;
            int section = 0;
            int holes = 0;
            for (;;) {
                const size_t at = pcm.size();
                // Grows by a whole chunk for ov_read to write into, then cuts back to what it
                // really gave, which is often less than asked for.
                pcm.resize(at + kDecodeChunk);
                // The last numbers ask for little-endian, 16-bit, signed samples.
                const long got = ov_read(&file, reinterpret_cast<char*>(pcm.data() + at), int(kDecodeChunk), 0, 2,
                                         1, &section);
                if (got > 0) {
                    pcm.resize(at + size_t(got));
                    holes = 0;
                    // Dropping the data leaves no buffer, so an oversized sound counts as one that
                    // cannot be had.
                    if (pcm.size() > kMaxEffectBytes) {
                        pcm.clear();
                        break;
                    }
                    continue;
                }
                pcm.resize(at);
                // Up to eight holes in a row are skipped. A ninth, the end of the stream or
                // another error stops the decoding, and what was decoded so far is kept.
                if (got == OV_HOLE && ++holes <= kMaxStreamHoles) continue;
                break;
            }
            // Only whole frames can be played.
            pcm.resize(pcm.size() - pcm.size() % size_t(channels * 2));
            if (!pcm.empty()) {
                buffer = CreateSoundBuffer(channels, rate, uint32_t(pcm.size()));
                if (buffer) {
                    void* p1 = nullptr;
                    void* p2 = nullptr;
                    uint32_t n1 = 0, n2 = 0;
                    if (buffer->Lock(0, uint32_t(pcm.size()), &p1, &n1, &p2, &n2)) {
                        // A lock can come back in two parts; only one part covering the entire
                        // sound is accepted, and otherwise the buffer is dropped.
                        const bool whole = n1 == pcm.size() && n2 == 0;
                        if (whole) std::memcpy(p1, pcm.data(), pcm.size());
                        buffer->Unlock(p1, n1, p2, n2);
                        if (!whole) buffer.reset();
                    } else {
                        buffer.reset();
                    }
                }
            }
        }
        ov_clear(&file);
    }
    g_engine->Resource_Free(bytes);
    if (!buffer) return;

    float factor = 1.0f;
    // The first entry that matches exactly, case included, gives the factor; a sound without an
    // entry keeps 1.0.
    for (const VolumeEntry& e : volumeTable_) {
        if (e.file == name) {
            factor = e.volume;
            break;
        }
    }
    // The last argument is the byte rate of 16-bit samples, 176400 for 44.1 kHz stereo, which
    // CSoundSample uses to turn milliseconds into a buffer position.
    auto sample = std::make_unique<CSoundSample>(factor, name, std::move(buffer),
                                                 uint32_t(rate) * uint32_t(channels) * 2);
    samples_.push_back(std::move(sample));
}

void CSoundSystem::LoadVolumeTable() {
    volumeTable_.clear();
    char* text = SoundLoadTextFile(kVolumeFile);
    if (!text) return;
    TiXmlDocument doc;
    const XmlRead read = ParseXml(&doc, text, std::strlen(text), TIXML_DEFAULT_ENCODING);
    std::free(text);
    // Without a complete parse the table stays empty and samples load with factor 1.0.
    if (read != XmlRead::Whole) return;
    // The Sample elements are read as top-level siblings, not as children of a root element.
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (int(volumeTable_.size()) >= kVolumeTableSize) break;
        if (std::strcmp(e->Value(), "Sample") != 0) continue;
        const char* file = e->Attribute("file");
        double volume = 0.0;
        if (!file || e->QueryDoubleAttribute("volume", &volume) != TIXML_SUCCESS || std::isnan(volume)) continue;
        // A factor beyond full volume a hundred times over gives full volume already.
        volume = std::clamp(volume, 0.0, kMaxVolumeFactor);
        // The table holds names of fewer than 100 bytes; a longer one could never be
        // matched whole.
        if (std::strlen(file) >= kVolumeNameSize) continue;
        volumeTable_.push_back({file, float(volume)});
    }
}

// --- Volumes ---

void CSoundSystem::SetVolumes(int musicPercent, int effectsPercent) {
    int music = 0;
    VolumeToAttenuation(musicPercent, effectsPercent, &music, nullptr);
    SendVolumePair(musicBuffer_.get(), music);
    // Each effect has its own factor: 50 percent with a factor of 1.5 becomes 75, an attenuation
    // of -833.
    for (const auto& s : samples_)
        SendVolumePair(s->Buffer(), PercentToAttenuation(double(effectsPercent) * s->Factor()));
}

void CSoundSystem::ApplySettingsVolumes() {
    const SoundSettingsVolumes v = SoundSettings();
    SetVolumes(v.musicVol, v.soundVol);
}

// Sets the music alone; effectsPercent changes nothing, as no output is asked for it.
void CSoundSystem::SetMusicVolume(int musicPercent, int effectsPercent) {
    int music = 0;
    VolumeToAttenuation(musicPercent, effectsPercent, &music, nullptr);
    SendVolume(musicBuffer_.get(), music);
}

void CSoundSystem::ApplyMusicVolume() {
    // The value is stored before the flag, so a thread that sees the flag finds the new volume.
    // The thread takes it up only outside a fade, so a change made during a fade-in waits until
    // the fade is done.
    newMusicVolume_ = PercentToAttenuation(SoundSettings().musicVol);
    volumeChanged_ = true;
}

// --- Music control (main thread) ---

void CSoundSystem::PlayMusic(int trackSet, uint32_t fadeOutMs) {
    if (CSoundListener* listener = SoundListener()) listener->MusicRequested(trackSet, fadeOutMs);
    const int state = musicState_.load();
    // A set that is already current, or already waiting behind a fade-out, needs no second
    // request.
    if (trackSet == currentSet_.load() || (state == Music_FadingOut && trackSet == pendingSet_.load())) return;
    // If set 1 plays and set 2 is asked for, 2 waits here while 1 fades out; Update starts it once
    // the thread has been joined. During a fade-out a new request only replaces the waiting set. A
    // set of 0 or less fades the music out and starts nothing after it.
    pendingSet_ = trackSet;
    if (state == Music_Stopped) {
        currentSet_ = trackSet;
        pendingSet_ = -1;
        SelectTrackSet(trackSet);
        if (trackSet > 0) StartMusic();
    } else if (state == Music_Playing || state == Music_FadingIn) {
        fadeOutTime_ = fadeOutMs;
        FadeOutMusic();
    }
}

void CSoundSystem::SelectTrackSet(int set) {
    // The thread reads the playlist without a lock, so the list may be rebuilt only when no thread
    // exists.
    if (musicThread_.joinable() || musicState_.load() != Music_Stopped) return;
    playlist_.clear();
    auto add = [this](const char* const* names, size_t n) {
        for (size_t i = 0; i < n; ++i) AddTrack(names[i]);
    };
    switch (set) {
        case 1: add(kTrackSet1, std::size(kTrackSet1)); break;
        case 2: add(kTrackSet2, std::size(kTrackSet2)); break;
        case 3: add(kTrackSet3, std::size(kTrackSet3)); break;
        case 4: add(kTrackSet4, std::size(kTrackSet4)); break;
        default: break;
    }
    currentSet_ = set;
}

void CSoundSystem::AddTrack(const char* name) {
    const SoundFileBytes bytes = SoundFileBytesOf(name);
    // A track whose bytes cannot be had is left out. The entry refers to the bytes rather than
    // owning them, so they have to stay valid while the playlist is in use.
    if (!bytes.data) return;
    playlist_.push_back({name, bytes});
}

void CSoundSystem::StartMusic() {
    if (currentSet_.load() < 1 || musicState_.load() != Music_Stopped) return;
    const int target = PercentToAttenuation(SoundSettings().musicVol);
    // The ramp runs from silence to the settings volume: for a target of -1666 the span is 8334.
    fadeStart_ = double(kAttenuationSilent);
    fadeTarget_ = double(target);
    fadeSpan_ = double(target) - double(kAttenuationSilent);
    fadeRestart_ = true;
    fadeStartTick_ = Now();
    fadeDuration_ = kFadeInMs;
    // Silences the buffer before the thread starts it, so the music does not begin at an older
    // volume.
    SendVolume(musicBuffer_.get(), kAttenuationSilent);
    // With nothing to play the state stays stopped.
    if (!musicBuffer_ || musicThread_.joinable() || playlist_.empty()) return;
    // Cleared before the thread exists, because the thread sets it when it ends.
    threadFinished_ = false;
    try {
        musicThread_ = std::thread([this] {
            // Where the system refuses a higher priority the thread runs at normal priority.
            platform::RaiseCurrentThreadPriority();
            MusicThreadProc();
            threadFinished_ = true;
        });
    } catch (...) {
        return;  // no thread: the music stays off
    }
    // Set only once the thread has been created, so a failed start leaves the state stopped.
    musicState_ = Music_FadingIn;
}

void CSoundSystem::FadeOutMusic() {
    const int state = musicState_.load();
    if (state != Music_Playing && state != Music_FadingIn && state != Music_FadingOut) return;
    const int a = PercentToAttenuation(SoundSettings().musicVol);
    fadeStart_ = double(a);
    fadeTarget_ = double(kAttenuationSilent);
    fadeSpan_ = double(kAttenuationSilent) - double(a);
    fadeRestart_ = true;
    fadeStartTick_ = Now();
    fadeDuration_ = fadeOutTime_.load();
    // Set last, so that a thread that sees the fading-out state finds the new ramp already in
    // place.
    musicState_ = Music_FadingOut;
}

void CSoundSystem::Update(double) {
    // Comes before the clean-up below, so a waiting set starts on the call after the one that
    // joined the old thread.
    if (musicState_.load() == Music_Stopped && pendingSet_.load() > 0) {
        const int pending = pendingSet_.load();
        SelectTrackSet(pending);
        currentSet_ = pending;
        pendingSet_ = -1;
        StartMusic();
    }
    // Waiting for threadFinished_ as well keeps the join from holding up the main thread. The join
    // itself is needed before StartMusic will make another thread.
    if (musicState_.load() == Music_Ending && threadFinished_.load()) {
        currentSet_ = -1;
        musicState_ = Music_Stopped;
        stopEvent_.Reset();
        if (musicThread_.joinable()) musicThread_.join();
        threadFinished_ = false;
    }
}

// --- The music thread ---

bool CSoundSystem::StepFade(int state) {
    // The first step after a request only restarts the clock, so time spent opening tracks and
    // filling the buffer does not shorten the fade.
    if (fadeRestart_.exchange(false)) {
        fadeStartTick_ = Now();
        return true;
    }
    // Unsigned subtraction stays right when the tick counter wraps.
    const uint32_t elapsed = Now() - fadeStartTick_.load();
    const uint32_t duration = fadeDuration_.load();
    // A duration of 0 fails this test, so it goes straight to the target and never divides by
    // zero.
    if (elapsed < duration) {
        // Halfway through a fade from -10000 with a span of 8334 this gives -5832.5, sent as
        // -5832.
        const double v = double(elapsed) * fadeSpan_.load() / double(duration) + fadeStart_.load() + 0.5;
        SendVolume(musicBuffer_.get(), long(v));
        return true;
    }
    SendVolume(musicBuffer_.get(), long(fadeTarget_.load() + 0.5));
    if (state == Music_FadingIn) {
        // Only if no fade-out began meanwhile.
        int expected = Music_FadingIn;
        musicState_.compare_exchange_strong(expected, Music_Playing);
        return true;
    }
    // Returning false makes the thread leave its loop; Update sees the ending state and finishes
    // the change to stopped.
    musicState_ = Music_Ending;
    return false;
}

void CSoundSystem::MusicThreadProc() {
    const int count = int(playlist_.size());
    order_.Start(count, EngineRandom, nullptr);
    order_.silenceCount = 0;
    current_ = next_ = nullptr;
    // Opens the first track and then the one after it, so that a successor is ready when the first
    // one ends.
    if (OpenNextTrack()) {
        current_ = next_;
        next_ = nullptr;
        OpenNextTrack();
    }
    writeSegment_ = 0;
    // Every segment is filled before playback, so the refilling can begin at segment 0, where the
    // play cursor starts.
    for (int s = 0; s < kSegments; ++s) FillMusicSegment(s);
    musicBuffer_->SetCurrentPosition(0);
    musicBuffer_->Play(true);

    for (;;) {
        const int state = musicState_.load();
        if (state == Music_FadingIn) {
            StepFade(state);
        } else if (state == Music_FadingOut) {
            if (!StepFade(state)) break;
        } else if (volumeChanged_.exchange(false)) {
            SendVolume(musicBuffer_.get(), newMusicVolume_.load());
        }
        uint32_t play = 0, write = 0;
        if (musicBuffer_->GetCurrentPosition(&play, &write)) {
            const int playSegment = int(play / kSegmentBytes) % kSegments;
            // writeSegment_ is the next segment to refill, and the one being played is left alone.
            // If it is 0 and the cursor has reached segment 1, segment 0 is refilled and
            // writeSegment_ becomes 1. After a delay the loop catches up several segments at once.
            while (writeSegment_ != playSegment) {
                FillMusicSegment(writeSegment_);
                writeSegment_ = (writeSegment_ + 1) % kSegments;
            }
        }
        // Returns at once while a next track is ready; otherwise it prepares one before the
        // current track runs out.
        OpenNextTrack();
        ++musicPasses_;
        // The wait both paces the loop and lets StopMusicThread end it early.
        if (stopEvent_.Wait(kThreadPaceMs)) break;
    }
    sources_[0]->Close();
    sources_[1]->Close();
    current_ = next_ = nullptr;
    musicBuffer_->Stop();
}

void CSoundSystem::FillMusicSegment(int segment) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // If the lock fails the segment keeps its old sound and no track is moved on.
    if (!musicBuffer_->Lock(uint32_t(segment) * kSegmentBytes, kSegmentBytes, &p1, &n1, &p2, &n2)) return;
    auto* out = static_cast<char*>(p1);
    uint32_t written = 0;
    if (current_ && current_->open && !current_->ended) {
        int section = 0;
        int holes = 0;
        // ov_read often gives less than asked for, so it is called until the segment is full or
        // the stream ends.
        while (written < n1) {
            const long got = ov_read(&current_->file, out + written, int(n1 - written), 0, 2, 1, &section);
            if (got > 0) {
                written += uint32_t(got);
                holes = 0;
                continue;
            }
            if (got == OV_HOLE && ++holes <= kMaxStreamHoles) continue;
            current_->ended = true;
            break;
        }
    }
    // Fills what the track did not, or the whole segment when there is no track. A following track
    // therefore starts at a segment boundary.
    std::memset(out + written, 0, n1 - written);
    if (p2 && n2) std::memset(p2, 0, n2);
    musicBuffer_->Unlock(p1, n1, p2, n2);
    if (!current_ || current_->ended || !current_->open) {
        if (current_) current_->Close();
        // With no next track ready this becomes null, and segments stay silent until OpenNextTrack
        // has prepared one and a later fill takes it over.
        current_ = next_;
        next_ = nullptr;
    }
}

bool CSoundSystem::OpenNextTrack() {
    if (next_ || playlist_.empty()) return false;
    const int count = int(playlist_.size());
    // Picks the source that is not playing. As next_ is null here, nothing else uses it and it can
    // be closed and reused.
    MusicSource* source = current_ == sources_[0].get() ? sources_[1].get() : sources_[0].get();
    source->Close();
    bool opened = false;
    if (order_.position >= 0 && order_.position < count) {
        if (OpenMusicSource(*source, playlist_[size_t(order_.position)].bytes)) {
            next_ = source;
            opened = true;
        }
    }
    // Advances after a failed open too, so a track that cannot be opened is passed over and the
    // next pass tries another entry.
    order_.Advance(count, EngineRandom, nullptr);
    return opened;
}
