// The board's frame update, the level end, the level dialogs and their codes.
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/globals.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/options.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"

void CM3::OnMessage(int code, CPicturesSet* sender) {}

void CM3::Update(double dt) {
    if (levelRefused_ == 1) {
        levelRefused_ = 2;
        if (parent) parent->OnMessage(kM3LevelOver, nullptr);
        return;
    }
    if (!levelLoaded) return;
    busy = false;
    const double t = dt / timeScale;
    for (CM3Cell* cell : cells)
        if (cell) cell->Update(t);
    for (auto& item : dyingItems) item->Update(t);
    dyingItems.remove_if([](const std::unique_ptr<CM3Item>& item) { return item->deathFinished; });
}

void CM3::CheckLevelEnd(double dt) {}
void CM3::ShowLevelComplete() {}
void CM3::ShowLevelFailed() {}
void CM3::FlyOffItems(bool restart) {}
void CM3::SetCoinsToNextChange(int n) {}
void CM3::SetGameProgressBar(int n) {}
