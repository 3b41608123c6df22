// bmp_to_png: turns an engine snapshot (an uncompressed 24- or 32-bit BMP, rows from
// the bottom) into a PNG.
//
//   bmp_to_png IN.bmp OUT.png
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/content/image.h"

namespace {

// Reads a little-endian number by starting at its highest byte: 2C 01 gives 0x01, then 0x012C,
// which is 300. There is no bounds check, so the caller must have checked the size.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return v;
}

bool ReadBmp(const std::string& path, content::Image* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so every fixed-offset
    // read below stays inside the data.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        *error = "not a BMP file";
        return false;
    }
    const uint32_t offset = Le(b, 10, 4);
    const int32_t width = int32_t(Le(b, 18, 4));
    const int32_t height = int32_t(Le(b, 22, 4));
    const int bits = int(Le(b, 28, 2));
    const uint32_t compression = Le(b, 30, 4);
    if (width <= 0 || height == 0 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3)) {
        *error = "unsupported BMP layout";
        return false;
    }
    // A negative height in a BMP means that the rows are stored from the top.
    const bool bottomUp = height > 0;
    const int rows = bottomUp ? height : -height;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const size_t stride = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
    if (offset + stride * size_t(rows) > b.size()) {
        *error = "truncated BMP file";
        return false;
    }
    *image = content::Image(width, rows);
    for (int y = 0; y < rows; ++y) {
        // For a bottom-up file of 10 rows, y = 0 reads stored row 9 and y = 9 reads row 0.
        const size_t row = offset + stride * size_t(bottomUp ? rows - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const size_t p = row + size_t(x) * size_t(bits / 8);
            // Pixels are stored as blue, green, red. Alpha is set to opaque, and the fourth byte
            // of a 32-bit pixel is ignored.
            image->Set(x, y, 0xFF000000u | (uint32_t(b[p + 2]) << 16) | (uint32_t(b[p + 1]) << 8) | b[p]);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bmp_to_png IN.bmp OUT.png\n");
        return 2;
    }
    content::Image image;
    std::string error;
    // The PNG is written only after the BMP was read in full; whichever step fails fills the same
    // error text.
    if (!ReadBmp(argv[1], &image, &error) || !content::WritePng(image, argv[2], &error)) {
        std::fprintf(stderr, "bmp_to_png: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
