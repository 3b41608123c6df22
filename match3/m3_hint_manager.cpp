// The hint manager's checkpoints: loading, the targets they follow, the frame
// update that decides when one is due, the bubble it opens and the markers.
#include "match3/m3_hint_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/frame_anim.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/texture_region.h"
#include "framework/xml_document.h"
#include "game/hint.h"
#include "game/profile_manager.h"
#include "match3/items/bottle_item.h"
#include "match3/items/coin_item.h"
#include "match3/items/iron_box_item.h"
#include "match3/items/item_family.h"
#include "match3/items/m3_item.h"
#include "match3/items/standart_item.h"
#include "match3/items/stump_item.h"
#include "match3/m3.h"
#include "match3/m3_creatures.h"
#include "match3/m3_tutorial_bubbles.h"

namespace {

// With these values a blink lasts about 3.3 seconds. UpdateHintButton lights it while the whole
// part of the time left is odd, so 10 starts dark and 9.x, 7.x, 5.x, 3.x and 1.x give five
// flashes.
constexpr double kBlinkSeconds = 10.0;  // blink time at its start; it falls by 3 a second
constexpr double kBlinkSpeed = 3.0;
// Starting at 13 and falling by 4 a second, a marker lives 3.25 seconds. RenderMarkers draws its
// bolt while the whole part is odd.
constexpr double kMarkerSpeed = 4.0;
constexpr double kMarkerBlink = 13.0;
// For a cell 64 wide at x = 100 the hole runs from 91 to 175: 9 before the cell, and 64 + 20 in
// width, so 11 after it.
constexpr int kHoleMargin = 9;
constexpr int kHoleGrow = 20;
constexpr int kMaxHistoryDigits = 20;
constexpr int kMaxOnceNumber = 9;
constexpr const char* kArrowStart = "graph\\m3\\hint_arrow_s.png";
constexpr const char* kArrowMiddle = "graph\\m3\\hint_arrow_l.png";
constexpr const char* kArrowHead = "graph\\m3\\hint_arrow_a.png";
constexpr const char* kMarkerBolt = "graph\\m3\\powerup_removeable_hin_lightningt.png";
constexpr const char* kMarkerRocket = "graph\\m3\\Bonus\\powerup_rocket.png";
constexpr const char* kMarkerDynamite = "graph\\m3\\Bonus\\powerup_dynamite.png";

// The format must take its values in this order: a double, two ints and, when a file is given, a
// string. Without an engine nothing is logged.
void Log(const char* format, double clock, int moves, int number, const char* file = nullptr) {
    if (!g_engine) return;
    if (file) g_engine->System_Log(format, clock, moves, number, file);
    else g_engine->System_Log(format, clock, moves, number);
}

// Without a profile manager the hints count as switched on.
bool HintsOff() { return g_profileManager && g_profileManager->AreHintsOff(); }

// TinyXML writes the value only when the attribute exists and parses as a number, so a missing or
// malformed one leaves the default.
int IntAttribute(const TiXmlElement* e, const char* name, int def) {
    int v = def;
    e->QueryIntAttribute(name, &v);
    return v;
}

// A range of the board's columns or rows: "a-b" or "a", reversed ranges turned
// round, cut to 0..limit-1; false when nothing of it lies on the board.
bool BoardRange(const char* text, int limit, int* first, int* last) {
    // With a limit of 21, "9-3" becomes 3 to 9 and "8-30" becomes 8 to 20. "25" is cut to 25 to
    // 20, an empty range, and the result is false.
    int a = 0, b = 0;
    ParseNumberPair(&a, &b, text);
    if (a > b) std::swap(a, b);
    *first = std::max(a, 0);
    *last = std::min(b, limit - 1);
    return *first <= *last;
}

int CoinTypeOf(const CM3Item* item) { return m3_coins::CoinType(item); }

}  // namespace

// The markers are a pool of fixed size: HighlightFound takes an inactive one, and Update frees it
// again when its time runs out.
CM3HintManager::CM3HintManager(CM3& board) : board_(board), markers_(kMarkers) {}
CM3HintManager::~CM3HintManager() = default;

// Puts the manager back to a state without a level. Afterwards Update does next to nothing until
// ResolveTargets has run again, because targetsResolved_ is false.
void CM3HintManager::Reset() {
    checkpoints_.clear();
    // The watch refers to checkpoints and targets by their index in checkpoints_, so any change to
    // that list has to make it stale.
    watchBuilt_ = false;
    hintClock_ = 0.0;
    idleTimer_ = 0.0;
    markers_.assign(kMarkers, CM3HintMarker{});
    tasks_.clear();
    hintRequested_ = hintAvailable_ = blinkArmed_ = false;
    blinkTime_ = 0.0;
    targetsResolved_ = false;
    highlights_.clear();
}

// --- loading ---

void CM3HintManager::LoadCheckpoints(int fileNumber) {
    uint32_t size = 0;
    char* text = CResourceManager::LoadTextFile(kCheckpointsFile, &size);
    if (text) {
        // The checkpoints copy what they need into their own strings, so the text can be freed as
        // soon as this returns.
        LoadCheckpointsFromText(std::string_view(text, size), fileNumber);
        std::free(text);
    }
    // Done even when the file could not be loaded, so the button does not keep its state from an
    // earlier level.
    hintAvailable_ = false;
    ApplyHintButton();
}

// Appends the checkpoints of the given level to those already held; it does not clear them. The
// board must have its cells by now, because creature and fire source targets are found by walking
// them.
void CM3HintManager::LoadCheckpointsFromText(std::string_view text, int fileNumber) {
    TiXmlDocument doc;
    // A document that is not read to its end is refused as a whole, so no half-loaded chain of
    // checkpoints can arise.
    if (ParseXml(&doc, text.data(), text.size(), TIXML_ENCODING_UNKNOWN) != XmlRead::Whole) {
        if (g_engine) g_engine->System_Log("%s cannot be read: no checkpoints", kCheckpointsFile);
        return;
    }
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root) return;
    watchBuilt_ = false;
    for (const TiXmlElement* level = root->FirstChildElement("Level"); level;
         level = level->NextSiblingElement("Level")) {
        // Elements with the same level number add up: the loop goes on after a match.
        if (IntAttribute(level, "xml", 0) != fileNumber) continue;
        int previous = 0;
        for (const TiXmlElement* e = level->FirstChildElement("Checkpoint"); e;
             e = e->NextSiblingElement("Checkpoint")) {
            CM3Checkpoint c;
            c.number = IntAttribute(e, "Num", 0);
            // A checkpoint without a number follows the one before it: after Num 3 it becomes 4.
            // The count starts anew with each Level element.
            if (c.number == 0) c.number = previous + 1;
            previous = c.number;
            c.timeFromStart = IntAttribute(e, "TimeFromStart", 0);
            c.repeatingPeriod = IntAttribute(e, "RepeatingPeriod", 0);
            // Both the time and the moves condition must hold for a checkpoint to fall due, and 0
            // switches a condition off. A checkpoint that gives no MovesFromStart therefore waits
            // for move 1000 unless the player asks for the hint.
            c.movesFromStart = IntAttribute(e, "MovesFromStart", 1000);
            c.movesRepeatingPeriod = IntAttribute(e, "MovesRepeatingPeriod", 1000);
            c.needAll = IntAttribute(e, "NeedAll", 0);
            c.hintMask = IntAttribute(e, "HintMask", 0);
            c.numberToStart = IntAttribute(e, "NumToStart", 0);
            // By default each checkpoint waits for the one numbered just before it, which makes a
            // chain. Number 1 gets 0, which means it waits for none. An explicit 0 in the file is
            // treated like a missing value.
            if (c.numberToStart == 0) c.numberToStart = c.number - 1;
            c.onlyOnce = IntAttribute(e, "OnlyOnce", 0);
            if (c.onlyOnce && (c.number < 1 || c.number > kMaxOnceNumber)) {
                // The profile's history holds one digit a checkpoint.
                if (g_engine)
                    g_engine->System_Log("checkpoint %d of level %d: only checkpoints 1 to 9 can be shown once",
                                         c.number, fileNumber);
                c.onlyOnce = 0;
            }
            c.helpPageAfterHint = IntAttribute(e, "HelpPageAfterHint", 0);
            c.translateMouseOverHint = IntAttribute(e, "TranslateMouseOverHint", 1);
            // The triggers are working copies: Show moves them on for repeating checkpoints while
            // the loaded values stay as they are.
            c.timeTrigger = c.timeFromStart;
            c.movesTrigger = c.movesFromStart;
            if (const char* f = e->Attribute("fname")) c.hintFile = std::string(f).substr(0, CM3Checkpoint::kHintFileSize - 1);
            for (const TiXmlElement* t = e->FirstChildElement(); t; t = t->NextSiblingElement()) {
                const std::string name = t->Value();
                if (name == "Zhuks") {
                    // One element stands for many targets: every cell whose description has a Zhuk
                    // gets its own. No attribute of the element is read.
                    for (const CM3Cell* cell : board_.Cells())
                        if (cell->desc.Zhuk != 0) {
                            CM3HintTarget target;
                            target.column = cell->column;
                            target.row = cell->row;
                            target.creature = true;
                            c.targets.push_back(target);
                        }
                    continue;
                }
                // The attributes shared by all cells of a range are read once here and copied into
                // one target per cell, so x "2-4" with y "5-6" gives six targets.
                CM3HintTarget proto;
                proto.fire = name == "Fire";
                proto.trackedItem = name == "Fire" || name == "Item" || name == "ItemPowerUpDestructible";
                proto.cell = name == "Cell";
                proto.creature = name == "Zhuk";
                proto.powerUpDestructible = name == "ItemPowerUpDestructible";
                proto.mask = name == "Mask";
                proto.notChangeItemId = IntAttribute(t, "NotChangeItemId", 0) != 0;
                proto.onChange = IntAttribute(t, "OnChange", 0);
                proto.disableMask = IntAttribute(t, "DisableMask", 0) != 0;
                const bool ignoreBlockedForHighlight = IntAttribute(t, "IgnoreBlockedForHighlight", 0) != 0;
                proto.ignoreBlock = IntAttribute(t, "IgnoreBlock", 0) != 0;
                if (proto.powerUpDestructible)
                    if (const char* p = t->Attribute("PowerUp")) proto.powerUp = p;
                const char* xs = t->Attribute("x");
                const char* ys = t->Attribute("y");
                if (xs && ys) {
                    int c0, c1, r0, r1;
                    // An element whose range lies wholly off the board adds no target; one that
                    // lies partly on it keeps the part on the board.
                    if (!BoardRange(xs, kBoardColumns, &c0, &c1) || !BoardRange(ys, kBoardRows, &r0, &r1)) continue;
                    for (int x = c0; x <= c1; ++x)
                        for (int y = r0; y <= r1; ++y) {
                            CM3HintTarget target = proto;
                            target.column = x;
                            target.row = y;
                            target.ignoreBlockedForHighlight = ignoreBlockedForHighlight;
                            target.disableChangeId = IntAttribute(t, "DisableChangeId", 0) != 0 ? 1 : 0;
                            // Here -1 means that no such coordinate is wanted. No cell has it, so
                            // comparisons with real positions fail by themselves.
                            target.toColumn = IntAttribute(t, "ToX", -1);
                            target.toRow = IntAttribute(t, "ToY", -1);
                            target.fromColumn = IntAttribute(t, "FromX", -1);
                            target.fromRow = IntAttribute(t, "FromY", -1);
                            c.targets.push_back(target);
                        }
                } else {
                    // No cell given: every fire source of the level.
                    for (const CM3Cell* cell : board_.Cells())
                        if (cell->desc.FireSource != 0) {
                            CM3HintTarget target = proto;
                            target.column = cell->column;
                            target.row = cell->row;
                            c.targets.push_back(target);
                        }
                }
            }
            checkpoints_.push_back(std::move(c));
        }
    }
}

// Turns the targets' starting cells into identities, so that an item or creature can be followed
// after it leaves its cell. It must run after loading, once the items stand in their starting
// cells; Update does no work before it.
void CM3HintManager::ResolveTargets() {
    for (CM3Checkpoint& c : checkpoints_)
        for (CM3HintTarget& t : c.targets) {
            CM3Cell* cell = board_.GetCell(t.column, t.row);
            if (t.trackedItem) t.followedId = CM3Cell::GetItemIdentity(cell);
            // An identity of -1 marks a target with nothing to follow. It is then reported as not
            // found at every look.
            if (t.creature) t.followedId = cell && cell->creature.Present() ? cell->creature.id : -1;
            CM3Item* item = cell ? cell->item.get() : nullptr;
            if (!item) continue;
            if (t.notChangeItemId || t.disableChangeId) item->keepIdentityOnRelease = item->keepIdentityOnChange = true;
            // The route is written into the item as well as kept in the target. A coordinate
            // missing in the file is copied as -1. Items of another class fail the cast and are
            // left alone.
            if (t.toColumn >= 0 || t.toRow >= 0 || t.fromColumn >= 0 || t.fromRow >= 0)
                if (auto* box = dynamic_cast<CM3MovingObjectItem*>(item)) {
                    box->toColumn = t.toColumn;
                    box->toRow = t.toRow;
                    box->fromColumn = t.fromColumn;
                    box->fromRow = t.fromRow;
                }
        }
    targetsResolved_ = true;
    // BuildWatch groups targets by followedId, which has just changed.
    watchBuilt_ = false;
}

namespace {

// Only iron boxes and coins can stand where a target no longer wants them.
bool FoundWhereverItStands(int kind) { return kind != M3Kind_MovingObject && kind != M3Kind_Coin; }

// The rules of a followed item found in a cell (not as its incoming item): an iron
// box at rest counts only away from its to cell and on its from cell, a half coin
// not joining only away from its to cell.
bool StandsWhereWanted(const CM3Item& item, int c, int r, const CM3HintTarget& t) {
    if (FoundWhereverItStands(item.kind)) return true;
    const bool onTo = c == t.toColumn && r == t.toRow;
    // A box on the move skips this test and counts as found wherever it is, since the coin test
    // below does not apply to it.
    if (const auto* box = dynamic_cast<const CM3MovingObjectItem*>(&item); box && !box->moving) {
        if (onTo) return false;
        // A from coordinate of -1 accepts any value: with from column 3 and no row, a box at (3,
        // 7) counts and one at (4, 7) does not.
        return !((t.fromColumn >= 0 && t.fromColumn != c) || (t.fromRow >= 0 && t.fromRow != r));
    }
    const CM3CoinItem* coin = m3_coins::AsCoin(&item);
    return !(coin && coin->IsHalf() && !coin->joining && onTo);
}

}  // namespace

// A slot number is twice the cell index, plus one for the incoming item. With 11 rows, slot 27 is
// index 13, so column 1, row 2, incoming. The position is filled in even when the result is false
// because the item is not wanted there; a negative slot leaves -1, -1.
bool CM3HintManager::PlaceOf(int slot, const CM3HintTarget& t, int* column, int* row) const {
    *column = *row = -1;
    if (slot < 0) return false;
    *column = slot / 2 / kBoardRows;
    *row = slot / 2 % kBoardRows;
    if (slot % 2) return true;  // an incoming item
    // Relies on the cell and its item existing. An even slot must therefore come from a look at
    // the board as it stands now, not from an older one.
    return StandsWhereWanted(*board_.GetCell(*column, *row)->item, *column, *row, t);
}

bool CM3HintManager::FindTrackedCell(int followedId, int* column, int* row, bool creature,
                                     const CM3HintTarget& t) const {
    *column = *row = -1;
    // Zero is a valid identity for an item but not for a creature.
    if (followedId < 0 || (creature && followedId == 0)) return false;
    if (creature) {
        for (const CM3Cell* cell : board_.Cells())  // columns outer, rows inner
            if (cell->creature.Present() && cell->creature.id == followedId) {
                *column = cell->column;
                *row = cell->row;
                return true;
            }
        return false;
    }
    // The first slot in the scan (columns outer, rows inner; a cell's item before its
    // incoming item) that holds the item.
    for (int slot = 0; slot < kSlots; ++slot) {
        const CM3Cell* cell = board_.GetCell(slot / 2 / kBoardRows, slot / 2 % kBoardRows);
        const CM3Item* item = cell ? (slot % 2 ? cell->incomingItem.get() : cell->item.get()) : nullptr;
        if (item && item->identity == followedId) return PlaceOf(slot, t, column, row);
    }
    return false;
}

// --- what the checkpoints follow ---

namespace {

// Identities come from a counter: the multiplier spreads neighbours apart.
size_t TableStart(int identity, int bits) { return (unsigned(identity) * 2654435761u) >> (32 - bits); }

}  // namespace

// Builds the reverse of the target lists: from an item identity or a cell index to the targets
// that care about it. A change on the board then leads straight to the few targets it affects,
// instead of every target being checked each frame. Whatever was seen or tallied before is
// dropped.
void CM3HintManager::BuildWatch() {
    followed_.clear();
    followers_.clear();
    touched_.clear();
    unsettled_.clear();
    unsettledChanged_ = false;
    creatureTargets_.clear();
    cellTargets_.clear();
    touchedCells_.clear();
    // A blank tally is not valid yet; EvaluateTargets fills it at the checkpoint's first
    // evaluation.
    tallies_.assign(checkpoints_.size(), Tally{});
    // The followed identities with their targets, grouped by identity; the cell
    // targets by cell.
    std::vector<std::pair<int, TargetRef>> items;
    std::vector<std::pair<int, TargetRef>> cells;
    for (int ci = 0; ci < int(checkpoints_.size()); ++ci)
        for (int ti = 0; ti < int(checkpoints_[ci].targets.size()); ++ti) {
            const CM3HintTarget& t = checkpoints_[ci].targets[ti];
            if (t.creature) creatureTargets_.push_back({ci, ti});
            else if (t.trackedItem && t.followedId >= 0) items.push_back({t.followedId, {ci, ti}});
            // (A hole now may hold a cell later.)
            if (t.cell && t.column >= 0 && t.column < kBoardColumns && t.row >= 0 && t.row < kBoardRows)
                cells.push_back({CellIndex(t.column, t.row), {ci, ti}});
        }
    // Sorting brings equal keys together, which the grouping below needs. The stable sort keeps
    // targets with the same key in checkpoint order.
    auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::stable_sort(items.begin(), items.end(), byKey);
    std::stable_sort(cells.begin(), cells.end(), byKey);
    // Each identity gets one entry with a half-open range in followers_. Sorted keys 5, 5, 9 give
    // identity 5 the range 0 to 2 and identity 9 the range 2 to 3.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0 || items[i].first != items[i - 1].first) {
            Followed f;
            f.identity = items[i].first;
            f.followers = int(followers_.size());
            followed_.push_back(f);
        }
        followers_.push_back(items[i].second);
        followed_.back().followersEnd = int(followers_.size());
    }
    // The table has a power of two entries, at least 16 and at least twice the number of
    // identities: 10 identities need 20, so 32. Being at most half full, it has empty entries, and
    // these are what end the search in FollowedOf.
    tableBits_ = 4;
    while ((size_t(1) << tableBits_) < 2 * followed_.size()) ++tableBits_;
    // Zero marks an empty entry, so indices are stored plus one.
    followedTable_.assign(size_t(1) << tableBits_, 0);
    const size_t mask = followedTable_.size() - 1;
    for (size_t i = 0; i < followed_.size(); ++i) {
        size_t at = TableStart(followed_[i].identity, tableBits_);
        while (followedTable_[at] != 0) at = (at + 1) & mask;
        followedTable_[at] = int(i) + 1;
    }
    // cellFollowers_ holds, for each cell, where its targets start in cellTargets_; they end where
    // the next cell's start. The loop runs one past the last cell so that the last one has an end
    // too. A cell without targets has equal start and end.
    size_t next = 0;
    for (int cell = 0; cell <= kBoardCells; ++cell) {
        cellFollowers_[size_t(cell)] = int(next);
        while (next < cells.size() && cells[next].first == cell) cellTargets_.push_back(cells[next++].second);
    }
    // Checkpoints that follow only creatures stay 0 here: SeenCell does not hold creatures, so
    // LookAtBoard need not compare the cells for them.
    followsBoard_.assign(checkpoints_.size(), 0);
    for (const auto& item : items) followsBoard_[size_t(item.second.checkpoint)] = 1;
    for (const auto& cell : cells) followsBoard_[size_t(cell.second.checkpoint)] = 1;
    // Nothing seen yet: the first look takes in the whole board.
    seen_.fill(SeenCell{});
    watchBuilt_ = true;
}

// Looks an identity up by stepping from its start entry to the next until it is met or an empty
// entry shows it is not followed. The pointer leads into followed_ and lasts until the next
// BuildWatch.
CM3HintManager::Followed* CM3HintManager::FollowedOf(int identity) {
    if (identity == kNoItem || followed_.empty()) return nullptr;
    const size_t mask = followedTable_.size() - 1;
    for (size_t at = TableStart(identity, tableBits_); followedTable_[at] != 0; at = (at + 1) & mask)
        if (followed_[size_t(followedTable_[at] - 1)].identity == identity) return &followed_[size_t(followedTable_[at] - 1)];
    return nullptr;
}

// Lists an identity for ApplyChanges once, however many slots change. The index comes from the
// address, so f must be an element of followed_.
void CM3HintManager::Touch(Followed& f) {
    if (f.touched) return;
    f.touched = true;
    touched_.push_back(int(&f - followed_.data()));
}

// Keeps, for the identity leaving a slot and the one entering it, the number of slots that hold it
// and the first of them. The same identity can be in two slots at once, for instance while a move
// is only half seen.
void CM3HintManager::SeeSlot(int slot, int old, int identity) {
    if (Followed* f = FollowedOf(old)) {
        // Losing the first slot only asks for a recount, because the item is often met later in
        // the same look. Moving from slot 10 to 12, the count falls to 0 and the recount is set;
        // at 12 it is 1 again, first becomes 12 and no search is needed.
        --f->slots;
        if (f->first == slot) f->recount = true;
        Touch(*f);
    }
    if (Followed* f = FollowedOf(identity)) {
        // The only slot holding it so far (a fall moves an item to a later slot).
        if (++f->slots == 1) {
            f->first = slot;
            f->recount = false;
        } else if (!f->recount && slot < f->first) {
            // Moving the other way, from slot 12 to 10, the item is met at 10 while 12 still
            // counts: first becomes 10, and the loss of 12 then needs no recount. While a recount
            // is pending the old first slot is out of date and must not be compared.
            f->first = slot;
        }
        Touch(*f);
    }
}

// Takes one changed cell into the watch. The difference from the last look decides what is noted:
// a changed cell state, a changed item or a changed incoming item.
void CM3HintManager::SeeCell(int index, SeenCell now) {
    SeenCell& was = seen_[size_t(index)];
    if (now.cell != was.cell && cellFollowers_[size_t(index)] != cellFollowers_[size_t(index) + 1])
        touchedCells_.push_back(index);
    if (now.item != was.item) {
        SeeSlot(2 * index, was.item, now.item);
    } else if (FoundWhereverItStands(now.kind) != FoundWhereverItStands(was.kind)) {
        // Another kind of item with the same identity.
        if (Followed* f = FollowedOf(now.item); f && f->first == 2 * index) Touch(*f);
    }
    if (now.incoming != was.incoming) SeeSlot(2 * index + 1, was.incoming, now.incoming);
    // Stored last, since every comparison above needs the old state.
    was = now;
}

// Compares the board with what was seen last and notes the differences for ApplyChanges. Returns
// true when no creature walks. The notes are kept also when the result is false, so nothing is
// lost if ApplyChanges has to wait for a later frame.
bool CM3HintManager::LookAtBoard() {
    if (!watchBuilt_) BuildWatch();
    // Only while a checkpoint that follows an item or a cell can still be used (once
    // disabled, a checkpoint stays so).
    bool watching = false;
    for (size_t k = 0; k < checkpoints_.size() && !watching; ++k)
        watching = followsBoard_[k] && !checkpoints_[k].disabled;
    if (!watching) return !m3_creatures::IsAnyCreatureWalking(board_);
    bool walking = false;
    int i = 0;
    for (int c = 0; c < kBoardColumns; ++c)
// A column in one run: an eighth fewer instructions a look.
#pragma GCC unroll 11
        for (int r = 0; r < kBoardRows; ++r, ++i) {
            const CM3Cell* cell = board_.GetCell(c, r);
            // These values stand for a hole. The separate mark for a missing cell keeps it apart
            // from a cell that exists and is not hit.
            int item = kNoItem, incoming = kNoItem, kind = 0;
            uint8_t there = kNoCell;
            if (cell) {
                if (cell->creature.Walking()) walking = true;
                there = cell->hitMark;
                if (const CM3Item* p = cell->item.get()) {
                    item = p->identity;
                    kind = p->kind;
                }
                if (const CM3Item* p = cell->incomingItem.get()) incoming = p->identity;
            }
            // Where nothing changed, these comparisons are all the work for the cell.
            const SeenCell& was = seen_[size_t(i)];
            if (item != was.item || incoming != was.incoming || kind != was.kind || there != was.cell)
                SeeCell(i, SeenCell{item, incoming, kind, there});
        }
    // An identity that gave up its first slot is first met further on, if anywhere.
    for (int index : touched_) {
        Followed& f = followed_[size_t(index)];
        if (!f.recount) continue;
        f.recount = false;
        f.first = -1;
        // The search goes through seen_, which is complete by now, and not through the board. An
        // identity with no slot left keeps -1, which PlaceOf reports as not found.
        if (f.slots > 0)
            for (int slot = 0; slot < kSlots; ++slot)
                if ((slot % 2 ? seen_[size_t(slot / 2)].incoming : seen_[size_t(slot / 2)].item) == f.identity) {
                    f.first = slot;
                    break;
                }
    }
    return !walking;
}

// Adds a target's share to the tally with sign 1 and takes it out with -1. The share depends only
// on the target's fixed flags and the seen bits, so removing it with the old bits undoes exactly
// what was added.
void CM3HintManager::Count(Tally& tally, const CM3HintTarget& t, uint8_t seen, int sign) {
    if (t.trackedItem || t.creature) {
        const bool found = seen & kSeenFound;
        if (!found) tally.missing += sign;
        else if (!t.onChange) tally.kept += sign;
        else tally.foundOnChange += sign;
        // Counts the followed items that were waited for and have gone; creatures are left out of
        // this count.
        if (t.trackedItem && !t.creature && !found && t.onChange) tally.changedItems += sign;
    }
    // A target whose cell is a hole adds nothing, neither as hit nor as not hit.
    if (t.cell && (seen & kSeenCell)) {
        tally.cells += sign;
        if (seen & kSeenHit) tally.cellsHit += sign;
    }
}

// Looks up where a target is now, stores the place in the target for the highlights, and returns
// what matters for the tally as bits. Creatures are searched on the board; items come from the
// watch's first slot.
uint8_t CM3HintManager::SeeTarget(CM3HintTarget& t) {
    uint8_t seen = 0;
    if (t.creature) {
        t.found = FindTrackedCell(t.followedId, &t.currentColumn, &t.currentRow, true, t);
    } else if (t.trackedItem) {
        const Followed* f = t.followedId >= 0 ? FollowedOf(t.followedId) : nullptr;
        t.found = PlaceOf(f ? f->first : -1, t, &t.currentColumn, &t.currentRow);
    }
    if ((t.trackedItem || t.creature) && t.found) seen |= kSeenFound;
    if (t.cell)
        if (const CM3Cell* cell = board_.GetCell(t.column, t.row)) seen |= uint8_t(kSeenCell | (cell->hitMark ? kSeenHit : 0));
    return seen;
}

void CM3HintManager::Retally(const TargetRef& ref) {
    Tally& tally = tallies_[size_t(ref.checkpoint)];
    CM3Checkpoint& c = checkpoints_[size_t(ref.checkpoint)];
    // A tally not yet valid will be taken in whole by EvaluateTargets; counting here as well would
    // add the target twice.
    if (!tally.valid || c.disabled) return;
    CM3HintTarget& t = c.targets[size_t(ref.target)];
    const uint8_t seen = SeeTarget(t);
    uint8_t& was = tally.seen[size_t(ref.target)];
    // Equal bits need no recount, but SeeTarget has already stored the new place: an item that
    // merely moved changes its position and not the tally.
    if (seen == was) return;
    Count(tally, t, was, -1);
    Count(tally, t, seen, 1);
    was = seen;
}

// Brings the tallies up to date with the noted changes by asking only the affected targets again.
// It must follow LookAtBoard in the same frame, because PlaceOf reads the item in the slot last
// seen.
void CM3HintManager::ApplyChanges() {
    for (int index : touched_) {
        Followed& f = followed_[size_t(index)];
        f.touched = false;
        // True when the first slot is a cell's own item, so even, and that item is an iron box or
        // a coin. An incoming item counts as found wherever it is.
        const bool unsettled = f.first >= 0 && f.first % 2 == 0 && !FoundWhereverItStands(seen_[size_t(f.first / 2)].kind);
        if (unsettled != f.unsettled) {
            f.unsettled = unsettled;
            unsettledChanged_ = true;
        }
        if (!unsettled)  // else below
            for (int k = f.followers; k < f.followersEnd; ++k) Retally(followers_[size_t(k)]);
    }
    touched_.clear();
    if (unsettledChanged_) {
        unsettledChanged_ = false;
        unsettled_.clear();
        for (size_t i = 0; i < followed_.size(); ++i)
            if (followed_[i].unsettled) unsettled_.push_back(int(i));
    }
    // An iron box or a coin can come to stand where a target no longer wants it
    // without moving: asked every look.
    for (int index : unsettled_) {
        const Followed& f = followed_[size_t(index)];
        for (int k = f.followers; k < f.followersEnd; ++k) Retally(followers_[size_t(k)]);
    }
    for (int cell : touchedCells_)
        for (int k = cellFollowers_[size_t(cell)]; k < cellFollowers_[size_t(cell) + 1]; ++k)
            Retally(cellTargets_[size_t(k)]);
    touchedCells_.clear();
    // The watch does not track creatures by slot, so their targets are asked every time.
    for (const TargetRef& ref : creatureTargets_) Retally(ref);
}

// --- the frame ---

void CM3HintManager::RequestHint() {
    // Accepted only if the last Update found a usable checkpoint that it did not show. The request
    // then stays until Show reaches a checkpoint with a bubble.
    if (hintAvailable_) hintRequested_ = true;
}

// Runs the checkpoints for one frame. The order matters: the screens and an open bubble are tested
// before the clock runs, the once history is applied before the checkpoints are judged, and the
// board is looked at before any tally is used.
void CM3HintManager::Update(double dt) {
    blinkTime_ = std::max(0.0, blinkTime_ - kBlinkSpeed * dt);
    // Found anew each frame; an early return below leaves no hint on offer.
    hintAvailable_ = false;
    if (!targetsResolved_) return;
    // Ahead of the tests below, so the tasks go on while a screen or a bubble is open.
    UpdateTasks(dt);
    const CM3Screen& screen = board_.Screen();
    if (screen.help || screen.menu || screen.levelComplete || screen.levelFailed || screen.confirmReplay ||
        screen.skipOffer || screen.options)
        return;
    if (CHint* bubble = screen.tutorialHint.get()) {
        if (bubble->FileName() == kAnnotationFile) {
            bubble->SetAnnotation(true);
            if (screen.hud) screen.hud->SetElementActive(kHudHintButton, true);
        }
        return;
    }
    // The clock stands still under a screen or an open bubble but goes on while the level starts
    // or a turn is busy.
    hintClock_ += dt;
    if (screen.levelStartState != 0 || board_.Turn().busy) return;
    ApplyOnceHistory();
    translateThisFrame_ = false;
    const bool off = HintsOff();
    const int moves = board_.Turn().movesMade;
    int walking = -1;  // whether a creature walks: the board is looked at once a frame, when a checkpoint needs it
    for (CM3Checkpoint& c : checkpoints_) {
        // The triggers of a checkpoint that waits for another count from when that one was shown.
        // If it was shown at 12 seconds and 3 moves, triggers of 5 and 2 mean 17 seconds and 5
        // moves.
        int timeTrigger = c.timeTrigger, movesTrigger = c.movesTrigger;
        if (c.numberToStart != 0) {
            const auto p = std::find_if(checkpoints_.begin(), checkpoints_.end(),
                                        [&](const CM3Checkpoint& x) { return x.number == c.numberToStart; });
            if (p != checkpoints_.end()) {
                // A checkpoint starts only after the one it waits for is finished, whether shown
                // or found unusable. If no checkpoint has that number, the triggers count from the
                // level start.
                if (!p->disabled) continue;
                timeTrigger += p->shownAtTime;
                movesTrigger += p->shownAtMoves;
            }
        }
        if (c.disabled) continue;
        if (walking < 0) {
            walking = LookAtBoard() ? 0 : 1;
            // While a creature walks, the noted changes stay in their lists and no checkpoint is
            // judged.
            if (!walking) ApplyChanges();
        }
        if (walking) continue;
        if (EvaluateTargets(c) != 1) continue;
        const bool due = hintRequested_ || ((timeTrigger == 0 || timeTrigger <= hintClock_) &&
                                            (movesTrigger == 0 || moves >= movesTrigger));
        // Usable but too early: the button is offered, and the player can bring the hint forward
        // with it.
        if (!due) {
            hintAvailable_ = true;
            blinkArmed_ = false;
            continue;
        }
        // With hints switched off, a checkpoint that falls due does not open by itself; the button
        // blinks instead. Arming the blink once keeps it from starting again every frame. A
        // checkpoint with no condition at all is finished here, so those waiting for it can go on.
        if (off && !hintRequested_) {
            if (timeTrigger == 0 && movesTrigger == 0) c.disabled = true;
            hintAvailable_ = true;
            if (!blinkArmed_) {
                blinkArmed_ = true;
                blinkTime_ = kBlinkSeconds;
            }
            continue;
        }
        // A checkpoint with a bubble ends the pass, so at most one opens in a frame. One without a
        // bubble lets the loop go on, and a later checkpoint waiting for it can follow in the same
        // frame.
        if (Show(c)) break;
    }
    idleTimer_ += dt;
    for (CM3HintMarker& m : markers_) {
        if (!m.active) continue;
        m.blinkTime -= kMarkerSpeed * dt;
        if (m.blinkTime <= 0.0) m.active = false;
    }
    UpdateHintButton();
}

void CM3HintManager::ApplyOnceHistory() {
    if (!g_profileManager) return;
    bool digits[10] = {};
    int history = g_profileManager->GetOnceCheckpoint(board_.Level().ordinal);
    // The history is a decimal number whose digits are checkpoint numbers in any order: 274
    // disables checkpoints 2, 7 and 4. A zero digit matches none.
    for (int i = 0; i < kMaxHistoryDigits && history > 0; ++i, history /= 10) digits[history % 10] = true;
    const bool off = HintsOff();
    for (CM3Checkpoint& c : checkpoints_) {
        if (c.number >= 1 && c.number <= kMaxOnceNumber && digits[c.number]) c.disabled = true;
        if (c.onlyOnce && off) c.disabled = true;
    }
}

// Returns 1 when the checkpoint can be used now, 0 when it may become usable after a change, and 2
// when it has just been disabled for good. The argument must be an element of checkpoints_, since
// its address gives the index of its tally.
int CM3HintManager::EvaluateTargets(CM3Checkpoint& c) {
    Tally& tally = tallies_[size_t(&c - checkpoints_.data())];
    if (!tally.valid) {
        // Its first look: every target taken in; from now on only what changes.
        tally = Tally{};
        tally.valid = true;
        tally.seen.resize(c.targets.size());
        for (size_t i = 0; i < c.targets.size(); ++i) {
            CM3HintTarget& t = c.targets[i];
            // This count never changes afterwards, so it is made here and not in Count.
            if (t.onChange) ++tally.onChange;
            tally.seen[i] = SeeTarget(t);
            Count(tally, t, tally.seen[i], 1);
        }
    }
    // Every followed target there and none waiting for a change; with NeedAll, one
    // there or every target waiting for a change and none of them still there; a
    // cell not hit; or a followed item waited for has changed.
    const bool allPresent = tally.missing == 0 && tally.onChange == 0;
    const bool allChanged = tally.onChange == int(c.targets.size()) && tally.foundOnChange == 0;
    const bool hasCell = tally.cells > 0, cellHit = tally.cellsHit > 0;
    // With three plain followed items and one gone, NeedAll 0 fails because one is missing, while
    // any other value still passes because two are left. A checkpoint without targets passes
    // either way.
    const bool usable = (c.needAll == 0 && allPresent && !hasCell) || (c.needAll != 0 && tally.kept > 0) ||
                        (hasCell && !cellHit) || (c.needAll == 0 && tally.changedItems > 0) ||
                        (c.needAll != 0 && allChanged);
    if (usable) return 1;
    // A target waiting for a change can still make the checkpoint usable later, so it is kept.
    if (tally.onChange > 0) return 0;
    DisableCannotUse(c);
    return 2;
}

void CM3HintManager::DisableCannotUse(CM3Checkpoint& c) {
    c.disabled = true;
    // Checkpoints waiting for this one count their triggers from here, so it needs a time and a
    // move even if it was never shown. Those of an earlier showing are kept.
    if (c.shownAtTime == 0) c.shownAtTime = int(hintClock_);
    if (c.shownAtMoves == 0) c.shownAtMoves = board_.Turn().movesMade;
    Log("hint timer=%.0lf moves=%d Hint %d disabled: cannot use\n", hintClock_, board_.Turn().movesMade, c.number);
}

// Carries out a due checkpoint and sets when, if ever, it comes again. Returns true for one with a
// hint file, also when no bubble was opened, and the caller then ends its pass.
bool CM3HintManager::Show(CM3Checkpoint& c) {
    const int moves = board_.Turn().movesMade;
    const bool withBubble = !c.hintFile.empty();
    // Kept because the flag is cleared just below, while the repeat logic still has to know
    // whether the player asked.
    bool requested = hintRequested_;
    if (withBubble) {
        hintRequested_ = false;
        if (c.onlyOnce && g_profileManager) g_profileManager->AppendOnceCheckpoint(board_.Level().ordinal, c.number);
        Log("hint timer=%.0lf moves=%d show hint %d (%s)\n", hintClock_, moves, c.number, c.hintFile.c_str());
        highlights_.clear();
        markerPlaced_ = false;
        if (c.hintMask != 0) BuildHighlights(c);
    }
    c.shownAtTime = int(hintClock_);
    c.shownAtMoves = moves;
    // A repeating checkpoint is not disabled, so those waiting for it stay waiting. Waiting for
    // none, with a first time of 10 and a period of 30, it falls due at 10, 40 and 70 seconds. A
    // showing the player asked for does not move the trigger. A time period takes precedence over
    // a moves period.
    if (c.repeatingPeriod != 0) {
        if (!requested) c.timeTrigger += c.repeatingPeriod;
    } else if (c.movesRepeatingPeriod != 0) {
        if (!requested) c.movesTrigger += c.movesRepeatingPeriod;
    } else {
        c.disabled = true;
        Log("hint timer=%.0lf moves=%d Hint %d disabled after display\n", hintClock_, moves, c.number);
    }
    blinkArmed_ = false;
    // Set before the bubble opens because OpenBubble reads it. It holds for the rest of the pass,
    // so a checkpoint without a bubble can also set it for the one shown after it.
    if (c.translateMouseOverHint) translateThisFrame_ = true;
    if (!withBubble) return false;
    // The board shows no new bubble while it is leaving (its figures fly off).
    if (!board_.SuppressesHintBubbles()) {
        // A marker placed on the board by BuildHighlights takes the place of the bubble.
        if (markerPlaced_) {
            if (g_engine) g_engine->System_Log("powerUpsHelp");
        } else {
            OpenBubble(c);
        }
    }
    return true;
}

// --- highlights ---

void CM3HintManager::AddHole(int column, int row, int direction, int arrowPiece) {
    double x, y;
    board_.CellToScreen(column, row, &x, &y);
    CM3Highlight h;
    h.left = int(x) - kHoleMargin;
    h.top = int(y) - kHoleMargin;
    h.right = h.left + board_.CellWidth() + kHoleGrow;
    h.bottom = h.top + board_.CellHeight() + kHoleGrow;
    h.hintMask = highlightMask_;
    h.direction = direction;
    h.arrowPiece = arrowPiece;
    highlights_.push_back(h);
}

// What a hint lights for the item in (column, row): what the item's family names for
// it, else its cell alone.
void CM3HintManager::AddItemHoles(int column, int row) {
    const CM3ItemFamily* family = M3FamilyOfKind(CM3Cell::GetItemKind(board_.GetCell(column, row)));
    // Kinds without a family, or whose family names no cells, get a hole for the single cell.
    if (!family || !family->hintCells) {
        AddHole(column, row);
        return;
    }
    std::vector<CM3CellPos> cells;
    family->hintCells(board_, column, row, &cells);
    for (const CM3CellPos& p : cells) AddHole(p.column, p.row);
}

// Lights what belongs to a found target, starting from where it is now and not from its starting
// cell. The parts are independent, so one target can add several groups of holes.
void CM3HintManager::HighlightFound(const CM3HintTarget& t) {
    const int cc = t.currentColumn, cr = t.currentRow;
    const CM3Cell* cell = board_.GetCell(cc, cr);
    if (!cell) return;
    const CM3Item* item = cell->item.get();
    const int kind = CM3Item::GetKind(item);
    const bool blocked = cell->blocked;
    if (kind == M3Kind_FireSource && !blocked && t.fire)
        for (const CM3Cell* other : board_.Cells()) {
            const int k = CM3Cell::GetItemKind(other);
            // Snow is lit even in a blocked cell, a frozen coin only in one that is not blocked.
            if (k == M3Kind_Snow || (!other->blocked && k == M3Kind_Coin && CoinTypeOf(other->item.get()) == M3Coin_Frozen))
                AddHole(other->column, other->row);
        }
    // The number in the cell's description says how many cells down are lit, at least one and cut
    // at the board's edge: from row 8 with 5, rows 8, 9 and 10.
    if (kind == M3Kind_Kolba)
        for (int r = cr; r < std::min(kBoardRows, cr + std::max(1, cell->desc.Kolba)); ++r) AddHole(cc, r);
    if (const CM3BottleItem* bottle = m3_bottles::AsBottle(item); bottle && bottle->top && !blocked)
        for (int r = 0; r < kBoardRows; ++r)
            if (const CM3Cell* other = board_.GetCell(cc, r);
                other && !other->blocked && CM3Cell::GetItemKind(other) == M3Kind_Kaplja)
                AddHole(cc, r);
    if (!blocked || t.ignoreBlockedForHighlight) {
        if (!t.disableMask) AddItemHoles(cc, cr);
        if ((kind == M3Kind_MovingObject || kind == M3Kind_Coin) && t.toColumn >= 0 && t.toRow >= 0 &&
            (t.toColumn != cc || t.toRow != cr)) {
            // The arrow is straight. If the columns differ it runs along the item's row and the
            // target row is not used.
            const bool alongRow = t.toColumn != cc;
            const int from = alongRow ? cc : cr, to = alongRow ? t.toColumn : t.toRow;
            const int step = to > from ? 1 : -1;
            // Directions: 0 to lower columns, 1 to higher columns, 2 to lower rows, 3 to higher
            // rows. OpenBubble turns them into angles.
            const int direction = alongRow ? (step > 0 ? 1 : 0) : (step > 0 ? 3 : 2);
            // The whole path is checked before any hole is added, so a missing cell on the way
            // means no arrow instead of a broken one.
            bool whole = true;
            for (int i = from;; i += step) {
                if (!board_.CellExists(alongRow ? i : cc, alongRow ? cr : i)) whole = false;
                if (i == to) break;
            }
            if (whole)
                for (int i = from;; i += step) {
                    // From column 3 to 6 the pieces are 1, 2, 2, 3: start, two middles, head. The
                    // ends differ here, so there is at least a start and a head.
                    const int piece = i == from ? 1 : i == to ? 3 : 2;
                    AddHole(alongRow ? i : cc, alongRow ? cr : i, direction, piece);
                    if (i == to) break;
                }
        } else if (kind == M3Kind_Stump) {
            const auto* stump = dynamic_cast<const CM3StumpItem*>(item);
            const CM3PaletteEntry* entry = stump ? board_.PaletteEntry(stump->neededItem - 1) : nullptr;
            // The matching figures are lit only when the palette gives their colour no chance.
            // neededItem counts from 1 and the palette from 0, hence the minus one.
            if (entry && entry->chance <= 0.0)
                for (const CM3Cell* other : board_.Cells()) {
                    const auto* figure = CM3Cell::GetItemKind(other) == M3Kind_Standart
                                             ? static_cast<const CM3StandartItem*>(other->item.get())
                                             : nullptr;
                    if (figure && !other->blocked && figure->colour == stump->neededItem - 1)
                        AddHole(other->column, other->row);
                }
        }
    }
    // A blocked cell leads to the toggle buttons that flip it (a button gone with its
    // cell, an invisible one, leads nowhere).
    if (blocked && !t.ignoreBlock) {
        for (const CM3ToggleSlot& slot : cell->toggleButtons) {
            // The taken slots come first, so the first free one ends the list.
            if (!slot.taken) break;
            if (CM3Cell::GetItemKind(board_.GetCell(slot.column, slot.row)) == M3Kind_ToggleButton)
                AddItemHoles(slot.column, slot.row);
        }
    }
    if (t.powerUpDestructible) {
        // Takes the first free marker. If all are in use none is placed, markerPlaced_ stays false
        // and Show opens the bubble as usual. The marker goes to the cell named in the target, not
        // to the item's present place.
        for (CM3HintMarker& m : markers_) {
            if (m.active) continue;
            m = CM3HintMarker{};
            m.rocket = t.powerUp == "Rocket";
            m.b1 = t.powerUp == "B1";
            m.column = t.column;
            m.row = t.row;
            m.blinkTime = kMarkerBlink;
            m.active = true;
            markerPlaced_ = true;
            break;
        }
    }
}

void CM3HintManager::BuildHighlights(const CM3Checkpoint& c) {
    // Set before any hole is added, since AddHole copies it into each one.
    highlightMask_ = c.hintMask;
    for (const CM3HintTarget& t : c.targets) {
        if ((t.trackedItem || t.creature) && t.found) HighlightFound(t);
        const CM3Cell* cell = board_.GetCell(t.column, t.row);
        // A target can add holes twice: for what it follows, and for its own cell when that is not
        // hit yet or the target is a mask.
        if ((t.cell && cell && !cell->hitMark) || t.mask) AddHole(t.column, t.row);
    }
}

void CM3HintManager::OpenBubble(const CM3Checkpoint& c) {
    CHint& bubble = board_.OpenTutorialHint(c.hintFile.c_str(), 0);
    bubble.SetHelpPage(c.helpPageAfterHint);
    if (CPicturesSet* set = bubble.Set())
        for (const CM3Highlight& h : highlights_) {
            m3_bubbles::CutBubbleHole(*set, c.hintMask, h.left, h.top, h.right, h.bottom);
            if (h.arrowPiece == 0) continue;
            const char* name = h.arrowPiece == 1 ? kArrowStart : h.arrowPiece == 2 ? kArrowMiddle : kArrowHead;
            CTextureRegion* arrow = board_.Assets().Picture(name);
            if (!arrow) continue;
            // Adding the margin back gives the corner of the cell itself, so the arrow piece lines
            // up with the cell and not with the larger hole.
            const int id = set->AddTexture(arrow, 0, h.left + kHoleMargin, h.top + kHoleMargin, 0);
            // The pictures are used unturned for direction 0; the other directions turn them by a
            // half or a quarter.
            const double angle = h.direction == 1   ? std::numbers::pi
                                 : h.direction == 2 ? std::numbers::pi / 2
                                 : h.direction == 3 ? -std::numbers::pi / 2
                                                    : 0.0;
            set->SetElementAngle(id, angle);
        }
    if (translateThisFrame_) bubble.SetMode(1);
}

// --- the HUD and the drawing ---

void CM3HintManager::UpdateHintButton() {
    CPicturesSet* hud = board_.Screen().hud.get();
    // Ends a blink as soon as no hint is on offer, even when there is no HUD to show it.
    if (!hintAvailable_) blinkTime_ = 0.0;
    if (!hud) return;
    hud->SetElementActive(kHudHintButton, hintAvailable_);
    const bool blinkOn = hintAvailable_ && HintsOff() && board_.Screen().levelStartState == 0 &&
                         (int(blinkTime_) % 2) == 1;
    hud->SetElementAlpha(kHudHintBlink, blinkOn ? 1.0 : 0.0);
}

// Sets the button at loading time and puts the blink out at once, without waiting for the next
// Update.
void CM3HintManager::ApplyHintButton() {
    CPicturesSet* hud = board_.Screen().hud.get();
    if (!hud) return;
    hud->SetElementActive(kHudHintButton, hintAvailable_);
    hud->SetElementAlpha(kHudHintBlink, 0.0);
}

void CM3HintManager::RenderMarkers() {
    const CM3Assets& assets = board_.Assets();
    CTextureRegion* bolt = assets.Picture(kMarkerBolt);
    CTextureRegion* rocket = assets.Picture(kMarkerRocket);
    CTextureRegion* dynamite = assets.Picture(kMarkerDynamite);
    for (const CM3HintMarker& m : markers_) {
        if (!m.active) continue;
        double x, y;
        board_.CellToScreen(m.column, m.row, &x, &y);
        if (bolt && int(m.blinkTime) % 2 == 1) bolt->Render(x - 26, y - 33, 1.0, 1.0, 0.0, false);
        // The rocket comes before the dynamite; a marker with neither shows just its blinking
        // bolt. A picture that is missing is skipped.
        CTextureRegion* power = m.rocket ? rocket : m.b1 ? dynamite : nullptr;
        if (power) power->Render(x + 14, y - 33, 1.0, 0.4, 0.0, false);
    }
    RenderTasks();
}

// --- the one-shot tutorial bubbles ---

bool CM3HintManager::ContinueLevelStart(double) { return false; }
void CM3HintManager::ShowThroughWallHint() { m3_bubbles::ShowThroughWallHint(board_); }
void CM3HintManager::ClearTutorialHint() { m3_bubbles::ClearTutorialHint(board_); }
