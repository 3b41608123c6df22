#include "match3/m3_tutorial_bubbles.h"

#include <memory>

#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/m3.h"

CHint& CM3::OpenTutorialHint(const char* fileName, int mode) {
    // The old bubble goes first: its pictures are released before the new one loads
    // its own, so no hole cut into a shared picture outlives its bubble.
    screen_.tutorialHint.reset();
    screen_.tutorialHint = std::make_unique<CHint>();
    screen_.tutorialHint->Create(this, fileName, mode);
    return *screen_.tutorialHint;
}

bool CM3::QueryHintsOff() const { return false; }

namespace m3_bubbles {
namespace {

constexpr double kCanvasCentreX = 683;
constexpr double kPanelSplitY = 380;
// The hole reaches this far past the cell's corner and past its far edges.
constexpr int kHoleBefore = 9;
constexpr int kHoleAfter = 10;

bool HintsOn() { return g_profileManager && !g_profileManager->AreHintsOff(); }

void ShowOnce(CM3& board, const char* file, int flag) {
    if (!MayOpen(board) || g_profileManager->IsHintShown(flag)) return;
    board.OpenTutorialHint(file, 0);
    g_profileManager->SetHintShown(flag);
}

}  // namespace

bool MayOpen(const CM3& board) {
    const CM3Screen& s = board.Screen();
    return HintsOn() && !s.tutorialHint && !s.help && !s.skipOffer && !board.SuppressesHintBubbles();
}

void ShowPermanentBombHint(CM3& board) { ShowOnce(board, kPermanentBombFile, kPermanentBombFlag); }

void ShowHintXml17(CM3& board) { ShowOnce(board, kToggleButtonFile, kToggleButtonFlag); }

void ShowThroughWallHint(CM3& board) {
    if (!MayOpen(board)) return;
    board.OpenTutorialHint(kThroughWallFile, 0);
    board.CountThroughWallHint();
    g_profileManager->SetHintShown(kThroughWallFlag);
}

void CutBubbleHole(CPicturesSet& set, int element, int x1, int y1, int x2, int y2) {
    CTextureRegion* picture = set.GetElementObject<CTextureRegion>(element);
    if (!picture) return;
    // The hole is cut into the cached picture: the set lets go of it when it goes,
    // so that the next bubble loads it whole again.
    set.SetElementAutoRemove(element);
    picture->ClearRect(x1, y1, x2, y2);
}

PanelPlace PlacePositioningPanel(double x, double y) {
    const bool right = x >= kCanvasCentreX, lower = y >= kPanelSplitY;
    PanelPlace place;
    place.x = right ? x - 350 : x - 20;
    place.y = lower ? y - 180 : y + 60;
    place.pointer = lower ? (right ? 4 : 3) : (right ? 6 : 5);
    return place;
}

void ShowPositioningHint(CM3& board, int x, int y, int element, bool hole) {
    if (!HintsOn()) return;
    CPicturesSet* set = board.OpenTutorialHint(kPositioningFile, 0).Set();
    if (!set) return;
    set->SetElementAlpha(element, 1.0);
    const PanelPlace place = PlacePositioningPanel(x, y);
    set->SetElementPos(kPanelElement, place.x, place.y);
    set->SetElementAlpha(place.pointer, 1.0);
    if (!hole) {
        set->SetElementAlpha(kDarkeningElement, 0.0);
        return;
    }
    CutBubbleHole(*set, kDarkeningElement, x - kHoleBefore, y - kHoleBefore, x + kHoleAfter + board.CellWidth(),
                  y + kHoleAfter + board.CellHeight());
}

void ShowPositioningHintOnce(CM3& board, double x, double y, int bonusType) {
    if (bonusType != kReshuffleBonus || !HintsOn() || board.Screen().tutorialHint ||
        board.SuppressesHintBubbles() || g_profileManager->IsHintShown(kPositioningFlag))
        return;
    g_profileManager->SetHintShown(kPositioningFlag);
    ShowPositioningHint(board, int(x), int(y), kReshuffleTextElement, true);
}

void ClearTutorialHint(CM3& board) {
    CHint* hint = board.Screen().tutorialHint.get();
    if (!hint || hint->Mode() != 1) return;
    if (hint->Set() && hint->Set()->FadeValue() > 0) {
        hint->Close();
        return;
    }
    // Not drawn at all yet (opened this frame): a fade-out from nothing would never
    // end, and the bubble would hold the board for good. It reports its closing now.
    board.OnMessage(hint->ReportCode(), nullptr);
}

}  // namespace m3_bubbles
