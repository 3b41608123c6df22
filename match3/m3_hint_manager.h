// CM3HintManager: the board's hint scripts beside it. It reads the level's
// checkpoints, follows the items they name, shows a checkpoint's bubble when it is
// due or asked for, draws its markers over the board and opens the board's one-shot
// tutorial bubbles.
//
// The hint scripts arrive with their own code. Until then the manager has no
// checkpoint: every operation but the tutorial bubbles' (m3_tutorial_bubbles.h)
// does nothing. Owned by the board, which it knows.
// Main thread only.
#pragma once

class CM3;
class CM3Item;

class CM3HintManager {
public:
    explicit CM3HintManager(CM3& board) : board_(board) {}
    CM3HintManager(const CM3HintManager&) = delete;
    CM3HintManager& operator=(const CM3HintManager&) = delete;

    // A new level: everything of the last one forgotten.
    void Reset();
    // The checkpoints of a level file ("Hints\checkpoints.xml").
    void LoadCheckpoints(int fileNumber);
    // Once the level's items are made: the items and creatures the targets follow.
    void ResolveTargets();
    // Once a frame (the board's frame update).
    void Update(double dt);
    // A move was made (counted by the board).
    void OnMove();
    // The HUD's hint button.
    void RequestHint();
    // Over the board, after its layers.
    void RenderMarkers();
    // The tutorial bubble of a swap refused by a wall.
    void ShowThroughWallHint();
    // An accepted swap closes a bubble that waits for one.
    void ClearTutorialHint();

    // The item hint tasks of the coins, keys and drops: offered while an item waits
    // for the player, done once the player has done what the task shows.
    void ResetTimer();
    void OfferCoinTask();
    void OnCoinTaskDone(const CM3Item& half, const CM3Item& other);
    void MarkCoinTasksDone(const CM3Item& half, const CM3Item& other);
    void OfferKeyTask(const CM3Item& key);
    // Also counts the profile's key hints.
    void OnKeyTaskDone(const CM3Item& key);
    void MarkKeyTaskDone(const CM3Item& key);
    void OfferKapljaTask(const CM3Item& drop);
    void MarkKapljaTaskDone(const CM3Item& drop);

    CM3& Board() const { return board_; }

private:
    CM3& board_;
};
