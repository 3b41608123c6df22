// Damaged dialog files: each mutant of our sample dialogs, hints and help pages is
// loaded into a picture set over the whole sample content, faded in, run, clicked
// and drawn. No crash, hang or sanitizer report.
#include <gtest/gtest.h>

#include "tests/framework/pictures/pictures_fixture.h"
#include "tests/support/fuzz.h"

namespace {

using picturestest::PicturesTest;
using testsupport::ForEachMutant;
using testsupport::SampleFiles;
using testsupport::SampleNames;
using testsupport::Seed;

class PicturesSetFuzz : public PicturesTest {
protected:
    PicturesSetFuzz() {
        // Every picture the dialogs may name, and every file they load through.
        for (const std::string& name : SampleNames()) {
            const bool picture = name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                                                     name.compare(name.size() - 4, 4, ".jpg") == 0);
            if (picture) kiln.AddPicture(name, 64, 64);
            else if (name.find(".ogg") == std::string::npos) kiln.AddFile(name, testsupport::SampleFile(name).bytes);
        }
    }
};

TEST_F(PicturesSetFuzz, DialogsHintsAndHelpPages) {
    std::vector<Seed> seeds = SampleFiles("dialogs", ".xml");
    for (const char* folder : {"Hints", "helps"})
        for (Seed& s : SampleFiles(folder, ".xml")) seeds.push_back(std::move(s));
    ForEachMutant(seeds, 2000, [&](const Seed&, const std::string& bytes) {
        kiln.quads.clear();
        CPicturesSet& set = NewSet();
        if (set.LoadFromText(bytes)) {
            set.FadeIn(0.1);
            for (int frame = 0; frame < 10; ++frame) {
                set.Update(0.05f, true);
                set.Render();
            }
            set.OnMouseMove(400, 300);
            set.OnLButtonDown(400, 300);
            set.OnLButtonUp(400, 300);
            set.Update(0.05f, true);
            set.Render();
        }
        sets.clear();
    });
}

}  // namespace
