/*
 * Loads the game window, then hangs the CGame screen on the new main window, so the load has to
 * come first.
 */
#include "game/game_gui.h"

#include "framework/widgets/widget_manager.h"
#include "game/game.h"
#include "services/game_settings.h"

bool CGameGUI::Start() {
    bool morph = false;
    if (!g_widgetManager) return true;
    g_widgetManager->LoadMainWindow(kWindowFile, this, &morph);
    CGame::AddTo(g_widgetManager->GetMainWindow());
    if (morph) g_widgetManager->ResetMorphClock();
    DiscardManagedResources();
    return true;
}
