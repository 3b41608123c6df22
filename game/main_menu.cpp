/*
 * Steers the player between the menu, its dialogs and the games. OnMessage receives the reports: a
 * non-null sender is a picture set, whose answer usually starts a fade and whose later kFadedOut
 * deletes it and does the follow-up, while a null sender means another screen has reported and
 * goes to OnChildReport. Game ends pass through the After methods, which may lead back to
 * StartNextGame and StartLevelRow. For the screens IsScreenActive tests, a set pointer means
 * running, so an ended one must be reset before ReturnToMenu can show the menu again.
 */
#include "game/main_menu.h"

#include <cstdio>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/change_name.h"
#include "game/game.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/house.h"
#include "game/minigames/mini_game.h"
#include "game/options.h"
#include "game/personage.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "match3/m3.h"
#include "platform/system.h"
#include "platform/window.h"
#include "services/game_settings.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

// Set by Start and cleared by the destructor, so it is null before the first menu has started.
CMainMenu* g_mainMenu = nullptr;

namespace {

constexpr const char* kClickSample = "mouse_click.ogg";
constexpr const char* kCoinSample = "coin_taken.ogg";
constexpr const char* kAmbientSamples[CMainMenu::kAmbientCount] = {"ambient1.ogg", "ambient2.ogg", "ambient3.ogg"};
constexpr double kLaterShowFade = 0.5;
constexpr double kFirstShowElementFade = 0.5;
constexpr double kSlideInEnd = 1.0;
constexpr int kChallengeLevel = 6;
constexpr int kChallengeOrdinals = 4;
constexpr int kChallengeMaxTime = 490;
constexpr int kChallengeMaxMoves = 190;
constexpr double kMoreGamesAfterSeconds = 4500.0;

// Gives null when there is no sound system, so the sample members may stay null for the whole life
// of the menu.
CSoundSample* Sample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }

void PlayMenuMusic() {
    if (g_soundSystem) g_soundSystem->PlayMusic(CMainMenu::kMenuMusic, CMainMenu::kMusicFadeMs);
}

// False without a profile manager, which then counts as a profile that has no intro waiting.
bool InitStatusSet() { return g_profileManager && g_profileManager->GetInitStatus() != 0; }
bool ProfileCompleted() { return g_profileManager && g_profileManager->IsCompleted(); }

bool CityIsBusy() { return g_house && g_house->IsBusy(); }

const char* LevelKindName(int kind) {
    switch (kind) {
    case LevelKind_M3: return "match-3 level";
    case LevelKind_Solitaire: return "solitaire";
    case LevelKind_Mahjong: return "mahjong";
    case LevelKind_Hog: return "hidden-object game";
    case LevelKind_Ftd: return "find-the-difference game";
    default: return "level";
    }
}

}  // namespace

CMainMenu::CMainMenu() = default;

CMainMenu::~CMainMenu() {
    // The global is cleared only while it still names this menu; if another menu has started in
    // the meantime, its pointer survives this deletion.
    if (g_mainMenu == this) g_mainMenu = nullptr;
}

// The caller has to keep the returned set in the member OnMessage compares with, because a sender
// that matches no member is ignored.
std::unique_ptr<CPicturesSet> CMainMenu::OpenDialog(const char* file) {
    auto set = std::make_unique<CPicturesSet>(this, 0);
    set->Load(file);
    set->FadeIn();
    return set;
}

void CMainMenu::Start(CMessage* owner) {
    clickSound_ = Sample(kClickSample);
    coinSound_ = Sample(kCoinSample);
    for (int i = 0; i < kAmbientCount; ++i) ambient_[i] = Sample(kAmbientSamples[i]);
    ShowMenu();
    owner_ = owner;
    // The missing-device notice depends on the intro status too, so a profile that has already had
    // its intro gets no notice.
    if (g_soundSystem && !g_soundSystem->HasDevice() && InitStatusSet()) notice_ = OpenDialog(kNoAudioFile);
    g_mainMenu = this;
    PlayMenuMusic();
    ambientClock_ = 0;
    // Update avoids repeating the last index, so starting from 0 makes the first ambient sound
    // number 1 or 2 of the array, not 0.
    lastAmbient_ = 0;
}

void CMainMenu::ShowMenu() {
    menu_ = std::make_unique<CPicturesSet>(this, 0);
    menu_->Load(kMenuFile);
    // On the first show the kFirstShowId element is faded out over half a second along with the
    // menu's own fade-in. Later shows set its alpha to 0 at once, so it does not appear again.
    if (g_firstMenuShow) {
        menu_->FadeIn();
        menu_->FadeOutElement(kFirstShowId, kFirstShowElementFade);
    } else {
        menu_->FadeIn(kLaterShowFade);
        menu_->SetElementAlpha(kFirstShowId, 0);
    }
    menu_->SetShiftDone(false, kSlideInEnd);
    const CProfile* profile =
        g_profileManager ? g_profileManager->GetProfile(g_profileManager->GetActiveIndex()) : nullptr;
    char name[kMaxNameLength + 1] = "";
    // A longer name is cut to kMaxNameLength characters plus the terminator. Without a profile the
    // buffer stays empty, which clears the name on the menu.
    if (profile) std::snprintf(name, sizeof name, "%s", profile->name.c_str());
    menu_->SetElementText(kNameTextId, name);
    menu_->StartShiftIn();
    g_firstMenuShow = false;
    idleClock_ = 0;
    menuHidden_ = false;
}

// A dialog counts until its pointer is reset, so one that is still fading out keeps the menu away.
// The dialogs left out here let the idle and ambient clocks run on beneath them.
bool CMainMenu::IsScreenActive() const {
    return options_ || m3_ || miniGame_ || scene_ || moreGames_ || help_ || hint_ || skipMahjongs_ ||
           skipSolitaires_ || challenge_ || CityIsBusy();
}

void CMainMenu::ReturnToMenu() {
    // Reset before the early return, so mouse movement during a game also keeps the clock at zero.
    // The return itself keeps a menu that is already showing from sliding in again on every mouse
    // event.
    idleClock_ = 0;
    if (IsScreenActive() || !menuHidden_ || !menu_) return;
    menuHidden_ = false;
    menu_->StartShiftIn();
    menu_->FadeIn();
}

// ---------------------------------------------------------------- input and frame

void CMainMenu::OnMouseDown(double x, double y) {
    ReturnToMenu();
    if (m3_) m3_->OnMouseDown(x, y);
    if (miniGame_) miniGame_->OnMouseClick(x, y);
}

void CMainMenu::OnDoubleClick(double x, double y) {
    // The second press of a double click reaches the board as an ordinary press, so fast clicking
    // loses no press there.
    if (m3_) m3_->OnMouseDown(x, y);
    ReturnToMenu();
}

void CMainMenu::OnMouseUp(double x, double y) {
    ReturnToMenu();
    if (m3_) m3_->OnMouseUp(x, y);
}

void CMainMenu::OnMouseMove(double x, double y) {
    ReturnToMenu();
    if (m3_) m3_->OnMouseMove(x, y);
    if (help_) help_->OnMouseMove(x, y);
    if (miniGame_) miniGame_->OnMouseMove(x, y);
}

void CMainMenu::OnKeyDown(int key, int character) {
    if (playerDialog_) playerDialog_->OnKey(key, character);
}

void CMainMenu::Update(double dt) {
    // Read once for the whole frame: a screen that ends in the updates below still counts as
    // active for this frame's menu and clock steps.
    const bool active = IsScreenActive();
    if (!menuHidden_ && !active) {
        idleClock_ += dt;
        if (idleClock_ > kIdleSeconds) {
            menuHidden_ = true;
            if (menu_) menu_->StartShiftOut();
        }
    }
    if (active) {
        // The flag has to be set as well as the slide started, since ReturnToMenu brings back only
        // a menu marked hidden. StartShiftOut is repeated on each frame while a screen is active.
        menuHidden_ = true;
        if (menu_) menu_->StartShiftOut();
    }
    if (!active) {
        ambientClock_ += dt;
        if (ambientClock_ > kAmbientSeconds) {
            ambientClock_ = 0;
            // Draws again until the index differs from the last one: after 1, another 1 is thrown
            // away and 0 or 2 is accepted. Without an engine the loop ends at once and the same
            // sound repeats.
            int index = lastAmbient_;
            while (index == lastAmbient_ && g_engine) index = g_engine->Random_Int(0, kAmbientCount - 1);
            lastAmbient_ = index;
            CSoundSample::Play(ambient_[index], 0, -1);
        }
    }
    if (playerDialog_) playerDialog_->Update(dt);
    // The board, the mini-game or the scene may report its end (and be deleted) inside
    // its update.
    if (m3_) m3_->Update(dt);
    // Tested after the board's update on purpose: a board that reports its end there can already
    // have started a mini-game, which then gets its first update in this frame.
    if (miniGame_) miniGame_->Update(float(dt));
    if (scene_) scene_->Update(dt);
    if (menu_) {
        const CPictureElement* leader = menu_->FindElement(kPlayerId);
        const double glow = leader ? leader->Glow() : 0;
        // Only a positive glow is copied, so at zero the follower keeps the last alpha it was
        // given.
        if (glow > 0) menu_->SetElementAlpha(kGlowFollowerId, glow);
    }
}

void CMainMenu::Render() {
    if (m3_) m3_->Render();
    if (miniGame_) miniGame_->Render();
}

// ---------------------------------------------------------------- starting games

void CMainMenu::StartNextGame() {
    // StartLevelRow uses the profile manager without testing it, so this check must stay in front
    // of the loop.
    if (!g_profileManager) return;
    // Skipped mini-games advance the level; a list of nothing but skipped rows must
    // still end, so the walk is bounded by the list's length.
    for (int tries = 0; tries <= g_profileManager->GetLevelCount(); ++tries) {
        if (StartLevelRow()) return;
        g_profileManager->AdvanceLevel();
    }
}

// Starts the current row's game; false when the row is a skipped mini-game.
bool CMainMenu::StartLevelRow() {
    // The intro is tested before the row is looked up, so it plays even with an empty level list.
    // True means the request is dealt with and ends the caller's loop, even when no game has
    // started.
    if (InitStatusSet()) {
        StartScene(CPersonage::kIntroName);
        return true;
    }
    const CLevelEntry* row = g_profileManager->GetLevelRow(g_profileManager->GetLevel());
    if (!row) return true;  // an empty list starts nothing
    // A kind the player has turned off returns false, and StartNextGame then advances past the
    // row.
    if (row->kind == LevelKind_Solitaire && !g_profileManager->PlaysSolitaires()) return false;
    if (row->kind == LevelKind_Mahjong && !g_profileManager->PlaysMahjongs()) return false;
    if (row->kind == LevelKind_M3) {
        m3_ = std::make_unique<CM3>();
        m3_->Init(this);
        m3_->InitLevel(row->m3Ordinal);
        return true;
    }
    // A kind without a factory and a factory that returns null both end in the message below.
    if (const MiniGameFactory make = MiniGameFactoryOf(row->kind)) miniGame_ = make();
    if (miniGame_) {
        miniGame_->Start(this, row->number);
        return true;
    }
    // A mini-game that cannot be made: say which one would have started and stay
    // at the menu.
    char text[128];
    // For a solitaire row numbered 12 this reads "The solitaire 12 cannot be played yet." The
    // level is not advanced, so pressing play again comes back to the same row.
    std::snprintf(text, sizeof text, "The %s %d cannot be played yet.", LevelKindName(row->kind), row->number);
    platform::ShowMessageBox(kNoLevelCaption, text, platform::BoxIcon::Error);
    // Play slid and faded the menu out without marking it hidden. Without this line ReturnToMenu
    // would return early and leave the screen without a menu.
    menuHidden_ = true;
    ReturnToMenu();
    PlayMenuMusic();
    return true;
}

// ---------------------------------------------------------------- reports

void CMainMenu::StartScene(const char* name) {
    scene_ = std::make_unique<CPersonage>();
    scene_->Start(this, name);
}

void CMainMenu::OpenHelp(int page) {
    help_ = std::make_unique<CHelp>();
    help_->Show(this, page, false);
}

void CMainMenu::OpenOptions() {
    options_ = std::make_unique<COptions>();
    options_->Show(this, 0);
}

void CMainMenu::OnMessage(int code, CPicturesSet* sender) {
    // Codes have a meaning only together with their sender: 1 is play from the menu, yes from the
    // exit confirmation and decline from the challenge offer.
    if (!sender) {
        OnChildReport(code);
        return;
    }
    if (sender == menu_.get()) {
        OnMenuAnswer(code);
    } else if (sender == notice_.get()) {
        if (code == kNoId) notice_->FadeOut();
        else if (code == kFadedOut) notice_.reset();
    } else if (sender == exitConfirm_.get()) {
        if (code == kYesId) {
            platform::PostQuitMessage(0);
        } else if (code == kNoId) {
            exitConfirm_->FadeOut();
        } else if (code == kFadedOut) {
            exitConfirm_.reset();
            ReturnToMenu();
        }
    } else if (sender == challenge_.get()) {
        if (code == kOfferAcceptId) {
            // The fade ends with the same kFadedOut for both answers, so acceptance is remembered
            // here. AfterMatch3 sets it back to 0 before each new offer, or an old acceptance
            // would count again.
            challengeAnswer_ = kOfferAcceptId;
            challenge_->FadeOut();
        } else if (code == kOfferDeclineId) {
            challenge_->FadeOut();
        } else if (code == kFadedOut) {
            challenge_.reset();
            if (challengeAnswer_ == kOfferAcceptId) {
                OpenOptions();
                hint_ = std::make_unique<CHint>();
                hint_->Create(this, kChallengeHintFile, 0);
            }
        }
    } else if (sender == moreGames_.get()) {
        if (code == kOfferAcceptId) {
            moreGamesAnswer_ = kOfferAcceptId;
            moreGames_->FadeOut();
        } else if (code == kOfferDeclineId) {
            moreGames_->FadeOut();
        } else if (code == kFadedOut) {
            moreGames_.reset();
            if (moreGamesAnswer_ == kOfferAcceptId) OpenHelp(CHelp::kOtherGamesPage);
        }
    } else if (sender == skipSolitaires_.get() || sender == skipMahjongs_.get()) {
        // Worked out before any reset, because the comparison no longer holds once the pointer has
        // been cleared.
        const bool solitaires = sender == skipSolitaires_.get();
        if (code == kYesId || code == kNoId) {
            if (g_profileManager) {
                if (solitaires) g_profileManager->SetSkipSolitaires(code == kYesId);
                else g_profileManager->SetSkipMahjongs(code == kYesId);
            }
            sender->FadeOut();
        } else if (code == kFadedOut) {
            if (solitaires) skipSolitaires_.reset();
            else skipMahjongs_.reset();
            ReturnToMenu();
        }
    }
}

void CMainMenu::OnMenuAnswer(int code) {
    switch (code) {
    case kPlayId:
        // While the intro status is set this call is left out, so the menu music is not changed
        // before the intro scene.
        if (!InitStatusSet() && g_soundSystem) g_soundSystem->PlayMusic(-1, kMusicFadeMs);
        menu_->StartShiftOut();
        menu_->FadeOut();
        break;
    case kOptionsId: OpenOptions(); break;
    case kExitId: exitConfirm_ = OpenDialog(kExitConfirmFile); break;
    case kOtherGamesId: OpenHelp(CHelp::kOtherGamesPage); break;
    case kPlayerId:
        playerDialog_ = std::make_unique<CChangeName>();
        playerDialog_->Show(this);
        break;
    // Play is the one place that fades the menu out, so a menu that has faded out means the game
    // should start now.
    case kFadedOut: StartNextGame(); break;
    default: break;
    }
}

void CMainMenu::OnChildReport(int code) {
    GameResults results;
    switch (code) {
    case screen_report::kHintClosed: hint_.reset(); break;
    case screen_report::kPlayerDialogClosed: {
        // Read before the reset, since the answer lives in the dialog.
        const bool changed = playerDialog_ && playerDialog_->ProfileChanged();
        playerDialog_.reset();
        if (changed) {
            // The owner deletes this menu here: nothing may follow.
            if (owner_) owner_->OnMessage(screen_report::kRebuildScreens, nullptr);
            return;
        }
        ReturnToMenu();
        break;
    }
    case screen_report::kOptionsClosed: options_.reset(); break;
    case screen_report::kHelpClosed: help_.reset(); break;
    case screen_report::kHogOver:
    case screen_report::kFtdOver:
        EndMiniGame(&results);
        AfterMiniGame(results.skipped);
        break;
    case screen_report::kSolitaireOver: {
        EndMiniGame(&results);
        // The count is told about games that were not skipped too. When it returns true the offer
        // opens and the next game does not start; the player answers and is back at the menu.
        const bool third = g_profileManager && g_profileManager->CountSolitaireSkip(results.skipped);
        if (g_profileManager) g_profileManager->AdvanceLevel();
        ReturnToMenu();
        PlayMenuMusic();
        if (third) {
            skipSolitaires_ = OpenDialog(kSkipSolitairesFile);
            return;
        }
        if (!ProfileCompleted() && !results.skipped) StartNextGame();
        break;
    }
    case screen_report::kMahjongOver: {
        EndMiniGame(&results);
        const bool third = g_profileManager && g_profileManager->CountMahjongSkip(results.skipped);
        // Counted before the advance, which saves the profile with it.
        if (results.completed && g_profileManager) g_profileManager->IncMahjongCompleted();
        if (g_profileManager) g_profileManager->AdvanceLevel();
        ReturnToMenu();
        PlayMenuMusic();
        // Unlike the other mini-games, a finished mahjong does not start the next game by itself;
        // the player goes on from the menu.
        if (third) skipMahjongs_ = OpenDialog(kSkipMahjongsFile);
        break;
    }
    case screen_report::kSceneOver: {
        // The scene is deleted here, in its own report: it is not touched again.
        results.outro = scene_ && scene_->IsOutro();
        scene_.reset();
        // The status is read, then cleared, then the next game starts. If it were still set,
        // StartLevelRow would play the intro again.
        const bool intro = InitStatusSet();
        if (g_profileManager) g_profileManager->ClearInitStatus();
        if (intro) StartNextGame();
        if (results.outro && g_settings && g_settings->OfferedNotInstalled() > 0) OpenHelp(CHelp::kOtherGamesPage);
        break;
    }
    case screen_report::kMatch3Over:
        // The board is deleted here, in its own report: it is not touched again.
        if (m3_) {
            // This refers to data inside the board, so the fields are copied out before the reset
            // deletes it.
            const CM3Results& board = m3_->Results();
            results.gameJustCompleted = board.gameJustCompleted;
            results.transferStarted = board.transferStarted;
            results.cityChange = board.cityChange;
            results.gameCompleted = board.gameCompleted;
        }
        m3_.reset();
        AfterMatch3(results);
        break;
    default: break;
    }
}

void CMainMenu::EndMiniGame(GameResults* results) {
    // The game is deleted here, in its own report: it is not touched again.
    if (!miniGame_) return;
    results->skipped = miniGame_->IsSkipped();
    results->completed = miniGame_->IsCompleted();
    miniGame_.reset();
}

void CMainMenu::AfterMiniGame(bool skipped) {
    // The level moves on before StartNextGame, which would otherwise start the same row again.
    if (g_profileManager) g_profileManager->AdvanceLevel();
    ReturnToMenu();
    PlayMenuMusic();
    if (!ProfileCompleted() && !skipped) StartNextGame();
}

// Adds up the best times and moves of ordinals 1 to 4 and accepts totals equal to the limits:
// times of 120, 130, 110 and 130 make 490 and pass, 491 fails.
bool CMainMenu::ChallengeEarned() const {
    if (!g_profileManager || g_profileManager->GetLevel() != kChallengeLevel || ProfileCompleted()) return false;
    int time = 0, moves = 0;
    for (int n = 1; n <= kChallengeOrdinals; ++n) {
        int t = 0, m = 0;
        g_profileManager->GetLevelBest(n, &t, &m);
        time += t;
        moves += m;
    }
    return time <= kChallengeMaxTime && moves <= kChallengeMaxMoves && !g_profileManager->WasChallengeMode(false);
}

void CMainMenu::AfterMatch3(const GameResults& results) {
    ReturnToMenu();
    const bool won = results.transferStarted;
    const bool lastRow = g_profileManager && g_profileManager->GetLevel() == g_profileManager->GetLevelCount();
    const bool outroSeen = g_profileManager && g_profileManager->IsOutroSeen();
    // Winning the last row before the outro has been seen leaves the menu music off.
    if (!(lastRow && !outroSeen && won)) PlayMenuMusic();
    // A lost level builds nothing even if it carries a city change, and neither does a completed
    // profile whose board reports gameCompleted.
    if (!(ProfileCompleted() && results.gameCompleted) && results.cityChange != 0 && won) {
        if (g_house) g_house->StartBuild(results.cityChange);
        return;
    }
    bool challenge = false;
    if (won && ChallengeEarned()) {
        challenge = true;
        challengeAnswer_ = 0;
        challenge_ = OpenDialog(kChallengeFile);
    }
    // Needs more than 4500 seconds, that is 75 minutes, of total time. The mark set below keeps
    // the offer from being made again.
    if (won && !ProfileCompleted() && g_profileManager && g_profileManager->GetFirstMoreGames() == 0 &&
        g_profileManager->GetTotalTime() > kMoreGamesAfterSeconds && g_settings &&
        g_settings->OfferedNotInstalled() > 0) {
        g_profileManager->SetFirstMoreGames(1);
        moreGamesAnswer_ = 0;
        moreGames_ = OpenDialog(kMoreGamesFile);
        return;
    }
    // An open challenge offer holds the next game back, and a lost level leaves the player at the
    // menu.
    if (won && !challenge) StartNextGame();
}
