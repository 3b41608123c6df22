/*
 * Encodes 16-bit PCM into an Ogg Vorbis stream held in memory, and generates sine tones in the
 * same interleaved layout. Samples go into the analysis buffer and come out as blocks, which
 * become packets, then pages, then bytes of the result. The three header packets have to enter the
 * stream before any audio, and a write of zero frames tells the encoder that the input has ended.
 * All encoder state lives inside one call.
 */
#include "tools/sound/ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace oggtool {
namespace {

// The page only points into memory owned by the stream, so its two parts are copied out before the
// next libogg call on it.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOgg(int channels, int rate, const std::vector<int16_t>& samples, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Only the info structure exists at this point, so it alone is cleared.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial number keeps the bytes the same from build to build.
    ogg_stream_init(&os, 1234);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // The headers are flushed rather than left to pageout, because Vorbis audio has to begin on a
    // fresh page.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    // An incomplete last frame is dropped: 7 stereo samples make 3 frames.
    const size_t frames = samples.size() / size_t(channels);
    constexpr size_t kChunk = 4096;
    bool eos = false;
    for (size_t at = 0; !eos;) {
        // 10000 frames go in as 4096, 4096 and 1808, then n is 0 and the end is signalled. Empty
        // input gets there on the first pass.
        const size_t n = std::min(kChunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(samples[(at + i) * size_t(channels) + size_t(c)]) / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        // One write may complete several blocks or none, so all that are ready are drained before
        // more input.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Writes out a last page that pageout held back, and ends the loop even if no page carried
        // the end mark.
        if (n == 0) {
            while (ogg_stream_flush(&os, &page)) Append(out, page);
            eos = true;
        }
    }
    // Torn down in reverse order of setup, as the block refers to the DSP state and that to the
    // info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<int16_t> Tone(int channels, int rate, double seconds, double hz, double amplitude) {
    const size_t frames = size_t(std::llround(seconds * rate));
    std::vector<int16_t> s(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // The value is not clamped, so the amplitude has to fit 16 bits, at most 32767.
        const double v = amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate);
        for (int c = 0; c < channels; ++c) s[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
    }
    return s;
}

}  // namespace oggtool
