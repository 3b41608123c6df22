// CLinkedPool: a fixed-capacity pool of records linked by 16-bit indices, for the
// live elements of the particle and beam emitters and of the poly trails.
//
// Rules:
// - Reset(n) sizes the record array to n usable records plus four sentinels (the
//   two ends of the taken list and of the free list) and links them; after that
//   Alloc and Free never allocate.
// - Taken records form a doubly linked list in the order they were taken (oldest
//   first). The free list is used from its front only: the last record freed is the
//   first reused.
// - Alloc hands out a record whose payload keeps whatever it held; the caller sets
//   every field it reads.
// - Free refuses (false) an index that is not a taken record, so a double free or a
//   stray index cannot corrupt the lists.
// - Iterate with First / Next / End. Read Next of a record before freeing it.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class CLinkedPool {
public:
    // The largest capacity whose sentinels still fit in 16-bit links.
    static constexpr uint32_t kMaxCapacity = 65532;

    CLinkedPool() = default;
    explicit CLinkedPool(uint32_t n) { Reset(n); }

    // Resizes to n records (at least 1, at most kMaxCapacity) and makes the pool
    // empty. Records that existed keep their payloads.
    void Reset(uint32_t n) {
        if (n < 1) n = 1;
        if (n > kMaxCapacity) n = kMaxCapacity;
        records_.resize(size_t(n) + 4);
        capacity_ = n;
        activeHead_ = uint16_t(n);
        activeTail_ = uint16_t(n + 1);
        freeHead_ = uint16_t(n + 2);
        freeTail_ = uint16_t(n + 3);
        Record& ah = records_[activeHead_];
        Record& at = records_[activeTail_];
        ah.next = activeTail_;
        ah.prev = activeTail_;
        at.prev = activeHead_;
        at.next = activeHead_;
        Record& fh = records_[freeHead_];
        Record& ft = records_[freeTail_];
        fh.prev = freeTail_;
        fh.next = 0;
        for (uint32_t i = 0; i < n; ++i) {
            Record& r = records_[i];
            r.prev = i == 0 ? freeHead_ : uint16_t(i - 1);
            r.next = i + 1 < n ? uint16_t(i + 1) : freeTail_;
            r.taken = false;
        }
        ft.prev = uint16_t(n - 1);
        ft.next = freeHead_;
        used_ = 0;
    }

    // A free record appended as the newest taken one, or null when all are taken.
    T* Alloc() {
        if (used_ >= capacity_) return nullptr;
        const uint16_t i = records_[freeHead_].next;
        Record& r = records_[i];
        records_[freeHead_].next = r.next;
        r.prev = records_[activeTail_].prev;
        r.next = activeTail_;
        records_[r.prev].next = i;
        records_[activeTail_].prev = i;
        r.taken = true;
        ++used_;
        return &r.payload;
    }

    // Returns a taken record to the free list; false (and nothing changed) when the
    // index is not a taken record.
    bool Free(uint16_t index) {
        if (index >= capacity_ || !records_[index].taken) return false;
        Record& r = records_[index];
        records_[r.prev].next = r.next;
        records_[r.next].prev = r.prev;
        r.next = records_[freeHead_].next;
        records_[freeHead_].next = index;
        r.taken = false;
        --used_;
        return true;
    }

    // Iteration over the taken records, oldest first: for (i = First(); i != End();
    // i = Next(i)).
    uint16_t First() const { return records_[activeHead_].next; }
    uint16_t Next(uint16_t index) const { return records_[index].next; }
    uint16_t End() const { return activeTail_; }
    // The newest taken record (End() when none), and the one taken before a record
    // (End() for the oldest).
    uint16_t Newest() const { return used_ ? records_[activeTail_].prev : activeTail_; }
    uint16_t Prev(uint16_t index) const {
        const uint16_t p = records_[index].prev;
        return p == activeHead_ ? activeTail_ : p;
    }

    T& operator[](uint16_t index) { return records_[index].payload; }
    const T& operator[](uint16_t index) const { return records_[index].payload; }

    uint32_t Used() const { return used_; }
    uint32_t Capacity() const { return capacity_; }
    bool Full() const { return used_ >= capacity_; }

private:
    struct Record {
        uint16_t prev = 0;
        uint16_t next = 0;
        bool taken = false;
        T payload{};
    };

    uint16_t activeHead_ = 0, activeTail_ = 0, freeHead_ = 0, freeTail_ = 0;
    std::vector<Record> records_;
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};
