/*
 * Encodes the Ogg files the sound tests use, decodes them independently for comparison, and runs a
 * sound system on a captured output. The encoded files are built once and shared, while the music
 * files, volume table and settings are statics that SetUp resets before each test. SetUp installs
 * the clock, engine and links but makes no sound system: a test puts its files in place and then
 * calls Start. The waiting helpers move the output or the test clock and then wait in real time
 * for the music thread to catch up.
 */
#include "tests/services/sound_fixtures.h"

#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"

namespace soundtest {

// The lambda runs on the first call only, and the language guards that call against other threads.
// The reference stays valid for the rest of the program.
const Oggs& Fixtures() {
    static const Oggs oggs = [] {
        using oggtool::EncodeOgg;
        using oggtool::Tone;
        Oggs o;
        o.monoBeep = EncodeOgg(1, 22050, Tone(1, 22050, 0.1, 880, 12000));
        o.stereoTone = EncodeOgg(2, 44100, Tone(2, 44100, 1.0, 440, 12000));
        o.shortTrack = EncodeOgg(2, 44100, Tone(2, 44100, 0.3, 660, 12000));
        o.spanningTrack = EncodeOgg(2, 44100, Tone(2, 44100, 0.8, 330, 12000));
        o.threeChannel = EncodeOgg(3, 44100, Tone(3, 44100, 0.2, 440, 12000));
        o.noSamples = EncodeOgg(2, 44100, {});
        // 44,100 x 0.2 is 8,820 frames, so the two channels need 17,640 zeros.
        o.silence = EncodeOgg(2, 44100, std::vector<int16_t>(size_t(44100 * 0.2) * 2, 0));
        o.corrupt = o.stereoTone;
        // Keep the first page's capture pattern, spoil everything after it.
        for (size_t i = 40; i < o.corrupt.size(); ++i) o.corrupt[i] = uint8_t(i * 131 + 7);
        // Noise packs poorly, so the stream has many pages and a cut leaves whole ones.
        std::vector<int16_t> noise(44100 * 2);
        uint32_t x = 12345;
        // The fixed start value gives the same noise on every run. The mask leaves 0 to 16,383 and
        // the subtraction moves that to -8,192 to 8,191; the first sample is 7,584 - 8,192 = -608.
        for (int16_t& v : noise) v = int16_t(((x = x * 214013u + 2531011u) >> 16) & 0x3FFF) - 0x2000;
        const auto noisy = EncodeOgg(2, 44100, noise);
        o.truncated.assign(noisy.begin(), noisy.begin() + long(noisy.size() / 2));
        return o;
    }();
    return oggs;
}

namespace {
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};
size_t ReadFn(void* ptr, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    // Limiting n to what is left keeps at from passing the end, so this subtraction cannot wrap.
    // At the end n is 0, which vorbisfile takes as end of file.
    const size_t n = std::min(size * count, r->bytes->size() - r->at);
    std::memcpy(ptr, r->bytes->data() + r->at, n);
    r->at += n;
    return n / size;
}
}  // namespace

std::vector<int16_t> Decode(const std::vector<uint8_t>& ogg, int* channels, int* rate) {
    Reader r{&ogg, 0};
    OggVorbis_File f;
    std::vector<int16_t> out;
    // With no seek callback vorbisfile reads the bytes straight through as a stream. A failed open
    // returns an empty vector, leaves channels and rate untouched and needs no ov_clear.
    if (ov_open_callbacks(&r, &f, nullptr, 0, ov_callbacks{ReadFn, nullptr, nullptr, nullptr}) != 0) return out;
    vorbis_info* info = ov_info(&f, -1);
    if (channels) *channels = info->channels;
    if (rate) *rate = int(info->rate);
    std::vector<char> buf(4096);
    int section = 0;
    long got;
    std::vector<char> bytes;
    // The arguments ask for little-endian, 2-byte, signed samples. ov_read returns 0 at the end
    // and a negative number on an error, so decoding stops at either and keeps what came before.
    while ((got = ov_read(&f, buf.data(), int(buf.size()), 0, 2, 1, &section)) > 0)
        bytes.insert(bytes.end(), buf.begin(), buf.begin() + got);
    ov_clear(&f);
    out.resize(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Static, so that the links can reach the map without a pointer to the fixture.
std::map<std::string, std::vector<uint8_t>>& SoundSystemFixture::MusicFiles() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}
std::string& SoundSystemFixture::VolumesXml() {
    static std::string text;
    return text;
}
SoundSettingsVolumes& SoundSystemFixture::Settings() {
    static SoundSettingsVolumes v{99, 62};
    return v;
}

void SoundSystemFixture::SetUp() {
    platform::audio::testing::SetDefaultBackend("capture");
    platform::testing::SetClock(&clock);
    g_engine = &engine;
    MusicFiles().clear();
    VolumesXml().clear();
    Settings() = {99, 62};
    SoundSystemLinks links;
    links.settingsVolumes = [] { return Settings(); };
    links.fileBytes = [](const char* name) {
        auto it = MusicFiles().find(name);
        if (it == MusicFiles().end()) return SoundFileBytes{};
        // This points into the map's own vector. Adding other names leaves it valid, but replacing
        // this file or clearing the map does not.
        return SoundFileBytes{it->second.data(), uint32_t(it->second.size())};
    };
    links.loadTextFile = [](const char* name) -> char* {
        // An empty table text stands for a missing file.
        if (std::strcmp(name, "sound\\volumes.xml") != 0 || VolumesXml().empty()) return nullptr;
        // Nothing here keeps this copy, so freeing it falls to the caller.
        return strdup(VolumesXml().c_str());
    };
    SetSoundSystemLinks(links);
}

void SoundSystemFixture::TearDown() {
    // The sound system goes first, while the links, engine and clock it runs on are still in
    // place. sound is null when a test made none or has already reset it.
    if (sound) sound->Shutdown();
    sound.reset();
    SetSoundSystemLinks(SoundSystemLinks{});
    g_engine = nullptr;
    platform::testing::SetClock(nullptr);
    platform::audio::testing::SetDefaultBackend("");
}

void SoundSystemFixture::Start() {
    sound = std::make_unique<CSoundSystem>();
    // A failed ASSERT here returns from Start but does not stop the test that called it.
    ASSERT_TRUE(sound->Init());
    ASSERT_STREQ(sound->BackendName(), "capture");
}

bool SoundSystemFixture::WaitUntil(const std::function<bool()>& condition, int boundMs) {
    // The bound is in real time, because the test's own clock moves only when it is told to.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SoundSystemFixture::WaitPasses(uint32_t n) {
    const uint32_t target = sound->MusicThreadPasses() + n;
    ASSERT_TRUE(WaitUntil([&] { return sound->MusicThreadPasses() >= target; })) << "music thread stalled";
}

void SoundSystemFixture::PlayFor(uint32_t ms, uint32_t stepMs) {
    // The last step is cut to fit: 250 ms in steps of 100 plays 100, 100 and 50. stepMs must be
    // above zero or the loop would not end.
    for (uint32_t done = 0; done < ms; done += stepMs) {
        Capture().AdvanceMs(std::min(stepMs, ms - done));
        // The first pass counted may have begun before the output moved; waiting for two makes
        // sure that one ran wholly after it.
        WaitPasses(2);
    }
}

void SoundSystemFixture::StartMusicAndSettle(int set) {
    sound->PlayMusic(set, 0);
    ASSERT_EQ(sound->GetMusicState(), CSoundSystem::Music_FadingIn);
    // The music thread gets a pass at the old time before the clock jumps beyond the end of the
    // fade.
    WaitPasses(1);
    clock.now += CSoundSystem::kFadeInMs + 100;
    ASSERT_TRUE(WaitUntil([&] { return sound->GetMusicState() == CSoundSystem::Music_Playing; }));
}

}  // namespace soundtest
