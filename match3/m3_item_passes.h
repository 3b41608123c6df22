// The entry points of the item families whose items are still to come, by family:
// their makers, passes, hooks and trials (to which their rows in the table of
// families, match3/items/item_families.cpp, point) and the few questions the board's
// core asks of them. Until a family lands each does nothing, makes no item (the cell
// stays empty) or answers "none"; the family then defines its entries in its own
// files in match3/items/, and its stand-ins here go. Main thread only.
#pragma once

#include <memory>

#include "match3/m3_types.h"

class CM3;
class CM3Cell;
class CM3Item;
class CM3StandartItem;

namespace m3_bottles {
std::unique_ptr<CM3Item> MakeBottle(CM3& board, CM3Cell& cell);
}  // namespace m3_bottles

namespace m3_bonuses {
std::unique_ptr<CM3Item> MakeBonus(CM3& board, CM3Cell& cell);
void MarkBonusSpawns(CM3& board, const CM3MatchMask& mask, bool);
void ReactBonusesToMatch(CM3& board, const CM3MatchMask& mask, bool forced);
void MarkRestingBonuses(CM3& board);
// The bonus type of a bonus item (0 for anything else).
int BonusType(const CM3Item* item);
// A bonus item may fall: type 2 with its rest hold, neither fired nor armed.
bool MayFall(const CM3Item* item);
// The bonus that a cell's pending bonus of that type becomes; null for none.
std::unique_ptr<CM3Item> MakePendingBonus(CM3Cell& cell, int type);
// A click on a cell for the bonus selection; (-1, -1) cancels a pending one.
void OnBonusClicked(CM3& board, int column, int row);
// A bonus item's lightnings, drawn with its cell on layer 37.
void RenderLightnings(CM3Item& item);
// The clear of the highlights after the blasts and flights (frame update).
void ClearHighlightsAfterDelay(CM3& board, double dt);
}  // namespace m3_bonuses

namespace m3_cannons {
std::unique_ptr<CM3Item> MakeCannon(CM3& board, CM3Cell& cell);
void FireCannonsNextToMatch(CM3& board, const CM3MatchMask& mask, bool);
}  // namespace m3_cannons
