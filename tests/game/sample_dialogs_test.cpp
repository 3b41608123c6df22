// Our sample content for the profiles and the name dialogs, read the way the game
// reads it: the level list has enough match-3 rows for replays, and every dialog
// file has the elements the dialogs address.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "game/change_name.h"
#include "game/enter_name.h"
#include "game/profile_manager.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The real data files are checked for what the code asks of them, without starting the program.
// The folder is found from this source's own path by going up three levels, from the file past
// game and tests to the root, and then into data. The level list goes through a FakeKiln into a
// real CProfileManager, while the dialog files are parsed directly with TinyXML and their ids
// compared with the constants of the dialog classes.
fs::path DataFolder() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

TEST(SampleContent, LevelListHasAtLeastSixMatch3Rows) {
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    // The file is registered under the backslash name by which the manager asks for it, and this
    // must happen before LoadLevelList.
    kiln.AddFile("level\\levels.xml", testsupport::ReadFileBytes(DataFolder() / "level" / "levels.xml"));
    CProfileManager m;
    m.LoadLevelList();
    int m3 = 0;
    // Rows count from 1, so the last row is GetLevelCount itself. The comparison adds 1 for a
    // match-3 row and 0 for others.
    for (int row = 1; row <= m.GetLevelCount(); ++row) m3 += m.GetLevelRow(row)->kind == LevelKind_M3;
    EXPECT_GE(m3, 6);
    // Here n counts match-3 levels only, not rows of the list. Each one from 1 to the number found
    // above must lead to a file number.
    for (int n = 1; n <= m3; ++n) EXPECT_GT(m.FileNumberOfM3Level(n), 0) << "match-3 level " << n;
}

TEST(SampleContent, DialogFilesHaveTheElementsTheDialogsUse) {
    // The ids each file must hold, by kind. Elements beyond these are allowed, and an empty set
    // asks for nothing of that kind.
    struct Needs {
        const char* file;
        std::set<int> texts;
        std::set<int> buttons;
    } needs[] = {
        {"first_name.xml", {CEnterName::kNameTextId}, {CEnterName::kConfirmId}},
        {"new_name.xml", {CEnterName::kNameTextId}, {CEnterName::kConfirmId, CEnterName::kCancelId}},
        {"change_name.xml", {10, 11, 12, 13, 14}, {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24}},
        {"confirm_delete.xml", {CChangeName::kConfirmNameTextId}, {CChangeName::kDeleteYesId, CChangeName::kDeleteNoId}},
        {"cannot_delete.xml", {}, {CChangeName::kNoticeCloseId}},
        {"already_name.xml", {}, {CChangeName::kNoticeCloseId}},
    };
    for (const Needs& n : needs) {
        const std::string text = testsupport::ReadFileBytes(DataFolder() / "dialogs" / n.file);
        TiXmlDocument doc;
        // The legacy encoding makes TinyXML take the bytes as they are, without treating them as
        // UTF-8.
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        ASSERT_FALSE(doc.Error()) << n.file << ": " << doc.ErrorDesc();
        std::set<int> texts, buttons;
        // A file may hold several ElementsList blocks side by side at its top level, and the ids
        // of all of them are gathered.
        for (const TiXmlElement* list = doc.FirstChildElement("ElementsList"); list;
             list = list->NextSiblingElement("ElementsList"))
            for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
                // The query leaves the variable alone when the attribute is missing, so such an
                // element counts as id 0.
                int id = 0;
                e->QueryIntAttribute("id", &id);
                const std::string kind = e->Value();
                // A text needs a text of its own so that the game can write into it.
                if (kind == "Text" && e->Attribute("txt") && e->Attribute("font")) texts.insert(id);
                // Texts and buttons are kept apart, so a button does not satisfy a need for a text
                // with the same id.
                if (kind == "Button" && e->Attribute("fname")) buttons.insert(id);
            }
        for (int id : n.texts) EXPECT_TRUE(texts.count(id)) << n.file << ": text " << id;
        for (int id : n.buttons) EXPECT_TRUE(buttons.count(id)) << n.file << ": button " << id;
    }
}

}  // namespace
