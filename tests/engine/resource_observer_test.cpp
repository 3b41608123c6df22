#include "engine/resource_observer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/game_hooks.h"
#include "engine/kiln.h"
#include "platform/system.h"
#include "tests/support/scratch_folder.h"

namespace {

struct Seen {
    std::string name;
    bool found;
};

void Record(const char* name, bool found, void* context) {
    static_cast<std::vector<Seen>*>(context)->push_back({name, found});
}

// Every Resource_Load reaches the observer once, with whether it found the name,
// wherever it was found; with the observer removed nothing more is reported.
TEST(ResourceObserver, ReportsEveryLoadWithItsOutcome) {
    testsupport::ScratchFolder folder;
    folder.Write("sound/on_disk.ogg", "x");
    platform::testing::SetProgramFolder(folder.Path());
    KilnGameHooks hooks;
    hooks.archiveRead = [](const char* name, uint32_t* size) -> void* {
        if (std::strcmp(name, "in_archive.xml") != 0) return nullptr;
        if (size) *size = 1;
        return std::calloc(1, 1);
    };
    Kiln_SetGameHooks(hooks);
    Kiln* k = KilnCreate(KILN_VERSION);
    ASSERT_NE(k, nullptr);

    std::vector<Seen> seen;
    Kiln_SetResourceObserver(&Record, &seen);
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"in_archive.xml", true},       // from the archive
        {"sound\\on_disk.ogg", true},   // from the disk
        {"SOUND\\ON_DISK.OGG", true},   // the disk ignores letter case
        {"sound\\missing.ogg", false},  // nowhere
    };
    for (const Case& c : cases) k->Resource_Free(k->Resource_Load(c.name, nullptr));
    Kiln_SetResourceObserver(nullptr, nullptr);
    k->Resource_Free(k->Resource_Load("sound\\missing.ogg", nullptr));

    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, cases[i].name);
        EXPECT_EQ(seen[i].found, cases[i].found) << cases[i].name;
    }
    k->Release();
    Kiln_SetGameHooks(KilnGameHooks{});
    platform::testing::SetProgramFolder("");
}

}  // namespace
