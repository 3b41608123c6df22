// CM3Item: the base of every field item of the match-3 board.
//
// Rules:
// - An item belongs to the board it is made for, which it knows from then on.
// - An item is owned by the cell slot that holds it (item or incoming item) until it
//   is taken out and handed to its own Destroy (DestroyFrom), which passes it on: to
//   the board's dying list, which deletes it once death finished is set, or wherever
//   its kind sends it.
// - Update moves the item (swap at six cells per second, accelerating fall, landing
//   wobble); the kinds add their own looks and rules on top.
// - Identity numbers come from one counter for the whole run and are never reused,
//   also when an item changes its nature and takes a new one.
// Main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>

// The bits of a clock or amount for the frame steps' quick checks of many states at
// once: a clock at rest is exactly 0.0, and any other value (a negative one too) only
// sends the step on to its exact checks.
inline uint64_t M3Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Byte flags that lie side by side are read for such a check as one word: the eight
// bytes of the object from `first`, with only the bytes of the flags asked kept.
inline uint64_t M3FlagBytes(const void* object, size_t first, uint64_t mask) {
    uint64_t word;
    std::memcpy(&word, static_cast<const char*>(object) + first, sizeof word);
    return word & mask;
}
// The mask of the flags at those offsets in the word from `first`. Made where it is
// compiled: a flag outside the word, or one named twice, does not compile.
consteval uint64_t M3FlagMask(size_t first, std::initializer_list<size_t> flags) {
    static_assert(std::endian::native == std::endian::little);
    uint64_t mask = 0;
    for (size_t at : flags) {
        if (at < first || at >= first + sizeof(uint64_t)) throw "a flag outside the word";
        const uint64_t byte = uint64_t(0xFF) << 8 * (at - first);
        if (mask & byte) throw "a flag named twice";
        mask |= byte;
    }
    return mask;
}

// Item kinds; the number is what GetKind and CM3Cell::GetItemKind answer.
enum EM3ItemKind : int {
    M3Kind_Base = 0,
    M3Kind_Standart = 1,
    M3Kind_BombBombButton = 2,
    M3Kind_BombButton = 3,
    M3Kind_Kaplja = 4,
    M3Kind_Coin = 5,
    M3Kind_Box = 6,
    M3Kind_Stone = 7,
    M3Kind_Leaf = 8,
    M3Kind_Bonus = 9,
    M3Kind_Snow = 10,
    M3Kind_Key = 11,
    M3Kind_FireSource = 12,
    M3Kind_Cannon = 13,
    M3Kind_ToggleButton = 14,
    M3Kind_Trunk = 15,
    M3Kind_Bottle = 16,
    M3Kind_Stump = 17,
    M3Kind_MovingObject = 18,
    M3Kind_Kolba = 19,
};

class CBeamSystem;
class CM3;
class CM3Cell;

// The fade-in of a new fixed item (box, stone, leaf, iron box, stump, ...): it lasts
// length seconds and shows the item from `from` seconds on over span seconds (a
// second, from 0.3 s over 0.7 s, unless the kind says otherwise).
struct CM3FadeIn {
    bool on = true;
    double time = 0.0;
    double length = 1.0, from = 0.3, span = 0.7;
    void Step(double dt) {
        if (!on) return;
        time += dt;
        if (time > length) on = false;
    }
    // The item's alpha: the fade-in, a running reshuffle's fade, the board's dimming.
    double Alpha(const CM3& board) const;
};

// Items start on a cache line of their own (see the fields below).
class alignas(64) CM3Item {
public:
    virtual ~CM3Item();
    // An item's memory is a block of 64 bytes more than the item from the allocator's
    // quick path, the item on the block's first line boundary past its start (the
    // allocator's own aligned blocks take its slow path).
    static void* operator new(std::size_t size);
    static void operator delete(void* item);
    CM3Item(const CM3Item&) = delete;
    CM3Item& operator=(const CM3Item&) = delete;

    // Per-frame step: countdown, appear sparkle, exactly one motion, chain time.
    virtual void Update(double dt);
    // Draws for one board layer 0..37.
    virtual void Render(int layer) = 0;
    // Queues the item for its death animation; self is this item, whose owner it
    // becomes.
    virtual void Destroy(std::unique_ptr<CM3Item> self) = 0;
    // The extra pass the board makes for layer 14 before the cell's other drawing.
    virtual void RenderOverlay(int layer) {}

    // Takes the item out of the slot (which is left empty) and hands it to its
    // Destroy; nothing for an empty slot.
    static void DestroyFrom(std::unique_ptr<CM3Item>& slot);
    // Kind, -1 for a null item.
    static int GetKind(const CM3Item* item) { return item ? item->kind : -1; }
    static int GetKind(const std::unique_ptr<CM3Item>& item) { return GetKind(item.get()); }
    CM3& Board() const { return board_; }
    // The item belongs to that cell and stands at its corner.
    void PlaceIn(const CM3Cell& cell);
    // Not swapping, not dying, not falling, countdown run out.
    bool AtRest() const { return !swapping && !dying && !falling && countdown <= 0.0; }
    // The next identity number the counter will hand out.
    static int NextIdentity() { return instanceCounter_; }
    // The item has changed its nature (a chain released, a cover gone): it takes the
    // next number of the counter, unless it keeps its identity on such a change.
    void TakeFreshIdentity(bool keep) {
        if (!keep) identity = instanceCounter_++;
    }

    // Fixed for the item's life: the board counts its items by kind.
    const int kind = M3Kind_Base;
    // What the board's frame passes read of every item (its kind, its state flags,
    // place and clocks) lies together at the start of the item, in its first two
    // cache lines; a kind's own fields come after the item's. The flags that the
    // frame steps ask together lie in the eight bytes from chained (the masks below
    // the class).
    bool chained = false;
    bool swapping = false;
    bool dying = false;
    bool appearing = false;
    bool falling = false;
    bool landed = false;
    bool onDyingList = false;
    bool swapReturning = false;
    bool swapCompletes = false;
    bool swapMatch = false;
    bool deathFinished = false;
    bool arrived = false;
    bool newItem = false;
    bool diagonal = true;
    bool keepIdentityOnRelease = false;
    bool keepIdentityOnChange = false;
    bool generatorMark = false;
    int column = 0, row = 0;
    int targetColumn = 0, targetRow = 0;
    int identity = 0;
    double countdown = 0.0;
    double x = 0.0, y = 0.0;
    std::unique_ptr<CBeamSystem> sparkle;
    double chainTime = 0.0;
    double swapProgress = 0.0;
    double dyingProgress = 0.0;
    double appearTime = 0.0;
    double fallProgress = 0.0;
    double fallSpeed = 6.0;
    double wobblePhase = 0.0;

protected:
    CM3Item(CM3& board, int itemKind);
    // The common Destroy: appends the item (self) to the board's dying list, which
    // then owns it, and sets on dying list.
    void QueueOnDyingList(std::unique_ptr<CM3Item> self);
    // True while the item's own effect carries it (it is not snapped to its cell).
    virtual bool CarriedByOwnEffect() const { return false; }
    // What Update does, with the corner from `corners` (the board) and whether the
    // item's own effect carries it asked of `carried` (a kind that knows calls it in
    // place of the virtual ask).
    template <class Corners, class Carried>
    void StepOrSnap(const Corners& corners, double dt, Carried carried) {
        if (!StandsStill())
            StepCommonStates(dt);
        else if (!onDyingList && !carried())
            corners.CellToScreen(column, row, &x, &y);
    }
    // Nothing of the common step runs for the item this frame but standing at its
    // cell's corner: no countdown, sparkle, fall, landing wobble, swap or chain.
    bool StandsStill() const { return StillBits(0) == 0; }
    // The bits of those states, and of the flags of the word from chained in `also`:
    // 0 when none is set.
    uint64_t StillBits(uint64_t also) const;
    // The common step of an item that does not stand still: what Update does for
    // it. A kind with nothing of its own to do this frame may call it directly.
    void StepCommonStates(double dt);
    // The same for an item whose one common state is the landing wobble, which
    // takes its step here, its corner from `corners` (the board) (true); false, with
    // nothing done, for any other item.
    template <class Corners>
    bool StepIfOnlyWobbling(const Corners& corners, double dt) {
        if (StillBits(0) != kLandedBit) return false;
        double cx, cy;
        corners.CellToScreen(column, row, &cx, &cy);
        StepWobble(dt, cx, cy);
        return true;
    }

private:
    void StepSparkle(double dt);
    void Move(double dt);
    // The landing wobble's step: the item stands below its cell's corner (cx, cy)
    // by the wobble's offset at the phase, until the phase has passed two periods.
    void StepWobble(double dt, double cx, double cy);
    // The offset at a phase: a sine that dies out over two periods. Every landing
    // at the same frame time passes the same phases, so the offsets are kept by the
    // phase's exact bits (a phase seen before gives the offset it gave then, a new
    // one takes the place of what its slot held); the slots are told apart by the
    // phase's lower exponent bits and upper mantissa bits, so that each phase of a
    // landing at 30 to 240 frames a second has its own.
    static double WobbleOffset(double phase);
    struct SeenWobble {
        uint64_t bits;
        double offset;
    };
    static double NewWobbleOffset(double phase, SeenWobble& slot);
    static SeenWobble seenWobbles_[512];  // all the phase 0, whose offset is 0
    static constexpr double kWobbleEnd = 4.0 * std::numbers::pi;
    static constexpr double kStartFallSpeed = 6.0;
    // The word's bits of the landed flag when it is set, and of no other.
    static const uint64_t kLandedBit;
    void EndSwap();
    static int instanceCounter_;
    CM3& board_;
};

// The masks of the item's flags in the word from chained. (GCC gives the offsets of
// a class with virtual functions as of any other.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr size_t kM3ItemFlagsAt = offsetof(CM3Item, chained);
// What StandsStill asks besides the countdown and the sparkle slot.
inline constexpr uint64_t kM3StillFlags =
    M3FlagMask(kM3ItemFlagsAt, {offsetof(CM3Item, chained), offsetof(CM3Item, swapping), offsetof(CM3Item, appearing),
                                offsetof(CM3Item, falling), offsetof(CM3Item, landed)});
inline constexpr uint64_t kM3OnDyingListFlag = M3FlagMask(kM3ItemFlagsAt, {offsetof(CM3Item, onDyingList)});
inline constexpr uint64_t kM3DyingFlag = M3FlagMask(kM3ItemFlagsAt, {offsetof(CM3Item, dying)});
inline constexpr uint64_t kM3LandedFlag = M3FlagMask(kM3ItemFlagsAt, {offsetof(CM3Item, landed)});
#pragma GCC diagnostic pop
inline constexpr uint64_t CM3Item::kLandedBit = kM3LandedFlag & 0x0101010101010101;

inline uint64_t CM3Item::StillBits(uint64_t also) const {
    return M3FlagBytes(this, kM3ItemFlagsAt, kM3StillFlags | also) | M3Bits(countdown) |
           reinterpret_cast<uintptr_t>(sparkle.get());
}

inline double CM3Item::WobbleOffset(double phase) {
    const uint64_t bits = M3Bits(phase);
    SeenWobble& slot = seenWobbles_[(bits >> 46) & 511];
    return slot.bits == bits ? slot.offset : NewWobbleOffset(phase, slot);
}

inline void CM3Item::StepWobble(double dt, double cx, double cy) {
    wobblePhase += dt * 30.0;
    if (wobblePhase >= kWobbleEnd) {
        landed = false;
        wobblePhase = 0.0;
        fallSpeed = kStartFallSpeed;
        diagonal = true;
    }
    x = cx;
    y = cy + WobbleOffset(wobblePhase);
}

// Whether a cell of the board holds an item of the kind: a pass that runs on every
// frame returns at once when the board holds nothing of its kinds. It looks at the
// cells only while an item of the kind exists for the board.
bool M3BoardHoldsKind(const CM3& board, int kind);
// False when no item of the kind exists for the board (so no cell holds one),
// without a look at the cells; true when one may.
bool M3BoardMayHoldKind(const CM3& board, int kind);
