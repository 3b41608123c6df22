// Our sample town's changes read against our level list the way the game reads them:
// every change belongs to a match-3 row, the changes come in the list's order, and
// the last one, the outro's change, is built with the list's last row, so that a
// player who wins the last level sees the whole town built and then the outro.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/house.h"
#include "game/profile_manager.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path DataFolder() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

TEST(SampleContent, TheTownsLastChangeIsTheOutrosAndIsBuiltWithTheLastRow) {
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    kiln.AddFile("level\\levels.xml", testsupport::ReadFileBytes(DataFolder() / "level" / "levels.xml"));
    CProfileManager profiles;
    CProfileManager* saved = g_profileManager;
    g_profileManager = &profiles;
    profiles.LoadLevelList();
    CHouse house;
    house.LoadChanges(testsupport::ReadFileBytes(DataFolder() / "graph" / "city" / "changes.xml"));
    g_profileManager = saved;

    ASSERT_GE(house.ChangeCount(), 2);
    int lastRow = 0, cityScenes = 0;
    for (int c = 1; c <= house.ChangeCount(); ++c) {
        const CityChange& change = house.Change(c);
        ASSERT_GT(change.level, 0) << change.title << ": its level is no match-3 row of the list";
        EXPECT_EQ(profiles.GetLevelRow(change.level)->kind, LevelKind_M3) << change.title;
        EXPECT_GT(change.level, lastRow) << change.title << " comes before the change listed above it";
        lastRow = change.level;
        EXPECT_EQ(change.startId % CHouse::kIdsPerChange, 0) << change.title;
        if (c < house.ChangeCount() && !change.whenReady.empty() && change.whenReady != "---") ++cityScenes;
    }
    const CityChange& last = house.Change(house.ChangeCount());
    EXPECT_EQ(last.whenReady, "Outro");
    EXPECT_EQ(last.level, profiles.GetLevelCount()) << "the list goes on after the outro's change";
    EXPECT_GE(cityScenes, 1) << "no other change starts a scene of its own";
}

}  // namespace
