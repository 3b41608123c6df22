// A stand-in engine for the sound system's tests: resources come from files the test
// puts in memory, random numbers from a generator the test chooses, and every other
// operation does nothing and answers its zero (NullKiln).
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/null_kiln.h"

class SoundTestKiln final : public NullKiln {
public:
    // Files by resource name, compared byte for byte.
    std::map<std::string, std::vector<uint8_t>> files;
    // Random_Int (min, max) after the bounds are ordered; null gives min.
    std::function<int(int, int)> randomInt;
    std::atomic<int> loads{0};
    std::atomic<int> randomDraws{0};

    void* Resource_Load(const char* name, uint32_t* size) override {
        ++loads;
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = files.find(name ? name : "");
        if (it == files.end()) return nullptr;
        void* p = std::malloc(it->second.empty() ? 1 : it->second.size());
        if (!it->second.empty()) std::memcpy(p, it->second.data(), it->second.size());
        if (size) *size = uint32_t(it->second.size());
        return p;
    }
    void Resource_Free(void* data) override { std::free(data); }
    void Random_Seed(int) override {}
    int Random_Int(int min, int max) override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++randomDraws;
        if (min > max) std::swap(min, max);
        return randomInt ? randomInt(min, max) : min;
    }

private:
    std::mutex mutex_;
};
