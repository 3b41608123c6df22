/*
 * Checks the engine's random draws, ini storage, power state and vector helpers, mostly through
 * the public interface and in places through the implementation object. The fixture gives a test
 * its own engine with a scratch folder as program folder, so a relative ini name ends up there.
 * The random tests rest on reseeding: the same seed before two runs makes them comparable draw by
 * draw. The fake clock and power readings outlive an engine, so the tests that set them also put
 * them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>
#include <cstring>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "engine/kiln.h"
#include "engine/kiln_impl.h"
#include "engine/power_status.h"
#include "engine/vector.h"
#include "platform/power.h"
#include "platform/system.h"
#include "tests/support/scratch_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

class KilnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the engine is created and cleared after its release, so the
        // engine lives wholly inside the scratch folder.
        platform::testing::SetProgramFolder(dir_.Path());
        engine_ = KilnCreate(KILN_VERSION);
        ASSERT_NE(engine_, nullptr);
    }
    void TearDown() override {
        engine_->Release();
        platform::testing::SetProgramFolder("");
    }
    ScratchFolder dir_;
    Kiln* engine_ = nullptr;
};

// The seed whose next draw is the state x (the step is invertible: 214013 is odd).
uint32_t SeedBefore(uint32_t x) {
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
    // An odd number is its own inverse modulo 8, so the start value has 3 correct low bits. A pass
    // doubles them: 6, 12, 24, 48, which covers the 32 bits with a pass to spare.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    // The step multiplies and then adds, so undoing it subtracts first and then multiplies by the
    // inverse. Unsigned wrap-around is the modulo 2^32 that this needs.
    return (x - 2531011u) * inverse;
}

using KilnRandom = KilnTest;

TEST_F(KilnRandom, WorkedNumbersOfSeedOne) {
    engine_->Random_Seed(1);
    // Seed 1 steps to 214013 + 2531011 = 2745024. XORed with itself shifted right by 15, which is
    // 83, that gives 2744979, and 2744979 modulo 10 is 9.
    EXPECT_EQ(engine_->Random_Int(0, 9), 9);
    engine_->Random_Seed(1);
    const float f = engine_->Random_Float(0.0f, 1.0f);
    EXPECT_NEAR(f, 0.000626f, 0.000001f);
    // The float comes from the upper 16 bits of the state: 2745024 / 65536 is 41 rounded down, and
    // 1.5259022e-5 is 1/65535. The exact comparison pins the rounding too.
    EXPECT_EQ(f, 41.0f * 1.5259022e-5f);
    // The whole range: min plus the mixed state itself.
    engine_->Random_Seed(1);
    EXPECT_EQ(engine_->Random_Int(INT_MIN, INT_MAX), int(0x80000000u + 2744979u));
}

TEST_F(KilnRandom, BoundsSwappedEqualAndFull) {
    engine_->Random_Seed(1);
    engine_->Random_Int(0, 9);
    const int second = engine_->Random_Int(0, 9);
    engine_->Random_Seed(1);
    EXPECT_EQ(engine_->Random_Int(3, 3), 3);
    // The draw with equal bounds used up the first state, so this one must match the second draw
    // of the earlier run.
    EXPECT_EQ(engine_->Random_Int(0, 9), second) << "equal bounds still advance the seed";

    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = engine_->Random_Int(5, 2);
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 5);
        seen.insert(v);
        const float f = engine_->Random_Float(4.0f, -2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 4.0f);
    }
    // Swapped bounds 5 and 2 mean 2 to 5 with both ends included, so 1000 draws should meet the
    // four values 2, 3, 4 and 5.
    EXPECT_EQ(seen.size(), 4u);

    std::set<int> full;
    // The number of values here is 2^32, which wraps to 0 in 32 bits, so it can't serve as a
    // divisor and needs a case of its own.
    for (int i = 0; i < 100; ++i) full.insert(engine_->Random_Int(INT_MIN, INT_MAX));
    EXPECT_GT(full.size(), 90u) << "the full int range draws without dividing by zero";
}

TEST_F(KilnRandom, FloatReachesBothEnds) {
    // Upper bits of 0xFFFF give 65535/65535, the top of the range. The comparison allows a few
    // units of rounding, since the factor 1.5259022e-5 is itself rounded.
    engine_->Random_Seed(int(SeedBefore(0xFFFF1234u)));
    EXPECT_FLOAT_EQ(engine_->Random_Float(2.0f, 3.0f), 3.0f);
    // Upper bits of 0 give exactly the minimum, however large the lower 16 bits are.
    engine_->Random_Seed(int(SeedBefore(0x0000FFFFu)));
    EXPECT_EQ(engine_->Random_Float(2.0f, 3.0f), 2.0f);
}

TEST_F(KilnRandom, SeedZeroTakesTheTickCount) {
    platform::testing::ManualClock clock(123456);
    platform::testing::SetClock(&clock);
    engine_->Random_Seed(0);
    const int a = engine_->Random_Int(0, 1000000);
    // The clock is a local object, so it is taken out before the scope ends. The explicit seed
    // 123456 must then repeat the draw made from the clock's reading.
    platform::testing::SetClock(nullptr);
    engine_->Random_Seed(123456);
    EXPECT_EQ(engine_->Random_Int(0, 1000000), a);
}

// Full-range draws are a one-to-one function of the state, so draws made from two
// threads at once must be exactly the states of one sequence, none used twice.
TEST_F(KilnRandom, DrawsFromTwoThreadsNeverShareAState) {
    constexpr int kDraws = 50000;
    engine_->Random_Seed(99);
    std::vector<int> single(2 * kDraws);
    for (int& v : single) v = engine_->Random_Int(INT_MIN, INT_MAX);

    engine_->Random_Seed(99);
    // Both vectors have their full size before the thread starts, and a thread writes just its own
    // one, so the engine's seed is the sole thing the two share.
    std::vector<int> a(kDraws), b(kDraws);
    std::thread t([&] {
        for (int& v : b) v = engine_->Random_Int(INT_MIN, INT_MAX);
    });
    for (int& v : a) v = engine_->Random_Int(INT_MIN, INT_MAX);
    t.join();
    std::vector<int> both = a;
    both.insert(both.end(), b.begin(), b.end());
    // How the threads interleave differs from run to run, so sorted values are compared. A state
    // used twice would leave a duplicate here and a gap against the single run.
    std::sort(both.begin(), both.end());
    std::sort(single.begin(), single.end());
    EXPECT_EQ(both, single);
}

// A batch of float draws gives what that many Random_Float calls in a row give, range
// by range (swapped, equal and empty ones too), and leaves the seed where they would.
TEST_F(KilnRandom, ABatchOfFloatsIsThatManyDrawsInARow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RandomRange ranges[] = {{0, 1},       {4, -2},  {3, 3},      {-0.0f, 0.0f}, {-1e30f, 1e30f}, {0.25f, 0.5f},
                                  {-7, -6},     {1, 0},   {nan, 1},    {2, nan},      {0.0f, -0.0f},   {-3, 3},
                                  {1e-30f, 0},  {5, 6},   {100, -100}, {0, 0.001f},   {-1, -2},        {8, 9}};
    // The lengths lie on and beside multiples of four, plus zero and the whole table, so a batch
    // handled in groups would be tried with and without a remainder.
    for (int n : {0, 1, 3, 4, 5, 7, 8, 11, 16, 17, int(std::size(ranges))}) {
        engine_->Random_Seed(2024);
        std::vector<float> one;
        for (int k = 0; k < n; ++k) one.push_back(engine_->Random_Float(ranges[k].min, ranges[k].max));
        const int after = engine_->Random_Int(INT_MIN, INT_MAX);
        engine_->Random_Seed(2024);
        // The extra element holds a marker that must survive the batch. It also keeps the vector
        // non-empty when n is 0.
        std::vector<float> batch(size_t(n) + 1, 123.0f);
        engine_->Random_Floats(ranges, batch.data(), n);
        // Bits are compared, not values: NaN is unequal to itself, and -0.0 equals 0.0 although
        // their bits differ.
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(batch[size_t(k)]), std::bit_cast<uint32_t>(one[size_t(k)])) << n << ", draw " << k;
        EXPECT_EQ(batch[size_t(n)], 123.0f) << n << ": nothing written past the batch";
        EXPECT_EQ(engine_->Random_Int(INT_MIN, INT_MAX), after) << n << ": the seed moved by the batch";
    }
}

using KilnIni = KilnTest;

TEST_F(KilnIni, WithoutAnIniFileEverythingIsTheDefault) {
    ASSERT_EQ(engine_->System_GetStateString(State_IniFile), nullptr);
    // These writes have no file to go to. The reads below and the empty folder at the end show
    // that they leave no trace.
    engine_->Ini_SetInt("S", "i", 5);
    engine_->Ini_SetString("S", "s", "x");
    EXPECT_EQ(engine_->Ini_GetInt("S", "i", -7), -7);
    EXPECT_EQ(engine_->Ini_GetFloat("S", "f", 2.5f), 2.5f);
    EXPECT_STREQ(engine_->Ini_GetString("S", "s", "def"), "def");
    // A null default reads as an empty string, so the caller gets a usable pointer back.
    EXPECT_STREQ(engine_->Ini_GetString("S", "s", nullptr), "");
    const std::string longDefault(400, 'd');
    EXPECT_EQ(std::strlen(engine_->Ini_GetString("S", "s", longDefault.c_str())), 255u) << "cut to the buffer";
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(dir_.Path()))) << "nothing written";
}

TEST_F(KilnIni, RoundTripsAndDefaults) {
    engine_->System_SetStateString(State_IniFile, "game.ini");
    engine_->Ini_SetInt("Game", "Level", -42);
    engine_->Ini_SetFloat("Game", "Speed", 1.5f);
    engine_->Ini_SetString("Player", "Name", "Ann Lee");
    // The whole file is compared, which fixes the section order, the lack of blanks around the
    // equals sign and the six decimals of a float.
    EXPECT_EQ(ReadFileBytes(dir_ / "game.ini"), "[Game]\nLevel=-42\nSpeed=1.500000\n[Player]\nName=Ann Lee\n");

    EXPECT_EQ(engine_->Ini_GetInt("Game", "Level", 0), -42);
    EXPECT_EQ(engine_->Ini_GetInt("game", "LEVEL", 0), -42) << "names without regard to case";
    EXPECT_FLOAT_EQ(engine_->Ini_GetFloat("Game", "Speed", 0.0f), 1.5f);
    EXPECT_STREQ(engine_->Ini_GetString("Player", "Name", ""), "Ann Lee");
    EXPECT_EQ(engine_->Ini_GetInt("Game", "Missing", 9), 9);
    EXPECT_EQ(engine_->Ini_GetFloat("Nowhere", "Speed", 0.25f), 0.25f);
    EXPECT_STREQ(engine_->Ini_GetString("Player", "Missing", "def"), "def");

    engine_->Ini_SetString("Game", "Blank", "");
    engine_->Ini_SetString("Game", "Word", "abc");
    EXPECT_EQ(engine_->Ini_GetInt("Game", "Blank", 9), 9) << "an empty value gives the default";
    EXPECT_EQ(engine_->Ini_GetFloat("Game", "Blank", 0.5f), 0.5f);
    // The key exists, so a string read returns its empty value, while the number reads above treat
    // an empty value like a missing key.
    EXPECT_STREQ(engine_->Ini_GetString("Game", "Blank", "def"), "");
    EXPECT_EQ(engine_->Ini_GetInt("Game", "Word", 9), 0) << "read like atoi";

    const std::string longValue(300, 'v');
    engine_->Ini_SetString("Game", "Long", longValue.c_str());
    // The file holds 300 characters, but the read goes through a 256-byte buffer, which leaves 255
    // and the terminator.
    EXPECT_EQ(std::strlen(engine_->Ini_GetString("Game", "Long", "")), 255u);
    EXPECT_EQ(engine_->Ini_GetInt("Game", "Level", 0), -42) << "other keys kept";
}

TEST(KilnPowerStatus, MapsThePowerInformation) {
    using platform::PowerState;
    struct Case {
        PowerState state;
        int percent;
        int expected;
    };
    // On battery the percentage passes through from 0 to 100, and -1 or 255 becomes unknown. On
    // mains the percentage plays no part, as the charging row with 40 shows.
    const Case cases[] = {
        {PowerState::OnBattery, 57, 57},   {PowerState::OnBattery, 0, 0},
        {PowerState::OnBattery, 100, 100}, {PowerState::OnBattery, -1, kPowerUnknown},
        {PowerState::OnBattery, 255, kPowerUnknown}, {PowerState::Charging, 40, kPowerOnMains},
        {PowerState::Charged, 100, kPowerOnMains},   {PowerState::NoBattery, -1, kPowerOnMains},
        {PowerState::Unknown, 80, kPowerUnknown},
    };
    for (const Case& c : cases) {
        platform::PowerInfo info;
        info.state = c.state;
        info.percent = c.percent;
        EXPECT_EQ(KilnPowerStatusFrom(info), c.expected) << int(c.state) << " " << c.percent;
    }
}

TEST_F(KilnTest, PowerStatusStateFollowsTheSystem) {
    Kiln_Impl* impl = Kiln_Impl::Instance();
    platform::PowerInfo info;
    info.state = platform::PowerState::OnBattery;
    info.percent = 33;
    platform::testing::SetPowerInfo(&info);
    impl->_InitPowerStatus();
    EXPECT_EQ(engine_->System_GetStateInt(State_PowerStatus), 33);
    info.state = platform::PowerState::Charging;
    platform::testing::SetPowerInfo(&info);
    impl->_UpdatePowerStatus();
    EXPECT_EQ(engine_->System_GetStateInt(State_PowerStatus), kPowerOnMains);
    impl->_DonePowerStatus();
    // After the done call an update must report unknown, even though the fake reading still says
    // charging.
    impl->_UpdatePowerStatus();
    EXPECT_EQ(engine_->System_GetStateInt(State_PowerStatus), kPowerUnknown);
    platform::testing::SetPowerInfo(nullptr);
}

TEST(VectorFunctions, InvSqrtIsCloseAndAngleIsNeverNaN) {
    for (float x : {0.25f, 1.0f, 2.0f, 100.0f, 12345.0f})
        EXPECT_NEAR(InvSqrt(x) * std::sqrt(x), 1.0f, 0.002f) << x;

    vector2f up{0.0f, 1.0f};
    EXPECT_FLOAT_EQ(VectorAngle(&up), 1.5707964f);
    vector2f left{-1.0f, 0.0f};
    EXPECT_FLOAT_EQ(VectorAngle(&left), 3.1415927f);

    vector2f a{3.0f, 4.0f}, b{0.0f, 2.0f};
    // The cosine is (3*0 + 4*2) / (5*2) = 0.8. The wide tolerance leaves room for the approximate
    // inverse square root.
    EXPECT_NEAR(VectorAngle(&a, &b), std::acos(0.8f), 0.01f);
    EXPECT_NEAR(a.x * a.x + a.y * a.y, 1.0f, 0.005f) << "normalised in place";

    // Parallel and opposite vectors of many lengths and directions: the approximate
    // normalisation makes the dot product overshoot 1, which must not become NaN.
    for (int i = 0; i < 2000; ++i) {
        const float angle = float(i) * 0.0031f;
        // Lengths run from 0.01 to 493.21, and the angle reaches about 6.197, a little short of a
        // full turn.
        const float len = 0.01f + float(i % 37) * 13.7f;
        vector2f u{std::cos(angle) * len, std::sin(angle) * len};
        vector2f same{u.x * 3.0f, u.y * 3.0f};
        vector2f opposite{-u.x, -u.y};
        // VectorAngle normalises its arguments in place, so the second call gets a copy taken
        // before the first one changes u.
        vector2f u2 = u;
        const float zero = VectorAngle(&u, &same);
        const float pi = VectorAngle(&u2, &opposite);
        ASSERT_FALSE(std::isnan(zero)) << i;
        ASSERT_FALSE(std::isnan(pi)) << i;
        // Near a cosine of 1 a small error grows: a dot product low by 0.005 already gives an
        // angle of about 0.1, hence the tolerance of 0.12.
        EXPECT_NEAR(zero, 0.0f, 0.12f) << i;
        EXPECT_NEAR(pi, 3.1415927f, 0.12f) << i;
    }
    vector2f zero{0.0f, 0.0f}, one{1.0f, 0.0f};
    EXPECT_FALSE(std::isnan(VectorAngle(&zero, &one)));
    vector2f bad{NAN, 1.0f};
    EXPECT_EQ(VectorAngle(&bad), 0.0f);
    // 1e30 squared is past the float maximum of about 3.4e38, so the squared length overflows to
    // infinity.
    vector2f huge{1e30f, 1e30f}, other{1.0f, 1.0f};
    EXPECT_FALSE(std::isnan(VectorAngle(&huge, &other)));
}

}  // namespace
