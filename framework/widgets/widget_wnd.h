// CWidgetWnd: a window's list of widgets, its command sink and its rectangle;
// CWidgetMainWnd: the full-screen window the widget manager shows, which draws its
// widgets through the render list.
//
// Rules:
// - A window owns the widgets in its list (deleted when it is cleared or destroyed),
//   except those marked ownedElsewhere; when the window is cleared these leave it and
//   their container is set to null.
// - Input and update visit the list in order, as one pass. Widgets added during a
//   pass take part from the next pass on; widgets removed (or deleted) during a pass
//   are not visited after that; every other widget is visited exactly once.
// - Each widget of a main window is its own render-list entry {window, widget z,
//   widget}, so the widgets of all windows interleave by z.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/render_list.h"

class CGUICommandSink;
class CWidget;
class TiXmlElement;
struct InputEvent;

class CWidgetWnd {
public:
    // Widget ids of the Enter and Esc commands (sent with code 0).
    static constexpr int kEnterCommandId = 1000;
    static constexpr int kEscCommandId = 1001;
    static constexpr double kDefaultMorphTime = 0.5;

    // renderer is the render-list object that draws this window's widgets (null: the
    // widgets are not listed for drawing).
    explicit CWidgetWnd(CRenderable* renderer = nullptr);
    ~CWidgetWnd();
    CWidgetWnd(const CWidgetWnd&) = delete;
    CWidgetWnd& operator=(const CWidgetWnd&) = delete;

    // Clears the window and its sink, then builds it from a window file ("window"
    // root). False when the file is missing, does not parse, lacks the "window"
    // element or one of its required attributes, or has a bad widget element; the
    // window is then left empty.
    bool LoadFromXml(const char* fileName);
    // Appends a widget made in code (the window takes ownership unless the widget is
    // ownedElsewhere), relayouts the window, adds the window origin to that widget's
    // screen rectangle and lists it for drawing with its z. A widget already in the
    // list is not added twice.
    void AddWidget(CWidget* widget);
    // Takes the first entry equal to the widget out of the list and its render-list
    // entry; does not delete it.
    void RemoveWidget(CWidget* widget);
    // The first widget with that id, or null.
    CWidget* FindWidget(int id) const;
    // CGUICommandSink::OnCommand (window id, widget id, code, this) when a sink is set.
    void SendCommand(int widgetId, int code);
    // Offers one event to every enabled widget (see the .cpp for the routing).
    void OnInput(const InputEvent* event);
    // Recomputes every widget's screen rectangle from its file rectangle and the
    // screen scale (without the window origin), then the window's own.
    void UpdateLayout();
    // Deletes every widget the window owns (each once, newest first; a destructor may
    // delete others), lets the ownedElsewhere ones go and removes the window's
    // render-list entries.
    void Clear();

    // One pass over the enabled widgets in list order (the pass rules above).
    void ForEachEnabledWidget(const std::function<void(CWidget&)>& visit);

    void SetSink(CGUICommandSink* sink) { sink_ = sink; }
    CGUICommandSink* GetSink() const { return sink_; }
    int GetId() const { return id_; }
    double GetMorphTime() const { return morphTime_; }
    // The window's screen rectangle (x1, y1 is its origin).
    double GetScreenX1() const { return screenX1_; }
    double GetScreenY1() const { return screenY1_; }
    double GetScreenX2() const { return screenX2_; }
    double GetScreenY2() const { return screenY2_; }
    // The widgets in list order.
    std::vector<CWidget*> GetWidgets() const;
    size_t GetWidgetCount() const;

private:
    bool CreateWidgets(const TiXmlElement& root);
    // Converts an event point to canvas coordinates relative to the window origin.
    void ToWindow(const InputEvent* event, double* x, double* y) const;
    void Compact();

    CRenderable* renderer_;
    CGUICommandSink* sink_ = nullptr;
    int id_ = 0;
    // While a pass runs, removed entries become null and are dropped when it ends.
    std::vector<CWidget*> widgets_;
    double screenX1_ = 0, screenY1_ = 0, screenX2_ = 0, screenY2_ = 0;
    double fileX1_ = 0, fileX2_ = 0, fileY1_ = 0, fileY2_ = 0;
    double morphTime_ = kDefaultMorphTime;
    int passDepth_ = 0;
};

class CWidgetMainWnd : public CRenderable, public CWidgetWnd {
public:
    CWidgetMainWnd();
    ~CWidgetMainWnd() override;
    // data is a widget: drawn when this is the manager's current main window and the
    // widget is not hidden.
    void Render(uint32_t z, void* data) override;
};
