// The table of item families (see item_family.h). A family's row names what its own
// files define.
#include "match3/items/item_family.h"

#include <array>
#include <cstdint>

#include "match3/items/bomb_items.h"
#include "match3/items/bonus_item.h"
#include "match3/items/bottle_item.h"
#include "match3/items/box_item.h"
#include "match3/items/cannon_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/drop_item.h"
#include "match3/items/fire_source_item.h"
#include "match3/items/fog_cover.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/key_item.h"
#include "match3/items/kolba_item.h"
#include "match3/items/leaf_item.h"
#include "match3/items/m3_item.h"
#include "match3/items/snow_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stone_item.h"
#include "match3/items/stump_item.h"
#include "match3/items/toggle_button_item.h"
#include "match3/items/trunk_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"

namespace {

using A = EM3ItemAttribute;
using E = EM3CellExtra;
using P = EM3Pass;
using H = EM3SwapHook;
using T = EM3SwapTrial;

// The board's own cell rules, which take their places in the orders as a family does.
void HitWalls(CM3& board, const CM3MatchMask& mask, bool) { board.HitWallsNextToMatches(mask); }
// The pass flag is ignored; the number of moves made so far is handed on in its place.
void BlackFog(CM3& board, const CM3MatchMask& mask, bool) { board.UpdateBlackFog(mask, board.Turn().movesMade); }
void Freeze(CM3&, CM3Cell& cell) { cell.frozen = true; }
// This creates the particles of the cell and changes no field of the cell itself.
void DarkenWithBlackFog(CM3& board, CM3Cell& cell) { board.CreateCellParticles(cell.column, cell.row); }
// The cell below an item with the generator mark makes new figures.
void MarkGenerator(CM3& board, CM3Cell& cell) {
    // Rows count downwards, so the cell above has the smaller row, and row 0 has none.
    CM3Cell* above = cell.row > 0 ? board.GetCell(cell.column, cell.row - 1) : nullptr;
    // The mark lives on the item, not on the cell: the attribute on (3, 5) marks the item in (3,
    // 4). That item must therefore exist before this runs, and with an empty cell above the
    // attribute has no effect.
    if (above && above->item) above->item->generatorMark = true;
}

// The order of the rows does not set the order of passes, hooks or trials; that comes from the
// enumerators, which Placed uses as indices. It matters only if two rows claim the same place,
// where the later row replaces the earlier. A list left out of a row is empty and claims nothing.
// All kinds of one row share its layers, as the two bomb kinds do.
const std::initializer_list<CM3ItemFamily> kFamilies = {
    {.name = "board cells",
     .cellExtras = {{E::Frozen, Freeze}, {E::BlackFog, DarkenWithBlackFog}, {E::ForceTileGeneration, MarkGenerator}},
     .passes = {{P::BlackFog, BlackFog}, {P::Walls, HitWalls}}},
    {.name = "creatures",
     .cellExtras = {{E::Zhuk, m3_creatures::CreateFromLevel}},
     .passes = {{P::Creatures, m3_creatures::WakeCreatures}},
     .swapHooks = {{H::DecreaseCreatureWait, m3_creatures::DecreaseCreatureWait}}},
    {.name = "standard figures",
     .kinds = {M3Kind_Standart},
     .makers = {{A::Item, m3_standart::MakeFigure}},
     .layers = {14, 27}},
    {.name = "coins",
     .kinds = {M3Kind_Coin},
     .makers = {{A::Coin, m3_coins::MakeCoin}},
     .passes = {{P::Coins, m3_coins::ReactCoinsToMatch}},
     .swapHooks = {{H::ClearCoinHalfFlags, m3_coins::ClearCoinHalfFlags}},
     .trials = {{T::JoinsCoinHalves, m3_coins::TrialSwapJoinsCoinHalves}},
     .layers = {13, 27}},
    {.name = "keys",
     .kinds = {M3Kind_Key},
     .makers = {{A::Key, m3_keys::MakeKey}},
     .passes = {{P::Keys, m3_keys::ReactKeysToMatch}},
     .trials = {{T::KeyToLock, m3_keys::TrialSwapKeyToLock}},
     .layers = {17}},
    {.name = "drops",
     .kinds = {M3Kind_Kaplja},
     .makers = {{A::Kaplja, m3_drops::MakeKaplja}},
     .trials = {{T::FeedsDrop, m3_drops::TrialSwapFeedsDrop}},
     .layers = {17, 27}},
    {.name = "bottles", .kinds = {M3Kind_Bottle}, .makers = {{A::Bottle, m3_bottles::MakeBottle}}, .layers = {14, 27}},
    {.name = "bonuses",
     .kinds = {M3Kind_Bonus},
     .makers = {{A::Bonus, m3_bonuses::MakeBonus}},
     .passes = {{P::BonusSpawns, m3_bonuses::MarkBonusSpawns}, {P::Bonuses, m3_bonuses::ReactBonusesToMatch}},
     .swapHooks = {{H::MarkRestingBonuses, m3_bonuses::MarkRestingBonuses}},
     .layers = {18, 27}},
    {.name = "bombs and bomb buttons",
     .kinds = {M3Kind_BombBombButton, M3Kind_BombButton},
     .makers = {{A::BombButtonItem, m3_bombs::MakeBombButtonItem}, {A::BombBombButton, m3_bombs::MakeBombBombButton}},
     .cellExtras = {{E::BombButton, m3_bombs::MakeCellBombButton}},
     .passes = {{P::BombButtons, m3_bombs::PressBombButtonsNextToMatch}},
     .layers = {4, 10, 27, 33}},
    {.name = "boxes",
     .kinds = {M3Kind_Box},
     .makers = {{A::Box, m3_boxes::MakeBox}},
     .passes = {{P::Boxes, m3_boxes::HitBoxesNextToMatch}},
     .layers = {22, 27}},
    {.name = "stones",
     .kinds = {M3Kind_Stone},
     .makers = {{A::Stone, m3_stones::MakeStone}},
     .passes = {{P::Stones, m3_stones::HitStonesNextToMatch}},
     .layers = {20, 21, 27}},
    {.name = "leaves",
     .kinds = {M3Kind_Leaf},
     .makers = {{A::Bricks, m3_leaves::MakeLeaf}},
     .passes = {{P::Leaves, m3_leaves::HitLeavesNextToMatch}},
     .layers = {14}},
    {.name = "snow", .kinds = {M3Kind_Snow}, .makers = {{A::Snow, m3_snow::MakeSnow}}, .layers = {14}},
    {.name = "cannons",
     .kinds = {M3Kind_Cannon},
     .makers = {{A::Cannon, m3_cannons::MakeCannon}},
     .passes = {{P::Cannons, m3_cannons::FireCannonsNextToMatch}},
     .layers = {16, 27, 33}},
    {.name = "fire",
     .kinds = {M3Kind_FireSource},
     .makers = {{A::FireSource, m3_fire::MakeFireSource}},
     .passes = {{P::Fire, m3_fire::SpreadFire}},
     .swapHooks = {{H::CountDownBurningCells, m3_fire::CountDownBurningCells}},
     .layers = {12, 27}},
    {.name = "fog",
     .cellExtras = {{E::Fog, m3_fog::CreateFog}},
     .passes = {{P::Fog, m3_fog::ClearFogNextToMatch}}},
    {.name = "flasks", .kinds = {M3Kind_Kolba}, .makers = {{A::Kolba, m3_flasks::MakeKolba}}, .layers = {14, 22, 27}},
    {.name = "iron boxes",
     .kinds = {M3Kind_MovingObject},
     .makers = {{A::MovingObject, m3_iron_boxes::MakeMovingObject}},
     .passes = {{P::MovingObjects, m3_iron_boxes::MoveObjectsNextToMatch}},
     .swapHooks = {{H::ArmMovingObjects, m3_iron_boxes::ArmMovingObjects}},
     .layers = {22, 27}},
    {.name = "stumps", .kinds = {M3Kind_Stump}, .makers = {{A::Stump, m3_stumps::MakeStump}}, .layers = {3, 27, 37}},
    {.name = "toggle buttons",
     .kinds = {M3Kind_ToggleButton},
     .makers = {{A::ToggleButton, m3_toggles::MakeToggleButton}},
     .passes = {{P::ToggleButtons, m3_toggles::PressToggleButtonsNextToMatch}},
     .layers = {4, 24, 27},
     .afterItems = m3_toggles::LinkCells,
     .hintCells = m3_toggles::HintCells},
    {.name = "trunks",
     .kinds = {M3Kind_Trunk},
     .makers = {{A::Trunk, m3_trunks::MakeTrunk}},
     .passes = {{P::Trunks, m3_trunks::OpenTrunksNextToMatch}},
     .layers = {4, 14, 27, 37}},
};

// Kinds are used directly as indices, so this must be one more than the highest kind. A new kind
// numbered above M3Kind_Kolba needs this line changed, or its row entry is skipped when the table
// is turned round.
constexpr int kKinds = M3Kind_Kolba + 1;
// M3LayerMasks returns the layers array by reference under the header's size, so the two sizes
// have to agree.
static_assert(kKinds == kM3KindSlots);

// The table turned round: each place of each order to the one row that takes it.
struct Places {
    // The braces set each slot to null at the start, which is how a place without a row is told
    // from a taken one.
    std::array<CM3ReactionPass, size_t(P::Count)> passes{};
    std::array<CM3SwapHookRun, size_t(H::Count)> hooks{};
    std::array<CM3SwapTrialRun, size_t(T::Count)> trials{};
    std::array<CM3ItemMaker, size_t(A::Count)> makers{};
    std::array<CM3CellSetUp, size_t(E::Count)> extras{};
    // Points at the rows inside kFamilies, not at copies.
    std::array<const CM3ItemFamily*, kKinds> families{};
    // One bit for each layer, so a layer number has to stay between 0 and 63.
    std::array<uint64_t, kKinds> layers{};
};

const Places& Placed() {
    // Built on the first lookup and kept for the rest of the run. Later changes to a row's data
    // would not be seen here.
    static const Places places = [] {
        Places p;
        // The loop variable must be a reference: its address is stored below, and the address of a
        // copy would dangle after the step.
        for (const CM3ItemFamily& f : kFamilies) {
            for (const CM3FamilyPass& x : f.passes) p.passes[size_t(x.pass)] = x.run;
            for (const CM3FamilySwapHook& x : f.swapHooks) p.hooks[size_t(x.hook)] = x.run;
            for (const CM3FamilyTrial& x : f.trials) p.trials[size_t(x.trial)] = x.run;
            for (const CM3FamilyMaker& x : f.makers) p.makers[size_t(x.attribute)] = x.make;
            for (const CM3FamilyCellExtra& x : f.cellExtras) p.extras[size_t(x.extra)] = x.setUp;
            for (int kind : f.kinds) {
                // A kind outside the arrays is skipped without a message, and then has neither a
                // family nor layers.
                if (kind < 0 || kind >= kKinds) continue;
                p.families[size_t(kind)] = &f;
                // The bits are gathered with OR: the iron boxes' layers 22 and 27 give 0x8400000.
                // The one is widened to 64 bits before the shift because layers such as 33 and 37
                // do not fit in 32 bits.
                for (int layer : f.layers) p.layers[size_t(kind)] |= uint64_t(1) << layer;
            }
        }
        return p;
    }();
    return places;
}

}  // namespace

const std::initializer_list<CM3ItemFamily>& M3ItemFamilies() { return kFamilies; }

// The five lookups below index without a range check, so Count must not be passed. A caller has to
// test the result for null before calling through it.
CM3ReactionPass M3PassRun(EM3Pass pass) { return Placed().passes[size_t(pass)]; }
CM3SwapHookRun M3SwapHookRun(EM3SwapHook hook) { return Placed().hooks[size_t(hook)]; }
CM3SwapTrialRun M3SwapTrialRun(EM3SwapTrial trial) { return Placed().trials[size_t(trial)]; }
// Null here means that no row makes an item for the attribute, which differs from a maker that
// runs and returns null.
CM3ItemMaker M3ItemMakerOf(EM3ItemAttribute attribute) { return Placed().makers[size_t(attribute)]; }
CM3CellSetUp M3CellExtraSetUp(EM3CellExtra extra) { return Placed().extras[size_t(extra)]; }

// Takes any int: a kind out of range gives null, just as a kind in range that no row owns.
const CM3ItemFamily* M3FamilyOfKind(int kind) {
    return kind >= 0 && kind < kKinds ? Placed().families[size_t(kind)] : nullptr;
}

// The reference stays valid for the rest of the run, so a caller may keep it and test bits itself
// instead of calling M3KindDrawsOn for each item and layer.
const std::array<uint64_t, kM3KindSlots>& M3LayerMasks() { return Placed().layers; }

bool M3KindDrawsOn(int kind, int layer) {
    // The layer has to be checked before the shift, because shifting a 64-bit value by 64 or more,
    // or by a negative number, is undefined.
    if (kind < 0 || kind >= kKinds || layer < 0 || layer >= 64) return false;
    // Brings the layer's bit down to bit 0. For stones, with layers 20, 21 and 27, layer 21 gives
    // true and layer 22 gives false.
    return (Placed().layers[size_t(kind)] >> layer) & 1;
}
