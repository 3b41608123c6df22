/*
 * Builds a level's two picture halves from the layout file, tests clicks against them and plays
 * out each find. One index ties a picture together: pictures_[i] holds its place, progress_[i] its
 * stage, and base id plus i names its elements in main_. A click moves a picture from stage 1 to
 * 2, and UpdatePictures carries it on to 5, counts the differences left and reports when the level
 * is cleared.
 */
#include "game/minigames/ftd.h"

#include <algorithm>
#include <cstdio>

#include "framework/load_problems.h"
#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"

// ---------------------------------------------------------------- the layout

bool CFtd::LoadLayout(int level) {
    level_ = level;
    CLoadProblems problems(kLayoutFile);
    TiXmlDocument doc;
    if (!ReadLayoutFile(TIXML_ENCODING_LEGACY, &doc)) return false;
    // The search does not stop at a match, so each layout element with this level is read.
    for (const TiXmlElement* e = doc.FirstChildElement("layout"); e; e = e->NextSiblingElement("layout")) {
        if (IntAttribute(*e, "level") != level) continue;
        ReadLayout(*e, kFolder, {kBackId, kRightBackId},
                   [&](const TiXmlElement& p, CPicturePiece& piece, int i, const std::string& what) {
                       piece.coin = IntAttribute(p, "coin") != 0;
                       if (piece.coin) piece.open = LoadPicture(kFolder, p.Attribute("open"), what + "'s open picture");
                       // Both copies use the same picture, the right one 683 pixels further on: xh
                       // 100 gives 100 and 783.
                       main_->AddTexture(piece.hidden, kHiddenBaseId + i, piece.xh, piece.yh, kCopyZ);
                       main_->AddTexture(piece.hidden, kRightCopyBaseId + i, piece.xh + kHalfWidth, piece.yh, kCopyZ);
                       // The right copy of a difference exists from the start but is invisible, so
                       // a find there only has to fade it in.
                       if (!piece.coin) main_->SetElementAlpha(kRightCopyBaseId + i, 0);
                       // Each half gets its own beam at the picture's centre, so a find can fire
                       // the one where the player clicked. With xh 100 and w 40 they sit at x 120
                       // and 803.
                       if (CBeamSystem* beam = MakeBeam(openBeam_))
                           main_->AddPsb(beam, kOpenBeamBaseId + i, piece.xh + piece.w / 2, piece.yh + piece.h / 2, kBeamZ);
                       if (CBeamSystem* beam = MakeBeam(openBeam_))
                           main_->AddPsb(beam, kRightBeamBaseId + i, piece.xh + kHalfWidth + piece.w / 2,
                                         piece.yh + piece.h / 2, kBeamZ);
                   });
    }
    if (!LayoutRead()) {
        FailLayout("it has no layout for the level");
        return false;
    }
    const int differences =
        int(std::count_if(pictures_.begin(), pictures_.end(), [](const CPicturePiece& p) { return !p.coin; }));
    // With coins alone UpdatePictures would report the level cleared on its first call, so such a
    // layout is refused.
    if (differences == 0) {
        FailLayout("its layout has no difference to find");
        return false;
    }
    FinishLoading(kFinishBeamZ);
    left_ = differences;
    main_->SortElements();
    return true;
}

// ---------------------------------------------------------------- clicks

void CFtd::OnMouseClick(double x, double y) {
    if (!TakesClicks() || hint_) return;
    bool looked = false;
    for (int i = 0; i < int(pictures_.size()); ++i) {
        CPictureProgress& p = progress_[size_t(i)];
        // Stage 1 means still to be found; pictures already found and unused slots are passed
        // over.
        if (p.stage != 1) continue;
        const CPicturePiece& piece = pictures_[size_t(i)];
        if (!(y > piece.yh && y < piece.yh + piece.h)) continue;
        const bool inLeft = x > piece.xh && x < piece.xh + piece.w;
        const bool inRight = x > piece.xh + kHalfWidth && x < piece.xh + piece.w + kHalfWidth;
        if (!inLeft && !inRight) continue;
        looked = true;
        // The column in the half the click lies in.
        const int cx = int(x) - (inLeft ? 0 : kHalfWidth);
        const Probe probe = ProbePicture(piece.hidden, cx - piece.xh, y - piece.yh, false);
        // A picture that cannot be read ends the click without a miss sound. Any other result but
        // a hit goes on to the next picture, which may overlap this one.
        if (probe == Probe::LockFailed) return;
        if (probe != Probe::Hit) continue;
        ResetIdleOnFind();
        p.stage = 2;
        PlaySound(Sound_Open);
        p.left = inLeft;
        main_->FireElement((inLeft ? kOpenBeamBaseId : kRightBeamBaseId) + i);
        ++found_;
        return;  // one find a click
    }
    // The miss sound needs a click inside some unfound picture's rectangle; a click elsewhere
    // stays silent.
    if (looked) PlayMiss();
}

std::vector<int> CFtd::HintCandidates() const {
    std::vector<int> out;
    for (int i = 0; i < int(pictures_.size()); ++i)
        if (!pictures_[size_t(i)].coin && progress_[size_t(i)].stage == 1) out.push_back(i);
    return out;
}

// ---------------------------------------------------------------- the frame

bool CFtd::UpdatePictures(double dt) {
    int left = 0;
    bool cleared = true;
    for (int i = 0; i < kMaxPictures; ++i) {
        CPictureProgress& p = progress_[size_t(i)];
        // The loop covers all slots, so the index is checked against the list before the picture
        // is read.
        const bool coin = i < int(pictures_.size()) && pictures_[size_t(i)].coin;
        switch (p.stage) {
        case 1:
            p.clock = 0;
            if (!coin) ++left;
            break;
        case 2:
            p.clock += dt;
            if (p.clock > kStageSeconds) {
                p.stage = 3;
                p.clock = 0;
                // The half remembered by the click decides which copy changes.
                if (p.left) main_->FadeOutElement(kHiddenBaseId + i, kStageSeconds);
                else main_->FadeInElement(kRightCopyBaseId + i, kStageSeconds);
            }
            break;
        case 3:
            p.clock += dt;
            if (p.clock > kStageSeconds) {
                p.stage = 4;
                p.clock = 0;
                main_->SortElements();
            }
            break;
        case 4:
            p.stage = 5;
            p.clock = 0;
            break;
        default: break;
        }
        if (!coin && p.stage >= 1 && p.stage <= 4) cleared = false;
    }
    left_ = left;
    return cleared;
}

void CFtd::UpdateTexts() {
    main_->SetElementText(kCoinsTextId, "");
    char text[16];
    std::snprintf(text, sizeof text, "%d", left_);
    main_->SetElementText(kLeftCountId, text);
}

void CFtd::OnCleared() { main_->SortElements(); }

void CFtd::OnIntroEnd() {
    // A bubble that is already open is not replaced.
    if (!hint_ && level_ == kTutorialLevel && HintsOn()) OpenBubble(kStartHint, 0);
}
