// CWidgetManager (g_widgetManager): owns the current main window, hands it the input
// events and the frame updates, and deletes replaced windows at the end of the frame.
//
// One instance, created by the program entry after the render list and deleted in the
// stop order after CloseAll. Modal windows and window morphs exist in no screen of
// this program: the operations that serve them do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/render_list.h"
#include "framework/widgets/widget_wnd.h"

class CGUICommandSink;
struct InputEvent;

class CWidgetManager : public CRenderable {
public:
    CWidgetManager() = default;
    // CloseAll.
    ~CWidgetManager() override;
    CWidgetManager(const CWidgetManager&) = delete;
    CWidgetManager& operator=(const CWidgetManager&) = delete;

    // Restarts the morph clock when a morph is to start and runs (never here).
    void Render(uint32_t z, void* data) override;

    // Clears the morph flag and *morph (may be null); moves the current main window to
    // the windows to delete; makes a new main window and loads the file into it. On
    // success the window's sink is set and the result is true. On failure the new
    // window stays the main window, empty and without a sink, and the result is false.
    bool LoadMainWindow(const char* fileName, CGUICommandSink* sink, bool* morph);
    // Moves the main window to the windows to delete; there is none until the caller
    // installs its own.
    void DiscardMainWindow();
    // Installs a window the caller made as the main window (a current one is moved to
    // the windows to delete first).
    void SetMainWindow(std::unique_ptr<CWidgetMainWnd> window);
    CWidgetMainWnd* GetMainWindow() const { return main_.get(); }

    // False while a morph runs or without a main window; else the main window takes
    // the event and the result is true.
    bool OnInput(const InputEvent* event);
    // CWidget::Update (dt, true) of every enabled widget of the main window, in order.
    void Update(float dt);
    // Deletes every window waiting for deletion. Called once per frame after the
    // updates, so a window replaced during a frame lives until its end.
    void PurgeOldMainWindows();
    // Relayouts the main window (after a video-mode change).
    void RelayoutAll();
    // Purges the windows to delete, then clears and deletes the main window. At exit.
    void CloseAll();

    // Modal windows and morphs only; nothing to do.
    void ResetMorphClock() {}
    void PopClosedModal() {}
    void UpdateModalVisibility() {}

    size_t GetWindowsToDeleteCount() const { return toDelete_.size(); }

private:
    bool morphStart_ = false;
    bool morphRunning_ = false;
    double morphClock_ = 0.0;
    std::unique_ptr<CWidgetMainWnd> main_;
    std::vector<std::unique_ptr<CWidgetMainWnd>> toDelete_;
};

extern CWidgetManager* g_widgetManager;
