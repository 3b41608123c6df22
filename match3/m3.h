// CM3: the match-3 screen and its board of 21 columns by 11 rows.
//
// Rules:
// - One board at a time. Its cells, items and effects are handed the board when they
//   are made; g_m3 points at it from Init until it is destroyed only for what outside
//   the board needs it (the HUD's post-render hook, the picture sets' cell ranges).
// - The board owns its grid of cells (m3_grid.h) and the items queued on its dying
//   list, and hands itself to every cell and item it makes. Removal during an update
//   only marks (dying, death finished); the board deletes.
// - Rules run without graphics: nothing here needs a window or a device, and a
//   missing picture, sound or dialog only draws or plays nothing.
// - A level that cannot be played (a file that is missing, empty or cut short, or
//   whose figures have fewer than two usable colours) is reported with an error box
//   and never counted as won: the first Update reports 1115 to the parent, with no
//   transfer started.
// Main thread only.
#pragma once

#include <array>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/pictures/message.h"
#include "match3/m3_assets.h"
#include "match3/items/item_family.h"
#include "match3/m3_cell.h"
#include "match3/m3_grid.h"
#include "match3/m3_hint_manager.h"

class CM3Item;
class CM3StandartItem;
class CM3FlyingObject;
class CPicturesSet;
class CTextureRegion;
class CHelp;
class COptions;
class CHint;
class CPSPolyTrailEffectFromTrunk;
class CParticleSystem;

constexpr int kPaletteSize = 10;
constexpr int kRemoveTiles = 10;
constexpr int kMaxGoals = 2;
constexpr int kTileSets = 5;
// The canvas point every level is centred on.
constexpr int kBoardCentreX = 683;
constexpr int kBoardCentreY = 404;
// The code the board reports to its parent when a level is over.
constexpr int kM3LevelOver = 1115;
constexpr int kInitialAnalysisAttempts = 10000;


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
// (type 1000), or the flight of a bonus effect.
class CM3FlyingObject {
public:
    static constexpr int kTileFlight = 1000;
    CM3FlyingObject();
    ~CM3FlyingObject();
    CM3FlyingObject(const CM3FlyingObject&) = delete;
    CM3FlyingObject& operator=(const CM3FlyingObject&) = delete;

    int type = kTileFlight;
    int tileNumber = 0;
    std::unique_ptr<CPSPolyTrailEffectFromTrunk> trail;
    bool finished = false;
    // The trail has reached its end (a tile then no longer counts as left).
    bool Arrived() const;
};

class CM3 : public CMessage {
public:
    CM3();
    ~CM3() override;
    CM3(const CM3&) = delete;
    CM3& operator=(const CM3&) = delete;

    void OnMessage(int code, CPicturesSet* sender) override;

    // --- frame update and level end (m3_flow.cpp) ---
    // The frame step; dt / timeScale is used throughout.
    void Update(double dt);
    void CheckLevelEnd(double dt);
    void ShowLevelComplete();
    void ShowLevelFailed();
    // Every standard item flies off; when it ends the level restarts (restart) or is
    // left.
    void FlyOffItems(bool restart);
    void SetCoinsToNextChange(int n);
    void SetGameProgressBar(int n);

    // --- mouse input (m3_input.cpp) ---
    // Cell under a canvas point; false outside the board rectangle or on a hole.
    bool ScreenToCell(int* column, int* row, double x, double y);
    bool IsInputAllowed() const;
    // The blocking conditions shared by the three handlers.
    bool TakesInput() const;
    // A hidden or fading board starts fading back in; true once it is fully shown.
    bool RevealBoard();
    void OnMouseDown(double x, double y);
    void OnMouseMove(double x, double y);
    void OnMouseUp(double x, double y);
    // A refused swap through a wall may offer its tutorial bubble: hints on, the
    // profile has not shown it, and it was offered fewer than two times.
    bool MayOfferThroughWallHint() const;

    // --- drawing (m3_render.cpp) ---
    // The dimming over the canvas, then the 38 layers of the board (nothing but the
    // dimming without a level). Inside a scene.
    void Render();
    // The frame around the cells (layer 9), its alpha the board alpha times alpha.
    void RenderBoard(double alpha);
    // One cell's part of a layer.
    void RenderCell(CM3Cell* cell, int layer);
    // The chain over a chained item (nothing for a null or unchained item).
    void RenderItemChain(CM3Item* item);
    // Draws the flights over the HUD: the tile flights (type 1000).
    void RenderFlyingObjectsOverHud();
    // One flight: tile flights only in the call with tiles set, the others only in
    // the board's own layer.
    void RenderFlyingBonus(CM3FlyingObject* object, bool tiles);
    // Board alpha A of the dimming, the cell drawing and the frame (0..1): the
    // level-start clock unless restarted, times the dim value while dimmed; while
    // leaving without restart 1 - leave clock.
    double BoardAlpha() const;

    // --- level start ---
    // Sets g_m3 and the parent, loads the assets and the board definition, makes the
    // HUD.
    void Init(CMessage* parent);
    // Starts (or restarts) the match-3 level with that ordinal.
    void InitLevel(int ordinal);
    // Reads "level\%03d.xml" into cells and palette. False (with an error box) when
    // the file cannot be read or parsed or has no cells.
    bool LoadLevel(int fileNumber);
    void ClearLevel();
    void CreateItems();
    void LayoutGoals();
    // Reads "graph\m3\border\board_def.xml". False when it cannot be read.
    bool LoadBoardDef();

    // --- the grid ---
    // The cell at a position; null outside the board and for a hole.
    CM3Cell* GetCell(int column, int row) const { return grid_.Get(column, row); }
    bool CellExists(int column, int row) const { return GetCell(column, row) != nullptr; }
    // The existing cells, columns outer, rows inner.
    CM3CellRange Cells() const { return CM3CellRange(grid_.cells); }
    // A new cell at a position inside the board (replacing any there), its corner
    // from the current geometry; null outside the board.
    CM3Cell* AddCell(int column, int row);
    // Deletes the cell at a position and what it holds; it becomes a hole.
    void RemoveCell(int column, int row);
    // Origin + cell size x index (no range check).
    void CellToScreen(int column, int row, double* x, double* y) const {
        *x = grid_.originX + double(grid_.cellWidth) * column;
        *y = grid_.originY + double(grid_.cellHeight) * row;
    }
    // A particle system of that board description fired at the cell's centre; null
    // when the description is missing.
    std::unique_ptr<CParticleSystem> FireAtCellCentre(const CM3Cell& cell, const char* description) const;
    int CellWidth() const { return grid_.cellWidth; }
    int CellHeight() const { return grid_.cellHeight; }
    double OriginX() const { return grid_.originX; }
    double OriginY() const { return grid_.originY; }
    bool IsCellSelectable(int column, int row) const;
    bool IsFreeStandardItem(const CM3Item* item) const;
    bool CanPlaceBonusAt(int column, int row, int bonusType) const;
    // A cell the match search may use: not covered, not dark BlackFog, no creature,
    // not blocked.
    bool IsCellUsable(const CM3Cell* cell) const {
        return cell && !cell->cover && !cell->IsDarkBlackFog() && !cell->creature.Present() && !cell->blocked;
    }

    // --- cell operations ---
    void BreakCellWalls(int column, int row);
    void HitWallsNextToMatches(const CM3MatchMask& mask);
    void UpdateBlackFog(const CM3MatchMask& mask, int movesMade);
    void CreateCellParticles(int column, int row);

    // --- figures and moves ---
    int PickFigureColour(int column);
    // Palette entries with a chance above 0.
    int UsableColourCount() const;
    void TakeSnapshot(CM3Snapshot* snapshot) const;
    int FindMatches(const CM3Snapshot& snapshot, CM3MatchMask* mask) const;
    // --- turn rules (m3_turn_rules.cpp) ---
    // May the player swap these cells. Takes and clears the through-wall-hint-armed
    // flag, which is why it is not const.
    bool CanSwap(int c1, int r1, int c2, int r2);
    bool TrySwap(int c1, int r1, int c2, int r2);
    void DoSwap(int c1, int r1, int c2, int r2);
    void ResolveMatches();
    void StartTileFlight(CM3Cell* cell);
    void DropItems();
    bool IsGeneratorCell(int column, int row) const;
    // direction: -1 from the upper left, 0 straight, +1 from the upper right.
    bool CanFallFrom(int column, int row, int direction) const;
    bool IsFallPendingAbove(int column, int row, int direction) const;
    int CountPossibleMoves();
    void ReshuffleIfStuck(double dt);
    // Steps every flying object; false once it has finished.
    bool UpdateFlyingObject(CM3FlyingObject* object, double dt);
    // Reshuffle attempts made by the last reshuffle (bounded in one frame).
    int LastReshuffleAttempts() const { return lastReshuffleAttempts_; }
    // Re-colours the random figures until there is no match and at least one move.
    // False when it gave up.
    bool RunInitialAnalysis();
    // A figure of the level start is kept out of the matches until the first move:
    // the level starts with a short fall pause.
    void HoldInitialAnalysis();

    // --- the fixed orders of the item families (items/item_family.h) ---
    // The reaction pass of that place in the order, on a mask (flag as the pass
    // takes it); nothing where no family takes the place.
    void RunPass(EM3Pass pass, const CM3MatchMask& mask, bool flag = false);
    // The passes of the order from first on (every one from the first place: a match
    // pass), the fire told whether the player's swap made the match.
    void RunPassesFrom(EM3Pass first, const CM3MatchMask& mask, bool swapMatched);
    // The hooks of an accepted swap, in their order.
    void RunSwapHooks();
    // Every trial of the swap, all asked, on the snapshot with the two exchanged;
    // true when any accepts it.
    bool RunSwapTrials(const CM3Snapshot& swapped, int c1, int r1, int c2, int r2);
    // The item a cell's description makes (the first item attribute set, in their
    // precedence); null when it makes none.
    std::unique_ptr<CM3Item> MakeItemFor(CM3Cell& cell);
    // The hint manager beside the board.
    CM3HintManager& Hints() { return *hints_; }

    // The item list owned by the board: Destroy appends here.
    void QueueDying(std::unique_ptr<CM3Item> item);
    int LevelRefused() const { return levelRefused_; }

    // For tests and benchmarks only (the game never calls it): the board's records,
    // to set up a position that no level file makes or to read a state that the game
    // never asks for.
    struct TestAccess {
        CM3Grid& grid;
    };
    TestAccess ForTesting() { return {grid_}; }

    // --- board ---
    std::list<std::unique_ptr<CM3Item>> dyingItems;
    std::list<std::unique_ptr<CM3FlyingObject>> flyingObjects;
    // (The shard effects join these lists with their own code.)
    bool levelLoaded = false;
    double timeScale = 1.0;
    int hoverColumn = -1, hoverRow = -1;

    // --- level data and goals ---
    CM3LevelData level;
    std::array<int, kMaxGoals> goalTiles{-1, -1};
    std::array<int, kMaxGoals> goalPaletteEntries{-1, -1};
    std::array<int, kMaxGoals> goalFlightTargets{};
    int goalCount = 0;
    std::array<int, kMaxGoals> goalRemaining{};
    int coinsOrTrunksRemain = 10;
    double coinGoalFade = 0.0;
    std::array<double, kMaxGoals> goalFade{};

    // --- selection ---
    int selectedColumn = 0, selectedRow = 0;
    double dragStartX = 0.0, dragStartY = 0.0;
    bool dragging = false, armed = false;
    int armedColumn = 0, armedRow = 0;
    int dragColumn = 0, dragRow = 0;

    // --- turn state ---
    bool swapASet = false;
    int swapAColumn = 0, swapARow = 0;
    bool swapBSet = false;
    int swapBColumn = 0, swapBRow = 0;
    int movesMade = 0;
    int bonusActivations = 0;
    double elapsedTime = 0.0;
    int matchedWindows = 0;
    bool outcomeShown = false, won = false, ended = false;
    bool goalsMet = false;
    double quietTime = 0.0;
    double timeSinceEnd = 0.0;
    bool timedMode = false, movesMode = false;
    int lastMoveCount = 0;
    int reshuffles = 0;
    int coinsCollected = 0;
    bool boxLevel = false;
    bool skipped = false;
    bool hintPause = false;

    // --- assets ---
    CM3Assets assets;
    CM3BoardPictures boardPictures;

    // --- level start and leaving ---
    bool timeWarningGiven = false;
    int levelStartState = 1;
    double levelStartClock = 0.0;
    bool busy = false;
    bool startSoundPlayed = false;
    bool restarted = false;
    double leaveClock = 0.0;
    bool leaving = false, restartAfterLeaving = false;
    std::array<std::pair<int, int>, kBoardColumns> columnColours{};  // last colour, run length
    bool reshuffleRunning = false;
    double reshuffleClock = 0.0;
    bool reshuffleRequested = false;
    double reshuffleAngle = 0.0, reshuffleSpin = 0.0;
    int bombGroupsPresent = 0, flashingGroup = 0;
    double flashValue = 0.0;
    int flashState = 0;
    double flashOutput = 0.0;
    int levelOrdinal = 0;
    int dimState = 0;  // 0 shown, 1 fading out, 2 hidden, 3 fading in
    double dimValue = 1.0;
    int firstFrameState = 0;
    bool selected = false;

    // --- dialogs and results ---
    CMessage* parent = nullptr;
    std::unique_ptr<CHelp> help;
    std::unique_ptr<CPicturesSet> hud;
    std::unique_ptr<CPicturesSet> menu;
    std::unique_ptr<CPicturesSet> levelComplete;
    std::unique_ptr<CPicturesSet> confirmReplay;
    CM3TransferState transfer;
    std::unique_ptr<CPicturesSet> skipOffer;
    bool skipOffered = false;  // the offer was answered with "skip"
    std::unique_ptr<CPicturesSet> levelFailed;
    std::unique_ptr<COptions> options;
    std::unique_ptr<CHint> tutorialHint;
    bool throughWallHintArmed = false;
    int throughWallHintsShown = 0;  // bubbles opened by refused swaps through a wall
    std::array<bool, 5> pauseFlags{};
    int gameJustCompleted = 0, cityChange = 0;
    bool gameCompleted = false, transferStarted = false;
    int hudReloadWanted = 0;
    double highlightClearTimer = 0.0;
    int pendingHelpPage = 0;
    bool initialAnalysisHold = false;
    double fallPause = 0.0;

private:
    // Refuses the level being started: an error box now, 1115 from the next Update.
    void RefuseLevel(const std::string& why);
    void ShowLevelError(const std::string& text) const;
    // Reads the level file's cells and palette; false with the reason when the
    // level cannot be played.
    bool ReadLevelText(const char* text, const std::string& fileName, std::string* refusal);
    void MakeHud(const char* fileName);
    // The HUD file for the profile's modes and the goals of the level.
    const char* HudFileForModes() const;
    // Makes the HUD anew for the profile's modes (file, level ordinal, limit markers).
    void ReloadHud();
    void OnChildReport(int code);
    // After the level-complete or level-failed dialog is deleted.
    void LeavingTail();
    // The end of the coin transfer: the profile's coins, advance and best result.
    void FinishTransfer();
    std::unique_ptr<CPicturesSet> OpenDialog(const char* fileName);

    // The swap rule without side effects; *byWall (may be null) tells a refusal by a
    // wall between the cells.
    bool SwapAllowed(int c1, int r1, int c2, int r2, bool* byWall) const;
    // No wall keeps an item of (column, row) from moving to (column - direction,
    // row + 1); direction as CanFallFrom.
    bool FallPathOpen(int column, int row, int direction) const;
    // The item's kind and own state let it fall in that direction.
    bool ItemMayFall(const CM3Item* item, int direction) const;
    // The incoming item of (column, row) has no open, empty cell below it to move on
    // to (only the diagonal ones when diagonalOnly).
    bool IncomingCannotMoveOn(int column, int row, bool diagonalOnly) const;
    // Re-colours the reshuffle's figures until there is no match and at least one
    // move; false when no arrangement was found.
    bool ReshuffleFigures();

    CM3Grid grid_;
    std::unique_ptr<CM3HintManager> hints_;
    int blackFogMovesSeen_ = 255;
    int lastReshuffleAttempts_ = 0;
    // A reshuffle found no arrangement; no new one is tried until the board changes
    // (its quiet time is reset).
    bool reshuffleGaveUp_ = false;
    double reshuffleQuietSeen_ = 0.0;
    int levelRefused_ = 0;  // 1: refused, report due; 2: reported
};

// The one board, for code outside it that has no other way to reach it.
extern CM3* g_m3;

// The HUD's post-render hook: draws the board's flights over the HUD while a board
// exists.
void CM3HudPostRenderHook();

// "a-b" gives a and b (true); a text without '-' gives a = b = its value (false).
// Each part is read as a decimal integer of at most 19 characters (the rest of a
// longer part is ignored) and clamped to the int range; null text gives 0, 0.
bool ParseNumberPair(int* a, int* b, const char* text);

// Fills a dialog's text template with numbers. Only %d conversions (with the flags
// '-', '+', ' ', '0' and a width of at most two digits, as in "%02d") and "%%" are
// converted, each %d taking the next value; any other '%' sequence, and a %d beyond
// the values given, is copied as written.
std::string FormatNumbers(const std::string& pattern, std::initializer_list<int> values);

// Caption of the error box of a level that cannot be played as written.
inline constexpr const char* kBadLevelCaption = "Bad level data";
