// A data.bin image described field by field, for tests that need archives the packer
// would never write. Header only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The fields of an archive image, before they are laid out and scrambled; a case
// changes what it tests and Bytes() writes it out, with the index length and the
// offsets computed unless a case set them.
struct Image {
    struct Field {
        std::string name;
        std::string data;
        int64_t offset = -1;      // -1: where the data is placed
        int64_t size = -1;        // -1: the data's length
        int64_t nameLength = -1;  // -1: the name's length
    };
    std::vector<Field> entries;
    int64_t indexLength = -1;  // -1: the real length
    int64_t count = -1;        // -1: the number of entries
    size_t indexPadding = 0;   // unread bytes after the last entry, inside the index
    int64_t fileSize = -1;     // -1: the whole image; else cut or zero-extended

    std::vector<uint8_t> Bytes(uint8_t key) const {
        std::vector<uint8_t> index;
        auto put = [](std::vector<uint8_t>& v, uint32_t x) {
            for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
        };
        size_t length = 4 + indexPadding;
        for (const Field& f : entries) length += 12 + f.name.size();
        uint32_t at = uint32_t(4 + length);
        put(index, uint32_t(count >= 0 ? count : int64_t(entries.size())));
        std::string blob;
        for (const Field& f : entries) {
            put(index, uint32_t(f.offset >= 0 ? f.offset : at));
            put(index, uint32_t(f.size >= 0 ? f.size : int64_t(f.data.size())));
            put(index, uint32_t(f.nameLength >= 0 ? f.nameLength : int64_t(f.name.size())));
            index.insert(index.end(), f.name.begin(), f.name.end());
            blob += f.data;
            at += uint32_t(f.data.size());
        }
        index.resize(index.size() + indexPadding, 0);
        std::vector<uint8_t> out;
        put(out, uint32_t(indexLength >= 0 ? indexLength : int64_t(index.size())));
        for (uint8_t b : index) out.push_back(b ^ key);
        for (char c : blob) out.push_back(uint8_t(c) ^ key);
        if (fileSize >= 0) out.resize(size_t(fileSize), 0);
        return out;
    }
};

}  // namespace testsupport
