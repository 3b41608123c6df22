// A searching mahjong player for the tests: from the board as the game shows it (the
// tiles' cells, states and symbols, and the slot), it looks ahead on a copy for a
// sequence of moves that clears the pyramid, using only what a player may do: take a
// free pair (the slot tile counts as free) or park a free tile in the empty slot.
// The plan is then played by the game's own rules, by clicks at the tiles' faces and
// the slot button.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/minigames/mahjong.h"

namespace mhjtest {

struct Move {
    enum Kind { Pair, ToSlot } kind = Pair;
    int a = -1, b = -1;  // list indexes of the board's tiles; b only for a pair
};

// The face centre of a tile, where a click takes it (and no other tile).
inline void FaceCentre(const CMhjTile& t, double* x, double* y) {
    *x = t.sx + 57;
    *y = t.sy + 44;
}

// Looks ahead on the board itself: tiles are taken and parked by changing their
// states (and put back as they were), so that the game's own rules say which are free.
class Planner {
public:
    // slot: the tile in the slot, or null.
    Planner(CMhjBoard& board, CMhjTile* slot) : board_(board), slot_(slot) {
        for (const auto& t : board.Tiles()) tiles_.push_back(t.get());
    }

    // A plan that clears every tile, empty when none was found within the node budget.
    // The board is left as it was.
    std::vector<Move> Plan(int budget = 200000) {
        budget_ = budget;
        std::vector<Move> plan;
        std::set<std::vector<bool>> seen;
        if (Search(plan, seen)) return plan;
        return {};
    }

private:
    int Index(const CMhjTile* t) const {
        return int(std::find(tiles_.begin(), tiles_.end(), t) - tiles_.begin());
    }
    bool Left() const {
        for (const CMhjTile* t : tiles_)
            if (t->state != MhjTile_Removed) return true;
        return false;
    }
    // How many tiles become free once these are taken away.
    int Freed(std::initializer_list<CMhjTile*> taken) {
        std::vector<bool> before;
        for (const CMhjTile* t : tiles_) before.push_back(t->IsPlayable());
        std::vector<int> states;
        for (CMhjTile* t : taken) {
            states.push_back(t->state);
            t->state = MhjTile_Removed;
        }
        int freed = 0;
        for (size_t i = 0; i < tiles_.size(); ++i) freed += !before[i] && tiles_[i]->IsPlayable() ? 1 : 0;
        size_t k = 0;
        for (CMhjTile* t : taken) t->state = states[k++];
        return freed;
    }

    struct Parked {
        int h, state;
    };
    Parked Park(CMhjTile* t) {
        const Parked was{t->h, t->state};
        board_.TakeOut(t);
        t->h = kMhjSlotLevel;
        t->state = MhjTile_InSlot;
        return was;
    }
    void Unpark(CMhjTile* t, const Parked& was) {
        t->h = was.h;
        t->state = was.state;
        board_.PutBack(t);
    }

    bool Search(std::vector<Move>& plan, std::set<std::vector<bool>>& seen) {
        if (!Left()) return true;
        if (--budget_ < 0) return false;
        std::vector<bool> key;
        for (const CMhjTile* t : tiles_) key.push_back(t->state == MhjTile_Removed);
        for (const CMhjTile* t : tiles_) key.push_back(t == slot_);
        if (!seen.insert(key).second) return false;

        struct Option {
            Move move;
            int score;
        };
        std::vector<Option> options;
        std::vector<CMhjTile*> free;
        for (CMhjTile* t : tiles_)
            if (t->IsPlayable()) free.push_back(t);
        for (size_t p = 0; p < free.size(); ++p)
            for (size_t q = p + 1; q < free.size(); ++q) {
                CMhjTile* a = free[p];
                CMhjTile* b = free[q];
                if (!CMhjBoard::SymbolsMatch(a->symbol, b->symbol)) continue;
                const int score = 10 * Freed({a, b}) + (a == slot_ || b == slot_ ? 25 : 0);
                options.push_back({{Move::Pair, Index(a), Index(b)}, score});
            }
        if (!slot_)
            for (CMhjTile* a : free) options.push_back({{Move::ToSlot, Index(a), -1}, 10 * Freed({a}) - 30});
        std::stable_sort(options.begin(), options.end(),
                         [](const Option& l, const Option& r) { return l.score > r.score; });

        for (const Option& o : options) {
            CMhjTile* a = tiles_[size_t(o.move.a)];
            plan.push_back(o.move);
            bool done = false;
            if (o.move.kind == Move::Pair) {
                CMhjTile* b = tiles_[size_t(o.move.b)];
                const int sa = a->state, sb = b->state;
                CMhjTile* slot = slot_;
                a->state = b->state = MhjTile_Removed;
                if (a == slot_ || b == slot_) slot_ = nullptr;
                done = Search(plan, seen);
                a->state = sa;
                b->state = sb;
                slot_ = slot;
            } else {
                const Parked was = Park(a);
                slot_ = a;
                done = Search(plan, seen);
                slot_ = nullptr;
                Unpark(a, was);
            }
            if (done) return true;
            plan.pop_back();
            if (budget_ < 0) return false;
        }
        return false;
    }

    CMhjBoard& board_;
    CMhjTile* slot_;
    std::vector<CMhjTile*> tiles_;
    int budget_ = 0;
};

// The list index of a tile, -1 for none.
inline int IndexOf(const CMhjBoard& board, const CMhjTile* t) {
    for (size_t i = 0; i < board.Tiles().size(); ++i)
        if (board.Tiles()[i].get() == t) return int(i);
    return -1;
}

}  // namespace mhjtest
