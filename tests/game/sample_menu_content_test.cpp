// Our sample content for the main menu, the options, the help and the dialogs every
// mini-game shares, read the way the game reads it: every file parses and holds,
// under the right kind, each element the screens address.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/help.h"
#include "game/main_menu.h"
#include "game/minigames/mini_game.h"
#include "game/options.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A table of files and needed ids is held against what the files really contain. ElementsOf reads
// one file below the data folder, which is found by going up three levels from this source, and
// returns the ids of its complete elements sorted by kind. The test then looks up each needed id
// under its kind, so an element of the wrong kind, or one that lacks a required attribute, is
// reported just like a missing one. When a screen starts to use another element, its id belongs in
// the table.
fs::path DataFolder() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

// The ids of each element kind a file holds (a Button or Texture only with a picture,
// a Text only with its font and text, a Checkbox and a Slider only with their parts).
std::map<std::string, std::set<int>> ElementsOf(const std::string& file) {
    std::map<std::string, std::set<int>> kinds;
    const std::string text = testsupport::ReadFileBytes(DataFolder() / file);
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    // These are EXPECTs because googletest's ASSERT macros return without a value and can't be
    // used in a function that returns one. After a parse error the function goes on with whatever
    // was read, and the missing ids are reported too.
    EXPECT_FALSE(doc.Error()) << file << ": " << doc.ErrorDesc();
    EXPECT_FALSE(text.empty()) << file;
    // Walks every top-level ElementsList block, as a file may have more than one.
    for (const TiXmlElement* list = doc.FirstChildElement("ElementsList"); list;
         list = list->NextSiblingElement("ElementsList"))
        for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
            // Stays 0 when the element has no readable id.
            int id = 0;
            e->QueryIntAttribute("id", &id);
            const std::string kind = e->Value();
            // A Checkbox with fname but no fname_off is incomplete, for example, and so is a
            // Slider with a bar but no slider. A Mask needs no attribute here.
            const bool complete = (kind == "Text" && e->Attribute("txt") && e->Attribute("font")) ||
                                  ((kind == "Button" || kind == "Texture") && e->Attribute("fname")) ||
                                  (kind == "Checkbox" && e->Attribute("fname") && e->Attribute("fname_off")) ||
                                  (kind == "Slider" && e->Attribute("bar") && e->Attribute("slider")) ||
                                  kind == "Mask";
            // A kind gets an entry only with its first complete element, so a kind that is absent
            // from the result had none.
            if (complete) kinds[kind].insert(id);
        }
    return kinds;
}

TEST(SampleContent, MenuOptionsAndHelpFilesHaveTheElementsTheScreensUse) {
    struct Needs {
        std::string file;
        std::map<std::string, std::set<int>> kinds;
    };
    // A file listed with no kinds is still checked, because ElementsOf itself expects it to parse
    // and not to be empty. The ids are looked up one by one, so a file may hold more than is
    // listed.
    std::vector<Needs> needs = {
        {"dialogs/logomenu.xml",
         {{"Button", {CMainMenu::kPlayId, CMainMenu::kOptionsId, CMainMenu::kExitId, CMainMenu::kOtherGamesId,
                      CMainMenu::kPlayerId}},
          {"Text", {CMainMenu::kNameTextId}},
          {"Texture", {CMainMenu::kGlowFollowerId}},
          {"Mask", {CMainMenu::kFirstShowId}}}},
        {"dialogs/exit_confirm.xml", {{"Button", {CMainMenu::kYesId, CMainMenu::kNoId}}}},
        {"dialogs/no_audio.xml", {{"Button", {CMainMenu::kNoId}}}},
        {"dialogs/more_challenge.xml", {{"Button", {CMainMenu::kOfferAcceptId, CMainMenu::kOfferDeclineId}}}},
        {"dialogs/try_more_games.xml", {{"Button", {CMainMenu::kOfferAcceptId, CMainMenu::kOfferDeclineId}}}},
        {"dialogs/skip_solitaires.xml", {{"Button", {CMainMenu::kYesId, CMainMenu::kNoId}}}},
        {"dialogs/skip_mahjongs.xml", {{"Button", {CMainMenu::kYesId, CMainMenu::kNoId}}}},
        {"dialogs/skip_minigames.xml", {{"Button", {CMiniGame::kSkipYesId, CMiniGame::kSkipNoId}}}},
        {"dialogs/minigame_complete.xml", {{"Button", {CMiniGame::kCompleteCloseId}}}},
        {"dialogs/options.xml",
         {{"Slider", {COptions::kSoundSliderId, COptions::kMusicSliderId}},
          {"Checkbox", {COptions::kFullscreenId, COptions::kCursorId, COptions::kMovesLimitId, COptions::kTimedId,
                        COptions::kNormalId, COptions::kHintsId}},
          {"Button", {COptions::kCancelId, COptions::kConfirmId}}}},
        {"dialogs/no_windowed_mode.xml", {{"Button", {COptions::kNoticeCloseId}}}},
        {"helps/help_back.xml", {}},
        {"helps/help_iface.xml", {{"Button", {CHelp::kPreviousId, CHelp::kNextId, CHelp::kCloseId}}}},
        {"helps/11.xml", {{"Button", {101, 102, 103, 104, 105, 106}}, {"Texture", {201, 202, 203, 204, 205, 206}}}},
        {"Hints/for_bigger_challenge.xml", {}},
    };
    // The numbered pages run from kFirstPage up to, but not including, kOtherGamesPage. Each one
    // needs a complete Text with id 10.
    for (int page = CHelp::kFirstPage; page < CHelp::kOtherGamesPage; ++page)
        needs.push_back({"helps/" + std::to_string(page) + ".xml", {{"Text", {10}}}});
    for (const Needs& n : needs) {
        // Read once per file, so a file that does not parse is reported once and not again for
        // every id.
        const auto got = ElementsOf(n.file);
        for (const auto& [kind, ids] : n.kinds)
            for (int id : ids) {
                // The map is const and may lack the kind altogether, so it is searched with find;
                // the test of the iterator must come before it->second is used.
                const auto it = got.find(kind);
                EXPECT_TRUE(it != got.end() && it->second.count(id)) << n.file << ": " << kind << " " << id;
            }
    }
    // Only the presence of this file is checked here, not its contents.
    EXPECT_TRUE(fs::exists(DataFolder() / "dialogs" / "game.txt"));
}

}  // namespace
