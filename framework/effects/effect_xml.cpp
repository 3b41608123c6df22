/*
 * Parses an effect description and checks its root name, telling an absent file from an unusable
 * one. The element returned belongs to doc, so doc must outlive its use.
 */
#include "framework/effects/effect_xml.h"

#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"

const TiXmlElement* LoadEffectRoot(const char* path, const char* rootName, TiXmlDocument* doc, bool* noFile) {
    *noFile = false;
    // A null path or an absent engine is reported as a missing file.
    if (!path || !g_engine) {
        *noFile = true;
        return nullptr;
    }
    if (const char* full = g_engine->Resource_MakePath(path)) doc->SetValue(full);
    const XmlRead read = CResourceManager::LoadXmlFile(path, doc, TIXML_DEFAULT_ENCODING);
    if (read == XmlRead::Missing) {
        *noFile = true;
        return nullptr;
    }
    if (read != XmlRead::Whole) return nullptr;
    const TiXmlElement* root = doc->RootElement();
    if (!root || std::strcmp(root->Value(), rootName) != 0) return nullptr;
    return root;
}
