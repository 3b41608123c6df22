/*
 * Checks in which order the render and update lists call their objects, and what adding and
 * removing does to them. Recorder appends each Render to a log that it reaches through a pointer,
 * so a whole draw pass compares as one vector. Counter counts its updates and can run a callback
 * from inside Update, which lets a test change the list while UpdateAll is walking it.
 */
#include "framework/render_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Recorder : CRenderable {
    std::vector<std::pair<uint32_t, intptr_t>>* log;
    explicit Recorder(std::vector<std::pair<uint32_t, intptr_t>>* l) : log(l) {}
    void Render(uint32_t z, void* data) override { log->push_back({z, reinterpret_cast<intptr_t>(data)}); }
};

TEST(RenderList, DrawsInAscendingUnsignedZWithTiesInInsertionOrder) {
    std::vector<std::pair<uint32_t, intptr_t>> log;
    Recorder r(&log);
    CRenderList list;
    // As a signed number the sixth value would be -1 and sort first; it must come last. The index
    // goes along as data, so the two 50s have to log 1 before 4.
    const uint32_t zs[] = {100, 50, 100, 200, 50, uint32_t(-1), 1000};
    for (intptr_t i = 0; i < 7; ++i) list.Add(&r, zs[i], reinterpret_cast<void*>(i));
    list.RenderAll();
    std::vector<std::pair<uint32_t, intptr_t>> expected = {
        {50, 1}, {50, 4}, {100, 0}, {100, 2}, {200, 3}, {1000, 6}, {uint32_t(-1), 5}};
    EXPECT_EQ(log, expected);
}

TEST(RenderList, RemoveTakesEveryEntryOfTheObjectOrOneExactEntry) {
    std::vector<std::pair<uint32_t, intptr_t>> log;
    Recorder a(&log), b(&log);
    CRenderList list;
    list.Add(&a, 1, nullptr);
    list.Add(&b, 2, nullptr);
    list.Add(&a, 3, nullptr);
    list.Add(&b, 4, reinterpret_cast<void*>(9));
    list.RemoveEntry(&b, 4, nullptr);  // data differs: stays
    EXPECT_EQ(list.Size(), 4u);
    list.RemoveEntry(&b, 4, reinterpret_cast<void*>(9));
    list.Remove(&a);
    list.RenderAll();
    EXPECT_EQ(log, (std::vector<std::pair<uint32_t, intptr_t>>{{2, 0}}));
}

struct Counter : CUpdatingObject {
    int updates = 0;
    std::function<void()> during;
    void Update(float) override {
        ++updates;
        if (during) during();
    }
};

TEST(UpdatingObjectList, RemovalDuringThePassSkipsLaterEntriesAndFreesAfterIt) {
    CUpdatingObjectList list;
    Counter self, other, twice;
    list.Add(&self);
    list.Add(&twice);
    list.Add(&other);
    list.Add(&twice);
    // This runs inside the first entry's update, when the entry for other is still two places
    // ahead.
    self.during = [&] {
        list.Remove(&self);
        list.Remove(&other);
    };
    list.UpdateAll(0.016f);
    EXPECT_EQ(self.updates, 1);
    EXPECT_EQ(other.updates, 0) << "marked before its turn";
    EXPECT_EQ(twice.updates, 2) << "an object listed twice is updated twice";
    EXPECT_EQ(list.Size(), 2u) << "marked entries are freed after the pass";
    list.Remove(&twice);
    list.UpdateAll(0.016f);
    EXPECT_EQ(twice.updates, 2) << "removing stops both entries";
    EXPECT_EQ(list.Size(), 0u);
}

TEST(UpdatingObjectList, ObjectAddedDuringThePassIsUpdatedInIt) {
    CUpdatingObjectList list;
    Counter adder, added;
    adder.during = [&] {
        // The count is raised before the callback runs, so it is 1 in the first update only.
        if (adder.updates == 1) list.Add(&added);
    };
    list.Add(&adder);
    list.UpdateAll(0.01f);
    EXPECT_EQ(added.updates, 1);
}

}  // namespace
