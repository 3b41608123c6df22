// CM3: the match-3 screen and its board of 21 columns by 11 rows.
//
// Rules:
// - One board at a time. Its cells, items and effects are handed the board when they
//   are made; g_m3 points at it from Init until it is destroyed only for what outside
//   the board needs it (the HUD's post-render hook). The picture sets' cell ranges
//   reach it through the hook it installs for that time (pictures_links).
// - The board's state is a few private records (m3_records.h, m3_grid.h), each
//   changed by one part of the board: the level start (m3_level.cpp), the turn rules
//   (m3_turn_rules.cpp), the mouse input (m3_input.cpp), the frame update and its
//   dialogs (m3_flow.cpp); the tutorial bubble is opened by OpenTutorialHint
//   (m3_tutorial_bubbles.cpp). Everything else reads them through the views below
//   and changes the board only through its operations.
// - The board owns its grid of cells and the items queued on its dying list.
//   Removal during an update only marks (dying, death finished); the board deletes.
// - The item families (match3/items/) and the creatures take their places in the
//   board's fixed orders through one table (items/item_family.h); the hint manager
//   sits beside the board (m3_hint_manager.h).
// - Rules run without graphics: nothing here needs a window or a device, and a
//   missing picture, sound or dialog only draws or plays nothing.
// - A level that cannot be played (a file that is missing, empty or cut short, or
//   whose figures have fewer than two usable colours) is reported with an error box
//   and never counted as won: the first Update reports 1115 to the parent, with no
//   transfer started.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/pictures/message.h"
#include "match3/m3_assets.h"
#include "match3/items/item_family.h"
#include "match3/m3_cell.h"
#include "match3/m3_grid.h"
#include "match3/m3_hint_manager.h"
#include "match3/m3_records.h"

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

class CM3 : public CMessage {
public:
    CM3();
    ~CM3() override;
    CM3(const CM3&) = delete;
    CM3& operator=(const CM3&) = delete;

    void OnMessage(int code, CPicturesSet* sender) override;

    // --- frame update and level end (m3_flow.cpp) ---
    // The frame step, the steps below in their order; every clock runs on dt divided
    // by the board's time scale.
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
    // Sets g_m3, the picture sets' board-cell hook and the parent, loads the assets
    // and the board definition, makes the HUD.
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
    CM3CellRange Cells() const { return CM3CellRange(grid_.AllSlots()); }
    // A new cell at a position inside the board (replacing any there), its corner
    // from the current geometry; null outside the board.
    CM3Cell* AddCell(int column, int row);
    // Deletes the cell at a position and what it holds; it becomes a hole.
    void RemoveCell(int column, int row);
    // The same once the frame's cell updates are over (a cell is never removed inside
    // an update); until then the cell stays as it is.
    void RemoveCellAfterUpdates(int column, int row);
    // Removes those cells (the frame update, after the cells' updates and before the
    // match pass and the falls).
    void RemoveQueuedCells();
    // Origin + cell size x index (no range check).
    void CellToScreen(int column, int row, double* x, double* y) const {
        *x = grid_.originX + double(grid_.cellWidth) * column;
        *y = grid_.originY + double(grid_.cellHeight) * row;
    }
    // A particle system of that board description fired at the cell's centre; null
    // when the description is missing.
    std::unique_ptr<CParticleSystem> FireAtCellCentre(const CM3Cell& cell, const char* description) const;
    // The same for a description already looked up (null: none).
    std::unique_ptr<CParticleSystem> FireAtCellCentre(const CM3Cell& cell, const CParticleSystemInfo* info) const;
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
    // The shards of a broken breakable edge, stored by that cell (a right or a bottom
    // edge).
    void StartEdgeShards(const CM3Cell& owner, bool right);
    void HitWallsNextToMatches(const CM3MatchMask& mask);
    void UpdateBlackFog(const CM3MatchMask& mask, int movesMade);
    void CreateCellParticles(int column, int row);

    // --- figures and moves ---
    int PickFigureColour(int column);
    // A palette entry drawn by chance among those the test allows; -1 when it allows
    // none.
    int DrawColour(const std::function<bool(int)>& allowed) const;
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
    // Re-colours the random figures until there is no match and at least one move.
    // When the attempts run out, the random figures are coloured one by one so that
    // none makes a run of three with those before it. False when that still leaves
    // a match or no move.
    bool RunInitialAnalysis();
    // That last resort.
    void ColourWithoutMatches();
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
    // The one tutorial-bubble slot that the checkpoints and the one-shot bubbles
    // (m3_tutorial_bubbles.h) share: a new bubble of that file and mode, owned by the
    // board, which deletes it when it reports its closing. An open bubble is deleted
    // first, with no fade.
    CHint& OpenTutorialHint(const char* fileName, int mode);
    // Asked once a closed tutorial bubble has gone: whether the board stays paused. It
    // never does, with hints on or off.
    bool QueryHintsOff() const;
    // The board is leaving (its figures fly off): no hint bubble opens.
    bool SuppressesHintBubbles() const { return screen_.leaving; }
    // A swap refused by a wall opened its bubble.
    void CountThroughWallHint() { ++selection_.throughWallHintsShown; }
    const CM3HintManager& Hints() const { return *hints_; }
    // The swap rule alone, without the through-wall hint that CanSwap may offer.
    bool SwapRuleAllows(int c1, int r1, int c2, int r2) const { return SwapAllowed(c1, r1, c2, r2, nullptr); }
    // The creatures' room: their id counter and fly-offs (changed only by
    // m3_creatures.cpp; the creatures themselves live in their cells).
    CM3CreatureRoom& CreatureRoom() { return creatures_; }
    const CM3CreatureRoom& CreatureRoom() const { return creatures_; }

    // --- views of the records (m3_records.h): for the drawing, the items, the parent
    // and the tests; each record is changed only by the part of the board it names ---
    const CM3Level& Level() const { return level_; }
    const CM3Outcome& Outcome() const { return outcome_; }
    const CM3Turn& Turn() const { return turn_; }
    const CM3Selection& Selection() const { return selection_; }
    const CM3Screen& Screen() const { return screen_; }
    const CM3BombFlash& BombFlash() const { return flash_; }
    const CM3Effects& Effects() const { return effects_; }
    const CM3Assets& Assets() const { return assets_; }
    const CM3BoardPictures& BoardPictures() const { return boardPictures_; }
    // What a finished level leaves for the parent to read before it deletes the board.
    const CM3Results& Results() const { return screen_.results; }
    int LevelRefused() const { return level_.refused; }
    // Reshuffle attempts made by the last reshuffle (bounded in one frame).
    int LastReshuffleAttempts() const { return turn_.lastReshuffleAttempts; }
    // The palette entry of a figure colour, or null.
    const CM3PaletteEntry* PaletteEntry(int colour) const {
        return colour >= 0 && colour < level_.file.paletteCount ? &level_.file.palette[size_t(colour)] : nullptr;
    }
    // The dim value while the board dims, else 1.
    double DimFactor() const { return screen_.dimState != 0 ? screen_.dimValue : 1.0; }

    // --- what the cells, items and effects may do to the board ---
    // The item list owned by the board: Destroy appends here.
    void QueueDying(std::unique_ptr<CM3Item> item);
    // A shard effect of those pieces from (x, y), a cell corner in screen pixels, on
    // the board's shard list.
    void StartShards(double x, double y, const CM3ShardPieces& pieces);
    // Something flies over the board from now on (the board owns it).
    void AddFlyingObject(std::unique_ptr<CM3FlyingObject> object);
    // Something moved or exploded: the board is not quiet.
    void ResetQuietTime() { turn_.quietTime = 0.0; }
    // An item falls: the board is not quiet, the highlight clear waits and no help
    // page is pending.
    void NoteItemFalling() {
        turn_.quietTime = 0.0;
        turn_.highlightClearTimer = 0.0;
        screen_.pendingHelpPage = 0;
    }
    // Something must finish before the board takes input again (this frame).
    void MarkBusy() { turn_.busy = true; }
    // The error box of a level cell whose item cannot be made as written, naming the
    // cell: "level\NNN.xml: Cell c of Line r <what>".
    void ReportCellFault(const CM3Cell& cell, const std::string& what) const;
    // A box was made: a won level counts as a box level once its boxes are gone.
    void NoteBoxOnBoard() { outcome_.boxLevel = true; }
    // The item of that cell was destroyed by a hit: it no longer counts as matched by
    // the player's last swap.
    void ForgetSwapAt(int column, int row);
    // A coin that the level's goal counts: made at the level start, or left by a
    // creature.
    void AddCoinToCollect() { ++level_.file.coinsToCollect; }
    // A coin of the level's goal has left the board (it was collected).
    void CountCollectedCoin() { ++outcome_.coinsCollected; }
    // Something on the board keeps the torches of the first frame burning: the first
    // frame state goes back to 0 (the cells' frame step, before the torches are armed).
    void ResetFirstFrameState() { screen_.firstFrameState = 0; }
    // The trunks' pass tells whether a trunk with contents has not opened yet.
    void SetTrunkBlocking(bool on) { turn_.trunkBlocking = on; }
    // The largest distance from its torch that a fire has reached (the fire's passes
    // raise it; the torches reset it once a large fire has died).
    int LargestFireDistance() const { return largestFireDistance_; }
    void SetLargestFireDistance(int distance) { largestFireDistance_ = distance; }
    // The items made for this board and not deleted yet, of a kind (0 to 19),
    // wherever they are (a cell's slots, a flask, a trunk, the dying list): with
    // none, no cell holds one. The item base counts its own making and deletion.
    int ItemsOfKind(int kind) const {
        return kind >= 0 && kind < kM3KindSlots ? itemsOfKind_[size_t(kind)] : 0;
    }
    void CountItemOfKind(int kind, int change) {
        if (kind >= 0 && kind < kM3KindSlots) itemsOfKind_[size_t(kind)] += change;
    }
    // The tiles lying under the board's cells, which the cells count as they change.
    const CM3TileTally& TileTally() const { return tileTally_; }
    CM3TileTally& TileTally() { return tileTally_; }
    // A bonus went off: the level counts it (its clock runs from the first move or
    // bonus).
    void CountBonusActivation() { ++turn_.bonusActivations; }
    // A bonus has been armed (by a swap) and may not have gone off yet: the bonuses'
    // spawn pass looks for the armed ones only while this holds, and clears it once
    // it has left none armed.
    bool BonusMayBeArmed() const { return bonusArmed_; }
    void SetBonusMayBeArmed(bool on) { bonusArmed_ = on; }
    // The dice asks for a reshuffle of the figures.
    void RequestReshuffle() { turn_.reshuffleRequested = true; }
    // A blast or a slide: the highlight clear starts its wait again.
    void ResetHighlightClearTimer() { turn_.highlightClearTimer = 0.0; }
    // The highlight clear's wait grows by dt while below limit; true on the frame it
    // reaches it.
    bool StepHighlightClearTimer(double dt, double limit) {
        if (turn_.highlightClearTimer >= limit) return false;
        turn_.highlightClearTimer += dt;
        return turn_.highlightClearTimer >= limit;
    }
    // The mask a bonus blast or a strike fills for the reaction passes.
    CM3MatchMask& ScratchMask() { return effects_.scratchMask; }

    // For tests and benchmarks only (the game never calls it): the board's records,
    // to set up a position that no level file makes or to reach a state that the game
    // never asks for.
    struct TestAccess {
        CM3Grid& grid;
        CM3Level& level;
        CM3Outcome& outcome;
        CM3Turn& turn;
        CM3Selection& selection;
        CM3Screen& screen;
        CM3BombFlash& flash;
        CM3Effects& effects;
        CM3Assets& assets;
        CM3BoardPictures& boardPictures;
    };
    TestAccess ForTesting() {
        return {grid_, level_, outcome_, turn_, selection_, screen_, flash_, effects_, assets_, boardPictures_};
    }

private:
    // Refuses the level being started: an error box now, 1115 from the next Update.
    void RefuseLevel(const std::string& why);
    void ShowLevelError(const std::string& text) const;
    // Reads the level file's cells and palette; false with the reason when the
    // level cannot be played.
    bool ReadLevelText(std::string_view text, const std::string& fileName, std::string* refusal);
    void MakeHud(const char* fileName);
    // The steps of the level start.
    struct CellBounds {
        int minC = kBoardColumns, maxC = -1, minR = kBoardRows, maxR = -1;
    };
    CellBounds FindGoalsAndBounds();
    bool AnyRandomFigure() const;
    void CentreBoard(const CellBounds& bounds);
    void ShowLevelHud();
    // The HUD file for the profile's modes and the goals of the level.
    const char* HudFileForModes() const;
    // Makes the HUD anew for the profile's modes (file, level ordinal, limit markers).
    void ReloadHud();
    void OnChildReport(int code);
    // The answers of the screen's dialogs, by dialog.
    void OnSkipOfferAnswer(int code);
    void OnConfirmReplayAnswer(int code);
    void OnLevelCompleteAnswer(int code);
    void OnLevelFailedAnswer(int code);
    void OnHudAnswer(int code);
    void OnMenuAnswer(int code);
    // After the level-complete or level-failed dialog is deleted.
    void LeavingTail();
    // The end of the coin transfer: the profile's coins, advance and best result.
    void FinishTransfer();
    std::unique_ptr<CPicturesSet> OpenDialog(const char* fileName);

    // The steps of the frame update, in their order.
    bool ReportRefusedLevel();
    void ShowCoinsLeft();
    void StepDimming(double t);
    // A pause flag or a tutorial hint holds the frame update (or no level is loaded).
    bool IsHeld() const;
    // The menu, help, a tutorial hint or the skip offer is open: no clock, no end.
    bool DialogHoldsTheBoard() const;
    void UpdateCells(double t);
    void ArmFireSourcesOnce();
    void UpdateEffects(double t);
    void RunLevelClock(double t);
    void StepLevelStart(double t);
    void ShowLimits();
    void StepLeaving(double t);
    void OfferSkip();
    void StepCoinTransfer(double t);
    void FadeMetGoals(double t);
    void ReleaseInitialAnalysisHold();

    // An item draws on a layer only when its family does.
    bool DrawsOn(const CM3Item* item, int layer) const;
    // The parts of a cell's drawing.
    void RenderCellItems(const CM3Cell* cell, int layer);
    void RenderTileLayer(const CM3Cell* cell, double a);
    void RenderBombButtonLayer(const CM3Cell* cell, double a);
    void RenderWallsLayer(const CM3Cell* cell, double a, bool shadow);
    void RenderBlackFogLayer(const CM3Cell* cell, double a);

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
    // The low byte of the colour of the figure in each cell of a snapshot, or, for any
    // other item or none, the top bit and the cell's index folded to 7 bits (no two
    // cells less than 128 apart share it, and a line of three spans 23); the slots
    // beyond the board hold such values too. Three equal keys in a line are a
    // candidate run, which the figures themselves then decide (a colour of 128 or more
    // may share its key with another cell's, which they turn down). A figure's key does
    // not depend on the cell it stands in, so a trial swap exchanges the two keys.
    static constexpr int kMatchKeySlots = 272;
    using CM3MatchKeys = std::array<uint8_t, kMatchKeySlots>;
    // The keys of the snapshot's items; with no snapshot, of the cells' items as they
    // are (the frame's match search, which takes no snapshot).
    void GatherMatchKeys(const CM3Snapshot* snapshot, CM3MatchKeys* keys) const;
    // The figure that the match search may use (at rest, in a usable cell, not kept
    // out of the analysis), or null.
    const CM3StandartItem* MatchableFigure(const CM3Item* item) const;
    // The match search on the keys of that snapshot, or of the cells as they are
    // (FindMatches).
    int CountRuns(const CM3Snapshot* snapshot, const CM3MatchKeys& keys, CM3MatchMask* mask) const;
    // Re-colours the reshuffle's figures until there is no match and at least one
    // move; false when no arrangement was found.
    bool ReshuffleFigures();
    // The dice in place of a figure of a board left with one move.
    void PlaceShuffleBonus();

    // Every frame time is divided by it.
    static constexpr double kTimeScale = 1.0;

    // First, so that they outlive every item and cell the board deletes.
    std::array<int, kM3KindSlots> itemsOfKind_{};
    CM3TileTally tileTally_;
    std::unique_ptr<CM3HintManager> hints_;
    CM3Assets assets_;
    CM3BoardPictures boardPictures_;
    CM3Grid grid_;
    CM3Level level_;
    CM3Outcome outcome_;
    CM3Turn turn_;
    CM3Selection selection_;
    CM3Screen screen_;
    CM3BombFlash flash_;
    CM3Effects effects_;
    CM3CreatureRoom creatures_;
    int largestFireDistance_ = 0;
    bool bonusArmed_ = false;
    const std::array<uint64_t, kM3KindSlots>& layerMasks_;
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
