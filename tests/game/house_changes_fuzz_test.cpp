// Damaged changes.xml: each mutant of our sample file is read into our sample town for
// a player at one of the list's rows, who then builds one of its changes. No crash,
// hang or sanitizer report, never more than one box for the file, and every build
// ends: the town's screen is never left waiting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/game/house_fixture.h"
#include "tests/support/fuzz.h"

namespace {

using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::SampleNames;
using testsupport::Seed;

// The town fixture's player and engine over our whole sample content.
class TownFilesFuzz : public housetest::HouseTest {
protected:
    TownFilesFuzz() {
        for (const std::string& name : SampleNames()) {
            const bool picture = name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                                                     name.compare(name.size() - 4, 4, ".jpg") == 0);
            if (picture) kiln.AddPicture(name, 64, 64);
            else if (name.find(".ogg") == std::string::npos) kiln.AddFile(name, SampleFile(name).bytes);
        }
        profiles->LoadLevelList();
    }
};

TEST_F(TownFilesFuzz, ChangesFiles) {
    const Seed seed = SampleFile(CHouse::kChangesFile);
    // The town (its set and its sky) is made once; each mutant replaces its changes.
    house = std::make_unique<CHouse>();
    house->Load(nullptr);
    const int rows = profiles->GetLevelCount();
    ASSERT_GT(rows, 0);
    ASSERT_GT(house->ChangeCount(), 0) << "the sample changes are read";
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());
    house->StartBuild(1);
    int frames = 0;
    for (; frames < 600 && house->IsBusy(); ++frames) house->Update(0.1);
    EXPECT_GT(frames, 5) << "the first change of the sample file builds for a while";
    EXPECT_FALSE(house->IsBusy());
    int n = 0;
    ForEachMutant({seed}, 400, [&](const Seed&, const std::string& bytes) {
        house->LoadChanges(bytes);
        profiles->Active()->level = 1 + n % rows;
        house->UpdateStage();
        house->FindChangeForLevel(profiles->Active()->level);
        house->CountLevelsToNextChange();
        if (house->ChangeCount() > 0) {
            house->StartBuild(1 + n % house->ChangeCount());
            // A build of our sample file takes a few seconds; a minute is plenty.
            for (int frame = 0; frame < 600 && house->IsBusy(); ++frame) {
                house->Update(0.1);
                house->City()->Update(0.1f, true);
                house->RenderFlyers();
            }
            EXPECT_FALSE(house->IsBusy()) << "the build never ends";
        }
        EXPECT_LE(platform::testing::MessageBoxes().size(), 1u) << "one box for the file";
        ++n;
    });
}

}  // namespace
