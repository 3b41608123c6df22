#include "tests/support/content_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resource_observer.h"

namespace testsupport {
namespace {

// The names the game loads on purpose without needing them: absent, each one is
// not a gap in the content. Empty while no screen built so far makes such a probe;
// a screen that does adds its pattern here, with the reason.
const std::vector<std::string> kDeliberateProbes = {};

bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    return *text == *pattern && Matches(pattern + 1, text + 1);
}

}  // namespace

ContentRecorder::ContentRecorder() { Kiln_SetResourceObserver(&ContentRecorder::Record, this); }

ContentRecorder::~ContentRecorder() { Kiln_SetResourceObserver(nullptr, nullptr); }

void ContentRecorder::Record(const char* name, bool found, void* self) {
    static_cast<ContentRecorder*>(self)->loads_.push_back({name ? name : "", found});
}

std::vector<std::string> ContentRecorder::Misses() const {
    std::vector<std::string> misses;
    for (const Load& load : loads_) {
        if (load.found || IsDeliberateProbe(load.name)) continue;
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

void ExpectNoContentMisses(const ContentRecorder& recorder) {
    const std::vector<std::string> misses = recorder.Misses();
    std::string list;
    for (const std::string& m : misses) list += "\n  " + m;
    EXPECT_TRUE(misses.empty()) << "the sample content lacks " << misses.size() << " name(s) the game loads:" << list;
}

}  // namespace testsupport
