#include "match3/m3_hint_manager.h"

#include "match3/m3_tutorial_bubbles.h"

void CM3HintManager::Reset() {}
void CM3HintManager::LoadCheckpoints(int) {}
void CM3HintManager::ResolveTargets() {}
void CM3HintManager::Update(double) {}
void CM3HintManager::OnMove() {}
void CM3HintManager::RequestHint() {}
void CM3HintManager::RenderMarkers() {}
void CM3HintManager::ShowThroughWallHint() { m3_bubbles::ShowThroughWallHint(board_); }
void CM3HintManager::ClearTutorialHint() { m3_bubbles::ClearTutorialHint(board_); }
void CM3HintManager::ResetTimer() {}
void CM3HintManager::OfferCoinTask() {}
void CM3HintManager::OnCoinTaskDone(const CM3Item&, const CM3Item&) {}
void CM3HintManager::MarkCoinTasksDone(const CM3Item&, const CM3Item&) {}
void CM3HintManager::OfferKeyTask(const CM3Item&) {}
void CM3HintManager::OnKeyTaskDone(const CM3Item&) {}
void CM3HintManager::MarkKeyTaskDone(const CM3Item&) {}
void CM3HintManager::OfferKapljaTask(const CM3Item&) {}
void CM3HintManager::MarkKapljaTaskDone(const CM3Item&) {}
