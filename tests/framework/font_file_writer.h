// Writes bitmap font files for tests: a glyph table and a glyph texture in which each
// glyph is a rectangle of one colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap_font.h"

namespace fonttest {

struct GlyphRect {
    int code, x, y, w, h;
    uint32_t colour;  // ARGB
};

// The 2048-byte glyph table of these glyphs (every other code has none).
inline std::string GlyphTable(const std::vector<GlyphRect>& glyphs) {
    std::string t(CBitmapFont::kGlyphTableSize, '\0');
    for (const GlyphRect& g : glyphs) {
        const size_t at = size_t(g.code - CBitmapFont::kFirstGlyphCode) * 8;
        const int v[4] = {g.x, g.y, g.w, g.h};
        for (int i = 0; i < 4; ++i) {
            t[at + 2 * i] = char(v[i] & 0xFF);
            t[at + 2 * i + 1] = char(v[i] >> 8);
        }
    }
    return t;
}

// An uncompressed 32-bit TGA of width x height with its rows from the top: the
// glyphs' rectangles in their colours, transparent everywhere else.
inline std::string GlyphTexture(const std::vector<GlyphRect>& glyphs, int width, int height) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = char(width & 0xFF);
    t[13] = char(width >> 8);
    t[14] = char(height & 0xFF);
    t[15] = char(height >> 8);
    t[16] = 32;
    t[17] = 0x28;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = 0;
            for (const GlyphRect& g : glyphs)
                if (x >= g.x && x < g.x + g.w && y >= g.y && y < g.y + g.h) c = g.colour;
            for (int shift : {0, 8, 16, 24}) t.push_back(char((c >> shift) & 0xFF));
        }
    return t;
}

}  // namespace fonttest
