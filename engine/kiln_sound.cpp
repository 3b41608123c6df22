// The engine's own sound layer. The game switches it off (State_UseSound false) and
// plays everything through its sound system; no sound library is loaded here, so
// every operation answers as it does for an unloaded library: nothing happens and
// the result is 0, -1 or false.
#include "engine/kiln_impl.h"

bool Kiln_Impl::_SoundInit() { return true; }
void Kiln_Impl::_SoundDone() {}

EffectHandle Kiln_Impl::Effect_Load(const char*, uint32_t) { return 0; }
void Kiln_Impl::Effect_Free(EffectHandle) {}
ChannelHandle Kiln_Impl::Effect_Play(EffectHandle) { return 0; }
ChannelHandle Kiln_Impl::Effect_PlayEx(EffectHandle, int, int, float, bool) { return 0; }
MusicHandle Kiln_Impl::Music_Load(const char*, uint32_t) { return 0; }
void Kiln_Impl::Music_Free(MusicHandle) {}
ChannelHandle Kiln_Impl::Music_Play(MusicHandle, bool, int, int, int) { return 0; }
void Kiln_Impl::Music_SetAmplification(MusicHandle, int) {}
int Kiln_Impl::Music_GetAmplification(MusicHandle) { return -1; }
int Kiln_Impl::Music_GetLength(MusicHandle) { return -1; }
void Kiln_Impl::Music_SetPos(MusicHandle, int, int) {}
bool Kiln_Impl::Music_GetPos(MusicHandle, int*, int*) { return false; }
void Kiln_Impl::Music_SetInstrVolume(MusicHandle, int, int) {}
int Kiln_Impl::Music_GetInstrVolume(MusicHandle, int) { return -1; }
void Kiln_Impl::Music_SetChannelVolume(MusicHandle, int, int) {}
int Kiln_Impl::Music_GetChannelVolume(MusicHandle, int) { return -1; }
StreamHandle Kiln_Impl::Stream_Load(const char*, uint32_t) { return 0; }
void Kiln_Impl::Stream_Free(StreamHandle) {}
ChannelHandle Kiln_Impl::Stream_Play(StreamHandle, bool, int) { return 0; }
void Kiln_Impl::Channel_SetPanning(ChannelHandle, int) {}
void Kiln_Impl::Channel_SetVolume(ChannelHandle, int) {}
void Kiln_Impl::Channel_SetPitch(ChannelHandle, float) {}
void Kiln_Impl::Channel_Pause(ChannelHandle) {}
void Kiln_Impl::Channel_Resume(ChannelHandle) {}
void Kiln_Impl::Channel_Stop(ChannelHandle) {}
void Kiln_Impl::Channel_PauseAll() {}
void Kiln_Impl::Channel_ResumeAll() {}
void Kiln_Impl::Channel_StopAll() {}
bool Kiln_Impl::Channel_IsPlaying(ChannelHandle) { return false; }
float Kiln_Impl::Channel_GetLength(ChannelHandle) { return -1.0f; }
float Kiln_Impl::Channel_GetPos(ChannelHandle) { return -1.0f; }
void Kiln_Impl::Channel_SetPos(ChannelHandle, float) {}
void Kiln_Impl::Channel_SlideTo(ChannelHandle, float, int, int, float) {}
bool Kiln_Impl::Channel_IsSliding(ChannelHandle) { return false; }
