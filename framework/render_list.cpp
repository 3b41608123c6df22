/*
 * Keeps two lists of plain pointers, one drawn in z order and one updated with the frame time.
 * Sorting happens on insertion, so drawing is a simple walk from the front. Removal from the
 * update list sets a mark, and a purge after the pass erases the marked entries.
 */
#include "framework/render_list.h"

CRenderList* g_renderList = nullptr;
CUpdatingObjectList* g_updatingObjects = nullptr;

void CRenderList::Add(CRenderable* renderable, uint32_t z, void* data) {
    auto it = entries_.end();
    // Searches from the back: among z values 1, 5, 5, 9 a new 5 steps over the 9 and lands after
    // the second 5.
    while (it != entries_.begin()) {
        auto prev = std::prev(it);
        if (prev->z <= z) break;
        it = prev;
    }
    entries_.insert(it, Entry{renderable, z, data});
}

void CRenderList::Remove(CRenderable* renderable) {
    entries_.remove_if([&](const Entry& e) { return e.renderable == renderable; });
}

void CRenderList::RemoveEntry(CRenderable* renderable, uint32_t z, void* data) {
    entries_.remove_if([&](const Entry& e) { return e.renderable == renderable && e.z == z && e.data == data; });
}

void CRenderList::RemoveData(CRenderable* renderable, void* data) {
    entries_.remove_if([&](const Entry& e) { return e.renderable == renderable && e.data == data; });
}

void CRenderList::RenderAll() {
    for (Entry& e : entries_) e.renderable->Render(e.z, e.data);
}

CUpdatingObjectList::~CUpdatingObjectList() { Purge(); }

void CUpdatingObjectList::Add(CUpdatingObject* object) { entries_.push_back(Entry{false, object}); }

// An entry marked before the pass reaches it is skipped, so its object gets no further Update.
void CUpdatingObjectList::Remove(CUpdatingObject* object) {
    for (Entry& e : entries_)
        if (e.object == object) e.removed = true;
}

void CUpdatingObjectList::UpdateAll(float dt) {
    // std::list iterators stay valid while entries are appended during the pass.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (!it->removed) it->object->Update(dt);
    // Erasing has to wait until the loop ends, since erasing the entry being visited would
    // invalidate the iterator.
    Purge();
}

void CUpdatingObjectList::Purge() {
    entries_.remove_if([](const Entry& e) { return e.removed; });
}
