// The layout file of the solitaire, the card codes and the check of a level before
// it is dealt.
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/load_problems.h"
#include "framework/resource_manager.h"
#include "game/minigames/solitaire.h"
#include "platform/system.h"

namespace {

// A missing or non-numeric attribute reads as 0, because QueryIntAttribute leaves v alone when it
// fails. A layout without a level number thus becomes level 0, which LoadLayout leaves out.
int IntAttribute(const TiXmlElement& e, const char* name) {
    int v = 0;
    e.QueryIntAttribute(name, &v);
    return v;
}

// The value of a card code into the card; false when the code is not a card.
bool ReadCode(const char* code, CSolitaireCard* card) {
    if (!CSolitaire::ParseCardCode(code, &card->fixedSuit, &card->fixedRank)) return false;
    card->code = code;
    return true;
}

std::string Quoted(const char* text) {
    std::string s = text;
    if (s.size() > 20) s = s.substr(0, 20) + "...";
    return "\"" + s + "\"";
}

}  // namespace

// A code is one capital suit letter and a rank: "H10" gives suit 2 and rank 8, "CJ" suit 0 and
// rank 9. The suit is the letter's place in kSuits, the order CardPictureName uses too. Both
// outputs stay untouched unless the whole code is good.
bool CSolitaire::ParseCardCode(const char* code, int* suit, int* rank) {
    if (!code) return false;
    const size_t length = std::strlen(code);
    // The lower bound also keeps an empty code away from strchr, which would find the closing NUL
    // of kSuits and give a suit past the last.
    if (length < 2 || length > kSolitaireCodeLength) return false;
    static const char kSuits[] = "CDHS";
    const char* s = std::strchr(kSuits, code[0]);
    if (!s) return false;
    const char* rest = code + 1;
    int r = kSolitaireNoValue;
    if (std::strcmp(rest, "A") == 0) r = kSolitaireAceRank;
    else if (std::strcmp(rest, "J") == 0) r = 9;
    else if (std::strcmp(rest, "Q") == 0) r = 10;
    else if (std::strcmp(rest, "K") == 0) r = 11;
    else {
        // 2 to 10, digits only.
        int n = 0;
        for (const char* p = rest; *p; ++p) {
            // Testing n before it grows bounds it: "999" goes 9, 99 and stops at the third digit,
            // so no length of text can overflow it.
            if (*p < '0' || *p > '9' || n > 10) return false;
            n = n * 10 + (*p - '0');
        }
        if (n < 2 || n > 10) return false;
        // 2 becomes 0 and 10 becomes 8, so the jack's 9 follows without a gap; the table's
        // neighbour rule needs adjacent ranks to differ by one.
        r = n - 2;
    }
    *suit = int(s - kSuits);
    *rank = r;
    return true;
}

// The joker is tested first because its suit is ignored and it has no entry in the rank names.
// Suit 1 with rank 8 gives card_d_10.png; a value out of range gives an empty name instead of
// reading past the arrays.
std::string CSolitaire::CardPictureName(int suit, int rank) {
    if (rank == kSolitaireJokerRank) return "graph\\Cards\\card_JOKER.png";
    static const char* const kSuitNames[] = {"c", "d", "h", "s"};
    static const char* const kRankNames[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    if (suit < 0 || suit >= kSolitaireSuits || rank < 0 || rank >= kSolitaireRanks) return "";
    return std::string("graph\\Cards\\card_") + kSuitNames[suit] + "_" + kRankNames[rank] + ".png";
}

// Clears the levels first, so a second load cannot add cards to those of the first. A file that is
// broken, cut short or refused is still walked for whatever layouts the document holds, and the
// problems are gathered into a single box at the end.
void CSolitaire::LoadLayout() {
    for (CSolitaireLevel& l : levels_) l = CSolitaireLevel();
    TiXmlDocument doc;
    const XmlRead read = CResourceManager::LoadXmlFile(kLayoutFile, &doc, TIXML_ENCODING_UNKNOWN);
    // Without the file every level is undefined, and each says so when it starts.
    if (read == XmlRead::Missing) return;
    std::vector<std::string> problems;
    if (read == XmlRead::Broken) problems.push_back(std::string("it cannot be read: ") + doc.ErrorDesc());
    if (read == XmlRead::Part) problems.push_back("it is read only up to text or a NUL between its layouts");
    if (read == XmlRead::Refused) problems.push_back("it is nested too deep or has too many attributes to be read");

    for (const TiXmlElement* layout = doc.FirstChildElement("layout"); layout;
         layout = layout->NextSiblingElement("layout")) {
        const int n = IntAttribute(*layout, "level");
        if (n < 1 || n > kLevelCount) {
            problems.push_back("a layout of level " + std::to_string(n) + " (levels are 1 to " +
                               std::to_string(kLevelCount) + ") is left out");
            continue;
        }
        CSolitaireLevel& level = levels_[size_t(n - 1)];
        level.defined = true;
        level.seed = IntAttribute(*layout, "seed");
        const std::string where = "level " + std::to_string(n);
        for (const TiXmlElement* e = layout->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const std::string name = e->Value();
            if (name == "deck") {
                // The order of the deck is kept, because Deal takes its first card as the open
                // card and can take the rest as the stock. A card without val is passed over
                // silently.
                for (const TiXmlElement* d = e->FirstChildElement("card"); d; d = d->NextSiblingElement("card")) {
                    const char* val = d->Attribute("val");
                    if (!val) continue;
                    CSolitaireCard card;
                    card.finish = IntAttribute(*d, "finish");
                    card.fixedValue = true;
                    if (!ReadCode(val, &card)) {
                        problems.push_back(where + ": the deck card " + Quoted(val) + " is not a card; it is left out");
                        continue;
                    }
                    level.deck.push_back(std::move(card));
                }
            } else if (name == "card") {
                CSolitaireCard card;
                card.num = IntAttribute(*e, "num");
                card.x = IntAttribute(*e, "x");
                card.y = IntAttribute(*e, "y");
                card.hidden = IntAttribute(*e, "hidden");
                card.angle = IntAttribute(*e, "angle");
                card.coin = IntAttribute(*e, "coin");
                if (const char* val = e->Attribute("val")) {
                    card.fixedValue = ReadCode(val, &card);
                    if (!card.fixedValue) {
                        // Unlike a bad deck card, this one stays in the level, so a blocked_with
                        // naming its number still finds it.
                        card.fixedSuit = card.fixedRank = kSolitaireNoValue;
                        problems.push_back(where + ", card " + std::to_string(card.num) + ": " + Quoted(val) +
                                           " is not a card; the card is dealt a value");
                    }
                }
                // Blockers are stored as card numbers, not positions, and unchecked, since a card
                // may name one that comes later in the file.
                for (const TiXmlElement* b = e->FirstChildElement("blocked_with"); b;
                     b = b->NextSiblingElement("blocked_with"))
                    card.blockers.push_back(IntAttribute(*b, "num"));
                level.cards.push_back(std::move(card));
            }
        }
    }
    if (problems.empty()) return;
    const std::string message = std::string(kLayoutFile) + ":" + ListedProblems(problems);
    platform::ShowMessageBox(kLayoutCaption, message.c_str(), platform::BoxIcon::Error);
}

// Takes out of level n what cannot be played: a blocked_with naming no card of the
// level, and every card that can never come free (in a ring of cards that lie on each
// other, or under such a card), in one error box for the level. Then refuses a level
// that is not defined or whose table is empty or holds more cards than the deck less
// the open card.
bool CSolitaire::CheckLevel(int n) {
    char text[256];
    if (n < 1 || n > kLevelCount || !levels_[size_t(n - 1)].defined) {
        std::snprintf(text, sizeof text, "%s has no solitaire level %d.", kLayoutFile, n);
        platform::ShowMessageBox(kCannotStartCaption, text, platform::BoxIcon::Error);
        return false;
    }
    // Works on the stored level itself, so what is taken out stays out: starting the level again
    // before a reload reports no blocker or ring twice.
    CSolitaireLevel& level = levels_[size_t(n - 1)];
    std::vector<CSolitaireCard>& cards = level.cards;
    std::vector<std::string> problems;
    auto named = [&](int num) {
        return std::any_of(cards.begin(), cards.end(), [num](const CSolitaireCard& c) { return c.num == num; });
    };
    for (CSolitaireCard& c : cards) {
        auto unknown = [&](int num) { return !named(num); };
        for (int num : c.blockers)
            if (unknown(num))
                problems.push_back("card " + std::to_string(c.num) + " is blocked by card " + std::to_string(num) +
                                   ", which the level does not have");
        c.blockers.erase(std::remove_if(c.blockers.begin(), c.blockers.end(), unknown), c.blockers.end());
    }
    // A card can come free once every card lying on it can.
    std::vector<bool> freeable(cards.size(), false);
    // Repeats until a pass marks no card. With card 1 lying free, 2 under 1, and 3 and 4 under
    // each other, the first pass marks 1 and 2, the second nothing, and 3 and 4 are left over.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < cards.size(); ++i) {
            if (freeable[i]) continue;
            bool all = true;
            // Matches by number, so cards that share a number must all be freeable, and a card
            // that names itself never is.
            for (size_t j = 0; j < cards.size() && all; ++j)
                if (!freeable[j] && std::find(cards[i].blockers.begin(), cards[i].blockers.end(), cards[j].num) !=
                                        cards[i].blockers.end())
                    all = false;
            if (all) freeable[i] = grew = true;
        }
    }
    // A kept card has only freeable blockers, which are kept too, so no blocked_with is left
    // naming a card taken out. Deal relies on this to find an order for the whole table.
    std::vector<CSolitaireCard> kept;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (freeable[i]) kept.push_back(std::move(cards[i]));
        else problems.push_back("card " + std::to_string(cards[i].num) + " can never come free; it is left out");
    }
    cards = std::move(kept);
    if (!problems.empty()) {
        const std::string message = "Solitaire level " + std::to_string(n) + ":" + ListedProblems(problems);
        platform::ShowMessageBox(kBlockedCardCaption, message.c_str(), platform::BoxIcon::Error);
    }
    // Counted after the removals, which may have emptied the table.
    if (cards.empty() || cards.size() > size_t(kSolitaireDeckSize - 1)) {
        std::snprintf(text, sizeof text, "Solitaire level %d has %zu cards on the table; it needs 1 to %d.", n,
                      cards.size(), kSolitaireDeckSize - 1);
        platform::ShowMessageBox(kCannotStartCaption, text, platform::BoxIcon::Error);
        return false;
    }
    return true;
}
