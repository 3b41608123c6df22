#include "game/game_gui.h"

#include "framework/widgets/widget_manager.h"

bool CGameGUI::Start() {
    bool morph = false;
    // The game screen's widget (CGame) is added here once it exists.
    if (g_widgetManager) g_widgetManager->LoadMainWindow(kWindowFile, this, &morph);
    if (morph && g_widgetManager) g_widgetManager->ResetMorphClock();
    return true;
}
