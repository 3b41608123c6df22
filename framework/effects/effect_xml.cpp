#include "framework/effects/effect_xml.h"

#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"

const TiXmlElement* LoadEffectRoot(const char* path, const char* rootName, TiXmlDocument* doc, bool* noFile) {
    *noFile = false;
    if (!path || !g_engine) {
        *noFile = true;
        return nullptr;
    }
    if (const char* full = g_engine->Resource_MakePath(path)) doc->SetValue(full);
    char* text = CResourceManager::LoadTextFile(path);
    if (!text) {
        *noFile = true;
        return nullptr;
    }
    doc->Parse(text);
    std::free(text);
    if (doc->Error()) return nullptr;
    const TiXmlElement* root = doc->RootElement();
    if (!root || std::strcmp(root->Value(), rootName) != 0) return nullptr;
    return root;
}
