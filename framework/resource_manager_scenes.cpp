// The resource manager's mesh scenes, shared by name and counted per holder.
#include "framework/resource_manager.h"

CScene2D* CResourceManager::GetScene(const char* name) {
    if (!name) return nullptr;
    if (SceneEntry* found = scenes_.Find(name)) {
        ++found->holders;
        return found->scene.get();
    }
    auto scene = std::make_unique<CScene2D>();
    if (scene->Load(name, 2, 0) != 0 || scene->FrameCount() == 0) {
        ReleaseSceneTextures(scene.get());
        return nullptr;
    }
    auto entry = std::make_unique<SceneEntry>();
    entry->name = name;
    entry->scene = std::move(scene);
    entry->holders = 1;
    return scenes_.Append(std::move(entry))->scene.get();
}

void CResourceManager::ReleaseScene(CScene2D* scene) {
    if (!scene) return;
    for (auto& e : scenes_.Entries()) {
        if (e->scene.get() != scene) continue;
        if (--e->holders > 0) return;
        ReleaseSceneTextures(scene);
        scenes_.Erase(e.get());
        return;
    }
}

// The scene's own texture manager releases nothing: its pictures are held here.
void CResourceManager::ReleaseSceneTextures(CScene2D* scene) {
    for (const CScene2D::TextureSlot& slot : scene->Slots())
        if (slot.found && slot.texture.region) ReleaseTexture(slot.texture.region);
}
