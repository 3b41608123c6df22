#include "framework/widgets/widget_manager.h"

#include "framework/widgets/widget.h"

CWidgetManager* g_widgetManager = nullptr;

CWidgetManager::~CWidgetManager() { CloseAll(); }

void CWidgetManager::Render(uint32_t, void*) {
    if (morphStart_ && morphRunning_) morphClock_ = 0.0;
}

bool CWidgetManager::LoadMainWindow(const char* fileName, CGUICommandSink* sink, bool* morph) {
    morphStart_ = false;
    if (morph) *morph = false;
    SetMainWindow(std::make_unique<CWidgetMainWnd>());
    // The new window is current while it loads, so its widgets take it as container.
    CWidgetMainWnd* window = main_.get();
    if (!window->LoadFromXml(fileName)) return false;
    window->SetSink(sink);
    return true;
}

void CWidgetManager::DiscardMainWindow() {
    if (main_) toDelete_.push_back(std::move(main_));
    main_.reset();
}

void CWidgetManager::SetMainWindow(std::unique_ptr<CWidgetMainWnd> window) {
    DiscardMainWindow();
    main_ = std::move(window);
}

bool CWidgetManager::OnInput(const InputEvent* event) {
    if (morphRunning_ || !main_ || !event) return false;
    // A handler may replace the main window; the old one stays alive until the purge.
    CWidgetMainWnd* window = main_.get();
    window->OnInput(event);
    return true;
}

void CWidgetManager::Update(float dt) {
    if (!main_) return;
    CWidgetMainWnd* window = main_.get();
    window->ForEachEnabledWidget([dt](CWidget& widget) { widget.Update(dt, true); });
}

void CWidgetManager::PurgeOldMainWindows() {
    // A window's widgets may replace the main window while they are deleted; such
    // windows join the list and go in the next round.
    while (!toDelete_.empty()) {
        std::vector<std::unique_ptr<CWidgetMainWnd>> doomed;
        doomed.swap(toDelete_);
        for (auto& window : doomed) window->Clear();
        doomed.clear();
    }
}

void CWidgetManager::RelayoutAll() {
    if (main_) main_->UpdateLayout();
}

void CWidgetManager::CloseAll() {
    PurgeOldMainWindows();
    if (main_) {
        main_->Clear();
        main_.reset();
    }
    PurgeOldMainWindows();
}
