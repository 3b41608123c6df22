/*
 * Checks the platform layer's system calls: paths, the user data folder, folder creation, desktop
 * size, clock and message boxes. The later tests run headless and steer or inspect the platform
 * through platform::testing, whose state outlives a single test, so they clear or restore what
 * they use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"

namespace {

TEST(PlatformSystem, NativePathTurnsBackslashesIntoSlashes) {
    EXPECT_EQ(platform::NativePath("\\home\\me\\game\\sound\\a.ogg"), "/home/me/game/sound/a.ogg");
    EXPECT_EQ(platform::NativePath("sound\\Click.OGG"), "sound/Click.OGG");
}

TEST(PlatformSystem, UserDataFolderFollowsXdg) {
    const char* old = getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(platform::UserDataFolder(), "/tmp/xdg-test/");
    // A relative value is not a valid XDG folder; the home fallback is used.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(platform::UserDataFolder(), "/home/tester/.local/share/");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

// A fresh account may have no ~/.local: the game's folder is made with every folder
// above it, an existing one is fine, and a file standing in the way is no folder.
TEST(PlatformSystem, CreateFolderMakesTheMissingFoldersAboveIt) {
    namespace fs = std::filesystem;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/create-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    EXPECT_TRUE(platform::CreateFolder(root + "/.local/share/Game/"));
    EXPECT_TRUE(fs::is_directory(root + "/.local/share/Game"));
    // By now the folder exists, so this covers both backslashes and a repeated call.
    EXPECT_TRUE(platform::CreateFolder(root + "\\.local\\share"));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next checks.
    std::ofstream(root + "/file") << "x";
    EXPECT_FALSE(platform::CreateFolder(root + "/file"));
    EXPECT_FALSE(platform::CreateFolder(root + "/file/below"));
    fs::remove_all(root);
}

TEST(PlatformSystem, HeadlessDesktopIsTheSizeTestsSet) {
    ASSERT_TRUE(platform::IsHeadless());
    EXPECT_EQ(platform::DesktopWidth(), 1920);
    EXPECT_EQ(platform::DesktopHeight(), 1080);
    platform::testing::SetDesktopSize(1366, 768);
    EXPECT_EQ(platform::GetSystemMetric(platform::Metric::ScreenWidth), 1366);
    EXPECT_EQ(platform::GetSystemMetric(platform::Metric::ScreenHeight), 768);
    // The size is shared by the whole process, so the default goes back for tests that run later.
    platform::testing::SetDesktopSize(1920, 1080);
}

TEST(PlatformSystem, ManualClockWrapsLikeATick) {
    // The clock starts 16 ticks before the wrap. Sleeping 32 moves it to 0x10 without real
    // waiting, and 0x10 - 0xFFFFFFF0 is 32 in unsigned arithmetic.
    platform::testing::ManualClock clock(0xFFFFFFF0u);
    platform::testing::SetClock(&clock);
    uint32_t before = platform::GetTicks();
    platform::SleepMs(32);
    EXPECT_EQ(platform::GetTicks() - before, 32u) << "unsigned differences survive the wrap";
    // The clock is a local object, so it must be unhooked before it goes out of scope.
    platform::testing::SetClock(nullptr);
}

TEST(PlatformSystem, MessageBoxesAreRecordedHeadless) {
    // The list may hold boxes from earlier tests.
    platform::testing::MessageBoxes().clear();
    platform::ShowMessageBox("Cannot find item", "bomb.png", platform::BoxIcon::Error);
    // This has to stop the test on failure, since the lines below index the first entry.
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].caption, "Cannot find item");
    EXPECT_EQ(platform::testing::MessageBoxes()[0].text, "bomb.png");
}

}  // namespace
