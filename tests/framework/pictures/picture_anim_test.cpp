/*
 * Checks an animated value that fades or flashes, and the separate wander, rotation and overlay
 * effects of the same class. Each test sets an effect, lets time pass in small steps and compares
 * the result with a figure worked out from the period or duration. Fading and flashing share one
 * value, so starting a fade ends the flash.
 */
#include "framework/pictures/picture_anim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs the animation for `seconds` in steps of dt.
void Advance(CPictureAnim& anim, double seconds, double dt = 0.01) {
    // t is a sum of rounded steps and may end just short of the wanted time; the 1e-9 keeps that
    // from adding one more step.
    for (double t = 0; t < seconds - 1e-9; t += dt) anim.Update(dt);
}

TEST(PictureAnimFade, FadesResumeFromTheCurrentValueAndEndExactlyAtTheirTarget) {
    // The time given to a fade is for the whole range from 0 to 1, so a fade takes only its
    // remaining share: from 0.25 up it lasts 0.75 s, and down 0.25 s.
    struct Case {
        const char* what;
        bool in;
        double from;
        double before, after;  // seconds: still running / done
        double target;
    };
    const Case cases[] = {
        {"in from 0.25 takes 0.75 s", true, 0.25, 0.70, 0.76, 1.0},
        {"out from 0.25 takes 0.25 s", false, 0.25, 0.20, 0.26, 0.0},
        {"in from 0 takes 1 s", true, 0.0, 0.95, 1.01, 1.0},
    };
    for (const Case& c : cases) {
        CPictureAnim anim;
        double out = -1;
        anim.SetOutput(&out);
        anim.SetValue(c.from);
        c.in ? anim.FadeIn(1) : anim.FadeOut(1);
        Advance(anim, c.before);
        EXPECT_TRUE(anim.IsFading()) << c.what;
        EXPECT_NE(out, c.target) << c.what;
        Advance(anim, c.after - c.before);
        EXPECT_FALSE(anim.IsFading()) << c.what;
        // Compared exactly: the last step must set the target itself and not merely come near it.
        EXPECT_EQ(out, c.target) << c.what << ": written to the bound target";
    }
}

TEST(PictureAnimFade, AFadeOfNoTimeEndsAtTheNextUpdateEvenWithoutTimePassing) {
    for (bool in : {true, false}) {
        CPictureAnim anim;
        anim.SetValue(0.5);
        in ? anim.FadeIn(0) : anim.FadeOut(0);
        // With no duration and no time passed, a plain division would be 0 / 0; the checks below
        // rule out a NaN.
        anim.Update(0);
        EXPECT_EQ(anim.Value(), in ? 1.0 : 0.0);
        EXPECT_FALSE(anim.IsFading());
        EXPECT_FALSE(std::isnan(anim.Value()));
    }
}

TEST(PictureAnimFlash, ATriangleWaveBetweenLowAndHighOneCyclePerPeriodStoppedForGoodByAFade) {
    CPictureAnim anim;
    // A period of 2 s rises for one second and falls for one. After 0.5 s the value is 0.2 + 0.8 *
    // 0.5 = 0.6, after 1 s it is at the top, and after 2 s at the bottom again.
    anim.SetFlash(2, 0.2, 1.0);
    Advance(anim, 0.5);
    EXPECT_NEAR(anim.Value(), 0.6, 1e-9);
    Advance(anim, 0.5);
    EXPECT_NEAR(anim.Value(), 1.0, 1e-9);
    Advance(anim, 1.0);
    EXPECT_NEAR(anim.Value(), 0.2, 1e-9);

    anim.SetFlash(10, 0, 0);  // already flashing: nothing changes
    Advance(anim, 0.5);
    EXPECT_NEAR(anim.Value(), 0.6, 1e-9);

    anim.FadeIn(1);
    EXPECT_FALSE(anim.IsFlashing());
    // Three seconds outlast both the fade and a whole flash period, so a flash that came back
    // would show.
    Advance(anim, 3);
    EXPECT_EQ(anim.Value(), 1.0) << "the flash does not come back after the fade";
}

TEST(PictureAnimFlash, APeriodOfZeroIsRefused) {
    CPictureAnim anim;
    anim.SetValue(0.7);
    anim.SetFlash(0, 0, 1);
    EXPECT_FALSE(anim.IsFlashing());
    anim.Update(0.1);
    // The refused call must leave the value alone as well, so 0.7 is still there.
    EXPECT_EQ(anim.Value(), 0.7);
}

TEST(PictureAnimWander, SineWanderKeepsItsFirstSettingsAndBoxWanderAlwaysRestarts) {
    CPictureAnim anim;
    double dx = 0, dy = 0;
    EXPECT_FALSE(anim.GetWander(&dx, &dy));
    anim.SetWander(4, 10, 0, 5);
    anim.SetWander(1, 99, 1, 99);  // ignored
    Advance(anim, 1);
    ASSERT_TRUE(anim.GetWander(&dx, &dy));
    EXPECT_NEAR(dx, 10, 1e-6) << "a quarter period of sin";
    EXPECT_EQ(dy, 0) << "an axis without a period stays still";

    // The x range of 200 is crossed in 4 s, 50 a second. The element's place, 200, is half way, so
    // the offset starts at 0 and reaches 300 after 2 s. Another 0.1 s would lead to 305, which
    // wraps to 105.
    anim.SetWanderBox(4, 100, 300, 0, 0, 0, 200, 50);
    ASSERT_TRUE(anim.GetWander(&dx, &dy));
    EXPECT_NEAR(dx, 0, 1e-9) << "starts at the element's own place, half way";
    Advance(anim, 2);
    anim.GetWander(&dx, &dy);
    EXPECT_NEAR(200 + dx, 300, 1e-6) << "reaches max x after 2 s";
    Advance(anim, 0.1);
    anim.GetWander(&dx, &dy);
    EXPECT_NEAR(200 + dx, 105, 1e-6) << "then jumps back to min x";
    EXPECT_EQ(dy, 0);
}

TEST(PictureAnimWander, ABoxWithNoSpanGivesAFixedOffsetNotADivisionByZero) {
    CPictureAnim anim;
    // Both ranges are single points, so the offset is simply that point less the element's place:
    // 150 - 100 = 50 and 40 - 20 = 20.
    anim.SetWanderBox(2, 150, 150, 2, 40, 40, 100, 20);
    Advance(anim, 0.5);
    double dx = 0, dy = 0;
    ASSERT_TRUE(anim.GetWander(&dx, &dy));
    EXPECT_TRUE(std::isfinite(dx) && std::isfinite(dy));
    EXPECT_NEAR(dx, 50, 1e-9);
    EXPECT_NEAR(dy, 20, 1e-9);
}

TEST(PictureAnimRotationAndOverlay, RotationGrowsSteadilyAndTheOverlayRisesFallsAndGoesOff) {
    CPictureAnim anim;
    double angle = 0;
    EXPECT_FALSE(anim.GetRotation(&angle));
    anim.SetRotation(2);
    Advance(anim, 1);
    ASSERT_TRUE(anim.GetRotation(&angle));
    // One turn takes 2 s, so one second gives half of it.
    EXPECT_NEAR(angle, CPictureAnim::kTwoPi / 2, 1e-6);

    CPictureAnim overlay;
    overlay.SetValue(1);
    // The overlay rises for 0.1 s and falls for 0.3 s. At 0.05 s it is half way up, at 0.25 s half
    // way down, and at 0.41 s it is over, which sets the count back to 0.
    overlay.FadeOutFlash(1, 0.1, 0.3, 3);
    EXPECT_EQ(overlay.GetFlashCount(), 3);
    Advance(overlay, 0.05);
    EXPECT_NEAR(overlay.GetFlashValue(), 0.5, 1e-9);
    Advance(overlay, 0.2);
    EXPECT_NEAR(overlay.GetFlashValue(), 0.5, 1e-9);
    Advance(overlay, 0.16);
    EXPECT_EQ(overlay.GetFlashCount(), 0);
    EXPECT_EQ(overlay.GetFlashValue(), 0);
}

}  // namespace
