#include "framework/pictures/pictures_links.h"

#include "framework/resource_manager.h"
#include "match3/m3.h"
#include "services/sound_system.h"

namespace pictures_links {

CSoundSample* GetSample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }
void PlaySample(CSoundSample* sample) { CSoundSample::Play(sample, 0, 1.0); }
CScene2D* GetScene(const char* name) { return g_resourceManager ? g_resourceManager->GetScene(name) : nullptr; }
void ReleaseScene(CScene2D* scene) {
    if (g_resourceManager) g_resourceManager->ReleaseScene(scene);
}
bool BoardCellsRect(int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2) {
    if (!g_m3) return false;
    // Only cells of the board: a range outside it or running backwards names none.
    if (c0 < 0 || r0 < 0 || c1 >= kBoardColumns || r1 >= kBoardRows || c0 > c1 || r0 > r1) return false;
    double sx, sy;
    g_m3->CellToScreen(c0, r0, &sx, &sy);
    *x1 = int(sx + 1);
    *y1 = int(sy + 1);
    g_m3->CellToScreen(c1, r1, &sx, &sy);
    *x2 = int(g_m3->CellWidth() + sx + 1);
    *y2 = int(g_m3->CellHeight() + sy + 1);
    return true;
}

}  // namespace pictures_links
