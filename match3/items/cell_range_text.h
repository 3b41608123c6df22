// The cell ranges of the items' level texts: "x=a-b y=c-d", or "x=a y=c" for one
// column and one row, each number read as a decimal integer (as strtol reads it: a
// sign and leading blanks taken, no digits give 0). Main thread only.
#pragma once

#include <string>

struct CM3CellRangeText {
    long firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    // Where the reading goes on: just after the last number.
    size_t end = 0;
    // Both ranges lie inside the board (their ends in 0..20 and 0..10).
    bool InsideBoard() const;
};

// Reads the entry whose "x=" comes first from pos on, and the "y=" after its numbers.
// False when either is missing (then nothing more can be read from pos on). The end
// always lies beyond pos, so a reader that goes on from there comes to an end.
bool M3ReadCellRange(const std::string& text, size_t pos, CM3CellRangeText* out);
