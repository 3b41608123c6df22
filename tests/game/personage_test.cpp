// The story scenes on a small dialog in memory: the pages read from personage.xml
// texts, the continue flow and the one report after the dialog's fade-out, the storm
// at every frame step, the intro's first seconds and its shooting stars, and files
// that are broken or lack what the scene addresses.
#include "game/personage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/effects/particle_system.h"
#include "framework/effects/sky.h"
#include "framework/pictures/pictures_set.h"
#include "game/profile_manager.h"
#include "game/screen_reports.h"
#include "platform/audio/audio_device.h"
#include "services/sound_system.h"
#include "services/string_table.h"
#include "tests/framework/effects/effect_files.h"
#include "tests/framework/effects/effects_fixture.h"
#include "tests/services/sound_recorder.h"
#include "tools/sound/ogg_encode.h"

namespace {

// A still emitter that lives `lifetime` seconds (-1: until stopped) with 200 particles
// a second, each of 0.3 s.
std::string Emitter(const char* lifetime) {
    // At 200 particles a second, a lifetime of 0.1 s gives about 20 particles and then silence,
    // while an endless emitter levels off near 60 alive (200 times 0.3). Tests can thus tell from
    // LiveCount whether a burst has just been fired.
    Attributes a = PsiAttributes();
    a["Lifetime"] = lifetime;
    a["ParticleLifeMin"] = a["ParticleLifeMax"] = "0.3";
    a["nEmission"] = "200";
    return EffectXml("ps", a);
}

std::string Ps(int id, const char* file) {
    return "<Ps id=\"" + std::to_string(id) + "\" fname=\"" + file + "\" x=\"500\" y=\"300\"/>";
}

// The whole dialog: every element the scene addresses.
std::string FullDialog() {
    // Both fades last 0.5 s, and the waits in the tests are built on that: a scene without a pause
    // is fully shown after 0.5 s, and its end is reported about 0.5 s after the last click.
    std::string xml = "<ElementsList fadein=\"0.5\" fadeout=\"0.5\">"
                      "<Texture id=\"87\" fname=\"graph\\p.png\" x=\"0\" y=\"0\" alpha=\"0\"/>"
                      "<Special id=\"88\" x=\"0\" y=\"0\" alpha=\"0\"/>";
    // Elements 2 to 4 start visible, 5 and 6 at alpha 0, so a test can see the scene swap one
    // picture for another.
    for (int id : {2, 3, 4, 5, 6})
        xml += "<Texture id=\"" + std::to_string(id) + "\" fname=\"graph\\p.png\" x=\"10\" y=\"10\"" +
               (id >= 5 ? " alpha=\"0\"" : "") + "/>";
    xml += Ps(7, "fx\\burst.psi") + Ps(9, "fx\\burst.psi");
    // Ids 100 to 104 are short bursts and 110 to 114 endless trails, paired by their last digit.
    for (int i = 0; i < 5; ++i) xml += Ps(100 + i, "fx\\burst.psi") + Ps(110 + i, "fx\\trail.psi");
    return xml + "<Button id=\"1000\" fname=\"graph\\btn.png\" x=\"600\" y=\"500\"/></ElementsList>";
}

// The scene can vanish in the middle of a frame or a click, because the owner deletes it from
// within its report. Helpers that drive the scene therefore test the pointer again after every
// call that may end it.
class PersonageTest : public EffectsTest {
protected:
    struct Owner : CMessage {
        void OnMessage(int code, CPicturesSet* sender) override {
            codes.push_back(code);
            // The scene's own report comes with a null sender, which sets it apart from codes sent
            // by a picture set. IsOutro has to be read before the reset, as the scene is gone
            // afterwards.
            if (!sender && code == screen_report::kSceneOver) {
                outro = test->scene && test->scene->IsOutro();
                test->scene.reset();
            }
        }
        PersonageTest* test = nullptr;
        std::vector<int> codes;
        bool outro = false;
    };

    // The files must be in place before Start is called, and the profile manager must be the
    // global one with an active profile, since the outro records there that it was seen. The
    // former global is kept for the destructor.
    PersonageTest() {
        kiln.AddPicture("graph\\p.png", 40, 30);
        kiln.AddPicture("graph\\btn.png", 100, 40);
        kiln.AddPicture(CSky::kStarPicture, 16, 16);
        for (const char* file : {CSky::kMeteorFile, CSky::kSplashFile, CSky::kFallFile}) kiln.AddFile(file, Emitter("0.1"));
        kiln.AddFile("fx\\burst.psi", Emitter("0.1"));
        kiln.AddFile("fx\\trail.psi", Emitter("-1"));
        kiln.AddFile(CPersonage::kDialogFile, FullDialog());
        profiles = std::make_unique<CProfileManager>();
        savedProfiles = g_profileManager;
        g_profileManager = profiles.get();
        profiles->AddProfile("Tess", 0);
        profiles->SetActiveProfile(0);
        owner.test = this;
    }
    // The scene goes first, while the sound system and profiles it may use still exist. The global
    // sound pointer is cleared before the object behind it is shut down and freed.
    ~PersonageTest() override {
        scene.reset();
        if (sound) {
            g_soundSystem = nullptr;
            sound->Shutdown();
            sound.reset();
            platform::audio::testing::SetDefaultBackend("");
        }
        g_profileManager = savedProfiles;
    }

    // A sound system on the capture backend with the thunder; `heard` writes it down.
    void WithThunder() {
        // The backend is chosen before the sound system is created and initialised, so that Init
        // opens the capture device. A short tone will do as thunder, because the tests compare
        // names of played sounds and not their content.
        platform::audio::testing::SetDefaultBackend("capture");
        const std::vector<uint8_t> beep = oggtool::EncodeOgg(1, 22050, oggtool::Tone(1, 22050, 0.05, 880, 8000));
        kiln.AddFile(std::string("sound\\") + CPersonage::kThunderSound, std::string(beep.begin(), beep.end()));
        sound = std::make_unique<CSoundSystem>();
        ASSERT_TRUE(sound->Init());
        g_soundSystem = sound.get();
        heard = std::make_unique<soundtest::Recorder>();
    }

    // Empty pages remove the file instead of storing an empty one, which gives the case of a
    // missing file. The scene is held in the member before Start runs, so an owner called from
    // there would find it. The returned reference is valid until the owner's report.
    CPersonage& Start(const std::string& pages, const char* name) {
        if (pages.empty()) kiln.files.erase(CPersonage::kPagesFile);
        else kiln.AddFile(CPersonage::kPagesFile, pages);
        scene = std::make_unique<CPersonage>();
        scene->Start(&owner, name);
        return *scene;
    }
    // One frame: the scene, as the menu updates it, then its dialog, as the window does.
    void Frame(double dt) {
        // The dialog's update may finish its fade-out, which leads to the report and deletes the
        // scene. The pointer is tested before each of the two calls for that reason.
        if (scene) scene->Update(dt);
        if (scene) scene->Dialog()->Update(float(dt), true);
    }
    void Run(double seconds, double dt = 1.0 / 60) {
        // The time is rounded to whole frames: 0.6 s at a step of 0.25 gives 2.4, so 2 frames and
        // 0.5 s pass. The loop stops early when the scene has ended.
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n && scene; ++i) Frame(dt);
    }
    // A click on the continue control.
    void Continue() {
        // A click after the end is simply dropped, so tests may click on without asking whether
        // the scene is still there.
        if (!scene) return;
        const CPictureElement* e = scene->Dialog()->FindElement(CPersonage::kContinueId);
        ASSERT_NE(e, nullptr);
        const double x = (e->tx1 + e->tx2) / 2.0, y = (e->ty1 + e->ty2) / 2.0;
        scene->Dialog()->OnLButtonDown(x, y);
        // The press itself may already lead to the end of the scene, so the release is sent only
        // if it is still there.
        if (scene) scene->Dialog()->OnLButtonUp(x, y);
    }
    int Reports() const {
        // The comparison adds 1 for a scene-over code and 0 for others, so fade codes in the same
        // list do not count.
        int n = 0;
        for (int c : owner.codes) n += c == screen_report::kSceneOver;
        return n;
    }
    const char* Text(int page) { return scene->Dialog()->GetElementText(CPersonage::kFirstPageId + page); }
    double Alpha(int id) { return scene->Dialog()->GetElementAlpha(id); }
    CParticleSystem* System(int id) { return scene->Dialog()->GetElementObject<CParticleSystem>(id); }

    Owner owner;
    std::unique_ptr<CPersonage> scene;
    std::unique_ptr<CProfileManager> profiles;
    CProfileManager* savedProfiles = nullptr;
    std::unique_ptr<CSoundSystem> sound;
    std::unique_ptr<soundtest::Recorder> heard;
};

// The Personage elements follow Root as its neighbours at the top level and are not nested in it,
// so the reader has to accept several top-level elements.
std::string Pages(const std::string& body) { return "<Root/>" + body; }

TEST_F(PersonageTest, ThePagesAreReadFromEveryPersonageOfTheScenesName) {
    struct Case {
        const char* what;
        std::string xml;
        const char* name;
        std::vector<std::string> texts;  // "" for a storm page
        double pause;
        bool guard;
        double secondScale = 1.0;
        int secondLineSpace = 0;
    };
    // In the first case the pages of both City elements are joined in file order, and the pause of
    // 0.25 replaces 1.5. In the table case the page asks for scale 0.5, but the table's 0.8 and
    // line space 31 win. A page "2" gives an empty text, and sets the guard for City but not for
    // Outro.
    const std::vector<Case> cases = {
        {"two elements of one name are merged, the later pause wins",
         "<Personage name=\"City\" pause=\"1.5\"><Text txt=\"one\"/></Personage><Personage name=\"Other\"><Text "
         "txt=\"not ours\"/></Personage><Personage name=\"City\" pause=\"0.25\"><Text txt=\"two\" scale=\"0.9\" "
         "line_space=\"28\"/></Personage>",
         "City", {"one", "two"}, 0.25, false, 0.9, 28},
        {"a \"2\" page is empty and guards the storm",
         "<Personage name=\"City\"><Text txt=\"one\"/><Text txt=\"2\"/></Personage>", "City", {"one", ""}, 0, true},
        {"the outro's storm is not guarded",
         "<Personage name=\"Outro\"><Text txt=\"one\"/><Text txt=\"2\"/></Personage>", "Outro", {"one", ""}, 0,
         false},
        {"a Text without txt is no page, other children are skipped",
         "<Personage name=\"City\"><Text scale=\"2\"/><Note txt=\"x\"/><Text txt=\"one\"/><Text txt=\"two\"/>"
         "</Personage>",
         "City", {"one", "two"}, 0, false},
        {"names compare exactly", "<Personage name=\"city\"><Text txt=\"one\"/></Personage>", "City", {}, 0, false},
        {"a Personage without a name matches nothing", "<Personage><Text txt=\"one\"/></Personage>", "City", {}, 0,
         false},
        {"bad numbers keep their defaults",
         "<Personage name=\"City\" pause=\"soon\"><Text txt=\"one\"/><Text txt=\"two\" scale=\"big\" "
         "line_space=\"wide\"/></Personage>",
         "City", {"one", "two"}, 0, false, 1.0, 0},
        {"a negative pause counts as 0",
         "<Personage name=\"City\" pause=\"-3\"><Text txt=\"one\"/></Personage>", "City", {"one"}, 0, false},
        {"a key of the string table shows its translation at the table's scale",
         "<Personage name=\"City\"><Text txt=\"one\"/><Text txt=\"KEY_PAGE\" scale=\"0.5\"/></Personage>", "City",
         {"one", "The translated page"}, 0, false, 0.8, 31},
        {"no file", "", "City", {}, 0, false},
    };
    CStringTable table;
    table.LoadFromText("<String en=\"KEY_PAGE\" tr=\"The translated page\" scale=\"0.8\" line_space=\"31\"/>");
    CStringTable* savedTable = g_stringTable;
    g_stringTable = &table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes of an earlier case are cleared, so the last check speaks for this case alone. It
        // also shows that a missing pages file or a bad number raises no box.
        platform::testing::MessageBoxes().clear();
        CPersonage& s = Start(c.xml.empty() ? "" : Pages(c.xml), c.name);
        ASSERT_EQ(s.PageCount(), int(c.texts.size()));
        for (size_t n = 0; n < c.texts.size(); ++n) {
            EXPECT_STREQ(Text(int(n)), c.texts[n].c_str()) << "page " << n;
            EXPECT_EQ(Alpha(CPersonage::kFirstPageId + int(n)), n == 0 ? 1.0 : 0.0) << "page " << n;
        }
        // The second page carries the scale and line space under test, so cases with fewer than
        // two pages have nothing to compare.
        if (c.texts.size() > 1) {
            CPictureElement* second = s.Dialog()->FindElement(CPersonage::kFirstPageId + 1);
            EXPECT_DOUBLE_EQ(second->scale, c.secondScale);
            const CPictureElement::Text* text = second->As<CPictureElement::Text>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->lineSpace, c.secondLineSpace);
            EXPECT_TRUE(text->wrap);
        }
        EXPECT_DOUBLE_EQ(s.Pause(), c.pause);
        EXPECT_EQ(s.StormGuard(), c.guard);
        EXPECT_TRUE(platform::testing::MessageBoxes().empty());
    }
    g_stringTable = savedTable;
}

// Each continue shows the next page; after the last the dialog fades out, and only
// when it has, the owner hears of it, once.
TEST_F(PersonageTest, ContinueTurnsThePagesAndTheEndIsReportedOnceAfterTheFadeOut) {
    Start(Pages("<Personage name=\"City\" pause=\"0.2\"><Text txt=\"one\"/><Text txt=\"two\"/></Personage>"), "City");
    // After 0.1 s the pause of 0.2 s is still running. After 0.8 s in all, the pause and the 0.5 s
    // fade-in, 0.7 s together, are over.
    Run(0.1);
    EXPECT_EQ(scene->Dialog()->FadeValue(), 0) << "the pause holds the dialog back";
    Run(0.7);
    EXPECT_EQ(scene->Dialog()->FadeValue(), 1);
    Continue();
    EXPECT_EQ(scene->Page(), 1);
    Run(0.6);
    EXPECT_EQ(Alpha(CPersonage::kFirstPageId), 0);
    EXPECT_EQ(Alpha(CPersonage::kFirstPageId + 1), 1);
    // A fade-out code from another set is no end.
    {
        // The other set has the same owner and sends the same code, so the scene must go by the
        // sender to know its own dialog's fade-out.
        CPicturesSet other(&owner, 0);
        scene->OnMessage(CMessage::kFadedOut, &other);
        EXPECT_EQ(Reports(), 0);
    }
    // The first click leaves the last page and starts the fade-out; the second falls into that
    // fade and must neither end the scene at once nor cause a second report.
    Continue();
    Continue();
    EXPECT_EQ(Reports(), 0) << "the end waits for the fade-out";
    ASSERT_TRUE(scene);
    // The fade-out takes 0.5 s: at 0.4 s nothing may be reported yet, at 0.7 s exactly one report
    // must have come.
    Run(0.4);
    EXPECT_EQ(Reports(), 0);
    Run(0.3);
    EXPECT_EQ(Reports(), 1);
    EXPECT_FALSE(scene) << "the owner deleted the scene in its report";
}

TEST_F(PersonageTest, WithoutPagesOneClickEndsTheScene) {
    // The two rounds reach zero pages in different ways: no file at all, and a file whose only
    // Personage has another name. The owner lives through both, so its codes are cleared.
    for (const std::string& pages : {std::string(""), Pages("<Personage name=\"Other\"><Text txt=\"x\"/></Personage>")}) {
        owner.codes.clear();
        Start(pages, "City");
        Run(1.0);
        Continue();
        Run(1.0);
        EXPECT_EQ(Reports(), 1);
    }
}

// The outro marks itself seen when its last page is clicked away.
TEST_F(PersonageTest, TheOutroMarksItselfSeenAndTellsTheOwnerItWasTheOutro) {
    Start(Pages("<Personage name=\"Outro\"><Text txt=\"bye\"/></Personage>"), CPersonage::kOutroName);
    Run(0.6);
    // The flag is checked on both sides of the click with no frame in between, so it has to be set
    // by the click itself and not by the later fade-out.
    EXPECT_FALSE(profiles->IsOutroSeen());
    Continue();
    EXPECT_TRUE(profiles->IsOutroSeen());
    Run(1.0);
    EXPECT_EQ(Reports(), 1);
    EXPECT_TRUE(owner.outro);
}

// A storm page at every frame step: one flash and one thunder, the sparkles from about
// 1.7 s, the next page by itself about 5.7 s after the storm page showed (each of the
// storm's three phases ends on the first frame past its time, so up to three steps
// later); continue clicks do nothing meanwhile. A second storm flashes too.
TEST_F(PersonageTest, EveryStormFlashesAndThundersOnceAndMovesOnByItselfAtAnyFrameStep) {
    WithThunder();
    for (double dt : {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.05, 0.1, 0.25}) {
        SCOPED_TRACE("frame step " + std::to_string(dt));
        // Pages 1 and 3 are storms with ordinary pages around them, so the same scene shows that
        // the first storm leaves nothing behind that spoils the second.
        Start(Pages("<Personage name=\"City\"><Text txt=\"calm\"/><Text txt=\"2\"/><Text txt=\"after\"/>"
                    "<Text txt=\"2\"/><Text txt=\"end\"/></Personage>"),
              "City");
        Run(0.6, dt);
        // Anything heard so far is thrown away, so the thunder found later belongs to this storm.
        heard->Take();
        Continue();
        ASSERT_EQ(scene->Page(), 1);
        EXPECT_EQ(scene->StormState(), CPersonage::StormFlash);
        double t = 0, sparkleAt = -1, nextAt = -1;
        int flashes = 0;
        bool clicked = false;
        // The limit of 8 s ends the loop if the page never turns. Even the coarsest step should be
        // done by 5.7 + 3 * 0.25 = 6.45 s.
        while (t < 8 && nextAt < 0) {
            Frame(dt);
            t += dt;
            if (System(CPersonage::kFlashId)->LiveCount() > 0 && flashes == 0) ++flashes;
            if (sparkleAt < 0 && System(CPersonage::kSparkleId)->LiveCount() > 0) sparkleAt = t;
            // One click at about 3 s falls between the sparkles at 1.7 s and the page turn at 5.7
            // s, where the guard must refuse it.
            if (!clicked && t > 3) {
                Continue();
                clicked = true;
                EXPECT_EQ(scene->Page(), 1) << "a click during the storm is ignored";
            }
            if (scene->Page() == 2) nextAt = t;
        }
        EXPECT_EQ(flashes, 1);
        EXPECT_EQ(heard->Take("thunder"), "thunder");
        EXPECT_NEAR(sparkleAt, 1.7, dt + 1e-9);
        EXPECT_GE(nextAt, 5.7 - 1e-9);
        EXPECT_LE(nextAt, 5.7 + 3 * dt + 1e-9);
        EXPECT_EQ(Alpha(CPersonage::kStormId), 1);
        EXPECT_EQ(Alpha(CPersonage::kCalmId), 0);
        // The second storm has its own clock and its own flash.
        Run(0.6, dt);
        Continue();
        ASSERT_EQ(scene->Page(), 3);
        Run(0.6, dt);
        EXPECT_EQ(heard->Take("thunder"), "thunder");
        // At a step of 0.25 the 0.6 s before this is 2 frames, so 0.5 + 6 = 6.5 s have passed,
        // just beyond the latest page turn at 6.45 s.
        Run(6, dt);
        EXPECT_EQ(scene->Page(), 4);
        EXPECT_EQ(heard->Take("thunder"), "");
    }
}

// In the outro a storm page can be clicked through; the storm then moves on no
// further when its hold ends.
TEST_F(PersonageTest, AnOutroStormClickedThroughDoesNotAlsoTurnAPageAtItsEnd) {
    Start(Pages("<Personage name=\"Outro\"><Text txt=\"calm\"/><Text txt=\"2\"/><Text txt=\"a\"/><Text txt=\"b\"/>"
                "</Personage>"),
          CPersonage::kOutroName);
    Run(0.6);
    Continue();
    // One second into the storm the click is accepted, as the outro has no guard, and page 2 is
    // shown while the storm's clock runs on.
    Run(1.0);
    Continue();
    EXPECT_EQ(scene->Page(), 2) << "the outro's storm page is clicked through";
    // Seven more seconds carry the storm past its end at about 5.7 s. Page 3 exists, so a page
    // turned by the storm itself would be seen here.
    Run(7);
    EXPECT_EQ(scene->Page(), 2);
    EXPECT_EQ(scene->StormState(), CPersonage::StormOver);
    EXPECT_EQ(Alpha(CPersonage::kOutroStormId), 1) << "the outro swaps to its own storm picture";
    EXPECT_EQ(Alpha(CPersonage::kStormId), 0);
}

// The intro: its sky, every message of its first 6 s ignored, then its title, portrait
// and first page fading in over a second; the shooting stars on their times.
TEST_F(PersonageTest, TheIntroWaitsSixSecondsAndLaunchesItsShootingStars) {
    // A fixed seed makes the random part of the shooting stars the same in every run.
    kiln.Random_Seed(77);
    Start(Pages("<Personage name=\"Intro\"><Text txt=\"one\"/><Text txt=\"two\"/></Personage>"),
          CPersonage::kIntroName);
    ASSERT_NE(scene->Sky(), nullptr);
    EXPECT_EQ(scene->Dialog()->GetElementObject<CSpecialPicturesSet>(CPersonage::kSkyId),
              static_cast<CSpecialPicturesSet*>(scene->Sky()));
    EXPECT_EQ(Alpha(CPersonage::kSkyId), 1);
    EXPECT_EQ(Alpha(CPersonage::kSkyBackId), 1);
    const double dt = 1.0 / 60;
    double t = 0;
    std::vector<double> launches;  // when a record went from free to its burst
    bool dropped = false;
    std::vector<int> lastState(CPersonage::kShootingStars, 0);
    std::vector<double> lastY(CPersonage::kShootingStars, 0);
    while (t < 9) {
        Frame(dt);
        t += dt;
        for (int i = 0; i < CPersonage::kShootingStars; ++i) {
            const auto& s = scene->Stars()[size_t(i)];
            // Launches and drops are found by comparing a record's state with the one it had a
            // frame earlier, so lastState and lastY are updated after both checks.
            if (lastState[size_t(i)] == CPersonage::ShootingStar::Free && s.state == CPersonage::ShootingStar::Burst) {
                if (launches.empty()) {
                    EXPECT_EQ(s.x, CPersonage::kFirstStarX);
                    EXPECT_EQ(s.y, CPersonage::kFirstStarY);
                }
                launches.push_back(t);
            }
            // The record keeps its last y when it becomes free. This frame's y must therefore lie
            // past the limit and the previous one not yet, which shows that the star was dropped
            // on the first frame beyond it.
            if (s.state == CPersonage::ShootingStar::Free && lastState[size_t(i)] == CPersonage::ShootingStar::Falling) {
                dropped = true;
                EXPECT_GT(s.y, CPersonage::kStarDropY);
                EXPECT_LE(lastY[size_t(i)], CPersonage::kStarDropY);
            }
            lastState[size_t(i)] = s.state;
            lastY[size_t(i)] = s.y;
        }
        // Clicks are sent on every frame of this span, so a single message let through in the
        // first six seconds would turn the page.
        if (t > 1 && t < 5.9) {
            Continue();
            EXPECT_EQ(scene->Page(), 0) << "at " << t;
        }
        if (t < 5.99) EXPECT_EQ(Alpha(CPersonage::kFirstPageId), 0) << "at " << t;
    }
    ASSERT_GE(launches.size(), 4u);
    // The first star comes just after 2 s, at most two frames late, and the second about 2 s after
    // it. From the third on the gap is at least 0.1 s, and the third has to come within about 0.3
    // s.
    EXPECT_GT(launches[0], 2.0);
    EXPECT_LT(launches[0], 2.0 + 2 * dt + 1e-9);
    EXPECT_NEAR(launches[1] - launches[0], 2.0, 2 * dt);
    for (size_t k = 2; k < launches.size(); ++k) {
        EXPECT_GE(launches[k] - launches[k - 1], 0.1) << "launch " << k;
    }
    EXPECT_LE(launches[2] - launches[1], 0.3 + 2 * dt) << "a record is free for the third star";
    EXPECT_TRUE(dropped) << "a star below y 800 is dropped";
    // The loop ran to 9 s, well past the one-second fade that begins at 6 s, so these elements
    // must be fully opaque.
    for (int id : {CPersonage::kTitleId, CPersonage::kPortraitId, CPersonage::kFirstPageId})
        EXPECT_EQ(Alpha(id), 1) << "element " << id;
    Continue();
    EXPECT_EQ(scene->Page(), 1) << "after six seconds continue works";
}

// Files that are broken or lack what the scene addresses: a box names each problem,
// nothing the scene would touch is dereferenced, and one click still ends the scene.
TEST_F(PersonageTest, BrokenFilesGetTheirBoxAndTheSceneStillEnds) {
    struct Case {
        const char* what;
        std::string dialog;
        std::string pages;
        const char* name;
        const char* boxed;  // a word the box must hold; "" for no box
    };
    // These pages belong to Intro. Cases that start the scene as City therefore have no page at
    // all, while the Intro cases have a page and a storm to pass.
    const std::string one = Pages("<Personage name=\"Intro\"><Text txt=\"one\"/><Text txt=\"2\"/></Personage>");
    // In the last case ids 7, 9 and 100 exist but hold pictures or specials where the full dialog
    // has particle systems. No box is expected for that, so the scene has to cope with the wrong
    // kind silently.
    const std::vector<Case> cases = {
        {"unparsable pages", FullDialog(), "<Personage name=\"Intro\"><Text txt=\"one\"></Personage>", "City",
         "personage.xml"},
        {"no continue control: a click anywhere", "<ElementsList><Special id=\"88\"/></ElementsList>", one, "City",
         "1000"},
        {"no sky for the intro", "<ElementsList><Button id=\"1000\" fname=\"graph\\btn.png\" x=\"600\" y=\"500\"/>"
         "</ElementsList>", one, "Intro", "88"},
        {"elements of other kinds", "<ElementsList><Texture id=\"7\" fname=\"graph\\p.png\"/><Special id=\"9\"/>"
         "<Texture id=\"100\" fname=\"graph\\p.png\"/><Special id=\"88\"/><Button id=\"1000\" "
         "fname=\"graph\\btn.png\" x=\"600\" y=\"500\"/></ElementsList>", one, "Intro", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::MessageBoxes().clear();
        owner.codes.clear();
        kiln.AddFile(CPersonage::kDialogFile, c.dialog);
        Start(c.pages, c.name);
        std::string boxes;
        // Caption and text are joined, so the expected word may stand in either, and the whole
        // collection is printed when it is missing.
        for (const auto& b : platform::testing::MessageBoxes()) boxes += b.caption + ": " + b.text + "\n";
        if (*c.boxed) EXPECT_NE(boxes.find(c.boxed), std::string::npos) << boxes;
        else EXPECT_EQ(boxes, "");
        // Clicks until it ends (the intro's first six seconds and a storm pass).
        for (int k = 0; k < 40 && scene; ++k) {
            Run(0.5);
            if (!scene) break;
            Continue();
        }
        EXPECT_EQ(Reports(), 1);
    }
}

}  // namespace
