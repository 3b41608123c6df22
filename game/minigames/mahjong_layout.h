// The mahjong pyramid's model: the layout file, the tiles standing in a grid of
// kMhjLevels levels of kMhjGridSize x kMhjGridSize half-tile cells, the rules that
// decide whether a tile is free and whether two tiles match, and the deal, which
// hands out the symbols in pairs along a removal order that can be played, so that
// every deal can be cleared.
//
// Rules:
// - Coordinates are half-tile units: a tile covers two columns and two rows, so
//   neighbours on one level lie two columns apart and tiles may be offset by half a
//   tile. Cells outside the grid count as empty.
// - The board owns its tiles, kept in layout order; a removed tile stays in the list
//   in state MhjTile_Removed. Only tiles in state MhjTile_OnBoard block others; a
//   tile in the slot (level kMhjSlotLevel) is always free.
// - Loading never trusts the file: a block outside the grid, beyond kMhjMaxBlocks,
//   without its coordinates or on a taken cell is left out or replaces the earlier
//   one, a fixed symbol outside 0..kMhjSymbolCount-1 fixes nothing, and an odd count
//   or a deal without a playable removal order refuses the whole layout (the board
//   is left empty). Each problem is one line of the load's report.
// - Random numbers come from the engine's generator: first the deal, then the fly-in
//   times, so a seeded engine gives the same deal.
// No window or device is needed. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CMhj;
class CMhjBoard;

constexpr int kMhjLevels = 8;
constexpr int kMhjGridSize = 40;
constexpr int kMhjSymbolCount = 20;
constexpr int kMhjMaxBlocks = 300;
// The level of the tile that lies in the slot.
constexpr int kMhjSlotLevel = 100;
// Symbols 0..kMhjFamilySize-1 form one family whose members all match each other.
constexpr int kMhjFamilySize = 4;
// How many times the deal looks for a removal order before it refuses the layout.
constexpr int kMhjMaxDealSearches = 50;
// Placing on the canvas: the step between neighbouring cells, the shift of each
// level up and to the right, a tile's drawn size, and the point the pyramid is
// centred on (less kMhjCentreShiftX).
constexpr double kMhjCellStep = 39;
constexpr double kMhjLevelShift = 10;
constexpr double kMhjTileWidth = 80;
constexpr double kMhjTileHeight = 50;
constexpr double kMhjCentreX = 683;
constexpr double kMhjCentreY = 320;
constexpr double kMhjCentreShiftX = 20;

enum EMhjTileState : int {
    MhjTile_OnBoard = 1,
    MhjTile_Removed = 2,
    MhjTile_InSlot = 3,  // during the deal: the tile set aside
};

class CMhjTile {
public:
    // The free-tile rules (see the rules above).
    bool IsSideBlocked() const;
    bool IsCovered() const;
    bool IsBlocked() const { return IsSideBlocked() || IsCovered(); }
    bool HasLeftNeighbour() const;
    // On the board or in the slot, and free: a tile the player may take.
    bool IsPlayable() const;

    // A click at a canvas point offered to this tile by the game (mahjong.cpp).
    void OnClick(CMhj& game, double x, double y);
    // Draws the tile as the game shows it now (mahjong.cpp).
    void Render(const CMhj& game) const;

    double sx = 0, sy = 0;  // top-left corner on the canvas
    int x = 0, y = 0, h = 0;
    int state = MhjTile_OnBoard;
    int symbol = 0;
    int fixedSymbol = -1;  // the block's t, -1 when it has none
    double appearStart = 0, appearEnd = 0;  // fly-in window, seconds
    double flashClock = 0;                  // shake of a tile clicked while not free
    bool flashing = false;
    double removalClock = 0;  // 0..1 while the tile slides away after a match
    bool removing = false;
    int direction = 1;  // -1 or +1, the side it slides to
    CMhjBoard* board = nullptr;

private:
    // The left (-1) or right (+1) half of the side test.
    bool HasSideNeighbour(int side) const;
};

// One step of the deal's removal order: the tile set aside (into the slot) before
// this pair, or null, then the two tiles of the pair in the order they are taken.
struct CMhjDealStep {
    CMhjTile* setAside = nullptr;
    CMhjTile* first = nullptr;
    CMhjTile* second = nullptr;
};

class CMhjBoard {
public:
    static constexpr const char* kLayoutFile = "graph\\pyramid\\Layout.xml";
    static constexpr const char* kProblemCaption = "Cannot use mahjong layout";

    CMhjBoard() = default;
    CMhjBoard(const CMhjBoard&) = delete;
    CMhjBoard& operator=(const CMhjBoard&) = delete;

    // Reads kLayoutFile for the level, deals and places (LoadText); when anything was
    // wrong, one error box (CLoadProblems) tells every problem, each naming the file
    // and the level. False when the board is empty.
    bool Load(int level);
    // The same from a NUL-terminated layout text (null: no file); problems are
    // appended to *problems.
    bool LoadText(const char* text, int level, std::vector<std::string>* problems);

    // The steps of LoadText. Read clears the board and reads the blocks of the level
    // and their bounds (false: nothing usable, or an odd count, with the board left
    // empty); Deal gives the symbols for the level's number of kinds (false:
    // refused); Place sets the bounds, the corners and the fly-in times.
    bool Read(const char* text, int level, std::vector<std::string>* problems);
    bool Deal(int level, std::vector<std::string>* problems);
    void Place();
    void Clear();
    // One block of the layout: a tile in its cell, appended to the list (a block on a
    // taken cell replaces the earlier tile in both). Null when it lies outside the
    // grid (a problem line) or the board is full (kMhjMaxBlocks).
    CMhjTile* AddBlock(int x, int y, int h, int fixedSymbol, std::vector<std::string>* problems);

    // The tile standing in a cell, null outside the grid.
    CMhjTile* Cell(int h, int x, int y) const;
    // Takes a tile out of its cell (into the slot), and puts it back.
    void TakeOut(CMhjTile* tile);
    void PutBack(CMhjTile* tile);

    static bool SymbolsMatch(int a, int b);
    // The symbol kinds a level deals: 16, 17, 18, 19 for levels 1 to 4, then 20
    // (a level below 1 deals as level 1).
    static int KindsForLevel(int level);
    // Counts the pairs of playable tiles that match and remembers the last pair found
    // (later tile first) and the last playable tile looked at as a first tile; when
    // no tile but the last one was looked at, the last one is the single tile when it
    // is playable, so that a hint always has a tile to point at.
    int CountPairs();
    CMhjTile* PairA() const { return pairA_; }
    CMhjTile* PairB() const { return pairB_; }
    CMhjTile* Single() const { return single_; }

    const std::vector<std::unique_ptr<CMhjTile>>& Tiles() const { return tiles_; }
    int TopLevel() const { return topLevel_; }
    int MinColumn() const { return minX_; }
    int MaxColumn() const { return maxX_; }
    int MinRow() const { return minY_; }
    int MaxRow() const { return maxY_; }
    double OriginX() const { return originX_; }
    double OriginY() const { return originY_; }
    // The last deal's removal order, and how many searches it took.
    const std::vector<CMhjDealStep>& RemovalOrder() const { return order_; }
    int Searches() const { return searches_; }

private:
    // The top level and the bounding columns and rows of the tiles.
    void ComputeBounds();
    bool FindRemovalOrder();
    CMhjTile* Pick(const CMhjTile* other, bool asideAllowed);
    bool FixedPairsMatch() const;

    std::vector<std::unique_ptr<CMhjTile>> tiles_;
    CMhjTile* grid_[kMhjLevels][kMhjGridSize][kMhjGridSize] = {};
    int topLevel_ = 1;
    int minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    double originX_ = 0, originY_ = 0;
    std::vector<CMhjDealStep> order_;
    CMhjTile* setAside_ = nullptr;
    int searches_ = 0;
    CMhjTile* pairA_ = nullptr;
    CMhjTile* pairB_ = nullptr;
    CMhjTile* single_ = nullptr;
};
