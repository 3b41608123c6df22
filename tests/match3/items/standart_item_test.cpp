// The standard figure: its factory taking over its source's place, the death
// flight, and the frame step of each of its states.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "tests/match3/m3_test_env.h"

using m3test::BuildBoard;

namespace {

class StandartItemTest : public m3test::ItemFixture {};

TEST_F(StandartItemTest, CreateTakesOverTheSourcesPlace) {
    BuildBoard(board, {"A"});
    CM3Cell* cell = board.GetCell(0, 0);
    cell->item->x = 17;
    cell->item = CM3StandartItem::Create(board, 3, std::move(cell->item));
    auto* figure = static_cast<CM3StandartItem*>(cell->item.get());
    EXPECT_EQ(figure->GetColour(), 3);
    EXPECT_TRUE(figure->chained);
    EXPECT_EQ(figure->x, 17);
    // Kept for the cross-fade: the old figure is owned by the new one, and an old
    // figure the source kept passes on.
    std::unique_ptr<CM3StandartItem> second = CM3StandartItem::Create(board, 4, std::move(cell->item), true);
    EXPECT_TRUE(second->hasOld);
    EXPECT_EQ(second->oldFigure.get(), figure);
    EXPECT_TRUE(figure->isOld);
    std::unique_ptr<CM3StandartItem> third = CM3StandartItem::Create(board, 5, std::move(second), true);
    EXPECT_EQ(third->oldFigure.get(), figure);
    CM3StandartItem* kept = third.get();
    cell->item = std::move(third);
    // Once no reshuffle runs, the old figure goes.
    kept->Update(0.01);
    EXPECT_FALSE(kept->hasOld);
}

TEST_F(StandartItemTest, DeathFlightKeepsItsOwnPositionAndFinishes) {
    BuildBoard(board, {"a"});
    CM3Cell* cell = board.GetCell(0, 0);
    CM3Item* a = cell->item.get();
    CM3Item::DestroyFrom(cell->item);
    EXPECT_EQ(cell->item, nullptr);
    ASSERT_EQ(board.Effects().dyingItems.size(), 1u);
    EXPECT_TRUE(a->onDyingList);
    const double x0 = a->x;
    Step(a, 0.05);
    EXPECT_NE(a->x, x0) << "not snapped back to its cell";
    Step(a, 0.6);
    EXPECT_TRUE(a->deathFinished);
}

// A frame of the death flight turns the figure by its spin speed, and the angle stays
// within a turn (on the side of the turn it started on).
TEST_F(StandartItemTest, TheDeathSpinStaysWithinATurn) {
    constexpr double kTurn = 2 * std::numbers::pi;
    const struct Case {
        const char* what;
        double angle, speed, expected;
    } cases[] = {
        {"within a turn", 1.0, 3.0, 1.3},
        {"a step past a turn", kTurn - 0.05, 3.0, 0.25},
        {"several turns in one step", 0.0, 500.0, 50.0 - 7 * kTurn},
        {"below zero", -1.0, 2.0, -0.8},
        {"below zero past a turn", -kTurn + 0.1, -2.0, -0.1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildBoard(board, {"a"});
        CM3Cell* cell = board.GetCell(0, 0);
        auto* figure = static_cast<CM3StandartItem*>(cell->item.get());
        CM3Item::DestroyFrom(cell->item);
        ASSERT_TRUE(figure->onDyingList);
        figure->spinAngle = k.angle;
        figure->spinSpeed = k.speed;
        figure->Update(0.1);
        EXPECT_NEAR(figure->spinAngle, k.expected, 1e-9);
        EXPECT_LT(std::fabs(figure->spinAngle), kTurn);
        board.ClearLevel();
    }
}

// One frame of a figure (or of an item of another kind) moved off its cell's corner
// with one state set: the state takes its step, and an item with none set stands at
// the corner; the same by the item's own update and by its cell's frame step.
TEST_F(StandartItemTest, EachStateTakesItsStepAndAFigureWithNoneStandsAtItsCorner) {
    constexpr double kDt = 0.01;
    auto figure = [](CM3Item& item) -> CM3StandartItem& { return static_cast<CM3StandartItem&>(item); };
    auto seen = [](const CM3Item& item) -> const CM3StandartItem& { return static_cast<const CM3StandartItem&>(item); };
    struct Case {
        const char* what;
        bool figure;  // else an item of another kind, which has only the common states
        std::function<void(CM3Item&)> set;
        bool standsAtCorner;
        std::function<void(const CM3Item&)> check;
    } cases[] = {
        {"nothing set", true, [](CM3Item&) {}, true, nullptr},
        {"another kind, nothing set", false, [](CM3Item&) {}, true, nullptr},
        {"highlight", true, [&](CM3Item& i) { figure(i).highlight = true; }, true,
         [&](const CM3Item& i) { EXPECT_DOUBLE_EQ(seen(i).highlightPhase, 16 * kDt); }},
        {"shake", true, [&](CM3Item& i) { figure(i).StartTimedState(); }, true,
         [&](const CM3Item& i) { EXPECT_DOUBLE_EQ(seen(i).shakeTimer, 1.0 - kDt); }},
        {"countdown", true, [](CM3Item& i) { i.countdown = 0.5; }, true,
         [](const CM3Item& i) { EXPECT_DOUBLE_EQ(i.countdown, 0.5 - kDt); }},
        {"another kind's countdown", false, [](CM3Item& i) { i.countdown = 0.5; }, true,
         [](const CM3Item& i) { EXPECT_DOUBLE_EQ(i.countdown, 0.5 - kDt); }},
        {"a countdown below zero is left alone", true, [](CM3Item& i) { i.countdown = -1.0; }, true,
         [](const CM3Item& i) { EXPECT_EQ(i.countdown, -1.0); }},
        {"chain after the level start", true, [](CM3Item& i) { i.chained = true; }, true,
         [](const CM3Item& i) { EXPECT_DOUBLE_EQ(i.chainTime, kDt); }},
        {"landing wobble", true, [](CM3Item& i) { i.landed = true; }, false,
         [](const CM3Item& i) {
             EXPECT_DOUBLE_EQ(i.wobblePhase, 30 * kDt);
             double cornerX = 0, cornerY = 0;
             i.Board().CellToScreen(i.column, i.row, &cornerX, &cornerY);
             EXPECT_EQ(i.x, cornerX);
             EXPECT_DOUBLE_EQ(i.y, cornerY + std::sin(i.wobblePhase) * (2.0 - i.wobblePhase / (2 * std::numbers::pi)));
         }},
        {"another kind's landing wobble", false, [](CM3Item& i) { i.landed = true; }, false,
         [](const CM3Item& i) { EXPECT_DOUBLE_EQ(i.wobblePhase, 30 * kDt); }},
        // (The wobble with another common state takes both steps.)
        {"landing wobble of a chained figure", true,
         [](CM3Item& i) {
             i.landed = true;
             i.chained = true;
         },
         false,
         [](const CM3Item& i) {
             EXPECT_DOUBLE_EQ(i.wobblePhase, 30 * kDt);
             EXPECT_DOUBLE_EQ(i.chainTime, kDt);
         }},
        {"landing wobble with a countdown", true,
         [](CM3Item& i) {
             i.landed = true;
             i.countdown = 0.5;
         },
         false,
         [](const CM3Item& i) {
             EXPECT_DOUBLE_EQ(i.wobblePhase, 30 * kDt);
             EXPECT_DOUBLE_EQ(i.countdown, 0.5 - kDt);
         }},
        {"landing wobble during a swap", true,
         [](CM3Item& i) {
             i.landed = true;
             i.swapping = true;
             i.targetColumn = 0;
         },
         false,
         [](const CM3Item& i) {
             EXPECT_EQ(i.wobblePhase, 0.0) << "a swap moves it, not the wobble";
             EXPECT_DOUBLE_EQ(i.swapProgress, 6 * kDt);
         }},
        {"fly-in without a path", true, [&](CM3Item& i) { figure(i).flyIn = true; }, false,
         [&](const CM3Item& i) { EXPECT_DOUBLE_EQ(seen(i).flyInProgress, kDt / 2); }},
        {"an old figure with no reshuffle", true,
         [&](CM3Item& i) {
             figure(i).oldFigure = std::make_unique<CM3StandartItem>(i.Board());
             figure(i).hasOld = true;
         },
         true,
         [&](const CM3Item& i) {
             EXPECT_FALSE(seen(i).hasOld);
             EXPECT_EQ(seen(i).oldFigure, nullptr);
         }},
    };
    for (bool byCell : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << (byCell ? ", by the cell's step" : ", by the item's update"));
            BuildBoard(board, {"a b", "c 5"});
            board.ForTesting().screen.levelStartState = 0;
            CM3Cell* cell = board.GetCell(1, 1);
            if (k.figure) cell->item = CM3StandartItem::Create(board, 2, std::move(cell->item));
            CM3Item* item = cell->item.get();
            ASSERT_EQ(item->kind, k.figure ? M3Kind_Standart : 5);
            double cornerX = 0, cornerY = 0;
            board.CellToScreen(1, 1, &cornerX, &cornerY);
            item->x = cornerX + 7;
            item->y = cornerY - 5;
            k.set(*item);
            if (byCell)
                cell->Update(kDt);
            else
                item->Update(kDt);
            if (k.standsAtCorner) {
                EXPECT_EQ(item->x, cornerX);
                EXPECT_EQ(item->y, cornerY);
            } else {
                EXPECT_FALSE(item->x == cornerX && item->y == cornerY) << "not snapped to the corner";
            }
            if (k.check) k.check(*item);
        }
    }
    // While the level start runs, a chain's clock waits.
    BuildBoard(board, {"A"});
    board.ForTesting().screen.levelStartState = 1;
    CM3Item* chained = board.GetCell(0, 0)->item.get();
    chained->Update(kDt);
    EXPECT_EQ(chained->chainTime, 0.0);
}

}  // namespace
