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

