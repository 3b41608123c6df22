// The content check: records every name the program passes to Kiln::Resource_Load
// while a recorder lives, and tells which of them our sample content lacks.
//
// A name the game loads and does not find is a gap in the sample content, unless
// the game asks for it knowing that it may be absent: those deliberate probes are
// listed once, in content_check.cpp. Any end-to-end run can hold a recorder and end
// with ExpectNoContentMisses, so every screen the runs reach feeds the same check.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class ContentRecorder {
public:
    struct Load {
        std::string name;
        bool found = false;
    };

    ContentRecorder();
    ~ContentRecorder();
    ContentRecorder(const ContentRecorder&) = delete;
    ContentRecorder& operator=(const ContentRecorder&) = delete;

    const std::vector<Load>& Loads() const { return loads_; }
    // Every name that was not found and is not a deliberate probe, once each, in
    // the order first asked for.
    std::vector<std::string> Misses() const;

private:
    static void Record(const char* name, bool found, void* self);
    std::vector<Load> loads_;
};

// True when the name matches a deliberate probe ('*' matches any run of characters,
// letter case counts).
bool IsDeliberateProbe(const std::string& name);

// The folder of the built program and its sample content (data.bin or loose files),
// ending in '/'.
std::string BuiltProgramFolder();

// For tests that load through an engine of their own rather than ProgramMain: makes
// the engine read the built content as the program does, from the built data.bin
// when there is one (through the archive hook), else from the loose files; and
// points the program folder at it. Undone on destruction. Create it before the
// engine.
class BuiltContentSource {
public:
    BuiltContentSource();
    ~BuiltContentSource();
    BuiltContentSource(const BuiltContentSource&) = delete;
    BuiltContentSource& operator=(const BuiltContentSource&) = delete;
    // Re-installs the archive hook (after something else replaced the hooks).
    void InstallHook();
};

// A gtest failure naming every miss of the recorder.
void ExpectNoContentMisses(const ContentRecorder& recorder);

}  // namespace testsupport
