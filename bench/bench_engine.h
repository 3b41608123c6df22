// The engine a benchmark draws through: windowed at the canvas size, no splash, no
// sound, its generator seeded so that every run plays the same.
#pragma once

#include <cstdio>

#include "engine/canvas.h"
#include "engine/kiln.h"

// Makes g_engine and starts it; false (with the reason on stderr) when there is no
// graphics device.
inline bool StartBenchEngine() {
    g_engine = KilnCreate(KILN_VERSION);
    g_engine->System_SetStateBool(State_Windowed, true);
    g_engine->System_SetStateBool(State_ShowSplash, false);
    g_engine->System_SetStateBool(State_UseSound, false);
    g_engine->System_SetStateInt(State_ScreenWidth, kCanvasWidth);
    g_engine->System_SetStateInt(State_ScreenHeight, kCanvasHeight);
    if (!g_engine->System_Initiate()) {
        std::fprintf(stderr, "no graphics device: %s\n", g_engine->System_GetErrorMessage());
        return false;
    }
    g_engine->Random_Seed(1);
    return true;
}
