// Random numbers, INI access and the power status.
//
// The generator's seed belongs to the process, not to the engine object, and the
// music thread draws from it too: every draw advances it in one atomic step.
#include "engine/kiln_impl.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/power_status.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/power.h"
#include "platform/system.h"

namespace {

std::atomic<uint32_t> g_seed{0};

constexpr uint32_t kRandomMultiplier = 214013;
constexpr uint32_t kRandomIncrement = 2531011;
// The float nearest to 1/65535, so that (seed >> 16) reaches both ends of the range.
const float kRandomFloatScale = std::bit_cast<float>(uint32_t(0x37800080));
// The INI value text the engine reads: at most 255 characters.
constexpr size_t kIniValueChars = 255;

uint32_t StepSeed(uint32_t seed) { return seed * kRandomMultiplier + kRandomIncrement; }

// Advances the seed once and returns its new value.
uint32_t NextSeed() {
    uint32_t old = g_seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = StepSeed(old);
    } while (!g_seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

// The float drawn from a new seed value.
float FloatFromSeed(uint32_t x, float min, float max) {
    if (min > max) std::swap(min, max);
    return float(x >> 16) * kRandomFloatScale * (max - min) + min;
}

// Four draws at once (a particle's birth makes seventeen): the seed's next four
// values and the floats drawn from them, each lane the same float operations in the
// same order as FloatFromSeed, so the same numbers.
typedef uint32_t Seeds4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));

// StepSeed taken 1, 2, 3 and 4 times: seed * a^j + c * (a^(j-1) + ... + a + 1).
constexpr uint32_t kA2 = kRandomMultiplier * kRandomMultiplier, kA3 = kA2 * kRandomMultiplier,
                   kA4 = kA3 * kRandomMultiplier;
constexpr uint32_t kC2 = kRandomIncrement * kRandomMultiplier + kRandomIncrement,
                   kC3 = kC2 * kRandomMultiplier + kRandomIncrement, kC4 = kC3 * kRandomMultiplier + kRandomIncrement;
constexpr Seeds4 kFourStepsMultipliers = {kRandomMultiplier, kA2, kA3, kA4};
constexpr Seeds4 kFourStepsIncrements = {kRandomIncrement, kC2, kC3, kC4};

// Draws out[0..3] from ranges[0..3] and advances the seed x by four.
void DrawFour(uint32_t& x, const RandomRange* ranges, float* out) {
    const Seeds4 seeds = kFourStepsMultipliers * x + kFourStepsIncrements;
    x = seeds[3];
    static_assert(sizeof(RandomRange) == 2 * sizeof(float));
    Floats4 first, second;  // min, max of ranges 0 and 1, then of 2 and 3
    std::memcpy(&first, ranges, sizeof first);
    std::memcpy(&second, ranges + 2, sizeof second);
    const Floats4 low = __builtin_shuffle(first, second, Ints4{0, 2, 4, 6});
    const Floats4 high = __builtin_shuffle(first, second, Ints4{1, 3, 5, 7});
    const Ints4 swapped = low > high;
    const Floats4 min = swapped ? high : low, max = swapped ? low : high;
    const Floats4 drawn = __builtin_convertvector(std::bit_cast<Ints4>(seeds >> 16), Floats4);
    const Floats4 values = drawn * kRandomFloatScale * (max - min) + min;
    std::memcpy(out, &values, sizeof values);
}

// The native path of the engine's INI file, or empty without one.
std::string IniPath(const char* iniFile) {
    if (!iniFile[0]) return {};
    return platform::ResolvePathNoCase(platform::NativePath(iniFile));
}

// The value as text, cut to the engine's limit; empty when missing.
std::string IniText(const std::string& path, const char* section, const char* name) {
    std::string text = platform::GetPrivateProfileString(section, name, "", path);
    if (text.size() > kIniValueChars) text.resize(kIniValueChars);
    return text;
}

}  // namespace

int KilnPowerStatusFrom(const platform::PowerInfo& info) {
    switch (info.state) {
        case platform::PowerState::NoBattery:
        case platform::PowerState::Charging:
        case platform::PowerState::Charged: return kPowerOnMains;
        case platform::PowerState::OnBattery:
            return (info.percent >= 0 && info.percent <= 100) ? info.percent : kPowerUnknown;
        case platform::PowerState::Unknown: break;
    }
    return kPowerUnknown;
}

void Kiln_Impl::Random_Seed(int seed) {
    g_seed.store(seed ? uint32_t(seed) : platform::GetTicks(), std::memory_order_relaxed);
}

int Kiln_Impl::Random_Int(int min, int max) {
    if (min > max) std::swap(min, max);
    const uint32_t x = NextSeed();
    const uint32_t value = (x >> 15) ^ x;
    // The count of values in [min, max]; 0 stands for all 2^32 of them, where any
    // value already lies in the range.
    const uint32_t count = uint32_t(max) - uint32_t(min) + 1u;
    const uint32_t offset = count ? value % count : value;
    return int(uint32_t(min) + offset);
}

float Kiln_Impl::Random_Float(float min, float max) { return FloatFromSeed(NextSeed(), min, max); }

void Kiln_Impl::Random_Floats(const RandomRange* ranges, float* out, int n) {
    uint32_t old = g_seed.load(std::memory_order_relaxed);
    uint32_t x;
    do {
        x = old;
        int k = 0;
        for (; k + 4 <= n; k += 4) DrawFour(x, ranges + k, out + k);
        for (; k < n; ++k) {
            x = StepSeed(x);
            out[k] = FloatFromSeed(x, ranges[k].min, ranges[k].max);
        }
    } while (!g_seed.compare_exchange_weak(old, x, std::memory_order_relaxed));
}

void Kiln_Impl::Ini_SetInt(const char* section, const char* name, int value) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    platform::WritePrivateProfileString(section, name, text, path);
}

int Kiln_Impl::Ini_GetInt(const char* section, const char* name, int def) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) return def;
    const std::string text = IniText(path, section, name);
    if (text.empty()) return def;
    // atoi's reading, with a value beyond the int range held at its nearest end.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

void Kiln_Impl::Ini_SetFloat(const char* section, const char* name, float value) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    platform::WritePrivateProfileString(section, name, text, path);
}

float Kiln_Impl::Ini_GetFloat(const char* section, const char* name, float def) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) return def;
    const std::string text = IniText(path, section, name);
    if (text.empty()) return def;
    // atof's reading, in single precision (a value beyond the float range is infinite).
    return std::strtof(text.c_str(), nullptr);
}

void Kiln_Impl::Ini_SetString(const char* section, const char* name, const char* value) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) return;
    platform::WritePrivateProfileString(section, name, value, path);
}

const char* Kiln_Impl::Ini_GetString(const char* section, const char* name, const char* def) {
    const std::string path = IniPath(iniFile);
    if (path.empty()) {
        KilnCopyText(iniString, sizeof iniString, def);
        return iniString;
    }
    const std::string text = platform::GetPrivateProfileString(section, name, def, path);
    KilnCopyText(iniString, sizeof iniString, text.c_str());
    return iniString;
}

void Kiln_Impl::_InitPowerStatus() {
    powerEntry = true;
    _UpdatePowerStatus();
}

void Kiln_Impl::_UpdatePowerStatus() {
    powerStatus = powerEntry ? KilnPowerStatusFrom(platform::QueryPowerInfo()) : kPowerUnknown;
}

void Kiln_Impl::_DonePowerStatus() { powerEntry = false; }
