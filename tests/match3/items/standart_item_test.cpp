// The standard figure: its factory taking over its source's place and the death
// flight.
#include <gtest/gtest.h>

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

}  // namespace
