// The resource manager's font list: "fonts\fonts.xml" and the fonts it names.
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/bitmap_font.h"
#include "framework/resource_manager.h"
#include "services/game_settings.h"

namespace {
constexpr const char* kFontList = "fonts\\fonts.xml";
constexpr const char* kFontFolder = "fonts\\";
}  // namespace

// The font is held by its own pointer, so the result stays valid while LoadFonts appends more
// entries. A null name gives null through Find.
CBitmapFont* CResourceManager::FindFont(const char* name) const {
    const FontEntry* entry = fonts_.Find(name);
    return entry ? entry->font.get() : nullptr;
}

bool CResourceManager::LoadFonts() {
    double sx, sy;
    GetScreenScale(&sx, &sy);
    TiXmlDocument doc;
    // A list read only in part yields no fonts at all, unlike a bad element further down, which
    // keeps the fonts before it.
    if (LoadXmlFile(kFontList, &doc, TIXML_DEFAULT_ENCODING) != XmlRead::Whole) return false;

    // The file has no enclosing root: its top-level elements are the fonts.
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "font") continue;
        const char* name = e->Attribute("name");
        const char* tex = e->Attribute("tex");
        const char* fnt = e->Attribute("fnt");
        if (!name || !tex || !fnt) return false;
        auto entry = std::make_unique<FontEntry>();
        entry->name = name;
        entry->glyphPath = std::string(kFontFolder) + fnt;
        entry->texturePath = std::string(kFontFolder) + tex;
        entry->font = std::make_unique<CBitmapFont>();
        if (!entry->font->Load(entry->glyphPath.c_str(), entry->texturePath.c_str())) {
            // This entry never joins fonts_, so the manager's destructor would not reach its font
            // to free the texture.
            entry->font->FreeTexture();
            return false;
        }
        // Refers to the font itself, not the entry pointer, so it still holds after the entry is
        // moved into the list.
        CBitmapFont& font = *entry->font;
        font.SetScale(sx, sy);
        fonts_.Append(std::move(entry));

        // One variable serves three attributes; each setter runs only after a successful query, so
        // a value left from an earlier one is not applied.
        int value = 0;
        if (e->QueryIntAttribute("marginw", &value) == TIXML_SUCCESS) font.SetMarginW(value);
        if (e->QueryIntAttribute("marginh", &value) == TIXML_SUCCESS) font.SetMarginH(value);
        // A negative width would wrap round to an enormous advance.
        if (e->QueryIntAttribute("spacew", &value) == TIXML_SUCCESS && value >= 0)
            font.SetSpaceWidth(static_cast<uint32_t>(value));
        double scaleW = 0;
        // The factor is not stored in FontEntry, so RescaleFonts has nothing to reapply it from.
        if (e->QueryDoubleAttribute("scalew", &scaleW) == TIXML_SUCCESS) font.SetScaleX(scaleW);
    }
    return true;
}

// The scale is read once and handed to each font; fonts already loaded keep their old scale until
// this is called.
bool CResourceManager::RescaleFonts() {
    double sx, sy;
    GetScreenScale(&sx, &sy);
    for (auto& entry : fonts_.Entries()) entry->font->SetScale(sx, sy);
    return true;
}
