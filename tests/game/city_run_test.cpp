// The real program on our sample content rebuilds the first part of the town: a player
// who has seen the intro, at the level that completes the quay, presses "Play"; the
// searching player wins the level by mouse, the level-complete dialog counts the coins
// still needed for the change down to none, "Collect" spends them all, and the quay is
// built while the menu stays away: its trails fly in, its lamps are lit, and the next
// mouse move brings the menu back. The sky shows fewer stars at the next level. Every
// name loaded on the way must be in our content, and no error box may appear.
// Snapshots in the middle of the build and after it are the README's pictures
// (docs/city_build.png, docs/city_built.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "game/house.h"
#include "game/main_menu.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "match3/m3.h"
#include "tests/game/match3_run.h"

namespace {

namespace at = menutest::at;

// The quay: change 1 of the sample changes, due with the second match-3 level.
constexpr int kQuayChange = 1;
constexpr int kQuayOld = 100, kQuayNew = 150;
// The sample levels hold no coins until the coin items come; the board of this run is
// given a few, so that the dialog has coins to count towards the change.
constexpr int kLevelCoins = 3;
constexpr int kCoinsToNextChangeId = 35;
// After the build, the time given to the last fades and their flashes.
constexpr double kSettleSeconds = 2.0;

class CityRun : public menutest::Match3Run {
protected:
    bool RunOver(CM3* board) override {
        CHouse* house = g_house;
        if (!house) return true;
        if (board && !coinsGiven) {
            board->ForTesting().level.file.coinsToCollect = kLevelCoins;
            coinsGiven = true;
        }
        if (board && board->Screen().levelComplete) {
            const char* text = board->Screen().levelComplete->GetElementText(kCoinsToNextChangeId);
            const std::string t = text ? text : "";
            if (toNextChange.empty() || toNextChange.back() != t) toNextChange.push_back(t);
        }
        if (sawBoard && board && starsAtStart < 0 && house->Sky()) starsAtStart = house->Sky()->CountShown();
        if (board) return false;
        if (!sawBoard) return false;
        // The board is gone: the town builds.
        if (house->IsBusy()) {
            buildSeen = true;
            // The menu is called back as the board goes, and the build sends it away
            // again in the next frame.
            if (buildFrames >= 2)
                menuHiddenWhileBuilding = menuHiddenWhileBuilding && g_mainMenu && g_mainMenu->IsMenuHidden();
            const bool arrived = !house->Flyers().empty() && house->Flyers()[0].arrived;
            if (arrived && !midShotTaken && ++framesSinceArrival >= 3) {
                g_engine->System_Snapshot(midShot.c_str());
                midShotTaken = true;
            }
            return ++buildFrames > 400;
        }
        if (!buildSeen) return ++buildFrames > 20;  // no build within 20 frames: a failure
        if (builtAt < 0) {
            builtAt = frames;
            stageAfter = house->Stage();
            starsAfter = house->Sky() ? house->Sky()->CountShown() : -1;
        }
        const int settle = int(kSettleSeconds * 1000 / menutest::kEndFrameMs);
        if (frames == builtAt + settle) {
            oldAlpha = house->City()->GetElementAlpha(kQuayOld);
            newAlpha = house->City()->GetElementAlpha(kQuayNew);
            menuHiddenAfterBuild = g_mainMenu && g_mainMenu->IsMenuHidden();
            g_engine->System_Snapshot(afterShot.c_str());
            hand.push_back(testsupport::MotionEvent(640, 700));
        }
        if (frames > builtAt + settle + 2) {
            menuBack = g_mainMenu && !g_mainMenu->IsMenuHidden() && !g_mainMenu->IsScreenActive();
            return true;
        }
        return false;
    }

    bool coinsGiven = false, buildSeen = false, menuHiddenWhileBuilding = true, menuHiddenAfterBuild = false;
    bool menuBack = false, midShotTaken = false;
    int buildFrames = 0, framesSinceArrival = 0, builtAt = -1, stageAfter = -1;
    int starsAtStart = -1, starsAfter = -1;
    double oldAlpha = -1, newAlpha = -1;
    std::vector<std::string> toNextChange;
    std::string midShot, afterShot;
};

TEST_F(CityRun, WinningTheQuaysLevelSpendsTheCoinsAndBuildsTheQuayWhileTheMenuWaits) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\" level=\"2\" CoinsCount=\"37\"/>");
    testsupport::ScratchFolder scratch;
    shot = (scratch / "board.bmp").string();
    midShot = (scratch / "city_build.bmp").string();
    afterShot = (scratch / "city_built.bmp").string();
    testsupport::ContentRecorder recorder;
    int stageBefore = -1, changeOfLevel = -1, levelsToChange = -1;
    Wait(1.3);
    Do([&] {
        if (!g_house) return;
        stageBefore = g_house->Stage();
        changeOfLevel = g_house->FindChangeForLevel(2);
        levelsToChange = g_house->CountLevelsToNextChange();
    });
    Click(at::kMenuX, at::kPlayY);
    Wait(0.2);
    Do([&] { PlayEachFrame([this](bool handBusy) { return Frame(handBusy); }); });
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_EQ(stageBefore, 0) << "nothing is built before the quay";
    EXPECT_EQ(changeOfLevel, kQuayChange);
    EXPECT_EQ(levelsToChange, 1);
    EXPECT_TRUE(complete) << "no level-complete dialog after " << moves << " moves and " << frames << " frames";
    EXPECT_EQ(ordinal, 2);
    EXPECT_TRUE(collected);
    // The dialog counts the coins still needed for the quay down as they are collected.
    const std::vector<std::string> counted = {"3 more coins until the next change in the harbour",
                                              "2 more coins until the next change in the harbour",
                                              "1 more coins until the next change in the harbour",
                                              "0 more coins until the next change in the harbour"};
    EXPECT_EQ(toNextChange, counted);
    EXPECT_FALSE(nextLevel) << "a won level that completes a change starts no game";
    const std::string saved = ReadUserFile("Profiles.dat");
    EXPECT_NE(saved.find(" level=\"3\""), std::string::npos) << saved;
    EXPECT_NE(saved.find(" CoinsCount=\"0\""), std::string::npos) << "the build spends every coin: " << saved;
    EXPECT_TRUE(buildSeen);
    EXPECT_TRUE(menuHiddenWhileBuilding) << "the menu stays away while the town builds";
    EXPECT_EQ(stageAfter, kQuayChange);
    EXPECT_EQ(oldAlpha, 0) << "the broken boardwalk is gone";
    EXPECT_EQ(newAlpha, 1) << "the stone quay with its lamps stands";
    EXPECT_TRUE(menuHiddenAfterBuild);
    EXPECT_TRUE(menuBack) << "the next mouse move brings the menu back";
    EXPECT_GT(starsAtStart, 0);
    EXPECT_LT(starsAfter, starsAtStart) << "fewer stars shine at the next level";
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    ASSERT_TRUE(midShotTaken);
    for (const std::string& path : {midShot, afterShot}) {
        const std::string bmp = testsupport::ReadFileBytes(path);
        EXPECT_EQ(bmp.substr(0, 2), "BM") << path;
    }
    // QM7_CITY_SHOTS names a folder where the two snapshots are kept (for the README).
    if (const char* out = std::getenv("QM7_CITY_SHOTS")) {
        for (const std::string& path : {midShot, afterShot})
            std::filesystem::copy_file(path, std::filesystem::path(out) / std::filesystem::path(path).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace
