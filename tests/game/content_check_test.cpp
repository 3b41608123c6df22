// The sample content against the real program: a headless run of ProgramMain in the
// built program's folder, recording every resource name it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/data_archive.h"
#include "engine/kiln.h"
#include "game/globals.h"
#include "game/program_entry.h"
#include "platform/system.h"
#include "tests/support/content_check.h"
#include "tests/support/scratch_folder.h"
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
    // The logo screen draws the whole canvas every frame: let the driven clock run
    // 20 ms ahead at every pass of the main loop, so the run takes few frames.
    std::function<void()> hurry = [&] {
        driver.clock.Advance(20);
        driver.AtDo(driver.Elapsed(), hurry);
    };
    driver.AtDo(0, hurry);
    bool archiveOpen = false;
    driver.AtDo(100, [&] { archiveOpen = g_dataArchive && g_dataArchive->IsOpen(); });
    driver.At(300, testsupport::ButtonEvent(true, Key_LeftButton, 683, 384));
    driver.At(330, testsupport::ButtonEvent(false, Key_LeftButton, 683, 384));
    driver.At(600, testsupport::QuitEvent());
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
    testsupport::ScratchFolder folder;
    folder.Write("present.xml", "<a/>");
    ProgramFolderOverride programFolder(folder.Path());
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
    EXPECT_EQ(misses, (std::vector<std::string>{"absent.png", "music\\absent.ogg"}));
}

}  // namespace
