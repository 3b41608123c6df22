// The real program on our sample content plays its first match-3 level: a player who
// has seen the intro presses "Play", and every move is made with mouse events at the
// cell centres, chosen from the live board, until the level-complete dialog opens;
// its "Collect" then saves the advance and the second level starts. Every name loaded
// on the way must be in our content, and no error box may appear.
// A snapshot of the board in mid-game is the picture in the README
// (docs/match3_board.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/main_menu.h"
#include "game/profile_manager.h"
#include "game/program_entry.h"
#include "match3/m3.h"
#include "tests/game/match3_run.h"

namespace {

using menutest::Match3Run;
namespace at = menutest::at;

TEST_F(Match3Run, ThePlayerWhoHasSeenTheIntroPlaysTheFirstLevelByMouseAndCollectsItsCoins) {
    WriteProfiles("<profile name=\"Ann\" InitStatus=\"0\"/>");
    testsupport::ScratchFolder scratch;
    shot = (scratch / "match3_board.bmp").string();
    testsupport::ContentRecorder recorder;
    Wait(1.3);
    Click(at::kMenuX, at::kPlayY);
    Wait(0.2);
    Do([&] { PlayEachFrame([this](bool handBusy) { return Frame(handBusy); }); });
    EXPECT_EQ(ProgramMain(), 0);

    EXPECT_TRUE(sawBoard) << "\"Play\" starts the first match-3 level";
    EXPECT_EQ(bubblesClicked, 1) << "the first level's bubble opens at its start and a click closes it";
    EXPECT_EQ(ordinal, 1);
    EXPECT_TRUE(complete) << "no level-complete dialog after " << moves << " moves and " << frames << " frames";
    EXPECT_EQ(movesMade, moves) << "every move made by mouse counts";
    EXPECT_TRUE(collected);
    EXPECT_TRUE(nextLevel) << "\"Collect\" ends the level and the next one starts";
    EXPECT_NE(ReadUserFile("Profiles.dat").find(" level=\"2\""), std::string::npos) << ReadUserFile("Profiles.dat");
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    // The snapshot holds the board: a 1366x768 picture (24 bits, rows padded to four
    // bytes) of many colours around the board's centre, a good share of them the warm
    // reds, oranges and yellows of the first level's figures (the harbour under the
    // board has next to none).
    ASSERT_TRUE(shotTaken);
    const std::string bmp = testsupport::ReadFileBytes(shot);
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    ASSERT_GE(bmp.size(), 54 + kRowBytes * 768);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    std::set<uint32_t> colours;
    int samples = 0, warm = 0;
    for (int y = kBoardCentreY - 150; y < kBoardCentreY + 150; y += 3)
        for (int x = kBoardCentreX - 180; x < kBoardCentreX + 180; x += 3) {
            const size_t at = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3;
            const uint8_t b = uint8_t(bmp[at]), g = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
            colours.insert(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
            ++samples;
            if (r > 180 && b < 100) ++warm;
        }
    EXPECT_GE(colours.size(), 100u) << "the board's middle is nearly one colour";
    EXPECT_GE(warm * 10, samples) << "only " << warm << " of " << samples << " points show a figure's colour";
    // QM7_BOARD_SHOT names where to keep the snapshot (for the README's picture).
    if (const char* out = std::getenv("QM7_BOARD_SHOT"))
        std::filesystem::copy_file(shot, out, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
