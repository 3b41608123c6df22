// Mutated files for the loaders' hostile-input tests.
//
// A Mutator turns one of our own sample files into a damaged one, the way a disk, a
// careless copy or a hostile user would: cut short, bytes flipped, numbers swapped
// for extreme ones, elements nested deep, parts repeated or taken out. Mutant n of a
// run is always the same bytes, so a failure names the seed file and the number that
// shows it again.
//
//     ForEachMutant(SampleFiles("particles", ".psi"), 2000, [&](const Seed& seed, const std::string& bytes) {
//         kiln.AddFile(seed.name, bytes);
//         CResourceManager fresh;
//         fresh.GetPSParam(seed.name.c_str());   // must not crash, hang or trip a sanitizer
//     });
//
// A mutant that runs for longer than kMutantTimeLimit is taken for a hang: the run
// names it and aborts. With KILN_FUZZ_KEEP set to a file name, the mutant being
// checked is always written there first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct Seed {
    std::string name;   // the engine name ("particles\\bomb1.psi") or a label
    std::string bytes;  // the original file
};

// Every file of the built sample content in folder (an engine path below the
// content's root, "" for the root itself, not descending) whose name ends in
// extension, in name order; each named as the game asks for it.
std::vector<Seed> SampleFiles(const std::string& folder, const std::string& extension);
// One file of the built sample content by its engine name; fails the test when missing.
Seed SampleFile(const std::string& name);
// The names of every file of the built sample content, all folders down.
std::vector<std::string> SampleNames();

// A fresh folder for the files of one fuzz test, in memory when the machine has a
// memory file system (thousands of files are written and read there), removed with
// the object.
class FuzzFolder {
public:
    explicit FuzzFolder(const std::string& name);
    ~FuzzFolder();
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    // Ends in no slash.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class Mutator {
public:
    explicit Mutator(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // One to three damages of the original, applied one over the other.
    std::string Mutate(const std::string& original);

private:
    uint64_t Next();
    size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }
    void Truncate(std::string& s);
    void FlipBytes(std::string& s);
    void SwapNumber(std::string& s);
    void Nest(std::string& s);
    void Repeat(std::string& s);
    void CutOut(std::string& s);
    uint64_t state_;
};

// The time one mutant may take before it is taken for a hang; far above what any of
// them needs, even in the sanitizer build.
constexpr int kMutantTimeLimitSeconds = 20;

// Calls check for `mutants` mutants, taking the seeds in turn, until the test fails;
// the failure names its seed and mutant.
void ForEachMutant(const std::vector<Seed>& seeds, int mutants,
                   const std::function<void(const Seed& seed, const std::string& bytes)>& check);

}  // namespace testsupport
