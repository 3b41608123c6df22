// CMhj: the mahjong pyramid of the level list's mahjong rows.
//
// The tiles fly in and form a pyramid of up to eight levels (the model is
// CMhjBoard, game/minigames/mahjong_layout.h); the player removes pairs of matching
// free tiles. One slot beside the pyramid holds one free tile, which then blocks
// nobody; the slot tile can be matched, or can exchange its symbol with a free tile.
// One move can be undone. The hint, recharged over kHintRechargeSeconds, points
// arrows at a pair (or at a free tile and the slot). No pair with the slot taken is
// stuck: the player may ask for a new deal or give up. Level 1 teaches with bubbles.
//
// Rules:
// - Hosted by the main menu as a CMiniGame: it reports kReportOver (1114) once, when
//   its main dialog has slid out, and the menu reads IsSkipped and IsCompleted and
//   deletes it in that call. A board that cannot be played (no layout for the level,
//   a broken or refused file) is never won: its error box shows at the load, and the
//   first Update reports.
// - The main dialog draws the board a second time over its own elements through its
//   post-render hook, which reaches the game through g_mhj (this game from Start to
//   its destruction).
// - Once the game is over (won or stuck), the main dialog's buttons are ignored.
// - A missing picture draws nothing and a missing sound plays nothing; the model
//   needs no window. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "framework/effects/particle_system.h"
#include "game/minigames/mahjong_layout.h"
#include "game/minigames/mini_game.h"
#include "game/screen_reports.h"

class CHelp;
class CHint;
class CPicturesSet;
class CSoundSample;
class CTextureRegion;

class CMhj : public CMiniGame {
public:
    static constexpr int kReportOver = screen_report::kMahjongOver;
    static constexpr const char* kMainFile = "dialogs\\mahjong.xml";
    static constexpr const char* kNoMoreMovesFile = "dialogs\\no_more_moves.xml";
    static constexpr int kMainZ = 126;
    static constexpr int kNoMoreMovesZ = 128;
    // Main dialog elements.
    static constexpr int kSkipId = 3;
    static constexpr int kHintId = 4;
    static constexpr int kHintBarId = 5;
    static constexpr int kChargedEffectId = 6;
    static constexpr int kChargedGlowId = 7;
    static constexpr int kChargingEffectId = 8;
    static constexpr int kSlotId = 101;
    static constexpr int kUndoId = 102;
    static constexpr int kHelpId = 104;
    // No-more-moves dialog answers.
    static constexpr int kNewDealId = 1;
    static constexpr int kGiveUpId = 2;
    static constexpr int kHelpPage = 10;
    // The profile's hint flag of the leaves lesson.
    static constexpr int kLeavesHintFlag = 9;

    static constexpr double kSlotX = 1244, kSlotY = 210;
    static constexpr double kIntroSeconds = 4.0;
    static constexpr double kHintRechargeSeconds = 5.0;
    static constexpr double kStuckDialogDelay = 2.0;
    static constexpr double kStuckBubbleSeconds = 10.0;
    static constexpr double kHoverDelay = 1.0;
    static constexpr double kClickLockSeconds = 0.02;
    static constexpr double kRemovalSpeed = 8.0;  // a matched tile is gone after 1/8 s
    static constexpr double kShadeFallPerSecond = 1.0 / 20;
    static constexpr uint32_t kMusicFadeMs = 1500;
    static constexpr int kGameMusic = 2;

    // Bubbles.
    static constexpr const char* kTileLockedHint = "Hints\\mhj_tile_locked.xml";
    static constexpr const char* kFindPairsHint = "Hints\\mhj_find_pairs.xml";
    static constexpr const char* kLeavesHint = "Hints\\substitute_leaves.xml";
    static constexpr const char* kUseSlotHint = "Hints\\mhj_use_slot.xml";
    static constexpr const char* kStuckHint = "Hints\\ftd_hint_stuck.xml";

    // The last move, for the one step of undo.
    enum EMoveKind : int { Move_None = 0, Move_Pair = 1, Move_ToSlot = 2, Move_Swap = 3 };
    struct LastMove {
        int kind = Move_None;
        CMhjTile* a = nullptr;
        CMhjTile* b = nullptr;
        bool aWasSlot = false, bWasSlot = false;
        // Where a tile put into the slot came from.
        int level = 0, column = 0, row = 0;
        double sx = 0, sy = 0;
    };

    CMhj();
    ~CMhj() override;

    void Start(CMessage* owner, int number) override;
    void OnMouseClick(double x, double y) override;
    void OnMouseMove(double x, double y) override;
    void Update(float dt) override;
    void Render() override;
    void OnMessage(int code, CPicturesSet* sender) override;
    // The main dialog's post-render hook: draws the current game again.
    static void RenderHook();

    // A fresh deal of the level's layout; every per-deal state starts again.
    void LoadLayout();
    void UndoLastMove();
    static bool SymbolsMatch(int a, int b) { return CMhjBoard::SymbolsMatch(a, b); }
    int CountPairs() { return board_.CountPairs(); }
    // The tile under an idle mouse: the first one, levels 7 down to 0, then columns
    // and rows ascending, that is on the board and not sliding away.
    CMhjTile* FindHoveredTile(double x, double y) const;

    // Views for the owner and for tests.
    CMhjBoard& Board() { return board_; }
    const CMhjBoard& Board() const { return board_; }
    int Number() const { return number_; }
    CMhjTile* Selection() const { return selection_; }
    CMhjTile* SlotTile() const { return slot_; }
    const LastMove& Move() const { return lastMove_; }
    CPicturesSet* MainDialog() const { return main_.get(); }
    CPicturesSet* NoMoreMovesDialog() const { return noMoreMoves_.get(); }
    CPicturesSet* CompletionDialog() const { return complete_.get(); }
    CPicturesSet* SkipDialog() const { return skip_.get(); }
    CHelp* Help() const { return help_.get(); }
    CHint* Hint() const { return hint_.get(); }
    int HintState() const { return hintState_; }
    double HintClock() const { return hintClock_; }
    double Charge() const { return charge_; }
    int HoverState() const { return hoverState_; }
    CMhjTile* HoveredTile() const { return hovered_; }
    bool IsIntroRunning() const { return introRunning_; }
    bool IsOver() const { return over_; }
    bool IsWon() const { return won_; }
    bool IsClosing() const { return closing_; }
    bool IsNewDealRunning() const { return newDealRunning_; }
    bool IsPlayable() const { return playable_; }
    double StuckClock() const { return stuckClock_; }
    double Shade(int levelsBelowTop) const { return shades_[size_t(levelsBelowTop)]; }

private:
    friend class CMhjTile;

    // A tile's answer to a click (CMhjTile::OnClick).
    void OnTileClick(CMhjTile& tile, double x, double y);
    void RenderTile(const CMhjTile& tile) const;
    void PutSelectionInSlot();
    void UseHint();
    void ShowHintArrows();
    void OpenBubble(const char* file, double x, double y, bool moved);
    void MusicOff();
    bool LevelOneLessons() const;
    void UpdateCharge(double dt);
    void UpdateTiles(double dt);
    int CountEmptyLevels() const;

    CMessage* owner_ = nullptr;
    int number_ = 1;
    // The charge effect's own copy of its description (its spread follows the
    // charge); declared before the dialog, whose element draws with it.
    CParticleSystemInfo chargeInfo_;
    std::unique_ptr<CPicturesSet> main_;
    std::unique_ptr<CPicturesSet> noMoreMoves_;
    std::unique_ptr<CPicturesSet> complete_;
    std::unique_ptr<CPicturesSet> skip_;
    std::unique_ptr<CHelp> help_;
    std::unique_ptr<CHint> hint_;

    std::array<CTextureRegion*, kMhjSymbolCount> symbols_{};
    CTextureRegion* body_ = nullptr;
    CTextureRegion* topEffect_ = nullptr;
    CTextureRegion* gloss_ = nullptr;
    CTextureRegion* selectionMask_ = nullptr;
    CTextureRegion* shadeMask_ = nullptr;
    CTextureRegion* arrow_ = nullptr;

    CSoundSample* goodSound_ = nullptr;
    CSoundSample* incorrectSound_ = nullptr;
    CSoundSample* comboSound_ = nullptr;
    CSoundSample* fanfareSound_ = nullptr;
    CSoundSample* hintSound_ = nullptr;
    CSoundSample* spawnSound_ = nullptr;
    CSoundSample* chargedSound_ = nullptr;
    CSoundSample* clickSound_ = nullptr;
    CSoundSample* blockedSound_ = nullptr;
    CSoundSample* coinSound_ = nullptr;
    CSoundSample* clickSound2_ = nullptr;

    CMhjBoard board_;
    bool playable_ = false;  // the last load gave a board
    CMhjTile* selection_ = nullptr;
    CMhjTile* slot_ = nullptr;
    LastMove lastMove_;
    std::array<double, kMhjLevels> shades_{};
    double shadeFactor_ = 0;
    int emptyLevels_ = 0;  // counted by the last Render
    int pairs_ = 0;        // counted by the last Update
    int tilesLeft_ = 0;

    bool introRunning_ = false;
    double introClock_ = 0;
    int hintState_ = 0;  // 0 off, 1 fading in, 2 shown, 3 fading out
    double hintClock_ = 0;
    double wobbleClock_ = 0;
    double charge_ = 1;  // 0..1; 2 marks a free lesson hint
    int hoverState_ = 0;  // 0 off, 1 fading, 2 faded, 3 fading back
    double hoverClock_ = 0;
    double hoverIdle_ = 0;
    CMhjTile* hovered_ = nullptr;
    double mouseX_ = -1, mouseY_ = -1;

    double stuckClock_ = 0;  // -1: off
    double clickLock_ = 0;
    double playClock_ = 0;
    double noMoreMovesClock_ = 0;
    double closingFade_ = 1;
    double newDealFade_ = 1;

    bool handled_ = false;
    bool hitNotFree_ = false;
    bool clicked_ = false;
    bool leavesShown_ = false;
    bool slotUsed_ = false;  // the slot lesson was shown or the slot used
    bool over_ = false;
    bool won_ = false;
    bool ended_ = false;
    bool closing_ = false;
    bool newDealChosen_ = false;
    bool newDealRunning_ = false;
    bool updatedOnce_ = false;
    bool reported_ = false;
};

extern CMhj* g_mhj;
