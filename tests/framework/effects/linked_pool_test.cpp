/*
 * Checks a pool of records that are addressed by 16-bit index and kept in two orders: the taken
 * ones from oldest to newest, and the free ones in the order Alloc will give them out. A typical
 * test takes records, frees some by index, walks what is left and then calls Alloc until it
 * returns null, which lays the free order open. Walk reads payloads along the taken list and
 * IndexOf turns a returned pointer back into an index, so both orders can be compared as plain
 * vectors. The last test stands apart and pins the first values of a seeded random generator.
 */
#include "framework/effects/linked_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/crt_random.h"

namespace {

// The index of a record handed out by Alloc.
uint16_t IndexOf(const CLinkedPool<int>& pool, const int* record) {
    // Alloc gives a pointer while Free, Next and Prev work on indices, so the record is found by
    // its address; payloads may repeat and could not identify it.
    for (uint16_t i = 0; i < pool.Capacity(); ++i)
        if (&pool[i] == record) return i;
    ADD_FAILURE() << "not a record of the pool";
    // The pools here hold at most 1500 records, so this value matches no real index and the
    // caller's vector comparison fails as well.
    return 0xFFFF;
}

std::vector<int> Walk(const CLinkedPool<int>& pool) {
    std::vector<int> values;
    // End() is the index that closes the list, so an empty pool yields an empty vector.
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
    // Record 3 has never been taken, yet record 1 goes out before it because it was freed.
    int* again = pool.Alloc();
    EXPECT_EQ(again, &pool[1]) << "the record just freed comes back first";
    *again = 4;
    EXPECT_EQ(Walk(pool), (std::vector<int>{1, 3, 4})) << "it is the newest again";
    // Newest gives an index, not a payload: record 1 now holds 4 and comes after record 2, which
    // holds 3.
    EXPECT_EQ(pool.Newest(), 1);
}

TEST(LinkedPool, FreeingDuringIterationAfterReadingTheNextIndexVisitsEveryOtherRecord) {
    CLinkedPool<int> pool(8);
    for (int k = 0; k < 6; ++k) *pool.Alloc() = k;
    std::vector<int> seen;
    for (uint16_t i = pool.First(); i != pool.End();) {
        // Free takes the record off the taken list, so the index that follows it must be read
        // before the call.
        const uint16_t next = pool.Next(i);
        seen.push_back(pool[i]);
        if (pool[i] % 2 == 0) pool.Free(i);
        i = next;
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Walk(pool), (std::vector<int>{1, 3, 5}));
}

// Sweep visits the taken records oldest first and frees the refused ones as Free
// would in that order: the same records stay, and the next allocs hand out the same
// records as after those frees.
TEST(LinkedPool, ASweepFreesTheRefusedRecordsAsFreeWouldOnTheWay) {
    struct Case {
        const char* what;
        std::vector<uint16_t> freedBefore;  // by Free, before the sweep
        std::vector<int> refused;           // payloads the sweep refuses
    } cases[] = {
        {"none refused", {}, {}},
        {"every other one", {}, {0, 2, 4}},
        {"all of them", {}, {0, 1, 2, 3, 4, 5}},
        {"the oldest and the newest", {}, {0, 5}},
        {"after a reuse", {1, 3}, {0, 3, 5}},
    };
    for (const Case& c : cases) {
        CLinkedPool<int> swept(8), freed(8);
        for (CLinkedPool<int>* pool : {&swept, &freed}) {
            for (int k = 0; k < 6; ++k) *pool->Alloc() = k;
            for (uint16_t i : c.freedBefore) pool->Free(i);
            // For "after a reuse" the payloads swap places: record 3 was freed last, so it comes
            // back first and gets 1, then record 1 gets 3. The walk then reads 0, 2, 4, 5, 1, 3,
            // which tells the age order apart from the index order.
            for (uint16_t i : c.freedBefore) *pool->Alloc() = int(i);
        }
        const auto refused = [&c](int v) { return std::find(c.refused.begin(), c.refused.end(), v) != c.refused.end(); };
        std::vector<int> seen;
        // The callback returns true to keep a record and false to have it freed.
        swept.Sweep([&](int& v) {
            seen.push_back(v);
            return !refused(v);
        });
        // This must run before the loop below, while freed still holds all the records that the
        // sweep visited.
        EXPECT_EQ(seen, Walk(freed)) << c.what << ": every taken record once, oldest first";
        for (uint16_t i = freed.First(); i != freed.End();) {
            const uint16_t next = freed.Next(i);
            if (refused(freed[i])) freed.Free(i);
            i = next;
        }
        EXPECT_EQ(Walk(swept), Walk(freed)) << c.what;
        EXPECT_EQ(swept.Used(), freed.Used()) << c.what;
        // Draining both pools compares their free orders, which Walk cannot see. After "all of
        // them" the records come out as 5, 4, 3, 2, 1, 0, 6, 7.
        std::vector<uint16_t> a, b;
        while (int* p = swept.Alloc()) a.push_back(IndexOf(swept, p));
        while (int* p = freed.Alloc()) b.push_back(IndexOf(freed, p));
        EXPECT_EQ(a, b) << c.what << ": the records handed out next";
    }
}

TEST(LinkedPool, FreeRefusesRecordsThatAreNotTakenSoTheListsStayWhole) {
    CLinkedPool<int> pool(3);
    *pool.Alloc() = 7;
    *pool.Alloc() = 8;
    EXPECT_TRUE(pool.Free(0));
    struct Case {
        uint16_t index;
        // With a capacity of 3 the records are 0 to 2, so index 3 is the first one past them.
        const char* what;
    } cases[] = {{0, "already freed"}, {2, "never taken"}, {3, "a sentinel"}, {60000, "outside the pool"}};
    for (const auto& c : cases) EXPECT_FALSE(pool.Free(c.index)) << c.what;
    EXPECT_EQ(pool.Used(), 1u);
    EXPECT_EQ(Walk(pool), (std::vector<int>{8}));
    // The free list still holds exactly two records.
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_NE(pool.Alloc(), nullptr);
    // If a refused Free had put a record on the free list a second time, this Alloc would still
    // find one.
    EXPECT_EQ(pool.Alloc(), nullptr);
}

// Allocs and frees by record index: the records the next allocs hand out, until the
// pool is full. A freed record comes back before any record never taken, the last
// freed first; the records never taken follow in index order.
TEST(LinkedPool, TheFreeListHandsOutFreedRecordsLastFirstThenUntakenOnesInIndexOrder) {
    struct Case {
        const char* what;
        uint32_t capacity;
        int allocs;
        std::vector<uint16_t> frees;
        std::vector<uint16_t> next;
    } cases[] = {
        {"nothing freed", 5, 2, {}, {2, 3, 4}},
        {"the newest freed", 5, 3, {2}, {2, 3, 4}},
        {"two freed", 6, 3, {1, 0}, {0, 1, 3, 4, 5}},
        {"all freed, oldest first", 3, 3, {0, 1, 2}, {2, 1, 0}},
        {"one freed of a full pool", 4, 4, {2}, {2}},
        {"one record", 1, 1, {0}, {0}},
    };
    for (const Case& c : cases) {
        CLinkedPool<int> pool(c.capacity);
        for (int k = 0; k < c.allocs; ++k) *pool.Alloc() = k;
        // In "two freed" records 0 to 2 are taken, then 1 and 0 are freed. Record 0 went last, so
        // it comes first, then 1, then the untaken 3, 4, 5.
        for (uint16_t i : c.frees) EXPECT_TRUE(pool.Free(i)) << c.what << ": free " << i;
        std::vector<uint16_t> got;
        while (int* p = pool.Alloc()) got.push_back(IndexOf(pool, p));
        EXPECT_EQ(got, c.next) << c.what;
        EXPECT_EQ(pool.Used(), c.capacity) << c.what;
        // Every record is taken once: walking the taken list meets each one once.
        std::vector<bool> seen(c.capacity, false);
        for (uint16_t i = pool.First(); i != pool.End(); i = pool.Next(i)) {
            // This has to stop the test, because seen[i] below would otherwise be read out of
            // range.
            ASSERT_LT(i, c.capacity) << c.what;
            EXPECT_FALSE(seen[i]) << c.what << ": record " << i << " twice";
            seen[i] = true;
        }
    }
}

TEST(LinkedPool, NewestAndPrevWalkTheTakenRecordsBackwards) {
    CLinkedPool<int> pool(5);
    EXPECT_EQ(pool.Newest(), pool.End()) << "an empty pool has no newest record";
    for (int k = 0; k < 4; ++k) *pool.Alloc() = 10 + k;
    // Record 2 holds 12, so the backward walk has to step from 13 straight to 11.
    pool.Free(2);
    std::vector<int> back;
    for (uint16_t i = pool.Newest(); i != pool.End(); i = pool.Prev(i)) back.push_back(pool[i]);
    EXPECT_EQ(back, (std::vector<int>{13, 11, 10}));
}

// A big pool fills a record at a time and no record moves; emptied and filled again
// it hands out the same records.
TEST(LinkedPool, RecordsStayWhereTheyWereHandedOutWhileThePoolFills) {
    constexpr uint32_t kCapacity = 1500;
    CLinkedPool<int> pool(kCapacity);
    std::vector<int*> first;
    for (uint32_t k = 0; k < kCapacity; ++k) {
        first.push_back(pool.Alloc());
        ASSERT_NE(first.back(), nullptr);
        *first.back() = int(k);
    }
    EXPECT_EQ(pool.Alloc(), nullptr);
    for (uint32_t k = 0; k < kCapacity; ++k) {
        // The pointers were noted while the pool was filling, so a store that moved its records on
        // growing would show here.
        ASSERT_EQ(first[k], &pool[uint16_t(k)]) << "record " << k;
        ASSERT_EQ(*first[k], int(k));
    }
    for (uint16_t i = 0; i < kCapacity; ++i) ASSERT_TRUE(pool.Free(i));
    EXPECT_EQ(pool.Used(), 0u);
    EXPECT_EQ(pool.First(), pool.End());
    std::vector<int*> again;
    while (int* p = pool.Alloc()) again.push_back(p);
    // Records were freed from 0 up to 1499, so they come back from 1499 down. Sorting both lists
    // compares which records came out, not their order.
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, first);
}

TEST(LinkedPool, ResetForgetsWhatWasTakenAndFreedBefore) {
    CLinkedPool<int> pool(4);
    for (int k = 0; k < 4; ++k) *pool.Alloc() = k;
    pool.Free(3);
    pool.Free(1);
    // Without the reset the next records would be 1 and then 3, the last two freed.
    pool.Reset(4);
    for (uint16_t i = 0; i < 4; ++i) EXPECT_FALSE(pool.Free(i)) << "record " << i << " was taken before the reset";
    EXPECT_EQ(pool.Used(), 0u);
    std::vector<uint16_t> got;
    while (int* p = pool.Alloc()) got.push_back(IndexOf(pool, p));
    EXPECT_EQ(got, (std::vector<uint16_t>{0, 1, 2, 3})) << "index order again";
    for (uint16_t i = 0; i < 4; ++i) EXPECT_TRUE(pool.Free(i));
}

TEST(LinkedPool, ResetEmptiesThePoolAndKeepsOldPayloads) {
    CLinkedPool<int> pool(3);
    *pool.Alloc() = 11;
    *pool.Alloc() = 12;
    pool.Reset(3);
    EXPECT_EQ(pool.Used(), 0u);
    EXPECT_TRUE(Walk(pool).empty());
    int* first = pool.Alloc();
    // Alloc gives record 0 again, which still holds the 11 written before the reset.
    EXPECT_EQ(*first, 11) << "payloads are not cleared";
    pool.Reset(5);
    EXPECT_EQ(pool.Capacity(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
    // Shrunk and grown again, the records keep what they held; records never taken
    // hold a value-initialised payload.
    CLinkedPool<int> other(6);
    for (int k = 0; k < 4; ++k) *other.Alloc() = 20 + k;
    // Records 2 and 3 fall outside the capacity of 2 but keep 22 and 23. Records 4 and 5 were
    // never written, so they read 0.
    other.Reset(2);
    other.Reset(6);
    std::vector<int> payloads;
    while (int* p = other.Alloc()) payloads.push_back(*p);
    EXPECT_EQ(payloads, (std::vector<int>{20, 21, 22, 23, 0, 0}));
}

TEST(CrtRandom, ReproducesTheCLibraryGenerator) {
    CrtSrand(1);
    // These are the first five values the Microsoft C runtime's rand gives after srand(1).
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(CrtRand(), e);
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41) << "seeding starts the sequence again";
}

}  // namespace
