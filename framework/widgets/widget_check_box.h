// CCheckBoxWidget ("checkbox"): a mark picture that a click inside its press
// rectangle toggles, reporting (id, 1). It starts checked; unchecked it draws
// nothing. Main thread only.
#pragma once

#include "engine/kiln.h"
#include "framework/widgets/widget.h"

class CTextureRegion;
class TiXmlElement;

class CCheckBoxWidget : public CWidget {
public:
    CCheckBoxWidget() = default;
    ~CCheckBoxWidget() override;

    // "tex" (required); "pressx", "pressy", "pressw", "pressh" default to the widget's
    // rectangle, and a zero press size then takes the picture's size.
    bool ReadAttributes(const TiXmlElement& element);

    void OnLButtonDown(double x, double y) override;
    void Render() override;
    void OnLayout() override;

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }

private:
    int pressX_ = 0, pressY_ = 0, pressW_ = 0, pressH_ = 0;  // file units
    double pressX1_ = 0, pressY1_ = 0, pressX2_ = 0, pressY2_ = 0;  // screen
    CTextureRegion* mark_ = nullptr;
    GfxQuad quad_{};
    bool checked_ = true;
};
