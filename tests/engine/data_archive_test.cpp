/*
 * Checks CDataArchive against archives that Image builds in memory or that are written to a
 * scratch folder. The parsing tests change fields of a small image, place the bytes against a
 * guard page, open them through OpenView and read entries back; a refused archive must also read
 * as empty. Other tests cover the unscrambling of bytes, files cut or rewritten on disk, and
 * random damage. The fixture holds one archive object for all opens of a test, so an open must
 * replace whatever the previous one left behind.
 */
#include "engine/data_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/engine/archive_image.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint8_t kTestKey = 0x5B;
using testsupport::Image;

// Both names are 11 bytes long, so the index takes 4 + 2 * (12 + 11) = 50 bytes. After the 4-byte
// length the data starts at 54, the second entry's at 61, and the image ends at 65. The table
// below relies on these sizes.
Image TwoEntries() {
    Image image;
    image.entries = {{"graph\\a.png", "PNGDATA"}, {"sound\\b.ogg", "OGG!"}};
    return image;
}

// Read hands over a buffer that the caller releases with free. The text is built from the returned
// size, not up to a terminator.
std::string ReadEntry(CDataArchive& archive, const char* name) {
    uint32_t size = 0;
    void* data = archive.Read(name, &size);
    if (!data) return "<null>";
    std::string s(static_cast<const char*>(data), size);
    std::free(data);
    return s;
}

// Every image is placed so that its last byte touches an inaccessible page.
class DataArchiveParse : public ::testing::Test {
protected:
    bool Open(const std::vector<uint8_t>& bytes) {
        const uint8_t* view = region_.Place(bytes.data(), bytes.size());
        EXPECT_NE(view, nullptr);
        return archive_.OpenView(view, bytes.size());
    }
    // Must hold the largest image of the table: a 4-byte length, an index of 0x100000 and 11 bytes
    // of data. Declared before archive_, so it is destroyed after the archive that was opened on
    // it.
    platform::testing::GuardedRegion region_{2u << 20};
    CDataArchive archive_{kTestKey};
};

TEST_F(DataArchiveParse, IndexRulesTable) {
    const size_t twoEntriesEnd = TwoEntries().Bytes(kTestKey).size();
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        bool opens;
    };
    // The unpadded index is 50 bytes, so the paddings bring it to exactly 0xFFFFF, which is
    // accepted, and 0x100000, which is not. A nameLength of 12 on the last entry asks for one byte
    // more than the 11 left in the index. A fileSize of 20 stops inside an index that runs to byte
    // 54.
    const Case cases[] = {
        {"well formed", [](Image&) {}, true},
        {"index length 0", [](Image& i) { i.indexLength = 0; }, false},
        {"index length 0xFFFFF", [](Image& i) { i.indexPadding = 0xFFFFF - (4 + 2 * 12 + 11 + 11); }, true},
        {"index length 0x100000", [](Image& i) { i.indexPadding = 0x100000 - (4 + 2 * 12 + 11 + 11); }, false},
        {"index length beyond the file", [](Image& i) { i.indexLength = 4000; }, false},
        {"index too short for the count", [](Image& i) { i.indexLength = 3; }, false},
        {"count 0", [](Image& i) { i.count = 0; }, false},
        {"count 10000", [](Image& i) { i.count = 10000; }, false},
        {"count above the entries (under 13 bytes left)", [](Image& i) { i.count = 3; }, false},
        {"count above the entries, padding read as an entry",
         [](Image& i) {
             // Padding is zero before scrambling, so these 13 bytes, just enough for 12 bytes of
             // fields and one of name, read as a third entry with size 0 and name length 0. The
             // refusal then comes from the entry's fields, not from a lack of bytes.
             i.count = 3;
             i.indexPadding = 13;
         },
         false},
        {"fewer entries than present: the rest unread", [](Image& i) { i.count = 1; }, true},
        {"data ending exactly at the end of the file", [](Image&) {}, true},
        {"data one byte beyond the end", [twoEntriesEnd](Image& i) { i.fileSize = int64_t(twoEntriesEnd) - 1; }, false},
        {"size 0", [](Image& i) { i.entries[1].size = 0; }, false},
        {"offset + size wrapping past 2^32",
         [](Image& i) {
             // In 32 bits 0xFFFFFFFF + 2 comes to 1, which would pass a check against the file's
             // length, so the sum must be tested without wrapping.
             i.entries[0].offset = 0xFFFFFFFF;
             i.entries[0].size = 2;
         },
         false},
        {"name length 0", [](Image& i) { i.entries[0].nameLength = 0; }, false},
        {"name length 1000",
         [](Image& i) {
             // The name really is 1000 bytes long and the index grows with it, so only the limit
             // on name lengths is broken.
             i.entries[1].name = std::string(1000, 'n');
         },
         false},
        {"name length 999", [](Image& i) { i.entries[1].name = std::string(999, 'n'); }, true},
        {"name length beyond the index", [](Image& i) { i.entries[1].nameLength = 12; }, false},
        {"bytes after the last entry", [](Image& i) { i.indexPadding = 40; }, true},
        {"file of 0 bytes", [](Image& i) { i.fileSize = 0; }, false},
        {"file of 3 bytes", [](Image& i) { i.fileSize = 3; }, false},
        {"file of only the length", [](Image& i) { i.fileSize = 4; }, false},
        {"truncated inside the index", [](Image& i) { i.fileSize = 20; }, false},
    };
    for (const Case& c : cases) {
        Image image = TwoEntries();
        c.change(image);
        EXPECT_EQ(Open(image.Bytes(kTestKey)), c.opens) << c.what;
        EXPECT_EQ(archive_.IsOpen(), c.opens) << c.what;
        if (!c.opens) {
            EXPECT_EQ(ReadEntry(archive_, "graph\\a.png"), "<null>") << c.what << ": closed reads null";
        }
    }
}

// Lookup converts neither case nor slashes, so callers have to ask with the spelling stored in the
// archive.
TEST_F(DataArchiveParse, ReadsEntriesByExactName) {
    Image image;
    image.entries = {{"Graph\\A.png", "upper"}, {"graph\\a.png", "lower"}, {"graph\\a.png", "second"},
                     {"dialogs/x.xml", "slashes"}};
    ASSERT_TRUE(Open(image.Bytes(kTestKey)));
    EXPECT_EQ(ReadEntry(archive_, "Graph\\A.png"), "upper");
    EXPECT_EQ(ReadEntry(archive_, "graph\\a.png"), "lower") << "a repeated name keeps its first entry";
    EXPECT_EQ(ReadEntry(archive_, "GRAPH\\A.PNG"), "<null>") << "names compare byte for byte";
    EXPECT_EQ(ReadEntry(archive_, "dialogs/x.xml"), "slashes");
    EXPECT_EQ(ReadEntry(archive_, "dialogs\\x.xml"), "<null>");
    EXPECT_EQ(archive_.Read(nullptr, nullptr), nullptr);
    void* data = archive_.Read("graph\\a.png", nullptr);
    ASSERT_NE(data, nullptr) << "the size is optional";
    std::free(data);
}

TEST_F(DataArchiveParse, AFailedOpenForgetsTheEarlierArchive) {
    ASSERT_TRUE(Open(TwoEntries().Bytes(kTestKey)));
    Image broken = TwoEntries();
    broken.entries[1].size = 0;  // the first entry parses, the second does not
    EXPECT_FALSE(Open(broken.Bytes(kTestKey)));
    EXPECT_EQ(ReadEntry(archive_, "graph\\a.png"), "<null>");
    EXPECT_TRUE(archive_.Entries().empty());
}

TEST(DataArchiveUnscramble, WordsGiveTheSameBytesAsSingleBytes) {
    CDataArchive archive(0xC3);
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
    // Eight source offsets are combined with every count that fits, so word-sized steps meet all
    // heads and tails. The destination starts at out.data() + 1 to be unaligned as well.
    for (size_t from = 0; from < 8; ++from) {
        for (size_t count = 0; from + count <= source.size(); ++count) {
            // One guard byte in front and eight behind, so a stray write of up to eight bytes past
            // the count stays inside the vector.
            std::vector<uint8_t> out(count + 9, 0xEE);
            archive.Unscramble(out.data() + 1, source.data() + from, count);
            EXPECT_EQ(out[0], 0xEE);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[1 + i], uint8_t(source[from + i] ^ 0xC3)) << "from " << from << " count " << count;
            EXPECT_EQ(out[1 + count], 0xEE) << "nothing written past the count";
        }
    }
}

TEST(DataArchiveFile, TruncatedFileOnDiskIsIgnored) {
    testsupport::ScratchFolder dir;
    std::vector<uint8_t> bytes = TwoEntries().Bytes(kTestKey);
    const std::string whole(bytes.begin(), bytes.end());
    CDataArchive archive(kTestKey);
    ASSERT_TRUE(archive.OpenFile(dir.Write("whole.bin", whole).string()));
    EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "OGG!");
    // Of 65 bytes the cuts leave nothing, part of the length, only the length, part of the index,
    // and all but the last data byte. The first refusal also has to drop whole.bin, open until
    // then.
    for (size_t cut : {size_t(0), size_t(2), size_t(4), size_t(10), whole.size() - 1}) {
        EXPECT_FALSE(archive.OpenFile(dir.Write("cut.bin", whole.substr(0, cut)).string())) << cut;
        EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "<null>");
    }
    EXPECT_FALSE(archive.OpenFile(dir.Path() + "missing.bin"));
}

// A copy over data.bin while the game runs first cuts the file, then writes it
// again: entries read then are not found (the engine goes on to the loose files),
// and nothing faults.
TEST(DataArchiveFile, AFileChangedOnDiskWhileOpenGivesNotFound) {
    testsupport::ScratchFolder dir;
    std::vector<uint8_t> bytes = TwoEntries().Bytes(kTestKey);
    const std::string whole(bytes.begin(), bytes.end());
    const std::string path = dir.Write("data.bin", whole).string();
    CDataArchive archive(kTestKey);
    ASSERT_TRUE(archive.OpenFile(path));
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "<null>");
    // Growing the emptied file to 32 bytes fills it with zeros, and the entry's data at 61 still
    // lies beyond the end.
    std::filesystem::resize_file(path, whole.size() / 2);
    EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "<null>");
    // The bytes are again those that were opened, so neither length nor content gives the change
    // away; the entry still stays unfound until the next OpenFile.
    dir.Write("data.bin", whole);
    EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "<null>") << "written since it was opened";
    ASSERT_TRUE(archive.OpenFile(path));
    EXPECT_EQ(ReadEntry(archive, "sound\\b.ogg"), "OGG!") << "opened again, it reads";
}

// Random damage to a valid archive, each placed against the guard page: opening and
// reading must never read outside the bytes (the guard page faults) and never
// crash; whatever opens reads entries of the sizes its index gives.
TEST_F(DataArchiveParse, SurvivesMutatedAndTruncatedArchives) {
    Image seedImage;
    for (int i = 0; i < 12; ++i)
        seedImage.entries.push_back({"dir\\file" + std::to_string(i) + ".dat", std::string(size_t(1 + i * 7), char('a' + i))});
    const std::vector<uint8_t> original = seedImage.Bytes(kTestKey);
    // Values at and beside limits the rules table tries, such as 999 and 1000 for a name length,
    // and the file's own size with one less and one more.
    const uint32_t interesting[] = {0, 1, 3, 4, 12, 13, 999, 1000, 9999, 10000, 0xFFFFF, 0x100000,
                                    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, uint32_t(original.size()),
                                    uint32_t(original.size() - 1), uint32_t(original.size() + 1)};
    // The seed is fixed and mt19937 gives the same numbers everywhere, so a failing round comes
    // back on the next run.
    std::mt19937 rng(20261221);
    int opened = 0;
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> bytes = original;
        const int mutations = 1 + int(rng() % 6);
        for (int m = 0; m < mutations; ++m) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 4) {
                case 0: bytes[at] ^= uint8_t(1u << (rng() % 8)); break;
                case 1: bytes[at] = uint8_t(rng()); break;
                default: {
                    // A whole field set to a telling value, scrambled as stored (the
                    // length at offset 0 is stored plain).
                    const size_t field = (at / 4) * 4;
                    // Four bytes at a multiple of four match a real field only for the length, the
                    // count and entries that happen to be aligned, such as the first at 8. The
                    // second starts at 8 + 12 + 13 = 33, so there the value straddles two fields.
                    if (field + 4 > bytes.size()) break;
                    const uint32_t v = interesting[rng() % std::size(interesting)];
                    const uint8_t k = field == 0 ? 0 : kTestKey;
                    for (int b = 0; b < 4; ++b) bytes[field + size_t(b)] = uint8_t(v >> (8 * b)) ^ k;
                }
            }
        }
        if (rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
        if (bytes.empty()) continue;
        if (!Open(bytes)) continue;
        ++opened;
        for (const auto& [name, entry] : archive_.Entries()) {
            if (name.find('\0') != std::string::npos) continue;  // no C string can ask for it
            uint32_t size = 0;
            void* data = archive_.Read(name.c_str(), &size);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(size, entry.size);
            std::free(data);
        }
    }
    // With nothing opened no entry would have been read, and with everything opened no rule would
    // have refused; the two checks exclude both.
    EXPECT_GT(opened, 0) << "some harmless mutations still open";
    EXPECT_LT(opened, kRounds);
}

}  // namespace
