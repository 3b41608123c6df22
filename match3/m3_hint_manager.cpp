#include "match3/m3_hint_manager.h"

void CM3HintManager::Reset() {}
void CM3HintManager::LoadCheckpoints(int) {}
void CM3HintManager::ResolveTargets() {}
void CM3HintManager::Update(double) {}
void CM3HintManager::OnMove() {}
void CM3HintManager::RequestHint() {}
void CM3HintManager::RenderMarkers() {}
void CM3HintManager::ShowThroughWallHint() {}
void CM3HintManager::ClearTutorialHint() {}
