/*
 * Replaces a file so that its path names either the old contents or the complete new ones. The
 * data goes to a neighbour named with ".new", is flushed and closed, and is then renamed over the
 * path, after which the folder is synced. Tests can stop the sequence before any step, or skip the
 * syncs, through two globals that each call reads.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

testing::ReplaceStep g_stopAt = testing::ReplaceStep::None;

bool g_syncSkipped = false;

bool StopsAt(testing::ReplaceStep step) { return g_stopAt == step; }

// write may take fewer bytes than asked, so the loop goes on from where it stopped.
bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Makes the rename itself durable; a failure here leaves a whole file either way.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    if (!g_syncSkipped) fsync(fd);
    close(fd);
}

}  // namespace

bool ReplaceFile(const std::string& path, const void* data, size_t size) {
    using testing::ReplaceStep;
    const std::string fresh = path + ".new";
    if (StopsAt(ReplaceStep::Create)) return false;
    // Whatever a crash left at the new file's name goes first; the file is then made
    // new, so that nothing in its place (a FIFO, a link) is opened or followed.
    unlink(fresh.c_str());
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    // Two writes give a stop point with a half-written file: 7 bytes go as 3 and 4.
    const size_t half = size / 2;
    auto fail = [&](bool cleanUp) {
        close(fd);
        if (cleanUp) unlink(fresh.c_str());
        return false;
    };
    // A simulated stop leaves the new file behind, as a crash would; real errors remove it.
    if (StopsAt(ReplaceStep::WriteFirstHalf)) return fail(false);
    if (!WriteAll(fd, bytes, half)) return fail(true);
    if (StopsAt(ReplaceStep::WriteRest)) return fail(false);
    if (!WriteAll(fd, bytes + half, size - half)) return fail(true);
    if (StopsAt(ReplaceStep::Flush)) return fail(false);
    // The contents must be on disk before the rename, or a power loss could leave the path naming
    // incomplete data.
    if (!g_syncSkipped && fsync(fd) != 0) return fail(true);
    if (StopsAt(ReplaceStep::Close)) return fail(false);
    if (close(fd) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    if (StopsAt(ReplaceStep::Rename)) return false;
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    // By now the new contents are in place, although the result is false.
    if (StopsAt(ReplaceStep::SyncFolder)) return false;
    SyncFolderOf(path);
    return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace testing {
void StopFileReplaceAt(ReplaceStep step) { g_stopAt = step; }
void SetFileSyncSkipped(bool skipped) { g_syncSkipped = skipped; }
}  // namespace testing

}  // namespace platform
