/*
 * Shows a window of five rows over the profile manager's list and turns button codes into changes
 * there. Codes enter through OnMessage, which picks a handler by the set that sent them. A change
 * to selected_ or firstVisible_ is followed by RefreshList, which rewrites the rows and rowMap_,
 * and a later row click is looked up in that map. Deleting and adding go through a second dialog,
 * whose answer comes back the same way.
 */
#include "game/change_name.h"

#include "framework/pictures/pictures_set.h"
#include "game/enter_name.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"

namespace {

// Compared with a strict greater-than: a name of 10 bytes keeps scale 1.0, one of 11 is drawn at
// 0.85.
constexpr int kLongNameLength = 10;
constexpr double kLongNameScale = 0.85;
constexpr const char* kEmptyRow = " ";

// RefreshList relies on the 0 for a null manager: its fill loop then never runs, so the pointer is
// not touched.
int ProfileCount() { return g_profileManager ? g_profileManager->GetProfileCount() : 0; }

}  // namespace

CChangeName::CChangeName() = default;

// Defined here, where CPicturesSet and CEnterName are complete types, as the unique_ptr members
// need in order to delete them.
CChangeName::~CChangeName() {
    list_.reset();
    newName_.reset();
    notice_.reset();
    confirmation_.reset();
}

// Each set gets this object as its receiver, so its answers arrive in OnMessage with the set as
// sender.
std::unique_ptr<CPicturesSet> CChangeName::OpenDialog(const char* file) {
    auto set = std::make_unique<CPicturesSet>(this, 0);
    set->Load(file);
    set->FadeIn(-1);
    return set;
}

void CChangeName::Show(CMessage* owner) {
    owner_ = owner;
    list_ = OpenDialog(kListFile);
    firstVisible_ = 0;
    selected_ = g_profileManager ? g_profileManager->GetActiveIndex() : 0;
    // An active index beyond the first page lands in the bottom row: index 7 gives 7 - 4 = 3, so
    // rows show 3 to 7.
    if (selected_ > kRows - 1) firstVisible_ = selected_ - (kRows - 1);
    nameAtOpen_ = g_profileManager ? g_profileManager->GetName() : std::string();
    deleted_ = false;
    profileChanged_ = false;
    RefreshList();
}

void CChangeName::OnKey(int key, int character) {
    if (newName_) newName_->OnKey(key, character);
}

// The dialog may report from inside this call, and OnNewName then deletes it, so newName_ must be
// tested again before any use after it.
void CChangeName::Update(double dt) {
    if (newName_) newName_->Update(dt);
}

// Every row is blanked and mapped to -1 first, then filled from firstVisible_; without the first
// pass a shorter list would leave old names and indices behind.
void CChangeName::RefreshList() {
    if (!list_) return;
    for (int r = 0; r < kRows; ++r) {
        list_->SetElementText(kFirstRowTextId + r, kEmptyRow);
        list_->SetElementActive(kFirstRowButtonId + r, true);
        rowMap_[size_t(r)] = -1;
    }
    const int count = ProfileCount();
    for (int r = 0, i = firstVisible_; r < kRows && i < count; ++r, ++i) {
        if (i < 0) continue;
        const std::string& name = g_profileManager->GetProfile(i)->name;
        list_->SetElementText(kFirstRowTextId + r, name.c_str());
        list_->SetElementScale(kFirstRowTextId + r, name.size() > size_t(kLongNameLength) ? kLongNameScale : 1.0);
        // The selected row's button is switched off and the others stay on, so a change of
        // selection needs a full refresh.
        list_->SetElementActive(kFirstRowButtonId + r, i != selected_);
        rowMap_[size_t(r)] = i;
    }
    list_->SetElementActive(kScrollUpId, firstVisible_ > 0);
    // With 7 profiles the last start is 2, where the down button goes off; with 5 or fewer it is
    // off from the start.
    list_->SetElementActive(kScrollDownId, firstVisible_ < count - kRows);
}

void CChangeName::ScrollToSelected() { firstVisible_ = selected_ > kRows - 1 ? selected_ - (kRows - 1) : 0; }

// The sender must be checked before the code, because ids overlap: 2 is cancel in the list, No in
// the confirmation and close in a notice.
void CChangeName::OnMessage(int code, CPicturesSet* sender) {
    if (!sender) {
        if (code == screen_report::kNameDialogClosed && newName_) OnNewName();
        return;
    }
    if (sender == list_.get()) {
        OnListAnswer(code);
    } else if (sender == confirmation_.get()) {
        OnConfirmationAnswer(code);
    } else if (sender == notice_.get()) {
        if (code == kNoticeCloseId)
            notice_->FadeOut(-1);
        else if (code == kFadedOut)
            notice_.reset();
    }
}

void CChangeName::OnListAnswer(int code) {
    const int count = ProfileCount();
    if (code == kConfirmId) {
        if (selected_ < count) g_profileManager->SetActiveProfile(selected_);
        list_->FadeOut(-1);
    } else if (code == kCancelId) {
        // Cancel only skips SetActiveProfile; profiles added or deleted meanwhile stay so.
        list_->FadeOut(-1);
    } else if (code == kAddId) {
        newName_ = std::make_unique<CEnterName>();
        newName_->Init(this, false);
    } else if (code == kDeleteId) {
        if (selected_ < 0 || selected_ >= count) return;
        if (count == 1) {
            notice_ = OpenDialog(kCannotDeleteFile);
        } else {
            confirmation_ = OpenDialog(kConfirmDeleteFile);
            confirmation_->SetElementText(kConfirmNameTextId, g_profileManager->GetProfile(selected_)->name.c_str());
        }
    } else if (code == kScrollUpId) {
        if (firstVisible_ > 0) --firstVisible_;
        RefreshList();
    } else if (code == kScrollDownId) {
        if (firstVisible_ < count - kRows) ++firstVisible_;
        RefreshList();
    } else if (code >= kFirstRowButtonId && code < kFirstRowButtonId + kRows) {
        // Code 22 is row 2, which holds profile 5 when firstVisible_ is 3. An empty row gives -1
        // and leaves the selection alone.
        const int profile = rowMap_[size_t(code - kFirstRowButtonId)];
        if (profile != -1) selected_ = profile;
        RefreshList();
    } else if (code == kFadedOut) {
        // Set before the report, since the owner reads it during that call. A deletion counts even
        // if the active name is the same as at opening.
        profileChanged_ = deleted_ || (g_profileManager && g_profileManager->GetName() != nameAtOpen_);
        // The owner deletes this list in this call: nothing is touched afterwards.
        if (owner_) owner_->OnMessage(screen_report::kPlayerDialogClosed, nullptr);
    }
}

void CChangeName::OnConfirmationAnswer(int code) {
    if (code == kDeleteYesId) {
        // The only player is never deleted, whatever happened since the question.
        if (g_profileManager && ProfileCount() > 1 && selected_ >= 0 && selected_ < ProfileCount()) {
            const int active = g_profileManager->GetActiveIndex();
            // When the active profile is the one to go, the one before it is made active first; at
            // index 0 there is none before it, so this step is skipped.
            if (selected_ == active && active > 0) g_profileManager->SetActiveProfile(active - 1);
            g_profileManager->DeleteProfile(selected_);
            // Deleting the last of 4 profiles (index 3) leaves 3, so the selection moves to index
            // 2.
            if (selected_ > ProfileCount() - 1) selected_ = ProfileCount() - 1;
            ScrollToSelected();
            RefreshList();
            deleted_ = true;
        }
        confirmation_->FadeOut(-1);
    } else if (code == kDeleteNoId) {
        confirmation_->FadeOut(-1);
    } else if (code == kFadedOut) {
        confirmation_.reset();
    }
}

void CChangeName::OnNewName() {
    // Called from the new-name dialog's own report: it is deleted here, and nothing
    // of it is touched afterwards.
    std::unique_ptr<CEnterName> dialog = std::move(newName_);
    if (!dialog->IsConfirmed() || !g_profileManager) return;
    const std::string name = dialog->GetName();
    if (g_profileManager->NameExists(name)) {
        // The dialog goes before the notice opens, so the two never stand together; name is a copy
        // and outlives it.
        dialog.reset();
        notice_ = OpenDialog(kAlreadyNameFile);
        return;
    }
    // A negative index means nothing was added, and the selection stays. A new profile is only
    // selected here; confirming the list makes it active.
    const int index = g_profileManager->AddProfile(name, 0);
    if (index >= 0) {
        selected_ = index;
        ScrollToSelected();
        RefreshList();
    }
}
