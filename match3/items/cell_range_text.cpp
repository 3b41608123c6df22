#include "match3/items/cell_range_text.h"

#include <cstdlib>

#include "match3/m3_types.h"

namespace {

// The number or range after a key ("x=" or "y="): a, and b after a '-' right behind
// it (else b = a). False without the key.
bool ReadKeyRange(const std::string& text, size_t pos, const char* key, long* a, long* b, size_t* end) {
    const size_t k = text.find(key, pos);
    if (k == std::string::npos) return false;
    const char* start = text.c_str() + k + 2;
    char* after = nullptr;
    *a = *b = std::strtol(start, &after, 10);
    if (*after == '-') *b = std::strtol(after + 1, &after, 10);
    *end = size_t(after - text.c_str());
    if (*end < k + 2) *end = k + 2;
    return true;
}

}  // namespace

bool CM3CellRangeText::InsideBoard() const {
    auto inside = [](long v, int count) { return v >= 0 && v < count; };
    return inside(firstColumn, kBoardColumns) && inside(lastColumn, kBoardColumns) && inside(firstRow, kBoardRows) &&
           inside(lastRow, kBoardRows);
}

bool M3ReadCellRange(const std::string& text, size_t pos, CM3CellRangeText* out) {
    if (pos >= text.size()) return false;
    size_t afterX = 0;
    if (!ReadKeyRange(text, pos, "x=", &out->firstColumn, &out->lastColumn, &afterX)) return false;
    return ReadKeyRange(text, afterX, "y=", &out->firstRow, &out->lastRow, &out->end);
}
