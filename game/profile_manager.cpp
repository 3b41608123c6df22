/*
 * Holds the players in memory, reads and writes them as one XML file, and answers and changes the
 * progress, options and counters of the active one. Load reads the level list first, then the
 * players, and then fits each player's level, which is a row number counted from 1, into that
 * list. Progress calls go through Active(), so without an active player the setters do nothing and
 * the getters return a fixed default. Some setters save at once, while others change memory only
 * and reach the disk with the next Save. saveBlocked_ stops Save when a damaged file could be
 * neither moved nor copied aside.
 */
#include "game/profile_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/ansi_wide.h"
#include "engine/canvas.h"
#include "engine/kiln.h"
#include "framework/resource_manager.h"
#include "framework/xml_document.h"
#include "platform/files.h"
#include "platform/system.h"
#include "services/string_table.h"
#include "services/user_files.h"

CProfileManager* g_profileManager = nullptr;

namespace {

constexpr const char* kLevelListFile = "level\\levels.xml";
constexpr const char* kProfilesFile = "Profiles.dat";
constexpr const char* kBoxCaption = "Player profiles";
constexpr const char* kDefaultNameKey = "Player";
constexpr int kMaxDefaultNameNumber = 100;
// Both values are put into a skip counter by the player's choice. 10000 is not below kPlaysBelow,
// so the games stay off; -10000 is, and skips counted up from there need 10003 steps to reach
// kSkipsToAsk.
constexpr int kSkipAll = 10000;
constexpr int kKeepPlaying = -10000;
// Counts up to 1000 still play, so plain counting from 0 turns the games off only after 1001 skips
// in a row.
constexpr int kPlaysBelow = 1001;
constexpr int kSkipsToAsk = 3;
constexpr int kAddedMovesStep = 5;
constexpr int kAddedTimeStep = 40;
constexpr int kFirstRandomCoinLevel = 10;
constexpr int kRandomCoinEvery = 5;
constexpr int kCheckpointHistoryLimit = 1000000000;  // nine decimal digits
// Random draws before a rejection loop gives up and chooses directly.
constexpr int kMaxRandomDraws = 1000;
constexpr int kMaxAsideNames = 1000;
// Far above any real file (a thousand players who finished every level write about
// 20 MB); a larger one is moved aside unread.
constexpr uint32_t kMaxProfilesFileBytes = 64u << 20;
// Stored play times beyond about 31 years are taken for damage; the clamp also keeps
// every written number short.
constexpr double kMaxStoredSeconds = 1e9;

// While this is not empty it replaces the user's own path for every read and write of the players.
std::string g_pathOverride;

// The int attributes of a "profile" element in the order they are written, with
// the value an absent attribute takes on load. "name", "level" and "Completed" come
// before them and the doubles after them.
struct IntAttribute {
    // The member pointer lets one table drive both ReadProfile and BuildDocument, so a field
    // cannot be read under one key and written under another.
    const char* key;
    int CProfile::*field;
    int absentValue;
    // A flag is written as 0 or 1 whatever non-zero value the field holds.
    bool writtenAsFlag;
};

// A row added here is loaded and saved without further code. The absent value is also what a text
// that is no number gives, and it is what players in files written before the attribute existed
// will get, so it must suit them.
const IntAttribute kIntAttributes[] = {
    {"CoinsCount", &CProfile::CoinsCount, 30, false},
    {"TotalCoinsCount", &CProfile::TotalCoinsCount, 0, false},
    {"Status", &CProfile::Status, 0, false},
    {"TotalBonusUsed", &CProfile::TotalBonusUsed, 0, false},
    {"CityPosition", &CProfile::CityPosition, 1366, false},
    {"AddedTime", &CProfile::AddedTime, 0, false},
    {"AddedMoves", &CProfile::AddedMoves, 0, false},
    {"OopsHintCount", &CProfile::OopsHintCount, 0, false},
    {"TimedMode", &CProfile::TimedMode, 0, true},
    {"MovesLimitMode", &CProfile::MovesLimitMode, 0, true},
    {"InitStatus", &CProfile::InitStatus, 1, false},
    {"OutroStatus", &CProfile::OutroStatus, 0, false},
    {"HogCompleted", &CProfile::HogCompleted, 0, false},
    {"SolitaireCompleted", &CProfile::SolitaireCompleted, 0, false},
    {"BarrelLevelCompleted", &CProfile::BarrelLevelCompleted, 0, false},
    {"GreatTimingCounter", &CProfile::GreatTimingCounter, 0, false},
    {"ComboCount", &CProfile::ComboCount, 0, false},
    {"SkipSolitairesCount", &CProfile::SkipSolitairesCount, 0, false},
    {"SkipMahjongCount", &CProfile::SkipMahjongCount, 0, false},
    {"WasChallengeMode", &CProfile::WasChallengeMode, 0, false},
    {"LastBuilding", &CProfile::LastBuilding, 0, false},
    {"Season", &CProfile::Season, 0, false},
    {"Clouds", &CProfile::Clouds, 0, false},
    {"FirstMoreGames", &CProfile::FirstMoreGames, 0, false},
    {"Rain", &CProfile::Rain, 0, false},
    {"Rainbow", &CProfile::Rainbow, 0, false},
    {"CurrentDate", &CProfile::CurrentDate, 1, false},
    {"Fog", &CProfile::Fog, 0, false},
    {"Illumination", &CProfile::Illumination, 1, false},
    {"Snow", &CProfile::Snow, 0, false},
    {"EnabledHints", &CProfile::EnabledHints, 1, false},
    {"MahjongCompleted", &CProfile::MahjongCompleted, 0, false},
    {"SnowInM3", &CProfile::SnowInM3, 1, false},
    {"KapljaHintCount", &CProfile::KapljaHintCount, 0, false},
    {"KeyHintCount", &CProfile::KeyHintCount, 0, false},
    {"HalfHintCount", &CProfile::HalfHintCount, 0, false},
};

enum class IntRead { Absent, NotANumber, Ok };

// A decimal integer with an optional sign and leading blanks; values beyond the int
// range become its nearest end.
IntRead ParseInt(const char* text, int* out) {
    // On Absent and NotANumber the target keeps its old value, which callers rely on when they
    // preset it.
    if (!text) return IntRead::Absent;
    errno = 0;
    char* end = nullptr;
    // strtoll stops at the nearest end of the long long range on overflow, so the clamp below
    // still gives the right int end for a number of any length.
    const long long v = std::strtoll(text, &end, 10);
    // Only a text without leading digits fails. Trailing characters are ignored, so "12abc" reads
    // as 12.
    if (end == text) return IntRead::NotANumber;
    *out = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return IntRead::Ok;
}

IntRead ReadInt(const TiXmlElement& e, const char* key, int* out) { return ParseInt(e.Attribute(key), out); }

int IntOr(const TiXmlElement& e, const char* key, int absent) {
    int v = absent;
    return ReadInt(e, key, &v) == IntRead::Ok ? v : absent;
}

double DoubleOr(const TiXmlElement& e, const char* key, double absent) {
    const char* text = e.Attribute(key);
    if (!text) return absent;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod accepts "inf" and "nan" and turns an overflow into infinity; none of these may enter
    // the play times, where every later sum would keep them.
    if (end == text || !std::isfinite(v)) return absent;
    return v;
}

// The finite test comes first because clamp would let a NaN through. It is applied on load and
// again on save, since the times in memory grow without a bound.
double StoredSeconds(double seconds) { return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaxStoredSeconds) : 0.0; }

// The second operand is long long, so the sum is made in 64 bits and INT_MAX + 1 stays INT_MAX
// instead of overflowing.
int SaturatedAdd(int a, long long b) { return int(std::clamp<long long>(a + b, INT_MIN, INT_MAX)); }

int Flag(bool on) { return on ? 1 : 0; }

bool IsBlankText(const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
    return true;
}

// Parses Profiles.dat with encoding detection. Names may hold bytes of 128 and
// above that are not UTF-8 (a translated default name); when they upset the UTF-8
// reading, the text is read again byte by byte.
XmlRead ParseProfilesText(TiXmlDocument* doc, const std::string& text) {
    // Whole and Refused settle the matter at once; only the other results are worth a second
    // reading with the legacy encoding.
    const XmlRead read = ParseXml(doc, text.data(), text.size(), TIXML_DEFAULT_ENCODING);
    if (read == XmlRead::Whole || read == XmlRead::Refused) return read;
    if (ParseXml(doc, text.data(), text.size(), TIXML_ENCODING_LEGACY) == XmlRead::Whole) return XmlRead::Whole;
    // The legacy reading was no better, so the first one is run again: the document and the
    // returned result then come from the same reading, and a Part result still matches the nodes
    // in doc.
    return ParseXml(doc, text.data(), text.size(), TIXML_DEFAULT_ENCODING);
}

// True for the nodes a Profiles.dat holds at its top: the declaration first, then
// "meta" and "profile" elements.
bool IsProfilesNode(const TiXmlDocument& doc, const TiXmlNode& node) {
    // A declaration counts only as the very first node. Comments, loose text and other elements
    // are foreign, and LoadProfiles then keeps a copy of the file because a save would lose them.
    if (node.ToDeclaration()) return &node == doc.FirstChild();
    const TiXmlElement* e = node.ToElement();
    return e && (e->ValueStr() == "meta" || e->ValueStr() == "profile");
}

// The bytes of Profiles.dat, or null; a file that is not a regular one reads as none.
char* ReadProfilesFile(const std::string& path, uint32_t* size) {
    // The buffer passes to the caller, who releases it with std::free.
    return static_cast<char*>(platform::ReadWholeFile(path, size, nullptr, kMaxProfilesFileBytes));
}

// An unreadable file counts as different. The sizes are compared first so that memcmp stays inside
// both buffers.
bool SameBytes(const std::string& path, const void* bytes, size_t size) {
    uint32_t otherSize = 0;
    void* other = platform::ReadWholeFile(path, &otherSize, nullptr, kMaxProfilesFileBytes);
    const bool same = other && otherSize == size && std::memcmp(other, bytes, size) == 0;
    std::free(other);
    return same;
}

}  // namespace

std::string CutAtCharacter(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // A cut through a UTF-8 sequence moves back to its lead byte; bytes that are no
    // UTF-8 (a legacy name) are cut where they are.
    size_t cut = maxBytes;
    // text[cut] exists because the text is longer than maxBytes. The search goes back three bytes
    // at most, since a UTF-8 sequence has no more than three continuation bytes.
    size_t back = cut;
    auto continuation = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    while (back > 0 && cut - back < 3 && continuation(back)) --back;
    // With "ab" followed by C3 A9 and a limit of 3, the cut falls on A9, back moves to C3 at index
    // 2, and the result is "ab". If the cut already falls on a lead byte, nothing moves.
    if ((static_cast<unsigned char>(text[back]) & 0xC0) == 0xC0) cut = back;
    return text.substr(0, cut);
}

// The limit counts bytes, not characters. Stored names are cut by the CProfile constructor, so a
// name must be cut the same way before it is compared with them.
std::string BoundedName(const std::string& name) { return CutAtCharacter(name, size_t(kMaxNameLength)); }

// The name may come out empty or shorter than the one given, so callers test the stored name and
// not their own argument.
CProfile::CProfile(const std::string& profileName, int timedMode)
    : TimedMode(timedMode != 0 ? 1 : 0), name(BoundedName(profileName)) {}

// Rows count from 1, so -1 marks an empty slot that matches no row.
CProfileManager::CProfileManager() { recent_.fill(-1); }

CProfileManager::~CProfileManager() = default;

// --- files ---

void CProfileManager::SetProfilesPathForTesting(const std::string& path) { g_pathOverride = path; }

std::string CProfileManager::ProfilesFilePath() {
    if (!g_pathOverride.empty()) return g_pathOverride;
    return GameUserFilePath(kProfilesFile);
}

std::wstring CProfileManager::GetProfilesPath() { return AnsiToWide(ProfilesFilePath().c_str()); }

// Checks the file on disk without touching the players or saveBlocked_. It asks for a whole
// reading and for no foreign nodes, but it does not look at names, duplicates or the number of
// players.
bool CProfileManager::ProfilesFileLoads() {
    uint32_t size = 0;
    char* bytes = ReadProfilesFile(ProfilesFilePath(), &size);
    if (!bytes) return false;
    std::string text(bytes, size);
    std::free(bytes);
    TiXmlDocument doc;
    if (ParseProfilesText(&doc, text) != XmlRead::Whole) return false;
    for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling())
        if (!IsProfilesNode(doc, *n)) return false;
    return true;
}

void CProfileManager::Load() {
    LoadLevelList();
    LoadProfiles();
    FitLevelsToList();
}

void CProfileManager::LoadLevelList() {
    // The old rows are dropped before the file is read, so a failed reading leaves an empty list,
    // for which the row lookups return null or 0.
    rowCount_ = 0;
    rows_.fill(CLevelEntry{});
    TiXmlDocument doc;
    if (CResourceManager::LoadXmlFile(kLevelListFile, &doc, TIXML_DEFAULT_ENCODING) != XmlRead::Whole) return;

    struct MiniGameName {
        const char* element;
        ELevelKind kind;
    };
    static const MiniGameName kMiniGames[] = {{"Solitaire", LevelKind_Solitaire},
                                              {"Mahjong", LevelKind_Mahjong},
                                              {"Hog", LevelKind_Hog},
                                              {"Ftd", LevelKind_Ftd}};
    // The ordinal counts Level elements across all Levels lists and skips the mini-games. For
    // Level, Hog, Level the rows are 1, 2 and 3, and the match-3 ordinals are 1 for row 1 and 2
    // for row 3.
    int ordinal = 1;
    for (const TiXmlElement* list = doc.FirstChildElement("Levels"); list; list = list->NextSiblingElement("Levels"))
        for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
            // Rows beyond the limit are ignored in this list and in those after it.
            if (rowCount_ >= kMaxLevelRows) return;
            const std::string name = e->Value();
            if (name == "Level") {
                int number = IntOr(*e, "number", 0);
                const char* raw = e->Attribute("number");
                // Numbers written with a letter in front ("L7") count from the
                // second character on; an empty text has none.
                if (number == 0 && raw && raw[0] != '\0') ParseInt(raw + 1, &number);
                // A Level takes its row and its ordinal even when its number reads as 0; dropping
                // it would shift the ordinals of the later levels, under which the players' best
                // results are stored.
                rows_[size_t(rowCount_++)] = {LevelKind_M3, ordinal, number, ordinal};
                ++ordinal;
                continue;
            }
            for (const MiniGameName& game : kMiniGames)
                if (name == game.element) {
                    const int number = IntOr(*e, "number", 0);
                    // A mini-game without a usable number takes no row, so a 0 from the number
                    // getters can only mean that the row is of another kind.
                    if (number != 0) rows_[size_t(rowCount_++)] = {game.kind, number, 0, 0};
                    break;
                }
        }
}

void CProfileManager::LoadProfiles() {
    // The state is cleared first, so each early return below leaves a game without players.
    // saveBlocked_ is set again only where the old file could not be preserved.
    profiles_.clear();
    active_ = -1;
    saveBlocked_ = false;
    const std::string path = ProfilesFilePath();
    // A missing file is a normal first start: there is nothing to protect, and saving stays
    // allowed.
    if (!platform::FileExists(path)) return;
    uint32_t size = 0;
    char* bytes = ReadProfilesFile(path, &size);
    if (!bytes) {
        // It exists but cannot be read: saving over it could destroy it.
        if (!MoveBrokenFileAside(path)) saveBlocked_ = true;
        return;
    }
    const std::string text(bytes, size);
    std::free(bytes);
    // An empty file has nothing to keep.
    if (IsBlankText(text.data(), text.size())) return;
    TiXmlDocument doc;
    const XmlRead read = ParseProfilesText(&doc, text);
    // Whole and Part both leave nodes worth reading; for any other result the file is set aside as
    // it stands.
    if (read != XmlRead::Whole && read != XmlRead::Part) {
        if (!MoveBrokenFileAside(path)) saveBlocked_ = true;
        return;
    }
    LeftOut leftOut = LoadProfilesFromDocument(doc);
    // The players before the damage are still taken, but the reading counts as incomplete, so the
    // original is kept.
    if (read == XmlRead::Part) leftOut.unread = true;
    // A file that was read fully needs no copy, even if it holds no players at all.
    if (!leftOut.unread && !leftOut.unnamed && !leftOut.tooMany) return;
    if (profiles_.empty()) {
        // Nothing of it could be used: it is kept as an unreadable file is.
        active_ = -1;
        if (!MoveBrokenFileAside(path)) saveBlocked_ = true;
        return;
    }
    // The next save writes only the players read: the whole file is kept first.
    if (!KeepCopyAside(path, text.data(), text.size(), leftOut)) saveBlocked_ = true;
}

CProfileManager::LeftOut CProfileManager::LoadProfilesFromDocument(const TiXmlDocument& doc) {
    LeftOut leftOut;
    int active = -1;
    // Names are compared as stored, after the cut, so two long names that differ only beyond the
    // limit count as the same player and the first one is kept.
    std::unordered_set<std::string> names;
    for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
        if (!IsProfilesNode(doc, *n)) {
            leftOut.unread = true;
            continue;
        }
        const TiXmlElement* e = n->ToElement();
        // This passes over the declaration, the one accepted node that is no element.
        if (!e) continue;
        const std::string& element = e->ValueStr();
        if (element == "meta") {
            int v = 0;
            if (ReadInt(*e, "active", &v) == IntRead::Ok) active = v;
        } else if (element == "profile") {
            // Players beyond the limit are not even read: the copy of the file keeps them.
            if (GetProfileCount() >= kMaxProfiles) {
                leftOut.tooMany = true;
                continue;
            }
            std::unique_ptr<CProfile> p = ReadProfile(*e);
            if (!p || !names.insert(p->name).second) {
                leftOut.unnamed = true;
                continue;
            }
            profiles_.push_back(std::move(p));
        }
    }
    // An index outside the players read falls back to the first one, and an empty list gives -1,
    // for which Active() returns null.
    active_ = (active >= 0 && active < GetProfileCount()) ? active : (profiles_.empty() ? -1 : 0);
    return leftOut;
}

// Builds one player from its element, or returns null if it has no name. Missing or unreadable
// values take their defaults, and child elements with an unknown name or a bad index are passed
// over without a report.
std::unique_ptr<CProfile> CProfileManager::ReadProfile(const TiXmlElement& e) const {
    const char* name = e.Attribute("name");
    if (!name || name[0] == '\0') return nullptr;
    auto p = std::make_unique<CProfile>(name, IntOr(e, "TimedMode", 0));
    // The level is taken as it stands here, because its range depends on the level list;
    // FitLevelsToList corrects it afterwards.
    p->level = IntOr(e, "level", 1);
    p->Completed = IntOr(e, "Completed", 0);
    for (const IntAttribute& a : kIntAttributes) (*p).*a.field = IntOr(e, a.key, a.absentValue);
    // The same range as in AddCoins and SetCoinsCount, so an edited or damaged file cannot bring
    // in a negative or excessive balance.
    p->CoinsCount = std::clamp(p->CoinsCount, 0, kMaxCoins);
    p->TotalTime = StoredSeconds(DoubleOr(e, "TotalTime", 0));
    p->TimeInLevel = StoredSeconds(DoubleOr(e, "TimeInLevel", 0));

    for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string child = c->Value();
        int index = 0;
        if (child == "buildings" || child == "achievement") {
            const bool building = child == "buildings";
            if (ReadInt(*c, "id", &index) != IntRead::Ok) continue;
            if (index < 0 || index >= (building ? kBuildingCount : kAchievementCount)) continue;
            // Building values are kept as they stand. For an achievement every value but 0 becomes
            // 2, so a stored 1 loads as 2.
            const int value = IntOr(*c, "value", 0);
            if (building)
                p->buildings[size_t(index)] = value;
            else
                p->achievement[size_t(index)] = value != 0 ? 2 : 0;
        } else if (child == "level") {
            // Levels count from 1 in the file and from 0 in the arrays: num 1 goes to index 0, and
            // num kMaxM3Ordinals to the last slot.
            if (ReadInt(*c, "num", &index) != IntRead::Ok || index < 1 || index > kMaxM3Ordinals) continue;
            p->moves[size_t(index - 1)] = IntOr(*c, "moves", 0);
            p->time[size_t(index - 1)] = IntOr(*c, "time", 0);
            p->OnceCheckpoint[size_t(index - 1)] = IntOr(*c, "OnceCheckpoint", 0);
        } else if (child == "hintstatus" || child == "GhostStatus" || child == "RandomCoinStatus") {
            // Unlike level numbers, these count from 0. The element's presence is the flag itself,
            // and it has no value to read.
            if (ReadInt(*c, "num", &index) != IntRead::Ok || index < 0 || index >= kProfileFlagCount) continue;
            auto& flags = child == "hintstatus"    ? p->hintstatus
                          : child == "GhostStatus" ? p->GhostStatus
                                                   : p->RandomCoinStatus;
            flags[size_t(index)] = 1;
        }
    }
    return p;
}

// Brings each level into 1 to rowCount_: with 50 rows a stored 60 becomes 50, and a 0 becomes 1.
// This matters when the list has become shorter since the save.
void CProfileManager::FitLevelsToList() {
    for (auto& p : profiles_) {
        if (p->level < 1) p->level = 1;
        // With no list at all the stored level is kept for a list that loads later.
        if (rowCount_ > 0 && p->level > rowCount_) p->level = rowCount_;
    }
}

// Renames the file to the first free name: ".broken", then ".broken2", ".broken3" and so on, so an
// earlier copy is not overwritten. True means the path is free and saving may go on; on false the
// caller must block saving.
bool CProfileManager::MoveBrokenFileAside(const std::string& path) {
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = path + ".broken" + (n > 1 ? std::to_string(n) : std::string());
        if (platform::FileExists(aside)) continue;
        // A rename that fails under a free name ends the search, which then reports the error
        // below.
        if (!platform::RenameFile(path, aside)) break;
        const std::string text = "The file of player profiles could not be read. It has been kept as \"" +
                                 aside + "\", and the game starts without players.";
        platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Warning);
        return true;
    }
    const std::string text = "The file of player profiles \"" + path +
                             "\" could not be read or moved aside. It is left untouched, and progress will "
                             "not be saved in this session.";
    platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Error);
    return false;
}

// Writes the whole original under a ".dropped" name and leaves the file itself in place, since the
// players read from it are in use. True means the next save may replace the file; on false the
// caller must block saving.
bool CProfileManager::KeepCopyAside(const std::string& path, const void* bytes, size_t size, const LeftOut& leftOut) {
    std::string why;
    // Joins the reasons with "; ", because one file can show several at once.
    auto reason = [&why](const char* text) { why += (why.empty() ? "" : "; ") + std::string(text); };
    if (leftOut.unread) reason("part of the file could not be read");
    if (leftOut.unnamed) reason("some players had no name or a name used twice");
    if (leftOut.tooMany) reason(("the file holds more than " + std::to_string(kMaxProfiles) + " players").c_str());
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = path + ".dropped" + (n > 1 ? std::to_string(n) : std::string());
        // One copy of the same file is enough, however often it is read.
        const bool kept = platform::FileExists(aside) && SameBytes(aside, bytes, size);
        // A name that holds other bytes is passed over, one with the same bytes is reused without
        // writing, and a free one is written. If ".dropped" holds an older file, the copy goes to
        // ".dropped2".
        if (!kept && platform::FileExists(aside)) continue;
        if (!kept && !platform::ReplaceFile(aside, bytes, size)) break;
        const std::string text = "Some players in the file of player profiles were left out (" + why +
                                 "). The whole file has been kept as \"" + aside + "\".";
        platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Warning);
        return true;
    }
    const std::string text = "Some players in the file of player profiles \"" + path + "\" were left out (" + why +
                             "), and a copy of the file could not be kept. It is left untouched, and progress "
                             "will not be saved in this session.";
    platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Error);
    return false;
}

std::string CProfileManager::BuildDocument() const {
    TiXmlDocument doc;
    // LinkEndChild hands the node to the document, which deletes it with the tree; that is why no
    // node made with new is deleted here.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* meta = new TiXmlElement("meta");
    meta->SetAttribute("active", active_);
    doc.LinkEndChild(meta);
    char number[64];
    for (const auto& p : profiles_) {
        auto* e = new TiXmlElement("profile");
        e->SetAttribute("name", p->name.c_str());
        e->SetAttribute("level", p->level);
        // Left out when 0, which is what ReadProfile assumes for a missing attribute.
        if (p->Completed) e->SetAttribute("Completed", 1);
        for (const IntAttribute& a : kIntAttributes) {
            const int v = (*p).*a.field;
            e->SetAttribute(a.key, a.writtenAsFlag ? Flag(v != 0) : v);
        }
        // The clamp limits the text to 17 characters, as in 1000000000.000000, so it fits the
        // buffer.
        std::snprintf(number, sizeof number, "%.6f", StoredSeconds(p->TotalTime));
        e->SetAttribute("TotalTime", number);
        std::snprintf(number, sizeof number, "%.6f", StoredSeconds(p->TimeInLevel));
        e->SetAttribute("TimeInLevel", number);

        auto addIdValue = [&](const char* name, int id, int value) {
            auto* c = new TiXmlElement(name);
            c->SetAttribute("id", id);
            c->SetAttribute("value", value);
            e->LinkEndChild(c);
        };
        // Zero entries are left out here and in the loops below; that loses nothing, because the
        // reader only fills in the entries it finds.
        for (int i = 0; i < kBuildingCount; ++i)
            if (p->buildings[size_t(i)]) addIdValue("buildings", i, p->buildings[size_t(i)]);
        for (int i = 0; i < kAchievementCount; ++i)
            if (p->achievement[size_t(i)]) addIdValue("achievement", i, p->achievement[size_t(i)]);
        for (int i = 0; i < kMaxM3Ordinals; ++i) {
            const size_t k = size_t(i);
            // A checkpoint history is kept even for a level without a best result.
            if (!p->moves[k] && !p->time[k] && !p->OnceCheckpoint[k]) continue;
            auto* c = new TiXmlElement("level");
            c->SetAttribute("num", i + 1);
            c->SetAttribute("moves", p->moves[k]);
            c->SetAttribute("time", p->time[k]);
            c->SetAttribute("OnceCheckpoint", p->OnceCheckpoint[k]);
            e->LinkEndChild(c);
        }
        // A flag that was cleared leaves no element, so on the next load it is simply not set.
        auto addFlags = [&](const char* name, const std::array<int, kProfileFlagCount>& flags) {
            for (int i = 0; i < kProfileFlagCount; ++i)
                if (flags[size_t(i)]) {
                    auto* c = new TiXmlElement(name);
                    c->SetAttribute("num", i);
                    e->LinkEndChild(c);
                }
        };
        addFlags("hintstatus", p->hintstatus);
        addFlags("GhostStatus", p->GhostStatus);
        addFlags("RandomCoinStatus", p->RandomCoinStatus);
        doc.LinkEndChild(e);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    // The text belongs to the local printer; returning std::string copies it before the printer is
    // destroyed.
    return printer.CStr();
}

bool CProfileManager::Save() {
    // With no players nothing is written and the call still counts as a success, even while saving
    // is blocked, because this test comes first.
    if (profiles_.empty()) return true;
    const std::string path = ProfilesFilePath();
    // The file on disk is the only copy of what could not be read, so it must stay untouched. The
    // player was told so during loading, and no further box is shown.
    if (saveBlocked_) return false;
    const std::string text = BuildDocument();
    if (platform::ReplaceFile(path, text.data(), text.size())) return true;
    ReportSaveFailure(path);
    return false;
}

void CProfileManager::ReportSaveFailure(const std::string& path) {
    // Many setters save at once, so without this guard a full or locked disk would raise a box on
    // each change. Later failures show only in Save's return value.
    if (saveFailureReported_) return;
    saveFailureReported_ = true;
    const std::string text = "The player profiles could not be saved to \"" + path +
                             "\". The file keeps the progress saved before.";
    platform::ShowMessageBox(kBoxCaption, text.c_str(), platform::BoxIcon::Error);
}

// --- profiles ---

int CProfileManager::AddProfile(const std::string& name, int timedMode) {
    // The player is built first so that the tests see the cut name. Returns the new index, or -1
    // for an empty or taken name; it neither makes the player active nor saves.
    auto p = std::make_unique<CProfile>(name, timedMode);
    if (p->name.empty() || NameExists(p->name)) return -1;
    profiles_.push_back(std::move(p));
    return GetProfileCount() - 1;
}

bool CProfileManager::DeleteProfile(int i) {
    if (i < 0 || i >= GetProfileCount()) return false;
    // Removing an earlier player moves the active one down by one: with 3 active, deleting 1 makes
    // it 2. If the active player itself is deleted the index stays, and names the player after it,
    // or none if it was the last. Nothing is saved here.
    if (i < active_) --active_;
    profiles_.erase(profiles_.begin() + i);
    return true;
}

bool CProfileManager::NameExists(const std::string& name) const {
    // Without the cut, a long name would look free although its stored form is taken.
    const std::string bounded = BoundedName(name);
    for (const auto& p : profiles_)
        if (p->name == bounded) return true;
    return false;
}

std::string CProfileManager::MakeDefaultName() const {
    const char* translated = g_stringTable ? g_stringTable->Translate(kDefaultNameKey) : kDefaultNameKey;
    const std::string base = translated ? translated : kDefaultNameKey;
    auto withNumber = [&](int n) {
        const std::string digits = std::to_string(n);
        // The base gives way to the digits: for 12 it keeps at most kMaxNameLength - 2 bytes. The
        // min keeps the unsigned subtraction from wrapping.
        return CutAtCharacter(base, size_t(kMaxNameLength) - std::min(digits.size(), size_t(kMaxNameLength))) + digits;
    };
    for (int n = 1; n <= kMaxDefaultNameNumber; ++n) {
        const std::string name = withNumber(n);
        if (!NameExists(name)) return name;
    }
    // With all hundred names taken this returns one that exists, which AddProfile refuses with -1.
    return withNumber(1);
}

bool CProfileManager::SetActiveProfile(int i) {
    // A bad index leaves the active player unchanged. A good one is written to the file only by
    // the next Save.
    if (i < 0 || i >= GetProfileCount()) return false;
    active_ = i;
    return true;
}

const CProfile* CProfileManager::GetProfile(int i) const {
    return (i >= 0 && i < GetProfileCount()) ? profiles_[size_t(i)].get() : nullptr;
}

CProfile* CProfileManager::Active() {
    // The range is checked on each call because DeleteProfile can leave the index past the end.
    return (active_ >= 0 && active_ < GetProfileCount()) ? profiles_[size_t(active_)].get() : nullptr;
}

// The cast only shares the lookup; the other version changes nothing in the manager.
const CProfile* CProfileManager::Active() const { return const_cast<CProfileManager*>(this)->Active(); }

std::string CProfileManager::GetName() const {
    const CProfile* p = Active();
    return p ? p->name : std::string();
}

// --- level list ---

const CLevelEntry* CProfileManager::GetLevelRow(int row) const {
    // Rows count from 1 and the array from 0. Row 0, the "not found" of FindRowOfM3Level, gives
    // null.
    return (row >= 1 && row <= rowCount_) ? &rows_[size_t(row - 1)] : nullptr;
}

bool CProfileManager::IsM3Row(int row) const {
    const CLevelEntry* e = GetLevelRow(row);
    return e && e->kind == LevelKind_M3;
}

int CProfileManager::FindRowOfM3Level(int ordinal) const {
    for (int row = 1; row <= rowCount_; ++row)
        if (rows_[size_t(row - 1)].kind == LevelKind_M3 && rows_[size_t(row - 1)].m3Ordinal == ordinal) return row;
    return 0;
}

int CProfileManager::FileNumberOfM3Level(int ordinal) const {
    const CLevelEntry* e = GetLevelRow(FindRowOfM3Level(ordinal));
    return e ? e->fileNumber : 0;
}

// --- level and progress ---

int CProfileManager::GetLevel() const {
    const CProfile* p = Active();
    return p ? p->level : 1;
}

int CProfileManager::GetM3LevelNumber(int* fileNumber) const {
    const CLevelEntry* e = GetLevelRow(GetLevel());
    // On a mini-game row, or with no list, this returns 0 and leaves *fileNumber as it was.
    if (!e || e->kind != LevelKind_M3) return 0;
    if (fileNumber) *fileNumber = e->fileNumber;
    return e->m3Ordinal;
}

namespace {
int NumberOfKind(const CLevelEntry* e, ELevelKind kind) { return (e && e->kind == kind) ? e->number : 0; }
}  // namespace

int CProfileManager::GetSolitaireNumber() const { return NumberOfKind(GetLevelRow(GetLevel()), LevelKind_Solitaire); }
int CProfileManager::GetMahjongNumber() const { return NumberOfKind(GetLevelRow(GetLevel()), LevelKind_Mahjong); }
int CProfileManager::GetHogNumber() const { return NumberOfKind(GetLevelRow(GetLevel()), LevelKind_Hog); }
int CProfileManager::GetFtdNumber() const { return NumberOfKind(GetLevelRow(GetLevel()), LevelKind_Ftd); }

// Chooses a match-3 row for a player who has finished the list, avoiding the rows in recent_. It
// draws at random, then scans in order if the draws run out, and falls back to the oldest pick
// when no row is fresh.
int CProfileManager::PickReplayRow() {
    auto recent = [&](int row) { return std::find(recent_.begin(), recent_.end(), row) != recent_.end(); };
    bool anyFresh = false;
    // Checked before drawing, since with no fresh row the draws could not succeed.
    for (int row = 1; row <= rowCount_ && !anyFresh; ++row) anyFresh = IsM3Row(row) && !recent(row);
    if (anyFresh) {
        for (int draw = 0; draw < kMaxRandomDraws; ++draw) {
            // Without an engine each draw gives row 1; if that row does not qualify, the scan
            // below finds the first fresh one.
            const int r = g_engine ? g_engine->Random_Int(1, rowCount_) : 1;
            if (IsM3Row(r) && !recent(r)) return r;
        }
        for (int row = 1; row <= rowCount_; ++row)
            if (IsM3Row(row) && !recent(row)) return row;
    }
    // Every match-3 row is among the last picks (a short list): take the one picked
    // longest ago, so that replays still rotate.
    int best = 0, bestAge = -1;
    for (int row = 1; row <= rowCount_; ++row) {
        if (!IsM3Row(row)) continue;
        // AdvanceLevel puts the newest pick at index 0, so a larger index means longer ago. With
        // recent_ starting 4, 2 and only rows 2 and 4 being match-3, the ages are 1 and 0, and row
        // 2 is taken.
        const int age = int(std::find(recent_.begin(), recent_.end(), row) - recent_.begin());
        if (age > bestAge) best = row, bestAge = age;
    }
    // A list without match-3 rows gives row 1.
    return best ? best : 1;
}

// Sets one more flag that is still clear, chosen at random. Flags already set stay set, so
// repeated calls fill the whole array and then change nothing.
void CProfileManager::PickRandomCoin(CProfile& p) {
    auto& flags = p.RandomCoinStatus;
    // With every flag set there is nothing to draw, and both loops below would run in vain.
    if (std::all_of(flags.begin(), flags.end(), [](int f) { return f != 0; })) return;
    for (int draw = 0; draw < kMaxRandomDraws; ++draw) {
        const int r = g_engine ? g_engine->Random_Int(0, kProfileFlagCount - 1) : 0;
        if (r >= 0 && r < kProfileFlagCount && !flags[size_t(r)]) {
            flags[size_t(r)] = 1;
            return;
        }
    }
    for (int& f : flags)
        if (!f) {
            f = 1;
            return;
        }
}

// Moves the active player to the next row and saves. Going past the last row marks the list as
// completed, and from then on the rows come from PickReplayRow instead of counting up.
void CProfileManager::AdvanceLevel() {
    CProfile* p = Active();
    if (!p) return;
    // Half of the extra time and moves carries over, rounded down: 5 added moves become 2, then 1,
    // then 0.
    p->AddedTime /= 2;
    p->AddedMoves /= 2;
    int next = p->level + 1;
    if (next > rowCount_) {
        p->Completed = 1;
        next = 1;
    }
    // The flag may have been set just above, so the step past the last row already leads to a
    // replay pick. For the others a coin flag is set on arriving at rows 10, 15, 20 and so on.
    if (p->Completed)
        next = PickReplayRow();
    else if (next >= kFirstRandomCoinLevel && next % kRandomCoinEvery == 0)
        PickRandomCoin(*p);
    // Shifts the picks one place towards the end and drops the oldest. The ranges overlap with the
    // target to the right, so the copy must run backwards. The order matters too: slot 0 is
    // written only after its old value has moved.
    std::copy_backward(recent_.begin(), recent_.end() - 1, recent_.end());
    recent_[0] = next;
    p->level = next;
    Save();
}

bool CProfileManager::IsCompleted() const {
    const CProfile* p = Active();
    return p && p->Completed != 0;
}

int CProfileManager::GetInitStatus() const {
    const CProfile* p = Active();
    return p ? p->InitStatus : 0;
}

void CProfileManager::ClearInitStatus() {
    if (CProfile* p = Active()) {
        p->InitStatus = 0;
        Save();
    }
}

void CProfileManager::SetOutroSeen() {
    // Changes memory only, unlike ClearInitStatus; the mark reaches the file with the next Save.
    if (CProfile* p = Active()) p->OutroStatus = 1;
}

bool CProfileManager::IsOutroSeen() const {
    const CProfile* p = Active();
    return p && p->OutroStatus > 0;
}

namespace {
bool ValidOrdinal(int n) { return n >= 1 && n <= kMaxM3Ordinals; }
}  // namespace

// Lower is better, and the two values are judged apart. With bests of 20 moves and 90 time, a
// result of 25 moves and 80 time leaves 20 and 80, so the pair need not come from one game.
// Nothing is saved here.
void CProfileManager::RecordLevelBest(int n, int time, int moves) {
    CProfile* p = Active();
    if (!p || !ValidOrdinal(n)) return;
    const size_t k = size_t(n - 1);
    // A new 0 is no result and never replaces one.
    if (moves != 0 && (p->moves[k] == 0 || p->moves[k] > moves)) p->moves[k] = moves;
    if (time != 0 && (p->time[k] == 0 || p->time[k] > time)) p->time[k] = time;
}

bool CProfileManager::GetLevelBest(int n, int* time, int* moves) const {
    const CProfile* p = Active();
    // Without a player or with an ordinal out of range the outputs stay untouched. For a valid
    // level they are written even when the result is false, and are then both 0.
    if (!p || !ValidOrdinal(n)) return false;
    const size_t k = size_t(n - 1);
    if (time) *time = p->time[k];
    if (moves) *moves = p->moves[k];
    return p->time[k] != 0 || p->moves[k] != 0;
}

int CProfileManager::GetOnceCheckpoint(int n) const {
    const CProfile* p = Active();
    return (p && ValidOrdinal(n)) ? p->OnceCheckpoint[size_t(n - 1)] : 0;
}

void CProfileManager::AppendOnceCheckpoint(int n, int digit) {
    CProfile* p = Active();
    if (!p || !ValidOrdinal(n)) return;
    // The history is a decimal number with the newest digit last: 12 followed by 3 gives 123. The
    // product is made in 64 bits because ten times a nine-digit value does not fit an int.
    long long v = (long long)p->OnceCheckpoint[size_t(n - 1)] * 10 + digit;
    // Keeps the last nine digits, so appending 5 to 123456789 gives 234567895 and the oldest digit
    // is lost. A 0 appended to an empty history leaves no trace.
    v %= kCheckpointHistoryLimit;
    p->OnceCheckpoint[size_t(n - 1)] = int(v);
}

double CProfileManager::GetTimeInLevel() const {
    const CProfile* p = Active();
    return p ? p->TimeInLevel : 0.0;
}

void CProfileManager::AddTimeInLevel(double dt) {
    // Called for small steps of time, so it does not save; the limit on stored times is applied
    // when the file is written.
    if (CProfile* p = Active()) p->TimeInLevel += dt;
}

void CProfileManager::ResetTimeInLevel() {
    if (CProfile* p = Active()) p->TimeInLevel = 0;
}

double CProfileManager::GetTotalTime() const {
    const CProfile* p = Active();
    return p ? p->TotalTime : 0.0;
}

void CProfileManager::AddTotalTime(double dt) {
    if (CProfile* p = Active()) p->TotalTime += dt;
}

// --- modes and options ---

bool CProfileManager::IsTimedMode() const {
    const CProfile* p = Active();
    return p && p->TimedMode != 0;
}

void CProfileManager::SetTimedMode(bool on) {
    // An option the player sets is written at once, so it survives even if no level is finished
    // afterwards.
    if (CProfile* p = Active()) {
        p->TimedMode = Flag(on);
        Save();
    }
}

bool CProfileManager::IsMovesLimitMode() const {
    const CProfile* p = Active();
    return p && p->MovesLimitMode != 0;
}

void CProfileManager::SetMovesLimitMode(bool on) {
    if (CProfile* p = Active()) {
        p->MovesLimitMode = Flag(on);
        Save();
    }
}

void CProfileManager::SetHintsEnabled(bool on) {
    if (CProfile* p = Active()) {
        p->EnabledHints = Flag(on);
        Save();
    }
}

bool CProfileManager::AreHintsOff() const {
    const CProfile* p = Active();
    // A completed player has hints off whatever the option says. Without a player the answer is
    // false, so hints count as on.
    return p && (p->Completed != 0 || p->EnabledHints == 0);
}

// Two calls in one: with set it records the mode and returns false, whatever the state was;
// without set it only reports. The record is not saved here.
bool CProfileManager::WasChallengeMode(bool set) {
    CProfile* p = Active();
    if (!p) return false;
    if (set) {
        p->WasChallengeMode = 1;
        return false;
    }
    return p->WasChallengeMode != 0;
}

// --- coins and counters ---

int CProfileManager::GetCoinsCount() const {
    const CProfile* p = Active();
    return p ? p->CoinsCount : 0;
}

void CProfileManager::AddCoins(int n) {
    // A negative n takes coins away and stops at 0: 10 coins and -30 give 0, not a debt. A caller
    // that needs the full price must check the balance first. TotalCoinsCount is not touched.
    if (CProfile* p = Active()) p->CoinsCount = std::clamp(SaturatedAdd(p->CoinsCount, n), 0, kMaxCoins);
}

void CProfileManager::SetCoinsCount(int n) {
    if (CProfile* p = Active()) p->CoinsCount = std::clamp(n, 0, kMaxCoins);
}

int CProfileManager::GetTotalCoinsCount() const {
    const CProfile* p = Active();
    return p ? p->TotalCoinsCount : 0;
}

void CProfileManager::AddTotalCoins(int n) {
    // Kept apart from the balance and not held to kMaxCoins; it only stops at the ends of the int
    // range.
    if (CProfile* p = Active()) p->TotalCoinsCount = SaturatedAdd(p->TotalCoinsCount, n);
}

void CProfileManager::AddMoves() {
    if (CProfile* p = Active()) {
        // Two calls from 0 give 10 extra moves, and the next AdvanceLevel leaves 5 of them.
        p->AddedMoves = SaturatedAdd(p->AddedMoves, kAddedMovesStep);
        Save();
    }
}

void CProfileManager::AddTime() {
    if (CProfile* p = Active()) {
        p->AddedTime = SaturatedAdd(p->AddedTime, kAddedTimeStep);
        Save();
    }
}

int CProfileManager::GetAddedMoves() const {
    const CProfile* p = Active();
    return p ? p->AddedMoves : 0;
}

int CProfileManager::GetAddedTime() const {
    const CProfile* p = Active();
    return p ? p->AddedTime : 0;
}

void CProfileManager::CountGreatTiming(bool reset) {
    // A reset ignores the old count; otherwise one is added.
    if (CProfile* p = Active()) p->GreatTimingCounter = reset ? 0 : SaturatedAdd(p->GreatTimingCounter, 1);
}

// Generates one method for each plain counter: add one for the active player, stop at INT_MAX, and
// do not save. A counter that must reach the disk at once needs a method of its own.
#define KILN_PROFILE_INCREMENT(Operation, field) \
    void CProfileManager::Operation() {          \
        if (CProfile* p = Active()) p->field = SaturatedAdd(p->field, 1); \
    }
KILN_PROFILE_INCREMENT(IncTotalBonusUsed, TotalBonusUsed)
KILN_PROFILE_INCREMENT(IncBarrelLevelCompleted, BarrelLevelCompleted)
KILN_PROFILE_INCREMENT(IncMahjongCompleted, MahjongCompleted)
KILN_PROFILE_INCREMENT(IncSolitaireCompleted, SolitaireCompleted)
KILN_PROFILE_INCREMENT(IncHogCompleted, HogCompleted)
KILN_PROFILE_INCREMENT(IncOopsHintCount, OopsHintCount)
KILN_PROFILE_INCREMENT(IncKapljaHintCount, KapljaHintCount)
KILN_PROFILE_INCREMENT(IncKeyHintCount, KeyHintCount)
KILN_PROFILE_INCREMENT(IncHalfHintCount, HalfHintCount)
#undef KILN_PROFILE_INCREMENT

void CProfileManager::AddComboCount(int n) {
    if (CProfile* p = Active()) p->ComboCount = SaturatedAdd(p->ComboCount, n);
}

int CProfileManager::GetOopsHintCount() const {
    const CProfile* p = Active();
    return p ? p->OopsHintCount : 0;
}

int CProfileManager::GetKapljaHintCount() const {
    const CProfile* p = Active();
    return p ? p->KapljaHintCount : 0;
}

int CProfileManager::GetKeyHintCount() const {
    const CProfile* p = Active();
    return p ? p->KeyHintCount : 0;
}

int CProfileManager::GetHalfHintCount() const {
    const CProfile* p = Active();
    return p ? p->HalfHintCount : 0;
}

int CProfileManager::GetFirstMoreGames() const {
    const CProfile* p = Active();
    return p ? p->FirstMoreGames : 0;
}

void CProfileManager::SetFirstMoreGames(int v) {
    if (CProfile* p = Active()) p->FirstMoreGames = v;
}

namespace {
// Flag indexes count from 0, unlike level ordinals. A bad index reads as not shown, and setting or
// clearing it does nothing.
bool ValidFlag(int i) { return i >= 0 && i < kProfileFlagCount; }
}  // namespace

bool CProfileManager::IsHintShown(int i) const {
    const CProfile* p = Active();
    return p && ValidFlag(i) && p->hintstatus[size_t(i)] != 0;
}

void CProfileManager::SetHintShown(int i) {
    CProfile* p = Active();
    if (p && ValidFlag(i)) p->hintstatus[size_t(i)] = 1;
}

void CProfileManager::ClearHintShown(int i) {
    CProfile* p = Active();
    if (p && ValidFlag(i)) p->hintstatus[size_t(i)] = 0;
}

// --- mini-game skipping ---

void CProfileManager::SetSkipSolitaires(bool skip) {
    // The choice overwrites the running count of skips and is saved only with the next Save.
    if (CProfile* p = Active()) p->SkipSolitairesCount = skip ? kSkipAll : kKeepPlaying;
}

void CProfileManager::SetSkipMahjongs(bool skip) {
    if (CProfile* p = Active()) p->SkipMahjongCount = skip ? kSkipAll : kKeepPlaying;
}

bool CProfileManager::PlaysSolitaires() const {
    const CProfile* p = Active();
    // Without a player the games are played. kKeepPlaying and small counts lie below the limit,
    // kSkipAll above it.
    return !p || p->SkipSolitairesCount < kPlaysBelow;
}

bool CProfileManager::PlaysMahjongs() const {
    const CProfile* p = Active();
    return !p || p->SkipMahjongCount < kPlaysBelow;
}

namespace {
// Returns true only at the moment the count reaches 3, so three skips in a row ask once and the
// fourth does not ask again. A game that was not skipped sets the counter to 0, whatever it held,
// and the row starts anew.
bool CountSkip(int* count, bool skipped) {
    *count = skipped ? SaturatedAdd(*count, 1) : 0;
    return *count == kSkipsToAsk;
}
}  // namespace

bool CProfileManager::CountSolitaireSkip(bool skipped) {
    CProfile* p = Active();
    return p && CountSkip(&p->SkipSolitairesCount, skipped);
}

bool CProfileManager::CountMahjongSkip(bool skipped) {
    CProfile* p = Active();
    return p && CountSkip(&p->SkipMahjongCount, skipped);
}
