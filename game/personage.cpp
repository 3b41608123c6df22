/*
 * Plays a story scene as a sequence of text pages over a dialog, moved on by clicks on a continue
 * control. Start loads the dialog and LoadPages appends the matching scene's pages as text
 * elements with consecutive ids, which NextPage later cross-fades. Update runs the timed parts:
 * the opening pause, the storm that an empty page sets off, and the intro's delayed titles and
 * shooting stars. A click on the last page fades the dialog out, and its faded-out report is
 * passed once to the owner, which deletes the scene.
 */
#include "game/personage.h"

#include <cmath>
#include <string>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/effects/particle_system.h"
#include "framework/effects/sky.h"
#include "framework/load_problems.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/xml_document.h"
#include "game/house.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "services/sound_sample.h"
#include "services/string_table.h"

namespace {

// The launch angle of a shooting star: down and to the left, pi/2 + 0.52 to pi/2 + 1.05.
constexpr float kStarAngleMin = 2.0907965f;
// Both limits lie past pi/2, where the cosine is negative and the sine positive. Since y grows
// downward on the canvas, this points left and down.
constexpr float kStarAngleMax = 2.6207964f;
// Its acceleration, pixels per second squared.
constexpr int kStarPullMin = 1000, kStarPullMax = 5000;
// Where later stars start.
constexpr int kStarXMin = 300, kStarXMax = 1000, kStarYMin = 100, kStarYMax = 400;
// Seconds between later stars; LaunchStar draws a new delay from this range after each of them.
constexpr float kStarDelayMin = 0.1f, kStarDelayMax = 0.3f;

}  // namespace

CPersonage::CPersonage() = default;

// The dialog deletes the intro's sky, which it owns.
CPersonage::~CPersonage() = default;

// The result can be null, so callers test it before use.
CParticleSystem* CPersonage::Particles(int id) const {
    return dialog_ ? dialog_->GetElementObject<CParticleSystem>(id) : nullptr;
}

// A null name is treated as an empty scene name. The dialog has to be loaded first, because the
// sky and the pages are attached to it.
void CPersonage::Start(CMessage* owner, const char* name) {
    owner_ = owner;
    const std::string scene = name ? name : "";
    dialog_ = std::make_unique<CPicturesSet>(this, 0);
    {
        // The enclosing braces end this object's scope before LoadPages, which opens one of its
        // own for the pages file.
        CLoadProblems problems(kDialogFile);
        dialog_->Load(kDialogFile);
        // Without its continue control the scene could never end: a click anywhere
        // takes its place.
        if (!dialog_->FindElement(kContinueId)) {
            ReportLoadProblem(kMissingElementCaption, "no continue control (element 1000): a click anywhere continues");
            dialog_->AddTouch(kContinueId, -kCanvasWidth, -kCanvasHeight, 2 * kCanvasWidth, 2 * kCanvasHeight);
        }
        if (scene == kIntroName) {
            intro_ = true;
            sky_ = CSky::AttachNew(*dialog_, kSkyId, true);
            if (!sky_) ReportLoadProblem(kMissingElementCaption, "no Special element 88 for the intro's night sky");
            dialog_->SetElementAlpha(kSkyId, 1.0);
            dialog_->SetElementAlpha(kSkyBackId, 1.0);
        }
    }
    // Must be set before LoadPages, because AddPage reads it to decide whether a storm page blocks
    // clicks. The same holds for intro_, which LoadPages reads at its end.
    outro_ = scene == kOutroName;
    LoadPages(scene);
}

// A missing file is passed over silently, while an unreadable one is reported. Either way the
// scene has no pages, and the first accepted continue closes it.
void CPersonage::LoadPages(const std::string& name) {
    TiXmlDocument doc;
    const XmlRead read = CResourceManager::LoadXmlFile(kPagesFile, &doc, TIXML_ENCODING_LEGACY);
    if (read == XmlRead::Missing) return;
    if (read != XmlRead::Whole) {
        CLoadProblems problems(kPagesFile);
        ReportLoadProblem(kUnreadableCaption, std::string(kPagesFile) + " cannot be read (" +
                                                  (read == XmlRead::Broken ? doc.ErrorDesc() : "read only in part") +
                                                  "); the scene has no pages");
        return;
    }
    if (!doc.FirstChildElement()) return;
    for (const TiXmlElement* p = doc.FirstChildElement("Personage"); p; p = p->NextSiblingElement("Personage")) {
        const char* own = p->Attribute("name");
        // The loop does not stop at a match, so several Personage elements with the same name add
        // their pages one after another.
        if (!own || name != own) continue;
        double pause = pause_;
        // A negative pause becomes 0, because Update takes a negative value as a pause already
        // over and would never fade the dialog in. With 0, the first frame of nonzero length
        // starts the fade.
        if (p->QueryDoubleAttribute("pause", &pause) == TIXML_SUCCESS) pause_ = pause < 0 ? 0 : pause;
        for (const TiXmlElement* t = p->FirstChildElement("Text"); t; t = t->NextSiblingElement("Text")) {
            const char* txt = t->Attribute("txt");
            if (!txt) continue;
            double scale = 1.0;
            t->QueryDoubleAttribute("scale", &scale);
            int lineSpace = 0;
            t->QueryIntAttribute("line_space", &lineSpace);
            AddPage(txt, scale, lineSpace);
        }
    }
    thunder_ = pictures_links::GetSample(kThunderSound);
    // The intro begins with its title, portrait and first page invisible; Update fades them in
    // when the block time ends. This comes after the loop because the first page's element is
    // created there.
    if (intro_) {
        dialog_->SetElementAlpha(kTitleId, 0);
        dialog_->SetElementAlpha(kPortraitId, 0);
        dialog_->SetElementAlpha(kFirstPageId, 0);
    }
}

// Page n gets the id kFirstPageId + n, counted from 0. NextPage finds pages by this numbering, so
// ids must stay consecutive and in file order.
void CPersonage::AddPage(const char* text, double scale, int lineSpace) {
    const bool storm = std::string(text) == kStormText;
    // Outside the outro, a storm page makes the scene ignore continue while the storm runs. The
    // outro's storm can be clicked through.
    if (storm && !outro_) stormGuard_ = true;
    const int id = kFirstPageId + pageCount_;
    CBitmapFont* font = g_resourceManager ? g_resourceManager->FindFont(kPageFont) : nullptr;
    // A storm page is added with empty text, and that emptiness is how NextPage recognises it
    // later.
    dialog_->AddTextCopy(font, storm ? "" : text, id, kPageX, kPageY, kPageX2, kPageY2, 0);
    if (lineSpace != 0) dialog_->SetElementLineSpace(id, lineSpace);
    dialog_->SetElementWrap(id, true);
    // Only the first page starts visible; the others wait at alpha 0 for their fade-in.
    if (pageCount_ > 0) dialog_->SetElementAlpha(id, 0);
    dialog_->SetElementScale(id, scale);
    // A string table entry replaces the text, and its scale and line spacing override those of the
    // pages file only where they are set. Storm pages are left out so that their text stays empty.
    if (!storm && g_stringTable) {
        const char* translated = text;
        double tableScale = 1.0;
        int tableSpace = 0;
        if (g_stringTable->GetText(&translated, &tableScale, &tableSpace)) {
            if (tableScale > 0) dialog_->SetElementScale(id, tableScale);
            if (tableSpace != 0) dialog_->SetElementLineSpace(id, tableSpace);
            dialog_->SetElementText(id, translated);
        }
    }
    ++pageCount_;
}

// ---------------------------------------------------------------- messages

void CPersonage::OnMessage(int code, CPicturesSet* sender) {
    // During the intro's block time every message is dropped, not only clicks.
    if (intro_ && introClock_ < kIntroBlockSeconds) return;
    // This range test relies on the storm states being declared in the order they run, from
    // StormFlash to StormHold.
    const bool guarded = stormGuard_ && stormState_ >= StormFlash && stormState_ <= StormHold;
    if (code == kContinueId) {
        if (guarded || closing_) return;
        // With three pages, page_ goes 0, 1, 2; at 2 the test 3 < 3 fails and the scene closes
        // instead. closing_ then keeps further clicks from starting the fade again.
        if (page_ + 1 < pageCount_) {
            NextPage();
            return;
        }
        closing_ = true;
        dialog_->FadeOut(-1);
        if (outro_) {
            if (g_profileManager) g_profileManager->SetOutroSeen();
            if (g_house && g_house->Sky()) g_house->Sky()->MutableStarFall().done = false;
        }
        return;
    }
    if (code == kFadedOut && sender && sender == dialog_.get() && closing_ && !reported_) {
        // Set before the call, since no member may be touched once the owner has deleted the
        // scene.
        reported_ = true;
        if (owner_) owner_->OnMessage(screen_report::kSceneOver, nullptr);  // deletes this scene
    }
}

// Needs a following page, which OnMessage has checked. The title is hidden for a storm page and
// comes back with the next page that has text.
void CPersonage::NextPage() {
    dialog_->FadeOutElement(kFirstPageId + page_, kPageFade);
    ++page_;
    const int id = kFirstPageId + page_;
    dialog_->FadeInElement(id, kPageFade);
    const char* text = dialog_->GetElementText(id);
    if (!text || !*text) {
        // A storm of its own: its clock, its one flash, its page.
        stormState_ = StormFlash;
        stormClock_ = 0;
        stormFlashed_ = false;
        // Remembered so that the end of the storm moves on only if its own page is still showing.
        stormPage_ = page_;
        dialog_->FadeOutElement(kTitleId, kPageFade);
    } else {
        dialog_->FadeInElement(kTitleId, kPageFade);
    }
}

// ---------------------------------------------------------------- frames

void CPersonage::Update(double dt) {
    if (!dialog_) return;
    if (stormState_ != StormIdle) UpdateStorm(dt);
    // Once the pause drops below zero this block is not entered again, so the fade-in starts a
    // single time.
    if (pause_ >= 0) {
        pause_ -= dt;
        if (pause_ < 0) dialog_->FadeIn(-1);
    }
    if (intro_) {
        UpdateStars(dt);
        if (introClock_ < kIntroBlockSeconds) {
            // OnMessage tests the same clock, so clicks begin to count in the frame that starts
            // these fades.
            introClock_ += dt;
            if (introClock_ >= kIntroBlockSeconds) {
                dialog_->FadeInElement(kTitleId, kIntroFadeIn);
                dialog_->FadeInElement(kPortraitId, kIntroFadeIn);
                dialog_->FadeInElement(kFirstPageId, kIntroFadeIn);
            }
        }
    }
}

// Runs the storm through flash, swap, hold and over, with at most one change of state per call.
// The clock restarts on entering the swap and the hold, so the hold time is measured from the
// swap.
void CPersonage::UpdateStorm(double dt) {
    stormClock_ += dt;
    switch (stormState_) {
    case StormFlash:
        if (stormClock_ <= kFlashAt) break;
        if (!stormFlashed_) {
            stormFlashed_ = true;
            // Shifts the clock once, at the flash. The sparkle and the end of this state are
            // compared with the same clock, so the jump moves both in real time.
            stormClock_ += kFlashJump;
            dialog_->FireElement(kFlashId);
            CSoundSample::Play(thunder_, 0, -1.0);
        }
        if (stormClock_ > kSparkleFrom) {
            CParticleSystem* sparkle = Particles(kSparkleId);
            // Fires again only when no particle is left, so the sparkle repeats until the state
            // ends without being restarted halfway.
            if (sparkle && sparkle->LiveCount() == 0) sparkle->Fire();
        }
        if (stormClock_ > kStormEnd) {
            stormState_ = StormSwap;
            stormClock_ = 0;
        }
        break;
    case StormSwap:
        // The clock was set to 0 on entry, so the swap waits for the next frame that has a nonzero
        // length.
        if (stormClock_ <= 0) break;
        stormClock_ = 0;
        stormState_ = StormHold;
        if (outro_) {
            dialog_->FadeInElement(kOutroStormId, kSwapFade);
            dialog_->FadeOutElement(kStormId, kSwapFade);
        } else {
            dialog_->FadeInElement(kStormId, kSwapFade);
            dialog_->FadeOutElement(kCalmId, kSwapFade);
        }
        break;
    case StormHold:
        if (stormClock_ <= kHoldSeconds) break;
        // The state must change before the call below, or the guard in OnMessage would swallow it.
        // That call takes the same path as a click, so on the last page it closes the scene.
        stormState_ = StormOver;
        // A storm page already clicked through (the outro lets it) moves on no further.
        if (page_ == stormPage_) OnMessage(kContinueId, nullptr);
        break;
    default:
        break;
    }
}

// Phase 0 is a single wait before the first star; phase 1 launches stars for the rest of the
// scene.
void CPersonage::UpdateStars(double dt) {
    starClock_ += dt;
    if (starPhase_ == 0 && starClock_ > kFirstStarWait) {
        starPhase_ = 1;
        firstStar_ = true;
        starClock_ = 0;
    }
    // LaunchStar resets the clock only when it really launches, so with all slots busy it is tried
    // again on every frame.
    if (starPhase_ == 1 && starClock_ > starDelay_) LaunchStar();
    for (int i = 0; i < kShootingStars; ++i) {
        ShootingStar& s = stars_[size_t(i)];
        if (s.state == ShootingStar::Burst) {
            const CParticleSystem* burst = Particles(kFirstBurstId + i);
            // A star stays where it is until its burst has stopped, then starts to fall in this
            // same frame. A missing burst counts as stopped, so the slot cannot hang.
            if (!burst || burst->IsStopped()) s.state = ShootingStar::Falling;
        }
        if (s.state != ShootingStar::Falling) continue;
        // The position moves by the old velocity before the velocity grows. From rest with ay =
        // 1000 and dt = 0.1, the first frame moves nothing and leaves vy at 100; the second moves
        // 10 pixels down.
        s.x += s.vx * dt;
        s.y += s.vy * dt;
        s.vx += s.ax * dt;
        s.vy += s.ay * dt;
        const int trail = kFirstTrailId + i;
        dialog_->SetElementPos(trail, s.x, s.y);
        if (CPictureElement* e = dialog_->FindElement(trail)) e->keepParticles = true;
        if (s.y > kStarDropY) {
            // Below the drop line the slot is free for LaunchStar again, and its trail is stopped.
            s.state = ShootingStar::Free;
            if (CParticleSystem* system = Particles(trail)) system->Stop(true);
        }
    }
}

// Takes the lowest free slot. Slot i owns the elements kFirstBurstId + i and kFirstTrailId + i, so
// two stars in flight never share one.
void CPersonage::LaunchStar() {
    int i = 0;
    while (i < kShootingStars && stars_[size_t(i)].state != ShootingStar::Free) ++i;
    if (i == kShootingStars || !g_engine) return;
    ShootingStar& s = stars_[size_t(i)];
    // The first star has a fixed start and sets a fixed wait for the second; from then on both
    // place and delay are random.
    if (firstStar_) {
        s.x = kFirstStarX;
        s.y = kFirstStarY;
        firstStar_ = false;
        starDelay_ = kSecondStarWait;
    } else {
        s.x = g_engine->Random_Int(kStarXMin, kStarXMax);
        s.y = g_engine->Random_Int(kStarYMin, kStarYMax);
        starDelay_ = g_engine->Random_Float(kStarDelayMin, kStarDelayMax);
    }
    // Both elements are placed before they are fired, so that their effects begin at the new start
    // and not where the slot's last star ended.
    dialog_->SetElementPos(kFirstBurstId + i, s.x, s.y);
    dialog_->SetElementPos(kFirstTrailId + i, s.x, s.y);
    const float angle = g_engine->Random_Float(kStarAngleMin, kStarAngleMax);
    const int pull = g_engine->Random_Int(kStarPullMin, kStarPullMax);
    // Splits the pull along the angle: a pull of 2000 at the smallest angle gives about -994
    // across and 1736 down.
    s.ax = std::cos(angle) * pull;
    s.ay = std::sin(angle) * pull;
    // The slot still holds its last star's speed, so it is cleared and the new star falls from
    // rest.
    s.vx = s.vy = 0;
    dialog_->FireElement(kFirstBurstId + i);
    dialog_->FireElement(kFirstTrailId + i);
    s.state = ShootingStar::Burst;
    starClock_ = 0;
}
