// Writing data.bin (the format is described in engine/data_archive.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packer {

struct SourceFile {
    std::string name;             // the name in the archive: relative, with backslashes
    std::filesystem::path path;   // where its bytes are
    uint64_t size = 0;
};

// Every regular file under the folder (following links to files), named relative to
// it with backslashes, in byte order of the names. The file at skip, if any, is left
// out (the archive being written inside the folder). False with a message when the
// folder cannot be read.
bool CollectFiles(const std::filesystem::path& folder, const std::filesystem::path& skip,
                  std::vector<SourceFile>* files, std::string* error);

// Writes the archive of the files, scrambled with the key, to output (through a
// temporary file beside it, so that a failure leaves no half archive). Refuses, with
// a message, what the format cannot hold: no files, an empty file (an entry holds at
// least one byte), a name longer than 999 bytes, more than 9999 files, an index over
// 1,048,575 bytes or an archive of 4 GiB or more.
bool WriteArchive(const std::vector<SourceFile>& files, const std::filesystem::path& output, uint8_t key,
                  std::string* error);

}  // namespace packer
