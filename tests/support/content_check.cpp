/*
 * Watches what the engine loads and turns the names it did not find into one test failure, and
 * lets the engine read the built sample content. A living recorder is fed by the engine through a
 * static callback that gets the recorder's address back as a plain pointer. The list is filtered
 * only when the misses are asked for. The content source keeps its archive in a file-level pointer
 * that the installed hook reads on each request, so the hook goes before the archive does.
 */
#include "tests/support/content_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/data_archive.h"
#include "engine/game_hooks.h"
#include "engine/resource_observer.h"
#include "platform/system.h"

namespace testsupport {
namespace {

// The names the game loads on purpose without needing them: absent, each one is
// not a gap in the content. Empty while no screen built so far makes such a probe;
// a screen that does adds its pattern here, with the reason.
const std::vector<std::string> kDeliberateProbes = {};

// A '*' either stands for nothing (the pattern moves on) or takes one character and stays: "a*c"
// fits "abc" after the star has taken the 'b'. At the end of the text only '\0' or further stars
// still fit, so neither pointer runs past its string.
bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    return *text == *pattern && Matches(pattern + 1, text + 1);
}

}  // namespace

ContentRecorder::ContentRecorder() { Kiln_SetResourceObserver(&ContentRecorder::Record, this); }

ContentRecorder::~ContentRecorder() { Kiln_SetResourceObserver(nullptr, nullptr); }

void ContentRecorder::Record(const char* name, bool found, void* self) {
    // A null name is kept as an empty one, since a std::string must not be built from null.
    static_cast<ContentRecorder*>(self)->loads_.push_back({name ? name : "", found});
}

std::vector<std::string> ContentRecorder::Misses() const {
    std::vector<std::string> misses;
    for (const Load& load : loads_) {
        if (load.found || IsDeliberateProbe(load.name)) continue;
        // The search through the list so far keeps the order of first asking: misses b, a, b give
        // b, a.
        if (std::find(misses.begin(), misses.end(), load.name) == misses.end())
            misses.push_back(load.name);
    }
    return misses;
}

bool IsDeliberateProbe(const std::string& name) {
    return std::any_of(kDeliberateProbes.begin(), kDeliberateProbes.end(),
                       [&](const std::string& p) { return Matches(p.c_str(), name.c_str()); });
}

std::string BuiltProgramFolder() { return KILN_BUILT_PROGRAM_FOLDER; }

namespace {
// One for the whole process, so only one BuiltContentSource may live at a time: a second would
// replace the archive, and the first to go would drop it for both.
std::unique_ptr<CDataArchive> g_builtArchive;
}

BuiltContentSource::BuiltContentSource() {
    const std::string folder = BuiltProgramFolder();
    platform::testing::SetProgramFolder(folder);
    g_builtArchive = std::make_unique<CDataArchive>();
    if (std::filesystem::exists(folder + "data.bin")) {
        EXPECT_TRUE(g_builtArchive->OpenFile(folder + "data.bin")) << "the built data.bin must open";
    }
    InstallHook();
}

BuiltContentSource::~BuiltContentSource() {
    // The hooks are cleared first, so that no load can reach for the archive while it is being
    // destroyed.
    Kiln_SetGameHooks(KilnGameHooks{});
    platform::testing::SetProgramFolder("");
    g_builtArchive.reset();
}

void BuiltContentSource::InstallHook() {
    KilnGameHooks hooks;
    hooks.archiveRead = [](const char* name, uint32_t* size) -> void* {
        return g_builtArchive ? g_builtArchive->Read(name, size) : nullptr;
    };
    Kiln_SetGameHooks(hooks);
}

void ExpectNoContentMisses(const ContentRecorder& recorder) {
    const std::vector<std::string> misses = recorder.Misses();
    std::string list;
    for (const std::string& m : misses) list += "\n  " + m;
    EXPECT_TRUE(misses.empty()) << "the sample content lacks " << misses.size() << " name(s) the game loads:" << list;
}

}  // namespace testsupport
