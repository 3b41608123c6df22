// The program with its settings, string table and cursor in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/canvas.h"
#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "game/program_entry.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "services/cursor.h"
#include "services/game_settings.h"
#include "services/string_table.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A per-user data folder and a program folder of the test's own.
class ProgramServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        savedXdg = base;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The running test's name goes into the path, which gives each test of this fixture a
        // folder of its own.
        root = fs::path(base) / "program" / info->name();
        // The base folder is not a scratch folder, so files of an earlier run could still be here.
        // A left-over Settings.dat would replace the defaults that the first test expects.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "bin");
        // From here the data folder differs from the one the test process was started with, so
        // this must come before ProgramMain and be undone in TearDown.
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        platform::testing::SetProgramFolder((root / "bin").string() + "/");
        testsupport::WriteFirstWindow((root / "bin").string() + "/");
        // Only the path is formed. The Quillmere7 folder is not created, so in the first test the
        // program has to make it before it can write its settings.
        settingsFile = (root / "data" / "Quillmere7" / "Settings.dat").string();
    }
    // The environment and the program folder outlive the fixture, and tests that run later in the
    // same process would otherwise inherit this test's folders.
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        platform::testing::SetProgramFolder("");
    }
    // Writes a file into the program folder. The stream is a temporary, so the file is closed and
    // complete when the call returns; call it before ProgramMain. Binary mode keeps the line ends
    // as given.
    void ProgramFile(const std::string& name, const std::string& text) {
        std::ofstream(root / "bin" / name, std::ios::binary) << text;
    }
    // Reads the file on disk and not g_settings, so it also works after the program has ended. A
    // missing key gives -1, which no test expects, so it can't pass for a stored 0.
    int SettingsInt(const char* section, const char* key) {
        return platform::GetPrivateProfileInt(section, key, -1, settingsFile);
    }

    std::string savedXdg;
    fs::path root;
    std::string settingsFile;
};

TEST_F(ProgramServicesTest, SettingsAreWrittenAtStartAndTheServicesLiveWhileItRuns) {
    // Only the first row carries a translation for the text asked for below; the second has no tr
    // attribute at all.
    ProgramFile("strings.xml", "<String en=\"Problem launching\" tr=\"Startproblem\"/>\n<String en=\"x\"/>\n");
    struct Seen {
        bool settings = false, cursor = false, strings = false;
        std::string translated, hooked;
        bool hookFullscreen = false;
        int width = 0;
    } seen;
    testsupport::LoopDriver driver;
    // The services are deleted before ProgramMain returns, so their state has to be sampled here.
    // The texts are kept as std::string copies, which stay valid after the table is gone.
    driver.AtDo(50, [&] {
        seen.settings = g_settings != nullptr;
        seen.cursor = g_cursor != nullptr;
        seen.strings = g_stringTable != nullptr;
        // The guard lets a missing table be reported by the expectations below and not by a crash
        // in the callback.
        if (g_stringTable) seen.translated = g_stringTable->Translate("Problem launching");
        seen.hooked = kiln_hooks::Translate("Problem launching");
        seen.hookFullscreen = kiln_hooks::SettingsFullscreen();
        seen.width = g_engine->System_GetStateInt(State_ScreenWidth);
    });
    // Scheduled after the sampling at 50, so the callback has had its turn before the program is
    // told to stop.
    driver.At(100, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(seen.settings && seen.cursor && seen.strings);
    EXPECT_EQ(seen.translated, "Startproblem");
    EXPECT_EQ(seen.hooked, "Startproblem") << "the engine translates through the string table";
    EXPECT_TRUE(seen.hookFullscreen);
    EXPECT_EQ(seen.width, 1366);
    EXPECT_EQ(SettingsInt("Audio", "SoundVol"), 99) << "written at start";
    EXPECT_EQ(SettingsInt("Audio", "MusicVol"), 62);
    EXPECT_EQ(SettingsInt("Graphics", "Fullscreen"), 1);
    EXPECT_EQ(SettingsInt("Graphics", "CustomCursor"), 1);
    EXPECT_EQ(g_settings, nullptr) << "deleted in the stop order";
    EXPECT_EQ(g_cursor, nullptr);
    // With the hook gone the text comes back unchanged, where the same call in mid-run gave
    // "Startproblem".
    EXPECT_STREQ(kiln_hooks::Translate("Problem launching"), "Problem launching") << "hooks removed at exit";
}

TEST_F(ProgramServicesTest, StoredSettingsAreReadAndAltEnterIsTakenBeforeTheGui) {
    // SetUp leaves this folder out, and the ofstream below would fail without it.
    fs::create_directories(fs::path(settingsFile).parent_path());
    // SoundVol=300 is out of range and should read as 100, while MusicVol=10 is kept. Fullscreen
    // is not stored, so the program has to start from its default, which is fullscreen.
    std::ofstream(settingsFile) << "[Audio]\nSoundVol=300\nMusicVol=10\n[Graphics]\nWidescreen=0\n";
    struct Seen {
        // Every field starts at a value other than the one expected below, so a callback that
        // never ran fails the test.
        bool windowedAtStart = true, letterboxAtStart = true;
        int soundVol = 0, musicVol = 0;
        bool fullscreenAfter = true;
        bool pendingAfterFrame = true;
        bool widescreenAfterHook = true;
    } seen;
    testsupport::LoopDriver driver;
    driver.AtDo(30, [&] {
        seen.windowedAtStart = g_engine->System_GetStateBool(State_Windowed);
        seen.letterboxAtStart = g_engine->System_GetStateBool(State_Widescreen);
        seen.soundVol = g_settings->SoundVol();
        seen.musicVol = g_settings->MusicVol();
        // The engine asks for the canvas mode again (as after a device loss, with its
        // letterbox on); the player's choice of no letterbox stays.
        kiln_hooks::SetVideoMode(1366, 768, true, true);
        seen.widescreenAfterHook = g_settings->Widescreen();
    });
    // Alt goes down first, and Enter then arrives with the Alt modifier set. The releases follow
    // at 41, with the modifier cleared once Alt itself is up.
    driver.At(40, testsupport::KeyEvent(true, Key_Alt, platform::testing::kModAlt));
    driver.At(40, testsupport::KeyEvent(true, Key_Enter, platform::testing::kModAlt));
    driver.At(41, testsupport::KeyEvent(false, Key_Enter, platform::testing::kModAlt));
    driver.At(41, testsupport::KeyEvent(false, Key_Alt));
    // Late enough for the key events at 40 and 41 to have been handled, and still before the quit
    // event, while g_settings exists.
    driver.AtDo(80, [&] {
        seen.fullscreenAfter = g_settings->Fullscreen();
        seen.pendingAfterFrame = g_settings->VideoChangePending();
    });
    driver.At(100, testsupport::QuitEvent());
    ProgramMain();

    EXPECT_FALSE(seen.windowedAtStart);
    EXPECT_FALSE(seen.letterboxAtStart);
    EXPECT_FALSE(seen.widescreenAfterHook);
    EXPECT_EQ(seen.soundVol, 100) << "kept within 0..100";
    EXPECT_EQ(seen.musicVol, 10);
    EXPECT_FALSE(seen.fullscreenAfter) << "Alt+Enter toggled to windowed";
    EXPECT_FALSE(seen.pendingAfterFrame) << "applied in the same frame";
    EXPECT_EQ(SettingsInt("Graphics", "Fullscreen"), 0) << "and saved";
    // The stored 0 has survived the hook call that asked for the letterbox, the switch to windowed
    // mode and the exit.
    EXPECT_EQ(SettingsInt("Graphics", "Widescreen"), 0);
    // The corrected value replaces the 300 in the file, so the range is applied to what is saved
    // as well as to what is read.
    EXPECT_EQ(SettingsInt("Audio", "SoundVol"), 100);
}

}  // namespace
