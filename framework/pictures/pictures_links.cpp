#include "framework/pictures/pictures_links.h"

#include "match3/m3.h"

namespace pictures_links {

// The sound system, the resource manager's scenes and the board are each wired here
// when they join the game; until then they answer "none".
CSoundSample* GetSample(const char*) { return nullptr; }
void PlaySample(CSoundSample*) {}
CScene2D* GetScene(const char*) { return nullptr; }
void ReleaseScene(CScene2D*) {}
bool BoardCellsRect(int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2) {
    if (!g_m3) return false;
    // Only cells of the board: a range outside it or running backwards names none.
    if (c0 < 0 || r0 < 0 || c1 >= kBoardColumns || r1 >= kBoardRows || c0 > c1 || r0 > r1) return false;
    double sx, sy;
    g_m3->CellToScreen(c0, r0, &sx, &sy);
    *x1 = int(sx + 1);
    *y1 = int(sy + 1);
    g_m3->CellToScreen(c1, r1, &sx, &sy);
    *x2 = int(g_m3->cellWidth + sx + 1);
    *y2 = int(g_m3->cellHeight + sy + 1);
    return true;
}

}  // namespace pictures_links
