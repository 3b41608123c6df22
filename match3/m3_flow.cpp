// The board's frame update, the level end, the level dialogs and their codes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/options.h"
#include "game/profile_manager.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "match3/m3_item_passes.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

namespace {

constexpr const char* kMenuFile = "dialogs\\m3_menu.xml";
constexpr const char* kLevelCompleteFile = "dialogs\\level_complete.xml";
constexpr const char* kLevelFailedFile = "dialogs\\level_failed.xml";
constexpr const char* kConfirmReplayFile = "dialogs\\confirm_replay.xml";
constexpr const char* kSkipOfferFile = "dialogs\\skip_m3.xml";

// HUD elements and answers.
constexpr int kHudOrdinal = 8;
constexpr int kHudLimitFrame = 10;
constexpr int kHudLimitBar = 11;
constexpr int kHudTimeMarker = 12;
constexpr int kHudMovesMarker = 13;
constexpr int kHudLimitText = 14;
constexpr int kHudCoins = 15;
constexpr int kHudCoinGoalLast = 17;
constexpr int kHudMenu = 1;
constexpr int kHudHide = 2;
constexpr int kHudHelp = 4;
constexpr int kHudHint = 87;
// Menu answers.
constexpr int kMenuResume = 1;
constexpr int kMenuRestart = 2;
constexpr int kMenuOptions = 3;
constexpr int kMenuLeave = 4;
constexpr int kMenuResume2 = 6;
// Level-complete elements and answers.
constexpr int kCompleteCollect = 1;
constexpr int kCompleteReplay = 2;
constexpr int kCompleteCounter = 12;
constexpr int kCompleteResult = 13;
constexpr int kCompleteCoins = 34;
constexpr int kCompleteToNextChange = 35;
constexpr int kCompleteProgress = 38;
constexpr int kCompleteTimedTemplate = 131;
constexpr int kCompleteMovesTemplate = 132;
// Level-failed elements and answers; the yes/no answers of the other dialogs.
constexpr int kFailedMovesNote = 10;
constexpr int kFailedTimeNote = 11;
constexpr int kYes = 1;
constexpr int kNo = 2;

constexpr double kLevelStartSeconds = 1.0;
constexpr double kStartSoundAt = 0.5;
constexpr int kGameMusic = 2;
constexpr uint32_t kMusicFadeMs = 1500;
constexpr double kQuietToDecide = 1.0;
constexpr double kLongestWaitAfterEnd = 3.0;
constexpr double kTimeWarning = 10.0;
constexpr double kSkipOfferAfter = 600.0;
constexpr double kCountUpDelay = 0.07;
constexpr double kDefaultCountDownDelay = 0.03;
constexpr double kCoinStepPause = 1.0;
constexpr double kGoalFadeSpeed = 2.0;
constexpr double kGoalElementFade = 0.5;
constexpr double kBombFlashAfter = 5.0;
constexpr int kRestartAddsMovesBelow = 7;
constexpr double kRestartAddsTimeBelow = 20.0;
constexpr int kHelpFirstPage = 1;
constexpr int kHelpPageOfLevel14 = 6;
constexpr int kLevelWithOwnHelpPage = 14;
constexpr int kMaxGroups = 2;

CProfileManager* Profile() { return g_profileManager; }
int AddedMoves() { return Profile() ? Profile()->GetAddedMoves() : 0; }
int AddedTime() { return Profile() ? Profile()->GetAddedTime() : 0; }
bool GameCompleted() { return Profile() && Profile()->IsCompleted(); }
double TimeInLevel() { return Profile() ? Profile()->GetTimeInLevel() : 0.0; }

void PlayMusic(int trackSet) {
    if (g_soundSystem) g_soundSystem->PlayMusic(trackSet, kMusicFadeMs);
}

double RandomFloat(double lo, double hi) {
    return g_engine ? double(g_engine->Random_Float(float(lo), float(hi))) : lo;
}

std::string MinutesSeconds(double seconds) {
    const int whole = int(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

std::string Text(CPicturesSet* set, int id) {
    const char* text = set ? set->GetElementText(id) : nullptr;
    return text ? text : "";
}

// The city is not built yet: no level completes a change, none is ahead.
int CityChangeForLevel(int /*level*/) { return 0; }
int CityLevelsToNextChange() { return 0; }

}  // namespace

std::string FormatNumbers(const std::string& pattern, std::initializer_list<int> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width]d, at most two width digits.
        size_t j = i + 1;
        std::string conversion = "%";
        while (j < pattern.size() && pattern[j] != '\0' && std::strchr("-+ 0", pattern[j])) conversion += pattern[j++];
        int digits = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 2) {
            conversion += pattern[j++];
            ++digits;
        }
        if (j < pattern.size() && pattern[j] == 'd' && next != values.end() && conversion.size() <= 8) {
            conversion += 'd';
            char text[64];
            std::snprintf(text, sizeof text, conversion.c_str(), *next++);
            out += text;
            i = j + 1;
            continue;
        }
        out += pattern[i++];  // not a conversion we make: the '%' stays as written
    }
    return out;
}

std::unique_ptr<CPicturesSet> CM3::OpenDialog(const char* fileName) {
    auto set = std::make_unique<CPicturesSet>(this, 0);
    set->Load(fileName);
    set->FadeIn(-1.0);
    return set;
}

void CM3::Update(double dt) {
    if (levelRefused_ == 1) {
        levelRefused_ = 2;
        // The parent deletes the board here: nothing may follow.
        if (parent) parent->OnMessage(kM3LevelOver, nullptr);
        return;
    }
    const double t = dt / timeScale;
    // 1. The coins still to collect.
    if (hud) hud->SetElementText(kHudCoins, std::to_string(level.coinsToCollect - coinsCollected).c_str());
    // 2, 3. First frame and the board dimming.
    if (firstFrameState == 0) firstFrameState = 1;
    if (dimState == 1) {
        dimValue -= t;
        if (dimValue < 0) {
            dimValue = 0;
            dimState = 2;
        }
    } else if (dimState == 3) {
        dimValue += t;
        if (dimValue > 1) {
            dimValue = 1;
            dimState = 0;
        }
    }
    // 4. Held by a pause flag or a tutorial hint.
    if (hintPause || !levelLoaded) return;
    for (bool flag : pauseFlags)
        if (flag) return;

    // 5. Cells, rows outer; and the bomb groups seen this frame.
    busy = false;
    int groupsSeen = 0, lastGroup = 0;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3Cell* cell = GetCell(c, r);
            if (!cell) continue;
            cell->Update(t);
            // The group of a bomb button item comes with the bomb buttons.
            const int g = cell->bombButton && cell->bombButtonGroup < 3 ? cell->bombButtonGroup : 0;
            if (g != 0 && groupsSeen < kMaxGroups && g != lastGroup) {
                lastGroup = g;
                ++groupsSeen;
            }
        }
    bombGroupsPresent = groupsSeen;
    // 6. Fire sources are armed once no trunk releases items.
    if (firstFrameState == 1 && !m3_trunks::IsAnyTrunkReleasing(*this) && m3_fire::ArmFireSources(*this))
        firstFrameState = 2;
    // 7. Turn rules.
    ResolveMatches();
    DropItems();
    m3_creatures::UpdateCreatureFlyEffects(*this, t);
    // 8-10. The dying list, the flights and the shards (shard effects arrive later).
    for (auto& item : dyingItems) item->Update(t);
    dyingItems.remove_if([](const std::unique_ptr<CM3Item>& item) { return item->deathFinished; });
    for (auto it = flyingObjects.begin(); it != flyingObjects.end();)
        it = UpdateFlyingObject(it->get(), t) ? std::next(it) : flyingObjects.erase(it);
    if (!flyingObjects.empty()) quietTime = 0;

    // 11. The level clock runs from the first move.
    if ((movesMade > 0 || bonusActivations > 0) && !outcomeShown && !ended && !menu && !tutorialHint && !help &&
        !skipOffer) {
        if (!(timedMode && !flyingObjects.empty())) elapsedTime += t;
        if (Profile()) Profile()->AddTimeInLevel(t);
    }
    // 12. The level end and the stuck check.
    if (!menu && !help && !tutorialHint && !skipOffer) {
        CheckLevelEnd(t);
        ReshuffleIfStuck(t);
    }
    // 13. The level start.
    if (levelStartState) {
        levelStartClock = std::min(kLevelStartSeconds, levelStartClock + t);
        if (levelStartClock > kStartSoundAt && !startSoundPlayed) {
            startSoundPlayed = true;
            assets.Play("drop_figures");
        }
        if (levelStartClock >= kLevelStartSeconds && !skipOffer && !levelComplete) {
            levelStartState = 0;
            PlayMusic(kGameMusic);
            restarted = false;
        }
    } else {
        fallPause = std::max(0.0, fallPause - t);
    }
    // 14. The hint manager.
    hints_->Update(t);

    // 15. Bomb-group flashing (the bomb items that flash with it come with them).
    if (bombGroupsPresent > 0) {
        if (flashState == 0) {
            flashValue += t;
            flashOutput = 0;
            if (flashValue > kBombFlashAfter) {
                flashState = 1;
                flashValue = 0;
                flashingGroup = flashingGroup == 0 || bombGroupsPresent == 1 ? lastGroup : 3 - flashingGroup;
            }
        } else if (flashState == 1) {
            flashValue = std::min(1.0, flashValue + 5 * t);
            if (flashValue >= 1.0) flashState = 2;
        } else {
            flashValue = std::max(0.0, flashValue - t);
            if (flashValue <= 0.0) flashState = 0;
        }
        flashOutput = flashState == 0 ? 0.0 : flashValue;
    } else {
        flashOutput = 0;
    }

    // 16. The limit display.
    double progress = 0;
    std::string limitText;
    if (movesMode) {
        const int total = AddedMoves() + level.movesLimit;
        progress = total > 0 ? double(movesMade) / total : 1.0;
        limitText = std::to_string(std::clamp(total - movesMade, 0, 1000));
    } else if (timedMode) {
        const double total = AddedTime() + level.timeLimit;
        progress = total > 0 ? elapsedTime / total : 1.0;
        limitText = MinutesSeconds(std::clamp(total - elapsedTime, 0.0, 10000.0));
    }
    progress = std::clamp(progress, 0.0, 1.0);
    if (levelFailed) {
        limitText.clear();
        progress = 1.0;
    }
    if (hud) {
        hud->SetElementCrop(kHudLimitBar, 0, 1 - progress, 0, 1);
        hud->SetElementText(kHudLimitText, limitText.c_str());
    }

    // 17. Leaving: the figures fly off for a second, then the level may restart.
    if (leaving) {
        leaveClock = std::min(1.0, leaveClock + t);
        if (leaveClock >= 1.0 && restartAfterLeaving) {
            InitLevel(levelOrdinal);
            restarted = true;
        }
    }
    // 18. The offer to skip a level played long enough.
    if (!tutorialHint && !help && !skipOffer && !levelComplete && !outcomeShown && !leaving && !skipOffered &&
        TimeInLevel() > kSkipOfferAfter)
        skipOffer = OpenDialog(kSkipOfferFile);

    // 19. The coin transfer of a won level.
    if (levelComplete && levelComplete->FadeValue() >= 1.0 && !transfer.finished) {
        transfer.stepClock += t;
        double delay = levelComplete->GetCustomValue("transfer_down_delay");
        if (delay <= 0) delay = kDefaultCountDownDelay;
        if (!transferStarted) delay = kCountUpDelay;
        if (transfer.stepClock > delay || (transferStarted && transfer.counter == 0)) {
            transfer.stepClock = 0;
            if (!transferStarted) {
                if (transfer.counter < level.coinsToCollect) {
                    ++transfer.counter;
                    levelComplete->SetElementText(kCompleteCounter, ("- " + std::to_string(transfer.counter)).c_str());
                    assets.Play("level_complete_transfer");
                }
            } else if (transfer.counter >= 1) {
                --transfer.counter;
                levelComplete->SetElementText(kCompleteCounter, ("- " + std::to_string(transfer.counter)).c_str());
                assets.Play("level_complete_transfer");
                const int moved = level.coinsToCollect - transfer.counter;
                SetCoinsToNextChange(moved);
                const int coins = Profile() ? Profile()->GetCoinsCount() : 0;
                levelComplete->SetElementText(kCompleteCoins, FormatNumbers(transfer.template34, {coins + moved}).c_str());
                transfer.pauseClock = kCoinStepPause;
                if (transfer.counter == 0) transfer.pauseClock = levelComplete->GetCustomValue("pause_after_transfer_down");
            } else {
                if (transfer.pauseClock > 0) transfer.pauseClock -= t;
                if (transfer.pauseClock <= 0) FinishTransfer();
            }
        }
    }

    // 20. Goal indicators of met goals fade out.
    for (int g = 0; g < goalCount && g < kMaxGoals; ++g) {
        if (goalTiles[g] <= 0 || goalRemaining[g] != 0 || goalFade[g] >= 1.0) continue;
        goalFade[g] = std::min(1.0, goalFade[g] + kGoalFadeSpeed * t);
        if (goalFade[g] >= 1.0 && hud) {
            const int base = g == 0 ? 200 : 300;
            for (int id = base; id <= base + 3; ++id) hud->FadeOutElement(id, kGoalElementFade);
        }
    }
    if (coinsOrTrunksRemain == 0 && coinGoalFade < 1.0) {
        coinGoalFade = std::min(1.0, coinGoalFade + kGoalFadeSpeed * t);
        if (coinGoalFade >= 1.0 && hud)
            for (int id = kHudCoins; id <= kHudCoinGoalLast; ++id) hud->FadeOutElement(id, kGoalElementFade);
    }
    // 21. The highlight clear after blasts.
    m3_bonuses::ClearHighlightsAfterDelay(*this, t);

    // 22. Figures kept out of the initial analysis join the play at the first move.
    if (initialAnalysisHold && movesMade > 0) {
        initialAnalysisHold = false;
        for (CM3Cell* cell : Cells())
            if (CM3Cell::GetItemKind(cell) == M3Kind_Standart)
                static_cast<CM3StandartItem*>(cell->item.get())->skipInitialAnalysis = 0;
    }
}

void CM3::FinishTransfer() {
    transfer.finished = true;
    CProfileManager* profile = Profile();
    cityChange = CityChangeForLevel(profile ? profile->GetLevel() : 0);
    gameCompleted = GameCompleted();
    if (profile) profile->CountGreatTiming(!(timedMode && level.timeLimit > elapsedTime));
    if (levelComplete) levelComplete->FadeOut(-1.0);
    FlyOffItems(false);
    if (!profile) return;
    profile->AddCoins(level.coinsToCollect);
    const bool wasCompleted = profile->IsCompleted();
    profile->AdvanceLevel();
    profile->RecordLevelBest(levelOrdinal, int(elapsedTime), movesMade);
    if (!wasCompleted && profile->IsCompleted()) gameJustCompleted = 1;
    if (cityChange != 0) profile->SetCoinsCount(0);
    // The advance saved before the best result was recorded.
    profile->Save();
}

void CM3::CheckLevelEnd(double dt) {
    goalRemaining = {0, 0};
    bool coinOrTrunk = false, tileLeft = false;
    auto countTile = [this](int number) {
        for (int g = 0; g < goalCount && g < kMaxGoals; ++g)
            if (goalTiles[g] == number) ++goalRemaining[g];
    };
    for (const CM3Cell* cell : Cells()) {
        const int kind = CM3Cell::GetItemKind(cell);
        if (kind == M3Kind_Coin || kind == M3Kind_Trunk) coinOrTrunk = true;
        if (cell->tile) {
            tileLeft = true;
            countTile(cell->tileNumber);
        }
    }
    for (const auto& object : flyingObjects) {
        if (object->type != CM3FlyingObject::kTileFlight) continue;
        quietTime = 0;
        if (object->Arrived()) continue;
        tileLeft = true;
        countTile(object->tileNumber);
    }
    coinsOrTrunksRemain = coinOrTrunk ? 1 : 0;
    if (hud && goalCount >= 1) hud->SetElementText(203, std::to_string(goalRemaining[0]).c_str());
    if (hud && goalCount >= 2) hud->SetElementText(303, std::to_string(goalRemaining[1]).c_str());

    const bool nothingLeft = !coinOrTrunk && !tileLeft;
    if (skipped || nothingLeft) ended = goalsMet = true;
    if (timedMode) {
        const double limit = AddedTime() + level.timeLimit;
        if (elapsedTime > limit) ended = true;
        if (!outcomeShown && !timeWarningGiven && limit - elapsedTime < kTimeWarning) {
            assets.Play("click_timed");
            timeWarningGiven = true;
        }
    }
    if (movesMode && movesMade >= AddedMoves() + level.movesLimit) ended = true;

    if (ended && !outcomeShown && !menu && !help && !leaving && !tutorialHint && !skipOffer &&
        (quietTime > kQuietToDecide || timeSinceEnd > kLongestWaitAfterEnd)) {
        outcomeShown = true;
        // A skipped level counts as won whatever is left on the board.
        if (skipped || nothingLeft) {
            won = true;
            ShowLevelComplete();
        } else {
            ShowLevelFailed();
        }
    }
    quietTime += dt;
    if (ended) timeSinceEnd += dt;
}

void CM3::ShowLevelComplete() {
    levelComplete = std::make_unique<CPicturesSet>(this, 0);
    levelComplete->Load(kLevelCompleteFile);
    CPicturesSet* d = levelComplete.get();
    transfer = CM3TransferState{};
    transfer.template35 = Text(d, kCompleteToNextChange);
    transfer.template34 = Text(d, kCompleteCoins);
    transfer.template131 = Text(d, kCompleteTimedTemplate);
    transfer.template132 = Text(d, kCompleteMovesTemplate);
    d->SetElementText(kCompleteCounter, "0");
    const int coins = Profile() ? Profile()->GetCoinsCount() : 0;
    d->SetElementText(kCompleteCoins, FormatNumbers(transfer.template34, {coins}).c_str());
    SetGameProgressBar(0);
    if (GameCompleted()) d->SetElementText(kCompleteToNextChange, "");
    else SetCoinsToNextChange(0);
    const int seconds = int(std::max(0.0, elapsedTime));
    std::string result;
    if (timedMode) {
        const int limit = std::max(0, AddedTime() + level.timeLimit);
        result = FormatNumbers(transfer.template131, {seconds / 60, seconds % 60, limit / 60, limit % 60});
    } else if (movesMode) {
        result = FormatNumbers(transfer.template132, {movesMade, AddedMoves() + level.movesLimit});
    } else {
        result = MinutesSeconds(elapsedTime);
    }
    d->SetElementText(kCompleteResult, result.c_str());
    d->FadeIn(-1.0);
    if (hud) hud->StartShiftOut();
    if (Profile()) {
        Profile()->AddComboCount(matchedWindows);
        bool boxLeft = false;
        for (const CM3Cell* cell : Cells())
            if (CM3Cell::GetItemKind(cell) == M3Kind_Box) boxLeft = true;
        if (boxLevel && !boxLeft) Profile()->IncBarrelLevelCompleted();
    }
    assets.Play("LevelCompleteFanfares");
    PlayMusic(-1);
}

void CM3::ShowLevelFailed() {
    if (Profile()) Profile()->CountGreatTiming(true);
    levelFailed = std::make_unique<CPicturesSet>(this, 0);
    levelFailed->Load(kLevelFailedFile);
    if (movesMode) {
        levelFailed->SetElementAlpha(kFailedMovesNote, 1.0);
        if (Profile()) Profile()->AddMoves();  // the next try gets more moves
    } else if (timedMode) {
        levelFailed->SetElementAlpha(kFailedTimeNote, 1.0);
        if (Profile()) Profile()->AddTime();  // and more time
    }
    levelFailed->FadeIn(-1.0);
    if (hud) hud->StartShiftOut();
    PlayMusic(-1);
}

void CM3::SetCoinsToNextChange(int n) {
    if (!levelComplete) return;
    if (GameCompleted()) {
        levelComplete->SetElementText(kCompleteToNextChange, "");
        return;
    }
    const int left = std::max(0, CityLevelsToNextChange() * level.coinsToCollect - n);
    levelComplete->SetElementText(kCompleteToNextChange, FormatNumbers(transfer.template35, {left}).c_str());
}

void CM3::SetGameProgressBar(int n) {
    if (!levelComplete) return;
    const int count = Profile() ? Profile()->GetLevelCount() : 0;
    double progress = 1.0;
    if (!GameCompleted() && count > 0) progress = double(Profile()->GetLevel() + n - 1) / count;
    progress = std::clamp(progress, 0.0, 1.0);
    levelComplete->SetElementCrop(kCompleteProgress, 0, progress, 0, 1);
}

void CM3::FlyOffItems(bool restart) {
    CSoundSample* warning = assets.Sound("click_timed");
    if (CSoundSample::IsPlaying(warning)) CSoundSample::Stop(warning);
    for (CM3Cell* cell : Cells()) {
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart) continue;
        auto* figure = static_cast<CM3StandartItem*>(cell->item.get());
        const double x = figure->x, y = figure->y;
        const double tx = x < kBoardCentreX ? RandomFloat(-50, x - 50) : RandomFloat(x + 50, 1372);
        const double ty = y <= 380 ? RandomFloat(-50, y - 50) : RandomFloat(y + 50, 780);
        figure->flyOff = true;
        figure->flyOffProgress = 0;
        figure->flyOffPath = std::make_unique<CSplinePathMover>();
        figure->flyOffPath->StartWideArc(x, y, tx, ty);
        figure->flyOffSpin = RandomFloat(3.0, 3.5);
    }
    leaving = true;
    restartAfterLeaving = restart;
    leaveClock = 0;
    assets.Play("drop_figures2");
}

void CM3::LeavingTail() {
    if (!leaving || !hud) return;
    if (restartAfterLeaving) hud->StartShiftIn(-1.0);
    else hud->FadeOut(-1.0);  // its fade-out reports the end to the parent
}

void CM3::ReloadHud() {
    hud.reset();
    MakeHud(HudFileForModes());
    const bool timed = g_profileManager && g_profileManager->IsTimedMode();
    const bool moves = g_profileManager && g_profileManager->IsMovesLimitMode();
    hud->SetElementText(kHudOrdinal, std::to_string(levelOrdinal).c_str());
    const double limits = timed || moves ? 1.0 : 0.0;
    for (int id : {kHudLimitFrame, kHudLimitBar, kHudLimitText}) hud->SetElementAlpha(id, limits);
    hud->SetElementAlpha(kHudTimeMarker, timed ? 1.0 : 0.0);
    hud->SetElementAlpha(kHudMovesMarker, moves ? 1.0 : 0.0);
    hud->SetShiftDone(true);
    hud->FadeIn(-1.0);
}

void CM3::OnMessage(int code, CPicturesSet* sender) {
    if (!sender) {
        OnChildReport(code);
        return;
    }
    CProfileManager* profile = Profile();
    if (sender == skipOffer.get()) {
        if (code == kYes) {
            skipOffered = true;  // the answer is kept: only "skip" skips
            skipOffer->FadeOut(-1.0);
        } else if (code == kNo) {
            if (profile) profile->ResetTimeInLevel();
            skipOffer->FadeOut(-1.0);
        } else if (code == kFadedOut) {
            if (skipOffered) {
                skipped = true;
                ended = goalsMet = true;  // the clock stops at the limits set here
                movesMade = level.movesLimit;
                elapsedTime = level.timeLimit;
            }
            skipOffer.reset();
        }
    } else if (sender == confirmReplay.get()) {
        if (code == kYes) {
            if (profile) profile->CountGreatTiming(true);
            if (levelComplete) levelComplete->FadeOut(-1.0);
            FlyOffItems(true);
            confirmReplay->FadeOut(-1.0);
        } else if (code == kNo) {
            confirmReplay->FadeOut(-1.0);
        } else if (code == kFadedOut) {
            confirmReplay.reset();
        }
    } else if (sender == levelComplete.get()) {
        if (profile) profile->ResetTimeInLevel();
        if (code == kCompleteReplay && !transferStarted) {
            confirmReplay = OpenDialog(kConfirmReplayFile);
        } else if (code == kCompleteCollect && !transferStarted) {
            transferStarted = true;
            transfer.counter = level.coinsToCollect;
            SetGameProgressBar(1);
            if (transfer.counter == 0) transfer.pauseClock = levelComplete->GetCustomValue("pause_after_transfer_down");
        } else if (code == kFadedOut) {
            levelComplete.reset();
            LeavingTail();
        }
    } else if (sender == levelFailed.get()) {
        if (code == kYes) {
            levelFailed->FadeOut(-1.0);
            FlyOffItems(true);
        } else if (code == kNo) {
            levelFailed->FadeOut(-1.0);
            FlyOffItems(false);
        } else if (code == kFadedOut) {
            levelFailed.reset();
            LeavingTail();
        }
    } else if (sender == hud.get()) {
        if (code == kFadedOut) {
            // The parent deletes the board here: nothing may follow.
            if (parent) parent->OnMessage(kM3LevelOver, nullptr);
            return;
        }
        if (levelStartState) return;
        if (code == kHudHelp && !help) {
            int page = kHelpFirstPage;
            if (pendingHelpPage > 0) page = pendingHelpPage;
            else if (level.fileNumber == kLevelWithOwnHelpPage && !GameCompleted()) page = kHelpPageOfLevel14;
            pendingHelpPage = 0;
            help = std::make_unique<CHelp>();
            help->Show(this, page, true);
        } else if (code == kHudHide) {
            dimState = 1;
            dimValue = 1.0;
            hud->StartShiftOut();
        } else if (code == kHudMenu && !tutorialHint && !ended && !menu) {
            hud->StartShiftOut();
            menu = OpenDialog(kMenuFile);
        } else if (code == kHudHint) {
            hints_->RequestHint();
        }
    } else if (sender == menu.get()) {
        if (code == kMenuResume || code == kMenuResume2) {
            menu->FadeOut(-1.0);
        } else if (code == kMenuRestart) {
            menu->FadeOut(1.0);
            FlyOffItems(true);
            if (movesMode) {
                if (AddedMoves() + level.movesLimit - movesMade < kRestartAddsMovesBelow && profile) profile->AddMoves();
            } else if (timedMode) {
                if (AddedTime() + level.timeLimit - elapsedTime < kRestartAddsTimeBelow && profile) profile->AddTime();
            }
        } else if (code == kMenuOptions && !options) {
            options = std::make_unique<COptions>();
            options->Show(this, 0);
        } else if (code == kMenuLeave) {
            menu->FadeOut(-1.0);
            if (hud) hud->StartShiftOut();
            FlyOffItems(false);
        } else if (code == kFadedOut) {
            menu.reset();
            if (hudReloadWanted) {
                hudReloadWanted = 0;
                ReloadHud();
                LayoutGoals();
            }
            if (!hud) return;
            if (leaving && !restartAfterLeaving) hud->FadeOut(-1.0);
            else hud->StartShiftIn(-1.0);
        }
    }
}

void CM3::OnChildReport(int code) {
    switch (code) {
    case CHelp::kReportClosed: help.reset(); break;
    case COptions::kReportClosed: {
        options.reset();
        // A change of mode restarts the level with the new modes.
        const bool timed = g_profileManager && g_profileManager->IsTimedMode();
        const bool moves = g_profileManager && g_profileManager->IsMovesLimitMode();
        if (timed != timedMode || moves != movesMode) {
            hudReloadWanted = 1;
            if (menu) menu->FadeOut(1.0);
            FlyOffItems(true);
        }
        break;
    }
    case CHint::kReportMode0:
    case CHint::kReportMode1:
    case CHint::kReportMode2:
        // A bubble's help page becomes the pending page once bubbles carry one.
        tutorialHint.reset();
        hintPause = false;
        pauseFlags[4] = false;
        pauseFlags[0] = false;
        break;
    default: break;
    }
}
