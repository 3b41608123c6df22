// Stones: one damage step a pass whatever the number of matches beside it, the third
// step breaks it, chips on the first two, the hit flash in between; the wall stone
// never falls and casts a shadow, the plain stone falls and casts none.
#include <gtest/gtest.h>

#include "match3/items/stone_item.h"
#include "tests/match3/items/blocker_fixture.h"

namespace {

using m3test::BlockerFixture;

class StoneTest : public BlockerFixture {
protected:
    CM3StoneItem* Middle(int type) {
        Build({"a b c", "d . e", "f g h"});
        return Put(1, 1, std::make_unique<CM3StoneItem>(board, type));
    }
};

TEST_F(StoneTest, EachPassCountsOneHitAndTheThirdBreaksTheStone) {
    struct Pass {
        std::vector<std::pair<int, int>> matched;
        double waitBefore;  // seconds of frames before the pass
        int damage;
        bool dying;
        size_t chips;  // shard effects started so far
    };
    const std::vector<Pass> passes = {
        {{{0, 1}, {2, 1}, {1, 0}}, 0.0, 1, false, 1},  // three sides at once: one step
        {{{1, 2}}, 0.05, 1, false, 1},                 // the flash still runs: no hit
        {{{1, 2}}, 0.1, 2, false, 2},
        {{{0, 0}}, 0.2, 2, false, 2},  // a corner is no neighbour
        {{{2, 1}}, 0.0, 2, true, 2},   // broken: no chips, its pieces come with its death
    };
    CM3StoneItem* stone = Middle(CM3StoneItem::kPlainStone);
    for (size_t i = 0; i < passes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pass " << i + 1);
        const Pass& p = passes[i];
        Step(stone, p.waitBefore);
        CM3MatchMask mask{};
        for (auto [c, r] : p.matched) mask[size_t(CellIndex(c, r))] = 1;
        board.RunPass(EM3Pass::Stones, mask);
        EXPECT_EQ(stone->damage, p.damage);
        EXPECT_EQ(stone->dying, p.dying);
        EXPECT_EQ(board.Effects().shards.size(), p.chips);
    }
    EXPECT_EQ(stone->hitFlash, 0.0) << "a breaking stone shows no flash";
}

TEST_F(StoneTest, AWallStoneNeverFallsAndCastsAShadowAPlainStoneNeither) {
    struct Case {
        int type;
        bool falls;
        size_t shadowQuads;
    };
    env.kiln.AddPicture("graph\\m3\\Stone\\Shadow.png", 80, 80);
    env.kiln.AddPicture("graph\\m3\\Stone\\wall01_1.png", 128, 128);
    env.kiln.AddPicture("graph\\m3\\Stone\\stone1_1.png", 128, 128);
    board.ForTesting().assets.LoadGraphics();
    const Case cases[] = {{CM3StoneItem::kWallStone, false, 1}, {CM3StoneItem::kPlainStone, true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        Build({"a . b", ". . ."});
        CM3StoneItem* stone = Put(1, 0, std::make_unique<CM3StoneItem>(board, k.type));
        stone->look = 0;
        board.ForTesting().turn.fallPause = 0;
        EXPECT_EQ(board.CanFallFrom(1, 0, 0), k.falls);
        env.kiln.quads.clear();
        stone->Render(20);
        EXPECT_EQ(env.kiln.quads.size(), k.shadowQuads);
        env.kiln.quads.clear();
        stone->Render(21);
        EXPECT_EQ(env.kiln.quads.size(), 1u) << "the stone itself";
    }
}

TEST_F(StoneTest, TheFlashCrossFadesFromThePreviousDamagePicture) {
    for (int d = 1; d <= 3; ++d) {
        env.kiln.AddPicture("graph\\m3\\Stone\\stone1_" + std::to_string(d) + ".png", 128, 128);
    }
    board.ForTesting().assets.LoadGraphics();
    CM3StoneItem* stone = Middle(CM3StoneItem::kPlainStone);
    stone->look = 0;
    board.RunPass(EM3Pass::Stones, Mask({{0, 1}}));
    Step(stone, 0.05);
    env.kiln.quads.clear();
    stone->Render(21);
    ASSERT_EQ(env.kiln.quads.size(), 2u);
    auto nameOf = [&](const GfxQuad& q) { return env.kiln.textures.at(q.tex).name; };
    EXPECT_EQ(nameOf(env.kiln.quads[0]), "graph\\m3\\Stone\\stone1_1.png");
    EXPECT_EQ(nameOf(env.kiln.quads[1]), "graph\\m3\\Stone\\stone1_2.png");
    const int before = int(env.kiln.quads[0].v[0].color >> 24), after = int(env.kiln.quads[1].v[0].color >> 24);
    EXPECT_NEAR(before, 128, 3);
    EXPECT_NEAR(after, 127, 3);
}

}  // namespace
