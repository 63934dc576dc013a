#pragma once
// VideoLinkDesktop: the desktop stand-in of the native video-link component.
// Does: H.264 encode (libx264, zero latency) and decode (libavcodec), over TCP (the raw Annex-B byte
// stream: a sender connects, a receiver listens) or over SRT (MPEG-TS in live mode through libavformat;
// the stand-in is always the caller: it pushes to a listening peer, and it pulls from one). Every call,
// probe and signal of VideoLink; knobs in the options make a probe call "missing" so the older-component
// paths can be exercised against the real thing.
// Does not: touch GL. Pictures leave through the texture-upload seam from pump_frame(); the GPU feed reads
// the send texture through the texture-reader seam from process(). make_desktop_video_link
// (video_link_gl.h) builds it with both seams attached to GL.
// Threads: every call on the main thread. Each send or receive runs on a worker of its own (joined on
// stop and on destruction); decoded pictures come back through the MainQueue, guarded by a Lifetime.
//
//   VideoLinkDesktop link(clock, main_queue);
//   link.set_texture_upload([](unsigned tex, const Image& picture) { upload(tex, picture); });
//   each frame: main_queue.drain(); link.process(dt); ... NetSource calls link.pump_frame()
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "native/video_link.h"
#include "platform/gfx/image.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"

namespace vxr {

struct VideoLinkDesktopOptions {
    bool has_gpu_feed = true;       // start_send_gpu answers (also needs a texture reader)
    bool has_srt = true;            // SRT send transport and start_receive_srt answer
    bool has_slot_api = true;       // is_receiving_slot answers
    bool has_srt_latency = true;    // set_srt_latency answers
    bool has_receive_peer = true;   // set_receive_peer answers
    std::string bind_ip = "0.0.0.0";  // where TCP receives listen
    std::string preset = "ultrafast";
    int max_width = 3840;      // px: received pictures above this are refused before decoding
    int max_height = 2160;     // px
    int srt_latency_ms = 120;  // until set_srt_latency
};

class VideoLinkDesktop final : public VideoLink {
public:
    using TextureReader = std::function<Image(unsigned gl_name, int width, int height)>;
    using TextureUpload = std::function<void(unsigned gl_name, const Image& picture)>;

    VideoLinkDesktop(Clock& clock, MainQueue& queue, VideoLinkDesktopOptions options = {});
    ~VideoLinkDesktop() override;

    std::optional<LinkRecord> get_send_stats() override;
    std::optional<bool> set_send_transport(const std::string& transport) override;
    std::optional<bool> start_send_gpu(const std::string& ip, int port, int width, int height, double fps,
                                       int bitrate_bps) override;
    void set_send_texture(unsigned gl_name, int width, int height) override;
    std::optional<bool> start_send(const std::string& ip, int port, int width, int height, double fps,
                                   int bitrate_bps) override;
    void push_frame(const std::uint8_t* rgb, std::size_t size, int width, int height) override;
    void stop_send() override;

    std::optional<bool> start_receive(int port, unsigned texture, int width, int height) override;
    std::optional<bool> start_receive_srt(const std::string& host, int port, int ctrl_port, unsigned texture,
                                          int width, int height) override;
    std::optional<bool> is_receiving_slot(const std::string& slot) override;
    void stop_receive_slot(const std::string& slot) override;
    std::optional<LinkRecord> get_stats_slot(const std::string& slot) override;
    std::optional<bool> is_receiving() override { return _receiving(RECEIVE_SLOT_TCP); }
    void stop_receive() override { stop_receive_slot(RECEIVE_SLOT_TCP); }
    std::optional<LinkRecord> get_stats() override { return get_stats_slot(RECEIVE_SLOT_TCP); }
    void pump_frame() override;
    std::optional<bool> set_receive_peer(const std::string& slot, const std::string& ip) override;
    std::optional<bool> set_srt_latency(int ms) override;

    // Seams to the GL runtime.
    void set_texture_reader(TextureReader reader) { _reader = std::move(reader); }
    void set_texture_upload(TextureUpload upload) { _upload = std::move(upload); }
    // Once a frame on the main thread: the GPU feed reads the send texture at the send rate.
    void process(double delta_sec);
    // Where a picture's time goes, for the benchmark: `stage` names a point a picture passed ("pushed",
    // "taken", "converted", "encoded", "written" on the send side; "read", "decoded", "delivered",
    // "pumped", "uploaded" on the receive side), `picture` counts the pictures encoded by the send
    // session or decoded by the receive session (0 first), `at_ms` is the steady clock then. Called on
    // the link's workers too, so it must be thread-safe. Set before starting a send or receive; unset =
    // no marks.
    using StageMark = std::function<void(const char* stage, long picture, double at_ms)>;
    void set_stage_marks(StageMark mark) { _mark = std::move(mark); }

    int receive_port(const std::string& slot) const;  // the bound TCP port (useful after port 0)
    int srt_latency_ms() const { return _options.srt_latency_ms; }

    struct SendSession;
    struct ReceiveSession;

private:
    bool _receiving(const std::string& slot) const;
    void _launch_receive(const std::string& slot, std::unique_ptr<ReceiveSession> session, unsigned texture,
                         void (ReceiveSession::*run)());
    void _deliver(const std::string& slot, std::uint64_t generation, long serial, Image&& picture);
    bool _start_session(const std::string& ip, int port, int width, int height, double fps, int bitrate_bps,
                        bool gpu);

    Clock& _clock;
    MainQueue& _queue;
    VideoLinkDesktopOptions _options;
    TextureReader _reader;
    TextureUpload _upload;
    StageMark _mark;
    std::string _send_transport = "tcp";
    std::unique_ptr<SendSession> _send;
    unsigned _send_texture = 0;
    int _send_tex_w = 0, _send_tex_h = 0;
    double _gpu_acc = 0.0;

    struct SlotState {
        std::unique_ptr<ReceiveSession> session;
        std::uint64_t generation = 0;  // pictures of an older session are dropped
        unsigned texture = 0;
        std::string peer_filter;
        std::optional<Image> pending;  // delivered, not yet pumped
        long pending_serial = 0;       // its number in the receive session (stage marks)
        int width = 0, height = 0;     // last reported geometry
        long frames_ok = 0, frames_dropped = 0;
        std::int64_t last_frame_ms = -1;
        std::int64_t window_start_ms = 0;
        long window_frames = 0;
        long window_bytes_base = 0;
        double fps = 0, kbps = 0;
    };
    std::map<std::string, SlotState> _slots;
    Lifetime _alive;  // last: its tokens go stale before the members above are destroyed
};

}  // namespace vxr
