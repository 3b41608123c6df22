// Item motion: swaps, falls, the landing wobble and identities.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "tests/match3/m3_test_env.h"

using m3test::BuildBoard;

namespace {

class ItemTest : public m3test::ItemFixture {};

// The passes that run every frame skip a kind the board has no item of: the count
// must follow every item made for the board, wherever it is, until it is deleted.
TEST_F(ItemTest, TheBoardCountsItsItemsByKindUntilTheyAreDeleted) {
    BuildBoard(board, {"a b 9", ". 5 ."});
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Standart), 2);
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Bonus), 1);
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Coin), 1);
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Key), 0);
    EXPECT_FALSE(M3BoardMayHoldKind(board, M3Kind_Key));
    EXPECT_FALSE(M3BoardHoldsKind(board, M3Kind_Key));
    EXPECT_TRUE(M3BoardHoldsKind(board, M3Kind_Bonus));
    // Moved into a cell's incoming slot, the bonus still exists but no cell holds it.
    CM3Cell* from = board.GetCell(2, 0);
    CM3Cell* to = board.GetCell(2, 1);
    to->incomingItem = std::move(from->item);
    EXPECT_TRUE(M3BoardMayHoldKind(board, M3Kind_Bonus));
    EXPECT_FALSE(M3BoardHoldsKind(board, M3Kind_Bonus));
    // On the dying list an item still counts until the board deletes it.
    CM3Item::DestroyFrom(board.GetCell(1, 1)->item);
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Coin), 1);
    EXPECT_FALSE(M3BoardHoldsKind(board, M3Kind_Coin));
    to->incomingItem.reset();
    EXPECT_EQ(board.ItemsOfKind(M3Kind_Bonus), 0);
    board.ClearLevel();
    for (int kind = 0; kind < kM3KindSlots; ++kind) EXPECT_EQ(board.ItemsOfKind(kind), 0) << kind;
}

TEST_F(ItemTest, RefusedSwapGoesOutAndBackInASixthOfASecondEach) {
    BuildBoard(board, {"a b"});
    CM3Item* a = board.GetCell(0, 0)->item.get();
    a->targetColumn = 1;
    a->swapping = true;
    a->swapCompletes = false;
    Step(a, 1.0 / 12);
    EXPECT_NEAR(a->x, board.OriginX() + 32, 1.0) << "half way out";
    Step(a, 1.0 / 12 + 0.01);
    EXPECT_TRUE(a->swapReturning);
    Step(a, 1.0 / 6);
    EXPECT_FALSE(a->swapping);
    EXPECT_EQ(a->x, board.OriginX());
    EXPECT_EQ(board.GetCell(0, 0)->item.get(), a) << "both cells keep their items";
}

TEST_F(ItemTest, AcceptedSwapExchangesTheCells) {
    BuildBoard(board, {"a b"});
    CM3Item* a = board.GetCell(0, 0)->item.get();
    CM3Item* b = board.GetCell(1, 0)->item.get();
    for (CM3Item* item : {a, b}) {
        item->swapping = true;
        item->swapCompletes = true;
    }
    a->targetColumn = 1;
    b->targetColumn = 0;
    Step(a, 0.2);
    EXPECT_EQ(board.GetCell(1, 0)->item.get(), a);
    EXPECT_EQ(board.GetCell(0, 0)->item.get(), b);
    EXPECT_EQ(a->column, 1);
    EXPECT_EQ(b->column, 0);
    EXPECT_FALSE(b->swapping);
}

TEST_F(ItemTest, StraightFallArrivesOnceAndThenWobbles) {
    BuildBoard(board, {"a", "."});
    CM3Item* a = board.GetCell(0, 0)->item.get();
    a->targetRow = 1;
    a->falling = true;
    a->fallSpeed = 6.0;
    int arrivals = 0;
    bool wasArrived = false;
    for (int i = 0; i < 60; ++i) {
        a->Update(1.0 / 60);
        if (a->arrived && !wasArrived) ++arrivals;
        wasArrived = a->arrived;
    }
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(a->fallProgress, 1.0);
    EXPECT_NEAR(a->y, board.OriginY() + 64, 1e-9);
    EXPECT_LE(a->fallSpeed, 60.0);
    // The board moves it to its new cell and starts the wobble.
    a->falling = false;
    a->row = 1;
    a->landed = true;
    Step(a, 0.5);
    EXPECT_FALSE(a->landed);
    EXPECT_EQ(a->fallSpeed, 6.0);
    EXPECT_EQ(a->y, board.OriginY() + 64);
}

// The landing wobble: the offset below the cell's corner is sin(phase) * (2 - phase /
// 2 pi), the phase growing by 30 a second, until it has passed two periods; then the
// figure stands at the corner. Landings at frame times whose phases differ only in
// their last bits, a frame of one after a frame of the other, each follow their own
// curve, as do landings at other frame times after them.
TEST_F(ItemTest, LandingWobbleFollowsItsCurveWhateverLandedBefore) {
    constexpr double kEnd = 4.0 * std::numbers::pi;
    const std::vector<std::vector<double>> rounds = {{1.0 / 60, 1.0 / 60 + 1e-12}, {1.0 / 30}, {0.013, 1.0 / 144}};
    for (const std::vector<double>& frameTimes : rounds) {
        BuildBoard(board, {"a b"});
        std::vector<CM3Item*> items;
        for (size_t i = 0; i < frameTimes.size(); ++i) {
            items.push_back(board.GetCell(int(i), 0)->item.get());
            items.back()->landed = true;
        }
        std::vector<int> frames(items.size(), 0);
        for (bool wobbling = true; wobbling;) {
            wobbling = false;
            for (size_t i = 0; i < items.size(); ++i) {
                CM3Item* item = items[i];
                if (!item->landed) continue;
                SCOPED_TRACE(testing::Message() << "frame time " << frameTimes[i] << ", frame " << frames[i]);
                item->Update(frameTimes[i]);
                ++frames[i];
                double cornerX = 0, cornerY = 0;
                board.CellToScreen(item->column, item->row, &cornerX, &cornerY);
                EXPECT_EQ(item->x, cornerX);
                const double phase = item->wobblePhase;
                EXPECT_EQ(item->y, cornerY + std::sin(phase) * (2.0 - phase * 2.0 / kEnd));
                if (item->landed) wobbling = true;
                else EXPECT_EQ(item->y, cornerY);
            }
        }
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(frames[i], int(std::ceil(kEnd / (30.0 * frameTimes[i])))) << "frame time " << frameTimes[i];
    }
}

TEST_F(ItemTest, DiagonalStepSlowsOnlyOncePerRun) {
    BuildBoard(board, {"a .", ". ."});
    CM3Item* a = board.GetCell(0, 0)->item.get();
    a->diagonal = false;  // coming from a straight step
    a->fallSpeed = 20.0;
    a->targetColumn = 1;
    a->targetRow = 1;
    a->falling = true;
    a->Update(0.001);
    EXPECT_NEAR(a->fallSpeed, 20.0 * 0.7 + 0.001 * 5, 1e-9);
    const double speed = a->fallSpeed;
    a->Update(0.001);
    EXPECT_NEAR(a->fallSpeed, speed + 0.001 * 5, 1e-9) << "the flag keeps it from slowing again";
}

// Every item starts on a 64-byte line, whatever its kind's size and whatever was
// freed before it, and goes back whole (the sanitizer build checks the blocks).
TEST_F(ItemTest, ItemsOfEveryKindStartOnALineOfTheirOwn) {
    auto counted = [&] {
        return board.ItemsOfKind(M3Kind_Standart) + board.ItemsOfKind(M3Kind_Stone) + board.ItemsOfKind(M3Kind_Box);
    };
    const int before = counted();
    std::vector<std::unique_ptr<CM3Item>> items;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == 0) items.push_back(CM3StandartItem::Create(board, i % 6));
            else items.push_back(std::make_unique<m3test::KindItem>(board, i % 2 ? M3Kind_Stone : M3Kind_Box));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(items.back().get()) % 64, 0u) << "round " << round << ", item " << i;
        }
        // Every other one goes, so that the next round reuses blocks of both sizes.
        for (size_t k = 0; k < items.size(); k += 2) items[k].reset();
        std::erase(items, nullptr);
    }
    EXPECT_EQ(counted(), before + int(items.size()));
}

TEST_F(ItemTest, IdentitiesAreNeverReused) {
    const int first = CM3Item::NextIdentity();
    std::unique_ptr<CM3Item> a = CM3StandartItem::Create(board, 0);
    std::unique_ptr<CM3Item> b = std::make_unique<m3test::KindItem>(board, M3Kind_Stone);
    EXPECT_EQ(a->identity, first);
    EXPECT_EQ(b->identity, first + 1);
    a.reset();
    std::unique_ptr<CM3Item> c = CM3StandartItem::Create(board, 0);
    EXPECT_EQ(c->identity, first + 2);
}

}  // namespace
