// The design canvas every screen is laid out on, and the one engine instance that
// the game's code (services, framework, game, match-3) draws through.
//
// g_engine is made by the program entry before any subsystem starts and released
// after the last one has stopped; tests set it to the engine they run on. It is
// read on the main thread only. CanWorkInWindowedMode is decided once at start,
// before the window opens, and only read after that.
#pragma once

class Kiln;

extern Kiln* g_engine;

constexpr int kCanvasWidth = 1366;
constexpr int kCanvasHeight = 768;

// True only on a desktop wider than the canvas and taller than it; otherwise the
// game runs full screen only.
extern bool CanWorkInWindowedMode;
