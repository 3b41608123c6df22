// A board with its dialogs for the level flow and input tests: the level loaded from a
// file written as rows of letters, every dialog of the board in memory with the
// element ids the board uses, frames that update the board and every live picture
// set as the game screen does, and a parent that records the board's reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/pictures/pictures_set.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/match3/m3_test_env.h"
#include "tests/support/scratch_folder.h"

namespace m3test {

// Records what the board reports to its parent.
class RecordingParent : public CMessage {
public:
    void OnMessage(int code, CPicturesSet*) override { codes.push_back(code); }
    std::vector<int> codes;
};

inline std::string DialogFile(const std::string& body) {
    return "<ElementsList fadein=\"0.2\" fadeout=\"0.2\">" + body + "</ElementsList>";
}
inline std::string TextElement(int id, const std::string& text = "x") {
    return "<Text id=\"" + std::to_string(id) + "\" font=\"main\" x=\"0\" y=\"0\" txt=\"" + text + "\"/>";
}
inline std::string CustomValue(const char* key, double value) {
    return std::string("<Custom key=\"") + key + "\" value=\"" + std::to_string(value) + "\"/>";
}

// The level file of rows of cells from column 0, row 0: 'a'..'c' a figure of that
// colour, 'A'..'C' the same on a yellow tile, '.' a random figure, '*' a random figure
// on a tile, 'x' a plain box, '#' a hole. Every colour removes the yellow tile.
inline std::string LevelFile(const std::vector<std::string>& rows, const std::string& attributes = "") {
    std::string xml = "<Level num=\"1\" " + attributes + ">";
    for (const char* f : {"fig_a", "fig_b", "fig_c"})
        xml += std::string("<Item fname=\"") + f + "\" chance=\"1\" remove_tile1=\"1\"/>";
    for (size_t r = 0; r < rows.size(); ++r) {
        xml += "<Line num=\"" + std::to_string(r) + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            if (ch == '#') continue;
            std::string cell = "<Cell num=\"" + std::to_string(c) + "\"";
            const char lower = char(std::tolower(ch));
            if (ch == 'x') cell += " Box=\"5\"";
            else if (lower >= 'a' && lower <= 'c') cell += " Item=\"" + std::to_string(lower - 'a' + 1) + "\"";
            else cell += " AnyItem=\"1\"";
            if ((ch >= 'A' && ch <= 'C') || ch == '*') cell += " Tiles=\"1\"";
            xml += cell + "/>";
        }
        xml += "</Line>";
    }
    return xml + "</Level>";
}

class FlowFixture : public ::testing::Test {
protected:
    // HUD: 8 ordinal, 11 limit bar, 12 and 13 limit markers, 14 limit text, 15 coins;
    // the goal indicators are made by the board.
    FlowFixture() {
        CProfileManager::SetProfilesPathForTesting((scratch / "Profiles.dat").string());
        env.SetLevelList({1, 2, 14});
        env.kiln.AddPicture("fonts\\main.png", 512, 32);
        env.kiln.AddFile("fonts\\main.fnt", picturestest::GlyphTable(10, 20));
        env.kiln.AddFile("fonts\\fonts.xml", "<font name=\"main\" tex=\"main.png\" fnt=\"main.fnt\"/>");
        g_resourceManager->LoadFonts();
        for (const char* f : {"fig_a", "fig_b", "fig_c"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 64, 64);
        env.kiln.AddPicture("dialogs\\bar.png", 200, 20);
        // The flying tile's trail head, so that a removed tile flies for a while.
        env.kiln.AddPicture("particles\\dot.png", 16, 16);
        Attributes head = PsiAttributes();
        head["ParticleLifeMin"] = head["ParticleLifeMax"] = "0.1";
        env.kiln.AddFile("particles\\tiles_flight_1.psi", EffectXml("ps", head));
        const std::string hud = DialogFile(TextElement(8) + TextElement(12) + TextElement(13) + TextElement(14) + TextElement(15) +
                                           "<Texture id=\"11\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\"/>");
        for (const char* f : {"dialogs\\m3_game.xml", "dialogs\\m3_game_limits.xml", "dialogs\\m3_game_nolim_nocolor.xml"})
            env.kiln.AddFile(f, hud);
        env.kiln.AddFile("dialogs\\m3_menu.xml", DialogFile(TextElement(1)));
        SetLevelComplete("Coins: %d", "%d to the next change", "%d:%02d of %d:%02d", "%d moves of %d", 0.0);
        env.kiln.AddFile("dialogs\\level_failed.xml", DialogFile(TextElement(10) + TextElement(11)));
        env.kiln.AddFile("dialogs\\confirm_replay.xml", DialogFile(TextElement(1)));
        env.kiln.AddFile("dialogs\\skip_m3.xml", DialogFile(TextElement(1)));
        env.kiln.AddFile("dialogs\\options.xml", DialogFile(TextElement(1)));
    }
    ~FlowFixture() override { CProfileManager::SetProfilesPathForTesting(""); }

    void SetLevelComplete(const std::string& t34, const std::string& t35, const std::string& t131,
                          const std::string& t132, double pause) {
        env.kiln.AddFile("dialogs\\level_complete.xml",
                         DialogFile(CustomValue("pause_after_transfer_down", pause) + TextElement(12) +
                                    TextElement(13) + TextElement(34, t34) + TextElement(35, t35) +
                                    TextElement(131, t131) + TextElement(132, t132) +
                                    "<Texture id=\"38\" fname=\"dialogs\\bar.png\" x=\"0\" y=\"0\"/>"));
    }

    // The profile's modes before a level starts: 0 normal, 1 timed, 2 moves limit.
    void SetMode(int mode) {
        CProfile* p = g_profileManager->Active();
        p->TimedMode = mode == 1;
        p->MovesLimitMode = mode == 2;
    }

    // Writes level file 1 and starts ordinal 1 on a new board.
    CM3& Start(const std::vector<std::string>& rows, const std::string& attributes = "") {
        env.kiln.AddFile("level\\001.xml", LevelFile(rows, attributes));
        return StartOrdinal(1);
    }
    CM3& StartOrdinal(int ordinal) {
        CM3& board = env.NewBoard();
        board.Init(&parent);
        board.InitLevel(ordinal);
        return board;
    }

    static bool Alive(const CPicturesSet* set) {
        const auto& live = CPicturesSet::LiveSets();
        return std::find(live.begin(), live.end(), set) != live.end();
    }
    // One frame: the board, then every live picture set (as the game window does).
    void Frame(double dt = 1.0 / 60) {
        if (env.board) env.board->Update(dt);
        const std::vector<CPicturesSet*> live = CPicturesSet::LiveSets();
        for (CPicturesSet* set : live)
            if (Alive(set)) set->Update(float(dt), true);
    }
    void Run(double seconds, double dt = 1.0 / 60) {
        for (double t = 0; t < seconds - 1e-9; t += dt) Frame(dt);
    }
    // Frames until the condition holds; false when it did not within the time.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0, double dt = 1.0 / 60) {
        for (double t = 0; t < maxSeconds; t += dt) {
            if (done()) return true;
            Frame(dt);
        }
        return done();
    }
    bool RunUntilInput(double maxSeconds = 10.0) {
        return RunUntil([this] { return env.board->TakesInput(); }, maxSeconds);
    }
    // The centre of a cell on the canvas.
    void CellCentre(int c, int r, double* x, double* y) const {
        env.board->CellToScreen(c, r, x, y);
        *x += env.board->CellWidth() / 2.0;
        *y += env.board->CellHeight() / 2.0;
    }
    // The mouse at a cell's centre (plus an offset).
    void Press(int c, int r, double dx = 0, double dy = 0) {
        double x, y;
        CellCentre(c, r, &x, &y);
        env.board->OnMouseDown(x + dx, y + dy);
    }
    void Release(int c, int r) {
        double x, y;
        CellCentre(c, r, &x, &y);
        env.board->OnMouseUp(x, y);
    }
    void Click(int c, int r) {
        Press(c, r);
        Release(c, r);
    }
    int Colour(int c, int r) const {
        const CM3Cell* cell = env.board->GetCell(c, r);
        if (CM3Cell::GetItemKind(cell) != M3Kind_Standart) return -1;
        return static_cast<const CM3StandartItem*>(cell->item.get())->colour;
    }
    std::string ReadProfiles() const {
        std::ifstream in(scratch / "Profiles.dat");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::ScratchFolder scratch;
    BoardEnv env;
    RecordingParent parent;
};

}  // namespace m3test
