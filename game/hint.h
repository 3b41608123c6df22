// CHint: a hint bubble any screen opens over itself, from a "Hints\*.xml" dialog file.
//
// The bubble fades in, is closed by a click on its close control (element id 1000)
// once it has been shown for more than a second, or by Close, and reports to its
// owner when the fade-out has ended, with no sender (game/screen_reports.h:
// kHintClosed for mode 0 and any mode but 1 and 2, kHintMode1Closed, kHintMode2Closed).
// The owner deletes the hint in that call.
// Mode 0 closes on a click anywhere; the other modes close through their file's own
// control 1000, and a file without one gets the full-screen close area of mode 0, so
// that a bubble can always be closed. A bubble opened in mode 0 and switched to
// another mode keeps its close area and reports by its new mode. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/pictures/message.h"

class CPicturesSet;
class CSoundSample;

class CHint : public CMessage {
public:
    static constexpr int kCloseId = 1000;
    static constexpr int kSetZ = 1000;
    static constexpr double kMinShownSeconds = 1.0;
    static constexpr int kCloseArea = 10000;  // the full-screen area reaches +-10000
    static constexpr const char* kSound = "hint_appears.ogg";

    CHint();
    ~CHint() override;
    CHint(const CHint&) = delete;
    CHint& operator=(const CHint&) = delete;

    // Builds and fades in the bubble (a missing file gives an empty bubble, which
    // then closes on a click anywhere). Mode 0 plays the appearing sound.
    void Create(CMessage* owner, const char* fileName, int mode);
    // Only messages from the hint's own set count.
    void OnMessage(int code, CPicturesSet* sender) override;
    // Fades the bubble out; the report follows when the fade ends.
    void Close();

    // The code this hint reports when closed.
    int ReportCode() const;
    CPicturesSet* Set() const { return set_.get(); }
    int Mode() const { return mode_; }
    // Switches the mode after Create: the report code and the owner's rules follow it.
    void SetMode(int mode) { mode_ = mode; }
    const std::string& FileName() const { return file_; }
    // The help page the owner opens next once the bubble has closed; 0 none.
    int HelpPage() const { return helpPage_; }
    void SetHelpPage(int page) { helpPage_ = page; }
    // The bubble annotates the screen (the owner keeps its own controls working).
    bool IsAnnotation() const { return annotation_; }
    void SetAnnotation(bool on) { annotation_ = on; }

private:
    std::unique_ptr<CPicturesSet> set_;
    int mode_ = 0;
    CMessage* owner_ = nullptr;
    CSoundSample* sound_ = nullptr;
    std::string file_;
    int helpPage_ = 0;
    bool annotation_ = false;
};
