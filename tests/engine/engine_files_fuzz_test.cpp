// Damaged archives: the index of a data.bin holding some of our sample files, and a
// zip pack of them. Each mutant is opened as the engine opens it and, when it opens,
// every entry is read. No crash, hang or sanitizer report, and no read past the bytes
// of the file (the archive's bytes end at an inaccessible page).
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/data_archive.h"
#include "engine/kiln.h"
#include "engine/scramble_keys.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tests/engine/archive_image.h"
#include "tests/support/fuzz.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ForEachMutant;
using testsupport::SampleFile;
using testsupport::Seed;

const char* const kPacked[] = {"strings.xml", "level\\001.xml", "fonts\\fonts.xml", "particles\\red.lfx",
                               "dialogs\\game.txt"};

TEST(EngineFilesFuzz, DataArchiveIndexes) {
    testsupport::Image image;
    for (const char* name : kPacked) image.entries.push_back({name, SampleFile(name).bytes});
    const std::vector<uint8_t> bytes = image.Bytes(kArchiveKey);
    const Seed seed{"data.bin", std::string(bytes.begin(), bytes.end())};
    platform::testing::GuardedRegion region(2u << 20);
    ForEachMutant({seed}, 4000, [&](const Seed&, const std::string& mutant) {
        CDataArchive archive;
        const void* view = region.Place(mutant.data(), mutant.size());
        ASSERT_NE(view, nullptr);
        if (!archive.OpenView(view, mutant.size())) return;
        for (const auto& [name, entry] : archive.Entries()) {
            uint32_t size = 0;
            void* data = archive.Read(name.c_str(), &size);
            if (data) EXPECT_EQ(size, entry.size);
            std::free(data);
        }
        uint32_t size = 0;
        EXPECT_EQ(archive.Read("no\\such.file", &size), nullptr);
    });
}

// A zip of the sample files, every byte scrambled as packs are.
std::string ScrambledZip(const std::string& folder) {
    const std::string plain = folder + "/plain.zip";
    zipFile zip = zipOpen(plain.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const char* name : kPacked) {
        const std::string text = SampleFile(name).bytes;
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, text.data(), unsigned(text.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::ifstream in(plain, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    for (char& c : bytes) c = char(uint8_t(c) ^ kPackKey);
    return bytes;
}

TEST(EngineFilesFuzz, ZipPacks) {
    testsupport::FuzzFolder folder("packs");
    platform::testing::SetProgramFolder(folder.Path() + "/");
    Kiln* engine = KilnCreate(KILN_VERSION);
    ASSERT_NE(engine, nullptr);
    const Seed seed{"extra.pak", ScrambledZip(folder.Path())};
    ASSERT_TRUE([&] {
        std::ofstream(folder.Path() + "/extra.pak", std::ios::binary) << seed.bytes;
        const bool attached = engine->Resource_AttachPack("extra.pak");
        engine->Resource_RemoveAllPacks();
        return attached;
    }()) << "the unharmed pack attaches";
    ForEachMutant({seed}, 2000, [&](const Seed&, const std::string& mutant) {
        std::ofstream(folder.Path() + "/extra.pak", std::ios::binary | std::ios::trunc) << mutant;
        engine->Resource_AttachPack("extra.pak", "secret");
        engine->Resource_RemoveAllPacks();
    });
    engine->Release();
    platform::testing::SetProgramFolder("");
}

}  // namespace
