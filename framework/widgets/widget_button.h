// CButtonWidget ("button" in window files): a push button of three pictures (normal,
// light under the mouse, pressed) that cross-fade over 0.18 s. A press fires its
// command (id, 1) when the press fade has run, whether or not the button is still
// held, and only while its window is active. Main thread only.
#pragma once

#include "engine/kiln.h"
#include "framework/widgets/widget.h"

class CTextureRegion;
class TiXmlElement;

class CButtonWidget : public CWidget {
public:
    enum State {
        Normal = 0,
        FadingToLight = 1,
        Light = 2,
        FadingToPress = 3,
        Pressed = 4,
        FadingPressToNormal = 5,
        FadingLightToNormal = 6,
    };
    static constexpr double kFadeTime = 0.18;

    CButtonWidget() = default;
    ~CButtonWidget() override;

    // "normal", "light", "press" (all required). A zero w or h takes the size of the
    // normal picture.
    bool ReadAttributes(const TiXmlElement& element);

    void OnMouseMove(double x, double y) override;
    void OnLButtonDown(double x, double y) override;
    void OnLButtonUp(double x, double y) override;
    void Update(float dt, bool active) override;
    void Render() override;

    int GetState() const { return state_; }
    double GetClock() const { return clock_; }

private:
    bool Inside(double px, double py) const { return x1 <= px && px < x2 && y1 <= py && py < y2; }
    // The clock that continues a fade from where the reverse fade stopped.
    double Mirrored() const { return clock_ < kFadeTime ? kFadeTime - clock_ : 0.0; }
    void Go(int state, double clock) {
        state_ = state;
        clock_ = clock;
    }

    CTextureRegion* normal_ = nullptr;
    CTextureRegion* light_ = nullptr;
    CTextureRegion* press_ = nullptr;
    int state_ = Normal;
    double clock_ = 0;
};
