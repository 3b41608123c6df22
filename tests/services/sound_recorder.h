// A sound listener that writes down what the game asks of the sound, in order.
#pragma once

#include <string>
#include <vector>

#include "services/sound_listener.h"

namespace soundtest {

// Every request as a word: the effect's name without ".ogg", "stop:" and the name,
// "music:" with the track set and the fade. Installed for its own lifetime.
class Recorder : public CSoundListener {
public:
    Recorder() { SetSoundListenerForTesting(this); }
    ~Recorder() override { SetSoundListenerForTesting(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void EffectPlayed(const std::string& name) override { heard.push_back(Bare(name)); }
    void EffectStopped(const std::string& name) override { heard.push_back("stop:" + Bare(name)); }
    void MusicRequested(int trackSet, uint32_t fadeOutMs) override {
        heard.push_back("music:" + std::to_string(trackSet) + "/" + std::to_string(fadeOutMs));
    }
    // What was heard since the last call (only the words starting with prefix, when
    // given), runs of one word written "word x3".
    std::string Take(const std::string& prefix = "") {
        std::vector<std::string> kept;
        for (const std::string& w : heard)
            if (w.compare(0, prefix.size(), prefix) == 0) kept.push_back(w);
        heard.clear();
        std::string out;
        for (size_t i = 0; i < kept.size();) {
            size_t j = i;
            while (j < kept.size() && kept[j] == kept[i]) ++j;
            if (!out.empty()) out += ' ';
            out += kept[i];
            if (j - i > 1) out += " x" + std::to_string(j - i);
            i = j;
        }
        return out;
    }

    std::vector<std::string> heard;

private:
    static std::string Bare(const std::string& name) {
        const size_t dot = name.rfind(".ogg");
        return dot == std::string::npos ? name : name.substr(0, dot);
    }
};

}  // namespace soundtest
