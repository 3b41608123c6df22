// Where picture sets (and hint bubbles) meet services that are built beside them:
// click sounds, mesh scenes from the resource manager and, through a hook the board
// installs, the match-3 board's cells.
// Each call answers "none" or does nothing while its service is absent. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>

class CScene2D;
class CSoundSample;

namespace pictures_links {

// The sample of a sound file ("mouse_click.ogg"), or null.
CSoundSample* GetSample(const char* name);
// Plays at the default volume with no minimum repeat interval; nothing for null.
void PlaySample(CSoundSample* sample);

// A shared mesh scene by file name (one more holder), or null; and its release.
CScene2D* GetScene(const char* name);
void ReleaseScene(CScene2D* scene);

// The canvas rectangle of the board cells columns c0..c1, rows r0..r1 (inclusive):
// (x1, y1) is one pixel inside the first cell's corner, (x2, y2) one pixel past the
// last cell's far corner. False while no match-3 board exists, and for cells that are
// not on the board.
bool BoardCellsRect(int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2);

// What BoardCellsRect asks: the match-3 board installs its answer while it runs and
// removes it (an empty function) when it goes.
using BoardCellsRectHook = std::function<bool(int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2)>;
void SetBoardCellsRectHook(BoardCellsRectHook hook);

}  // namespace pictures_links
