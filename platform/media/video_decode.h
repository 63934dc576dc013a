#pragma once
// VideoDecoder: the worker half of a video player (video_player.h). One thread per decoder demuxes and
// decodes one local file at a time with FFmpeg into a short queue of frames that the main thread takes
// from; the main thread never touches libav*, the worker never touches GL.
// Does: open by path with a token (a newer open supersedes an older one at once: the older one's frames
// and answers are dropped), looping by an internal seek to the start with a timeline that keeps rising
// across loops, frame dropping against the main thread's playback position (a queued frame that a later
// due frame supersedes is thrown away instead of blocking the worker, and non-reference frames are
// skipped while decoding lags), and the hardening every outside file gets: protocol whitelist "file",
// a demuxer whitelist (mov/mp4, matroska/webm, avi), no external references, frame-size caps, bounded
// error retries, so a file that is not a video, is truncated or vanishes ends in a failure, never a hang
// (a file cut short in place while open, or whose data ends far before its index's frame count, fails
// where its data ends; one unlinked while open plays on from the open descriptor).
// Does not: audio (audio streams are discarded at the demuxer), seeking for callers, colour conversion of
// planar 4:2:0 / 4:2:2 / 4:4:4 8-bit, planar 4:2:0 10-bit or nv12 (the GPU does that; only other pixel
// formats are converted here, to RGBA, with a log line naming the format once per clip), or any
// main-thread delivery: answers are callbacks on the worker thread, which the player forwards through
// the MainQueue.
// Threads: the public calls are made on the main thread; callbacks run on the worker, under the
// decoder's lock (so they must only hand over, as MainQueue::post does), before the frame or the failure
// becomes visible to take_due / caught_up. When there is
// nothing to decode (paused with a full queue, ended, failed, closed) the worker sleeps on a condition
// variable and costs no CPU. The destructor stops and joins the worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;

namespace vxr {

// How a frame's pixels are laid out for upload. The planar YUV layouts keep three planes, Y at the
// frame's size and U, V at the chroma size (halved across for 4:2:0 and 4:2:2, down for 4:2:0);
// YUV420P10 holds 16-bit little-endian samples of which the low 10 bits count. NV12 keeps Y and one
// interleaved UV plane at 4:2:0. RGBA is the CPU-converted picture of every other pixel format.
enum class FrameLayout { YUV420P, YUV422P, YUV444P, YUV420P10, NV12, RGBA };

// The size of a layout's U and V planes for a `width` x `height` frame (the frame's size for RGBA).
void chroma_size(FrameLayout layout, int width, int height, int* chroma_width, int* chroma_height);
// Bits per sample of a layout's planes (8 but for YUV420P10).
int sample_bits(FrameLayout layout);
// The matrix that turns the frame's YUV into RGB.
enum class YuvMatrix { BT601, BT709 };

struct AvFrameFree {
    void operator()(AVFrame* f) const;
};

struct DecodedFrame {
    std::uint64_t token = 0;  // the open it belongs to
    double pts = 0.0;         // seconds on the open's timeline (0 = its first frame; rises across loops)
    int index = 0;            // frames decoded since the open, 0 first (diagnostics, tests)
    FrameLayout layout = FrameLayout::YUV420P;
    int width = 0, height = 0;
    YuvMatrix matrix = YuvMatrix::BT601;
    bool full_range = false;
    std::unique_ptr<AVFrame, AvFrameFree> frame;  // every layout but RGBA: planes and line sizes
    std::vector<std::uint8_t> rgba;               // RGBA: width * height * 4, rows top first
};

struct StreamInfo {
    int width = 0, height = 0;
    double fps = 0.0;
    int frame_count = 0;
    std::string codec;         // decoder name
    std::string pixel_format;  // as the stream gives it
    std::string container;     // demuxer name
};

struct VideoLimits {
    int max_width = 4096;   // px
    int max_height = 4096;  // px
    std::int64_t max_pixels = std::int64_t{4096} * 2304;
};

class VideoDecoder {
public:
    static constexpr int QUEUE_FRAMES = 4;  // decoded frames kept ahead of the shown one
    static const char* const DEMUXERS;      // the demuxer whitelist handed to libavformat

    struct Callbacks {
        std::function<void(std::uint64_t token, const StreamInfo& info)> loaded;  // first frame queued
        std::function<void(std::uint64_t token, const std::string& reason)> failed;
    };

    VideoDecoder(std::string name, VideoLimits limits, int threads, Callbacks callbacks);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens `path` for `token` (tokens rise), dropping whatever was open or opening.
    void open(std::uint64_t token, const std::string& path);
    void close();
    void set_loop(bool loop);

    // Main thread, for the open `token`: tells the worker the playback position (seconds on the
    // timeline) and takes the frame to show: with `first`, the first queued frame whatever its time;
    // else the latest queued frame at or before `pos`, dropping the older ones. Null when none is due.
    std::unique_ptr<DecodedFrame> take_due(std::uint64_t token, double pos, bool first);
    // The newest timeline time decoded for `token` (-1 when none): how far behind the decoder is.
    double newest_pts(std::uint64_t token) const;
    // True once the decoder stopped for `token` (ended without looping, or failed).
    bool finished(std::uint64_t token) const;
    // Publishes `pos` and tells whether everything due at `pos` is decoded: a later frame is queued,
    // or (with `first`) any frame is, or the decoder has finished. `wait_caught_up` waits for that,
    // at most `timeout_ms` (tests and benchmarks; never in a frame).
    bool caught_up(std::uint64_t token, double pos, bool first);
    bool wait_caught_up(std::uint64_t token, double pos, bool first, int timeout_ms);

private:
    class Source;
    struct OpenRequest {
        std::uint64_t token;
        std::string path;
    };

    void _run();
    bool _can_decode_locked() const;
    bool _caught_up_locked(std::uint64_t token, double pos, bool first) const;
    void _push_locked(std::unique_ptr<DecodedFrame> frame);

    const std::string _name;
    const VideoLimits _limits;
    const int _threads;
    const Callbacks _callbacks;

    mutable std::mutex _m;
    std::condition_variable _work_cv;   // wakes the worker
    std::condition_variable _frame_cv;  // wakes waiters for decoded frames
    bool _quit = false;
    std::optional<OpenRequest> _req_open;
    bool _req_close = false;
    std::uint64_t _requested_token = 0;  // newest token asked for
    std::uint64_t _active_token = 0;     // token the worker's source belongs to
    bool _has_source = false;
    bool _ended = false;
    bool _failed = false;
    bool _decoding = false;
    bool _loop = true;
    double _target_pos = 0.0;
    double _newest_pts = -1.0;
    std::deque<std::unique_ptr<DecodedFrame>> _queue;
    std::atomic<bool> _abort{false};  // interrupts a blocking read when superseded or quitting

    std::thread _thread;
};

}  // namespace vxr
