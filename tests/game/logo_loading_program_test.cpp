// The real program, headless, from its start through the logo and loading screens to
// the game window: on our sample content, on content without the loading window,
// and held mid-way through a long preload for a picture of the loading screen.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "game/gloam_app.h"
#include "game/globals.h"
#include "game/loading_gui.h"
#include "game/logo_gui.h"
#include "game/program_entry.h"
#include "platform/system.h"
#include "tests/support/content_check.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LoopDriver;

class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::string& folder) { platform::testing::SetProgramFolder(folder); }
    ~ProgramFolderOverride() { platform::testing::SetProgramFolder(""); }
};

// The built content as loose files (the stage folder the build packs into data.bin).
fs::path StageFolder() { return fs::path(testsupport::BuiltProgramFolder()) / ".." / "content" / "stage"; }

// Starts windowed, so the back buffer is the 1366 x 768 canvas itself.
void StartWindowed() {
    const char* base = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(base, nullptr);
    const fs::path folder = fs::path(base) / "Quillmere7";
    fs::create_directories(folder);
    std::ofstream(folder / "Settings.dat") << "[Graphics]\nFullscreen=0\n";
}

// Runs a step before every frame (from the pump, which the main loop calls once per
// pass) and lets the driven clock run ahead by stepMs each time, so seconds of screen
// time take few frames.
class EveryFrame {
public:
    EveryFrame(LoopDriver& driver, uint32_t stepMs, std::function<void()> step)
        : driver_(driver), stepMs_(stepMs), step_(std::move(step)) {
        Schedule();
    }

private:
    void Schedule() {
        driver_.AtDo(driver_.Elapsed(), [this] {
            step_();
            driver_.clock.Advance(stepMs_);
            Schedule();
        });
    }
    LoopDriver& driver_;
    uint32_t stepMs_;
    std::function<void()> step_;
};

CLoadingScreenWidget* LoadingWidget() {
    CWidgetMainWnd* wnd = g_widgetManager ? g_widgetManager->GetMainWindow() : nullptr;
    return wnd ? dynamic_cast<CLoadingScreenWidget*>(wnd->FindWidget(CLoadingScreenWidget::kId)) : nullptr;
}

// What a run saw of the application's states.
struct Road {
    std::vector<int> states;          // each state once, in the order entered
    std::vector<bool> keepRunning;    // engine state 5 as each state was entered
    int gameWindowId = -1;
    size_t folderPictures = 0;        // the logo folder pictures the logo screen showed
    int counted = -1, total = -1, entriesRead = -1;
    bool loadingDone = false;
};

// Drives a run: records the states, clicks once the preload is done, and closes the
// window a few frames into the game state.
void DriveThrough(LoopDriver& driver, Road& road, std::unique_ptr<EveryFrame>& ticker) {
    auto clicked = std::make_shared<bool>(false);
    auto gameFrames = std::make_shared<int>(0);
    ticker = std::make_unique<EveryFrame>(driver, 40, [&road, &driver, clicked, gameFrames] {
        if (!g_app) return;
        const int state = g_app->GetState();
        if (road.states.empty() || road.states.back() != state) {
            road.states.push_back(state);
            road.keepRunning.push_back(g_engine->System_GetStateBool(State_DontSuspend));
        }
        if (CLogoWidget* logo = g_app->LogoSink().GetWidget())
            road.folderPictures = std::max(road.folderPictures, logo->Pictures().size());
        if (CLoadingScreenWidget* loading = LoadingWidget()) {
            road.counted = loading->GetCounted();
            road.total = loading->GetTotal();
            road.entriesRead = loading->GetEntriesRead();
            road.loadingDone = loading->IsDone();
            if (loading->IsDone() && !*clicked) {
                *clicked = true;
                driver.At(driver.Elapsed() + 1, testsupport::ButtonEvent(true, Key_LeftButton, 400, 300));
                driver.At(driver.Elapsed() + 2, testsupport::ButtonEvent(false, Key_LeftButton, 400, 300));
            }
        }
        if (state == CGloamApp::Game && ++*gameFrames == 3) {
            road.gameWindowId = g_widgetManager->GetMainWindow() ? g_widgetManager->GetMainWindow()->GetId() : -1;
            driver.At(driver.Elapsed() + 1, testsupport::QuitEvent());
        }
    });
}

// The entries of a preload list and the sum of their counts.
void CountList(const fs::path& file, int* entries, int* counts) {
    TiXmlDocument doc;
    const std::string text = testsupport::ReadFileBytes(file);
    doc.Parse(text.c_str());
    *entries = *counts = 0;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        ++*entries;
        if (std::string(e->Value()) == "total") continue;
        int val = 1;
        e->QueryIntAttribute("val", &val);
        *counts += val;
    }
}

TEST(LogoAndLoading, TheProgramRunsFromTheLogosThroughThePreloadToTheGameWindowOnOurContent) {
    ProgramFolderOverride programFolder(testsupport::BuiltProgramFolder());
    testsupport::ContentRecorder recorder;
    LoopDriver driver;
    Road road;
    std::unique_ptr<EveryFrame> ticker;
    DriveThrough(driver, road, ticker);
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(road.states, (std::vector<int>{CGloamApp::Logo, CGloamApp::Loading, CGloamApp::Game}));
    EXPECT_EQ(road.keepRunning, (std::vector<bool>{true, true, false}))
        << "the logo and loading screens keep running while the window is inactive";
    EXPECT_EQ(road.gameWindowId, 3) << "the game window of dialogs\\game.txt";
    size_t folderPictures = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(testsupport::BuiltProgramFolder()) / "logo"))
        folderPictures += entry.path().extension() == ".png" || entry.path().extension() == ".jpg";
    EXPECT_GT(folderPictures, 0u);
    EXPECT_EQ(road.folderPictures, folderPictures) << "the logo folder beside the program, read from disk";
    int entries = 0, counts = 0;
    CountList(StageFolder() / "reslist.xml", &entries, &counts);
    EXPECT_TRUE(road.loadingDone);
    EXPECT_GT(entries, 1);
    EXPECT_EQ(road.entriesRead, entries) << "every entry of reslist.xml was taken";
    EXPECT_EQ(road.counted, counts) << "every entry counted";
    EXPECT_EQ(road.total, counts) << "our list's total matches its entries";

    testsupport::ExpectNoContentMisses(recorder);
    std::string boxes;
    for (const auto& box : platform::testing::MessageBoxes()) boxes += "\n  " + box.caption + ": " + box.text;
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << "error boxes:" << boxes;
}

// Content without the loading window: the player is told which file is missing and
// the program goes on to the game window instead of waiting for ever.
TEST(LogoAndLoading, AMissingLoadingWindowShowsAnErrorBoxAndGoesOnToTheGame) {
    testsupport::ScratchFolder folder;
    fs::copy(StageFolder(), folder.Path(), fs::copy_options::recursive);
    fs::remove(folder / "dialogs" / "loading.txt");
    ProgramFolderOverride programFolder(folder.Path());
    LoopDriver driver;
    Road road;
    std::unique_ptr<EveryFrame> ticker;
    DriveThrough(driver, road, ticker);
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(road.states, (std::vector<int>{CGloamApp::Logo, CGloamApp::Loading, CGloamApp::Game}));
    EXPECT_EQ(road.keepRunning.back(), false);
    EXPECT_EQ(road.gameWindowId, 3);
    EXPECT_EQ(road.entriesRead, -1) << "no preload without its window";
    const auto& boxes = platform::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Cannot find window");
    EXPECT_EQ(boxes[0].text, "dialogs\\loading.txt");
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
}

// A long preload held mid-way: the engine's snapshot of the loading screen with our
// picture, title, fonts and a bar cut to the progress. With QM7_LOADING_SHOT set,
// the picture is also written there (scripts/loading_screenshot.sh makes the PNG of
// the README from it).
TEST(LogoAndLoading, SnapshotOfTheLoadingScreenMidWay) {
    testsupport::ScratchFolder folder;
    fs::copy(StageFolder(), folder.Path(), fs::copy_options::recursive);
    constexpr int kEntries = 4000;
    {
        std::ofstream list(folder / "reslist.xml");
        list << "<total val=\"" << kEntries << "\"/>\n";
        for (int i = 0; i < kEntries; ++i) list << "<texture file=\"graph\\loading\\bar.png\"/>\n";
    }
    StartWindowed();
    ProgramFolderOverride programFolder(folder.Path());
    LoopDriver driver;
    const std::string shot = (folder / "loading.bmp").string();
    double shotProgress = -1;
    int width = 0;
    EveryFrame ticker(driver, 40, [&] {
        CLoadingScreenWidget* loading = LoadingWidget();
        if (shotProgress < 0 && loading && loading->GetProgress() >= 0.55) {
            shotProgress = loading->GetProgress();
            width = g_engine->System_GetStateInt(State_ScreenWidth);
            // The back buffer holds the frame drawn last.
            g_engine->System_Snapshot(shot.c_str());
            driver.At(driver.Elapsed() + 1, testsupport::QuitEvent());
        }
    });
    EXPECT_EQ(ProgramMain(), 0);
    ASSERT_GT(shotProgress, 0.5);
    ASSERT_LT(shotProgress, 0.8);
    ASSERT_EQ(width, 1366);

    const std::string bmp = testsupport::ReadFileBytes(shot);
    ASSERT_GE(bmp.size(), 54u + 1366u * 768u * 3u);
    constexpr size_t kStride = (1366 * 3 + 3) & ~size_t(3);  // rows padded to 4 bytes
    auto pixel = [&](int x, int y) {  // rows run from the bottom, BGR
        const size_t at = 54 + size_t(767 - y) * kStride + size_t(x) * 3;
        return std::array<int, 3>{uint8_t(bmp[at + 2]), uint8_t(bmp[at + 1]), uint8_t(bmp[at])};
    };
    // The bar's left part is lit amber; its far end is still the frame's dark well.
    const auto lit = pixel(379 + 40, 692);
    const auto unlit = pixel(379 + 600, 692);
    EXPECT_GT(lit[0], 180) << "amber bar";
    EXPECT_GT(lit[0], lit[2] + 60);
    EXPECT_LT(unlit[0], 80) << "the well past the progress";
    // The harbour's sky is night blue, not black: the picture faded in.
    const auto sky = pixel(200, 40);
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(sky[2], 20);

    if (const char* out = std::getenv("QM7_LOADING_SHOT")) fs::copy_file(shot, out, fs::copy_options::overwrite_existing);
}

}  // namespace
