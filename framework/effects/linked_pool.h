// CLinkedPool: a fixed-capacity pool of records linked by 16-bit indices, for the
// live elements of the particle and beam emitters and of the poly trails.
//
// Rules:
// - Reset(n) sets the capacity to n usable records and empties the pool; after that
//   Alloc and Free never allocate. Indices n..n+3 are the four sentinels (the two
//   ends of the taken list and of the free list).
// - Taken records form a doubly linked list in the order they were taken (oldest
//   first). The free list is used from its front only: the last record freed is the
//   first reused, and after the records freed come those not taken since the reset,
//   in index order.
// - A reset and a record's first use cost the same whatever the capacity: the
//   records not taken since the reset are not linked (they are handed out from a
//   running index), and a record is made the first time it is handed out.
// - Alloc hands out a record whose payload keeps whatever it held (value-initialised
//   the first time); the caller sets every field it reads.
// - Free refuses (false) an index that is not a taken record, so a double free or a
//   stray index cannot corrupt the lists.
// - Iterate with First / Next / End. Read Next of a record before freeing it. Sweep
//   walks the taken records and frees those its function refuses on the way.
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

    // Sets the capacity to n records (at least 1, at most kMaxCapacity) and makes the
    // pool empty. Records that existed keep their payloads.
    void Reset(uint32_t n) {
        if (n < 1) n = 1;
        if (n > kMaxCapacity) n = kMaxCapacity;
        records_.reserve(n);  // made records never move once handed out
        capacity_ = n;
        activeHead_ = uint16_t(n);
        activeTail_ = uint16_t(n + 1);
        freeHead_ = uint16_t(n + 2);
        freeTail_ = uint16_t(n + 3);
        Link& ah = Node(activeHead_);
        Link& at = Node(activeTail_);
        ah.next = activeTail_;
        ah.prev = activeTail_;
        at.prev = activeHead_;
        at.next = activeHead_;
        Link& fh = Node(freeHead_);
        Link& ft = Node(freeTail_);
        fh.prev = freeTail_;
        fh.next = freeTail_;
        ft.prev = freeHead_;
        ft.next = freeHead_;
        untaken_ = 0;
        used_ = 0;
    }

    // A free record appended as the newest taken one, or null when all are taken.
    T* Alloc() {
        if (used_ >= capacity_) return nullptr;
        uint16_t i = Node(freeHead_).next;
        if (i == freeTail_) {
            // Nothing freed waits: the next record not taken since the reset.
            i = uint16_t(untaken_++);
            if (i == records_.size()) records_.emplace_back();
        } else {
            Node(freeHead_).next = records_[i].next;
        }
        Record& r = records_[i];
        r.prev = Node(activeTail_).prev;
        r.next = activeTail_;
        Node(r.prev).next = i;
        Node(activeTail_).prev = i;
        r.taken = true;
        ++used_;
        return &r.payload;
    }

    // Returns a taken record to the free list; false (and nothing changed) when the
    // index is not a taken record.
    bool Free(uint16_t index) {
        if (index >= untaken_ || !records_[index].taken) return false;
        Release(index);
        return true;
    }

    // Hands every taken record's payload to keep(T&), oldest first, and frees each one
    // for which it answers false there and then, as Free would.
    template <typename Keep>
    void Sweep(Keep&& keep) {
        Record* const records = records_.data();
        const uint16_t end = activeTail_;
        for (uint16_t i = Node(activeHead_).next; i != end;) {
            Record& r = records[i];
            const uint16_t next = r.next;
            // Taken records are scattered over the pool once records come and go.
            if (next != end) __builtin_prefetch(&records[next]);
            if (!keep(r.payload)) Release(i);
            i = next;
        }
    }

    // Iteration over the taken records, oldest first: for (i = First(); i != End();
    // i = Next(i)).
    uint16_t First() const { return Node(activeHead_).next; }
    uint16_t Next(uint16_t index) const { return Node(index).next; }
    uint16_t End() const { return activeTail_; }
    // The newest taken record (End() when none), and the one taken before a record
    // (End() for the oldest).
    uint16_t Newest() const { return used_ ? Node(activeTail_).prev : activeTail_; }
    uint16_t Prev(uint16_t index) const {
        const uint16_t p = Node(index).prev;
        return p == activeHead_ ? activeTail_ : p;
    }

    // A record that has been handed out since it was made (taken or not).
    T& operator[](uint16_t index) { return records_[index].payload; }
    const T& operator[](uint16_t index) const { return records_[index].payload; }

    uint32_t Used() const { return used_; }
    uint32_t Capacity() const { return capacity_; }
    bool Full() const { return used_ >= capacity_; }

private:
    struct Link {
        uint16_t prev = 0;
        uint16_t next = 0;
    };
    struct Record : Link {
        bool taken = false;
        T payload{};
    };

    // Unlinks a taken record and puts it at the front of the free list.
    void Release(uint16_t index) {
        Record& r = records_[index];
        Node(r.prev).next = r.next;
        Node(r.next).prev = r.prev;
        r.next = Node(freeHead_).next;
        Node(freeHead_).next = index;
        r.taken = false;
        --used_;
    }

    // The links of a record or of a sentinel.
    Link& Node(uint16_t index) { return index < capacity_ ? records_[index] : ends_[index - capacity_]; }
    const Link& Node(uint16_t index) const {
        return index < capacity_ ? records_[index] : ends_[index - capacity_];
    }

    uint16_t activeHead_ = 0, activeTail_ = 0, freeHead_ = 0, freeTail_ = 0;
    Link ends_[4];
    std::vector<Record> records_;  // the records made so far: never fewer than untaken_
    uint32_t untaken_ = 0;         // records at and after this index are free, not linked
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};
