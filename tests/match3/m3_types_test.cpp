// The walk over the cells a match mask marks: every marked cell once, in index order,
// wherever it lies (the first and last cells, either side of each group of eight, the
// seven cells beyond the last whole group), whatever value marks it.
#include <gtest/gtest.h>

#include <vector>

#include "match3/m3_types.h"

namespace {

TEST(MatchMaskWalk, VisitsEveryMarkedCellOnceInIndexOrder) {
    struct Case {
        const char* name;
        std::vector<size_t> marked;
    } cases[] = {
        {"none", {}},
        {"the first cell", {0}},
        {"the last cell", {kBoardCells - 1}},
        {"either side of a group of eight", {7, 8}},
        {"the last whole group and the cells beyond it", {216, 223, 224, 227, 230}},
        {"a whole group", {16, 17, 18, 19, 20, 21, 22, 23}},
        {"one a column", {0, 11, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 143, 154, 165, 176, 187, 198, 209, 220}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CM3MatchMask mask{};
        unsigned char value = 1;
        for (size_t i : k.marked) mask[i] = value++;  // any value other than 0 marks
        std::vector<size_t> visited;
        ForEachMarked(mask, [&](size_t i) { visited.push_back(i); });
        EXPECT_EQ(visited, k.marked);
    }
}

}  // namespace
