/*
 * Loads picture sets from XML text and checks the elements, offsets, fades and custom values that
 * come out. A test either stores a dialog in the fake engine and calls Load, or passes the text
 * straight to LoadFromText; List wraps the children in the root element that the loader reads. The
 * fixture registers its pictures first, because controls whose pictures cannot be found are left
 * out. Most expectations inspect the element records, while the release counts and the pixel
 * buffers of the fake engine show what happened to textures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "framework/pictures/picture_sequence.h"
#include "framework/pictures/pictures_set.h"
#include "tests/framework/pictures/pictures_fixture.h"

namespace picturestest {
namespace {

// The attributes land on the root, where the loader reads the offset and the fade times. Calls can
// be joined to build a text with several roots.
std::string List(const std::string& children, const std::string& attributes = "") {
    return "<ElementsList " + attributes + ">" + children + "</ElementsList>";
}

// Keeps the set's own order, so one comparison shows both which elements were skipped and that the
// rest follow the file.
std::vector<int> Kinds(const CPicturesSet& set) {
    std::vector<int> kinds;
    for (const auto& e : set.Elements()) kinds.push_back(e.kind);
    return kinds;
}

// The picture sizes enter the expected numbers: 40 by 20 gives the button rectangle and the
// centring of a translated picture. The frames f1 and f2 start at 1, so a sequence must accept
// numbering that does not begin at 0.
class PicturesLoadTest : public PicturesTest {
protected:
    PicturesLoadTest() {
        kiln.AddPicture("graph\\pic.png", 40, 20);
        kiln.AddPicture("graph\\glow.png", 40, 20);
        kiln.AddPicture("graph\\bar.png", 200, 10);
        kiln.AddPicture("graph\\knob.png", 8, 8);
        kiln.AddPicture("graph\\f1.png", 8, 8);
        kiln.AddPicture("graph\\f2.png", 8, 8);
    }
};

// One child per element name, plus Custom, which stores a value instead of an element, and the
// unknown name Balloon.
TEST_F(PicturesLoadTest, ADialogWithEveryKindLoadsInFileOrderWithTheListsFadesAndOffset) {
    kiln.AddFile("dialogs\\all.xml",
                 "<?xml version=\"1.0\"?>\n" +
                     List("<Custom key=\"k\" value=\"3\"/>"
                          "<Special id=\"88\" x=\"1\" y=\"2\" z=\"3\"/>"
                          "<Ghost id=\"7\" num=\"4\"/>"
                          "<Texture id=\"10\" fname=\"graph\\pic.png\" x=\"5\" y=\"6\"><Exclude x=\"0\" y=\"0\" "
                          "x2=\"2\" y2=\"2\"/></Texture>"
                          "<Mask id=\"11\" alpha=\"0.4\"/>"
                          "<Sequence id=\"12\" fname=\"graph\\f%d.png\" fps=\"10\"/>"
                          "<Scn id=\"13\" fname=\"scenes\\none.scn\"/>"
                          "<Ps id=\"14\" fname=\"fx\\a.psi\"/><Psb id=\"15\" fname=\"fx\\b.psb\"/>"
                          "<Text id=\"16\" font=\"main\" txt=\"abc\" x=\"10\" y=\"10\"/>"
                          "<Button id=\"1\" fname=\"graph\\pic.png\" glow=\"graph\\glow.png\"/>"
                          "<Touch id=\"2\" tx1=\"0\" ty1=\"0\" tx2=\"5\" ty2=\"5\"/>"
                          "<Checkbox id=\"3\" fname=\"graph\\pic.png\"/>"
                          "<Slider id=\"4\" bar=\"graph\\bar.png\" slider=\"graph\\knob.png\"/>"
                          "<Balloon id=\"99\"/>",
                          "fadein=\"0.3\" fadeout=\"-1\" x=\"5\" y=\"6\""));
    CPicturesSet& set = NewSet();
    ASSERT_TRUE(set.Load("dialogs\\all.xml"));
    // Fifteen children leave ten elements: Custom makes none, the Scn, Ps and Psb files do not
    // exist, and Balloon is not a known name.
    EXPECT_EQ(Kinds(set), (std::vector<int>{PictureElement_Special, PictureElement_Ghost, PictureElement_Texture,
                                            PictureElement_Mask, PictureElement_Sequence, PictureElement_Text,
                                            PictureElement_Button, PictureElement_Touch, PictureElement_Checkbox,
                                            PictureElement_Slider}))
        << "a scene or effect that cannot be had, and unknown names, are skipped";
    EXPECT_EQ(set.FadeInTime(), 0.3);
    EXPECT_EQ(set.FadeOutTime(), 0.5) << "a negative time keeps the default";
    EXPECT_EQ(set.OffsetX(), 5);
    EXPECT_EQ(set.OffsetY(), 6);
    EXPECT_EQ(set.GetCustomValue("k"), 3);
    // Load borrows a buffer from the engine for the file, and the count of buffers still out must
    // be back at zero.
    EXPECT_EQ(kiln.buffersOut, 0) << "the file buffer is returned";
    auto* sequence = set.GetElementObject<CPictureSequence>(12);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->frameCount, 2);
    // fps is turned into seconds per frame: 1 / 10 = 0.1.
    EXPECT_DOUBLE_EQ(sequence->frameTime, 0.1);
    EXPECT_EQ(set.FindElement(1)->As<CPictureElement::Button>()->glowPicture, manager->GetTexture("graph\\glow.png"));
    EXPECT_EQ(set.GetElementObject<CPictureElement>(2), set.FindElement(2)) << "a touch area stands for itself";
    EXPECT_EQ(set.GetElementObject<CPictureElement>(1), nullptr) << "only a touch area stands for itself";
    EXPECT_EQ(set.GetElementObject<CTextureRegion>(12), nullptr) << "a sequence has no picture of its own";
}

// Each case loads a small list into its own set and inspects the result, so a new attribute can be
// covered by adding one table entry.
TEST_F(PicturesLoadTest, AttributesKeepTheirDefaultsWhenAbsentOrUnreadable) {
    struct Case {
        const char* what;
        std::string xml;
        std::function<void(CPicturesSet&)> check;
    };
    // The checks are functions because each case looks at different fields. Font names are
    // compared with their case, which is why "Main" does not find the loaded "main" and its text
    // is dropped.
    const Case cases[] = {
        {"a bare texture", "<Texture/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             // -1 is the first automatic id of a fresh set, handed out because the file gives no
             // id.
             EXPECT_EQ(e.id, -1);
             EXPECT_EQ(e.z, 1);
             EXPECT_EQ(e.x, 0);
             EXPECT_EQ(e.alpha, 1);
             EXPECT_EQ(e.scale, 1);
             EXPECT_TRUE(e.active);
             EXPECT_FALSE(e.owned);
             EXPECT_EQ(e.Picture(), nullptr) << "still an element, without picture";
         }},
        {"bad numbers", "<Texture id=\"zz\" x=\"abc\" z=\"-\" alpha=\"half\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             // An id that is not a number counts as absent and gets the automatic one; it does not
             // become a literal 0.
             EXPECT_EQ(e.id, -1);
             EXPECT_EQ(e.x, 0);
             EXPECT_EQ(e.z, 1);
             EXPECT_EQ(e.alpha, 1);
         }},
        {"texture groups",
         "<Texture id=\"3\" fname=\"graph\\pic.png\" angle=\"90\" alpha=\"0.5\" scale=\"2\" alpha_multiplier=\"0.3\" "
         "additive=\"1\" autoremove=\"1\" rel_id=\"4\" shift_x=\"-300\" shift_time2=\"0.7\" rotating=\"2\" "
         "flash=\"1\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             // Degrees become radians with a pi of single precision, so the expected value differs
             // from the exact half pi in the eighth decimal. An exact constant here would fail the
             // comparison.
             EXPECT_DOUBLE_EQ(e.angle, 1.5707963705062866);
             EXPECT_EQ(e.alpha, 0.5);
             // The animation value starts from the alpha in the file, so both the element and its
             // animation hold 0.5.
             EXPECT_EQ(e.anim.Value(), 0.5);
             EXPECT_EQ(e.scale, 2);
             EXPECT_EQ(e.alphaMultiplier, 0.3);
             EXPECT_TRUE(e.additive);
             EXPECT_TRUE(e.owned);
             EXPECT_EQ(e.rel_id, 4);
             EXPECT_EQ(e.shiftX, -300);
             EXPECT_EQ(e.shiftTime2, 0.7);
             double angle;
             EXPECT_TRUE(e.anim.GetRotation(&angle));
             EXPECT_TRUE(e.anim.IsFlashing());
         }},
        {"box wander from the element's place", "<Ghost x=\"200\" period_x=\"4\" min_x=\"100\" max_x=\"300\"/>",
         [](CPicturesSet& s) {
             // Starting from 1 shows that GetWander writes its result. The place 200 is the middle
             // of 100 .. 300, so the displacement at the start is 0.
             double dx = 1, dy = 1;
             ASSERT_TRUE(s.Elements().at(0).anim.GetWander(&dx, &dy));
             EXPECT_EQ(dx, 0);
         }},
        {"a box whose min x is 0 needs its y axis", "<Ghost x=\"200\" period_x=\"4\" min_x=\"0\" max_x=\"300\"/>",
         [](CPicturesSet& s) { EXPECT_FALSE(s.Elements().at(0).anim.IsWandering()); }},
        {"text x1 replaces x; missing bounds are none",
         "<Text font=\"main\" txt=\"ab\" x=\"100\" x1=\"200\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             EXPECT_EQ(e.x, 200);
             // An absent y is marked as having no bound, which differs from a y of 0 and matters
             // when the text is placed.
             EXPECT_EQ(e.y, kPictureNoCoord);
             EXPECT_EQ(e.As<CPictureElement::Text>()->x2, kPictureNoCoord);
             EXPECT_EQ(e.As<CPictureElement::Text>()->y2, kPictureNoCoord);
             EXPECT_STREQ(e.TextOf(), "ab");
         }},
        {"text split at blanks",
         "<Text id=\"0\" font=\"main\" txt=\"abcd efgh ijkl\" line=\"10\" x=\"5\" y=\"30.7\" scale=\"2\"/>",
         [this](CPicturesSet& s) {
             // "abcd efgh" has 9 characters and fits the limit of 10; adding " ijkl" would make
             // 14, so the text breaks at the blank before it and the blank is dropped.
             ASSERT_EQ(s.Elements().size(), 2u);
             const CPictureElement& a = s.Elements()[0];
             const CPictureElement& b = s.Elements()[1];
             EXPECT_STREQ(a.TextOf(), "abcd efgh");
             EXPECT_STREQ(b.TextOf(), "ijkl");
             // id="0" asks for an automatic id, and both lines share the one that is drawn.
             // Setters that go by id therefore reach the whole text and not just its first line.
             EXPECT_EQ(a.id, -1);
             EXPECT_EQ(b.id, -1);
             // The y of a split text loses its fraction, 30.7 to 30, and the line step is
             // truncated as well, so lines stay on whole pixels.
             EXPECT_EQ(a.y, 30);
             EXPECT_EQ(b.y, 30 + std::trunc(font->GetLineHeight(2)));
             EXPECT_EQ(b.scale, 2);
             EXPECT_TRUE(a.owned && b.owned);
         }},
        {"a long word is cut", "<Text font=\"main\" txt=\"abcdefghij\" line=\"4\"/>",
         [](CPicturesSet& s) {
             // Without a blank to break at, ten letters are cut every four: "abcd", "efgh" and
             // "ij".
             ASSERT_EQ(s.Elements().size(), 3u);
             EXPECT_STREQ(s.Elements()[2].TextOf(), "ij");
         }},
        {"text options", "<Text font=\"main\" txt=\"a\" wrap=\"1\" width=\"120\" line_space=\"4\"/>",
         [](CPicturesSet& s) {
             const CPictureElement::Text& t = *s.Elements().at(0).As<CPictureElement::Text>();
             EXPECT_TRUE(t.wrap);
             EXPECT_EQ(t.wrapWidth, 120);
             EXPECT_EQ(t.lineSpace, 4);
         }},
        {"a text without its font is skipped", "<Text font=\"Main\" txt=\"a\"/><Text txt=\"b\"/>",
         [](CPicturesSet& s) { EXPECT_TRUE(s.Elements().empty()); }},
        {"button rectangle from width and height",
         "<Button id=\"1\" fname=\"graph\\pic.png\" x=\"10.5\" y=\"20\" width=\"30\" height=\"15\" "
         "glow_speed=\"4\" active=\"0\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             // The fractional x 10.5 is cut to 10 for the touch rectangle; with width 30 the right
             // side is 40, and 20 + 15 gives the bottom 35.
             EXPECT_EQ(e.tx1, 10);
             EXPECT_EQ(e.ty1, 20);
             EXPECT_EQ(e.tx2, 40);
             EXPECT_EQ(e.ty2, 35);
             // glow_speed in the file is a duration, while the stored speed is its inverse: 1 / 4
             // = 0.25.
             EXPECT_EQ(e.As<CPictureElement::Button>()->hover.glowSpeed, 0.25);
             EXPECT_FALSE(e.active);
         }},
        {"button picture rectangle", "<Button id=\"1\" fname=\"graph\\pic.png\" x=\"10\" y=\"20\" title_x=\"5\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             // With no width and height the picture size is used: 10 + 40 = 50 and 20 + 20 = 40.
             EXPECT_EQ(e.tx2, 50);
             EXPECT_EQ(e.ty2, 40);
             // With no title in the file, the title place falls back to the button's x of 10 and
             // the 5 is ignored.
             EXPECT_EQ(e.As<CPictureElement::Button>()->titleX, 10) << "title_x is read only with a title";
         }},
        {"controls whose pictures do not load are skipped",
         "<Button fname=\"graph\\none.png\"/><Checkbox/><Slider bar=\"graph\\bar.png\" slider=\"x.png\"/>"
         "<Sequence/><Scn/>",
         [](CPicturesSet& s) { EXPECT_TRUE(s.Elements().empty()); }},
        {"touch from place and size", "<Touch id=\"5\" x=\"100\" y=\"50\" width=\"20\" height=\"10\" rel_id=\"2\"/>",
         [](CPicturesSet& s) {
             const CPictureElement& e = s.Elements().at(0);
             EXPECT_EQ(e.tx1, 100);
             EXPECT_EQ(e.ty1, 50);
             // The rectangle is built as place plus size: 100 + 20 across and 50 + 10 down.
             EXPECT_EQ(e.tx2, 120);
             EXPECT_EQ(e.ty2, 60);
             EXPECT_EQ(e.rel_id, 2);
         }},
        {"checkbox unchecked", "<Checkbox id=\"3\" fname=\"graph\\pic.png\" checked=\"0\"/>",
         [](CPicturesSet& s) { EXPECT_FALSE(s.GetCheckboxState(3)); }},
        {"slider margin truncated", "<Slider id=\"4\" bar=\"graph\\bar.png\" slider=\"graph\\knob.png\" "
                                    "sidemarginw=\"10.9\" slider_offset_y=\"-2\"/>",
         [](CPicturesSet& s) {
             const CPictureElement::Slider& sl = *s.Elements().at(0).As<CPictureElement::Slider>();
             EXPECT_EQ(sl.sideMargin, 10);
             EXPECT_EQ(sl.knobY, -2);
         }},
        {"mask", "<Mask alpha=\"0.4\" z=\"9\"/>",
         [](CPicturesSet& s) {
             EXPECT_EQ(s.Elements().at(0).alpha, 0.4);
             EXPECT_EQ(s.Elements().at(0).z, 9);
         }},
    };
    // The set is dropped after every case, so automatic ids and the default z start afresh. An
    // ASSERT inside a check leaves only that check, and the loop goes on to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPicturesSet& set = NewSet();
        ASSERT_TRUE(set.LoadFromText(List(c.xml).c_str()));
        c.check(set);
        sets.clear();
    }
    // Counted after all cases on purpose. The slider with the margin loads the same bar later and,
    // without autoremove, leaves it held when its set goes, so the single release can only come
    // from the slider whose knob was not found.
    EXPECT_EQ(kiln.textureFrees["graph\\bar.png"], 1) << "the bar of the refused slider was released";
}

// Covers the two ways a text can differ from what the file says: cut to the set's buffer, or
// replaced through the string table.
TEST_F(PicturesLoadTest, TextsFromTheFileAreBoundedAndTranslationsReplaceThem) {
    // The table is keyed by the en text. The first entry also overrides scale and line spacing;
    // the second names a picture, which turns the text element into a texture.
    strings.LoadFromText("<String en=\"Hello\" tr=\"bonjour\" scale=\"0.5\" line_space=\"3\"/>"
                         "<String en=\"Logo\" png=\"graph\\pic.png\" dx=\"2\" dy=\"3\"/>");
    const std::string huge(3000, 'a');
    // Two runs of 1500 letters joined by a blank: 3001 characters against a line limit of 2000, so
    // the break must fall at the blank.
    const std::string longLines = std::string(1500, 'b') + " " + std::string(1500, 'c');
    CPicturesSet& set = NewSet();
    ASSERT_TRUE(set.LoadFromText(List("<Text id=\"1\" font=\"main\" txt=\"" + huge + "\"/>" +
                                      "<Text id=\"2\" font=\"main\" line=\"2000\" txt=\"" + longLines + "\"/>" +
                                      "<Text id=\"3\" font=\"main\" txt=\"Hello\"/>" +
                                      "<Text id=\"4\" font=\"main\" txt=\"Logo\" x=\"100\" x2=\"300\"/>")
                                     .c_str()));
    // One place of the buffer is kept for the terminator, so the longest stored text is one less
    // than its size.
    EXPECT_EQ(std::strlen(set.GetElementText(1)), CPicturesSet::kTextBufferSize - 1);
    int lines = 0;
    for (const auto& e : set.Elements())
        if (e.id == 2) {
            ++lines;
            EXPECT_LT(std::strlen(e.TextOf()), CPicturesSet::kTextBufferSize);
        }
    EXPECT_EQ(lines, 2);
    const CPictureElement* hello = set.FindElement(3);
    EXPECT_STREQ(hello->TextOf(), "bonjour");
    EXPECT_EQ(hello->scale, 0.5);
    EXPECT_EQ(hello->As<CPictureElement::Text>()->lineSpace, 3);
    const CPictureElement* logo = set.FindElement(4);
    EXPECT_EQ(logo->kind, PictureElement_Texture) << "a picture in place of the text";
    // dx moves the left bound from 100 to 102. The middle of 102 .. 300 is 201, and half of the 40
    // pixel picture is taken off, which gives 181.
    EXPECT_EQ(logo->x, (300 - 102) / 2.0 + 102 - 20);
}

// Separates a text that cannot be parsed, which fails, from one that parses but holds no list,
// which succeeds with nothing added.
TEST_F(PicturesLoadTest, ABrokenFileFailsAndAValidOneAddsEveryListInOrder) {
    struct Case {
        const char* what;
        const char* text;  // null: no such file
        bool ok;
    };
    const Case cases[] = {
        {"missing file", nullptr, false},
        {"empty file", "", false},
        {"unclosed element", "<ElementsList><Texture>", false},
        {"comment only", "<!-- nothing -->", false},
        {"another root", "<Other><Texture/></Other>", true},
    };
    for (const Case& c : cases) {
        // The missing case erases the file explicitly, so it does not depend on its place in the
        // table.
        if (c.text) kiln.AddFile("dialogs\\case.xml", c.text);
        else kiln.files.erase("dialogs\\case.xml");
        CPicturesSet& set = NewSet();
        EXPECT_EQ(set.Load("dialogs\\case.xml"), c.ok) << c.what;
        // Also holds for the failed loads: the Texture inside the unclosed list must not remain as
        // a half-loaded element.
        EXPECT_TRUE(set.Elements().empty()) << c.what;
        sets.clear();
    }

    CPicturesSet& set = NewSet();
    // Two lists with a foreign root between them. The foreign root is passed over without ending
    // the load, and the lists add to the same set.
    ASSERT_TRUE(set.LoadFromText((List("<Ghost id=\"1\"/>", "x=\"10\" y=\"20\"") + "<Other/>" +
                                  List("<Ghost id=\"2\"/>", "x=\"30\""))
                                     .c_str()));
    ASSERT_EQ(set.Elements().size(), 2u);
    EXPECT_EQ(set.Elements()[1].id, 2);
    // Each offset attribute is applied on its own: the second list gives only x, so the y of 20
    // from the first one stays.
    EXPECT_EQ(set.OffsetX(), 30) << "the second list's offset replaces the first";
    EXPECT_EQ(set.OffsetY(), 20);
}

// The fake engine hands out opaque white pixels, so a cleared pixel can be told from an untouched
// one.
TEST_F(PicturesLoadTest, ExcludeCutsHolesOnlyWhenTheyLieOnTheCanvas) {
    kiln.AddPicture("graph\\back.png", 1366, 768);
    CPicturesSet& set = NewSet();
    // space widens the first hole to an end of 20 + 20 = 40, which is exclusive. The second would
    // run to 1300 + 100 = 1400, past the width of 1366, and is dropped whole instead of being
    // clipped. x1 and y1 work like x and y, and the Hole child is ignored because only Exclude is
    // read.
    ASSERT_TRUE(set.LoadFromText(List("<Texture id=\"1\" fname=\"graph\\back.png\">"
                                      "<Exclude x=\"10\" y=\"10\" x2=\"20\" y2=\"20\" space=\"20\"/>"
                                      "<Exclude x=\"1300\" y=\"100\" width=\"100\" height=\"10\"/>"
                                      "<Exclude x1=\"500\" y1=\"500\" width=\"10\" height=\"10\"/>"
                                      "<Exclude cx=\"0-2\" cy=\"1\"/>"
                                      "<Hole x=\"600\" y=\"600\" width=\"5\" height=\"5\"/>"
                                      "</Texture>")
                                     .c_str()));
    const TextureHandle tex = set.FindElement(1)->Picture()->Texture();
    struct Probe {
        int x, y;
        bool cleared;
    };
    // Probes sit in pairs on both sides of an edge: 39 and 40 for the widened hole, 509 and 510
    // for the one starting at 500.
    const Probe probes[] = {{0, 0, true},      {39, 39, true},     {40, 40, false},   {1310, 105, false},
                            {505, 505, true},  {509, 509, true},   {510, 510, false}, {602, 602, false},
                            {100, 100, false}};
    // A hole writes 0 into all four channels, so the alpha goes too and not only the colour.
    for (const Probe& p : probes)
        EXPECT_EQ(kiln.Pixel(tex, p.x, p.y) == 0, p.cleared) << p.x << "," << p.y;
}

}  // namespace
}  // namespace picturestest
