/*
 * Runs the shared half of a find-the-picture game, from reading the layout to the single report to
 * its owner. Start builds the main dialog and has the derived game load its layout: ReadLayoutFile
 * clears the old state, ReadLayout fills pictures_, and FinishLoading sets the stages and the hint
 * charge from them. Update then advances charge, trail, pictures, completion, idle clock and
 * intro, while OnMessage turns dialog answers into hints, skips and closing. Both a cleared and a
 * skipped game go through StartClosing, and Update and OnMessage carry the close on to Report,
 * after which the object must not be touched.
 */
#include "game/minigames/picture_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/poly_trail_effect.h"
#include "framework/load_problems.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "services/sound_sample.h"
#include "services/sound_system.h"

namespace {

// The game whose trail the main dialog's post-render hook draws.
CPictureGame* g_pictureGame = nullptr;

// The sparks' OriginYAmplitude at full strength; UpdateCharge ramps it over the first and last
// kChargeGlowEdge of the charge.
constexpr double kChargeGlow = 25.0;
constexpr double kChargeGlowEdge = 0.1;
// How far the sparks move along x as the charge goes from 0 to 1, added to the derived game's
// ChargeSparkX.
constexpr double kChargeBarTravel = 174.0;
constexpr const char* kLayoutCaption = "Problem in the picture layout";
constexpr const char* kCannotStartCaption = "Cannot start the picture game";

}  // namespace

// Maps each probe from picture coordinates to the texture by adding the picture's texel origin,
// and stops at the first opaque pixel. LockFailed is kept apart from Miss, so a caller can tell
// unreadable pixels from transparent ones.
CPictureGame::Probe CPictureGame::ProbePicture(const CTextureRegion* picture, double lx, double ly,
                                               bool stopAtTransparent) {
    if (!picture || !g_engine) return Probe::LockFailed;
    double w = 0, h = 0;
    picture->GetSize(&w, &h);
    const TextureHandle texture = picture->Texture();
    int ox = 0, oy = 0;
    picture->GetTexelOrigin(&ox, &oy);
    // Rows are as long as the texture's surface, counted in pixels.
    const int pitch = g_engine->Texture_GetWidth(texture, false);
    const int rows = g_engine->Texture_GetHeight(texture, false);
    // Once the lock succeeds, no path may return before the unlock at the end; the loop leaves
    // only by break for that reason.
    const uint32_t* pixels = texture ? g_engine->Texture_Lock(texture, true, 0, 0, 0, 0) : nullptr;
    if (!pixels) return Probe::LockFailed;
    Probe result = Probe::Miss;
    for (const auto& probe : kProbes) {
        const int px = int(std::floor(lx + probe[0]));
        const int py = int(std::floor(ly + probe[1]));
        // Bounds are checked against the picture, not the texture, so a click near the edge cannot
        // hit a neighbour packed beside it.
        if (px < 0 || py < 0 || px >= int(w) || py >= int(h)) continue;
        const int tx = ox + px, ty = oy + py;
        if (tx >= pitch || ty >= rows) continue;
        // The top byte of a pixel is its alpha. With a pitch of 256, the texel at tx 10, ty 3 is
        // entry 3 * 256 + 10 = 778.
        if ((pixels[size_t(ty) * size_t(pitch) + size_t(tx)] >> 24) != 0) {
            result = Probe::Hit;
            break;
        }
        // With the flag set, a single pixel decides: the first one inside the picture has either
        // hit already or ends the test here.
        if (stopAtTransparent) break;
    }
    g_engine->Texture_Unlock(texture);
    return result;
}

CPictureGame::CPictureGame() = default;

CPictureGame::~CPictureGame() {
    // Cleared first, and only if it still points here, so that the hook finds no dying game and
    // another game's pointer is left alone.
    if (g_pictureGame == this) g_pictureGame = nullptr;
    hint_.reset();
    complete_.reset();
    skip_.reset();
    // The dialog goes before the pictures its elements show, and before sparkInfo_, which its
    // spark system runs on and which is destroyed after this body.
    main_.reset();
    trail_.reset();
    for (CPictureProgress& p : progress_) p.mover.reset();
    ReleasePictures();
}

void CPictureGame::ReleasePictures() {
    // Takes the pointer by reference and nulls it, so a region is handed back once even if release
    // is called on it again.
    auto release = [](CTextureRegion*& region) {
        if (region && g_resourceManager) g_resourceManager->ReleaseTexture(region);
        region = nullptr;
    };
    release(back_);
    for (CPicturePiece& p : pictures_) {
        // The open picture of the hidden object may be its hidden one.
        if (p.open == p.hidden) p.open = nullptr;
        release(p.hidden);
        release(p.open);
        release(p.panel);
    }
    pictures_.clear();
}

// ---------------------------------------------------------------- start and loading

void CPictureGame::Start(CMessage* owner, int number) {
    main_ = std::make_unique<CPicturesSet>(this, kMainZ);
    main_->Load(MainFile());
    main_->FadeIn();
    // Every element with a slide starts slid out; the intro slides them in.
    main_->SetShiftDone(false);
    owner_ = owner;
    if (g_resourceManager) openBeam_ = g_resourceManager->GetBPSParam(kOpenBeamFile);
    // LevelCount must be at least 1, as clamp needs its bounds in order; number 0 then plays level
    // 1. The result is not used here: FailLayout sets failed_, and Update acts on it.
    LoadLayout(std::clamp(number, 1, LevelCount()));
    for (int i = 0; i < Sound_Count; ++i) sounds_[size_t(i)] = pictures_links::GetSample(kSoundFiles[i]);
    PlayMusic(kMusicTrack, kMusicFadeMs);
}

bool CPictureGame::ReadLayoutFile(TiXmlEncoding encoding, TiXmlDocument* doc) {
    // Everything a former layout left behind is dropped before the new file is read. The problem
    // texts name level_, which is not set here, so LoadLayout has to set it before this call.
    firstFrameDone_ = layoutRead_ = false;
    intro_ = idle_ = completionClock_ = 0;
    trail_.reset();
    for (CPictureProgress& p : progress_) p = CPictureProgress();
    ReleasePictures();
    const XmlRead read = CResourceManager::LoadXmlFile(LayoutFile(), doc, encoding);
    switch (read) {
    case XmlRead::Missing: FailLayout("it cannot be read"); return false;
    case XmlRead::Broken: FailLayout(std::string("it is not well-formed XML: ") + doc->ErrorDesc()); return false;
    case XmlRead::Refused: FailLayout("it is nested too deep or has too many attributes to be read"); return false;
    // What was read before the stop is still played, so this case notes a problem and goes on.
    case XmlRead::Part: AddProblem("it is read only up to text or a NUL between its elements"); break;
    case XmlRead::Whole: break;
    }
    if (!doc->FirstChildElement()) {
        FailLayout("it holds no element");
        return false;
    }
    return true;
}

void CPictureGame::AddProblem(const std::string& problem) {
    ReportLoadProblem(kLayoutCaption, std::string(LayoutFile()) + ", level " + std::to_string(level_) + ": " + problem);
}

void CPictureGame::FailLayout(const std::string& why) {
    // Only marks the game. Reporting here would let the owner delete it while Start is still
    // running, so the first Update reports instead.
    failed_ = true;
    ReportLoadProblem(kCannotStartCaption,
                      std::string(LayoutFile()) + ", level " + std::to_string(level_) + ": " + why + ".");
}

CTextureRegion* CPictureGame::LoadPicture(const char* folder, const char* name, const std::string& what) {
    if (!name || !*name) {
        AddProblem(what + " names no picture");
        return nullptr;
    }
    char path[512];
    // Level 3 and name "a.png" give "folder\3\a.png"; a path over 511 characters is cut to fit.
    std::snprintf(path, sizeof path, "%s\\%d\\%s", folder, level_, name);
    CTextureRegion* region = g_resourceManager ? g_resourceManager->GetTexture(path) : nullptr;
    if (!region) AddProblem(what + ": \"" + path + "\" cannot be loaded");
    return region;
}

int CPictureGame::IntAttribute(const TiXmlElement& e, const char* name) {
    int v = 0;
    // v keeps its 0 when the attribute is missing or is not a number; 5000000 comes back as
    // 1000000.
    e.QueryIntAttribute(name, &v);
    return std::clamp(v, -kMaxLayoutNumber, kMaxLayoutNumber);
}

void CPictureGame::ReadLayout(const TiXmlElement& layout, const char* folder, const std::vector<int>& backIds,
                              const PictureReader& readPicture) {
    if (layoutRead_) {
        AddProblem("a second layout of the level is left out");
        return;
    }
    // Set before anything is loaded, so a layout without a single usable picture still counts as
    // the level's one layout.
    layoutRead_ = true;
    back_ = LoadPicture(folder, layout.Attribute("back"), "the scene");
    for (int id : backIds) ShowBack(id);
    int n = 0;
    for (const TiXmlElement* p = layout.FirstChildElement("picture"); p; p = p->NextSiblingElement("picture")) {
        // n counts every picture element, kept or not, so the message matches the place in the
        // file. The index given to readPicture counts kept ones: if picture 2 fails to load,
        // picture 3 gets index 1.
        const std::string what = "picture " + std::to_string(++n);
        // progress_ has kMaxPictures slots and is indexed like pictures_, so the list must not
        // outgrow it.
        if (pictures_.size() >= size_t(kMaxPictures)) {
            AddProblem(what + ": a layout holds at most " + std::to_string(kMaxPictures) + " pictures; it is left out");
            continue;
        }
        CPicturePiece piece;
        // The hidden picture is loaded before the others, so a piece left out here holds no region
        // that would need releasing.
        piece.hidden = LoadPicture(folder, p->Attribute("hidden"), what);
        if (!piece.hidden) {
            AddProblem(what + " is left out");
            continue;
        }
        piece.x = IntAttribute(*p, "x");
        piece.y = IntAttribute(*p, "y");
        piece.xh = IntAttribute(*p, "xh");
        piece.yh = IntAttribute(*p, "yh");
        double w = 0, h = 0;
        piece.hidden->GetSize(&w, &h);
        piece.w = int(w);
        piece.h = int(h);
        // The piece is not in pictures_ yet: readPicture must work on the reference it gets, and
        // the index is the place the piece is about to take.
        readPicture(*p, piece, int(pictures_.size()), what);
        pictures_.push_back(piece);
    }
}

void CPictureGame::ShowBack(int id) {
    CPictureElement* e = main_ ? main_->FindElement(id) : nullptr;
    if (!e) return;
    // The dialog's own picture, when the dialog holds it, makes way for the scene.
    const CPictureElement::Texture* texture = e->As<CPictureElement::Texture>();
    if (e->owned && texture && texture->picture && g_resourceManager)
        g_resourceManager->ReleaseTexture(texture->picture);
    // The scene belongs to back_ and is released by ReleasePictures, so the element must not count
    // as its owner.
    e->owned = false;
    main_->SetElementObject(id, back_);
}

CBeamSystem* CPictureGame::MakeBeam(const CBeamSystemInfo* info) {
    if (!info) return nullptr;
    // The beam is not kept here; the caller has to hand it on, as FinishLoading does with AddPsb.
    auto* beam = new CBeamSystem;
    beam->Init(info);
    return beam;
}

void CPictureGame::FinishLoading(int finishBeamZ) {
    // Needs the finished picture list: with 12 pictures, slots 0 to 11 become stage 1 (to find)
    // and the rest stage 0.
    for (size_t i = 0; i < progress_.size(); ++i) progress_[i].stage = i < pictures_.size() ? 1 : 0;
    found_ = 0;
    total_ = int(pictures_.size());
    playTime_ = 0;
    if (g_resourceManager) {
        if (CBeamSystem* beam = MakeBeam(g_resourceManager->GetBPSParam(kHintFinishFile)))
            main_->AddPsb(beam, kHintFinishId, 0, 0, finishBeamZ);
        trailParticles_ = g_resourceManager->GetPSParam(kTrailParticlesFile);
    }
    // The sparks' glow is changed as the bar charges: they run on a copy of their
    // description, as others share it.
    if (CParticleSystem* system = main_->GetElementObject<CParticleSystem>(kChargeSparkId)) {
        if (system->Info()) {
            sparkInfo_ = std::make_unique<CParticleSystemInfo>(*system->Info());
            system->Init(sparkInfo_.get());
        }
    }
    // The first hint is ready at once, so the ready glow is lit without a recharge.
    charge_ = 1.0;
    main_->FireElement(kReadyGlowId);
    g_pictureGame = this;
    main_->SetPostRenderHook(&CPictureGame::RenderTrail);
}

// ---------------------------------------------------------------- services

void CPictureGame::PlaySound(ESound s) { pictures_links::PlaySample(sounds_[size_t(s)]); }

void CPictureGame::PlayMusic(int track, uint32_t fadeMs) {
    if (g_soundSystem) g_soundSystem->PlayMusic(track, fadeMs);
}

// Without a profile manager hints count as off.
bool CPictureGame::HintsOn() const { return g_profileManager && !g_profileManager->AreHintsOff(); }

void CPictureGame::OpenBubble(const char* file, int mode) {
    hint_.reset();
    hint_ = std::make_unique<CHint>();
    hint_->Create(this, file, mode);
}

void CPictureGame::PlayMiss() {
    if (!CSoundSample::IsPlaying(Sound(Sound_Trail))) PlaySound(Sound_False);
}

// Also refuses clicks before Start has made the main dialog and while that dialog slides out.
// skip_ lasts until its fade-out ends, so clicks stay blocked that long.
bool CPictureGame::TakesClicks() const { return main_ && !failed_ && !over_ && !closing_ && !skip_; }

void CPictureGame::ResetIdleOnFind() {
    // A negative idle clock is switched off and must stay so; only a running one goes back to 0.
    if (idle_ > 0) idle_ = 0;
}

void CPictureGame::RenderTrail() {
    if (g_pictureGame && g_pictureGame->trail_) g_pictureGame->trail_->Render(1.0);
}

// ---------------------------------------------------------------- the frame

void CPictureGame::Update(float dtf) {
    if (failed_) {
        Report();  // the owner deletes this game here
        return;
    }
    if (!main_) return;
    const double dt = dtf;
    playTime_ += dt;
    UpdateCharge(dt);
    UpdateTrail(dt);
    const bool cleared = UpdatePictures(dt);
    UpdateTexts();
    // The completion clock runs only on frames where UpdatePictures says everything is done, so
    // flights still under way hold back the fanfare.
    if (cleared) UpdateCompletion(dt);
    // Second step of the close: once the slide-out has ended the fade starts, and mainFadingOut_
    // keeps later frames from starting it again. The fade's end arrives in OnMessage as kFadedOut.
    if (closing_ && !main_->ShiftRunning() && !mainFadingOut_) {
        mainFadingOut_ = true;
        main_->FadeOut();
    }
    if (!firstFrameDone_) {
        firstFrameDone_ = true;
        OnFirstFrame();
    }
    UpdateIdle(dt);
    // Renewed each frame, so the hook draws the trail of the game updated last.
    g_pictureGame = this;
    main_->SetPostRenderHook(&CPictureGame::RenderTrail);
    UpdateIntro(dt);
}

void CPictureGame::UpdateCharge(double dt) {
    if (charge_ >= 1) {
        // Usable one frame after the charge is complete.
        main_->SetElementActive(kHintId, true);
        return;
    }
    // A frame of 0.3 s adds 0.01, so a full charge takes 30 s.
    charge_ += dt / kRechargeSeconds;
    double glow = kChargeGlow;
    // The glow rises from 0 to 25 over the first tenth of the charge, holds, and falls over the
    // last tenth: at 0.05 and at 0.95 it is 12.5.
    if (charge_ < kChargeGlowEdge) glow = kChargeGlow * charge_ / kChargeGlowEdge;
    else if (charge_ > 1 - kChargeGlowEdge) glow = kChargeGlow * (1 - charge_) / kChargeGlowEdge;
    if (sparkInfo_) sparkInfo_->OriginYAmplitude = float(glow);
    // At half charge the sparks stand 87 right of their start; min keeps them on the bar when the
    // last step overshoots 1.
    main_->SetElementPos(kChargeSparkId, ChargeSparkX() + kChargeBarTravel * std::min(charge_, 1.0), ChargeSparkY());
    // Reached once per recharge, as the next frame takes the early return above.
    if (charge_ >= 1) {
        charge_ = 1;
        main_->FireElement(kReadyEffectId);
        main_->FireElement(kReadyGlowId);
        main_->StopElement(kChargeSparkId);
        PlaySound(Sound_HintReady);
    }
    main_->SetElementCrop(kChargeBarId, 0, std::clamp(charge_, 0.0, 1.0), 0, 1);
    main_->SetElementActive(kHintId, false);
}

void CPictureGame::UpdateTrail(double dt) {
    if (!trail_) return;
    // Comparing the flag before and after the step plays the arrival once. It is handled before
    // the trail may be deleted below, so a trail that arrives and finishes in one frame still
    // fires the beam.
    const bool wasArrived = trail_->arrived;
    trail_->Update(dt);
    if (trail_->arrived && !wasArrived) {
        PlaySound(Sound_TrailFinish);
        main_->FireElement(kHintFinishId);
    }
    if (trail_->IsFinished()) trail_.reset();
}

void CPictureGame::UpdateCompletion(double dt) {
    if (!completeStarted_) {
        // Once, however short the frame.
        completeStarted_ = true;
        over_ = true;
        PlayMusic(-1, kCompleteMusicFadeMs);
        PlaySound(Sound_Fanfare);
        if (g_profileManager) g_profileManager->IncHogCompleted();
        completed_ = true;
        OnCleared();
    }
    // The clock is tested before it is advanced. With a delay of 1 and frames of 0.25 s it reads
    // 0, 0.25, 0.5, 0.75, 1 and 1.25, so the dialog opens on the sixth cleared frame; a delay of 0
    // opens it on the second.
    if (!completionShown_ && completionClock_ > CompletionDialogDelay()) {
        completionShown_ = true;
        complete_ = OpenSharedDialog(kCompleteDialogFile);
    }
    completionClock_ += dt;
}

void CPictureGame::UpdateIdle(double dt) {
    if (idle_ < 0) return;
    idle_ += dt;
    // An open bubble holds the clock at 0, so the wait starts afresh when it closes.
    if (hint_) idle_ = 0;
    // If the derived game forbids the bubble, the clock runs on past the limit and the bubble
    // opens on the first frame that allows it.
    if (idle_ > kStuckSeconds && !hint_ && level_ == kTutorialLevel && !over_ && StuckBubbleAllowed()) {
        OpenBubble(kStuckHint, 0);
        // Switches the clock off, so a loaded layout gets this bubble at most once.
        idle_ = -1;
    }
}

void CPictureGame::UpdateIntro(double dt) {
    if (intro_ < 0) return;
    // True only on the frame that crosses the mark, such as 0.48 plus 0.04. One very long first
    // frame can both start the slide and end the intro.
    if (intro_ < kIntroShiftAt && intro_ + dt >= kIntroShiftAt) main_->StartShiftIn();
    intro_ += dt;
    if (intro_ > kIntroEnd) {
        intro_ = -1;
        OnIntroEnd();
    }
}

// ---------------------------------------------------------------- answers

void CPictureGame::UseHint() {
    if (over_ || closing_ || charge_ < 1) return;
    const std::vector<int> candidates = HintCandidates();
    // Nothing to point at: the charge is kept.
    if (candidates.empty() || !g_engine) return;
    const int r = g_engine->Random_Int(0, int(candidates.size()) - 1);
    const CPicturePiece& p = pictures_[size_t(candidates[size_t(std::clamp(r, 0, int(candidates.size()) - 1))])];
    // The centre of the hidden picture, cut to whole numbers: xh 100 and w 51 give 125.
    const int tx = int(p.xh + p.w / 2.0), ty = int(p.yh + p.h / 2.0);
    if (tx == 0 && ty == 0) return;
    trail_ = std::make_unique<CPSPolyTrailEffectHouse>();
    if (trailParticles_) {
        trail_->head = std::make_unique<CParticleSystem>();
        trail_->head->Init(trailParticles_);
    }
    trail_->Start(TrailStartX(), TrailStartY(), tx, ty, kTrailColour);
    g_engine->System_Log("target: %d,%d", tx, ty);
    // The finish beam is only placed here; UpdateTrail fires it when the trail arrives.
    main_->SetElementPos(kHintFinishId, tx, ty);
    // Emptying the charge is what starts the recharge: UpdateCharge counts up from here and
    // disables the button until it is full.
    charge_ = 0;
    main_->StopElement(kReadyGlowId);
    main_->FireElement(kChargeSparkId);
    PlaySound(Sound_Trail);
    // No stuck bubble once a hint has been used.
    idle_ = -1;
}

void CPictureGame::OpenSkip() {
    // skip_ stays set while the dialog fades out, so a second click on the button cannot open
    // another.
    if (over_ || closing_ || skip_) return;
    skip_ = OpenSharedDialog(kSkipDialogFile);
}

void CPictureGame::StartClosing() {
    // Only starts the slide; Update and OnMessage finish the close from this flag.
    closing_ = true;
    main_->StartShiftOut();
}

void CPictureGame::Report() {
    if (reported_) return;
    // Set before the call, because the object may be gone when it returns.
    reported_ = true;
    if (owner_) owner_->OnMessage(ReportCode(), nullptr);  // the owner deletes this game here
}

void CPictureGame::OnMessage(int code, CPicturesSet* sender) {
    // A null sender marks a message that comes from no dialog, such as a closing bubble.
    if (!sender) {
        if (code == screen_report::kHintClosed || code == screen_report::kHintMode1Closed ||
            code == screen_report::kHintMode2Closed)
            hint_.reset();
        return;
    }
    // The sender is checked before the code, because ids repeat between dialogs: kSkipYesId and
    // kCompleteCloseId are both 1.
    if (sender == main_.get()) {
        switch (code) {
        case kFadedOut: Report(); return;  // the owner deletes this game here
        case kSkipId: OpenSkip(); break;
        case kHintId: UseHint(); break;
        default: break;
        }
    } else if (sender == complete_.get()) {
        if (code == kCompleteCloseId) {
            complete_->FadeOut();
            if (CompletionCloseStopsMusic()) PlayMusic(-1, kCompleteMusicFadeMs);
        } else if (code == kFadedOut) {
            complete_.reset();
            // The close starts only when the completion dialog has faded out fully, and only once.
            if (!completionClosed_) {
                completionClosed_ = true;
                StartClosing();
            }
        }
    } else if (sender == skip_.get()) {
        if (code == kSkipYesId) {
            skip_->FadeOut();
            // Pictures go on moving under the skip dialog, so the game may have been cleared
            // meanwhile; a yes then just closes the dialog and the game is not marked skipped.
            if (over_ || closing_) return;
            StartClosing();
            over_ = true;
            skipped_ = true;
            PlayMusic(-1, kMusicFadeMs);
        } else if (code == kSkipNoId) {
            skip_->FadeOut();
        } else if (code == kFadedOut) {
            // Dropping the dialog lets TakesClicks accept clicks again after a no.
            skip_.reset();
        }
    }
}
