/*
 * Slides a key along its row to a locked coin and opens it, or as far as the matched cells allow.
 * A move begins in StartMove, called when a key rests beside a lock, when a swap brings it there,
 * or when a match pass clears a way. StartMove locks the cells from start to target, StepMove
 * advances the drawn position, and Arrive releases the cells and settles the result. The key stays
 * in its starting cell's ownership until Arrive, and its row does not change on the way. Whoever
 * ends a move early must release the locks too, as Destroy and the destructor do.
 */
#include "match3/items/key_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/effects/beam_system.h"
#include "framework/texture_region.h"
#include "match3/items/blocker_pass.h"
#include "match3/items/coin_item.h"
#include "match3/items/standart_item.h"
#include "match3/m3.h"
#include "services/sound_sample.h"

namespace {

constexpr int kLayerKeys = 17;
constexpr double kSecondsPerCell = 0.3;
// Distance to the coin, in screen units, over which the key fades out.
constexpr double kFadeDistance = 40.0;

// A locked coin the key may open: not under fog, ice or a toggle block.
bool OpenableLock(const CM3Cell* cell) {
    return cell && m3_coins::CoinType(cell->item.get()) == M3Coin_Locked && !cell->cover && !cell->iced &&
           !cell->blocked;
}

// Starts and ends slowly and is symmetric about u = 0.5: 0.25 gives 0.125, 0.75 gives 0.875.
double Ease(double u) { return u < 0.5 ? (2 * u) * (2 * u) / 2 : 1 - (2 * (1 - u)) * (2 * (1 - u)) / 2; }

}  // namespace

CM3KeyItem::CM3KeyItem(CM3& board) : CM3Item(board, M3Kind_Key) {
    if (const CBeamSystemInfo* info = board.Assets().Beam("particles\\key.psb")) {
        keySparkle = std::make_unique<CBeamSystem>();
        keySparkle->Init(info);
        keySparkle->Fire();
    }
}

CM3KeyItem::~CM3KeyItem() {
    // A key deleted in mid-move would otherwise leave its path locked. This reaches the board, so
    // the board must still exist.
    if (moving) ClearPathLocks();
    if (keySparkle) keySparkle->Stop(true);
}

void CM3KeyItem::ClearPathLocks() {
    // Covers the same span as StartMove, so it has to run before startColumn, targetColumn or row
    // change.
    for (int c = std::min(startColumn, targetColumn); c <= std::max(startColumn, targetColumn); ++c)
        if (CM3Cell* cell = Board().GetCell(c, row)) cell->locks[M3Lock_Key] = false;
}

void CM3KeyItem::StartMove(int column) {
    // The parameter hides the member of the same name, hence the explicit this.
    startColumn = this->column;
    targetColumn = column;
    targetRow = row;
    for (int c = std::min(startColumn, column); c <= std::max(startColumn, column); ++c)
        if (CM3Cell* cell = Board().GetCell(c, row)) cell->locks[M3Lock_Key] = true;
    // A target 3 columns away in either direction takes 0.9 s.
    travelDuration = kSecondsPerCell * std::abs(column - startColumn);
    moving = true;
    travelTime = 0.0;
    // True for a coin of any type, not just a locked one; it controls the fade and the unlocking
    // sound in StepMove.
    targetIsCoin = CM3Cell::GetItemKind(Board().GetCell(column, row)) == M3Kind_Coin;
    alpha = 1.0;
}

void CM3KeyItem::Arrive() {
    CM3& board = Board();
    CM3Cell* target = board.GetCell(targetColumn, row);
    CM3Cell* own = board.GetCell(column, row);
    // The cell may have lost the key during the move; then nothing is taken from it below.
    const bool owned = own && own->item.get() == this;
    // A figure still dying in the target cell goes first.
    if (target && target != own && target->item && target->item->dying &&
        m3_coins::CoinType(target->item.get()) != M3Coin_Locked)
        return;
    // The early return above keeps moving set and the path locked, so StepMove calls Arrive again
    // on the next update until the target cell is free.
    ClearPathLocks();
    moving = false;
    if (target && m3_coins::CoinType(target->item.get()) == M3Coin_Locked) {
        m3_coins::AsCoin(target->item.get())->BecomePlain(true);
        board.StartShards(target->x, target->y,
                          M3Pieces(board.Assets(), "graph\\m3\\item_eff\\FIG_spec_COIN_LOCK_0%d.png",
                                   {{0, 0}, {32, 0}, {0, 32}, {32, 32}}));
        // The key is used up by the lock. The callers return straight after this without touching
        // its members.
        if (owned) CM3Item::DestroyFrom(own->item);
        return;
    }
    // Where the target is taken after all, the key rests in its own cell.
    if (owned && target && target != own && !target->item) {
        // Ownership and column change together, because Update looks up the key's own cell by its
        // column.
        target->item = std::move(own->item);
        column = targetColumn;
    }
    // If the target was taken, this brings it back to the key's own column.
    targetColumn = column;
    board.CellToScreen(column, row, &x, &y);
    board.Hints().OfferKeyTask(*this);
}

void CM3KeyItem::StepMove(double dt) {
    CM3& board = Board();
    board.Hints().MarkKeyTaskDone(*this);
    for (int c = 0; c < kBoardColumns; ++c) {
        const CM3Cell* cell = board.GetCell(c, row);
        // The whole row is searched, not just the path. Returning before travelTime grows pauses
        // the slide, which later goes on from the same point.
        if (cell && CM3Cell::BlocksMovement(cell) && cell->explosionTime > 0.0) return;
    }
    // Exactly zero marks a slide that has not advanced yet, so a pause before the first step also
    // delays the sound.
    if (travelTime == 0.0) board.Assets().Play("key_moving");
    travelTime += dt;
    board.ResetQuietTime();
    board.MarkBusy();
    if (travelTime > travelDuration) {
        Arrive();
        return;
    }
    double sx, sy, tx, ty;
    board.CellToScreen(startColumn, row, &sx, &sy);
    board.CellToScreen(targetColumn, row, &tx, &ty);
    // A move of zero length has zero duration; using 1.0 avoids the division and puts the key on
    // its target.
    const double e = Ease(travelDuration > 0 ? travelTime / travelDuration : 1.0);
    x = sx + (tx - sx) * e;
    y = sy;
    const double distance = std::fabs(tx - x);
    if (targetIsCoin && distance < kFadeDistance) {
        CSoundSample* unlocked = board.Assets().Sound("lock_unlocked");
        // This is reached on many frames in a row near the coin, so the sound is started again
        // only once it has stopped.
        if (!CSoundSample::IsPlaying(unlocked)) board.Assets().Play("lock_unlocked");
        // Full at 40 units from the coin, 0.25 at 10 units and zero on it.
        alpha = 1.0 - (kFadeDistance - distance) / kFadeDistance;
    }
}

void CM3KeyItem::Update(double dt) {
    if (keySparkle) keySparkle->Update(float(dt));
    rockingPhase += dt;
    // A dying key shows no animation of its own and is finished on its first update.
    if (onDyingList) {
        deathFinished = true;
        return;
    }
    if (intro) {
        introTime += dt;
        if (introTime > 1.0) intro = false;
    }
    if (moving) {
        // The base class update is skipped while the key travels.
        StepMove(dt);
        return;
    }
    // Resting right beside a lock, it goes there on its own.
    for (int d : {-1, 1}) {
        const CM3Cell* own = Board().GetCell(column, row);
        const CM3Cell* next = Board().GetCell(column + d, row);
        if (CM3Cell::GetItemKind(next) != M3Kind_Coin) continue;
        if (d < 0 ? CM3Cell::HasLeftWall(own) : CM3Cell::HasRightWall(own)) break;
        // A key in the middle of a swap or already dying must not start a slide of its own.
        if (OpenableLock(next) && !swapping && !dying) {
            StartMove(column + d);
            return;
        }
    }
    CM3Item::Update(dt);
}

void CM3KeyItem::Render(int layer) {
    if (layer != kLayerKeys || deathFinished) return;
    const CM3& board = Board();
    if (sparkle) sparkle->Render(1.0);
    // Hidden for the first 0.3 s of the intro, then rising to full at 1 s: at 0.65 s it is 0.5.
    double a = intro ? std::clamp((introTime - 0.3) / 0.7, 0.0, 1.0) : 1.0;
    a *= board.DimFactor();
    // The order of these lines sets the priority: the slide's fade replaces intro and dimming, and
    // leaving the screen replaces them all.
    if (moving) a = alpha;
    if (board.Screen().leaving) a = std::clamp((1.0 - board.Screen().leaveClock - 0.3) / 0.7, 0.0, 1.0);
    if (const CTextureRegion* picture = board.Assets().Picture("graph\\m3\\FIG_spec_KEY_01.png")) {
        double w, h;
        picture->GetSize(&w, &h);
        // Centres a picture of half size in the cell: one 160 wide is drawn 80 wide, so over a
        // cell 60 wide it starts 10 to the left of x.
        const double px = x - (w / 2 - board.CellWidth()) / 2, py = y - (h / 2 - board.CellHeight()) / 2;
        picture->Render(px, py, a, 0.5, std::sin(3.0 * rockingPhase) * 0.05, false);
    }
    if (keySparkle) keySparkle->Render(a);
}

void CM3KeyItem::Destroy(std::unique_ptr<CM3Item> self) {
    if (moving) ClearPathLocks();
    // Cleared so that the destructor does not release the same cells again, which another key
    // could have locked by then.
    moving = false;
    Board().Hints().OnKeyTaskDone(*this);
    QueueOnDyingList(std::move(self));
}

namespace m3_keys {

CM3KeyItem* AsKey(CM3Item* item) {
    // The cheap kind test comes first and the class is still verified, so null, another kind or
    // another class all give null.
    return item && item->kind == M3Kind_Key ? dynamic_cast<CM3KeyItem*>(item) : nullptr;
}

const CM3KeyItem* AsKey(const CM3Item* item) {
    return item && item->kind == M3Kind_Key ? dynamic_cast<const CM3KeyItem*>(item) : nullptr;
}

std::unique_ptr<CM3Item> MakeKey(CM3& board, CM3Cell& cell) {
    auto key = std::make_unique<CM3KeyItem>(board);
    key->PlaceIn(cell);
    return key;
}

namespace {

struct Walk {
    int length = 0;
    bool endsOnCoin = false;
};

// How far a key may travel from (column, row) in direction d over the matched cells.
Walk MeasureWalk(const CM3& board, const CM3MatchMask& mask, int column, int row, int d) {
    Walk walk;
    // The loop has no bound of its own and ends at the board's edge when GetCell gives null.
    for (int c = column + d;; c += d) {
        const CM3Cell* cell = board.GetCell(c, row);
        const CM3Cell* from = board.GetCell(c - d, row);
        if (!cell || cell->blocked) break;
        // The wall between two neighbours is read as the right wall of the left one: that is the
        // new cell when going left, and the cell just left when going right.
        if (d < 0 ? CM3Cell::HasRightWall(cell) : CM3Cell::HasRightWall(from)) break;
        if ((cell->item && cell->item->appearing) || CM3Cell::HasFixedItem(cell)) break;
        // Tested before the mask, since a lock need not be matched to be reached. With the key in
        // column 2, matched cells in 3 and 4 and a lock in 5, the length is 3 and the walk ends on
        // the coin.
        if (OpenableLock(cell)) {
            ++walk.length;
            walk.endsOnCoin = true;
            break;
        }
        if (!mask[size_t(CellIndex(c, row))] || CM3Cell::BlocksMovement(cell) || cell->tile) break;
        const auto* figure = CM3Cell::GetItemKind(cell) == M3Kind_Standart
                                 ? static_cast<const CM3StandartItem*>(cell->item.get())
                                 : nullptr;
        // KeyOpensLock sets keyRefused on the figure a key was swapped with, and such a figure
        // stops the walk.
        if (figure && (figure->keyRefused || cell->pendingBonus)) break;
        ++walk.length;
    }
    return walk;
}

bool CoinRightOf(const CM3& board, int column, int row) {
    // Any coin further right in the row counts, whether or not it is locked or can be reached.
    for (int c = column + 1; c < kBoardColumns; ++c)
        if (CM3Cell::GetItemKind(board.GetCell(c, row)) == M3Kind_Coin) return true;
    return false;
}

}  // namespace

void ReactKeysToMatch(CM3& board, const CM3MatchMask& mask, bool force) {
    if (!M3BoardHoldsKind(board, M3Kind_Key)) return;
    // Without force, keys react only if some matched cell holds an item marked swapMatch.
    if (!force) {
        bool bySwap = false;
        for (const CM3Cell* cell : board.Cells())
            if (mask[size_t(CellIndex(cell->column, cell->row))] && cell->item && cell->item->swapMatch) bySwap = true;
        if (!bySwap) return;
    }
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            CM3KeyItem* key = AsKey(board.GetCell(c, r) ? board.GetCell(c, r)->item.get() : nullptr);
            if (!key || key->moving || key->swapping) continue;
            Walk left = MeasureWalk(board, mask, c, r, -1);
            Walk right = MeasureWalk(board, mask, c, r, 1);
            // A lock beats a longer plain walk, and with locks on both sides the right one wins.
            // Left 4 without a lock against right 1 with one sends the key right.
            if (right.endsOnCoin) left = {};
            else if (left.endsOnCoin) right = {};
            if (left.length == 0 && right.length == 0) continue;
            // Equal plain walks are decided by where a coin lies: with 2 on both sides the key
            // goes right if the row has a coin there, otherwise left.
            if (left.length == right.length) {
                if (CoinRightOf(board, c, r)) left = {};
                else right = {};
            }
            if (right.length > left.length) key->StartMove(c + right.length);
            else key->StartMove(c - left.length);
        }
}

bool TrialSwapKeyToLock(CM3& board, const CM3Snapshot& swapped, int c1, int r1, int c2, int r2) {
    // The first of the two cells that holds a key after the swap decides the answer alone.
    for (auto [c, r] : {std::pair{c2, r2}, std::pair{c1, r1}}) {
        const CM3KeyItem* key = AsKey(swapped[size_t(CellIndex(c, r))]);
        if (!key) continue;
        if (key->moving) return false;
        // The key stands in (c, r) after the swap: the walls are that cell's.
        const CM3Cell* cell = board.GetCell(c, r);
        for (int d : {-1, 1}) {
            const int n = c + d;
            if (n < 0 || n >= kBoardColumns) continue;
            if (d < 0 ? CM3Cell::HasLeftWall(cell) : CM3Cell::HasRightWall(cell)) continue;
            const CM3Cell* lockCell = board.GetCell(n, r);
            // OpenableLock reads the live cell, so the snapshot must still show the same item
            // there. A coin that the swap itself moves does not count.
            if (lockCell && swapped[size_t(CellIndex(n, r))] == lockCell->item.get() && OpenableLock(lockCell))
                return true;
        }
        return false;
    }
    return false;
}

bool KeyOpensLock(CM3& board, CM3Cell& a, CM3Cell& b) {
    // If both cells hold keys, the one in b is used.
    CM3Cell* keyCell = AsKey(b.item.get()) ? &b : AsKey(a.item.get()) ? &a : nullptr;
    if (!keyCell) return false;
    CM3Cell* partner = keyCell == &a ? &b : &a;
    CM3KeyItem* key = AsKey(keyCell->item.get());
    if (key->moving) return false;
    const bool left = !CM3Cell::HasLeftWall(keyCell) && OpenableLock(board.GetCell(keyCell->column - 1, keyCell->row));
    const bool right =
        !CM3Cell::HasRightWall(keyCell) && OpenableLock(board.GetCell(keyCell->column + 1, keyCell->row));
    if (left || right) {
        // With a lock on both sides the left one is taken.
        key->StartMove(keyCell->column + (left ? -1 : 1));
        board.Hints().OnKeyTaskDone(*key);
        return true;
    }
    // No lock was in reach, so the figure is marked and MeasureWalk will not lead a key over it.
    if (CM3Cell::GetItemKind(partner) == M3Kind_Standart)
        static_cast<CM3StandartItem*>(partner->item.get())->keyRefused = true;
    return false;
}

}  // namespace m3_keys
