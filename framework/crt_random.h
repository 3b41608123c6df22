// The C library generator: a 32-bit state x; each draw sets x = x * 214013 + 2531011
// (modulo 2^32) and returns (x >> 16) & 0x7FFF. Shuffles, trails, random curves and a
// few item and creature choices draw from it. Main thread only.
#pragma once

#include <cstdint>

constexpr int kCrtRandomMax = 0x7FFF;

void CrtSeed(uint32_t seed);
int CrtRandom();
