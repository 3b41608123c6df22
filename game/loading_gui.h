// The loading screen: CLoadingGUI, the sink of its window, and CLoadingScreenWidget,
// which shows the loading picture with its progress bar and preloads the resources
// of "reslist.xml", at most 51 entries a frame. When the list is done the bar fades,
// the invitation to click flashes, and a click ends the screen 0.1 s later.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget.h"

class CPicturesSet;
class CSoundSample;
class CLoadProblems;
class TiXmlDocument;
class TiXmlElement;

class CLoadingGUI : public CGUICommandSink {
public:
    static constexpr const char* kWindowFile = "dialogs\\loading.txt";
    static constexpr const char* kClickSound = "mouse_click.ogg";
    static constexpr const char* kMissingWindowCaption = "Cannot find window";

    CLoadingGUI() = default;

    // Opens the loading window with the loading widget. When the window file cannot
    // be loaded, an error box names it; the fonts, volumes and menu music start as
    // the screen would start them, the preload is skipped and the screen is over at
    // once (false).
    bool Start();
    // Widget 100 with code 1 (the click after the list): the screen is over.
    void OnCommand(int windowId, int widgetId, int code, CWidgetWnd* window) override;

    bool IsRunning() const { return running_; }

private:
    bool running_ = false;
    CSoundSample* click_ = nullptr;
};

class CLoadingScreenWidget : public CWidget {
public:
    static constexpr int kId = 100;
    static constexpr int kZ = 1000;
    static constexpr const char* kPictureFile = "graph\\loading\\loading.xml";
    static constexpr const char* kListFile = "reslist.xml";
    static constexpr const char* kVersionText = "Version QM7-1.0.1-D7";
    static constexpr const char* kVersionFont = "hints";
    // Elements of the loading picture: the bar's frame, the invitation to click and
    // the bar, cropped to the progress.
    static constexpr int kFrameElement = 20;
    static constexpr int kClickElement = 21;
    static constexpr int kBarElement = 22;
    static constexpr int kEntriesPerFrame = 51;
    static constexpr double kContinueDelay = 0.1;
    static constexpr double kBarFadeTime = 0.5;

    CLoadingScreenWidget();
    ~CLoadingScreenWidget() override;

    // Loads the fonts, applies the volumes, starts the menu music, builds the loading
    // picture with the version label and reads the list. Always true.
    bool Init();

    // After the list is done, a click continues (0.1 s later).
    void OnLButtonDown(double x, double y) override;
    void Update(float dt, bool active) override;
    // The picture set draws itself.
    void Render() override {}

    bool IsDone() const { return done_; }
    double GetProgress() const { return progress_; }
    int GetTotal() const { return total_; }
    int64_t GetCounted() const { return counted_; }
    // The entries taken from the list so far, "total" included.
    int GetEntriesRead() const { return entriesRead_; }
    CPicturesSet* GetScreen() const { return screen_; }

private:
    void Perform(const TiXmlElement& entry);

    double continueDelay_ = 0;
    bool done_ = false;
    double progress_ = 0;
    int total_ = 1;
    int64_t counted_ = 0;  // a sum of int values: never overflows
    int entriesRead_ = 0;
    std::unique_ptr<TiXmlDocument> list_;
    const TiXmlElement* current_ = nullptr;
    // What the entries cannot find, told in one box once the list is done.
    std::unique_ptr<CLoadProblems> problems_;
    CPicturesSet* screen_ = nullptr;  // owned
};
