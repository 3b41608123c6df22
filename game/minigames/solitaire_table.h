// The rules of the card solitaire, apart from its screen: card values, the layout
// records of a level, the table cards, the deal and every move of play.
//
// Rules:
// - A card value is a suit 0..3 (clubs, diamonds, hearts, spades) and a rank 0..12
//   (2, 3, ..., 10, jack, queen, king, ace); rank 13 is the joker. Ranks are
//   neighbours when they differ by one or are 2 and ace, so they form the cycle
//   2-3-...-K-A-2. A card fits the open card when the ranks are neighbours or the
//   open card is a joker.
// - A table card is free when none of the cards that lie on it (its blockers, named
//   by their num) is still on the table.
// - Every shuffle and every draw of the deal from the C library generator is
//   SolitaireShuffle; the deal also draws from the engine generator (g_engine), so a
//   level with a seed deals the same table every time, as long as nothing else draws
//   from either generator meanwhile.
// - CSolitaireTable holds the whole state of play as plain values (cards are
//   addressed by index; copying a table copies a game), so a player can try moves on
//   a copy. It draws nothing and plays nothing: its screen (CSolitaire) places the
//   pictures, plays the sounds and opens the bubbles for what it reports.
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/crt_random.h"

constexpr int kSolitaireSuits = 4;
constexpr int kSolitaireRanks = 13;
constexpr int kSolitaireDeckSize = kSolitaireSuits * kSolitaireRanks;
constexpr int kSolitaireAceRank = 12;
constexpr int kSolitaireJokerRank = 13;
constexpr int kSolitaireNoValue = -1;

struct CSolitaireValue {
    int suit = kSolitaireNoValue;
    int rank = kSolitaireNoValue;
    bool operator==(const CSolitaireValue&) const = default;
};

// Whether two ranks (0..12) are neighbours in the cycle 2-...-A-2.
bool SolitaireRanksNeighbour(int a, int b);
// Whether a card of this rank goes on the open card's rank.
bool SolitaireCardFits(int rank, int openRank);

// A uniform draw from 0..m-1 (m >= 1) out of the C library generator: 15 bits a
// call, gathered until the range reaches m - 1; a value in the incomplete last block
// of the range is drawn anew.
int SolitaireUniformDraw(int m);
// For i = 1 .. n-1 in turn, exchanges the items at i and a uniform draw from 0..i.
template <typename T>
void SolitaireShuffle(std::vector<T>& items) {
    for (size_t i = 1; i < items.size(); ++i) std::swap(items[i], items[size_t(SolitaireUniformDraw(int(i) + 1))]);
}

// One card of a level's layout (a table card) or of its deck.
struct CSolitaireCard {
    int x = 0, y = 0;  // top-left on the canvas before centring
    int num = 0;       // the card's identity for blocking
    int angle = 0;     // degrees
    int coin = 0;
    int finish = 0;    // deck cards: the stock's last card
    int hidden = 0;
    bool fixedValue = false;
    std::vector<int> blockers;  // num of each card lying on this one
    int fixedSuit = kSolitaireNoValue, fixedRank = kSolitaireNoValue;
    std::string code;  // the card code as written, up to kSolitaireCodeLength characters
};
constexpr size_t kSolitaireCodeLength = 7;

// One level of the layout file.
struct CSolitaireLevel {
    std::vector<CSolitaireCard> cards;
    std::vector<CSolitaireCard> deck;
    bool defined = false;
    int seed = 0;
};

enum ESolitaireCardState : int {
    SolitaireCard_Unordered = 0,  // the deal has not placed it in the removal order yet
    SolitaireCard_Ordered = 1,
    SolitaireCard_Table = 2,
    SolitaireCard_Waste = 3,
    SolitaireCard_ToWaste = 4,
    SolitaireCard_Waiting = 5,  // drawn from the stock, and put back there by an undo
    SolitaireCard_ToAside = 6,
    SolitaireCard_Aside = 7,
    SolitaireCard_Undoing = 8,
};

struct CSolitaireTableCard {
    int suit = 0, rank = 0;  // the value it shows
    int state = SolitaireCard_Unordered;
    int previousState = SolitaireCard_Unordered;  // before its current move
    int num = 0;
    std::vector<int> blockers;
    int baseId = 0;  // its picture elements are baseId + 1 .. baseId + 6
    double x = 0, y = 0;
    double angle = 0;  // radians
    bool hidden = false;
    double moveClock = 0;
    double shake = 0;
    bool coin = false;
    int targetX = 0, targetY = 0;
    double targetAngle = 0;
    int startX = 0, startY = 0;
    double startAngle = 0;
    bool fixedValue = false;
    int fixedSuit = 0, fixedRank = 0;
    // Taken when its move starts: the open card it covers, the streak before the
    // move, and whether it came from the stock.
    int previousOpen = -1;
    int streakBefore = 0;
    bool fromStock = false;

    bool Moving() const {
        return state == SolitaireCard_ToWaste || state == SolitaireCard_ToAside || state == SolitaireCard_Undoing;
    }
};

class CSolitaireTable {
public:
    // Geometry of the canvas (cards are drawn rotated about their top-left corner).
    static constexpr int kCardWidth = 100;
    static constexpr int kCardHeight = 150;
    static constexpr int kTableCentreX = 683;
    static constexpr int kTableCentreY = 240;
    static constexpr int kRowY = 525;  // waste, stock and aside slot
    static constexpr int kAsideX = 408;
    static constexpr int kStockStep = 3;  // each card of the stock lies this much right
    static constexpr int kFirstElementId = 70;
    static constexpr int kElementsPerCard = 7;
    // Tries of one pass of the removal order, and the passes before it gives up on
    // chance.
    static constexpr int kOrderTries = 20;
    static constexpr int kOrderPasses = 10000;
    static constexpr int kOpenCardLooks = 1000;

    // One finished move, reported by Advance.
    struct Arrival {
        int card = -1;
        int state = 0;  // the state it moved in (ToWaste, ToAside or Undoing)
    };

    // --- the deal ---
    // Deals the level (its unplayable cards already taken out): table cards centred on
    // (kTableCentreX, kTableCentreY), their values chained along a random removal
    // order, the open card, the stock and the joker threshold. easyDeal makes the
    // looks for neighbours of the valuing more patient; the first deal of a game is
    // made without it. Afterwards the easy flag is set, for every draw of the game.
    void Deal(const CSolitaireLevel& level, bool easyDeal);

    // --- what the rules see ---
    bool IsFree(int card) const;
    // The card's rank goes on the open card.
    bool FitsOpen(int card) const;
    // A free card on the table, or the aside card, fits the open card.
    bool AnyCardFits() const;
    // A free table card is a neighbour of the rank (the looks of the deal and the
    // stock).
    bool AnyTableNeighbour(int rank) const;
    bool AnyMoving() const;
    // A card drawn from the stock and put back by an undo, or -1.
    int WaitingCard() const;
    // The slot holds no card and none is on its way in or out of it.
    bool SlotFree() const;
    bool TableEmpty() const;
    // The first free card (in list order) on the table or in the slot under the canvas
    // point, or -1. A table card is hit inside its own (rotated) axes, 5 pixels in
    // from its edges.
    int HitCard(double x, double y) const;
    // The top card of the stock and whether the point lies inside it (5 pixels in).
    int StockTopX() const { return stockX + kStockStep * (int(pack.size()) - 1); }
    bool HitsStockTop(double x, double y) const;
    bool HitsWaitingCard(double x, double y) const;
    // Won: the table is empty and nothing moves. Lost: no card fits, the stock is
    // empty and no drawn card waits on it, and nothing moves.
    bool IsWon() const;
    bool IsLost() const;

    // --- moves (each starts a move; Advance finishes it) ---
    void MoveToWaste(int card);
    void MoveToAside(int card);
    // Draws the stock's top card (the pack must not be empty): a card drawn after
    // the looks for one that fits, or the joker. Returns the new card's index.
    int DrawFromStock();
    // Sends a card waiting on the stock (just drawn, or put back by an undo) to the
    // waste.
    void RetakeWaiting(int card);
    // Moves the last moved card back (only while one is recorded and nothing moves).
    bool StartUndo();
    bool CanUndo() const { return lastRecorded && !undoRunning && !AnyMoving(); }
    // Advances every move by dt (twice by the move law, as each frame does) and
    // returns the moves that ended, in card order.
    std::vector<Arrival> Advance(double dt);
    // Finishes every move at once (a player trying moves on a copy).
    void FinishMoves();

    // --- state (plain values, so a copy is a game) ---
    std::vector<CSolitaireTableCard> cards;  // layout order, then each drawn card
    std::vector<CSolitaireValue> pack;       // the stock, drawn from its end
    std::vector<CSolitaireValue> fileDeck;
    std::vector<int> waste;  // cards in the order they arrived
    std::vector<int> removalOrder;
    int open = -1;
    int aside = -1;
    int streak = 0, bestStreak = 0;
    int moveCounter = 0;
    bool lastRecorded = false;
    int lastCard = -1;
    bool lastToWaste = false;
    int lastPreviousOpen = -1;
    int lastStreakBefore = 0;
    bool undoRunning = false;
    bool jokerGiven = false;
    int drawsSinceTake = 0;
    int jokerThreshold = 1;
    CSolitaireValue finish;
    bool easy = false;
    int wasteX = 0, stockX = 0;
    int nextElementId = kFirstElementId;
    // Set by a deal whose removal order did not come out of its random passes (the
    // rest was then ordered card by card).
    bool orderByChance = true;

private:
    void StartMove(CSolitaireTableCard& c, int state, int tx, int ty, double ta);
    void Arrive(int card, int state);
    static void AdvanceClock(CSolitaireTableCard& c, double dt);
    void Place(CSolitaireTableCard& c) const;
    bool OrderCard(int card);
    int NewCard(CSolitaireValue value, int state, double x, double y);
};
