/*
 * Checks how the game's settings are read from an ini file, kept in range, saved and pushed to the
 * engine, and how links to sibling titles are chosen. A test usually writes the file or leaves it
 * out, calls Init, changes values through the setters or OnInput, then saves and reads the file
 * back with the platform's ini functions. Init pushes the mode by itself; later changes stay
 * pending until ApplyVideoMode resets the device. The fixture points the per-user folder at a
 * private one, which must happen before Init. The sibling tests build on the same folder.
 */
#include "services/game_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/system.h"
#include "services/cursor.h"
#include "tests/support/fake_kiln.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Missing parent folders are made too, which one test uses to turn a path into a folder. The
// temporary stream closes at the end of its statement, so the text is in the file on return.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own per-user data folder, so that parallel tests never share a
// Settings.dat.
class GameSettingsTest : public ::testing::Test {
protected:
    GameSettingsTest() : scope(kiln) {}

    void SetUp() override {
        const char* base = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(base, nullptr) << "CTest sets the per-user data folder";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataFolder = fs::path(base) / "settings" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        // Copied into a string because setenv may invalidate what getenv returned.
        savedXdg = base;
        // settings was constructed before this line, so the path has to be worked out in Init and
        // not in its constructor.
        setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
        settingsFile = dataFolder / "Quillmere7" / "Settings.dat";
        // This is a global, so a test that turns windowed mode off would change the following ones
        // if it were not put back.
        savedWindowedAllowed = CanWorkInWindowedMode;
        CanWorkInWindowedMode = true;
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        CanWorkInWindowedMode = savedWindowedAllowed;
        g_settings = nullptr;
        g_cursor = nullptr;
    }

    // The default lies outside the values the tests expect, so a missing key fails the comparison
    // instead of passing for a real setting.
    int FileInt(const char* section, const char* key) {
        return platform::GetPrivateProfileInt(section, key, -12345, settingsFile.string());
    }

    FakeKiln kiln;
    FakeKiln::Scope scope;
    fs::path dataFolder, settingsFile;
    std::string savedXdg;
    bool savedWindowedAllowed = true;
    CGameSettings settings;
};

InputEvent Event(int type, int key = 0, int flags = 0) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.flags = flags;
    return e;
}

TEST_F(GameSettingsTest, AFirstStartWritesTheDefaultsInOrderAndPushesTheMode) {
    ASSERT_FALSE(fs::exists(settingsFile));
    EXPECT_TRUE(settings.Init());
    EXPECT_EQ(settings.Path(), settingsFile.string());
    EXPECT_TRUE(settings.Save());

    const std::string text = ReadText(settingsFile);
    const char* keys[] = {"[Audio]",      "SoundVol=99",   "MusicVol=62",  "[Graphics]", "VideoModeW=1366",
                          "VideoModeH=768", "Fullscreen=1", "Widescreen=1", "CustomCursor=1"};
    // Each search starts where the last key was found, so a key that comes too early in the file
    // is reported as missing. This pins the order of the sections as well as that of the keys.
    size_t at = 0;
    for (const char* k : keys) {
        const size_t found = text.find(k, at);
        ASSERT_NE(found, std::string::npos) << k << " missing or out of order in:\n" << text;
        at = found;
    }
    EXPECT_FALSE(fs::exists(settingsFile.string() + ".new")) << "no temporary file is left behind";

    // No ApplyVideoMode has run: Init alone put the mode into the engine's states. State_Windowed
    // holds the opposite of Fullscreen.
    EXPECT_FALSE(kiln.bools[State_Windowed]) << "full screen by default";
    EXPECT_TRUE(kiln.bools[State_Widescreen]);
    EXPECT_EQ(kiln.ints[State_ScreenWidth], 1366);
    EXPECT_EQ(kiln.ints[State_ScreenHeight], 768);
    EXPECT_EQ(kiln.ints[State_ScreenBpp], 32);
}

TEST_F(GameSettingsTest, ReadingKeepsVolumesInRangeAndIgnoresTheStoredMode) {
    // An absent key gives the default, but a value that is not a number reads as 0: SoundVol=loud
    // is silence, not 99, and Fullscreen=yes means windowed. Volumes are clamped, so 150 becomes
    // 100 and -20 becomes 0, and the same holds at the ends of the int range. A stored 800 by 600
    // is passed over for 1366 by 768.
    struct Case {
        const char* file;
        int sound, music;
        bool fullscreen, widescreen, cursor;
    } cases[] = {
        {"", 99, 62, true, true, true},
        {"[Audio]\nSoundVol=40\n", 40, 62, true, true, true},  // MusicVol absent
        {"[Audio]\nSoundVol=150\nMusicVol=-20\n", 100, 0, true, true, true},
        {"[Audio]\nSoundVol=2147483647\nMusicVol=-2147483648\n", 100, 0, true, true, true},
        {"[Audio]\nSoundVol=0\nMusicVol=100\n", 0, 100, true, true, true},
        {"[Graphics]\nFullscreen=0\nWidescreen=0\nCustomCursor=0\nVideoModeW=800\nVideoModeH=600\n", 99, 62, false,
         false, false},
        {"[Graphics]\nFullscreen=7\nWidescreen=-1\n", 99, 62, true, true, true},  // non-zero is on
        {"[Audio]\nSoundVol=loud\n[Graphics]\nFullscreen=yes\n", 0, 62, false, true, true},
        {"\x01\x02 not an ini file at all \xff\n[[[\n=\n", 99, 62, true, true, true},
    };
    for (const Case& c : cases) {
        WriteText(settingsFile, c.file);
        CGameSettings s;
        s.Init();
        EXPECT_EQ(s.SoundVol(), c.sound) << c.file;
        EXPECT_EQ(s.MusicVol(), c.music) << c.file;
        EXPECT_EQ(s.Fullscreen(), c.fullscreen) << c.file;
        EXPECT_EQ(s.Widescreen(), c.widescreen) << c.file;
        EXPECT_EQ(s.CustomCursor(), c.cursor) << c.file;
        EXPECT_EQ(s.VideoModeW(), 1366) << c.file;
        EXPECT_EQ(s.VideoModeH(), 768) << c.file;
        EXPECT_EQ(kiln.bools[State_Windowed], !c.fullscreen) << c.file;
    }
}

// Save changes the known keys inside the text that Init read, so hand-written comments and unknown
// sections come through.
TEST_F(GameSettingsTest, SavingWritesTheValuesAndKeepsOtherLines) {
    WriteText(settingsFile, "; written by hand\n[Audio]\nSoundVol=5\n[Extra]\nKeep=me\n");
    settings.Init();
    settings.SetVolumes(120, 33);
    EXPECT_EQ(settings.SoundVol(), 100) << "volumes are kept within 0..100 when set too";
    settings.SetVideoMode(1366, 768, false, false);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(FileInt("Audio", "SoundVol"), 100);
    EXPECT_EQ(FileInt("Audio", "MusicVol"), 33);
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 0);
    EXPECT_EQ(FileInt("Graphics", "Widescreen"), 0);
    EXPECT_EQ(platform::GetPrivateProfileString("Extra", "Keep", "", settingsFile.string()), "me");
    EXPECT_NE(ReadText(settingsFile).find("; written by hand"), std::string::npos);
}

TEST_F(GameSettingsTest, AFailedSaveLeavesTheOldFileWhole) {
    settings.Init();
    ASSERT_TRUE(settings.Save());
    const std::string before = ReadText(settingsFile);
    // The new file cannot be made where it has to go: a folder with content is there.
    WriteText(fs::path(settingsFile.string() + ".new") / "blocker", "x");
    settings.SetVolumes(1, 2);
    // Save makes the new text in Settings.dat.new first, so when that fails the old file has not
    // been touched yet. The volumes were changed above so that an overwritten file could not look
    // like the old one.
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(ReadText(settingsFile), before);
}

TEST_F(GameSettingsTest, SomethingOtherThanASmallFileInItsPlaceIsNeitherWaitedOnNorRead) {
    // Opening a FIFO for reading would wait for a writer, and /dev/zero never ends, so the kind of
    // file matters before its content does. The folder is the one case that cannot be saved over:
    // a file cannot take the place of a folder that has something in it.
    struct Case {
        const char* what;
        std::function<void()> make;
        bool saves;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(settingsFile.c_str(), 0644), 0); }, true},
        {"a device", [&] { fs::create_symlink("/dev/zero", settingsFile); }, true},
        {"a folder", [&] { fs::create_directories(settingsFile / "inside"); }, false},
        {"a file beyond the size limit",
         [&] { WriteText(settingsFile, "[Audio]\nSoundVol=5\n" + std::string(CGameSettings::kMaxSettingsBytes, ';')); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(settingsFile);
        fs::create_directories(settingsFile.parent_path());
        c.make();
        CGameSettings s;
        s.Init();
        // The oversized file holds SoundVol=5 in its first lines, so the default here also shows
        // that the file was refused as a whole and not cut at the limit.
        EXPECT_EQ(s.SoundVol(), CGameSettings::kDefaultSoundVol) << "read as an empty file";
        EXPECT_EQ(s.Save(), c.saves);
        if (c.saves) {
            // symlink_status does not follow a link, so this fails if Save wrote through the link
            // to the device instead of replacing the link.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settingsFile))) << "replaced by a settings file";
            EXPECT_EQ(FileInt("Audio", "SoundVol"), CGameSettings::kDefaultSoundVol);
        }
    }
    fs::remove_all(settingsFile);
}

TEST_F(GameSettingsTest, TheFileIsReadOnceAndWrittenBackWhole) {
    WriteText(settingsFile, "[Audio]\nSoundVol=40\n[Extra]\nKeep=me\n");
    settings.Init();
    // What changes on the disk later is not read again: the file as read is written.
    WriteText(settingsFile, "[Audio]\nSoundVol=7\n");
    EXPECT_EQ(settings.SoundVol(), 40);
    // Save works on the copy in memory, so the Extra section, gone from the disk by now, comes
    // back and the 7 is overwritten by 40.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(FileInt("Audio", "SoundVol"), 40);
    EXPECT_EQ(platform::GetPrivateProfileString("Extra", "Keep", "", settingsFile.string()), "me");
}

TEST_F(GameSettingsTest, AltEnterTogglesFullScreenAndSaves) {
    settings.Init();
    InputEvent altEnter = Event(InputEvent_KeyDown, 13, InputFlag_Alt);
    EXPECT_TRUE(settings.OnInput(&altEnter));
    EXPECT_FALSE(settings.Fullscreen());
    EXPECT_TRUE(settings.VideoChangePending());
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 0) << "saved at once";
    EXPECT_TRUE(settings.OnInput(&altEnter));
    EXPECT_TRUE(settings.Fullscreen());
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 1);

    // A title-bar double click always asks for full screen.
    settings.SetVideoMode(1366, 768, false, true);
    InputEvent caption = Event(InputEvent_CaptionDoubleClick);
    EXPECT_TRUE(settings.OnInput(&caption));
    EXPECT_TRUE(settings.Fullscreen());
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 1);

    const InputEvent unused[] = {
        Event(InputEvent_KeyDown, 13),                                 // Enter alone
        Event(InputEvent_KeyUp, 13, InputFlag_Alt),                    // the release
        Event(InputEvent_KeyDown, 65, InputFlag_Alt),                  // Alt+A
        Event(InputEvent_MouseDown, 1), Event(InputEvent_MouseMove),  // the mouse
    };
    // Full screen is on at this point, so an event wrongly taken for the shortcut would show up as
    // a switch to windowed.
    for (const InputEvent& e : unused) {
        EXPECT_FALSE(settings.OnInput(&e)) << "type " << e.type << " key " << e.key;
        EXPECT_TRUE(settings.Fullscreen());
    }
}

TEST_F(GameSettingsTest, AltEnterWhereWindowedIsNotAllowedIsUsedAndChangesNothing) {
    CanWorkInWindowedMode = false;
    settings.Init();
    InputEvent altEnter = Event(InputEvent_KeyDown, 13, InputFlag_Alt);
    // The event still counts as used although nothing changes: no pending reset and no file.
    EXPECT_TRUE(settings.OnInput(&altEnter));
    EXPECT_TRUE(settings.Fullscreen());
    EXPECT_FALSE(settings.VideoChangePending());
    EXPECT_FALSE(fs::exists(settingsFile)) << "nothing written";
}

// Settings written on a desktop larger than the canvas, read on one that is not: the
// game starts full screen and writes that back.
TEST_F(GameSettingsTest, AStoredWindowWhereWindowedIsNotAllowedStartsFullScreen) {
    WriteText(settingsFile, "[Graphics]\nFullscreen=0\n");
    CanWorkInWindowedMode = false;
    settings.Init();
    EXPECT_TRUE(settings.Fullscreen());
    EXPECT_FALSE(kiln.bools[State_Windowed]);
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 1);
}

TEST_F(GameSettingsTest, APendingChangeResetsTheDeviceAndFallsBackToWindowed) {
    settings.Init();
    settings.SetVideoMode(1366, 768, true, false);
    // The fake hands these out one per reset. The first false makes ApplyVideoMode try again
    // windowed, which gives the count of 2. Widescreen off comes from SetVideoMode and survives
    // the fallback.
    kiln.resetResults = {false, true};  // full screen fails, windowed works
    settings.ApplyVideoMode();
    EXPECT_EQ(kiln.resets, 2);
    EXPECT_EQ(kiln.fullscreenFailures, 1);
    EXPECT_FALSE(settings.Fullscreen());
    EXPECT_TRUE(kiln.bools[State_Windowed]);
    EXPECT_FALSE(kiln.bools[State_Widescreen]);
    EXPECT_EQ(FileInt("Graphics", "Fullscreen"), 0) << "the fallback is stored";
    EXPECT_FALSE(settings.VideoChangePending());

    settings.ApplyVideoMode();
    EXPECT_EQ(kiln.resets, 2) << "nothing pending, nothing done";

    // A failed reset in windowed mode has nothing to fall back to.
    settings.SetVideoMode(1366, 768, false, true);
    // One failure ends it here: the mode is windowed already, so there is no second try and resets
    // goes from 2 to 3.
    kiln.resetResults = {false};
    settings.ApplyVideoMode();
    EXPECT_EQ(kiln.resets, 3);
    EXPECT_EQ(kiln.fullscreenFailures, 1);

    // Where windowed mode is not allowed the change always asks for full screen.
    CanWorkInWindowedMode = false;
    settings.SetVideoMode(1366, 768, false, true);
    settings.ApplyVideoMode();
    EXPECT_TRUE(settings.Fullscreen());
    EXPECT_FALSE(kiln.bools[State_Windowed]);
}

TEST_F(GameSettingsTest, TheCursorFollowsAVideoChangeAndTheScreenScale) {
    // The scale is the mode divided by the 1366 by 768 canvas, and sizes are cut, not rounded. At
    // 1000 by 700 the width is 42 * 0.732 = 30.7, so 30, the height 55 * 0.911 = 50.1, so 50, and
    // the hot spot 8 * 0.732 = 5.9, so 5.
    struct Case {
        int w, h;
        double sx, sy;
        int cursorW, cursorH, hotX;
    } cases[] = {
        {1366, 768, 1.0, 1.0, 42, 55, 8},
        {2732, 1536, 2.0, 2.0, 84, 110, 16},
        {683, 768, 0.5, 1.0, 21, 55, 4},
        {1000, 700, 1000.0 / 1366, 700.0 / 768, 30, 50, 5},
    };
    CCursor cursor;
    g_cursor = &cursor;
    settings.Init();
    cursor.Init();
    for (const Case& c : cases) {
        settings.SetVideoMode(c.w, c.h, true, true);
        settings.ApplyVideoMode();
        double sx = 0, sy = 0;
        GetScreenScale(&sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.w;
        EXPECT_EQ(sy, c.sy) << c.h;
        EXPECT_EQ(cursor.ScaledWidth(), c.cursorW) << c.w;
        EXPECT_EQ(cursor.ScaledHeight(), c.cursorH) << c.h;
        EXPECT_EQ(cursor.ScaledHotX(), c.hotX) << c.w;
        EXPECT_EQ(cursor.ScaledHotY(), 0) << c.h;
    }
}

// --- sibling titles and links ---

class SiblingTitlesTest : public GameSettingsTest {
protected:
    void Links(const std::string& text) { WriteText(linksFile, text); }
    void Install(const std::string& folder) { fs::create_directories(dataFolder / folder); }
    std::vector<std::string> OfferedTitles() const {
        std::vector<std::string> t;
        for (const TitleLink& l : settings.OfferedLinks()) t.push_back(l.title);
        return t;
    }
    void Scan() { settings.ScanSiblingTitles(titles, dataFolder.string() + "/", linksFile.string()); }

    // Each entry is the title's name, then its folder. They differ only for BigTown, which lets a
    // test tell which of the two is looked up.
    std::vector<SiblingTitle> titles = {{"Alpha", "Alpha"}, {"Bravo", "Bravo"}, {"Charlie", "Charlie"},
                                        {"Delta", "Delta"}, {"Echo", "Echo"},   {"Foxtrot", "Foxtrot"},
                                        {"Golf", "Golf"},   {"Hotel", "Hotel"}, {"BigTown", "Big Town"}};
    fs::path linksFile;  // set once the data folder is known

    // The base class has to run first, since dataFolder is empty until then. The program folder is
    // left for Links to create.
    void SetUp() override {
        GameSettingsTest::SetUp();
        linksFile = dataFolder / "program" / "links.txt";
    }
};

TEST_F(SiblingTitlesTest, NotInstalledTitlesAreOfferedFirstThenTheOthers) {
    Links(
        "Alpha https://a.example/\nBravo https://b.example/\nCharlie https://c.example/\n"
        "Delta https://d.example/\nEcho https://e.example/\nFoxtrot https://f.example/\n"
        "Golf https://g.example/\nHotel https://h.example/\n");
    Install("Bravo");
    Install("Echo");
    Scan();
    // At most six links are offered. Eight titles have a line and two of them are installed, so
    // the other six fill the list and no installed title gets in.
    EXPECT_EQ(settings.InstalledTitles(), (std::vector<std::string>{"Bravo", "Echo"}));
    EXPECT_EQ(OfferedTitles(), (std::vector<std::string>{"Alpha", "Charlie", "Delta", "Foxtrot", "Golf", "Hotel"}));
    EXPECT_EQ(settings.OfferedNotInstalled(), 6);
    EXPECT_EQ(settings.OfferedLinks()[0].link, "https://a.example/");

    Links("Alpha https://a.example/\nBravo https://b.example/\nCharlie https://c.example/\n");
    // A second scan replaces the earlier lists. With three links there is room left, so the
    // installed Bravo follows Alpha and Charlie.
    Scan();
    EXPECT_EQ(OfferedTitles(), (std::vector<std::string>{"Alpha", "Charlie", "Bravo"}));
    EXPECT_EQ(settings.OfferedNotInstalled(), 2);
}

TEST_F(SiblingTitlesTest, ATitleIsInstalledOnlyByItsOwnFolderName) {
    Install("BigTown");  // named like the title, not like its folder
    WriteText(dataFolder / "Alpha", "a file, not a folder");
    Scan();
    EXPECT_TRUE(settings.InstalledTitles().empty());
    Install("Big Town");
    Scan();
    EXPECT_EQ(settings.InstalledTitles(), (std::vector<std::string>{"BigTown"})) << "the name is listed";
}

TEST_F(SiblingTitlesTest, LinkLinesAreCutSplitAtTheFirstBlankAndLimited) {
    std::string text = "Alpha https://a.example/x y\r\n";  // the link keeps its own blanks
    text += "no-blank-line\n";
    text += "\n";
    text += "Bravo " + std::string(600, 'b') + "\n";
    // Four lines come before these, so the limit of 100 lines lets in T0 to T95. With Alpha and
    // Bravo that makes 2 + 96 = 98 links.
    for (int i = 0; i < 120; ++i) text += "T" + std::to_string(i) + " https://t.example/\n";
    Links(text);
    Scan();
    const auto& links = settings.Links();
    ASSERT_GE(links.size(), 2u);
    EXPECT_EQ(links[0].title, "Alpha");
    EXPECT_EQ(links[0].link, "https://a.example/x y") << "line end cut";
    EXPECT_EQ(links[1].title, "Bravo");
    // The line is 6 + 600 = 606 characters long; the 95 beyond the cut are dropped and do not
    // count as a line of their own.
    EXPECT_EQ(links[1].link.size(), 511u - 6u) << "a line keeps 511 characters";
    // 100 lines are read: the two without a blank count as lines but give no link.
    EXPECT_EQ(links.size(), 98u);
    EXPECT_EQ(links.back().title, "T95");
    EXPECT_EQ(settings.OfferedLinks().size(), 6u);
}

TEST_F(SiblingTitlesTest, ALinksFileThatIsNoSmallFileGivesNoLinks) {
    const std::string line = "Alpha https://a.example/\n";
    // The oversized file starts with a valid line, so an empty list shows that nothing at all is
    // taken from a file over the limit.
    const std::pair<const char*, std::function<void()>> makes[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(linksFile.c_str(), 0644), 0); }},
        {"a device", [&] { fs::create_symlink("/dev/zero", linksFile); }},
        {"a folder", [&] { fs::create_directories(linksFile); }},
        {"a file beyond the size limit", [&] { Links(line + std::string(CGameSettings::kMaxLinksBytes, ' ')); }},
    };
    for (const auto& [what, make] : makes) {
        fs::remove_all(linksFile);
        fs::create_directories(linksFile.parent_path());
        make();
        Scan();
        EXPECT_TRUE(settings.Links().empty()) << what;
    }
    fs::remove_all(linksFile);
    // The same line in an ordinary file does give a link, so the empty lists above came from the
    // kind of file.
    Links(line);
    Scan();
    EXPECT_EQ(settings.Links().size(), 1u);
}

TEST_F(SiblingTitlesTest, NoLinksFileLeavesTheListsEmpty) {
    Install("Alpha");
    Scan();
    EXPECT_TRUE(settings.Links().empty());
    EXPECT_TRUE(settings.OfferedLinks().empty());
    EXPECT_EQ(settings.OfferedNotInstalled(), 0);
    EXPECT_EQ(settings.InstalledTitles().size(), 1u);
}

}  // namespace
