#include "framework/crt_random.h"

namespace {
uint32_t g_crtState = 1;
}

void CrtSeed(uint32_t seed) { g_crtState = seed; }

int CrtRandom() {
    g_crtState = g_crtState * 214013u + 2531011u;
    return int((g_crtState >> 16) & 0x7FFFu);
}
