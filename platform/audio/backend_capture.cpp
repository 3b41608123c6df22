// The "capture" backend: output is mixed only when a test advances its clock, and is
// kept in memory so that the test can hear what was played.
#include <mutex>

#include "platform/audio/mixer_core.h"

namespace platform::audio {
namespace {

class CaptureBackend;

std::mutex g_activeMutex;
CaptureBackend* g_active = nullptr;

class CaptureBackend final : public Backend, public testing::Capture {
public:
    explicit CaptureBackend(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {
        std::lock_guard<std::mutex> hold(g_activeMutex);
        g_active = this;
    }
    ~CaptureBackend() override {
        std::lock_guard<std::mutex> hold(g_activeMutex);
        if (g_active == this) g_active = nullptr;
    }
    const char* Name() const override { return "capture"; }

    void Advance(uint32_t frames) override {
        std::vector<int16_t> chunk(size_t(frames) * kOutputChannels);
        core_->Mix(chunk.data(), frames);
        std::lock_guard<std::mutex> hold(recordMutex_);
        recorded_.insert(recorded_.end(), chunk.begin(), chunk.end());
    }
    std::vector<int16_t> Recorded() const override {
        std::lock_guard<std::mutex> hold(recordMutex_);
        return recorded_;
    }
    void ClearRecording() override {
        std::lock_guard<std::mutex> hold(recordMutex_);
        recorded_.clear();
    }

private:
    std::shared_ptr<MixerCore> core_;
    mutable std::mutex recordMutex_;
    std::vector<int16_t> recorded_;
};

}  // namespace

std::unique_ptr<Backend> OpenCaptureBackend(std::shared_ptr<MixerCore> core) {
    return std::make_unique<CaptureBackend>(std::move(core));
}

namespace testing {
Capture* ActiveCapture() {
    std::lock_guard<std::mutex> hold(g_activeMutex);
    return g_active;
}
}  // namespace testing

}  // namespace platform::audio
