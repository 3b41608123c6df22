// CM3HintManager: the board's hint scripts beside it. It reads the level's
// checkpoints, follows the items they name, shows a checkpoint's bubble when it is
// due or asked for, draws its markers over the board and opens the board's one-shot
// tutorial bubbles.
//
// Rules:
// - A checkpoint ("Hints\checkpoints.xml", by level file number) waits for its time
//   and move triggers, or for the HUD's hint button; it shows once due and usable,
//   repeats by its periods, and once disabled it never shows again in this play.
//   A checkpoint that depends on another (its number to start) counts its triggers
//   from the moment the other was disabled.
// - Targets are cells of the board: a range is cut to the board, so no target lies
//   outside it (a hole inside it stays a target, which finds nothing).
// - Only checkpoints 1 to 9 can be shown only once: the profile keeps the history as
//   decimal digits. Another number's only-once is dropped with a log line.
// - Nothing runs before the level's items exist (ResolveTargets). While a tutorial
//   bubble, the help or a level dialog is open the clock stands still.
// - With hints switched off a due checkpoint does not open by itself: the hint
//   button blinks (five times over 3.3 s) and stays active until it is pressed.
// - The item hint tasks (a gesture drawn beside a coin half, a drop or a key) are
//   offered by the items, drawn until done and removed at the next update. A task
//   about an item goes when the item is deleted by any path (ForgetItem), so no task
//   points at a freed item. The offers ask the swap rule without its side effects.
// Owned by the board, which it knows. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match3/m3_types.h"

class CFrameAnim;
class CHint;
class CM3;
class CM3Item;

// One target cell of a checkpoint.
struct CM3HintTarget {
    int column = 0, row = 0;
    bool fire = false;
    bool trackedItem = false;
    bool cell = false;
    bool creature = false;
    bool mask = false;
    bool ignoreBlock = false;
    bool powerUpDestructible = false;
    bool notChangeItemId = false;
    bool ignoreBlockedForHighlight = false;
    std::string powerUp;  // kept for ItemPowerUpDestructible only
    int followedId = -1;  // the item's identity, or the creature's id
    int onChange = 0;
    bool found = false;
    int disableChangeId = 0;
    int toColumn = -1, toRow = -1, fromColumn = -1, fromRow = -1;
    bool disableMask = false;
    int currentColumn = -1, currentRow = -1;  // where the followed item was last found
};

// One Checkpoint element.
struct CM3Checkpoint {
    static constexpr size_t kHintFileSize = 100;  // the name keeps 99 characters
    std::vector<CM3HintTarget> targets;
    int number = 0;
    int timeFromStart = 0;
    int repeatingPeriod = 0;
    int movesFromStart = 1000;
    int movesRepeatingPeriod = 1000;
    std::string hintFile;
    bool disabled = false;
    int timeTrigger = 0;
    int movesTrigger = 1000;
    int needAll = 0;
    int hintMask = 0;  // element id of the darkening layer in the bubble; 0 no holes
    int numberToStart = 0;
    int shownAtTime = 0;
    int shownAtMoves = 0;
    int helpPageAfterHint = 0;
    int translateMouseOverHint = 1;
    int onlyOnce = 0;
};

// A blinking marker over an item a power-up should destroy.
struct CM3HintMarker {
    bool rocket = false, b1 = false;
    int column = 0, row = 0;
    double blinkTime = 13.0;
    bool active = false;
};

// A hole cut into a shown bubble's darkening (canvas pixels), with its arrow piece.
struct CM3Highlight {
    int left = 0, right = 0, top = 0, bottom = 0;
    int hintMask = 0;
    int direction = 0;   // 0 left, 1 right, 2 up, 3 down
    int arrowPiece = 0;  // 0 none, 1 start, 2 middle, 3 head
};

// A gesture drawn beside an item: the swap the player is to make.
struct CM3ItemTask {
    CM3ItemTask();
    ~CM3ItemTask();
    CM3ItemTask(CM3ItemTask&&) noexcept;
    CM3ItemTask& operator=(CM3ItemTask&&) noexcept;
    // The gesture's frame shows the mouse button held (frames 21 to 78; a key task
    // towards a lock on the right runs the other way).
    bool DrawsPressed(int frame) const;

    int screenX = 0, screenY = 0;
    bool vertical = false;  // a drop: drag it down
    bool keyLeft = false, keyRight = false;
    bool coin = false;      // a left coin half: drag it right
    double animationTime = 0.0;
    bool done = false;
    const CM3Item* item = nullptr;  // not owned; cleared when the item is deleted
    double visibility = 1.0;
    int moveCounter = 0;
    double delay = 0.0;
    std::unique_ptr<CFrameAnim> gesture, pressedGesture;
};

class CM3HintManager {
public:
    static constexpr int kMarkers = 50;
    static constexpr int kHudHintButton = 87;
    static constexpr int kHudHintBlink = 88;
    static constexpr const char* kCheckpointsFile = "Hints\\checkpoints.xml";
    static constexpr const char* kAnnotationFile = "Hints\\hint_annotation.xml";

    explicit CM3HintManager(CM3& board);
    ~CM3HintManager();
    CM3HintManager(const CM3HintManager&) = delete;
    CM3HintManager& operator=(const CM3HintManager&) = delete;

    // A new level: everything of the last one forgotten.
    void Reset();
    // The checkpoints of a level file ("Hints\checkpoints.xml"); a missing or broken
    // file leaves the level without any.
    void LoadCheckpoints(int fileNumber);
    // The same from a checkpoints text (what the file holds).
    void LoadCheckpointsFromText(std::string_view text, int fileNumber);
    // Once the level's items are made: the items and creatures the targets follow.
    void ResolveTargets();
    // Where the followed item or creature of a target is now: false with -1, -1 when
    // it is gone, false with its cell when it stands where the target no longer wants
    // it. Looks over the whole board (the frame update keeps its own account).
    bool FindTrackedCell(int followedId, int* column, int* row, bool creature, const CM3HintTarget& target) const;
    // Once a frame (the board's frame update).
    void Update(double dt);
    // A move was made (counted by the board).
    void OnMove();
    // The HUD's hint button: shows the waiting checkpoint at once.
    void RequestHint();
    // Over the board, after its layers.
    void RenderMarkers();
    // A new HUD shows the hint button as the manager last left it.
    void ApplyHintButton();
    // The end of the board's first second: whether its level start goes on (it never
    // does; the board keeps the answer as its level-start state).
    bool ContinueLevelStart(double dt);
    // The tutorial bubble of a swap refused by a wall.
    void ShowThroughWallHint();
    // An accepted swap closes a bubble that waits for one.
    void ClearTutorialHint();

    // The item hint tasks of the coins, keys and drops: offered while an item waits
    // for the player, done once the player has done what the task shows.
    void ResetTimer();
    void OfferCoinTask();
    // Also counts the profile's coin-half hints.
    void OnCoinTaskDone(const CM3Item& half, const CM3Item& other);
    void MarkCoinTasksDone(const CM3Item& half, const CM3Item& other);
    void OfferKeyTask(const CM3Item& key);
    // Also counts the profile's key hints.
    void OnKeyTaskDone(const CM3Item& key);
    void MarkKeyTaskDone(const CM3Item& key);
    void OfferKapljaTask(const CM3Item& drop);
    void MarkKapljaTaskDone(const CM3Item& drop);
    // The item is being deleted: every task about it is done and forgets it.
    void ForgetItem(const CM3Item* item);

    CM3& Board() const { return board_; }
    const std::vector<CM3Checkpoint>& Checkpoints() const { return checkpoints_; }
    const std::vector<CM3ItemTask>& Tasks() const { return tasks_; }
    const std::vector<CM3HintMarker>& Markers() const { return markers_; }
    // The holes and arrows of the last bubble shown.
    const std::vector<CM3Highlight>& Highlights() const { return highlights_; }
    bool TargetsResolved() const { return targetsResolved_; }
    bool HintAvailable() const { return hintAvailable_; }
    bool HintRequested() const { return hintRequested_; }
    double HintClock() const { return hintClock_; }
    double IdleTimer() const { return idleTimer_; }
    double BlinkTime() const { return blinkTime_; }
    // For tests only (the game never calls it): the tasks, to give one a move count or
    // a delay that no offer sets.
    std::vector<CM3ItemTask>& TasksForTesting() { return tasks_; }

private:
    // The parts of Update.
    void ApplyOnceHistory();
    // 0: skipped, 1: usable, 2: disabled now.
    int EvaluateTargets(CM3Checkpoint& c);
    void DisableCannotUse(CM3Checkpoint& c);
    // Shows c; true when the loop over the checkpoints ends (a bubble was due).
    bool Show(CM3Checkpoint& c);
    void BuildHighlights(const CM3Checkpoint& c);
    void HighlightFound(const CM3HintTarget& t);
    void AddHole(int column, int row, int direction = 0, int arrowPiece = 0);
    // What the item's family lights for the item in (column, row), else that cell.
    void AddItemHoles(int column, int row);
    void OpenBubble(const CM3Checkpoint& c);
    void UpdateHintButton();
    void UpdateTasks(double dt);
    void RenderTasks();
    // The guard every offer shares.
    bool MayOffer(const CM3Item* item) const;
    CM3ItemTask& AddTask(const CM3Item& item, int x, int y);

    CM3& board_;
    std::vector<CM3Checkpoint> checkpoints_;
    bool targetsResolved_ = false;
    double idleTimer_ = 0.0;
    double hintClock_ = 0.0;
    std::vector<CM3HintMarker> markers_;
    std::vector<CM3ItemTask> tasks_;
    bool hintRequested_ = false;
    bool hintAvailable_ = false;
    bool blinkArmed_ = false;
    double blinkTime_ = 0.0;
    // Building a shown checkpoint's bubble.
    std::vector<CM3Highlight> highlights_;
    int highlightMask_ = 0;
    bool markerPlaced_ = false;
    bool translateThisFrame_ = false;

    // What the checkpoints follow, kept up to date from what changed on the board.
    // The board is looked at once a frame, when the checkpoints' loop first reaches a
    // checkpoint that is not disabled: each cell's items (their identities and the
    // item's kind), whether the cell is there and hit, and whether a creature walks.
    // Only what changed since the last look is worked out again. A checkpoint's
    // targets are all taken in at its first look; from then on, until it is disabled,
    // the targets that changed are seen again at each look (their found and current
    // cell with them) and counts of them give its rule.
    // A slot of the scan: 2 x cell index, + 1 for the cell's incoming item.
    static constexpr int kSlots = 2 * kBoardCells;
    static constexpr int kNoItem = std::numeric_limits<int>::min();
    // An identity some target follows.
    struct Followed {
        int identity = 0;
        int slots = 0;            // slots holding it
        int first = -1;           // the first of them in the scan, -1 none
        bool recount = false;     // the first slot gave it up: look for the next
        bool touched = false;     // on the list of what changed
        bool unsettled = false;   // first met as a cell's item found only where wanted: asked every look
        int followers = 0, followersEnd = 0;  // its targets in followers_
    };
    // A target by its checkpoint and its place in the checkpoint.
    struct TargetRef {
        int checkpoint = 0, target = 0;
    };
    // A checkpoint's targets in counts (valid once it has been looked at).
    struct Tally {
        bool valid = false;
        int onChange = 0;       // targets with OnChange
        int missing = 0;        // followed targets not found
        int kept = 0;           // found, without OnChange
        int foundOnChange = 0;  // found, with OnChange
        int changedItems = 0;   // followed items not found, with OnChange
        int cells = 0, cellsHit = 0;
        std::vector<uint8_t> seen;  // each target's last state (kSeen... bits)
    };
    static constexpr uint8_t kSeenFound = 1, kSeenCell = 2, kSeenHit = 4;
    // Built on the first look after the checkpoints or their targets change.
    void BuildWatch();
    // The frame's look at the board; false when a creature walks.
    bool LookAtBoard();
    // What a cell holds, as the last look saw it.
    static constexpr uint8_t kNoCell = 2;
    struct SeenCell {
        int item = kNoItem, incoming = kNoItem;  // identities
        int kind = 0;                            // of the item
        uint8_t cell = kNoCell;                  // whether the cell is hit, kNoCell for a hole
    };
    void SeeCell(int index, SeenCell now);
    void SeeSlot(int slot, int old, int identity);
    Followed* FollowedOf(int identity);
    void Touch(Followed& f);
    // What the looks saw change since the last checkpoint was looked at (a look while
    // a creature walks looks at no checkpoint), brought to the targets of the
    // checkpoints being kept; and the targets asked at every look.
    void ApplyChanges();
    void Retally(const TargetRef& ref);
    uint8_t SeeTarget(CM3HintTarget& t);
    static void Count(Tally& tally, const CM3HintTarget& t, uint8_t seen, int sign);
    // The place of a target whose item is first met in that slot (-1 none): false
    // with -1, -1 for none, false with the cell when the cell's own item there is not
    // where the target wants it (an incoming item is always found).
    bool PlaceOf(int slot, const CM3HintTarget& t, int* column, int* row) const;

    bool watchBuilt_ = false;
    std::vector<uint8_t> followsBoard_;  // by checkpoint: some target follows an item or a cell
    std::vector<Followed> followed_;
    std::vector<int> followedTable_;  // open-addressed: index + 1 into followed_, 0 empty
    int tableBits_ = 4;
    std::vector<TargetRef> followers_;
    std::vector<int> touched_;        // indices into followed_
    std::vector<int> unsettled_;      // indices into followed_
    bool unsettledChanged_ = false;
    std::vector<TargetRef> creatureTargets_;
    std::array<int, kBoardCells + 1> cellFollowers_{};  // cellTargets_ of each cell index
    std::vector<TargetRef> cellTargets_;
    std::vector<int> touchedCells_;
    std::vector<Tally> tallies_;
    std::array<SeenCell, kBoardCells> seen_{};
};
