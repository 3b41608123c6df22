#include "engine/ansi_wide.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiWide, DecodesUtf8AndKeepsEveryByteOnTheWayBack) {
    EXPECT_EQ(AnsiToWide("sound\\a.ogg"), L"sound\\a.ogg");
    EXPECT_EQ(AnsiToWide("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(AnsiToWide(nullptr), L"");
    EXPECT_EQ(WideToAnsi(L"caf\u00e9 \u4e2d"), "caf\xc3\xa9 \xe4\xb8\xad");

    const char* samples[] = {"plain", "caf\xc3\xa9", "l\xe9gacy", "\xff\xfe", "cut\xc3", "\xe4\xb8", "\xed\xa0\x80",
                             "\xc0\xaf", "\xf0\x9f\x8e\xb2 dice"};
    for (const char* s : samples) EXPECT_EQ(WideToAnsi(AnsiToWide(s)), s) << s;

    // A wide string made by widening signed chars holds each high byte as a negative
    // value; it still gives the same bytes back.
    const std::string bytes = "d\xe9j\xe0";
    const std::wstring widened(bytes.begin(), bytes.end());
    EXPECT_EQ(WideToAnsi(widened), bytes);
}

}  // namespace
