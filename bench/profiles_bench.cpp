// Measures how long the game takes to load, or to move aside, a hostile Profiles.dat:
// very many players, a file near the 64 MB limit, deep nesting, elements of many
// attributes and stray text. Each file is loaded as at the game's start (the copy or
// move it makes included); the time is printed with its share of two seconds, the
// longest a player should wait for the window.
//
//   profiles_bench [folder]     (default: a folder under /tmp, removed afterwards)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/profile_manager.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kBudgetSeconds = 2.0;

std::string Player(size_t i, const std::string& extra = "") {
    return "<profile name=\"P" + std::to_string(i) + "\" level=\"3\" CoinsCount=\"12\" TotalTime=\"1234.5\"" + extra +
           "><level num=\"1\" moves=\"20\" time=\"30\" OnceCheckpoint=\"0\"/></profile>\n";
}

std::string Players(size_t count) {
    std::string text = "<?xml version=\"1.0\" ?>\n<meta active=\"0\"/>\n";
    for (size_t i = 0; i < count; ++i) text += Player(i);
    return text;
}

std::string ManyAttributes(size_t players, size_t attributes) {
    std::string extra;
    for (size_t a = 0; a < attributes; ++a) extra += " x" + std::to_string(a) + "=\"1\"";
    std::string text = "<meta active=\"0\"/>\n";
    for (size_t i = 0; i < players; ++i) text += Player(i, extra);
    return text;
}

struct Case {
    const char* what;
    std::function<std::string()> make;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "profiles_bench";
    fs::create_directories(folder);
    const fs::path path = folder / "Profiles.dat";
    CProfileManager::SetProfilesPathForTesting(path.string());
    platform::testing::SetMessageBoxesRecordedOnly(true);
    platform::testing::SetMessageBoxesWritten(false);

    const Case cases[] = {
        {"1,000 players (the most loaded)", [] { return Players(1000); }},
        {"200,000 players", [] { return Players(200000); }},
        {"players up to 50 MB", [] { return Players(50u * 1024 * 1024 / Player(100000).size()); }},
        {"40,000 nested elements", [] {
             std::string t = Players(10);
             for (int i = 0; i < 40000; ++i) t += "<a>";
             return t;
         }},
        {"1,000 players of 999 attributes each", [] { return ManyAttributes(1000, 999); }},
        {"one element of 5,000 attributes", [] { return ManyAttributes(1, 5000); }},
        {"a player, then 50 MB of stray text", [] { return Players(1) + std::string(50u << 20, 'x'); }},
    };
    std::printf("%-40s %10s %10s %12s\n", "Profiles.dat", "MB", "ms", "of 2 s");
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
        const std::string text = c.make();
        std::ofstream(path, std::ios::binary) << text;
        platform::testing::MessageBoxes().clear();
        const auto start = Clock::now();
        {
            CProfileManager manager;
            manager.Load();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%-40s %10.1f %10.0f %11.1f%%\n", c.what, double(text.size()) / (1 << 20), seconds * 1000,
                    100 * seconds / kBudgetSeconds);
    }
    if (argc <= 1) fs::remove_all(folder);
    return 0;
}
