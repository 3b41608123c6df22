/*
 * Finds, reads and lists files on a POSIX system for callers whose paths may differ in letter case
 * from the names on disk. Lookups walk a path one component at a time, and a folder search
 * resolves its folder that way before it filters and sorts the entries. Opening a file does not
 * resolve case, so the path has to be resolved first. Contents come either as one malloc buffer or
 * through a reader that holds its descriptor open and serves byte ranges while the file's size and
 * modification time stay as they were.
 */
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ascii_case.h"

namespace platform {
namespace {

// Orders by folded characters, then shorter first. The byte order at the end keeps "A" and "a"
// from comparing equal, so a sort does not depend on the order in which readdir gave them.
bool LessNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldCase(a[i]), cb = FoldCase(b[i]);
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // case variants of one name: byte order
}

// True for an entry of any kind, folders included. stat follows links, so a link to a missing
// target counts as absent.
bool Exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// Empty components vanish: "/a//b/" gives "a" and "b". The leading and trailing slashes are lost
// here, so ResolveComponents puts them back itself.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// The entry of the folder whose name equals the component without regard to case;
// empty when there is none.
std::string FindInFolderNoCase(const std::string& folder, const std::string& component) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Several names can differ only in case. readdir has no fixed order, so the smallest in
        // byte order wins and the answer stays the same from call to call.
        if (EqualNoCase(name, component) && (best.empty() || name < best)) best = name;
    }
    closedir(dir);
    return best;
}

// Resolves the path component by component. Sets *complete to whether every
// component was found; the unresolved rest is appended unchanged.
std::string ResolveComponents(const std::string& path, bool* complete) {
    *complete = true;
    if (path.empty()) {
        *complete = false;
        return {};
    }
    // A path that exists as written wins over its case variants and costs no folder scan.
    if (Exists(path)) return path;
    const bool absolute = path[0] == '/';
    std::string current = absolute ? "/" : "";
    const std::vector<std::string> parts = SplitComponents(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string folder = current;
        const std::string join = current.empty() || current.back() == '/' ? current : current + "/";
        std::string exact = join + part;
        // Once one component is missing, nothing below it is looked up. With only /data on disk,
        // "/Data/Maps/a.txt" becomes "/data/Maps/a.txt" and *complete is false.
        if (*complete && (part == "." || part == ".." || Exists(exact))) {
            current = exact;
            continue;
        }
        if (*complete) {
            std::string match = FindInFolderNoCase(folder, part);
            if (!match.empty()) {
                current = join + match;
                continue;
            }
            *complete = false;
        }
        current = exact;
    }
    if (!path.empty() && path.back() == '/' && (current.empty() || current.back() != '/')) current += '/';
    return current;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empty unless every component was found.
std::string FindPathNoCase(const std::string& path) {
    bool complete = false;
    std::string resolved = ResolveComponents(path, &complete);
    return complete ? resolved : std::string();
}

// Also serves paths that do not exist yet: the folders found take their spelling on disk, and the
// rest keeps the caller's.
std::string ResolvePathNoCase(const std::string& path) {
    bool complete = false;
    return ResolveComponents(path, &complete);
}

// On success the caller owns the buffer and releases it with free. *size is written only then,
// while *status, if given, is set on each return.
void* ReadWholeFile(const std::string& path, uint32_t* size, ReadStatus* status, uint32_t maxSize) {
    ReadStatus dummy;
    ReadStatus& result = status ? *status : dummy;
    // Opening a FIFO for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result = ReadStatus::OpenFailed;
        return nullptr;
    }
    struct stat st{};
    // The check is made on the open descriptor, not on the path, so the file checked is the file
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        result = ReadStatus::NotAFile;
        return nullptr;
    }
    if (uint64_t(st.st_size) > maxSize) {
        close(fd);
        result = ReadStatus::TooLarge;
        return nullptr;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    const size_t length = size_t(st.st_size);
    // An empty file still gets a buffer of one byte, since null means failure to the caller.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!buffer) {
        close(fd);
        result = ReadStatus::NoMemory;
        return nullptr;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // an error, or the file shrank meanwhile
        done += size_t(n);
    }
    close(fd);
    if (done != length) {
        std::free(buffer);
        result = ReadStatus::ReadFailed;
        return nullptr;
    }
    if (size) *size = uint32_t(length);
    result = ReadStatus::Ok;
    return buffer;
}

// The size and modification time taken here are what Unchanged compares with later. The descriptor
// stays with this file, so a new file renamed onto the path does not disturb the reader.
std::unique_ptr<FileReader> FileReader::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return std::unique_ptr<FileReader>(
        new FileReader(fd, uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)));
}

FileReader::~FileReader() { close(fd_); }

bool FileReader::Unchanged() const {
    struct stat st{};
    return fstat(fd_, &st) == 0 && uint64_t(st.st_size) == size_ && int64_t(st.st_mtim.tv_sec) == changedSeconds_ &&
           int64_t(st.st_mtim.tv_nsec) == changedNanoseconds_;
}

// Gives all count bytes or false; after a false the buffer may be partly filled. pread leaves the
// descriptor's position alone, so reads do not depend on each other.
bool FileReader::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    // Subtracting avoids the overflow that offset + count could have. With size_ 100 and offset
    // 90, a count of 20 is more than the 10 bytes left and is refused.
    if (offset > size_ || count > size_ - offset || !Unchanged()) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd_, out + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file is shorter now
        done += size_t(n);
    }
    // A write while the bytes were read could have mixed old and new ones.
    return Unchanged();
}

bool MatchWildcard(const char* pattern, const char* name) {
    const size_t plen = std::strlen(pattern);
    // "x.*" also takes a name that is x exactly (no extension), as on Windows.
    if (plen >= 2 && pattern[plen - 2] == '.' && pattern[plen - 1] == '*' && !std::strchr(name, '.')) {
        // The stem is two characters shorter, so the recursion ends. "*.*" takes "README" through
        // the stem "*".
        const std::string stem(pattern, plen - 2);
        if (MatchWildcard(stem.c_str(), name)) return true;
    }
    // Iterative match with one backtrack point for the last '*'.
    const char* p = pattern;
    const char* n = name;
    const char* starP = nullptr;
    const char* starN = nullptr;
    // On a mismatch the last '*' takes one more character and matching resumes after it. For
    // "a*bc" and "abbc", the 'c' fails on the second 'b', starN moves on to "bc", and the rest
    // matches.
    while (*n) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
        } else if (*p && (*p == '?' || FoldCase(*p) == FoldCase(*n))) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

namespace {

// Walks a list gathered beforehand, so changes in the folder during the search do not show.
class PosixFileSearch final : public FileSearch {
public:
    explicit PosixFileSearch(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}
    bool Next(FoundEntry* entry) override {
        if (next_ >= entries_.size()) return false;
        *entry = entries_[next_++];
        return true;
    }

private:
    std::vector<FoundEntry> entries_;
    size_t next_ = 0;
};

}  // namespace

std::unique_ptr<FileSearch> FileSearch::Start(const std::string& pattern) {
    const size_t slash = pattern.rfind('/');
    const std::string folderPart = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (wildcard.empty()) return nullptr;
    std::string folder = FindPathNoCase(folderPart);
    if (folder.empty() || !FolderExists(folder)) return nullptr;
    if (folder.back() != '/') folder += '/';

    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    std::vector<FoundEntry> entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchWildcard(wildcard.c_str(), name.c_str())) continue;
        FoundEntry entry;
        entry.name = name;
        entry.folder = FolderExists(folder + name);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    if (entries.empty()) return nullptr;
    std::sort(entries.begin(), entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return LessNoCase(a.name, b.name); });
    return std::make_unique<PosixFileSearch>(std::move(entries));
}

namespace testing {

// Rounds the capacity up to whole pages and adds one page without access rights behind them. With
// pages of 4096, a capacity of 5000 gives 8192 usable bytes and a total of 12288.
GuardedRegion::GuardedRegion(size_t capacity) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    usable_ = (capacity + page - 1) / page * page;
    if (usable_ == 0) usable_ = page;
    total_ = usable_ + page;
    void* mem = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        usable_ = total_ = 0;
        return;
    }
    base_ = static_cast<uint8_t*>(mem);
    mprotect(base_ + usable_, page, PROT_NONE);
}

GuardedRegion::~GuardedRegion() {
    if (base_) munmap(base_, total_);
}

// Puts the bytes right against the guard page, so reading one byte past them faults. The start is
// therefore not aligned in general, and each call overwrites what the last one placed.
const uint8_t* GuardedRegion::Place(const void* bytes, size_t size) {
    if (!base_ || size > usable_) return nullptr;
    uint8_t* start = base_ + usable_ - size;
    if (size) std::memcpy(start, bytes, size);
    return start;
}

}  // namespace testing
}  // namespace platform
