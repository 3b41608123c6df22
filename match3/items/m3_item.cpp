#include "match3/items/m3_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>

#include "framework/crt_random.h"
#include "framework/effects/beam_system.h"
#include "match3/items/bonus_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/key_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "services/sound_sample.h"

int CM3Item::instanceCounter_ = 0;
CM3Item::SeenWobble CM3Item::seenWobbles_[512] = {};

bool M3BoardMayHoldKind(const CM3& board, int kind) {
    return kind < 0 || kind >= kM3KindSlots || board.ItemsOfKind(kind) > 0;
}

bool M3BoardHoldsKind(const CM3& board, int kind) {
    if (!M3BoardMayHoldKind(board, kind)) return false;
    for (const CM3Cell* cell : board.Cells())
        if (cell->item && cell->item->kind == kind) return true;
    return false;
}

namespace {

constexpr double kSwapSpeed = 6.0;  // swaps per second each way
constexpr double kStraightAcceleration = 50.0;
constexpr double kStraightCap = 60.0;
constexpr double kDiagonalFactor = 0.7;
constexpr double kDiagonalCap = 42.0;
constexpr double kLandingVolumes[5] = {1.0, 0.7, 0.5, 0.4, 0.3};

}  // namespace

// The block's start is kept in the 8 bytes before the item: the boundary lies 16 to
// 64 bytes past it, as the allocator's blocks start on 16 bytes.
void* CM3Item::operator new(std::size_t size) {
    constexpr std::size_t kLine = alignof(CM3Item);
    static_assert(kLine == 64 && alignof(std::max_align_t) == 16);
    char* block = static_cast<char*>(std::malloc(size + kLine));
    if (!block) throw std::bad_alloc();
    char* item = block + (kLine - reinterpret_cast<uintptr_t>(block) % kLine);
    std::memcpy(item - sizeof block, &block, sizeof block);
    return item;
}

void CM3Item::operator delete(void* item) {
    if (!item) return;
    char* block;
    std::memcpy(&block, static_cast<char*>(item) - sizeof block, sizeof block);
    std::free(block);
}

CM3Item::CM3Item(CM3& board, int itemKind) : kind(itemKind), identity(instanceCounter_++), board_(board) {
    board.CountItemOfKind(kind, 1);
}

// No hint task may point at a deleted item, whatever deleted it.
CM3Item::~CM3Item() {
    board_.Hints().ForgetItem(this);
    board_.CountItemOfKind(kind, -1);
}

double CM3FadeIn::Alpha(const CM3& board) const {
    double a = 1.0;
    if (on) a = std::clamp((time - from) / span, 0.0, 1.0);
    if (board.Turn().reshuffleRunning) a = std::clamp(((1.0 - board.Turn().reshuffleClock) - from) / span, 0.0, 1.0);
    return a * board.DimFactor();
}

void CM3Item::PlaceIn(const CM3Cell& cell) {
    column = targetColumn = cell.column;
    row = targetRow = cell.row;
    x = cell.x;
    y = cell.y;
}

void CM3Item::DestroyFrom(std::unique_ptr<CM3Item>& slot) {
    if (!slot) return;
    CM3Item* item = slot.get();
    item->Destroy(std::move(slot));
}

void CM3Item::QueueOnDyingList(std::unique_ptr<CM3Item> self) {
    onDyingList = true;
    board_.QueueDying(std::move(self));
}

void CM3Item::Update(double dt) {
    StepOrSnap(board_, dt, [this] { return CarriedByOwnEffect(); });
}

[[gnu::noinline]] void CM3Item::StepCommonStates(double dt) {
    if (countdown > 0.0) {
        countdown -= dt;
        if (countdown < 0.0) countdown = 0.0;
    }
    if (appearing || sparkle) StepSparkle(dt);
    Move(dt);
    if (chained && board_.Screen().levelStartState == 0) {
        chainTime += dt;
        if (chainTime > 2.0) chainTime = 2.0;
    }
}

// The appear sparkle starts with the appearing and is freed once it has played out.
inline void CM3Item::StepSparkle(double dt) {
    const CM3* board = &board_;
    if (appearing) {
        appearTime += dt;
        const CBeamSystemInfo* info = board->Assets().Beam("particles\\star_appears.psb");
        if (!sparkle && info) {
            sparkle = std::make_unique<CBeamSystem>();
            sparkle->Init(info);
            sparkle->FireAt(float(int(x + board->CellWidth() / 2)), float(int(y + board->CellHeight() / 2)));
        }
        if (appearTime > 1.0) appearing = false;
    }
    if (sparkle) {
        sparkle->Update(float(dt));
        if (sparkle->IsStopped() && sparkle->LiveCount() == 0) {
            sparkle->Stop(true);
            sparkle.reset();
        }
    }
}

[[gnu::noinline]] double CM3Item::NewWobbleOffset(double phase, SeenWobble& slot) {
    slot = {M3Bits(phase), std::sin(phase) * (2.0 - phase * 2.0 / kWobbleEnd)};
    return slot.offset;
}

// Exactly one motion a frame: the fall step, the landing wobble, rest in the cell, or
// the swap there (and, when refused, back). Part of the common step, whose one call
// it is.
[[gnu::always_inline]] inline void CM3Item::Move(double dt) {
    CM3* board = &board_;
    double cx, cy;
    board->CellToScreen(column, row, &cx, &cy);
    // The fall and the swap: that part of the way from the cell's corner to the
    // target cell's.
    auto placeOnTheWay = [&](double progress) {
        double tx, ty;
        board->CellToScreen(targetColumn, targetRow, &tx, &ty);
        x = cx + (tx - cx) * progress;
        y = cy + (ty - cy) * progress;
    };

    if (falling) {
        board->NoteItemFalling();
        landed = false;
        wobblePhase = 0.0;
        if (column != targetColumn) {
            if (!diagonal) {
                fallSpeed *= kDiagonalFactor;
                diagonal = true;
                if (fallSpeed > kDiagonalCap) fallSpeed = kDiagonalCap;
            }
            fallProgress += fallSpeed * dt * kDiagonalFactor;
            fallSpeed += dt * kStraightAcceleration * 0.1;
            if (fallSpeed > kDiagonalCap) fallSpeed = kDiagonalCap;
        } else {
            diagonal = false;
            fallProgress += fallSpeed * dt;
            fallSpeed += dt * kStraightAcceleration;
            if (fallSpeed > kStraightCap) fallSpeed = kStraightCap;
        }
        if (fallProgress >= 1.0 && !arrived) {
            fallProgress = 1.0;
            arrived = true;
            CSoundSample::Play(board->Assets().Sound("item_drop"), 0, kLandingVolumes[CrtRand() % 5]);
        } else if (fallProgress > 1.0) {
            fallProgress = 1.0;
        }
        placeOnTheWay(fallProgress);
    } else if (!swapping && landed) {
        StepWobble(dt, cx, cy);
    } else if (!swapping) {
        if (!onDyingList && !CarriedByOwnEffect()) {
            x = cx;
            y = cy;
        }
    } else if (swapReturning) {
        swapProgress -= dt * kSwapSpeed;
        if (swapProgress <= 0.0) {
            swapProgress = 0.0;
            x = cx;
            y = cy;
            swapping = false;
        } else {
            placeOnTheWay(swapProgress);
        }
    } else {
        swapProgress += dt * kSwapSpeed;
        if (swapProgress < 1.0) {
            placeOnTheWay(swapProgress);
        } else if (!swapCompletes) {
            swapProgress = 1.0;
            swapReturning = true;
        } else {
            EndSwap();
        }
    }
}

// The accepted swap ends: both items take their target cells, the two cells' item
// slots are exchanged, and the swapped kinds' rules follow.
void CM3Item::EndSwap() {
    CM3* board = &board_;
    CM3Cell* mine = board->GetCell(column, row);
    CM3Cell* other = board->GetCell(targetColumn, targetRow);
    CM3Item* partner = other ? other->item.get() : nullptr;
    const int oldColumn = column, oldRow = row;
    column = targetColumn;
    row = targetRow;
    swapping = false;
    board->CellToScreen(column, row, &x, &y);
    if (partner && partner != this) {
        partner->column = oldColumn;
        partner->row = oldRow;
        partner->swapping = false;
        board->CellToScreen(partner->column, partner->row, &partner->x, &partner->y);
    }
    if (!mine || !other) return;
    std::swap(mine->item, other->item);
    if (!partner || partner == this) return;
    // A bonus swapped is armed; a star takes the colour of the figure it was swapped
    // with. A bonus swapped with a bonus arms both.
    if (this->kind == M3Kind_Bonus) m3_bonuses::OnSwapped(*board, *this, partner, partner->column, partner->row);
    if (partner->kind == M3Kind_Bonus) m3_bonuses::OnSwapped(*board, *partner, this, column, row);
    // A key swapped with a figure may head for a lock (or the figure refuses it), a
    // coin half for its other half.
    auto swappedWithFigure = [&](int kind) {
        return (this->kind == kind && partner->kind == M3Kind_Standart) ||
               (partner->kind == kind && this->kind == M3Kind_Standart);
    };
    if (swappedWithFigure(M3Kind_Key)) m3_keys::KeyOpensLock(*board, *other, *mine);
    if (swappedWithFigure(M3Kind_Coin)) m3_coins::JoinCoinHalves(*board, *other, *mine);
}
