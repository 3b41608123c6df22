// The mahjong on the built sample content: with the tiles' texture pack loaded as the
// loading screen loads it, every picture, sound, dialog and lesson the game asks for
// is there, the pictures made at twice their size are, and the dialogs hold the
// elements the game addresses.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/minigames/mahjong.h"
#include "tests/match3/m3_content_env.h"
#include "tests/support/content_check.h"

namespace {

class NullOwner : public CMessage {
public:
    void OnMessage(int, CPicturesSet*) override {}
};

class SampleMahjongContent : public m3play::ContentBoardTest {
protected:
    void SetUp() override {
        ContentBoardTest::SetUp();
        if (HasFatalFailure()) return;
        StartProfiles();
        // The texture packs of the loading screen's list.
        char* list = CResourceManager::LoadTextFile("reslist.xml");
        ASSERT_NE(list, nullptr);
        TiXmlDocument doc;
        doc.Parse(list);
        std::free(list);
        for (const TiXmlElement* e = doc.FirstChildElement("texpack"); e; e = e->NextSiblingElement("texpack")) {
            ++packs;
            EXPECT_TRUE(g_resourceManager->LoadTexPack(e->Attribute("subdef"))) << e->Attribute("subdef");
        }
    }
    int packs = 0;
};

TEST_F(SampleMahjongContent, EveryPictureSoundDialogAndLessonTheGameAsksForIsThere) {
    testsupport::ContentRecorder recorder;
    NullOwner owner;
    for (int number : {1, 2}) {
        SCOPED_TRACE("mahjong " + std::to_string(number));
        CMhj game;
        game.Start(&owner, number);
        EXPECT_TRUE(game.IsPlayable());
        // The lessons open as the game would open them.
        for (const char* lesson : {CMhj::kTileLockedHint, CMhj::kFindPairsHint, CMhj::kLeavesHint, CMhj::kUseSlotHint,
                                   CMhj::kStuckHint}) {
            CHint hint;
            hint.Create(&game, lesson, 0);
            ASSERT_NE(hint.Set(), nullptr);
            EXPECT_GT(hint.Set()->Elements().size(), 1u) << lesson;
        }
        CPicturesSet* main = game.MainDialog();
        ASSERT_NE(main, nullptr);
        struct Need {
            int id, kind;
        };
        for (const Need& n : {Need{CMhj::kSkipId, PictureElement_Button}, Need{CMhj::kHintId, PictureElement_Button},
                              Need{CMhj::kHintBarId, PictureElement_Texture},
                              Need{CMhj::kChargedEffectId, PictureElement_Ps},
                              Need{CMhj::kChargedGlowId, PictureElement_Ps},
                              Need{CMhj::kChargingEffectId, PictureElement_Ps}, Need{CMhj::kSlotId, PictureElement_Button},
                              Need{CMhj::kUndoId, PictureElement_Button}, Need{CMhj::kHelpId, PictureElement_Button}}) {
            const CPictureElement* e = main->FindElement(n.id);
            ASSERT_NE(e, nullptr) << "element " << n.id;
            EXPECT_EQ(e->kind, n.kind) << "element " << n.id;
        }
        // The slot tile lies in the slot button's well.
        const CPictureElement* slot = main->FindElement(CMhj::kSlotId);
        EXPECT_LT(slot->tx1, CMhj::kSlotX + 20);
        EXPECT_GT(slot->tx2, CMhj::kSlotX + 95);
        EXPECT_LT(slot->ty1, CMhj::kSlotY + 6);
        EXPECT_GT(slot->ty2, CMhj::kSlotY + 83);
    }
    CPicturesSet stuck(&owner, 0);
    EXPECT_TRUE(stuck.Load(CMhj::kNoMoreMovesFile));
    for (int id : {CMhj::kNewDealId, CMhj::kGiveUpId}) {
        const CPictureElement* e = stuck.FindElement(id);
        EXPECT_TRUE(e && e->kind == PictureElement_Button) << "no-more-moves button " << id;
    }
    testsupport::ExpectNoContentMisses(recorder);
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << Boxes();
}

// The tile and the symbols are drawn at half size and so made at twice the tile's
// 112 x 104; the masks over the face at the size they show.
TEST_F(SampleMahjongContent, TheTilePicturesComeFromOnePackAtTheirSizes) {
    EXPECT_GE(packs, 1);
    struct Case {
        std::string name;
        double w, h;
    };
    std::vector<Case> cases = {{"MAHJONG_block_shadow_free_01.png", 224, 208}, {"gloss.png", 192, 168},
                               {"TopEffect.png", 96, 28},    {"MAHJONG_mask_black_common.png", 96, 93},
                               {"MAHJONG_mask_green.png", 100, 90}};
    for (int i = 1; i <= kMhjSymbolCount; ++i) cases.push_back({"Item" + std::to_string(i) + ".png", 184, 160});
    TextureHandle atlas = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextureRegion* region = g_resourceManager->GetTexture(("graph\\pyramid\\Symbols\\" + c.name).c_str());
        ASSERT_NE(region, nullptr);
        double w = 0, h = 0;
        region->GetSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        if (!atlas) atlas = region->Texture();
        EXPECT_EQ(region->Texture(), atlas) << "one texture, so the tiles draw in one batch";
    }
}

}  // namespace
