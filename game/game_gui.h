// CGameGUI: the sink of the game window, which ignores every command. Start opens the
// game window "dialogs\game.txt" and adds the game screen's widget (CGame) to it.
#pragma once

#include "framework/widgets/gui_command_sink.h"

class CGameGUI : public CGUICommandSink {
public:
    static constexpr const char* kWindowFile = "dialogs\\game.txt";

    // Replaces the main window with the game window (a file that cannot be loaded
    // leaves an empty window). Always true.
    bool Start();
    void OnCommand(int, int, int, CWidgetWnd*) override {}
};
