// CProfileManager: the level list and the named player profiles.
//
// Rules:
// - One instance (g_profileManager), created by the program entry after the
//   resource manager, loaded once (Load), saved after every change of progress,
//   options or modes and at exit, deleted in the stop order. Main thread only.
// - Almost every operation works on the active profile. Without one (index -1, or
//   not below the profile count) it does nothing and answers 0, false, 0.0 or "",
//   unless it says otherwise.
// - A profile's level is a 1-based row of the level list. Match-3 rows are also
//   numbered by their match-3 ordinal (1, 2, ... in list order); best results and
//   checkpoints are stored under that ordinal (1..kMaxM3Ordinals).
// - Profiles.dat is never left half-written: a save writes a new file and renames it
//   over the old one. A file that cannot be read is moved aside under a new name
//   (and the player told) before anything is saved, so no progress is destroyed.
//   A failed save keeps the old file and is reported once per run.
// - Names are at most kMaxNameLength bytes wherever they come from, and compare byte
//   for byte, case included.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

enum ELevelKind : int {
    LevelKind_M3 = 0,
    LevelKind_Solitaire = 1,
    LevelKind_Mahjong = 2,
    LevelKind_Hog = 3,
    LevelKind_Ftd = 4,
};

constexpr int kMaxLevelRows = 200;
constexpr int kMaxM3Ordinals = 200;
constexpr int kAchievementCount = 50;
constexpr int kBuildingCount = 100;
constexpr int kProfileFlagCount = 10;  // hintstatus, GhostStatus, RandomCoinStatus
constexpr int kMaxNameLength = 12;
// Players read from Profiles.dat beyond this many are left out (the file is kept).
constexpr int kMaxProfiles = 1000;
constexpr int kMaxCoins = 9999;
constexpr int kRecentPickCount = 5;

// One row of the level list.
struct CLevelEntry {
    int kind = LevelKind_M3;  // ELevelKind
    int number = 0;           // match-3: its ordinal; mini-games: the game's number
    int fileNumber = 0;       // match-3 only: the n of "level\%03d.xml"
    int m3Ordinal = 0;        // match-3 only: equal to number
};

// One player. The defaults are those of a new profile; a profile loaded from a file
// takes the file's defaults for absent attributes instead (they differ for a few).
class CProfile {
public:
    CProfile(const std::string& name, int timedMode);

    int TimedMode = 0;
    int EnabledHints = 1;
    int MovesLimitMode = 0;
    int Completed = 0;
    int CoinsCount = 0;  // 0..kMaxCoins
    std::array<int, kAchievementCount> achievement{};
    std::array<int, kBuildingCount> buildings{};
    int level = 1;
    int TotalBonusUsed = 0;
    int SolitaireCompleted = 0;
    int MahjongCompleted = 0;
    int HogCompleted = 0;
    int InitStatus = 1;  // 1: the intro is still to show
    int ComboCount = 0;
    double TotalTime = 0;
    double TimeInLevel = 0;
    int SkipSolitairesCount = 0;
    int SkipMahjongCount = 0;
    int AddedTime = 0;
    int AddedMoves = 0;
    // Best results and checkpoint history, index = match-3 ordinal - 1; 0 is none.
    std::array<int, kMaxM3Ordinals> moves{};
    std::array<int, kMaxM3Ordinals> time{};
    std::array<int, kMaxM3Ordinals> OnceCheckpoint{};
    int OopsHintCount = 0;
    int OutroStatus = 0;  // 1: the outro was seen
    int Status = 0;
    int CityPosition = 0;
    std::array<int, kProfileFlagCount> hintstatus{};
    int GreatTimingCounter = 0;
    int BarrelLevelCompleted = 0;
    int WasChallengeMode = 0;
    std::string name;  // at most kMaxNameLength bytes
    std::array<int, kProfileFlagCount> GhostStatus{};
    int LastBuilding = 0;
    std::array<int, kProfileFlagCount> RandomCoinStatus{};
    int TotalCoinsCount = 0;
    int Season = 0;
    int Clouds = 0;
    int Rain = 0;
    int Snow = 0;
    int Rainbow = 0;
    int Fog = 0;
    int Illumination = 1;
    int CurrentDate = 1;
    int SnowInM3 = 1;
    int KapljaHintCount = 0;
    int KeyHintCount = 0;
    int HalfHintCount = 0;
    int FirstMoreGames = 0;
};

// The text cut to at most maxBytes bytes, never inside a UTF-8 sequence.
std::string CutAtCharacter(const std::string& text, size_t maxBytes);
// The name cut to kMaxNameLength bytes, the same way.
std::string BoundedName(const std::string& name);

class CProfileManager {
public:
    CProfileManager();
    ~CProfileManager();
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // --- files ---
    // LoadLevelList, then Profiles.dat. A Profiles.dat that exists but cannot be read
    // or parsed, or of which no player can be used, is moved aside (the player is
    // told) and the game starts without profiles. When the file is understood only
    // in part (the parser stopped early, or something other than "meta" and
    // "profile" stands at its top), or a profile has a repeated name or none, or there
    // are more than kMaxProfiles, the players read are kept and the whole file is
    // first kept aside too; when that copy cannot be made nothing is saved in this
    // session. A bad "meta" only loses the active index. The active index is always
    // valid afterwards: 0 when profiles exist and the stored one is not, else -1. A
    // stored level outside the list becomes the nearest row.
    void Load();
    // Reads "level\levels.xml"; a missing or broken file leaves the list empty.
    void LoadLevelList();
    // Writes Profiles.dat; does nothing (true) without profiles. False when the
    // file could not be replaced: the old file stays, and the first failure of the
    // run shows an error box.
    bool Save();
    // True when Profiles.dat opens and parses whole, holding nothing but "meta" and
    // "profile" elements. Needs no instance: the engine asks it before the manager
    // exists.
    static bool ProfilesFileLoads();
    // The path of Profiles.dat (creating the game's folder when missing).
    static std::wstring GetProfilesPath();

    // --- profiles ---
    // Index of the new profile, or -1 when the name (cut to kMaxNameLength) is taken
    // or empty. Does not save.
    int AddProfile(const std::string& name, int timedMode);
    // Removes profile i; an active index above i drops by one. False when i is not a
    // profile. Does not save.
    bool DeleteProfile(int i);
    bool NameExists(const std::string& name) const;
    // The translation of "Player" followed by the first number 1..100 no profile
    // has (or "1" when all are taken), cut so that it fits kMaxNameLength.
    std::string MakeDefaultName() const;
    bool SetActiveProfile(int i);
    int GetActiveIndex() const { return active_; }
    int GetProfileCount() const { return int(profiles_.size()); }
    // Profile i, or null.
    const CProfile* GetProfile(int i) const;
    // The active profile, or null.
    CProfile* Active();
    const CProfile* Active() const;
    std::string GetName() const;

    // --- level list ---
    int GetLevelCount() const { return rowCount_; }
    // Row (1-based) of the level list, or null outside 1..GetLevelCount.
    const CLevelEntry* GetLevelRow(int row) const;
    // 1-based row of the match-3 level with that ordinal, 0 when none.
    int FindRowOfM3Level(int ordinal) const;
    // The file number (of "level\%03d.xml") of the match-3 level with that ordinal,
    // 0 when none. The match-3 level loader takes its file from here.
    int FileNumberOfM3Level(int ordinal) const;

    // --- level and progress ---
    int GetLevel() const;  // 1 without a profile
    // The current row's match-3 ordinal (and file number) when it is a match-3 row,
    // else 0 (the file number is then left untouched).
    int GetM3LevelNumber(int* fileNumber) const;
    int GetSolitaireNumber() const;
    int GetMahjongNumber() const;
    int GetHogNumber() const;
    int GetFtdNumber() const;
    // Moves on to the next row (a random match-3 row once the game is completed);
    // saves.
    void AdvanceLevel();
    bool IsCompleted() const;
    int GetInitStatus() const;
    void ClearInitStatus();  // saves
    void SetOutroSeen();
    bool IsOutroSeen() const;
    // The lower result wins; 0 counts as none (and a new 0 replaces nothing). n is
    // the match-3 ordinal.
    void RecordLevelBest(int n, int time, int moves);
    // True when either result is non-zero; false with outputs untouched without a
    // profile or for an ordinal outside 1..kMaxM3Ordinals.
    bool GetLevelBest(int n, int* time, int* moves) const;
    int GetOnceCheckpoint(int n) const;
    // OnceCheckpoint[n] = OnceCheckpoint[n] * 10 + digit, keeping the last nine
    // digits once the history grows longer.
    void AppendOnceCheckpoint(int n, int digit);
    double GetTimeInLevel() const;
    void AddTimeInLevel(double dt);
    void ResetTimeInLevel();
    double GetTotalTime() const;
    void AddTotalTime(double dt);

    // --- modes and options (each setter stores 0/1 and saves) ---
    bool IsTimedMode() const;
    void SetTimedMode(bool on);
    bool IsMovesLimitMode() const;
    void SetMovesLimitMode(bool on);
    void SetHintsEnabled(bool on);
    bool AreHintsOff() const;
    // With set: marks the challenge mode as tried and answers false; without: whether
    // it was tried.
    bool WasChallengeMode(bool set);

    // --- coins and counters ---
    int GetCoinsCount() const;
    void AddCoins(int n);
    void SetCoinsCount(int n);
    int GetTotalCoinsCount() const;
    void AddTotalCoins(int n);
    void AddMoves();  // saves
    void AddTime();   // saves
    int GetAddedMoves() const;
    int GetAddedTime() const;
    void CountGreatTiming(bool reset);
    void IncTotalBonusUsed();
    void IncBarrelLevelCompleted();
    void IncMahjongCompleted();
    void IncSolitaireCompleted();
    void IncHogCompleted();
    void IncOopsHintCount();
    void IncKapljaHintCount();
    void IncKeyHintCount();
    void IncHalfHintCount();
    void AddComboCount(int n);
    int GetOopsHintCount() const;
    int GetKapljaHintCount() const;
    int GetKeyHintCount() const;
    int GetHalfHintCount() const;
    int GetFirstMoreGames() const;
    void SetFirstMoreGames(int v);
    bool IsHintShown(int i) const;
    void SetHintShown(int i);
    void ClearHintShown(int i);

    // --- mini-game skipping (not saved here) ---
    void SetSkipSolitaires(bool skip);
    void SetSkipMahjongs(bool skip);
    bool PlaysSolitaires() const;  // true without a profile
    bool PlaysMahjongs() const;
    // Counts a skip (or resets the run); true on exactly the third skip in a row.
    bool CountSolitaireSkip(bool skipped);
    bool CountMahjongSkip(bool skipped);

    // The last five rows picked by AdvanceLevel, the most recent first (-1: none).
    const std::array<int, kRecentPickCount>& RecentPicks() const { return recent_; }

    // Tests: Profiles.dat at this native path instead (empty restores the real one).
    static void SetProfilesPathForTesting(const std::string& path);

private:
    static std::string ProfilesFilePath();
    void LoadProfiles();
    // What made players of the file be left out.
    struct LeftOut {
        bool unread = false;   // the file was understood only in part
        bool unnamed = false;  // no name, or a name used twice
        bool tooMany = false;  // beyond kMaxProfiles
    };
    LeftOut LoadProfilesFromDocument(const TiXmlDocument& doc);
    std::unique_ptr<CProfile> ReadProfile(const TiXmlElement& element) const;
    void FitLevelsToList();
    // Moves the unreadable file aside; false when that failed.
    bool MoveBrokenFileAside(const std::string& path);
    // Keeps the whole file as Profiles.dat.dropped (or .dropped2, ...; an identical
    // copy already there serves) and tells the player; false when no copy could be
    // kept.
    bool KeepCopyAside(const std::string& path, const void* bytes, size_t size, const LeftOut& leftOut);
    std::string BuildDocument() const;
    void ReportSaveFailure(const std::string& path);
    int PickReplayRow();
    void PickRandomCoin(CProfile& p);
    bool IsM3Row(int row) const;

    std::array<CLevelEntry, kMaxLevelRows> rows_{};
    int rowCount_ = 0;
    int active_ = -1;
    std::array<int, kRecentPickCount> recent_;
    std::vector<std::unique_ptr<CProfile>> profiles_;
    // Saving would destroy a file that could not be moved aside.
    bool saveBlocked_ = false;
    bool saveFailureReported_ = false;
};

extern CProfileManager* g_profileManager;
