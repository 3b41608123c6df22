/*
 * Turns elapsed time into an opacity, a position offset, a rotation angle and an overlay strength.
 * The starting methods only set clocks, rates and flags; Update moves the running clocks on, and
 * the getters compute from them without changing anything. Fade and flash share value_, with a
 * fade taking precedence, while wander, rotation and overlay run independently. The getters that
 * return bool write their outputs only when they answer true, so callers must preset them.
 */
#include "framework/pictures/picture_anim.h"

#include <cmath>

void CPictureAnim::FadeIn(double t) {
    // The clock is set to match the current value: at 0.25 with t = 4 it starts at 1, leaving 3
    // seconds. FadeOut mirrors this, starting at 3 and leaving 1.
    fadeClock_ = value_ * t;
    fadeDuration_ = t;
    fadingIn_ = true;
    fadingOut_ = false;
    flashing_ = false;
}

void CPictureAnim::FadeOut(double t) {
    fadeClock_ = (1.0 - value_) * t;
    fadeDuration_ = t;
    fadingOut_ = true;
    fadingIn_ = false;
    flashing_ = false;
}

void CPictureAnim::FadeInFlash(double t, double rise, double fall, int count) {
    FadeIn(t);
    overlayOn_ = true;
    overlayRise_ = rise;
    overlayFall_ = fall;
    overlayCount_ = count;
    overlayClock_ = 0;
}

void CPictureAnim::FadeOutFlash(double t, double rise, double fall, int count) {
    FadeOut(t);
    overlayOn_ = true;
    overlayRise_ = rise;
    overlayFall_ = fall;
    overlayCount_ = count;
    overlayClock_ = 0;
}

void CPictureAnim::SetFlash(double period, double low, double high) {
    // A period of 0 (or less) would make an infinite rate.
    if (flashing_ || !(period > 0)) return;
    flashing_ = true;
    flashDirection_ = 1;
    flashPhase_ = 0;
    // The phase goes up and back down within one period: 0.5 seconds gives a rate of 4, so the way
    // up takes 0.25 seconds.
    flashRate_ = 2.0 / period;
    flashLow_ = low;
    flashHigh_ = high;
}

void CPictureAnim::SetWander(double periodX, double amplitudeX, double periodY, double amplitudeY) {
    if (wandering_) return;
    wandering_ = true;
    wanderClock_ = 0;
    amplitudeX_ = amplitudeX;
    amplitudeY_ = amplitudeY;
    rateX_ = periodX != 0 ? kTwoPi / periodX : 0;
    rateY_ = periodY != 0 ? kTwoPi / periodY : 0;
}

void CPictureAnim::SetWanderBox(double periodX, double minX, double maxX, double periodY, double minY, double maxY,
                                double x0, double y0) {
    wandering_ = true;
    wanderClock_ = 0;
    // Zero amplitudes are what marks a box run for GetWander and Update, so both must be cleared
    // here.
    amplitudeX_ = 0;
    amplitudeY_ = 0;
    if (periodX != 0) {
        rateX_ = 1.0 / periodX;
        // The ends are offsets from the start position: with periodY 0, x0 = 30 in a box from 10
        // to 110 gives -20 and 80, and clock 0.2 yields offset 0.
        boxStartX_ = minX - x0;
        boxEndX_ = maxX - x0;
        // An empty span has no place along it to start from.
        wanderClock_ = maxX != minX ? (x0 - minX) / (maxX - minX) : 0;
    } else {
        rateX_ = 0;
        boxStartX_ = boxEndX_ = 0;
    }
    if (periodY != 0) {
        rateY_ = 1.0 / periodY;
        boxStartY_ = minY - y0;
        boxEndY_ = maxY - y0;
        wanderClock_ = maxY != minY ? (y0 - minY) / (maxY - minY) : 0;
    } else {
        rateY_ = 0;
        boxStartY_ = boxEndY_ = 0;
    }
}

void CPictureAnim::SetRotation(double period) {
    rotating_ = true;
    angle_ = 0;
    speed_ = period != 0 ? kTwoPi / period : 0;
}

bool CPictureAnim::GetWander(double* dx, double* dy) const {
    if (!wandering_) return false;
    if (amplitudeX_ != 0 || amplitudeY_ != 0) {
        *dx = (rateX_ != 0 && amplitudeX_ != 0) ? std::sin(wanderClock_ * rateX_) * amplitudeX_ : 0;
        *dy = (rateY_ != 0 && amplitudeY_ != 0) ? std::sin(wanderClock_ * rateY_) * amplitudeY_ : 0;
    } else {
        *dx = boxStartX_ + (boxEndX_ - boxStartX_) * wanderClock_;
        *dy = boxStartY_ + (boxEndY_ - boxStartY_) * wanderClock_;
    }
    return true;
}

bool CPictureAnim::GetRotation(double* angle) const {
    if (!rotating_) return false;
    *angle = angle_;
    return true;
}

double CPictureAnim::GetFlashValue() const {
    if (!overlayOn_) return 0;
    const double c = overlayClock_;
    // Rise 0.2 and fall 0.4 give 1 at clock 0.2 and 0.5 at clock 0.4.
    if (c <= overlayRise_) return overlayRise_ > 0 ? c / overlayRise_ : 1.0;
    if (c <= overlayRise_ + overlayFall_) return overlayFall_ > 0 ? 1.0 - (c - overlayRise_) / overlayFall_ : 0.0;
    return 0;
}

void CPictureAnim::Update(double dt) {
    if (fadingIn_) {
        fadeClock_ += dt;
        if (fadeClock_ >= fadeDuration_) {
            value_ = 1;
            fadingIn_ = false;
        } else {
            value_ = fadeClock_ / fadeDuration_;
        }
    }
    if (fadingOut_) {
        fadeClock_ += dt;
        if (fadeClock_ >= fadeDuration_) {
            value_ = 0;
            fadingOut_ = false;
        } else {
            value_ = 1.0 - fadeClock_ / fadeDuration_;
        }
    }
    // A flash set during a fade waits here until the fade ends, then drives the value from its low
    // level.
    if (!fadingIn_ && !fadingOut_ && flashing_) {
        flashPhase_ += flashRate_ * dt * flashDirection_;
        if (flashPhase_ > 1) {
            flashPhase_ = 1;
            flashDirection_ = -1;
        }
        if (flashPhase_ < 0) {
            flashPhase_ = 0;
            flashDirection_ = 1;
        }
        value_ = flashLow_ + (flashHigh_ - flashLow_) * flashPhase_;
    }
    if (output_) *output_ = value_;
    if (wandering_) {
        if (amplitudeX_ == 0 && amplitudeY_ == 0) {
            // Both axes share this clock, so their rates add: periods of 4 and 4 finish a pass in
            // 2 seconds.
            wanderClock_ += (rateX_ + rateY_) * dt;
            if (wanderClock_ > 1) wanderClock_ -= 1;
        } else {
            wanderClock_ += dt;
        }
    }
    if (rotating_) angle_ += speed_ * dt;
    if (overlayOn_) {
        overlayClock_ += dt;
        if (overlayClock_ > overlayRise_ + overlayFall_) overlayOn_ = false;
    }
}
