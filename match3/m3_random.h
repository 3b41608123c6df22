// The engine's random numbers for the board's items and effects; without an engine
// the lower bound. Main thread only.
#pragma once

#include "engine/canvas.h"
#include "engine/kiln.h"

inline int M3RandomInt(int lo, int hi) { return g_engine ? g_engine->Random_Int(lo, hi) : lo; }
inline double M3RandomFloat(double lo, double hi) {
    return g_engine ? double(g_engine->Random_Float(float(lo), float(hi))) : lo;
}
