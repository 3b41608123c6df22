// The C library's random number generator, reproduced exactly so that everything
// drawn from it (shuffles, trails, random curves, a few item and creature choices,
// the seeded solitaire deal) repeats on every platform: a 32-bit state x; seeding
// sets x; each draw sets x = x * 214013 + 2531011 (mod 2^32) and returns
// (x >> 16) & 0x7FFF. One process-wide state, as the C library keeps; main thread
// only. The host's rand() is never used.
#pragma once

#include <cstdint>

constexpr int kCrtRandMax = 0x7FFF;

// Sets the state (srand). The state starts at 1, as the C library's does.
void CrtSrand(uint32_t seed);
// The next number in 0..kCrtRandMax (rand).
int CrtRand();
