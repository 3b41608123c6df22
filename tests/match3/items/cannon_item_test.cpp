// Cannons: the breech finding its muzzle and fuse, the cells that stop a ball, the
// shot (its target, its flight time, one shot at a time), what the ball does to what
// it meets, the cannon leaving once its line is clear, and the Cannon attribute of
// level files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/effects/particle_system.h"
#include "match3/items/bomb_items.h"
#include "match3/items/box_item.h"
#include "match3/items/cannon_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/iron_box_item.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/match3/items/item_level_fixture.h"
#include "tests/match3/m3_test_env.h"

using m3test::BoardEnv;
using m3test::BuildBoard;
using m3test::KindItem;
using m3test::TurnFrame;

namespace {

// One frame of a sixtieth of a second, so frame counts in the tests read as time: 60 frames make
// one second, 30 half a second.
constexpr double kDt = 1.0 / 60;

// (Public: the cases' set-ups reach it.)
class CannonTest : public ::testing::Test {
public:
    CannonTest() {
        // Fuse effects that run until they are stopped.
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        Attributes fuse = PsiAttributes();
        // Equal lower and upper bounds give each particle the same life of 0.2 seconds.
        fuse["ParticleLifeMin"] = fuse["ParticleLifeMax"] = "0.2";
        for (const char* name : {"particles\\cannon_fuse1.psi", "particles\\cannon_fuse2.psi"})
            env.kiln.AddFile(name, EffectXml("ps", fuse));
        // Comes last, once the picture and both effect files have been added; the test of the
        // breech expects both effects to exist on a lit fuse cell.
        board.ForTesting().assets.LoadGraphics();
    }
    // Gives null where the cell holds no cannon, which the test of the leaving cannon uses to see
    // that it has gone. The cell owns the item, so look the cannon up again after each BuildBoard
    // instead of keeping an old pointer.
    CM3CannonItem* Cannon(int c, int r) { return m3_cannons::CannonIn(board.GetCell(c, r)); }
    // Builds an item from the board and the given arguments and puts it in place of whatever the
    // cell held. The cell's own flags, such as cover or ice, are left as they are. The returned
    // pointer does not own the item and is good only while the cell keeps it.
    template <class Item, class... Args>
    Item* Put(int c, int r, Args... args) {
        CM3Cell* cell = board.GetCell(c, r);
        auto item = std::make_unique<Item>(board, args...);
        item->PlaceIn(*cell);
        // Taken before the move, because item is null afterwards.
        Item* raw = item.get();
        cell->item = std::move(item);
        return raw;
    }
    // Fires the cannon as a match on its fuse cell does.
    void MatchOnFuse(const CM3CannonItem& cannon) {
        // The mask starts with no cell matched, and only the fuse cell is set. The cannon must
        // have a fuse: without one, fuseColumn and fuseRow are the breech's own cell.
        CM3MatchMask mask{};
        mask[size_t(CellIndex(cannon.fuseColumn, cannon.fuseRow))] = 1;
        m3_cannons::FireCannonsNextToMatch(board, mask, false);
    }
    // Frames until the ball of that cannon has landed (at most five seconds).
    void UntilLanded(const CM3CannonItem* cannon) {
        // Returns at once if the cannon is not firing, so callers check firing first; otherwise a
        // shot that never started would look like one that landed. These are frames of the whole
        // board, so figures can fall and match meanwhile.
        for (int i = 0; i < 300 && cannon->firing; ++i) TurnFrame(board, kDt);
    }

    // Must stay declared before board, since members are initialised in this order and board is
    // made by env.
    BoardEnv env;
    CM3& board = env.NewBoard();
};

// In the drawn lines N is a breech and n a muzzle. The fuse cell mirrors the muzzle across the
// breech: with the breech at (0, 1) and the muzzle at (0, 2) the fuse is at (0, 0). Muzzles are
// looked for below before right, and right before left, and a muzzle that no breech takes is
// reported as a fault of its own cell.
TEST_F(CannonTest, TheBreechFindsItsMuzzleBesideItAndLightsTheFuseBehindIt) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int c, r;  // the breech
        bool fuse;
        // Directions are 0 left, 1 right, 2 down and 3 up. A breech without a muzzle keeps
        // direction 0 and its own cell as muzzle and fuse; one whose fuse would fall off the board
        // or on a hole still has its muzzle and direction, but its fuse stays at its own cell.
        int direction, muzzleC, muzzleR, fuseC, fuseR;
        std::vector<std::pair<int, int>> faults;  // the cells the level file's box names
    } cases[] = {
        {"right", {"a N n b"}, 1, 0, true, 1, 2, 0, 0, 0, {}},
        {"left", {"b n N a"}, 2, 0, true, 0, 1, 0, 3, 0, {}},
        {"down", {"a", "N", "n", "b"}, 0, 1, true, 2, 0, 2, 0, 0, {}},
        {"up", {"b", "n", "N", "a"}, 0, 2, true, 3, 0, 1, 0, 3, {}},
        {"below before right: the muzzle on the right has no breech", {"a a a", "a N n", "a n a"}, 1, 1, true, 2, 1, 2,
         1, 0, {{2, 1}}},
        {"no muzzle", {"a N b"}, 1, 0, false, 0, 1, 0, 1, 0, {{1, 0}}},
        {"the fuse off the board", {"N n a"}, 0, 0, false, 1, 1, 0, 0, 0, {{0, 0}}},
        {"the fuse on a hole", {"# N n a"}, 1, 0, false, 1, 2, 0, 1, 0, {{1, 0}}},
        {"a muzzle beside a breech taken by another", {"a n N n b"}, 2, 0, true, 1, 3, 0, 1, 0, {{1, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Message boxes pile up over the cases, and the count below is for this case alone.
        platform::testing::MessageBoxes().clear();
        BuildBoard(board, k.lines);
        const CM3CannonItem* cannon = Cannon(k.c, k.r);
        ASSERT_NE(cannon, nullptr);
        EXPECT_TRUE(cannon->IsBreech());
        EXPECT_EQ(cannon->HasFuse(), k.fuse);
        EXPECT_EQ(cannon->direction, k.direction);
        EXPECT_EQ(cannon->muzzleColumn, k.muzzleC);
        EXPECT_EQ(cannon->muzzleRow, k.muzzleR);
        EXPECT_EQ(cannon->fuseColumn, k.fuseC);
        EXPECT_EQ(cannon->fuseRow, k.fuseR);
        if (k.fuse) {
            const CM3Cell* fuse = board.GetCell(k.fuseC, k.fuseR);
            EXPECT_TRUE(fuse->cannonMark);
            EXPECT_NE(fuse->cannonEffects[0], nullptr);
            EXPECT_NE(fuse->cannonEffects[1], nullptr);
        } else {
            // The whole board is searched, because a breech without a fuse must not leave a mark
            // on some other cell either.
            for (const CM3Cell* cell : board.Cells()) EXPECT_FALSE(cell->cannonMark) << "no fuse anywhere";
        }
        // Stops the test on a different count, so that the loop below can index both lists alike.
        // The faults must be listed in the order the boxes appear.
        ASSERT_EQ(env.Boxes().size(), k.faults.size());
        for (size_t i = 0; i < k.faults.size(); ++i)
            EXPECT_NE(env.Boxes()[i].find("Cell " + std::to_string(k.faults[i].first) + " of Line " +
                                          std::to_string(k.faults[i].second)),
                      std::string::npos)
                << env.Boxes()[i];
    }
}

// Each case changes only the middle cell of a fresh row of three. Cover, ice, freezing, a
// creature, a flask or the hidden target mark stop the ball even over a plain figure, which by
// itself lets it pass. Falling and dying items let it pass though they would stop it at rest: the
// falling figure is chained and the dying item is a box for just that reason.
TEST_F(CannonTest, ABallStopsAtTheFirstCellThatHoldsWhatABallHits) {
    struct Case {
        const char* what;
        std::function<void(CannonTest&, CM3Cell&)> setUp;
        bool stops;
    } cases[] = {
        {"a figure", [](CannonTest&, CM3Cell&) {}, false},
        {"an empty cell", [](CannonTest&, CM3Cell& c) { c.item.reset(); }, false},
        {"a chained figure", [](CannonTest&, CM3Cell& c) { c.item->chained = true; }, true},
        {"a falling figure", [](CannonTest&, CM3Cell& c) { c.item->falling = true, c.item->chained = true; }, false},
        {"a dying box", [](CannonTest& t, CM3Cell& c) { t.Put<CM3BoxItem>(c.column, c.row, 0)->dying = true; }, false},
        {"covered", [](CannonTest&, CM3Cell& c) { c.cover = true; }, true},
        {"iced", [](CannonTest&, CM3Cell& c) { c.iced = true; }, true},
        {"freezing", [](CannonTest&, CM3Cell& c) { c.frozen = true; }, true},
        {"a creature", [](CannonTest&, CM3Cell& c) { c.creature.present = true; }, true},
        {"a hidden target", [](CannonTest&, CM3Cell& c) { c.desc.HiddenCannonTarget = 1; }, true},
        {"under a flask", [](CannonTest&, CM3Cell& c) { c.locks[M3Lock_Flask] = true; }, true},
        {"a box", [](CannonTest& t, CM3Cell& c) { t.Put<CM3BoxItem>(c.column, c.row, 0); }, true},
        {"a stone", [](CannonTest& t, CM3Cell& c) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Stone)); }, true},
        {"a leaf", [](CannonTest& t, CM3Cell& c) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Leaf)); }, true},
        {"a bomb button", [](CannonTest& t, CM3Cell& c) { t.Put<CM3BombButtonItem>(c.column, c.row); }, true},
        {"a bomb", [](CannonTest& t, CM3Cell& c) { t.Put<CM3BombBombButtonItem>(c.column, c.row, 1); }, false},
        {"a stump", [](CannonTest& t, CM3Cell& c) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Stump)); }, true},
        {"an iron box", [](CannonTest& t, CM3Cell& c) { t.Put<CM3MovingObjectItem>(c.column, c.row); }, true},
        {"a key", [](CannonTest& t, CM3Cell& c) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Key)); }, false},
        {"another cannon", [](CannonTest& t, CM3Cell& c) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Cannon)); },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, {"a b c"});
        k.setUp(*this, *board.GetCell(1, 0));
        EXPECT_EQ(m3_cannons::CellStopsCannonBall(board, 1, 0), k.stops);
    }
    // Coins by type: plain, dusty, stoned and held by a creature stop a ball.
    for (int type = 1; type <= 9; ++type) {
        SCOPED_TRACE(type);
        // A new row for each type, so that no coin is tested on what the one before it left in the
        // cell.
        BuildBoard(board, {"a b c"});
        m3test::PutCoin(board, 1, 0, type);
        EXPECT_EQ(m3_cannons::CellStopsCannonBall(board, 1, 0), type == 1 || type == 2 || type == 5 || type == 9);
    }
    // Only columns 0 to 2 were drawn. The function has to answer for coordinates without a playing
    // cell too, since a ball's line can cross holes and run to the edge of the board.
    EXPECT_FALSE(m3_cannons::CellStopsCannonBall(board, 5, 0)) << "a hole";
    EXPECT_FALSE(m3_cannons::CellStopsCannonBall(board, -1, 0)) << "outside the board";
}

TEST_F(CannonTest, AMatchOnTheFuseFiresAtTheFirstStopPastFiguresAndHolesOnce) {
    // The muzzle is in column 2, the hole in column 4, and the two boxes, drawn as 6, are in
    // columns 7 and 9. The figures in columns 3, 5 and 6 do not stop the ball.
    BuildBoard(board, {"a N n b # c d 6 e 6"});
    CM3CannonItem* cannon = Cannon(1, 0);
    CM3MatchMask elsewhere{};
    // Column 3 is in the line of fire but is not the fuse, so a match there must not fire the
    // cannon.
    elsewhere[size_t(CellIndex(3, 0))] = 1;
    m3_cannons::FireCannonsNextToMatch(board, elsewhere, false);
    EXPECT_FALSE(cannon->firing) << "a match elsewhere";
    MatchOnFuse(*cannon);
    ASSERT_TRUE(cannon->firing);
    EXPECT_EQ(cannon->aimColumn, 7);
    EXPECT_EQ(cannon->aimRow, 0);
    // From muzzle column 2 to column 7 is 5 cells, so the flight takes (5 + 1) * 0.18 = 1.08
    // seconds.
    EXPECT_DOUBLE_EQ(cannon->flightTime, 0.18 * 6) << "five cells from the muzzle, plus one";
    EXPECT_DOUBLE_EQ(board.GetCell(0, 0)->cannonCountdown, 1.0) << "the fuse flashes";

    // A second match on the fuse while the ball flies fires nothing more.
    for (int i = 0; i < 30; ++i) TurnFrame(board, kDt);
    // After 30 frames half a second of the 1.08 has passed, so the ball is still on its way. No
    // frame runs between this reading and the check, so any difference would mean that the second
    // match had restarted the shot.
    const double ballTime = cannon->ballTime;
    MatchOnFuse(*cannon);
    EXPECT_DOUBLE_EQ(cannon->ballTime, ballTime);
    UntilLanded(cannon);
    // The landing is seen only at a frame, so the time may miss 1.08 by up to one frame.
    EXPECT_NEAR(cannon->ballTime, 1.08, kDt);
    // The box may still be on its way out or already removed from its cell; both count as hit. The
    // second box, in column 9, shows that the ball goes no further than its target.
    EXPECT_TRUE(board.GetCell(7, 0)->item == nullptr || board.GetCell(7, 0)->item->dying) << "the box it hit";
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(9, 0)), 6) << "the box behind it";

    // Nothing in its line: no shot.
    BuildBoard(board, {"a N n b c d"});
    // The board was built anew, so the cannon is looked up again; the pointer used above belongs
    // to the earlier board.
    MatchOnFuse(*Cannon(1, 0));
    EXPECT_FALSE(Cannon(1, 0)->firing);
}

// The creature is held from the moment of the shot, not from the landing, and the ball costs it
// one hit point, from 4 to 3. The figure in row 3 does not stop the ball, so the creature in row 4
// is the target.
TEST_F(CannonTest, ACreatureInTheLineIsHeldUntilTheBallHitsIt) {
    BuildBoard(board, {"a", "N", "n", "b", "c"});
    m3_creatures::CreateCreature(board, 0, 4, 3);
    // The creature is part of the cell, so this reference stays good while frames run.
    CM3Creature& creature = board.GetCell(0, 4)->creature;
    creature.state = M3Creature_Awake;
    ASSERT_EQ(creature.hitPoints, 4);
    CM3CannonItem* cannon = Cannon(0, 1);
    MatchOnFuse(*cannon);
    ASSERT_TRUE(cannon->firing);
    EXPECT_EQ(cannon->aimRow, 4);
    EXPECT_TRUE(creature.held);
    UntilLanded(cannon);
    EXPECT_EQ(creature.hitPoints, 3);
    EXPECT_FALSE(creature.held) << "free to walk again";
    EXPECT_FALSE(board.GetCell(0, 4)->item->dying) << "the figure under it is left";
}

// A ball that never lands, its breech gone while it flies, lets the creature go; a
// creature two balls fly at waits for the second.
TEST_F(CannonTest, AHeldCreatureIsLetGoOnceNoBallFliesAtItAnyMore) {
    // One cannon fires down column 0 and one left along row 4, both at (0, 4).
    const std::vector<std::string> lines = {"a b c d e", "N c d e a", "n d e a b", "b e a b c", "c a n N a"};
    // Sets up both halves of the test alike: a new board with an awake creature at full hit
    // points. Pointers to cannons from an earlier call must not be used after it.
    const auto start = [&] {
        BuildBoard(board, lines);
        m3_creatures::CreateCreature(board, 0, 4, 3);
        board.GetCell(0, 4)->creature.state = M3Creature_Awake;
        return &board.GetCell(0, 4)->creature;
    };
    CM3Creature* creature = start();
    MatchOnFuse(*Cannon(0, 1));
    ASSERT_TRUE(Cannon(0, 1)->firing);
    EXPECT_TRUE(creature->held);
    // The breech goes (as a delivery into its cell clears it) while its ball flies.
    CM3Item::DestroyFrom(board.GetCell(0, 1)->item);
    // Checked before any frame runs, so the destruction of the breech itself has to release the
    // creature.
    EXPECT_FALSE(creature->held) << "no ball will land on it";
    // The flight would last (2 + 1) * 0.18 = 0.54 seconds, so one second is well past the moment
    // the ball would have landed.
    for (int i = 0; i < 60; ++i) TurnFrame(board, kDt);
    EXPECT_EQ(creature->hitPoints, 4) << "the lost ball hits nothing";

    creature = start();
    CM3CannonItem* down = Cannon(0, 1);
    CM3CannonItem* left = Cannon(3, 4);
    MatchOnFuse(*down);
    // Both flights take 0.54 seconds, as each muzzle is two cells from the creature. Firing the
    // second cannon 10 frames later keeps its ball in the air for about 10 frames after the first
    // has landed, which is when the creature must still be held.
    for (int i = 0; i < 10; ++i) TurnFrame(board, kDt);
    MatchOnFuse(*left);
    ASSERT_TRUE(down->firing);
    ASSERT_TRUE(left->firing);
    EXPECT_EQ(left->aimColumn, 0);
    UntilLanded(down);
    EXPECT_EQ(creature->hitPoints, 3);
    EXPECT_TRUE(creature->held) << "the second ball still flies at it";
    UntilLanded(left);
    EXPECT_FALSE(creature->held);
}

// What the ball does to the cell it lands in, for a cannon firing left, right, down
// and up: the box's shield takes it only on the side facing the cannon.
TEST_F(CannonTest, TheBallHitsWhatItMeetsByWhatItIs) {
    // One direction of fire. Each drawing has a box, 6, in the target cell, which a case's setUp
    // may replace.
    struct Way {
        const char* name;
        std::vector<std::string> lines;
        int c, r;    // the breech
        int tc, tr;  // the cell the ball lands in
        // Lies behind the target as the ball sees it, so an item put here is not between the
        // muzzle and the target.
        int bc, br;  // the cell beyond it
        // Shield levels 1 to 4 are right, top, left and bottom. A ball flying left reaches the
        // target's right side, hence 1. The case with the shield turned away takes shield % 4 + 1,
        // which is always another side: 1 gives 2, and 4 gives 1.
        int shield;  // the box level whose shield faces the cannon
    } ways[] = {
        {"left", {"a 6 n N b"}, 3, 0, 1, 0, 0, 0, 1},
        {"right", {"a N n 6 b"}, 1, 0, 3, 0, 4, 0, 3},
        {"down", {"a", "N", "n", "6", "b"}, 0, 1, 0, 3, 0, 4, 2},
        {"up", {"b", "6", "n", "N", "a"}, 0, 3, 0, 1, 0, 0, 4},
    };
    // Each case runs once for each way: setUp changes the target cell before the shot, and check
    // looks at it after the landing.
    struct Case {
        const char* what;
        std::function<void(CannonTest&, CM3Cell&, const Way&)> setUp;
        std::function<void(CannonTest&, CM3Cell&, const Way&)> check;
    } cases[] = {
        {"a box breaks",
         [](CannonTest& t, CM3Cell& c, const Way&) { t.Put<CM3BoxItem>(c.column, c.row, 0); },
         [](CannonTest&, CM3Cell& c, const Way&) { EXPECT_TRUE(c.item == nullptr || c.item->dying); }},
        {"a shield facing the ball shakes",
         [](CannonTest& t, CM3Cell& c, const Way& w) { t.Put<CM3BoxItem>(c.column, c.row, w.shield); },
         [](CannonTest&, CM3Cell& c, const Way&) {
             // Makes sure that the box is still there before its state is read.
             ASSERT_EQ(CM3Cell::GetItemKind(&c), M3Kind_Box);
             EXPECT_FALSE(c.item->dying);
         }},
        {"a shield on another side does not",
         [](CannonTest& t, CM3Cell& c, const Way& w) { t.Put<CM3BoxItem>(c.column, c.row, w.shield % 4 + 1); },
         [](CannonTest&, CM3Cell& c, const Way&) { EXPECT_TRUE(c.item == nullptr || c.item->dying); }},
        {"a chain is freed",
         [](CannonTest&, CM3Cell& c, const Way&) {
             // The drawing has a box here, so the case puts in a figure of its own. Only the chain
             // makes that figure stop the ball.
             c.item = CM3StandartItem::Create(c.Board(), 2);
             c.item->PlaceIn(c);
             c.item->chained = true;
         },
         [](CannonTest&, CM3Cell& c, const Way&) {
             // The hit is used up on the chain: the figure stays in the cell and does not die.
             ASSERT_EQ(CM3Cell::GetItemKind(&c), M3Kind_Standart);
             EXPECT_FALSE(c.item->chained);
             EXPECT_FALSE(c.item->dying);
         }},
        {"a plain coin is collected",
         [](CannonTest& t, CM3Cell& c, const Way&) { m3test::PutCoin(t.board, c.column, c.row, M3Coin_Plain); },
         [](CannonTest&, CM3Cell& c, const Way&) {
             EXPECT_TRUE(c.item == nullptr || c.item->dying);
             EXPECT_TRUE(c.hitMark);
         }},
        {"a dusty coin loses its dust",
         [](CannonTest& t, CM3Cell& c, const Way&) { m3test::PutCoin(t.board, c.column, c.row, M3Coin_Dusty); },
         [](CannonTest&, CM3Cell& c, const Way&) {
             const CM3CoinItem* coin = m3_coins::AsCoin(c.item.get());
             ASSERT_NE(coin, nullptr);
             // The new type may be set already or still be waiting as a pending change; either
             // shows that the dust took the hit and not the coin.
             EXPECT_TRUE(coin->type == M3Coin_Plain || coin->changePending);
             EXPECT_FALSE(coin->dying);
         }},
        {"a stoned coin breaks its stone",
         [](CannonTest& t, CM3Cell& c, const Way&) { m3test::PutCoin(t.board, c.column, c.row, M3Coin_Stoned); },
         [](CannonTest&, CM3Cell& c, const Way&) {
             const CM3CoinItem* coin = m3_coins::AsCoin(c.item.get());
             ASSERT_NE(coin, nullptr);
             EXPECT_TRUE(coin->type == M3Coin_Plain || coin->changePending);
         }},
        {"a coin a creature holds is left alone",
         [](CannonTest& t, CM3Cell& c, const Way&) {
             m3test::PutCoin(t.board, c.column, c.row, M3Coin_HeldByCreature);
         },
         [](CannonTest& t, CM3Cell& c, const Way&) {
             const CM3CoinItem* coin = m3_coins::AsCoin(c.item.get());
             ASSERT_NE(coin, nullptr);
             // This coin stops the ball and so can be aimed at, but the hit changes nothing about
             // it.
             EXPECT_EQ(coin->type, M3Coin_HeldByCreature);
             EXPECT_FALSE(coin->dying);
             // One board object serves all the cases, so this also needs the count to be zero
             // after a new build.
             EXPECT_EQ(t.board.Outcome().coinsCollected, 0);
         }},
        {"a bomb button is pressed",
         [](CannonTest& t, CM3Cell& c, const Way& w) {
             // Button and bomb share group 1. The bomb goes beyond the target, out of the ball's
             // way.
             t.Put<CM3BombButtonItem>(c.column, c.row)->SetGroup(1);
             t.Put<CM3BombBombButtonItem>(w.bc, w.br, 1);  // (a button of a group without bombs goes)
         },
         [](CannonTest&, CM3Cell& c, const Way&) {
             auto* button = dynamic_cast<CM3BombButtonItem*>(c.item.get());
             ASSERT_NE(button, nullptr);
             EXPECT_TRUE(button->pressed);
         }},
        {"a stone dies",
         [](CannonTest& t, CM3Cell& c, const Way&) { t.Put<KindItem>(c.column, c.row, int(M3Kind_Stone)); },
         [](CannonTest&, CM3Cell& c, const Way&) { EXPECT_TRUE(c.item == nullptr || c.item->dying); }},
        {"a covered cell is cleared, its item kept",
         [](CannonTest& t, CM3Cell& c, const Way&) {
             // A box of level 0 breaks when a ball hits it bare, so its survival shows that the
             // cover took the whole hit.
             t.Put<CM3BoxItem>(c.column, c.row, 0);
             c.cover = true;
         },
         [](CannonTest&, CM3Cell& c, const Way&) {
             EXPECT_TRUE(c.coverHit);
             ASSERT_NE(c.item, nullptr);
             EXPECT_FALSE(c.item->dying);
         }},
        {"an iced cell's ice breaks, its item kept",
         [](CannonTest& t, CM3Cell& c, const Way&) {
             t.Put<CM3BoxItem>(c.column, c.row, 0);
             c.iced = true;
         },
         [](CannonTest&, CM3Cell& c, const Way&) {
             // The ice may be marked as hit or be gone already; both count as broken.
             EXPECT_TRUE(c.iceHit || !c.iced);
             ASSERT_NE(c.item, nullptr);
             EXPECT_FALSE(c.item->dying);
         }},
        {"a blocked cell takes nothing",
         [](CannonTest& t, CM3Cell& c, const Way&) {
             t.Put<CM3BoxItem>(c.column, c.row, 0);
             // The mark makes the cell a target whatever it holds, so there is a shot to test. The
             // block must then keep the box whole, although a bare box of level 0 would break.
             c.desc.HiddenCannonTarget = 1;
             c.blocked = true;
         },
         [](CannonTest&, CM3Cell& c, const Way&) {
             ASSERT_NE(c.item, nullptr);
             EXPECT_FALSE(c.item->dying);
         }},
    };
    for (const Way& w : ways)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + k.what);
            platform::testing::MessageBoxes().clear();
            BuildBoard(board, w.lines);
            // Cases replace the item in the cell but not the cell, so this reference holds from
            // setUp to check.
            CM3Cell& target = *board.GetCell(w.tc, w.tr);
            k.setUp(*this, target, w);
            CM3CannonItem* cannon = Cannon(w.c, w.r);
            MatchOnFuse(*cannon);
            ASSERT_TRUE(cannon->firing);
            // Without these two checks a ball that landed elsewhere could pass the cases that
            // expect an untouched item.
            ASSERT_EQ(cannon->aimColumn, w.tc);
            ASSERT_EQ(cannon->aimRow, w.tr);
            UntilLanded(cannon);
            k.check(*this, target, w);
        }
}

// Armed or not, the iron box stops the ball in column 3. Only the armed one moves on to the empty
// column 4; the other stays where it is.
TEST_F(CannonTest, AnArmedIronBoxIsPushedOneCellTheBallsWay) {
    struct Case {
        bool armed;
        int endsIn;
    } cases[] = {{true, 4}, {false, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.armed);
        BuildBoard(board, {"a N n b ."});
        Put<CM3MovingObjectItem>(3, 0)->armed = k.armed;
        CM3CannonItem* cannon = Cannon(1, 0);
        MatchOnFuse(*cannon);
        ASSERT_TRUE(cannon->firing);
        // Only the cannon runs until the ball lands, so that nothing falls into the
        // empty cell meanwhile.
        for (int i = 0; i < 60 && cannon->firing; ++i) cannon->Update(kDt);
        ASSERT_FALSE(cannon->firing);
        // From here the whole board runs for one second, so that a push can finish before the box
        // is looked for.
        for (int i = 0; i < 60; ++i) TurnFrame(board, kDt);
        EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(k.endsIn, 0)), M3Kind_MovingObject);
    }
}

// More things keep a cannon than a box its ball could hit: an item still on its way into a cell of
// the line does so too, as do locked and half coins. What is behind the breech does not count,
// even on the fuse cell.
TEST_F(CannonTest, TheCannonLeavesOnceItsLineIsClearAndTheBoardQuiet) {
    struct Case {
        const char* what;
        std::function<void(CM3&)> setUp;
        bool leaves;
    } cases[] = {
        {"a clear line", [](CM3&) {}, true},
        {"a box in its line", [](CM3& b) { b.GetCell(4, 0)->item = std::make_unique<KindItem>(b, M3Kind_Box); },
         false},
        {"a locked coin in its line", [](CM3& b) { m3test::PutCoin(b, 4, 0, M3Coin_Locked); }, false},
        {"a half coin in its line", [](CM3& b) { m3test::PutCoin(b, 4, 0, M3Coin_LeftHalf); }, false},
        {"an item falling in", [](CM3& b) { b.GetCell(3, 0)->incomingItem = CM3StandartItem::Create(b, 1); }, false},
        {"a box behind it", [](CM3& b) { b.GetCell(0, 0)->item = std::make_unique<KindItem>(b, M3Kind_Box); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, {"a N n b c"});
        k.setUp(board);
        // A quiet time of 0.4 is too short and 0.5 is enough. Only the cannon is updated, not the
        // board, so the quiet time stays as set here.
        board.ForTesting().turn.quietTime = 0.4;
        Cannon(1, 0)->Update(kDt);
        EXPECT_FALSE(Cannon(1, 0)->dying) << "the board is not quiet long enough";
        board.ForTesting().turn.quietTime = 0.5;
        Cannon(1, 0)->Update(kDt);
        EXPECT_EQ(Cannon(1, 0)->dying, k.leaves);
        // Updating the breech alone must take both halves away together, or a muzzle would be left
        // without its breech.
        EXPECT_EQ(Cannon(2, 0)->dying, k.leaves) << "the muzzle with it";
        const CM3Cell* fuse = board.GetCell(0, 0);
        EXPECT_EQ(fuse->cannonRise > 0, k.leaves) << "the fuse's tile fades out";
        if (!k.leaves) continue;
        // Dying only starts the departure; a second of full frames lets the items be removed and
        // the fuse go out.
        m3test::RunFrames(board, 1.0);
        EXPECT_EQ(Cannon(1, 0), nullptr);
        EXPECT_EQ(Cannon(2, 0), nullptr);
        EXPECT_FALSE(board.GetCell(0, 0)->cannonMark) << "the fuse is out";
    }
    // A breech without a muzzle never fires; its line starts at the breech itself.
    BuildBoard(board, {"b a N"});
    // With no muzzle the direction stays 0, left, so the line covers columns 1 and 0. The three
    // updates change one thing at a time: the board not quiet, then quiet with a box in column 0,
    // then that cell empty. An empty cell counts as clear.
    board.ForTesting().turn.quietTime = 0.0;
    Cannon(2, 0)->Update(kDt);
    EXPECT_FALSE(Cannon(2, 0)->dying) << "the board is not quiet";
    board.ForTesting().turn.quietTime = 1.0;
    board.GetCell(0, 0)->item = std::make_unique<KindItem>(board, M3Kind_Box);
    Cannon(2, 0)->Update(kDt);
    EXPECT_FALSE(Cannon(2, 0)->dying) << "a box to its left";
    board.GetCell(0, 0)->item.reset();
    Cannon(2, 0)->Update(kDt);
    EXPECT_TRUE(Cannon(2, 0)->dying);
}

// The board's own match pass fires the cannon: a run of three over the fuse cell.
TEST_F(CannonTest, TheBoardsMatchPassFiresTheCannonAndTheBallBreaksTheBox) {
    // Column 0 reads a, a, a, and its top cell is the fuse of the breech at (1, 0).
    BuildBoard(board, {"a N n b c", "a d e f b", "a b c d e"});
    Put<CM3BoxItem>(3, 0, 0);
    // A single frame has to find the run and fire the cannon; no mask is passed by hand here.
    TurnFrame(board, kDt);
    CM3CannonItem* cannon = Cannon(1, 0);
    ASSERT_TRUE(cannon->firing) << "the run down column 0 covers the fuse";
    UntilLanded(cannon);
    EXPECT_TRUE(board.GetCell(3, 0)->item == nullptr || board.GetCell(3, 0)->item->dying);
}

// Cannons here come from the Cell attributes of a level file instead of a drawn board. The tests
// give the cells of one line, which ends up as row 4.
class CannonLevelTest : public m3test::ItemLevelTest {};

// Cannon="2" makes a breech and Cannon="1" a muzzle. A breech without a muzzle, a cannon without
// room for its fuse and a value such as 7 each give one message box, and the level still loads.
TEST_F(CannonLevelTest, CannonCellsMakeBothHalvesAndBadOnesGetALine) {
    struct Case {
        const char* what;
        std::string line;
        bool fuse;
        int boxes;
    } cases[] = {
        {"a cannon firing right", R"(<Cell num="0" AnyItem="1"/><Cell num="1" Cannon="2"/><Cell num="2" Cannon="1"/>)",
         true, 0},
        {"a breech alone", R"(<Cell num="0" AnyItem="1"/><Cell num="1" Cannon="2"/><Cell num="2" AnyItem="1"/>)",
         false, 1},
        {"a fuse off the board", R"(<Cell num="0" Cannon="2"/><Cell num="1" Cannon="1"/>)", false, 1},
        {"a value that is no half", R"(<Cell num="0" AnyItem="1"/><Cell num="1" Cannon="7"/>)", false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        platform::testing::MessageBoxes().clear();
        CM3& board = Start(k.line);
        ASSERT_TRUE(board.Level().loaded) << "the rest of the level loads";
        EXPECT_EQ(env.Boxes().size(), size_t(k.boxes));
        for (const std::string& box : env.Boxes()) EXPECT_NE(box.find("of Line 4"), std::string::npos) << box;
        // Looks over the whole board, since only the line under test can have put a cannon there
        // with a fuse.
        bool anyFuse = false;
        for (const CM3Cell* cell : board.Cells())
            if (const CM3CannonItem* cannon = m3_cannons::CannonIn(cell); cannon && cannon->HasFuse()) anyFuse = true;
        EXPECT_EQ(anyFuse, k.fuse);
    }
    // Two ways on one level: every breech finds its muzzle.
    platform::testing::MessageBoxes().clear();
    // The breech in cell 1 has its muzzle in cell 0 and fires left; the one in cell 3 has its
    // muzzle in cell 4 and fires right. Cell 2 is behind both, so one cell serves as the fuse of
    // two cannons without a message box.
    CM3& board = Start(R"(<Cell num="0" Cannon="1"/><Cell num="1" Cannon="2"/><Cell num="2" AnyItem="1"/>)"
                       R"(<Cell num="3" Cannon="2"/><Cell num="4" Cannon="1"/>)");
    // The message is put together only when the check fails, that is when there is a box, so front
    // has an element to return.
    EXPECT_TRUE(env.Boxes().empty()) << env.Boxes().front();
    EXPECT_EQ(m3_cannons::CannonIn(board.GetCell(1, 4))->direction, 0);
    EXPECT_EQ(m3_cannons::CannonIn(board.GetCell(3, 4))->direction, 1);
}

TEST_F(CannonLevelTest, MutatedCannonCellsStartAndPlayWithoutHarm) {
    // The fixed seed gives the same lines on each run of a build, and the trace prints the line
    // that failed.
    std::mt19937 random(11);
    // Mixes valid halves with zero, a negative number, the largest 32-bit integer, text and an
    // empty value. Listing 2 twice makes breeches more frequent.
    const char* values[] = {"0", "1", "2", "2", "3", "-1", "2147483647", "x", ""};
    for (int i = 0; i < 40; ++i) {
        std::string line;
        for (int c = 0; c < 5; ++c) {
            const char* v = values[random() % std::size(values)];
            line += "<Cell num=\"" + std::to_string(c) + "\" Cannon=\"" + v + "\"" +
                    (random() % 3 == 0 ? " HiddenCannonTarget=\"1\"" : "") + (random() % 2 ? " AnyItem=\"1\"" : "") +
                    "/>";
        }
        SCOPED_TRACE(line);
        CM3& board = Start(line);
        ASSERT_TRUE(board.Level().loaded);
        CM3MatchMask all{};
        // Marks every cell as matched, so whichever cells became fuses, their cannons are asked to
        // fire. Two seconds of frames then play out what follows.
        all.fill(1);
        m3_cannons::FireCannonsNextToMatch(board, all, false);
        for (int f = 0; f < 120; ++f) board.Update(kDt);
    }
}

}  // namespace
