// Players for the board: step it with a fixed frame time, list the moves it accepts,
// choose one (a searching player prefers moves that clear goal tiles) and make it by
// DoSwap or by mouse events at cell centres. Every loop is bounded in frames and
// moves, so a board that never settles or never ends fails a test instead of
// hanging it.
//
// Without a main window nobody updates the picture sets, so a step also updates
// every live set after the board, as the widget manager does in the program.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/pictures/message.h"
#include "framework/pictures/pictures_set.h"
#include "game/hint.h"
#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/bottle_item.h"
#include "match3/items/cannon_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/fire_source_item.h"
#include "match3/items/key_item.h"
#include "match3/items/kolba_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stump_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "match3/m3_records.h"

namespace m3play {

constexpr double kFrame = 1.0 / 60.0;
// Board time one settle may take before the harness gives up.
constexpr int kSettleFrames = 60 * 20;
// Frames a board must stay ready before a move is made: a cell emptied by a match
// is refilled by the frame after, so one ready frame is not enough.
constexpr int kReadyFrames = 3;

// A swap of two neighbouring cells, or two clicks on one cell holding a bonus (both
// cells the same).
struct Move {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool operator==(const Move&) const = default;
    bool Clicks() const { return c1 == c2 && r1 == r2; }
};

inline std::string ToString(const Move& m) {
    return "(" + std::to_string(m.c1) + "," + std::to_string(m.r1) + ")-(" + std::to_string(m.c2) + "," +
           std::to_string(m.r2) + ")";
}

// The parent of a board: keeps every code reported to it.
class ReportRecorder : public CMessage {
public:
    void OnMessage(int code, CPicturesSet*) override { codes.push_back(code); }
    bool Got(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
};

// Updates every live picture set once. A set's update may report to its owner, who
// may delete that set or others: each one is looked up again before its turn.
inline void UpdatePictureSets(double dt) {
    const std::vector<CPicturesSet*> sets = CPicturesSet::LiveSets();
    for (CPicturesSet* set : sets) {
        const auto& live = CPicturesSet::LiveSets();
        if (std::find(live.begin(), live.end(), set) != live.end()) set->Update(float(dt), true);
    }
}

// A tutorial bubble shown for more than a second is clicked away, as a player
// would: a press and a release on the canvas below the board.
inline void CloseBubbleAsAPlayer(const CM3& board) {
    const CHint* bubble = board.Screen().tutorialHint.get();
    CPicturesSet* set = bubble ? bubble->Set() : nullptr;
    if (!set || set->Age() <= CHint::kMinShownSeconds + kFrame) return;
    set->OnLButtonDown(683, 760);
    set->OnLButtonUp(683, 760);
}

// One frame of the board and its dialogs.
inline void Step(CM3& board, double dt = kFrame) {
    board.Update(dt);
    UpdatePictureSets(dt);
    CloseBubbleAsAPlayer(board);
}

inline void StepFrames(CM3& board, int frames) {
    for (int i = 0; i < frames; ++i) Step(board);
}

// Steps until done() holds (checked before each frame); false when maxFrames ran out.
template <class Done>
bool StepUntil(CM3& board, Done done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(board);
    }
    return done();
}

// Every cell's item at rest, nothing falling into a cell, no cell held empty for a
// moment after a match or an explosion (it is refilled once the hold ends), and no
// cell locked by something on its way (an iron box sliding, a figure flying).
inline bool ItemsAtRest(const CM3& board) {
    for (const CM3Cell* cell : board.Cells()) {
        if (!cell) continue;
        if (cell->incomingItem || cell->blockTime > 0.0 || cell->explosionTime > 0.0) return false;
        // (A flask covers its cells for as long as it stands.)
        for (int lock = 0; lock < kM3LockCount; ++lock)
            if (lock != M3Lock_Flask && cell->locks[size_t(lock)]) return false;
        if (cell->item && !cell->item->AtRest()) return false;
        // Figures on their way into a stump.
        if (CM3Cell::GetItemKind(cell) == M3Kind_Stump && !static_cast<const CM3StumpItem&>(*cell->item).flights.empty())
            return false;
        // Contents flying out of a trunk.
        if (const CM3TrunkItem* trunk = m3_trunks::TrunkIn(cell))
            for (const CM3TrunkContent& content : trunk->contents)
                if (content.state == 1) return false;
        // Figures moving inside a flask.
        if (const auto* flask = dynamic_cast<const CM3KolbaItem*>(cell->item.get()))
            for (const auto& figure : flask->held)
                if (figure && figure->swapping) return false;
    }
    return true;
}

// No creature appears or walks, and none owes the step a move gives it (it takes
// that step half a second or more after the move, when its animation loop ends).
inline bool CreaturesAtRest(const CM3& board) {
    for (const CM3Cell* cell : board.Cells()) {
        const CM3Creature& c = cell->creature;
        if (c.Here() && (c.state == M3Creature_Appearing || c.state == M3Creature_Walking)) return false;
        if (m3_creatures::OwesStep(*cell)) return false;
    }
    return true;
}

// No spark flies to a bomb, and no button still waits to send one to a bomb of its
// ordered group.
inline bool BombsAtRest(const CM3& board) {
    for (const auto& f : board.Effects().flyingObjects)
        if (f->type >= CM3FlyingObject::kBombSpark && f->type < CM3FlyingObject::kTileFlight) return false;
    for (const CM3Cell* cell : board.Cells()) {
        if (CM3Cell::GetItemKind(cell) != M3Kind_BombButton) continue;
        for (const auto& entry : static_cast<const CM3BombButtonItem*>(cell->item.get())->schedule)
            if (const CM3BombBombButtonItem* bomb = m3_bombs::BombIn(board.GetCell(entry.column, entry.row));
                bomb && !bomb->sparkSent)
                return false;
    }
    return true;
}

// A bottle waits for the calm after which it makes new drops in the Kaplja cells above
// it: it takes drops and none is on its way in its column.
inline bool BottleAwaitsRefill(const CM3& board) {
    constexpr double kRefillCalm = 0.55;
    if (board.Turn().quietTime > kRefillCalm) return false;
    for (const CM3Cell* cell : board.Cells()) {
        const CM3BottleItem* bottle = m3_bottles::AsBottle(cell->item.get());
        if (!bottle || !bottle->TakesDrop()) continue;
        bool dropAbove = false, refillCell = false;
        for (int r = cell->row - 1; r >= 0; --r) {
            const CM3Cell* above = board.GetCell(cell->column, r);
            if (!above) break;
            dropAbove = dropAbove || CM3Cell::GetItemKind(above) == M3Kind_Kaplja ||
                        CM3Item::GetKind(above->incomingItem.get()) == M3Kind_Kaplja;
            refillCell = refillCell || above->desc.Kaplja;
        }
        if (refillCell && !dropAbove) return true;
    }
    return false;
}

// No cannon ball is on its way, and no cannon with nothing left to hit waits for the
// quiet board it leaves on (the cells it stands in fill again once it has gone).
inline bool CannonsAtRest(const CM3& board) {
    for (const CM3Cell* cell : board.Cells())
        if (const CM3CannonItem* cannon = m3_cannons::CannonIn(cell);
            cannon && cannon->IsBreech() && (cannon->firing || (!cannon->dying && cannon->LineClear())))
            return false;
    return true;
}

// The board takes a move and the harness makes one: input allowed, no dialog in the
// way, the board, its creatures, its bombs and its cannons at rest, no bottle about to
// make its drops. (The board itself takes input while figures still fall or creatures
// walk; waiting for rest makes every move start from a settled board.)
inline bool ReadyForMove(const CM3& board) {
    return board.TakesInput() && ItemsAtRest(board) && CreaturesAtRest(board) && BombsAtRest(board) &&
           CannonsAtRest(board) && !BottleAwaitsRefill(board);
}

// Ready for a move, and no tile is in flight. A move whose events take frames to
// arrive waits for this: a tile that arrives meanwhile may meet the goals, and the
// level then refuses the move.
inline bool QuietForMove(const CM3& board) { return ReadyForMove(board) && board.Effects().flyingObjects.empty(); }

// The level is decided: a limit was reached or the goals were met.
inline bool LevelOver(const CM3& board) { return board.Outcome().ended || board.Outcome().outcomeShown; }

enum class Settle { Ready, Over, Timeout };

// Steps until the board has been ready for a move for kReadyFrames frames in a row,
// or the level is over.
inline Settle SettleForMove(CM3& board, int maxFrames = kSettleFrames) {
    int ready = 0;
    for (int i = 0; i < maxFrames; ++i) {
        if (LevelOver(board)) return Settle::Over;
        ready = ReadyForMove(board) ? ready + 1 : 0;
        if (ready >= kReadyFrames) return Settle::Ready;
        Step(board);
    }
    return Settle::Timeout;
}

// A bonus that two clicks fire (not the star and the two bombs that only a swap or
// a match beside them sets off) in a cell the player may select.
inline bool ClickableBonus(const CM3& board, int c, int r) {
    const CM3BonusItem* bonus = m3_bonuses::BonusIn(board.GetCell(c, r));
    if (!bonus || bonus->fired || bonus->type == 0 || !board.IsCellSelectable(c, r)) return false;
    if (bonus->appeared && bonus->appearedTime < 0.5) return false;
    return bonus->type != CM3BonusItem::kStar && bonus->type != CM3BonusItem::kStaticBomb &&
           bonus->type != CM3BonusItem::kRecoverable;
}

// The moves the board accepts now: neighbouring pairs the player may swap whose
// trial is accepted, left to right and top down (right neighbour before the one
// below), then the bonuses two clicks fire.
inline std::vector<Move> ValidMoves(CM3& board) {
    std::vector<Move> moves;
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            const Move pairs[2] = {{c, r, c + 1, r}, {c, r, c, r + 1}};
            for (const Move& m : pairs) {
                if (m.c2 >= kBoardColumns || m.r2 >= kBoardRows) continue;
                if (board.CanSwap(m.c1, m.r1, m.c2, m.r2) && board.TrySwap(m.c1, m.r1, m.c2, m.r2))
                    moves.push_back(m);
            }
        }
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c)
            if (ClickableBonus(board, c, r)) moves.push_back({c, r, c, r});
    return moves;
}

// Cells with a tile left on them.
inline int TilesLeft(const CM3& board) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells())
        if (cell && cell->tile) ++n;
    return n;
}

// Coins left on the board: the level is won only when none is.
inline int CoinsLeft(const CM3& board) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) n += CM3Cell::GetItemKind(cell) == M3Kind_Coin;
    return n;
}

// Would the figure of this palette colour remove that tile number.
inline bool ColourRemovesTile(const CM3& board, int colour, int tileNumber) {
    if (colour < 0 || colour >= board.Level().file.paletteCount) return false;
    const auto& tiles = board.Level().file.palette[colour].removeTiles;
    return std::find(tiles.begin(), tiles.end(), tileNumber) != tiles.end();
}

// The windows the move itself matches, the goal tiles its matched cells clear, the
// sleeping creatures on goal tiles it wakes (they then walk off their tiles), the
// blockers on goal tiles beside its matches (a box, stone or leaf it breaks, an iron
// box it may move off, a toggle button it presses that opens a tile), the matched
// figures it sends to a stump on goal tiles, and
// how near its matched cells come to what is left to reach: a tile, a coin, a way of
// a key, half or drop (Manhattan distance; 0 with nothing left), found on a swapped
// snapshot (the board is not touched).
// Its coin work weighs what it does for the coins: coins collected or uncovered
// beside its matches, a key, half or drop brought to its lock, other half or mould
// (the board's own trials of the swap), the cells it frees on a key's way to its
// lock, between two halves or under a drop above a mould. A move that takes a key
// or a half out of its row, or a drop up away from its mould, strands it (the player
// makes such a move only when there is no other).
struct MoveEffect {
    int windows = 0;
    int goalTiles = 0;
    int wakesOnTiles = 0;
    int blockersOnTiles = 0;
    int tileDistance = 0;
    int bombButtons = 0;  // bomb buttons it presses: button items beside it, cell buttons under it
    int stumpFeeds = 0;
    int itemWork = 0;  // flask openings it empties, awake trunks it opens
    int coinWork = 0;
    bool strands = false;
    bool dice = false;  // the move only reshuffles the board
    int cannonsFired = 0;  // cannons whose fuse it covers and that have something to hit
};

// Weights of the coin work.
constexpr int kCollectWeight = 6, kUncoverWeight = 4, kArrivalWeight = 8, kWayWeight = 2;

// Each position beside the cell (below, above, right, left) inside the board with no
// wall between, handed to visit(column, row).
template <class Visit>
void ForOpenSides(const CM3Cell& cell, Visit visit) {
    const struct {
        int dc, dr;
        bool walled;
    } sides[4] = {{0, 1, CM3Cell::HasBottomWall(&cell)},
                  {0, -1, CM3Cell::HasTopWall(&cell)},
                  {1, 0, CM3Cell::HasRightWall(&cell)},
                  {-1, 0, CM3Cell::HasLeftWall(&cell)}};
    for (const auto& s : sides) {
        const int c = cell.column + s.dc, r = cell.row + s.dr;
        if (!s.walled && c >= 0 && c < kBoardColumns && r >= 0 && r < kBoardRows) visit(c, r);
    }
}

// A cell of the mask lies beside the cell, with no wall between.
inline bool MaskedBeside(const CM3Cell& cell, const CM3MatchMask& mask) {
    bool masked = false;
    ForOpenSides(cell, [&](int c, int r) { masked = masked || mask[CellIndex(c, r)]; });
    return masked;
}

// Bomb buttons a match on the mask presses: button items beside a cell of the mask
// (no wall between) and cell-level buttons under it.
inline int BombButtonsPressed(const CM3& board, const CM3MatchMask& mask) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        if (cell->bombButton && !cell->bombButtonEffectFlag && mask[CellIndex(cell->column, cell->row)]) ++n;
        if (CM3Cell::GetItemKind(cell) != M3Kind_BombButton || cell->item->dying) continue;
        if (MaskedBeside(*cell, mask)) ++n;
    }
    return n;
}

// Cannons a match on the mask fires: at rest, its fuse cell in the mask and a cell in
// its line that stops a ball.
inline int CannonsFired(const CM3& board, const CM3MatchMask& mask) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        const CM3CannonItem* cannon = m3_cannons::CannonIn(cell);
        int c = 0, r = 0;
        if (cannon && !cannon->firing && !cannon->dying && cannon->FindTarget(&c, &r) &&
            mask[CellIndex(cannon->fuseColumn, cannon->fuseRow)])
            ++n;
    }
    return n;
}

// Cells on goal tiles for which holds(cell) beside a cell of the mask, with no wall
// between.
template <class Holds>
int OnTilesBeside(const CM3& board, const CM3MatchMask& mask, Holds holds) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells())
        if (cell->tile && holds(*cell) && MaskedBeside(*cell, mask)) ++n;
    return n;
}

inline int SleepersOnTilesBeside(const CM3& board, const CM3MatchMask& mask) {
    return OnTilesBeside(board, mask, [](const CM3Cell& cell) {
        return cell.creature.Here() && cell.creature.state == M3Creature_Asleep;
    });
}

inline int BlockersOnTilesBeside(const CM3& board, const CM3MatchMask& mask) {
    return OnTilesBeside(board, mask, [](const CM3Cell& cell) {
        const int kind = CM3Cell::GetItemKind(&cell);
        return kind == M3Kind_Box || kind == M3Kind_Stone || kind == M3Kind_Leaf || kind == M3Kind_MovingObject ||
               (cell.cover && cell.fog);
    });
}

// Toggle buttons a match presses that would open a goal tile they keep blocked.
inline int TogglesOpeningTilesBeside(const CM3& board, const CM3MatchMask& mask) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        const CM3ToggleButtonItem* button = m3_toggles::ToggleButtonIn(cell);
        if (!button || button->used || cell->blocked || !MaskedBeside(*cell, mask)) continue;
        bool opens = false;
        for (const auto* list : {&button->blockedCells, &button->unblockedCells})
            for (const CM3CellPos& p : *list)
                if (const CM3Cell* listed = board.GetCell(p.column, p.row); listed && listed->blocked && listed->tile)
                    opens = true;
        n += opens;
    }
    return n;
}

// Matched cells at the opening of a flask that still holds figures inside.
inline int FlaskOpeningsMatched(const CM3& board, const CM3MatchMask& mask) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        const auto* flask = dynamic_cast<const CM3KolbaItem*>(cell->item.get());
        if (!flask || !mask[CellIndex(flask->column, flask->OpeningRow())]) continue;
        for (const auto& figure : flask->held) n += figure != nullptr;
    }
    return n;
}

// Awake trunks beside a cell of the mask that none of their cells holds.
inline int AwakeTrunksTouched(const CM3& board, const CM3MatchMask& mask) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        const CM3TrunkItem* trunk = m3_trunks::TrunkIn(cell);
        if (!trunk || !trunk->hasContents || trunk->state != CM3TrunkItem::kAwake) continue;
        bool touched = false, held = false;
        for (int dc = 0; dc < 2; ++dc)
            for (int dr = 0; dr < 2; ++dr)
                if (const CM3Cell* part = board.GetCell(cell->column + dc, cell->row + dr)) {
                    held = held || part->blocked || part->iced || part->cover || part->creature.Present();
                    touched = touched || MaskedBeside(*part, mask);
                }
        n += touched && !held;
    }
    return n;
}

// A stump standing on a goal tile: the tile is cleared only once the stump has gone.
inline bool StumpOnTiles(const CM3& board, const CM3StumpItem& stump) {
    for (int dc = 0; dc < 2; ++dc)
        for (int dr = 0; dr < 2; ++dr)
            if (const CM3Cell* cell = board.GetCell(stump.column + dc, stump.row + dr); cell && cell->tile) return true;
    return false;
}

// Matched figures that fly into a stump on goal tiles (one that wants their colour).
inline int StumpFeedsOnTiles(const CM3& board, const CM3Snapshot& snap, const CM3MatchMask& mask) {
    int n = 0;
    for (int i = 0; i < kBoardCells; ++i) {
        if (!mask[i] || CM3Item::GetKind(snap[i]) != M3Kind_Standart) continue;
        const CM3StumpItem* stump =
            m3_stumps::StumpWaitingFor(board, static_cast<const CM3StandartItem*>(snap[i])->colour);
        if (stump && StumpOnTiles(board, *stump)) ++n;
    }
    return n;
}

// The cells on the way from (column, row) to (toColumn, toRow), both left out, along
// one row or one column.
template <class Visit>
void CellsBetween(int column, int row, int toColumn, int toRow, Visit visit) {
    const int dc = toColumn > column ? 1 : toColumn < column ? -1 : 0;
    const int dr = toRow > row ? 1 : toRow < row ? -1 : 0;
    for (int c = column + dc, r = row + dr; c != toColumn || r != toRow; c += dc, r += dr) visit(c, r);
}

// The coin items of the snapshot: each key with the nearest lock of its row, each
// left half with the nearest right half to its right, each drop with a mould below it
// in its column past figures only.
struct CoinWays {
    struct Way {
        int column, row, toColumn, toRow;
    };
    std::vector<Way> keys, halves, drops;
    bool held = false;  // a coin waits for the last creature
};

inline CoinWays FindCoinWays(const CM3Snapshot& snap) {
    CoinWays ways;
    auto item = [&](int c, int r) { return snap[size_t(CellIndex(c, r))]; };
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            const CM3Item* here = item(c, r);
            const int type = m3_coins::CoinType(here);
            if (type == M3Coin_HeldByCreature) ways.held = true;
            if (m3_keys::AsKey(here)) {
                int best = -1;
                for (int l = 0; l < kBoardColumns; ++l)
                    if (m3_coins::CoinType(item(l, r)) == M3Coin_Locked && (best < 0 || std::abs(l - c) < std::abs(best - c)))
                        best = l;
                if (best >= 0) ways.keys.push_back({c, r, best, r});
            }
            if (type == M3Coin_LeftHalf)
                for (int l = c + 1; l < kBoardColumns; ++l)
                    if (m3_coins::CoinType(item(l, r)) == M3Coin_RightHalf) {
                        ways.halves.push_back({c, r, l, r});
                        break;
                    }
            if (CM3Item::GetKind(here) == M3Kind_Kaplja)
                for (int l = r + 1; l < kBoardRows; ++l) {
                    const CM3Item* below = item(c, l);
                    const CM3BottleItem* bottle = m3_bottles::AsBottle(below);
                    if (m3_coins::CoinType(below) == M3Coin_Shape || (bottle && bottle->TakesDrop()))
                        ways.drops.push_back({c, r, c, l});
                    if (CM3Item::GetKind(below) != M3Kind_Standart) break;
                }
        }
    return ways;
}

// Coins beside a matched cell, with no wall between, that the coin pass would take
// (a plain coin whose dust is long gone) or uncover (a dusty one); a creature in the
// coin's cell keeps it, and so does fog over it (the match clears the fog: a fogged
// coin of any type counts as uncovered).
inline int CoinsBeside(const CM3& board, const CM3MatchMask& mask, int type) {
    int n = 0;
    for (const CM3Cell* cell : board.Cells()) {
        const CM3CoinItem* coin = m3_coins::AsCoin(cell->item.get());
        if (!coin || cell->creature.Here() || coin->uncoverTimer > 0.0 || !MaskedBeside(*cell, mask)) continue;
        if (cell->cover ? type == M3Coin_Dusty : coin->type == type) ++n;
    }
    return n;
}

// The cells a bonus of that type reaches from (c, r) as a mask, walls and shields
// aside: a cross of five for the dynamite, thirteen cells for the others, none for
// the dice.
inline CM3MatchMask BlastReach(const CM3& board, int type, int c, int r) {
    CM3MatchMask mask{};
    const int size = type == CM3BonusItem::kDice ? -1 : type == CM3BonusItem::kDynamite ? 1 : 2;
    for (int dc = -2; dc <= 2; ++dc)
        for (int dr = -2; dr <= 2; ++dr)
            if (std::abs(dc) + std::abs(dr) <= size && InBoard(c + dc, r + dr) && board.CellExists(c + dc, r + dr))
                mask[CellIndex(c + dc, r + dr)] = 1;
    return mask;
}

// What a match carries the fire to: from the burning cells and the lit torches along
// the matched cells it may enter (no wall between, no DisableFire, no goal tile), the
// frozen coins it melts, the snow it melts and the waiting torches it lights beside
// the cells it reaches, each weighed as the coin work it is.
inline int FireWork(const CM3& board, const CM3Snapshot& snap, const CM3MatchMask& mask) {
    std::vector<int> reached(kBoardCells, 0), frontier;
    for (const CM3Cell* cell : board.Cells())
        if (cell->fireState == 1 || (m3_fire::IsLitTorch(cell->item.get()) && cell->item->countdown <= 0.0)) {
            reached[size_t(CellIndex(cell->column, cell->row))] = 1;
            if (!cell->tile) frontier.push_back(CellIndex(cell->column, cell->row));
        }
    if (frontier.empty()) return 0;
    auto enters = [&](const CM3Cell& cell) {
        const int kind = CM3Item::GetKind(snap[size_t(CellIndex(cell.column, cell.row))]);
        return mask[size_t(CellIndex(cell.column, cell.row))] && !cell.desc.DisableFire && !cell.tile &&
               (kind == -1 || kind == M3Kind_Standart || kind == M3Kind_Bonus || kind == M3Kind_Bottle ||
                kind == M3Kind_BombBombButton);
    };
    int work = 0;
    while (!frontier.empty()) {
        const int i = frontier.back();
        frontier.pop_back();
        const CM3Cell* from = board.GetCell(i / kBoardRows, i % kBoardRows);
        ForOpenSides(*from, [&](int c, int r) {
            const CM3Cell* next = board.GetCell(c, r);
            if (!next) return;
            if (reached[i] == 2) {
                const CM3Item* item = snap[size_t(CellIndex(c, r))];
                if (m3_coins::CoinType(item) == M3Coin_Frozen) work += kArrivalWeight;
                if (CM3Item::GetKind(item) == M3Kind_Snow) work += kUncoverWeight;
                if (CM3Item::GetKind(item) == M3Kind_FireSource && !m3_fire::IsLitTorch(item)) work += kArrivalWeight;
            }
            const int j = CellIndex(c, r);
            if (reached[size_t(j)] || !enters(*next)) return;
            reached[size_t(j)] = 2;
            frontier.push_back(j);
        });
    }
    return work;
}

inline MoveEffect EffectOf(CM3& board, const Move& m) {
    CM3Snapshot snap;
    board.TakeSnapshot(&snap);
    std::swap(snap[CellIndex(m.c1, m.r1)], snap[CellIndex(m.c2, m.r2)]);
    CM3MatchMask mask{};
    MoveEffect e;
    e.windows = m.Clicks() ? 0 : board.FindMatches(snap, &mask);
    const CM3MatchMask matchedCells = mask;  // only a match clears a goal tile
    // A bonus moved or clicked scores by what its blast reaches from where it goes
    // off (a swapped star strikes all over the board: its own cell stands for it).
    const int movedType = m3_bonuses::BonusType(board.GetCell(m.c1, m.r1)->item.get());
    const int partnerType = m.Clicks() ? 0 : m3_bonuses::BonusType(board.GetCell(m.c2, m.r2)->item.get());
    if (movedType || partnerType) {
        const CM3MatchMask reach = movedType ? BlastReach(board, movedType, m.c2, m.r2)
                                             : BlastReach(board, partnerType, m.c1, m.r1);
        for (int i = 0; i < kBoardCells; ++i) mask[i] = mask[i] || reach[i];
        e.dice = e.windows == 0 && (movedType == CM3BonusItem::kDice || partnerType == CM3BonusItem::kDice);
    }

    // What the swap does without a match, and what it strands.
    for (auto [from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
        if (m.Clicks()) break;
        const int fr = from ? m.r2 : m.r1, tc = to ? m.c2 : m.c1, tr = to ? m.r2 : m.r1;
        const CM3Item* moved = snap[size_t(CellIndex(tc, tr))];
        const bool rowChanged = fr != tr;
        const CM3CoinItem* coin = m3_coins::AsCoin(moved);
        if (rowChanged && (m3_keys::AsKey(moved) || (coin && coin->IsHalf()))) e.strands = true;
        if (CM3Item::GetKind(moved) == M3Kind_Kaplja && tr < fr) e.strands = true;
    }
    if (!m.Clicks()) {
        if (m3_keys::TrialSwapKeyToLock(board, snap, m.c1, m.r1, m.c2, m.r2)) e.coinWork += kArrivalWeight;
        if (m3_coins::TrialSwapJoinsCoinHalves(board, snap, m.c1, m.r1, m.c2, m.r2)) e.coinWork += kArrivalWeight;
        if (m3_drops::TrialSwapFeedsDrop(board, snap, m.c1, m.r1, m.c2, m.r2)) e.coinWork += kArrivalWeight;
    }
    if (e.windows == 0 && !movedType && !partnerType) return e;

    e.coinWork += kCollectWeight * CoinsBeside(board, mask, M3Coin_Plain);
    e.coinWork += kUncoverWeight * CoinsBeside(board, mask, M3Coin_Dusty);
    e.coinWork += FireWork(board, snap, mask);
    const CoinWays ways = FindCoinWays(snap);
    auto matched = [&](int c, int r) { return mask[size_t(CellIndex(c, r))] != 0; };
    // A key walks over the matched cells next to it, and opens the lock its walk reaches.
    for (const CoinWays::Way& w : ways.keys) {
        const int d = w.toColumn > w.column ? 1 : -1;
        int c = w.column + d;
        while (c != w.toColumn && matched(c, w.row)) c += d;
        e.coinWork += kWayWeight * std::abs(c - d - w.column);
        if (c == w.toColumn) e.coinWork += kArrivalWeight;
    }
    for (const CoinWays::Way& w : ways.halves)
        CellsBetween(w.column, w.row, w.toColumn, w.toRow, [&](int c, int r) { e.coinWork += matched(c, r) ? kWayWeight : 0; });
    for (const CoinWays::Way& w : ways.drops)
        CellsBetween(w.column, w.row, w.toColumn, w.toRow, [&](int c, int r) { e.coinWork += matched(c, r) ? kWayWeight : 0; });

    e.wakesOnTiles = SleepersOnTilesBeside(board, mask);
    e.blockersOnTiles = BlockersOnTilesBeside(board, mask) + TogglesOpeningTilesBeside(board, mask);
    e.bombButtons = BombButtonsPressed(board, mask);
    e.cannonsFired = CannonsFired(board, mask);
    e.stumpFeeds = StumpFeedsOnTiles(board, snap, mask);
    e.itemWork = (FlaskOpeningsMatched(board, mask) > 0) + AwakeTrunksTouched(board, mask);
    // What is left to reach: the tiles, the coins a match beside takes or uncovers,
    // the ways of the keys, halves and drops, and the bomb buttons while coins are held.
    std::vector<std::pair<int, int>> targets;
    for (const CM3Cell* cell : board.Cells()) {
        const int type = m3_coins::CoinType(cell->item.get());
        if (cell->tile || type == M3Coin_Plain || type == M3Coin_Dusty ||
            (ways.held && CM3Cell::GetItemKind(cell) == M3Kind_BombButton))
            targets.push_back({cell->column, cell->row});
    }
    for (const auto* list : {&ways.keys, &ways.halves, &ways.drops})
        for (const CoinWays::Way& w : *list)
            CellsBetween(w.column, w.row, w.toColumn, w.toRow, [&](int c, int r) { targets.push_back({c, r}); });
    int nearest = -1;
    for (int i = 0; i < kBoardCells; ++i) {
        if (!mask[i]) continue;
        for (auto [tc, tr] : targets) {
            const int d = std::abs(tc - i / kBoardRows) + std::abs(tr - i % kBoardRows);
            if (nearest < 0 || d < nearest) nearest = d;
        }
        const CM3Cell* cell = board.GetCell(i / kBoardRows, i % kBoardRows);
        if (!cell || !cell->tile || !matchedCells[i]) continue;
        const CM3Item* item = snap[i];
        if (CM3Item::GetKind(item) != M3Kind_Standart) continue;
        if (ColourRemovesTile(board, static_cast<const CM3StandartItem*>(item)->colour, cell->tileNumber))
            ++e.goalTiles;
    }
    e.tileDistance = std::max(nearest, 0);
    return e;
}

// A seeded player: among the valid moves it takes one that wakes a creature sleeping
// on a goal tile or reaches a blocker on one (either would keep the tile from every
// match), else one that clears the most goal tiles and does the most coin work (or
// empties a flask or opens a trunk); when
// none does either, one that presses a bomb button (its bombs clear the cells around
// them and may free held coins) or fires a cannon (its ball breaks what it meets),
// else one that matches nearest to what is left to reach (so the figures around the
// tiles and coins keep changing). A move that strands a key, a half or a drop comes
// last. Ties are broken by its own generator, never the engine's, so it draws no
// number the board would otherwise draw.
class SearchingPlayer {
public:
    explicit SearchingPlayer(uint32_t seed) : state_(seed) {}

    bool Choose(CM3& board, Move* out) {
        const std::vector<Move> moves = ValidMoves(board);
        if (moves.empty()) return false;
        int best = -1;
        std::vector<Move> picks;
        for (const Move& m : moves) {
            const MoveEffect e = EffectOf(board, m);
            const int keepers = e.wakesOnTiles + e.blockersOnTiles + e.stumpFeeds;
            const int work = e.goalTiles + e.coinWork + e.itemWork;
            const int triggers = e.bombButtons + e.cannonsFired;
            // The dice only when nothing else is left.
            const int score = e.strands || e.dice ? 0
                                        : (keepers > 0 ? 10000 + 100 * keepers : 0) +
                                              (work > 0       ? 2000 + work
                                               : triggers > 0 ? 1000 + triggers
                                                              : std::max(1, 999 - e.tileDistance));
            if (score > best) {
                best = score;
                picks.clear();
            }
            if (score == best) picks.push_back(m);
        }
        *out = picks[Next() % picks.size()];
        return true;
    }

private:
    uint32_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    uint32_t state_;
};

// How a move is made.
enum class Input {
    Swap,    // CanSwap and DoSwap, as the mouse handlers end
    Clicks,  // press and release on the first cell, then on the second
    Drag,    // press on the first cell, move to the second, release there
    Mouse,   // clicks and drags in turn, starting with clicks
};

inline void CellCentre(const CM3& board, int c, int r, double* x, double* y) {
    board.CellToScreen(c, r, x, y);
    *x += board.CellWidth() / 2.0;
    *y += board.CellHeight() / 2.0;
}

// Makes the move the given way (Mouse counts as Clicks here).
inline void Perform(CM3& board, const Move& m, Input how) {
    double x1, y1, x2, y2;
    CellCentre(board, m.c1, m.r1, &x1, &y1);
    CellCentre(board, m.c2, m.r2, &x2, &y2);
    if (m.Clicks()) {
        // Two clicks on the bonus, as the board's mouse handlers make them.
        if (how == Input::Swap) {
            m3_bonuses::OnBonusClicked(board, m.c1, m.r1);
            m3_bonuses::OnBonusClicked(board, m.c1, m.r1);
            return;
        }
        for (int i = 0; i < 2; ++i) {
            board.OnMouseMove(x1, y1);
            board.OnMouseDown(x1, y1);
            board.OnMouseUp(x1, y1);
        }
        return;
    }
    switch (how) {
        case Input::Swap:
            if (board.CanSwap(m.c1, m.r1, m.c2, m.r2)) board.DoSwap(m.c1, m.r1, m.c2, m.r2);
            break;
        case Input::Clicks:
        case Input::Mouse:
            board.OnMouseMove(x1, y1);
            board.OnMouseDown(x1, y1);
            board.OnMouseUp(x1, y1);
            board.OnMouseMove(x2, y2);
            board.OnMouseDown(x2, y2);
            board.OnMouseUp(x2, y2);
            break;
        case Input::Drag:
            board.OnMouseMove(x1, y1);
            board.OnMouseDown(x1, y1);
            board.OnMouseMove((x1 + x2) / 2, (y1 + y2) / 2);
            board.OnMouseMove(x2, y2);
            board.OnMouseUp(x2, y2);
            break;
    }
}

// What one move did, seen once the board had settled after it.
struct MoveRecord {
    Move move;
    int ownWindows = 0;      // windows the swap itself matched
    int windows = 0;         // windows matched until the board settled (cascades add)
    int tilesCleared = 0;
    bool counted = false;    // the board counted the move
};

struct PlayResult {
    std::vector<MoveRecord> moves;
    bool over = false;        // the level was decided
    bool timedOut = false;    // a settle ran out of frames
    bool stuck = false;       // no valid move while the board was ready, for too long
    int Cascades() const {
        int n = 0;
        for (const MoveRecord& r : moves) n += r.windows > r.ownWindows ? 1 : 0;
        return n;
    }
};

// Plays until the level is decided or maxMoves were made. With no valid move the
// board is stepped on (a stuck board reshuffles itself after a quiet spell).
template <class Chooser>
PlayResult Play(CM3& board, Chooser& choose, Input how, int maxMoves) {
    PlayResult result;
    int idle = 0;
    while (int(result.moves.size()) < maxMoves) {
        const Settle s = SettleForMove(board);
        if (s == Settle::Over) {
            result.over = true;
            break;
        }
        if (s == Settle::Timeout) {
            result.timedOut = true;
            break;
        }
        Move m;
        if (!choose(board, &m)) {
            if (++idle > 10) {
                result.stuck = true;
                break;
            }
            StepFrames(board, 60);
            continue;
        }
        idle = 0;
        MoveRecord rec;
        rec.move = m;
        rec.ownWindows = EffectOf(board, m).windows;
        const int windowsBefore = board.Turn().matchedWindows, tilesBefore = TilesLeft(board),
                  movesBefore = board.Turn().movesMade;
        const bool drag = how == Input::Mouse && result.moves.size() % 2 == 1;
        Perform(board, m, drag ? Input::Drag : how);
        rec.counted = board.Turn().movesMade == movesBefore + 1;
        // Let the swap start before looking for rest again.
        Step(board);
        const Settle after = SettleForMove(board);
        rec.windows = board.Turn().matchedWindows - windowsBefore;
        rec.tilesCleared = tilesBefore - TilesLeft(board);
        result.moves.push_back(rec);
        if (after == Settle::Timeout) {
            result.timedOut = true;
            break;
        }
    }
    if (!result.over && !result.timedOut && LevelOver(board)) result.over = true;
    return result;
}

inline PlayResult Play(CM3& board, SearchingPlayer& player, Input how, int maxMoves) {
    auto choose = [&player](CM3& b, Move* m) { return player.Choose(b, m); };
    return Play(board, choose, how, maxMoves);
}

// Steps until the level's outcome dialog is open (complete or failed).
inline bool WaitForOutcome(CM3& board, int maxFrames = kSettleFrames) {
    return StepUntil(
        board,
        [&] { return board.Outcome().outcomeShown && (board.Screen().levelComplete || board.Screen().levelFailed); },
        maxFrames);
}

// Every cell as one number, for comparing boards: -1 a hole; else the colour of a
// standard figure, 100 + the kind of another item or 99 for no item, plus 1000 times
// the number of a tile left on the cell, plus 10000 times the kind and 100000 times
// the state of a creature there.
inline std::vector<int> BoardFace(const CM3& board) {
    std::vector<int> face(kBoardCells, -1);
    for (int i = 0; i < kBoardCells; ++i) {
        const CM3Cell* cell = board.GetCell(i / kBoardRows, i % kBoardRows);
        if (!cell) continue;
        const CM3Item* item = cell->item.get();
        if (!item) face[i] = 99;
        else if (item->kind == M3Kind_Standart) face[i] = static_cast<const CM3StandartItem*>(item)->colour;
        else face[i] = 100 + item->kind;
        if (cell->tile) face[i] += 1000 * cell->tileNumber;
        if (cell->creature.Here()) face[i] += 10000 * cell->creature.kind + 100000 * cell->creature.state;
    }
    return face;
}

}  // namespace m3play
