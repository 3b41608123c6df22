// Plays a mesh scene: keeps the current frame, advances it with time and draws it.
// Main thread only. The scene is borrowed (the resource manager owns it).
#pragma once

#include <cstdint>

class CScene2D;

constexpr double kFrameAnimDefaultFrameTime = 0.03333333;  // 30 frames a second

class CFrameAnim {
public:
    explicit CFrameAnim(CScene2D* scene = nullptr) : scene_(scene) {}

    // Restarts at frame 0 with looping on; fps 0 (or any rate that is not a positive
    // number) freezes the animation.
    void SetFps(double fps);
    void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
    void SetMirror(int mirror) { mirror_ = mirror; }
    void SetScene(CScene2D* scene) { scene_ = scene; }
    // Back to frame 0 at time 0, at the same rate.
    void Rewind() {
        frame_ = 0;
        time_ = 0;
    }
    // Advances by dt seconds; at the end it starts again when looping, else it holds
    // the last frame.
    void Update(double dt);
    // Draws the current frame; nothing at alpha 0 or without a scene.
    void Render(float alpha, float x, float y, float angle, float scale);

    CScene2D* Scene() const { return scene_; }
    int Frame() const { return frame_; }
    double Time() const { return time_; }
    bool Loop() const { return loop_ != 0; }
    double FrameTime() const { return frameTime_; }

private:
    CScene2D* scene_ = nullptr;
    int frame_ = 0;
    double time_ = 0;
    uint8_t loop_ = 1;
    double frameTime_ = kFrameAnimDefaultFrameTime;
    int mirror_ = 0;
};
