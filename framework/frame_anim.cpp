#include "framework/frame_anim.h"

#include <cmath>

#include "framework/scene2d.h"

namespace {
// Frames stepped one by one in an update; beyond this the rest is skipped at once.
constexpr double kMaxSteppedFrames = 100000;
}  // namespace

void CFrameAnim::SetFps(double fps) {
    frame_ = 0;
    time_ = 0;
    loop_ = 1;
    frameTime_ = fps > 0 && std::isfinite(fps) ? 1.0 / fps : 0;
}

void CFrameAnim::Update(double dt) {
    if (frameTime_ == 0 || !std::isfinite(dt)) return;
    const int frames = scene_ ? int(scene_->FrameCount()) : 0;
    time_ += dt;
    if (time_ / frameTime_ > kMaxSteppedFrames) {
        // A huge step: the frames in between would not be seen anyway.
        const double skipped = std::floor(time_ / frameTime_) - 1;
        time_ -= skipped * frameTime_;
        frame_ = frames > 0 ? (loop_ ? int(std::fmod(frame_ + skipped, frames)) : frames - 1) : 0;
    }
    while (time_ >= frameTime_) {
        time_ -= frameTime_;
        ++frame_;
        if (frame_ >= frames) frame_ = loop_ || frames == 0 ? 0 : frames - 1;
    }
}

void CFrameAnim::Render(float alpha, float x, float y, float angle, float scale) {
    if (alpha == 0.0f || !scene_) return;
    scene_->Render(frame_, alpha, x, y, angle, mirror_ != 0, scale);
}
