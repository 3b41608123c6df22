// Fire: the fire pass along matched cells (delays one cell further every 0.2 s, a
// DisableFire cell, a goal tile, walls, items it cannot enter, a match that does not
// touch the fire), frozen coins melted beside it, the limit rule, the count-down of
// every move, torches lit by a burning neighbour, the burn length growing after a
// large fire, the torches of the first frame and the DeleteCell torch's hole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match3/items/coin_item.h"
#include "match3/items/fire_source_item.h"
#include "tests/match3/items/fire_fixture.h"
#include "tests/match3/items/item_level_fixture.h"

namespace {

// The tests build a few rows, put torches or burning cells on them and run the fire pass by hand.
// The pass gives a cell it lights a countdown, and frames must run before that cell burns.
class FireTest : public m3test::FireFixture {
protected:
    // The ignition delays of a row, "-" where none was set.
    std::string Delays(int row, int columns) const {
        std::string out;
        for (int c = 0; c < columns; ++c) {
            const CM3Cell* cell = board.GetCell(c, row);
            char text[16];
            std::snprintf(text, sizeof text, "%.2f ", cell ? cell->fireIgniteCountdown : 0.0);
            // A cell that is missing or has no countdown prints as a dash. Each entry ends in a
            // space, the last one too, as the expected strings do.
            out += cell && cell->fireIgniteCountdown > 0 ? text : "- ";
        }
        return out;
    }
};

// The first cell reached waits 0.01 s and each further step adds 0.2 s, so four cells in a row get
// 0.01, 0.21, 0.41 and 0.61. No frame runs after the pass, so the countdowns are read just as it
// set them.
TEST_F(FireTest, FireRunsAlongTheMatchedCellsOneCellFurtherEveryFifthOfASecond) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int torch;  // 0 a burning cell at (0, 0), else a torch of that state there
        std::vector<std::pair<int, int>> matched;
        // Minus one leaves the row without such a cell.
        int disableFire = -1, goalTile = -1;  // a column of row 0
        const char* delays;
    } cases[] = {
        {"four matched cells beside a burning cell", {". a a a a ."}, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1, -1,
         "- 0.01 0.21 0.41 0.61 - "},
        {"the same from a lit torch", {". a a a a ."}, CM3FireSourceItem::kLit, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1,
         -1, "- 0.01 0.21 0.41 0.61 - "},
        {"a waiting torch carries nothing", {". a a a a ."}, CM3FireSourceItem::kWaiting, {{1, 0}, {2, 0}, {3, 0}}, -1,
         -1, "- - - - - - "},
        {"a match beside the fire but not touching it", {". a a a a ."}, 0, {{2, 0}, {3, 0}, {4, 0}}, -1, -1,
         "- - - - - - "},
        {"a DisableFire cell stops it", {". a a a a ."}, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 2, -1,
         "- 0.01 - - - - "},
        {"a goal tile is neither lit nor passed", {". a a a a ."}, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1, 2,
         "- 0.01 - - - - "},
        {"a wall stops it", {". a a|a a ."}, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1, -1, "- 0.01 0.21 - - - "},
        {"it does not enter a box", {". a 6 a a ."}, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1, -1,
         "- 0.01 - - - - "},
        {"it turns down a matched column", {". a . . . .", ". a . . . .", ". a . . . ."}, 0,
         {{1, 0}, {1, 1}, {1, 2}}, -1, -1, "- 0.01 - - - - "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.rows);
        // Zero can stand for a burning cell because neither torch state is zero.
        if (k.torch) Torch(0, 0, k.torch);
        else Burn(0, 0);
        if (k.disableFire >= 0) board.GetCell(k.disableFire, 0)->desc.DisableFire = 1;
        if (k.goalTile >= 0) board.GetCell(k.goalTile, 0)->SetTile(true);
        CM3MatchMask mask{};
        for (auto [c, r] : k.matched) mask[size_t(CellIndex(c, r))] = 1;
        // The last argument allows the limit rule for large fires, which these few cells are too
        // small to bring in.
        board.RunPass(EM3Pass::Fire, mask, true);
        EXPECT_EQ(Delays(0, 6), k.delays);
        // Only the column case has three rows. Delays reads row 0 alone, so the column's third
        // cell is checked here: 0.01 + 2 * 0.2 = 0.41, at distance 3.
        if (k.rows.size() == 3) {
            EXPECT_NEAR(board.GetCell(1, 2)->fireIgniteCountdown, 0.41, 1e-9);
            EXPECT_EQ(board.GetCell(1, 2)->fireDistance, 3);
        }
    }
}

// A match over a burning cell makes it burn its whole length again, and one over a
// cell whose fire is going out lights it again; not under a tile, not in a cell
// holding an item fire cannot enter, and not when the cell is not matched.
TEST_F(FireTest, AMatchOverAFireBurnsItsWholeLengthAgainOrLightsAFireGoingOut) {
    struct Case {
        const char* name;
        const char* row;
        // 1 is burning, 2 is going out.
        int fireState;
        bool matched, tile;
        int movesLeft;
        double countdown;
    } cases[] = {
        {"burning, matched", "a .", 1, true, false, 4, 0.0},
        {"going out, matched", "a .", 2, true, false, 1, 0.01},
        {"burning, not matched", "a .", 1, false, false, 1, 0.0},
        {"going out, not matched", "a .", 2, false, false, 1, 0.0},
        {"burning under a tile", "a .", 1, true, true, 1, 0.0},
        {"burning in a box", "6 .", 1, true, false, 1, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({k.row});
        Burn(0, 0, 4);
        CM3Cell* cell = board.GetCell(0, 0);
        cell->fireState = k.fireState;
        // One move left against the four that Burn gave: a burning cell renewed by the match goes
        // back to 4, while one that is going out keeps its 1 and gets a countdown of 0.01 instead.
        cell->fireMovesLeft = 1;
        if (k.tile) cell->SetTile(true);
        board.RunPass(EM3Pass::Fire, k.matched ? Mask({{0, 0}}) : CM3MatchMask{}, false);
        EXPECT_EQ(cell->fireMovesLeft, k.movesLeft);
        EXPECT_DOUBLE_EQ(cell->fireIgniteCountdown, k.countdown);
    }
}

TEST_F(FireTest, TheLitCellsBurnTheirTorchsLengthAndTheBoardKeepsTheLargestDistance) {
    Build({". a a a"});
    // Five differs from the 3 a torch starts with, so the cells lit below must have taken their
    // length from this torch.
    Torch(0, 0, CM3FireSourceItem::kLit)->burnLength = 5;
    board.RunPass(EM3Pass::Fire, Mask({{1, 0}, {2, 0}, {3, 0}}), false);
    EXPECT_EQ(board.LargestFireDistance(), 3);
    // The third cell waits 0.41 s, so half a second sees all three alight. No move is made
    // meanwhile, so each still has its five.
    m3test::RunFrames(board, 0.5);
    for (int c = 1; c <= 3; ++c) {
        const CM3Cell* cell = board.GetCell(c, 0);
        EXPECT_EQ(cell->fireState, 1) << c;
        EXPECT_EQ(cell->fireMovesLeft, 5) << c;
        EXPECT_EQ(cell->fireDistance, c) << c;
    }
}

// Two fires that reach a matched cell in the same round: the one that comes first on
// the board (rows first, then columns) gives it its burn length and distance.
TEST_F(FireTest, OfTwoFiresReachingACellAtOnceTheFirstOnTheBoardLightsIt) {
    // Both fires are neighbours of the centre (1, 1) in each case, so they reach it in the same
    // round. The cell takes the winner's distance plus one: 0 + 1 from the torch, 4 + 1 from the
    // burning cell.
    const struct Case {
        const char* what;
        std::pair<int, int> torch, burning;  // a torch of burn length 5, a cell burning 2 moves at distance 4
        int burnLength, distance;
    } cases[] = {
        {"the torch above comes first, a row before", {1, 0}, {0, 1}, 5, 1},
        {"the burning cell on the left comes first", {2, 1}, {0, 1}, 2, 5},
        {"the torch on the left comes first", {0, 1}, {1, 2}, 5, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Build({"a a a", "a a a", "a a a"});
        Torch(k.torch.first, k.torch.second, CM3FireSourceItem::kLit)->burnLength = 5;
        Burn(k.burning.first, k.burning.second, 2, 4);
        board.RunPass(EM3Pass::Fire, Mask({{1, 1}}), false);
        const CM3Cell* cell = board.GetCell(1, 1);
        // The delay counts the steps of this pass and not the distance: a cell lit at distance 5
        // waits 0.01 s as well.
        EXPECT_NEAR(cell->fireIgniteCountdown, 0.01, 1e-9);
        EXPECT_EQ(cell->fireMovesToBurn, k.burnLength);
        EXPECT_EQ(cell->fireDistance, k.distance);
    }
}

TEST_F(FireTest, FireNextToAFrozenCoinMeltsItMatchedOrNot) {
    Build({". a a a", ". . . .", ". . . ."});
    Burn(0, 0);
    // The first coin touches the burning cell, the second touches (3, 0), the last matched cell,
    // and the third lies two rows below the match with a cell between.
    CM3CoinItem* besideTheFire = m3test::PutCoin(board, 0, 1, M3Coin_Frozen);
    CM3CoinItem* besideThePath = m3test::PutCoin(board, 3, 1, M3Coin_Frozen);
    CM3CoinItem* farAway = m3test::PutCoin(board, 2, 2, M3Coin_Frozen);
    board.RunPass(EM3Pass::Fire, Mask({{1, 0}, {2, 0}, {3, 0}}), false);
    EXPECT_TRUE(besideTheFire->changePending);
    EXPECT_TRUE(besideThePath->changePending) << "the fire's way along the match passes it";
    EXPECT_FALSE(farAway->changePending);
    EXPECT_EQ(board.Effects().shards.size(), 2u) << "the ice of each breaks once";
    // The pass marks a coin and breaks its ice at once, but the coin's type changes in the frames
    // that follow.
    m3test::RunFrames(board, 0.1);
    EXPECT_EQ(besideTheFire->type, M3Coin_Plain);
    EXPECT_EQ(farAway->type, M3Coin_Frozen);
    board.RunPass(EM3Pass::Fire, CM3MatchMask{}, false);
    EXPECT_EQ(besideThePath->type, M3Coin_Plain) << "and the pass of any match melts it";
}

// The rule needs the limit argument, an early moment and more than eight cells, counting those
// that burn already. Eleven matched and three burning make 14; five and three make 8, which is not
// yet more. It takes one move, 3 to 2, from the burning cells at distances 1 and 2 and none from
// the one at distance 10.
TEST_F(FireTest, AFireOfTheSwapThatLightsMoreThanEightCellsBurnsShorterNearItsTorch) {
    struct Case {
        const char* name;
        bool limit;
        double elapsed;
        int matchedCells;
        int movesLeftNear;  // of the burning cells of distance 1 and 2
    } cases[] = {
        {"a swap's match early in the level", true, 10.0, 11, 2},
        {"not the swap's match", false, 10.0, 11, 3},
        {"after six minutes", true, 360.0, 11, 3},
        {"eight cells in all", true, 10.0, 5, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({". a a a a a a a a a a a", "# # # # # # # # # # # #", ". . . . . . . . . . . ."});
        Torch(0, 0, CM3FireSourceItem::kLit);
        // These three stand two rows below the match, off the way the fire takes, so a change in
        // their moves comes from the limit rule and not from being lit again.
        Burn(0, 2, 3, 1);
        Burn(2, 2, 3, 2);
        Burn(4, 2, 3, 10);
        board.ForTesting().outcome.elapsedTime = k.elapsed;
        CM3MatchMask mask{};
        for (int c = 1; c <= k.matchedCells; ++c) mask[size_t(CellIndex(c, 0))] = 1;
        board.RunPass(EM3Pass::Fire, mask, k.limit);
        EXPECT_EQ(board.GetCell(0, 2)->fireMovesLeft, k.movesLeftNear);
        EXPECT_EQ(board.GetCell(2, 2)->fireMovesLeft, k.movesLeftNear);
        EXPECT_EQ(board.GetCell(4, 2)->fireMovesLeft, 3) << "far from the torch it burns on";
    }
}

TEST_F(FireTest, EveryMoveTakesAMoveFromEachBurningCellInTheFirstThreeMinutes) {
    struct Case {
        double elapsed;
        // A cell with 0 moves left stays at 0 and does not go below it, and at exactly 180 s moves
        // are no longer taken.
        int before, after;
    } cases[] = {{10.0, 2, 1}, {10.0, 0, 0}, {180.0, 2, 2}};
    for (const Case& k : cases) {
        Build({"a b"});
        Burn(0, 0, k.before);
        board.GetCell(0, 0)->fireBurnTime = 0.7;
        board.ForTesting().outcome.elapsedTime = k.elapsed;
        m3_fire::CountDownBurningCells(board);
        EXPECT_EQ(board.GetCell(0, 0)->fireMovesLeft, k.after) << k.elapsed << " s, " << k.before;
        // The burn time goes back to zero in each case, also when no move is taken.
        EXPECT_EQ(board.GetCell(0, 0)->fireBurnTime, 0.0);
        EXPECT_EQ(board.GetCell(1, 0)->fireMovesLeft, 0) << "a cell not on fire is left alone";
    }
}

// The torch must still be waiting after 0.28 s and be lit after 0.33 s, so its delay has to end
// between the two. A wall keeps the fire from counting as beside it.
TEST_F(FireTest, AWaitingTorchLightsAThirdOfASecondAfterFireComesBesideIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool burningBeside, litTorchBeside;
        bool lights;
    } cases[] = {
        {"a burning cell beside it", {". ."}, true, false, true},
        {"a lit torch beside it", {". ."}, false, true, true},
        {"a burning cell across a wall", {".|."}, true, false, false},
        {"nothing beside it", {". ."}, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build(k.rows);
        CM3FireSourceItem* torch = Torch(1, 0, CM3FireSourceItem::kWaiting);
        if (k.burningBeside) Burn(0, 0);
        if (k.litTorchBeside) Torch(0, 0, CM3FireSourceItem::kLit);
        const int identity = torch->identity;
        Step(torch, 0.28, 0.01);
        EXPECT_EQ(torch->state, CM3FireSourceItem::kWaiting);
        Step(torch, 0.05, 0.01);
        EXPECT_EQ(torch->state, k.lights ? CM3FireSourceItem::kLit : CM3FireSourceItem::kWaiting);
        EXPECT_EQ(torch->identity != identity, k.lights) << "a torch that lights takes a new identity";
    }
}

TEST_F(FireTest, ALitTorchCarriesFlamesAtItsCellsCentreAndFiresThemAgainOnceTheyHaveStopped) {
    struct Case {
        const char* name;
        int state;
        bool described;  // the board has the flames' description
        bool flames;
    } cases[] = {
        {"a lit torch", CM3FireSourceItem::kLit, true, true},
        {"a waiting torch with nothing beside it", CM3FireSourceItem::kWaiting, true, false},
        {"a lit torch on a board without the flames' description", CM3FireSourceItem::kLit, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({". . ."});
        // Each case loads or clears the graphics itself, so none depends on what the one before it
        // left on the board.
        if (k.described) board.ForTesting().assets.LoadGraphics();
        else board.ForTesting().assets.Clear();
        CM3FireSourceItem* torch = Torch(1, 0, k.state);
        torch->Update(0.01);
        ASSERT_EQ(torch->fireParticles != nullptr, k.flames);
        // A case without flames ends here, as the lines below read through fireParticles, which is
        // null for it.
        if (!k.flames) {
            torch->Update(0.01);
            EXPECT_EQ(torch->fireParticles, nullptr) << "none in the next frame either";
            continue;
        }
        const CM3Cell* cell = board.GetCell(1, 0);
        EXPECT_EQ(torch->fireParticles->X(), float(cell->x + board.CellWidth() / 2));
        EXPECT_EQ(torch->fireParticles->Y(), float(cell->y + board.CellHeight() / 2));
        EXPECT_EQ(torch->fireParticles->Info(), board.Assets().Particles("particles\\cells_on_fire_1.psi"));
        // Replacing flames takes two frames: the first Update after the stop lets the stopped
        // effect go, and the second makes a new one.
        torch->fireParticles->Stop(true);
        torch->Update(0.01);
        EXPECT_EQ(torch->fireParticles, nullptr) << "stopped flames go";
        torch->Update(0.01);
        ASSERT_NE(torch->fireParticles, nullptr) << "and the next frame fires new ones";
        EXPECT_FALSE(torch->fireParticles->IsStopped());
    }
}

TEST_F(FireTest, OnceAFireThatRanMoreThanFifteenCellsHasDiedEveryTorchBurnsTwoMovesLonger) {
    struct Case {
        const char* name;
        int distance;
        bool stillBurning;
        int burnLength;
    } cases[] = {
        {"a fire of 16 cells has died", 16, false, 5},
        {"a fire of 15 cells has died", 15, false, 3},
        {"a fire of 16 cells still burns", 16, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build({". . . .", ". . . ."});
        CM3FireSourceItem* first = Torch(0, 0, CM3FireSourceItem::kLit);
        CM3FireSourceItem* second = Torch(3, 0, CM3FireSourceItem::kWaiting);
        if (k.stillBurning) Burn(1, 1);
        board.SetLargestFireDistance(k.distance);
        // The first torch alone is updated, yet both grow from 3 to 5, the waiting one too: the
        // torch that finds the fire dead does it for the whole board. The largest distance then
        // goes back to 0, so another torch's Update finds nothing over 15 and one fire lengthens
        // them once.
        first->Update(0.01);
        EXPECT_EQ(first->burnLength, k.burnLength);
        EXPECT_EQ(second->burnLength, k.burnLength);
        EXPECT_EQ(board.LargestFireDistance(), k.burnLength == 5 ? 0 : k.distance);
    }
}

class FireLevelTest : public m3test::ItemLevelTest {
protected:
    void Frames(CM3& board, int n) {
        for (int i = 0; i < n; ++i) board.Update(1.0 / 60);
    }
};

TEST_F(FireLevelTest, TheTorchesGoAtTheFirstFrameUnlessSnowOrAFrozenCoinKeepsThem) {
    struct Case {
        const char* name;
        const char* keeper;
        bool torchStays;
    } cases[] = {
        {"nothing keeps them", "<Cell num=\"2\" AnyItem=\"1\"/>", false},
        {"snow keeps them", "<Cell num=\"2\" Snow=\"1\"/>", true},
        {"a frozen coin keeps them", "<Cell num=\"2\" Coin=\"6\"/>", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The keeper at column 2 touches neither the torch at column 0 nor the one at column 3's
        // far side, yet both stay: a keeper need not be beside a torch to hold it.
        CM3& board = Start(std::string("<Cell num=\"0\" FireSource=\"1\"/><Cell num=\"1\" AnyItem=\"1\"/>") + k.keeper +
                           "<Cell num=\"3\" FireSource=\"2\"/><Cell num=\"4\" AnyItem=\"1\"/>");
        ASSERT_TRUE(board.Level().loaded);
        Frames(board, 60);
        EXPECT_EQ(m3_fire::AsTorch(board.GetCell(0, 4)->item.get()) != nullptr, k.torchStays);
        EXPECT_EQ(m3_fire::AsTorch(board.GetCell(3, 4)->item.get()) != nullptr, k.torchStays);
        EXPECT_TRUE(env.Boxes().empty());
    }
}

// With no snow or frozen coin both torches go at the first frame. The one marked DeleteCell takes
// its cell with it, so nothing can fall in column 0; the other leaves an empty cell that a figure
// fills.
TEST_F(FireLevelTest, ADeleteCellTorchLeavesAHoleAndTheFiguresAboveItStay) {
    CM3& board = Start("<Cell num=\"0\" FireSource=\"1\" DeleteCell=\"1\"/><Cell num=\"1\" FireSource=\"1\"/>"
                       "<Cell num=\"2\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    // Read this pointer before the frames run and not after, as the torch is gone by then.
    const auto* torch = m3_fire::AsTorch(board.GetCell(0, 4)->item.get());
    ASSERT_NE(torch, nullptr);
    EXPECT_TRUE(torch->deleteCell);
    EXPECT_FALSE(m3_fire::AsTorch(board.GetCell(1, 4)->item.get())->deleteCell);
    for (int i = 0; i < 120; ++i) {
        board.Update(1.0 / 60);
        // Looking in each frame of the two seconds catches a figure that leaves and is replaced
        // before the end.
        for (int r = 0; r < 4; ++r)
            ASSERT_NE(board.GetCell(0, r)->item, nullptr) << "frame " << i << ": a figure above the torch went";
    }
    EXPECT_FALSE(board.CellExists(0, 4)) << "the torch's cell is a hole";
    ASSERT_TRUE(board.CellExists(1, 4)) << "the other torch's cell stays";
    EXPECT_EQ(CM3Cell::GetItemKind(board.GetCell(1, 4)), M3Kind_Standart) << "and a figure falls into it";
    EXPECT_TRUE(board.Effects().dyingItems.empty());
}

// An unknown value does not stop the level from loading: the torch is taken as lit, and one
// message box names the cell, the line and the value. No frame runs here, since nothing would keep
// the torch past the first.
TEST_F(FireLevelTest, AFireSourceOtherThanLitOrWaitingIsToldAndLit) {
    CM3& board = Start("<Cell num=\"0\" FireSource=\"7\"/><Cell num=\"1\" DisableFire=\"1\" AnyItem=\"1\"/>");
    ASSERT_TRUE(board.Level().loaded);
    const auto* torch = m3_fire::AsTorch(board.GetCell(0, 4)->item.get());
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->state, CM3FireSourceItem::kLit);
    EXPECT_EQ(board.GetCell(1, 4)->desc.DisableFire, 1);
    ASSERT_EQ(env.Boxes().size(), 1u);
    EXPECT_NE(env.Boxes()[0].find("Cell 0 of Line 4 has FireSource 7"), std::string::npos) << env.Boxes()[0];
}

}  // namespace
