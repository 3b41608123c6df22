// The video decoder: a small media graph over FFmpeg in the shape the game's video
// renderer expects.
//
// Rules of this header:
// - One FilterGraph holds any number of videos. Each video is a source filter (a file
//   opened through FFmpeg's file protocol only) connected to a renderer filter (the
//   game's class derived from BaseVideoRenderer). Connecting opens the decoder and
//   agrees a media type with the renderer; running starts one decode thread per
//   video, which delivers each frame to BaseVideoRenderer::DoRenderSample when the
//   graph's position reaches the frame's timestamp.
// - The graph is one unit: Run runs every video in it, Stop stops every video, the
//   position is the graph's, and the end-of-stream event is posted once every
//   running video has played to its end.
// - Frames are 24-bit RGB (bytes blue, green, red), bottom-up, rows padded to a
//   multiple of 4 bytes. Audio streams are ignored.
// - Graph operations (build, run, stop, position, events) are for one thread (the
//   main thread); DoRenderSample runs on the video's decode thread. Stop and
//   RemoveFilter return only after the decode threads concerned have finished.
// - Time is read from the graph clock (GraphClock), which tests replace.
// - Failures are result codes (Failed(result) is true); nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace platform::video {

using Result = uint32_t;
constexpr Result kOk = 0;
constexpr Result kFalse = 1;                   // success, but nothing was done
constexpr Result kFail = 0x80000001u;          // a general failure
constexpr Result kInvalidArg = 0x80000002u;    // a refused argument or format type
constexpr Result kNotFound = 0x80000003u;      // no such pin, filter or file
constexpr Result kCannotConnect = 0x80000004u; // no media type both sides accept
constexpr Result kTimeout = 0x80000005u;       // no event waiting
constexpr Result kWrongState = 0x80000006u;    // already connected, not in this graph
inline bool Failed(Result result) { return (result & 0x80000000u) != 0; }

enum class MajorType { Video, Audio, Other };
enum class SubType { RGB24, RGB32, YUV, Other };
enum class FormatType { VideoInfo, None };

// The bitmap header of a video-info format. A negative height means the rows are
// stored top-down; a positive one, bottom-up.
struct BitmapHeader {
    int32_t width = 0;
    int32_t height = 0;
    int bitCount = 0;
};

struct MediaType {
    MajorType major = MajorType::Other;
    SubType subtype = SubType::Other;
    FormatType formatType = FormatType::None;
    BitmapHeader bitmap;
};

// Row pitch of an RGB24 frame of the given width: 3 bytes a pixel, padded to 4.
inline int Rgb24Pitch(int width) { return (3 * width + 3) & ~3; }

// One frame handed to a renderer; valid only during DoRenderSample.
class MediaSample {
public:
    MediaSample(const uint8_t* data, int length, double startTime)
        : data_(data), length_(length), startTime_(startTime) {}
    const uint8_t* GetPointer() const { return data_; }
    int GetActualDataLength() const { return length_; }
    // Presentation time in seconds from the start of the video.
    double StartTime() const { return startTime_; }

private:
    const uint8_t* data_;
    int length_;
    double startTime_;
};

class FilterGraph;
class Filter;
struct GraphCore;
struct Stream;

// A connection point of a filter, owned by it.
struct Pin {
    Filter* owner = nullptr;
    bool output = false;
    std::string name;
};

class Filter {
public:
    virtual ~Filter() = default;
    // The pin of that name, or null (kNotFound).
    Result FindPin(const char* name, Pin** pin);

protected:
    Pin pin_;
};

// The base of a renderer. The graph calls CheckMediaType with each type it can
// deliver until one is accepted (kOk), then SetMediaType with that type, on the
// thread that connects; DoRenderSample runs on the decode thread. A derived class
// must call LeaveGraph in its own destructor, so that no frame reaches a half
// destroyed object.
class BaseVideoRenderer : public Filter {
public:
    BaseVideoRenderer();
    ~BaseVideoRenderer() override;
    BaseVideoRenderer(const BaseVideoRenderer&) = delete;
    BaseVideoRenderer& operator=(const BaseVideoRenderer&) = delete;

    virtual Result CheckMediaType(const MediaType& type) = 0;
    virtual Result SetMediaType(const MediaType& type) = 0;
    virtual Result DoRenderSample(const MediaSample& sample) = 0;

    // Removes this filter, and the video it renders, from its graph (waiting for the
    // decode thread to finish). Nothing when it is in no graph.
    void LeaveGraph();

private:
    friend class FilterGraph;
    std::weak_ptr<GraphCore> graph_;
};

// A file source; made and owned by the graph.
class SourceFilter : public Filter {
public:
    ~SourceFilter() override;

private:
    friend class FilterGraph;
    friend struct GraphCore;
    friend struct Stream;
    SourceFilter();
    ::AVFormatContext* format_ = nullptr;
};

// The three views of a graph a renderer keeps. Each holds the graph alive; dropping
// it (reset) is the release.
class MediaControl {
public:
    Result Run();
    Result Stop();

private:
    friend class FilterGraph;
    std::shared_ptr<GraphCore> core_;
};

class MediaPosition {
public:
    // Seconds from the start of the media.
    Result GetCurrentPosition(double* seconds);
    Result PutCurrentPosition(double seconds);

private:
    friend class FilterGraph;
    std::shared_ptr<GraphCore> core_;
};

enum EventCode : long { Event_Complete = 1 };

class MediaEvent {
public:
    // Takes the next event, waiting at most timeoutMs (0: do not wait); kTimeout when
    // there is none.
    Result GetEvent(long* code, intptr_t* param1, intptr_t* param2, int timeoutMs);
    Result FreeEventParams(long code, intptr_t param1, intptr_t param2);

private:
    friend class FilterGraph;
    std::shared_ptr<GraphCore> core_;
};

class FilterGraph {
public:
    // Null only when the graph cannot be made.
    static std::unique_ptr<FilterGraph> Create();
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // The renderer stays the caller's; it leaves the graph with LeaveGraph.
    Result AddFilter(BaseVideoRenderer* renderer, const char* name);
    // Opens the file (a path of this system) and adds a source for it; the graph owns
    // the source. kNotFound when the file cannot be opened or read as media.
    Result AddSourceFilter(const char* path, const char* name, SourceFilter** source);
    // Connects a source's output pin to a renderer's input pin: opens the video
    // stream's decoder and agrees a media type. kCannotConnect when the file has no
    // decodable video or the renderer accepts none of the offered types.
    Result Connect(Pin* output, Pin* input);
    // Removes a source that is connected to nothing (a connection that failed).
    Result RemoveSource(SourceFilter* source);

    std::unique_ptr<MediaControl> QueryMediaControl();
    std::unique_ptr<MediaPosition> QueryMediaPosition();
    std::unique_ptr<MediaEvent> QueryMediaEvent();

private:
    FilterGraph() = default;
    std::shared_ptr<GraphCore> core_;
};

// The clock the graph paces frames by. Must be safe to read from any thread.
class GraphClock {
public:
    virtual ~GraphClock() = default;
    virtual uint32_t NowMs() = 0;
};

namespace testing {

// A graph clock that only moves when a test advances it.
class ManualGraphClock : public GraphClock {
public:
    uint32_t NowMs() override;
    // Moves the clock and wakes every decode thread that waits for time.
    void Advance(uint32_t ms);

private:
    std::atomic_uint32_t now_{0};
};

// Installs a clock (null restores the system's monotonic clock). Install it before
// any graph runs.
void SetGraphClock(GraphClock* clock);

// Waits until every decode thread of every graph has caught up with the clock: it
// waits for a later time, has reached its end, or is not running. False when that
// does not happen within timeoutMs of real time.
bool WaitUntilSettled(int timeoutMs = 5000);

// Frames delivered to renderers so far, over all graphs.
uint64_t DeliveredFrames();

}  // namespace testing
}  // namespace platform::video
