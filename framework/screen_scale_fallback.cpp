/*
 * Derives each axis's scale on its own from the engine's screen size.
 */
#include "framework/screen_scale_fallback.h"

#include "engine/kiln.h"
#include "game/globals.h"

void ScreenScaleFromEngine(double* sx, double* sy) {
    *sx = *sy = 1.0;
    // Both outputs already hold 1 here, so callers can use them without an engine.
    if (!g_engine) return;
    const int w = g_engine->System_GetStateInt(State_ScreenWidth);
    const int h = g_engine->System_GetStateInt(State_ScreenHeight);
    if (w > 0 && w != kCanvasWidth) *sx = static_cast<double>(w) / kCanvasWidth;
    if (h > 0 && h != kCanvasHeight) *sy = static_cast<double>(h) / kCanvasHeight;
}
