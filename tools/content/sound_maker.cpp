/*
 * Turns sound recipes into PCM samples, and PCM samples into Ogg Vorbis files. Effects (mono) and
 * music (stereo) are computed sample by sample as sums of oscillators, filtered noise and
 * envelopes, and Normalize then scales the result to its final peak, so the factors inside a sound
 * set its balance, not its loudness. Noise, phase and filter state carry over from sample to
 * sample: samples must be made in order, and one extra noise draw changes the noise that follows.
 * WriteOggVorbis rounds the finished samples to 16 bits and has them encoded.
 */
#include "tools/content/sound_maker.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/sound/ogg_encode.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kEffectRate = 44100;
constexpr float kQuality = 0.3f;  // variable bit rate; small files, clean enough
// A few milliseconds of rise at the start of every effect, so none starts with a click.
constexpr double kAttack = 0.004;

// Equal temperament around note 69 = 440 Hz; 12 notes up doubles the frequency, so 81 gives 880
// Hz.
double NoteFrequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

double Rise(double t, double attack) { return t < attack ? t / attack : 1.0; }

// A soft triangle wave, -1..1, of phase in cycles.
double Triangle(double phase) {
    // Only the fraction of the cycle counts, so phase may grow without limit: 0 gives -1, 0.25
    // gives 0, 0.5 gives 1, 0.75 gives 0 again.
    const double p = phase - std::floor(phase);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

// One-pole low-pass whose cutoff may change per sample.
class LowPass {
public:
    double Step(double in, double cutoff, int rate) {
        // For a cutoff of 0 or more, a stays between 0 and 1, so the state moves toward the input
        // and never overshoots it. A cutoff of 400 Hz at 44100 gives a of about 0.055.
        const double a = 1 - std::exp(-2 * kPi * cutoff / rate);
        state_ += a * (in - state_);
        return state_;
    }

private:
    double state_ = 0;
};

void Normalize(Pcm* pcm, double peak) {
    float top = 0;
    for (float s : pcm->samples) top = std::max(top, std::fabs(s));
    // Pure silence has no peak to scale by; going on would divide by zero.
    if (top <= 0) return;
    const float k = float(peak / top);
    for (float& s : pcm->samples) s *= k;
}

}  // namespace

uint32_t Noise::Next() {
    // A state of 0 would stay 0 for good under these shifts, which is why the constructor replaces
    // a zero seed.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

// The kind is tested inside the loop, so an unknown one fails at the first sample, when pcm has
// already been resized and zeroed.
bool SynthesizeEffect(const EffectRecipe& r, Pcm* pcm, std::string* error) {
    pcm->rate = kEffectRate;
    pcm->channels = 1;
    const int n = std::max(1, int(r.length * kEffectRate));
    pcm->samples.assign(size_t(n), 0.0f);
    Noise noise(r.seed);
    LowPass filter;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kEffectRate;
        const double u = t / r.length;  // 0..1 through the sound
        const double rise = Rise(t, kAttack);
        double v = 0;
        if (r.kind == "click") {
            // Phase is summed in cycles rather than taken as pitch * t, so the kinds below can
            // bend their pitch without a jump in the wave.
            phase += r.pitch / kEffectRate;
            v = (0.7 * std::sin(2 * kPi * phase) + 0.3 * noise.Signed()) * std::exp(-t * 60);
        } else if (r.kind == "blip") {
            // The pitch glides up to 1.5 times its start: 880 Hz ends near 1320.
            phase += r.pitch * (1 + 0.5 * u) / kEffectRate;
            v = std::sin(2 * kPi * phase) * std::exp(-t * 18);
        } else if (r.kind == "whoosh" || r.kind == "swing") {
            // Band of noise sweeping up (and, for the back-swing, down again).
            const double sweep = r.kind == "swing" ? 1 - std::fabs(2 * u - 1) : u;
            // The cutoff runs from 0.3 to 2 times the pitch. A whoosh gets there at its end, a
            // swing halfway through, returning to 0.3.
            const double cutoff = r.pitch * (0.3 + 1.7 * sweep);
            v = filter.Step(noise.Signed(), cutoff, kEffectRate) * 3 * std::sin(kPi * u);
        } else if (r.kind == "chime") {
            // Pairs of frequency ratio and strength. The ratios are not whole multiples, which
            // gives the bell-like colour, and the decay below grows with the ratio, so the high
            // partials fade first.
            const double partials[3][2] = {{1.0, 1.0}, {2.76, 0.4}, {5.40, 0.2}};
            for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * r.pitch * p[0] * t) * std::exp(-t * 6 * p[0]);
        } else if (r.kind == "thud") {
            phase += r.pitch * (1.6 - 0.6 * u) / kEffectRate;
            v = (std::sin(2 * kPi * phase) + 0.3 * filter.Step(noise.Signed(), 400, kEffectRate)) * std::exp(-t * 16);
        } else if (r.kind == "fanfare") {
            // A rising major arpeggio, then the chord held.
            const double steps[4] = {0, 4, 7, 12};
            // Notes enter at 0, 1/6, 2/6 and 3/6 of the length, so the full chord holds for the
            // second half. With a length of 1.2 s they start at 0, 0.2, 0.4 and 0.6 s.
            const double stepLength = r.length / 6;
            const int step = std::min(3, int(t / stepLength));
            // Notes already started keep sounding; each runs on its own clock, local, so it begins
            // at phase 0 with its own rise and decay.
            for (int k = 0; k <= step; ++k) {
                const double start = k * stepLength;
                const double f = r.pitch * std::pow(2.0, steps[k] / 12);
                const double local = t - start;
                const double tone = 0.6 * std::sin(2 * kPi * f * local) + 0.25 * std::sin(4 * kPi * f * local) +
                                    0.1 * std::sin(6 * kPi * f * local);
                v += tone * Rise(local, 0.01) * std::exp(-local * 1.5) / 2;
            }
            // Fades the chord out over the last eighth of the sound.
            v *= std::min(1.0, (1 - u) * 8);
        } else if (r.kind == "thunder") {
            // A crack, then a low rumble that rolls and dies away.
            const double crack = noise.Signed() * std::exp(-t * 25);
            // The product of two slow sines keeps roll between 0.2 and 1, with swells that do not
            // repeat evenly.
            const double roll = 0.6 + 0.4 * std::sin(2 * kPi * 2.3 * t) * std::sin(2 * kPi * 0.7 * t);
            const double rumble = filter.Step(noise.Signed(), r.pitch, kEffectRate) * 5 * roll;
            // The rumble takes 1/12 s to reach full strength, which leaves the crack alone at the
            // front.
            v = 0.5 * crack + rumble * std::exp(-t * 1.4) * std::min(1.0, t * 12);
        } else if (r.kind == "fall") {
            // Falls two octaves over the sound: 880 Hz ends near 220.
            phase += r.pitch * std::pow(0.25, u) / kEffectRate;
            v = (0.7 * std::sin(2 * kPi * phase) + 0.3 * Triangle(phase)) * (1 - u);
        } else {
            *error = "unknown sound kind '" + r.kind + "'";
            return false;
        }
        // Every effect ends at silence.
        const double tail = std::min(1.0, (n - i) / (0.005 * kEffectRate));
        // rise makes the first sample exactly 0, and tail fades the last 5 ms (about 220 samples).
        pcm->samples[size_t(i)] = float(v * rise * tail);
    }
    Normalize(pcm, r.gain);
    return true;
}

bool SynthesizeMusic(const MusicRecipe& r, Pcm* pcm, std::string* error) {
    pcm->rate = kMusicRate;
    pcm->channels = 2;
    const int frames = std::max(1, int(r.seconds * kMusicRate));
    pcm->samples.assign(size_t(frames) * 2, 0.0f);
    if (r.style == "silence") return true;
    const bool lively = r.style == "lively";
    if (!lively && r.style != "calm") {
        *error = "unknown music style '" + r.style + "'";
        return false;
    }
    // I - V - vi - IV in a major key, one chord per bar of four beats.
    const int chords[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
    const double beat = 60.0 / r.tempo;
    const double noteLength = lively ? beat / 2 : beat;
    // The extra note covers a last one that is cut short: 12.4 note lengths need 13 entries, or
    // the index in the loop below would run past the melody.
    const int notes = int(r.seconds / noteLength) + 1;
    Noise noise(r.seed);
    std::vector<int> melody(static_cast<size_t>(notes));
    int degree = 2;
    for (int& m : melody) {
        // A random walk of -2 to +2 scale steps, held within 0..9 so the tune stays in reach.
        degree = std::clamp(degree + int(noise.Next() % 5) - 2, 0, 9);
        // Degrees from 7 up wrap into the next octave: degree 9 is scale[2] plus 12, so a root of
        // 60 gives 60 + 12 + 4 + 12 = 88.
        m = r.root + 12 + scale[degree % 7] + 12 * (degree / 7);
    }
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kMusicRate;
        // Chords repeat after four bars; at 120 beats per minute a bar lasts 2 s and the round 8
        // s.
        const int bar = int(t / (4 * beat)) % 4;
        double left = 0, right = 0;
        // Pad: the chord, slowly swelling in each bar.
        const double inBar = std::fmod(t, 4 * beat) / (4 * beat);
        const double swell = 0.6 + 0.4 * std::sin(kPi * inBar);
        for (int k = 0; k < 3; ++k) {
            const double f = NoteFrequency(r.root + chords[bar][k] - 12);
            const double tone = std::sin(2 * kPi * f * t) + 0.2 * std::sin(4 * kPi * f * t);
            // The lowest chord note leans left and the highest right, which widens the pad.
            left += tone * swell * 0.12 * (k == 0 ? 1.2 : 1.0);
            right += tone * swell * 0.12 * (k == 2 ? 1.2 : 1.0);
        }
        // Melody: plucked triangle notes.
        const int index = int(t / noteLength);
        const double local = t - index * noteLength;
        const double f = NoteFrequency(melody[size_t(index)]);
        // The wave's phase counts from the start of the music, not of the note, so a note can
        // begin in mid-wave; the 10 ms rise hides that step.
        const double pluck = Triangle(f * t) * Rise(local, 0.01) * std::exp(-local * (lively ? 7 : 4)) * 0.3;
        left += pluck * 0.8;
        right += pluck * 1.0;
        if (lively) {
            // Bass on every beat.
            const double inBeat = std::fmod(t, beat);
            const double bf = NoteFrequency(r.root + chords[bar][0] - 24);
            const double bass = std::sin(2 * kPi * bf * t) * Rise(inBeat, 0.01) * std::exp(-inBeat * 5) * 0.35;
            left += bass;
            right += bass;
        }
        // Soft edges, so the loop joins without a click.
        const double edge = std::min({1.0, t / 0.05, (r.seconds - t) / 0.05});
        pcm->samples[size_t(i) * 2] = float(left * edge);
        pcm->samples[size_t(i) * 2 + 1] = float(right * edge);
    }
    Normalize(pcm, 0.6);
    return true;
}

bool WriteOggVorbis(const Pcm& pcm, const std::string& path, std::string* error) {
    std::vector<int16_t> samples(pcm.samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::clamp(std::lround(pcm.samples[i] * 32767.0), -32768L, 32767L));
    const std::vector<uint8_t> bytes = oggtool::EncodeOgg(pcm.channels, pcm.rate, samples, kQuality);
    if (bytes.empty()) {
        *error = "libvorbisenc refuses the format of " + path;
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // Flushing here brings out errors of buffered writes, since the result of the fclose run by
    // the pointer is dropped.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace content
