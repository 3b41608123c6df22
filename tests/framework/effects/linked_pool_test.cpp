#include "framework/effects/linked_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/crt_random.h"

namespace {

std::vector<int> Walk(const CLinkedPool<int>& pool) {
    std::vector<int> values;
    for (uint16_t i = pool.First(); i != pool.End(); i = pool.Next(i)) values.push_back(pool[i]);
    return values;
}

TEST(LinkedPool, HandsOutEveryRecordInIndexOrderThenNothing) {
    CLinkedPool<int> pool(4);
    std::vector<int*> got;
    for (int k = 0; k < 4; ++k) got.push_back(pool.Alloc());
    EXPECT_EQ(pool.Alloc(), nullptr) << "a full pool gives nothing";
    EXPECT_EQ(pool.Used(), 4u);
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(got[k], nullptr);
        EXPECT_EQ(got[k], &pool[uint16_t(k)]) << "record " << k;
    }
}

TEST(LinkedPool, TheLastFreedIsReusedFirstAndIterationSkipsFreedRecords) {
    CLinkedPool<int> pool(4);
    *pool.Alloc() = 1;
    *pool.Alloc() = 2;
    *pool.Alloc() = 3;
    EXPECT_TRUE(pool.Free(1));
    EXPECT_EQ(Walk(pool), (std::vector<int>{1, 3}));
    int* again = pool.Alloc();
    EXPECT_EQ(again, &pool[1]) << "the record just freed comes back first";
    *again = 4;
    EXPECT_EQ(Walk(pool), (std::vector<int>{1, 3, 4})) << "it is the newest again";
    EXPECT_EQ(pool.Newest(), 1);
}

TEST(LinkedPool, FreeingDuringIterationAfterReadingTheNextIndexVisitsEveryOtherRecord) {
    CLinkedPool<int> pool(8);
    for (int k = 0; k < 6; ++k) *pool.Alloc() = k;
    std::vector<int> seen;
    for (uint16_t i = pool.First(); i != pool.End();) {
        const uint16_t next = pool.Next(i);
        seen.push_back(pool[i]);
        if (pool[i] % 2 == 0) pool.Free(i);
        i = next;
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Walk(pool), (std::vector<int>{1, 3, 5}));
}

TEST(LinkedPool, FreeRefusesRecordsThatAreNotTakenSoTheListsStayWhole) {
    CLinkedPool<int> pool(3);
    *pool.Alloc() = 7;
    *pool.Alloc() = 8;
    EXPECT_TRUE(pool.Free(0));
    struct Case {
        uint16_t index;
        const char* what;
    } cases[] = {{0, "already freed"}, {2, "never taken"}, {3, "a sentinel"}, {60000, "outside the pool"}};
    for (const auto& c : cases) EXPECT_FALSE(pool.Free(c.index)) << c.what;
    EXPECT_EQ(pool.Used(), 1u);
    EXPECT_EQ(Walk(pool), (std::vector<int>{8}));
    // The free list still holds exactly two records.
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(LinkedPool, ResetEmptiesThePoolAndKeepsOldPayloads) {
    CLinkedPool<int> pool(3);
    *pool.Alloc() = 11;
    *pool.Alloc() = 12;
    pool.Reset(3);
    EXPECT_EQ(pool.Used(), 0u);
    EXPECT_TRUE(Walk(pool).empty());
    int* first = pool.Alloc();
    EXPECT_EQ(*first, 11) << "payloads are not cleared";
    pool.Reset(5);
    EXPECT_EQ(pool.Capacity(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(CrtRandom, ReproducesTheCLibraryGenerator) {
    CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(CrtRand(), e);
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41) << "seeding starts the sequence again";
}

}  // namespace
