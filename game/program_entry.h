// The program's entry: creates the engine and the global services in their order,
// runs the main loop until the window's quit message and tears everything down.
// Takes no arguments and returns 0 on every path.
#pragma once

int ProgramMain();

// The engine's callbacks (engine states 8 to 11).
bool FrameFunc();
bool RenderFunc();
bool FocusLostFunc();
bool FocusGainFunc();
