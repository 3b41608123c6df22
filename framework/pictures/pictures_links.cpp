/*
 * Passes sound, scene and board-cell requests on to global services or an installed hook; the
 * lookups test for it first, so callers get null or false in its absence.
 */
#include "framework/pictures/pictures_links.h"

#include <utility>

#include "framework/resource_manager.h"
#include "services/sound_system.h"

namespace pictures_links {

CSoundSample* GetSample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }
void PlaySample(CSoundSample* sample) { CSoundSample::Play(sample, 0, 1.0); }
CScene2D* GetScene(const char* name) { return g_resourceManager ? g_resourceManager->GetScene(name) : nullptr; }
void ReleaseScene(CScene2D* scene) {
    if (g_resourceManager) g_resourceManager->ReleaseScene(scene);
}
namespace {
BoardCellsRectHook g_boardCellsRect;
}

bool BoardCellsRect(int c0, int c1, int r0, int r1, int* x1, int* y1, int* x2, int* y2) {
    // Calling an empty std::function would throw, so the hook is tested first.
    return g_boardCellsRect && g_boardCellsRect(c0, c1, r0, r1, x1, y1, x2, y2);
}
void SetBoardCellsRectHook(BoardCellsRectHook hook) { g_boardCellsRect = std::move(hook); }

}  // namespace pictures_links
