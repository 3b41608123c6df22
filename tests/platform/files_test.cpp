/*
 * Checks wildcard matching, path lookup that ignores case, whole-file reads, file replacement,
 * folder search, positioned reads and guarded memory against real files and pipes on disk. The
 * file tests build their own tree in a ScratchFolder, so the spelling and bytes of every entry are
 * known before the platform call runs. Several tests need a POSIX system: they use mkfifo,
 * /dev/zero and a file system that keeps names differing only in case apart. Steps within a test
 * often build on the state left by the step before, so their order matters.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ScratchFolder;

// A final ".*" also matches a name without a dot: "*.*" takes "README" and "a.*" takes "a", but
// "ab" fails because its second character is not a dot. Each "?" takes exactly one character, so
// in "shot01.bmp" the three of them use up "01." and the literal ".bmp" then faces "bmp".
TEST(MatchWildcard, WindowsRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "anything.txt", true},
        {"*.xml", "levels.xml", true},
        {"*.xml", "LEVELS.XML", true},
        {"*.XML", "levels.xml", true},
        {"*.xml", "levels.xml.bak", false},
        {"*.xml", "xml", false},
        {"shot???.bmp", "shot001.bmp", true},
        {"shot???.bmp", "shot01.bmp", false},
        {"shot???.bmp", "shot0001.bmp", false},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"a.*", "a", true},
        {"a.*", "ab", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(FindPathNoCase, ExactCaseWinsElseAnyCase) {
    ScratchFolder dir;
    dir.Write("Sound/Click.OGG", "c");
    // Two files whose names differ only in case, so that an exact match and a choice between
    // variants can be told apart. "Name.txt" comes first in byte order because 'N' is 0x4E and 'n'
    // is 0x6E.
    dir.Write("x/Name.txt", "upper");
    dir.Write("x/name.txt", "lower");
    const std::string root = dir.Path();
    EXPECT_EQ(platform::FindPathNoCase(root + "Sound/Click.OGG"), root + "Sound/Click.OGG");
    EXPECT_EQ(platform::FindPathNoCase(root + "sound/click.ogg"), root + "Sound/Click.OGG");
    EXPECT_EQ(platform::FindPathNoCase(root + "SOUND/CLICK.ogg"), root + "Sound/Click.OGG");
    EXPECT_EQ(platform::FindPathNoCase(root + "x/name.txt"), root + "x/name.txt");
    EXPECT_EQ(platform::FindPathNoCase(root + "x/Name.txt"), root + "x/Name.txt");
    // No exact match among two variants: the first in byte order, every time.
    EXPECT_EQ(platform::FindPathNoCase(root + "X/NAME.TXT"), root + "x/Name.txt");
    // The folder resolves to "Sound" but the file does not exist, so the whole lookup gives an
    // empty string and no partial path. ResolvePathNoCase differs here: it keeps the missing last
    // part as it was spelled.
    EXPECT_EQ(platform::FindPathNoCase(root + "sound/missing.ogg"), "");
    EXPECT_EQ(platform::FindPathNoCase(""), "");
    // A file about to be created: the existing folders take their disk case.
    EXPECT_EQ(platform::ResolvePathNoCase(root + "SOUND/new.ogg"), root + "Sound/new.ogg");
}

TEST(ReadWholeFile, ReadsRegularFilesWithinTheLimitAndNothingElse) {
    ScratchFolder dir;
    dir.Write("empty.bin", "");
    // The length is given because a string built from the literal alone would end at the zero byte
    // and hold one character.
    dir.Write("three.bin", std::string("a\0b", 3));
    dir.Write("eleven.bin", "0123456789A");
    ASSERT_EQ(mkfifo((dir.Path() + "fifo").c_str(), 0644), 0);
    struct Case {
        std::string path;
        // Largest accepted size in bytes, itself included: eleven bytes pass with a limit of 11
        // and give TooLarge with 10.
        uint32_t limit;
        platform::ReadStatus status;
        std::string bytes;
    };
    const Case cases[] = {
        {dir.Path() + "empty.bin", UINT32_MAX, platform::ReadStatus::Ok, ""},
        {dir.Path() + "three.bin", UINT32_MAX, platform::ReadStatus::Ok, std::string("a\0b", 3)},
        {dir.Path() + "eleven.bin", 11, platform::ReadStatus::Ok, "0123456789A"},
        {dir.Path() + "eleven.bin", 10, platform::ReadStatus::TooLarge, ""},
        {dir.Path(), UINT32_MAX, platform::ReadStatus::NotAFile, ""},
        // Neither waits for a writer nor reads forever.
        {dir.Path() + "fifo", UINT32_MAX, platform::ReadStatus::NotAFile, ""},
        {"/dev/zero", UINT32_MAX, platform::ReadStatus::NotAFile, ""},
        {dir.Path() + "missing", UINT32_MAX, platform::ReadStatus::OpenFailed, ""},
    };
    for (const Case& c : cases) {
        // Start values that no case expects back on success: none of the files is 77 bytes long
        // and no row ends in ReadFailed, so a result that was not written shows up.
        uint32_t size = 77;
        platform::ReadStatus status = platform::ReadStatus::ReadFailed;
        void* data = platform::ReadWholeFile(c.path, &size, &status, c.limit);
        EXPECT_EQ(status, c.status) << c.path << " limit " << c.limit;
        if (c.status == platform::ReadStatus::Ok) {
            // Must come before the string is built, since a null pointer may not be read even for
            // zero bytes.
            ASSERT_NE(data, nullptr) << c.path << ": an empty file is a valid, empty buffer";
            EXPECT_EQ(std::string(static_cast<const char*>(data), size), c.bytes) << c.path;
        } else {
            EXPECT_EQ(data, nullptr) << c.path;
            EXPECT_EQ(size, 77u) << c.path << ": the size is left alone on failure";
        }
        // The caller owns the buffer and releases it with free. On the failing rows the pointer is
        // null, which free accepts.
        std::free(data);
    }
}

TEST(ReplaceFile, MakesItsNewFileAfreshWhateverStandsAtItsName) {
    ScratchFolder dir;
    const std::string path = dir.Path() + "f.dat";
    const std::string outside = dir.Write("outside.dat", "untouched").string();
    // Opening a FIFO for writing normally blocks until a reader comes, so a ReplaceFile that
    // opened this name as it stands would hang the test.
    ASSERT_EQ(mkfifo((path + ".new").c_str(), 0644), 0);
    ASSERT_TRUE(platform::ReplaceFile(path, "one", 3)) << "a FIFO left at the new name is not waited on";
    EXPECT_EQ(testsupport::ReadFileBytes(path), "one");
    // create_symlink throws if the name is taken, so this line also needs the first replacement to
    // have left nothing at the ".new" name.
    std::filesystem::create_symlink(outside, path + ".new");
    ASSERT_TRUE(platform::ReplaceFile(path, "two", 3));
    EXPECT_EQ(testsupport::ReadFileBytes(path), "two");
    EXPECT_EQ(testsupport::ReadFileBytes(outside), "untouched") << "a link at the new name is not followed";
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(FileSearch, ListsMatchesInOrderWithTheirKind) {
    ScratchFolder dir;
    dir.Write("Levels/b.xml", "1");
    dir.Write("Levels/A.XML", "1");
    dir.Write("Levels/c.txt", "1");
    dir.Write("Levels/Sub.xml/inner", "1");  // a folder whose name matches too
    auto search = platform::FileSearch::Start(dir.Path() + "levels/*.xml");
    ASSERT_NE(search, nullptr) << "the folder is found whatever its case";
    std::vector<std::pair<std::string, bool>> seen;
    platform::FoundEntry e;
    while (search->Next(&e)) seen.emplace_back(e.name, e.folder);
    // The order ignores case: plain byte order would put "Sub.xml" before "b.xml", as 'S' sorts
    // below 'b'. The text file is filtered out and the matching folder stays, marked true.
    const std::vector<std::pair<std::string, bool>> expected = {{"A.XML", false}, {"b.xml", false}, {"Sub.xml", true}};
    EXPECT_EQ(seen, expected);
    // A search without a match is null from the start, even though the folder exists, so callers
    // must test the pointer before calling Next.
    EXPECT_EQ(platform::FileSearch::Start(dir.Path() + "levels/*.png"), nullptr);
    EXPECT_EQ(platform::FileSearch::Start(dir.Path() + "nowhere/*"), nullptr);
}

TEST(FileReader, ReadsWhatTheFileHadWhenOpenedOrFails) {
    ScratchFolder dir;
    const std::string path = dir.Write("data.bin", "0123456789").string();
    auto reader = platform::FileReader::Open(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->Size(), 10u);
    char out[10] = {};
    // Offset 3 plus 7 bytes ends exactly at the size of 10, the last range allowed. From offset 4
    // the same length would end at 11 and is refused.
    ASSERT_TRUE(reader->ReadAt(3, out, 7));
    EXPECT_EQ(std::string(out, 7), "3456789");
    EXPECT_TRUE(reader->ReadAt(10, out, 0));
    EXPECT_FALSE(reader->ReadAt(4, out, 7)) << "past the end";
    // In 64 bits this offset plus 2 wraps round to 1, which would pass a plain "end <= size"
    // check.
    EXPECT_FALSE(reader->ReadAt(UINT64_MAX, out, 2)) << "no wrap-around";

    // Cut short on disk, as a copy over the file begins.
    std::filesystem::resize_file(path, 5);
    // Bytes 0 and 1 are still within the five that remain, yet the read is refused because the
    // file no longer is what was opened.
    EXPECT_FALSE(reader->ReadAt(0, out, 2)) << "a cut file gives a failed read, not a fault";
    // Written again to the same size, as a copy over it ends.
    dir.Write("data.bin", "ABCDEFGHIJ");
    // The size is 10 again, so comparing sizes alone would not notice the change.
    EXPECT_FALSE(reader->ReadAt(0, out, 2)) << "a file written since it was opened";

    // Renamed over, the open file stays as it was.
    const std::string renamed = dir.Write("other.bin", "abcdefghij").string();
    auto fresh = platform::FileReader::Open(path);
    ASSERT_NE(fresh, nullptr);
    // The rename gives the path to another file while the open reader keeps the old one, hence
    // "ABC" below and not "abc".
    ASSERT_EQ(std::rename(renamed.c_str(), path.c_str()), 0);
    ASSERT_TRUE(fresh->ReadAt(0, out, 3));
    EXPECT_EQ(std::string(out, 3), "ABC");

    EXPECT_EQ(platform::FileReader::Open(dir.Path() + "missing.bin"), nullptr);
    EXPECT_EQ(platform::FileReader::Open(dir.Path()), nullptr) << "a folder";
}

TEST(GuardedRegionDeathTest, ReadingPastThePlacedBytesFaults) {
    platform::testing::GuardedRegion region(100);
    const char bytes[5] = {1, 2, 3, 4, 5};
    // The region was made for 100 bytes but only 5 are placed. Index 4 must be readable and index
    // 5 must fault, so the limit follows the placed length and not the capacity.
    const uint8_t* p = region.Place(bytes, sizeof bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[4], 5);
    // The statement runs in a child process, so the fault does not end the test run. The volatile
    // variable keeps the otherwise unused read from being optimised away.
    EXPECT_DEATH(
        {
            volatile uint8_t v = p[5];
            (void)v;
        },
        "");
}

}  // namespace
