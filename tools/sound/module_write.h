// Writes 4-channel ProTracker ("M.K.") modules, for test fixtures and the benchmarks:
// 64 rows a pattern, 8-bit samples that loop whole at full volume, speed 6 at 125 BPM
// (a row is 6 ticks of 20 ms). Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace modtool {

struct Note {
    int sample = 0;  // 1-based, 0: none
    int period = 0;  // 428 is C in the middle octave
    int effect = 0;
    int param = 0;
};

struct Module {
    std::vector<std::vector<int8_t>> samples;  // at most 31
    std::vector<int> orders;                   // pattern numbers
    // notes[pattern][row][channel]; a pattern never touched is empty.
    std::vector<std::vector<std::vector<Note>>> patterns;

    Note& At(int pattern, int row, int channel) {
        if (patterns.size() <= size_t(pattern)) patterns.resize(size_t(pattern) + 1);
        auto& p = patterns[size_t(pattern)];
        p.resize(64, std::vector<Note>(4));
        return p[size_t(row)][size_t(channel)];
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(20, 0);
        auto put16 = [&](uint32_t v) {
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        };
        for (size_t i = 0; i < 31; ++i) {
            out.insert(out.end(), 22, 0);  // name
            const bool used = i < samples.size();
            const uint32_t words = used ? uint32_t(samples[i].size() / 2) : 0;
            put16(words);
            out.push_back(0);                // finetune
            out.push_back(used ? 64 : 0);    // volume
            put16(0);                        // loop start
            put16(used ? words : 1);         // loop length in words (1: none)
        }
        out.push_back(uint8_t(orders.size()));
        out.push_back(127);
        for (size_t i = 0; i < 128; ++i) out.push_back(i < orders.size() ? uint8_t(orders[i]) : 0);
        out.insert(out.end(), {'M', '.', 'K', '.'});
        int count = 0;
        for (int o : orders) count = std::max(count, o + 1);
        for (int p = 0; p < count; ++p)
            for (size_t row = 0; row < 64; ++row)
                for (size_t ch = 0; ch < 4; ++ch) {
                    Note n;
                    if (size_t(p) < patterns.size() && !patterns[size_t(p)].empty()) n = patterns[size_t(p)][row][ch];
                    out.push_back(uint8_t((n.sample & 0xF0) | (n.period >> 8)));
                    out.push_back(uint8_t(n.period & 0xFF));
                    out.push_back(uint8_t(((n.sample & 0x0F) << 4) | n.effect));
                    out.push_back(uint8_t(n.param));
                }
        for (const auto& s : samples)
            for (int8_t b : s) out.push_back(uint8_t(b));
        return out;
    }
};

}  // namespace modtool
