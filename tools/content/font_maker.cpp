/*
 * Turns TrueType glyphs rendered by FreeType into antialiased pixels, either as a packed texture
 * of cells or as a line of text blended into an existing picture. For the texture, each glyph
 * first becomes coverage planes of one common height; the cells are then packed in rows, painted
 * layer by layer, and the margins are derived from the same padding. A separate step serialises
 * the cells. FreeType keeps one glyph slot per face, so each glyph is used up before the next
 * load.
 */
#include "tools/content/font_maker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace content {
namespace {

// Owns the FreeType library. Declare it before any Face: locals are destroyed in reverse order,
// and FT_Done_FreeType also releases the faces still open, so a face closed after it would be
// freed twice.
struct Library {
    FT_Library lib = nullptr;
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// One glyph between rendering and packing. The planes are row by row, width times the common cell
// height; shadow stays empty when the recipe asks for none.
struct Drawn {
    int code = 0;
    int width = 0;  // cell width
    std::vector<double> fill, outline, shadow;  // coverage per cell pixel
};

int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Coverage grown by radius r, with a one-pixel soft edge.
std::vector<double> Dilate(const std::vector<double>& a, int w, int h, int r) {
    // Radius 0 returns the plane unchanged, since the soft edge below would otherwise still be
    // computed for nothing.
    if (r <= 0) return a;
    std::vector<double> out(a.size(), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double best = 0;
            for (int dy = -r - 1; dy <= r + 1; ++dy)
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    // Full weight up to r - 0.5 from the centre, fading to none at r + 0.5. With r
                    // = 2, a distance of 1 gives 1, a distance of 2 gives 0.5 and a distance of 3
                    // gives 0. Taking the maximum rather than the sum keeps coverage within 0 to
                    // 1.
                    const double weight = std::clamp(r + 0.5 - std::sqrt(double(dx * dx + dy * dy)), 0.0, 1.0);
                    best = std::max(best, a[size_t(sy) * w + sx] * weight);
                }
            out[size_t(y) * w + x] = best;
        }
    return out;
}

}  // namespace

bool MakeBitmapFace(const FaceRecipe& recipe, BitmapFace* out, std::string* error) {
    Library library;
    if (FT_Init_FreeType(&library.lib)) {
        *error = "FreeType cannot start";
        return false;
    }
    Face face;
    if (FT_New_Face(library.lib, recipe.fontFile.c_str(), 0, &face.face)) {
        *error = "cannot open the font " + recipe.fontFile;
        return false;
    }
    if (FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(recipe.pixelSize))) {
        *error = "the font " + recipe.fontFile + " has no size " + std::to_string(recipe.pixelSize);
        return false;
    }
    // FreeType metrics are in 1/64 pixel, hence the shifts by 6. The descender is negative below
    // the baseline, so it is negated to a height.
    const int ascender = int(face.face->size->metrics.ascender >> 6);
    const int descender = int(-(face.face->size->metrics.descender >> 6));
    const int lineStep = int(face.face->size->metrics.height >> 6);
    // Room on each side for the outline plus the shadow offset, and one more pixel for the
    // outline's soft edge.
    const int pad = recipe.outline + recipe.shadow + 1;
    const int cellHeight = ascender + descender + 2 * pad;

    // Leaves the rendered glyph in the face's slot, which the loop below reads right after the
    // call. Adding 32 before the shift rounds to the nearest pixel: an advance of 608 (9.5 pixels)
    // becomes 10.
    auto advanceOf = [&](int code, int* advance) {
        if (FT_Load_Char(face.face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return false;
        *advance = int((face.face->glyph->advance.x + 32) >> 6);
        return true;
    };

    std::vector<Drawn> drawn;
    for (int code = recipe.firstCode; code <= recipe.lastCode; ++code) {
        // Index 0 is the font's missing-glyph box. Skipping it leaves the record at zero width
        // instead of packing a box.
        if (FT_Get_Char_Index(face.face, FT_ULong(code)) == 0) continue;
        int advance = 0;
        if (!advanceOf(code, &advance)) continue;
        const FT_GlyphSlot g = face.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The cell spans both the advance and the ink, whichever reaches further. With bitmap_left
        // -2, a bitmap 12 wide, an advance of 9 and pad 1, left is -2, right is 10 and the cell is
        // 14 wide; ox is then 1, so the ink starts right after the padding.
        const int left = std::min(0, g->bitmap_left);
        const int right = std::max(advance, g->bitmap_left + int(bm.width));
        Drawn d;
        d.code = code;
        d.width = right - left + 2 * pad;
        const size_t n = size_t(d.width) * cellHeight;
        d.fill.assign(n, 0.0);
        const int ox = pad - left + g->bitmap_left;
        // bitmap_top is the distance from the baseline up to the top row, so every glyph's
        // baseline falls on cell row pad + ascender.
        const int oy = pad + ascender - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = ox + int(col), y = oy + int(row);
                if (x < 0 || y < 0 || x >= d.width || y >= cellHeight) continue;
                d.fill[size_t(y) * d.width + x] = bm.buffer[row * bm.pitch + col] / 255.0;
            }
        d.outline = Dilate(d.fill, d.width, cellHeight, recipe.outline);
        if (recipe.shadow > 0) {
            d.shadow.assign(n, 0.0);
            // The shadow is cast by the outlined shape if there is an outline, otherwise by the
            // bare glyph.
            const std::vector<double>& base = recipe.outline > 0 ? d.outline : d.fill;
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < d.width; ++x) {
                    const int sx = x - recipe.shadow, sy = y - recipe.shadow;
                    // Copies from up and left, which moves the shadow down and right. Only the
                    // lower bounds need a check, as the source never lies beyond the target pixel.
                    if (sx >= 0 && sy >= 0) d.shadow[size_t(y) * d.width + x] = base[size_t(sy) * d.width + sx];
                }
        }
        drawn.push_back(std::move(d));
    }
    if (drawn.empty()) {
        *error = "the font " + recipe.fontFile + " has none of the glyphs asked for";
        return false;
    }

    // Shelf packing into a power-of-two width, rows of one cell height.
    int totalWidth = 0;
    for (const Drawn& d : drawn) totalWidth += d.width + 1;
    // Picks the width whose square holds the summed cell area, gaps included. A total width of
    // 3000 with cells 40 high needs 123000 pixels: 256 squared is 65536, so the width becomes 512.
    // Space lost at row ends is not counted, which is why the height is checked separately after
    // packing.
    int texWidth = 256;
    while (texWidth < 2048 && double(totalWidth) * (cellHeight + 1) > double(texWidth) * texWidth) texWidth *= 2;
    std::vector<GlyphCell> cells(kGlyphRecords);
    int x = 0, y = 0;
    for (const Drawn& d : drawn) {
        if (d.width > texWidth) {
            *error = "a glyph of " + recipe.fontFile + " is wider than the texture";
            return false;
        }
        // Starts a new row when the cell would cross the right edge. The extra pixel between cells
        // and rows keeps neighbours from touching.
        if (x + d.width > texWidth) {
            x = 0;
            y += cellHeight + 1;
        }
        GlyphCell& cell = cells[size_t(d.code - kFirstGlyphCode)];
        cell = {uint16_t(x), uint16_t(y), uint16_t(d.width), uint16_t(cellHeight)};
        x += d.width + 1;
    }
    const int texHeight = NextPowerOfTwo(y + cellHeight);
    if (texHeight > 2048) {
        *error = "the glyphs of " + recipe.fontFile + " do not fit a 2048-pixel texture";
        return false;
    }

    out->texture = Image(texWidth, texHeight, 0);
    for (const Drawn& d : drawn) {
        const GlyphCell& cell = cells[size_t(d.code - kFirstGlyphCode)];
        for (int j = 0; j < cellHeight; ++j)
            for (int i = 0; i < d.width; ++i) {
                const size_t k = size_t(j) * d.width + i;
                const int px = cell.x + i, py = cell.y + j;
                // Back to front: shadow, outline, then the white fill. Each layer covers the one
                // before it, so the order matters.
                if (!d.shadow.empty()) out->texture.Blend(px, py, 0xFF000000, 0.6 * d.shadow[k]);
                if (recipe.outline > 0) out->texture.Blend(px, py, recipe.outlineColor, d.outline[k]);
                out->texture.Blend(px, py, 0xFFFFFFFF, d.fill[k]);
            }
    }
    out->cells = std::move(cells);
    // Takes back the padding on both sides, so that cell width plus marginw is the glyph's own
    // width again. marginh does the same for the line: a step of 37 with cells 40 high gives -3.
    out->marginw = -2 * pad;
    out->marginh = lineStep - cellHeight;
    int spaceAdvance = 0;
    if (!advanceOf(' ', &spaceAdvance)) spaceAdvance = recipe.pixelSize / 3;
    // Subtracting the negative marginw adds the padding to the space, so it comes out at its plain
    // advance once marginw is applied to it as to a glyph.
    out->spacew = spaceAdvance - out->marginw;
    return true;
}

// The code points of a UTF-8 text; a byte that starts no valid sequence stands for
// itself.
static std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte: five, four or three for one, two or three
        // following bytes. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + size_t(k) >= text.size() || (static_cast<unsigned char>(text[i + size_t(k)]) & 0xC0) != 0x80)
                ok = false;
            else c = c << 6 | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is consumed, so decoding resumes at the very next byte and a
            // broken sequence swallows nothing after it.
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

bool DrawTextLine(Image* image, const std::string& fontFile, int pixelSize, const std::string& text, double centreX,
                  double baselineY, uint32_t color, int tracking, std::string* error) {
    Library library;
    Face face;
    if (FT_Init_FreeType(&library.lib) || FT_New_Face(library.lib, fontFile.c_str(), 0, &face.face) ||
        FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(pixelSize))) {
        *error = "cannot open the font " + fontFile;
        return false;
    }
    // Two passes: measure, then draw.
    int width = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass starts half the measured width left of the centre: a width of 22 around
        // 100 starts at 89.
        int pen = pass == 0 ? 0 : int(std::lround(centreX - width / 2.0));
        for (const uint32_t c : CodePoints(text)) {
            // A character that fails to load is skipped in both passes, so the measured width
            // still matches what is drawn.
            if (FT_Load_Char(face.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
            const FT_GlyphSlot g = face.face->glyph;
            if (pass == 1) {
                const FT_Bitmap& bm = g->bitmap;
                for (unsigned row = 0; row < bm.rows; ++row)
                    for (unsigned col = 0; col < bm.width; ++col)
                        image->Blend(pen + g->bitmap_left + int(col), int(baselineY) - g->bitmap_top + int(row), color,
                                     bm.buffer[row * bm.pitch + col] / 255.0);
            }
            pen += int((g->advance.x + 32) >> 6) + tracking;
        }
        // Drops the tracking after the last letter, which would otherwise push the line off centre
        // to the left.
        if (pass == 0) width = pen - tracking;
    }
    return true;
}

std::vector<uint8_t> GlyphTableBytes(const std::vector<GlyphCell>& cells) {
    // Starts zeroed, so records without a cell read as having no glyph.
    std::vector<uint8_t> bytes(kGlyphTableBytes, 0);
    for (size_t k = 0; k < cells.size() && k < size_t(kGlyphRecords); ++k) {
        const uint16_t v[4] = {cells[k].x, cells[k].y, cells[k].width, cells[k].height};
        for (int i = 0; i < 4; ++i) {
            // Low byte first, whatever the host's byte order: 300 is stored as 2C 01.
            bytes[k * 8 + i * 2] = uint8_t(v[i]);
            bytes[k * 8 + i * 2 + 1] = uint8_t(v[i] >> 8);
        }
    }
    return bytes;
}

}  // namespace content
