// CChangeName: the list of players, opened from the main menu.
//
// It shows up to kRows names with scroll buttons ("dialogs\change_name.xml"), lets
// the player pick one (confirm makes it active), add one (through a CEnterName on
// "dialogs\new_name.xml") or delete one after a confirmation
// ("dialogs\confirm_delete.xml"). The only player cannot be deleted
// ("dialogs\cannot_delete.xml"), nor a name taken twice ("dialogs\already_name.xml").
// At most one of the confirmation, a notice or the new-name dialog is open above the
// list. When the list has faded out it reports screen_report::kPlayerDialogClosed to
// its owner with no sender; the owner reads ProfileChanged and deletes it. The list never writes
// Profiles.dat: its changes reach the file with the next save. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "framework/pictures/message.h"

class CEnterName;
class CPicturesSet;

class CChangeName : public CMessage {
public:
    static constexpr int kRows = 5;
    static constexpr const char* kListFile = "dialogs\\change_name.xml";
    static constexpr const char* kConfirmDeleteFile = "dialogs\\confirm_delete.xml";
    static constexpr const char* kCannotDeleteFile = "dialogs\\cannot_delete.xml";
    static constexpr const char* kAlreadyNameFile = "dialogs\\already_name.xml";
    // Elements of the list.
    static constexpr int kConfirmId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kAddId = 3;
    static constexpr int kDeleteId = 4;
    static constexpr int kScrollUpId = 5;
    static constexpr int kScrollDownId = 6;
    static constexpr int kFirstRowTextId = 10;
    static constexpr int kFirstRowButtonId = 20;
    // Elements of the confirmation and the notices.
    static constexpr int kDeleteYesId = 1;
    static constexpr int kDeleteNoId = 2;
    static constexpr int kNoticeCloseId = 2;
    static constexpr int kConfirmNameTextId = 10;

    CChangeName();
    ~CChangeName() override;
    CChangeName(const CChangeName&) = delete;
    CChangeName& operator=(const CChangeName&) = delete;

    // Opens the list for the owner, which must outlive it.
    void Show(CMessage* owner);
    // Keys go to the new-name dialog while it is open.
    void OnKey(int key, int character);
    void Update(double dt);
    void OnMessage(int code, CPicturesSet* sender) override;
    void RefreshList();

    // After its report: a profile was deleted or another one is active.
    bool ProfileChanged() const { return profileChanged_; }

    // Views for the owner and for tests.
    CPicturesSet* List() const { return list_.get(); }
    CPicturesSet* Confirmation() const { return confirmation_.get(); }
    CPicturesSet* Notice() const { return notice_.get(); }
    CEnterName* NewNameDialog() const { return newName_.get(); }
    int FirstVisible() const { return firstVisible_; }
    int Selected() const { return selected_; }
    // The profile index shown in row r (0..kRows-1), -1 for an empty row.
    int RowProfile(int r) const { return rowMap_[size_t(r)]; }

private:
    void OnListAnswer(int code);
    void OnConfirmationAnswer(int code);
    void OnNewName();
    std::unique_ptr<CPicturesSet> OpenDialog(const char* file);
    void ScrollToSelected();

    std::unique_ptr<CPicturesSet> list_;
    std::unique_ptr<CPicturesSet> confirmation_;
    std::unique_ptr<CEnterName> newName_;
    std::unique_ptr<CPicturesSet> notice_;
    CMessage* owner_ = nullptr;
    int firstVisible_ = 0;
    int selected_ = 0;
    std::array<int, kRows> rowMap_{-1, -1, -1, -1, -1};
    std::string nameAtOpen_;
    bool deleted_ = false;
    bool profileChanged_ = false;
};
