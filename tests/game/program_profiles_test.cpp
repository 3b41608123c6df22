// The program with its profile manager in place: loaded at start, counting play
// time every frame, saved at exit only when a profile exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/game_hooks.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "platform/system.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Both tests build a small program folder and data folder, schedule actions on a LoopDriver, then
// run the whole of ProgramMain in the test's own process. What exists only while the program runs,
// such as g_profileManager, is copied into locals by a scheduled callback and checked after
// ProgramMain has returned. What the program leaves behind is judged from Profiles.dat, either
// read back by a second CProfileManager or found absent. The environment variable and the program
// folder are process-wide, so the fixture puts them back after each test.
class ProgramProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr);
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        savedXdg = base;
        root = fs::path(scratch.Path());
        // An ofstream creates no folders, so this one must exist before a test writes Profiles.dat
        // into it.
        fs::create_directories(root / "data" / "Quillmere7");
        fs::create_directories(root / "bin" / "level");
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        platform::testing::SetProgramFolder((root / "bin").string() + "/");
        testsupport::WriteFirstWindow((root / "bin").string() + "/");
        std::ofstream(root / "bin" / "level" / "levels.xml")
            << "<Levels><Level number=\"1\"/><Level number=\"2\"/><Level number=\"3\"/></Levels>";
        profilesFile = root / "data" / "Quillmere7" / "Profiles.dat";
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        platform::testing::SetProgramFolder("");
    }

    testsupport::ScratchFolder scratch;
    std::string savedXdg;
    fs::path root;
    fs::path profilesFile;
};

TEST_F(ProgramProfilesTest, ProfilesLoadAtStartCountPlayTimeAndAreSavedAtExit) {
    // The active index counts from 0, so 1 picks "b". Its stored level 9 exceeds the three rows
    // SetUp wrote and is expected to read back as 3.
    std::ofstream(profilesFile) << "<meta active=\"1\"/><profile name=\"a\"/><profile name=\"b\" level=\"9\"/>";
    struct Seen {
        bool manager = false, fileLoads = false;
        std::string name;
        int levels = 0, level = 0;
    } seen;
    testsupport::LoopDriver driver;
    driver.AtDo(50, [&] {
        seen.manager = g_profileManager != nullptr;
        seen.fileLoads = kiln_hooks::ProfilesFileLoads();
        // Leaves the remaining fields at their defaults, so a missing manager shows up as failed
        // expectations and not as a crash.
        if (!g_profileManager) return;
        seen.name = g_profileManager->GetName();
        seen.levels = g_profileManager->GetLevelCount();
        seen.level = g_profileManager->GetLevel();
    });
    driver.At(200, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);
    EXPECT_TRUE(seen.manager);
    EXPECT_TRUE(seen.fileLoads) << "the engine asks through its hook";
    EXPECT_EQ(seen.name, "b");
    EXPECT_EQ(seen.levels, 3);
    EXPECT_EQ(seen.level, 3) << "a stored level beyond the list is the last row";
    EXPECT_EQ(g_profileManager, nullptr);

    CProfileManager::SetProfilesPathForTesting(profilesFile.string());
    CProfileManager after;
    after.Load();
    CProfileManager::SetProfilesPathForTesting("");
    // An ASSERT, because the lines below dereference the profiles at 0 and 1.
    ASSERT_EQ(after.GetProfileCount(), 2);
    EXPECT_EQ(after.GetActiveIndex(), 1);
    EXPECT_GT(after.GetProfile(1)->TotalTime, 0.0) << "play time counted every frame and saved at exit";
    // Only the active profile gathers time; "a" was never played.
    EXPECT_EQ(after.GetProfile(0)->TotalTime, 0.0);
}

TEST_F(ProgramProfilesTest, NoProfileMeansNoFileAtExit) {
    // Starts true so that the EXPECT_FALSE below also fails if the callback never ran.
    bool fileLoads = true;
    testsupport::LoopDriver driver;
    driver.AtDo(50, [&] { fileLoads = kiln_hooks::ProfilesFileLoads(); });
    driver.At(100, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);
    EXPECT_FALSE(fileLoads);
    EXPECT_FALSE(fs::exists(profilesFile));
}

}  // namespace
