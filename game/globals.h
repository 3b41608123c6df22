// The program's own global objects. Each is created by ProgramMain in a fixed order
// and deleted in the stop order (game/program_entry.cpp). Main thread only. The engine
// pointer and the canvas are in engine/canvas.h, the shutdown flag beside the video
// renderer that reads it (services/texture_renderer.h).
#pragma once

class CGloamApp;
class CDataArchive;

extern CGloamApp* g_app;
// data.bin, opened after the settings; lives until the process ends.
extern CDataArchive* g_dataArchive;
