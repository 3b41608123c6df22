/*
 * Reads named entries out of one scrambled archive, held either as an open file or as a view of
 * memory. Opening drops the previous source, records the size and parses the index into a name
 * map; only then is the archive marked open. Read looks a name up there, and both index and entry
 * bytes pass through Fetch and then Unscramble.
 */
#include "engine/data_archive.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ansi_wide.h"
#include "engine/kiln_impl.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

CDataArchive::CDataArchive(uint8_t key) : key_(key) {}

// Defined here, where FileReader is a complete type, because the unique_ptr member needs that to
// delete it.
CDataArchive::~CDataArchive() = default;

void CDataArchive::Close() {
    open_ = false;
    view_ = nullptr;
    fileSize_ = 0;
    names_.clear();
    file_.reset();
}

bool CDataArchive::Open() {
    Kiln_Impl* engine = Kiln_Impl::Instance();
    if (!engine) {
        Close();
        return false;
    }
    const std::string path = platform::NativePath(WideToAnsi(engine->Resource_MakePathW(L"data.bin")));
    const std::string found = platform::FindPathNoCase(path);
    return OpenFile(found.empty() ? path : found);
}

bool CDataArchive::OpenFile(const std::string& nativePath) {
    Close();
    file_ = platform::FileReader::Open(nativePath);
    // Offsets and sizes in the format are 32-bit, so a larger file is refused before its size is
    // narrowed.
    if (!file_ || file_->Size() > UINT32_MAX) {
        Close();
        return false;
    }
    fileSize_ = uint32_t(file_->Size());
    if (!ParseIndex()) {
        Close();
        return false;
    }
    open_ = true;
    return true;
}

bool CDataArchive::Fetch(uint32_t offset, void* destination, uint32_t count) const {
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and
    // pass.
    if (uint64_t(offset) + count > fileSize_) return false;
    if (file_) return file_->ReadAt(offset, destination, count);
    if (!view_) return false;
    std::memcpy(destination, view_ + offset, count);
    return true;
}

bool CDataArchive::OpenView(const void* view, size_t size) {
    Close();
    if (!view || size > UINT32_MAX) return false;
    view_ = static_cast<const uint8_t*>(view);
    fileSize_ = uint32_t(size);
    if (!ParseIndex()) {
        // Entries parsed before the fault are never read.
        view_ = nullptr;
        fileSize_ = 0;
        names_.clear();
        return false;
    }
    open_ = true;
    return true;
}

bool CDataArchive::ParseIndex() {
    uint8_t head[4];
    if (fileSize_ < 4 || !Fetch(0, head, 4)) return false;
    const uint32_t length = ReadU32(head);
    if (length < 1 || length > kMaxIndexLength) return false;
    // The subtraction cannot wrap, since at least 4 bytes were required above.
    if (length > fileSize_ - 4) return false;  // the index runs past the end of the file
    if (length < 4) return false;              // too short to hold the entry count
    std::vector<uint8_t> index(length);
    if (!Fetch(4, index.data(), length)) return false;
    Unscramble(index.data(), index.data(), length);

    const uint32_t count = ReadU32(index.data());
    if (count < 1 || count > kMaxEntries) return false;
    uint32_t remaining = length - 4;
    const uint8_t* p = index.data() + 4;
    for (uint32_t i = 0; i < count; ++i) {
        // Guarantees the 12 fixed bytes plus one name byte. With 15 left, 3 remain for the name,
        // so a name length of 4 is refused below.
        if (remaining < kMinEntryBytes) return false;
        const uint32_t offset = ReadU32(p);
        const uint32_t size = ReadU32(p + 4);
        if (size == 0 || uint64_t(offset) + size > fileSize_) return false;
        const uint32_t nameLength = ReadU32(p + 8);
        remaining -= 12;
        p += 12;
        if (nameLength < 1 || nameLength > kMaxNameLength || nameLength > remaining) return false;
        // try_emplace leaves an existing name alone, which is what makes the first of two equal
        // names win.
        names_.try_emplace(std::string(reinterpret_cast<const char*>(p), nameLength), Entry{offset, size});
        remaining -= nameLength;
        p += nameLength;
    }
    return true;
}

void* CDataArchive::Read(const char* name, uint32_t* size) {
    if (!open_ || !name) return nullptr;
    const auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    // ParseIndex refuses empty entries, so the size here is at least 1.
    void* buffer = std::malloc(it->second.size);
    if (!buffer) return nullptr;
    if (!Fetch(it->second.offset, buffer, it->second.size)) {
        std::free(buffer);
        return nullptr;
    }
    Unscramble(buffer, buffer, it->second.size);
    if (size) *size = it->second.size;
    return buffer;
}

void CDataArchive::Unscramble(void* destination, const void* source, size_t count) const {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    // Repeats the key in every byte, 0x21 giving 0x2121212121212121, so byte order does not
    // matter. The memcpy calls allow unaligned pointers, and each word is loaded before it is
    // stored, so source and destination may be the same buffer.
    const uint64_t wordKey = uint64_t(key_) * 0x0101010101010101ull;
    while (count >= sizeof(uint64_t)) {
        uint64_t w;
        std::memcpy(&w, s, sizeof w);
        w ^= wordKey;
        std::memcpy(d, &w, sizeof w);
        d += sizeof w;
        s += sizeof w;
        count -= sizeof w;
    }
    while (count--) *d++ = *s++ ^ key_;
}
