/*
 * Drives the name entry dialog and the player list on a fake engine, with dialog files kept in
 * memory and a profiles file in a scratch folder. Keys go in through OnKey and buttons through
 * OnMessage or simulated clicks; the results are read from the profile manager and from the codes
 * the owner records. An answer takes effect in two steps: the dialog starts closing at once, but
 * reports to its owner only when its fade has run out. The list holds the new-name dialog, the
 * delete question and the notice, and drops each after its fade. The code under test reaches the
 * managers through globals, which the fixture replaces and later puts back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "game/change_name.h"
#include "game/enter_name.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "services/string_table.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

// An engine whose Shift key the test holds.
class KeyboardKiln : public picturestest::LockableKiln {
public:
    // OnKey is not told about Shift, so the dialog has to ask the engine. Every key but Shift
    // reads as up.
    bool Input_GetKeyState(int key) override { return key == Key_Shift && shift; }
    bool shift = false;
};

std::string Dialog(const std::string& body) {
    // Both fades last half a second, which Settle's single step of one second outlasts.
    return "<ElementsList fadein=\"0.5\" fadeout=\"0.5\">" + body + "</ElementsList>";
}
// Buttons are 100 x 40; each id has a place of its own.
int ButtonX(int id) { return (id % 10) * 110; }
// The tens of an id choose the row and the units the column: 22 lies at x 220, y 100. Ids 1 to 6
// share the top row, and the buttons of the list's rows, 20 to 24, share the third.
int ButtonY(int id) { return (id / 10) * 50; }
std::string Button(int id) {
    return "<Button id=\"" + std::to_string(id) + "\" fname=\"dialogs\\btn.png\" x=\"" +
           std::to_string(ButtonX(id)) + "\" y=\"" + std::to_string(ButtonY(id)) + "\"/>";
}
// The text starts at 0, 0 with a dash, so any other place or content found later was set by the
// dialog.
std::string Text(int id) { return "<Text id=\"" + std::to_string(id) + "\" font=\"main\" x=\"0\" y=\"0\" txt=\"-\"/>"; }

// Member order matters: scope is built from kiln and so must come after it. Members are destroyed
// in reverse, so the managers go before the scratch folder and the engine they were set up on.
class NameDialogsTest : public ::testing::Test {
protected:
    NameDialogsTest() : scope(kiln) {
        kiln.ints[State_ScreenWidth] = kCanvasWidth;
        kiln.ints[State_ScreenHeight] = kCanvasHeight;
        kiln.AddPicture("fonts\\main.png", 512, 32);
        kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(kGlyphW, 20));
        kiln.AddFile("fonts\\fonts.xml", "<font name=\"main\" tex=\"main.png\" fnt=\"main.fnt\"/>");
        kiln.AddPicture("dialogs\\btn.png", 100, 40);
        const std::string okCancel = Button(1) + Button(2);
        kiln.AddFile("dialogs\\first_name.xml", Dialog(Text(10) + okCancel));
        kiln.AddFile("dialogs\\new_name.xml", Dialog(Text(10) + okCancel));
        std::string list;
        for (int id = 1; id <= 6; ++id) list += Button(id);
        // Each row of the list has a text, 10 to 14, and a button to pick it, 20 to 24. The list
        // finds them by these ids.
        for (int r = 0; r < CChangeName::kRows; ++r) list += Text(10 + r) + Button(20 + r);
        kiln.AddFile("dialogs\\change_name.xml", Dialog(list));
        kiln.AddFile("dialogs\\confirm_delete.xml", Dialog(Text(10) + okCancel));
        kiln.AddFile("dialogs\\cannot_delete.xml", Dialog(Button(2)));
        kiln.AddFile("dialogs\\already_name.xml", Dialog(Button(2)));

        // The old pointers are kept before the first one is replaced, so that the destructor can
        // restore exactly what was there.
        savedResources = g_resourceManager;
        savedStrings = g_stringTable;
        savedProfiles = g_profileManager;
        resources = std::make_unique<CResourceManager>();
        g_resourceManager = resources.get();
        // The fonts are read from the files added above, so those must already be in the engine at
        // this point.
        resources->LoadFonts();
        g_stringTable = &strings;
        // Set before the manager is created, so that it never works with a path outside the
        // scratch folder.
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        profiles = std::make_unique<CProfileManager>();
        g_profileManager = profiles.get();
    }
    ~NameDialogsTest() override {
        // This body runs before the members are destroyed, so by then no global points to an
        // object that is about to go.
        g_profileManager = savedProfiles;
        g_stringTable = savedStrings;
        g_resourceManager = savedResources;
        CProfileManager::SetProfilesPathForTesting("");
    }

    void AddPlayers(const std::vector<std::string>& names, int active) {
        // AddProfile gives a negative number when it refuses a name. With an empty manager, the
        // position in names is also the profile's index, which is what active refers to.
        for (const auto& n : names) ASSERT_GE(profiles->AddProfile(n, 0), 0) << n;
        profiles->SetActiveProfile(active);
    }
    // Runs a set's fade to its end, as frames do.
    static void Settle(CPicturesSet* set) {
        // Null is allowed because a dialog may already be gone. When a closing fade ends here its
        // owner may delete the dialog, so callers fetch the pointer anew afterwards.
        if (set) set->Update(1.0f, true);
    }
    // A key press as the keyboard delivers it: a letter key carries its character.
    static void Type(CEnterName& dialog, const std::string& text) {
        for (char c : text) {
            // Letter keys have the code of the capital: 'b' gives 98 - 97 + 65 = 66, the code of
            // 'B', while the character stays 'b'. Other characters serve as their own key code.
            const int key = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
            dialog.OnKey(key, c);
        }
    }

    static constexpr int kGlyphW = 10;
    KeyboardKiln kiln;
    FakeKiln::Scope scope;
    testsupport::ScratchFolder scratch;
    std::unique_ptr<CResourceManager> resources;
    CStringTable strings;
    std::unique_ptr<CProfileManager> profiles;
    CResourceManager* savedResources = nullptr;
    CStringTable* savedStrings = nullptr;
    CProfileManager* savedProfiles = nullptr;
    // Keeps the codes and senders in the order they arrive, so back() is the latest report.
    picturestest::RecordingOwner owner;
};

// --- typing ---

TEST_F(NameDialogsTest, TypingFollowsTheNameRules) {
    struct Key {
        // The two numbers OnKey receives. A character of 0 means the keyboard gave none, and the
        // dialog has to derive it from the key and Shift.
        int key, character;
        bool shift;
    };
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* name;
    };
    // A fresh default name is replaced by the first accepted character, but a blank or Backspace
    // edits it instead: "Player1" less one character plus x is "Playerx". Ignored signs leave it
    // fresh. The value -56 is the byte 200 seen as a signed char, so both forms must be refused.
    // The last case presses Backspace eight times on seven characters, which shows that one on an
    // empty name does no harm; a blank is then refused at the start but kept after the a.
    const Case cases[] = {
        {"a letter replaces the fresh default name", {{'A', 'a', false}}, "a"},
        {"a blank first keeps the default name", {{' ', ' ', false}, {'X', 'x', false}}, "Player1 x"},
        {"Shift makes a derived letter upper case", {{'A', 0, true}, {'B', 0, false}}, "Ab"},
        {"minus and period keys", {{189, 0, false}, {190, 0, false}, {'7', '7', false}}, "-.7"},
        {"the listed signs", {{0, '!', false}, {0, '$', false}, {0, '@', false}, {0, '&', false},
                              {0, '*', false}, {0, '+', false}, {0, ',', false}}, "!$@&*+,"},
        {"other signs are ignored and leave it fresh",
         {{0, '<', false}, {0, '"', false}, {0, '/', false}, {'Q', 'q', false}}, "q"},
        {"bytes of 128 and above are ignored",
         {{0, 200, false}, {0, -56, false}, {0, 0xE9, false}, {0, 255, false}}, "Player1"},
        {"Escape and keys without a character are ignored", {{Key_Escape, 27, false}, {112, 0, false}}, "Player1"},
        {"Backspace ends freshness", {{Key_Backspace, 8, false}, {'X', 'x', false}}, "Playerx"},
        {"Delete works as Backspace", {{Key_Delete, 0, false}, {Key_Delete, 0, false}}, "Playe"},
        {"no blank at the start of an empty name",
         {{Key_Backspace, 8, false}, {Key_Backspace, 8, false}, {Key_Backspace, 8, false}, {Key_Backspace, 8, false},
          {Key_Backspace, 8, false}, {Key_Backspace, 8, false}, {Key_Backspace, 8, false}, {Key_Backspace, 8, false},
          {' ', ' ', false}, {'A', 'a', false}, {' ', ' ', false}},
         "a "},
    };
    for (const Case& c : cases) {
        CEnterName dialog;
        dialog.Init(&owner, true);
        ASSERT_EQ(dialog.GetName(), "Player1") << c.what;
        for (const Key& k : c.keys) {
            // The dialog reads Shift while it handles the key, so the state has to be set before
            // each OnKey.
            kiln.shift = k.shift;
            dialog.OnKey(k.key, k.character);
        }
        kiln.shift = false;
        EXPECT_EQ(dialog.GetName(), c.name) << c.what;
        // No key in the table may close the dialog, and that includes Escape.
        EXPECT_FALSE(dialog.IsClosing()) << c.what;
    }
}

TEST_F(NameDialogsTest, NamesStopAtTwelveCharactersAndBackspaceStillWorks) {
    CEnterName dialog;
    dialog.Init(&owner, false);
    Type(dialog, "abcdefghijklmn");
    // Fourteen letters are typed and the last two are dropped. After one Backspace there is room
    // for a single character, so of "xy" only the x gets in.
    EXPECT_EQ(dialog.GetName(), "abcdefghijkl");
    dialog.OnKey(Key_Backspace, 8);
    EXPECT_EQ(dialog.GetName(), "abcdefghijk");
    Type(dialog, "xy");
    EXPECT_EQ(dialog.GetName(), "abcdefghijkx");

    // A long translation of the default name is cut to fit as well.
    strings.LoadFromText("<String en=\"Player\" tr=\"Mitspielerin und Freundin\"/>");
    CEnterName translated;
    translated.Init(&owner, false);
    // The word is cut, not the number: eleven letters and the 1 make twelve characters, so default
    // names still differ by their number.
    EXPECT_EQ(translated.GetName(), "Mitspieleri1");
}

TEST_F(NameDialogsTest, TheNameStaysCentredWithABlinkingCaret) {
    CEnterName dialog;
    dialog.Init(&owner, true);
    Type(dialog, "abc");
    dialog.Update(0.6);
    // The clock stands at 0.6 here, then at 0.9, and passes 1.0 at the third update. The caret
    // shows at the first two and is a blank after the restart, so the text keeps its length.
    EXPECT_STREQ(dialog.Display(), "abc_");
    CPictureElement* text = dialog.Dialog()->FindElement(CEnterName::kNameTextId);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->TextOf(), "abc_") << "element 10 shows the display";
    // Measured without the caret, because the name is centred on its own and must not shift when
    // the caret blinks.
    const double width = resources->FindFont("main")->GetTextWidth("abc", 1.0);
    ASSERT_GT(width, 0);
    EXPECT_DOUBLE_EQ(text->x, 513 - width / 2) << "centred on 513";
    EXPECT_DOUBLE_EQ(text->y, 280);
    dialog.Update(0.3);
    EXPECT_STREQ(dialog.Display(), "abc_");
    dialog.Update(0.2);  // past a second: the clock starts again
    EXPECT_STREQ(dialog.Display(), "abc ");
}

TEST_F(NameDialogsTest, EnterConfirmsButNeverAnEmptyName) {
    CEnterName dialog;
    dialog.Init(&owner, true);
    Settle(dialog.Dialog());
    // One Backspace for each of the seven characters of "Player1".
    for (int i = 0; i < 7; ++i) dialog.OnKey(Key_Backspace, 8);
    ASSERT_EQ(dialog.GetName(), "");
    dialog.OnKey(Key_Enter, 13);
    // The button must refuse an empty name just as the Enter key does.
    dialog.OnMessage(CEnterName::kConfirmId, dialog.Dialog());
    EXPECT_FALSE(dialog.IsClosing());
    Settle(dialog.Dialog());
    // Other reports, such as one for the finished fade-in, may have come; only the closing one
    // must not.
    EXPECT_TRUE(owner.codes.empty() || owner.codes.back() != screen_report::kNameDialogClosed);

    Type(dialog, "zoe");
    dialog.OnKey(Key_Enter, 13);
    EXPECT_TRUE(dialog.IsClosing());
    EXPECT_TRUE(dialog.IsConfirmed());
    Type(dialog, "x");  // too late: the answer stands
    EXPECT_EQ(dialog.GetName(), "zoe");
    Settle(dialog.Dialog());
    ASSERT_FALSE(owner.codes.empty());
    EXPECT_EQ(owner.codes.back(), screen_report::kNameDialogClosed);
    // The sender is null, so the owner has to recognise the dialog by the code alone.
    EXPECT_EQ(owner.senders.back(), nullptr);
}

TEST_F(NameDialogsTest, CancelReportsWithoutConfirming) {
    CEnterName dialog;
    dialog.Init(&owner, true);
    Settle(dialog.Dialog());
    dialog.OnMessage(CEnterName::kCancelId, dialog.Dialog());
    EXPECT_TRUE(dialog.IsClosing());
    Settle(dialog.Dialog());
    ASSERT_FALSE(owner.codes.empty());
    EXPECT_EQ(owner.codes.back(), screen_report::kNameDialogClosed);
    // Cancelling sends the same code as confirming, so the owner must ask IsConfirmed to tell them
    // apart.
    EXPECT_FALSE(dialog.IsConfirmed());
}

// --- the player list ---

std::vector<std::string> Shown(CChangeName& list) {
    // The texts are copied into strings, so a result stays as it was when the list scrolls or
    // changes later.
    std::vector<std::string> names;
    for (int r = 0; r < CChangeName::kRows; ++r)
        names.push_back(list.List()->GetElementText(CChangeName::kFirstRowTextId + r));
    return names;
}

TEST_F(NameDialogsTest, ListShowsFiveRowsAroundTheActivePlayerAndScrolls) {
    AddPlayers({"p0", "p1", "p2", "p3", "p4", "a longer one", "p6"}, 5);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    // With seven players and five rows the first visible can be 0 to 2. Player 5 has to be in
    // view, and starting at 1 puts it in the last row, since 1 + 4 = 5.
    EXPECT_EQ(list.FirstVisible(), 1);
    EXPECT_EQ(list.Selected(), 5);
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"p1", "p2", "p3", "p4", "a longer one"}));
    CPicturesSet& set = *list.List();
    for (int r = 0; r < CChangeName::kRows; ++r) {
        EXPECT_EQ(set.FindElement(20 + r)->active, r != 4) << "the selected row's button is off, row " << r;
        EXPECT_DOUBLE_EQ(set.FindElement(10 + r)->scale, r == 4 ? 0.85 : 1.0) << "row " << r;
    }
    EXPECT_TRUE(set.FindElement(CChangeName::kScrollUpId)->active);
    EXPECT_TRUE(set.FindElement(CChangeName::kScrollDownId)->active);

    list.OnMessage(CChangeName::kScrollDownId, &set);
    // The first press moves from 1 to 2, the last start that fills all rows (7 - 5); the second
    // changes nothing. Likewise the third press upward stays at 0.
    list.OnMessage(CChangeName::kScrollDownId, &set);
    EXPECT_EQ(list.FirstVisible(), 2);
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"p2", "p3", "p4", "a longer one", "p6"}));
    EXPECT_FALSE(set.FindElement(CChangeName::kScrollDownId)->active);
    for (int i = 0; i < 3; ++i) list.OnMessage(CChangeName::kScrollUpId, &set);
    EXPECT_EQ(list.FirstVisible(), 0);
    EXPECT_FALSE(set.FindElement(CChangeName::kScrollUpId)->active);

    // Picking a row selects it; confirming makes it active and closes the list.
    list.OnMessage(21, &set);
    // A row button picks by position: row 1 with the list starting at 0 is player 1. After
    // scrolling, the same button would mean another player.
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_FALSE(set.FindElement(21)->active);
    EXPECT_EQ(profiles->GetActiveIndex(), 5) << "not before confirming";
    list.OnMessage(CChangeName::kConfirmId, &set);
    EXPECT_EQ(profiles->GetActiveIndex(), 1);
    Settle(list.List());
    ASSERT_FALSE(owner.codes.empty());
    EXPECT_EQ(owner.codes.back(), screen_report::kPlayerDialogClosed);
    EXPECT_TRUE(list.ProfileChanged());
    EXPECT_FALSE(std::filesystem::exists(scratch / "Profiles.dat")) << "the list never saves";
}

TEST_F(NameDialogsTest, FewPlayersLeaveRowsEmptyAndCancelChangesNothing) {
    AddPlayers({"solo", "duo"}, 0);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    // Rows without a player show a single blank rather than keeping the dash from the dialog file.
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"solo", "duo", " ", " ", " "}));
    EXPECT_EQ(list.RowProfile(2), -1);
    list.OnMessage(23, list.List());  // an empty row
    // Row 3 has no profile behind it, so picking it must leave the selection alone.
    EXPECT_EQ(list.Selected(), 0);
    list.OnMessage(21, list.List());
    // Player 1 has just been selected; cancelling drops that choice, and player 0 stays active.
    list.OnMessage(CChangeName::kCancelId, list.List());
    Settle(list.List());
    EXPECT_EQ(owner.codes.back(), screen_report::kPlayerDialogClosed);
    EXPECT_FALSE(list.ProfileChanged());
    EXPECT_EQ(profiles->GetActiveIndex(), 0);
}

TEST_F(NameDialogsTest, DeletingAsksFirstAndMovesTheActivePlayerSensibly) {
    struct Case {
        const char* what;
        int active, selected;
        const char* activeAfter;
        std::vector<std::string> left;
    } cases[] = {
        {"the active first player: the next one becomes active", 0, 0, "b", {"b", "c"}},
        {"the active last player: the previous one becomes active", 2, 2, "b", {"a", "b"}},
        {"the active middle player: the previous one", 1, 1, "a", {"a", "c"}},
        {"another player: the active one stays", 2, 0, "c", {"b", "c"}},
    };
    for (const Case& c : cases) {
        profiles = std::make_unique<CProfileManager>();
        // The assignment above has destroyed the previous manager, so the global must be moved to
        // the new one before anything uses it.
        g_profileManager = profiles.get();
        AddPlayers({"a", "b", "c"}, c.active);
        CChangeName list;
        list.Show(&owner);
        Settle(list.List());
        // Three players fit without scrolling, so the row number is also the profile index.
        list.OnMessage(20 + c.selected, list.List());
        list.OnMessage(CChangeName::kDeleteId, list.List());
        ASSERT_NE(list.Confirmation(), nullptr) << c.what;
        EXPECT_STREQ(list.Confirmation()->GetElementText(10), profiles->GetProfile(c.selected)->name.c_str());
        Settle(list.Confirmation());
        // "Keep" first: nothing happens.
        list.OnMessage(CChangeName::kDeleteNoId, list.Confirmation());
        Settle(list.Confirmation());
        EXPECT_EQ(list.Confirmation(), nullptr) << c.what;
        // Declining keeps the selection too, which is why the next press of delete asks about the
        // same player without picking the row again.
        EXPECT_EQ(profiles->GetProfileCount(), 3) << c.what;

        list.OnMessage(CChangeName::kDeleteId, list.List());
        Settle(list.Confirmation());
        list.OnMessage(CChangeName::kDeleteYesId, list.Confirmation());
        // The deletion happens at the answer, before the question has faded. When a is deleted
        // while c is active, c moves from index 2 to 1, so it must be followed by name and not by
        // its old index.
        EXPECT_EQ(profiles->GetName(), c.activeAfter) << c.what;
        std::vector<std::string> left;
        for (int i = 0; i < profiles->GetProfileCount(); ++i) left.push_back(profiles->GetProfile(i)->name);
        EXPECT_EQ(left, c.left) << c.what;
        // Deleting c at index 2 leaves two players, so a selection still at 2 would point past the
        // end.
        EXPECT_LT(list.Selected(), profiles->GetProfileCount()) << c.what;
        Settle(list.Confirmation());
        EXPECT_EQ(list.Confirmation(), nullptr) << c.what;
        list.OnMessage(CChangeName::kCancelId, list.List());
        Settle(list.List());
        // Cancelling the list does not bring a deleted player back. The change is flagged even
        // where the same player stays active, as in the last case.
        EXPECT_TRUE(list.ProfileChanged()) << c.what;
    }
}

TEST_F(NameDialogsTest, TheOnlyPlayerCannotBeDeleted) {
    AddPlayers({"solo"}, 0);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    list.OnMessage(CChangeName::kDeleteId, list.List());
    // With one player the list goes straight to the notice and never asks, so there is no answer
    // that could empty the profiles.
    EXPECT_EQ(list.Confirmation(), nullptr);
    ASSERT_NE(list.Notice(), nullptr);
    Settle(list.Notice());
    list.OnMessage(CChangeName::kNoticeCloseId, list.Notice());
    Settle(list.Notice());
    EXPECT_EQ(list.Notice(), nullptr);
    EXPECT_EQ(profiles->GetProfileCount(), 1);
}

TEST_F(NameDialogsTest, AddingAPlayerByTyping) {
    AddPlayers({"Player1", "Anna"}, 1);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());

    // The cases build on each other: two players become three with "zed", stay three when "Anna"
    // is refused, become four with "anna" and stay four after the cancel.
    struct Case {
        const char* what;
        std::string typed;  // after clearing the default name with one letter
        bool confirm;
        int countAfter;
        bool refused;
    } cases[] = {
        {"a new name is added and selected", "zed", true, 3, false},
        {"a taken name is refused with a notice", "Anna", true, 3, true},
        {"names differing in case are different", "anna", true, 4, false},
        {"a cancelled dialog adds nothing", "bob", false, 4, false},
    };
    for (const Case& c : cases) {
        list.OnMessage(CChangeName::kAddId, list.List());
        ASSERT_NE(list.NewNameDialog(), nullptr) << c.what;
        // "Player1" is taken, so the next number is offered. No case adds "Player2", so every new
        // dialog offers it again.
        EXPECT_EQ(list.NewNameDialog()->GetName(), "Player2") << c.what;
        Settle(list.NewNameDialog()->Dialog());
        for (char ch : c.typed) {
            // With a character of 0 the case of the letter comes from Shift alone, so it is held
            // for the capital of "Anna" only.
            kiln.shift = ch >= 'A' && ch <= 'Z';
            list.OnKey(ch >= 'a' ? ch - 'a' + 'A' : ch, 0);  // letters from their keys alone
        }
        kiln.shift = false;
        list.Update(0.1);
        EXPECT_EQ(list.NewNameDialog()->GetName(), c.typed) << c.what;
        if (c.confirm)
            list.OnKey(Key_Enter, 13);
        else
            list.NewNameDialog()->OnMessage(CEnterName::kCancelId, list.NewNameDialog()->Dialog());
        Settle(list.NewNameDialog()->Dialog());
        EXPECT_EQ(list.NewNameDialog(), nullptr) << c.what;
        EXPECT_EQ(profiles->GetProfileCount(), c.countAfter) << c.what;
        EXPECT_EQ(list.Notice() != nullptr, c.refused) << c.what;
        // The notice has to be closed before the next case, since it lies on top of the list.
        if (c.refused) {
            Settle(list.Notice());
            list.OnMessage(CChangeName::kNoticeCloseId, list.Notice());
            Settle(list.Notice());
        } else if (c.confirm) {
            // A new profile goes to the end, so its index is the new count less one, and the list
            // selects it.
            EXPECT_EQ(list.Selected(), c.countAfter - 1) << c.what;
            EXPECT_EQ(profiles->GetProfile(list.Selected())->name, c.typed) << c.what;
        }
        EXPECT_EQ(profiles->GetName(), "Anna") << "a new player is not active before the list is confirmed";
    }
    list.OnMessage(CChangeName::kConfirmId, list.List());
    // The cancelled "bob" left the selection on "anna", added before it, so confirming makes that
    // player active.
    EXPECT_EQ(profiles->GetName(), "anna");
}

// The name is typed and confirmed before the new-name dialog has shown a single
// frame: it still closes.
TEST_F(NameDialogsTest, AddedPlayersScrollIntoViewEvenWhenConfirmedAtOnce) {
    AddPlayers({"p0", "p1", "p2", "p3", "p4"}, 0);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    list.OnMessage(CChangeName::kAddId, list.List());
    Type(*list.NewNameDialog(), "new");
    list.OnKey(Key_Enter, 13);
    // One short frame is enough: a dialog that never became visible has nothing to fade out.
    list.Update(0.016);
    ASSERT_EQ(list.NewNameDialog(), nullptr);
    EXPECT_EQ(list.Selected(), 5);
    // The new player has index 5, so the five rows must start at 1 to include it.
    EXPECT_EQ(list.FirstVisible(), 1);
    EXPECT_EQ(Shown(list).back(), "new");
}

TEST_F(NameDialogsTest, ClicksReachTheTopmostDialogOnly) {
    AddPlayers({"a", "b", "c"}, 0);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    auto click = [](CPicturesSet* set, int id) {
        // Aims at the middle of a 100 x 40 button, then releases at the same spot: id 22 is hit at
        // 270, 120.
        set->OnLButtonDown(ButtonX(id) + 50, ButtonY(id) + 20);
        set->OnLButtonUp(ButtonX(id) + 50, ButtonY(id) + 20);
    };
    click(list.List(), 22);
    EXPECT_EQ(list.Selected(), 2);
    click(list.List(), CChangeName::kAddId);
    ASSERT_NE(list.NewNameDialog(), nullptr);
    Settle(list.NewNameDialog()->Dialog());
    click(list.List(), CChangeName::kCancelId);  // covered by the new-name dialog
    // The click went to the list itself, yet it must neither act there nor pass through to the
    // dialog above.
    EXPECT_FALSE(list.NewNameDialog()->IsClosing());
    click(list.NewNameDialog()->Dialog(), CEnterName::kCancelId);
    Settle(list.NewNameDialog()->Dialog());
    EXPECT_EQ(list.NewNameDialog(), nullptr);
    // With the upper dialog gone the list takes clicks again, and the row picked before is still
    // selected.
    click(list.List(), CChangeName::kConfirmId);
    EXPECT_EQ(profiles->GetName(), "c");
}

// Without their files the dialogs are empty, yet still answer keys and close.
TEST_F(NameDialogsTest, MissingDialogFilesDoNotTrapThePlayer) {
    // Removed before the list is shown, because the dialogs look for their files when they are
    // opened.
    kiln.files.erase("dialogs\\new_name.xml");
    kiln.files.erase("dialogs\\change_name.xml");
    AddPlayers({"a"}, 0);
    CChangeName list;
    list.Show(&owner);
    Settle(list.List());
    list.OnMessage(CChangeName::kAddId, list.List());
    ASSERT_NE(list.NewNameDialog(), nullptr);
    Settle(list.NewNameDialog()->Dialog());
    Type(*list.NewNameDialog(), "bo");
    // Passes time for the caret while there is no text element to put the name into; this must do
    // no harm.
    list.Update(0.6);
    list.OnKey(Key_Enter, 13);
    Settle(list.NewNameDialog()->Dialog());
    EXPECT_EQ(list.NewNameDialog(), nullptr);
    // The name lives in the dialog and not in its text element, so it can be typed and added
    // without anything on screen.
    EXPECT_TRUE(profiles->NameExists("bo"));
    list.OnMessage(CChangeName::kCancelId, list.List());
    Settle(list.List());
    ASSERT_FALSE(owner.codes.empty());
    EXPECT_EQ(owner.codes.back(), screen_report::kPlayerDialogClosed);
}

}  // namespace
