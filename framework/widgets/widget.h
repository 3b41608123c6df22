// CWidget: the base of everything a main window holds (the widget classes of the
// window files, picture-set dialogs, the screens' own widgets).
//
// A widget belongs to the window it is listed in. The window deletes it when it is
// cleared, unless ownedElsewhere is set (then its owner deletes it). Whoever deletes
// a widget, its destructor takes it out of its window's list and render entries, so
// no window keeps a pointer to a deleted widget. Main thread only.
#pragma once

class CWidgetWnd;

class CWidget {
public:
    static constexpr int kDefaultZ = 100;

    // container becomes the widget manager's current main window (null when there is
    // none); adding the widget to a window makes that window its container.
    CWidget();
    virtual ~CWidget();
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // Input, in canvas coordinates relative to the window origin. Every enabled widget
    // of the window gets every event; each tests its own rectangle. Defaults ignore it.
    virtual void OnMouseWheel(int notches) {}
    virtual void OnKeyDown(int virtualKey, int character) {}
    virtual void OnLButtonDblClick(double x, double y) {}
    virtual void OnLButtonDown(double x, double y) {}
    virtual void OnRButtonDown(double x, double y) {}
    virtual void OnLButtonUp(double x, double y) {}
    virtual void OnMouseMove(double x, double y) {}
    // Once per frame while enabled; active is true through the widget manager.
    virtual void Update(float dt, bool active) {}
    // Draws the widget; called by the render list while its window is the current
    // main window and the widget is not hidden.
    virtual void Render() = 0;
    // Recomputes drawing geometry after the screen rectangle changed.
    virtual void OnLayout() {}

    CWidgetWnd* container = nullptr;
    bool disabled = false;  // no input, no update (still drawn)
    bool hidden = false;    // not drawn (still updated and given input)
    int id = 0;
    int z = kDefaultZ;                   // render-list key
    int x = 0, y = 0, w = 0, h = 0;      // file (canvas) units
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // screen rectangle, pixels
    bool ownedElsewhere = false;         // the window never deletes it
};
