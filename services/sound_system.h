// CSoundSystem: the game's sound effects and music.
//
// Rules:
// - One object, g_soundSystem, made by the program entry after the other managers and
//   deleted in the stop order after Shutdown. Every operation runs on the main thread;
//   the music thread (MusicThreadProc) is the only other thread.
// - Effects are found by file name (under "sound\", ASCII case ignored), decoded once
//   from Ogg Vorbis into a static buffer and kept until Shutdown.
// - Music plays by track set (1 menu, 2 game playlist, 3 first game track, 4 outro)
//   through one looping stream buffer of three half-second segments that the music
//   thread refills every 50 ms, with fades.
// - Volumes are percentages 0..100 turned into attenuations in hundredths of a
//   decibel; every attenuation sent to a buffer lies within 0..-10000.
// - Nothing here shows a message: what cannot be loaded is skipped, and a failed Init
//   leaves the game silent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/sound_sample.h"

namespace platform::audio {
class Device;
class SoundBuffer;
}  // namespace platform::audio

// --- Links to the rest of the game -------------------------------------------------
// The sound system reads the player's volumes from the settings and gets music and
// text files from the resource manager. These are the only places it does so
// (services/sound_links.cpp fills in the defaults); a test may put its own in.

struct SoundSettingsVolumes {
    int soundVol;  // SoundVol, percent
    int musicVol;  // MusicVol, percent
};

// A file held by the resource manager until exit; data null when it cannot be had.
struct SoundFileBytes {
    const void* data = nullptr;
    uint32_t size = 0;
};

struct SoundSystemLinks {
    // CGameSettings SoundVol and MusicVol.
    SoundSettingsVolumes (*settingsVolumes)() = nullptr;
    // CResourceManager::GetBytes (name, load on a miss).
    SoundFileBytes (*fileBytes)(const char* name) = nullptr;
    // CResourceManager::LoadTextFile: a NUL-terminated copy the caller frees with free(),
    // or null.
    char* (*loadTextFile)(const char* name) = nullptr;
};

// Installs links; a null member takes the default. A default-constructed record
// restores every default.
void SetSoundSystemLinks(const SoundSystemLinks& links);
SoundSettingsVolumes SoundSettings();
SoundFileBytes SoundFileBytesOf(const char* name);
char* SoundLoadTextFile(const char* name);

// --- Volumes ---------------------------------------------------------------------

constexpr int kAttenuationSilent = -10000;
constexpr int kAttenuationFull = 0;

// Percentages (0..100; values outside count as the nearest end) to attenuations:
// 100 gives 0, 0 gives -10000, any other p gives truncate(-(100 - p) x 3333.33... / 100).
void VolumeToAttenuation(int musicPercent, int effectsPercent, int* musicAttenuation, int* effectsAttenuation);
// The same for one percentage.
int PercentToAttenuation(double percent);

// --- The playlist order ----------------------------------------------------------

// Which playlist entry the music thread opens next. The last entry of a playlist of
// two or more is the silence between tracks: after each track it plays three or four
// times, then another track follows that is none of the two played most recently.
// When the playlist has too few tracks for that rule, the rule relaxes (first to "not
// the most recent", then to any track), so that a choice always exists.
struct CMusicPlaylistOrder {
    using RandomInt = int (*)(void* context, int min, int max);

    int position = 0;                 // entry opened next
    int lastTracks[3] = {-1, -1, -1};  // most recent first
    int silenceCount = 0;              // silences still to play before the next track

    // The first position of a thread: 0 for fewer than 2 entries, else a drawn track.
    void Start(int count, RandomInt random, void* context);
    // After the entry at position was opened (or failed to open).
    void Advance(int count, RandomInt random, void* context);

private:
    int DrawTrack(int count, RandomInt random, void* context) const;
};

// --- The sound system ------------------------------------------------------------

class CSoundSystem {
public:
    // Music states.
    enum MusicState { Music_Stopped = 0, Music_Playing = 1, Music_FadingOut = 2, Music_FadingIn = 3, Music_Ending = 4 };

    static constexpr int kTrackSets = 4;
    static constexpr uint32_t kSegmentBytes = 88200;
    static constexpr int kSegments = 3;
    static constexpr uint32_t kMusicBufferBytes = kSegmentBytes * kSegments;
    static constexpr uint32_t kFadeInMs = 1500;
    static constexpr uint32_t kDefaultFadeOutMs = 1500;
    static constexpr uint32_t kThreadPaceMs = 50;
    static constexpr int kVolumeTableSize = 200;
    static constexpr size_t kVolumeNameSize = 100;

    CSoundSystem();
    ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // Opens the sound device and the music buffer, applies the settings' volumes and
    // reads sound\volumes.xml. False (with nothing left open) when there is no device.
    bool Init();
    // Stops the music thread, then frees every sample and the device. Safe to call twice.
    void Shutdown();

    // The loaded sample of that name (ASCII case ignored), loading "sound\" + name on a
    // miss; null when it cannot be loaded (a later call tries again).
    CSoundSample* GetSample(const char* name);

    // Switches music to a track set (0 fades out and leaves it off), fading the
    // current music out over fadeOutMs first.
    void PlayMusic(int trackSet, uint32_t fadeOutMs);

    void SetVolumes(int musicPercent, int effectsPercent);
    void ApplySettingsVolumes();
    void SetMusicVolume(int musicPercent, int effectsPercent);
    // The focus-gained callback: the music thread re-applies the settings' music volume.
    void ApplyMusicVolume();

    // Once per frame.
    void Update(double dt);

    // What the music is doing (for the game and for tests).
    int GetMusicState() const { return musicState_.load(); }
    int GetCurrentTrackSet() const { return currentSet_.load(); }
    int GetPendingTrackSet() const { return pendingSet_.load(); }
    // The music buffer's attenuation; kAttenuationSilent without one.
    long GetMusicBufferVolume() const;
    // Passes music threads have made since this object was made (one every 50 ms).
    uint32_t MusicThreadPasses() const { return musicPasses_.load(); }
    // False when Init found no sound device (the game then runs silent).
    bool HasDevice() const { return device_ != nullptr; }
    // The device's backend ("sdl", "capture", "null"), or "" before Init.
    const char* BackendName() const;

private:
    struct VolumeEntry {
        std::string file;
        float volume = 1.0f;
    };
    struct Track {
        std::string name;
        SoundFileBytes bytes;
    };
    struct MusicSource;
    // A manual-reset event, initially not set.
    class StopEvent {
    public:
        void Set();
        void Reset();
        // True when set within ms milliseconds.
        bool Wait(uint32_t ms);

    private:
        std::mutex mutex_;
        std::condition_variable cv_;
        bool set_ = false;
    };

    CSoundSample* FindSample(const char* name) const;
    void LoadSample(const char* name);
    void LoadVolumeTable();
    void SelectTrackSet(int set);
    void AddTrack(const char* name);
    void StartMusic();
    void FadeOutMusic();
    void MusicThreadProc();
    std::unique_ptr<platform::audio::SoundBuffer> CreateSoundBuffer(int channels, int rate, uint32_t bytes);
    void FillMusicSegment(int segment);
    bool OpenNextTrack();
    // Runs one fade step; false when a fade-out has ended the music.
    bool StepFade(int state);
    void StopMusicThread();

    // Shared with the music thread: each value atomic, written before the state or
    // flag that announces it.
    std::atomic<int> musicState_{Music_Stopped};
    std::atomic<double> fadeStart_{0.0};
    std::atomic<double> fadeTarget_{0.0};
    std::atomic<double> fadeSpan_{0.0};
    std::atomic<int> currentSet_{-1};
    std::atomic<int> pendingSet_{-1};
    std::atomic<bool> fadeRestart_{false};
    std::atomic<uint32_t> fadeStartTick_{0};
    std::atomic<uint32_t> fadeDuration_{0};
    std::atomic<uint32_t> fadeOutTime_{kDefaultFadeOutMs};

    std::vector<std::unique_ptr<CSoundSample>> samples_;
    std::unique_ptr<platform::audio::Device> device_;
    bool initialised_ = false;
    StopEvent stopEvent_;
    std::thread musicThread_;
    std::atomic<bool> threadFinished_{false};
    std::atomic<bool> volumeChanged_{false};
    std::atomic<int> newMusicVolume_{0};
    std::vector<Track> playlist_;  // changed only while no music thread runs
    CMusicPlaylistOrder order_;    // the music thread's while it runs
    std::unique_ptr<platform::audio::SoundBuffer> musicBuffer_;
    MusicSource* current_ = nullptr;
    MusicSource* next_ = nullptr;
    std::unique_ptr<MusicSource> sources_[2];
    int writeSegment_ = 0;
    std::vector<VolumeEntry> volumeTable_;
    std::atomic<uint32_t> musicPasses_{0};
};

extern CSoundSystem* g_soundSystem;
