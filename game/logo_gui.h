// The logo screen: CLogoGUI, the sink of its window, and CLogoWidget, which shows
// every picture of the "logo" folder beside the program (sorted by path), then the
// maker's logo, each faded in from black, held and faded out. A click while a picture
// is held, or Esc after the first fade-in has begun to hold, ends the screen; so
// does the end of the maker's logo. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/gui_command_sink.h"
#include "framework/widgets/widget.h"

class CTextureRegion;
class CLogoWidget;

class CLogoGUI : public CGUICommandSink {
public:
    static constexpr const char* kWindowFile = "dialogs\\logogui.txt";

    CLogoGUI() = default;
    ~CLogoGUI() override;

    // Replaces the main window with the logo window and starts the logo widget in it;
    // keeps the engine running while the window is inactive. Always true.
    bool Start();
    // Widget 100 (the logo's own end or a click while held) and 1001 (Esc) end the
    // screen unless the first picture is still fading in.
    void OnCommand(int windowId, int widgetId, int code, CWidgetWnd* window) override;

    bool IsRunning() const { return running_; }
    CLogoWidget* GetWidget() const { return widget_; }

private:
    friend class CLogoWidget;
    bool running_ = false;
    CLogoWidget* widget_ = nullptr;  // owned by the logo window
};

class CLogoWidget : public CWidget {
public:
    static constexpr int kId = 100;
    static constexpr const char* kMakerLogo = "graph\\logo\\Larkspire_Logo.jpg";
    // Phases: a folder picture fades in, holds, fades out (0-2); the maker's logo
    // does the same (3-5); 6 is over.
    enum Phase { PictureIn = 0, PictureHold, PictureOut, MakerIn, MakerHold, MakerOut, Over };
    static constexpr double kPhaseTime[6] = {1.0, 0.9, 1.0, 1.75, 0.85, 1.25};

    struct LogoFileEntry {
        std::string name;  // the picture's full path (UTF-8, engine form)
        CTextureRegion* picture = nullptr;
    };

    // Loads the maker's logo and the folder pictures; with no folder picture the
    // screen starts at the maker's logo.
    explicit CLogoWidget(CLogoGUI* owner);
    ~CLogoWidget() override;

    void OnLButtonDown(double x, double y) override;
    void Update(float dt, bool active) override;
    void Render() override;

    int GetPhase() const { return phase_; }
    double GetFade() const { return fade_; }
    size_t GetIndex() const { return index_; }
    const std::vector<LogoFileEntry>& Pictures() const { return pictures_; }

private:
    friend class CLogoGUI;
    void ScanFolder();

    CLogoGUI* owner_;
    double fade_ = 0;
    double clock_ = 0;
    int phase_ = PictureIn;
    size_t index_ = 0;
    CTextureRegion* makerLogo_ = nullptr;
    std::vector<LogoFileEntry> pictures_;
};
