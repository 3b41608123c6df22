// CBitmapFont: single-byte text drawn from a texture of glyphs that a fixed 2048-byte
// glyph table describes.
//
// Fonts are made only by CResourceManager::LoadFonts from "fonts\fonts.xml" and are
// owned by the resource manager; everyone else borrows them through FindFont. Main
// thread only.
//
// Text is a NUL-terminated byte string. Each byte is mapped before its glyph is looked
// up: 160 is a blank, 161 takes the glyph of 160, any other byte from 128 up takes the
// glyph of (byte - 2), lower bytes stand for themselves. Codes up to 32 and codes
// without a glyph advance by the space width; a carriage return is skipped entirely.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kiln.h"

class CBitmapFont {
public:
    // The exact size of a glyph file: 256 records of four little-endian u16 values
    // (x, y, width, height), record k for character code k + 33.
    static constexpr uint32_t kGlyphTableSize = 2048;
    static constexpr int kGlyphCount = 256;
    static constexpr int kFirstGlyphCode = 33;
    // The space width every loaded font starts with.
    static constexpr uint32_t kLoadedSpaceWidth = 12;

    struct Glyph {
        float left = 0, top = 0, right = 0, bottom = 0;  // texture coordinates
        uint8_t flags = 0;                               // bit 0: present
        uint16_t width = 0, height = 0;                  // pixels
    };
    static constexpr uint8_t kGlyphPresent = 1;

    CBitmapFont() = default;
    // Frees the texture if FreeTexture has not already done so.
    ~CBitmapFont();
    CBitmapFont(const CBitmapFont&) = delete;
    CBitmapFont& operator=(const CBitmapFont&) = delete;

    // Loads the glyph file (exactly 2048 bytes, anything else fails) and the texture
    // (Kiln::Texture_Load). On failure the caller frees the texture (FreeTexture) and
    // deletes the font.
    bool Load(const char* glyphPath, const char* texPath);
    // Fills the glyph records from a glyph table for a texture surface of the given
    // size. Refuses (false, nothing changed) a table of any size but 2048 bytes. Sets
    // the line height and the loaded space width. Load uses it once the texture is in.
    bool SetGlyphTable(const void* table, uint32_t size, unsigned surfaceWidth, unsigned surfaceHeight);
    // Kiln::Texture_Free of the texture, when there is one.
    void FreeTexture();

    // Width of the text on one line (line feeds count as blanks): scale is the call's
    // scale, multiplied by the font's horizontal scale.
    double GetTextWidth(const char* text, double scale) const;
    // Line height x vertical scale x scale.
    double GetLineHeight(double scale) const;
    // Draws the text glyph by glyph from (x, y) and returns the x after the last
    // character. colour is ARGB on every vertex; blend -1 means alpha blending. A line
    // feed moves down by line height + marginh canvas pixels and starts one blank in.
    double Render(double x, double y, const char* text, uint32_t colour, double scale, int blend = -1) const;
    // Render in white with the alpha (0..1; values outside are clamped) as vertex alpha.
    double RenderAlpha(double x, double y, const char* text, double alpha, double scale, int blend = -1) const;
    // Breaks the text in place: where a line grows wider than maxWidth, the nearest
    // earlier blank (byte 32) becomes a line feed. A word with no blank before it
    // stays unbroken.
    void WordWrap(char* text, double scale, double maxWidth) const;

    // The glyph drawn for a text byte, or null when the byte advances by the space
    // width (blank, control code, no glyph).
    const Glyph* GlyphFor(unsigned char byte) const;

    double GetScaleX() const { return scaleX_; }
    double GetScaleY() const { return scaleY_; }
    void SetScale(double sx, double sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void SetScaleX(double sx) { scaleX_ = sx; }
    uint32_t GetSpaceWidth() const { return spaceWidth_; }
    void SetSpaceWidth(uint32_t width) { spaceWidth_ = width; }
    int GetMarginW() const { return marginW_; }
    void SetMarginW(int margin) { marginW_ = margin; }
    int GetMarginH() const { return marginH_; }
    void SetMarginH(int margin) { marginH_ = margin; }
    uint32_t GetLineHeightPixels() const { return lineHeight_; }
    TextureHandle GetTexture() const { return texture_; }

private:
    // The advance of one byte before margins, in unscaled pixels.
    double Advance(unsigned char byte) const;

    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    TextureHandle texture_ = 0;
    uint32_t spaceWidth_ = 32;
    int marginW_ = -1;
    int marginH_ = 0;
    uint32_t lineHeight_ = 0;
    Glyph glyphs_[kGlyphCount];
};
