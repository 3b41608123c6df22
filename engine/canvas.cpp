/*
 * Defines the shared engine pointer and windowed-mode flag with their starting values.
 */
#include "engine/canvas.h"

Kiln* g_engine = nullptr;
bool CanWorkInWindowedMode = true;
