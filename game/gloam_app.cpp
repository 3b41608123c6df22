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

// Runs once, on the first frame: the sound system applies the settings' volumes once
// it exists. The entry removes itself; the object is the application object and
// stays.
void CGloamApp::CSoundVolumeSetter::Update(float) {
    if (g_updatingObjects) g_updatingObjects->Remove(this);
}
