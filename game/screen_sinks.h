// The command sinks of the three main windows the application opens in turn: the
// logo screen, the loading screen and the game screen. Each Start opens its window;
// the logo and loading screens clear their running flag when they are over.
//
// Until those screens exist, Start opens nothing and the flags stay clear, so the
// application passes straight on to the game state.
#pragma once

#include "framework/resource_manager.h"
#include "framework/widgets/gui_command_sink.h"

class CSoundSample;

class CLogoGUI {
public:
    void Start() {}
    bool IsRunning() const { return running_; }

private:
    bool running_ = false;
};

class CLoadingGUI {
public:
    // The loading screen's first step, which every later screen's texts need.
    void Start() {
        if (g_resourceManager) g_resourceManager->LoadFonts();
    }
    bool IsRunning() const { return running_; }

private:
    bool running_ = false;
    CSoundSample* clickSound_ = nullptr;
};

// The game window's sink ignores every command. Start opens "dialogs\game.txt" and
// adds the game screen's widget (game/game.cpp).
class CGameGUI : public CGUICommandSink {
public:
    static constexpr const char* kWindowFile = "dialogs\\game.txt";
    bool Start();
    void OnCommand(int, int, int, CWidgetWnd*) override {}
};
