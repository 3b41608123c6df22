/*
 * Turns WAV or Ogg Vorbis bytes in memory into 16-bit interleaved frames. StreamDecoder::Open
 * tries the WAV parser first and then looks for an Ogg signature. The Open of each decoder fills
 * channels_, rate_ and length_ before handing the object out, so Read and Seek use them unchecked.
 * Both formats keep position_ in step with the frames delivered, and DecodeAll is built on Seek
 * and Read alone, so it also moves that position.
 */
#include "platform/audio/sound_decoders.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_device.h"

namespace platform::audio {
namespace {

// Little-endian whatever the host and alignment: 44 AC 00 00 gives 0xAC44, 44100. Bytes are
// widened before shifting, since p[3] << 24 would overflow an int from 0x80 up.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// PCM frames in a RIFF WAVE file, read in place.
class WavDecoder final : public StreamDecoder {
public:
    // Null unless the file is a whole PCM WAV the mixer can play.
    static std::unique_ptr<WavDecoder> Open(const uint8_t* d, size_t n) {
        if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return nullptr;
        const uint8_t* fmt = nullptr;
        const uint8_t* data = nullptr;
        size_t dataBytes = 0;
        size_t at = 12;
        // An odd last chunk without its pad byte leaves at at n + 1; this test then ends the loop
        // before n - at can wrap.
        while (at + 8 <= n) {
            const uint32_t bytes = U32(d + at + 4);
            const uint8_t* body = d + at + 8;
            if (bytes > n - at - 8) {
                // A chunk that runs past the end: the file was cut short.
                return nullptr;
            }
            // 16 bytes cover the last field read below, bits at offset 14. If a chunk repeats, the
            // later one wins.
            if (std::memcmp(d + at, "fmt ", 4) == 0 && bytes >= 16) fmt = body;
            if (std::memcmp(d + at, "data", 4) == 0) {
                data = body;
                dataBytes = bytes;
            }
            // Chunks start on even offsets: a 5-byte body advances at by 8 + 5 + 1 = 14.
            at += 8 + size_t(bytes) + (bytes & 1);
        }
        if (!fmt || !data) return nullptr;
        const uint16_t tag = U16(fmt);
        const int channels = U16(fmt + 2);
        const uint32_t rate = U32(fmt + 4);
        const int bits = U16(fmt + 14);
        if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return nullptr;
        if (rate < uint32_t(kMinRate) || rate > uint32_t(kMaxRate)) return nullptr;
        const size_t block = size_t(channels) * size_t(bits / 8);
        if (dataBytes < block) return nullptr;
        auto w = std::unique_ptr<WavDecoder>(new WavDecoder);
        w->data_ = data;
        w->bits_ = bits;
        w->channels_ = channels;
        w->rate_ = int(rate);
        // The division drops a partial last frame: 10 bytes of 16-bit stereo (block 4) make 2
        // frames.
        w->length_ = dataBytes / block;
        return w;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override {
        // position_ stays within length_ (Seek refuses more, Read adds at most the rest), so the
        // subtraction cannot wrap and gives 0 at the end.
        const uint32_t n = uint32_t(std::min<uint64_t>(frames, length_ - position_));
        const size_t samples = size_t(n) * size_t(channels_);
        const size_t first = size_t(position_) * size_t(channels_);
        if (bits_ == 16) {
            for (size_t i = 0; i < samples; ++i) out[i] = int16_t(U16(data_ + 2 * (first + i)));
        } else {
            // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int(data_[first + i]) - 128) << 8);
        }
        position_ += n;
        return n;
    }

    bool Seek(uint64_t frame) override {
        if (frame > length_) return false;
        position_ = frame;
        return true;
    }

private:
    WavDecoder() = default;
    const uint8_t* data_ = nullptr;
    int bits_ = 16;
};

// Ogg Vorbis through libvorbisfile over the bytes in memory.
class VorbisDecoder final : public StreamDecoder {
public:
    static std::unique_ptr<VorbisDecoder> Open(const uint8_t* d, size_t n) {
        auto v = std::unique_ptr<VorbisDecoder>(new VorbisDecoder);
        v->bytes_ = d;
        v->size_ = n;
        // The close callback is null because the bytes belong to the caller. The callbacks get the
        // decoder's own address, so the object must stay where it was allocated.
        const ov_callbacks callbacks = {&VorbisDecoder::ReadBytes, &VorbisDecoder::SeekBytes, nullptr,
                                        &VorbisDecoder::TellBytes};
        if (ov_open_callbacks(v.get(), &v->file_, nullptr, 0, callbacks) != 0) return nullptr;
        // From here on the destructor must call ov_clear, also when a check below rejects the
        // file.
        v->open_ = true;
        const vorbis_info* info = ov_info(&v->file_, -1);
        const ogg_int64_t total = ov_pcm_total(&v->file_, -1);
        if (!info || (info->channels != 1 && info->channels != 2) || total <= 0) return nullptr;
        if (info->rate < kMinRate || info->rate > kMaxRate) return nullptr;
        v->channels_ = info->channels;
        v->rate_ = int(info->rate);
        v->length_ = uint64_t(total);
        return v;
    }

    ~VorbisDecoder() override {
        if (open_) ov_clear(&file_);
    }

    uint32_t Read(int16_t* out, uint32_t frames) override {
        const size_t block = size_t(channels_) * 2;
        size_t want = size_t(frames) * block;
        auto* to = reinterpret_cast<char*>(out);
        size_t got = 0;
        int section = 0;
        while (got < want) {
            // One call may deliver less than asked, hence the loop; the cap keeps the size within
            // an int. The constants ask for little-endian, 16-bit, signed samples.
            const long n = ov_read(&file_, to + got, int(std::min<size_t>(want - got, 1 << 16)), 0, 2, 1, &section);
            // A hole is a gap in the data that decoding can go on after; other negative results
            // end the read with the frames got so far.
            if (n == OV_HOLE) continue;
            if (n <= 0) break;
            // A later section with another channel count is not ours to play.
            const vorbis_info* info = ov_info(&file_, section);
            if (!info || info->channels != channels_) break;
            got += size_t(n);
        }
        const uint32_t done = uint32_t(got / block);
        position_ += done;
        return done;
    }

    bool Seek(uint64_t frame) override {
        if (frame > length_ || ov_pcm_seek(&file_, ogg_int64_t(frame)) != 0) return false;
        position_ = frame;
        return true;
    }

private:
    VorbisDecoder() = default;

    static size_t ReadBytes(void* ptr, size_t size, size_t count, void* self) {
        auto* v = static_cast<VorbisDecoder*>(self);
        if (size == 0) return 0;
        // Counts whole items as fread does: size 4, count 10 and 30 bytes left give 7 items, 28
        // bytes.
        const size_t n = std::min(size * count, v->size_ - v->at_) / size;
        std::memcpy(ptr, v->bytes_ + v->at_, n * size);
        v->at_ += n * size;
        return n;
    }
    static int SeekBytes(void* self, ogg_int64_t offset, int whence) {
        auto* v = static_cast<VorbisDecoder*>(self);
        ogg_int64_t base = 0;
        if (whence == SEEK_CUR) base = ogg_int64_t(v->at_);
        if (whence == SEEK_END) base = ogg_int64_t(v->size_);
        const ogg_int64_t to = base + offset;
        // Refusing offsets outside the data keeps at_ within size_, which the subtraction in
        // ReadBytes relies on.
        if (to < 0 || to > ogg_int64_t(v->size_)) return -1;
        v->at_ = size_t(to);
        return 0;
    }
    static long TellBytes(void* self) { return long(static_cast<VorbisDecoder*>(self)->at_); }

    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    OggVorbis_File file_{};
    bool open_ = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> StreamDecoder::Open(const void* data, size_t size) {
    if (!data || size == 0) return nullptr;
    const auto* d = static_cast<const uint8_t*>(data);
    if (auto w = WavDecoder::Open(d, size)) return w;
    if (size >= 4 && std::memcmp(d, "OggS", 4) == 0) return VorbisDecoder::Open(d, size);
    return nullptr;
}

std::vector<int16_t> StreamDecoder::DecodeAll() {
    std::vector<int16_t> pcm;
    if (!Seek(0)) return pcm;
    pcm.resize(size_t(length_) * size_t(channels_));
    uint64_t done = 0;
    while (done < length_) {
        const uint32_t want = uint32_t(std::min<uint64_t>(length_ - done, 1 << 16));
        const uint32_t got = Read(pcm.data() + done * uint64_t(channels_), want);
        // Stops a decoder that delivers nothing from looping forever; the resize below trims the
        // buffer to the frames obtained.
        if (got == 0) break;
        done += got;
    }
    pcm.resize(size_t(done) * size_t(channels_));
    return pcm;
}

}  // namespace platform::audio
