// What the game asks of the sound, heard by a listener a test installs.
//
// While a listener is installed it hears, in order and before the sound system acts
// on them, every effect the game plays or stops (CSoundSample::Play and Stop, by the
// name the sample was first asked for, also when a minimum repeat keeps it from
// restarting) and every music request (CSoundSystem::PlayMusic). Nothing in the game
// installs one. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CSoundListener {
public:
    virtual ~CSoundListener() = default;
    virtual void EffectPlayed(const std::string& name) = 0;
    virtual void EffectStopped(const std::string& name) = 0;
    virtual void MusicRequested(int trackSet, uint32_t fadeOutMs) = 0;
};

// Installs the listener (null removes it), replacing any other.
void SetSoundListenerForTesting(CSoundListener* listener);
// The installed listener, or null.
CSoundListener* SoundListener();
