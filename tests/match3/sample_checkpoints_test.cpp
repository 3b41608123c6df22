// The sample content's checkpoints ("Hints\checkpoints.xml"): every level they name
// is in the level list; on that level each checkpoint loads with its targets on the
// board, following what stands there, and its bubble file opens with the darkening
// element its hint mask names; the first level shows its bubble at the start with
// the holes around its tiles.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdlib>
#include <set>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/xml_document.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/m3.h"
#include "match3/m3_hint_manager.h"
#include "platform/system.h"
#include "tests/match3/m3_content_env.h"

namespace {

class SampleCheckpoints : public m3play::ContentBoardTest {
protected:
    void SetUp() override {
        ContentBoardTest::SetUp();
        if (HasFatalFailure()) return;
        StartProfiles();
    }
};

TEST_F(SampleCheckpoints, LoadAndResolveAgainstTheirLevels) {
    TiXmlDocument doc;
    ASSERT_EQ(CResourceManager::LoadXmlFile(CM3HintManager::kCheckpointsFile, &doc, TIXML_ENCODING_UNKNOWN),
              XmlRead::Whole);
    const TiXmlElement* root = doc.FirstChildElement();
    ASSERT_NE(root, nullptr);
    std::set<int> levels;
    for (const TiXmlElement* lv = root->FirstChildElement("Level"); lv; lv = lv->NextSiblingElement("Level")) {
        int xml = 0;
        lv->QueryIntAttribute("xml", &xml);
        SCOPED_TRACE(testing::Message() << "level file " << xml);
        EXPECT_TRUE(levels.insert(xml).second) << "one Level element a level";
        size_t written = 0;
        for (const TiXmlElement* c = lv->FirstChildElement("Checkpoint"); c; c = c->NextSiblingElement("Checkpoint"))
            ++written;
        const int ordinal = OrdinalOfFile(xml);
        ASSERT_GT(ordinal, 0) << "not in the level list";
        platform::testing::MessageBoxes().clear();
        CM3& b = StartLevel(ordinal);
        ASSERT_TRUE(b.Level().loaded) << Boxes();
        const auto& checkpoints = b.Hints().Checkpoints();
        ASSERT_EQ(checkpoints.size(), written);
        ASSERT_TRUE(b.Hints().TargetsResolved());
        for (const CM3Checkpoint& c : checkpoints) {
            SCOPED_TRACE(testing::Message() << "checkpoint " << c.number);
            EXPECT_FALSE(c.hintFile.empty());
            for (const CM3HintTarget& t : c.targets) {
                EXPECT_TRUE(b.CellExists(t.column, t.row)) << t.column << "," << t.row;
                if (t.trackedItem) EXPECT_GE(t.followedId, 0) << "nothing to follow at " << t.column << "," << t.row;
                if (t.creature) EXPECT_GT(t.followedId, 0) << "no creature at " << t.column << "," << t.row;
            }
            CPicturesSet set(nullptr, 0);
            ASSERT_TRUE(set.Load(c.hintFile.c_str())) << c.hintFile;
            if (c.hintMask != 0)
                EXPECT_NE(set.GetElementObject<CTextureRegion>(c.hintMask), nullptr)
                    << "the hint mask names no picture in " << c.hintFile;
        }
    }
    EXPECT_TRUE(levels.count(1)) << "the first level teaches the swap";
}

TEST_F(SampleCheckpoints, TheFirstLevelShowsItsBubbleAtTheStartWithHolesAroundItsTiles) {
    CM3& b = StartLevel(1);
    ASSERT_TRUE(b.Level().loaded);
    ASSERT_TRUE(m3play::StepUntil(b, [&] { return b.Screen().tutorialHint != nullptr; }, 60 * 5));
    int tiles = 0;
    for (const CM3Cell* cell : b.Cells()) tiles += cell->tile;
    EXPECT_EQ(int(b.Hints().Highlights().size()), tiles);
    // A player's click after a second closes it; the hint button then waits.
    ASSERT_TRUE(m3play::StepUntil(b, [&] { return b.Screen().tutorialHint == nullptr; }, 60 * 5));
    m3play::StepFrames(b, 5);
    EXPECT_TRUE(b.Hints().HintAvailable());
    EXPECT_NE(g_profileManager->GetOnceCheckpoint(1), 0);
}

TEST_F(SampleCheckpoints, TheToggleLevelLeadsFromItsBlockedTilesToTheRedButton) {
    const int ordinal = OrdinalOfFile(61);
    ASSERT_GT(ordinal, 0);
    CM3& b = StartLevel(ordinal);
    ASSERT_TRUE(b.Level().loaded) << Boxes();
    ASSERT_TRUE(b.GetCell(8, 2)->blocked && b.GetCell(9, 2)->blocked);
    ASSERT_TRUE(m3play::StepUntil(b, [&] { return b.Screen().tutorialHint != nullptr; }, 60 * 5));
    std::set<std::pair<int, int>> lit;
    double x0, y0;
    b.CellToScreen(0, 0, &x0, &y0);
    for (const CM3Highlight& h : b.Hints().Highlights())
        lit.insert({(h.left + 9 - int(x0)) / b.CellWidth(), (h.top + 9 - int(y0)) / b.CellHeight()});
    // The tiles, the button at (6, 4) and the cells beside it on the board.
    const std::set<std::pair<int, int>> expected = {{8, 2}, {9, 2}, {6, 4}, {7, 4}, {6, 3}, {6, 5}};
    EXPECT_EQ(lit, expected);
}

}  // namespace
