// CEnterName: the dialog that asks for a player's name, and the rules of typed names.
//
// It opens as "dialogs\first_name.xml" at the first start (owned by the game screen)
// or as "dialogs\new_name.xml" when a player is added (owned by the player list),
// with the next free default name. The keyboard reaches it through OnKey; element 10
// shows the name with a blinking caret, centred on x = 513. Confirming (Enter or
// element 1) or cancelling (element 2) fades it out; when the fade has ended it
// reports screen_report::kNameDialogClosed to its owner with no sender, and the owner reads IsConfirmed
// and GetName and deletes it (an answer given before the dialog was ever visible is
// reported by the next Update instead, which the owner calls every frame). An empty name cannot be confirmed: the dialog stays
// open. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/pictures/message.h"
#include "game/profile_manager.h"

class CPicturesSet;

// Whether a typed character may stand in a name: ASCII letters and digits, blank and
// - ! $ @ & * + . , (any int, bytes of 128 and above included, is safe to ask).
bool IsNameCharacter(int c);

class CEnterName : public CMessage {
public:
    static constexpr const char* kFirstNameFile = "dialogs\\first_name.xml";
    static constexpr const char* kNewNameFile = "dialogs\\new_name.xml";
    static constexpr int kConfirmId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kNameTextId = 10;
    static constexpr double kNameCentreX = 513;
    static constexpr double kNameY = 280;

    CEnterName();
    ~CEnterName() override;
    CEnterName(const CEnterName&) = delete;
    CEnterName& operator=(const CEnterName&) = delete;

    // Opens the dialog (first_name.xml when first, else new_name.xml) for the owner,
    // which must outlive it. The name starts as CProfileManager::MakeDefaultName.
    void Init(CMessage* owner, bool first);
    // A key press: the Windows virtual-key code and the event's character.
    void OnKey(int key, int character);
    void Update(double dt);
    void OnMessage(int code, CPicturesSet* sender) override;

    const std::string& GetName() const { return name_; }
    bool IsConfirmed() const { return confirmed_; }
    // True once it is fading out after a confirm or a cancel.
    bool IsClosing() const { return closing_; }
    const char* Display() const { return display_; }
    CPicturesSet* Dialog() const { return dialog_.get(); }

private:
    void Close(bool confirm);

    CMessage* owner_ = nullptr;
    std::string name_;
    // The name and the caret, shown by element 10 (which points here).
    char display_[kMaxNameLength + 2] = {};
    bool confirmed_ = false;
    bool fresh_ = false;
    bool closing_ = false;
    bool reportPending_ = false;
    double caretClock_ = 0;
    std::unique_ptr<CPicturesSet> dialog_;
};
