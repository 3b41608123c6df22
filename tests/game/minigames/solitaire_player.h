// A searching solitaire player for the tests: it tries the moves of the table
// (taking a free card that fits, putting one aside) on copies of the game's own
// table and picks the first move of the sequence that clears the most cards; when
// no sequence clears one it draws from the stock. It never draws while a card fits,
// so it never earns the oops lesson.
#pragma once

#include <vector>

#include "game/minigames/solitaire_table.h"

namespace soltest {

struct Choice {
    enum Kind { None, Take, Aside, Draw };
    Kind kind = None;
    int card = -1;
};

class SolitairePlayer {
public:
    // The next move on a table at rest (nothing moving); None when nothing is left.
    Choice Choose(const CSolitaireTable& table) const {
        int budget = kBudget;
        Choice best;
        int bestValue = Value(table);
        for (const Choice& m : Moves(table, true)) {
            CSolitaireTable next = table;
            Apply(next, m);
            const int v = Search(next, kDepth, m.kind != Choice::Aside, &budget);
            if (v > bestValue) {
                bestValue = v;
                best = m;
            }
        }
        if (best.kind != Choice::None) return best;
        if (!table.pack.empty() || table.WaitingCard() >= 0) return {Choice::Draw, -1};
        return {};
    }

    static std::vector<Choice> Moves(const CSolitaireTable& t, bool asideAllowed) {
        std::vector<Choice> out;
        for (size_t i = 0; i < t.cards.size(); ++i) {
            const int state = t.cards[i].state;
            if (state != SolitaireCard_Table && state != SolitaireCard_Aside) continue;
            if (!t.IsFree(int(i))) continue;
            if (t.FitsOpen(int(i))) out.push_back({Choice::Take, int(i)});
            if (asideAllowed && state == SolitaireCard_Table && t.SlotFree()) out.push_back({Choice::Aside, int(i)});
        }
        return out;
    }
    static void Apply(CSolitaireTable& t, const Choice& m) {
        if (m.kind == Choice::Take) t.MoveToWaste(m.card);
        else if (m.kind == Choice::Aside) t.MoveToAside(m.card);
        t.FinishMoves();
    }

private:
    static constexpr int kDepth = 24;
    static constexpr int kBudget = 6000;

    // Two points a card cleared from the table, one off for a card in the slot, and
    // the win above all.
    static int Value(const CSolitaireTable& t) {
        int left = 0;
        for (const CSolitaireTableCard& c : t.cards) left += c.state == SolitaireCard_Table;
        return (t.TableEmpty() ? 1000 : 0) - 2 * left - (t.aside >= 0 ? 1 : 0);
    }
    // The best value reachable in depth more moves; one card may be put aside on
    // the way.
    int Search(const CSolitaireTable& t, int depth, bool asideAllowed, int* budget) const {
        int best = Value(t);
        if (depth == 0 || --*budget <= 0 || t.TableEmpty()) return best;
        for (const Choice& m : Moves(t, asideAllowed)) {
            CSolitaireTable next = t;
            Apply(next, m);
            best = std::max(best, Search(next, depth - 1, asideAllowed && m.kind != Choice::Aside, budget));
        }
        return best;
    }
};

}  // namespace soltest
