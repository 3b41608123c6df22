// CRenderList: everything drawn each frame, in ascending unsigned z; and
// CUpdatingObjectList: everything updated once per frame with the frame time.
//
// Both are single instances owned by the program entry and used on the main thread
// only. Neither owns the objects it lists. The render list is changed only outside
// RenderAll; an updating object may remove itself or another during UpdateAll (the
// entry is only marked, and freed at the end of the pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

class CRenderable {
public:
    virtual ~CRenderable() = default;
    // Draws the object; z and data are the values it was listed with.
    virtual void Render(uint32_t z, void* data) = 0;
};

class CRenderList {
public:
    // Inserts after the last entry whose z is <= z (unsigned), so equal z values keep
    // their insertion order.
    void Add(CRenderable* renderable, uint32_t z, void* data);
    // Removes every entry of the object.
    void Remove(CRenderable* renderable);
    // Removes every entry matching all three values.
    void RemoveEntry(CRenderable* renderable, uint32_t z, void* data);
    // Removes every entry of the object with that data, whatever its z.
    void RemoveData(CRenderable* renderable, void* data);
    void RenderAll();
    size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        CRenderable* renderable;
        uint32_t z;
        void* data;
    };
    std::list<Entry> entries_;
};

class CUpdatingObject {
public:
    virtual ~CUpdatingObject() = default;
    virtual void Update(float dt) = 0;
};

class CUpdatingObjectList {
public:
    ~CUpdatingObjectList();
    // Appends an entry; an object added twice is updated twice per pass.
    void Add(CUpdatingObject* object);
    // Marks every entry of the object removed; they are freed by the next purge.
    void Remove(CUpdatingObject* object);
    // Updates every entry not marked removed, front to back (entries added during the
    // pass are reached in it), then frees the marked entries.
    void UpdateAll(float dt);
    void Purge();
    size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        bool removed;
        CUpdatingObject* object;
    };
    std::list<Entry> entries_;
};

extern CRenderList* g_renderList;
extern CUpdatingObjectList* g_updatingObjects;
