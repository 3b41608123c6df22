// The program's global objects. Each is created by ProgramMain in a fixed order and
// deleted in the stop order (game/program_entry.cpp); every subsystem reaches them
// through these pointers. Main thread only, except g_shuttingDown.
#pragma once

#include <atomic>

class Kiln;
class CGloamApp;
class CDataArchive;

extern Kiln* g_engine;
extern CGloamApp* g_app;
// data.bin, opened after the settings; lives until the process ends.
extern CDataArchive* g_dataArchive;

// False until the main loop has returned; the video streaming thread stops copying
// frames once it is set.
extern std::atomic<bool> g_shuttingDown;

// True only on a desktop wider than 1366 and taller than 768 (decided at start).
extern bool CanWorkInWindowedMode;

// The design canvas every screen is laid out on.
constexpr int kCanvasWidth = 1366;
constexpr int kCanvasHeight = 768;
