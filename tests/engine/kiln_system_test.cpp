/*
 * Checks that KilnCreate accepts KILN_VERSION, returns null for the other versions tried, and
 * shares one reference-counted engine between callers. Each successful create needs its own
 * Release, or the next test would receive the old object with its changed states.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tests/support/test_support.h"

namespace {

TEST(KilnCreate, OnlyVersion0x180MakesAnEngine) {
    for (int version : {0, 0x17F, 0x181, 0x100, -1}) EXPECT_EQ(KilnCreate(version), nullptr) << version;
    Kiln* a = KilnCreate(KILN_VERSION);
    ASSERT_NE(a, nullptr);
    a->Release();
}

TEST(KilnCreate, CountsReferencesToOneObject) {
    Kiln* a = KilnCreate(KILN_VERSION);
    Kiln* b = KilnCreate(KILN_VERSION);
    ASSERT_EQ(a, b);
    // A title other than the default marks this object, so survival and replacement can be told
    // apart.
    a->System_SetStateString(State_Title, "kept");
    a->Release();
    // Still alive: one reference left.
    EXPECT_STREQ(b->System_GetStateString(State_Title), "kept");
    b->Release();
    Kiln* c = KilnCreate(KILN_VERSION);
    EXPECT_STREQ(c->System_GetStateString(State_Title), "Kiln") << "a new object has the defaults";
    c->Release();
}

}  // namespace
