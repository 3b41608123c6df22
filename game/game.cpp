/*
 * Runs the town together with either the main menu or the first-name dialog, and passes input and
 * frames to whichever exists. CreateScreens chooses between the two by the profile count. Reports
 * come back through OnMessage, often from inside a screen's own Update, so a screen pointer may be
 * null or new after such a call.
 */
#include "game/game.h"

#include "engine/canvas.h"
#include "framework/widgets/widget_wnd.h"
#include "game/enter_name.h"
#include "game/house.h"
#include "game/main_menu.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"

bool g_firstMenuShow = true;

CGame::CGame() {
    // One game screen per run of the program: its first menu is the run's first.
    g_firstMenuShow = true;
}

CGame::~CGame() {
    menu_.reset();
    firstName_.reset();
    house_.reset();
}

CGame* CGame::AddTo(CWidgetWnd* window) {
    auto* game = new CGame;
    game->container = window;
    // The screens are built before the window learns of the widget. With a null window the caller
    // keeps the only pointer.
    game->CreateScreens();
    game->id = kWidgetId;
    game->z = kWidgetZ;
    game->x = 0;
    game->y = 0;
    game->w = kCanvasWidth;
    game->h = kCanvasHeight;
    if (window) window->AddWidget(game);
    return game;
}

void CGame::CreateScreens() {
    house_ = std::make_unique<CHouse>();
    house_->Load(this);
    // A missing profile manager is treated like an empty one and leads to the first-name dialog.
    if (g_profileManager && g_profileManager->GetProfileCount() > 0) {
        menu_ = std::make_unique<CMainMenu>();
        menu_->Start(this);
    } else {
        firstName_ = std::make_unique<CEnterName>();
        firstName_->Init(this, true);
    }
    house_->UpdateStage();
}

void CGame::OnKeyDown(int virtualKey, int character) {
    if (menu_) menu_->OnKeyDown(virtualKey, character);
    if (firstName_) firstName_->OnKey(virtualKey, character);
}

// The mouse goes to the menu alone; the first-name dialog gets only keys and frames from here.
void CGame::OnLButtonDblClick(double px, double py) {
    if (menu_) menu_->OnDoubleClick(px, py);
}
void CGame::OnLButtonDown(double px, double py) {
    if (menu_) menu_->OnMouseDown(px, py);
}
void CGame::OnLButtonUp(double px, double py) {
    if (menu_) menu_->OnMouseUp(px, py);
}
void CGame::OnMouseMove(double px, double py) {
    if (menu_) menu_->OnMouseMove(px, py);
}

void CGame::Update(float dt, bool) {
    if (menu_) menu_->Update(double(dt));
    // The menu's update may have rebuilt the screens: each is looked at afresh.
    if (house_) house_->Update(double(dt));
    // Comes last because its report can delete the dialog and create the menu, which then gets its
    // first update in the next frame.
    if (firstName_) firstName_->Update(double(dt));
}

void CGame::Render() {
    if (menu_) menu_->Render();
}

void CGame::OnMessage(int code, CPicturesSet*) {
    if (code == screen_report::kRebuildScreens) {
        // All three are emptied before anything is built; assigning over house_ would construct
        // the new town while the old one still existed.
        menu_.reset();
        house_.reset();
        firstName_.reset();
        CreateScreens();
        return;
    }
    if (code == screen_report::kNameDialogClosed && firstName_) {
        // Both answers are copied out, since the dialog that holds them is deleted next.
        const bool confirmed = firstName_->IsConfirmed();
        const std::string name = firstName_->GetName();
        firstName_.reset();
        // The game cannot go on without a player: the dialog asks again until a name
        // is confirmed and taken.
        if (!confirmed || !g_profileManager || g_profileManager->AddProfile(name, 0) < 0) {
            firstName_ = std::make_unique<CEnterName>();
            firstName_->Init(this, true);
            return;
        }
        // This dialog opens only when there are no profiles, so the one just added is at index 0.
        g_profileManager->SetActiveProfile(0);
        g_profileManager->Save();
        // Lowered before the menu is made, so a menu that follows the name dialog starts with it
        // false.
        g_firstMenuShow = false;
        menu_ = std::make_unique<CMainMenu>();
        menu_->Start(this);
    }
}

