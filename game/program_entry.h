// The program's entry: creates the engine and the global services in their order,
// runs the main loop until the window's quit message and tears everything down.
// Takes no arguments. Returns 0, except when the game's data cannot be found
// (neither data.bin nor loose files hold its first window): then one box names
// data.bin and kExitWithoutData is returned before any window opens.
#pragma once

constexpr int kExitWithoutData = 2;

int ProgramMain();

// The engine's callbacks (engine states 8 to 11).
bool FrameFunc();
bool RenderFunc();
bool FocusLostFunc();
bool FocusGainFunc();
