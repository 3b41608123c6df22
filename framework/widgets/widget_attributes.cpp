/*
 * Turns the text attributes of a window file's element into pictures, fonts, colours and
 * alignments, and a widget's rectangle into a quad or a text position. The colour and alignment
 * readers write through their pointer only on a match, so a caller sets its default first and may
 * ignore the outcome. Pictures and fonts both come from g_resourceManager, but only pictures are
 * given back, through Release.
 */
#include "framework/widgets/widget_attributes.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "framework/bitmap_font.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"

namespace widget_file {

CTextureRegion* ReadTexture(const TiXmlElement& element, const char* attribute) {
    const char* name = element.Attribute(attribute);
    if (!name || !g_resourceManager) return nullptr;
    return g_resourceManager->GetTexture(name, false);
}

CBitmapFont* ReadFont(const TiXmlElement& element, const char* attribute) {
    const char* name = element.Attribute(attribute);
    if (!name || !g_resourceManager) return nullptr;
    return g_resourceManager->FindFont(name);
}

bool ReadHex(const TiXmlElement& element, const char* attribute, uint32_t* value) {
    const char* text = element.Attribute(attribute);
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 16);
    // The parse must end at the terminator: "FF00FF" gives 0xFF00FF, while "FF00GG" stops at the
    // first G and leaves *value as it was.
    if (!end || *end != '\0') return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

namespace {
// The start word also selects the axis: a first letter 'l' makes "right" the end word, anything
// else "bottom". A horizontal attribute that says "bottom" therefore matches nothing.
void ReadAlign(const TiXmlElement& element, const char* attribute, const char* start, int* value) {
    const char* text = element.Attribute(attribute);
    if (!text) return;
    if (std::strcmp(text, start) == 0) *value = AlignStart;
    else if (std::strcmp(text, "center") == 0) *value = AlignCenter;
    else if (std::strcmp(text, start[0] == 'l' ? "right" : "bottom") == 0) *value = AlignEnd;
}
}  // namespace

void ReadHAlign(const TiXmlElement& element, const char* attribute, int* value) {
    ReadAlign(element, attribute, "left", value);
}

void ReadVAlign(const TiXmlElement& element, const char* attribute, int* value) {
    ReadAlign(element, attribute, "top", value);
}

bool ReadRequiredInt(const TiXmlElement& element, const char* attribute, int* value) {
    return element.QueryIntAttribute(attribute, value) == TIXML_SUCCESS;
}

// The pointer comes by reference so that it is null afterwards; a second call then cannot give the
// same holder back twice.
void Release(CTextureRegion*& picture) {
    if (picture && g_resourceManager) g_resourceManager->ReleaseTexture(picture);
    picture = nullptr;
}

void BuildQuad(GfxQuad* quad, double x1, double y1, double x2, double y2, const CTextureRegion* picture,
               uint32_t colour) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (picture) picture->GetTexCoords(&u0, &v0, &u1, &v1);
    // Positions and texture coordinates share one corner order, so a change to one pair of arrays
    // needs the same change in the other.
    const float xs[4] = {float(x1), float(x2), float(x2), float(x1)};
    const float ys[4] = {float(y1), float(y1), float(y2), float(y2)};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) quad->v[i] = GfxVertex{xs[i], ys[i], 0.0f, colour, us[i], vs[i]};
    quad->tex = picture ? picture->Texture() : 0;
    quad->blend = Blend_AlphaBlend;
}

double AlignX(int align, double x1, double x2, double width) {
    switch (align) {
        // In [100, 200] a width of 40 gives 150 - 20 = 130. A width of 140 gives 80, as the result
        // is not clamped to the rectangle.
        case AlignCenter: return (x1 + x2) / 2 - width / 2;
        case AlignEnd: return x2 - width;
        default: return x1;
    }
}

double AlignY(int align, double y1, double y2, double height) {
    switch (align) {
        case AlignCenter: return (y1 + y2) / 2 - height / 2;
        case AlignEnd: return y2 - height;
        default: return y1;
    }
}

}  // namespace widget_file
