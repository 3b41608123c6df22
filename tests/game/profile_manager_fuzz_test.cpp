// Damaged Profiles.dat and level lists. For every mutant of a file the game wrote,
// each player it holds is either loaded or kept in a copy of the whole file, a
// second start adds no second copy of it, and what is saved then loads again with
// the same players.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "framework/xml_document.h"
#include "game/profile_manager.h"
#include "platform/system.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/fuzz.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::Seed;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The profile elements at the top of a text that parses whole, as the loader reads
// it (UTF-8 first, then byte by byte); -1 when it does not parse whole.
int ProfileElements(const std::string& text) {
    TiXmlDocument doc;
    if (ParseXml(&doc, text.data(), text.size(), TIXML_DEFAULT_ENCODING) != XmlRead::Whole &&
        ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_LEGACY) != XmlRead::Whole)
        return -1;
    int n = 0;
    for (const TiXmlElement* e = doc.FirstChildElement("profile"); e; e = e->NextSiblingElement("profile")) ++n;
    return n;
}

std::vector<std::string> Names(const CProfileManager& m) {
    std::vector<std::string> names;
    for (int i = 0; i < m.GetProfileCount(); ++i) names.push_back(m.GetProfile(i)->name);
    return names;
}

class ProfilesFuzz : public ::testing::Test {
protected:
    ProfilesFuzz() : scope(kiln), scratch("profiles") {
        folder = scratch.Path();
        path = folder / "Profiles.dat";
        CProfileManager::SetProfilesPathForTesting(path.string());
        platform::testing::SetMessageBoxesRecordedOnly(true);
        kiln.AddFile("level\\levels.xml", SampleFile("level\\levels.xml").bytes);
    }
    ~ProfilesFuzz() override { CProfileManager::SetProfilesPathForTesting(""); }

    void Clean() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Files beside Profiles.dat that hold a copy of it.
    std::set<std::string> Copies() const {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("Profiles.dat.dropped", 0) == 0 || name.rfind("Profiles.dat.broken", 0) == 0)
                found.insert(name);
        }
        return found;
    }

    FakeKiln kiln;
    FakeKiln::Scope scope;
    testsupport::FuzzFolder scratch;
    fs::path folder, path;
};

TEST_F(ProfilesFuzz, EveryPlayerIsLoadedOrKeptInACopy) {
    // The seed: a file the game wrote, with names in several scripts and progress.
    Clean();
    {
        CProfileManager m;
        m.Load();
        for (const char* name : {"Anna", "Bj\xC3\xB8rn", "\xE5\xA4\xA7\xE5\x92\x8C", "Zo\xC3\xAB 2", "Tess"}) {
            const int i = m.AddProfile(name, name[0] == 'T');
            ASSERT_GE(i, 0);
            m.SetActiveProfile(i);
            m.SetCoinsCount(7 * (i + 1));
            m.AddTotalTime(1234.5 * (i + 1));
            m.AdvanceLevel();
        }
        ASSERT_TRUE(m.Save());
    }
    const Seed seed{"Profiles.dat", Read(path)};
    ASSERT_EQ(ProfileElements(seed.bytes), 5);

    ForEachMutant({seed}, 800, [&](const Seed&, const std::string& bytes) {
        Clean();
        std::ofstream(path, std::ios::binary) << bytes;
        CProfileManager m;
        m.Load();
        const std::set<std::string> copies = Copies();
        bool kept = false;
        for (const std::string& c : copies) kept = kept || Read(folder / c) == bytes;
        if (!kept) {
            EXPECT_EQ(m.GetProfileCount(), ProfileElements(bytes)) << "players dropped without a copy";
            EXPECT_TRUE(copies.empty()) << "a copy that is not the file";
        }
        EXPECT_LE(copies.size(), 1u);
        // The next start finds the same file (or none): no further copy.
        if (fs::exists(path)) {
            CProfileManager second;
            second.Load();
            EXPECT_EQ(Copies(), copies) << "a second copy of the same file";
        }
        // What is saved loads whole, with the same players.
        if (m.GetProfileCount() > 0 && m.Save()) {
            const std::vector<std::string> names = Names(m);
            EXPECT_EQ(ProfileElements(Read(path)), m.GetProfileCount());
            CProfileManager again;
            again.Load();
            EXPECT_EQ(Names(again), names);
            EXPECT_EQ(Copies(), copies) << "the saved file was not understood whole";
        }
    });
}

TEST_F(ProfilesFuzz, LevelLists) {
    const Seed seed = SampleFile("level\\levels.xml");
    Clean();
    ForEachMutant({seed}, 3000, [&](const Seed&, const std::string& bytes) {
        kiln.AddFile(seed.name, bytes);
        CProfileManager m;
        m.Load();
        m.AddProfile("Anna", 0);
        m.SetActiveProfile(0);
        for (int row = 0; row <= m.GetLevelCount() + 1; ++row) m.GetLevelRow(row);
        for (int step = 0; step < 6; ++step) {
            int file = 0;
            m.GetM3LevelNumber(&file);
            m.FileNumberOfM3Level(step);
            m.AdvanceLevel();
        }
        fs::remove(path);
    });
}

}  // namespace
