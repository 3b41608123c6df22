/*
 * Sorts XML texts into four results, whole, read in part, broken or refused, and checks that
 * callers act on them. Small helpers build texts that meet the depth and attribute limits exactly
 * or pass them by one. One test holds the measuring pass against the tree and the end pointer of
 * the TinyXML parser, since a text can be refused before it is parsed. The last test feeds sound
 * and damaged files to the game's loaders through a fake engine, with the global resource manager
 * swapped meanwhile.
 */
#include "framework/xml_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "framework/effects/beam_system.h"
#include "framework/effects/particle_system.h"
#include "framework/pictures/pictures_set.h"
#include "framework/resource_manager.h"
#include "framework/widgets/widget_wnd.h"
#include "game/profile_manager.h"
#include "services/string_table.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/support/fake_kiln.h"

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// All start tags come before the first end tag, so the deepest element lies exactly depth levels
// down. The text is well formed, so only its depth can get it refused.
std::string Nested(int depth) { return Repeat("<a>", depth) + Repeat("</a>", depth); }

// Numbering keeps the names distinct (count 3 gives a0, a1 and a2), as a repeated attribute would
// make the text broken instead of too large. The element closes itself, so copies joined by
// Repeat() stay side by side at depth one.
std::string Attributes(int count) {
    std::string e = "<e";
    for (int i = 0; i < count; ++i) e += " a" + std::to_string(i) + "=\"1\"";
    return e + "/>";
}

// The deepest element of the parsed document (text nodes do not count).
int DomDepth(const TiXmlNode* node) {
    // The node passed in does not count itself. For c inside b inside a, the call on c returns 0,
    // on b 1, on a 2, and on the document 3.
    int deepest = 0;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
        if (c->ToElement()) deepest = std::max(deepest, 1 + DomDepth(c));
    return deepest;
}

// It names no encoding, yet under TIXML_DEFAULT_ENCODING the rows with lead bytes need it to make
// the parser read the rest as UTF-8.
constexpr const char* kUtf8Declaration = "<?xml version=\"1.0\"?>";

TEST(ParseXml, TellsAWholeTextFromOneReadInPartBrokenOrRefused) {
    struct Case {
        const char* what;
        // A std::string keeps its length: the row with a NUL gives 9 for 4 + 1 + 4 bytes, where a
        // plain literal would end at the NUL.
        std::string text;
        TiXmlEncoding encoding;
        XmlRead read;
    };
    // The rows at a limit and one past it pin both limits as inclusive. The 200 elements each hold
    // one attribute fewer than a single element may, so that row needs the attributes of the whole
    // text to count too. In the refused hidden-tag rows the 300 inner end tags are swallowed as
    // text, so the elements nest 300 deep; this works only while kMaxXmlDepth is below 300.
    const Case cases[] = {
        {"one element", "<a/>", TIXML_DEFAULT_ENCODING, XmlRead::Whole},
        {"several top-level elements and white space", "<a/>\n<b x='1'>t</b>  \n", TIXML_DEFAULT_ENCODING,
         XmlRead::Whole},
        {"a declaration and a comment", std::string(kUtf8Declaration) + "<!-- c --><a/>", TIXML_DEFAULT_ENCODING,
         XmlRead::Whole},
        {"text after the last element", "<a/><b/>x<c/>", TIXML_DEFAULT_ENCODING, XmlRead::Part},
        {"a NUL between elements", std::string("<a/>\0<b/>", 9), TIXML_DEFAULT_ENCODING, XmlRead::Part},
        {"a declaration that never ends its value", "<?xml version=\"1.0 ?><a/>", TIXML_DEFAULT_ENCODING,
         XmlRead::Part},
        {"an element cut short", "<a><b/>", TIXML_DEFAULT_ENCODING, XmlRead::Broken},
        {"nothing", "", TIXML_DEFAULT_ENCODING, XmlRead::Broken},
        {"a repeated attribute", "<a x='1' x='2'/>", TIXML_DEFAULT_ENCODING, XmlRead::Broken},
        {"nesting at the limit", Nested(kMaxXmlDepth), TIXML_DEFAULT_ENCODING, XmlRead::Whole},
        {"one level deeper", Nested(kMaxXmlDepth + 1), TIXML_DEFAULT_ENCODING, XmlRead::Refused},
        {"deep and never closed", Repeat("<a>", 50000), TIXML_ENCODING_LEGACY, XmlRead::Refused},
        {"attributes at the limit", Attributes(kMaxXmlAttributes), TIXML_DEFAULT_ENCODING, XmlRead::Whole},
        {"one attribute more", Attributes(kMaxXmlAttributes + 1), TIXML_DEFAULT_ENCODING, XmlRead::Refused},
        {"many elements of many attributes", Repeat(Attributes(kMaxXmlAttributes - 1), 200), TIXML_DEFAULT_ENCODING,
         XmlRead::Refused},
        // A numeric reference reaches to the next ';' when digits stand before it,
        // so the parser reads the end tag in between as part of the text.
        {"end tags hidden in references", Repeat("<a>&#x</a>x41;", 300) + Repeat("</a>", 300),
         TIXML_DEFAULT_ENCODING, XmlRead::Refused},
        {"the same with decimal ones", Repeat("<a>&#</a>#65;", 300) + Repeat("</a>", 300), TIXML_ENCODING_LEGACY,
         XmlRead::Refused},
        // Read as UTF-8 a lead byte takes the next two bytes with it, there the start
        // of each end tag; read byte by byte the same text nests one level.
        {"end tags hidden behind UTF-8 lead bytes",
         std::string(kUtf8Declaration) + Repeat("<a>\xE0</a>", 300) + Repeat("</a>", 300), TIXML_DEFAULT_ENCODING,
         XmlRead::Refused},
        {"the same read byte by byte", Repeat("<a>\xE0</a>", 300), TIXML_ENCODING_LEGACY, XmlRead::Whole},
        {"a declared legacy encoding reads byte by byte",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Repeat("<a>\xE0</a>", 300), TIXML_DEFAULT_ENCODING,
         XmlRead::Whole},
        {"a lead byte that ends the text", "<a>\xF0", TIXML_ENCODING_UTF8, XmlRead::Broken},
    };
    for (const Case& c : cases) {
        TiXmlDocument doc;
        // The document owns this child. It is planted so that an empty document after a refusal
        // proves that ParseXml() cleared the old content; a fresh document would be empty even if
        // left untouched.
        doc.LinkEndChild(new TiXmlElement("left-over"));
        EXPECT_EQ(ParseXml(&doc, c.text.data(), c.text.size(), c.encoding), c.read) << c.what;
        if (c.read == XmlRead::Refused) EXPECT_EQ(doc.FirstChild(), nullptr) << c.what << ": never parsed";
        if (c.read == XmlRead::Whole) EXPECT_NE(doc.FirstChild(), nullptr) << c.what;
    }
}

TEST(ParseXml, PartKeepsWhatCameBeforeTheStop) {
    const std::string text = "<a n='1'/><a n='2'/>stray<a n='3'/>";
    TiXmlDocument doc;
    ASSERT_EQ(ParseXml(&doc, text.data(), text.size(), TIXML_DEFAULT_ENCODING), XmlRead::Part);
    // Two elements stand before the stray word and one behind it, so 2 means that the first two
    // were kept and the third was not read.
    int count = 0;
    for (const TiXmlElement* e = doc.FirstChildElement("a"); e; e = e->NextSiblingElement("a")) ++count;
    EXPECT_EQ(count, 2);
}

// The measure must never see less nesting than the parser builds, and must end the
// top-level walk where the parser does, on texts made to lead them apart.
TEST(MeasureXml, AgreesWithTheParserOnTrickyTexts) {
    // The texts aim at places where a simple scan for tags could lose step with the parser: end
    // tags inside values, references, comments or CDATA, multi-byte characters that swallow
    // markup, loose attribute syntax and texts that stop early.
    const std::string tricky[] = {
        "<a><b><c/></b></a>",
        "<a x=\"/>\"><b y='</a>'/></a>",
        "<a>&#x</a>x41;</a>",
        "<a>&#x4</b>x1;<b/></a>",
        "<a>&#12;&#x;&amp;&bogus;</a>",
        std::string(kUtf8Declaration) + "<a>\xE0</a></a>",
        std::string(kUtf8Declaration) + "<a v=\"\xE0\"\"/>",
        "\xEF\xBB\xBF<a>\xEF\xBB\xBF<b/>\xC3</a>",
        "<?xml version='1.0' encoding='UTF&#45;8'?><a>\xE0</a></a>",
        "<?xml encoding=\"utf8\" version='1'?><a>\xE1</a>x</a>",
        "<a><![CDATA[</a>]]></a>",
        "<a><!-- </a> --></a><b/>",
        "<a><!DOCTYPE </a>></a>",
        "<a><?xml </a>?></a>",
        "<a>< b></a>",
        "<a b=c d='e'><f/></a>",
        "<a b=c\"d/>",
        "<ab></a></ab>",
        "<a></a >  <b></b\n>",
        "<_x.y-z:w/><\xC3\xA9/>",
        "<a/> \n",
        "<a/>text<b/>",
        "<![CDATA[x]]>",
        "<?xml version=\"1.0\"",
        "<!-- never closed",
        "<a>",
    };
    for (const std::string& text : tricky)
        for (TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UTF8}) {
            const XmlShape shape = MeasureXml(text.c_str(), encoding);
            TiXmlDocument doc;
            const char* end = doc.Parse(text.c_str(), nullptr, encoding);
            // Checked after a failed parse as well, since the tree can still hold elements built
            // before the error. A larger measure is accepted.
            EXPECT_GE(shape.depth, DomDepth(&doc)) << text << " encoding " << encoding;
            // Both pointers lead into the buffer of the same const string, so comparing them is
            // meaningful. A failed parse gives no end to compare with.
            if (!doc.Error() && end) EXPECT_EQ(shape.stop, end) << text << " encoding " << encoding;
        }
}

// Each loader of the game reads its file through ParseXml and takes nothing of a
// text that is not whole: not what comes before stray text, a nesting too deep or an
// element with too many attributes, nor what comes before a parse error.
TEST(XmlLoaders, EveryLoaderTakesOnlyAWholeText) {
    struct Loader {
        const char* what;
        const char* file;
        std::string whole;
        // Apart from the texture pack, which goes through the shared manager, each call builds a
        // fresh object, so an earlier load cannot make a later one look successful. The string
        // table and the level list are judged by what they hold afterwards, a translation and a
        // level count.
        std::function<bool()> loads;
    };
    FakeKiln kiln;
    FakeKiln::Scope scope(kiln);
    kiln.AddPicture("particles\\dot.png", 16, 16);
    kiln.AddPicture("graph\\atlas.png", 64, 64);
    auto manager = std::make_unique<CResourceManager>();
    CResourceManager* saved = g_resourceManager;
    g_resourceManager = manager.get();
    const Loader loaders[] = {
        {"the string table", "strings.xml", "<String en=\"Play\" tr=\"Spielen\"/>",
         [] {
             CStringTable strings;
             strings.Load();
             return std::string(strings.Translate("Play")) == "Spielen";
         }},
        {"a picture-set dialog", "dialogs\\d.xml", "<ElementsList><Custom key=\"speed\" value=\"2\"/></ElementsList>",
         [] {
             CPicturesSet set(nullptr, 0);
             return set.Load("dialogs\\d.xml");
         }},
        {"a window file", "dialogs\\w.txt", "<window w=\"10\" h=\"10\" id=\"3\"/>",
         [] {
             CWidgetWnd window;
             return window.LoadFromXml("dialogs\\w.txt");
         }},
        {"a texture pack", "graph\\pack.xml",
         "<texpack file=\"graph\\atlas.png\"><texture name=\"r\" x=\"0\" y=\"0\" w=\"8\" h=\"8\"/></texpack>",
         [&] { return manager->LoadTexPack("graph\\pack.xml"); }},
        {"a beam description", "particles\\b.psb", EffectXml("ps", PsbAttributes()),
         [] { return CBeamSystemInfo().Load("particles\\b.psb"); }},
        {"a plain particle description", "particles\\p.psc", EffectXml("ps", CpsAttributes()),
         [] { return CPlainParticleSystemInfo().Load("particles\\p.psc"); }},
        {"the level list", "level\\levels.xml", "<Levels><Level number=\"1\"/></Levels>",
         [] {
             CProfileManager profiles;
             profiles.LoadLevelList();
             return profiles.GetLevelCount() > 0;
         }},
    };
    // Each damage is added behind the sound text, so a loader that used what was read before the
    // stop would still find its data and wrongly report success.
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    } damages[] = {
        {"stray text after it", [](const std::string& t) { return t + "x<a/>"; }},
        {"a NUL after it", [](const std::string& t) { return t + std::string(1, '\0') + "<a/>"; }},
        {"a nesting too deep", [](const std::string& t) { return t + Nested(kMaxXmlDepth + 1); }},
        {"an element of too many attributes", [](const std::string& t) { return t + Attributes(kMaxXmlAttributes + 1); }},
        {"an element left open", [](const std::string& t) { return t + "<a>"; }},
    };
    for (const Loader& l : loaders) {
        // The sound file goes first: it proves that the pictures and attributes suffice, so a
        // later false comes from the damage alone.
        kiln.AddFile(l.file, l.whole);
        EXPECT_TRUE(l.loads()) << l.what << ": the whole file loads";
        for (const auto& d : damages) {
            kiln.AddFile(l.file, d.damage(l.whole));
            EXPECT_FALSE(l.loads()) << l.what << " with " << d.what;
        }
    }
    // The manager dies at the end of this test, so the global must stop pointing at it first. The
    // loop uses EXPECT and not ASSERT, so a failed check still gets here.
    g_resourceManager = saved;
}

}  // namespace
