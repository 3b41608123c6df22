/*
 * These tests run CProfileManager against files in a scratch folder, with a fake engine that
 * serves the level list and a scripted random generator. A typical test saves through one manager
 * or writes the profile text by hand, loads it with a fresh manager, and compares players, bytes
 * on disk, copies kept beside the file and recorded message boxes. The profiles path, the box list
 * and the switch that stops a file replacement are shared by the whole process, so the fixture
 * sets or clears them around each test. Level lists have to be registered with the engine before a
 * manager loads, since rows decide how stored levels are clamped and what advancing does.
 */
#include "game/profile_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"
#include "services/string_table.h"
#include "tests/support/fake_kiln.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// An engine whose random numbers come from a script (then the low end of the range).
class ScriptedKiln : public FakeKiln {
public:
    // The scripted value is returned without being held to min and max, so a script can also feed
    // answers the caller has to refuse. Once the script is used up each call answers min, which
    // means a loop waiting for a different value would spin forever on it.
    int Random_Int(int min, int max) override {
        ++draws;
        if (script.empty()) return min;
        const int v = script.front();
        script.pop_front();
        return v;
    }
    // Consumed from the front, one value for each draw. Tests check that it ends up empty to prove
    // exactly how many draws a step made.
    std::deque<int> script;
    // Counts calls with and without a script, so a test can prove that nothing was drawn at all.
    int draws = 0;
};

// Match-3 rows come first, numbered from 1, and extra lands behind them inside the same Levels
// element. LevelList(7, one Solitaire) therefore gives rows 1 to 7 as match-3 and row 8 as the
// Solitaire.
std::string LevelList(int m3Rows, const std::string& extra = "") {
    std::string xml = "<Levels>";
    for (int i = 1; i <= m3Rows; ++i) xml += "<Level number=\"" + std::to_string(i) + "\"/>";
    return xml + extra + "</Levels>";
}

class ProfileManagerTest : public ::testing::Test {
protected:
    // The path must be set before a test makes its first manager, otherwise loading would look
    // somewhere else. The default list has 8 rows, and the level clamping tests rely on that
    // number. Boxes are cleared because the recorded list outlives a single test.
    ProfileManagerTest() : scope(kiln) {
        path = (scratch / "Quillmere7" / "Profiles.dat").string();
        fs::create_directories(scratch / "Quillmere7");
        CProfileManager::SetProfilesPathForTesting(path);
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        kiln.AddFile("level\\levels.xml", LevelList(8));
    }
    // Both settings are static and would leak into the next test. Resetting the replace step here
    // also covers a test that a failed ASSERT ended before its own reset.
    ~ProfileManagerTest() override {
        CProfileManager::SetProfilesPathForTesting("");
        platform::testing::StopFileReplaceAt(platform::testing::ReplaceStep::None);
    }

    // A manager loaded from the current files.
    std::unique_ptr<CProfileManager> Loaded() {
        // Each call builds a new manager, so what it reports comes from the files and not from the
        // memory of an earlier one. Managers made before stay as they were and can be compared
        // with it.
        auto m = std::make_unique<CProfileManager>();
        m->Load();
        return m;
    }
    // Puts the text in place without going through Save, which is how damaged or hand-written
    // content gets there. The relative name must stay in step with the path set in the
    // constructor.
    void WriteProfiles(const std::string& text) { scratch.Write("Quillmere7/Profiles.dat", text); }
    size_t Boxes() const { return platform::testing::MessageBoxes().size(); }
    // Files beside Profiles.dat whose names start with it, other than itself.
    std::vector<std::string> AsideFiles() const {
        // The name ending in .new is left out because it is the temporary file of a save and not a
        // kept copy. Directory order is unspecified, so callers index the result only after
        // asserting that it holds one entry.
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(scratch / "Quillmere7")) {
            const std::string name = e.path().filename().string();
            if (name != "Profiles.dat" && name.rfind("Profiles.dat.", 0) == 0 && name != "Profiles.dat.new")
                found.push_back(e.path().string());
        }
        return found;
    }

    // The engine is declared before the scope that refers to it, so it is constructed first and
    // destroyed last. Swapping the two would hand the scope an object that does not exist yet.
    ScriptedKiln kiln;
    FakeKiln::Scope scope;
    testsupport::ScratchFolder scratch;
    std::string path;
};

// --- level list ---

TEST_F(ProfileManagerTest, LevelListRowsKindsOrdinalsAndNumbers) {
    // Two Levels elements are read as one list of 9 rows, while the Levels inside Other are
    // ignored. Of a number attribute the digits count, so L7 gives 7 and x12 gives 12. A Level
    // without digits stays as a row with file number 0, but a Mahjong or Hog without a positive
    // number is dropped.
    kiln.AddFile("level\\levels.xml",
                 "<Levels>\n"
                 "  <Level number=\"4\"/>\n"
                 "  <Solitaire number=\"2\"/>\n"
                 "  <Level number=\"L7\"/>\n"
                 "  <Mahjong number=\"0\"/>\n"  // dropped
                 "  <Hog/>\n"                   // dropped
                 "  <Picture number=\"9\"/>\n"  // unknown: skipped
                 "  <Level number=\"x12\"/>\n"
                 "  <Level number=\"\"/>\n"  // no number at all, still a row
                 "</Levels>\n"
                 "<Other><Level number=\"99\"/></Other>\n"
                 "<Levels><Ftd number=\"3\"/><Level number=\"5\"/><Mahjong number=\"1\"/><Hog number=\"6\"/></Levels>\n");
    CProfileManager m;
    m.LoadLevelList();
    // A match-3 row has its place among the match-3 rows as both number and ordinal, with the
    // attribute kept as the file number. The other kinds have the attribute as their number and
    // zeros elsewhere. Level 5 of the second list is thus the fifth match-3 row, although it sits
    // in row 7.
    const std::vector<CLevelEntry> expected = {
        {LevelKind_M3, 1, 4, 1},       {LevelKind_Solitaire, 2, 0, 0}, {LevelKind_M3, 2, 7, 2},
        {LevelKind_M3, 3, 12, 3},      {LevelKind_M3, 4, 0, 4},        {LevelKind_Ftd, 3, 0, 0},
        {LevelKind_M3, 5, 5, 5},       {LevelKind_Mahjong, 1, 0, 0},   {LevelKind_Hog, 6, 0, 0},
    };
    ASSERT_EQ(m.GetLevelCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        // Rows count from 1, so index i is row i + 1, and both row 0 and the row after the last
        // give null.
        const CLevelEntry* row = m.GetLevelRow(int(i + 1));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, expected[i].kind) << "row " << i + 1;
        EXPECT_EQ(row->number, expected[i].number) << "row " << i + 1;
        EXPECT_EQ(row->fileNumber, expected[i].fileNumber) << "row " << i + 1;
        EXPECT_EQ(row->m3Ordinal, expected[i].m3Ordinal) << "row " << i + 1;
    }
    EXPECT_EQ(m.GetLevelRow(0), nullptr);
    EXPECT_EQ(m.GetLevelRow(int(expected.size()) + 1), nullptr);
    // The board's loader takes the file from here, by ordinal.
    EXPECT_EQ(m.FindRowOfM3Level(3), 4);
    EXPECT_EQ(m.FileNumberOfM3Level(3), 12);
    EXPECT_EQ(m.FileNumberOfM3Level(2), 7);
    // The list has five match-3 rows, so ordinal 6 has neither a row nor a file and both lookups
    // answer 0.
    EXPECT_EQ(m.FindRowOfM3Level(6), 0);
    EXPECT_EQ(m.FileNumberOfM3Level(6), 0);
}

TEST_F(ProfileManagerTest, LevelListStopsAtTwoHundredRowsAndIsEmptyWhenMissingOrBroken) {
    // Together the lists offer 230 rows. The limit applies across lists, so row 200 is number 50
    // of the second one: 150 + 50.
    kiln.AddFile("level\\levels.xml", LevelList(150) + LevelList(80));
    CProfileManager m;
    m.LoadLevelList();
    EXPECT_EQ(m.GetLevelCount(), kMaxLevelRows);
    EXPECT_EQ(m.GetLevelRow(kMaxLevelRows)->m3Ordinal, kMaxLevelRows);
    EXPECT_EQ(m.GetLevelRow(kMaxLevelRows)->fileNumber, 50);  // the 50th of the second list

    // The same manager is reused on purpose. It still holds 200 rows when the first broken text
    // arrives, so a failed load has to clear the old rows and not just leave them standing. An
    // unclosed list gives nothing, not even the row that was complete.
    for (const char* broken : {"", "<Levels><Level number=\"1\"/>", "not xml"}) {
        kiln.AddFile("level\\levels.xml", broken);
        m.LoadLevelList();
        EXPECT_EQ(m.GetLevelCount(), 0) << "text: " << broken;
    }
    kiln.files.clear();
    m.LoadLevelList();
    EXPECT_EQ(m.GetLevelCount(), 0);
}

TEST_F(ProfileManagerTest, CurrentRowAnswersByKind) {
    kiln.AddFile("level\\levels.xml",
                 "<Levels><Level number=\"3\"/><Solitaire number=\"2\"/><Mahjong number=\"4\"/>"
                 "<Hog number=\"5\"/><Ftd number=\"6\"/></Levels>");
    auto m = Loaded();
    int file = -1;
    EXPECT_EQ(m->GetM3LevelNumber(&file), 1) << "level 1 without a profile";
    EXPECT_EQ(file, 3);
    ASSERT_EQ(m->AddProfile("a", 0), 0);
    ASSERT_TRUE(m->SetActiveProfile(0));
    struct Case {
        int level, m3, solitaire, mahjong, hog, ftd;
    } cases[] = {{1, 1, 0, 0, 0, 0}, {2, 0, 2, 0, 0, 0}, {3, 0, 0, 4, 0, 0}, {4, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 0, 6}};
    for (const Case& c : cases) {
        // The level is set directly in the profile, which moves to a row without the halving,
        // drawing and saving that AdvanceLevel brings along.
        m->Active()->level = c.level;
        // The marker shows that the file number is written only for a match-3 row. On the other
        // kinds the caller's variable has to keep its -1.
        file = -1;
        EXPECT_EQ(m->GetM3LevelNumber(&file), c.m3) << "level " << c.level;
        if (!c.m3) {
            EXPECT_EQ(file, -1) << "level " << c.level;
        }
        EXPECT_EQ(m->GetSolitaireNumber(), c.solitaire) << "level " << c.level;
        EXPECT_EQ(m->GetMahjongNumber(), c.mahjong) << "level " << c.level;
        EXPECT_EQ(m->GetHogNumber(), c.hog) << "level " << c.level;
        EXPECT_EQ(m->GetFtdNumber(), c.ftd) << "level " << c.level;
    }
}

// --- Profiles.dat ---

// Every field of the profile set to a value of its own, from a seed.
void FillProfile(CProfile& p, int seed) {
    // Values start at 1001 for seed 1 and at 2001 for seed 2. Far fewer than a thousand are drawn,
    // so two profiles filled with different seeds share no drawn value, and a field stored under
    // the wrong name or player shows up in the comparison.
    int v = seed * 1000;
    auto next = [&] { return ++v; };
    p.TimedMode = 1;
    // EnabledHints, InitStatus, Illumination and SnowInM3 all read as 1 when the file lacks them.
    // They are set to 0 here so that a save that skipped one of them would come back different.
    p.EnabledHints = 0;
    p.MovesLimitMode = 1;
    p.Completed = 1;
    p.CoinsCount = 100 + seed;
    // Filling every seventh entry leaves zeros between the set ones, so an index shifted by one on
    // writing or reading is noticed. The buildings and the level results below use the same idea
    // with other steps.
    for (int i = 0; i < kAchievementCount; i += 7) p.achievement[size_t(i)] = 2;
    for (int i = 0; i < kBuildingCount; i += 9) p.buildings[size_t(i)] = next();
    // Has to stay within the 8 rows of the fixture's list, or loading would clamp it and the round
    // trip would differ. The seeds in use, 1, 2 and 4, give 4, 5 and 7.
    p.level = 3 + seed;
    p.TotalBonusUsed = next();
    p.SolitaireCompleted = next();
    p.MahjongCompleted = next();
    p.HogCompleted = next();
    p.InitStatus = 0;
    p.ComboCount = next();
    // Both fractions are exact in binary and in six decimals, so seed 1 is written as 1235.500000
    // without rounding.
    p.TotalTime = 1234.5 + seed;
    p.TimeInLevel = 0.25 + seed;
    p.SkipSolitairesCount = -10000;
    p.SkipMahjongCount = 10000;
    p.AddedTime = next();
    p.AddedMoves = next();
    for (int i = 0; i < kMaxM3Ordinals; i += 11) {
        p.moves[size_t(i)] = next();
        p.time[size_t(i)] = next();
    }
    // Index 5 is no multiple of 11, so moves and time stay 0 there. The entry must still be
    // written, as level num 6, because the file counts from 1.
    p.OnceCheckpoint[5] = 1201;  // a history on a level without a best result
    p.OnceCheckpoint[kMaxM3Ordinals - 1] = 7;
    p.OopsHintCount = next();
    p.OutroStatus = 1;
    p.Status = next();
    p.CityPosition = next();
    p.hintstatus[0] = p.hintstatus[9] = 1;
    p.GreatTimingCounter = next();
    p.BarrelLevelCompleted = next();
    p.WasChallengeMode = 1;
    p.GhostStatus[3] = 1;
    p.LastBuilding = next();
    p.RandomCoinStatus[4] = p.RandomCoinStatus[5] = 1;
    // Lies above kMaxCoins, which limits CoinsCount but not this total.
    p.TotalCoinsCount = 50000 + seed;
    p.Season = next();
    p.Clouds = next();
    p.Rain = next();
    p.Snow = next();
    p.Rainbow = next();
    p.Fog = next();
    p.Illumination = 0;
    p.CurrentDate = next();
    p.SnowInM3 = 0;
    p.KapljaHintCount = next();
    p.KeyHintCount = next();
    p.HalfHintCount = next();
    p.FirstMoreGames = next();
}

void ExpectSameProfile(const CProfile& a, const CProfile& b) {
// The field name goes into the failure message through the # operator, next to the player's name.
// Arrays are compared whole. EXPECT is used so that one run reports each field that differs; a
// field added to the profile has to be added here too, or its loss goes unnoticed.
#define SAME(f) EXPECT_EQ(a.f, b.f) << a.name << ": " #f
    SAME(name); SAME(TimedMode); SAME(EnabledHints); SAME(MovesLimitMode); SAME(Completed); SAME(CoinsCount);
    SAME(achievement); SAME(buildings); SAME(level); SAME(TotalBonusUsed); SAME(SolitaireCompleted);
    SAME(MahjongCompleted); SAME(HogCompleted); SAME(InitStatus); SAME(ComboCount); SAME(SkipSolitairesCount);
    SAME(SkipMahjongCount); SAME(AddedTime); SAME(AddedMoves); SAME(moves); SAME(time); SAME(OnceCheckpoint);
    SAME(OopsHintCount); SAME(OutroStatus); SAME(Status); SAME(CityPosition); SAME(hintstatus);
    SAME(GreatTimingCounter); SAME(BarrelLevelCompleted); SAME(WasChallengeMode); SAME(GhostStatus);
    SAME(LastBuilding); SAME(RandomCoinStatus); SAME(TotalCoinsCount); SAME(Season); SAME(Clouds); SAME(Rain);
    SAME(Snow); SAME(Rainbow); SAME(Fog); SAME(Illumination); SAME(CurrentDate); SAME(SnowInM3);
    SAME(KapljaHintCount); SAME(KeyHintCount); SAME(HalfHintCount); SAME(FirstMoreGames);
#undef SAME
    // The two times pass through decimal text with a fixed number of places, so they are compared
    // with a tolerance and kept out of the exact list above.
    EXPECT_NEAR(a.TotalTime, b.TotalTime, 1e-6) << a.name;
    EXPECT_NEAR(a.TimeInLevel, b.TimeInLevel, 1e-6) << a.name;
}

TEST_F(ProfileManagerTest, SeveralProfilesRoundTripWithEveryAttribute) {
    auto m = Loaded();
    ASSERT_EQ(m->AddProfile("Anna", 0), 0);
    ASSERT_EQ(m->AddProfile("bob", 1), 1);
    ASSERT_EQ(m->AddProfile("Carla \xE9t\xE9", 0), 2);
    // In UTF-8 the byte E9 opens a three-byte sequence, so a reader that trusted it would swallow
    // the closing quote and the text behind it.
    ASSERT_EQ(m->AddProfile("Zo\xE9", 0), 3);  // a lone high byte right before the quote
    // Only bob and Carla are filled. Anna and the fourth player keep the values of a new profile,
    // so the round trip covers both kinds, and Anna's tag can show that Completed is left out
    // while it is 0.
    for (int i : {1, 2}) {
        ASSERT_TRUE(m->SetActiveProfile(i));
        FillProfile(*m->Active(), i);
    }
    ASSERT_TRUE(m->SetActiveProfile(2));
    ASSERT_TRUE(m->Save());
    EXPECT_FALSE(fs::exists(path + ".new"));

    auto again = Loaded();
    ASSERT_EQ(again->GetProfileCount(), 4);
    EXPECT_EQ(again->GetActiveIndex(), 2);
    for (int i = 0; i < 4; ++i) ExpectSameProfile(*m->GetProfile(i), *again->GetProfile(i));
    EXPECT_EQ(Boxes(), 0u);

    // The file: declaration, meta, the attributes in their order, Completed only when set.
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>\n<meta active=\"2\" />\n", 0), 0u) << text.substr(0, 80);
    std::smatch first;
    ASSERT_TRUE(std::regex_search(text, first, std::regex("<profile [^>]*>")));
    std::vector<std::string> keys;
    // The regex iterators below point into this string, so the match is copied into a variable
    // that outlives the loop.
    const std::string tag = first.str();
    const std::regex attribute("(\\w+)=\"");
    for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it)
        keys.push_back((*it)[1]);
    // The order is compared as a whole, so an attribute that is added, renamed or moved in the
    // saved file has to be changed here as well.
    const std::vector<std::string> order = {
        "name", "level", "CoinsCount", "TotalCoinsCount", "Status", "TotalBonusUsed", "CityPosition",
        "AddedTime", "AddedMoves", "OopsHintCount", "TimedMode", "MovesLimitMode", "InitStatus", "OutroStatus",
        "HogCompleted", "SolitaireCompleted", "BarrelLevelCompleted", "GreatTimingCounter", "ComboCount",
        "SkipSolitairesCount", "SkipMahjongCount", "WasChallengeMode", "LastBuilding", "Season", "Clouds",
        "FirstMoreGames", "Rain", "Rainbow", "CurrentDate", "Fog", "Illumination", "Snow", "EnabledHints",
        "MahjongCompleted", "SnowInM3", "KapljaHintCount", "KeyHintCount", "HalfHintCount", "TotalTime",
        "TimeInLevel"};
    EXPECT_EQ(keys, order) << "Anna has not completed the game: no Completed";
    EXPECT_NE(text.find("TotalTime=\"1235.500000\""), std::string::npos);
    EXPECT_NE(text.find("<level num=\"6\" moves=\"0\" time=\"0\" OnceCheckpoint=\"1201\" />"), std::string::npos);
    // bob was filled with seed 1, which gives level 3 + 1 and 100 + 1 coins. Being completed, he
    // also shows where Completed goes: right behind the level.
    EXPECT_NE(text.find("<profile name=\"bob\" level=\"4\" Completed=\"1\" CoinsCount=\"101\""), std::string::npos);
}

TEST_F(ProfileManagerTest, AbsentAttributesTakeTheFileDefaults) {
    // Each kind of child is given an id at the edge and one past it. Achievement 50, building 100,
    // flag 10 and flag -1 are out of range, and so are level nums 0 and 201, because levels count
    // from 1 to 200.
    WriteProfiles(
        "<meta active=\"0\"/>\n"
        "<profile name=\"a\">\n"
        "  <achievement id=\"7\" value=\"1\"/><achievement id=\"50\" value=\"1\"/><achievement value=\"1\"/>\n"
        "  <buildings id=\"99\" value=\"-4\"/><buildings id=\"100\" value=\"3\"/>\n"
        "  <level num=\"200\" moves=\"12\"/><level num=\"0\" moves=\"1\"/><level num=\"201\" time=\"5\"/>\n"
        "  <hintstatus num=\"9\"/><hintstatus num=\"10\"/><GhostStatus num=\"-1\"/><RandomCoinStatus num=\"0\"/>\n"
        "  <unknown num=\"1\"/>\n"
        "</profile>\n");
    auto m = Loaded();
    ASSERT_EQ(m->GetProfileCount(), 1);
    const CProfile& p = *m->GetProfile(0);
    EXPECT_EQ(p.CoinsCount, 30);
    EXPECT_EQ(p.CityPosition, 1366);
    EXPECT_EQ(p.EnabledHints, 1);
    EXPECT_EQ(p.level, 1);
    EXPECT_EQ(p.InitStatus, 1);
    EXPECT_EQ(p.Illumination, 1);
    EXPECT_EQ(p.CurrentDate, 1);
    EXPECT_EQ(p.SnowInM3, 1);
    EXPECT_EQ(p.TimedMode, 0);
    EXPECT_EQ(p.Completed, 0);
    EXPECT_EQ(p.TotalTime, 0.0);
    // An achievement stored with value 1 is held as 2 in memory, so a comparison with the number
    // in the file would fail.
    EXPECT_EQ(p.achievement[7], 2);
    EXPECT_EQ(p.buildings[99], -4);
    // Level num 200 is index 199. Its time attribute is missing and reads as 0.
    EXPECT_EQ(p.moves[199], 12);
    EXPECT_EQ(p.time[199], 0);
    EXPECT_EQ(p.hintstatus[9], 1);
    EXPECT_EQ(p.RandomCoinStatus[0], 1);
    // Counting the entries that are not zero catches a rejected child that was written to some
    // other index. The flags add up to 1 for hintstatus 9 alone, as GhostStatus -1 must leave no
    // trace.
    int achievements = 0, buildings = 0, results = 0, flags = 0;
    for (int v : p.achievement) achievements += v != 0;
    for (int v : p.buildings) buildings += v != 0;
    for (int i = 0; i < kMaxM3Ordinals; ++i) results += p.moves[size_t(i)] != 0 || p.time[size_t(i)] != 0;
    for (int i = 0; i < kProfileFlagCount; ++i) flags += p.hintstatus[size_t(i)] + p.GhostStatus[size_t(i)];
    EXPECT_EQ(achievements, 1) << "out-of-range and id-less children are ignored";
    EXPECT_EQ(buildings, 1);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(flags, 1);

    // A new profile starts from its own defaults.
    ASSERT_EQ(m->AddProfile("b", 1), 1);
    // The defaults for a missing attribute and for a new player differ: 30 coins and city position
    // 1366 in the first case, 0 and 0 in the second. Sharing one set between loading and
    // AddProfile would break one of them.
    EXPECT_EQ(m->GetProfile(1)->CoinsCount, 0);
    EXPECT_EQ(m->GetProfile(1)->CityPosition, 0);
    EXPECT_EQ(m->GetProfile(1)->TimedMode, 1);
}

TEST_F(ProfileManagerTest, MissingOrEmptyFileStartsWithoutProfilesQuietly) {
    // The null entry stands for no file at all. The cast is needed because a bare nullptr and the
    // string literals would not give the list a single element type.
    for (const char* text : {static_cast<const char*>(nullptr), "", "  \n"}) {
        fs::remove(path);
        if (text) WriteProfiles(text);
        // The check answers false here just as it does for a damaged file. What sets an empty
        // start apart is that no box is shown and no copy is made.
        EXPECT_FALSE(CProfileManager::ProfilesFileLoads());
        auto m = Loaded();
        EXPECT_EQ(m->GetProfileCount(), 0);
        EXPECT_EQ(m->GetActiveIndex(), -1);
        EXPECT_EQ(m->GetName(), "");
        EXPECT_TRUE(m->Save()) << "nothing to save";
        EXPECT_EQ(Boxes(), 0u);
        EXPECT_TRUE(AsideFiles().empty());
    }
}

TEST_F(ProfileManagerTest, TruncatedOrBrokenFileIsMovedAsideBeforeAnythingIsSaved) {
    {
        auto m = Loaded();
        m->AddProfile("Anna", 0);
        m->AddProfile("Ben", 0);
        m->SetActiveProfile(1);
        FillProfile(*m->Active(), 4);
        ASSERT_TRUE(m->Save());
    }
    const std::string whole = ReadFileBytes(path);
    ASSERT_TRUE(CProfileManager::ProfilesFileLoads());
    // None of these texts yields a player, even where a complete one stands in front of the
    // damage. The second cut falls inside Ben's tag, after all of Anna, and she is not loaded
    // either. The first 40 bytes end inside the meta element, and byte 100 lies within Anna's
    // opening tag.
    const std::vector<std::string> damaged = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.find("name=\"Ben\"") + 4),
        whole.substr(0, 40),
        whole.substr(0, 100) + std::string(1, '\0') + whole.substr(100),
        "\x01\x02garbage",
        // Nothing of it is a player: a wrapper around the profiles, or stray text first.
        "<players>" + whole + "</players>",
        "x" + whole,
        // Too deep for the parser's recursion, and too many attributes for its search.
        [&] {
            std::string deep = whole;
            for (int i = 0; i < 40000; ++i) deep += "<a>";
            return deep;
        }(),
        [&] {
            std::string many = "<profile name=\"Many\"";
            for (int i = 0; i < 2000; ++i) many += " a" + std::to_string(i) + "=\"1\"";
            return whole + many + "/>";
        }(),
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("damage " + std::to_string(i));
        // Copies from the round before are removed, so the single file found below belongs to this
        // damage. The file in place needs no removal, since WriteProfiles replaces it.
        for (const auto& f : AsideFiles()) fs::remove(f);
        platform::testing::MessageBoxes().clear();
        WriteProfiles(damaged[i]);
        EXPECT_FALSE(CProfileManager::ProfilesFileLoads());
        auto m = Loaded();
        EXPECT_EQ(m->GetProfileCount(), 0);
        EXPECT_EQ(m->GetActiveIndex(), -1);
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFileBytes(aside[0]), damaged[i]) << "the damaged bytes are kept as they were";
        EXPECT_EQ(Boxes(), 1u) << "the player is told";
        // A new first player is saved without touching what was kept.
        ASSERT_EQ(m->AddProfile("New", 0), 0);
        m->SetActiveProfile(0);
        ASSERT_TRUE(m->Save());
        EXPECT_EQ(ReadFileBytes(aside[0]), damaged[i]);
        EXPECT_TRUE(CProfileManager::ProfilesFileLoads());
    }
    // A second broken file does not replace the first one kept.
    WriteProfiles("<profile");
    Loaded();
    WriteProfiles("<meta");
    Loaded();
    // One copy is left from the last round of the loop, and the two broken texts add one each.
    EXPECT_EQ(AsideFiles().size(), 3u);
}

// Three players saved by the game, then damaged in ways the parser takes in part.
TEST_F(ProfileManagerTest, FileUnderstoodInPartKeepsThePlayersReadAndTheWholeFile) {
    {
        auto m = Loaded();
        for (const char* name : {"Anna", "Ben", "Cleo"}) m->AddProfile(name, 0);
        m->SetActiveProfile(2);
        ASSERT_TRUE(m->Save());
    }
    const std::string whole = ReadFileBytes(path);
    const size_t ben = whole.find("<profile name=\"Ben\"");
    const size_t cleo = whole.find("<profile name=\"Cleo\"");
    ASSERT_NE(ben, std::string::npos);
    ASSERT_NE(cleo, std::string::npos);
    // Renames Ben's element and leaves the others alone. The closing tag is looked for before
    // Cleo, so that hers is not changed if Ben's element has none of its own. It is replaced first
    // because the shorter name in the opening tag would shift its offset.
    auto renamed = [&](const std::string& element) {
        std::string t = whole;
        const size_t end = t.find("</profile>", ben);
        const size_t close = end != std::string::npos && end < cleo ? end : std::string::npos;
        if (close != std::string::npos) t.replace(close, 10, "</" + element + ">");
        t.replace(ben + 1, 7, element);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> players;
    };
    // Stray text between profiles ends the reading there, so players behind it are lost, while an
    // unknown element is stepped over and Cleo still loads. The DOCTYPE and the comment cost no
    // player, yet they also count as not understood whole, because the next save would leave them
    // out.
    const Case cases[] = {
        {"a stray byte before a profile", whole.substr(0, ben) + "x" + whole.substr(ben), {"Anna"}},
        {"a '<' flipped", whole.substr(0, ben) + "(" + whole.substr(ben + 1), {"Anna"}},
        {"a NUL between profiles", whole.substr(0, ben) + std::string(1, '\0') + whole.substr(ben), {"Anna"}},
        {"an unknown element", renamed("player"), {"Anna", "Cleo"}},
        {"a DOCTYPE", whole.substr(0, whole.find("<meta")) + "<!DOCTYPE profiles>\n" + whole.substr(whole.find("<meta")),
         {"Anna", "Ben", "Cleo"}},
        {"a comment", whole.substr(0, cleo) + "<!-- note -->" + whole.substr(cleo), {"Anna", "Ben", "Cleo"}},
        {"a wrapper around the last two",
         whole.substr(0, ben) + "<more>" + whole.substr(ben) + "</more>", {"Anna"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : AsideFiles()) fs::remove(f);
        platform::testing::MessageBoxes().clear();
        WriteProfiles(c.text);
        EXPECT_FALSE(CProfileManager::ProfilesFileLoads());
        auto m = Loaded();
        std::vector<std::string> names;
        for (int i = 0; i < m->GetProfileCount(); ++i) names.push_back(m->GetProfile(i)->name);
        EXPECT_EQ(names, c.players);
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::path(aside[0]).filename(), "Profiles.dat.dropped");
        EXPECT_EQ(ReadFileBytes(aside[0]), c.text) << "the whole file is kept before anything is saved";
        ASSERT_EQ(Boxes(), 1u) << "the player is told";
        // The message has to name the copy's path, or the player could not find what was left out.
        EXPECT_NE(platform::testing::MessageBoxes()[0].text.find(aside[0]), std::string::npos);
        ASSERT_TRUE(m->Save());
        EXPECT_EQ(ReadFileBytes(aside[0]), c.text);
        // After the save the file holds just the players that were read, and a fresh load has to
        // find the same number.
        EXPECT_EQ(Loaded()->GetProfileCount(), int(c.players.size()));
    }
}

TEST_F(ProfileManagerTest, NothingIsSavedWhenTheWholeFileCannotBeKept) {
    // Player a is read, then the stray x ends the reading before b. The file in place is therefore
    // the one spot where b still exists.
    const std::string text = "<profile name=\"a\" CoinsCount=\"7\"/>x<profile name=\"b\"/>";
    WriteProfiles(text);
    platform::testing::StopFileReplaceAt(platform::testing::ReplaceStep::Create);
    auto m = Loaded();
    // Replacing works again before Save is called. The refusal below thus comes from the manager
    // remembering that no copy could be made, and not from a write that fails.
    platform::testing::StopFileReplaceAt(platform::testing::ReplaceStep::None);
    ASSERT_EQ(m->GetProfileCount(), 1);
    EXPECT_TRUE(AsideFiles().empty());
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].icon, platform::BoxIcon::Error);
    m->AddCoins(5);
    EXPECT_FALSE(m->Save());
    EXPECT_EQ(ReadFileBytes(path), text) << "the only whole copy is left as it was";
}

TEST_F(ProfileManagerTest, TheSameFileIsKeptOnceHoweverOftenItIsRead) {
    const std::string first = "<profile name=\"a\"/><profile/>";
    WriteProfiles(first);
    // The file stays in place because player a loads from it, so the second start meets the same
    // bytes and has to recognise the copy already kept.
    Loaded();
    Loaded();
    ASSERT_EQ(AsideFiles().size(), 1u);
    EXPECT_EQ(Boxes(), 2u) << "each start still says what was left out";
    WriteProfiles(first + "<profile name=\"a\"/>");
    Loaded();
    EXPECT_EQ(AsideFiles().size(), 2u) << "other content gets its own copy";
    // A file of only nameless players has nothing to load: it is moved aside once.
    WriteProfiles("<profile/><profile level=\"3\"/>");
    EXPECT_EQ(Loaded()->GetProfileCount(), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(AsideFiles().size(), 3u);
    // The file was moved away by the load before, so this start finds none and has nothing to
    // keep.
    Loaded();
    EXPECT_EQ(AsideFiles().size(), 3u);
}

TEST_F(ProfileManagerTest, PlayersBeyondTheLimitAreLeftOutWithTheFileKept) {
    std::string text;
    // Three players more than fit. They are taken in file order, so the last one loaded is number
    // kMaxProfiles - 1 counted from 0.
    for (int i = 0; i < kMaxProfiles + 3; ++i) text += "<profile name=\"p" + std::to_string(i) + "\"/>\n";
    WriteProfiles(text);
    auto m = Loaded();
    ASSERT_EQ(m->GetProfileCount(), kMaxProfiles);
    EXPECT_EQ(m->GetProfile(kMaxProfiles - 1)->name, "p" + std::to_string(kMaxProfiles - 1));
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0]), text);
}

TEST_F(ProfileManagerTest, SomethingOtherThanAFileInItsPlaceIsNeitherWaitedOnNorRead) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Opening a FIFO for reading waits until someone writes, and /dev/zero has no end, so either
    // would hang a loader that opened and read the path without checking what it is. The folder
    // cannot be read as a file at all.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a device", [&] { fs::create_symlink("/dev/zero", path); }},
        {"a folder", [&] { fs::create_directories(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also takes away a folder, and it removes the symbolic link itself without
        // following it to the device.
        fs::remove_all(path);
        c.make();
        EXPECT_FALSE(CProfileManager::ProfilesFileLoads());
        auto m = Loaded();
        EXPECT_EQ(m->GetProfileCount(), 0);
        EXPECT_TRUE(AsideFiles().empty());
    }
    fs::remove_all(path);
}

TEST_F(ProfileManagerTest, LongNamesAreCutBetweenCharacters) {
    struct Case {
        std::string stored;
        std::string kept;
    };
    // The limit is 12 bytes, not 12 letters. Eleven letters and a three-byte sign make 14, so the
    // sign goes and 11 bytes remain; nine letters and the same sign make exactly 12 and stay. Nine
    // and a four-byte sign make 13, so the cut falls back to 9.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
        // Two-byte letters: six of them fill the twelve bytes.
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"},
        // A three-byte sign that would straddle the limit is left out whole.
        {"abcdefghijk\xE2\x82\xAC", "abcdefghijk"},
        {"abcdefghi\xE2\x82\xAC", "abcdefghi\xE2\x82\xAC"},
        {"abcdefghi\xF0\x9F\x98\x80xyz", "abcdefghi"},
        // Bytes that are no UTF-8 (a legacy name) are cut where they are.
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoundedName(c.stored), c.kept) << c.stored;
        // Without this the players of the earlier cases would still be there, and AddProfile would
        // not answer 0.
        fs::remove(path);
        auto m = Loaded();
        ASSERT_EQ(m->AddProfile(c.stored, 0), 0);
        m->SetActiveProfile(0);
        ASSERT_TRUE(m->Save());
        auto reloaded = Loaded();
        ASSERT_EQ(reloaded->GetProfileCount(), 1) << c.stored;
        EXPECT_EQ(reloaded->GetName(), c.kept);
    }
}

TEST_F(ProfileManagerTest, StoredTimesOutOfRangeAreClampedBeforeTheyAreWritten) {
    struct Case {
        const char* stored;
        double loaded;
    };
    // 1e308 is a finite number and is held at the upper bound of 1e9, while 1e400 does not fit a
    // double and loads as 0, as nan does. Negative time becomes 0, and a value within range is
    // left alone.
    const Case cases[] = {
        {"1e308", 1e9}, {"-7.5", 0.0}, {"1e400", 0.0}, {"nan", 0.0}, {"3600.25", 3600.25},
    };
    for (const Case& c : cases) {
        WriteProfiles(std::string("<profile name=\"a\" TotalTime=\"") + c.stored + "\" TimeInLevel=\"" + c.stored +
                      "\" AddedMoves=\"5\"/>");
        auto m = Loaded();
        ASSERT_EQ(m->GetProfileCount(), 1) << c.stored;
        EXPECT_EQ(m->GetProfile(0)->TotalTime, c.loaded) << c.stored;
        EXPECT_EQ(m->GetProfile(0)->TimeInLevel, c.loaded) << c.stored;
        ASSERT_TRUE(m->Save());
        const std::string written = ReadFileBytes(path);
        EXPECT_TRUE(CProfileManager::ProfilesFileLoads()) << written;
        auto reloaded = Loaded();
        EXPECT_DOUBLE_EQ(reloaded->GetProfile(0)->TotalTime, c.loaded) << written;
        EXPECT_EQ(reloaded->GetAddedMoves(), 5) << "the attributes after it are whole";
    }
    // Play time added on top of the largest stored one is written within range too.
    auto m = Loaded();
    // The file of the last case holds 3600.25 here. The sum is still finite but far above the
    // bound, and the reload reads 1e9.
    m->AddTotalTime(1e300);
    ASSERT_TRUE(m->Save());
    EXPECT_DOUBLE_EQ(Loaded()->GetTotalTime(), 1e9);
}

TEST_F(ProfileManagerTest, DuplicateNamesAndBadMetaDropOnlyWhatIsBad) {
    const std::string text =
        "<meta active=\"many\"/>\n"
        "<profile name=\"a\" CoinsCount=\"1\"/>\n"
        "<profile name=\"b\" CoinsCount=\"2\"/>\n"
        "<profile name=\"a\" CoinsCount=\"3\"/>\n"
        "<profile CoinsCount=\"4\"/>\n"
        "<profile name=\"A\" CoinsCount=\"5\"/>\n"
        "<meta/>\n"
        "<profile name=\"c\" CoinsCount=\"6\"/>\n";
    WriteProfiles(text);
    auto m = Loaded();
    ASSERT_EQ(m->GetProfileCount(), 4);
    // Six profile elements give four players. The first a wins with 1 coin and the later one with
    // 3 is dropped, as is the nameless one. A capital A is a different name. The empty meta
    // further down does not end the reading, so c still loads.
    const std::vector<std::pair<std::string, int>> expected = {{"a", 1}, {"b", 2}, {"A", 5}, {"c", 6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->GetProfile(i)->name, expected[size_t(i)].first);
        EXPECT_EQ(m->GetProfile(i)->CoinsCount, expected[size_t(i)].second);
    }
    EXPECT_EQ(m->GetActiveIndex(), 0) << "a bad meta leaves the first profile active";
    EXPECT_EQ(m->GetName(), "a");
    // The whole file is kept beside, since the next save leaves out what was dropped.
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0]), text);
    EXPECT_EQ(Boxes(), 1u);
    ASSERT_TRUE(m->Save());
    EXPECT_EQ(Loaded()->GetProfileCount(), 4);
}

TEST_F(ProfileManagerTest, ActiveIndexIsAlwaysValidAfterLoading) {
    struct Case {
        const char* meta;
        int profiles;
        int active;
    } cases[] = {
        {"<meta active=\"5\"/>", 2, 0}, {"<meta active=\"1\"/>", 2, 1}, {"<meta active=\"-1\"/>", 2, 0},
        {"", 3, 0},                     {"<meta active=\"2\"/>", 0, -1},
        // The stored active index counts the file's profiles; the duplicate's place is gone.
        {"<meta active=\"3\"/>", 3, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.meta;
        for (int i = 0; i < c.profiles; ++i) text += "<profile name=\"p" + std::to_string(i) + "\"/>";
        // Adds a fourth element that repeats p0 and is dropped. Index 3 points at exactly that
        // element, so no loaded player matches it and the first one becomes active.
        if (std::string(c.meta) == "<meta active=\"3\"/>") text += "<profile name=\"p0\"/>";
        WriteProfiles(text);
        auto m = Loaded();
        EXPECT_EQ(m->GetActiveIndex(), c.active) << text;
        // There is an active profile exactly when the index is not negative, and that is so
        // whenever at least one player was loaded.
        EXPECT_EQ(m->Active() != nullptr, c.active >= 0) << text;
    }
}

TEST_F(ProfileManagerTest, StoredNamesAndLevelsAreBroughtIntoRange) {
    WriteProfiles(
        "<profile name=\"ABCDEFGHIJKLMNOP\" level=\"0\"/>\n"
        "<profile name=\"ABCDEFGHIJKLxyz\" level=\"500\"/>\n"  // the same name once cut: dropped
        "<profile name=\"b\" level=\"-3\"/>\n"
        "<profile name=\"c\" level=\"500\"/>\n"
        "<profile name=\"d\" level=\"99999999999999\" CoinsCount=\"-5\"/>\n"
        "<profile name=\"e\" level=\"6\" CoinsCount=\"123456\"/>\n");
    auto m = Loaded();
    ASSERT_EQ(m->GetProfileCount(), 5);
    // Levels are clamped to 1 and to the 8 rows of the fixture's list. The number for d does not
    // even fit an int and still ends at 8. The second stored player is missing because its name
    // equals the first once both are cut to 12 bytes.
    const std::vector<std::pair<std::string, int>> expected = {
        {"ABCDEFGHIJKL", 1}, {"b", 1}, {"c", 8}, {"d", 8}, {"e", 6}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m->GetProfile(i)->name, expected[size_t(i)].first);
        EXPECT_EQ(m->GetProfile(i)->level, expected[size_t(i)].second) << expected[size_t(i)].first;
    }
    EXPECT_EQ(m->GetProfile(3)->CoinsCount, 0);
    EXPECT_EQ(m->GetProfile(4)->CoinsCount, kMaxCoins);

    // Without a level list the stored level waits for one.
    kiln.files.clear();
    auto noList = Loaded();
    EXPECT_EQ(noList->GetProfile(2)->level, 500);
    EXPECT_EQ(noList->GetM3LevelNumber(nullptr), 0);
}

TEST_F(ProfileManagerTest, SaveInterruptedAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    using platform::testing::ReplaceStep;
    {
        auto m = Loaded();
        m->AddProfile("old", 0);
        m->SetActiveProfile(0);
        ASSERT_TRUE(m->Save());
    }
    const std::string oldBytes = ReadFileBytes(path);
    // The loop goes through the steps by their numeric values and relies on None being the last of
    // them. A step added behind None would not be tested.
    for (int s = int(ReplaceStep::Create); s < int(ReplaceStep::None); ++s) {
        SCOPED_TRACE("stopped at step " + std::to_string(s));
        scratch.Write("Quillmere7/Profiles.dat", oldBytes);
        auto m = Loaded();
        m->AddCoins(77);
        m->AddProfile("newer", 0);
        platform::testing::StopFileReplaceAt(ReplaceStep(s));
        // The result is not checked, because a stop at a late step may come after the new file is
        // already in place. The bytes on disk decide below which of the two outcomes has to hold.
        m->Save();
        platform::testing::StopFileReplaceAt(ReplaceStep::None);
        // Either the old bytes are there, with one player, or the new file is, with both players
        // and the 77 coins. Anything in between would fail to load or show a mix.
        const std::string now = ReadFileBytes(path);
        auto reloaded = Loaded();
        if (now == oldBytes) {
            EXPECT_EQ(reloaded->GetProfileCount(), 1);
        } else {
            EXPECT_EQ(reloaded->GetProfileCount(), 2) << now;
            EXPECT_EQ(reloaded->GetCoinsCount(), 77);
        }
        EXPECT_TRUE(AsideFiles().empty()) << "a whole file is never taken for a broken one";
        // What the interrupted save left behind does not stop the next one.
        ASSERT_TRUE(m->Save());
        EXPECT_EQ(Loaded()->GetProfileCount(), 2);
    }
}

TEST_F(ProfileManagerTest, FailedSaveKeepsTheOldFileAndIsReportedOncePerRun) {
    auto m = Loaded();
    m->AddProfile("a", 0);
    m->SetActiveProfile(0);
    ASSERT_TRUE(m->Save());
    const std::string saved = ReadFileBytes(path);
    // A folder in the way of the new file makes every write fail.
    fs::create_directories(path + ".new");
    m->AddCoins(5);
    EXPECT_FALSE(m->Save());
    // Advancing saves by itself, so it fails as well. One box must be enough for all the failures
    // of this manager.
    m->AdvanceLevel();
    m->SetTimedMode(true);
    EXPECT_EQ(ReadFileBytes(path), saved);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(platform::testing::MessageBoxes()[0].icon, platform::BoxIcon::Error);
    // The changes were kept in memory while saving failed, so with the way clear again the next
    // save writes the 5 coins.
    fs::remove(path + ".new");
    EXPECT_TRUE(m->Save());
    EXPECT_EQ(Loaded()->GetCoinsCount(), 5);
}

// --- profiles and accessors ---

TEST_F(ProfileManagerTest, AddDeleteAndNames) {
    // The string table is global, so the old pointer is kept and put back before this local one
    // goes out of scope. Up to that point the test uses EXPECT only, as a failed ASSERT would
    // return early and leave the global pointing at a dead object.
    CStringTable strings;
    CStringTable* saved = g_stringTable;
    g_stringTable = &strings;
    auto m = Loaded();
    EXPECT_EQ(m->MakeDefaultName(), "Player1");
    EXPECT_EQ(m->AddProfile("Player1", 0), 0);
    EXPECT_EQ(m->AddProfile("Player2", 0), 1);
    EXPECT_EQ(m->MakeDefaultName(), "Player3");
    EXPECT_EQ(m->AddProfile("Player1", 0), -1) << "a taken name";
    EXPECT_EQ(m->AddProfile("player1", 0), 2) << "case counts";
    EXPECT_EQ(m->AddProfile("", 0), -1);
    EXPECT_EQ(m->AddProfile("ABCDEFGHIJKLMNOP", 0), 3);
    EXPECT_EQ(m->GetProfile(3)->name, "ABCDEFGHIJKL");
    // The name asked for is cut to 12 bytes before it is compared, in the same way as on adding.
    // Otherwise a name could be reported as free and then be refused.
    EXPECT_TRUE(m->NameExists("ABCDEFGHIJKLzz"));

    strings.LoadFromText("<String en=\"Player\" tr=\"Extraordinarily long\"/>");
    // The number has to fit within the 12 bytes, so the word gives way to it: eleven letters and
    // one digit, then ten letters and two digits. Numbering starts at 1 for the new word although
    // four players exist. The ten additions below take 1 to 10, which leaves 11.
    EXPECT_EQ(m->MakeDefaultName(), "Extraordina1");
    for (int n = 1; n <= 10; ++n) m->AddProfile(m->MakeDefaultName(), 0);
    EXPECT_EQ(m->MakeDefaultName(), "Extraordin11");
    EXPECT_LE(m->MakeDefaultName().size(), size_t(kMaxNameLength));
    g_stringTable = saved;

    // Deleting below the active index moves it with its profile.
    ASSERT_TRUE(m->SetActiveProfile(2));
    ASSERT_TRUE(m->DeleteProfile(0));
    EXPECT_EQ(m->GetName(), "player1");
    ASSERT_TRUE(m->DeleteProfile(3));
    EXPECT_EQ(m->GetName(), "player1");
    EXPECT_FALSE(m->DeleteProfile(-1));
    EXPECT_FALSE(m->DeleteProfile(m->GetProfileCount()));
    // A refused index must leave the active player as it was, which the name below confirms.
    EXPECT_FALSE(m->SetActiveProfile(m->GetProfileCount()));
    EXPECT_EQ(m->GetName(), "player1");
}

TEST_F(ProfileManagerTest, WithoutAnActiveProfileEverythingIsNeutral) {
    // No player was added, so the setters have nothing to write to and the getters fall back to
    // fixed answers: level 1, zero counts, and the mini-games still played.
    auto m = Loaded();
    m->AddCoins(5);
    m->AddTotalCoins(5);
    m->SetTimedMode(true);
    m->RecordLevelBest(1, 10, 10);
    m->AppendOnceCheckpoint(1, 1);
    m->SetHintShown(1);
    m->AddTotalTime(3);
    m->AdvanceLevel();
    m->IncOopsHintCount();
    // The markers prove that a lookup without a result leaves the caller's variables untouched.
    int time = -1, moves = -1;
    EXPECT_FALSE(m->GetLevelBest(1, &time, &moves));
    EXPECT_EQ(time, -1);
    EXPECT_EQ(moves, -1);
    EXPECT_EQ(m->GetLevel(), 1);
    EXPECT_EQ(m->GetCoinsCount(), 0);
    EXPECT_EQ(m->GetTotalCoinsCount(), 0);
    EXPECT_FALSE(m->IsTimedMode());
    EXPECT_FALSE(m->AreHintsOff());
    EXPECT_FALSE(m->IsHintShown(1));
    EXPECT_EQ(m->GetTotalTime(), 0.0);
    EXPECT_TRUE(m->PlaysSolitaires());
    EXPECT_TRUE(m->PlaysMahjongs());
    EXPECT_FALSE(m->CountMahjongSkip(true));
    EXPECT_EQ(m->GetOopsHintCount(), 0);
    EXPECT_FALSE(fs::exists(path)) << "nothing to save";
}

TEST_F(ProfileManagerTest, CoinsBestsCheckpointsAndSkips) {
    auto m = Loaded();
    m->AddProfile("a", 0);
    m->SetActiveProfile(0);

    m->AddCoins(9000);
    m->AddCoins(1500);
    EXPECT_EQ(m->GetCoinsCount(), kMaxCoins);
    // The sum of the capped amount and INT32_MAX does not fit a 32-bit int, so a plain addition
    // would overflow before the cap could apply.
    m->AddCoins(INT32_MAX);
    EXPECT_EQ(m->GetCoinsCount(), kMaxCoins);
    m->SetCoinsCount(0);
    EXPECT_EQ(m->GetCoinsCount(), 0);
    m->AddTotalCoins(9000);
    m->AddTotalCoins(1500);
    EXPECT_EQ(m->GetTotalCoinsCount(), 10500);

    struct Best {
        int time, moves;
        int bestTime, bestMoves;
    } bests[] = {{50, 0, 50, 0}, {60, 20, 50, 20}, {40, 25, 40, 20}, {0, 10, 40, 10}};
    // A zero means no result and never replaces a best one. Time and moves are kept apart, so the
    // best pair may come from different games: after 50/0, 60/20 and 40/25 the record is 40 and
    // 20, and 0/10 then improves the moves alone.
    for (const Best& b : bests) {
        m->RecordLevelBest(3, b.time, b.moves);
        int time = 0, moves = 0;
        EXPECT_TRUE(m->GetLevelBest(3, &time, &moves));
        EXPECT_EQ(time, b.bestTime) << "after " << b.time << "/" << b.moves;
        EXPECT_EQ(moves, b.bestMoves) << "after " << b.time << "/" << b.moves;
    }
    EXPECT_FALSE(m->GetLevelBest(4, nullptr, nullptr));
    // Ordinals start at 1, so 0 and one past the maximum are both ignored and must not touch a
    // neighbouring entry.
    m->RecordLevelBest(0, 1, 1);
    m->RecordLevelBest(kMaxM3Ordinals + 1, 1, 1);
    EXPECT_FALSE(m->GetLevelBest(kMaxM3Ordinals + 1, nullptr, nullptr));

    // Each call multiplies the history by ten and adds the digit: 1, 12, 120, 1201.
    for (int digit : {1, 2, 0, 1}) m->AppendOnceCheckpoint(7, digit);
    EXPECT_EQ(m->GetOnceCheckpoint(7), 1201);
    // Twelve digits would overflow an int, while nine fit, so the oldest ones fall off the front.
    for (int i = 0; i < 12; ++i) m->AppendOnceCheckpoint(8, 9);
    EXPECT_EQ(m->GetOnceCheckpoint(8), 999999999) << "a long history keeps its last nine digits";

    // Three skips in a row ask; the fourth does not; a played game resets the run.
    std::vector<bool> asked;
    for (bool skipped : {true, true, true, true, false, true, true, true})
        asked.push_back(m->CountMahjongSkip(skipped));
    EXPECT_EQ(asked, (std::vector<bool>{false, false, true, false, false, false, false, true}));
    m->SetSkipSolitaires(true);
    EXPECT_FALSE(m->PlaysSolitaires());
    m->SetSkipSolitaires(false);
    EXPECT_TRUE(m->PlaysSolitaires());
    // Once the setting has been chosen by hand, three skips in a row no longer lead to the
    // question. As each call answers false, the || operators let all three run.
    EXPECT_FALSE(m->CountSolitaireSkip(true) || m->CountSolitaireSkip(true) || m->CountSolitaireSkip(true));

    // The call stores its argument and answers with the value held before. The true passed in the
    // second line therefore comes out in the third.
    EXPECT_FALSE(m->WasChallengeMode(false));
    EXPECT_FALSE(m->WasChallengeMode(true));
    EXPECT_TRUE(m->WasChallengeMode(false));
    EXPECT_FALSE(m->AreHintsOff());
    m->SetHintsEnabled(false);
    EXPECT_TRUE(m->AreHintsOff());
    m->SetHintsEnabled(true);
    m->Active()->Completed = 1;
    EXPECT_TRUE(m->AreHintsOff()) << "a completed game plays without hints";
    EXPECT_EQ(Loaded()->GetProfile(0)->EnabledHints, 1) << "the setter saved";
}

// --- advancing ---

TEST_F(ProfileManagerTest, AdvancingHalvesAddedLimitsAndHandsOutRandomCoins) {
    // Thirty rows keep the levels up to 20 used below inside the list, so advancing goes to the
    // next row and does not start the replay.
    kiln.AddFile("level\\levels.xml", LevelList(30));
    auto m = Loaded();
    m->AddProfile("a", 0);
    m->SetActiveProfile(0);
    // Odd amounts show that halving rounds down: 11 becomes 5 and 81 becomes 40.
    m->Active()->AddedMoves = 11;
    m->Active()->AddedTime = 81;
    m->AdvanceLevel();
    EXPECT_EQ(m->GetLevel(), 2);
    EXPECT_EQ(m->GetAddedMoves(), 5);
    EXPECT_EQ(m->GetAddedTime(), 40);
    EXPECT_EQ(Loaded()->GetProfile(0)->level, 2) << "advancing saves";

    // Level 10: one flag at random among the clear ones (a set one is drawn again).
    m->Active()->level = 9;
    m->Active()->RandomCoinStatus[4] = 1;
    // Flag 4 is already set, so it is refused twice and 7 is taken. The empty script proves three
    // draws, and the two set flags are the old 4 and the new 7.
    kiln.script = {4, 4, 7};
    m->AdvanceLevel();
    EXPECT_EQ(m->GetLevel(), 10);
    EXPECT_EQ(m->Active()->RandomCoinStatus[7], 1);
    EXPECT_EQ(kiln.script.size(), 0u);
    int set = 0;
    for (int f : m->Active()->RandomCoinStatus) set += f;
    EXPECT_EQ(set, 2);
    // Level 11 hands out nothing; 15 does; with all ten set nothing is drawn.
    kiln.draws = 0;
    m->AdvanceLevel();
    EXPECT_EQ(kiln.draws, 0);
    m->Active()->level = 14;
    m->Active()->RandomCoinStatus.fill(1);
    m->AdvanceLevel();
    EXPECT_EQ(m->GetLevel(), 15);
    EXPECT_EQ(kiln.draws, 0);
    // A generator that keeps answering a set flag cannot hang the game.
    m->Active()->level = 19;
    m->Active()->RandomCoinStatus.fill(1);
    m->Active()->RandomCoinStatus[2] = 0;
    // Flag 0 is set and is drawn every time, while 2 is the one still clear. The game has to stop
    // drawing after a limited number of tries and find the clear flag by other means.
    kiln.script.assign(5000, 0);
    m->AdvanceLevel();
    EXPECT_EQ(m->Active()->RandomCoinStatus[2], 1);
}

TEST_F(ProfileManagerTest, ReplayAfterTheLastRowAvoidsTheLastFivePicks) {
    kiln.AddFile("level\\levels.xml", LevelList(7, "<Solitaire number=\"1\"/>"));
    auto m = Loaded();
    m->AddProfile("a", 0);
    m->SetActiveProfile(0);
    // Row 8 is the last one. Advancing from it marks the game as completed and draws the next
    // level instead of counting up.
    m->Active()->level = 8;
    kiln.script = {3};
    m->AdvanceLevel();
    EXPECT_TRUE(m->IsCompleted());
    EXPECT_EQ(m->GetLevel(), 3);
    // Drawn rows that are not match-3 (8) or among the last picks are drawn again.
    const std::vector<std::pair<std::vector<int>, int>> steps = {
        {{3, 8, 5}, 5}, {{5, 3, 1}, 1}, {{1, 2}, 2}, {{2, 7}, 7}, {{3, 5, 1, 2, 7, 4}, 4}, {{4, 3}, 3}};
    for (const auto& [draws, row] : steps) {
        // Each script lists the refused rows first and the accepted one last, so an empty script
        // means that no draw was skipped or added. In the sixth-row case 3, 5, 1, 2 and 7 are all
        // recent and 4 is the one left.
        kiln.script.assign(draws.begin(), draws.end());
        m->AdvanceLevel();
        EXPECT_EQ(m->GetLevel(), row);
        EXPECT_TRUE(kiln.script.empty());
    }
    // The newest pick comes first. By the last step 3 had fallen out of the five and could be
    // taken again, which in turn pushed out 5.
    EXPECT_EQ(m->RecentPicks(), (std::array<int, 5>{3, 4, 7, 2, 1}));
}

TEST_F(ProfileManagerTest, ReplayWithFewerThanSixMatch3RowsNeverHangs) {
    // With five match-3 rows or fewer, refusing the last five picks can leave no row at all, so
    // the rule has to give way. With none the level must simply stay put and not search forever.
    for (int m3Rows : {0, 1, 2, 5}) {
        SCOPED_TRACE(std::to_string(m3Rows) + " match-3 rows");
        kiln.AddFile("level\\levels.xml", LevelList(m3Rows, "<Hog number=\"1\"/>"));
        fs::remove(path);
        auto m = Loaded();
        m->AddProfile("a", 0);
        m->SetActiveProfile(0);
        m->Active()->Completed = 1;
        std::set<int> seen;
        for (int i = 0; i < 12; ++i) {
            // The generator answers the same row forever.
            kiln.script.assign(3000, 1);
            m->AdvanceLevel();
            const int level = m->GetLevel();
            const CLevelEntry* row = m->GetLevelRow(level);
            if (m3Rows > 0) {
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->kind, LevelKind_M3) << "level " << level;
            }
            seen.insert(level);
        }
        // Twelve rounds are enough to visit five rows even though the generator names just one.
        // Without match-3 rows the set holds the single level the player stays on, hence the lower
        // bound of 1.
        EXPECT_EQ(int(seen.size()), std::max(m3Rows, 1)) << "every match-3 row comes round";
    }
}

}  // namespace
