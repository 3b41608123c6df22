#include "game/gloam_app.h"

bool CGloamApp::Update(float) {
    switch (state_) {
        case Logo:
            if (!logo_.IsRunning()) {
                loading_.Start();
                state_ = Loading;
            }
            break;
        case Loading:
            if (!loading_.IsRunning()) {
                state_ = Game;
                game_.Start();
            }
            break;
        default: break;
    }
    return false;
}

void CGloamApp::CSoundVolumeSetter::Update(float) {}
