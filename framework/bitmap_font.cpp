/*
 * Turns a glyph table into texture coordinates and uses them to measure, wrap and draw byte
 * strings. Load fetches the table and the texture and passes the surface size to SetGlyphTable,
 * which fills glyphs_ and the line height. Measuring, wrapping and drawing all map bytes through
 * GlyphFor, so they agree on which bytes are blanks. The scales, margins and space width are read
 * at each call, so a change affects the next measurement or draw without a reload.
 */
#include "framework/bitmap_font.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kBlank = 32;
// Byte 160 is always a blank; byte 161 borrows the glyph stored for 160.
constexpr unsigned char kHardBlank = 160;
constexpr unsigned char kHardBlankGlyph = 161;
// Bytes from here up (other than the two above) use the glyph two codes lower.
constexpr unsigned char kShiftedFrom = 128;
constexpr int kShift = 2;

// Built from single bytes, so neither alignment nor host byte order matters: 0x34 0x12 reads as
// 0x1234.
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

CBitmapFont::~CBitmapFont() { FreeTexture(); }

bool CBitmapFont::Load(const char* glyphPath, const char* texPath) {
    if (!g_engine) return false;
    uint32_t size = 0;
    void* table = g_engine->Resource_Load(glyphPath, &size);
    if (!table) return false;
    // The size is checked before the texture is requested, so a wrong glyph file costs no texture
    // load.
    bool ok = size == kGlyphTableSize;
    if (ok) {
        texture_ = g_engine->Texture_Load(texPath, 0, false);
        ok = texture_ != 0;
    }
    if (ok) {
        const int w = g_engine->Texture_GetWidth(texture_, false);
        const int h = g_engine->Texture_GetHeight(texture_, false);
        // A negative size would wrap to a huge unsigned value; held to 0 it gives zero coordinates
        // instead.
        ok = SetGlyphTable(table, size, static_cast<unsigned>(std::max(w, 0)), static_cast<unsigned>(std::max(h, 0)));
    }
    // SetGlyphTable copies what it needs into glyphs_, so the table can go on success and failure
    // alike.
    g_engine->Resource_Free(table);
    return ok;
}

bool CBitmapFont::SetGlyphTable(const void* table, uint32_t size, unsigned surfaceWidth, unsigned surfaceHeight) {
    if (!table || size != kGlyphTableSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(table);
    // A surface of no size would make every coordinate infinite; such glyphs get 0.
    const double w = surfaceWidth ? static_cast<double>(surfaceWidth) : 0.0;
    const double h = surfaceHeight ? static_cast<double>(surfaceHeight) : 0.0;
    lineHeight_ = 0;
    for (int k = 0; k < kGlyphCount; ++k) {
        const unsigned char* rec = bytes + k * 8;
        const uint16_t gx = ReadU16(rec), gy = ReadU16(rec + 2), gw = ReadU16(rec + 4), gh = ReadU16(rec + 6);
        Glyph& g = glyphs_[k];
        g = Glyph{};
        // A record without area stays absent, so its byte advances by the space width.
        if (gw == 0 || gh == 0) continue;
        g.flags = kGlyphPresent;
        g.width = gw;
        g.height = gh;
        if (w > 0 && h > 0) {
            // A glyph 16 pixels wide at x 32 on a 256 pixel surface spans 0.125 to 0.1875.
            g.left = static_cast<float>(gx / w);
            g.right = static_cast<float>((gx + gw) / w);
            g.top = static_cast<float>(gy / h);
            g.bottom = static_cast<float>((gy + gh) / h);
        }
        lineHeight_ = std::max<uint32_t>(lineHeight_, gh);
    }
    spaceWidth_ = kLoadedSpaceWidth;
    return true;
}

void CBitmapFont::FreeTexture() {
    if (texture_ && g_engine) g_engine->Texture_Free(texture_);
    // Clearing the handle makes a second call, such as the destructor's, do nothing.
    texture_ = 0;
}

const CBitmapFont::Glyph* CBitmapFont::GlyphFor(unsigned char byte) const {
    if (byte == kHardBlank) return nullptr;
    int code = byte;
    if (byte == kHardBlankGlyph) code = kHardBlank;
    else if (byte >= kShiftedFrom) code = byte - kShift;
    // Keeps the index below from going negative. Byte 65 uses record 32 and byte 200 becomes code
    // 198, record 165.
    if (code <= kBlank) return nullptr;
    const Glyph& g = glyphs_[code - kFirstGlyphCode];
    return (g.flags & kGlyphPresent) ? &g : nullptr;
}

double CBitmapFont::Advance(unsigned char byte) const {
    const Glyph* g = GlyphFor(byte);
    return g ? g->width : static_cast<double>(spaceWidth_);
}

double CBitmapFont::GetTextWidth(const char* text, double scale) const {
    if (!text) return 0.0;
    const double k = scale * scaleX_;
    double width = 0.0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == kCarriageReturn) continue;
        width += Advance(c) * k;
        // The margin goes between characters, not after the last: widths 10 and 12 with margin -1
        // at scale 1 give 21. Render adds it after the last one too, so its returned x moves by
        // 20.
        if (p[1]) width += marginW_ * k;
    }
    return width;
}

double CBitmapFont::GetLineHeight(double scale) const { return lineHeight_ * scaleY_ * scale; }

double CBitmapFont::Render(double x, double y, const char* text, uint32_t colour, double scale, int blend) const {
    if (!text) return x;
    if (blend == -1) blend = Blend_AlphaBlend;
    const double k = scale * scaleX_;
    const double x0 = x;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == kCarriageReturn) continue;
        if (c == kLineFeed) {
            // The line step is in canvas pixels: it does not follow the scale.
            y += static_cast<double>(lineHeight_) + marginH_;
            x = x0 + spaceWidth_ * k + marginW_ * k;
            continue;
        }
        const Glyph* g = GlyphFor(c);
        if (!g) {
            x += spaceWidth_ * k + marginW_ * k;
            continue;
        }
        const float left = static_cast<float>(x);
        // The quad has the glyph's own width; the margin only shifts the next character.
        const float right = static_cast<float>(x + g->width * k);
        const float top = static_cast<float>(y);
        const float bottom = static_cast<float>(y + g->height * scale * scaleY_);
        GfxQuad quad{};
        quad.v[0] = GfxVertex{left, top, 0.0f, colour, g->left, g->top};
        quad.v[1] = GfxVertex{right, top, 0.0f, colour, g->right, g->top};
        quad.v[2] = GfxVertex{right, bottom, 0.0f, colour, g->right, g->bottom};
        quad.v[3] = GfxVertex{left, bottom, 0.0f, colour, g->left, g->bottom};
        quad.tex = texture_;
        quad.blend = static_cast<uint32_t>(blend);
        // Without an engine nothing is drawn, but x still advances, so the returned position is
        // the same.
        if (g_engine) g_engine->Gfx_RenderQuad(&quad);
        x += g->width * k + marginW_ * k;
    }
    return x;
}

double CBitmapFont::RenderAlpha(double x, double y, const char* text, double alpha, double scale, int blend) const {
    // Out-of-range alphas would otherwise spill into the colour bits.
    const double a = std::clamp(alpha, 0.0, 1.0);
    // Rounds to the nearest byte: alpha 0.5 gives 128, so the colour is 0x80FFFFFF.
    const uint32_t colour = (static_cast<uint32_t>(a * 255.0 + 0.5) << 24) | 0xFFFFFFu;
    return Render(x, y, text, colour, scale, blend);
}

void CBitmapFont::WordWrap(char* text, double scale, double maxWidth) const {
    if (!text) return;
    const double k = scale * scaleX_;
    double x = 0.0;
    for (size_t i = 0; text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == kCarriageReturn) continue;
        if (c == kLineFeed) {
            x = 0.0;
            continue;
        }
        x += Advance(c) * k;
        if (text[i + 1]) x += marginW_ * k;
        // A line exactly maxWidth wide still fits. With 10 pixel advances, no margin and maxWidth
        // 35, "ab cd" reaches 40 at the c, so the blank at index 2 becomes the break and measuring
        // restarts at the c.
        if (x <= maxWidth) continue;
        // The search runs back to the start of the whole text, across earlier line
        // feeds; each break turns one blank into a line feed, so the walk ends.
        for (size_t j = i + 1; j-- > 0;) {
            // The search includes the current byte, so after an overlong first word the blank that
            // follows it becomes the break.
            if (text[j] == static_cast<char>(kBlank)) {
                text[j] = static_cast<char>(kLineFeed);
                x = 0.0;
                i = j;  // the walk resumes at the byte after the break
                break;
            }
        }
    }
}
