// CGame: the game screen's widget. It hosts the town (CHouse, reached as g_house),
// the main menu, or, while no profile exists, the first-name dialog, and hands them
// the window's input and frames.
//
// One instance, added to the game window by CGameGUI::Start, which owns it through
// the window. Code kRebuildScreens (the active profile changed) deletes the menu and
// the town and builds every screen anew; the first-name dialog's report creates the
// first profile and then the menu. Main thread only.
#pragma once

#include <memory>

#include "framework/pictures/message.h"
#include "framework/widgets/widget.h"

class CEnterName;
class CHouse;
class CMainMenu;
class CWidgetWnd;

// True until the menu has been shown once in this run of the program.
extern bool g_firstMenuShow;

class CGame : public CWidget, public CMessage {
public:
    static constexpr int kWidgetId = 110;
    static constexpr int kWidgetZ = 100;

    CGame();
    ~CGame() override;

    // Makes a CGame, builds its screens and adds it to the window, which then owns it.
    static CGame* AddTo(CWidgetWnd* window);

    // The town, then the menu when a profile exists, else the first-name dialog; then
    // the town shows the active profile's stage.
    void CreateScreens();

    void OnKeyDown(int virtualKey, int character) override;
    void OnLButtonDblClick(double x, double y) override;
    void OnLButtonDown(double x, double y) override;
    void OnLButtonUp(double x, double y) override;
    void OnMouseMove(double x, double y) override;
    void Update(float dt, bool active) override;
    void Render() override;

    void OnMessage(int code, CPicturesSet* sender) override;

    CMainMenu* Menu() const { return menu_.get(); }
    CEnterName* FirstNameDialog() const { return firstName_.get(); }
    CHouse* House() const { return house_.get(); }

private:
    std::unique_ptr<CHouse> house_;
    std::unique_ptr<CMainMenu> menu_;
    std::unique_ptr<CEnterName> firstName_;
};
