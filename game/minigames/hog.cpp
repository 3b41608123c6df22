/*
 * Loads one level's pictures, turns clicks into finds and carries each found object to its panel
 * slot. LoadLayout adds elements that the click and frame code later address by a base id plus the
 * picture's index. A find moves that index's entry in progress_ from stage 1 to 2 and gives it a
 * mover; UpdatePictures steps it through stages 3 and 4 to 5, and only then lets UpdateFlight move
 * it and drop the mover on arrival. Stage and mover together tell when the level is cleared.
 */
#include "game/minigames/hog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas.h"
#include "framework/load_problems.h"
#include "framework/pictures/pictures_set.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/profile_manager.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The flight fades the open picture into the panel picture over its last part.
constexpr double kFlightFadeFrom = 0.7;
constexpr double kPulseGrow = 0.3;

}  // namespace

// ---------------------------------------------------------------- the layout

bool CHog::LoadLayout(int level) {
    level_ = level;
    CLoadProblems problems(kLayoutFile);
    TiXmlDocument doc;
    if (!ReadLayoutFile(TIXML_ENCODING_UNKNOWN, &doc)) return false;
    double transparency = kDefaultTransparency;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string name = e->Value();
        if (name == "hint") {
            // QueryDoubleAttribute leaves its target alone when the attribute is absent, so the
            // default is put back first; otherwise the value of an earlier hint element would
            // carry over.
            transparency = kDefaultTransparency;
            e->QueryDoubleAttribute("trasparency", &transparency);
        } else if (name == "layout" && IntAttribute(*e, "level") == level) {
            ReadLayout(*e, kFolder, {kBackId}, [&](const TiXmlElement& p, CPicturePiece& piece, int i, const std::string& what) {
                piece.open = p.Attribute("open") ? LoadPicture(kFolder, p.Attribute("open"), what) : nullptr;
                if (!piece.open) piece.open = piece.hidden;
                piece.panel = LoadPicture(kFolder, p.Attribute("hint_on"), what + "'s panel picture");
                piece.hx = IntAttribute(p, "hx");
                piece.hy = IntAttribute(p, "hy");
                // Kept per picture, because a later hint element may change the running value.
                transparency_[size_t(i)] = transparency;
                main_->AddTexture(piece.panel, kSilhouetteBaseId + i, piece.hx, piece.hy, 0);
                main_->SetElementAlpha(kSilhouetteBaseId + i, transparency);
                main_->SetElementShift(kSilhouetteBaseId + i, 0, kPanelShift, kPanelShiftTime1, kPanelShiftTime2);
                if (CBeamSystem* beam = MakeBeam(openBeam_))
                    main_->AddPsb(beam, kOpenBeamBaseId + i, piece.xh + piece.w / 2.0, piece.yh + piece.h / 2.0, 0);
                main_->AddTexture(piece.hidden, kHiddenBaseId + i, piece.xh, piece.yh, 0);
            });
        }
    }
    if (!LayoutRead()) {
        FailLayout("it has no layout for the level");
        return false;
    }
    // UpdatePictures takes stage 0 as done, so a layout without pictures is refused here rather
    // than counting as cleared.
    if (pictures_.empty()) {
        FailLayout("its layout has no picture to find");
        return false;
    }
    FinishLoading(0);
    return true;
}

// ---------------------------------------------------------------- clicks

bool CHog::TutorialHoldsFinds() const {
    return level_ == kTutorialLevel && hint_ && int(pictures_.size()) > kTutorialPicture;
}

// Several objects can lie under one click, so the loop goes on after a hit. The miss sound needs a
// click that fell in the grown box of at least one unfound object and hit none of them; a click on
// bare scene stays silent.
void CHog::OnMouseClick(double x, double y) {
    if (!TakesClicks()) return;
    if (x > kCornerLeft && x < kCanvasWidth && y > kCornerTop && y < kCanvasHeight) return;
    if (hint_ && hint_->Mode() != 1) return;
    bool looked = false, found = false;
    for (int i = 0; i < int(pictures_.size()); ++i) {
        CPictureProgress& p = progress_[size_t(i)];
        if (p.stage != 1) continue;
        const CPicturePiece& piece = pictures_[size_t(i)];
        // With xh 100 and w 40, x from 95 to 145 passes. The probe below gets coordinates local to
        // the picture, which can therefore be slightly negative.
        if (x < piece.xh - kProbeMargin || x > piece.xh + piece.w + kProbeMargin || y < piece.yh - kProbeMargin ||
            y > piece.yh + piece.h + kProbeMargin)
            continue;
        looked = true;
        const Probe probe = ProbePicture(piece.hidden, x - piece.xh, y - piece.yh, found);
        if (probe == Probe::LockFailed) return;
        if (probe != Probe::Hit) continue;
        if (TutorialHoldsFinds()) {
            // While the bubble waits, a hit on another object ends the click with neither a find
            // nor the miss sound.
            if (i != kTutorialPicture) return;
            hint_->Close();
        }
        ResetIdleOnFind();
        p.stage = 2;
        ++found_;
        MarkFound(i);
        // The path is fixed at the moment of the find, but the mover stands still until the stage
        // reaches 5.
        p.mover = std::make_unique<CSplinePathMover>();
        p.mover->StartQuadrantArc(piece.x, piece.y, piece.hx, piece.hy);
        main_->FireElement(kOpenBeamBaseId + i);
        found = true;
    }
    if (looked && !found) PlayMiss();
}

void CHog::MarkFound(int i) {
    const CPicturePiece& piece = pictures_[size_t(i)];
    main_->AddTexture(piece.open, kOpenBaseId + i, piece.x, piece.y, 0);
    main_->SetElementAlpha(kOpenBaseId + i, 0);
    main_->FadeInElement(kOpenBaseId + i, kOpenFadeIn);
    main_->AddTexture(piece.panel, kPanelBaseId + i, piece.hx, piece.hy, 0);
    // The panel picture stays invisible until UpdateFlight raises it near the end of the flight.
    main_->SetElementAlpha(kPanelBaseId + i, 0);
    PlaySound(Sound_Open);
}

std::vector<int> CHog::HintCandidates() const {
    std::vector<int> out;
    for (int i = 0; i < int(pictures_.size()); ++i)
        if (progress_[size_t(i)].stage == 1) out.push_back(i);
    return out;
}

// ---------------------------------------------------------------- the frame

void CHog::UpdateFlight(int i, double dt) {
    CPictureProgress& p = progress_[size_t(i)];
    // This refers into p.mover, so it must not be used after the reset at the end.
    CSplinePathMover& m = *p.mover;
    m.UpdateAccelerating(dt);
    const int open = kOpenBaseId + i;
    main_->SetElementPos(open, m.x, m.y);
    // A path of no length counts as complete, which also avoids dividing by zero.
    const double share = m.length > 0 ? std::min(m.distance / m.length, 1.0) : 1.0;
    // One full turn over the whole path, so the picture lands upright.
    main_->SetElementAngle(open, 2 * kPi * share);
    if (share > kFlightFadeFrom) {
        // At share 0.85, a is 0.15 / 0.3 = 0.5, and both pictures are half visible.
        const double a = std::clamp((1 - share) / (1 - kFlightFadeFrom), 0.0, 1.0);
        main_->SetElementAlpha(open, a);
        main_->SetElementAlpha(kPanelBaseId + i, 1 - a);
        main_->SetElementShift(kPanelBaseId + i, 0, kPanelShift, kPanelShiftTime1, kPanelShiftTime2);
    }
    if (m.finished) {
        p.mover.reset();
        main_->FireElement(kArrivedEffectBaseId + i);
        PlaySound(Sound_Click);
    }
}

bool CHog::UpdatePictures(double dt) {
    bool cleared = true;
    for (int i = 0; i < kMaxPictures; ++i) {
        CPictureProgress& p = progress_[size_t(i)];
        // Runs before the switch, so a picture that reaches stage 5 in this call starts flying in
        // the next one, while a flight that ends in this call already counts as done below.
        if (p.mover && p.stage >= 5) UpdateFlight(i, dt);
        const int open = kOpenBaseId + i;
        switch (p.stage) {
        case 1: p.clock = 0; break;
        case 2:
            p.clock += 2 * dt;
            if (p.clock > 0.01) {
                p.stage = 3;
                p.clock = 0;
                main_->FadeOutElement(kHiddenBaseId + i, kHiddenFadeOut);
            }
            break;
        case 3:
            p.clock += dt;
            if (p.clock > 0.01) {
                p.stage = 4;
                p.clock = 0;
            }
            break;
        case 4: {
            p.clock += dt;
            double scale = 1;
            if (p.clock <= kPulseSeconds) {
                // One smooth swell over half a second: scale 1 at clock 0, 1.3 at 0.25 and 1 again
                // at 0.5, so the step to stage 5 shows no jump.
                scale = 1 + kPulseGrow * (std::sin(4 * kPi * p.clock - kPi / 2) + 1) / 2;
            } else {
                p.stage = 5;
                p.clock = 0;
            }
            main_->SetElementScaleCentered(open, true);
            main_->SetElementScale(open, scale);
            break;
        }
        default: break;
        }
        // Stage 0 counts as done because the loop also covers entries beyond the level's pictures.
        // Stage 5 alone is not enough: the flight must have ended too.
        if (!(p.stage == 0 || p.stage >= 5) || p.mover) cleared = false;
    }
    return cleared;
}

void CHog::UpdateTexts() {
    char text[32];
    std::snprintf(text, sizeof text, "%d", g_profileManager ? g_profileManager->GetCoinsCount() : 0);
    main_->SetElementText(kCoinsTextId, text);
}

void CHog::OnCleared() {
    for (int id : kClearedEffectIds) main_->FireElement(id);
}

void CHog::OnFirstFrame() {
    hint_.reset();
    if (level_ == kTutorialLevel) OpenBubble(kClickToItemHint, 1);
}
