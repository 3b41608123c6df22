/*
 * Tests how resources are found and loaded: from the packed archive through a game hook, then from
 * loose files on disk. It also covers path building, file searches, attached zip packs and the
 * command-line packer. A load with a relative name asks the hook first, and the hook reads
 * whatever archive the test has put in a global pointer; a null there sends the load on to the
 * disk. Names cross between native slashes and the backslashes stored in the archive, so many
 * tests turn one into the other. The packer runs as a separate process and is judged by its exit
 * code and the files it leaves.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/data_archive.h"
#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "engine/scramble_keys.h"
#include "platform/system.h"
#include "tests/engine/archive_image.h"
#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

// The engine path of a native path: slashes become backslashes.
std::string EnginePath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The exit code of a std::system status (the code sits in the second byte).
int ExitCode(int status) { return (status >> 8) & 0xFF; }

int RunPacker(const std::string& args) {
    // The packer's output is thrown away, so a failing test shows its exit code alone. The
    // arguments go through the shell, hence the quoting of paths by the callers.
    const std::string command = std::string(KILN_PACKER_PATH) + " " + args + " >/dev/null 2>&1";
    return ExitCode(std::system(command.c_str()));
}

// Single quotes keep blanks and backslashes as they are. The string itself must not contain a
// single quote, which would end the quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Borrowed, not owned: a test points it at its own archive object, and TearDown sets it back to
// null.
CDataArchive* g_testArchive = nullptr;
// Counts the calls of the archive hook, so a test can tell an archive that was never asked from
// one that lacked the name.
int g_archiveAsks = 0;
std::string g_lastAsked;

// An engine whose program folder is a scratch folder ("prog/"), with the game's
// archive hook pointing at g_testArchive (which a test may leave null).
class KilnResource : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = dir_.Path() + "prog/";
        std::filesystem::create_directories(prog_);
        // The folder and the hooks are in place before KilnCreate, so the engine sees them from
        // its start.
        platform::testing::SetProgramFolder(prog_);
        KilnGameHooks hooks;
        // The hook captures nothing and reaches the test's state through the globals. It records
        // the name before it looks for an archive, so asks are counted without one too.
        hooks.archiveRead = [](const char* name, uint32_t* size) -> void* {
            ++g_archiveAsks;
            g_lastAsked = name;
            return g_testArchive ? g_testArchive->Read(name, size) : nullptr;
        };
        Kiln_SetGameHooks(hooks);
        g_archiveAsks = 0;
        engine_ = KilnCreate(KILN_VERSION);
        ASSERT_NE(engine_, nullptr);
    }
    void TearDown() override {
        // If SetUp stops at its assertion, the test framework still runs TearDown, and engine_ may
        // then be null.
        if (engine_) engine_->Release();
        Kiln_SetGameHooks(KilnGameHooks{});
        platform::testing::SetProgramFolder("");
        g_testArchive = nullptr;
    }
    // Loads a resource and returns its bytes as a string. The text <null> stands for a failed
    // load, which keeps it apart from an empty file, whose result is an empty string.
    std::string Load(const char* name) {
        // The odd start value means that a size left unset can't pass for zero.
        uint32_t size = 0xDEAD;
        void* data = engine_->Resource_Load(name, &size);
        if (!data) return "<null>";
        // The bytes are copied with their size, so zero bytes inside survive, and the copy is made
        // before the buffer is freed.
        std::string s(static_cast<const char*>(data), size);
        engine_->Resource_Free(data);
        return s;
    }
    ScratchFolder dir_;
    std::string prog_;
    Kiln* engine_ = nullptr;
};

TEST_F(KilnResource, PackerRoundTripReadsEveryFileBackThroughResourceLoad) {
    // A fixed seed makes the megabyte of random bytes the same on each run.
    std::mt19937 rng(7);
    std::string big(1u << 20, 0);
    for (char& c : big) c = char(rng());
    // The set covers a one-byte file, a large one, two names that differ just in case, a blank in
    // a name, and bytes with a leading zero, which is why that string is given its length of 4.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"one.txt", "x"},
        {"graph/Big.bin", big},
        {"graph/city/Name.xml", "<upper/>"},
        {"graph/city/name.xml", "<lower/>"},
        {"sound/with blank.ogg", std::string("\0\1\2\xff", 4)},
    };
    for (const auto& [name, bytes] : files) dir_.Write("content/" + name, bytes);
    const std::string archivePath = prog_ + "data.bin";
    ASSERT_EQ(RunPacker("pack " + Quote(dir_.Path() + "content") + " " + Quote(archivePath)), 0);

    CDataArchive archive;
    ASSERT_TRUE(archive.Open()) << "the engine's data.bin in the program folder";
    g_testArchive = &archive;
    for (const auto& [name, bytes] : files) {
        // The packer stores names with backslashes, so the native name is turned before the
        // archive is asked.
        const std::string asked = EnginePath(name);
        EXPECT_EQ(Load(asked.c_str()), bytes) << asked;
    }
    EXPECT_EQ(Load("graph\\city\\NAME.xml"), "<null>") << "archive names keep their case; no loose file exists";
    // With slashes the archive has no such name, and the fallback finds no loose file in the
    // program folder either, so the load fails.
    EXPECT_EQ(Load("graph/Big.bin"), "<null>") << "the archive is asked with the name as written";

    // list and extract give the same files back.
    EXPECT_EQ(RunPacker("list " + Quote(archivePath)), 0);
    ASSERT_EQ(RunPacker("extract " + Quote(archivePath) + " " + Quote(dir_.Path() + "out")), 0);
    for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFileBytes(dir_ / ("out/" + name)), bytes) << name;
}

// The codes are 0 for success, 1 for a job that failed and 2 for a command line that makes no
// sense.
TEST_F(KilnResource, PackerExitCodes) {
    dir_.Write("content/a.txt", "a");
    dir_.Write("content/sub/empty.txt", "");
    const std::string out = dir_.Path() + "out.bin";
    EXPECT_EQ(RunPacker("pack " + Quote(dir_.Path() + "content") + " " + Quote(out)), 1)
        << "an empty file cannot be an entry";
    EXPECT_FALSE(std::filesystem::exists(out)) << "no archive is left behind";
    std::filesystem::remove(dir_ / "content/sub/empty.txt");
    EXPECT_EQ(RunPacker("pack " + Quote(dir_.Path() + "content") + " " + Quote(out) + " --key 0x11"), 0);
    // 17 is 0x11 in decimal, so the key option takes both notations and this reads the archive
    // written just above.
    EXPECT_EQ(RunPacker("list " + Quote(out) + " --key 17"), 0);
    EXPECT_EQ(RunPacker("list " + Quote(out)), 1) << "another key does not read it";
    EXPECT_EQ(RunPacker("pack " + Quote(dir_.Path() + "nothing-here") + " " + Quote(out)), 1);
    EXPECT_EQ(RunPacker("list " + Quote(dir_.Path() + "content/a.txt")), 1) << "not an archive";
    EXPECT_EQ(RunPacker(""), 2);
    EXPECT_EQ(RunPacker("frobnicate x"), 2);
    EXPECT_EQ(RunPacker("pack onlyone"), 2);
    // A key is one byte, so 256 is out of range. The answer is 2 and not 1, so the option is
    // turned down as a usage error even though no file x exists.
    EXPECT_EQ(RunPacker("list x --key 256"), 2);
    EXPECT_EQ(RunPacker("--help"), 0);
}

// No archive is set here, so the hook answers null and these loads fall through to the disk.
TEST_F(KilnResource, DiskFallbackTurnsBackslashesAndFindsAnyCase) {
    dir_.Write("prog/Sound/Click.OGG", "click");
    dir_.Write("prog/x/Name.txt", "upper");
    dir_.Write("prog/x/name.txt", "lower");
    dir_.Write("prog/empty.xml", "");
    dir_.Write("outside.txt", "outside");
    struct Case {
        const char* name;
        const char* expected;
    };
    // An exact match wins over one that ignores case: with Name.txt and name.txt side by side, the
    // name as written decides between upper and lower.
    const Case cases[] = {
        {"Sound\\Click.OGG", "click"},
        {"sound\\click.ogg", "click"},
        {"SOUND/CLICK.OGG", "click"},
        {"x\\name.txt", "lower"},
        {"x\\Name.txt", "upper"},
        {"empty.xml", ""},
        {"sound\\missing.ogg", "<null>"},
        {"", "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.name), c.expected) << c.name;

    // An empty loose file is a valid, empty buffer.
    uint32_t size = 99;
    void* data = engine_->Resource_Load("empty.xml", &size);
    // The buffer must be non-null at size 0, since null is the sign of a failed load.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    engine_->Resource_Free(data);

    EXPECT_EQ(Load("nope.txt"), "<null>");
    EXPECT_STREQ(engine_->System_GetErrorMessage(), "Can't load resource: nope.txt");
    EXPECT_EQ(engine_->Resource_Load(nullptr, nullptr), nullptr);
    engine_->Resource_Free(nullptr);
}

TEST_F(KilnResource, NamesKeepTheirBytesOnTheWayToTheDisk) {
    // The first name holds an e with acute accent as two UTF-8 bytes, the second as one Latin-1
    // byte. Re-encoding on the way to the file system would break one of them.
    dir_.Write("prog/caf\xc3\xa9.txt", "utf-8");
    dir_.Write("prog/l\xe9gacy.txt", "latin-1");  // not valid UTF-8
    EXPECT_EQ(Load("caf\xc3\xa9.txt"), "utf-8");
    EXPECT_EQ(Load("l\xe9gacy.txt"), "latin-1");
}

TEST_F(KilnResource, PackerLeavesOutTheArchiveItWritesInsideTheFolder) {
    dir_.Write("content/a.txt", "a");
    const std::string inside = dir_.Path() + "content/data.bin";
    ASSERT_EQ(RunPacker("pack " + Quote(dir_.Path() + "content") + " " + Quote(inside)), 0);
    // The second run finds the first run's data.bin in the folder it packs, so this is the run
    // that has to leave the output file out.
    ASSERT_EQ(RunPacker("pack " + Quote(dir_.Path() + "content") + " " + Quote(inside)), 0);
    ASSERT_EQ(RunPacker("extract " + Quote(inside) + " " + Quote(dir_.Path() + "out")), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out/data.bin"));
}

TEST_F(KilnResource, PackerExtractKeepsEveryEntryInsideTheFolder) {
    testsupport::Image image;
    // The names try a parent step, an absolute path and a climb through a subfolder, and one
    // harmless entry stands last to show that refusals don't end the extraction.
    image.entries = {{"..\\escaped.txt", "bad"}, {"/tmp/abs.txt", "bad"}, {"a\\..\\..\\up.txt", "bad"},
                     {"ok\\fine.txt", "good"}};
    const std::vector<uint8_t> bytes = image.Bytes(kArchiveKey);
    const auto archivePath = dir_.Write("evil.bin", std::string(bytes.begin(), bytes.end()));
    // The target lies two levels deep, so a single parent step from it would land in jail, where
    // the test can look for it.
    std::filesystem::create_directories(dir_ / "jail/out");
    EXPECT_EQ(RunPacker("extract " + Quote(archivePath.string()) + " " + Quote(dir_.Path() + "jail/out")), 1);
    EXPECT_EQ(ReadFileBytes(dir_ / "jail/out/ok/fine.txt"), "good") << "the safe entries are still written";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "jail/escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "up.txt"));
}

TEST_F(KilnResource, OnlyRelativeNamesAskTheArchive) {
    dir_.Write("outside.txt", "outside");
    const std::string absolute = EnginePath(dir_.Path() + "outside.txt");
    const std::string slashes = dir_.Path() + "outside.txt";
    // The absolute name arrives with backslashes and still opens, so the slashes are turned for
    // absolute names as well.
    EXPECT_EQ(Load(absolute.c_str()), "outside");
    EXPECT_EQ(Load(slashes.c_str()), "outside");
    // The result doesn't matter here. The drive letter is what must keep the name away from the
    // archive.
    Load("C:\\game\\x.png");
    EXPECT_EQ(g_archiveAsks, 0) << "absolute names never reach the archive";
    Load("dialogs/game.txt");
    EXPECT_EQ(g_archiveAsks, 1);
    EXPECT_EQ(g_lastAsked, "dialogs/game.txt") << "the archive gets the name unchanged";
}

TEST_F(KilnResource, MakePathRules) {
    const std::string folder = EnginePath(prog_);
    struct Case {
        const char* name;
        std::string expected;
    };
    // A leading slash, a leading backslash or a drive letter makes a name absolute, and it just
    // has its slashes turned. Other names get the program folder in front, and null or an empty
    // name gives the folder alone.
    const Case cases[] = {
        {nullptr, folder},
        {"sound/a.ogg", folder + "sound\\a.ogg"},
        {"sound\\a.ogg", folder + "sound\\a.ogg"},
        {"\\abs\\x.txt", "\\abs\\x.txt"},
        {"/abs/x.txt", "\\abs\\x.txt"},
        {"C:/x.txt", "C:\\x.txt"},
        {"", folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(engine_->Resource_MakePath(c.name)), c.expected) << (c.name ? c.name : "null");
    // Widening the folder one char at a time works as long as its path is plain ASCII.
    EXPECT_EQ(engine_->Resource_MakePathW(L""), std::wstring(folder.begin(), folder.end()));
    EXPECT_EQ(engine_->Resource_MakePathW(L"a/b"), std::wstring(folder.begin(), folder.end()) + L"a\\b");

    // An overlong name is cut to the 260-byte buffer, never written past it.
    const std::string longName(600, 'n');
    const char* made = engine_->Resource_MakePath(longName.c_str());
    // 260 bytes hold 259 characters and the terminator. The cut falls on the joined path, folder
    // included.
    EXPECT_EQ(std::strlen(made), 259u);
}

TEST_F(KilnResource, EnumeratesFilesAndFoldersOneSearchAtATime) {
    dir_.Write("prog/levels/b.xml", "1");
    dir_.Write("prog/levels/A.XML", "1");
    dir_.Write("prog/levels/notes.txt", "1");
    dir_.Write("prog/levels/Sub/x", "1");
    dir_.Write("prog/levels/sub2/x", "1");
    // Runs a search to its end: the first call passes the wildcard, which opens the search, and
    // later calls pass null to go on. The member pointer lets files and folders share the loop.
    auto all = [&](const char* (Kiln::*next)(const char*), const char* wildcard) {
        std::vector<std::string> names;
        for (const char* n = (engine_->*next)(wildcard); n; n = (engine_->*next)(nullptr)) names.push_back(n);
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(all(&Kiln::Resource_EnumFiles, "levels\\*.xml"), (V{"A.XML", "b.xml"}));
    EXPECT_EQ(all(&Kiln::Resource_EnumFiles, "LEVELS/*"), (V{"A.XML", "b.xml", "notes.txt"})) << "no folders";
    EXPECT_EQ(all(&Kiln::Resource_EnumFolders, "levels\\*"), (V{"Sub", "sub2"})) << "no files, no . or ..";
    EXPECT_EQ(all(&Kiln::Resource_EnumFiles, "levels\\*.png"), V{});
    EXPECT_EQ(all(&Kiln::Resource_EnumFolders, "missing\\*"), V{});
    EXPECT_EQ(engine_->Resource_EnumFiles(nullptr), nullptr) << "no search open";

    // A new wildcard replaces the open search.
    ASSERT_STREQ(engine_->Resource_EnumFiles("levels\\*.xml"), "A.XML");
    // The pattern starts with a small s and still finds Sub, so matching ignores case. The null
    // calls that follow continue this search.
    ASSERT_STREQ(engine_->Resource_EnumFolders("levels\\s*"), "Sub");
    EXPECT_STREQ(engine_->Resource_EnumFolders(nullptr), "sub2");
    EXPECT_EQ(engine_->Resource_EnumFolders(nullptr), nullptr);
    // A search left open is closed with the engine.
    ASSERT_STREQ(engine_->Resource_EnumFiles("levels\\*"), "A.XML");
}

// Writes a zip holding one file, every byte XOR key, as an attached pack is stored.
void WriteScrambledZip(const std::filesystem::path& path, uint8_t key) {
    // The zip library writes to a path, so the zip is first made in a plain side file, then read
    // back, scrambled and stored under the real name.
    const std::string plain = path.string() + ".plain";
    zipFile zip = zipOpen(plain.c_str(), APPEND_STATUS_CREATE);
    // A failed assertion leaves just this helper, not the test that called it. Such assertions
    // also need a function that returns void.
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zipOpenNewFileInZip(zip, "inside.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    const char text[] = "packed";
    ASSERT_EQ(zipWriteInFileInZip(zip, text, sizeof text), ZIP_OK);
    zipCloseFileInZip(zip);
    // Closing writes the zip's central directory, so the file can't be read back before this.
    zipClose(zip, nullptr);
    std::string bytes = ReadFileBytes(plain);
    for (char& c : bytes) c = char(uint8_t(c) ^ key);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::filesystem::remove(plain);
}

TEST_F(KilnResource, PacksAttachOnceAndRemove) {
    WriteScrambledZip(prog_ + "extra.pak", kPackKey);
    // XOR with a non-zero value differs from kPackKey whatever that key is, so this pack is wrong
    // by construction.
    WriteScrambledZip(prog_ + "other.pak", uint8_t(kPackKey ^ 0x55));
    dir_.Write("prog/plain.txt", "not a zip at all");

    EXPECT_TRUE(engine_->Resource_AttachPack("extra.pak", "secret"));
    EXPECT_FALSE(engine_->Resource_AttachPack("extra.pak")) << "already attached";
    EXPECT_FALSE(engine_->Resource_AttachPack("EXTRA.PAK")) << "paths compare upper-cased";
    EXPECT_FALSE(engine_->Resource_AttachPack("other.pak")) << "scrambled with another key";
    EXPECT_FALSE(engine_->Resource_AttachPack("plain.txt"));
    EXPECT_FALSE(engine_->Resource_AttachPack("missing.pak"));

    // The spelling differs from the attached one, so removal must compare names without regard to
    // case, just as attaching does.
    engine_->Resource_RemovePack("Extra.Pak");
    EXPECT_TRUE(engine_->Resource_AttachPack("extra.pak")) << "removed, so it attaches again";
    engine_->Resource_RemoveAllPacks();
    EXPECT_TRUE(engine_->Resource_AttachPack("extra.pak"));
    // The pack is attached at this point and does hold inside.txt, so the failed load shows that
    // attaching has no effect on loading.
    EXPECT_EQ(Load("inside.txt"), "<null>") << "no load reads from a pack";
}

}  // namespace
