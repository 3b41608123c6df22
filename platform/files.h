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

enum class ReadStatus { Ok, OpenFailed, NotAFile, TooLarge, NoMemory, ReadFailed };
// Reads a whole regular file into a buffer from std::malloc (the caller frees it
// with std::free); an empty file gives a valid buffer and size 0. Null on failure,
// with the reason in status when asked. Anything but a regular file (a folder, a
// FIFO, a device) is refused without waiting on it, and so is a file larger than
// maxSize bytes.
void* ReadWholeFile(const std::string& path, uint32_t* size, ReadStatus* status = nullptr,
                    uint32_t maxSize = UINT32_MAX);

// A regular file kept open for reads at any offset. The file may be written or cut
// short while it is open (a copy over it does both): a read then fails, where the
// pages of a mapping would fault. A file renamed over it leaves the open one as it
// was. Main thread only.
class FileReader {
public:
    // Null when the file cannot be opened or is not a regular file.
    static std::unique_ptr<FileReader> Open(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size when it was opened.
    uint64_t Size() const { return size_; }
    // Reads count bytes at the offset into the buffer. False when they are not all
    // there, or when the file has changed since it was opened (its size or its
    // modification time); the buffer's contents are then undefined.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;

private:
    FileReader(int fd, uint64_t size, int64_t changedSeconds, int64_t changedNanoseconds)
        : fd_(fd), size_(size), changedSeconds_(changedSeconds), changedNanoseconds_(changedNanoseconds) {}
    bool Unchanged() const;

    int fd_;
    uint64_t size_;
    int64_t changedSeconds_, changedNanoseconds_;  // the last modification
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

// Replaces the file at the path with the bytes in one step, so that the path always
// names either the old file or the new one, whole, whatever moment a crash or power
// loss strikes: the bytes go into a new file beside it (the path plus ".new"), which
// is flushed to the disk and then renamed over the old one. On failure the old file
// stays as it was, the new one is removed, and false is returned.
bool ReplaceFile(const std::string& path, const void* data, size_t size);

// Renames a file (replacing any file of the new name); false when it fails.
bool RenameFile(const std::string& from, const std::string& to);

namespace testing {

// The steps of ReplaceFile, in order.
enum class ReplaceStep { Create, WriteFirstHalf, WriteRest, Flush, Close, Rename, SyncFolder, None };
// Makes every following ReplaceFile stop dead at the step, as if the program had
// died there: it returns false and leaves behind whatever it has written so far (no
// clean-up). ReplaceStep::None restores normal operation.
void StopFileReplaceAt(ReplaceStep step);
// Lets ReplaceFile leave out its flushes to the disk (the files hold the same bytes),
// for runs that write thousands of files.
void SetFileSyncSkipped(bool skipped);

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
