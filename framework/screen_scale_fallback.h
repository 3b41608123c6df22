// The screen scale against the 1366 x 768 canvas, read from the engine's screen size
// states: sx = width / 1366, sy = height / 768 (exactly 1 at the canvas size; 1 when a
// state is not set). The framework uses it until the game settings' GetScreenScale
// is in the tree.
#pragma once

void ScreenScaleFromEngine(double* sx, double* sy);
