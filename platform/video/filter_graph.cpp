/*
 * Decodes video files with FFmpeg and hands the frames, converted to bottom-up RGB24, to renderers
 * once the graph clock reaches their timestamps. A caller adds a source and a renderer, connects
 * them into a Stream and runs the graph; a Stream then decodes and paces itself in Loop on its own
 * thread. Views, filters and threads meet in GraphCore, whose mutex guards the position, seek
 * requests and event queue and is released while a frame is decoded or rendered. Code that needs
 * the registry's mutex as well takes it before a graph's.
 */
#include "platform/video/filter_graph.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::video {

namespace {

// Largest picture side a video may have; anything above is refused at connection.
constexpr int kMaxVideoSide = 8192;
// Longest a decode thread sleeps before it looks at the clock again.
constexpr int kMaxWaitMs = 20;
// Undecodable packets in a row after which a video counts as ended.
constexpr int kMaxDecodeErrors = 64;
// Frame length assumed when a file states none.
constexpr double kDefaultFrameSeconds = 1.0 / 25.0;
// Slack when comparing a timestamp with the clock.
constexpr double kTimeSlack = 1e-6;

class SystemClock : public GraphClock {
public:
    uint32_t NowMs() override {
        using namespace std::chrono;
        // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; PositionLocked
        // subtracts in unsigned arithmetic to allow for that.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

SystemClock g_systemClock;
std::atomic<GraphClock*> g_clock{&g_systemClock};
std::atomic<uint64_t> g_delivered{0};

// Called with a graph's mutex held, so an installed clock must not call back into a graph.
uint32_t NowMs() { return g_clock.load()->NowMs(); }

// Every live graph, for the test clock and WaitUntilSettled. Never destroyed, so a
// graph that outlives static destruction can still leave it.
struct Registry {
    std::mutex mutex;
    std::vector<GraphCore*> graphs;
};
Registry& Graphs() {
    static Registry* registry = new Registry;
    return *registry;
}

// Names describe byte order differently: FFmpeg's BGR24 (blue first in memory) is the RGB24 of
// this graph. Formats not listed become Other, which Connect offers with a bit count of 0.
SubType SubTypeOf(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_BGR24: return SubType::RGB24;
        case AV_PIX_FMT_BGRA:
        case AV_PIX_FMT_BGR0: return SubType::RGB32;
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUYV422:
        case AV_PIX_FMT_NV12: return SubType::YUV;
        default: return SubType::Other;
    }
}

// The height is passed on as a positive number, which in a BitmapHeader means bottom-up rows, as
// Convert writes them.
MediaType VideoType(SubType subtype, int width, int height, int bitCount) {
    MediaType type;
    type.major = MajorType::Video;
    type.subtype = subtype;
    type.formatType = FormatType::VideoInfo;
    type.bitmap = {width, height, bitCount};
    return type;
}

}  // namespace

// One video of a graph: its source, its renderer, its decoder and decode thread.
struct Stream {
    GraphCore* core = nullptr;
    SourceFilter* source = nullptr;
    BaseVideoRenderer* renderer = nullptr;

    // Decoder state; touched only by the decode thread once it runs.
    int index = -1;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    // Seconds per timestamp unit of the file; Seek divides by it, so Connect makes sure it is
    // above 0.
    double timeBase = 0;
    // Timestamp of the video's beginning, subtracted from each frame's so that video time starts
    // at 0.
    int64_t startPts = 0;
    double frameSeconds = kDefaultFrameSeconds;
    std::vector<uint8_t> rgb;
    // Three stages of ending: flushing means the decoder was told that no more packets come, eof
    // that it has no frame left, and ended that the last frame has also been shown for its full
    // length.
    bool eof = false;
    bool flushing = false;
    // True while rgb holds a decoded frame that has not been delivered. It survives a Stop, so the
    // next Run goes on with that frame.
    bool haveFrame = false;
    double framePts = 0;
    double frameEnd = 0;
    // End of the last delivered frame in video time, or the target after a seek. It is the time at
    // which an exhausted video ends, and the start assumed for a frame without a timestamp.
    double lastEnd = 0;
    double dropBefore = 0;

    // Shared with the main thread; guarded by the graph's mutex.
    std::thread thread;
    bool started = false;  // has run at least once
    bool quit = false;
    bool seekPending = false;
    double seekTarget = 0;
    bool ended = false;
    double offset = 0;     // graph position at which this video's time 0 lies
    double waitUntil = -1; // video time the thread waits for; negative: not waiting

    // The thread must have been joined before this runs: the decoder state is in use until then,
    // and destroying a joinable std::thread terminates the program.
    ~Stream() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    void Loop();
    void Seek(double seconds);
    // Decodes the next frame into rgb; false at the end of the file.
    bool DecodeNext();
    bool Convert();
};

struct GraphCore {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<SourceFilter>> sources;
    std::vector<BaseVideoRenderer*> renderers;
    std::vector<std::unique_ptr<Stream>> streams;
    bool running = false;
    double basePos = 0;
    uint32_t runStart = 0;
    std::deque<long> events;
    bool completePosted = false;
    std::condition_variable eventPosted;

    GraphCore() {
        Registry& r = Graphs();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.graphs.push_back(this);
    }
    // The threads use the mutex and the condition variable of this object, so they are joined
    // first. The registry is locked only after StopAll has let go of the graph's mutex, which
    // keeps the lock order.
    ~GraphCore() {
        StopAll();
        Registry& r = Graphs();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.graphs.erase(std::remove(r.graphs.begin(), r.graphs.end(), this), r.graphs.end());
    }

    // The unsigned difference stays right across a wrap of the clock: with runStart 4294967290 and
    // now 10 it is 16 ms, which adds 0.016 s to basePos.
    double PositionLocked(uint32_t now) const {
        if (!running) return basePos;
        return basePos + static_cast<uint32_t>(now - runStart) / 1000.0;
    }

    // Needs the lock held and a thread that is not joinable, since assigning over a joinable
    // std::thread terminates the program. The offset is fixed on the first start only: a video
    // joining at position 3.5 gets offset 3.5, so its frame at 0.04 is due at 3.54, and a later
    // Stop and Run does not shift it.
    void StartThreadLocked(Stream* stream) {
        if (!stream->started) {
            stream->started = true;
            stream->offset = PositionLocked(NowMs());
        }
        stream->quit = false;
        stream->thread = std::thread([stream] { stream->Loop(); });
    }

    // Ends the threads of the given streams and waits for them; called without the
    // lock held.
    void JoinThreads(const std::vector<Stream*>& which) {
        {
            // Setting quit under the lock means a thread cannot test it, miss the change and then
            // sleep through the notification.
            std::lock_guard<std::mutex> lock(mutex);
            for (Stream* s : which) s->quit = true;
        }
        wake.notify_all();
        // Joining with the lock held would deadlock, because Loop has to take the mutex again
        // before it can see quit. A decode thread must not get here either, as it would be joining
        // itself.
        for (Stream* s : which)
            if (s->thread.joinable()) s->thread.join();
    }

    void StopAll() {
        std::vector<Stream*> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (running) {
                // The position has to be frozen before running is cleared, because PositionLocked
                // returns plain basePos for a stopped graph. A second stop leaves basePos alone.
                basePos = PositionLocked(NowMs());
                running = false;
            }
            for (auto& s : streams) all.push_back(s.get());
        }
        JoinThreads(all);
    }

    // Posts the event when the last started video ends: with videos of 3 and 5 seconds started
    // together it comes at 5. Videos never started are skipped, and with none started nothing is
    // posted. completePosted limits it to one event until the position is set again.
    void CheckCompleteLocked() {
        bool any = false;
        for (auto& s : streams) {
            if (!s->started) continue;
            if (!s->ended) return;
            any = true;
        }
        if (any && !completePosted) {
            completePosted = true;
            events.push_back(Event_Complete);
            eventPosted.notify_all();
        }
    }

    // Collects the renderer's streams under the lock, joins their threads without it, then locks
    // again to erase. Erasing the source closes its file, so a SourceFilter pointer obtained from
    // AddSourceFilter is dangling afterwards.
    void Remove(BaseVideoRenderer* renderer) {
        std::vector<Stream*> mine;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& s : streams)
                if (s->renderer == renderer) mine.push_back(s.get());
        }
        JoinThreads(mine);
        std::lock_guard<std::mutex> lock(mutex);
        for (Stream* s : mine) {
            SourceFilter* source = s->source;
            streams.erase(std::remove_if(streams.begin(), streams.end(),
                                         [s](const std::unique_ptr<Stream>& p) { return p.get() == s; }),
                          streams.end());
            sources.erase(std::remove_if(sources.begin(), sources.end(),
                                         [source](const std::unique_ptr<SourceFilter>& p) {
                                             return p.get() == source;
                                         }),
                          sources.end());
        }
        renderers.erase(std::remove(renderers.begin(), renderers.end(), renderer), renderers.end());
        // The removed video may have been the only one still playing, in which case no decode
        // thread would come round to post the event.
        if (running) CheckCompleteLocked();
    }
};

// ------------------------------------------------------------------ decode thread

void Stream::Loop() {
    // Held throughout except while seeking, decoding, rendering or waiting, so the main thread can
    // stop, seek or read the position during that slow work.
    std::unique_lock<std::mutex> lock(core->mutex);
    while (!quit) {
        if (seekPending) {
            const double target = seekTarget;
            seekPending = false;
            ended = false;
            // A frame decoded for the old position is discarded. The request is cleared before
            // unlocking, so a newer one arriving during Seek is picked up on the next pass.
            haveFrame = false;
            lock.unlock();
            Seek(target);
            lock.lock();
            continue;
        }
        if (ended) {
            // The thread stays alive after the end so that a seek can revive it; only a seek or
            // quit gets it past this point.
            core->wake.wait(lock);
            continue;
        }
        if (!haveFrame && !eof) {
            lock.unlock();
            const bool got = DecodeNext();
            lock.lock();
            if (seekPending) continue;  // the frame belongs to the old position
            if (got) {
                // After a seek the decoder starts at an earlier key frame, and frames over by the
                // target are skipped. With a target of 2.0, a frame from 1.96 to 2.0 is dropped
                // and one from 1.98 to 2.02 is kept. The second test keeps a frame of zero length
                // lying exactly on the target.
                if (frameEnd <= dropBefore + kTimeSlack && framePts < dropBefore - kTimeSlack) continue;
                haveFrame = true;
            } else {
                eof = true;
            }
            continue;
        }
        // With no frame left the thread waits for the end of the last one, so that frame stays up
        // for its full length before the video counts as ended.
        const double due = haveFrame ? framePts : lastEnd;
        const uint32_t now = NowMs();
        const double local = core->PositionLocked(now) - offset;
        if (!core->running) {
            core->wake.wait(lock);
            continue;
        }
        if (local + kTimeSlack < due) {
            // Published for WaitUntilSettled, which takes a thread as idle only while this time is
            // still ahead of the clock.
            waitUntil = due;
            const double remainingMs = (due - local) * 1000.0;
            // Rounded up so the thread does not wake just short of the due time: 6.5 ms left gives
            // a wait of 7. The cap of 20 ms matters because the graph clock may be replaced and
            // need not move with real time.
            const int waitMs = std::clamp(static_cast<int>(std::ceil(remainingMs)), 1, kMaxWaitMs);
            core->wake.wait_for(lock, std::chrono::milliseconds(waitMs));
            waitUntil = -1;
            continue;
        }
        if (!haveFrame) {
            ended = true;
            core->CheckCompleteLocked();
            continue;
        }
        // A frame that is already late is still delivered, straight away; none is skipped to catch
        // up.
        haveFrame = false;
        lastEnd = frameEnd;
        lock.unlock();
        MediaSample sample(rgb.data(), static_cast<int>(rgb.size()), framePts);
        // Called without the lock, so the renderer may query the graph from here. rgb is not
        // overwritten meanwhile, as this same thread does the decoding. The result is ignored.
        renderer->DoRenderSample(sample);
        // Counted after the renderer returns, so a frame included in the count has been fully
        // handled.
        g_delivered.fetch_add(1);
        lock.lock();
    }
}

void Stream::Seek(double seconds) {
    AVFormatContext* format = source->format_;
    // Converts seconds to the file's units: with a time base of 1/1024 and startPts 512, 2 seconds
    // gives 2048 + 512 = 2560.
    const int64_t target = startPts + static_cast<int64_t>(seconds / timeBase);
    // Seeking backward lands on a key frame at or before the target, from which the target frame
    // can be decoded. The fallback also accepts no position after the target.
    if (av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(format, index, INT64_MIN, target, target, 0);
    // Drops frames buffered from the old position and lets a decoder that was already drained
    // accept packets again.
    avcodec_flush_buffers(codec);
    eof = false;
    flushing = false;
    dropBefore = seconds;
    // If the target lies beyond the end and no frame follows, the video is then due to end at the
    // target itself.
    lastEnd = seconds;
}

// Asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN, since one
// packet may yield no frame or several. Runs without the graph's lock.
bool Stream::DecodeNext() {
    AVFormatContext* format = source->format_;
    int errors = 0;
    for (;;) {
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0) {
            int64_t pts = frame->best_effort_timestamp;
            double start = pts == AV_NOPTS_VALUE ? lastEnd : (pts - startPts) * timeBase;
            double length = frame->pkt_duration > 0 ? frame->pkt_duration * timeBase : frameSeconds;
            framePts = start;
            frameEnd = start + length;
            const bool ok = Convert();
            av_frame_unref(frame);
            if (ok) return true;
            // Rejected packets and failed conversions share this counter, which starts at 0 on
            // each call: 64 are tolerated and the 65th ends the video.
            if (++errors > kMaxDecodeErrors) return false;
            continue;
        }
        if (got == AVERROR_EOF) return false;
        if (got != AVERROR(EAGAIN)) return false;
        // Once draining, a decoder that still asks for input has nothing more to give; without
        // this test the loop would go on reading at the end of the file.
        if (flushing) return false;
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            // The end of the file, or a read error: drain what the decoder holds.
            flushing = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index != index) {
            // Each packet read holds a buffer that must be released, also when it belongs to an
            // audio track or another video track.
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR(EAGAIN) && ++errors > kMaxDecodeErrors) return false;
    }
}

bool Stream::Convert() {
    if (frame->width <= 0 || frame->height <= 0) return false;
    // The context is reused while the frame's size and format stay the same. If they change within
    // the file, the picture is scaled to the size agreed in Connect, so it still fits rgb.
    sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                               height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) return false;
    // Bottom-up: the first picture row goes to the last row of the buffer.
    uint8_t* dst[4] = {rgb.data() + static_cast<size_t>(height - 1) * pitch, nullptr, nullptr, nullptr};
    // The negative stride makes the converter climb through the buffer: with a pitch of 16 and 4
    // rows it writes at offsets 48, 32, 16 and 0.
    int dstStride[4] = {-pitch, 0, 0, 0};
    return sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
}

// ------------------------------------------------------------------ filters

Result Filter::FindPin(const char* name, Pin** pin) {
    if (!pin) return kInvalidArg;
    *pin = nullptr;
    // The name must match exactly, including case: "In" for a renderer and "Output" for a source.
    // The pin returned is a member of the filter and lives no longer than it.
    if (!name || pin_.name != name) return kNotFound;
    *pin = &pin_;
    return kOk;
}

BaseVideoRenderer::BaseVideoRenderer() {
    pin_.owner = this;
    pin_.output = false;
    pin_.name = "In";
}

BaseVideoRenderer::~BaseVideoRenderer() { LeaveGraph(); }

void BaseVideoRenderer::LeaveGraph() {
    // The graph may be gone already, in which case there is nothing to leave. Otherwise the locked
    // pointer keeps the core alive until Remove is done. Resetting graph_ makes a second call,
    // such as the one from the base destructor, do nothing.
    if (std::shared_ptr<GraphCore> core = graph_.lock()) core->Remove(this);
    graph_.reset();
}

SourceFilter::SourceFilter() {
    pin_.owner = this;
    pin_.output = true;
    pin_.name = "Output";
}

SourceFilter::~SourceFilter() { avformat_close_input(&format_); }

// ------------------------------------------------------------------ graph

std::unique_ptr<FilterGraph> FilterGraph::Create() {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<FilterGraph> graph(new FilterGraph);
    graph->core_ = std::make_shared<GraphCore>();
    return graph;
}

// Gives up one reference to the core only. Playback goes on while a MediaControl, MediaPosition or
// MediaEvent still holds it; the last holder to go stops the threads through ~GraphCore.
FilterGraph::~FilterGraph() = default;

Result FilterGraph::AddFilter(BaseVideoRenderer* renderer, const char* name) {
    if (!renderer || !name) return kInvalidArg;
    // A renderer belongs to one graph at a time, but may join another once its former graph has
    // been destroyed.
    if (!renderer->graph_.expired()) return kWrongState;
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->renderers.push_back(renderer);
    renderer->graph_ = core_;
    return kOk;
}

Result FilterGraph::AddSourceFilter(const char* path, const char* name, SourceFilter** source) {
    if (!source) return kInvalidArg;
    *source = nullptr;
    if (!path || !*path || !name) return kInvalidArg;
    // Only plain files: the name is read as a file path, never as a URL, and no
    // demuxer may open anything but files.
    const std::string url = std::string("file:") + path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // avformat_open_input frees the context itself when it fails, so there is nothing to close
    // here, unlike after the next call.
    if (opened < 0) return kNotFound;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return kNotFound;
    }
    std::unique_ptr<SourceFilter> filter(new SourceFilter);
    // From here the filter owns the open file and closes it in its destructor.
    filter->format_ = format;
    *source = filter.get();
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->sources.push_back(std::move(filter));
    return kOk;
}

Result FilterGraph::Connect(Pin* output, Pin* input) {
    if (!output || !input || !output->output || input->output) return kInvalidArg;
    auto* source = dynamic_cast<SourceFilter*>(output->owner);
    auto* renderer = dynamic_cast<BaseVideoRenderer*>(input->owner);
    if (!source || !renderer) return kInvalidArg;
    {
        // Locked only for the checks. Opening the decoder and calling the renderer happen without
        // the lock, so other videos of a running graph keep playing meanwhile.
        std::lock_guard<std::mutex> lock(core_->mutex);
        const bool ours = std::any_of(core_->sources.begin(), core_->sources.end(),
                                      [source](const auto& s) { return s.get() == source; }) &&
                          std::find(core_->renderers.begin(), core_->renderers.end(), renderer) !=
                              core_->renderers.end();
        if (!ours) return kWrongState;
        // A source and a renderer can each take part in one connection only.
        for (auto& s : core_->streams)
            if (s->source == source || s->renderer == renderer) return kWrongState;
    }

    AVFormatContext* format = source->format_;
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return kCannotConnect;
    AVStream* avStream = format->streams[index];
    const int width = avStream->codecpar->width;
    const int height = avStream->codecpar->height;
    // The limit also keeps the frame size within an int: 8192 by 8192 needs 24576 * 8192 =
    // 201326592 bytes.
    if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide) return kCannotConnect;

    // An early return below destroys this stream and its decoder with it, but the source stays in
    // the graph until RemoveSource is called.
    auto stream = std::make_unique<Stream>();
    stream->core = core_.get();
    stream->source = source;
    stream->renderer = renderer;
    stream->index = index;
    stream->codec = avcodec_alloc_context3(decoder);
    if (!stream->codec || avcodec_parameters_to_context(stream->codec, avStream->codecpar) < 0)
        return kCannotConnect;
    // One thread per decoder: the work stays on the stream's own decode thread.
    stream->codec->thread_count = 1;
    if (avcodec_open2(stream->codec, decoder, nullptr) < 0) return kCannotConnect;
    stream->frame = av_frame_alloc();
    stream->packet = av_packet_alloc();
    if (!stream->frame || !stream->packet) return kFail;

    // Offer the decoder's own format first, then 24-bit RGB through a converter.
    const SubType native = SubTypeOf(stream->codec->pix_fmt);
    bool accepted = false;
    MediaType chosen;
    // A renderer has to refuse the native type to be offered RGB24; accepting it makes the
    // connection fail below.
    if (native != SubType::RGB24) {
        const int bits = native == SubType::RGB32 ? 32 : native == SubType::YUV ? 12 : 0;
        const MediaType offer = VideoType(native, width, height, bits);
        if (renderer->CheckMediaType(offer) == kOk) {
            accepted = true;
            chosen = offer;
        }
    }
    if (!accepted) {
        const MediaType offer = VideoType(SubType::RGB24, width, height, 24);
        if (renderer->CheckMediaType(offer) == kOk) {
            accepted = true;
            chosen = offer;
        }
    }
    // Frames are always delivered as bottom-up RGB24, so only that type can be used.
    if (!accepted || chosen.subtype != SubType::RGB24) return kCannotConnect;
    // The last step that can fail, so a renderer whose SetMediaType succeeded is really connected.
    if (Failed(renderer->SetMediaType(chosen))) return kCannotConnect;

    stream->width = width;
    stream->height = height;
    // For a width of 5 the 15 bytes of a row are padded to 16.
    stream->pitch = Rgb24Pitch(width);
    stream->rgb.assign(static_cast<size_t>(stream->pitch) * height, 0);
    stream->timeBase = av_q2d(avStream->time_base);
    if (stream->timeBase <= 0) stream->timeBase = 1.0 / 90000.0;
    stream->startPts = avStream->start_time == AV_NOPTS_VALUE ? 0 : avStream->start_time;
    const AVRational rate = avStream->avg_frame_rate.num > 0 ? avStream->avg_frame_rate : avStream->r_frame_rate;
    // The length of a frame is the inverse of the rate: 25/1 gives 1/25, or 0.04 s. It is used for
    // frames that carry no duration.
    if (rate.num > 0 && rate.den > 0) stream->frameSeconds = av_q2d(av_inv_q(rate));

    std::lock_guard<std::mutex> lock(core_->mutex);
    // Taken before the move, which leaves the unique_ptr empty.
    Stream* raw = stream.get();
    core_->streams.push_back(std::move(stream));
    // A video joining a running graph starts at once, from its own beginning.
    if (core_->running) core_->StartThreadLocked(raw);
    return kOk;
}

// Refuses a connected source because its stream still reads from the file; such a source goes when
// its renderer leaves the graph.
Result FilterGraph::RemoveSource(SourceFilter* source) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    for (auto& s : core_->streams)
        if (s->source == source) return kWrongState;
    auto& sources = core_->sources;
    const auto it = std::find_if(sources.begin(), sources.end(), [source](const auto& p) { return p.get() == source; });
    if (it == sources.end()) return kNotFound;
    sources.erase(it);
    return kOk;
}

// The three views share the core with the graph, so they stay usable after the FilterGraph itself
// is destroyed.
std::unique_ptr<MediaControl> FilterGraph::QueryMediaControl() {
    auto control = std::make_unique<MediaControl>();
    control->core_ = core_;
    return control;
}

std::unique_ptr<MediaPosition> FilterGraph::QueryMediaPosition() {
    auto position = std::make_unique<MediaPosition>();
    position->core_ = core_;
    return position;
}

std::unique_ptr<MediaEvent> FilterGraph::QueryMediaEvent() {
    auto event = std::make_unique<MediaEvent>();
    event->core_ = core_;
    return event;
}

// ------------------------------------------------------------------ control, position, events

Result MediaControl::Run() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (!core_->running) {
        const bool allNew = std::none_of(core_->streams.begin(), core_->streams.end(),
                                         [](const auto& s) { return s->started; });
        // A graph in which no video has run yet starts at 0. Otherwise basePos still holds the
        // position of the last stop: stopped at 3.2 s and run again ten seconds later, it goes on
        // from 3.2.
        if (allNew) core_->basePos = 0;
        core_->runStart = NowMs();
        core_->running = true;
    }
    // Videos whose thread exists are left alone, so calling Run on a running graph disturbs
    // neither them nor the clock.
    for (auto& s : core_->streams)
        if (!s->thread.joinable()) core_->StartThreadLocked(s.get());
    core_->wake.notify_all();
    return kOk;
}

// Must not be called from DoRenderSample, since StopAll waits for the decode threads.
Result MediaControl::Stop() {
    core_->StopAll();
    return kOk;
}

Result MediaPosition::GetCurrentPosition(double* seconds) {
    if (!seconds) return kInvalidArg;
    std::lock_guard<std::mutex> lock(core_->mutex);
    *seconds = core_->PositionLocked(NowMs());
    return kOk;
}

// Only records the request; each decode thread carries out its own seek later, so this returns
// before the new frame is ready. NaN, infinite and negative positions are refused.
Result MediaPosition::PutCurrentPosition(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return kInvalidArg;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->basePos = seconds;
        core_->runStart = NowMs();
        // Lets the end of the media be reported again after the seek. An event already queued
        // stays in the queue.
        core_->completePosted = false;
        for (auto& s : core_->streams) {
            // After a seek the videos share one timeline: one that had joined at 3.5 now shows its
            // own time 2.0 when the graph is set to 2.0.
            s->offset = 0;
            s->seekPending = true;
            s->seekTarget = seconds;
            s->ended = false;
        }
    }
    core_->wake.notify_all();
    return kOk;
}

Result MediaEvent::GetEvent(long* code, intptr_t* param1, intptr_t* param2, int timeoutMs) {
    if (!code || !param1 || !param2) return kInvalidArg;
    std::unique_lock<std::mutex> lock(core_->mutex);
    // The wait releases the mutex, so a decode thread can post meanwhile, and the predicate guards
    // against waking without an event.
    if (core_->events.empty() && timeoutMs > 0)
        core_->eventPosted.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [this] { return !core_->events.empty(); });
    if (core_->events.empty()) return kTimeout;
    *code = core_->events.front();
    core_->events.pop_front();
    *param1 = 0;
    *param2 = 0;
    return kOk;
}

// Events carry no parameters (GetEvent sets both to 0), so there is nothing to release.
Result MediaEvent::FreeEventParams(long, intptr_t, intptr_t) { return kOk; }

// ------------------------------------------------------------------ testing

namespace testing {

uint32_t ManualGraphClock::NowMs() { return now_.load(); }

void ManualGraphClock::Advance(uint32_t ms) {
    now_.fetch_add(ms);
    Registry& r = Graphs();
    // Holding the registry keeps each graph alive during the loop, because ~GraphCore needs this
    // mutex to take itself off the list.
    std::lock_guard<std::mutex> registry(r.mutex);
    for (GraphCore* core : r.graphs) {
        // Taking the lock orders the move before any waiter's next look at the clock.
        { std::lock_guard<std::mutex> lock(core->mutex); }
        core->wake.notify_all();
    }
}

// The clock is not owned and must outlive its use by the graphs.
void SetGraphClock(GraphClock* clock) { g_clock.store(clock ? clock : &g_systemClock); }

bool WaitUntilSettled(int timeoutMs) {
    // Measured in real time, since the graph clock may be standing still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool settled = true;
        {
            Registry& r = Graphs();
            std::lock_guard<std::mutex> registry(r.mutex);
            for (GraphCore* core : r.graphs) {
                std::lock_guard<std::mutex> lock(core->mutex);
                const uint32_t now = NowMs();
                for (auto& s : core->streams) {
                    if (!s->thread.joinable() || s->quit) continue;
                    const double local = core->PositionLocked(now) - s->offset;
                    // Comparing with the current clock catches a thread that has not woken yet:
                    // waiting for 0.04 while the clock has moved on to 0.05, it still has a frame
                    // to deliver and is not settled.
                    const bool waiting = s->waitUntil >= 0 && local + kTimeSlack < s->waitUntil;
                    if (s->seekPending || (!s->ended && !waiting && core->running)) settled = false;
                }
            }
        }
        if (settled) return true;
        // Tested after a full look at the graphs, so a timeout of 0 still gives one honest answer.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint64_t DeliveredFrames() { return g_delivered.load(); }

}  // namespace testing
}  // namespace platform::video
