// The sample content against the real program: a headless run of ProgramMain in the
// built program's folder, recording every resource name it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data_archive.h"
#include "engine/kiln.h"
#include "game/globals.h"
#include "game/program_entry.h"
#include "platform/system.h"
#include "tests/support/content_check.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::ContentRecorder;
using testsupport::LoopDriver;

class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::string& folder) { platform::testing::SetProgramFolder(folder); }
    ~ProgramFolderOverride() { platform::testing::SetProgramFolder(""); }
};

// As far as the program is built: the start with its services, a click, then the
// window closes. Runs that reach further screens hold a ContentRecorder too.
TEST(ContentCheck, TheGameRunsOnOurContentWithoutMissesOrErrorBoxes) {
    const std::string folder = testsupport::BuiltProgramFolder();
    const bool packed = std::filesystem::exists(folder + "data.bin");
    ProgramFolderOverride programFolder(folder);
    ContentRecorder recorder;
    LoopDriver driver;
    bool archiveOpen = false;
    driver.AtDo(100, [&] { archiveOpen = g_dataArchive && g_dataArchive->IsOpen(); });
    // The screens' times pass in few frames: each full-screen frame is drawn in software.
    for (uint32_t at = 110; at < 1000; at += 152) driver.AtDo(at, [&] { driver.clock.Advance(150); });
    for (uint32_t at = 1060; at < 1400; at += 152) driver.AtDo(at, [&] { driver.clock.Advance(150); });
    driver.At(1000, testsupport::ButtonEvent(true, SDL_BUTTON_LEFT, 683, 384));
    driver.At(1050, testsupport::ButtonEvent(false, SDL_BUTTON_LEFT, 683, 384));
    driver.At(1500, testsupport::QuitEvent());
    EXPECT_EQ(ProgramMain(), 0);

    if (packed) {
        EXPECT_TRUE(archiveOpen) << "the built data.bin must open";
    }
    testsupport::ExpectNoContentMisses(recorder);
    std::string boxes;
    for (const auto& box : platform::testing::MessageBoxes()) boxes += "\n  " + box.caption + ": " + box.text;
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << "error boxes:" << boxes;
}

// The check itself: a name that is nowhere is a miss, reported once however often
// it is asked for; a name that is found is not.
TEST(ContentCheck, ReportsEachMissingNameOnce) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "content_check_misses";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "present.xml") << "<a/>";
    ProgramFolderOverride programFolder(folder.string() + "/");
    Kiln* k = KilnCreate(KILN_VERSION);
    ASSERT_NE(k, nullptr);
    std::vector<std::string> misses;
    {
        ContentRecorder recorder;
        for (const char* name : {"absent.png", "present.xml", "absent.png", "music\\absent.ogg"})
            k->Resource_Free(k->Resource_Load(name, nullptr));
        misses = recorder.Misses();
        EXPECT_EQ(recorder.Loads().size(), 4u);
    }
    k->Release();
    fs::remove_all(folder);
    EXPECT_EQ(misses, (std::vector<std::string>{"absent.png", "music\\absent.ogg"}));
}

}  // namespace
