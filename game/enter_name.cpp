/*
 * Edits a name key by key and shows it through display_, a buffer the dialog's text element points
 * to. OnKey changes only name_; Update copies it to the buffer with the caret, so typing shows at
 * the next frame. Close records the first answer and starts the fade, and the owner is told either
 * when the fade ends or from Update.
 */
#include "game/enter_name.h"

#include <cstring>

#include "engine/kiln.h"
#include "framework/bitmap_font.h"
#include "framework/pictures/pictures_set.h"
#include "framework/widgets/typed_character.h"
#include "game/screen_reports.h"

namespace {

constexpr double kCaretPeriod = 1.0;
// The caret is a blank for the first half second of each period and an underscore for the rest.
constexpr double kCaretShownAfter = 0.5;
constexpr double kFirstUpdate = 0.1;

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool IsNameCharacter(int c) {
    if (IsAsciiLetter(c) || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case ' ': case '-': case '!': case '$': case '@': case '&': case '*': case '+': case '.': case ',':
            return true;
        default:
            return false;
    }
}

CEnterName::CEnterName() = default;

// The dialog goes first: its element 10 points into display_.
CEnterName::~CEnterName() { dialog_.reset(); }

void CEnterName::Init(CMessage* owner, bool first) {
    owner_ = owner;
    dialog_ = std::make_unique<CPicturesSet>(this, 0);
    dialog_->Load(first ? kFirstNameFile : kNewNameFile);
    dialog_->FadeIn(-1);
    name_ = g_profileManager ? g_profileManager->MakeDefaultName() : std::string();
    // Update copies name_ into display_ without a length check, so the name must stay within
    // kMaxNameLength here as in OnKey; the two spare bytes hold the caret and the terminator.
    name_ = BoundedName(name_);
    dialog_->SetElementTextPtr(kNameTextId, display_);
    // Fills and centres the text before the first frame; the caret clock it advanced is set back
    // below.
    Update(kFirstUpdate);
    fresh_ = true;
    caretClock_ = 0;
}

void CEnterName::OnKey(int key, int character) {
    if (closing_) return;
    const int c = TypedCharacter(key, character, &IsNameCharacter);
    if (key == Key_Backspace || key == Key_Delete) {
        if (!name_.empty()) {
            // Erasing counts as editing the default name, so the next character is appended
            // instead of replacing what is left.
            fresh_ = false;
            name_.pop_back();
        }
        return;
    }
    if (key == Key_Enter) {
        Close(true);
        return;
    }
    if (!IsNameCharacter(c)) return;
    // The first character typed replaces the untouched default name, but a blank is added to its
    // end. A name never starts with a blank.
    if (fresh_ && c != ' ') name_.clear();
    if (name_.size() >= size_t(kMaxNameLength) || (c == ' ' && name_.empty())) return;
    name_.push_back(char(c));
    fresh_ = false;
}

void CEnterName::Update(double dt) {
    caretClock_ += dt;
    if (caretClock_ > kCaretPeriod) caretClock_ = 0;
    std::memcpy(display_, name_.data(), name_.size());
    display_[name_.size()] = caretClock_ > kCaretShownAfter ? '_' : ' ';
    display_[name_.size() + 1] = '\0';
    if (!dialog_) return;
    const CBitmapFont* font = dialog_->GetElementObject<CBitmapFont>(kNameTextId);
    // Measured without the caret, so blinking does not shift the name: a width of 100 puts it at
    // 513 - 50 = 463.
    const double width = font ? font->GetTextWidth(name_.c_str(), 1.0) : 0.0;
    dialog_->SetElementPos(kNameTextId, kNameCentreX - width / 2, kNameY);
    if (reportPending_) {
        // Cleared before the report, because the object may be gone when the call returns.
        reportPending_ = false;
        // The owner deletes this dialog in this call: nothing is touched afterwards.
        if (owner_) owner_->OnMessage(screen_report::kNameDialogClosed, nullptr);
    }
}

void CEnterName::Close(bool confirm) {
    // Only the first answer counts. Confirming an empty name returns before closing_ is set, so
    // typing can go on.
    if (closing_ || !dialog_) return;
    if (confirm && name_.empty()) return;
    closing_ = true;
    confirmed_ = confirm;
    // A dialog answered before it ever became visible has no fade to end, so its
    // set would never report: the next update reports instead.
    reportPending_ = dialog_->FadeValue() <= 0.0;
    dialog_->FadeOut(-1);
}

void CEnterName::OnMessage(int code, CPicturesSet* sender) {
    if (!dialog_ || sender != dialog_.get()) return;
    if (code == kConfirmId) {
        Close(true);
    } else if (code == kCancelId) {
        Close(false);
    } else if (code == kFadedOut) {
        // The owner deletes this dialog in this call: nothing is touched afterwards.
        if (owner_) owner_->OnMessage(screen_report::kNameDialogClosed, nullptr);
    }
}
