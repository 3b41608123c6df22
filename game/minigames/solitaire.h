// CSolitaire (g_solitaire): the card solitaire of the level list's "Solitaire" rows.
//
// Cards lie on the table, some covering others; the player moves a free card whose
// rank neighbours the open card's onto the waste, draws from the stock when none
// fits, may keep one free card in the aside slot, and may undo the last move. The
// table empty is won; no card fitting with the stock empty is lost, and the player
// may deal the level again. Level 1 is a guided tutorial. The rules live in
// CSolitaireTable (game/minigames/solitaire_table.h); this screen shows them through
// its main dialog ("dialogs\solitaire.xml"), whose card elements it adds and moves,
// and answers the player's clicks, its dialogs and its bubbles.
//
// The owner (the main menu) calls Start once, then every frame Update and the mouse
// handlers, and deletes the game in its report screen_report::kSolitaireOver (sent
// once, with no sender), after reading IsSkipped (and IsCompleted, set once the won game has
// counted itself in the profile). A level that cannot be played (not in the layout
// file, no card on the table, more than fit the deck) shows an error box in Start,
// draws nothing and reports at its first Update, neither won nor skipped. Every
// dialog, bubble and help it opens is its own and is deleted with it. Main thread
// only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/minigames/mini_game.h"
#include "game/minigames/solitaire_table.h"

class CHelp;
class CHint;
class CPicturesSet;
class CSoundSample;
class CTextureRegion;

class CSolitaire : public CMiniGame {
public:
    static constexpr int kLevelCount = 50;
    static constexpr int kHelpPage = 9;
    static constexpr int kMainZ = 126;
    static constexpr int kNoMoreCardsZ = 140;
    static constexpr int kMusicTrack = 3;
    static constexpr uint32_t kMusicFadeMs = 1500;
    static constexpr double kMoveLock = 0.3;

    static constexpr const char* kLayoutFile = "graph\\Cards\\Layout.xml";
    static constexpr const char* kMainFile = "dialogs\\solitaire.xml";
    static constexpr const char* kNoMoreCardsFile = "dialogs\\no_more_cards.xml";
    static constexpr const char* kBlockedCardCaption = "Problem with blocked card";
    static constexpr const char* kLayoutCaption = "Problem in the card layout";
    static constexpr const char* kCannotStartCaption = "Cannot start solitaire";

    // Elements of the main dialog.
    static constexpr int kSkipId = 3;
    static constexpr int kUndoId = 4;
    static constexpr int kAsideButtonId = 5;
    static constexpr int kHelpId = 6;
    static constexpr int kAsideIndicatorId = 13;
    static constexpr int kStockShadowId = 1001;
    static constexpr int kFirstStockBackId = 1002;
    static constexpr int kStockGlowId = 3000;
    static constexpr int kSlotGlowId = 74000;
    // A card's elements, from its base id.
    static constexpr int kCardShadow = 2;
    static constexpr int kCardFace = 3;
    static constexpr int kCardPicture = 4;
    static constexpr int kCardHighlight = 6;
    // Answers of the no-more-cards dialog (the shared dialogs' are CMiniGame's).
    static constexpr int kFinishId = 1;
    static constexpr int kPlayAgainId = 2;

    // Oops lesson: an avoidable stock draw is under way, then its bubble is open.
    static constexpr int kOopsNone = 0;
    static constexpr int kOopsDrawing = 1;
    static constexpr int kOopsBubble = 2;
    static constexpr int kOopsLessons = 3;  // per profile

    // End phases of a won game.
    static constexpr int kPhaseSlidingOut = 5;
    static constexpr int kPhaseCompletionShown = 6;
    static constexpr int kPhaseCompletionClosed = 7;

    // The game's sounds ("sound\" + kSoundFiles[i]).
    enum ESound { Sound_False, Sound_Undo, Sound_Take, Sound_TakeFromDeck, Sound_Fanfare, Sound_Coin, Sound_Count };
    static constexpr const char* kSoundFiles[Sound_Count] = {"sol_false.ogg",
                                                             "sol_undo.ogg",
                                                             "sol_take.ogg",
                                                             "sol_take_from_deck.ogg",
                                                             "LevelCompleteFanfares.ogg",
                                                             "blocks_coin_taked.ogg"};

    CSolitaire();
    ~CSolitaire() override;
    CSolitaire(const CSolitaire&) = delete;
    CSolitaire& operator=(const CSolitaire&) = delete;

    // Loads the pictures, sounds and main dialog, reads the layout file and deals
    // level number; the owner must outlive the game.
    void Start(CMessage* owner, int number) override;
    void OnMessage(int code, CPicturesSet* sender) override;
    // A press at a canvas point.
    void OnMouseClick(double x, double y) override;
    // Part of a layout editor that nothing switches on: does nothing.
    virtual void OnEditorDrag(double x, double y);
    void OnMouseMove(double x, double y) override;
    void Update(float dt) override;

    // Suit and rank of a card code: C, D, H or S, then 2..10, J, Q, K or A (H10 is
    // the ten of hearts, SA the ace of spades). False for anything else, with the
    // outputs untouched.
    static bool ParseCardCode(const char* code, int* suit, int* rank);
    // Reads every level of the layout file into the level table (emptied first).
    // Problems of the file (a level outside 1..kLevelCount, a card code that does not
    // parse) are shown in one error box naming the file; such a level is left out, a
    // bad table card value fixes nothing and a bad deck card is dropped.
    void LoadLayout();
    // Deals level n (1..kLevelCount) anew onto the main dialog.
    void Deal(int n);

    // Views for the owner and for tests.
    const CSolitaireLevel& Level(int n) const { return levels_[size_t(n - 1)]; }
    const CSolitaireTable& Table() const { return table_; }
    int LevelNumber() const { return level_; }
    CPicturesSet* MainDialog() const { return main_.get(); }
    CPicturesSet* CompletionDialog() const { return complete_.get(); }
    CPicturesSet* NoMoreCardsDialog() const { return noMoreCards_.get(); }
    CPicturesSet* SkipDialog() const { return skip_.get(); }
    CHelp* Help() const { return help_.get(); }
    CHint* Bubble() const { return hint_.get(); }
    bool IsOver() const { return over_; }
    bool IsWon() const { return won_; }
    bool IsClosing() const { return closing_; }
    bool PlayingAgain() const { return playAgain_; }
    bool Failed() const { return failed_; }
    bool AsideMode() const { return asideMode_; }
    int OopsState() const { return oopsState_; }
    double Lock() const { return lock_; }
    int EndPhase() const { return endPhase_; }
    double PlayClock() const { return playClock_; }
    // A card's picture ("graph\Cards\card_h_10.png"); the joker's for rank 13.
    static std::string CardPictureName(int suit, int rank);

    // Tests: lays this table out in place of a deal (its cards valued and placed,
    // element ids given) and plays it from there.
    void LayTableForTesting(const CSolitaireTable& table);

private:
    // Start and the deal.
    void LoadPictures();
    void LoadSounds();
    void MakeMainDialog();
    // Fades the main dialog in and slides it in from its start, with the game's music.
    void ShowMainDialog();
    bool CheckLevel(int n);
    void ResetPlay();
    void LayTable();
    void AddCardPictures(const CSolitaireTableCard& card, bool withShift);
    void BuildStock();
    CTextureRegion* CardPicture(const CSolitaireTableCard& card) const;

    // Play.
    void ClickStock(double x, double y);
    void ClickTable(double x, double y);
    bool TutorialHints() const;
    bool HintsOn() const;
    void Draw();
    void RaiseCard(const CSolitaireTableCard& card);
    void TurnFreeCards();
    void Undo();
    void PressAside();
    void PlaceCard(const CSolitaireTableCard& card);
    void OnArrival(const CSolitaireTable::Arrival& a);
    void OpenBubble(const char* file, int mode);
    void OpenHelp();

    // The frame.
    void UpdateTutorial(double dt);
    void UpdateAsideIndicator(double dt);
    void UpdateWaste();
    // Returns whether a free card can be played (fits, or goes aside in aside mode).
    bool UpdateHighlights();
    void UpdateLessons(bool fitting, double dt);
    void UpdateEnd(double dt);
    void UpdateStockGlow(bool fitting);
    // Fades the main dialog out once (its fade-out report ends or restarts the game).
    void FadeOutMain(double t);
    void PlayAgain();
    void SlideOutWaste();
    void SlideOut(const CSolitaireTableCard& card);
    void PlayMusic(int track);
    void PlaySound(ESound sound);
    void Report();

    CMessage* owner_ = nullptr;
    int level_ = 0;
    std::array<CSolitaireLevel, kLevelCount> levels_{};
    CSolitaireTable table_;
    std::unique_ptr<CPicturesSet> main_;
    std::unique_ptr<CPicturesSet> complete_;
    std::unique_ptr<CPicturesSet> noMoreCards_;
    std::unique_ptr<CPicturesSet> skip_;
    std::unique_ptr<CHelp> help_;
    std::unique_ptr<CHint> hint_;

    // Pictures, held from Start to the destructor.
    CTextureRegion* back_ = nullptr;
    CTextureRegion* shadow_ = nullptr;
    CTextureRegion* joker_ = nullptr;
    CTextureRegion* face_ = nullptr;
    CTextureRegion* blockedFace_ = nullptr;
    CTextureRegion* glow_ = nullptr;
    std::array<CTextureRegion*, kSolitaireDeckSize> cardPictures_{};

    std::array<CSoundSample*, Sound_Count> sounds_{};

    int nextZ_ = 1;
    bool asideMode_ = false;
    double lock_ = 0;
    bool over_ = false, won_ = false;
    double endClock_ = 0;
    int endPhase_ = 0;
    bool closing_ = false, playAgain_ = false;
    bool mainFadingOut_ = false;
    bool failed_ = false, reported_ = false;
    bool easy_ = false;
    int oopsState_ = kOopsNone;
    // Level-1 tutorial.
    bool shownPutAside_ = false, shownNoSuitable_ = false, shownAce_ = false;
    bool slotGlowShown_ = false;
    double pulse_ = 0;
    double blink_ = 0;
    double idleClock_ = 0;
    double noSuitableClock_ = 0;
    double playClock_ = 0;
};

extern CSolitaire* g_solitaire;
