// The layout files of the hidden-object and find-the-difference games: what each
// reads, and the files that cannot be played as they stand, which give their error
// boxes while play goes on.
#include <gtest/gtest.h>

#include "framework/texture_region.h"
#include "game/minigames/ftd.h"
#include "game/minigames/hog.h"
#include "tests/game/minigames/picture_game_fixture.h"

namespace picturetest {
namespace {

// Each place has a different number, so a field read from the wrong attribute fails the comparison
// in the tests. The text in extra goes in before the closing slash, so it must consist of whole
// attributes.
std::string HogPicture(const char* hidden, const char* extra = "") {
    return std::string("<picture hidden=\"") + hidden +
           "\" hint_on=\"panel.png\" x=\"1\" y=\"2\" xh=\"10\" yh=\"20\" hx=\"30\" hy=\"40\" " + extra + "/>";
}

// Levels 1 to 3 have files of the same names, each in the level's own folder. A layout gives only
// the file name, so the folder in a loaded path shows which level was read. The masks are 40 x 30,
// which gives the sizes and click points used below.
class HogLayout : public ::testing::Test {
protected:
    HogLayout() {
        for (int level = 1; level <= 3; ++level) {
            const std::string folder = "hog\\" + std::to_string(level) + "\\";
            env.kiln.AddPicture(folder + "back.png", 1366, 768);
            env.kiln.AddPicture(folder + "panel.png", 50, 50);
            env.kiln.AddPicture(folder + "open.png", 60, 60);
            env.AddMask(folder + "a.png", Solid(40, 30));
        }
        env.AddBubble(CHog::kClickToItemHint);
    }
    HogEnv env;
};

// A layout takes its alpha from the hint element before it: with none, level 1 has 0.5, and level
// 2 has the 0.3 it is given. The attribute read is trasparency. The element before level 3 spells
// it transparency, so 0.9 is not used and the alpha goes back to 0.5 instead of staying at 0.3.
TEST_F(HogLayout, TheHintElementSetsThePanelsAlphaForTheLayoutsAfterItAndOpenDefaultsToHidden) {
    env.SetLayout(
        "<layout level=\"1\" back=\"back.png\">" + HogPicture("a.png") + "<other/>" +
        HogPicture("a.png", "open=\"open.png\"") +
        "</layout>"
        "<hint trasparency=\"0.3\"/>"
        "<layout level=\"2\" back=\"back.png\">" + HogPicture("a.png") + "</layout>"
        "<hint transparency=\"0.9\"/>"
        "<layout level=\"3\" back=\"back.png\">" + HogPicture("a.png") + "</layout>");
    struct Case {
        int level;
        double alpha;
    } cases[] = {{1, 0.5}, {2, 0.3}, {3, 0.5}};
    for (const Case& c : cases) {
        CHog& g = env.Start(c.level);
        ASSERT_FALSE(g.Failed()) << HogEnv::BoxText();
        EXPECT_DOUBLE_EQ(g.PanelTransparency(0), c.alpha) << "level " << c.level;
        EXPECT_DOUBLE_EQ(g.MainDialog()->GetElementAlpha(CHog::kSilhouetteBaseId), c.alpha);
        const CPicturePiece& p = g.Pictures()[0];
        // The game must hold the very region the manager gives out for the level's own path.
        // Asking for it here takes it once more, which the release below pays back.
        EXPECT_EQ(p.hidden, g_resourceManager->GetTexture(("hog\\" + std::to_string(c.level) + "\\a.png").c_str()));
        g_resourceManager->ReleaseTexture(p.hidden);
        EXPECT_EQ(p.open, p.hidden) << "no open picture: the hidden one is shown";
        // The last two numbers are not in the element: 40 and 30 are the size of the mask.
        EXPECT_EQ(std::make_tuple(p.x, p.y, p.xh, p.yh, p.hx, p.hy, p.w, p.h), std::make_tuple(1, 2, 10, 20, 30, 40, 40, 30));
        // Level 1 alone has two pictures, with an unknown element between them that must not make
        // a third entry. The open picture is 60 wide and the hidden one 40, so the width tells
        // which was taken.
        if (c.level == 1) {
            ASSERT_EQ(g.Pictures().size(), 2u) << "other children are ignored";
            double w = 0, h = 0;
            g.Pictures()[1].open->GetSize(&w, &h);
            EXPECT_EQ(w, 60) << "its own open picture";
        }
        EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << HogEnv::BoxText();
    }
}

TEST_F(HogLayout, TheGameReleasesEveryPictureItTook) {
    env.SetLayout("<layout level=\"1\" back=\"back.png\">" + HogPicture("a.png") +
                  HogPicture("a.png", "open=\"open.png\"") + "</layout>");
    env.Start(1);
    // The game holds its pictures while it lives, so it has to be destroyed before loads and frees
    // are compared.
    env.game.reset();
    for (const char* name : {"hog\\1\\back.png", "hog\\1\\panel.png", "hog\\1\\open.png", "hog\\1\\a.png"})
        EXPECT_EQ(env.kiln.textureLoads[name], env.kiln.textureFrees[name]) << name;
}

// A file that cannot be played, or is played in part: its boxes, and whether the game
// still plays. A game that cannot be played reports at its first frame, uncounted.
struct Broken {
    const char* name;
    std::string file;  // empty: no file at all
    int pictures;      // read, -1 when the game cannot be played
    const char* box;   // a word each box must hold ("" none)
};

std::string Many(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += HogPicture("a.png");
    return s;
}

TEST_F(HogLayout, FilesThatCannotBePlayedAsTheyStandGiveTheirBoxesAndPlayGoesOn) {
    // The layout is not closed here: a case that uses it adds the end tag itself, and the broken
    // XML case is broken by leaving it out.
    const std::string back = "<layout level=\"2\" back=\"back.png\">";
    // A picture whose hidden file is gone is dropped, so two elements leave 1. A lost open
    // picture, panel picture or scene costs no picture, and the count stays 1.
    const Broken cases[] = {
        {"no file", "", -1, "hog\\layouts.xml"},
        {"broken XML", back + HogPicture("a.png"), -1, "not well-formed"},
        {"no layout for the level", "<layout level=\"1\" back=\"back.png\">" + HogPicture("a.png") + "</layout>", -1,
         "no layout"},
        {"nothing to find", back + "</layout>", -1, "no picture"},
        {"31 pictures", back + Many(31) + "</layout>", 30, "at most 30"},
        {"a hidden picture missing", back + HogPicture("gone.png") + HogPicture("a.png") + "</layout>", 1,
         "hog\\2\\gone.png"},
        {"an open picture missing", back + HogPicture("a.png", "open=\"gone.png\"") + "</layout>", 1, "gone.png"},
        {"a panel picture missing",
         back + "<picture hidden=\"a.png\" hint_on=\"gone.png\" xh=\"10\" yh=\"20\"/></layout>", 1,
         "panel picture"},
        {"the scene missing", "<layout level=\"2\" back=\"gone.png\">" + HogPicture("a.png") + "</layout>", 1,
         "the scene"},
    };
    for (const Broken& c : cases) {
        platform::testing::MessageBoxes().clear();
        if (c.file.empty()) env.kiln.files.erase(CHog::kLayoutFile);
        else env.SetLayout(c.file);
        // The owner lives through all the cases, so only the rise in its count tells about this
        // one.
        const int reportsBefore = env.owner.reports;
        CHog& g = env.Start(2);
        const std::string boxes = HogEnv::BoxText();
        EXPECT_NE(boxes.find(c.box), std::string::npos) << c.name << boxes;
        EXPECT_NE(boxes.find("level 2"), std::string::npos) << c.name << boxes;
        EXPECT_EQ(g.Failed(), c.pictures < 0) << c.name;
        if (c.pictures >= 0) {
            EXPECT_EQ(int(g.Pictures().size()), c.pictures) << c.name;
            env.Frames(0.2);
            ASSERT_NE(env.game, nullptr) << c.name;
            // The middle of the picture, from xh, yh and the mask's size: 10 + 40 / 2 = 30 across
            // and 20 + 30 / 2 = 35 down.
            env.Click(30, 35);
            EXPECT_EQ(g.Progress(0).stage, 2) << c.name << ": its pictures are found";
            if (std::string(c.name) == "an open picture missing") EXPECT_EQ(g.Pictures()[0].open, g.Pictures()[0].hidden);
        } else {
            // The game is destroyed in this frame, so g must not be used after it; the checks that
            // follow go through env alone.
            env.Frame();
            EXPECT_EQ(env.game, nullptr) << c.name << ": reported at the first frame";
            EXPECT_EQ(env.owner.reports, reportsBefore + 1);
            EXPECT_FALSE(env.owner.skipped);
            EXPECT_FALSE(env.owner.completed);
        }
    }
    // One check for all the cases: neither the games that failed nor those replaced while in play
    // count as completed.
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 0);
}

class FtdLayout : public ::testing::Test {
protected:
    // The scene is 683 wide, half of the 1366 in the hidden-object tests, because this game shows
    // it twice, side by side.
    FtdLayout() {
        env.kiln.AddPicture("ftd\\1\\back.png", 683, 600);
        env.kiln.AddPicture("ftd\\1\\open.png", 30, 30);
        env.AddMask("ftd\\1\\a.png", Solid(40, 30));
        env.AddBubble(CFtd::kStartHint);
    }
    FtdEnv env;
};

TEST_F(FtdLayout, OnlyLayoutsCountCoinsReadTheirOpenPictureAndBothHalvesShowTheScene) {
    env.SetLayout(
        "<hint trasparency=\"0.1\"/>"
        "<layout level=\"1\" back=\"back.png\">"
        "<picture hidden=\"a.png\" open=\"open.png\" x=\"5\" y=\"6\" xh=\"10\" yh=\"20\"/>"
        "<picture coin=\"1\" hidden=\"a.png\" open=\"open.png\" xh=\"100\" yh=\"200\"/>"
        "<picture coin=\"0\" hidden=\"a.png\" xh=\"300\" yh=\"200\"/>"
        "</layout>");
    CFtd& g = env.Start(1);
    ASSERT_FALSE(g.Failed()) << FtdEnv::BoxText();
    ASSERT_EQ(g.Pictures().size(), 3u);
    EXPECT_FALSE(g.Pictures()[0].coin);
    EXPECT_EQ(g.Pictures()[0].open, nullptr) << "read for coin pictures only";
    EXPECT_TRUE(g.Pictures()[1].coin);
    EXPECT_NE(g.Pictures()[1].open, nullptr);
    // A coin of 0 reads as no coin, so only the second of the three pictures is not a difference:
    // 3 - 1 = 2.
    EXPECT_EQ(g.DifferencesLeft(), 2);
    // Both halves must hold the same region object. The null check after it rules out that they
    // are equal only because neither has a picture.
    CPicturesSet& m = *g.MainDialog();
    EXPECT_EQ(m.GetElementObject<CTextureRegion>(CPictureGame::kBackId),
              m.GetElementObject<CTextureRegion>(CFtd::kRightBackId));
    EXPECT_NE(m.GetElementObject<CTextureRegion>(CPictureGame::kBackId), nullptr);
    double x = 0, y = 0;
    // Index 2 is the third picture, with xh 300. Its copy lies one half further right, at 300 +
    // 683 = 983.
    m.GetElementPos(CFtd::kRightCopyBaseId + 2, &x, &y);
    EXPECT_EQ(x, 300 + 683);
    EXPECT_EQ(m.FindElement(CFtd::kRightCopyBaseId)->z, CFtd::kCopyZ);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << FtdEnv::BoxText();
}

TEST_F(FtdLayout, FilesThatCannotBePlayedAsTheyStandGiveTheirBoxesAndPlayGoesOn) {
    const std::string pic = "<picture hidden=\"a.png\" xh=\"10\" yh=\"20\"/>";
    // Coins are no differences, so a layout that has only this picture leaves nothing to find and
    // cannot be played.
    const std::string coin = "<picture coin=\"1\" hidden=\"a.png\" open=\"open.png\" xh=\"10\" yh=\"20\"/>";
    const std::string back = "<layout level=\"1\" back=\"back.png\">";
    std::string many;
    for (int i = 0; i < 31; ++i) many += pic;
    const Broken cases[] = {
        {"no file", "", -1, "ftd\\layouts.xml"},
        {"broken XML", back + pic, -1, "not well-formed"},
        {"no layout for the level", "<layout level=\"2\">" + pic + "</layout>", -1, "no layout"},
        {"coins only", back + coin + "</layout>", -1, "no difference"},
        {"31 pictures", back + many + "</layout>", 30, "at most 30"},
        {"a hidden picture missing", back + "<picture hidden=\"gone.png\"/>" + pic + "</layout>", 1, "gone.png"},
    };
    for (const Broken& c : cases) {
        platform::testing::MessageBoxes().clear();
        if (c.file.empty()) env.kiln.files.erase(CFtd::kLayoutFile);
        else env.SetLayout(c.file);
        CFtd& g = env.Start(1);
        const std::string boxes = FtdEnv::BoxText();
        EXPECT_NE(boxes.find(c.box), std::string::npos) << c.name << boxes;
        EXPECT_EQ(g.Failed(), c.pictures < 0) << c.name;
        if (c.pictures >= 0) {
            EXPECT_EQ(int(g.Pictures().size()), c.pictures) << c.name;
        } else {
            env.Frame();
            EXPECT_EQ(env.game, nullptr) << c.name << ": reported at the first frame";
            EXPECT_FALSE(env.owner.completed);
        }
    }
    EXPECT_EQ(g_profileManager->GetProfile(0)->HogCompleted, 0);
}

}  // namespace
}  // namespace picturetest
