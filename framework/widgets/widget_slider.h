// CSliderWidget ("slider"): a knob on a bar with a value 0..1 (0.5 after loading).
// A click on the bar sets the value, a press on the knob drags it; every change
// reports (id, 1). Main thread only.
#pragma once

#include "framework/widgets/widget.h"

class CTextureRegion;
class TiXmlElement;

class CSliderWidget : public CWidget {
public:
    // How far outside the rectangle a drag may wander before it stops.
    static constexpr double kDragSlackX = 100;
    static constexpr double kDragSlackY = 50;

    CSliderWidget() = default;
    ~CSliderWidget() override;

    // "btnw", "btnh" and "btntex" (required); "bartex" (optional); "sidemarginw"
    // (default 0): the value runs from x1 + margin to x2 - margin.
    bool ReadAttributes(const TiXmlElement& element);

    void OnLButtonDown(double x, double y) override;
    void OnMouseMove(double x, double y) override;
    void OnLButtonUp(double x, double y) override;
    void Render() override;

    double GetValue() const { return value_; }
    void SetValue(double value);
    bool IsDragging() const { return dragging_; }
    // The knob's top-left corner.
    void KnobPosition(double* x, double* y) const;

private:
    // The length the value runs over; 0 when the margins meet or cross.
    double Travel() const;
    void SetFromPoint(double px);

    bool dragging_ = false;
    double value_ = 0.5;
    int margin_ = 0;
    int knobW_ = 0, knobH_ = 0;
    CTextureRegion* knob_ = nullptr;
    CTextureRegion* bar_ = nullptr;
};
