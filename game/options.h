// COptions: the options dialog the main menu opens ("dialogs\options.xml").
//
// Two volume sliders (heard at once), check boxes for full screen, the custom cursor
// and hints, and three radio boxes for the play mode. Nothing but the heard volumes
// changes until the player confirms; cancel restores the stored volumes. When the
// dialog has faded out it reports screen_report::kOptionsClosed to its owner with no sender, and the
// owner deletes it in that call. Full screen can be cleared only where the desktop
// allows windowed mode; elsewhere the box springs back and a notice explains why.
// Main thread only.
#pragma once

#include <memory>

#include "framework/pictures/message.h"

class CPicturesSet;
class CSoundSample;

class COptions : public CMessage {
public:
    static constexpr const char* kDialogFile = "dialogs\\options.xml";
    static constexpr const char* kNoWindowedFile = "dialogs\\no_windowed_mode.xml";
    static constexpr const char* kAdjustSound = "volume_adjust.ogg";

    // Elements of the dialog.
    static constexpr int kSoundSliderId = 1;
    static constexpr int kMusicSliderId = 2;
    static constexpr int kFullscreenId = 3;
    static constexpr int kCursorId = 4;
    static constexpr int kCancelId = 6;
    static constexpr int kConfirmId = 7;
    static constexpr int kMovesLimitId = 10;
    static constexpr int kTimedId = 11;
    static constexpr int kNormalId = 12;
    static constexpr int kHintsId = 13;
    static constexpr int kNoticeCloseId = 2;

    enum Mode { Mode_Normal = 0, Mode_Timed = 1, Mode_MovesLimit = 2 };

    COptions();
    ~COptions() override;
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    // Opens the dialog for the owner, which must outlive it; the int is not read.
    void Show(CMessage* owner, int unused);
    void OnMessage(int code, CPicturesSet* sender) override;

    CPicturesSet* Dialog() const { return dialog_.get(); }
    CPicturesSet* Notice() const { return notice_.get(); }
    int SelectedMode() const { return selectedMode_; }

private:
    void OnDialogAnswer(int code);
    void SetRadioBoxes();
    int SliderPercent(int id);
    bool BoxState(int id, bool atOpen);
    void Confirm();

    std::unique_ptr<CPicturesSet> dialog_;
    std::unique_ptr<CPicturesSet> notice_;
    CMessage* owner_ = nullptr;
    bool fullscreenAtOpen_ = true;
    bool customCursorAtOpen_ = true;
    // The hint box as it was shown; a confirm that leaves it so changes no hint data.
    bool hintsAtOpen_ = true;
    double soundAtOpen_ = 0, musicAtOpen_ = 0;
    CSoundSample* adjustSound_ = nullptr;
    int modeAtOpen_ = Mode_Normal;
    int selectedMode_ = Mode_Normal;
};
