// A board on the built sample content, headless: an engine with the offscreen device
// and no sound (so no music thread draws random numbers), seeded generators, the
// resource and profile managers, recorded error boxes, and Profiles.dat in a scratch
// folder. A test may lay files of its own over the content (levels, a level list)
// before the profile manager reads them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/game_hooks.h"
#include "framework/crt_random.h"
#include "framework/resource_manager.h"
#include "game/profile_manager.h"
#include "match3/m3.h"
#include "platform/system.h"
#include "tests/engine/graphics_fixture.h"
#include "tests/match3/m3_player.h"
#include "tests/support/content_check.h"
#include "tests/support/scratch_folder.h"

namespace m3play {

// Files laid over the built content: the engine asks the archive hook first, so a
// name found here wins and every other name reaches the content as before.
class ContentOverlay {
public:
    ContentOverlay() : base_(Kiln_GetGameHooks()) {
        Files().clear();
        Base() = base_;
        KilnGameHooks hooks = base_;
        hooks.archiveRead = &ContentOverlay::Read;
        Kiln_SetGameHooks(hooks);
    }
    ~ContentOverlay() {
        Kiln_SetGameHooks(base_);
        Files().clear();
    }
    ContentOverlay(const ContentOverlay&) = delete;
    ContentOverlay& operator=(const ContentOverlay&) = delete;

    void Add(const std::string& name, const std::string& bytes) { Files()[Key(name)] = bytes; }

private:
    static std::string Key(std::string name) {
        for (char& c : name) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    static std::map<std::string, std::string>& Files() {
        static std::map<std::string, std::string> files;
        return files;
    }
    static KilnGameHooks& Base() {
        static KilnGameHooks base;
        return base;
    }
    static void* Read(const char* name, uint32_t* size) {
        auto it = Files().find(Key(name ? name : ""));
        if (it == Files().end()) return Base().archiveRead ? Base().archiveRead(name, size) : nullptr;
        void* data = std::malloc(it->second.size() + 1);
        std::memcpy(data, it->second.data(), it->second.size());
        static_cast<char*>(data)[it->second.size()] = '\0';
        if (size) *size = uint32_t(it->second.size());
        return data;
    }
    KilnGameHooks base_;
};

class ContentBoardTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        source_ = std::make_unique<testsupport::BuiltContentSource>();
        Start({true, kCanvasWidth, kCanvasHeight});
        if (HasFatalFailure()) return;
        saved_ = g_engine;
        g_engine = engine;
        overlay_ = std::make_unique<ContentOverlay>();
        platform::testing::SetMessageBoxesRecordedOnly(true);
        platform::testing::MessageBoxes().clear();
        scratch_ = std::make_unique<testsupport::ScratchFolder>();
        CProfileManager::SetProfilesPathForTesting((*scratch_ / "Profiles.dat").string());
        Seed(1);
        g_resourceManager = new CResourceManager;
        g_resourceManager->LoadFonts();
    }
    void TearDown() override {
        board.reset();
        delete g_profileManager;
        g_profileManager = nullptr;
        delete g_resourceManager;
        g_resourceManager = nullptr;
        g_m3 = nullptr;
        CProfileManager::SetProfilesPathForTesting("");
        overlay_.reset();
        if (saved_ || engine) g_engine = saved_;
        source_.reset();
        gfxtest::GraphicsTest::TearDown();
    }

    // Both generators the board draws from.
    void Seed(int seed) {
        engine->Random_Seed(seed);
        CrtSrand(uint32_t(seed));
    }
    // Lays a file over the content (before the managers read it).
    void AddFile(const std::string& name, const std::string& bytes) { overlay_->Add(name, bytes); }
    // The level list (the built one unless a test laid its own) and one player.
    void StartProfiles(int timedMode = 0, int movesMode = 0) {
        g_profileManager = new CProfileManager;
        g_profileManager->LoadLevelList();
        g_profileManager->AddProfile("Tester", 0);
        g_profileManager->SetActiveProfile(0);
        if (timedMode) g_profileManager->SetTimedMode(true);
        if (movesMode) g_profileManager->SetMovesLimitMode(true);
    }
    int M3LevelCount() const {
        int n = 0;
        for (int row = 1; row <= g_profileManager->GetLevelCount(); ++row)
            if (g_profileManager->GetLevelRow(row)->kind == LevelKind_M3) ++n;
        return n;
    }
    // The match-3 ordinal of a level file in the list; 0 when the list has none.
    static int OrdinalOfFile(int fileNumber) {
        for (int row = 1; row <= g_profileManager->GetLevelCount(); ++row) {
            const auto* level = g_profileManager->GetLevelRow(row);
            if (level->kind == LevelKind_M3 && level->fileNumber == fileNumber) return level->m3Ordinal;
        }
        return 0;
    }
    // A new board, owned by the recorder, started on the match-3 level of that ordinal.
    CM3& StartLevel(int ordinal) {
        board.reset();
        board = std::make_unique<CM3>();
        board->Init(&parent);
        board->InitLevel(ordinal);
        return *board;
    }
    std::string ProfilesFile() const { return testsupport::ReadFileBytes(*scratch_ / "Profiles.dat"); }
    static std::string Boxes() {
        std::string out;
        for (const auto& b : platform::testing::MessageBoxes()) out += "\n  " + b.caption + ": " + b.text;
        return out;
    }

    ReportRecorder parent;
    std::unique_ptr<CM3> board;

private:
    std::unique_ptr<testsupport::BuiltContentSource> source_;
    std::unique_ptr<ContentOverlay> overlay_;
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    Kiln* saved_ = nullptr;
};

// A rectangular level of random figures: columns c0.., rows r0.., every cell inside
// the tile rectangle (tc0, tr0, tw x th) carrying tile 1, which each colour removes;
// creatures of the kinds given on their cells (column and row within the level).
struct LevelText {
    struct Creature {
        int column, row, kind;
    };
    int columns = 7, rows = 7, c0 = 7, r0 = 2;
    int tc0 = 0, tr0 = 0, tw = 0, th = 0;
    int timeLimit = 150, movesLimit = 25;
    const char* colours[3] = {"fig_red", "fig_orange", "fig_yellow"};
    std::vector<Creature> creatures;

    std::string Xml() const {
        std::string xml = "<Level num=\"1\" Version=\"1\" TimeLimit=\"" + std::to_string(timeLimit) +
                          "\" MovesLimit=\"" + std::to_string(movesLimit) + "\">\n";
        for (const char* c : colours)
            xml += std::string("<Item fname=\"") + c + "\" chance=\"1\" remove_tile1=\"1\"/>\n";
        for (int r = 0; r < rows; ++r) {
            xml += "<Line num=\"" + std::to_string(r0 + r) + "\">";
            for (int c = 0; c < columns; ++c) {
                const bool tile = c >= tc0 && c < tc0 + tw && r >= tr0 && r < tr0 + th;
                xml += "<Cell num=\"" + std::to_string(c0 + c) + "\" AnyItem=\"1\"";
                for (const Creature& z : creatures)
                    if (z.column == c && z.row == r) xml += " Zhuk=\"" + std::to_string(z.kind) + "\"";
                xml += tile ? " Tiles=\"1\"/>" : "/>";
            }
            xml += "</Line>\n";
        }
        return xml + "</Level>\n";
    }
};

}  // namespace m3play
