// Helpers the widget classes of the window files share: reading their attributes
// and building their quads. Main thread only.
#pragma once

#include <cstdint>

#include "engine/kiln.h"

class CBitmapFont;
class CTextureRegion;
class TiXmlElement;

namespace widget_file {

// Alignments of texts in their rectangle.
enum Align { AlignStart = 0, AlignCenter = 1, AlignEnd = 2 };

constexpr uint32_t kWhite = 0xFFFFFFFF;

// The picture the attribute names, counted as one holder (the widget releases it).
// Null when the attribute is absent or the picture cannot be loaded.
CTextureRegion* ReadTexture(const TiXmlElement& element, const char* attribute);
// The font the attribute names (exact name), or null.
CBitmapFont* ReadFont(const TiXmlElement& element, const char* attribute);
// A hexadecimal attribute; *value changes (and the result is true) only when the
// whole text parses.
bool ReadHex(const TiXmlElement& element, const char* attribute, uint32_t* value);
// "left"/"center"/"right" (or "top"/"center"/"bottom"); any other text keeps *value.
void ReadHAlign(const TiXmlElement& element, const char* attribute, int* value);
void ReadVAlign(const TiXmlElement& element, const char* attribute, int* value);
// True when the attribute is present and an integer.
bool ReadRequiredInt(const TiXmlElement& element, const char* attribute, int* value);

// Releases a picture taken with ReadTexture (null is ignored) and clears the pointer.
void Release(CTextureRegion*& picture);

// A quad over the rectangle (corners top-left, top-right, bottom-right, bottom-left),
// z 0, alpha blend, the picture's texture coordinates (none: untextured), one colour.
void BuildQuad(GfxQuad* quad, double x1, double y1, double x2, double y2, const CTextureRegion* picture,
               uint32_t colour);

// The x of a text of that width in [x1, x2], and the y of a line of that height in
// [y1, y2], by alignment.
double AlignX(int align, double x1, double x2, double width);
double AlignY(int align, double y1, double y2, double height);

}  // namespace widget_file
