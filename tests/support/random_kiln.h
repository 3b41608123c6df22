// RandomKiln: FakeKiln with a seeded linear congruential generator behind Random_*,
// drawing as the engine's does, for tests that replay seeded random choices.
#pragma once

#include <cstdint>
#include <utility>

#include "tests/support/fake_kiln.h"

namespace testsupport {

class RandomKiln : public FakeKiln {
public:
    void Random_Seed(int seed) override { state_ = uint32_t(seed); }
    int Random_Int(int min, int max) override {
        if (min > max) std::swap(min, max);
        const uint32_t x = Next();
        return min + int(((x >> 15) ^ x) % uint32_t(max - min + 1));
    }
    float Random_Float(float min, float max) override {
        if (min > max) std::swap(min, max);
        return float(Next() >> 16) / 65536.0f * (max - min) + min;
    }

private:
    uint32_t Next() { return state_ = state_ * 214013u + 2531011u; }
    uint32_t state_ = 1;
};

}  // namespace testsupport
