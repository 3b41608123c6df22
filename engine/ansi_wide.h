// Conversions between the engine's narrow names and its wide strings.
//
// Narrow names are bytes in the system's code page, which here is UTF-8. A byte that
// is not part of valid UTF-8 becomes U+DC80 + byte (and a wide value below zero,
// made by widening a signed char, counts as that byte), so any narrow name survives
// the round trip AnsiToWide then WideToAnsi unchanged.
#pragma once

#include <string>

// Null gives an empty string.
std::wstring AnsiToWide(const char* text);
std::string WideToAnsi(const std::wstring& text);
