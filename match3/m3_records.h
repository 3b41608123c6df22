// The board's records: the state of CM3 in a few groups, each changed by one part of
// the board (named with the record) and read by the others through CM3's views.
// Main thread only.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "match3/m3_types.h"

class CHelp;
class CHint;
class CM3Item;
class CMessage;
class COptions;
class CPicturesSet;
class CParticleSystem;
class CPSPolyTrailEffect;
class CShardEffect;
class CSplinePathMover;
class CTextureRegion;

constexpr int kPaletteSize = 10;
constexpr int kRemoveTiles = 10;
constexpr int kMaxGoals = 2;
constexpr int kTileSets = 5;
// The canvas point every level is centred on.
constexpr int kBoardCentreX = 683;
constexpr int kBoardCentreY = 404;
constexpr int kInitialAnalysisAttempts = 10000;
// Random figures coloured by the level start's attempts in all, at most (about four
// hundred attempts on a whole board); then the figures are coloured one by one.
constexpr long kInitialAnalysisFigures = 100000;


// One figure colour of a level.
struct CM3PaletteEntry {
    std::string name;  // the Item's fname
    double chance = 1.0;
    bool arrow = false;
    std::array<int, kRemoveTiles> removeTiles{};  // 0 = empty
    CTextureRegion* picture = nullptr;           // "graph\m3\<name>.png"
};

// What a level file says, cleared at each level load.
struct CM3LevelData {
    int coinsToCollect = 0;
    int fileNumber = 0;
    int version = 0;
    int offsetX = 0, offsetY = 0;
    int paletteCount = 0;
    std::array<CM3PaletteEntry, kPaletteSize> palette{};
    int timeLimit = 0, movesLimit = 0;
};

// One tile set of the board definition.
struct CM3TileSet {
    bool present = false;
    CTextureRegion* tile = nullptr;
    CTextureRegion* glow = nullptr;
    CTextureRegion* selected = nullptr;
    CTextureRegion* mouseHighlight = nullptr;
};

// The board geometry's pictures ("graph\m3\border\board_def.xml").
struct CM3BoardPictures {
    std::array<CM3TileSet, kTileSets> sets{};
    CTextureRegion* tilesBack = nullptr;
    CTextureRegion* straightBorder = nullptr;
    CTextureRegion* straightShortL = nullptr;
    CTextureRegion* straightShortLR = nullptr;
    CTextureRegion* straightShortR = nullptr;
    CTextureRegion* borderCorner = nullptr;
    CTextureRegion* wall = nullptr;
    CTextureRegion* wallShadow = nullptr;
    CTextureRegion* boards = nullptr;
    CTextureRegion* boardsShadow = nullptr;
    CTextureRegion* stones = nullptr;
    CTextureRegion* stonesShadow = nullptr;
    CTextureRegion* disableItemGeneration = nullptr;
};

// The level-complete coin transfer, with the dialog's texts kept as templates.
struct CM3TransferState {
    int counter = 0;
    double stepClock = 0.0;
    double pauseClock = 0.0;
    bool finished = false;  // the finish runs once
    std::string template35, template34, template131, template132;
};

// Something flying over the board: a removed tile on its way to its goal indicator
// (type 1000), a bomb's spark (type 10 + its group) or the flight of a bonus, a
// dynamite (type 1) or a rocket (type 2) on an arc path.
class CM3FlyingObject {
public:
    static constexpr int kTileFlight = 1000;
    // A bomb's spark: this plus the bomb's group.
    static constexpr int kBombSpark = 10;
    static constexpr int kDynamiteFlight = 1, kRocketFlight = 2;
    CM3FlyingObject();
    ~CM3FlyingObject();
    CM3FlyingObject(const CM3FlyingObject&) = delete;
    CM3FlyingObject& operator=(const CM3FlyingObject&) = delete;

    int type = kTileFlight;
    int tileNumber = 0;
    int targetColumn = -1, targetRow = -1;  // the cell a spark flies to
    std::unique_ptr<CPSPolyTrailEffect> trail;
    bool finished = false;
    bool exploded = false;  // a spark has set off its bomb
    // A bonus flight: the launching bonus type (2 rocket, 4 dynamite box), seconds
    // since launch and spent waiting at the target, the landed dynamite's fade-out,
    // a second cell hit with the target (-1 none), the rocket's impact fade, the
    // arc and its head particles.
    int launchKind = 0;
    double age = 0.0, waited = 0.0;
    double countdown = 0.0;
    int followColumn = -1, followRow = -1;
    double fade = 0.0;
    std::unique_ptr<CSplinePathMover> path;
    std::unique_ptr<CParticleSystem> particles;
    // The trail has reached its end (a tile then no longer counts as left).
    bool Arrived() const;
};

// The level being played: what InitLevel was asked for, what its file says and the
// goals it sets. Made by the level start (m3_level.cpp); the play only reads it.
struct CM3Level {
    int ordinal = 0;      // the match-3 ordinal of InitLevel
    bool loaded = false;  // a level file was read and its items made
    int refused = 0;      // 1: refused, its report due; 2: reported
    bool timedMode = false, movesMode = false;  // the profile's modes, copied at the start
    CM3LevelData file;                          // cleared at each level load
    // The goals: tile numbers (-1 none), the palette entry whose remove tiles list
    // each, and the canvas x at which a flying tile of each ends.
    int goalCount = 0;
    std::array<int, kMaxGoals> goalTiles{-1, -1};
    std::array<int, kMaxGoals> goalPaletteEntries{-1, -1};
    std::array<int, kMaxGoals> goalFlightTargets{};
};

// The level's clock and its outcome: what is left of the goals, the end and its
// result. Kept by the level flow (m3_flow.cpp); items add their coins and boxes.
struct CM3Outcome {
    double elapsedTime = 0.0;  // from the first move or bonus
    std::array<int, kMaxGoals> goalRemaining{};  // recounted every frame
    int coinsOrTrunksRemain = 10;                // 10 until the first count
    double coinGoalFade = 0.0;
    std::array<double, kMaxGoals> goalFade{};
    int coinsCollected = 0;
    bool boxLevel = false;
    bool ended = false;         // a goal, time or move condition ended the level
    bool goalsMet = false;      // no match is found once it is set
    bool outcomeShown = false;  // the level-complete or level-failed dialog was opened
    bool won = false;
    bool skipped = false;       // the player skipped the level (counts as won)
    double timeSinceEnd = 0.0;
    bool timeWarningGiven = false;
};

// The turn: the last accepted swap, the moves, the quiet time, the falling and the
// reshuffle. Kept by the turn rules (m3_turn_rules.cpp); cells and items tell it when
// the board moved or must finish something first.
struct CM3Turn {
    bool swapASet = false;
    int swapAColumn = 0, swapARow = 0;
    bool swapBSet = false;
    int swapBColumn = 0, swapBRow = 0;
    int movesMade = 0;
    int bonusActivations = 0;
    int matchedWindows = 0;  // the match counts of every pass
    double quietTime = 0.0;  // seconds since the board last changed
    bool busy = false;       // cleared every frame; set by what must finish before input
    int lastMoveCount = 0;   // possible moves found by the last stuck check
    int reshuffles = 0;
    bool reshuffleRunning = false;
    double reshuffleClock = 0.0;
    bool reshuffleRequested = false;
    double reshuffleAngle = 0.0, reshuffleSpin = 0.0;
    int lastReshuffleAttempts = 0;
    // A reshuffle found no arrangement; none is tried again until the board changes.
    bool reshuffleGaveUp = false;
    double reshuffleQuietSeen = 0.0;
    std::array<std::pair<int, int>, kBoardColumns> columnColours{};  // last colour, run length
    double fallPause = 0.0;           // seconds during which nothing falls
    bool initialAnalysisHold = false;  // a figure waits for the first move to match
    double highlightClearTimer = 0.0;
    int blackFogMovesSeen = 255;       // the move count the last BlackFog pass saw
    // A trunk with contents still waits or is awake: the plain coins show it.
    bool trunkBlocking = false;
};

// The player's selection and drag. Kept by the mouse input (m3_input.cpp).
struct CM3Selection {
    bool selected = false;
    int column = 0, row = 0;
    double dragStartX = 0.0, dragStartY = 0.0;
    bool dragging = false, armed = false;
    int armedColumn = 0, armedRow = 0;
    int dragColumn = 0, dragRow = 0;
    int hoverColumn = -1, hoverRow = -1;
    bool throughWallHintArmed = false;
    int throughWallHintsShown = 0;  // bubbles opened by refused swaps through a wall
};

// What a won level leaves for the parent to read before it deletes the board.
struct CM3Results {
    int gameJustCompleted = 0;
    int cityChange = 0;
    bool gameCompleted = false;
    bool transferStarted = false;  // the level was won and its coins collected
};

// The screen around the board: the HUD and the level dialogs, the level start and
// the leaving, the dimming, the pauses and the results. Kept by the level flow
// (m3_flow.cpp); the level start makes the HUD.
struct CM3Screen {
    CMessage* parent = nullptr;  // receives the report of the end
    std::unique_ptr<CPicturesSet> hud, menu, levelComplete, confirmReplay, skipOffer, levelFailed;
    std::unique_ptr<CHelp> help;
    std::unique_ptr<COptions> options;
    std::unique_ptr<CHint> tutorialHint;
    bool skipOffered = false;  // the offer was answered with "skip"
    CM3TransferState transfer;
    std::array<bool, 5> pauseFlags{};
    bool hintPause = false;
    int hudReloadWanted = 0;
    int pendingHelpPage = 0;
    CM3Results results;
    int levelStartState = 1;
    double levelStartClock = 0.0;
    bool startSoundPlayed = false;
    bool restarted = false;
    double leaveClock = 0.0;
    bool leaving = false, restartAfterLeaving = false;
    int dimState = 0;  // 0 shown, 1 fading out, 2 hidden, 3 fading in
    double dimValue = 1.0;
    int firstFrameState = 0;
};

// The flashing of the bomb groups. Stepped by the frame update (m3_flow.cpp).
struct CM3BombFlash {
    int groupsPresent = 0;  // bomb groups seen by the last cell pass
    int lastGroupSeen = 0;
    int flashingGroup = 0;
    double value = 0.0;
    int state = 0;
    double output = 0.0;  // what the bomb buttons draw with
    // One frame of the flashing; true when it has just chosen the group to flash.
    bool Step(double dt);
};

// What the board shows beside its cells: the items on their way out (dying list),
// what flies over it and the pieces of what broke (shard list). Stepped by the frame
// update (m3_flow.cpp); items queue themselves, the turn rules add the tile flights,
// whatever breaks starts its shards (CM3::StartShards).
struct CM3Effects {
    CM3Effects();
    ~CM3Effects();
    CM3Effects(const CM3Effects&) = delete;
    CM3Effects& operator=(const CM3Effects&) = delete;
    std::list<std::unique_ptr<CM3Item>> dyingItems;
    std::list<std::unique_ptr<CM3FlyingObject>> flyingObjects;
    std::list<std::unique_ptr<CShardEffect>> shards;
    // The cells a bonus blast or a strike cleared, for the reaction passes.
    CM3MatchMask scratchMask{};
};
