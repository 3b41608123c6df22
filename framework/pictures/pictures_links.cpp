#include "framework/pictures/pictures_links.h"

#include "framework/resource_manager.h"
#include "services/sound_system.h"

namespace pictures_links {

CSoundSample* GetSample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }
void PlaySample(CSoundSample* sample) { CSoundSample::Play(sample, 0, 1.0); }
CScene2D* GetScene(const char* name) { return g_resourceManager ? g_resourceManager->GetScene(name) : nullptr; }
void ReleaseScene(CScene2D* scene) {
    if (g_resourceManager) g_resourceManager->ReleaseScene(scene);
}
// The match-3 board answers this once it exists.
bool BoardCellsRect(int, int, int, int, int*, int*, int*, int*) { return false; }

}  // namespace pictures_links
