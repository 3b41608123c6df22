// The hint manager's item tasks: the mouse gesture drawn beside a coin half, a drop
// or a key the first time a player meets one, until the player makes that swap.
#include <algorithm>

#include "framework/frame_anim.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/coin_item.h"
#include "match3/items/m3_item.h"
#include "match3/m3.h"
#include "match3/m3_hint_manager.h"

namespace {

constexpr const char* kGestureSideways = "Hints\\arrow_mouse_RIGHT_LEFT.scn";
constexpr const char* kGestureSidewaysPressed = "Hints\\arrow_mouse_RIGHT_LEFT_PRESSED.scn";
constexpr const char* kGestureDown = "Hints\\arrow_mouse_UP_DOWN.scn";
constexpr const char* kGestureDownPressed = "Hints\\arrow_mouse_UP_DOWN_PRESSED.scn";
constexpr double kGestureFps = 60.0;
// A gesture towards a lock on the right runs the other way: it starts at this frame.
constexpr int kKeyRightStartFrame = 80;
// The frames of a gesture during which the mouse button is shown held.
constexpr int kPressedFirst = 21, kPressedLast = 78;
constexpr int kOffsetY = 82;

// Without a profile manager the hints count as on. The three offers check for the manager
// themselves, so none of them starts a task then.
bool HintsOff() { return g_profileManager && g_profileManager->AreHintsOff(); }

// A missing cell counts as type 0, so a neighbour can be asked about without a null check first.
int CoinType(const CM3Cell* cell) { return cell ? m3_coins::CoinType(cell->item.get()) : 0; }

bool Joining(const CM3Cell* cell) {
    const CM3CoinItem* coin = cell ? m3_coins::AsCoin(cell->item.get()) : nullptr;
    return coin && coin->joining;
}

}  // namespace

// These members are defined here because a unique_ptr can destroy a CFrameAnim only where that
// type is complete.
CM3ItemTask::CM3ItemTask() = default;
CM3ItemTask::~CM3ItemTask() = default;
CM3ItemTask::CM3ItemTask(CM3ItemTask&&) noexcept = default;
CM3ItemTask& CM3ItemTask::operator=(CM3ItemTask&&) noexcept = default;

// A gesture counts as held in frames 21 to 78, both included. A key's gesture towards the right is
// the reverse: it starts at frame 80, so frame 80 is drawn pressed and frame 50 is not.
bool CM3ItemTask::DrawsPressed(int frame) const {
    const bool held = frame >= kPressedFirst && frame <= kPressedLast;
    return keyRight ? !held : held;
}

void CM3HintManager::ResetTimer() { idleTimer_ = 0.0; }

// The offers are asked again and again, so an item that already has a task must be turned down, or
// the gestures would pile up on it.
bool CM3HintManager::MayOffer(const CM3Item* item) const {
    if (HintsOff() || board_.Screen().tutorialHint || board_.Screen().help) return false;
    return std::none_of(tasks_.begin(), tasks_.end(), [&](const CM3ItemTask& t) { return t.item == item; });
}

// The returned reference points into tasks_ and holds only until the next task is added, so
// callers set their flag on it at once. The task does not own the item, and the position is the
// one given here; it does not follow the item afterwards.
CM3ItemTask& CM3HintManager::AddTask(const CM3Item& item, int x, int y) {
    CM3ItemTask& task = tasks_.emplace_back();
    task.item = &item;
    task.screenX = x;
    task.screenY = y;
    task.visibility = 1.0;
    return task;
}

// Looks for a left half with a right half two columns further on in the same row. With halves in
// columns 2 and 4, swapping columns 2 and 3 brings them side by side, so that swap has to be
// allowed.
void CM3HintManager::OfferCoinTask() {
    if (!g_profileManager || g_profileManager->GetHalfHintCount() >= 1) return;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c + 2 < kBoardColumns; ++c) {
            const CM3Cell* cell = board_.GetCell(c, r);
            // Asked every frame of the coin pass: most cells hold no coin at all.
            if (!cell || !cell->item || cell->item->kind != M3Kind_Coin) continue;
            if (CoinType(cell) != M3Coin_LeftHalf || Joining(cell) || !MayOffer(cell->item.get())) continue;
            const CM3Cell* other = board_.GetCell(c + 2, r);
            if (CoinType(other) != M3Coin_RightHalf || Joining(other)) continue;
            if (!board_.SwapRuleAllows(c, r, c + 1, r)) continue;
            AddTask(*cell->item, int(cell->item->x), int(cell->item->y)).coin = true;
            break;  // one task a row
        }
}

// Wants a coin of the shape type or a bottle two rows below the drop, and an allowed swap with the
// cell between. Unlike the coin and key tasks this one is counted when it is offered, not when the
// player has made the swap.
void CM3HintManager::OfferKapljaTask(const CM3Item& drop) {
    const int c = drop.column, r = drop.row;
    if (r + 2 >= kBoardRows || !g_profileManager || g_profileManager->GetKapljaHintCount() >= 1) return;
    const CM3Cell* target = board_.GetCell(c, r + 2);
    if (CoinType(target) != M3Coin_Shape && CM3Cell::GetItemKind(target) != M3Kind_Bottle) return;
    if (!MayOffer(&drop) || !board_.SwapRuleAllows(c, r, c, r + 1)) return;
    g_profileManager->IncKapljaHintCount();
    double x, y;
    board_.CellToScreen(c, r, &x, &y);
    AddTask(drop, int(x), int(y)).vertical = true;
}

void CM3HintManager::OfferKeyTask(const CM3Item& key) {
    if (!g_profileManager || g_profileManager->GetKeyHintCount() >= 1 || !MayOffer(&key)) return;
    const int r = key.row;
    for (int c = 0; c < kBoardColumns; ++c) {
        // The lock may lie on either side: for a key in column 4 it is sought in columns 2 and 6.
        // The cell between is then the mean of the two, (6 + 4) / 2 = 5.
        if (std::abs(c - key.column) != 2) continue;
        const CM3Cell* lock = board_.GetCell(c, r);
        if (CoinType(lock) != M3Coin_Locked || Joining(lock)) continue;
        const int between = (c + key.column) / 2;
        if (!board_.SwapRuleAllows(key.column, r, between, r)) return;
        CM3ItemTask& task = AddTask(key, int(key.x), int(key.y));
        (c > key.column ? task.keyRight : task.keyLeft) = true;
        return;
    }
}

// The task hangs on the left half only, so both items are compared and the caller may pass the
// halves in either order. The profile's count goes up here, which stops further offers.
void CM3HintManager::OnCoinTaskDone(const CM3Item& half, const CM3Item& other) {
    for (CM3ItemTask& t : tasks_)
        if (t.item == &half || t.item == &other) {
            t.done = true;
            if (g_profileManager) g_profileManager->IncHalfHintCount();
        }
}

// Ends the task without counting it, so the gesture may still be offered for another pair.
void CM3HintManager::MarkCoinTasksDone(const CM3Item& half, const CM3Item& other) {
    for (CM3ItemTask& t : tasks_)
        if (t.item == &half || t.item == &other) t.done = true;
}

// The drop's hint was counted when it was offered, so only the task itself has to go.
void CM3HintManager::MarkKapljaTaskDone(const CM3Item& drop) { ForgetItem(&drop); }

void CM3HintManager::OnKeyTaskDone(const CM3Item& key) {
    for (CM3ItemTask& t : tasks_)
        if (t.item == &key) {
            t.done = true;
            if (g_profileManager) g_profileManager->IncKeyHintCount();
        }
}

// Like OnKeyTaskDone but uncounted: a later key can still bring the gesture.
void CM3HintManager::MarkKeyTaskDone(const CM3Item& key) {
    for (CM3ItemTask& t : tasks_)
        if (t.item == &key) t.done = true;
}

void CM3HintManager::ForgetItem(const CM3Item* item) {
    for (CM3ItemTask& t : tasks_)
        if (t.item == item) {
            // The task stays in the list until UpdateTasks erases it. Its pointer is cleared now,
            // for a new item made at the same address would otherwise be taken for the old one.
            t.done = true;
            t.item = nullptr;
        }
}

void CM3HintManager::OnMove() {
    if (HintsOff() || !targetsResolved_) return;
    for (CM3ItemTask& t : tasks_) {
        if (t.moveCounter <= 0) continue;
        // A task with both a move counter and a delay shows only when both have run out. Whichever
        // ends last, here or in UpdateTasks, makes it visible.
        if (--t.moveCounter == 0 && t.delay <= 0.0) t.visibility = 1.0;
    }
}

void CM3HintManager::UpdateTasks(double dt) {
    for (CM3ItemTask& t : tasks_) {
        if (t.delay > 0.0) {
            t.delay = std::max(0.0, t.delay - dt);
            // The exact comparison works because std::max above stops the delay at 0.0 itself.
            if (t.delay == 0.0 && t.moveCounter == 0) t.visibility = 1.0;
        }
        t.animationTime += dt;
        if (t.animationTime > 1.0) t.animationTime = 0.0;
        // The two animations are made on the task's first update, not when it is offered;
        // RenderTasks passes over a task that has none yet.
        if (!t.gesture) {
            const CM3Assets& assets = board_.Assets();
            t.gesture = std::make_unique<CFrameAnim>(assets.Scene(t.vertical ? kGestureDown : kGestureSideways));
            t.pressedGesture =
                std::make_unique<CFrameAnim>(assets.Scene(t.vertical ? kGestureDownPressed : kGestureSidewaysPressed));
            for (CFrameAnim* a : {t.gesture.get(), t.pressedGesture.get()}) {
                a->SetFps(kGestureFps);
                a->SetLoop(true);
                // Frame 80 at 60 frames a second is 1.333 seconds. The tiny addition keeps
                // rounding from landing just short of that frame.
                if (t.keyRight) a->Update(double(kKeyRightStartFrame) / kGestureFps + 1e-9);
            }
        } else {
            // Both animations advance by the same time, drawn or not, so that changing from one to
            // the other does not make the mouse jump.
            t.gesture->Update(dt);
            t.pressedGesture->Update(dt);
        }
    }
    // Tasks are erased only here, after the walk; the other methods just mark them done, so no
    // loop over tasks_ loses its place.
    std::erase_if(tasks_, [](const CM3ItemTask& t) { return t.done; });
}

void CM3HintManager::RenderTasks() {
    for (CM3ItemTask& t : tasks_) {
        if (!t.gesture) continue;
        CFrameAnim* shown = t.DrawsPressed(t.gesture->Frame()) ? t.pressedGesture.get() : t.gesture.get();
        // The gesture is moved right of the item by 80 for a drop or a lock on the left, by 142
        // for a lock on the right and by 204 for a coin. A coin task at x 300 is thus drawn at
        // 504.
        const int dx = t.vertical || t.keyLeft ? 80 : t.keyRight ? 142 : 204;
        shown->Render(float(t.visibility), float(t.screenX + dx), float(t.screenY + kOffsetY), 0.0f, 1.0f);
    }
}
