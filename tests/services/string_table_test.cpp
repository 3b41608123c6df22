/*
 * Checks CStringTable against a small strings.xml that FakeKiln holds in memory. The fixture puts
 * the file in place and calls Load, after which the tests look keys up with Translate, GetText and
 * GetPicture. The last test makes its own table, loads the good text and then damaged texts into
 * it, to show that a failed Load also drops the earlier entries.
 */
#include "services/string_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_kiln.h"

namespace {

// Several top-level elements, as the game's file has; bytes above 127 are the
// file's own encoding and must come back unchanged.
constexpr const char* kStrings =
    "<String en=\"Play\" tr=\"Jouer\" scale=\"1.25\" line_space=\"4\"/>\n"
    "<String en=\"play\" tr=\"jouer (petit)\"/>\n"
    "<Comment en=\"Options\" tr=\"not a String\"/>\n"
    "<String en=\"Options\" tr=\"R\xE9glages\"/>\n"
    "<String en=\"Play\" tr=\"second Play loses\" scale=\"9\"/>\n"
    "<String en=\"Empty\" tr=\"\"/>\n"
    "<String en=\"Absent\" png=\"graph\\title.png\" dx=\"-3\" dy=\"7\"/>\n"
    "<String tr=\"no key\"/>\n";

class StringTableTest : public ::testing::Test {
protected:
    StringTableTest() : scope(kiln) {
        kiln.AddFile("strings.xml", kStrings);
        table.Load();
    }
    // Declaration order counts: kiln must exist before scope is built on it, and the table is
    // destroyed first, while both are still there.
    FakeKiln kiln;
    FakeKiln::Scope scope;
    CStringTable table;
};

TEST_F(StringTableTest, TranslateGivesTheTranslationTheEmptyOneOrTheKey) {
    struct Case {
        const char* key;
        const char* shown;
    } cases[] = {
        {"Play", "Jouer"},
        {"play", "jouer (petit)"},  // keys differing in case are different keys
        {"PLAY", "PLAY"},           // not in the table: the key itself
        {"Options", "R\xE9glages"},
        {"Empty", ""},
        {"Absent", ""},
        {"not there", "not there"},
    };
    for (const Case& c : cases) EXPECT_STREQ(table.Translate(c.key), c.shown) << c.key;
    EXPECT_EQ(table.Size(), 5u) << "the element without en and the non-String one are skipped";
    EXPECT_EQ(kiln.buffersOut, 0);
}

TEST_F(StringTableTest, GetTextReplacesOnlyByANonEmptyTranslation) {
    const char* text = "Play";
    double scale = -1;
    int spacing = -1;
    EXPECT_TRUE(table.GetText(&text, &scale, &spacing));
    EXPECT_STREQ(text, "Jouer");
    EXPECT_EQ(scale, 1.25) << "the first duplicate wins";
    EXPECT_EQ(spacing, 4);

    for (const char* key : {"Empty", "Absent", "missing"}) {
        const char* t = key;
        scale = -1;
        spacing = -1;
        EXPECT_FALSE(table.GetText(&t, &scale, &spacing)) << key;
        // Compares pointers, not characters: without a non-empty translation the caller's own
        // pointer must still be in place.
        EXPECT_EQ(t, key) << key << ": left untouched";
        EXPECT_EQ(scale, -1) << key;
        EXPECT_EQ(spacing, -1) << key;
    }
}

TEST_F(StringTableTest, GetPictureGivesTheNameAndOffsetsOfAPresentKey) {
    int dx = 0, dy = 0;
    EXPECT_STREQ(table.GetPicture("Absent", &dx, &dy), "graph\\title.png");
    EXPECT_EQ(dx, -3);
    EXPECT_EQ(dy, 7);
    // 99 marks the outputs: a present key without a picture sets both to 0, while a missing key
    // returns null and leaves dx at 99.
    dx = dy = 99;
    EXPECT_STREQ(table.GetPicture("Play", &dx, &dy), "") << "present without a picture";
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    dx = dy = 99;
    EXPECT_EQ(table.GetPicture("missing", &dx, &dy), nullptr);
    EXPECT_EQ(dx, 99);
}

TEST(StringTable, MissingBrokenOrTruncatedFilesLeaveTheTableEmpty) {
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    CStringTable table;
    kiln.AddFile("strings.xml", kStrings);
    table.Load();
    ASSERT_GT(table.Size(), 0u);

    const std::string whole = kStrings;
    // Half the text ends inside the Options translation, after three complete elements, and even
    // those must not stay in the table.
    const std::string cases[] = {whole.substr(0, whole.size() / 2), "<String en=\"a\" tr=\"b", "\x01\x02garbage<<"};
    for (const std::string& text : cases) {
        kiln.AddFile("strings.xml", text);
        // The table is reused from case to case, so the first case is the one that starts from a
        // filled table.
        table.Load();
        EXPECT_EQ(table.Size(), 0u) << text;
        EXPECT_STREQ(table.Translate("Play"), "Play");
    }
    kiln.files.clear();
    table.Load();
    EXPECT_EQ(table.Size(), 0u) << "no file";
    EXPECT_EQ(kiln.buffersOut, 0);
}

}  // namespace
