// Damaged strings.xml, Settings.dat and links.txt: each mutant is read as the game
// reads it. No crash, hang or sanitizer report; and what Settings.dat gives is
// written back so that it reads the same again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "services/game_settings.h"
#include "platform/system.h"
#include "services/string_table.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/fuzz.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::Seed;

// The parent folders are made first because an ofstream does not create them. Binary mode keeps
// the mutant's bytes as they are. The stream is a temporary that closes at the end of its
// statement, so the file is complete when this returns.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ServicesFilesFuzz, StringTables) {
    const Seed seed = SampleFile("strings.xml");
    // Keys of the sample file, looked up in every mutant.
    CStringTable original;
    original.LoadFromText(seed.bytes);
    // If the undamaged sample gave no entries, the mutants would be variations on a file that
    // never parsed.
    ASSERT_GT(original.Size(), 0u);
    ForEachMutant({seed}, 3000, [&](const Seed&, const std::string& bytes) {
        CStringTable table;
        table.LoadFromText(bytes);
        // The empty key and one holding a printf conversion are tried along with plain words.
        // GetText is given the address of text, so text is set afresh for each key.
        for (const char* key : {"Play", "Options", "Quit", "", "Level %d"}) {
            const char* text = key;
            double scale = 0;
            int spacing = 0, dx = 0, dy = 0;
            table.GetText(&text, &scale, &spacing);
            table.GetPicture(key, &dx, &dy);
            // Translate must give a string even when the damage has removed the key.
            EXPECT_NE(table.Translate(key), nullptr);
        }
    });
}

// The per-user data folder in a folder of the test's own.
class SettingsFilesFuzz : public ::testing::Test {
protected:
    // The old XDG_DATA_HOME is copied here, before the body replaces it. The null test is needed
    // because a std::string cannot be built from a null pointer.
    SettingsFilesFuzz() : scope(kiln), folder("settings"), savedXdg(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") {
        platform::testing::SetMessageBoxesRecordedOnly(true);
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    }
    ~SettingsFilesFuzz() override { setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); }
    // kiln must stay declared before scope, which is built from it: members are made in this order
    // and destroyed in reverse.
    FakeKiln kiln;
    FakeKiln::Scope scope;
    testsupport::FuzzFolder folder;
    std::string savedXdg;
};

TEST_F(SettingsFilesFuzz, SettingsFiles) {
    // The seed is the file the game writes for a new player.
    CGameSettings fresh;
    fresh.MakePath();
    // With no file on disk, Load starts from nothing stored and Save writes the new player's file.
    fs::remove(fresh.Path());
    fresh.Load();
    ASSERT_TRUE(fresh.Save());
    std::ifstream in(fresh.Path(), std::ios::binary);
    const Seed seed{"Settings.dat", std::string(std::istreambuf_iterator<char>(in), {})};
    ASSERT_FALSE(seed.bytes.empty());
    ForEachMutant({seed}, 3000, [&](const Seed&, const std::string& bytes) {
        Write(fresh.Path(), bytes);
        CGameSettings settings;
        settings.MakePath();
        settings.Load();
        EXPECT_GE(settings.SoundVol(), 0);
        EXPECT_LE(settings.SoundVol(), 100);
        EXPECT_GE(settings.MusicVol(), 0);
        EXPECT_LE(settings.MusicVol(), 100);
        // This return leaves the lambda only: the next mutant still runs.
        if (!settings.Save()) return;
        // A third object reads the file back, so the comparison is with what was stored and not
        // with values still in memory.
        CGameSettings again;
        again.MakePath();
        again.Load();
        EXPECT_EQ(again.SoundVol(), settings.SoundVol());
        EXPECT_EQ(again.MusicVol(), settings.MusicVol());
        EXPECT_EQ(again.VideoModeW(), settings.VideoModeW());
        EXPECT_EQ(again.VideoModeH(), settings.VideoModeH());
        EXPECT_EQ(again.Fullscreen(), settings.Fullscreen());
        EXPECT_EQ(again.Widescreen(), settings.Widescreen());
        EXPECT_EQ(again.CustomCursor(), settings.CustomCursor());
    });
}

TEST_F(SettingsFilesFuzz, LinksFiles) {
    const fs::path data = fs::path(folder.Path()) / "links";
    const fs::path links = data / "program" / "links.txt";
    // Only Bravo gets a folder, so the scan meets titles with and without one.
    fs::create_directories(data / "Bravo");
    const std::vector<SiblingTitle> titles = {{"Alpha", "Alpha"}, {"Bravo", "Bravo"}, {"Charlie", "Charlie"}};
    // The seed mixes both line endings, a blank line, a run of spaces, a query string and two
    // names that are not in titles.
    const Seed seed{"links.txt",
                    "Alpha https://a.example/\nBravo https://b.example/\r\nCharlie https://c.example/path?q=1\n"
                    "\nDelta   https://d.example/\nEcho https://e.example/\n"};
    ForEachMutant({seed}, 3000, [&](const Seed&, const std::string& bytes) {
        Write(links, bytes);
        CGameSettings settings;
        settings.ScanSiblingTitles(titles, data.string() + "/", links.string());
        // The settings object is new for each mutant, so this limit applies to one file's links
        // and not to a running total.
        EXPECT_LE(settings.OfferedLinks().size(), 6u);
    });
}

}  // namespace
