#include "game/gloam_app.h"

#include "services/sound_system.h"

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
                if (g_soundSystem) g_soundSystem->ApplySettingsVolumes();
                game_.Start();
            }
            break;
        default: break;
    }
    return false;
}

void CGloamApp::CSoundVolumeSetter::Update(float) {
    // Two changes in a row make sure every buffer takes the settings' volumes.
    if (g_soundSystem) {
        g_soundSystem->SetVolumes(0, 0);
        g_soundSystem->SetVolumes(1, 1);
        g_soundSystem->ApplySettingsVolumes();
    }
    // The entry goes; the object is the application object and stays.
    if (g_updatingObjects) g_updatingObjects->Remove(this);
}
