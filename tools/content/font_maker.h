// The bitmap-font maker: draws a face of a TrueType font with FreeType into a
// texture of glyph cells and writes the game's 2048-byte glyph table for it.
//
// Glyph table: 256 records of {u16 x, y, width, height} little-endian; record k is
// the cell of character code k + 33 in the texture; a zero width means no glyph.
// The game draws each cell at the pen position, cell-sized, and advances by the
// cell width plus marginw, so every cell is one line high with the glyph placed on
// a common baseline, padded on both sides by the outline and shadow; marginw takes
// the padding back. Glyphs are white on transparent (the game tints them), the
// outline and the shadow are dark, so they stay dark under any tint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/content/image.h"

namespace content {

struct FaceRecipe {
    std::string fontFile;   // a TrueType file
    int pixelSize = 32;     // FreeType pixel size
    int outline = 0;        // dark outline, pixels
    int shadow = 0;         // dark drop shadow offset, pixels
    uint32_t outlineColor = 0xFF1B2A49;
    int firstCode = 33;     // the codes drawn, inclusive
    int lastCode = 126;
};

struct GlyphCell {
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

struct BitmapFace {
    Image texture;                  // power-of-two sides
    std::vector<GlyphCell> cells;   // 256, record k for code k + 33
    int marginw = 0;                // the fonts.xml attributes that match the cells
    int marginh = 0;
    int spacew = 0;
};

constexpr int kGlyphRecords = 256;
constexpr int kGlyphTableBytes = 2048;
constexpr int kFirstGlyphCode = 33;

// Draws the face. False with a message when the font cannot be opened or the
// glyphs do not fit a 2048-pixel texture.
bool MakeBitmapFace(const FaceRecipe& recipe, BitmapFace* face, std::string* error);

// Draws a line of UTF-8 text with the font straight into a picture (for logos and
// the card signs), centred on centreX with its baseline at baselineY, each letter
// followed by tracking extra pixels. False with a message when the font cannot be opened.
bool DrawTextLine(Image* image, const std::string& fontFile, int pixelSize, const std::string& text, double centreX,
                  double baselineY, uint32_t color, int tracking, std::string* error);

// The 2048 bytes of the glyph table.
std::vector<uint8_t> GlyphTableBytes(const std::vector<GlyphCell>& cells);

}  // namespace content
