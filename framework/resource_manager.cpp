/*
 * Looks names up in per-kind lists, loads through the engine on a miss and hands out pointers to
 * what the entries hold. Textures carry a holder count that GetTexture raises and ReleaseTexture
 * lowers, while raw bytes and effect descriptions stay until the destructor. A texture pack adds
 * several entries over a single engine texture: one for the atlas and one per named rectangle. The
 * text and XML loaders bypass the lists and give the engine's buffer back before returning.
 */
#include "framework/resource_manager.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/texture_region.h"

CResourceManager* g_resourceManager = nullptr;

namespace {

// Bytes outside A to Z pass through unchanged, whatever the locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A region covering the whole image of an engine texture, drawn at its image size.
std::unique_ptr<CTextureRegion> WholeTextureRegion(TextureHandle texture) {
    auto region = std::make_unique<CTextureRegion>(texture);
    region->SetRect(-1, -1, g_engine->Texture_GetWidth(texture, true), g_engine->Texture_GetHeight(texture, true));
    return region;
}

}  // namespace

bool ResourceNameMatch(const std::string& a, const char* b, NameCompare compare) {
    // The name in b must not be null; CResourceList::Find checks that before calling. Comparing
    // lengths first keeps the loops below inside both strings.
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    if (compare == NameCompare::Exact) return std::memcmp(a.data(), b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

CResourceManager::CResourceManager() = default;

CResourceManager::~CResourceManager() {
    // Each list frees what it holds. The scenes go last: their textures are entries
    // of the texture list, which is already empty then, so none is freed twice.
    for (auto& e : bytes_.Entries())
        if (g_engine) g_engine->Resource_Free(e->bytes.data);
    bytes_.Entries().clear();
    // A pack with ten rectangles has eleven entries over one engine texture; skipping the pack
    // regions lets the atlas entry free it once.
    for (auto& e : textures_.Entries())
        if (!e->packRegion && g_engine) g_engine->Texture_Free(e->region->Texture());
    textures_.Entries().clear();
    for (auto& e : fonts_.Entries()) e->font->FreeTexture();
    fonts_.Entries().clear();
    particles_.Entries().clear();
    plainParticles_.Entries().clear();
    beams_.Entries().clear();
    // The texture list is empty by now, so releasing a scene's textures finds nothing.
    for (auto& e : scenes_.Entries()) ReleaseSceneTextures(e->scene.get());
    scenes_.Entries().clear();
}

CTextureRegion* CResourceManager::GetTexture(const char* name, bool mipmap) {
    if (!name || !g_engine) return nullptr;
    if (TextureEntry* found = textures_.Find(name)) {
        // A hit also counts for atlases and pack regions, whose entries start at 0 holders. The
        // mipmap argument has no effect here: the picture stays as it was first loaded.
        ++found->holders;
        return found->region.get();
    }
    const TextureHandle texture = g_engine->Texture_Load(name, 0, mipmap);
    // Returning before an entry exists means the next call for this name tries the engine again.
    if (!texture) return nullptr;
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    entry->region = WholeTextureRegion(texture);
    entry->mipmap = mipmap;
    entry->holders = 1;
    return textures_.Append(std::move(entry))->region.get();
}

// Matches by address without dereferencing the argument, so a region that is not listed simply
// gives null.
CResourceManager::TextureEntry* CResourceManager::FindTextureEntry(const CTextureRegion* region) const {
    for (const auto& e : textures_.Entries())
        if (e->region.get() == region) return e.get();
    return nullptr;
}

int CResourceManager::HoldersOf(const CTextureRegion* region) const {
    const TextureEntry* e = FindTextureEntry(region);
    return e ? e->holders : 0;
}

// After two GetTexture calls the count is 2: the first release leaves 1 and returns, the second
// reaches 0 and goes on to free.
void CResourceManager::ReleaseTexture(CTextureRegion* region) {
    TextureEntry* entry = region ? FindTextureEntry(region) : nullptr;
    if (!entry) return;
    // A holder that never counted (a pack region nobody asked for by name) is still
    // the last one.
    if (--entry->holders > 0) return;
    // The pack holds its atlas: its regions keep drawing from it.
    if (entry->atlas) {
        // The decrement may have taken an atlas nobody asked for to -1; resetting it lets the next
        // GetTexture count from 1.
        entry->holders = 0;
        return;
    }
    // The handle is read from the region, so this must come before Erase, which destroys the
    // region and leaves the caller's pointer dangling.
    if (!entry->packRegion && g_engine) g_engine->Texture_Free(region->Texture());
    textures_.Erase(entry);
}

// The result points into an entry that is allocated on its own, so it stays valid when the list
// grows.
CResourceManager::Bytes* CResourceManager::GetBytes(const char* name, bool noLoad) {
    if (!name) return nullptr;
    if (BytesEntry* found = bytes_.Find(name)) return &found->bytes;
    if (noLoad || !g_engine) return nullptr;
    uint32_t size = 0;
    void* data = g_engine->Resource_Load(name, &size);
    if (!data) return nullptr;
    auto entry = std::make_unique<BytesEntry>();
    entry->name = name;
    entry->bytes = {data, size};
    return &bytes_.Append(std::move(entry))->bytes;
}

char* CResourceManager::LoadTextFile(const char* name, uint32_t* size) {
    if (!name || !g_engine) return nullptr;
    uint32_t length = 0;
    void* data = g_engine->Resource_Load(name, &length);
    if (!data) return nullptr;
    // The extra byte is for the terminator, so an empty resource that the engine does return
    // becomes an empty string.
    char* text = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (text) {
        if (length) std::memcpy(text, data, length);
        text[length] = '\0';
        // The caller's size is written only on success and keeps its old value when null is
        // returned.
        if (size) *size = length;
    }
    // Runs even when malloc failed, so the engine's buffer is given back on both paths.
    g_engine->Resource_Free(data);
    return text;
}

XmlRead CResourceManager::LoadXmlFile(const char* name, TiXmlDocument* doc, TiXmlEncoding encoding) {
    // Clearing first leaves an empty document, not the previous contents, when the result is
    // Missing.
    doc->Clear();
    if (!name || !g_engine) return XmlRead::Missing;
    uint32_t size = 0;
    void* data = g_engine->Resource_Load(name, &size);
    if (!data) return XmlRead::Missing;
    const XmlRead read = ParseXml(doc, static_cast<const char*>(data), size, encoding);
    g_engine->Resource_Free(data);
    return read;
}

bool CResourceManager::LoadTexPack(const char* name) {
    if (!name || !g_engine) return false;
    TiXmlDocument doc;
    // A document read only in part is refused here, before the atlas is loaded or anything is
    // registered.
    if (LoadXmlFile(name, &doc, TIXML_DEFAULT_ENCODING) != XmlRead::Whole) return false;
    const TiXmlElement* pack = doc.FirstChildElement("texpack");
    const char* file = pack ? pack->Attribute("file") : nullptr;
    if (!file) return false;

    const TextureHandle atlas = g_engine->Texture_Load(file, 0, false);
    if (!atlas) return false;
    // These surface sizes are the divisors for the texture coordinates below; WholeTextureRegion
    // passes true instead to get the image size.
    const int surfaceW = g_engine->Texture_GetWidth(atlas, false);
    const int surfaceH = g_engine->Texture_GetHeight(atlas, false);
    // Guards the divisions below. No entry holds the atlas yet, so it has to be freed by hand.
    if (surfaceW <= 0 || surfaceH <= 0) {
        g_engine->Texture_Free(atlas);
        return false;
    }
    auto atlasEntry = std::make_unique<TextureEntry>();
    atlasEntry->atlas = true;
    atlasEntry->name = file;
    atlasEntry->packName = name;
    atlasEntry->region = WholeTextureRegion(atlas);
    // From here the list owns the atlas, and a false result caused by an incomplete rectangle does
    // not take it back.
    textures_.Append(std::move(atlasEntry));

    bool ok = true;
    for (const TiXmlElement* t = pack->FirstChildElement("texture"); t; t = t->NextSiblingElement("texture")) {
        const char* regionName = t->Attribute("name");
        int x = 0, y = 0, w = 0, h = 0;
        if (!regionName || !t->Attribute("x", &x) || !t->Attribute("y", &y) || !t->Attribute("w", &w) ||
            !t->Attribute("h", &h)) {
            ok = false;
            continue;
        }
        auto region = std::make_unique<CTextureRegion>(atlas);
        region->keep = true;
        region->rotateAboutCentre = true;
        // On a 256 by 128 surface, x 64, y 32, w 32, h 16 give left 0.25, top 0.25, right 0.375
        // and bottom 0.375.
        region->SetTexCoords(float(x) / float(surfaceW), float(y) / float(surfaceH), float(x + w) / float(surfaceW),
                             float(y + h) / float(surfaceH));
        region->SetRect(x, y, w, h);
        auto entry = std::make_unique<TextureEntry>();
        entry->packRegion = true;
        entry->name = regionName;
        entry->region = std::move(region);
        textures_.Append(std::move(entry));
    }
    return ok;
}

// Shared by the three effect getters. T needs a default constructor and a Load(name) whose result
// tests true on success; a description that fails to load is destroyed here and not listed, so the
// next call loads again.
template <typename T>
T* CResourceManager::GetEffect(CResourceList<EffectEntry<T>>& list, const char* name) {
    if (!name) return nullptr;
    if (EffectEntry<T>* found = list.Find(name)) return found->info.get();
    auto info = std::make_unique<T>();
    if (!info->Load(name)) return nullptr;
    auto entry = std::make_unique<EffectEntry<T>>();
    entry->name = name;
    entry->info = std::move(info);
    return list.Append(std::move(entry))->info.get();
}

CParticleSystemInfo* CResourceManager::GetPSParam(const char* name) { return GetEffect(particles_, name); }

CPlainParticleSystemInfo* CResourceManager::GetCPSParam(const char* name) { return GetEffect(plainParticles_, name); }

CBeamSystemInfo* CResourceManager::GetBPSParam(const char* name) { return GetEffect(beams_, name); }
