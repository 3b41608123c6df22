/*
 * Advances the state before reading it, so the first draw from state 1 gives 2745024 >> 16 = 41.
 */
#include "framework/crt_random.h"

namespace {

constexpr uint32_t kCrtMultiplier = 214013;
constexpr uint32_t kCrtIncrement = 2531011;

uint32_t g_crtState = 1;

}  // namespace

void CrtSrand(uint32_t seed) { g_crtState = seed; }

int CrtRand() {
    g_crtState = g_crtState * kCrtMultiplier + kCrtIncrement;
    return int((g_crtState >> 16) & uint32_t(kCrtRandMax));
}
