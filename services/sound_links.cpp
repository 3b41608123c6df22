// Where the sound system meets the settings and the resource manager.
//
// Until the settings object exists, the volumes are its defaults (SoundVol 99,
// MusicVol 62); until the resource manager exists, no music or text file can be had,
// so there is no music and no volume table. Those two issues change the defaults here.
#include <cstdlib>

#include "services/sound_system.h"

namespace {

constexpr int kDefaultSoundVol = 99;
constexpr int kDefaultMusicVol = 62;

SoundSettingsVolumes DefaultSettingsVolumes() { return {kDefaultSoundVol, kDefaultMusicVol}; }
SoundFileBytes DefaultFileBytes(const char*) { return {}; }
char* DefaultLoadTextFile(const char*) { return nullptr; }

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
