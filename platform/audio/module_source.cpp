#include "platform/audio/module_source.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace platform::audio {
namespace {

// Rows of a pass are timed by a silent run of the library at its lowest rate, with no
// samples loaded.
constexpr int kQuietRate = XMP_MIN_SRATE;
// A module that never comes back to its start is timed up to this many ticks.
constexpr int kMaxScanTicks = 200000;
constexpr size_t kKeptTags = 64;

}  // namespace

struct ModuleSource::Context {
    xmp_context c = xmp_create_context();
    bool loaded = false;
    bool started = false;
    ~Context() {
        if (started) xmp_end_player(c);
        if (loaded) xmp_release_module(c);
        xmp_free_context(c);
    }
    // Loads and starts; quiet contexts skip the samples.
    bool Start(const void* data, size_t size, int rate, bool quiet) {
        if (!c) return false;
        if (quiet) xmp_set_player(c, XMP_PLAYER_SMPCTL, XMP_SMPCTL_SKIP);
        if (xmp_load_module_from_memory(c, data, long(size)) != 0) return false;
        loaded = true;
        if (xmp_start_player(c, rate, 0) != 0) return false;
        started = true;
        if (quiet) xmp_set_player(c, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
        return true;
    }
    const xmp_module* Module() const {
        xmp_module_info info;
        xmp_get_module_info(c, &info);
        return info.mod;
    }
    // The library takes a row only together with its order, set first.
    void Jump(int order, int row) {
        xmp_set_position(c, order);
        xmp_set_row(c, row);
    }
};

std::shared_ptr<ModuleSource> ModuleSource::Load(const void* data, size_t size) {
    if (!data || size == 0) return nullptr;
    std::shared_ptr<ModuleSource> m(new ModuleSource);
    m->player_ = std::make_unique<Context>();
    m->lookahead_ = std::make_unique<Context>();
    Context scan;
    if (!m->player_->Start(data, size, kOutputRate, false) || !m->lookahead_->Start(data, size, kQuietRate, true) ||
        !scan.Start(data, size, kQuietRate, true))
        return nullptr;
    const xmp_module* mod = m->player_->Module();
    if (!mod || mod->len <= 0 || mod->chn <= 0) return nullptr;
    m->instrumentVolume_.assign(size_t(std::max(mod->ins, 0)), kModuleFullVolume);
    m->channelVolume_.assign(size_t(mod->chn), kModuleFullVolume);
    m->applied_.assign(size_t(mod->chn), 100);

    // One pass: the first time each row is reached.
    double ms = 0;
    for (int ticks = 0; ticks < kMaxScanTicks; ++ticks) {
        if (xmp_play_frame(scan.c) != 0) break;
        xmp_frame_info fi;
        xmp_get_frame_info(scan.c, &fi);
        if (fi.loop_count > 0) break;
        if (fi.frame == 0) {
            const bool seen = std::any_of(m->rowTimes_.begin(), m->rowTimes_.end(),
                                          [&](const RowTime& r) { return r.order == fi.pos && r.row == fi.row; });
            if (!seen) m->rowTimes_.push_back({fi.pos, fi.row, ms});
        }
        ms += fi.frame_time / 1000.0;
    }
    m->passMs_ = ms;
    xmp_play_frame(m->lookahead_->c);
    m->tags_.push_back({0, 0, 0, 0.0});
    return m;
}

ModuleSource::~ModuleSource() = default;

int ModuleSource::Orders() const { return player_->Module()->len; }
int ModuleSource::Channels() const { return int(channelVolume_.size()); }
int ModuleSource::Instruments() const { return int(instrumentVolume_.size()); }

// Sets the library's volume of every channel from its own volume and that of the
// instrument it is about to play, which the lookahead has just played.
void ModuleSource::ApplyVolumes() {
    xmp_frame_info ahead;
    xmp_get_frame_info(lookahead_->c, &ahead);
    for (size_t ch = 0; ch < channelVolume_.size() && ch < XMP_MAX_CHANNELS; ++ch) {
        const int ins = ahead.channel_info[ch].instrument;
        const int insVolume = ins < Instruments() ? instrumentVolume_[size_t(ins)] : kModuleFullVolume;
        const int volume =
            (channelVolume_[ch] * insVolume * 100 + kModuleFullVolume * kModuleFullVolume / 2) /
            (kModuleFullVolume * kModuleFullVolume);
        if (volume != applied_[ch]) {
            xmp_channel_vol(player_->c, int(ch), volume);
            applied_[ch] = volume;
        }
    }
}

void ModuleSource::RenderTick(bool loop) {
    ApplyVolumes();
    tick_.clear();
    tickAt_ = 0;
    if (xmp_play_frame(player_->c) != 0) {
        ended_ = true;
        return;
    }
    xmp_frame_info fi;
    xmp_get_frame_info(player_->c, &fi);
    if (fi.loop_count != loopCount_) {
        loopCount_ = fi.loop_count;
        if (!loop) {
            ended_ = true;
            return;
        }
    }
    xmp_play_frame(lookahead_->c);
    if (fi.frame == 0) {
        for (const RowTime& r : rowTimes_)
            if (r.order == fi.pos && r.row == fi.row) {
                clockMs_ = r.ms;
                break;
            }
    }
    if (!tags_.empty() && tags_.back().start == produced_) tags_.pop_back();
    tags_.push_back({produced_, fi.pos, fi.row, clockMs_});
    while (tags_.size() > kKeptTags) tags_.pop_front();
    clockMs_ += fi.frame_time / 1000.0;
    const auto* pcm = static_cast<const int16_t*>(fi.buffer);
    tick_.assign(pcm, pcm + fi.buffer_size / 2);
}

uint32_t ModuleSource::Pull(int16_t* out, uint32_t frames, bool loop) {
    uint32_t n = 0;
    while (n < frames) {
        if (tickAt_ >= tick_.size()) {
            if (ended_) break;
            RenderTick(loop);
            continue;
        }
        const size_t take = std::min<size_t>((tick_.size() - tickAt_) / 2, frames - n);
        std::memcpy(out + 2 * size_t(n), tick_.data() + tickAt_, take * 4);
        tickAt_ += take * 2;
        n += uint32_t(take);
        produced_ += take;
    }
    return n;
}

namespace {
template <class Tags>
const auto& HeardTag(const Tags& tags, uint64_t produced, uint32_t buffered) {
    const uint64_t heard = produced - std::min<uint64_t>(buffered, produced);
    auto it = std::find_if(tags.rbegin(), tags.rend(), [&](const auto& t) { return t.start <= heard; });
    return it != tags.rend() ? *it : tags.front();
}
}  // namespace

void ModuleSource::HeardPosition(uint32_t buffered, int* order, int* row) const {
    const Tag& t = HeardTag(tags_, produced_, buffered);
    *order = t.order;
    *row = t.row;
}

double ModuleSource::HeardSeconds(uint32_t buffered) const {
    const Tag& t = HeardTag(tags_, produced_, buffered);
    const uint64_t heard = produced_ - std::min<uint64_t>(buffered, produced_);
    return (t.ms + double(heard - std::min(heard, t.start)) * 1000.0 / kOutputRate) / 1000.0;
}

bool ModuleSource::SetPosition(int order, int row) {
    const xmp_module* mod = player_->Module();
    if (order < 0 || order >= mod->len || row < 0) return false;
    const int pattern = mod->xxo[order];
    if (pattern >= mod->pat || row >= mod->xxp[pattern]->rows) return false;
    player_->Jump(order, row);
    lookahead_->Jump(order, row);
    xmp_play_frame(lookahead_->c);
    tick_.clear();
    tickAt_ = 0;
    ended_ = false;
    clockMs_ = 0;
    for (const RowTime& r : rowTimes_)
        if (r.order == order && r.row == row) clockMs_ = r.ms;
    tags_.clear();
    tags_.push_back({produced_, order, row, clockMs_});
    return true;
}

bool ModuleSource::SetSeconds(double seconds) {
    if (!(seconds >= 0.0) || seconds * 1000.0 > passMs_ || rowTimes_.empty()) return false;
    const RowTime* best = &rowTimes_.front();
    for (const RowTime& r : rowTimes_)
        if (r.ms <= seconds * 1000.0 && r.ms >= best->ms) best = &r;
    return SetPosition(best->order, best->row);
}

void ModuleSource::SetAmplification(int amplification) {
    amplification_ = std::clamp(amplification, 0, 100);
    // The library's gain is 2^(factor - 1) x volume / 100: a linear gain of
    // amplification / 50 in the library's own ranges.
    if (amplification_ <= 50) {
        xmp_set_player(player_->c, XMP_PLAYER_AMP, 1);
        xmp_set_player(player_->c, XMP_PLAYER_VOLUME, 2 * amplification_);
    } else {
        xmp_set_player(player_->c, XMP_PLAYER_AMP, 2);
        xmp_set_player(player_->c, XMP_PLAYER_VOLUME, amplification_);
    }
}

bool ModuleSource::SetInstrumentVolume(int instrument, int volume) {
    if (instrument < 0 || instrument >= Instruments()) return false;
    instrumentVolume_[size_t(instrument)] = std::clamp(volume, 0, kModuleFullVolume);
    return true;
}

int ModuleSource::InstrumentVolume(int instrument) const {
    if (instrument < 0 || instrument >= Instruments()) return -1;
    return instrumentVolume_[size_t(instrument)];
}

bool ModuleSource::SetChannelVolume(int channel, int volume) {
    if (channel < 0 || channel >= Channels()) return false;
    channelVolume_[size_t(channel)] = std::clamp(volume, 0, kModuleFullVolume);
    return true;
}

int ModuleSource::ChannelVolume(int channel) const {
    if (channel < 0 || channel >= Channels()) return -1;
    return channelVolume_[size_t(channel)];
}

}  // namespace platform::audio
