// The item families still to come, as the board sees them until each lands in its
// own files: no item, no effect, "none" (see m3_item_passes.h).
#include "match3/m3_item_passes.h"

#include "match3/items/m3_item.h"

