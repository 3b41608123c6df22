// Damaged level files and board definitions: each mutant of our sample levels starts
// a level on a board over the whole sample content, which then runs and draws for a
// while. No crash, hang or sanitizer report, and never more than one box for the file.
#include <gtest/gtest.h>

#include "framework/pictures/message.h"
#include "tests/match3/m3_test_env.h"
#include "tests/support/fuzz.h"

namespace {

using m3test::BoardEnv;
using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::SampleFiles;
using testsupport::SampleNames;
using testsupport::Seed;

struct Parent : CMessage {
    void OnMessage(int, CPicturesSet*) override {}
};

class LevelFilesFuzz : public ::testing::Test {
protected:
    LevelFilesFuzz() {
        for (const std::string& name : SampleNames()) {
            const bool picture = name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                                                     name.compare(name.size() - 4, 4, ".jpg") == 0);
            if (picture) env.kiln.AddPicture(name, 64, 64);
            else if (name.find(".ogg") == std::string::npos) env.kiln.AddFile(name, SampleFile(name).bytes);
        }
        env.SetLevelList({1});
    }
    // Starts level 1 from the files as they stand and lets it run.
    void StartAndRun() {
        env.kiln.quads.clear();
        CM3& board = env.NewBoard();
        board.Init(&parent);
        board.InitLevel(1);
        for (int frame = 0; frame < 8; ++frame) {
            board.Update(1.0 / 20);
            board.Render();
        }
        EXPECT_LE(platform::testing::MessageBoxes().size(), 1u) << "one box for the file";
        env.board.reset();
    }

    BoardEnv env;
    Parent parent;
};

TEST_F(LevelFilesFuzz, LevelFiles) {
    std::vector<Seed> seeds;
    for (Seed& s : SampleFiles("level", ".xml"))
        if (s.name != "level\\levels.xml") seeds.push_back(std::move(s));
    ForEachMutant(seeds, 400, [&](const Seed&, const std::string& bytes) {
        env.kiln.AddFile("level\\001.xml", bytes);
        StartAndRun();
    });
}

TEST_F(LevelFilesFuzz, BoardDefinitions) {
    const Seed seed = SampleFile("graph\\m3\\border\\board_def.xml");
    env.kiln.AddFile("level\\001.xml", SampleFile("level\\001.xml").bytes);
    ForEachMutant({seed}, 150, [&](const Seed&, const std::string& bytes) {
        env.kiln.AddFile(seed.name, bytes);
        StartAndRun();
    });
}

}  // namespace
