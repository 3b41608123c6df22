/*
 * Wraps one picture set in a closable bubble. Create has to come first, since OnMessage and Close
 * do nothing without a set. Both ways of closing only start a fade; the set's kFadedOut message
 * then sends the report, whose code follows the mode held at that moment.
 */
#include "game/hint.h"

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/pictures/pictures_links.h"
#include "framework/pictures/pictures_set.h"
#include "game/screen_reports.h"

CHint::CHint() = default;
CHint::~CHint() = default;

void CHint::Create(CMessage* owner, const char* fileName, int mode) {
    const char* name = fileName ? fileName : "";
    if (g_engine) g_engine->System_Log("hint %s creating", name);
    mode_ = mode;
    owner_ = owner;
    set_.reset();
    set_ = std::make_unique<CPicturesSet>(this, kSetZ);
    set_->Load(name);
    if (mode_ == 0 || !set_->FindElement(kCloseId))
        set_->AddTouch(kCloseId, -kCloseArea, -kCloseArea, kCloseArea, kCloseArea);
    set_->FadeIn(-1);
    sound_ = pictures_links::GetSample(kSound);
    if (mode_ == 0) pictures_links::PlaySample(sound_);
    file_ = name;
}

int CHint::ReportCode() const {
    switch (mode_) {
    case 1:
        return screen_report::kHintMode1Closed;
    case 2:
        return screen_report::kHintMode2Closed;
    default:
        return screen_report::kHintClosed;
    }
}

void CHint::OnMessage(int code, CPicturesSet* sender) {
    if (!set_ || sender != set_.get()) return;
    if (code == kCloseId) {
        // A click in the first second is dropped and not remembered, so the user has to click
        // again.
        if (set_->Age() > kMinShownSeconds) set_->FadeOut(-1);
        return;
    }
    if (code == kFadedOut && owner_) owner_->OnMessage(ReportCode(), nullptr);  // may delete this hint
}

void CHint::Close() {
    if (set_) set_->FadeOut(-1);
}
