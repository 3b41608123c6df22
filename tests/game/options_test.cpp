// The options dialog inside the real program on our sample content, driven by mouse
// events: volumes heard at once and stored on confirm, cancel, the play mode, the
// display-mode switch where the desktop allows it, and the hint box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/main_menu.h"
#include "game/options.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "platform/audio/audio_device.h"
#include "services/game_settings.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"
#include "tests/game/menu_run.h"

namespace {

using menutest::MenuRun;
namespace at = menutest::at;

// Wait, Click, Do and Quit are called before ProgramMain, which then plays them in that order. The
// lambdas therefore run inside the program and write into locals of the test, which must stay
// alive until ProgramMain returns.
class OptionsRun : public MenuRun {
protected:
    // Waits for the menu, then opens the options and waits for them.
    void OpenOptions() {
        Wait(1.3);
        Click(at::kMenuX, at::kOptionsY);
        Wait(0.6);
    }
    // A click, and the frame of the loop (at 60 Hz) that takes it before the next step.
    void Press(int x, int y) {
        Click(x, y);
        Wait(0.05);
    }
};

TEST_F(OptionsRun, SlidersAreHeardAtOnceAndConfirmStoresVolumesAndTheMode) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
    // The flags start at the opposite of what is expected and the mode at -1, so a step that never
    // ran shows up as a failed check.
    struct Seen {
        double soundAtOpen = 0, musicAtOpen = 0;
        long music = 0, adjust = 0;
        bool timedChecked = false, normalChecked = true;
        int mode = -1;
        bool gone = false, timed = false, movesLimit = true, windowed = false, pending = true;
        long musicAfter = 0;
    } seen;
    OpenOptions();
    // The dialog is looked up inside the lambda, since the menu and its options exist only while
    // the program runs.
    Do([&] {
        CPicturesSet* d = g_mainMenu->Options()->Dialog();
        seen.soundAtOpen = d->GetSliderValue(COptions::kSoundSliderId);
        seen.musicAtOpen = d->GetSliderValue(COptions::kMusicSliderId);
    });
    // A quarter of the way along the slider stands for 25 percent, the number expected below both
    // as the buffer's attenuation and as MusicVol=25 in the settings.
    Press(at::SliderX(0.25), at::kMusicSliderY);
    Do([&] { seen.music = g_soundSystem->GetMusicBufferVolume(); });
    Press(at::SliderX(0.5), at::kSliderY);
    Do([&] {
        // A missing sample gives 1 instead of a null dereference, so the run goes on to its end
        // and the comparison below reports the trouble.
        CSoundSample* adjust = g_soundSystem->GetSample(COptions::kAdjustSound);
        seen.adjust = adjust ? adjust->Buffer()->GetVolume() : 1;
    });
    Press(at::kTimedX, at::kModeY);
    Do([&] {
        CPicturesSet* d = g_mainMenu->Options()->Dialog();
        seen.timedChecked = d->GetCheckboxState(COptions::kTimedId);
        seen.normalChecked = d->GetCheckboxState(COptions::kNormalId);
        seen.mode = g_mainMenu->Options()->SelectedMode();
    });
    // The wait lets the dialog close. Checked too early, Options() could still return it, and the
    // modes are meant to be read after the confirm has been carried out.
    Click(at::kConfirmX, at::kButtonsY);
    Wait(0.6);
    Do([&] {
        seen.gone = g_mainMenu->Options() == nullptr;
        seen.timed = g_profileManager->IsTimedMode();
        seen.movesLimit = g_profileManager->IsMovesLimitMode();
        seen.windowed = !IsFullscreen();
        seen.pending = g_settings->VideoChangePending();
        seen.musicAfter = g_soundSystem->GetMusicBufferVolume();
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    // The test sets no volumes before it opens the dialog, so these are the starting values of the
    // run. The cancel test relies on the same 62 percent for the music.
    EXPECT_DOUBLE_EQ(seen.soundAtOpen, 0.99);
    EXPECT_DOUBLE_EQ(seen.musicAtOpen, 0.62);
    EXPECT_EQ(seen.music, PercentToAttenuation(25)) << "the music slider is heard at once";
    EXPECT_EQ(seen.adjust, PercentToAttenuation(50)) << "the adjust sound plays at the new sound volume";
    EXPECT_TRUE(seen.timedChecked);
    EXPECT_FALSE(seen.normalChecked) << "the mode boxes act as radio boxes";
    EXPECT_EQ(seen.mode, COptions::Mode_Timed);
    EXPECT_TRUE(seen.gone);
    EXPECT_TRUE(seen.timed);
    EXPECT_FALSE(seen.movesLimit);
    EXPECT_TRUE(seen.windowed) << "an untouched full-screen box keeps the video mode";
    EXPECT_FALSE(seen.pending);
    EXPECT_EQ(seen.musicAfter, PercentToAttenuation(25));
    // The files are read after ProgramMain has returned, so these checks cover what reached the
    // disk and not just the state in memory.
    const std::string settings = ReadUserFile("Settings.dat");
    EXPECT_NE(settings.find("SoundVol=50"), std::string::npos) << settings;
    EXPECT_NE(settings.find("MusicVol=25"), std::string::npos) << settings;
    EXPECT_NE(ReadUserFile("Profiles.dat").find("TimedMode=\"1\""), std::string::npos);
}

// The slider goes from 62 to 10 percent and is heard there. Cancel must bring back 62 in the sound
// buffer as well as in the file, and the moves box pressed in between must leave the profile's
// mode alone.
TEST_F(OptionsRun, CancelRestoresTheStoredVolumesAndChangesNothing) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
    long during = 0, after = 0;
    bool movesLimit = true;
    OpenOptions();
    Press(at::SliderX(0.1), at::kMusicSliderY);
    Do([&] { during = g_soundSystem->GetMusicBufferVolume(); });
    Press(at::kMovesX, at::kModeY);
    Click(at::kCancelX, at::kButtonsY);
    Wait(0.6);
    Do([&] {
        after = g_soundSystem->GetMusicBufferVolume();
        movesLimit = g_profileManager->IsMovesLimitMode();
    });
    Quit();
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(during, PercentToAttenuation(10));
    EXPECT_EQ(after, PercentToAttenuation(62));
    EXPECT_FALSE(movesLimit);
    EXPECT_NE(ReadUserFile("Settings.dat").find("MusicVol=62"), std::string::npos);
}

// Full screen and windowed: offered only where the desktop is larger than the canvas.
TEST_F(OptionsRun, TheFullScreenBoxSwitchesTheModeOnlyWhereTheDesktopAllowsAWindow) {
    struct Case {
        int desktopW, desktopH;
        bool startFullscreen;
        bool boxAfterClick, notice, fullscreenAfter;
    };
    // In the first case the click ticks the box and confirming goes to full screen. In the second
    // it would untick the box, but a 1366x768 desktop leaves no room for a window, so the tick
    // returns, a notice opens and full screen stays.
    const std::vector<Case> cases = {
        {1920, 1080, false, true, false, true},   // windowed to full screen
        {1366, 768, true, true, true, true},      // no window fits: the box springs back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopW) + "x" + std::to_string(c.desktopH));
        platform::testing::SetDesktopSize(c.desktopW, c.desktopH);
        WriteSettings(c.startFullscreen);
        WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
        // Each result starts as the negation of its expected value, so a lambda that did not run
        // cannot pass by chance.
        bool box = !c.boxAfterClick, notice = !c.notice, fullscreen = !c.fullscreenAfter;
        BeginRun();
        OpenOptions();
        Click(at::kFullscreenX, at::kBoxRowY);
        Wait(0.4);
        Do([&] {
            box = g_mainMenu->Options()->Dialog()->GetCheckboxState(COptions::kFullscreenId);
            notice = g_mainMenu->Options()->Notice() != nullptr;
        });
        // The notice gets its own click and 0.4 s to go away before the confirm button is pressed;
        // the first case expects none and skips this.
        if (c.notice) {
            Click(at::kNoticeCloseX, at::kNoticeCloseY);
            Wait(0.4);
        }
        Click(at::kConfirmX, at::kButtonsY);
        Wait(0.6);
        Do([&] { fullscreen = IsFullscreen(); });
        Quit();
        EXPECT_EQ(ProgramMain(), 0);
        EXPECT_EQ(box, c.boxAfterClick);
        EXPECT_EQ(notice, c.notice);
        EXPECT_EQ(fullscreen, c.fullscreenAfter);
        // Both cases end with the same stored value: one by switching to full screen, the other
        // because the refused click changed nothing.
        EXPECT_NE(ReadUserFile("Settings.dat").find("Fullscreen=1"), std::string::npos);
    }
}

// A completed profile shows its hints as off; confirming without touching the box
// keeps the profile's own setting, while a click on it is stored.
TEST_F(OptionsRun, OnlyATouchedHintBoxChangesTheProfile) {
    struct Case {
        const char* profile;
        bool click;
        bool shownAtOpen;
        int enabledAfter;
    };
    // The first profile has EnabledHints 1 but is completed, so the box opens unticked and an
    // untouched confirm must still leave 1. In the other two the click flips the stored value, 1
    // to 0 and 0 to 1.
    const std::vector<Case> cases = {
        {"<profile name=\"Ann\" InitStatus=\"0\" Completed=\"1\" EnabledHints=\"1\"/>", false, false, 1},
        {"<profile name=\"Ann\" InitStatus=\"0\" EnabledHints=\"1\"/>", true, true, 0},
        {"<profile name=\"Ann\" InitStatus=\"0\" EnabledHints=\"0\"/>", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        WriteProfiles(c.profile);
        bool shown = !c.shownAtOpen;
        int enabled = -1;
        BeginRun();
        OpenOptions();
        Do([&] { shown = g_mainMenu->Options()->Dialog()->GetCheckboxState(COptions::kHintsId); });
        // The hint box stands in the same column as the full-screen box, so the x is shared and
        // just the y differs.
        if (c.click) Click(at::kFullscreenX, at::kHintsY);
        Click(at::kConfirmX, at::kButtonsY);
        Wait(0.6);
        Do([&] { enabled = g_profileManager->Active()->EnabledHints; });
        Quit();
        EXPECT_EQ(ProgramMain(), 0);
        EXPECT_EQ(shown, c.shownAtOpen);
        EXPECT_EQ(enabled, c.enabledAfter);
    }
}

}  // namespace
