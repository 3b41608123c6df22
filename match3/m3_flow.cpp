// The board's frame update, the level end, the level dialogs and their codes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_set.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/house.h"
#include "game/options.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/fire_source_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_random.h"
#include "match3/m3_creatures.h"
#include "match3/m3_shard_effect.h"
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
// Elements 15 to 17 form the coin goal; FadeMetGoals fades them out together.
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
// A second answer that closes the menu exactly as kMenuResume does; OnMenuAnswer treats the two
// alike.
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
// CheckLevelEnd shows the outcome once the board has been quiet for longer than this, or, if it
// never settles, once kLongestWaitAfterEnd has passed since the end.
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
// Restarting from the menu with fewer moves or less time left than these limits grants extra ones
// for the next try, as a failure does.
constexpr int kRestartAddsMovesBelow = 7;
constexpr double kRestartAddsTimeBelow = 20.0;
constexpr int kHelpFirstPage = 1;
constexpr int kHelpPageOfLevel14 = 6;
constexpr int kLevelWithOwnHelpPage = 14;

// May be null. The helpers below then answer with zero or false, so a board without a profile
// plays with the file's own limits and is never offered a skip.
CProfileManager* Profile() { return g_profileManager; }
int AddedMoves() { return Profile() ? Profile()->GetAddedMoves() : 0; }
int AddedTime() { return Profile() ? Profile()->GetAddedTime() : 0; }
bool GameCompleted() { return Profile() && Profile()->IsCompleted(); }
double TimeInLevel() { return Profile() ? Profile()->GetTimeInLevel() : 0.0; }

void PlayMusic(int trackSet) {
    if (g_soundSystem) g_soundSystem->PlayMusic(trackSet, kMusicFadeMs);
}

// Fractions are cut, not rounded, and negatives count as zero: 125.9 gives "2:05", -3 gives
// "0:00".
std::string MinutesSeconds(double seconds) {
    const int whole = int(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// Returns a copy, with null turned into an empty string. ShowLevelComplete relies on the copy: it
// keeps the element's text as a template and then overwrites the element itself.
std::string Text(CPicturesSet* set, int id) {
    const char* text = set ? set->GetElementText(id) : nullptr;
    return text ? text : "";
}

// The town's change that the level row completes, and the match-3 levels up to its next.
int CityChangeForLevel(int level) { return g_house ? g_house->FindChangeForLevel(level) : 0; }
int CityLevelsToNextChange() { return g_house ? g_house->CountLevelsToNextChange() : 0; }

}  // namespace

// Fills the %d places of a dialog text with the values in order: "%d:%02d" with {2, 5} gives
// "2:05". The pattern comes from a dialog file, so it is scanned here and only integer conversions
// reach snprintf. When the values run out, the remaining places stay as written: "%d of %d" with
// {3} gives "3 of %d". Surplus values are ignored.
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
        // Rebuilds the conversion piece by piece for snprintf. The test for '\0' in the flag loop
        // is needed because strchr also finds the terminator of its own string.
        std::string conversion = "%";
        while (j < pattern.size() && pattern[j] != '\0' && std::strchr("-+ 0", pattern[j])) conversion += pattern[j++];
        int digits = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 2) {
            conversion += pattern[j++];
            ++digits;
        }
        // A value is taken only when the whole conversion is accepted, so a rejected '%' does not
        // shift the later values. The size limit bounds a long run of flags.
        if (j < pattern.size() && pattern[j] == 'd' && next != values.end() && conversion.size() <= 8) {
            conversion += 'd';
            char text[64];
            std::snprintf(text, sizeof text, conversion.c_str(), *next++);
            out += text;
            i = j + 1;
            continue;
        }
        // Only the '%' is copied and the scan goes on at the next character, so the rest of a
        // rejected conversion follows as ordinary text: "%5s" comes out as "%5s".
        out += pattern[i++];  // not a conversion we make: the '%' stays as written
    }
    return out;
}

// The caller must keep the result in the matching screen_ member, because OnMessage finds the
// handler by comparing the sender with those members.
std::unique_ptr<CPicturesSet> CM3::OpenDialog(const char* fileName) {
    auto set = std::make_unique<CPicturesSet>(this, 0);
    set->Load(fileName);
    set->FadeIn(-1.0);
    return set;
}

void CM3::Update(double dt) {
    // A refused level reports at once; the parent deletes the board in the report.
    if (ReportRefusedLevel()) return;
    // The steps below run on this scaled time, so their speeds and limits are in units of t, not
    // of the raw dt.
    const double t = dt / kTimeScale;
    ShowCoinsLeft();
    // Goes from 0 to 1 on the first frame that isn't refused, even if the board is held;
    // ArmFireSourcesOnce takes it on to 2.
    if (screen_.firstFrameState == 0) screen_.firstFrameState = 1;
    StepDimming(t);
    // A held board still refreshes its coin count and finishes its dimming; everything after this
    // line stands still, the level clock and the dialogs' steps included.
    if (IsHeld()) return;
    UpdateCells(t);
    RemoveQueuedCells();
    ArmFireSourcesOnce();
    ResolveMatches();
    DropItems();
    m3_creatures::UpdateCreatureFlyEffects(*this, t);
    UpdateEffects(t);
    RunLevelClock(t);
    // Behind a dialog the cells go on falling and matching; only the verdict and the reshuffle
    // wait. The effects and the clock run before this, so CheckLevelEnd sees this frame's
    // quietTime and elapsedTime.
    if (!DialogHoldsTheBoard()) {
        CheckLevelEnd(t);
        ReshuffleIfStuck(t);
    }
    StepLevelStart(t);
    hints_->Update(t);
    // Step returns true only on the frame a group is chosen, so each flash calls FlashGroup once.
    if (flash_.Step(t)) m3_bombs::FlashGroup(*this, flash_.flashingGroup);
    ShowLimits();
    StepLeaving(t);
    OfferSkip();
    StepCoinTransfer(t);
    FadeMetGoals(t);
    m3_bonuses::ClearHighlightsAfterDelay(*this, t);
    ReleaseInitialAnalysisHold();
}

// Moving refused from 1 to 2 before the report makes it go out once. The report may destroy the
// board, so no member is touched after it.
bool CM3::ReportRefusedLevel() {
    if (level_.refused != 1) return false;
    level_.refused = 2;
    if (screen_.parent) screen_.parent->OnMessage(screen_report::kMatch3Over, nullptr);
    return true;
}

void CM3::ShowCoinsLeft() {
    const int left = level_.file.coinsToCollect - outcome_.coinsCollected;
    if (screen_.hud) screen_.hud->SetElementText(kHudCoins, std::to_string(left).c_str());
}

// States 1 and 3 are the moving ones: 1 lowers dimValue to 0 and rests in 2, 3 raises it to 1 and
// rests in 0. A full change takes one unit of scaled time. OnHudAnswer starts state 1.
void CM3::StepDimming(double t) {
    if (screen_.dimState == 1) {
        screen_.dimValue -= t;
        if (screen_.dimValue < 0) {
            screen_.dimValue = 0;
            screen_.dimState = 2;
        }
    } else if (screen_.dimState == 3) {
        screen_.dimValue += t;
        if (screen_.dimValue > 1) {
            screen_.dimValue = 1;
            screen_.dimState = 0;
        }
    }
}

// A level that isn't loaded counts as held, so the steps after this check can count on a loaded
// one. One raised pause flag is enough.
bool CM3::IsHeld() const {
    if (screen_.hintPause || !level_.loaded) return true;
    for (bool flag : screen_.pauseFlags)
        if (flag) return true;
    return false;
}

// The win and failure dialogs are not in this list, so CheckLevelEnd still runs behind them;
// outcomeShown keeps it from opening a second one.
bool CM3::DialogHoldsTheBoard() const {
    return screen_.menu || screen_.help || screen_.tutorialHint || screen_.skipOffer;
}

// The fire sources are armed once no trunk releases items.
void CM3::ArmFireSourcesOnce() {
    // The order of the tests matters: ArmFireSources is not called while a trunk is releasing. If
    // it returns false, the state stays at 1 and the next frame tries again.
    if (screen_.firstFrameState == 1 && !m3_trunks::IsAnyTrunkReleasing(*this) && m3_fire::ArmFireSources(*this))
        screen_.firstFrameState = 2;
}

// The dying list, the flights and the shards; the board is not quiet while anything
// flies.
void CM3::UpdateEffects(double t) {
    // An item that finishes its death in this update is destroyed in the same frame.
    for (auto& item : effects_.dyingItems) item->Update(t);
    effects_.dyingItems.remove_if([](const std::unique_ptr<CM3Item>& item) { return item->deathFinished; });
    for (auto it = effects_.flyingObjects.begin(); it != effects_.flyingObjects.end();)
        it = UpdateFlyingObject(it->get(), t) ? std::next(it) : effects_.flyingObjects.erase(it);
    // CheckLevelEnd needs more than one quiet second, so the verdict waits for the last flight to
    // land, up to the longest wait after the end.
    if (!effects_.flyingObjects.empty()) turn_.quietTime = 0;
    for (auto& shard : effects_.shards) shard->Update(t);
    effects_.shards.remove_if([](const std::unique_ptr<CShardEffect>& shard) { return shard->finished; });
}

// The level clock runs from the first move or bonus until the end; a timed level's
// clock waits while something flies. The profile's time in the level runs with it.
void CM3::RunLevelClock(double t) {
    // Looking at the board costs no time: with neither a move nor a bonus yet, both clocks stand.
    if (turn_.movesMade == 0 && turn_.bonusActivations == 0) return;
    if (outcome_.outcomeShown || outcome_.ended || DialogHoldsTheBoard()) return;
    // Only the level's own clock waits for flights. The profile's time, which OfferSkip reads,
    // runs on through them.
    if (!(level_.timedMode && !effects_.flyingObjects.empty())) outcome_.elapsedTime += t;
    if (Profile()) Profile()->AddTimeInLevel(t);
}

// The level's first second: the figures drop in half way, the game music starts at
// its end. The fall pause runs down only after it.
void CM3::StepLevelStart(double t) {
    // levelStartState is true during the start. Once it is false, this branch is all that runs,
    // taking fallPause down to zero.
    if (!screen_.levelStartState) {
        turn_.fallPause = std::max(0.0, turn_.fallPause - t);
        return;
    }
    // The clock stops at its end value, so a start held up by the skip offer or the win dialog
    // completes on the first frame after they are gone.
    screen_.levelStartClock = std::min(kLevelStartSeconds, screen_.levelStartClock + t);
    if (screen_.levelStartClock > kStartSoundAt && !screen_.startSoundPlayed) {
        screen_.startSoundPlayed = true;
        assets_.Play("drop_figures");
    }
    if (screen_.levelStartClock >= kLevelStartSeconds && !screen_.skipOffer && !screen_.levelComplete) {
        // The hints decide whether the start is over: their result becomes the new state, and
        // while it is true OnHudAnswer ignores the buttons.
        screen_.levelStartState = hints_->ContinueLevelStart(t);
        PlayMusic(kGameMusic);
        screen_.restarted = false;
    }
}

// Every few seconds one bomb group flashes, the groups taking turns.
bool CM3BombFlash::Step(double t) {
    // State 0 waits 5 seconds, state 1 brightens at 5 per second (0.2 s), state 2 fades over 1
    // second, so a full round takes about 6.2 seconds. The chosen group is reported only at the
    // change from 0 to 1.
    bool chosen = false;
    // With no groups on the board the output goes dark, but state and value are kept, and the
    // round resumes from there when a group appears.
    if (groupsPresent == 0) {
        output = 0;
        return false;
    }
    if (state == 0) {
        value += t;
        output = 0;
        if (value > kBombFlashAfter) {
            state = 1;
            value = 0;
            // Groups are numbered 1 and 2, so 3 - flashingGroup swaps them: 1 gives 2, 2 gives 1.
            // The first flash, and a board with a single group, take lastGroupSeen instead.
            flashingGroup = flashingGroup == 0 || groupsPresent == 1 ? lastGroupSeen : 3 - flashingGroup;
            chosen = true;
        }
    } else if (state == 1) {
        value = std::min(1.0, value + 5 * t);
        if (value >= 1.0) state = 2;
    } else {
        value = std::max(0.0, value - t);
        if (value <= 0.0) state = 0;
    }
    // In state 0 value holds the seconds waited, not a brightness, so it must not reach the
    // output.
    output = state == 0 ? 0.0 : value;
    return chosen;
}

// The HUD's limit bar and text: the moves or the time left.
void CM3::ShowLimits() {
    // A level with neither limit keeps these values: no text and no progress.
    double progress = 0;
    std::string limitText;
    if (level_.movesMode) {
        const int total = AddedMoves() + level_.file.movesLimit;
        // With a limit of 20, 5 added moves and 10 made, progress is 10 / 25 = 0.4 and the text
        // reads "15". A total of zero counts as used up, which also avoids the division.
        progress = total > 0 ? double(turn_.movesMade) / total : 1.0;
        limitText = std::to_string(std::clamp(total - turn_.movesMade, 0, 1000));
    } else if (level_.timedMode) {
        const double total = AddedTime() + level_.file.timeLimit;
        progress = total > 0 ? outcome_.elapsedTime / total : 1.0;
        limitText = MinutesSeconds(std::clamp(total - outcome_.elapsedTime, 0.0, 10000.0));
    }
    progress = std::clamp(progress, 0.0, 1.0);
    // ShowLevelFailed has by now granted extra moves or time for the next try. Without this the
    // bar would count them in and seem to refill behind the dialog.
    if (screen_.levelFailed) {
        limitText.clear();
        progress = 1.0;
    }
    if (screen_.hud) {
        // The bar shows what is left, so it is cropped to 1 - progress: 0.4 used leaves 0.6 of its
        // width.
        screen_.hud->SetElementCrop(kHudLimitBar, 0, 1 - progress, 0, 1);
        screen_.hud->SetElementText(kHudLimitText, limitText.c_str());
    }
}

// The figures fly off for a second; then the level may start again.
void CM3::StepLeaving(double t) {
    // FlyOffItems starts this clock. Without a restart it just stops at 1: that exit goes through
    // the HUD's fade-out, which OnHudAnswer reports to the parent.
    if (!screen_.leaving) return;
    screen_.leaveClock = std::min(1.0, screen_.leaveClock + t);
    if (screen_.leaveClock >= 1.0 && screen_.restartAfterLeaving) {
        // The flag is set after InitLevel, so it stands whatever the reset does to it.
        // StepLevelStart clears it.
        InitLevel(level_.ordinal);
        screen_.restarted = true;
    }
}

// A level played for long enough offers to be skipped, until it is answered with
// "skip".
void CM3::OfferSkip() {
    // Answering "no" resets the profile's time in the level, so the next offer needs more than
    // another 600 seconds. CheckLevelEnd has already run this frame, so a level just decided isn't
    // offered a skip.
    if (screen_.tutorialHint || screen_.help || screen_.skipOffer || screen_.levelComplete || outcome_.outcomeShown ||
        screen_.leaving || screen_.skipOffered || TimeInLevel() <= kSkipOfferAfter)
        return;
    screen_.skipOffer = OpenDialog(kSkipOfferFile);
}

// A won level's coins count up in its dialog, and after "collect" down into the
// player's purse, one step at a time; a pause, then the finish.
void CM3::StepCoinTransfer(double t) {
    // Runs in two phases, told apart by transferStarted: the counter climbs to the level's coins,
    // waits for "collect", then goes back down. Only the texts change on the way; the profile gets
    // its coins in FinishTransfer.
    CPicturesSet* dialog = screen_.levelComplete.get();
    CM3TransferState& transfer = screen_.transfer;
    if (!dialog || dialog->FadeValue() < 1.0 || transfer.finished) return;
    const bool started = screen_.results.transferStarted;
    transfer.stepClock += t;
    double delay = dialog->GetCustomValue("transfer_down_delay");
    if (delay <= 0) delay = kDefaultCountDownDelay;
    if (!started) delay = kCountUpDelay;
    // At zero on the way down the step delay is bypassed, because the closing pause below has to
    // lose t on every frame, not once per step.
    if (transfer.stepClock <= delay && !(started && transfer.counter == 0)) return;
    // The clock is cleared, not reduced by the delay, so a frame makes at most one step and a long
    // frame doesn't cause a burst.
    transfer.stepClock = 0;
    auto showCounter = [&] {
        dialog->SetElementText(kCompleteCounter, ("- " + std::to_string(transfer.counter)).c_str());
        assets_.Play("level_complete_transfer");
    };
    if (!started) {
        if (transfer.counter < level_.file.coinsToCollect) {
            ++transfer.counter;
            showCounter();
        }
    } else if (transfer.counter >= 1) {
        --transfer.counter;
        showCounter();
        // The profile's count stays unchanged during the transfer, so the shown purse is that
        // count plus the coins moved. With 10 coins, the counter going from 7 to 6 gives 4 moved,
        // and a purse of 50 shows 54.
        const int moved = level_.file.coinsToCollect - transfer.counter;
        SetCoinsToNextChange(moved);
        const int coins = Profile() ? Profile()->GetCoinsCount() : 0;
        dialog->SetElementText(kCompleteCoins, FormatNumbers(transfer.template34, {coins + moved}).c_str());
        // After the last coin the dialog's own pause replaces this one. If that value is zero or
        // less, the next frame finishes the transfer.
        transfer.pauseClock = kCoinStepPause;
        if (transfer.counter == 0) transfer.pauseClock = dialog->GetCustomValue("pause_after_transfer_down");
    } else {
        if (transfer.pauseClock > 0) transfer.pauseClock -= t;
        if (transfer.pauseClock <= 0) FinishTransfer();
    }
}

// The indicators of the goals that are met fade out of the HUD.
void CM3::FadeMetGoals(double t) {
    for (int g = 0; g < level_.goalCount && g < kMaxGoals; ++g) {
        // goalRemaining includes tiles in flight, so a goal isn't met until its last tile has
        // arrived. A fade at 1.0 is skipped, which makes the fade-out below happen once per goal.
        if (level_.goalTiles[g] <= 0 || outcome_.goalRemaining[g] != 0 || outcome_.goalFade[g] >= 1.0) continue;
        // At 2 per second this reaches 1.0 half a second after the goal is met, and only then are
        // the HUD elements told to fade.
        outcome_.goalFade[g] = std::min(1.0, outcome_.goalFade[g] + kGoalFadeSpeed * t);
        if (outcome_.goalFade[g] >= 1.0 && screen_.hud) {
            // Elements 200 to 203 belong to the first goal and 300 to 303 to the second; 203 and
            // 303 are the counts CheckLevelEnd writes.
            const int base = g == 0 ? 200 : 300;
            for (int id = base; id <= base + 3; ++id) screen_.hud->FadeOutElement(id, kGoalElementFade);
        }
    }
    if (outcome_.coinsOrTrunksRemain == 0 && outcome_.coinGoalFade < 1.0) {
        outcome_.coinGoalFade = std::min(1.0, outcome_.coinGoalFade + kGoalFadeSpeed * t);
        if (outcome_.coinGoalFade >= 1.0 && screen_.hud)
            for (int id = kHudCoins; id <= kHudCoinGoalLast; ++id) screen_.hud->FadeOutElement(id, kGoalElementFade);
    }
}

// The figures kept out of the initial analysis join the play at the first move.
void CM3::ReleaseInitialAnalysisHold() {
    // Clearing the flag first makes this a single pass over the cells per level, not one per
    // frame.
    if (!turn_.initialAnalysisHold || turn_.movesMade == 0) return;
    turn_.initialAnalysisHold = false;
    for (CM3Cell* cell : Cells())
        if (CM3Cell::GetItemKind(cell) == M3Kind_Standart)
            static_cast<CM3StandartItem*>(cell->item.get())->skipInitialAnalysis = 0;
}

// The order matters: the town's change and the completed state are read before AdvanceLevel moves
// the profile on, and compared again after it to tell whether this very level completed the game.
// Without a profile the board still leaves.
void CM3::FinishTransfer() {
    screen_.transfer.finished = true;
    CProfileManager* profile = Profile();
    screen_.results.cityChange = CityChangeForLevel(profile ? profile->GetLevel() : 0);
    screen_.results.gameCompleted = GameCompleted();
    // The argument is false only for a timed level finished under the file's own limit; added time
    // doesn't count. With a limit of 120 and 30 added, finishing at 130 passes true.
    if (profile) profile->CountGreatTiming(!(level_.timedMode && level_.file.timeLimit > outcome_.elapsedTime));
    if (screen_.levelComplete) screen_.levelComplete->FadeOut(-1.0);
    FlyOffItems(false);
    if (!profile) return;
    profile->AddCoins(level_.file.coinsToCollect);
    const bool wasCompleted = profile->IsCompleted();
    profile->AdvanceLevel();
    // Uses the board's own ordinal, since the profile's level has already advanced.
    profile->RecordLevelBest(level_.ordinal, int(outcome_.elapsedTime), turn_.movesMade);
    if (!wasCompleted && profile->IsCompleted()) screen_.results.gameJustCompleted = 1;
    // When the level brings a town change the purse starts again from zero. This must follow
    // AddCoins, or the level's coins would remain in it.
    if (screen_.results.cityChange != 0) profile->SetCoinsCount(0);
    // The advance saved before the best result was recorded.
    profile->Save();
}

// Recounts what is left on every call, so nothing has to be kept in step when tiles go. Reaching a
// limit only sets ended; win or loss is settled later, when the board is quiet, from what is left
// then. The last move can therefore still win while its matches play out. Update passes scaled
// time here.
void CM3::CheckLevelEnd(double dt) {
    // The goals' tile numbers, each counted only when the level has that goal: the
    // tiles still lying (the cells' tally) and those flying to their indicator.
    static_assert(kMaxGoals == 2);
    const bool goal0 = level_.goalCount >= 1, goal1 = level_.goalCount >= 2;
    const int tile0 = level_.goalTiles[0], tile1 = level_.goalTiles[1];
    std::array<int, kMaxGoals> remaining = {goal0 ? tileTally_.OfNumber(tile0) : 0,
                                            goal1 ? tileTally_.OfNumber(tile1) : 0};
    // Adding the bool counts the tile only if the level has that goal, so a leftover number in an
    // unused slot adds nothing. Two goals with the same number both count it.
    auto countTile = [&](int number) {
        if (number == tile0) remaining[0] += goal0;
        if (number == tile1) remaining[1] += goal1;
    };
    // Tiles of every number count here, not only those of the goals: the level is cleared when no
    // tile, coin or trunk is left. The walk over the cells is needed only if a coin or trunk may
    // be there.
    bool tileLeft = tileTally_.Tiles() > 0, coinOrTrunk = false;
    if (M3BoardMayHoldKind(*this, M3Kind_Coin) || M3BoardMayHoldKind(*this, M3Kind_Trunk))
        for (const CM3Cell* cell : Cells()) {
            const int kind = CM3Cell::GetItemKind(cell);
            coinOrTrunk |= kind == M3Kind_Coin || kind == M3Kind_Trunk;
        }
    for (const auto& object : effects_.flyingObjects) {
        if (object->type != CM3FlyingObject::kTileFlight) continue;
        // An arrived flight still in the list delays the verdict but no longer counts as a tile.
        // With 2 goal tiles lying, 1 flying and 1 arrived, 3 remain.
        turn_.quietTime = 0;
        if (object->Arrived()) continue;
        tileLeft = true;
        countTile(object->tileNumber);
    }
    outcome_.goalRemaining = remaining;
    outcome_.coinsOrTrunksRemain = coinOrTrunk ? 1 : 0;
    if (screen_.hud && level_.goalCount >= 1)
        screen_.hud->SetElementText(203, std::to_string(outcome_.goalRemaining[0]).c_str());
    if (screen_.hud && level_.goalCount >= 2)
        screen_.hud->SetElementText(303, std::to_string(outcome_.goalRemaining[1]).c_str());

    const bool nothingLeft = !coinOrTrunk && !tileLeft;
    if (outcome_.skipped || nothingLeft) outcome_.ended = outcome_.goalsMet = true;
    if (level_.timedMode) {
        const double limit = AddedTime() + level_.file.timeLimit;
        if (outcome_.elapsedTime > limit) outcome_.ended = true;
        // Sounds once, when less than 10 seconds are left. FlyOffItems stops the sample if it is
        // still playing as the figures leave.
        if (!outcome_.outcomeShown && !outcome_.timeWarningGiven && limit - outcome_.elapsedTime < kTimeWarning) {
            assets_.Play("click_timed");
            outcome_.timeWarningGiven = true;
        }
    }
    // Spending the last move ends the level at once, while a timed level ends only when its limit
    // is passed.
    if (level_.movesMode && turn_.movesMade >= AddedMoves() + level_.file.movesLimit) outcome_.ended = true;

    // outcomeShown lets this happen once. The wait is more than 1 quiet second, or more than 3
    // seconds since the end if the board doesn't settle.
    if (outcome_.ended && !outcome_.outcomeShown && !screen_.menu && !screen_.help && !screen_.leaving &&
        !screen_.tutorialHint && !screen_.skipOffer &&
        (turn_.quietTime > kQuietToDecide || outcome_.timeSinceEnd > kLongestWaitAfterEnd)) {
        outcome_.outcomeShown = true;
        // A skipped level counts as won whatever is left on the board.
        if (outcome_.skipped || nothingLeft) {
            outcome_.won = true;
            ShowLevelComplete();
        } else {
            ShowLevelFailed();
        }
    }
    // Added last, so a frame that reset quietTime starts the count again from this frame's time.
    turn_.quietTime += dt;
    if (outcome_.ended) outcome_.timeSinceEnd += dt;
}

// Doesn't use OpenDialog, because the texts must be filled in before the fade-in. The templates
// are read first: writing an element replaces the pattern it came with.
void CM3::ShowLevelComplete() {
    screen_.levelComplete = std::make_unique<CPicturesSet>(this, 0);
    screen_.levelComplete->Load(kLevelCompleteFile);
    CPicturesSet* d = screen_.levelComplete.get();
    // A fresh state starts the count-up at zero and clears finished, so StepCoinTransfer runs
    // again after a replay.
    screen_.transfer = CM3TransferState{};
    screen_.transfer.template35 = Text(d, kCompleteToNextChange);
    screen_.transfer.template34 = Text(d, kCompleteCoins);
    screen_.transfer.template131 = Text(d, kCompleteTimedTemplate);
    screen_.transfer.template132 = Text(d, kCompleteMovesTemplate);
    d->SetElementText(kCompleteCounter, "0");
    const int coins = Profile() ? Profile()->GetCoinsCount() : 0;
    d->SetElementText(kCompleteCoins, FormatNumbers(screen_.transfer.template34, {coins}).c_str());
    SetGameProgressBar(0);
    if (GameCompleted()) d->SetElementText(kCompleteToNextChange, "");
    else SetCoinsToNextChange(0);
    const int seconds = int(std::max(0.0, outcome_.elapsedTime));
    std::string result;
    if (level_.timedMode) {
        // Added time is part of the limit shown: 120 seconds plus 30 added is passed as 2 and 30,
        // and a time of 125.4 as 2 and 5.
        const int limit = std::max(0, AddedTime() + level_.file.timeLimit);
        result = FormatNumbers(screen_.transfer.template131, {seconds / 60, seconds % 60, limit / 60, limit % 60});
    } else if (level_.movesMode) {
        result = FormatNumbers(screen_.transfer.template132, {turn_.movesMade, AddedMoves() + level_.file.movesLimit});
    } else {
        result = MinutesSeconds(outcome_.elapsedTime);
    }
    d->SetElementText(kCompleteResult, result.c_str());
    d->FadeIn(-1.0);
    if (screen_.hud) screen_.hud->StartShiftOut();
    if (Profile()) {
        Profile()->AddComboCount(turn_.matchedWindows);
        // Boxes aren't needed for the win, so a won or skipped level may still hold some. It is
        // counted only if it is a box level and none remain.
        bool boxLeft = false;
        for (const CM3Cell* cell : Cells())
            if (CM3Cell::GetItemKind(cell) == M3Kind_Box) boxLeft = true;
        if (outcome_.boxLevel && !boxLeft) Profile()->IncBarrelLevelCompleted();
    }
    assets_.Play("LevelCompleteFanfares");
    PlayMusic(-1);
}

void CM3::ShowLevelFailed() {
    if (Profile()) Profile()->CountGreatTiming(true);
    screen_.levelFailed = std::make_unique<CPicturesSet>(this, 0);
    screen_.levelFailed->Load(kLevelFailedFile);
    if (level_.movesMode) {
        // Only the note for the limit in force is made visible; the moves limit is tested first,
        // as in ShowLimits.
        screen_.levelFailed->SetElementAlpha(kFailedMovesNote, 1.0);
        if (Profile()) Profile()->AddMoves();  // the next try gets more moves
    } else if (level_.timedMode) {
        screen_.levelFailed->SetElementAlpha(kFailedTimeNote, 1.0);
        if (Profile()) Profile()->AddTime();  // and more time
    }
    screen_.levelFailed->FadeIn(-1.0);
    if (screen_.hud) screen_.hud->StartShiftOut();
    PlayMusic(-1);
}

void CM3::SetCoinsToNextChange(int n) {
    if (!screen_.levelComplete) return;
    if (GameCompleted()) {
        screen_.levelComplete->SetElementText(kCompleteToNextChange, "");
        return;
    }
    // Each level up to the change is reckoned at this level's coin count: 3 levels of 10 coins
    // with 4 already moved leave 26.
    const int left = std::max(0, CityLevelsToNextChange() * level_.file.coinsToCollect - n);
    screen_.levelComplete->SetElementText(kCompleteToNextChange,
                                          FormatNumbers(screen_.transfer.template35, {left}).c_str());
}

void CM3::SetGameProgressBar(int n) {
    if (!screen_.levelComplete) return;
    const int count = Profile() ? Profile()->GetLevelCount() : 0;
    double progress = 1.0;
    // The profile's level is still the one just played, so n = 0 shows the levels before it and n
    // = 1 includes it. For level 5 of 100 the bar goes from 0.04 to 0.05 on "collect". A completed
    // game or an unknown count shows a full bar.
    if (!GameCompleted() && count > 0) progress = double(Profile()->GetLevel() + n - 1) / count;
    progress = std::clamp(progress, 0.0, 1.0);
    screen_.levelComplete->SetElementCrop(kCompleteProgress, 0, progress, 0, 1);
}

// Starts the exit of the board: StepLeaving runs the clock and restarts the level if asked, while
// the handler of the closing dialog brings the HUD back or fades it out. Figures of other kinds
// stay where they are.
void CM3::FlyOffItems(bool restart) {
    CSoundSample* warning = assets_.Sound("click_timed");
    if (CSoundSample::IsPlaying(warning)) CSoundSample::Stop(warning);
    for (CM3Cell* cell : Cells()) {
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart) continue;
        auto* figure = static_cast<CM3StandartItem*>(cell->item.get());
        const double x = figure->x, y = figure->y;
        // Figures go outwards from their own half, to a point at least 50 to the side and 50 up or
        // down. One at y = 200 ends between -50 and 150.
        const double tx = x < kBoardCentreX ? M3RandomFloat(-50, x - 50) : M3RandomFloat(x + 50, 1372);
        const double ty = y <= 380 ? M3RandomFloat(-50, y - 50) : M3RandomFloat(y + 50, 780);
        figure->flyOff = true;
        figure->flyOffProgress = 0;
        figure->flyOffPath = std::make_unique<CSplinePathMover>();
        figure->flyOffPath->StartWideArc(x, y, tx, ty);
        figure->flyOffSpin = M3RandomFloat(3.0, 3.5);
    }
    screen_.leaving = true;
    screen_.restartAfterLeaving = restart;
    screen_.leaveClock = 0;
    assets_.Play("drop_figures2");
}

// Called once the win or failure dialog has faded out, so the HUD doesn't move while the dialog is
// still there.
void CM3::LeavingTail() {
    if (!screen_.leaving || !screen_.hud) return;
    if (screen_.restartAfterLeaving) screen_.hud->StartShiftIn(-1.0);
    else screen_.hud->FadeOut(-1.0);  // its fade-out reports the end to the parent
}

void CM3::ReloadHud() {
    screen_.hud.reset();
    MakeHud(HudFileForModes());
    // The modes come from the profile, not from level_, because the reload follows a change of
    // options and level_ may still hold the old ones.
    const bool timed = g_profileManager && g_profileManager->IsTimedMode();
    const bool moves = g_profileManager && g_profileManager->IsMovesLimitMode();
    screen_.hud->SetElementText(kHudOrdinal, std::to_string(level_.ordinal).c_str());
    const double limits = timed || moves ? 1.0 : 0.0;
    for (int id : {kHudLimitFrame, kHudLimitBar, kHudLimitText}) screen_.hud->SetElementAlpha(id, limits);
    screen_.hud->SetElementAlpha(kHudTimeMarker, timed ? 1.0 : 0.0);
    screen_.hud->SetElementAlpha(kHudMovesMarker, moves ? 1.0 : 0.0);
    screen_.hud->SetShiftDone(true);
    screen_.hud->FadeIn(-1.0);
    // The hint button belongs to the set just replaced, so its state has to be applied to the new
    // one.
    hints_->ApplyHintButton();
}

// A null sender means a report from help, options or a hint window; otherwise the sender's address
// tells which dialog answered. Testing for null first matters, since a closed dialog's pointer is
// null too and would match. The dialogs are destroyed on kFadedOut, not on the click, so their
// fade can play.
void CM3::OnMessage(int code, CPicturesSet* sender) {
    if (!sender) OnChildReport(code);
    else if (sender == screen_.skipOffer.get()) OnSkipOfferAnswer(code);
    else if (sender == screen_.confirmReplay.get()) OnConfirmReplayAnswer(code);
    else if (sender == screen_.levelComplete.get()) OnLevelCompleteAnswer(code);
    else if (sender == screen_.levelFailed.get()) OnLevelFailedAnswer(code);
    else if (sender == screen_.hud.get()) OnHudAnswer(code);
    else if (sender == screen_.menu.get()) OnMenuAnswer(code);
}

// "Skip" only marks the answer. It takes effect after the fade, when the offer is gone and no
// longer holds the board; CheckLevelEnd then sees skipped and shows the win.
void CM3::OnSkipOfferAnswer(int code) {
    CProfileManager* profile = Profile();
    if (code == kYes) {
        screen_.skipOffered = true;  // the answer is kept: only "skip" skips
        screen_.skipOffer->FadeOut(-1.0);
    } else if (code == kNo) {
        // Puts the time back to the start of the 600-second wait, so the offer can return.
        if (profile) profile->ResetTimeInLevel();
        screen_.skipOffer->FadeOut(-1.0);
    } else if (code == kFadedOut) {
        if (screen_.skipOffered) {
            outcome_.skipped = true;
            outcome_.ended = outcome_.goalsMet = true;  // the clock stops at the limits set here
            turn_.movesMade = level_.file.movesLimit;
            outcome_.elapsedTime = level_.file.timeLimit;
        }
        screen_.skipOffer.reset();
    }
}

// Agreeing closes the win dialog as well, and its kFadedOut brings the HUD back through
// LeavingTail. FinishTransfer isn't reached, so the profile gets no coins and doesn't advance.
void CM3::OnConfirmReplayAnswer(int code) {
    CProfileManager* profile = Profile();
    if (code == kYes) {
        if (profile) profile->CountGreatTiming(true);
        if (screen_.levelComplete) screen_.levelComplete->FadeOut(-1.0);
        FlyOffItems(true);
        screen_.confirmReplay->FadeOut(-1.0);
    } else if (code == kNo) {
        screen_.confirmReplay->FadeOut(-1.0);
    } else if (code == kFadedOut) {
        screen_.confirmReplay.reset();
    }
}

void CM3::OnLevelCompleteAnswer(int code) {
    CProfileManager* profile = Profile();
    if (profile) profile->ResetTimeInLevel();
    // Replay is possible only until the coins start to move; after "collect" both answers are
    // ignored and the transfer runs to its end.
    if (code == kCompleteReplay && !screen_.results.transferStarted) {
        screen_.confirmReplay = OpenDialog(kConfirmReplayFile);
    } else if (code == kCompleteCollect && !screen_.results.transferStarted) {
        screen_.results.transferStarted = true;
        // Set to the full amount, even if "collect" came before the count-up was done.
        screen_.transfer.counter = level_.file.coinsToCollect;
        SetGameProgressBar(1);
        // With no coins there is no last step to load the closing pause, so it is loaded here.
        if (screen_.transfer.counter == 0)
            screen_.transfer.pauseClock = screen_.levelComplete->GetCustomValue("pause_after_transfer_down");
    } else if (code == kFadedOut) {
        screen_.levelComplete.reset();
        LeavingTail();
    }
}

// Both answers close the dialog and send the figures off; the flag given to FlyOffItems decides
// whether the level restarts or the board ends.
void CM3::OnLevelFailedAnswer(int code) {
    if (code == kYes) {
        screen_.levelFailed->FadeOut(-1.0);
        FlyOffItems(true);
    } else if (code == kNo) {
        screen_.levelFailed->FadeOut(-1.0);
        FlyOffItems(false);
    } else if (code == kFadedOut) {
        screen_.levelFailed.reset();
        LeavingTail();
    }
}

void CM3::OnHudAnswer(int code) {
    if (code == kFadedOut) {
        // The parent deletes the board here: nothing may follow.
        if (screen_.parent) screen_.parent->OnMessage(screen_report::kMatch3Over, nullptr);
        return;
    }
    // The buttons are dead during the level start. The faded-out case stands above this check, so
    // the board can end at that time too.
    if (screen_.levelStartState) return;
    if (code == kHudHelp && !screen_.help) {
        int page = kHelpFirstPage;
        // A page left by a closed hint goes before the others and is used once, then cleared
        // below.
        if (screen_.pendingHelpPage > 0) page = screen_.pendingHelpPage;
        else if (level_.file.fileNumber == kLevelWithOwnHelpPage && !GameCompleted()) page = kHelpPageOfLevel14;
        screen_.pendingHelpPage = 0;
        screen_.help = std::make_unique<CHelp>();
        screen_.help->Show(this, page, true);
    } else if (code == kHudHide) {
        screen_.dimState = 1;
        screen_.dimValue = 1.0;
        screen_.hud->StartShiftOut();
    } else if (code == kHudMenu && !screen_.tutorialHint && !outcome_.ended && !screen_.menu) {
        screen_.hud->StartShiftOut();
        screen_.menu = OpenDialog(kMenuFile);
    } else if (code == kHudHint) {
        hints_->RequestHint();
    }
}

void CM3::OnMenuAnswer(int code) {
    CProfileManager* profile = Profile();
    if (code == kMenuResume || code == kMenuResume2) {
        screen_.menu->FadeOut(-1.0);
    } else if (code == kMenuRestart) {
        screen_.menu->FadeOut(1.0);
        FlyOffItems(true);
        if (level_.movesMode) {
            // With a limit of 20 and 15 moves made, 5 are left and the restart grants more; with
            // 10 made, it doesn't.
            if (AddedMoves() + level_.file.movesLimit - turn_.movesMade < kRestartAddsMovesBelow && profile)
                profile->AddMoves();
        } else if (level_.timedMode) {
            if (AddedTime() + level_.file.timeLimit - outcome_.elapsedTime < kRestartAddsTimeBelow && profile)
                profile->AddTime();
        }
    } else if (code == kMenuOptions && !screen_.options) {
        // The menu stays open under the options and keeps holding the board.
        screen_.options = std::make_unique<COptions>();
        screen_.options->Show(this, 0);
    } else if (code == kMenuLeave) {
        screen_.menu->FadeOut(-1.0);
        if (screen_.hud) screen_.hud->StartShiftOut();
        FlyOffItems(false);
    } else if (code == kFadedOut) {
        screen_.menu.reset();
        // The HUD is replaced only now, when the menu is gone, and before the shift-in below,
        // which must act on the new set.
        if (screen_.hudReloadWanted) {
            screen_.hudReloadWanted = 0;
            ReloadHud();
            LayoutGoals();
        }
        if (!screen_.hud) return;
        // Unlike LeavingTail, this also brings the HUD back when nothing is leaving, which is the
        // plain resume.
        if (screen_.leaving && !screen_.restartAfterLeaving) screen_.hud->FadeOut(-1.0);
        else screen_.hud->StartShiftIn(-1.0);
    }
}

void CM3::OnChildReport(int code) {
    switch (code) {
    case screen_report::kHelpClosed: screen_.help.reset(); break;
    case screen_report::kOptionsClosed: {
        screen_.options.reset();
        // A change of mode restarts the level with the new modes.
        const bool timed = g_profileManager && g_profileManager->IsTimedMode();
        const bool moves = g_profileManager && g_profileManager->IsMovesLimitMode();
        // level_ keeps the modes the level was started with, so a difference means the options
        // changed them. The HUD for the new modes waits for the menu's fade-out in OnMenuAnswer.
        if (timed != level_.timedMode || moves != level_.movesMode) {
            screen_.hudReloadWanted = 1;
            if (screen_.menu) screen_.menu->FadeOut(1.0);
            FlyOffItems(true);
        }
        break;
    }
    case screen_report::kHintClosed:
    case screen_report::kHintMode1Closed:
    case screen_report::kHintMode2Closed:
        // The page must be read before the hint is destroyed. A hint without a page leaves an
        // earlier pending one in place; the help button uses it.
        if (screen_.tutorialHint && screen_.tutorialHint->HelpPage() > 0)
            screen_.pendingHelpPage = screen_.tutorialHint->HelpPage();
        screen_.tutorialHint.reset();
        // Lifts the hint's hold on the board, which IsHeld reads. Flag 0 is worked out again, not
        // cleared, so it may go on holding the board.
        screen_.hintPause = false;
        screen_.pauseFlags[4] = false;
        screen_.pauseFlags[0] = QueryHintsOff();
        break;
    default: break;
    }
}
