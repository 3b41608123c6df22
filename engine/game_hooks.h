// The few places where the engine asks the game something.
//
// The engine library links to nothing above it, so the program entry fills this
// record before System_Initiate. A hook that is not filled does nothing and answers
// its default (given beside each one). All hooks are called on the main thread, except
// shuttingDown, which the video streaming thread may read.
#pragma once

#include <cstdint>

struct KilnGameHooks {
    // CGameSettings::SetVideoMode (width, height, full screen, widescreen).
    void (*setVideoMode)(int width, int height, bool fullscreen, bool widescreen) = nullptr;
    // CGameSettings::Save.
    void (*saveSettings)() = nullptr;
    // CGameSettings Fullscreen flag. Default false.
    bool (*settingsFullscreen)() = nullptr;
    // CStringTable::Translate. Default: the key itself.
    const char* (*translate)(const char* key) = nullptr;
    // CProfileManager::ProfilesFileLoads. Default true.
    bool (*profilesFileLoads)() = nullptr;
    // The game's CanWorkInWindowedMode flag. Default true.
    bool (*canWorkInWindowedMode)() = nullptr;
    // CDataArchive::Read on the game's archive: a buffer the caller frees with
    // Resource_Free, or null. Default null (no archive).
    void* (*archiveRead)(const char* name, uint32_t* size) = nullptr;
    // The game's shutdown flag. Default false.
    bool (*shuttingDown)() = nullptr;
};

// Installs the game's hooks; the record is copied. Passing a default-constructed
// record removes them again.
void Kiln_SetGameHooks(const KilnGameHooks& hooks);
const KilnGameHooks& Kiln_GetGameHooks();

// Hook calls with their defaults applied.
namespace kiln_hooks {
void SetVideoMode(int width, int height, bool fullscreen, bool widescreen);
void SaveSettings();
bool SettingsFullscreen();
const char* Translate(const char* key);
bool ProfilesFileLoads();
bool CanWorkInWindowedMode();
void* ArchiveRead(const char* name, uint32_t* size);
bool ShuttingDown();
}  // namespace kiln_hooks
