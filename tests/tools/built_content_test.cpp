// The built sample content, read the way the game reads it: from the data.bin
// beside the program (or its loose files), by the names the game asks for.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/data_archive.h"
#include "tests/support/content_check.h"
#include "tests/tools/ogg_reader.h"

namespace {

namespace fs = std::filesystem;

class BuiltContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = testsupport::BuiltProgramFolder();
        packed_ = fs::exists(folder_ + "data.bin");
        archive_ = std::make_unique<CDataArchive>();
        if (packed_) archive_->OpenFile(folder_ + "data.bin");
    }

    // The bytes of a resource name, or nullopt-like empty flag when it is absent.
    static bool Read(const std::string& name, std::string* bytes) {
        if (packed_) {
            uint32_t size = 0;
            void* data = archive_->Read(name.c_str(), &size);
            if (!data) return false;
            bytes->assign(static_cast<const char*>(data), size);
            std::free(data);
            return true;
        }
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        if (!fs::exists(folder_ + path)) return false;
        *bytes = testogg::ReadFile(folder_ + path);
        return true;
    }

    static bool Parse(const std::string& name, TiXmlDocument* doc) {
        std::string text;
        if (!Read(name, &text)) return false;
        doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        return !doc->Error();
    }

    // Width and height from a PNG's header.
    static bool PngSize(const std::string& bytes, uint32_t* w, uint32_t* h) {
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
        auto be = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
        };
        *w = be(16);
        *h = be(20);
        return true;
    }

    static inline std::string folder_;
    static inline bool packed_ = false;
    static inline std::unique_ptr<CDataArchive> archive_;
};

TEST_F(BuiltContent, ThePackedArchiveOpens) {
    if (!packed_) GTEST_SKIP() << "the build put loose files beside the program";
    EXPECT_TRUE(archive_->IsOpen());
}

// The names the services ask for at start and on the first screens.
TEST_F(BuiltContent, HoldsTheFilesTheServicesAskForByName) {
    for (const char* name :
         {"strings.xml", "sound\\volumes.xml", "fonts\\fonts.xml", "graph\\cursor.png",
          "graph\\iface\\IFACE_side_pattern_01.png", "graph\\iface\\IFACE_side_pattern_02.png",
          "graph\\logo\\Larkspire_Logo.jpg", "sound\\mouse_click.ogg"}) {
        std::string bytes;
        EXPECT_TRUE(Read(name, &bytes)) << name;
    }
}

// The side patterns fill the margins from the top of the canvas to its bottom.
TEST_F(BuiltContent, SidePatternsAreCanvasHigh) {
    for (const char* name : {"graph\\iface\\IFACE_side_pattern_01.png", "graph\\iface\\IFACE_side_pattern_02.png"}) {
        std::string bytes;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(Read(name, &bytes) && PngSize(bytes, &w, &h)) << name;
        EXPECT_EQ(h, 768u) << name;
        EXPECT_GT(w, 0u) << name;
    }
}

// Every font loads as the font list reader loads it: name, tex and fnt present, a
// glyph table of exactly 2048 bytes whose cells lie inside a power-of-two texture
// (so that the texture's surface is the picture itself).
TEST_F(BuiltContent, EveryFontOfTheListHasItsTextureAndGlyphTable) {
    TiXmlDocument doc;
    ASSERT_TRUE(Parse("fonts\\fonts.xml", &doc));
    std::set<std::string> names;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "font") continue;
        const char* name = e->Attribute("name");
        const char* tex = e->Attribute("tex");
        const char* fnt = e->Attribute("fnt");
        ASSERT_TRUE(name && tex && fnt) << "line " << e->Row();
        names.insert(name);
        std::string texture, table;
        ASSERT_TRUE(Read(std::string("fonts\\") + tex, &texture)) << tex;
        ASSERT_TRUE(Read(std::string("fonts\\") + fnt, &table)) << fnt;
        ASSERT_EQ(table.size(), 2048u) << fnt;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(PngSize(texture, &w, &h)) << tex;
        EXPECT_EQ(w & (w - 1), 0u) << tex;
        EXPECT_EQ(h & (h - 1), 0u) << tex;
        int glyphs = 0;
        for (size_t k = 0; k < 256; ++k) {
            auto u16 = [&](size_t at) { return uint32_t(uint8_t(table[at])) | uint32_t(uint8_t(table[at + 1])) << 8; };
            const uint32_t x = u16(k * 8), y = u16(k * 8 + 2), gw = u16(k * 8 + 4), gh = u16(k * 8 + 6);
            if (gw == 0 || gh == 0) continue;
            ++glyphs;
            EXPECT_LE(x + gw, w) << fnt << " record " << k;
            EXPECT_LE(y + gh, h) << fnt << " record " << k;
        }
        EXPECT_GE(glyphs, 94) << fnt << ": every printable ASCII character";
    }
    for (const char* needed : {"hints", "FONT_text", "FONT_text_italic", "FONT_match3", "username"})
        EXPECT_TRUE(names.count(needed)) << needed;
}

// The volume table's entries name sounds that exist, within the table's limits
// (200 entries, names under 100 bytes); each effect decodes as the sound system
// decodes it (1 or 2 channels) and is short.
TEST_F(BuiltContent, EverySoundOfTheVolumeTableDecodesAndIsShort) {
    TiXmlDocument doc;
    ASSERT_TRUE(Parse("sound\\volumes.xml", &doc));
    int entries = 0;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "Sample") continue;
        ++entries;
        const char* file = e->Attribute("file");
        double volume = -1;
        ASSERT_TRUE(file) << "line " << e->Row();
        EXPECT_EQ(e->QueryDoubleAttribute("volume", &volume), TIXML_SUCCESS) << file;
        EXPECT_LT(std::string(file).size(), 100u) << file;
        std::string bytes;
        ASSERT_TRUE(Read(std::string("sound\\") + file, &bytes)) << file;
        const testogg::Decoded d = testogg::Decode(bytes);
        ASSERT_TRUE(d.ok) << file;
        EXPECT_TRUE(d.channels == 1 || d.channels == 2) << file;
        EXPECT_LT(d.Seconds(), 0.4) << file;
        EXPECT_FALSE(d.samples.empty()) << file;
    }
    EXPECT_LE(entries, 200);
    EXPECT_GT(entries, 0);
}

// The music stream takes 44.1 kHz stereo only, and each track name of the four sets
// must be there.
TEST_F(BuiltContent, EveryMusicTrackIsStereoAtTheStreamRate) {
    for (const char* name : {"music\\menu.ogg", "music\\mustrack1.ogg", "music\\mustrack2.ogg", "music\\mustrack3.ogg",
                             "music\\mustrack4.ogg", "music\\silence.ogg", "music\\outro.ogg"}) {
        std::string bytes;
        ASSERT_TRUE(Read(name, &bytes)) << name;
        const testogg::Decoded d = testogg::Decode(bytes);
        ASSERT_TRUE(d.ok) << name;
        EXPECT_EQ(d.channels, 2) << name;
        EXPECT_EQ(d.rate, 44100) << name;
        EXPECT_GE(d.Seconds(), 2.0) << name;
    }
}

// Each String has its key and a translation (an empty one would show nothing), and
// no key is given twice (only the first would count).
TEST_F(BuiltContent, StringTableEntriesHaveKeysAndTranslations) {
    TiXmlDocument doc;
    ASSERT_TRUE(Parse("strings.xml", &doc));
    std::set<std::string> keys;
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (std::string(e->Value()) != "String") continue;
        const char* en = e->Attribute("en");
        const char* tr = e->Attribute("tr");
        ASSERT_TRUE(en) << "line " << e->Row();
        EXPECT_TRUE(tr && *tr) << en;
        EXPECT_TRUE(keys.insert(en).second) << "twice: " << en;
    }
    EXPECT_TRUE(keys.count("Player"));
}

// Every effect of the sound recipes is in the content and decodes; effects stay
// short, fanfares and thunder may ring a little longer.
TEST_F(BuiltContent, EverySoundEffectOfTheRecipesDecodesAndIsShort) {
    TiXmlDocument doc;
    const std::string recipe = testogg::ReadFile(std::string(KILN_CONTENT_SOURCES) + "/recipes/sounds.xml");
    doc.Parse(recipe.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    ASSERT_FALSE(doc.Error());
    int effects = 0;
    for (const TiXmlElement* e = doc.FirstChildElement("effect"); e; e = e->NextSiblingElement("effect")) {
        const char* file = e->Attribute("file");
        const char* kind = e->Attribute("kind");
        ASSERT_TRUE(file && kind) << "line " << e->Row();
        ++effects;
        std::string bytes;
        ASSERT_TRUE(Read(file, &bytes)) << file;
        const testogg::Decoded d = testogg::Decode(bytes);
        ASSERT_TRUE(d.ok) << file;
        EXPECT_FALSE(d.samples.empty()) << file;
        const bool rings = std::string(kind) == "fanfare" || std::string(kind) == "thunder";
        EXPECT_LT(d.Seconds(), rings ? 2.5 : 0.4) << file;
    }
    EXPECT_GT(effects, 0);
}

// The hand-written sources are ASCII: the game reads its texts as single bytes.
TEST(ContentSources, HandWrittenFilesAreAscii) {
    for (const auto& entry : fs::recursive_directory_iterator(KILN_CONTENT_SOURCES)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = testogg::ReadFile(entry.path().string());
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = uint8_t(bytes[i]);
            if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t' && c != '\r')) {
                ADD_FAILURE() << entry.path() << ": byte " << int(c) << " at " << i;
                break;
            }
        }
    }
}

}  // namespace
