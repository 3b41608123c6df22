// The table of item families: every place of every fixed order, every item attribute
// and every item kind belongs to exactly one row, and the layers are the board's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "match3/items/item_family.h"
#include "match3/items/m3_item.h"

namespace {

// Every place of an order (0 .. count - 1) is claimed by exactly one row's entry,
// and each entry names what runs there.
template <class Entry, class Place, class Run>
void ExpectEachPlaceOnce(std::initializer_list<Entry> CM3ItemFamily::*list, Place Entry::*place, Run Entry::*run,
                         int count, const char* what) {
    // Collects the names of the rows claiming each place instead of a bare count, so that a
    // failure can say which families collide.
    std::map<int, std::vector<std::string>> claims;
    for (const CM3ItemFamily& f : M3ItemFamilies())
        for (const Entry& e : f.*list) {
            // A family that lists one place twice adds its name twice and fails too.
            claims[int(e.*place)].push_back(f.name);
            EXPECT_NE(e.*run, nullptr) << f.name << ": " << what << " " << int(e.*place);
        }
    for (int i = 0; i < count; ++i) {
        std::string names;
        // Indexing adds an empty entry for a place nobody claimed. After the loop the map
        // therefore holds 0 to count - 1 in any case, and the size check below catches keys
        // outside it: with a count of 3 and claims on 0, 2 and 5 the map ends with four entries.
        for (const std::string& name : claims[i]) names += " " + name;
        EXPECT_EQ(claims[i].size(), 1u) << what << " " << i << " is taken by:" << names;
    }
    EXPECT_EQ(claims.size(), size_t(count)) << what << ": a place outside the order";
}

TEST(M3ItemFamilies, EveryPlaceOfEveryOrderHasExactlyOneRow) {
    // Each order ends in a Count enumerator that gives the number of places, so an enumerator
    // added before it fails here until a family claims it.
    ExpectEachPlaceOnce(&CM3ItemFamily::passes, &CM3FamilyPass::pass, &CM3FamilyPass::run, int(EM3Pass::Count),
                        "reaction pass");
    ExpectEachPlaceOnce(&CM3ItemFamily::swapHooks, &CM3FamilySwapHook::hook, &CM3FamilySwapHook::run,
                        int(EM3SwapHook::Count), "swap hook");
    ExpectEachPlaceOnce(&CM3ItemFamily::trials, &CM3FamilyTrial::trial, &CM3FamilyTrial::run,
                        int(EM3SwapTrial::Count), "swap trial");
    ExpectEachPlaceOnce(&CM3ItemFamily::makers, &CM3FamilyMaker::attribute, &CM3FamilyMaker::make,
                        int(EM3ItemAttribute::Count), "item attribute");
    ExpectEachPlaceOnce(&CM3ItemFamily::cellExtras, &CM3FamilyCellExtra::extra, &CM3FamilyCellExtra::setUp,
                        int(EM3CellExtra::Count), "cell attribute");
}

TEST(M3ItemFamilies, EveryItemKindHasOneFamilyThatDrawsOnBoardLayers) {
    std::map<int, std::vector<std::string>> families;
    for (const CM3ItemFamily& f : M3ItemFamilies()) {
        for (int kind : f.kinds) families[kind].push_back(f.name);
        // The board's layers run from 0 to 37.
        for (int layer : f.layers) EXPECT_TRUE(layer >= 0 && layer < 38) << f.name << " layer " << layer;
        // Compares two emptiness tests: a family has both kinds and layers or neither.
        EXPECT_EQ(f.kinds.size() == 0, f.layers.size() == 0) << f.name << ": items draw, and only items";
    }
    // Walks the kinds as consecutive numbers up to M3Kind_Kolba. A kind added after that one is
    // not checked until this bound moves.
    for (int kind = M3Kind_Standart; kind <= M3Kind_Kolba; ++kind) {
        // Stops the test on a missing family, before the next line reads the first name of an
        // empty list.
        ASSERT_EQ(families[kind].size(), 1u) << "kind " << kind;
        EXPECT_EQ(M3FamilyOfKind(kind)->name, families[kind][0]);
    }
    EXPECT_EQ(families.count(M3Kind_Base), 0u) << "the base is never made";
    EXPECT_EQ(M3FamilyOfKind(-1), nullptr);
    EXPECT_TRUE(M3KindDrawsOn(M3Kind_Standart, 14));
    EXPECT_FALSE(M3KindDrawsOn(M3Kind_Standart, 15));
    EXPECT_FALSE(M3KindDrawsOn(-1, 14));
}

}  // namespace
