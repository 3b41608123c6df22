#include "framework/pictures/pictures_links.h"

namespace pictures_links {

// The sound system, the resource manager's scenes and the board are each wired here
// when they join the game; until then they answer "none".
CSoundSample* GetSample(const char*) { return nullptr; }
void PlaySample(CSoundSample*) {}
CScene2D* GetScene(const char*) { return nullptr; }
void ReleaseScene(CScene2D*) {}
bool BoardCellsRect(int, int, int, int, int*, int*, int*, int*) { return false; }

}  // namespace pictures_links
