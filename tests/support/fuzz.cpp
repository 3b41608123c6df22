/*
 * Damages sample files in repeatable ways and runs a check on each damaged copy. Seeds are read
 * from the staged content under their engine names, with backslashes, and a mutant's number alone
 * picks both its seed and its random sequence, so a reported number can be made again from the
 * same seed list. The mutator stacks a few kinds of damage under a size limit. The checks run one
 * after another on the calling thread while a second thread watches for one that does not end.
 */
#include "tests/support/fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "platform/files.h"
#include "platform/system.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so callers that need the file check for it
// themselves.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string EngineName(const std::string& relative) {
    std::string name = relative;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string DiskName(const std::string& engineName) {
    std::string name = engineName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Mutants never grow past this, so that a repetition stays a test of the loader and
// not of the machine's memory.
constexpr size_t kMaxMutantBytes = 256u << 10;

const char* const kNumbers[] = {
    "0",          "-1",         "1",     "65536",       "2147483647", "-2147483648", "2147483648", "4294967295",
    "4294967296", "99999999999999999999", "1e308", "-1e308", "1e-320", "nan", "inf", "0.0000001", "-0", "007",
};
const uint32_t kWords[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0xFFFFu, 0x40000000u};
const char kBytes[] = {'<', '>', '"', '\'', '/', '=', '&', '\0', '\n', ' ', '-', '9', char(0xFF), char(0xC3), char(0x80)};

// times copies of part, made by doubling (a mutant may hold tens of thousands).
std::string Repeated(const std::string& part, size_t times) {
    std::string out;
    if (part.empty() || times == 0) return out;
    out.reserve(part.size() * times);
    out = part;
    while (out.size() * 2 <= part.size() * times) out += out;
    // The loop stops once another doubling would overshoot, so the rest is shorter than what is
    // there: "<n>" five times grows 3, 6, 12 bytes, then takes 3 more to make 15.
    out.append(out, 0, part.size() * times - out.size());
    return out;
}

// Text means no zero byte among the first 512; an empty string counts as text.
bool LooksLikeText(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 512);
    return std::find(s.begin(), s.begin() + std::ptrdiff_t(n), '\0') == s.begin() + std::ptrdiff_t(n);
}

}  // namespace

std::vector<Seed> SampleFiles(const std::string& folder, const std::string& extension) {
    std::vector<Seed> seeds;
    const fs::path root = fs::path(KILN_CONTENT_STAGE) / DiskName(folder);
    std::error_code error;
    // With the error code, a missing folder gives an empty range instead of an exception, and the
    // expectation below reports it.
    for (const auto& e : fs::directory_iterator(root, error)) {
        const std::string file = e.path().filename().string();
        // The length is compared first, because the subtraction would wrap around for a name
        // shorter than the extension.
        if (!e.is_regular_file() || file.size() < extension.size() ||
            file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        seeds.push_back({EngineName(folder.empty() ? file : folder + "/" + file), ReadAll(e.path())});
    }
    // Directory order is unspecified, and ForEachMutant picks seeds by index: without the sort,
    // the same mutant number could mean another file on another machine.
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    EXPECT_FALSE(seeds.empty()) << "no sample " << extension << " files in " << root;
    return seeds;
}

Seed SampleFile(const std::string& name) {
    const fs::path path = fs::path(KILN_CONTENT_STAGE) / DiskName(name);
    // A missing file fails the test but still returns a seed, with no bytes in it.
    EXPECT_TRUE(fs::is_regular_file(path)) << "no sample file " << path;
    return {name, ReadAll(path)};
}

std::vector<std::string> SampleNames() {
    std::vector<std::string> names;
    const fs::path root = fs::path(KILN_CONTENT_STAGE);
    std::error_code error;
    for (const auto& e : fs::recursive_directory_iterator(root, error))
        if (e.is_regular_file()) names.push_back(EngineName(fs::relative(e.path(), root).generic_string()));
    std::sort(names.begin(), names.end());
    return names;
}

FuzzFolder::FuzzFolder(const std::string& name) {
    std::error_code error;
    const fs::path memory = "/dev/shm";
    const fs::path base = fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
    // The process id keeps test programs running at the same time out of each other's folders.
    path_ = (base / ("kiln-fuzz-" + std::to_string(getpid())) / name).string();
    fs::remove_all(path_, error);
    fs::create_directories(path_);
}

FuzzFolder::~FuzzFolder() {
    std::error_code error;
    // Removes the folder of the whole process, one level up, so any other FuzzFolder of this
    // process loses its files as well.
    fs::remove_all(fs::path(path_).parent_path(), error);
}

uint64_t Mutator::Next() {
    // splitmix64: the same numbers on every machine.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The length may come out as anything from 0 to the full size, so a mutant can be empty or
// unchanged.
void Mutator::Truncate(std::string& s) { s.resize(Below(s.size() + 1)); }

void Mutator::FlipBytes(std::string& s) {
    if (s.empty()) return;
    const size_t flips = 1 + Below(4);
    for (size_t i = 0; i < flips; ++i) {
        char& c = s[Below(s.size())];
        // One time in three a single bit is turned, otherwise the byte is replaced from the table,
        // possibly by the value it already had.
        c = Below(3) == 0 ? char(c ^ (1 << Below(8))) : kBytes[Below(std::size(kBytes))];
    }
}

void Mutator::SwapNumber(std::string& s) {
    if (!LooksLikeText(s)) {
        // A binary file: one of its 32-bit words, often a count, size or offset.
        if (s.size() < 4) return;
        // Picks a word on a 4-byte boundary: a file of 10 bytes offers offsets 0 and 4, and its
        // last two bytes are left alone.
        const size_t at = Below(s.size() / 4) * 4;
        const uint32_t w = kWords[Below(std::size(kWords))];
        // Written low byte first, so 0x10000 becomes the bytes 00 00 01 00.
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(w >> (8 * i));
        return;
    }
    std::vector<std::pair<size_t, size_t>> numbers;  // start, length
    for (size_t i = 0; i < s.size();) {
        if (s[i] >= '0' && s[i] <= '9') {
            size_t j = i;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
            // A minus sign just before the digits belongs to the number: "x=-12.5" is noted as
            // start 2, length 5. The step back cannot loop, since i moves on to j afterwards.
            if (i > 0 && s[i - 1] == '-') --i;
            numbers.emplace_back(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
    if (numbers.empty()) return;
    const auto [at, length] = numbers[Below(numbers.size())];
    s.replace(at, length, kNumbers[Below(std::size(kNumbers))]);
}

void Mutator::Nest(std::string& s) {
    static const size_t kDepths[] = {2, 40, 255, 257, 4000, 50000};
    // At 50000 the opening tags take 150000 bytes and the closing ones 200000, together more than
    // the limit of 262144, so Mutate then cuts the tail off.
    const size_t depth = kDepths[Below(std::size(kDepths))];
    // At the start of an element when there is one, else anywhere.
    size_t at = Below(s.size() + 1);
    const size_t lt = s.find('<', at);
    if (lt != std::string::npos) at = lt;
    // Half the time the elements are left open, so a parser meets the end of the file while deep
    // inside.
    s.insert(at, Repeated("<n>", depth) + (Below(2) == 0 ? Repeated("</n>", depth) : std::string()));
}

void Mutator::Repeat(std::string& s) {
    if (s.empty()) return;
    static const size_t kTimes[] = {2, 3, 16, 200, 3000};
    // Mostly one element of the file, from its '<' to the next '>'.
    size_t from = Below(s.size());
    // The fallback is a slice of 1 to 64 bytes, cut at the end of the file. It is never empty,
    // which the division by its length below relies on.
    size_t to = std::min(s.size(), from + 1 + Below(64));
    const size_t lt = s.rfind('<', from);
    if (lt != std::string::npos && Below(4) != 0) {
        const size_t gt = s.find('>', lt);
        if (gt != std::string::npos) from = lt, to = gt + 1;
    }
    const std::string part = s.substr(from, to - from);
    // Holds the growth near the limit: with 162144 bytes and a part of 50, 3000 times is cut to
    // 100000 / 50 + 1 = 2001, and the 2000 copies added fill the file to exactly 262144.
    const size_t times = std::min(kTimes[Below(std::size(kTimes))], (kMaxMutantBytes - s.size()) / part.size() + 1);
    // One copy is in the file already, hence one less.
    s.insert(to, Repeated(part, times - 1));
}

void Mutator::CutOut(std::string& s) {
    if (s.empty()) return;
    const size_t from = Below(s.size());
    // Takes out 1 to 256 bytes, and no more than remain after the start.
    s.erase(from, 1 + Below(std::min<size_t>(s.size() - from, 256)));
}

std::string Mutator::Mutate(const std::string& original) {
    std::string s = original;
    const size_t damages = 1 + Below(3);
    for (size_t i = 0; i < damages; ++i) {
        // FlipBytes has two of the seven cases and so comes up twice as often as each other
        // damage.
        switch (Below(7)) {
            case 0: Truncate(s); break;
            case 1:
            case 2: FlipBytes(s); break;
            case 3: SwapNumber(s); break;
            case 4: Nest(s); break;
            case 5: Repeat(s); break;
            default: CutOut(s); break;
        }
        // Cut after each damage, not once at the end, so that the next one starts from a bounded
        // size.
        if (s.size() > kMaxMutantBytes) s.resize(kMaxMutantBytes);
    }
    return s;
}

// The check must not let an exception out: the watchdog would be destroyed without being joined,
// which ends the program.
void ForEachMutant(const std::vector<Seed>& seeds, int mutants,
                   const std::function<void(const Seed& seed, const std::string& bytes)>& check) {
    if (seeds.empty()) return;
    // The watchdog: a mutant still running at the limit is a hang, named before the
    // whole test program is stopped.
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::atomic<int> current{-1};
    std::string currentSeed;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        // Neither a mutant number nor the -1 that current starts with, so the first look always
        // starts the clock.
        int seen = -2;
        auto since = std::chrono::steady_clock::now();
        // Looks about every 200 ms. The lock is given up while waiting and held again in the body,
        // which makes reading currentSeed there sound.
        while (!wake.wait_for(held, std::chrono::milliseconds(200), [&] { return done; })) {
            const int now = current.load();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(kMutantTimeLimitSeconds)) {
                std::fprintf(stderr, "mutant %d of %s has run for %d s: taken for a hang\n", now,
                             currentSeed.c_str(), kMutantTimeLimitSeconds);
                std::fflush(stderr);
                // A check stuck on another thread cannot be stopped from here, so the whole
                // program goes.
                std::abort();
            }
        }
    });
    // The boxes of thousands of damaged files are neither written out nor kept, and
    // the files they make are not flushed to the disk.
    platform::testing::SetMessageBoxesWritten(false);
    platform::testing::SetFileSyncSkipped(true);
    // Stops at the first failure, so the mutant that caused it is the last one run. A failure
    // earlier in the same test, such as a missing sample file, means that none run.
    for (int n = 0; n < mutants && !::testing::Test::HasFailure(); ++n) {
        // Seeds take turns: with 3 of them, mutant 7 damages seed 1.
        const Seed& seed = seeds[size_t(n) % seeds.size()];
        Mutator mutator{uint64_t(n)};
        const std::string bytes = mutator.Mutate(seed.bytes);
        {
            std::lock_guard<std::mutex> held(lock);
            currentSeed = seed.name;
        }
        current = n;
        // KILN_FUZZ_KEEP names a file that holds the mutant being checked, so that the
        // one that hung or crashed can be looked at.
        if (const char* keep = std::getenv("KILN_FUZZ_KEEP")) std::ofstream(keep, std::ios::binary) << bytes;
        SCOPED_TRACE("mutant " + std::to_string(n) + " of " + seed.name);
        check(seed, bytes);
        platform::testing::MessageBoxes().clear();
    }
    platform::testing::SetMessageBoxesWritten(true);
    platform::testing::SetFileSyncSkipped(false);
    {
        std::lock_guard<std::mutex> held(lock);
        // Set under the lock, so the change cannot fall between the watchdog's test of done and
        // its going to sleep.
        done = true;
    }
    wake.notify_all();
    // The thread uses this function's locals by reference, so it must have ended before they go.
    watchdog.join();
}

}  // namespace testsupport
