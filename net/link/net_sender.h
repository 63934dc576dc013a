#pragma once
// NetSender: streams one picture of this machine (the output picture, stream 0, or the camera, stream 1)
// to peers on the video link, on request.
// Does: the JPEG path (the stream picture read back on the main thread, JPEG-encoded and cut into
// VideoDatagrams on a worker, sent to every target on the worker's own UDP socket) and the H.264 path
// through the native VideoLink (one target, "tcp" or "srt", fed with the GPU texture or read-back frames).
// Does not: decide whom to stream to (the show controller checks requesters against the peer table).
// Threads: every public call on the main thread; the worker takes one job at a time from a single-slot
// mailbox (a full slot drops the new frame, never queues it) and hands back only statistics, both under
// one lock. The worker is joined when the sender is destroyed.
//
//   ImageStreamTarget target;   NetSender sender(clock, target, video_link_or_null);
//   sender.set_source({nullptr, [&] { return output_picture(); }});
//   sender.start("192.168.1.20", 4851);     ... each frame: sender.process(delta_sec);
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "native/video_link.h"
#include "platform/gfx/image.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/texture.h"
#include "platform/scene/clock.h"

namespace vxr {

inline constexpr int STREAM_WIDTH = 640;  // px; the default stream_size
inline constexpr int STREAM_HEIGHT = 360;  // px
inline constexpr int H264_SIZE_W = 1280;  // px
inline constexpr int H264_SIZE_H = 720;  // px
inline constexpr int H264_BITRATE_BPS = 4000000;
inline constexpr const char* H264_SINGLETON = "VextrelVideoLink";

class Canvas;
class Font;

// The picture drawn into the stream: a GPU texture for GlStreamTarget, or a function giving a CPU
// picture for ImageStreamTarget.
struct StreamSource {
    std::shared_ptr<Texture> texture;
    std::function<Image()> image;
    bool empty() const { return !texture && !image; }
};

// What the sender needs of its stream render target: an opaque offscreen target that draws the source
// stretched over its whole size (aspect ignored). The GL runtime provides the real one; ImageStreamTarget
// below does the same on the CPU. Main thread only.
class StreamTarget {
public:
    virtual ~StreamTarget() = default;
    virtual void set_source(const StreamSource& source) = 0;
    virtual bool has_source() const = 0;
    virtual void set_size(int width, int height) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void set_updating(bool every_frame) = 0;   // redrawn every frame while the sender is active
    virtual Image read_back() = 0;                     // empty when there is nothing to read
    virtual unsigned gl_name() const = 0;              // the target texture's GL name; 0 = none
    virtual void set_overlay_text(const std::string& text) = 0;  // the debug counter; empty = none
};

// CPU stand-in of the stream target: read_back() stretches the source picture to the target size
// (nearest sample). It has no GL name and draws no overlay text (it keeps it for inspection).
class ImageStreamTarget final : public StreamTarget {
public:
    void set_source(const StreamSource& source) override { _source = source; }
    bool has_source() const override { return static_cast<bool>(_source.image); }
    void set_size(int width, int height) override { _w = width; _h = height; }
    int width() const override { return _w; }
    int height() const override { return _h; }
    void set_updating(bool every_frame) override { _updating = every_frame; }
    bool updating() const { return _updating; }
    Image read_back() override;
    unsigned gl_name() const override { return 0; }
    void set_overlay_text(const std::string& text) override { _overlay = text; }
    const std::string& overlay_text() const { return _overlay; }

private:
    StreamSource _source;
    int _w = STREAM_WIDTH, _h = STREAM_HEIGHT;
    bool _updating = false;
    std::string _overlay;
};

// The stream render target on the GPU: an opaque offscreen target of the render graph that draws the
// source texture stretched over it, and the debug counter over that (in `counter_font`, which the owner
// makes 48 px, white text with a 10 px black outline; null draws no counter). Redrawn every frame while
// updating, never otherwise; read_back() gives the last frame drawn (empty before the first).
class GlStreamTarget final : public StreamTarget {
public:
    GlStreamTarget(RenderGraph& graph, Canvas& canvas, Font* counter_font = nullptr);
    void set_source(const StreamSource& source) override { _source = source; }
    bool has_source() const override { return static_cast<bool>(_source.texture); }
    void set_size(int width, int height) override { _target.set_size(width, height); }
    int width() const override { return _target.width(); }
    int height() const override { return _target.height(); }
    void set_updating(bool every_frame) override;
    Image read_back() override;
    unsigned gl_name() const override;
    void set_overlay_text(const std::string& text) override { _overlay = text; }
    RenderTarget& render_target() { return _target; }

private:
    void _draw();

    Canvas& _canvas;
    Font* _font;
    RenderTarget _target;
    StreamSource _source;
    std::string _overlay;
};

// Stretches `src` to w x h by nearest sample (empty in, empty out).
Image stretch_image(const Image& src, int w, int h);

// JPEG encoder of the link: quality 0.05..1.0 maps to 1..100, 4:2:0, baseline. Empty on failure.
// Any thread (one TurboJPEG handle per thread).
std::vector<std::uint8_t> jpeg_encode_for_link(const Image& image, double quality);
using JpegEncodeFn = std::function<std::vector<std::uint8_t>(const Image&, double quality)>;

struct LinkSendStats {
    double fps = 0, readback_ms = 0, encode_ms = 0, kbps = 0, convert_ms = 0;
    long frames_sent = 0, frames_dropped = 0;
    std::string codec = "jpeg";
};

class NetSender {
public:
    // `link` is the video-link component, or null when it is not present. `encoder` runs on the worker.
    NetSender(Clock& clock, StreamTarget& target, VideoLink* link, JpegEncodeFn encoder = jpeg_encode_for_link);
    ~NetSender();
    NetSender(const NetSender&) = delete;
    NetSender& operator=(const NetSender&) = delete;

    bool start(const std::string& target_ip, int target_port, int stream_id = 0, double fps = 24.0,
               double quality = 0.75, const std::string& codec = "jpeg", const std::string& transport = "tcp");
    void stop();
    void stop_target(const std::string& target_ip);
    bool is_active() const { return _active; }
    void set_source(const StreamSource& source) { _target.set_source(source); }
    void set_encoder_feed(const std::string& feed) { _gpu_wish = feed != "cpu"; }
    void set_debug_counter(bool on);
    LinkSendStats get_stats();
    void process(double delta_sec);  // once a frame: pacing, then one send tick when due

    // Settable stream size of the JPEG path.
    void set_stream_size(int width, int height);

    // Read-outs for the controller and tests.
    const std::string& codec() const { return _codec; }
    const std::string& transport() const { return _transport; }
    int stream_id() const { return _stream_id; }
    double fps() const { return _fps; }
    double quality() const { return _quality; }
    std::uint16_t sequence() const { return _seq; }
    std::vector<std::string> target_ips() const;
    bool gpu_feed_running() const { return _gpu_running; }

private:
    struct Target {
        std::string ip;
        int port = 0;
    };
    struct Job {
        Image image;
        std::uint16_t seq = 0;
        std::uint8_t stream = 0;
        double quality = 0.75;
        std::vector<Target> targets;
    };

    bool _h264_ready();
    bool _srt_ready();
    bool _start_h264(const std::string& ip, int port);
    void _send_tick();
    void _capture();
    void _worker_loop();
    void _send_job(Job& job, class UdpSocket& socket);
    void _restart_window_locked();

    Clock& _clock;
    StreamTarget& _target;
    VideoLink* _link;          // as injected; null = not present
    VideoLink* _handle = nullptr;  // set by the first successful probe
    bool _probe_failed = false;
    JpegEncodeFn _encoder;

    bool _active = false;
    std::map<std::string, Target> _targets;
    int _stream_id = 0;
    double _fps = 24.0;
    double _quality = 0.75;
    std::string _codec = "jpeg";
    std::string _transport = "tcp";
    int _stream_w = STREAM_WIDTH, _stream_h = STREAM_HEIGHT;

    bool _gpu_wish = true;
    bool _gpu_running = false;
    unsigned _last_texture = 0;
    bool _warned_gpu_missing = false;
    bool _warned_srt_missing = false;
    bool _debug_counter = false;

    double _pace_acc = 0.0;
    std::uint16_t _seq = 0;
    double _readback_ms = 0.0;

    // Guarded by _lock: the job slot, the quit flag and every statistic but the readback time.
    std::mutex _lock;
    std::optional<Job> _job;
    bool _quit = false;
    double _encode_ms = 0.0;
    long _frames_sent = 0, _frames_dropped = 0;
    double _window_start = 0.0;
    long _window_frames = 0, _window_bytes = 0;
    double _last_fps = 0.0, _last_kbps = 0.0;

    // Worker-only: how many destination and send failures were seen (for rate-limited warnings).
    long _bad_dest_count = 0, _send_fail_count = 0;

    std::counting_semaphore<1 << 20> _wake{0};
    std::thread _worker;
};

}  // namespace vxr
