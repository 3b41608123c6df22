// packer: builds the game's data.bin from a folder, lists an archive, extracts one.
//
// Exit codes: 0 done, 1 the work failed (a message says why), 2 wrong usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data_archive.h"
#include "engine/scramble_keys.h"
#include "tools/packer/archive_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: packer pack FOLDER ARCHIVE [--key N]\n"
                 "       packer list ARCHIVE [--key N]\n"
                 "       packer extract ARCHIVE FOLDER [--key N]\n"
                 "\n"
                 "  pack     write ARCHIVE (data.bin) from every file under FOLDER, each named\n"
                 "           by its path relative to FOLDER with backslashes\n"
                 "  list     print the size and name of every entry of ARCHIVE\n"
                 "  extract  write every entry of ARCHIVE as a file under FOLDER\n"
                 "  --key N  the scrambling key, 0..255 (decimal or 0x hex); default 0x%02X,\n"
                 "           the key the game is built with\n"
                 "  --help   show this text\n",
                 unsigned(kArchiveKey));
}

// Returning the exit code lets a caller report and leave in one statement. Extract stores the code
// instead and carries on with the next entry.
int Fail(const std::string& message) {
    std::fprintf(stderr, "packer: %s\n", message.c_str());
    return kExitFailed;
}

// The help text goes to stderr here, after the message, while --help sends it to stdout.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "packer: %s\n", message.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}

// Base 0 lets strtol pick the base from the prefix: "31" and "0x1F" both give 31, and a leading
// zero means octal, so "010" gives 8. The key is written only on success, so a refused text leaves
// the caller's value alone.
bool ParseKey(const char* text, uint8_t* key) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    // Empty text needs its own test: strtol stops at the terminator there, so *end would look fine
    // and the key would become 0. Trailing characters, as in "12z", leave *end nonzero. A number
    // too big for long comes back as the largest or smallest long, which the range test refuses.
    if (!*text || *end || v < 0 || v > 255) return false;
    *key = uint8_t(v);
    return true;
}

// The relative path an entry name becomes on extraction, or empty when the name
// could step outside the folder (absolute, a drive, "." or ".." parts, empty parts).
fs::path SafeRelativePath(const std::string& name) {
    // A leading separator or a colon as the second character is refused before splitting, since
    // appending an absolute path with /= would replace the result instead of extending it.
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return {};
    fs::path result;
    size_t start = 0;
    // The <= gives a name ending in a separator one more pass: for "a\" start becomes 2, equal to
    // the size, the part is empty and the name is refused. For "a\b" start ends at 4, past the
    // size of 3, and the loop stops.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        // Joining part by part turns the archive's backslashes into the separators of the
        // platform, so "gfx\a.bmp" lands in a folder gfx.
        result /= part;
        start = end + 1;
    }
    return result;
}

int Pack(const std::string& folder, const std::string& archive, uint8_t key) {
    std::vector<packer::SourceFile> files;
    std::string error;
    // The archive path is also the file to skip, so packing again into the same folder does not
    // take in the previous archive.
    if (!packer::CollectFiles(folder, archive, &files, &error)) return Fail(error);
    if (!packer::WriteArchive(files, archive, key, &error)) return Fail(error);
    std::printf("packer: wrote %zu entries to %s\n", files.size(), archive.c_str());
    return kExitOk;
}

// Prints its own message on failure, so callers only return the exit code.
bool OpenArchive(CDataArchive& archive, const std::string& path) {
    if (archive.OpenFile(path)) return true;
    std::fprintf(stderr, "packer: '%s' is not a readable archive (or it was made with another key)\n",
                 path.c_str());
    return false;
}

int List(const std::string& path, uint8_t key) {
    CDataArchive archive(key);
    if (!OpenArchive(archive, path)) return kExitFailed;
    for (const auto& [name, entry] : archive.Entries()) std::printf("%10u  %s\n", entry.size, name.c_str());
    return kExitOk;
}

// A failing entry does not end the run: the rest are still extracted. The result only ever changes
// from 0 to 1, so one failure anywhere decides the exit code.
int Extract(const std::string& path, const std::string& folder, uint8_t key) {
    CDataArchive archive(key);
    if (!OpenArchive(archive, path)) return kExitFailed;
    int result = kExitOk;
    for (const auto& [name, entry] : archive.Entries()) {
        const fs::path relative = SafeRelativePath(name);
        if (relative.empty()) {
            result = Fail("skipping '" + name + "': the name leads outside the folder");
            continue;
        }
        const fs::path target = fs::path(folder) / relative;
        // With an error code create_directories does not throw. Its outcome is not looked at here,
        // because a missing folder makes opening the target fail, which the test after close
        // reports.
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        uint32_t size = 0;
        void* data = archive.Read(name.c_str(), &size);
        if (!data) {
            result = Fail("cannot read the entry '" + name + "'");
            continue;
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        // The buffer from Read belongs to this function and is released with free, whether or not
        // the write worked.
        std::free(data);
        // Closing before the test matters: it flushes buffered bytes, so a disk that fills up only
        // at that point still counts as a failure.
        out.close();
        if (!out) result = Fail("cannot write '" + target.string() + "'");
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    uint8_t key = kArchiveKey;
    // Options may stand before, between or after the other arguments; what remains in args is the
    // command followed by its operands. Arguments are handled from the left, so an error ahead of
    // --help wins over it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return kExitOk;
        }
        if (arg == "--key") {
            if (i + 1 >= argc) return UsageError("--key needs a value");
            // The ++i consumes the value, so it is never taken for an option or operand, and
            // argv[i] in the message is the refused text.
            if (!ParseKey(argv[++i], &key)) return UsageError(std::string("bad key '") + argv[i] + "' (0..255)");
            continue;
        }
        // A lone "-" passes as an ordinary argument.
        if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option '" + arg + "'");
        args.push_back(arg);
    }
    if (args.empty()) return UsageError("no command given");
    const std::string& command = args[0];
    if (command == "pack" && args.size() == 3) return Pack(args[1], args[2], key);
    if (command == "list" && args.size() == 2) return List(args[1], key);
    if (command == "extract" && args.size() == 3) return Extract(args[1], args[2], key);
    // Reached only when the command is known but its operand count matched none of the cases
    // above.
    if (command == "pack" || command == "list" || command == "extract")
        return UsageError("wrong number of arguments for '" + command + "'");
    return UsageError("unknown command '" + command + "'");
}
