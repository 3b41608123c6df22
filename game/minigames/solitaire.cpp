/*
 * Runs one card game from deal to final report. Start loads sounds, pictures and the main dialog,
 * deals into table_ and adds a group of picture elements for each card. Clicks and dialog buttons
 * change table_ and the flags; Update then advances the moving cards, copies their positions to
 * the dialog and works out highlights, lessons and the end of the game. Dialogs answer through
 * OnMessage, and the end is staged: an answer starts a fade or slide, and the later fade-out
 * report of the main dialog either deals again or tells the owner, who deletes the game inside
 * that call.
 */
#include "game/minigames/solitaire.h"

#include <algorithm>
#include <cmath>

#include "engine/kiln.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "engine/canvas.h"
#include "game/help.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "services/sound_system.h"

CSolitaire* g_solitaire = nullptr;

namespace {

constexpr const char* kBackPicture = "graph\\Cards\\cards_back.png";
constexpr const char* kShadowPicture = "graph\\Cards\\cards_shadow.png";
constexpr const char* kFacePicture = "graph\\Cards\\cards_face.png";
constexpr const char* kBlockedFacePicture = "graph\\Cards\\cards_face_blocked.png";
constexpr const char* kGlowPicture = "graph\\Cards\\cards_glow.png";

constexpr const char* kClickCardHint = "Hints\\solit_click_card.xml";
constexpr const char* kPutAsideHint = "Hints\\use_slot_to_put_aside.xml";
constexpr const char* kPutAsideTooHint = "Hints\\you_can_pu_aside_too.xml";
constexpr const char* kPutAsideToo2Hint = "Hints\\you_can_pu_aside_too2.xml";
constexpr const char* kTakeACardHint = "Hints\\you_can_take_a_card.xml";
constexpr const char* kOopsHint = "Hints\\solit_oops.xml";
constexpr const char* kSequenceHint = "Hints\\look_you_would_have_sequence.xml";
constexpr const char* kNoSuitableHint = "Hints\\solit_no_suitable.xml";
constexpr const char* kAceHint = "Hints\\solit_ace.xml";

// The slide that takes a card away with the main dialog.
constexpr double kSlideOutY = 300, kSlideOutTime1 = 0.5, kSlideOutTime2 = 1.0;
constexpr double kHighlightFade = 0.2;
constexpr double kFlashPeriod = 0.5, kFlashLow = 0.5, kFlashHigh = 1.0;
// The blink clock counts down from this value, which is 6 pi, at kBlinkRate per second, so three
// full periods of the sine take about 1.9 seconds.
constexpr double kBlinkPhase = 18.849556;  // three blinks
constexpr double kBlinkRate = 10;
constexpr double kPulseAfterClick = 0.1;
constexpr double kPulseAfterBubble = 4.0;
// Starts above kSequenceHintIdle, while kIdleAtSix lies one second below it. Frames spent at move
// counter 6 hold the idle clock at 14, so after the step to 7 the sequence bubble waits just over
// one second.
constexpr double kIdleStart = 20.0;
constexpr double kIdleAtSix = 14.0;
constexpr double kSequenceHintIdle = 15.0;
constexpr double kNoSuitableDelay = 0.5;
constexpr double kWonBeforeDialog = 0.5;
constexpr double kPlayAgainFade = 1.0;
constexpr int kStockGlowZ = 9000;
constexpr int kSlotGlowZ = 9001;
constexpr int kStockShadowZ = 2000;
// Clicks right of this on the card row are stock clicks.
constexpr int kStockAreaLeft = 587;
// The undo area, through which the oops lesson's bubble is left.
constexpr int kUndoAreaLeft = 1138, kUndoAreaRight = 1315, kUndoAreaTop = 700;
// Level-1 tutorial: the move counters it speaks at and the cards it asks for.
constexpr int kTutorialLevel = 1;
// Ranks count from the two as 0, so a five is 3 and a ten is 8.
constexpr int kFiveRank = 3, kTenRank = 8;
constexpr int kCountAside = 1, kCountStock = 6, kCountAsideAgain = 7, kCountFree = 14;

// Offsets from a card's base id that carry a picture. They are not contiguous, so code that places
// or turns a card walks this list instead of a range.
const int kCardElements[] = {CSolitaire::kCardShadow, CSolitaire::kCardFace, CSolitaire::kCardPicture,
                             CSolitaire::kCardHighlight};

// Returns null when there is no resource manager. Each region fetched here is given back through
// Release in the destructor.
CTextureRegion* CornerPicture(const char* name) {
    CTextureRegion* region = g_resourceManager ? g_resourceManager->GetTexture(name) : nullptr;
    if (region) region->rotateAboutCentre = false;
    return region;
}

// Nulls the pointer even when the resource manager is already gone, so a second call does nothing.
void Release(CTextureRegion*& region) {
    if (region && g_resourceManager) g_resourceManager->ReleaseTexture(region);
    region = nullptr;
}

}  // namespace

CSolitaire::CSolitaire() = default;

// Dialogs and bubbles go first because the main dialog's elements were given the raw texture
// pointers released below. g_solitaire is cleared just when it still points here, so a game
// started later keeps its registration.
CSolitaire::~CSolitaire() {
    hint_.reset();
    help_.reset();
    skip_.reset();
    noMoreCards_.reset();
    complete_.reset();
    main_.reset();
    for (CTextureRegion** p : {&back_, &shadow_, &joker_, &face_, &blockedFace_, &glow_}) Release(*p);
    for (CTextureRegion*& p : cardPictures_) Release(p);
    if (g_solitaire == this) g_solitaire = nullptr;
}

// ---------------------------------------------------------------- start and the deal

void CSolitaire::LoadSounds() {
    for (int i = 0; i < Sound_Count; ++i) sounds_[size_t(i)] = pictures_links::GetSample(kSoundFiles[i]);
}

void CSolitaire::PlaySound(ESound sound) { pictures_links::PlaySample(sounds_[size_t(sound)]); }

// Cards are stored suit by suit: suit 2, rank 8 lands at 2 * 13 + 8 = 34. CardPicture uses the
// same formula, so the two must change together.
void CSolitaire::LoadPictures() {
    for (int suit = 0; suit < kSolitaireSuits; ++suit)
        for (int rank = 0; rank < kSolitaireRanks; ++rank)
            cardPictures_[size_t(suit * kSolitaireRanks + rank)] = CornerPicture(CardPictureName(suit, rank).c_str());
    back_ = CornerPicture(kBackPicture);
    joker_ = CornerPicture(CardPictureName(0, kSolitaireJokerRank).c_str());
    shadow_ = CornerPicture(kShadowPicture);
    face_ = CornerPicture(kFacePicture);
    blockedFace_ = CornerPicture(kBlockedFacePicture);
    glow_ = CornerPicture(kGlowPicture);
}

// The old set is destroyed before the new one is built. A fresh set is needed for each deal, since
// LayTable adds card elements under ids that the previous deal used too.
void CSolitaire::MakeMainDialog() {
    main_.reset();
    main_ = std::make_unique<CPicturesSet>(this, kMainZ);
    main_->Load(kMainFile);
}

void CSolitaire::ShowMainDialog() {
    main_->FadeIn();
    main_->SetShiftDone(false);
    main_->StartShiftIn();
    PlayMusic(kMusicTrack);
}

// The order matters: LayTable hands sounds and pictures to the dialog, so they are loaded before
// the deal, and CheckLevel needs the levels read by LoadLayout.
void CSolitaire::Start(CMessage* owner, int number) {
    owner_ = owner;
    level_ = number;
    g_solitaire = this;
    LoadSounds();
    LoadPictures();
    MakeMainDialog();
    LoadLayout();
    // A level that cannot be played is refused before anything is drawn from the
    // generators; the first frame reports the game over.
    if (!CheckLevel(number)) {
        // Just a flag here: the owner is still inside its Start call, and the report would make it
        // delete this object. Update sends the report instead.
        failed_ = true;
        return;
    }
    Deal(number);
    ShowMainDialog();
    // Set after the first deal, which therefore runs with easy_ false. Deals made later by
    // PlayAgain pass true to the table.
    easy_ = true;
    playClock_ = 0;
}

// Clears what belongs to one deal. failed_, reported_ and easy_ are left alone because they belong
// to the whole game, and so do the open dialogs, which their own answers remove.
void CSolitaire::ResetPlay() {
    asideMode_ = false;
    lock_ = 0;
    over_ = won_ = false;
    endClock_ = 0;
    endPhase_ = 0;
    closing_ = playAgain_ = false;
    mainFadingOut_ = false;
    skipped_ = completed_ = false;
    oopsState_ = kOopsNone;
    shownPutAside_ = shownNoSuitable_ = shownAce_ = false;
    slotGlowShown_ = false;
    pulse_ = blink_ = 0;
    idleClock_ = kIdleStart;
    noSuitableClock_ = 0;
    playClock_ = 0;
}

// Needs a main dialog without card elements from an earlier deal. A level number out of range, or
// no dialog, leaves the current state untouched.
void CSolitaire::Deal(int n) {
    if (n < 1 || n > kLevelCount || !main_) return;
    ResetPlay();
    table_.Deal(levels_[size_t(n - 1)], easy_);
    LayTable();
    if (g_engine) g_engine->System_Log("Solitaire Level=%d - %d coins", n, 0);
    if (n == kTutorialLevel && HintsOn()) OpenBubble(kClickCardHint, 0);
}

// Follows the same path as a replay, but takes the table as given and opens no tutorial bubble.
void CSolitaire::LayTableForTesting(const CSolitaireTable& table) {
    ResetPlay();
    table_ = table;
    for (CSolitaireTableCard& c : table_.cards)
        if (c.baseId == 0) {
            // A base id of 0 means the card has none yet. Each such card gets a block of
            // kElementsPerCard ids, and the counter moves on so that blocks don't overlap.
            c.baseId = table_.nextElementId;
            table_.nextElementId += CSolitaireTable::kElementsPerCard;
        }
    MakeMainDialog();
    LayTable();
    ShowMainDialog();
}

// Gives null for a suit or rank outside the deck, which leaves the card with a plain face. The
// joker is tested first because its rank lies outside the normal range.
CTextureRegion* CSolitaire::CardPicture(const CSolitaireTableCard& card) const {
    if (card.rank == kSolitaireJokerRank) return joker_;
    if (card.suit < 0 || card.suit >= kSolitaireSuits || card.rank < 0 || card.rank >= kSolitaireRanks) return nullptr;
    return cardPictures_[size_t(card.suit * kSolitaireRanks + card.rank)];
}

// All four elements are created even when they show nothing yet. A hidden card has a null picture
// and the highlight starts null, so TurnFreeCards and UpdateHighlights can later swap the object
// without adding elements or changing the depth order.
void CSolitaire::AddCardPictures(const CSolitaireTableCard& card, bool withShift) {
    const int b = card.baseId;
    main_->AddTexture(shadow_, b + kCardShadow, card.x, card.y, nextZ_++);
    main_->AddTexture(card.hidden ? back_ : face_, b + kCardFace, card.x, card.y, nextZ_++);
    main_->AddTexture(card.hidden ? nullptr : CardPicture(card), b + kCardPicture, card.x, card.y, nextZ_++);
    main_->AddTexture(nullptr, b + kCardHighlight, card.x, card.y, nextZ_++);
    for (int e : kCardElements) main_->SetElementAngle(b + e, card.angle);
    if (withShift) SlideOut(card);
}

// Builds the whole table on an empty dialog. Depth starts at 1 and each card takes four
// consecutive values, so all layers of one card lie together, above those of the card before it.
void CSolitaire::LayTable() {
    nextZ_ = 1;
    // Pictures in the order the deal valued the cards (the open card last): each card
    // lies above the ones it covers.
    std::vector<int> order;
    for (size_t i = 0; i < table_.cards.size(); ++i) order.push_back(int(i));
    // Sorts indices rather than the cards, because table_.open and table_.waste refer to cards by
    // their position in table_.cards.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return table_.cards[size_t(a)].baseId < table_.cards[size_t(b)].baseId; });
    for (int i : order) AddCardPictures(table_.cards[size_t(i)], i == table_.open);
    main_->SortElements();
    BuildStock();
    main_->AddTexture(glow_, kStockGlowId, 0, 0, kStockGlowZ);
    main_->SetElementAlpha(kStockGlowId, 0);
    main_->SetElementSound(kUndoId, sounds_[Sound_Undo]);
    main_->SortElements();
}

// The pile is a shadow plus one back fewer than the pack has cards. With five cards it has the
// shadow 1001 and backs 1002 to 1005, each a step further along and one higher in depth. Draw
// relies on this numbering to find the element to remove.
void CSolitaire::BuildStock() {
    const int packSize = int(table_.pack.size());
    if (packSize > 0) {
        main_->AddTexture(shadow_, kStockShadowId, table_.stockX, CSolitaireTable::kRowY, kStockShadowZ);
        main_->SetElementShift(kStockShadowId, 0, kSlideOutY, kSlideOutTime1, kSlideOutTime2);
    }
    for (int k = 0; k + 1 < packSize; ++k) {
        const int id = kFirstStockBackId + k;
        main_->AddTexture(back_, id, table_.stockX + CSolitaireTable::kStockStep * k, CSolitaireTable::kRowY,
                          kStockShadowZ + 1 + k);
        main_->SetElementShift(id, 0, kSlideOutY, kSlideOutTime1, kSlideOutTime2);
    }
    // Cards drawn or raised later take their depth from nextZ_, so it must start above the pile.
    // For five cards the backs use 2001 to 2004 and nextZ_ becomes at least 2005.
    nextZ_ = std::max(nextZ_, kStockShadowZ + 1 + std::max(packSize - 1, 0));
}

// ---------------------------------------------------------------- play

bool CSolitaire::HintsOn() const { return !g_profileManager || !g_profileManager->AreHintsOff(); }

bool CSolitaire::TutorialHints() const { return level_ == kTutorialLevel && HintsOn(); }

// The old bubble is destroyed before the new one is created. Mode 1 is used for the oops lesson,
// whose closing undoes the draw; mode 0 bubbles just close.
void CSolitaire::OpenBubble(const char* file, int mode) {
    hint_.reset();
    hint_ = std::make_unique<CHint>();
    hint_->Create(this, file, mode);
}

void CSolitaire::OpenHelp() {
    help_ = std::make_unique<CHelp>();
    help_->Show(this, kHelpPage, true);
}

void CSolitaire::PlayMusic(int track) {
    if (g_soundSystem) g_soundSystem->PlayMusic(track, kMusicFadeMs);
}

void CSolitaire::PlaceCard(const CSolitaireTableCard& card) {
    for (int e : kCardElements) {
        main_->SetElementPos(card.baseId + e, card.x, card.y);
        main_->SetElementAngle(card.baseId + e, card.angle);
    }
}

// Gives the card fresh depths above everything raised before it, so a moving card passes over the
// others. Depths are handed out upwards and start over at the next LayTable.
void CSolitaire::RaiseCard(const CSolitaireTableCard& card) {
    for (int e = 0; e < CSolitaireTable::kElementsPerCard; ++e) main_->SetElementZ(card.baseId + e, nextZ_++);
    main_->SortElements();
}

// Called after a card has left its place, when cards it covered may have become free. Cards
// already face up are skipped, and the elements keep their ids and depth.
void CSolitaire::TurnFreeCards() {
    for (size_t i = 0; i < table_.cards.size(); ++i) {
        CSolitaireTableCard& c = table_.cards[i];
        if (c.state != SolitaireCard_Table || !c.hidden || !table_.IsFree(int(i))) continue;
        c.hidden = false;
        main_->SetElementObject(c.baseId + kCardFace, face_);
        main_->SetElementObject(c.baseId + kCardPicture, CardPicture(c));
    }
}

void CSolitaire::OnEditorDrag(double, double) {}

void CSolitaire::OnMouseMove(double x, double y) {
    if (help_) help_->OnMouseMove(x, y);
}

// Filters clicks before they reach the table. During the oops lesson everything but the undo area
// is swallowed, even while the drawn card is still moving and no bubble is open yet.
void CSolitaire::OnMouseClick(double x, double y) {
    if (failed_ || !main_) return;
    // The oops lesson takes only the click through the undo area.
    if (oopsState_ != kOopsNone) {
        if (oopsState_ == kOopsBubble && hint_ && x > kUndoAreaLeft && x < kUndoAreaRight && y > kUndoAreaTop)
            hint_->Close();
        return;
    }
    // A dialog, a bubble, a running undo or the short lock after a move each block play, so a
    // second click can't start a move on a table that is still changing.
    if (hint_ || help_ || noMoreCards_ || skip_ || over_ || closing_ || table_.undoRunning || lock_ > 0) return;
    if (y > CSolitaireTable::kRowY && x > kStockAreaLeft) ClickStock(x, y);
    else ClickTable(x, y);
}

// Any click that gets here cancels aside mode. A waiting card, one that an undo put back on the
// stock, must be taken again before the pack can be drawn from, so a miss on it ends the click.
void CSolitaire::ClickStock(double x, double y) {
    asideMode_ = false;
    const int waiting = table_.WaitingCard();
    if (waiting >= 0) {
        if (!table_.HitsWaitingCard(x, y)) return;
        table_.RetakeWaiting(waiting);
        CSolitaireTableCard& c = table_.cards[size_t(waiting)];
        c.hidden = false;
        main_->SetElementObject(c.baseId + kCardFace, face_);
        main_->SetElementObject(c.baseId + kCardPicture, CardPicture(c));
        RaiseCard(c);
        PlaySound(Sound_TakeFromDeck);
        lock_ = kMoveLock;
        return;
    }
    if (table_.pack.empty() || !table_.HitsStockTop(x, y)) return;
    const int counter = table_.moveCounter;
    // The tutorial opens the stock only when it has taught the table.
    const bool stockClosed = TutorialHints() && !(counter == kCountStock || counter > kCountFree);
    // The lesson is for a draw made while a card on the table could be played. In level 1 at
    // counters 6 to 14 the player is told to take that card and nothing is drawn. Otherwise the
    // draw goes ahead, and OnArrival opens the bubble when the card lands.
    if (HintsOn() && g_profileManager && g_profileManager->GetOopsHintCount() < kOopsLessons &&
        table_.AnyCardFits()) {
        if (level_ == kTutorialLevel && counter >= kCountStock && counter <= kCountFree) {
            OpenBubble(kTakeACardHint, 0);
            return;
        }
        // No lesson for a draw that does not happen.
        if (stockClosed) return;
        oopsState_ = kOopsDrawing;
        if (!(level_ == kTutorialLevel && counter <= kCountFree)) g_profileManager->IncOopsHintCount();
    }
    if (stockClosed) return;
    Draw();
}

// Removes the top of the pile, then shows the drawn card in its place.
void CSolitaire::Draw() {
    const int packSize = int(table_.pack.size());
    // Uses the pack size from before the draw. With five cards it removes 1002 + 5 - 2 = 1005, the
    // top back; with one card left no back remains, so the shadow goes.
    main_->RemoveElement(packSize >= 2 ? kFirstStockBackId + packSize - 2 : kStockShadowId);
    const int card = table_.DrawFromStock();
    AddCardPictures(table_.cards[size_t(card)], false);
    main_->SortElements();
    PlaySound(Sound_TakeFromDeck);
    lock_ = kMoveLock;
}

// The tutorial gates come first and return without touching the table: at counter 1 it accepts
// just a five, at counter 7 just a ten. Other levels, or hints off, pass straight through.
void CSolitaire::ClickTable(double x, double y) {
    const int i = table_.HitCard(x, y);
    if (i < 0) return;
    const CSolitaireTableCard& card = table_.cards[size_t(i)];
    const int counter = table_.moveCounter;
    if (TutorialHints() && counter == kCountAside && card.rank != kFiveRank) {
        OpenBubble(kPutAsideTooHint, 0);
        return;
    }
    if (TutorialHints() && counter == kCountAsideAgain && card.rank != kTenRank) {
        OpenBubble(kPutAsideToo2Hint, 0);
        // The pulse clock stands still while a bubble is open, so the indicator blinks a tenth of
        // a second after this one closes.
        pulse_ = kPulseAfterClick;
        return;
    }
    // Tested before the move, since moving the card changes the table the test looks at; the sound
    // below needs the earlier answer.
    const bool fits = table_.FitsOpen(i);
    // Aside mode wins over fitting: a card that could go to the waste is still put aside when the
    // player has armed the slot.
    if (asideMode_ && table_.SlotFree()) {
        table_.MoveToAside(i);
        asideMode_ = false;
    } else if (fits) {
        table_.MoveToWaste(i);
    } else if (TutorialHints() && (counter == kCountAside || counter == kCountAsideAgain)) {
        pulse_ = kPulseAfterClick;
    }
    RaiseCard(table_.cards[size_t(i)]);
    lock_ = kMoveLock;
    TurnFreeCards();
    table_.drawsSinceTake = 0;
    PlaySound(fits ? Sound_Take : Sound_False);
}

void CSolitaire::Undo() {
    if (help_ || !table_.CanUndo()) return;
    table_.StartUndo();
}

// Arms or disarms the slot; the card itself moves on the next table click. Level 1 refuses this
// before the first move even with hints off. With hints on it allows counters 1 and 7 and
// everything from 14, so at counter 3 the button does nothing.
void CSolitaire::PressAside() {
    if (help_) return;
    const int counter = table_.moveCounter;
    if (level_ == kTutorialLevel && counter == 0) return;
    if (TutorialHints() && counter != kCountAside && counter != kCountAsideAgain && counter < kCountFree) return;
    if (asideMode_) {
        asideMode_ = false;
        return;
    }
    if (table_.SlotFree()) asideMode_ = true;
}

// a.state is what the card was doing while it moved, card.state what it is now. Both are needed to
// tell an undone draw from other undone moves.
void CSolitaire::OnArrival(const CSolitaireTable::Arrival& a) {
    const CSolitaireTableCard& card = table_.cards[size_t(a.card)];
    if (a.state == SolitaireCard_ToWaste && oopsState_ == kOopsDrawing && HintsOn()) {
        OpenBubble(kOopsHint, 1);
        oopsState_ = kOopsBubble;
    }
    // A drawn card put back on the stock leaves with the stock at the end.
    if (a.state == SolitaireCard_Undoing && card.state == SolitaireCard_Waiting) SlideOut(card);
    // Puts the pictures on the final spot, because Update's loop places just the cards that are
    // still moving.
    PlaceCard(card);
}

void CSolitaire::SlideOut(const CSolitaireTableCard& card) {
    for (int e = 0; e < CSolitaireTable::kElementsPerCard; ++e)
        main_->SetElementShift(card.baseId + e, 0, kSlideOutY, kSlideOutTime1, kSlideOutTime2);
}

// Used when a game is lost or skipped. After a win UpdateWaste does the same from its own loop.
void CSolitaire::SlideOutWaste() {
    for (int i : table_.waste) SlideOut(table_.cards[size_t(i)]);
}

// ---------------------------------------------------------------- the frame

void CSolitaire::Update(float dtf) {
    if (failed_) {
        // Nothing may be read or written after this call, so the return must follow directly.
        Report();  // the owner deletes this game here
        return;
    }
    if (!main_) return;
    const double dt = dtf;
    UpdateTutorial(dt);
    UpdateAsideIndicator(dt);

    const int counter = table_.moveCounter;
    // Holds the clock at 14 for as long as the counter is 6. The branch below then fires once it
    // passes 15 at counter 7, and starts it again from 0. An open bubble stops the clock.
    if (counter == kCountStock) {
        idleClock_ = kIdleAtSix;
    } else if (TutorialHints() && counter == kCountAsideAgain && !hint_ && !help_ && idleClock_ > kSequenceHintIdle) {
        idleClock_ = 0;
        OpenBubble(kSequenceHint, 0);
    } else if (!hint_) {
        idleClock_ += dt;
    }

    lock_ = std::max(0.0, lock_ - dt);
    if (table_.moveCounter != 0) playClock_ += dt;

    // Movement comes before the display steps below, so highlights, lessons and the end test all
    // see the table as it stands in this frame.
    for (const CSolitaireTable::Arrival& a : table_.Advance(dt)) OnArrival(a);
    for (const CSolitaireTableCard& c : table_.cards)
        if (c.Moving()) PlaceCard(c);
    main_->SetElementActive(kUndoId, table_.CanUndo());

    UpdateWaste();
    const bool fitting = UpdateHighlights();
    UpdateLessons(fitting, dt);
    UpdateEnd(dt);
    UpdateStockGlow(fitting);
}

// Works from the move counter alone, so an undo that brings the counter back also brings back the
// matching slot glow. The put-aside bubble opens once per deal.
void CSolitaire::UpdateTutorial(double dt) {
    if (!TutorialHints()) return;
    const int counter = table_.moveCounter;
    if (counter == kCountAside && !shownPutAside_ && !hint_ && !help_) {
        shownPutAside_ = true;
        OpenBubble(kPutAsideHint, 0);
    }
    // The glow element is added or removed just when this value changes. slotGlowShown_ must match
    // whether the element exists, or it would be added twice.
    const bool slotGlow = (counter == kCountAside || counter == kCountAsideAgain) && !closing_;
    if (slotGlow && !slotGlowShown_) {
        main_->AddTexture(glow_, kSlotGlowId, CSolitaireTable::kAsideX, CSolitaireTable::kRowY, kSlotGlowZ);
        main_->SortElements();
    } else if (!slotGlow && slotGlowShown_) {
        main_->RemoveElement(kSlotGlowId);
    }
    slotGlowShown_ = slotGlow;
    if (!hint_ && pulse_ > 0) {
        pulse_ -= dt;
        if (pulse_ <= 0) {
            pulse_ = 0;
            blink_ = kBlinkPhase;
        }
    }
}

// The indicator normally follows aside mode. A running blink overrides it: the sine shifted by a
// quarter period starts at its peak, so the light begins switched on and then alternates. Level 1
// keeps it dark until the first move.
void CSolitaire::UpdateAsideIndicator(double dt) {
    if (blink_ > 0) blink_ = std::max(0.0, blink_ - kBlinkRate * dt);
    double alpha = asideMode_ ? 1 : 0;
    if (level_ == kTutorialLevel && table_.moveCounter == 0) alpha = 0;
    else if (blink_ > 0) alpha = std::sin(blink_ + 3.14159265358979 / 2) > 0 ? 1 : 0;
    main_->SetElementAlpha(kAsideIndicatorId, alpha);
}

// Shows just the top card of the waste, since the ones beneath would show around a tilted card.
void CSolitaire::UpdateWaste() {
    if (table_.waste.empty()) return;
    const int top = table_.waste.back();
    const int below = table_.waste.size() > 1 ? table_.waste[table_.waste.size() - 2] : -1;
    // While a card is being taken back from the waste it is still the top entry, so the one below
    // must be visible for the player to see it uncovered.
    const bool undoToWaste = table_.undoRunning && table_.lastToWaste;
    for (int i : table_.waste) {
        const CSolitaireTableCard& c = table_.cards[size_t(i)];
        const double alpha = (i == top || (undoToWaste && i == below)) ? 1 : 0;
        for (int e = 1; e <= 5; ++e) main_->SetElementAlpha(c.baseId + e, alpha);
        main_->SetElementAlpha(c.baseId + kCardHighlight, 0);
        if (won_) SlideOut(c);
    }
}

// Decides what can be played and marks it. While any card moves the result is false for all, so
// callers that treat false as "nothing fits" must check AnyMoving themselves, as UpdateLessons and
// UpdateStockGlow do.
bool CSolitaire::UpdateHighlights() {
    const bool moving = table_.AnyMoving();
    const bool tutorial = TutorialHints();
    bool fitting = false;
    for (size_t i = 0; i < table_.cards.size(); ++i) {
        const CSolitaireTableCard& c = table_.cards[i];
        const int highlight = c.baseId + kCardHighlight;
        if (c.state != SolitaireCard_Table && c.state != SolitaireCard_Aside) {
            if (c.state != SolitaireCard_Waste) main_->SetElementAlpha(highlight, 0);
            main_->StopElementFlash(highlight);
            continue;
        }
        const bool free = table_.IsFree(int(i));
        if (!free || (!asideMode_ && !table_.FitsOpen(int(i))) || moving) {
            main_->FadeOutElement(highlight, kHighlightFade);
            main_->StopElementFlash(highlight);
        } else {
            // Counts on every level, though the glow picture is set just in the tutorial.
            fitting = true;
            if (tutorial) {
                main_->SetElementObject(highlight, glow_);
                main_->SetElementFlash(highlight, kFlashPeriod, kFlashLow, kFlashHigh);
            }
        }
        // Hidden cards keep their back. For the others the face shows whether they are covered,
        // and it is set again each frame because an undo can cover a card once more.
        if (!c.hidden) main_->SetElementObject(c.baseId + kCardFace, free ? face_ : blockedFace_);
    }
    if (fitting) noSuitableClock_ = 0;
    return fitting;
}

// Opens at most one bubble per call, and each lesson once per deal. The half second without a
// fitting card is summed over frames and cleared by UpdateHighlights as soon as one fits.
void CSolitaire::UpdateLessons(bool fitting, double dt) {
    if (!TutorialHints() || hint_ || help_ || oopsState_ != kOopsNone || table_.AnyMoving()) return;
    if (table_.moveCounter > kCountAside && !fitting) {
        noSuitableClock_ += dt;
        if (noSuitableClock_ > kNoSuitableDelay && !shownNoSuitable_) {
            shownNoSuitable_ = true;
            OpenBubble(kNoSuitableHint, 0);
            return;
        }
    }
    if (fitting && !shownAce_ && table_.open >= 0 && table_.cards[size_t(table_.open)].rank == kSolitaireAceRank) {
        shownAce_ = true;
        OpenBubble(kAceHint, 0);
    }
}

// Winning is tested before losing, and over_ keeps both tests from running again. After a win the
// phases go 5, 6, 7: the dialog slides out at once, the completion dialog opens after half a
// second, and the main dialog fades when the completion dialog is gone and the slide has ended.
void CSolitaire::UpdateEnd(double dt) {
    if (!table_.undoRunning && !over_ && !closing_) {
        if (table_.IsWon()) {
            over_ = won_ = true;
            endClock_ = 0;
            endPhase_ = 0;
            PlayMusic(-1);
        } else if (table_.IsLost() && oopsState_ == kOopsNone) {
            // While the oops lesson runs the player can still undo the draw.
            over_ = true;
            noMoreCards_ = std::make_unique<CPicturesSet>(this, kNoMoreCardsZ);
            noMoreCards_->Load(kNoMoreCardsFile);
            noMoreCards_->FadeIn();
            PlayMusic(-1);
        }
    }
    if (won_) {
        endClock_ += dt;
        if (endPhase_ < kPhaseSlidingOut) {
            endPhase_ = kPhaseSlidingOut;
            main_->StartShiftOut();
        } else if (endPhase_ == kPhaseSlidingOut && endClock_ > kWonBeforeDialog) {
            endPhase_ = kPhaseCompletionShown;
            PlaySound(Sound_Fanfare);
            // Reached once per win, because the phase was advanced just before. The count is in
            // the profile before completed_ is set.
            if (g_profileManager) g_profileManager->IncSolitaireCompleted();
            completed_ = true;
            PlayMusic(-1);
            complete_ = OpenSharedDialog(kCompleteDialogFile);
        } else if (endPhase_ == kPhaseCompletionClosed && !main_->ShiftRunning()) {
            FadeOutMain(-1);
        }
    }
    // Covers a skipped game and one finished after a loss. Playing again starts its fade directly
    // in OnMessage, so it is left out here.
    if (closing_ && !playAgain_ && !main_->ShiftRunning()) FadeOutMain(-1);
}

// The conditions in UpdateEnd stay true frame after frame until the fade has reported, so repeated
// calls must not restart it. ResetPlay rearms it for the next dialog.
void CSolitaire::FadeOutMain(double t) {
    if (mainFadingOut_) return;
    mainFadingOut_ = true;
    main_->FadeOut(t);
}

void CSolitaire::UpdateStockGlow(bool fitting) {
    const int counter = table_.moveCounter;
    if (TutorialHints() && counter >= kCountStock && counter != kCountAsideAgain && !fitting &&
        !table_.pack.empty() && !table_.AnyMoving() && !over_) {
        // A waiting card lies one step beyond the top of the pile, so the glow moves there with
        // it.
        const int x = table_.StockTopX() + (table_.WaitingCard() >= 0 ? CSolitaireTable::kStockStep : 0);
        main_->SetElementPos(kStockGlowId, x, CSolitaireTable::kRowY);
        main_->SetElementFlash(kStockGlowId, kFlashPeriod, kFlashLow, kFlashHigh);
    } else {
        main_->StopElementFlash(kStockGlowId);
        main_->SetElementAlpha(kStockGlowId, 0);
    }
}

// ---------------------------------------------------------------- answers

void CSolitaire::Report() {
    if (reported_) return;
    // Set before the message goes out, because the object may no longer exist when the call
    // returns.
    reported_ = true;
    if (owner_) owner_->OnMessage(screen_report::kSolitaireOver, nullptr);  // the owner deletes this game here
}

void CSolitaire::PlayAgain() {
    MakeMainDialog();  // the set that reported is deleted here, as its owner may
    Deal(level_);
    ShowMainDialog();
}

// Help and bubbles report with no sender, dialogs with themselves. Since sender is not null past
// the first block, a dialog that is closed, and so null, can't match. Answers mostly start a fade,
// and the dialog is deleted on its later kFadedOut.
void CSolitaire::OnMessage(int code, CPicturesSet* sender) {
    if (!sender) {
        switch (code) {
        case screen_report::kHelpClosed: help_.reset(); break;
        case screen_report::kHintClosed:
            hint_.reset();
            if (TutorialHints() && table_.moveCounter == kCountAside) pulse_ = kPulseAfterBubble;
            break;
        case screen_report::kHintMode1Closed:
            hint_.reset();
            oopsState_ = kOopsNone;
            if (!over_) {
                Undo();
                PlaySound(Sound_Undo);
            }
            break;
        case screen_report::kHintMode2Closed: hint_.reset(); break;
        default: break;
        }
        return;
    }
    // The fade-out is handled before the over_ and closing_ test, because it arrives exactly when
    // one of them is set. Ignoring it would leave the game without a report or a new deal.
    if (sender == main_.get()) {
        if (code == kFadedOut) {
            if (playAgain_) PlayAgain();
            else Report();  // the owner deletes this game here
            return;
        }
        // Once the game is over (or being left) its buttons do nothing.
        if (over_ || closing_) return;
        switch (code) {
        case kSkipId:
            if (skip_) break;
            skip_ = OpenSharedDialog(kSkipDialogFile);
            break;
        case kUndoId: Undo(); break;
        case kAsideButtonId: PressAside(); break;
        case kHelpId:
            if (!help_) OpenHelp();
            break;
        default: break;
        }
    } else if (sender == complete_.get()) {
        if (code == kCompleteCloseId) {
            complete_->FadeOut();
        } else if (code == kFadedOut) {
            complete_.reset();
            PlayMusic(-1);
            endPhase_ = kPhaseCompletionClosed;
        }
    } else if (sender == noMoreCards_.get()) {
        // The choice is just remembered here; the table leaves when this dialog has faded. over_
        // stays true meanwhile, so play remains blocked until ResetPlay.
        if (code == kFinishId || code == kPlayAgainId) {
            playAgain_ = code == kPlayAgainId;
            noMoreCards_->FadeOut();
        } else if (code == kFadedOut) {
            noMoreCards_.reset();
            SlideOutWaste();
            if (playAgain_) FadeOutMain(kPlayAgainFade);
            else closing_ = true;
            main_->StartShiftOut();
            PlayMusic(-1);
        }
    } else if (sender == skip_.get()) {
        // Acts at once, without waiting for the skip dialog to fade. closing_ also keeps
        // UpdateTutorial from adding the slot glow again, and UpdateEnd fades the main dialog when
        // its slide has ended.
        if (code == kSkipYesId) {
            skip_->FadeOut();
            SlideOutWaste();
            main_->RemoveElement(kSlotGlowId);
            slotGlowShown_ = false;
            main_->RemoveElement(kStockGlowId);
            main_->StartShiftOut();
            closing_ = true;
            PlayMusic(-1);
            skipped_ = true;
            completed_ = false;
        } else if (code == kSkipNoId) {
            skip_->FadeOut();
        } else if (code == kFadedOut) {
            skip_.reset();
        }
    }
}
