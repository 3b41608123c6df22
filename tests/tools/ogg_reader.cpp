/*
 * Decodes an Ogg Vorbis file from memory into 16-bit samples, so tests can inspect what an encoder
 * wrote. Decode hands libvorbisfile a Reader, and the library pulls bytes through Read until the
 * stream ends.
 */
#include "tests/tools/ogg_reader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testogg {
namespace {

struct Reader {
    const std::string* bytes;
    size_t at = 0;
};

// Has the shape of fread: it returns whole items, and 0 once the bytes run out, which means end of
// file.
size_t Read(void* out, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    const size_t n = std::min(size * count, r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

}  // namespace

Decoded Decode(const std::string& bytes) {
    Decoded d;
    Reader reader{&bytes};
    OggVorbis_File vf;
    // Without a seek callback the library treats the stream as unseekable.
    ov_callbacks callbacks{&Read, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) return d;
    const vorbis_info* info = ov_info(&vf, -1);
    d.channels = info ? info->channels : 0;
    d.rate = info ? info->rate : 0;
    char buffer[32768];
    int section = 0;
    long got;
    // Asks for little-endian, 16-bit, signed samples; got counts bytes, hence the halving.
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const size_t old = d.samples.size();
        d.samples.resize(old + size_t(got) / 2);
        std::memcpy(d.samples.data() + old, buffer, size_t(got) / 2 * 2);
    }
    // A negative result is a decoding error and leaves ok false.
    d.ok = got == 0;
    ov_clear(&vf);
    return d;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testogg
