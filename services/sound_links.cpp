// Where the sound system meets the settings and the resource manager.
//
// By default the volumes come from the game settings and the files from the resource
// manager; tests put their own links in (SetSoundSystemLinks). Without a settings
// object the volumes are the settings' defaults (CGameSettings::kDefaultSoundVol and
// kDefaultMusicVol).
#include <cstdlib>

#include "framework/resource_manager.h"
#include "services/game_settings.h"
#include "services/sound_system.h"

namespace {

SoundSettingsVolumes DefaultSettingsVolumes() {
    if (g_settings) return {g_settings->SoundVol(), g_settings->MusicVol()};
    return {CGameSettings::kDefaultSoundVol, CGameSettings::kDefaultMusicVol};
}

SoundFileBytes DefaultFileBytes(const char* name) {
    if (!g_resourceManager) return {};
    CResourceManager::Bytes* bytes = g_resourceManager->GetBytes(name);
    if (!bytes) return {};
    return {bytes->data, bytes->size};
}

char* DefaultLoadTextFile(const char* name) { return CResourceManager::LoadTextFile(name); }

SoundSystemLinks g_links;

}  // namespace

void SetSoundSystemLinks(const SoundSystemLinks& links) { g_links = links; }

SoundSettingsVolumes SoundSettings() {
    return g_links.settingsVolumes ? g_links.settingsVolumes() : DefaultSettingsVolumes();
}

SoundFileBytes SoundFileBytesOf(const char* name) {
    return g_links.fileBytes ? g_links.fileBytes(name) : DefaultFileBytes(name);
}

char* SoundLoadTextFile(const char* name) {
    return g_links.loadTextFile ? g_links.loadTextFile(name) : DefaultLoadTextFile(name);
}
