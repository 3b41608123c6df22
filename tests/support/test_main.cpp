// The main of every test program. Tests run headless and never touch the real
// user's files: SDL's offscreen video and dummy audio drivers are the defaults, and
// the per-user data folder is a folder of the build tree, one per test filter, so
// that test processes running side by side do not share Settings.dat or Profiles.dat.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Mesa's software rasteriser draws on the test's own thread and keeps no shader
    // cache on disk (and no cache writer thread): test programs run side by side
    // already, write nothing outside the build tree, and leave no Mesa thread for
    // LeakSanitizer to stop at exit.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string name = ::testing::GTEST_FLAG(filter);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
    const std::filesystem::path folder = std::filesystem::path(KILN_TEST_USERDATA) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return RUN_ALL_TESTS();
}
