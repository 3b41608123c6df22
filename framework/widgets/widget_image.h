// CImageWidget ("image"): a picture, or a plain coloured rectangle, over the widget's
// rectangle. Images may share ids with each other. Main thread only.
#pragma once

#include <cstdint>

#include "engine/kiln.h"
#include "framework/widgets/widget.h"

class CTextureRegion;
class TiXmlElement;

class CImageWidget : public CWidget {
public:
    CImageWidget() = default;
    ~CImageWidget() override;

    // "tex" (optional; a name that loads nothing fails the widget); "a", "r", "g", "b"
    // (default 255 each), replaced by "color" (hexadecimal ARGB) when it parses.
    bool ReadAttributes(const TiXmlElement& element);

    void Render() override;
    void OnLayout() override;

    uint32_t GetColour() const { return colour_; }
    const CTextureRegion* GetPicture() const { return picture_; }

private:
    CTextureRegion* picture_ = nullptr;
    uint32_t colour_ = 0xFFFFFFFF;
    GfxQuad quad_{};
};
