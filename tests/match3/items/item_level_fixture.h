// Level files of the item families' tests: a small level whose rows 0 to 3 are
// figures and whose row 4 holds the cells a test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/match3/m3_test_env.h"

namespace m3test {

class ItemLevelTest : public ::testing::Test {
protected:
    ItemLevelTest() {
        env.SetLevelList({1});
        for (const char* f : {"fig_red", "fig_green", "fig_blue", "fig_gold"})
            env.kiln.AddPicture(std::string("graph\\m3\\") + f + ".png", 64, 64);
    }
    // Starts level 1 with row 4 made of these Cell elements.
    CM3& Start(const std::string& line) {
        std::string xml = "<Level num=\"1\"><Item fname=\"fig_red\"/><Item fname=\"fig_green\"/>"
                          "<Item fname=\"fig_blue\"/><Item fname=\"fig_gold\"/>";
        for (int r = 0; r < 4; ++r) {
            xml += "<Line num=\"" + std::to_string(r) + "\">";
            for (int c = 0; c < 5; ++c) xml += "<Cell num=\"" + std::to_string(c) + "\" AnyItem=\"1\"/>";
            xml += "</Line>";
        }
        xml += "<Line num=\"4\">" + line + "</Line></Level>";
        env.kiln.AddFile("level\\001.xml", xml);
        CM3& board = env.NewBoard();
        board.Init(&parent_);
        board.InitLevel(1);
        return board;
    }
    m3test::BoardEnv env;

private:
    class Parent : public CMessage {
    public:
        void OnMessage(int, CPicturesSet*) override {}
    } parent_;
};

}  // namespace m3test
