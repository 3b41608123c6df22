/*
 * Turns an XML text into a map from English text to translation, picture, scale and offsets, and
 * answers lookups from it. Load fetches the file and hands it to LoadFromText, which fills the
 * map. The lookup methods share Find and hand out pointers into the stored entries, so loading
 * again invalidates what they returned.
 */
#include "services/string_table.h"

#include <tinyxml.h>

#include <cstdlib>

#include "framework/resource_manager.h"

CStringTable* g_stringTable = nullptr;

namespace {
constexpr const char* kStringsFile = "strings.xml";
}

void CStringTable::Load() {
    // Emptied before the read, so a failed load does not keep the earlier texts.
    entries_.clear();
    uint32_t size = 0;
    char* text = CResourceManager::LoadTextFile(kStringsFile, &size);
    if (!text) return;
    LoadFromText(std::string_view(text, size));
    std::free(text);
}

void CStringTable::LoadFromText(std::string_view text) {
    entries_.clear();
    TiXmlDocument doc;
    // The legacy (byte) encoding keeps the attribute texts as the file's bytes. A
    // broken file, or one read only in part, counts as a missing one: the English
    // texts are shown rather than entries cut off halfway.
    if (ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_LEGACY) != XmlRead::Whole) return;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->ValueStr() != "String") continue;
        const char* key = e->Attribute("en");
        if (!key) continue;  // nothing to look it up by
        if (entries_.count(key)) continue;
        Entry entry;
        if (const char* tr = e->Attribute("tr")) entry.translation = tr;
        if (const char* png = e->Attribute("png")) entry.picture = png;
        // A missing attribute leaves the Entry default of 0 in place.
        e->QueryDoubleAttribute("scale", &entry.scale);
        e->QueryIntAttribute("line_space", &entry.lineSpacing);
        e->QueryIntAttribute("dx", &entry.dx);
        e->QueryIntAttribute("dy", &entry.dy);
        entries_.emplace(key, std::move(entry));
    }
}

const CStringTable::Entry* CStringTable::Find(const char* key) const {
    if (!key) return nullptr;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

// A null key comes back as null, because Find rejects it and the key itself is the fallback.
const char* CStringTable::Translate(const char* key) const {
    const Entry* e = Find(key);
    return e ? e->translation.c_str() : key;
}

// An entry with an empty translation fails here and leaves *key alone, whereas Translate returns
// its empty text.
bool CStringTable::GetText(const char** key, double* scale, int* lineSpacing) const {
    const Entry* e = key ? Find(*key) : nullptr;
    if (!e || e->translation.empty()) return false;
    *key = e->translation.c_str();
    if (scale) *scale = e->scale;
    if (lineSpacing) *lineSpacing = e->lineSpacing;
    return true;
}

const char* CStringTable::GetPicture(const char* key, int* dx, int* dy) const {
    const Entry* e = Find(key);
    if (!e) return nullptr;
    if (dx) *dx = e->dx;
    if (dy) *dy = e->dy;
    return e->picture.c_str();
}
