// CGloamApp: the application object that steps the program from the logo screen
// through the loading screen to the game screen. Created by ProgramMain after every
// service, updated once per frame by FrameFunc, deleted in the stop order.
#pragma once

#include "framework/render_list.h"
#include "game/game_gui.h"
#include "game/loading_gui.h"
#include "game/logo_gui.h"

class CGloamApp {
public:
    enum State { Logo = 0, Loading = 1, Game = 5 };

    // The one-shot volume setter, run by the updating-object list on the first frame.
    // It sits first in the application object, which is registered in that list as it.
    class CSoundVolumeSetter : public CUpdatingObject {
    public:
        void Update(float dt) override;
    };

    CGloamApp() = default;

    // The application step; always false.
    bool Update(float dt);

    int GetState() const { return state_; }
    CLogoGUI& LogoSink() { return logo_; }
    CLoadingGUI& LoadingSink() { return loading_; }
    CGameGUI& GameSink() { return game_; }
    CSoundVolumeSetter& VolumeSetter() { return volumeSetter_; }

private:
    CSoundVolumeSetter volumeSetter_;
    int state_ = Logo;
    CLogoGUI logo_;
    CGameGUI game_;
    CLoadingGUI loading_;
};
