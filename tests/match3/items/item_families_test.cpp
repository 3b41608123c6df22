// The table of item families: every place of every fixed order, every item attribute
// and every item kind belongs to exactly one row, and the layers are the board's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "match3/items/item_family.h"
#include "match3/items/m3_item.h"

namespace {

// The rows that claim each place, by name.
template <class Place, class Rows>
std::map<int, std::vector<std::string>> Claims(Rows rowsOf) {
    std::map<int, std::vector<std::string>> claims;
    for (const CM3ItemFamily& f : M3ItemFamilies())
        for (Place place : rowsOf(f)) claims[int(place)].push_back(f.name);
    return claims;
}

void ExpectEachOnce(const std::map<int, std::vector<std::string>>& claims, int count, const char* what) {
    for (int i = 0; i < count; ++i) {
        auto it = claims.find(i);
        const size_t n = it == claims.end() ? 0 : it->second.size();
        std::string names;
        if (it != claims.end())
            for (const std::string& name : it->second) names += " " + name;
        EXPECT_EQ(n, 1u) << what << " " << i << " is taken by:" << names;
    }
    EXPECT_EQ(claims.size(), size_t(count)) << what << ": a place outside the order";
}

TEST(M3ItemFamilies, EveryPlaceOfEveryOrderHasExactlyOneRow) {
    ExpectEachOnce(Claims<EM3Pass>([](const CM3ItemFamily& f) {
                       std::vector<EM3Pass> v;
                       for (const auto& x : f.passes) v.push_back(x.pass);
                       return v;
                   }),
                   int(EM3Pass::Count), "reaction pass");
    ExpectEachOnce(Claims<EM3SwapHook>([](const CM3ItemFamily& f) {
                       std::vector<EM3SwapHook> v;
                       for (const auto& x : f.swapHooks) v.push_back(x.hook);
                       return v;
                   }),
                   int(EM3SwapHook::Count), "swap hook");
    ExpectEachOnce(Claims<EM3SwapTrial>([](const CM3ItemFamily& f) {
                       std::vector<EM3SwapTrial> v;
                       for (const auto& x : f.trials) v.push_back(x.trial);
                       return v;
                   }),
                   int(EM3SwapTrial::Count), "swap trial");
    ExpectEachOnce(Claims<EM3ItemAttribute>([](const CM3ItemFamily& f) {
                       std::vector<EM3ItemAttribute> v;
                       for (const auto& x : f.makers) v.push_back(x.attribute);
                       return v;
                   }),
                   int(EM3ItemAttribute::Count), "item attribute");
    ExpectEachOnce(Claims<EM3CellExtra>([](const CM3ItemFamily& f) {
                       std::vector<EM3CellExtra> v;
                       for (const auto& x : f.cellExtras) v.push_back(x.extra);
                       return v;
                   }),
                   int(EM3CellExtra::Count), "cell attribute");
    for (const CM3ItemFamily& f : M3ItemFamilies()) {
        for (const auto& x : f.passes) EXPECT_NE(x.run, nullptr) << f.name;
        for (const auto& x : f.swapHooks) EXPECT_NE(x.run, nullptr) << f.name;
        for (const auto& x : f.trials) EXPECT_NE(x.run, nullptr) << f.name;
        for (const auto& x : f.makers) EXPECT_NE(x.make, nullptr) << f.name;
        for (const auto& x : f.cellExtras) EXPECT_NE(x.setUp, nullptr) << f.name;
    }
}

TEST(M3ItemFamilies, EveryItemKindHasOneFamilyThatDrawsOnBoardLayers) {
    std::map<int, std::vector<std::string>> families;
    for (const CM3ItemFamily& f : M3ItemFamilies()) {
        for (int kind : f.kinds) families[kind].push_back(f.name);
        for (int layer : f.layers) EXPECT_TRUE(layer >= 0 && layer < 38) << f.name << " layer " << layer;
        EXPECT_EQ(f.kinds.size() == 0, f.layers.size() == 0) << f.name << ": items draw, and only items";
    }
    for (int kind = M3Kind_Standart; kind <= M3Kind_Kolba; ++kind) {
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
