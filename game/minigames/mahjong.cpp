/*
 * Runs a tile-matching game in which free tiles are removed in pairs and one tile at a time can be
 * parked in a slot. OnMouseClick offers a click to the tiles, and OnTileClick turns it into a
 * selection, a pair or a symbol swap; OnMessage handles the buttons and dialogs. Update advances
 * every clock, recounts tiles and pairs, and from these decides lessons, the end of the deal and
 * the final report to the owner. Render draws from the same state. selection_, slot_, hovered_ and
 * lastMove_ are plain pointers to tiles, so LoadLayout clears them before the board loads another
 * deal.
 */
#include "game/minigames/mahjong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

// The game that RenderHook draws; set by Start and cleared by the destructor.
CMhj* g_mhj = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Darkness by depth below the top level: index 0 is the top itself and stays unshaded.
constexpr std::array<double, kMhjLevels> kShadeStart = {0, 0.2, 0.3, 0.4, 0.45, 0.55, 0.6, 0.65};
constexpr const char* kSymbolFormat = "graph\\pyramid\\Symbols\\Item%d.png";
constexpr const char* kBodyPicture = "graph\\pyramid\\Symbols\\MAHJONG_block_shadow_free_01.png";
constexpr const char* kTopEffectPicture = "graph\\pyramid\\Symbols\\TopEffect.png";
constexpr const char* kGlossPicture = "graph\\pyramid\\Symbols\\gloss.png";
constexpr const char* kSelectionPicture = "graph\\pyramid\\Symbols\\MAHJONG_mask_green.png";
constexpr const char* kShadePicture = "graph\\pyramid\\Symbols\\MAHJONG_mask_black_common.png";
constexpr const char* kArrowPicture = "graph\\i\\iFace_arrow_bottom.png";
// Pictures drawn at half size.
constexpr double kHalf = 0.5;

// A tile takes a click inside its face, and counts as hovered inside a smaller box.
constexpr double kClickLeft = 20, kClickRight = 95, kClickTop = 6, kClickBottom = 83;
constexpr double kHoverLeft = 28, kHoverRight = 95, kHoverTop = 14, kHoverBottom = 80;
// A fully faded hovered tile keeps an alpha of 0.3, so what lies under it shows through.
constexpr double kHoverFade = 0.7;
constexpr double kTileLockedBubbleX = 30, kTileLockedBubbleY = -30;
constexpr double kStuckBubbleX = 342, kStuckBubbleY = -80;
// The fly-in: from kFlyDistance out along the ray from the screen centre.
constexpr double kFlyCentreX = 683, kFlyCentreY = 384, kFlyDistance = 400;
constexpr double kFlyAngle = 0.5;
// Ten swings per second, as the flash clock runs in seconds.
constexpr double kShakeFrequency = 20 * kPi;
constexpr double kShakeAmplitude = 2;
constexpr double kSlideDistance = 10;
// Hint arrows: over a tile, and over the slot button.
constexpr double kArrowDx = 27, kArrowDy = -70, kSlotArrowX = 1262, kSlotArrowY = 133;
constexpr double kArrowWobble = 15, kArrowWobbleSpeed = 6;
// Measured on the fade clock, which rises by 2 per second, so this is reached after 0.05 seconds.
constexpr double kHintShownEarly = 0.1;
// The charge bar's rising effect and its spread.
constexpr double kChargeEffectX = 1234, kChargeEffectBottom = 660, kChargeEffectRise = 50;
// The slope takes effect over the first and last 0.3 of the charge, lowering the spread from 86 to
// about 67.2 at either end.
constexpr double kGlowBase = 86, kGlowSlope = 3.3 * 19;

CSoundSample* Sample(const char* name) { return g_soundSystem ? g_soundSystem->GetSample(name) : nullptr; }
CTextureRegion* Picture(const char* name) {
    return g_resourceManager ? g_resourceManager->GetTexture(name) : nullptr;
}
void Play(CSoundSample* s) { CSoundSample::Play(s, 0, -1); }
bool HintsOn() { return g_profileManager && !g_profileManager->AreHintsOff(); }

// The fades of the hint arrows and of the hovered tile: in state 1 the clock rises
// to 1 (state 2), in state 3 it falls to 0 (state 0), over half a second. True when
// a fall ended in this step.
bool StepFade(int* state, double* clock, double dt) {
    // States 0 and 2 are at rest. Setting state 3 in the middle of a rise makes the clock fall
    // from where it stands, so the picture fades back without a jump.
    if (*state == 1) {
        *clock += 2 * dt;
        if (*clock >= 1) {
            *clock = 1;
            *state = 2;
        }
    } else if (*state == 3) {
        *clock -= 2 * dt;
        if (*clock <= 0) {
            *clock = 0;
            *state = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- life

CMhj::CMhj() = default;

// The dialogs go first, while the board and the rest of the game still exist. g_mhj is cleared
// only if it still points here, since another game may have taken it over in its own Start.
CMhj::~CMhj() {
    main_.reset();
    noMoreMoves_.reset();
    complete_.reset();
    skip_.reset();
    hint_.reset();
    help_.reset();
    board_.Clear();
    if (g_mhj == this) g_mhj = nullptr;
}

void CMhj::Start(CMessage* owner, int number) {
    shadeFactor_ = 0;
    // Set before the render hook is installed below, because the hook finds the game only through
    // this pointer.
    g_mhj = this;
    owner_ = owner;
    number_ = number;
    goodSound_ = Sample("blocks_tile_good.ogg");
    incorrectSound_ = Sample("blocks_tile_incorrect.ogg");
    comboSound_ = Sample("blocks_complete_combo.ogg");
    fanfareSound_ = Sample("LevelCompleteFanfares.ogg");
    hintSound_ = Sample("hint_appears.ogg");
    spawnSound_ = Sample("blocks_tile_spawn.ogg");
    chargedSound_ = Sample("can_use_hint.ogg");
    clickSound_ = Sample("mouse_click.ogg");
    blockedSound_ = Sample("blocks_blocked_tile.ogg");
    coinSound_ = Sample("blocks_coin_taked.ogg");
    clickSound2_ = Sample("mouse_click.ogg");

    main_ = std::make_unique<CPicturesSet>(this, kMainZ);
    main_->Load(kMainFile);
    main_->FadeIn();
    main_->SetShiftDone(false);
    main_->StartShiftIn();
    main_->SetPostRenderHook(RenderHook);
    // The charge effect spreads with the charge: it draws with a copy of its
    // description, so the shared one stays as loaded.
    if (auto* ps = main_->GetElementObject<CParticleSystem>(kChargingEffectId); ps && ps->Info()) {
        // The copy is a member because UpdateCharge keeps changing its spread for as long as the
        // game runs; a local would be gone after Start.
        chargeInfo_ = *ps->Info();
        ps->Init(&chargeInfo_);
    }

    char name[64];
    for (int s = 0; s < kMhjSymbolCount; ++s) {
        // The file numbers run backwards: symbol 0 takes the picture numbered kMhjSymbolCount and
        // the last symbol takes Item1.
        std::snprintf(name, sizeof name, kSymbolFormat, kMhjSymbolCount - s);
        symbols_[size_t(s)] = Picture(name);
    }
    body_ = Picture(kBodyPicture);
    topEffect_ = Picture(kTopEffectPicture);
    gloss_ = Picture(kGlossPicture);
    selectionMask_ = Picture(kSelectionPicture);
    shadeMask_ = Picture(kShadePicture);
    arrow_ = Picture(kArrowPicture);
    // Comes last, because it plays the spawn sound looked up above.
    LoadLayout();
}

// Puts all state of a deal back to its start. Start calls it for the first deal and Update for a
// new deal after the old one has faded out, so a field that belongs to one deal has to be reset
// here.
void CMhj::LoadLayout() {
    shadeFactor_ = 0;
    // Lets the leaves lesson appear again in this deal even if an earlier one has shown it.
    if (g_profileManager) g_profileManager->ClearHintShown(kLeavesHintFlag);
    completed_ = false;
    hint_.reset();
    stuckClock_ = 0;
    clickLock_ = 0;
    leavesShown_ = slotUsed_ = false;
    Play(spawnSound_);
    // A deal begins with a full charge, so the hint can be used at once.
    charge_ = 1;
    closingFade_ = 1;
    hintState_ = 0;
    newDealRunning_ = false;
    over_ = won_ = ended_ = closing_ = false;
    noMoreMovesClock_ = 0;
    lastMove_ = LastMove{};
    introRunning_ = true;
    introClock_ = 0;
    clicked_ = false;
    playClock_ = 0;
    // These may still point at tiles of the previous deal.
    selection_ = slot_ = hovered_ = nullptr;
    shades_ = kShadeStart;
    // On failure playable_ stays false, and the next Update reports the game as over.
    playable_ = board_.Load(number_);
}

void CMhj::MusicOff() {
    if (g_soundSystem) g_soundSystem->PlayMusic(-1, kMusicFadeMs);
}

bool CMhj::LevelOneLessons() const { return HintsOn() && number_ == 1; }

void CMhj::OpenBubble(const char* file, double x, double y, bool moved) {
    hint_ = std::make_unique<CHint>();
    hint_->Create(this, file, 0);
    // With moved false the bubble stays where its own file puts it, and x and y are ignored.
    if (moved && hint_->Set()) hint_->Set()->SetOffset(x, y);
}

// ---------------------------------------------------------------- input

void CMhj::OnMouseClick(double x, double y) {
    // Even a click that is refused below ends the hover fade and restarts its delay.
    if (hoverState_ != 0) hoverState_ = 3;
    hoverIdle_ = 0;
    // clickLock_ counts the time since the deal began or a tile went to the slot; clicks that come
    // too soon after either are dropped.
    if (help_ || hint_ || skip_ || clickLock_ < kClickLockSeconds || over_ || closing_ || !playable_) return;
    clicked_ = true;
    hitNotFree_ = false;
    if (slot_) slot_->OnClick(*this, x, y);
    handled_ = false;
    // Searches from the top level down and stops at the first tile that takes the click. A blocked
    // tile does not take it, so the search goes on below it.
    for (int h = kMhjLevels - 1; h >= 0 && !handled_; --h)
        for (int cx = 0; cx < kMhjGridSize && !handled_; ++cx)
            for (int cy = 0; cy < kMhjGridSize && !handled_; ++cy)
                if (CMhjTile* tile = board_.Cell(h, cx, cy)) tile->OnClick(*this, x, y);
    // The wrong sound needs a blocked tile under the click and no tile that took it. Dropping a
    // selection leaves handled_ false, so tiles further down may still report a blocked hit; the
    // check for playing sounds keeps the wrong sound from following the good one.
    if (!handled_ && hitNotFree_ && !CSoundSample::IsPlaying(goodSound_) && !CSoundSample::IsPlaying(comboSound_))
        Play(incorrectSound_);
    // A click sends the arrows away once they are clearly visible; one that comes right as they
    // start leaves them alone.
    if (hintState_ == 2 || (hintState_ == 1 && hintClock_ > kHintShownEarly)) {
        hintState_ = 3;
        Play(clickSound_);
    }
}

void CMhjTile::OnClick(CMhj& game, double px, double py) { game.OnTileClick(*this, px, py); }

// Decides what a click on one tile means. The order of the tests matters: a blocked tile never
// gets as far as the selection, a matching pair is removed even if one of the two is in the slot,
// and only a slot tile that does not match leads to a swap.
void CMhj::OnTileClick(CMhjTile& tile, double x, double y) {
    if (tile.state == MhjTile_Removed || tile.removing) return;
    if (!(tile.sx + kClickLeft < x && x < tile.sx + kClickRight && tile.sy + kClickTop < y &&
          y < tile.sy + kClickBottom))
        return;
    if (tile.IsBlocked()) {
        // Only a tile that is blocked but has nothing on top shakes and explains itself; a covered
        // one just counts as a wrong hit.
        if (!tile.IsCovered()) {
            tile.flashing = true;
            tile.flashClock = 1.0;
            if (LevelOneLessons() && !hint_)
                OpenBubble(kTileLockedHint, tile.sx + kTileLockedBubbleX, tile.sy + kTileLockedBubbleY, true);
        }
        hitNotFree_ = true;
        return;
    }
    if (!selection_) {
        selection_ = &tile;
        handled_ = true;
        Play(goodSound_);
        return;
    }
    if (selection_ == &tile) {
        selection_ = nullptr;
        Play(goodSound_);
        return;
    }
    if (SymbolsMatch(tile.symbol, selection_->symbol)) {
        // The tiles are only marked here and keep their board cells; UpdateTiles sets them to
        // Removed once the slide ends. That is why undoing a pair needs no call to the board.
        lastMove_ = LastMove{};
        lastMove_.kind = Move_Pair;
        lastMove_.a = &tile;
        lastMove_.b = selection_;
        // Must be noted before the loop below empties slot_, or undo could not tell where the tile
        // came from.
        lastMove_.aWasSlot = &tile == slot_;
        lastMove_.bWasSlot = selection_ == slot_;
        for (CMhjTile* t : {&tile, selection_}) {
            t->removing = true;
            t->removalClock = 0;
            // A board tile slides away from its left neighbour if it has one, otherwise to the
            // left; the slot's tile goes left.
            t->direction = t == slot_ ? -1 : (t->HasLeftNeighbour() ? 1 : -1);
            if (t == slot_) slot_ = nullptr;
        }
        selection_ = nullptr;
        Play(comboSound_);
        // A negative value switches the stuck bubble off for the rest of the deal.
        stuckClock_ = -1;
        handled_ = true;
        return;
    }
    // A slot tile and a board tile that do not match trade symbols while both stay in place: with
    // 5 in the slot and 9 on the board, the slot then shows 9 and the board 5. Undo simply swaps
    // them again.
    if (slot_ == &tile || slot_ == selection_) {
        Play(goodSound_);
        lastMove_ = LastMove{};
        lastMove_.kind = Move_Swap;
        lastMove_.a = slot_;
        lastMove_.b = slot_ == &tile ? selection_ : &tile;
        std::swap(lastMove_.a->symbol, lastMove_.b->symbol);
        selection_ = nullptr;
        handled_ = true;
        return;
    }
    // Two board tiles that do not match: the selection moves to the one just clicked.
    selection_ = &tile;
    Play(goodSound_);
    handled_ = true;
}

void CMhj::OnMouseMove(double x, double y) {
    // Repeated reports of the same position do not count as movement, so a resting mouse lets the
    // hover delay run on.
    if (x != mouseX_ || y != mouseY_) {
        if (hoverState_ != 0) hoverState_ = 3;
        hoverIdle_ = 0;
        mouseX_ = x;
        mouseY_ = y;
    }
    if (help_) help_->OnMouseMove(x, y);
}

// Searches from the top level down, so the highest tile under the point wins. Tiles that are
// sliding away are passed over, while blocked ones can be found.
CMhjTile* CMhj::FindHoveredTile(double x, double y) const {
    for (int h = kMhjLevels - 1; h >= 0; --h)
        for (int cx = 0; cx < kMhjGridSize; ++cx)
            for (int cy = 0; cy < kMhjGridSize; ++cy) {
                CMhjTile* t = board_.Cell(h, cx, cy);
                if (!t || t->state == MhjTile_Removed || t->removing) continue;
                if (t->sx + kHoverLeft < x && x < t->sx + kHoverRight && t->sy + kHoverTop < y &&
                    y < t->sy + kHoverBottom)
                    return t;
            }
    return nullptr;
}

// ---------------------------------------------------------------- moves

void CMhj::PutSelectionInSlot() {
    // A selected slot tile is ruled out here too, since slot_ is then set.
    if (!selection_ || slot_) return;
    slotUsed_ = true;
    CMhjTile* t = selection_;
    // Taken out while h, x and y still name its cell; they are saved next, because h, sx and sy
    // are then overwritten for the slot.
    board_.TakeOut(t);
    lastMove_ = LastMove{};
    lastMove_.kind = Move_ToSlot;
    lastMove_.a = t;
    lastMove_.level = t->h;
    lastMove_.column = t->x;
    lastMove_.row = t->y;
    lastMove_.sx = t->sx;
    lastMove_.sy = t->sy;
    t->sx = kSlotX;
    t->sy = kSlotY;
    t->h = kMhjSlotLevel;
    t->state = MhjTile_InSlot;
    slot_ = t;
    selection_ = nullptr;
    // Starts the click lock, so the board ignores clicks for a short time after the move.
    clickLock_ = 0;
}

// Takes back the latest move only. Each new move overwrites lastMove_, so when a slot tile of a
// pair comes back, no later move can have filled the slot.
void CMhj::UndoLastMove() {
    switch (lastMove_.kind) {
    case Move_Pair:
        for (auto [t, wasSlot] : {std::pair{lastMove_.a, lastMove_.aWasSlot}, std::pair{lastMove_.b, lastMove_.bWasSlot}}) {
            // A tile undone while it still slides away stops sliding.
            t->removing = false;
            t->removalClock = 0;
            t->state = wasSlot ? MhjTile_InSlot : MhjTile_OnBoard;
            if (wasSlot) slot_ = t;
        }
        break;
    case Move_ToSlot: {
        // The position is restored in full before PutBack, the reverse of the order in
        // PutSelectionInSlot.
        CMhjTile* t = lastMove_.a;
        t->sx = lastMove_.sx;
        t->sy = lastMove_.sy;
        t->h = lastMove_.level;
        t->x = lastMove_.column;
        t->y = lastMove_.row;
        t->state = MhjTile_OnBoard;
        board_.PutBack(t);
        slot_ = nullptr;
        break;
    }
    case Move_Swap: std::swap(lastMove_.a->symbol, lastMove_.b->symbol); break;
    default: break;
    }
    lastMove_ = LastMove{};
    selection_ = nullptr;
}

void CMhj::ShowHintArrows() {
    hintState_ = 1;
    hintClock_ = 0;
    wobbleClock_ = 0;
}

void CMhj::UseHint() {
    const int pairs = board_.CountPairs();
    // With no pair left a hint still works while the slot is empty, since the arrows can then
    // point at a single tile and the slot button. The exact test against 1 holds because
    // UpdateCharge sets a full charge to 1, and it also rules out the 2 that marks a free hint.
    if (!(pairs > 0 || !slot_) || hintState_ != 0 || charge_ != 1) return;
    ShowHintArrows();
    selection_ = nullptr;
    if (main_) {
        main_->StopElement(kChargedGlowId);
        main_->FireElement(kChargingEffectId);
    }
    Play(hintSound_);
}

// ---------------------------------------------------------------- dialogs

void CMhj::OnMessage(int code, CPicturesSet* sender) {
    // The help and the bubbles report without a sender, so the code alone tells which one has
    // closed.
    if (!sender) {
        if (code == screen_report::kHelpClosed) help_.reset();
        else if (code == screen_report::kHintClosed) hint_.reset();
        return;
    }
    // Dialogs are told apart by pointer. A button only starts the fade; an object that must go is
    // dropped on kFadedOut, and until then it keeps blocking clicks on the board.
    if (sender == skip_.get()) {
        if (code == kSkipYesId) {
            skip_->FadeOut();
            skipped_ = true;
            if (main_) main_->StartShiftOut();
            closing_ = true;
            MusicOff();
        } else if (code == kSkipNoId) {
            skip_->FadeOut();
        } else if (code == kFadedOut) {
            skip_.reset();
        }
    } else if (sender == complete_.get()) {
        if (code == kCompleteCloseId) {
            complete_->FadeOut();
        } else if (code == kFadedOut) {
            // The dialog stays, faded out, so the finished game never opens it again.
            MusicOff();
            if (main_) main_->StartShiftOut();
            closing_ = true;
        }
    } else if (sender == noMoreMoves_.get()) {
        if (code == kNewDealId) {
            // Only remembered here and acted on once the dialog has faded out.
            newDealChosen_ = true;
            noMoreMoves_->FadeOut();
        } else if (code == kGiveUpId) {
            newDealChosen_ = false;
            noMoreMoves_->FadeOut();
            MusicOff();
        } else if (code == kFadedOut) {
            noMoreMoves_.reset();
            if (newDealChosen_) {
                // The old tiles fade for about a second, then Update loads the new deal.
                newDealRunning_ = true;
                newDealFade_ = 1.0;
            } else {
                if (main_) main_->StartShiftOut();
                closing_ = true;
            }
        }
    } else if (sender == main_.get()) {
        // Once the deal has ended or the game is closing, the main buttons do nothing, so no move
        // can change the result.
        if (over_ || closing_) return;
        switch (code) {
        case kHelpId:
            if (!help_) {
                help_ = std::make_unique<CHelp>();
                help_->Show(this, kHelpPage, true);
            }
            break;
        case kHintId: UseHint(); break;
        case kSkipId:
            if (!skip_) skip_ = OpenSharedDialog(kSkipDialogFile);
            break;
        case kSlotId: PutSelectionInSlot(); break;
        case kUndoId:
            if (lastMove_.kind != Move_None) UndoLastMove();
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- frame

void CMhj::UpdateTiles(double dt) {
    tilesLeft_ = 0;
    for (const auto& t : board_.Tiles()) {
        if (t->flashing) {
            t->flashClock -= dt;
            if (t->flashClock <= 0) {
                t->flashClock = 0;
                t->flashing = false;
            }
        }
        if (t->removing) {
            t->removalClock += kRemovalSpeed * dt;
            if (t->removalClock >= 1) {
                t->removalClock = 1;
                t->removing = false;
                t->state = MhjTile_Removed;
            }
        }
        // A tile that is still sliding counts as left, so the win waits until the last pair has
        // gone.
        if (t->state != MhjTile_Removed) ++tilesLeft_;
    }
}

void CMhj::UpdateCharge(double dt) {
    if (charge_ < 1) {
        charge_ += dt / kHintRechargeSeconds;
        // The spread is widest in the middle of the charge and narrows towards both ends: at 0.15
        // and at 0.85 it is 86 - 0.15 * 62.7, about 76.6.
        double glow = kGlowBase;
        if (charge_ > 0.7) glow -= (charge_ - 0.7) * kGlowSlope;
        if (charge_ < 0.3) glow -= ((1 - charge_) - 0.7) * kGlowSlope;
        chargeInfo_.OriginXAmplitude = float(glow);
        // The effect climbs with the charge, from y 660 when empty to 610 when full.
        if (main_) main_->SetElementPos(kChargingEffectId, kChargeEffectX, kChargeEffectBottom - kChargeEffectRise * charge_);
        if (charge_ >= 1) {
            charge_ = 1;
            if (main_) {
                main_->FireElement(kChargedEffectId);
                main_->FireElement(kChargedGlowId);
                main_->StopElement(kChargingEffectId);
            }
            Play(chargedSound_);
        }
    }
    // charge_ is 2 during the free hint, so it is limited here to show a full bar. At 0.25 the
    // crop starts at 0.75.
    const double c = std::clamp(charge_, 0.0, 1.0);
    if (main_) main_->SetElementCrop(kHintBarId, 0, 1, 1 - c, 1);
}

void CMhj::Update(float frameTime) {
    if (reported_) return;
    const double dt = frameTime;
    // A board that cannot be played ends at once; its error box has been shown.
    if (!playable_ && !newDealRunning_) {
        // Set before the message, since no member may be touched after the owner has deleted the
        // game.
        reported_ = true;
        if (owner_) owner_->OnMessage(kReportOver, nullptr);  // deletes this game
        return;
    }
    // 1. Depth shades follow the levels that have emptied.
    if (emptyLevels_ > 0)
        for (int d = 0; d < kMhjLevels; ++d) {
            // With two levels empty, depths 0 to 2 fade to no shade and depth 3 falls from 0.4
            // towards the 0.2 of depth 1.
            const double target = d - emptyLevels_ <= 0 ? 0 : kShadeStart[size_t(d - emptyLevels_)];
            if (shades_[size_t(d)] >= target)
                shades_[size_t(d)] = std::max(0.0, shades_[size_t(d)] - dt * kShadeFallPerSecond);
        }
    // 2. The stuck bubble.
    if (LevelOneLessons() && !introRunning_ && stuckClock_ >= 0 && !hint_ && !ended_ && !help_) {
        stuckClock_ += dt;
        if (stuckClock_ > kStuckBubbleSeconds) {
            // Shown at most once per deal; LoadLayout sets the clock back to 0.
            stuckClock_ = -1;
            OpenBubble(kStuckHint, kStuckBubbleX, kStuckBubbleY, true);
        }
    }
    // 3. The intro.
    if (introRunning_) {
        introClock_ += dt;
        // An open help or skip dialog holds the intro's end back, so the music and the first
        // lesson wait until it is gone.
        if (introClock_ > kIntroSeconds && !help_ && !skip_ && !closing_) {
            introRunning_ = false;
            if (g_soundSystem) g_soundSystem->PlayMusic(kGameMusic, kMusicFadeMs);
            if (LevelOneLessons() && !hint_) OpenBubble(kFindPairsHint, 0, 0, false);
        }
    } else {
        // The depth shades come in over the first second after the intro.
        shadeFactor_ = std::min(1.0, shadeFactor_ + dt);
    }
    // 4.-6. Tiles, the play clock, the pairs.
    UpdateTiles(dt);
    // Play time runs from the first accepted click, not from the start of the deal.
    if (clicked_) playClock_ += dt;
    pairs_ = board_.CountPairs();
    // 7. The leaves lesson: one pair left, of two different leaves.
    if (LevelOneLessons() && g_profileManager && !g_profileManager->IsHintShown(kLeavesHintFlag) && !leavesShown_ &&
        !hint_ && pairs_ == 1) {
        // A count of exactly one pair is what allows PairA and PairB to be used here without a
        // null test.
        const int a = board_.PairA()->symbol, b = board_.PairB()->symbol;
        if (a != b && a < kMhjFamilySize && b < kMhjFamilySize) {
            leavesShown_ = true;
            ShowHintArrows();
            // The value 2 marks this hint as free: the arrows then do not drain the charge, and it
            // returns to 1 when they have faded.
            if (charge_ == 1) charge_ = 2;
            OpenBubble(kLeavesHint, 0, 0, false);
            g_profileManager->SetHintShown(kLeavesHintFlag);
        }
    }
    // 8. The slot lesson: no pair left.
    if (LevelOneLessons() && !slotUsed_ && pairs_ == 0 && !hint_ && tilesLeft_ > 0) {
        // Also set when the player uses the slot unprompted, in which case the lesson is not
        // shown.
        slotUsed_ = true;
        OpenBubble(kUseSlotHint, 0, 0, false);
    }
    // 9. The end test, once per deal.
    if (!ended_ && updatedOnce_) {
        // Tested before the pairs, because an empty board has no pair either and must count as a
        // win.
        if (tilesLeft_ == 0) {
            ended_ = over_ = won_ = true;
            Play(fanfareSound_);
            MusicOff();
            // No pair is a loss only while the slot is occupied; with an empty slot a tile can
            // still be parked there.
            completed_ = true;
        } else if (pairs_ == 0 && slot_) {
            ended_ = over_ = true;
            won_ = false;
            MusicOff();
        }
    }
    // 10. The end dialogs.
    if (over_ && won_ && !complete_) {
        MusicOff();
        complete_ = OpenSharedDialog(kCompleteDialogFile);
    } else if (over_ && !won_ && noMoreMovesClock_ < kStuckDialogDelay) {
        noMoreMovesClock_ += dt;
        if (noMoreMovesClock_ >= kStuckDialogDelay) {
            // Stopping the clock exactly at the limit makes the branch's condition fail from now
            // on, so the dialog opens once, even after it has been closed and dropped.
            noMoreMovesClock_ = kStuckDialogDelay;
            noMoreMoves_ = std::make_unique<CPicturesSet>(this, kNoMoreMovesZ);
            noMoreMoves_->Load(kNoMoreMovesFile);
            noMoreMoves_->FadeIn();
        }
    }
    // 11. Closing: the report once the main dialog has slid out.
    if (closing_) {
        closingFade_ = std::max(0.0, closingFade_ - dt);
        // The tiles fade over a second, but the report waits only for the main dialog to finish
        // sliding out.
        if (!main_ || !main_->ShiftRunning()) {
            MusicOff();
            reported_ = true;
            if (owner_) owner_->OnMessage(kReportOver, nullptr);  // deletes this game
            return;
        }
    }
    // 12. A new deal after the fade.
    if (newDealRunning_) {
        newDealFade_ -= dt;
        // LoadLayout also clears newDealRunning_, which ends this step.
        if (newDealFade_ < 0) LoadLayout();
    }
    // 13. The hint arrows.
    if (hintState_ != 0) {
        // Held at 0 while the arrows show, so recharging really begins when they are gone. A free
        // hint, marked by 2, is left out.
        if (charge_ < 2) charge_ = 0;
        if (StepFade(&hintState_, &hintClock_, dt) && charge_ == 2) charge_ = 1;
        wobbleClock_ += dt;
    }
    // 14.-16. The charge, its bar, the undo button.
    UpdateCharge(dt);
    updatedOnce_ = true;
    clickLock_ += dt;
    if (main_) main_->SetElementActive(kUndoId, lastMove_.kind != Move_None);
    // 17. The hovered tile fades while the mouse rests on it.
    hoverIdle_ += dt;
    if (hoverIdle_ > kHoverDelay && hoverState_ == 0) {
        hoverState_ = 1;
        // This may be null. The state has left 0 all the same, so the board is searched once per
        // rest of the mouse and not in every frame.
        hovered_ = FindHoveredTile(mouseX_, mouseY_);
    }
    StepFade(&hoverState_, &hoverClock_, dt);
}

// ---------------------------------------------------------------- drawing

void CMhj::RenderHook() {
    // The hook gets no object, so it reaches the game through g_mhj, which is null when no game is
    // running.
    if (g_mhj) g_mhj->Render();
}

// Counts levels without a tile in the OnBoard state. A tile sliding away keeps that state until it
// is removed, so its level empties only when the slide ends.
int CMhj::CountEmptyLevels() const {
    int empty = 0;
    for (int h = 0; h <= board_.TopLevel() && h < kMhjLevels; ++h) {
        bool any = false;
        for (int x = board_.MinColumn(); x <= board_.MaxColumn() && !any; ++x)
            for (int y = board_.MinRow(); y <= board_.MaxRow() && !any; ++y) {
                const CMhjTile* t = board_.Cell(h, x, y);
                any = t && t->state == MhjTile_OnBoard;
            }
        if (!any) ++empty;
    }
    return empty;
}

void CMhj::Render() {
    if (!playable_) return;
    // Counted while drawing and used by the next Update to lighten the shades.
    emptyLevels_ = CountEmptyLevels();
    // Level by level; within a level along the diagonals from the top-right corner,
    // so that every tile covers the sides of those to its right and above.
    const int minX = board_.MinColumn(), maxX = board_.MaxColumn(), minY = board_.MinRow(), maxY = board_.MaxRow();
    // With columns 0 to 2 and rows 0 to 1 there are diagonals 0 to 3: first (2,0), then (2,1) and
    // (1,0), then (1,1) and (0,0), and last (0,1).
    const int diagonals = (maxX - minX) + (maxY - minY);
    for (int h = 0; h <= board_.TopLevel() && h < kMhjLevels; ++h)
        for (int d = 0; d <= diagonals; ++d)
            for (int x = maxX; x >= minX; --x) {
                const int y = d - (maxX - x) + minY;
                // A diagonal can run past the edge of the board; those places are skipped.
                if (y < minY || y > maxY) continue;
                if (const CMhjTile* t = board_.Cell(h, x, y)) t->Render(*this);
            }
    // A tile in the slot has left its board cell, so the loops above do not draw it.
    if (slot_) slot_->Render(*this);
    if (hintState_ != 0 && arrow_) {
        const double alpha = hintState_ == 2 ? 1.0 : hintClock_;
        const double wobble = kArrowWobble * std::sin(kArrowWobbleSpeed * wobbleClock_);
        // Two arrows mark a pair. Without one they mark a single tile and the slot button,
        // suggesting that the tile be parked.
        if (board_.PairA() && board_.PairB()) {
            for (const CMhjTile* t : {board_.PairA(), board_.PairB()})
                arrow_->Render(t->sx + kArrowDx, t->sy + kArrowDy + wobble, alpha, 1, 0, false);
        } else if (const CMhjTile* t = board_.Single()) {
            arrow_->Render(t->sx + kArrowDx, t->sy + kArrowDy + wobble, alpha, 1, 0, false);
            arrow_->Render(kSlotArrowX, kSlotArrowY + wobble, alpha, 1, 0, false);
        }
    }
}

void CMhjTile::Render(const CMhj& game) const { game.RenderTile(*this); }

void CMhj::RenderTile(const CMhjTile& t) const {
    if (t.state == MhjTile_Removed) return;
    double a = 1;
    // The later cases replace the earlier ones: the fade before a new deal wins over closing, and
    // closing over hover.
    if (&t == hovered_) a = 1 - kHoverFade * hoverClock_;
    if (closing_) a = closingFade_;
    if (newDealRunning_) a = newDealFade_;
    double dx = 0, dy = 0, alphaFactor = 1, topScale = 1, angle = 0;
    if (introRunning_) {
        if (introClock_ < t.appearStart) return;
        // Equal start and end times would divide by zero, so such a tile appears in place at once.
        if (introClock_ <= t.appearEnd && t.appearEnd > t.appearStart) {
            // p runs from 0 to 1 and q back to 0. Squaring q makes the tile slow down as it lands:
            // halfway through, it is 400 * 0.25 = 100 pixels out with an alpha factor of 0.75.
            const double p = (introClock_ - t.appearStart) / (t.appearEnd - t.appearStart), q = 1 - p;
            const double theta = std::atan2(t.sy - kFlyCentreY, t.sx - kFlyCentreX);
            dx = std::cos(theta) * kFlyDistance * q * q;
            dy = std::sin(theta) * kFlyDistance * q * q;
            alphaFactor = 0.5 + 0.5 * p;
            topScale = q * q + 0.5;
            // Neighbouring levels tilt in opposite directions, and the tilt dies away with the
            // distance.
            angle = (t.h % 2 ? kFlyAngle : -kFlyAngle) * q * q;
        }
    }
    // The clock falls from 1 to 0 and scales the swing as well, so the shake starts at up to 2
    // pixels and dies out.
    if (t.flashing) dx += std::sin(kShakeFrequency * t.flashClock) * kShakeAmplitude * t.flashClock;
    const double r = t.removing ? t.removalClock : 0;
    if (t.removing) dx += t.direction * kSlideDistance * r;
    // A tile being removed fades out as it slides and is fully transparent at the end.
    const double alpha = a * alphaFactor * (1 - r);
    const double x = t.sx + dx, y = t.sy + dy;
    if (body_) body_->Render(x, y, alpha, kHalf, angle, false);
    if (t.symbol >= 0 && t.symbol < kMhjSymbolCount && symbols_[size_t(t.symbol)])
        symbols_[size_t(t.symbol)]->Render(x, y, alpha, kHalf, angle, false);
    if (gloss_) gloss_->Render(x, y, alpha, kHalf, angle, false);
    if (topEffect_) topEffect_->Render(x, y, alpha, topScale, angle, false);
    const int top = board_.TopLevel();
    if (t.h < top && shadeMask_)
        shadeMask_->Render(x, y, shades_[size_t(top - t.h)] * alpha * shadeFactor_, topScale, angle, false);
    if ((&t == selection_ || t.removing) && selectionMask_)
        selectionMask_->Render(t.sx, t.sy, t.removing ? 1 - r : a, 1, 0, false);
}
