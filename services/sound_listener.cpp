/*
 * Keeps the one installed listener as a borrowed, never deleted pointer.
 */
#include "services/sound_listener.h"

namespace {
CSoundListener* g_listener = nullptr;
}

void SetSoundListenerForTesting(CSoundListener* listener) { g_listener = listener; }

CSoundListener* SoundListener() { return g_listener; }
