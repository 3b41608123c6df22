// Image files in memory: decoding PNG (libpng), JPEG (libjpeg), BMP, TGA and DDS
// into 32-bit ARGB, and writing a BMP file. Any thread; no GL.
//
// Broken or truncated data never crash: decoding answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace platform::gfx {

struct Image {
    int width = 0;
    int height = 0;
    // The file's own pixel format (what a texture in "the file's format" is made of).
    Format format = Format::Unknown;
    // Pixels as ARGB, rows from the top, width × height.
    std::vector<uint32_t> argb;
};

// The largest image side accepted (no texture is larger); larger files are refused
// before their pixels are allocated.
constexpr int kMaxImageSide = 8192;

bool DecodeImage(const void* data, size_t size, Image* image);

// Writes ARGB rows (from the top) as a 24-bit BMP file; false when it cannot be written.
bool WriteBmp(const std::string& path, const uint32_t* argb, int width, int height);

// The smallest power of two not below n (n >= 1).
int RoundUpPow2(int n);

}  // namespace platform::gfx
