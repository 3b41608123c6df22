/*
 * Turns a layout text into a dealt, placed pyramid and answers which tiles are free and which
 * pairs match. Loading runs in a fixed order: reading fills the list and grid, the deal plays a
 * trial removal and gives symbols along it, and placing computes canvas corners and fly-in times.
 * The list owns the tiles, while the grid, the removal order and the remembered pair only point
 * into it, so they are reset together. The trial removal works by changing tile states, which the
 * free-tile tests read, and the states are restored before symbols are handed out.
 */
#include "game/minigames/mahjong_layout.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/load_problems.h"
#include "framework/resource_manager.h"

namespace {

// Random tries before Pick turns to a plain scan of the list.
constexpr int kRandomPicks = 100;
constexpr int kPairKeyRange = 65535;
// Must stay above the largest kind number (19), because the deal recovers the kind as key modulo
// this base. The largest key, 256 * 65535 + 19, still fits an int.
constexpr int kPairKeyBase = 256;
constexpr double kAppearJitter = 0.3;
constexpr double kAppearPerLevel = 0.5;
constexpr double kAppearLength = 0.6;

// Without an engine the lowest value comes back, so a layout can still be loaded, with the same
// deal each time.
int RandomInt(int min, int max) { return g_engine ? g_engine->Random_Int(min, max) : min; }
double RandomFloat(float min, float max) { return g_engine ? g_engine->Random_Float(min, max) : min; }

// Takes x, y, h, whereas Cell and grid_ are indexed h, x, y.
bool InGrid(int x, int y, int h) {
    return x >= 0 && x < kMhjGridSize && y >= 0 && y < kMhjGridSize && h >= 0 && h < kMhjLevels;
}

// Arguments beyond those the format names are ignored by snprintf, so callers pad with 0.
std::string Format(const char* format, int a, int b, int c, int d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- free-tile rules

bool CMhjTile::HasSideNeighbour(int side) const {
    // A slot tile has level 100 and leaves here, which keeps it free. In columns 0 and 1 nothing
    // can stand two columns to the left, so such a tile can't be blocked on both sides.
    if (!board || h >= kMhjLevels || x < 2 || x > kMhjGridSize - 2) return false;
    // Three rows, because a neighbour may be offset by half a tile: for x=10, y=5 and side -1 the
    // cells are column 8, rows 4, 5 and 6. A row of -1 is read as empty by Cell.
    for (int row = y - 1; row <= y + 1; ++row) {
        if (row > kMhjGridSize - 2) continue;
        const CMhjTile* t = board->Cell(h, x + 2 * side, row);
        if (t && t->state == MhjTile_OnBoard) return true;
    }
    return false;
}

bool CMhjTile::IsSideBlocked() const { return HasSideNeighbour(-1) && HasSideNeighbour(+1); }

bool CMhjTile::HasLeftNeighbour() const { return HasSideNeighbour(-1); }

bool CMhjTile::IsCovered() const {
    // Relies on the top level being current: if it were too low, tiles with others on top would
    // count as free.
    if (!board || h >= kMhjLevels || h >= board->TopLevel()) return false;
    // A tile one level up overlaps this one when its corner is at most one cell away in both
    // directions, so nine cells are tested.
    for (int cx = x - 1; cx <= x + 1; ++cx) {
        if (cx < 0 || cx > kMhjGridSize - 2) continue;
        for (int cy = y - 1; cy <= y + 1; ++cy) {
            if (cy > kMhjGridSize - 2) continue;
            const CMhjTile* t = board->Cell(h + 1, cx, cy);
            if (t && t->state == MhjTile_OnBoard) return true;
        }
    }
    return false;
}

bool CMhjTile::IsPlayable() const {
    return (state == MhjTile_OnBoard || state == MhjTile_InSlot) && !IsBlocked();
}

// ---------------------------------------------------------------- board

CMhjTile* CMhjBoard::Cell(int h, int x, int y) const { return InGrid(x, y, h) ? grid_[h][x][y] : nullptr; }

// Call it before the tile's h becomes the slot level: afterwards the coordinates no longer name
// the cell, and the grid would keep its pointer. The identity test keeps another tile in that cell
// from being erased.
void CMhjBoard::TakeOut(CMhjTile* tile) {
    if (tile && InGrid(tile->x, tile->y, tile->h) && grid_[tile->h][tile->x][tile->y] == tile)
        grid_[tile->h][tile->x][tile->y] = nullptr;
}

// The tile's x, y and h must be restored first. Whatever pointer the cell holds is overwritten.
void CMhjBoard::PutBack(CMhjTile* tile) {
    if (tile && InGrid(tile->x, tile->y, tile->h)) grid_[tile->h][tile->x][tile->y] = tile;
}

// Destroys the tiles, so a CMhjTile pointer kept from before is dangling afterwards.
void CMhjBoard::Clear() {
    tiles_.clear();
    for (auto& level : grid_)
        for (auto& column : level)
            for (CMhjTile*& cell : column) cell = nullptr;
    order_.clear();
    setAside_ = pairA_ = pairB_ = single_ = nullptr;
    topLevel_ = 1;
    minX_ = maxX_ = minY_ = maxY_ = 0;
    originX_ = originY_ = 0;
    searches_ = 0;
}

bool CMhjBoard::SymbolsMatch(int a, int b) {
    return a == b || (a >= 0 && a < kMhjFamilySize && b >= 0 && b < kMhjFamilySize);
}

int CMhjBoard::KindsForLevel(int level) { return 15 + std::clamp(level, 1, 5); }

// Compares each playable tile with the later ones in the list, so three matching free tiles count
// as three pairs, not one.
int CMhjBoard::CountPairs() {
    pairA_ = pairB_ = single_ = nullptr;
    int pairs = 0;
    const size_t n = tiles_.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        CMhjTile* a = tiles_[i].get();
        if (!a->IsPlayable()) continue;
        single_ = a;
        for (size_t j = i + 1; j < n; ++j) {
            CMhjTile* b = tiles_[j].get();
            if (!b->IsPlayable() || !SymbolsMatch(a->symbol, b->symbol)) continue;
            ++pairs;
            pairA_ = b;
            pairB_ = a;
        }
    }
    if (!single_ && n > 0 && tiles_.back()->IsPlayable()) single_ = tiles_.back().get();
    return pairs;
}

// ---------------------------------------------------------------- loading

bool CMhjBoard::Load(int level) {
    // Stays alive until the return, so that the lines reported below are gathered into one box.
    CLoadProblems gathered(kLayoutFile);
    char* text = CResourceManager::LoadTextFile(kLayoutFile);
    std::vector<std::string> problems;
    const bool ok = LoadText(text, level, &problems);
    std::free(text);
    char where[128];
    std::snprintf(where, sizeof where, "%s, level %d: ", kLayoutFile, level);
    for (const std::string& p : problems) ReportLoadProblem(kProblemCaption, where + p);
    return ok;
}

bool CMhjBoard::LoadText(const char* text, int level, std::vector<std::string>* problems) {
    // Deal runs only after a successful Read, whose bounds it needs. Clearing here also discards
    // tiles that were read but could not be dealt.
    if (!Read(text, level, problems) || !Deal(level, problems)) {
        Clear();
        return false;
    }
    Place();
    return true;
}

bool CMhjBoard::Read(const char* text, int level, std::vector<std::string>* problems) {
    Clear();
    if (!text) {
        problems->push_back("the file is missing");
        return false;
    }
    TiXmlDocument doc;
    doc.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error() || !doc.FirstChildElement()) {
        problems->push_back(doc.Error() ? std::string("the file does not parse: ") + doc.ErrorDesc()
                                        : std::string("the file has no element"));
        return false;
    }
    int blocks = 0, dropped = 0;  // dropped: beyond kMhjMaxBlocks
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Only layout elements are filtered by level; blocks under a top-level element of another
        // name are read for every level. A layout without a level attribute counts as level 0.
        if (std::string(e->Value()) == "layout") {
            int only = 0;
            e->QueryIntAttribute("level", &only);
            if (only != level) continue;
        }
        for (const TiXmlElement* b = e->FirstChildElement("block"); b; b = b->NextSiblingElement("block")) {
            ++blocks;
            // A failed query leaves its variable untouched, so INT_MIN still standing afterwards
            // marks a missing or non-numeric coordinate.
            int x = INT_MIN, y = INT_MIN, h = INT_MIN, t = -1;
            b->QueryIntAttribute("x", &x);
            b->QueryIntAttribute("y", &y);
            b->QueryIntAttribute("h", &h);
            if (x == INT_MIN || y == INT_MIN || h == INT_MIN) {
                problems->push_back(Format("block %d has no usable x, y or h; it is left out", blocks, 0, 0));
                continue;
            }
            // An explicit t of -1 is accepted silently and means the same as no t.
            if (b->Attribute("t") && (b->QueryIntAttribute("t", &t) != TIXML_SUCCESS || t < -1 ||
                                      t >= kMhjSymbolCount)) {
                problems->push_back(
                    Format("block at x=%d y=%d h=%d has a symbol outside 0..19; it fixes none", x, y, h));
                t = -1;
            }
            // Null has two causes. A block outside the grid already has its own line, so only one
            // refused by the full board is counted here.
            if (!AddBlock(x, y, h, t, problems) && InGrid(x, y, h)) ++dropped;
        }
    }
    if (dropped > 0)
        problems->push_back(Format("more than %d blocks; %d are left out", kMhjMaxBlocks, dropped, 0));
    if (tiles_.empty()) {
        problems->push_back("no block for this level");
        return false;
    }
    // Tested after replacements and omissions, so it is the number of tiles kept that must be
    // even, not the number of blocks in the file.
    if (tiles_.size() % 2 != 0) {
        problems->push_back(Format("%d blocks, an odd number, cannot be cleared in pairs", int(tiles_.size()), 0, 0));
        Clear();
        return false;
    }
    // The deal's free-tile tests need the top level.
    ComputeBounds();
    return true;
}

CMhjTile* CMhjBoard::AddBlock(int x, int y, int h, int fixedSymbol, std::vector<std::string>* problems) {
    if (!InGrid(x, y, h)) {
        problems->push_back(Format("block at x=%d y=%d h=%d lies outside the grid; it is left out", x, y, h));
        return nullptr;
    }
    auto tile = std::make_unique<CMhjTile>();
    tile->x = x;
    tile->y = y;
    tile->h = h;
    tile->fixedSymbol = fixedSymbol >= 0 && fixedSymbol < kMhjSymbolCount ? fixedSymbol : -1;
    tile->board = this;
    CMhjTile* added = tile.get();
    if (CMhjTile* earlier = grid_[h][x][y]) {
        // The later block takes the earlier one's place in the list too, so that no
        // tile is left that the grid can neither show nor clear.
        problems->push_back(Format("two blocks at x=%d y=%d h=%d; the later one is kept", x, y, h));
        grid_[h][x][y] = added;
        // The assignment destroys the earlier tile and keeps its position in the list, so the
        // count does not grow.
        for (auto& held : tiles_)
            if (held.get() == earlier) {
                held = std::move(tile);
                break;
            }
        return added;
    }
    // Comes after the taken-cell case, so a replacement still works on a full board.
    if (int(tiles_.size()) >= kMhjMaxBlocks) return nullptr;
    grid_[h][x][y] = added;
    tiles_.push_back(std::move(tile));
    return added;
}

// ---------------------------------------------------------------- deal

CMhjTile* CMhjBoard::Pick(const CMhjTile* other, bool asideAllowed) {
    // The first 100 attempts are random, the rest walk the list from index 0. With 144 tiles,
    // attempts 100 to 243 test indices 0 to 143, so null means that no tile qualifies, not bad
    // luck. The list must not be empty.
    const int count = int(tiles_.size());
    for (int attempt = 0; attempt < count + kRandomPicks; ++attempt) {
        const int index = attempt < kRandomPicks ? RandomInt(0, count - 1) : attempt - kRandomPicks;
        CMhjTile* t = tiles_[size_t(index)].get();
        if (t->state != MhjTile_OnBoard && t->state != MhjTile_InSlot) continue;
        if (t->IsSideBlocked() || t->IsCovered() || t == other) continue;
        if (t == setAside_ && !asideAllowed) continue;
        return t;
    }
    return nullptr;
}

// Plays one random game with the slot, without looking back: a dead end returns false and the
// caller starts again. A tile goes aside whenever the slot is empty, which lets even a tower be
// cleared: the top tile goes aside, the one below becomes first and takes it as partner.
bool CMhjBoard::FindRemovalOrder() {
    for (auto& t : tiles_) t->state = MhjTile_OnBoard;
    setAside_ = nullptr;
    order_.clear();
    size_t taken = 0;
    while (taken < tiles_.size()) {
        CMhjDealStep step;
        step.first = Pick(nullptr, false);
        if (!step.first) return false;
        if (!setAside_) {
            // Into the slot: it blocks nobody from now on but can still be taken.
            setAside_ = step.setAside = step.first;
            setAside_->state = MhjTile_InSlot;
            step.first = Pick(nullptr, false);
            if (!step.first) return false;
        }
        // The first tile still stands during this pick, so both tiles of a pair are free at the
        // same moment, as the player needs them.
        step.second = Pick(step.first, true);
        if (!step.second) return false;
        step.first->state = step.second->state = MhjTile_Removed;
        if (step.second == setAside_) setAside_ = nullptr;
        order_.push_back(step);
        taken += 2;
    }
    return true;
}

// Two fixed symbols may differ within the family: 1 and 3 pass, 1 and 5 fail and cost another
// search.
bool CMhjBoard::FixedPairsMatch() const {
    for (const CMhjDealStep& s : order_)
        if (s.first->fixedSymbol >= 0 && s.second->fixedSymbol >= 0 &&
            !SymbolsMatch(s.first->fixedSymbol, s.second->fixedSymbol))
            return false;
    return true;
}

bool CMhjBoard::Deal(int level, std::vector<std::string>* problems) {
    order_.clear();
    searches_ = 0;
    const int count = int(tiles_.size());
    if (count == 0) return true;
    // The symbols in pairs, cycling through the kinds, in a random order of pairs.
    // (An odd count, which Read refuses, finds no removal order: the last tile has no
    // partner.)
    const int kinds = KindsForLevel(level);
    // Rounded up to even, so the last pair's second entry stays in range for an odd count.
    std::vector<int> symbols(size_t(count + count % 2));
    for (int p = 0; 2 * p < count; ++p) {
        // Both entries of a pair share one key, so sorting shuffles the pairs but keeps partners
        // adjacent. With 16 kinds, pair 21 is kind 5; a random 3 gives 256 * 3 + 5 = 773, and 773
        // % 256 is 5 again.
        const int key = kPairKeyBase * RandomInt(0, kPairKeyRange) + p % kinds;
        symbols[size_t(2 * p)] = symbols[size_t(2 * p + 1)] = key;
    }
    std::sort(symbols.begin(), symbols.end());
    for (int& s : symbols) s %= kPairKeyBase;

    bool found = false;
    while (!found && searches_ < kMhjMaxDealSearches) {
        ++searches_;
        found = FindRemovalOrder() && FixedPairsMatch();
    }
    // The search leaves tiles marked removed or in the slot; without this reset the new board
    // would have nothing to play.
    for (auto& t : tiles_) t->state = MhjTile_OnBoard;
    setAside_ = nullptr;
    if (!found) {
        problems->push_back(Format("no order in %d tries clears the %d blocks in pairs", kMhjMaxDealSearches, count, 0));
        order_.clear();
        return false;
    }
    // Each pair of the removal order gets the two entries of one symbol pair; a fixed
    // symbol is given to its partner too, so the deal stays in pairs.
    size_t next = 0;
    // Drawn symbols 7 and 7 with a fixed 2 on one tile become 2 and 2; when both are fixed, each
    // keeps its own.
    for (const CMhjDealStep& s : order_) {
        s.first->symbol = symbols[next++];
        s.second->symbol = symbols[next++];
        const int a = s.first->fixedSymbol, b = s.second->fixedSymbol;
        if (a >= 0) s.first->symbol = a;
        if (b >= 0) s.second->symbol = b;
        if (a >= 0 && b < 0) s.second->symbol = a;
        if (b >= 0 && a < 0) s.first->symbol = b;
    }
    return true;
}

// ---------------------------------------------------------------- placing

void CMhjBoard::ComputeBounds() {
    // The lowest value is 1, even when all tiles stand on level 0.
    topLevel_ = 1;
    if (tiles_.empty()) return;
    minX_ = minY_ = INT_MAX;
    maxX_ = maxY_ = INT_MIN;
    for (auto& t : tiles_) {
        topLevel_ = std::max(topLevel_, t->h);
        minX_ = std::min(minX_, t->x);
        maxX_ = std::max(maxX_, t->x);
        minY_ = std::min(minY_, t->y);
        maxY_ = std::max(maxY_, t->y);
    }
}

void CMhjBoard::Place() {
    if (tiles_.empty()) return;
    ComputeBounds();
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (auto& t : tiles_) {
        // For x=10, y=6, h=2 the corner is 390 + 20 = 410 across and 234 - 20 = 214 down, before
        // the origin is added.
        t->sx = kMhjCellStep * t->x + kMhjLevelShift * t->h;
        t->sy = kMhjCellStep * t->y - kMhjLevelShift * t->h;
        left = std::min(left, t->sx);
        right = std::max(right, t->sx + kMhjTileWidth);
        top = std::min(top, t->sy);
        bottom = std::max(bottom, t->sy + kMhjTileHeight);
    }
    // Truncated so that tiles keep whole-number corners: an extent of 0 to 861 gives 683 - 430.5 -
    // 20 = 232.5, stored as 232.
    originX_ = std::trunc(kMhjCentreX - (left + right) / 2 - kMhjCentreShiftX);
    originY_ = std::trunc(kMhjCentreY - (top + bottom) / 2);
    for (auto& t : tiles_) {
        t->sx += originX_;
        t->sy += originY_;
        // Higher levels arrive later: level 2 starts at 1.0 to 1.3 s and ends at 1.6 to 1.9 s. The
        // two random parts are drawn separately, so a flight lasts between 0.3 and 0.9 s.
        t->appearStart = RandomFloat(0, float(kAppearJitter)) + kAppearPerLevel * t->h;
        t->appearEnd = RandomFloat(0, float(kAppearJitter)) + kAppearPerLevel * t->h + kAppearLength;
    }
}
