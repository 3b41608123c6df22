// Files and folders of this system. Paths given here are native paths ('/').
//
// The game names its files as Windows does: backslashes, and any letter case. The
// engine turns backslashes into slashes (platform::NativePath) and then uses
// FindPathNoCase, so that a name whose case differs from the file's is still found.
// Wildcards match without regard to ASCII case, as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// True when a regular file exists at the path.
bool FileExists(const std::string& path);
// True when a folder exists at the path.
bool FolderExists(const std::string& path);

// The existing file or folder that the path names, each component compared without
// regard to ASCII case where no entry of exactly that case exists (an exact match
// always wins; among several case variants the one first in byte order). Empty when
// there is none.
std::string FindPathNoCase(const std::string& path);
// FindPathNoCase when the path exists; otherwise the path with its existing leading
// folders resolved the same way and the rest kept as given (for files about to be
// created).
std::string ResolvePathNoCase(const std::string& path);

enum class ReadStatus { Ok, OpenFailed, TooLarge, NoMemory, ReadFailed };
// Reads a whole regular file into a buffer from std::malloc (the caller frees it
// with std::free); an empty file gives a valid buffer and size 0. Null on failure,
// with the reason in status when asked. Files of 4 GiB or more are refused.
void* ReadWholeFile(const std::string& path, uint32_t* size, ReadStatus* status = nullptr);

// A whole file mapped read-only into memory. The mapping lasts as long as the
// object.
class MappedFile {
public:
    // Null when the file cannot be opened or mapped, or is empty.
    static std::unique_ptr<MappedFile> Open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }

private:
    MappedFile(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    const uint8_t* data_;
    uint64_t size_;
};

// True when the name matches the Windows-style wildcard: '*' any run of characters,
// '?' exactly one, letters compared without regard to ASCII case; a pattern ending
// in ".*" also matches a name without a dot ("*.*" matches every name).
bool MatchWildcard(const char* pattern, const char* name);

struct FoundEntry {
    std::string name;  // the entry's own name, without its folder
    bool folder = false;
};

// One search of a folder in the manner of FindFirstFile/FindNextFile: the pattern is
// a path whose last component is a wildcard ("/game/sound/*.ogg"); the folder part
// is found with FindPathNoCase. Entries come in a fixed order (names compared
// without regard to case); "." and ".." are never listed.
class FileSearch {
public:
    // Null when the folder does not exist or nothing matches.
    static std::unique_ptr<FileSearch> Start(const std::string& pattern);
    virtual ~FileSearch() = default;
    // The next match; false when there is none left.
    virtual bool Next(FoundEntry* entry) = 0;
};

namespace testing {

// Memory whose end touches an inaccessible page, so that any read past the bytes
// placed in it faults at once.
class GuardedRegion {
public:
    explicit GuardedRegion(size_t capacity);
    ~GuardedRegion();
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;

    // Copies the bytes so that they end right before the guard page and returns
    // where they start (null when they exceed the capacity). Replaces what was
    // placed before.
    const uint8_t* Place(const void* bytes, size_t size);

private:
    uint8_t* base_ = nullptr;
    size_t usable_ = 0;  // bytes before the guard page
    size_t total_ = 0;
};

}  // namespace testing
}  // namespace platform
