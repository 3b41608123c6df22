// A run of the real program on the built sample content. The run hurries through the
// logo screen and the loading screen (a click once the preload is done); from
// the first frame of the game state on, a script plays along one time line:
// fast-forwards that keep every frame's delta short, mouse clicks and moves at canvas
// points, and checks run inside the loop. The window is 1366x768 (windowed on a
// 1920x1080 desktop unless a test picks another), so canvas and window points are the
// same. A test that runs the program again calls BeginRun before its next script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "engine/canvas.h"
#include "engine/data_archive.h"
#include "engine/kiln.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "game/gloam_app.h"
#include "game/globals.h"
#include "game/loading_gui.h"
#include "game/program_entry.h"
#include "platform/system.h"
#include "tests/support/content_check.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_support.h"

namespace menutest {

namespace fs = std::filesystem;

// Canvas points of our sample menu and dialogs.
namespace at {
constexpr int kMenuX = 683;
constexpr int kPlayY = 324, kOptionsY = 408, kPlayersY = 492, kGamesY = 576, kExitY = 660;
constexpr int kYesX = 568, kNoX = 798, kYesNoY = 428;
// Options (set offset 383, 96).
constexpr int kSliderY = 202, kMusicSliderY = 256;
inline int SliderX(double value) { return int(383 + 220 + value * 320 + 0.5); }
constexpr int kFullscreenX = 443, kCursorX = 743, kBoxRowY = 316, kHintsY = 372;
constexpr int kNormalX = 443, kTimedX = 623, kMovesX = 783, kModeY = 476;
constexpr int kConfirmX = 578, kCancelX = 788, kButtonsY = 594;
constexpr int kNoticeCloseX = 683, kNoticeCloseY = 448;
// Help (every set shifted 171).
constexpr int kPreviousX = 243, kNextX = 1123, kCloseX = 678, kHelpButtonsY = 642;
inline int SlotX(int k) { return 171 + 170 + (k % 3) * 250 + 80; }
inline int SlotY(int k) { return 190 + (k / 3) * 200 + 80; }
// The player list (offset 170).
constexpr int kRowX = 683;
inline int RowY(int r) { return 190 + r * 60 + 27; }
constexpr int kListConfirmX = 563, kListConfirmY = 618;
}  // namespace at

class MenuRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        userFolder = fs::path(base) / "Quillmere7";
        fs::remove_all(userFolder);
        fs::create_directories(userFolder);
        platform::testing::SetProgramFolder(testsupport::BuiltProgramFolder());
        platform::testing::SetDesktopSize(1920, 1080);
        WriteSettings(false);
        BeginRun();
    }
    void TearDown() override {
        platform::testing::SetProgramFolder("");
        platform::testing::SetDesktopSize(1920, 1080);
    }

    void WriteSettings(bool fullscreen) {
        std::ofstream(userFolder / "Settings.dat")
            << "[Audio]\nSoundVol=99\nMusicVol=62\n[Graphics]\nVideoModeW=1366\nVideoModeH=768\nFullscreen="
            << (fullscreen ? 1 : 0) << "\nWidescreen=1\nCustomCursor=1\n";
    }
    // Profiles.dat with the given profile elements, the first one active.
    void WriteProfiles(const std::string& profiles) {
        std::ofstream(userFolder / "Profiles.dat") << "<meta active=\"0\"/>" << profiles;
    }
    std::string ReadUserFile(const char* name) const {
        std::ifstream in(userFolder / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts a new script, played from the first frame of the next run's game state.
    void BeginRun() {
        script_.clear();
        t = 0;
        clicked_ = false;
        if (!hurrying_) Hurry();
        hurrying_ = true;
    }

    // Lets seconds of game time pass in frames of at most kStepMs.
    void Wait(double seconds) {
        for (double left = seconds * 1000; left > 0; left -= kStepMs) {
            const uint32_t step = uint32_t(left < kStepMs ? left : kStepMs);
            AddAction([this, step] { driver.clock.Advance(step); });
            t += step + kGapMs;
        }
    }
    void Click(int x, int y) {
        AddEvent(0, testsupport::MotionEvent(x, y));
        AddEvent(1, testsupport::ButtonEvent(true, Key_LeftButton, x, y));
        AddEvent(3, testsupport::ButtonEvent(false, Key_LeftButton, x, y));
        t += kGapMs * 2;
    }
    void Move(int x, int y) {
        AddEvent(0, testsupport::MotionEvent(x, y));
        t += kGapMs;
    }
    void Key(int key) {
        AddEvent(0, testsupport::KeyEvent(true, key));
        AddEvent(1, testsupport::KeyEvent(false, key));
        t += kGapMs;
    }
    void Do(std::function<void()> action) {
        AddAction(std::move(action));
        t += kGapMs;
    }
    void Quit() { AddEvent(0, testsupport::QuitEvent()); }

    // For runs that play by themselves. From its first call on, frame runs once per
    // frame of the game loop (the loop's pump also runs before every message, and
    // frames wait while messages wait), told whether the hand is still busy with the
    // events queued in `hand`, of which `perFrame` are sent each frame (one, as a
    // hand would; three send a whole click at once). It returns the milliseconds the
    // clock moves on by, or 0 to quit the program.
    void PlayEachFrame(std::function<uint32_t(bool handBusy)> frame, int perFrame = 1) {
        const float now = g_engine->Timer_GetTime();
        if (now == lastFrameTime_) {
            driver.AtDo(driver.Elapsed(), [this, frame, perFrame] { PlayEachFrame(frame, perFrame); });
            return;
        }
        lastFrameTime_ = now;
        const bool busy = !hand.empty();
        const uint32_t step = frame(busy);
        if (step == 0) {
            driver.At(driver.Elapsed(), testsupport::QuitEvent());
            return;
        }
        for (int i = 0; i < perFrame && !hand.empty(); ++i) {
            driver.At(driver.Elapsed(), hand.front());
            hand.pop_front();
        }
        driver.clock.Advance(step);
        driver.AtDo(driver.Elapsed(), [this, frame, perFrame] { PlayEachFrame(frame, perFrame); });
    }
    // For a player at that row of the level list who has seen the intro: the program
    // runs, the player presses "Play", and from then on frame plays each frame (as in
    // PlayEachFrame) until it quits. Returns the program's exit code.
    int PlayFromRow(int row, std::function<uint32_t(bool handBusy)> frame, int perFrame) {
        WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\" level=\"" + std::to_string(row) + "\"/>");
        Wait(1.3);
        Click(at::kMenuX, at::kPlayY);
        Wait(0.2);
        Do([this, frame, perFrame] { PlayEachFrame(frame, perFrame); });
        return ProgramMain();
    }
    // Queues a move to the point and a click there.
    void HandClick(int x, int y) {
        hand.push_back(testsupport::MotionEvent(x, y));
        hand.push_back(testsupport::ButtonEvent(true, Key_LeftButton, x, y));
        hand.push_back(testsupport::ButtonEvent(false, Key_LeftButton, x, y));
    }

    std::string Boxes() const {
        std::string boxes;
        for (const auto& box : platform::testing::MessageBoxes()) boxes += "\n  " + box.caption + ": " + box.text;
        return boxes;
    }

    static constexpr uint32_t kStepMs = 190;
    static constexpr uint32_t kGapMs = 2;
    static constexpr uint32_t kHurryMs = 100;
    fs::path userFolder;
    testsupport::LoopDriver driver;
    std::deque<platform::testing::ScriptedEvent> hand;  // the events PlayEachFrame sends, one a frame
    uint32_t t = 0;  // the script's time line, from the first game-state frame

private:
    struct Step {
        uint32_t at;
        bool isEvent;
        platform::testing::ScriptedEvent event;
        std::function<void()> action;
    };
    void AddEvent(uint32_t delay, const platform::testing::ScriptedEvent& e) {
        script_.push_back({t + delay, true, e, {}});
    }
    void AddAction(std::function<void()> a) { script_.push_back({t, false, {}, std::move(a)}); }

    // Before every frame until the game state: a click once the preload is done, and
    // the clock let run ahead.
    void Hurry() {
        driver.AtDo(driver.Elapsed(), [this] {
            if (g_app && g_app->GetState() == CGloamApp::Game) {
                const uint32_t now = driver.Elapsed();
                for (const Step& s : script_) {
                    if (s.isEvent) driver.At(now + s.at, s.event);
                    else driver.AtDo(now + s.at, s.action);
                }
                hurrying_ = false;
                return;
            }
            CWidgetMainWnd* wnd = g_widgetManager ? g_widgetManager->GetMainWindow() : nullptr;
            auto* loading =
                wnd ? dynamic_cast<CLoadingScreenWidget*>(wnd->FindWidget(CLoadingScreenWidget::kId)) : nullptr;
            if (g_app && g_app->GetState() == CGloamApp::Loading && loading && loading->IsDone() && !clicked_) {
                clicked_ = true;
                driver.At(driver.Elapsed(), testsupport::ButtonEvent(true, Key_LeftButton, 5, 5));
                driver.At(driver.Elapsed() + 1, testsupport::ButtonEvent(false, Key_LeftButton, 5, 5));
            }
            driver.clock.Advance(kHurryMs);
            Hurry();
        });
    }

    std::vector<Step> script_;
    float lastFrameTime_ = -1;
    bool clicked_ = false;
    bool hurrying_ = false;
};

// The row of the level list's game of that kind ("Solitaire", "Hog", ...) and number
// in the built content, 0 when the list has none.
inline int RowOfLevel(const char* kind, int number) {
    CDataArchive archive;
    if (!archive.OpenFile(testsupport::BuiltProgramFolder() + "data.bin")) return 0;
    uint32_t size = 0;
    char* bytes = static_cast<char*>(archive.Read("level\\levels.xml", &size));
    if (!bytes) return 0;
    TiXmlDocument doc;
    doc.Parse(std::string(bytes, size).c_str());
    std::free(bytes);
    int row = 0;
    for (const TiXmlElement* list = doc.FirstChildElement("Levels"); list; list = list->NextSiblingElement("Levels"))
        for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ++row;
            int n = 0;
            e->QueryIntAttribute("number", &n);
            if (std::string(e->Value()) == kind && n == number) return row;
        }
    return 0;
}

}  // namespace menutest
