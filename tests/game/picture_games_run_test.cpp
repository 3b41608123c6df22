// The real program on our sample content plays the hidden-object game and then the
// find-the-difference game of the level list: a player who has seen the intro stands
// at the first hidden-object row and presses "Play"; looking at each hidden picture's
// alpha, the player clicks an opaque pixel of each object (the seagull first, as the
// level's bubble asks), uses the hint once and closes the completion dialog; the menu
// starts the find-the-difference row next, whose start bubble the player closes
// before clicking each difference, in the left and the right half by turns. Both are
// counted in the profile and the level moves on twice. Every name loaded on the way
// must be in our content, and no error box may appear. Snapshots in mid-game are the
// pictures in the README (docs/hidden_object.png, docs/find_difference.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/main_menu.h"
#include "game/minigames/ftd.h"
#include "game/minigames/hog.h"
#include "game/program_entry.h"
#include "tests/game/menu_run.h"

namespace {

using menutest::MenuRun;

constexpr uint32_t kFrameMs = 100;
constexpr int kMaxFrames = 4000;

// Where the player's eye finds a hidden picture: its opaque pixel nearest to its middle,
// read from the picture's texture as the game holds it.
bool OpaquePoint(const CPicturePiece& p, int* x, int* y) {
    const CTextureRegion* r = p.hidden;
    if (!r) return false;
    int ox = 0, oy = 0;
    r->GetTexelOrigin(&ox, &oy);
    const int pitch = g_engine->Texture_GetWidth(r->Texture(), false);
    const uint32_t* px = g_engine->Texture_Lock(r->Texture(), true, 0, 0, 0, 0);
    if (!px) return false;
    double best = 1e9;
    for (int j = 0; j < p.h; ++j)
        for (int i = 0; i < p.w; ++i) {
            if ((px[size_t(oy + j) * size_t(pitch) + size_t(ox + i)] >> 24) < 128) continue;
            const double d = std::hypot(i - p.w / 2.0, j - p.h / 2.0);
            if (d < best) {
                best = d;
                *x = p.xh + i;
                *y = p.yh + j;
            }
        }
    g_engine->Texture_Unlock(r->Texture());
    return best < 1e9;
}

bool Ready(CPictureGame& g) {
    CPicturesSet* m = g.MainDialog();
    return m && m->FadeValue() >= 1.0 && !m->ShiftRunning() && g.IntroClock() < 0;
}

// Whether the last find has settled (and, in the hidden-object game, landed in the
// panel): the player watches it before looking for the next.
bool Settled(const CPictureGame& g) {
    for (int i = 0; i < int(g.Pictures().size()); ++i)
        if ((g.Progress(i).stage >= 2 && g.Progress(i).stage <= 4) || g.Progress(i).mover) return false;
    return true;
}

class PictureGamesRun : public MenuRun {
protected:
    void ClickElement(CPicturesSet* set, int id) {
        const CPictureElement* e = set ? set->FindElement(id) : nullptr;
        if (e) Press((e->tx1 + e->tx2) / 2, (e->ty1 + e->ty2) / 2);
    }
    void Press(int x, int y) {
        HandClick(x, y);
        cooldown = 2;
    }

    uint32_t Frame(bool handBusy) {
        ++frames;
        CMiniGame* game = g_mainMenu ? g_mainMenu->MiniGame() : nullptr;
        auto* hog = dynamic_cast<CHog*>(game);
        auto* ftd = dynamic_cast<CFtd*>(game);
        if (hog) sawHog = true, hogLevel = hog->LevelNumber(), hogPictures = int(hog->Pictures().size());
        if (ftd) sawFtd = true, ftdLevel = ftd->LevelNumber();
        // Done once another kind of game has started after them.
        if (((sawHog || sawFtd) && game && !hog && !ftd) || frames > kMaxFrames) return 0;
        if (ftd)
            for (int i = 0; i < int(ftd->Pictures().size()); ++i)
                if (ftd->Progress(i).stage >= 2 && !ftd->Progress(i).left) foundRight.insert(i);
        // After a click the player waits for the game to take it.
        if (handBusy || cooldown-- > 0) return kFrameMs;
        if (hog) PlayHog(*hog);
        if (ftd) PlayFtd(*ftd);
        return kFrameMs;
    }

    // The player's run from that row, each click sent in one frame.
    int Play(int row) {
        return PlayFromRow(row, [this](bool handBusy) { return Frame(handBusy); }, 3);
    }
    // A cleared game: its completion dialog is closed once it is shown.
    void CloseCompletion(CPictureGame& g, bool* closed) {
        CPicturesSet* dialog = g.CompletionDialog();
        if (!*closed && dialog && dialog->FadeValue() >= 1.0) {
            ClickElement(dialog, CMiniGame::kCompleteCloseId);
            *closed = true;
        }
    }

    void PlayHog(CHog& g) {
        if (g.IsComplete()) return CloseCompletion(g, &hogClosed);
        if (hintUsed && g.Trail()) {
            trailSeen = true;
            // The picture in the README: the trail on its way, half the panel filled.
            if (!hogShot && g.Trail()->fraction > 0.5) {
                g_engine->System_Snapshot(hogShotFile.c_str());
                hogShot = true;
            }
        }
        if (!Ready(g) || !Settled(g)) return;
        if (g.Bubble() && g.Bubble()->Mode() == 1) bubbleAskedFirst = true;
        // The bubble asks for the third object first.
        int next = -1;
        if (g.Progress(CHog::kTutorialPicture).stage == 1) next = CHog::kTutorialPicture;
        for (int i = 0; next < 0 && i < int(g.Pictures().size()); ++i)
            if (g.Progress(i).stage == 1) next = i;
        if (next < 0) return;
        if (!hintUsed && found >= 3 && !g.Bubble() && g.HintCharge() >= 1 && g.MainDialog()->FindElement(CPictureGame::kHintId)->active) {
            ClickElement(g.MainDialog(), CPictureGame::kHintId);
            hintUsed = true;
            return;
        }
        if (g.Trail()) return;
        int x = 0, y = 0;
        if (!OpaquePoint(g.Pictures()[size_t(next)], &x, &y)) return;
        if (next == CHog::kTutorialPicture && found == 0) firstClickedTutorial = true;
        Press(x, y);
        ++found;
    }

    void PlayFtd(CFtd& g) {
        if (g.IsComplete()) return CloseCompletion(g, &ftdClosed);
        if (!g.MainDialog() || g.MainDialog()->FadeValue() < 1.0 || g.MainDialog()->ShiftRunning()) return;
        if (CHint* bubble = g.Bubble()) {
            sawStartBubble = true;
            // A click anywhere closes it once it has been shown for a second.
            if (bubble->Set() && bubble->Set()->Age() > 1.2 && bubble->Set()->FadeValue() >= 1.0) Press(683, 300);
            return;
        }
        if (g.IntroClock() >= 0 || !Settled(g)) return;
        for (int i = 0; i < int(g.Pictures().size()); ++i) {
            const CPicturePiece& p = g.Pictures()[size_t(i)];
            if (p.coin || g.Progress(i).stage != 1) continue;
            int x = 0, y = 0;
            if (!OpaquePoint(p, &x, &y)) return;
            const bool right = differences % 2 == 1;
            if (differences == 3 && !ftdShot) {
                g_engine->System_Snapshot(ftdShotFile.c_str());
                ftdShot = true;
            }
            Press(x + (right ? CFtd::kHalfWidth : 0), y);
            ++differences;
            return;
        }
    }

    int frames = 0, found = 0, hogPictures = 0, differences = 0, hogLevel = 0, ftdLevel = 0, cooldown = 0;
    std::set<int> foundRight;
    bool sawHog = false, sawFtd = false, hogClosed = false, ftdClosed = false, hintUsed = false, trailSeen = false;
    bool bubbleAskedFirst = false, firstClickedTutorial = false, sawStartBubble = false;
    bool hogShot = false, ftdShot = false;
    std::string hogShotFile, ftdShotFile;
};

// The share of sampled pixels of a 1366x768 BMP snapshot (24 bits, rows padded to four
// bytes) in the rectangle that the test accepts.
template <typename Test>
double Share(const std::string& bmp, int x0, int y0, int x1, int y1, Test test) {
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    int samples = 0, hits = 0;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3) {
            const size_t p = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3;
            ++samples;
            if (test(uint8_t(bmp[p + 2]), uint8_t(bmp[p + 1]), uint8_t(bmp[p]))) ++hits;
        }
    return samples ? double(hits) / samples : 0;
}

TEST_F(PictureGamesRun, PlayStartsTheHiddenObjectGameThenTheDifferencesAndAPlayerWhoLooksClearsBoth) {
    const int row = menutest::RowOfLevel("Hog", 1);
    ASSERT_GT(row, 0) << "the built level list has hidden-object game 1";
    ASSERT_EQ(menutest::RowOfLevel("Ftd", 1), row + 1) << "find the difference 1 follows it";
    testsupport::ScratchFolder scratch;
    hogShotFile = (scratch / "hidden_object.bmp").string();
    ftdShotFile = (scratch / "find_difference.bmp").string();
    testsupport::ContentRecorder recorder;
    EXPECT_EQ(Play(row), 0);

    EXPECT_TRUE(sawHog) << "\"Play\" starts the hidden-object game of the row";
    EXPECT_EQ(hogLevel, 1);
    EXPECT_TRUE(bubbleAskedFirst) << "level 1's bubble was open";
    EXPECT_TRUE(firstClickedTutorial);
    EXPECT_TRUE(hintUsed);
    EXPECT_TRUE(trailSeen) << "the hint's trail flew";
    EXPECT_TRUE(hogClosed) << "the completion dialog was closed after " << found << " finds";
    EXPECT_EQ(found, hogPictures) << "one click for each object";
    EXPECT_GE(hogPictures, 3);
    EXPECT_TRUE(sawFtd) << "the next row's game starts by itself";
    EXPECT_EQ(ftdLevel, 1);
    EXPECT_TRUE(sawStartBubble);
    EXPECT_TRUE(ftdClosed) << "cleared after " << differences << " differences";
    EXPECT_GE(foundRight.size(), 3u) << "differences found in the right half";
    EXPECT_EQ(differences, 6) << "one click for each difference";
    const std::string profiles = ReadUserFile("Profiles.dat");
    EXPECT_NE(profiles.find(" HogCompleted=\"2\""), std::string::npos) << profiles;
    EXPECT_NE(profiles.find(" level=\"" + std::to_string(row + 2) + "\""), std::string::npos) << profiles;
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();

    // The snapshots: the quay with its warm lamps and the panel along the bottom; two
    // halves of one scene.
    ASSERT_TRUE(hogShot && ftdShot);
    const std::string hogBmp = testsupport::ReadFileBytes(hogShotFile);
    const std::string ftdBmp = testsupport::ReadFileBytes(ftdShotFile);
    ASSERT_GE(hogBmp.size(), 54 + size_t((1366 * 3 + 3) / 4 * 4) * 768);
    ASSERT_EQ(ftdBmp.size(), hogBmp.size());
    auto warm = [](int r, int g, int b) { return r > 150 && g > 90 && b < 120 && r > b + 60; };
    EXPECT_GT(Share(hogBmp, 0, 0, 1366, 680, warm), 0.01) << "lamplight in the scene";
    EXPECT_GT(Share(ftdBmp, 0, 0, 680, 680, warm), 0.02);
    // Both halves show the same scene: away from the differences they agree.
    int same = 0, samples = 0;
    constexpr size_t kRowBytes = (1366 * 3 + 3) / 4 * 4;
    for (int y = 20; y < 680; y += 7)
        for (int x = 10; x < 670; x += 7) {
            const size_t l = 54 + size_t(767 - y) * kRowBytes + size_t(x) * 3, r = l + size_t(CFtd::kHalfWidth) * 3;
            ++samples;
            if (std::abs(ftdBmp[l] - ftdBmp[r]) + std::abs(ftdBmp[l + 1] - ftdBmp[r + 1]) +
                    std::abs(ftdBmp[l + 2] - ftdBmp[r + 2]) < 24)
                ++same;
        }
    EXPECT_GT(same * 10, samples * 8) << same << " of " << samples;
    if (const char* out = std::getenv("QM7_HOG_SHOT"))
        std::filesystem::copy_file(hogShotFile, out, std::filesystem::copy_options::overwrite_existing);
    if (const char* out = std::getenv("QM7_FTD_SHOT"))
        std::filesystem::copy_file(ftdShotFile, out, std::filesystem::copy_options::overwrite_existing);
}

// The other sample scene is cleared the same way: every object of it can be found.
TEST_F(PictureGamesRun, TheSecondHiddenObjectSceneIsClearedByAPlayerWhoLooks) {
    const int row = menutest::RowOfLevel("Hog", 2);
    ASSERT_GT(row, 0) << "the built level list has hidden-object game 2";
    testsupport::ScratchFolder scratch;
    hogShotFile = (scratch / "second.bmp").string();
    testsupport::ContentRecorder recorder;
    EXPECT_EQ(Play(row), 0);
    EXPECT_EQ(hogLevel, 2);
    EXPECT_FALSE(bubbleAskedFirst) << "level 2 asks for nothing first";
    EXPECT_TRUE(hogClosed) << "cleared after " << found << " finds";
    EXPECT_EQ(found, hogPictures);
    const std::string profiles = ReadUserFile("Profiles.dat");
    EXPECT_NE(profiles.find(" HogCompleted=\"1\""), std::string::npos) << profiles;
    EXPECT_NE(profiles.find(" level=\"" + std::to_string(row + 1) + "\""), std::string::npos) << profiles;
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

}  // namespace
