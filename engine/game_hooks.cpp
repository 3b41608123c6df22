/*
 * Keeps one copy of the game's hook record and forwards the engine's questions through it. Each
 * forwarder tests its own pointer at the time of the call, so a partly filled record works and
 * hooks can be replaced between calls.
 */
#include "engine/game_hooks.h"

namespace {
KilnGameHooks g_hooks;
}

void Kiln_SetGameHooks(const KilnGameHooks& hooks) { g_hooks = hooks; }
// Gives the live record, so a later Kiln_SetGameHooks shows through a reference kept from here.
const KilnGameHooks& Kiln_GetGameHooks() { return g_hooks; }

namespace kiln_hooks {
void SetVideoMode(int width, int height, bool fullscreen, bool widescreen) {
    if (g_hooks.setVideoMode) g_hooks.setVideoMode(width, height, fullscreen, widescreen);
}
void SaveSettings() {
    if (g_hooks.saveSettings) g_hooks.saveSettings();
}
bool SettingsFullscreen() { return g_hooks.settingsFullscreen ? g_hooks.settingsFullscreen() : false; }
const char* Translate(const char* key) { return g_hooks.translate ? g_hooks.translate(key) : key; }
bool ProfilesFileLoads() { return g_hooks.profilesFileLoads ? g_hooks.profilesFileLoads() : true; }
bool CanWorkInWindowedMode() {
    return g_hooks.canWorkInWindowedMode ? g_hooks.canWorkInWindowedMode() : true;
}
void* ArchiveRead(const char* name, uint32_t* size) {
    return g_hooks.archiveRead ? g_hooks.archiveRead(name, size) : nullptr;
}
bool ShuttingDown() { return g_hooks.shuttingDown ? g_hooks.shuttingDown() : false; }
}  // namespace kiln_hooks
