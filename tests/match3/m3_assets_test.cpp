// The board's assets and HUD: every name looked up, missing ones as null handles
// that draw and play nothing, holds given back; the HUD file by the profile's modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "framework/pictures/pictures_set.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;

namespace {

// Only three pictures exist in the test's files and there is no sound system, so nearly every
// lookup fails. The lists of names must still be complete, and the few textures that were loaded
// must be gone once the assets are.
TEST(M3Assets, LooksUpEverySoundAndPictureAndGivesTheHoldsBack) {
    BoardEnv env;
    env.kiln.AddPicture("graph\\m3\\Chain.png", 64, 64);
    env.kiln.AddPicture("graph\\m3\\border\\tile_red.png", 66, 66);
    env.kiln.AddPicture("graph\\m3\\item_eff\\walls\\boards\\ver\\2.png", 10, 30);
    {
        // Lives in a block of its own, so its destructor has run before the textures are counted
        // at the end.
        CM3Assets assets;
        assets.LoadGraphics();
        assets.LoadSounds();
        const auto& sounds = assets.SoundNames();
        ASSERT_EQ(sounds.size(), size_t(kM3SoundCount));
        EXPECT_EQ(sounds.front(), "stone_destroyed");
        EXPECT_EQ(sounds.back(), "ironbox_moving");
        // A set drops repeats, so equal sizes mean that each name occurs once.
        EXPECT_EQ(std::set<std::string>(sounds.begin(), sounds.end()).size(), sounds.size()) << "no name twice";
        // No sound system: every sample is a null handle, and playing one is harmless.
        for (const std::string& s : sounds) EXPECT_EQ(assets.Sound(s), nullptr) << s;
        assets.Play("box_explosion");
        // A name that is not in the list must be ignored in the same way as one whose sample is
        // missing.
        assets.Play("no_such_sound");

        ASSERT_NE(assets.chain, nullptr);
        EXPECT_EQ(assets.tilePictures[2], assets.Picture("graph\\m3\\border\\tile_red.png"));
        EXPECT_EQ(assets.tilePictures[0], nullptr) << "a missing picture is a null handle";
        ASSERT_EQ(assets.boardsRight.size(), 4u);
        // Entry 1 belongs to the file named 2.png, as the files are numbered from 1. The offsets
        // checked below go with that entry.
        EXPECT_NE(assets.boardsRight[1].picture, nullptr);
        EXPECT_EQ(assets.boardsRight[1].dx, 25);
        EXPECT_EQ(assets.boardsRight[1].dy, 1);
        EXPECT_EQ(assets.ice.size(), 7u);
        EXPECT_EQ(assets.chainPieces.size(), 2u);
        // The names asked for, found or not: none of the files looked for below was added to the
        // test's files.
        const auto& names = assets.PictureNames();
        for (const char* n : {"graph\\m3\\Kolba\\top.png", "graph\\m3\\Coin\\00.png", "graph\\m3\\Coin\\11.png",
                              "graph\\m3\\Stone\\stone3_3.png", "graph\\m3\\item_eff\\coin_leaf\\3\\piece4.png",
                              "graph\\m3\\sfx\\sfx_lightning_glow.png"})
            EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
        // One hold for one member. A second hold that nobody gives back would keep the texture
        // alive and fail the count below.
        EXPECT_EQ(g_resourceManager->HoldersOf(assets.chain), 1);
    }
    EXPECT_EQ(g_resourceManager->TextureCount(), 0u) << "every hold given back";
}

// Starts boards with three HUD files that can be told apart by a marker element, and with a level
// of four cells whose only possible goal is a tile.
class HudTest : public ::testing::Test {
protected:
    HudTest() {
        env.SetLevelList({1});
        env.kiln.AddPicture("graph\\m3\\fig_a.png", 64, 64);
        env.kiln.AddFile("dialogs\\m3_game.xml", Dialog(901));
        env.kiln.AddFile("dialogs\\m3_game_limits.xml", Dialog(902));
        env.kiln.AddFile("dialogs\\m3_game_nolim_nocolor.xml", Dialog(903));
    }
    // A HUD whose marker element tells which file it came from.
    static std::string Dialog(int marker) {
        // The elements 10 to 17 start at 0.5, a value the tests never expect, so a 0 or a 1 read
        // later must have been set by the board.
        std::string xml = "<ElementsList><Mask id=\"" + std::to_string(marker) + "\" alpha=\"0.1\"/>";
        for (int id = 10; id <= 17; ++id) xml += "<Mask id=\"" + std::to_string(id) + "\" alpha=\"0.5\"/>";
        return xml + "</ElementsList>";
    }
    CM3& Start(bool tiles) {
        std::string level =
            "<Level><Item fname=\"fig_a\"/><Item fname=\"fig_a\"/><Item fname=\"fig_a\"/><Line num=\"0\">";
        for (int c = 0; c < 4; ++c)
            level += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\"" + (tiles && c == 0 ? " Tiles=\"1\"" : "") +
                     "/>";
        env.kiln.AddFile("level\\001.xml", level + "</Line></Level>");
        CM3& board = env.NewBoard();
        board.Init(nullptr);
        return board;
    }
    BoardEnv env;
};

// The HUD is checked twice, after Init and after InitLevel, since the level can change the choice:
// without goals the plain file 901 is replaced by 903. With a time or moves limit 902 is used both
// times.
TEST_F(HudTest, TheHudFileAndItsLimitElementsFollowTheProfilesModes) {
    struct Case {
        const char* what;
        int timed, moves;
        bool tiles;
        int initMarker, levelMarker;
        double e10, e12, e13;
    } cases[] = {
        {"plain, with goals", 0, 0, true, 901, 901, 0, 0, 0},
        {"plain, no goals", 0, 0, false, 901, 903, 0, 0, 0},
        {"timed", 1, 0, true, 902, 902, 1, 1, 0},
        {"moves limit", 0, 1, false, 902, 902, 1, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The modes must be set before Start, because Init already chooses a HUD file by them.
        g_profileManager->Active()->TimedMode = k.timed;
        g_profileManager->Active()->MovesLimitMode = k.moves;
        CM3& board = Start(k.tiles);
        ASSERT_NE(board.Screen().hud, nullptr);
        EXPECT_NE(board.Screen().hud->FindElement(k.initMarker), nullptr);
        board.InitLevel(1);
        ASSERT_NE(board.Screen().hud, nullptr);
        EXPECT_NE(board.Screen().hud->FindElement(k.levelMarker), nullptr);
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(10), k.e10);
        // Element 14 has no column in the table, as it is shown and hidden together with element
        // 10.
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(14), k.e10);
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(12), k.e12);
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(13), k.e13);
        EXPECT_EQ(board.Screen().hud->GetElementAlpha(15), 1.0) << "the coin goal indicator";
        EXPECT_EQ(g_profileManager->Active()->WasChallengeMode, k.timed || k.moves ? 1 : 0);
        // The profile is shared by the cases, so the mark left by a challenge must be cleared by
        // hand.
        g_profileManager->Active()->WasChallengeMode = 0;
    }
}

TEST_F(HudTest, DestroyingTheBoardGivesEveryPictureBack) {
    env.kiln.AddPicture("graph\\m3\\border\\tiles_back.png", 66, 66);
    env.kiln.AddPicture("graph\\i\\iface_m3_field_smallest.png", 40, 40);
    env.kiln.AddPicture("graph\\m3\\border\\tile_yellow.png", 66, 66);
    Start(true).InitLevel(1);
    // Without textures loaded at this point, the zero at the end would prove nothing.
    EXPECT_GT(g_resourceManager->TextureCount(), 0u);
    // Destroys the board while the resource manager is still there to be asked. The global pointer
    // to the board must be cleared as well.
    env.board.reset();
    EXPECT_EQ(g_m3, nullptr);
    EXPECT_EQ(g_resourceManager->TextureCount(), 0u);
}

}  // namespace
