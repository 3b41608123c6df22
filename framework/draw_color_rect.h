// DrawColorRect: one untextured, alpha-blended quad of a colour, for masks, the
// board's shading and the letterbox bars. Main thread, inside a scene.
#pragma once

#include <cstdint>

// Draws the rectangle x, y, w, h (canvas pixels) in the ARGB colour, z 0; a colour
// of alpha 0, which would change no pixel, draws nothing.
void DrawColorRect(double x, double y, double w, double h, uint32_t color);
