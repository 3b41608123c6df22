// CSelectionListWidget ("list"): a scrolling list of texts, one row per step, with an
// up and a down button and a marker behind the selected row. Row 0 (the top step)
// holds no item; rows 1..visible show items from the first visible one on. A click
// on an item selects it and reports (id, 1), a double click (id, 2); the wheel
// scrolls one row after 0.25 s. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/widget.h"

class CBitmapFont;
class CTextureRegion;
class TiXmlElement;

class CSelectionListWidget : public CWidget {
public:
    static constexpr double kScrollTime = 0.25;

    CSelectionListWidget() = default;
    ~CSelectionListWidget() override;

    // "font", "btntex", "markertex", "btn_w", "btn_h", "btn_x", "btn_y1", "btn_y2"
    // (required); "marker_x1", "marker_x2", "marker_y1", "marker_y2" (default 0);
    // "step" (default the font's line height); "halign" (default center);
    // "fontcolor".
    bool ReadAttributes(const TiXmlElement& element);

    void OnLButtonDown(double x, double y) override;
    void OnLButtonDblClick(double x, double y) override;
    void OnMouseWheel(int notches) override;
    void Update(float dt, bool active) override;
    void Render() override;
    void OnLayout() override;

    std::vector<std::string>& Items() { return items_; }
    int GetSelected() const { return selected_; }
    int GetFirstVisible() const { return first_; }
    int GetVisibleRows() const { return visibleRows_; }
    int GetStep() const { return step_; }
    int GetScrollDirection() const { return direction_; }

private:
    // The item under the point, or -1 (outside, row 0, past the items, no rows).
    int ItemAt(double px, double py) const;
    void Pick(double px, double py, int code);

    int hAlign_ = 1;
    int btnW_ = 0, btnH_ = 0, btnX_ = 0, btnY1_ = 0, btnY2_ = 0;
    int markerX1_ = 0, markerX2_ = 0, markerY1_ = 0, markerY2_ = 0;
    int selected_ = 0;
    int first_ = 0;
    int visibleRows_ = 0;
    // A step below 1 (a file's "0", a font without height) gives the list no rows.
    int step_ = 0;
    std::vector<std::string> items_;
    int direction_ = 0;
    double scrollClock_ = 0;
    uint32_t colour_ = 0xFFFFFFFF;
    CBitmapFont* font_ = nullptr;
    CTextureRegion* button_ = nullptr;
    CTextureRegion* marker_ = nullptr;
};
