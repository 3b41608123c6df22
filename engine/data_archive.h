// CDataArchive: the read-only archive data.bin next to the program.
//
// Format (all integers unsigned 32-bit little-endian):
//   offset 0       index length L, 1 <= L <= 0xFFFFF
//   offset 4       the index, L bytes, scrambled
//   offset 4 + L   entry data, scrambled, reached through the index's absolute offsets
// The unscrambled index: entry count N (1 <= N <= 9999), then N entries of
//   {data offset, data size (>= 1, offset + size <= file size), name length n
//    (1 <= n <= 999), n name bytes without a terminator}.
// Before each entry at least 13 index bytes must remain. Names are the relative
// names exactly as the game asks for them (backslashes, case kept) and compare byte
// for byte; for a repeated name the first entry wins. Scrambling is XOR with one key
// byte (kArchiveKey of the build). Any broken rule, and any file too short for what
// it claims, makes the whole archive ignored: it stays closed and every Read is null.
//
// The file is kept open and each entry read from it when asked for, so a data.bin
// changed or cut short on disk while the game runs gives a failed read (the entry
// is then "not found"), never a fault. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/scramble_keys.h"

namespace platform {
class FileReader;
}

class CDataArchive {
public:
    struct Entry {
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    static constexpr uint32_t kMaxIndexLength = 0xFFFFF;
    static constexpr uint32_t kMaxEntries = 9999;
    static constexpr uint32_t kMaxNameLength = 999;
    // Offset, size and name length of an entry, and at least one name byte.
    static constexpr uint32_t kMinEntryBytes = 13;

    explicit CDataArchive(uint8_t key = kArchiveKey);
    ~CDataArchive();
    CDataArchive(const CDataArchive&) = delete;
    CDataArchive& operator=(const CDataArchive&) = delete;

    // Opens "data.bin" of the program folder (the engine's Resource_MakePathW) and
    // parses its index. False, with the archive closed, on any failure.
    bool Open();
    // The same for an archive at a native path (the packer's list and extract).
    bool OpenFile(const std::string& nativePath);
    // The same over bytes the caller keeps alive while the archive is used.
    bool OpenView(const void* view, size_t size);

    // A std::malloc buffer with the unscrambled bytes of the named entry (freed with
    // Kiln::Resource_Free or std::free), its size stored when asked; null when the
    // archive is closed, has no entry of exactly that name, or the file no longer
    // gives the entry's bytes as they were when it was opened.
    void* Read(const char* name, uint32_t* size);

    bool IsOpen() const { return open_; }
    // Every entry by name (meaningful while open).
    const std::map<std::string, Entry>& Entries() const { return names_; }

    // Parses the index of the current file or view into the name map; true when
    // every rule holds.
    bool ParseIndex();
    // Copies count bytes, undoing the scrambling; a machine word at a time where it
    // can, which gives the same bytes as one at a time.
    void Unscramble(void* destination, const void* source, size_t count) const;

private:
    void Close();
    // Copies bytes of the archive as stored; false when they cannot be had.
    bool Fetch(uint32_t offset, void* destination, uint32_t count) const;

    std::unique_ptr<platform::FileReader> file_;  // when the archive reads a file
    const uint8_t* view_ = nullptr;               // when it reads bytes in memory
    uint32_t fileSize_ = 0;
    bool open_ = false;
    std::map<std::string, Entry> names_;
    uint8_t key_;
};
