#include "tools/content/pictures.h"

#include <gtest/gtest.h>

namespace {

// The cursor is drawn into a quad of its design size with its hot spot at the mouse,
// so its picture keeps the design's proportions and its tip is at the hot spot.
TEST(Pictures, TheCursorTipIsAtTheHotSpot) {
    const content::Image cursor = content::DrawCursor();
    const int k = content::kCursorDetail;
    ASSERT_EQ(cursor.Width(), content::kCursorWidth * k);
    ASSERT_EQ(cursor.Height(), content::kCursorHeight * k);
    const int hx = content::kCursorHotX * k, hy = content::kCursorHotY * k;
    int opaqueNearTip = 0;
    for (int y = hy; y < hy + 3 * k; ++y)
        for (int x = hx - k; x <= hx + k; ++x)
            if ((cursor.At(x, y) >> 24) > 200) ++opaqueNearTip;
    EXPECT_GT(opaqueNearTip, 0) << "the tip touches the hot spot";
    for (int y = 0; y < 8 * k; ++y)
        EXPECT_EQ(cursor.At(cursor.Width() - 1, y) >> 24, 0u) << "nothing right of the tip at the top, row " << y;
}

// The outer side pattern is tiled across the margin: its left and right columns
// must join, so the last column continues into the first.
TEST(Pictures, TheOuterSidePatternTilesSeamlessly) {
    const content::Image tile = content::DrawSidePatternOuter();
    int differing = 0;
    for (int y = 0; y < tile.Height(); ++y) {
        const uint32_t a = tile.At(0, y), b = tile.At(tile.Width() - 1, y);
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) {
                ++differing;
                break;
            }
    }
    EXPECT_LT(differing, tile.Height() / 50) << "rows whose two edge pixels clash";
}

}  // namespace
