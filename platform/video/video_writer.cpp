/*
 * Turns a per-pixel colour function into an encoded video file through FFmpeg. WriteVideo sets up
 * the container, the encoder and the output file, then fills one reused frame per picture, sends
 * it to the encoder and lets Writer::Drain move the finished packets into the file. Sending a null
 * frame at the end flushes the encoder before the trailer is written. Writer owns the FFmpeg
 * objects, so an early return at any step releases what exists so far.
 */
#include "platform/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace platform::video {

namespace {

// Everything one write holds, freed in one place whatever step failed.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;
    bool fileOpen = false;

    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // The I/O context hangs on the format context and is not closed by
            // avformat_free_context, so it has to be closed first, while format still exists.
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Moves every packet the encoder has ready into the file. EAGAIN (the encoder wants another
    // frame) and EOF (it is fully flushed) are the normal ends; other negative results are
    // failures.
    bool Drain() {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The encoder counts in 1/fps, but the muxer may have chosen its own stream time base
            // while writing the header. At 25 fps with a stream base of 1/1000, timestamp 3
            // becomes 120.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (written < 0) return false;
        }
    }
};

}  // namespace

bool WriteVideo(const std::string& path, const VideoParams& params, const PixelFunction& pixel) {
    // Zero frames are accepted: the frame loop is skipped and the encoder is still flushed.
    if (params.width <= 0 || params.height <= 0 || params.fps <= 0 || params.frames < 0 || !pixel) return false;
    const bool raw = params.codec == VideoCodec::RawBgr24;
    const AVPixelFormat pixelFormat = raw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
    const AVCodec* encoder = avcodec_find_encoder(raw ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_FFV1);
    if (!encoder) return false;

    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, params.container.c_str(), path.c_str()) < 0) return false;
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.stream || !w.codec || !w.frame || !w.packet) return false;

    w.codec->width = params.width;
    w.codec->height = params.height;
    w.codec->pix_fmt = pixelFormat;
    w.codec->time_base = AVRational{1, params.fps};
    w.codec->framerate = AVRational{params.fps, 1};
    w.codec->gop_size = 1;
    // Some containers keep the codec's setup data in the file header instead of in the packets.
    // The encoder has to know this before avcodec_open2.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.codec, encoder, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(w.stream->codecpar, w.codec) < 0) return false;
    w.stream->time_base = w.codec->time_base;
    w.stream->avg_frame_rate = w.codec->framerate;

    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    w.fileOpen = true;
    if (avformat_write_header(w.format, nullptr) < 0) return false;

    w.frame->format = pixelFormat;
    w.frame->width = params.width;
    w.frame->height = params.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return false;
    for (int f = 0; f < params.frames; ++f) {
        // The encoder may still hold a reference to the previous picture's buffer. This gives the
        // frame a buffer of its own in that case, so the writes below cannot change a picture
        // already sent.
        if (av_frame_make_writable(w.frame) < 0) return false;
        for (int y = 0; y < params.height; ++y) {
            // linesize can be larger than the pixels of a row because of alignment padding, so
            // rows are stepped by it and not by the width.
            uint8_t* row = w.frame->data[0] + static_cast<size_t>(y) * w.frame->linesize[0];
            for (int x = 0; x < params.width; ++x) {
                const uint32_t rgb = pixel(f, x, y);
                uint8_t* p = row + x * (raw ? 3 : 4);
                // The bytes go out as blue, green, red: 0x112233 is stored as 33 22 11.
                p[0] = rgb & 0xFF;
                p[1] = (rgb >> 8) & 0xFF;
                p[2] = (rgb >> 16) & 0xFF;
                if (!raw) p[3] = 0;
            }
        }
        // With a time base of 1/fps the frame number is the timestamp: frame 50 at 25 fps is shown
        // at 2 seconds.
        w.frame->pts = f;
        if (avcodec_send_frame(w.codec, w.frame) < 0 || !w.Drain()) return false;
    }
    if (avcodec_send_frame(w.codec, nullptr) < 0 || !w.Drain()) return false;
    return av_write_trailer(w.format) == 0;
}

}  // namespace platform::video
