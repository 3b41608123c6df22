// Tiny image files made in memory for the decoder and texture tests: PNG and JPEG
// written with libpng and libjpeg, BMP, TGA and DDS built byte by byte.
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace imagefix {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// ARGB pixel of a w × h test pattern: every pixel differs.
inline uint32_t Pattern(int x, int y, bool alpha = true) {
    const uint32_t a = alpha ? uint32_t(0x30 + 0x20 * ((x + y) % 6)) : 0xFF;
    return a << 24 | uint32_t(0x10 + 0x30 * x) << 16 | uint32_t(0x20 + 0x28 * y) << 8 | uint32_t(0x80 ^ (x * 16 + y));
}

inline Bytes Png(int w, int h, bool alpha) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int comps = alpha ? 4 : 3;
    Bytes pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = Pattern(x, y, alpha);
            pixels.push_back(uint8_t(c));
            pixels.push_back(uint8_t(c >> 8));
            pixels.push_back(uint8_t(c >> 16));
            if (alpha) pixels.push_back(uint8_t(c >> 24));
        }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), w * comps, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), w * comps, nullptr);
    out.resize(size);
    return out;
}

// A JPEG of one colour (compression keeps a flat colour nearly exact).
inline Bytes Jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool gray = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    for (int x = 0; x < w; ++x) {
        if (gray) {
            row.push_back(r);
        } else {
            row.push_back(r);
            row.push_back(g);
            row.push_back(b);
        }
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

// BMP with a 40-byte header: 24 (bottom-up) or 32 bits (top-down when asked).
inline Bytes Bmp(int w, int h, int bpp, bool topDown = false) {
    const uint32_t stride = (uint32_t(w) * bpp / 8 + 3) & ~3u;
    Bytes b{'B', 'M'};
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(topDown ? -h : h));
    Put16(b, 1);
    Put16(b, uint32_t(bpp));
    Put32(b, 0);
    Put32(b, stride * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int r = 0; r < h; ++r) {
        const int y = topDown ? r : h - 1 - r;
        size_t start = b.size();
        for (int x = 0; x < w; ++x) {
            const uint32_t c = Pattern(x, y, false);
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
            if (bpp == 32) b.push_back(0);
        }
        while (b.size() - start < stride) b.push_back(0);
    }
    return b;
}

// An 8-bit palette BMP: pixel (x, y) takes palette entry (x + y) % 4.
inline Bytes BmpPalette(int w, int h, const uint32_t palette[4]) {
    const uint32_t stride = (uint32_t(w) + 3) & ~3u;
    Bytes b{'B', 'M'};
    Put32(b, 54 + 16 + stride * h);
    Put32(b, 0);
    Put32(b, 54 + 16);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    Put32(b, uint32_t(h));
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 0);
    Put32(b, stride * h);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 4);
    Put32(b, 0);
    for (int i = 0; i < 4; ++i) Put32(b, palette[i] & 0xFFFFFF);
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;
        for (uint32_t x = 0; x < stride; ++x) b.push_back(x < uint32_t(w) ? uint8_t((x + y) % 4) : 0);
    }
    return b;
}

// TGA: 32-bit uncompressed from the bottom, or 24-bit run-length from the top.
inline Bytes Tga(int w, int h, bool rle) {
    Bytes b;
    b.push_back(0);
    b.push_back(0);
    b.push_back(rle ? 10 : 2);
    for (int i = 0; i < 5; ++i) b.push_back(0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, uint32_t(w));
    Put16(b, uint32_t(h));
    b.push_back(rle ? 24 : 32);
    b.push_back(rle ? 0x20 : 0x08);
    for (int r = 0; r < h; ++r) {
        const int y = rle ? r : h - 1 - r;
        if (rle) {
            // One raw packet of the first pixel, one run packet for the rest.
            const uint32_t first = Pattern(0, y, false), rest = Pattern(1, y, false);
            b.push_back(0x00);
            b.push_back(uint8_t(first));
            b.push_back(uint8_t(first >> 8));
            b.push_back(uint8_t(first >> 16));
            b.push_back(uint8_t(0x80 | (w - 2)));
            b.push_back(uint8_t(rest));
            b.push_back(uint8_t(rest >> 8));
            b.push_back(uint8_t(rest >> 16));
        } else {
            for (int x = 0; x < w; ++x) Put32(b, Pattern(x, y, true));
        }
    }
    return b;
}

inline Bytes DdsHeader(int w, int h, uint32_t pfFlags, uint32_t fourcc, uint32_t bits, uint32_t rm, uint32_t gm,
                       uint32_t bm, uint32_t am) {
    Bytes b{'D', 'D', 'S', ' '};
    Put32(b, 124);
    Put32(b, 0x1007);
    Put32(b, uint32_t(h));
    Put32(b, uint32_t(w));
    for (int i = 0; i < 3 + 11; ++i) Put32(b, 0);  // pitch, depth, mip count, reserved
    Put32(b, 32);
    Put32(b, pfFlags);
    Put32(b, fourcc);
    Put32(b, bits);
    Put32(b, rm);
    Put32(b, gm);
    Put32(b, bm);
    Put32(b, am);
    for (int i = 0; i < 5; ++i) Put32(b, 0);
    return b;
}

inline Bytes DdsArgb(int w, int h) {
    Bytes b = DdsHeader(w, h, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put32(b, Pattern(x, y, true));
    return b;
}

// R5G6B5: pure red, green, blue and white.
inline Bytes Dds565() {
    Bytes b = DdsHeader(2, 2, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (uint32_t v : {0xF800u, 0x07E0u, 0x001Fu, 0xFFFFu}) Put16(b, v);
    return b;
}

// 24-bit R8G8B8, a format no texture is made in: red, green, blue, black.
inline Bytes Dds888() {
    Bytes b = DdsHeader(2, 2, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    for (uint32_t v : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0u}) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v >> 16));
    }
    return b;
}

// DXT1, one 4 × 4 block: red and blue end points; row 0 red, row 1 blue, row 2
// two-thirds red, row 3 one-third red.
inline Bytes DdsDxt1() {
    Bytes b = DdsHeader(4, 4, 0x4, 0x31545844, 0, 0, 0, 0, 0);
    Put16(b, 0xF800);
    Put16(b, 0x001F);
    b.push_back(0x00);  // row 0: index 0
    b.push_back(0x55);  // row 1: index 1
    b.push_back(0xAA);  // row 2: index 2
    b.push_back(0xFF);  // row 3: index 3
    return b;
}

}  // namespace imagefix
