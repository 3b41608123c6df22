// CMainMenu (g_mainMenu): the game-flow controller behind the main menu.
//
// It shows the menu ("dialogs\logomenu.xml"), opens the options, help, player and
// confirmation dialogs and the offers, starts the game of the active profile's
// current level, and acts on every screen's report (game/screen_reports.h). The menu
// slides out while anything else runs and after kIdleSeconds without mouse input,
// and comes back with the next mouse event once nothing is active. Every dialog and
// screen it opens is owned here and deleted in the report that ends it; after such a
// report nothing of the deleted object is touched. Main thread only.
//
// A match-3 row starts the board (CM3), a mini-game row the game its kind names
// (CMiniGame, game/minigames/mini_game.h); either gets the mouse, the frame and the
// drawing until it reports its end, and its results are read and it is deleted in
// that report. A mini-game row whose game cannot be made shows an error box naming
// the game and leaves the player at the menu. While the profile's intro status is
// set, the next game is the intro scene (CPersonage "Intro"); its end clears the
// status and starts the level. A won level that completes a change of the town starts
// its build (g_house) and nothing else; the menu stays hidden while the town builds,
// and the town starts the scene a built change names through StartScene.
#pragma once

#include <memory>

#include "framework/pictures/message.h"

class CChangeName;
class CHelp;
class CHint;
class CM3;
class CMiniGame;
class COptions;
class CPersonage;
class CPicturesSet;
class CSoundSample;

class CMainMenu : public CMessage {
public:
    static constexpr const char* kMenuFile = "dialogs\\logomenu.xml";
    static constexpr const char* kNoAudioFile = "dialogs\\no_audio.xml";
    static constexpr const char* kExitConfirmFile = "dialogs\\exit_confirm.xml";
    static constexpr const char* kChallengeFile = "dialogs\\more_challenge.xml";
    static constexpr const char* kMoreGamesFile = "dialogs\\try_more_games.xml";
    static constexpr const char* kSkipSolitairesFile = "dialogs\\skip_solitaires.xml";
    static constexpr const char* kSkipMahjongsFile = "dialogs\\skip_mahjongs.xml";
    static constexpr const char* kChallengeHintFile = "Hints\\for_bigger_challenge.xml";
    static constexpr const char* kNoLevelCaption = "Cannot start level";

    // Menu elements.
    static constexpr int kPlayId = 1;
    static constexpr int kOptionsId = 2;
    static constexpr int kExitId = 3;
    static constexpr int kOtherGamesId = 4;
    static constexpr int kPlayerId = 5;
    static constexpr int kNameTextId = 6;
    static constexpr int kGlowFollowerId = 8;
    static constexpr int kFirstShowId = 33;
    // Answers of the yes/no dialogs, the notice (kNoId closes it) and the skip offers.
    static constexpr int kYesId = 1;
    static constexpr int kNoId = 2;
    // Answers of the challenge and more-games offers.
    static constexpr int kOfferDeclineId = 1;
    static constexpr int kOfferAcceptId = 2;

    static constexpr double kIdleSeconds = 15.0;
    static constexpr double kAmbientSeconds = 15.0;
    static constexpr int kAmbientCount = 3;
    static constexpr uint32_t kMusicFadeMs = 1500;
    static constexpr int kMenuMusic = 1;

    CMainMenu();
    ~CMainMenu() override;
    CMainMenu(const CMainMenu&) = delete;
    CMainMenu& operator=(const CMainMenu&) = delete;

    // Shows the menu for its owner (the game screen, which outlives it).
    void Start(CMessage* owner);
    void ShowMenu();
    // True while a game, a dialog other than the player list, the notice and the exit
    // confirmation, or a city build is on.
    bool IsScreenActive() const;
    // Restarts the idle clock and brings the hidden menu back when nothing is active.
    void ReturnToMenu();
    void StartNextGame();
    // Starts the story scene of that name as the menu's scene (replacing one that runs).
    void StartScene(const char* name);

    // Input, canvas coordinates.
    void OnMouseDown(double x, double y);
    void OnDoubleClick(double x, double y);
    void OnMouseUp(double x, double y);
    void OnMouseMove(double x, double y);
    void OnKeyDown(int key, int character);
    void Update(double dt);
    void Render();

    void OnMessage(int code, CPicturesSet* sender) override;

    // Views for the owner and for tests.
    CPicturesSet* Menu() const { return menu_.get(); }
    CPicturesSet* ExitConfirmation() const { return exitConfirm_.get(); }
    CPicturesSet* Notice() const { return notice_.get(); }
    CPicturesSet* ChallengeOffer() const { return challenge_.get(); }
    CPicturesSet* MoreGamesOffer() const { return moreGames_.get(); }
    CPicturesSet* SolitaireSkipOffer() const { return skipSolitaires_.get(); }
    CPicturesSet* MahjongSkipOffer() const { return skipMahjongs_.get(); }
    COptions* Options() const { return options_.get(); }
    CHelp* Help() const { return help_.get(); }
    CChangeName* PlayerDialog() const { return playerDialog_.get(); }
    CHint* Hint() const { return hint_.get(); }
    CM3* Board() const { return m3_.get(); }
    CMiniGame* MiniGame() const { return miniGame_.get(); }
    CPersonage* Scene() const { return scene_.get(); }
    bool IsMenuHidden() const { return menuHidden_; }
    double IdleClock() const { return idleClock_; }
    int LastAmbient() const { return lastAmbient_; }

private:
    // The level-end results a finished game leaves (read before it is deleted).
    struct GameResults {
        bool skipped = false;
        bool completed = false;
        bool outro = false;
        int gameJustCompleted = 0;
        int cityChange = 0;
        bool gameCompleted = false;
        bool transferStarted = false;
    };

    void OnMenuAnswer(int code);
    void OnChildReport(int code);
    void AfterMiniGame(bool skipped);
    // Reads the running mini-game's results into results and deletes it.
    void EndMiniGame(GameResults* results);
    void AfterMatch3(const GameResults& results);
    bool StartLevelRow();
    void OpenHelp(int page);
    void OpenOptions();
    std::unique_ptr<CPicturesSet> OpenDialog(const char* file);
    bool ChallengeEarned() const;

    std::unique_ptr<CChangeName> playerDialog_;
    std::unique_ptr<CPicturesSet> moreGames_;
    std::unique_ptr<CPicturesSet> challenge_;
    std::unique_ptr<CHelp> help_;
    std::unique_ptr<CPicturesSet> menu_;
    std::unique_ptr<CPicturesSet> notice_;
    std::unique_ptr<CPicturesSet> exitConfirm_;
    std::unique_ptr<COptions> options_;
    std::unique_ptr<CPicturesSet> skipSolitaires_;
    std::unique_ptr<CPicturesSet> skipMahjongs_;
    std::unique_ptr<CM3> m3_;
    // The running mini-game (at most one game, board or mini-game, runs at a time).
    std::unique_ptr<CMiniGame> miniGame_;
    std::unique_ptr<CHint> hint_;
    // The story scene: the intro, the outro or a built change's scene.
    std::unique_ptr<CPersonage> scene_;
    // The answers of the two offers, acted on when they have faded out.
    int challengeAnswer_ = 0;
    int moreGamesAnswer_ = 0;
    double idleClock_ = 0;
    bool menuHidden_ = false;
    CMessage* owner_ = nullptr;
    CSoundSample* clickSound_ = nullptr;
    CSoundSample* coinSound_ = nullptr;
    CSoundSample* ambient_[kAmbientCount] = {};
    int lastAmbient_ = 0;
    double ambientClock_ = 0;
};

extern CMainMenu* g_mainMenu;
