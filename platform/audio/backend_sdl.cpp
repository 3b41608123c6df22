// The "sdl" backend: one SDL2 audio device of 44,100 Hz, stereo, signed 16-bit, whose
// callback (on SDL's audio thread) mixes straight into SDL's buffer.
#include <SDL.h>

#include "platform/audio/mixer_core.h"

namespace platform::audio {
namespace {

constexpr int kCallbackFrames = 1024;

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {}
    ~SdlBackend() override {
        if (device_) SDL_CloseAudioDevice(device_);
        if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* Name() const override { return "sdl"; }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystemUp_ = true;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = kCallbackFrames;
        want.callback = &SdlBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void Callback(void* self, Uint8* stream, int len) {
        auto* b = static_cast<SdlBackend*>(self);
        b->core_->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(len) / (2 * kOutputChannels));
    }
    std::shared_ptr<MixerCore> core_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemUp_ = false;
};

class NullBackend final : public Backend {
public:
    const char* Name() const override { return "null"; }
};

}  // namespace

std::unique_ptr<Backend> OpenSdlBackend(std::shared_ptr<MixerCore> core) {
    auto backend = std::make_unique<SdlBackend>(std::move(core));
    if (!backend->Open()) return nullptr;
    return backend;
}

std::unique_ptr<Backend> OpenNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace platform::audio
