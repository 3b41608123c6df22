// CPictureAnim: the animation block of a picture-set element, and of a picture set
// itself for its whole-set fade.
//
// It makes an opacity value (timed fade in or out, or a triangle-wave flash between
// two levels) that Update writes into a bound target, a position offset (sine wander,
// or a sawtooth run along a box's diagonal), a rotation angle growing at a constant
// speed, and a short rise-and-fall overlay value with a repeat count that drawing
// uses for extra additive copies of a picture. Times are seconds. Plain value type;
// the output target is borrowed and must be re-bound when its owner moves.
#pragma once

class CPictureAnim {
public:
    // 2 pi as the animation has always used it (single precision).
    static constexpr double kTwoPi = 6.2831854820251465;

    // Starts a fade towards 1 over t seconds, resuming from the current value (from
    // 0.5 it takes t / 2). Stops a flash.
    void FadeIn(double t);
    // Starts a fade towards 0 over t seconds from the current value. Stops a flash.
    void FadeOut(double t);
    // A fade with an additive overlay that rises over `rise`, falls over `fall` and is
    // drawn `count` times.
    void FadeInFlash(double t, double rise, double fall, int count);
    void FadeOutFlash(double t, double rise, double fall, int count);
    // Flashes between low and high, one bright-dark cycle per period. Ignored while
    // already flashing, and refused for a period that is not above 0.
    void SetFlash(double period, double low, double high);
    void StopFlash() { flashing_ = false; }
    // Sine wander with the given periods and amplitudes (a period of 0 leaves that
    // axis still). Ignored while already wandering.
    void SetWander(double periodX, double amplitudeX, double periodY, double amplitudeY);
    // Runs along the box diagonal from (minX, minY) to (maxX, maxY), starting where
    // (x0, y0), the element's own position, lies, and jumping back at the end. Always
    // restarts. An axis whose min and max are equal has no run of its own.
    void SetWanderBox(double periodX, double minX, double maxX, double periodY, double minY, double maxY, double x0,
                      double y0);
    // One turn per period (0: no turning, the angle stays 0).
    void SetRotation(double period);

    bool GetWander(double* dx, double* dy) const;
    bool GetRotation(double* angle) const;
    int GetFlashCount() const { return overlayOn_ ? overlayCount_ : 0; }
    double GetFlashValue() const;

    // Advances every part by dt and writes the value into the output target.
    void Update(double dt);

    void SetOutput(double* target) { output_ = target; }
    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }
    bool IsFading() const { return fadingIn_ || fadingOut_; }
    bool IsFlashing() const { return flashing_; }
    bool IsWandering() const { return wandering_; }

private:
    // Fade
    double fadeClock_ = 0;
    double fadeDuration_ = 0;
    double value_ = 0;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    double* output_ = nullptr;
    // Flash
    bool flashing_ = false;
    double flashDirection_ = 1;
    double flashPhase_ = 0;
    double flashRate_ = 0;
    double flashLow_ = 0;
    double flashHigh_ = 0;
    // Flash overlay
    bool overlayOn_ = false;
    int overlayCount_ = 0;
    double overlayRise_ = 0;
    double overlayFall_ = 0;
    double overlayClock_ = 0;
    // Wander
    bool wandering_ = false;
    double wanderClock_ = 0;
    double rateX_ = 0, rateY_ = 0;
    double amplitudeX_ = 0, amplitudeY_ = 0;
    double boxStartX_ = 0, boxEndX_ = 0;
    double boxStartY_ = 0, boxEndY_ = 0;
    // Rotation
    bool rotating_ = false;
    double angle_ = 0;
    double speed_ = 0;
};
