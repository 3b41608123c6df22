// CMiniGame: a mini-game of the level list as the main menu hosts it.
//
// The menu makes one for a mini-game row (MiniGameFactoryOf the row's kind), calls
// Start with itself as owner and the row's number, and then, until the game reports,
// hands it every mouse click and move (canvas coordinates), the frame time and one
// draw call per frame. The game reports its end exactly once, to its owner with no
// sender, with its own code of game/screen_reports.h (kHogOver, kSolitaireOver,
// kMahjongOver, kFtdOver). In that call the menu reads IsSkipped and IsCompleted and
// deletes the game, so a game touches nothing of itself after its report. A game
// that draws only through its picture sets keeps the empty Render.
//
// Every mini-game shares two dialogs, opened with OpenSharedDialog: the skip dialog
// (kSkipYesId skips the game, kSkipNoId goes on) and the completion dialog
// (kCompleteCloseId closes it). Main thread only.
#pragma once

#include <memory>

#include "framework/pictures/message.h"

class CPicturesSet;

class CMiniGame : public CMessage {
public:
    static constexpr const char* kSkipDialogFile = "dialogs\\skip_minigames.xml";
    static constexpr const char* kCompleteDialogFile = "dialogs\\minigame_complete.xml";
    static constexpr int kSharedDialogZ = 130;
    static constexpr int kSkipYesId = 1;
    static constexpr int kSkipNoId = 2;
    static constexpr int kCompleteCloseId = 1;

    CMiniGame() = default;
    ~CMiniGame() override = default;
    CMiniGame(const CMiniGame&) = delete;
    CMiniGame& operator=(const CMiniGame&) = delete;

    // Starts the game numbered by its level row, for an owner that outlives it.
    virtual void Start(CMessage* owner, int number) = 0;
    virtual void OnMouseClick(double x, double y) {}
    virtual void OnMouseMove(double x, double y) {}
    // dt in seconds. The game's report, and with it its deletion, may happen inside.
    virtual void Update(float dt) = 0;
    // Draws what the game's picture sets do not (called after the frame's update).
    virtual void Render() {}

    // Results the owner reads in the report call.
    bool IsSkipped() const { return skipped_; }
    bool IsCompleted() const { return completed_; }

protected:
    // One of the two shared dialogs (or any dialog file), owned by the caller, with
    // this game as its owner at kSharedDialogZ, faded in with its file's time.
    std::unique_ptr<CPicturesSet> OpenSharedDialog(const char* file);

    bool skipped_ = false;
    bool completed_ = false;
};

using MiniGameFactory = std::unique_ptr<CMiniGame> (*)();

// The game a level row of this kind (ELevelKind) starts; null for a kind that has
// no mini-game (match-3 rows). A factory that makes no game leaves the row unstarted:
// the menu shows its "cannot start" box.
MiniGameFactory MiniGameFactoryOf(int levelKind);

// Tests: the factory of a kind is replaced (null restores the built-in one).
void SetMiniGameFactoryForTesting(int levelKind, MiniGameFactory factory);
