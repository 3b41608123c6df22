// CResourceManager: the single named-resource cache of the game.
//
// Rules:
// - Every texture, raw file, font, mesh scene and effect description is obtained
//   here by its relative resource name ("graph\\cursor.png").
//   A getter returns the cached object when the name is known, loads it on a miss,
//   and returns null when loading fails (nothing is kept then, nothing reported).
// - Each kind lives in its own list in insertion order; a lookup walks the list from
//   its front and the first match wins. Names compare without regard to ASCII case,
//   except fonts, whose names compare byte for byte (ResourceNameMatch).
// - The manager owns every object it hands out; callers hold plain pointers, valid
//   until the object is released or the manager is destroyed.
// - Textures are shared by name, and every GetTexture counts one holder. A release
//   drops one holder; the texture is freed only when the last one is gone, so a
//   holder never sees its picture freed under it. A texture pack's atlas is held by
//   the pack itself and lives until the manager is destroyed.
// - One instance (g_resourceManager), created by the program entry after the
//   updating-object list and deleted after the application object. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap_font.h"
#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/scene2d.h"
#include "framework/texture_region.h"
#include "framework/xml_document.h"

// How a list compares names: the texture, bytes, scene and effect lists ignore ASCII
// case (as _stricmp does); the font list compares whole names byte for byte.
enum class NameCompare { IgnoreAsciiCase, Exact };
bool ResourceNameMatch(const std::string& a, const char* b, NameCompare compare);

// A list of named entries in insertion order; Find returns the first match.
template <typename Entry>
class CResourceList {
public:
    explicit CResourceList(NameCompare compare) : compare_(compare) {}

    Entry* Find(const char* name) const {
        if (!name) return nullptr;
        for (const auto& e : entries_)
            if (ResourceNameMatch(e->name, name, compare_)) return e.get();
        return nullptr;
    }
    Entry* Append(std::unique_ptr<Entry> entry) {
        entries_.push_back(std::move(entry));
        return entries_.back().get();
    }
    // Removes (and destroys) the entry; false when it is not in the list.
    bool Erase(const Entry* entry) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->get() == entry) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    std::vector<std::unique_ptr<Entry>>& Entries() { return entries_; }
    const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }
    size_t Size() const { return entries_.size(); }

private:
    NameCompare compare_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

class CResourceManager {
public:
    // A whole file as the engine loaded it.
    struct Bytes {
        void* data = nullptr;
        uint32_t size = 0;
    };

    CResourceManager();
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // The region of the named picture (a file, or a region registered by a texture
    // pack), loading the file on a miss. Counts one more holder of it. Null when the
    // engine cannot load the image.
    CTextureRegion* GetTexture(const char* name, bool mipmap = false);
    // Drops one holder of the region; the last holder's release frees it (the engine
    // texture too, unless it is a pack region, which shares its atlas). A pack atlas
    // stays while the manager lives. A region not listed here is ignored.
    void ReleaseTexture(CTextureRegion* region);

    // The whole file, kept for the manager's life. With noLoad a name not yet cached
    // gives null and nothing is loaded. Null when the file cannot be loaded.
    Bytes* GetBytes(const char* name, bool noLoad = false);

    // Reads a texture pack: its atlas picture and its named rectangles, each then
    // found by GetTexture under its own name. False when the file, its "texpack"
    // element or the atlas is missing, or when any "texture" element lacks one of
    // its five attributes (the complete ones are still registered).
    bool LoadTexPack(const char* name);

    // The whole resource as a NUL-terminated copy from malloc (the caller frees it
    // with free), or null; its size without the terminator is stored when asked.
    // Needs only the engine, not a manager instance: the string table reads its file
    // before the manager exists.
    static char* LoadTextFile(const char* name, uint32_t* size = nullptr);
    // The whole resource parsed into doc through ParseXml (its limits and its tell of
    // a text read only in part); Missing when it cannot be loaded. Needs only the
    // engine.
    static XmlRead LoadXmlFile(const char* name, TiXmlDocument* doc, TiXmlEncoding encoding);

    // The font of that exact name (bytes and case), or null. Fonts are made only by
    // LoadFonts.
    CBitmapFont* FindFont(const char* name) const;
    // Reads "fonts\fonts.xml" (several top-level elements, no root): each "font"
    // element makes one font from its "tex" texture and "fnt" glyph table under
    // "fonts\", at the screen scale, then applies "marginw", "marginh", "spacew" and
    // "scalew" when given. A font lacking "name", "tex" or "fnt", or failing to load,
    // stops the list with false; the fonts before it stay.
    bool LoadFonts();
    // Sets every font's scales to the screen scale (a "scalew" is not applied again).
    // Always true.
    bool RescaleFonts();
    // The shared mesh scene of a file, loading it (version 2) on a miss; counts one
    // more holder. Null when the file does not load or has no frame (then nothing is
    // kept and the next call tries again).
    CScene2D* GetScene(const char* name);
    // Drops one holder; the last one releases the scene's textures and destroys it.
    // A scene not listed here is ignored.
    void ReleaseScene(CScene2D* scene);
    // Effect descriptions by file name, loaded once by their own loaders and kept
    // until the manager is destroyed; null when the loader fails (the particle
    // loader shows its own error boxes).
    CParticleSystemInfo* GetPSParam(const char* name);
    CPlainParticleSystemInfo* GetCPSParam(const char* name);
    CBeamSystemInfo* GetBPSParam(const char* name);

    // Test views of the cache.
    size_t TextureCount() const { return textures_.Size(); }
    int HoldersOf(const CTextureRegion* region) const;

private:
    struct BytesEntry {
        std::string name;
        Bytes bytes;
    };
    struct TextureEntry {
        bool packRegion = false;  // shares its pack's atlas texture, never frees it
        bool atlas = false;       // the whole atlas of a pack; held by the pack
        std::string name;
        std::string packName;
        std::unique_ptr<CTextureRegion> region;
        bool mipmap = false;
        int holders = 0;
    };

    struct FontEntry {
        std::string name;
        std::unique_ptr<CBitmapFont> font;
        std::string texturePath;
        std::string glyphPath;
    };

    struct SceneEntry {
        std::string name;
        std::unique_ptr<CScene2D> scene;
        int holders = 0;
    };

    TextureEntry* FindTextureEntry(const CTextureRegion* region) const;
    void ReleaseSceneTextures(CScene2D* scene);

    CResourceList<BytesEntry> bytes_{NameCompare::IgnoreAsciiCase};
    CResourceList<TextureEntry> textures_{NameCompare::IgnoreAsciiCase};
    CResourceList<FontEntry> fonts_{NameCompare::Exact};

    template <typename T>
    struct EffectEntry {
        std::string name;
        std::unique_ptr<T> info;
    };
    template <typename T>
    static T* GetEffect(CResourceList<EffectEntry<T>>& list, const char* name);
    CResourceList<EffectEntry<CParticleSystemInfo>> particles_{NameCompare::IgnoreAsciiCase};
    CResourceList<EffectEntry<CPlainParticleSystemInfo>> plainParticles_{NameCompare::IgnoreAsciiCase};
    CResourceList<EffectEntry<CBeamSystemInfo>> beams_{NameCompare::IgnoreAsciiCase};
    CResourceList<SceneEntry> scenes_{NameCompare::IgnoreAsciiCase};
};

extern CResourceManager* g_resourceManager;
