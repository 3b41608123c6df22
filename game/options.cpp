/*
 * Fills a dialog from the stored settings and the current profile, remembers those opening values,
 * and on confirm writes back what the controls then show. Show loads the dialog and takes the
 * snapshot; after that everything arrives through OnMessage, which sorts reports by sender and
 * hands the dialog's own to OnDialogAnswer. Cancel and confirm both only start a fade. The
 * object's life ends later, when the faded-out report reaches the owner.
 */
#include "game/options.h"

#include "engine/canvas.h"
#include "framework/pictures/pictures_set.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "platform/audio/audio_device.h"
#include "services/game_settings.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

namespace {

// A slider value (0..1) as a percentage, rounded half up.
int ToPercent(double value) { return int(value * 100.0 + 0.5); }

}  // namespace

// Both are defined here because the header only forward-declares CPicturesSet, and destroying the
// unique_ptr members needs the complete type.
COptions::COptions() = default;
COptions::~COptions() = default;

// The controls are set after Load, since their elements come from the dialog file. Without
// settings or a profile manager, default values stand in for the stored ones.
void COptions::Show(CMessage* owner, int) {
    dialog_ = std::make_unique<CPicturesSet>(this, 0);
    dialog_->Load(kDialogFile);
    dialog_->FadeIn();
    owner_ = owner;
    fullscreenAtOpen_ = IsFullscreen();
    customCursorAtOpen_ = g_settings ? g_settings->CustomCursor() : true;
    dialog_->SetElementChecked(kFullscreenId, fullscreenAtOpen_);
    dialog_->SetElementChecked(kCursorId, customCursorAtOpen_);
    soundAtOpen_ = g_settings ? g_settings->SoundVol() : CGameSettings::kDefaultSoundVol;
    musicAtOpen_ = g_settings ? g_settings->MusicVol() : CGameSettings::kDefaultMusicVol;
    // The slider position runs from 0 to 1, so a stored volume of 70 is set as 0.7, and ToPercent
    // turns it back into int(70.5) = 70.
    dialog_->SetElementAngle(kSoundSliderId, soundAtOpen_ / 100.0);
    dialog_->SetElementAngle(kMusicSliderId, musicAtOpen_ / 100.0);
    adjustSound_ = g_soundSystem ? g_soundSystem->GetSample(kAdjustSound) : nullptr;
    modeAtOpen_ = Mode_Normal;
    // The moves limit is tested first, so it wins if the profile reports both modes.
    if (g_profileManager && g_profileManager->IsMovesLimitMode()) modeAtOpen_ = Mode_MovesLimit;
    else if (g_profileManager && g_profileManager->IsTimedMode()) modeAtOpen_ = Mode_Timed;
    selectedMode_ = modeAtOpen_;
    SetRadioBoxes();
    hintsAtOpen_ = !(g_profileManager && g_profileManager->AreHintsOff());
    dialog_->SetElementChecked(kHintsId, hintsAtOpen_);
}

// The three boxes are derived from selectedMode_, so exactly one of them is checked after this
// call.
void COptions::SetRadioBoxes() {
    if (!dialog_) return;
    dialog_->SetElementChecked(kMovesLimitId, selectedMode_ == Mode_MovesLimit);
    dialog_->SetElementChecked(kTimedId, selectedMode_ == Mode_Timed);
    dialog_->SetElementChecked(kNormalId, selectedMode_ == Mode_Normal);
}

// A dialog file without the control keeps the value the dialog opened with.
int COptions::SliderPercent(int id) {
    if (dialog_ && dialog_->FindElement(id)) return ToPercent(dialog_->GetSliderValue(id));
    return int(id == kSoundSliderId ? soundAtOpen_ : musicAtOpen_);
}

// For a missing control this returns the opening value, which Confirm then sees as unchanged.
bool COptions::BoxState(int id, bool atOpen) {
    return dialog_ && dialog_->FindElement(id) ? dialog_->GetCheckboxState(id) : atOpen;
}

// The sender must be compared before the code, because ids overlap between the two dialogs: 2 is
// the notice's close button and also the music slider.
void COptions::OnMessage(int code, CPicturesSet* sender) {
    if (!sender) return;
    if (sender == notice_.get()) {
        if (code == kNoticeCloseId) {
            notice_->FadeOut();
        } else if (code == kFadedOut) {
            notice_.reset();
        }
        return;
    }
    if (sender == dialog_.get()) OnDialogAnswer(code);
}

void COptions::OnDialogAnswer(int code) {
    switch (code) {
    case kSoundSliderId: {
        const int sound = SliderPercent(kSoundSliderId), music = SliderPercent(kMusicSliderId);
        if (g_soundSystem) g_soundSystem->SetMusicVolume(music, sound);
        // The player hears the level being chosen.
        if (adjustSound_ && !adjustSound_->IsPlaying() && adjustSound_->Buffer()) {
            // Reached only when the sample is silent, so a stream of slider reports does not
            // restart it each time. It is rewound so that it plays from its beginning.
            adjustSound_->Buffer()->SetCurrentPosition(0);
            adjustSound_->Buffer()->SetVolume(PercentToAttenuation(sound));
            adjustSound_->Buffer()->Play(false);
        }
        break;
    }
    case kMusicSliderId:
        if (g_soundSystem) g_soundSystem->SetMusicVolume(SliderPercent(kMusicSliderId), SliderPercent(kSoundSliderId));
        break;
    case kFullscreenId:
        if (!CanWorkInWindowedMode) {
            dialog_->SetElementChecked(kFullscreenId, fullscreenAtOpen_);
            notice_ = std::make_unique<CPicturesSet>(this, 0);
            notice_->Load(kNoWindowedFile);
            notice_->FadeIn();
        }
        break;
    case kMovesLimitId: selectedMode_ = Mode_MovesLimit; break;
    case kTimedId: selectedMode_ = Mode_Timed; break;
    case kNormalId: selectedMode_ = Mode_Normal; break;
    case kCancelId:
        if (g_soundSystem) g_soundSystem->ApplySettingsVolumes();
        dialog_->FadeOut();
        break;
    case kConfirmId:
        Confirm();
        break;
    case kFadedOut:
        dialog_.reset();
        // The owner deletes this object here: nothing may follow the report.
        if (owner_) owner_->OnMessage(screen_report::kOptionsClosed, nullptr);
        // Returns instead of breaking, because SetRadioBoxes below would touch members of a
        // deleted object.
        return;
    default:
        break;
    }
    // After other answers the boxes are set again from selectedMode_, whatever the click itself
    // did to them.
    if (code != kFadedIn && code != kFrameReport) SetRadioBoxes();
}

void COptions::Confirm() {
    const bool fullscreen = BoxState(kFullscreenId, fullscreenAtOpen_);
    if (g_settings) {
        if (fullscreen != fullscreenAtOpen_) g_settings->SetVideoMode(kCanvasWidth, kCanvasHeight, fullscreen, true);
        // The argument order differs between calls: SetVolumes takes sound first, while
        // SetMusicVolume takes music first.
        g_settings->SetVolumes(SliderPercent(kSoundSliderId), SliderPercent(kMusicSliderId));
        g_settings->SetCustomCursor(BoxState(kCursorId, customCursorAtOpen_));
        g_settings->Save();
    }
    if (g_profileManager) {
        // A completed profile shows its hints as off whatever its own setting: only a
        // change the player made reaches the profile. Profiles.dat is written either way.
        const bool hints = BoxState(kHintsId, hintsAtOpen_);
        if (hints != hintsAtOpen_) g_profileManager->SetHintsEnabled(hints);
        else g_profileManager->Save();
        // The mode is stored as two flags, written together so that at most one is set: timed
        // gives true and false, normal gives false and false.
        if (selectedMode_ != modeAtOpen_) {
            g_profileManager->SetTimedMode(selectedMode_ == Mode_Timed);
            g_profileManager->SetMovesLimitMode(selectedMode_ == Mode_MovesLimit);
            g_profileManager->Save();
        }
    }
    // Must follow SetVolumes, so that the volumes applied are the ones just chosen.
    if (g_soundSystem) g_soundSystem->ApplySettingsVolumes();
    dialog_->FadeOut();
}
