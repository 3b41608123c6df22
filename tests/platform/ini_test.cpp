/*
 * Checks INI reading and writing through the Windows-style profile calls, on files kept in a
 * scratch folder that each test makes for itself. A test writes a file by hand or through
 * WritePrivateProfileString, then looks at it through the reading calls or as raw bytes. The raw
 * comparisons pin down what a lookup can't show, such as line ends, key order and untouched lines.
 * Most lookups pass a default that the file doesn't hold, so a miss can be told from a key with an
 * empty value.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

TEST(PrivateProfile, ReadsValuesWithWindowsRules) {
    ScratchFolder dir;
    // Width stands in three places: padded with spaces, commented out, and under [Sound]. Only the
    // first may answer for [Video], with its spaces trimmed. Height sits under a repeated [Video]
    // heading, and "stray" belongs to no section, so both must read as missing.
    const std::string path = dir.Write("a.ini",
                                       "stray=before any section\r\n"
                                       "[Video]\r\n"
                                       "  Width = 1366  \r\n"
                                       "; Width=1\r\n"
                                       "Title=\"Quoted text\"\r\n"
                                       "Empty=\r\n"
                                       "[Video]\r\n"
                                       "Height=999\r\n"
                                       "[Sound]\r\n"
                                       "Width=5\r\n")
                                 .string();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Video", "Width", "1366"},
        {"video", "WIDTH", "1366"},
        {"Video", "Title", "Quoted text"},
        {"Video", "Empty", ""},
        {"Video", "Height", "def"},  // only the first section of a name counts
        {"Sound", "Width", "5"},
        {"Video", "stray", "def"},
        {"Missing", "Width", "def"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GetPrivateProfileString(c.section, c.key, "def", path), c.expected)
            << c.section << "/" << c.key;
    // A file that doesn't exist acts like a missing key, and a null default comes back as an empty
    // string.
    EXPECT_EQ(platform::GetPrivateProfileString("Video", "Width", "def", dir.Path() + "none.ini"), "def");
    EXPECT_EQ(platform::GetPrivateProfileString("Video", "Nope", nullptr, path), "");
}

TEST(PrivateProfile, IntegersReadLikeWindows) {
    ScratchFolder dir;
    const std::string path =
        dir.Write("i.ini", "[S]\nplain=12\nneg=-3\nword=abc\nlead=42px\nhuge=99999999999\nempty=\n").string();
    struct Case {
        const char* key;
        int expected;
    };
    // The default 7 is for a missing key only: "abc" and an empty value give 0. Digits are read up
    // to the first other character, so "42px" gives 42, and 99999999999, too large for an int,
    // stops at INT_MAX.
    const Case cases[] = {{"plain", 12}, {"neg", -3},       {"word", 0}, {"lead", 42},
                          {"huge", INT_MAX}, {"empty", 0}, {"missing", 7}};
    for (const Case& c : cases) EXPECT_EQ(platform::GetPrivateProfileInt("S", c.key, 7, path), c.expected) << c.key;
}

TEST(PrivateProfile, WritesCreateReplaceAndKeepOtherLines) {
    ScratchFolder dir;
    const std::string path = dir.Path() + "w.ini";
    ASSERT_TRUE(platform::WritePrivateProfileString("Game", "Level", "3", path));
    ASSERT_TRUE(platform::WritePrivateProfileString("Game", "Name", "Ann", path));
    ASSERT_TRUE(platform::WritePrivateProfileString("Other", "X", "1", path));
    // Section and key differ from the file only in case, so this must change the existing line,
    // not add a second one.
    ASSERT_TRUE(platform::WritePrivateProfileString("game", "LEVEL", "4", path));
    EXPECT_EQ(ReadFileBytes(path), "[Game]\nLevel=4\nName=Ann\n[Other]\nX=1\n")
        << "replaced in place, keeping the key's written case and order";

    // A file of someone else's keeps its comments, blank lines and CR LF ends.
    const std::string theirs = dir.Write("t.ini", "; settings\r\n[A]\r\nk=1\r\n\r\n[B]\r\nz=2\r\n").string();
    ASSERT_TRUE(platform::WritePrivateProfileString("A", "new", "x", theirs));
    // The new key goes right after the section's last key, before the blank line, and takes the CR
    // LF ending of its neighbours.
    EXPECT_EQ(ReadFileBytes(theirs), "; settings\r\n[A]\r\nk=1\r\nnew=x\r\n\r\n[B]\r\nz=2\r\n");

    // A null value deletes the key, and a null key deletes the whole section. The last lookup
    // shows that the other key of [A] outlives both.
    ASSERT_TRUE(platform::WritePrivateProfileString("A", "k", nullptr, theirs));
    EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "gone", theirs), "gone");
    ASSERT_TRUE(platform::WritePrivateProfileString("B", nullptr, nullptr, theirs));
    EXPECT_EQ(platform::GetPrivateProfileString("B", "z", "gone", theirs), "gone");
    EXPECT_EQ(platform::GetPrivateProfileString("A", "new", "", theirs), "x");

    EXPECT_FALSE(platform::WritePrivateProfileString("A", "k", "1", dir.Path() + "no/such/folder/x.ini"));
}

TEST(PrivateProfile, AnythingButASmallRegularFileReadsAsEmptyWithoutWaiting) {
    ScratchFolder dir;
    const std::string fifo = dir.Path() + "fifo.ini";
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The eight bytes in front of the filler put the file just over the limit. Since k=1 comes
    // first, a reader that merely cut the file off at the limit would find it and fail the check.
    const std::string large =
        dir.Write("large.ini", "[S]\nk=1\n" + std::string(platform::kMaxIniFileBytes, ';')).string();
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.Path(), large}) {
        EXPECT_EQ(platform::GetPrivateProfileString("S", "k", "none", path), "none") << path;
        platform::IniFile file;
        EXPECT_FALSE(file.Load(path)) << path;
        EXPECT_EQ(file.Text(), "") << path;
    }
    // Written over, the FIFO becomes an INI file.
    ASSERT_TRUE(platform::WritePrivateProfileString("S", "k", "2", fifo));
    EXPECT_EQ(ReadFileBytes(fifo), "[S]\nk=2\n");
}

}  // namespace
