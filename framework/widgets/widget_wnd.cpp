#include "framework/widgets/widget_wnd.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_class_table.h"
#include "framework/widgets/widget_manager.h"
#include "services/game_settings.h"

CWidgetWnd::CWidgetWnd(CRenderable* renderer) : renderer_(renderer) {}

CWidgetWnd::~CWidgetWnd() { Clear(); }

bool CWidgetWnd::LoadFromXml(const char* fileName) {
    Clear();
    sink_ = nullptr;
    TiXmlDocument doc;
    if (CResourceManager::LoadXmlFile(fileName, &doc, TIXML_DEFAULT_ENCODING) != XmlRead::Whole) return false;
    const TiXmlElement* root = doc.FirstChildElement("window");
    if (!root) return false;

    int w = 0, h = 0, id = 0, x = 0, y = 0;
    if (root->QueryIntAttribute("w", &w) != TIXML_SUCCESS) return false;
    if (root->QueryIntAttribute("h", &h) != TIXML_SUCCESS) return false;
    if (root->QueryIntAttribute("id", &id) != TIXML_SUCCESS) return false;
    root->QueryIntAttribute("x", &x);
    root->QueryIntAttribute("y", &y);
    id_ = id;
    fileX1_ = x;
    fileX2_ = static_cast<double>(x) + w;
    fileY1_ = y;
    fileY2_ = static_cast<double>(y) + h;
    double sx, sy;
    GetScreenScale(&sx, &sy);
    screenX1_ = std::floor(fileX1_ * sx);
    screenX2_ = std::floor(fileX2_ * sx);
    screenY1_ = std::floor(fileY1_ * sy);
    screenY2_ = std::floor(fileY2_ * sy);
    morphTime_ = kDefaultMorphTime;
    root->QueryDoubleAttribute("morphtime", &morphTime_);

    if (!CreateWidgets(*root)) {
        // Nothing half-built stays behind: the window is left empty.
        Clear();
        return false;
    }
    for (CWidget* widget : widgets_) {
        if (!widget) continue;
        widget->x1 += screenX1_;
        widget->x2 += screenX1_;
        widget->y1 += screenY1_;
        widget->y2 += screenY1_;
        if (renderer_ && g_renderList) g_renderList->Add(renderer_, static_cast<uint32_t>(widget->z), widget);
    }
    return true;
}

bool CWidgetWnd::CreateWidgets(const TiXmlElement& root) {
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const WidgetClass* cls = FindWidgetClass(e->Value());
        if (!cls) continue;
        std::unique_ptr<CWidget> widget = cls->make();
        if (!widget) return false;
        widget->container = this;
        if (e->QueryIntAttribute("x", &widget->x) != TIXML_SUCCESS) return false;
        if (e->QueryIntAttribute("y", &widget->y) != TIXML_SUCCESS) return false;
        if (e->QueryIntAttribute("id", &widget->id) != TIXML_SUCCESS) return false;
        e->QueryIntAttribute("w", &widget->w);
        e->QueryIntAttribute("h", &widget->h);
        e->QueryIntAttribute("z", &widget->z);
        if (cls->readAttributes && !cls->readAttributes(*widget, *e)) return false;
        if (!cls->idsMayRepeat && FindWidget(widget->id)) return false;
        widgets_.push_back(widget.release());
    }
    UpdateLayout();
    return true;
}

void CWidgetWnd::AddWidget(CWidget* widget) {
    if (!widget) return;
    if (std::find(widgets_.begin(), widgets_.end(), widget) != widgets_.end()) return;
    widget->container = this;
    widgets_.push_back(widget);
    UpdateLayout();
    widget->x1 += screenX1_;
    widget->x2 += screenX1_;
    widget->y1 += screenY1_;
    widget->y2 += screenY1_;
    if (renderer_ && g_renderList) g_renderList->Add(renderer_, static_cast<uint32_t>(widget->z), widget);
}

void CWidgetWnd::RemoveWidget(CWidget* widget) {
    if (!widget) return;
    auto it = std::find(widgets_.begin(), widgets_.end(), widget);
    if (it == widgets_.end()) return;
    if (passDepth_ > 0) *it = nullptr;
    else widgets_.erase(it);
    // By the widget rather than by its z, which may have changed since it was listed.
    if (renderer_ && g_renderList) g_renderList->RemoveData(renderer_, widget);
}

CWidget* CWidgetWnd::FindWidget(int id) const {
    for (CWidget* widget : widgets_)
        if (widget && widget->id == id) return widget;
    return nullptr;
}

void CWidgetWnd::SendCommand(int widgetId, int code) {
    if (sink_) sink_->OnCommand(id_, widgetId, code, this);
}

void CWidgetWnd::ToWindow(const InputEvent* event, double* x, double* y) const {
    float fx = event->x, fy = event->y;
    if (g_engine) WindowToGame(&fx, &fy);
    *x = fx - screenX1_;
    *y = fy - screenY1_;
}

// Routing of one event:
// - right button (key 2): only a press counts, as OnRButtonDown; its other events
//   reach no widget;
// - mouse down, up and move with any other button (or none): a press with the repeat
//   flag is a double click, else OnLButtonDown; up is OnLButtonUp, move OnMouseMove;
// - key down: Enter first sends command 1000 and Esc 1001 (code 0) to the sink, then
//   every widget gets OnKeyDown (repeats included);
// - wheel: OnMouseWheel; every other event is ignored.
void CWidgetWnd::OnInput(const InputEvent* event) {
    if (!event) return;
    // The command and the widgets' calls form one pass, so a sink that changes the
    // list is covered by the same rules as a widget that does.
    ++passDepth_;
    const size_t count = widgets_.size();
    auto each = [&](auto call) {
        for (size_t i = 0; i < count && i < widgets_.size(); ++i) {
            CWidget* widget = widgets_[i];
            if (widget && !widget->disabled) call(*widget);
        }
    };
    double x = 0, y = 0;
    if (event->key == Key_RightButton) {
        if (event->type == InputEvent_MouseDown) {
            ToWindow(event, &x, &y);
            each([&](CWidget& w) { w.OnRButtonDown(x, y); });
        }
    } else {
        switch (event->type) {
            case InputEvent_MouseDown:
                ToWindow(event, &x, &y);
                if (event->flags & InputFlag_Repeat) each([&](CWidget& w) { w.OnLButtonDblClick(x, y); });
                else each([&](CWidget& w) { w.OnLButtonDown(x, y); });
                break;
            case InputEvent_MouseUp:
                ToWindow(event, &x, &y);
                each([&](CWidget& w) { w.OnLButtonUp(x, y); });
                break;
            case InputEvent_MouseMove:
                ToWindow(event, &x, &y);
                each([&](CWidget& w) { w.OnMouseMove(x, y); });
                break;
            case InputEvent_KeyDown:
                if (event->key == Key_Enter) SendCommand(kEnterCommandId, CGUICommandSink::kCodeEnterEsc);
                else if (event->key == Key_Escape) SendCommand(kEscCommandId, CGUICommandSink::kCodeEnterEsc);
                each([&](CWidget& w) { w.OnKeyDown(event->key, event->character); });
                break;
            case InputEvent_MouseWheel:
                each([&](CWidget& w) { w.OnMouseWheel(event->wheel); });
                break;
            default:
                break;
        }
    }
    if (--passDepth_ == 0) Compact();
}

void CWidgetWnd::ForEachEnabledWidget(const std::function<void(CWidget&)>& visit) {
    ++passDepth_;
    const size_t count = widgets_.size();
    for (size_t i = 0; i < count && i < widgets_.size(); ++i) {
        CWidget* widget = widgets_[i];
        if (widget && !widget->disabled) visit(*widget);
    }
    if (--passDepth_ == 0) Compact();
}

void CWidgetWnd::UpdateLayout() {
    double sx, sy;
    GetScreenScale(&sx, &sy);
    // OnLayout may change the list; walk it as a pass.
    ++passDepth_;
    const size_t count = widgets_.size();
    for (size_t i = 0; i < count && i < widgets_.size(); ++i) {
        CWidget* widget = widgets_[i];
        if (!widget) continue;
        widget->x1 = std::floor(widget->x * sx);
        widget->y1 = std::floor(widget->y * sy);
        widget->x2 = std::floor(widget->w * sx + widget->x1);
        widget->y2 = std::floor(widget->h * sy + widget->y1);
        widget->OnLayout();
    }
    if (--passDepth_ == 0) Compact();
    screenX1_ = std::floor(fileX1_ * sx);
    screenX2_ = std::floor(fileX2_ * sx);
    screenY1_ = std::floor(fileY1_ * sy);
    screenY2_ = std::floor(fileY2_ * sy);
}

void CWidgetWnd::Clear() {
    // Newest first. Each widget leaves the list before it is deleted, so whatever its
    // destructor does to the list, no entry is deleted twice and none is left behind.
    for (;;) {
        CWidget* victim = nullptr;
        for (size_t i = widgets_.size(); i-- > 0;) {
            if (widgets_[i] && !widgets_[i]->ownedElsewhere) {
                victim = widgets_[i];
                break;
            }
        }
        if (!victim) break;
        RemoveWidget(victim);
        delete victim;
    }
    // What is left belongs to other owners: it leaves this window for good.
    for (CWidget*& widget : widgets_) {
        if (!widget) continue;
        if (widget->container == this) widget->container = nullptr;
        widget = nullptr;
    }
    if (passDepth_ == 0) widgets_.clear();
    if (renderer_ && g_renderList) g_renderList->Remove(renderer_);
}

void CWidgetWnd::Compact() { widgets_.erase(std::remove(widgets_.begin(), widgets_.end(), nullptr), widgets_.end()); }

std::vector<CWidget*> CWidgetWnd::GetWidgets() const {
    std::vector<CWidget*> out;
    for (CWidget* widget : widgets_)
        if (widget) out.push_back(widget);
    return out;
}

size_t CWidgetWnd::GetWidgetCount() const {
    return static_cast<size_t>(std::count_if(widgets_.begin(), widgets_.end(), [](CWidget* w) { return w != nullptr; }));
}

CWidgetMainWnd::CWidgetMainWnd() : CWidgetWnd(this) {}

// Cleared while the whole window still exists, before its parts go.
CWidgetMainWnd::~CWidgetMainWnd() { Clear(); }

void CWidgetMainWnd::Render(uint32_t, void* data) {
    if (!data || !g_widgetManager || g_widgetManager->GetMainWindow() != this) return;
    auto* widget = static_cast<CWidget*>(data);
    if (!widget->hidden) widget->Render();
}
