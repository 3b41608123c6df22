/*
 * Runs ProgramMain inside the test process and checks what the program looks like while it runs
 * and what it leaves behind. Each test prepares a program folder, scripts a LoopDriver with
 * callbacks and a quit event, and then calls ProgramMain, which blocks until the run ends. Engine
 * globals such as g_engine are null again once it returns, so live state has to be copied into
 * locals from inside a callback and compared afterwards. The platform::testing settings outlive a
 * single run, so tests that change them set them again before ending.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "engine/kiln_impl.h"
#include "framework/render_list.h"
#include "game/gloam_app.h"
#include "game/globals.h"
#include "game/program_entry.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "platform/window.h"
#include "services/texture_renderer.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::LoopDriver;

// Runs the real program until the scripted quit; whatever the check function sees
// while the program runs is kept for the test.
TEST(ProgramEntry, RunsUntilTheWindowIsClosedAndStopsInOrder) {
    // Locals are destroyed in reverse order, so the driver goes first and the scratch folder
    // outlives the program folder built on its path.
    testsupport::ScratchFolder folder;
    testsupport::StartableProgramFolder program(folder.Path());
    LoopDriver driver;
    // The starting values are chosen to differ from the expected ones, for example splash is true
    // and fps is 0 where false and -1 are expected. If the callback never ran, the checks would
    // fail instead of passing on defaults.
    struct Seen {
        std::string title;
        bool fullscreen = false;
        bool splash = true, sound = true, zbuffer = false, filter = true;
        int fps = 0, width = 0, height = 0;
        std::string logFile;
        int appState = -1;
        bool framesRan = false;
        bool soundLayer = true;
    } seen;
    driver.AtDo(100, [&] {
        seen.title = platform::testing::WindowTitle(platform::testing::CurrentWindow());
        seen.fullscreen = platform::IsFullscreen(platform::testing::CurrentWindow());
        seen.splash = g_engine->System_GetStateBool(State_ShowSplash);
        seen.sound = g_engine->System_GetStateBool(State_UseSound);
        seen.soundLayer = Kiln_Impl::Instance()->soundLibrary != nullptr;
        seen.zbuffer = g_engine->System_GetStateBool(State_ZBuffer);
        seen.filter = g_engine->System_GetStateBool(State_TextureFilter);
        seen.fps = g_engine->System_GetStateInt(State_Fps);
        seen.width = g_engine->System_GetStateInt(State_ScreenWidth);
        seen.height = g_engine->System_GetStateInt(State_ScreenHeight);
        // A std::string must not be built from a null pointer, so a null log name is stored as
        // empty text and then fails the search below.
        const char* log = g_engine->System_GetStateString(State_LogFile);
        seen.logFile = log ? log : "";
        seen.appState = g_app ? g_app->GetState() : -1;
        seen.framesRan = g_engine->Timer_GetTime() > 0;
    });
    // The quit has to be scheduled later than the sampling at 100, or the run could end with
    // nothing recorded.
    driver.At(200, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(seen.title, "Quillmere 7");
    EXPECT_TRUE(seen.fullscreen) << "full screen by default";
    EXPECT_FALSE(seen.splash);
    EXPECT_FALSE(seen.sound) << "the engine's own sound layer stays off";
    EXPECT_FALSE(seen.soundLayer) << "and opens no device: sounds go through the sound system only";
    EXPECT_TRUE(seen.zbuffer);
    EXPECT_FALSE(seen.filter);
    EXPECT_EQ(seen.fps, -1);
    EXPECT_EQ(seen.width, 1366);
    EXPECT_EQ(seen.height, 768);
    // Only the end part of the path is searched for, since the folder in front of it depends on
    // where the test runs.
    EXPECT_NE(seen.logFile.find("\\Quillmere7.log"), std::string::npos) << seen.logFile;
    EXPECT_EQ(seen.appState, CGloamApp::Logo) << "the run starts on the logo screen";
    EXPECT_TRUE(seen.framesRan);

    // Stopped: the window is gone, the engine released, the shutdown flag set.
    EXPECT_EQ(platform::testing::CurrentWindow(), nullptr);
    EXPECT_EQ(Kiln_Impl::Instance(), nullptr);
    EXPECT_EQ(g_engine, nullptr);
    EXPECT_EQ(g_app, nullptr);
    EXPECT_TRUE(g_shuttingDown.load());
}

// Both sides must be strictly larger than the 1366x768 canvas. 1366x1080 fails on width alone and
// 1920x768 on height alone, while 1367x769, one pixel more each way, is enough.
TEST(ProgramEntry, WindowedModeNeedsADesktopLargerThanTheCanvas) {
    struct Case {
        int w, h;
        bool allowed;
    };
    for (auto c : std::initializer_list<Case>{
             {1366, 768, false}, {1366, 1080, false}, {1920, 768, false}, {1367, 769, true}, {1920, 1080, true}}) {
        testsupport::ScratchFolder folder;
        testsupport::StartableProgramFolder program(folder.Path());
        LoopDriver driver;
        // The size must be in place before ProgramMain, which settles CanWorkInWindowedMode during
        // its run; the flag is still readable after the return.
        platform::testing::SetDesktopSize(c.w, c.h);
        driver.At(0, testsupport::QuitEvent());
        ProgramMain();
        EXPECT_EQ(CanWorkInWindowedMode, c.allowed) << c.w << "x" << c.h;
    }
    // Puts a roomy desktop back, so that later tests in the same process don't inherit the last
    // case's size by chance.
    platform::testing::SetDesktopSize(1920, 1080);
}

// Without data.bin, or with one that is damaged, and without loose files, nothing
// could be shown: one box names the data file and the program ends before any
// window opens, with a status that says it failed.
TEST(ProgramEntry, WithoutItsDataTheGameSaysSoOnceAndEnds) {
    testsupport::ScratchFolder folder;
    struct Case {
        const char* what;
        std::string dataBin;  // empty: none
    };
    const Case cases[] = {
        {"no data.bin", ""},
        {"a damaged data.bin", "\x10\x00\x00\x00 not an archive at all"},
    };
    for (const Case& c : cases) {
        // Both cases share one folder, so the file is removed first; removing a file that doesn't
        // exist is not an error here.
        std::filesystem::remove(folder / "data.bin");
        if (!c.dataBin.empty()) folder.Write("data.bin", c.dataBin);
        platform::testing::SetProgramFolder(folder.Path());
        LoopDriver driver;
        bool windowSeen = false;
        // Step 0 of the loop would set this flag, so it stays false only if the main loop never
        // got going.
        driver.AtDo(0, [&] { windowSeen = true; });
        // Ends the run if the program wrongly starts its loop, so the test fails instead of
        // hanging.
        driver.At(50, testsupport::QuitEvent());
        EXPECT_EQ(ProgramMain(), kExitWithoutData) << c.what;
        // Done before the checks, because a failing ASSERT below leaves the function at once and
        // would skip it.
        platform::testing::SetProgramFolder("");
        EXPECT_FALSE(windowSeen) << c.what << ": no main loop ran";
        EXPECT_EQ(platform::testing::CurrentWindow(), nullptr) << c.what;
        // ASSERT rather than EXPECT, since the next check indexes the first box. The count must be
        // one in the second pass too, so a box from the first pass must not still be listed.
        ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u) << c.what;
        EXPECT_NE(platform::testing::MessageBoxes()[0].text.find(folder.Path() + "data.bin"), std::string::npos)
            << platform::testing::MessageBoxes()[0].text;
        EXPECT_EQ(g_engine, nullptr);
        EXPECT_EQ(Kiln_Impl::Instance(), nullptr);
    }
}

}  // namespace

namespace {

// The application object is registered in the updating-object list as its volume
// setter, which runs on the first frame and then takes itself out.
TEST(ProgramEntry, VolumeSetterRunsOnceOnTheFirstFrame) {
    testsupport::ScratchFolder folder;
    testsupport::StartableProgramFolder program(folder.Path());
    testsupport::LoopDriver driver;
    // 99 matches neither expected size, so a callback that never ran can't pass for a list of one
    // or of none.
    size_t before = 99, listed = 99;
    // The list goes from one entry here to none by step 50. Both sizes are read during the run
    // because the list pointer is null after ProgramMain.
    driver.AtDo(0, [&] { before = g_updatingObjects->Size(); });
    driver.AtDo(50, [&] { listed = g_updatingObjects->Size(); });
    driver.At(60, testsupport::QuitEvent());
    ProgramMain();
    EXPECT_EQ(before, 1u) << "listed before the first frame";
    EXPECT_EQ(listed, 0u);
    EXPECT_EQ(g_updatingObjects, nullptr);
    EXPECT_EQ(g_renderList, nullptr);
}

}  // namespace

namespace {

// Where no window manager carries out the full-screen request the window stays at
// the canvas size: the game draws into it and goes on in full screen, without a
// failure box, and Settings.dat keeps asking for full screen.
TEST(ProgramEntry, AFullScreenRequestNotCarriedOutKeepsFullScreenAndItsSetting) {
    // The settings lie in the user data folder, not in the scratch folder, so they survive between
    // tests. Deleting them first makes this run start from its defaults and ensures that the value
    // read at the end was written by this run.
    const std::string settingsFile = platform::UserDataFolder() + "Quillmere7/Settings.dat";
    std::filesystem::remove(settingsFile);
    testsupport::ScratchFolder folder;
    testsupport::StartableProgramFolder program(folder.Path());
    // Has to be switched on before ProgramMain creates its window, and is switched off again
    // before the checks so it can't affect other tests.
    platform::testing::SetFullscreenIgnored(true);
    LoopDriver driver;
    struct Seen {
        bool windowed = true, fullscreenAsked = false;
        int backBufferW = 0, backBufferH = 0, margin = 0;
    } seen;
    driver.AtDo(100, [&] {
        // Two separate views are compared: the engine must consider itself not windowed, and the
        // window must still report full screen as asked for, although the request had no effect on
        // its size.
        seen.windowed = g_engine->System_IsWindowed();
        seen.fullscreenAsked = platform::IsFullscreen(platform::testing::CurrentWindow());
        // The back buffer must keep the canvas size of 1366x768 rather than take on the desktop's.
        seen.backBufferW = Kiln_Impl::Instance()->device->Params().backBufferWidth;
        seen.backBufferH = Kiln_Impl::Instance()->device->Params().backBufferHeight;
        seen.margin = g_engine->Gfx_GetLetterboxMargin();
    });
    driver.At(200, testsupport::QuitEvent());
    ProgramMain();
    platform::testing::SetFullscreenIgnored(false);
    EXPECT_FALSE(seen.windowed);
    EXPECT_TRUE(seen.fullscreenAsked);
    EXPECT_EQ(seen.backBufferW, 1366);
    EXPECT_EQ(seen.backBufferH, 768);
    EXPECT_EQ(seen.margin, -5);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << "no full-screen failure is shown";
    // -1 is the fallback for a missing entry, so 1 shows that the setting was really saved and not
    // merely assumed.
    EXPECT_EQ(platform::GetPrivateProfileInt("Graphics", "Fullscreen", -1, settingsFile), 1);
}

}  // namespace
