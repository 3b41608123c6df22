/*
 * Lists the files of a folder and packs them into one archive: a plain 4-byte index length, the
 * index, then the file contents in index order, with everything after the length XORed with the
 * key. WriteArchive relies on the sizes CollectFiles recorded, since the offsets are computed
 * before any content is read. Limits are checked before the output is opened, and the data goes to
 * a temporary file that is renamed at the end.
 */
#include "tools/packer/archive_writer.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "engine/data_archive.h"

namespace fs = std::filesystem;

namespace packer {
namespace {

// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// XOR undoes itself, so the same key restores the bytes. Those before from stay as they are.
void Scramble(std::vector<uint8_t>& bytes, size_t from, uint8_t key) {
    for (size_t i = from; i < bytes.size(); ++i) bytes[i] ^= key;
}

}  // namespace

bool CollectFiles(const fs::path& folder, const fs::path& skip, std::vector<SourceFile>* files,
                  std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = "'" + folder.string() + "' is not a folder";
        return false;
    }
    // Both sides are made canonical so that different spellings of one path still match;
    // weakly_canonical also accepts a path that does not exist yet.
    const fs::path skipCanonical = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) {
        *error = "cannot read '" + folder.string() + "': " + ec.message();
        return false;
    }
    // increment(ec) reports a failure instead of throwing, but also moves the iterator to the end,
    // so the loop may stop without reaching its own test. Hence the second check of ec after it.
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        if (!skipCanonical.empty() && fs::weakly_canonical(it->path(), fileEc) == skipCanonical) continue;
        SourceFile file;
        file.path = it->path();
        std::string name = fs::relative(it->path(), folder, fileEc).generic_string();
        // Archive names use backslashes on every platform: hog/layouts.xml becomes
        // hog\layouts.xml.
        std::replace(name.begin(), name.end(), '/', '\\');
        file.name = std::move(name);
        file.size = it->file_size(fileEc);
        if (fileEc) {
            *error = "cannot read '" + it->path().string() + "': " + fileEc.message();
            return false;
        }
        files->push_back(std::move(file));
    }
    if (ec) {
        *error = "cannot read '" + folder.string() + "': " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting by name makes the entry order repeatable.
    std::sort(files->begin(), files->end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return true;
}

bool WriteArchive(const std::vector<SourceFile>& files, const fs::path& output, uint8_t key,
                  std::string* error) {
    if (files.empty()) {
        *error = "nothing to pack: the folder holds no files";
        return false;
    }
    if (files.size() > CDataArchive::kMaxEntries) {
        *error = std::to_string(files.size()) + " files are more than the archive can hold (" +
                 std::to_string(CDataArchive::kMaxEntries) + ")";
        return false;
    }
    // Starts with the 4 bytes of the entry count; each entry adds three 4-byte numbers and its
    // name. One file called a.txt gives 4 + 12 + 5 = 21.
    uint64_t indexLength = 4;
    for (const SourceFile& f : files) {
        if (f.size == 0) {
            *error = "refusing the empty file '" + f.name + "': an archive entry holds at least one byte";
            return false;
        }
        if (f.name.empty() || f.name.size() > CDataArchive::kMaxNameLength) {
            *error = "the name '" + f.name + "' is longer than " + std::to_string(CDataArchive::kMaxNameLength) +
                     " bytes";
            return false;
        }
        indexLength += 12 + f.name.size();
    }
    if (indexLength > CDataArchive::kMaxIndexLength) {
        *error = "the index would take " + std::to_string(indexLength) + " bytes, more than " +
                 std::to_string(CDataArchive::kMaxIndexLength);
        return false;
    }

    std::vector<uint8_t> head;
    PutU32(head, uint32_t(indexLength));
    PutU32(head, uint32_t(files.size()));
    // Offsets count from the start of the archive, so the 4-byte length field is added: with an
    // index of 21 bytes the first file lies at 25.
    uint64_t offset = 4 + indexLength;
    for (const SourceFile& f : files) {
        if (offset + f.size > UINT32_MAX) {
            *error = "the archive would reach 4 GiB, more than its offsets can address";
            return false;
        }
        PutU32(head, uint32_t(offset));
        PutU32(head, uint32_t(f.size));
        PutU32(head, uint32_t(f.name.size()));
        head.insert(head.end(), f.name.begin(), f.name.end());
        offset += f.size;
    }
    // The length field stays plain, so a reader can tell how much index to fetch before
    // unscrambling it.
    Scramble(head, 4, key);

    // Until the rename, an archive already at output stays untouched by a failed run.
    const fs::path temp = output.string() + ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot write '" + temp.string() + "'";
        return false;
    }
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    std::vector<uint8_t> chunk;
    for (const SourceFile& f : files) {
        std::ifstream in(f.path, std::ios::binary);
        chunk.assign(size_t(f.size), 0);
        // The index already promises f.size bytes, so a file that has shrunk since it was listed
        // must fail here, or later offsets would be wrong.
        if (!in || !in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(f.size))) {
            *error = "cannot read '" + f.path.string() + "' (did it change while packing?)";
            // Windows does not normally delete a file that is still open, so the stream is closed
            // first.
            out.close();
            fs::remove(temp);
            return false;
        }
        Scramble(chunk, 0, key);
        out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    }
    out.close();
    std::error_code ec;
    // Closing flushes the last bytes, so out is tested after it; the rename runs only if that
    // succeeded.
    if (!out || (fs::rename(temp, output, ec), ec)) {
        *error = "cannot write '" + output.string() + "'";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace packer
