#pragma once
// NetSource: receives a peer's picture on the video link and offers it with a freshness state.
// Does: the JPEG path (VideoDatagrams on a UDP port, reassembled on the main thread, decoded on a worker
// into a CPU picture the caller uploads) and the H.264 path (the native VideoLink receives and decodes
// into an external texture whose GL name this receiver hands over), re-arming a dropped H.264 receive.
// Does not: draw, or decide whom to pull from (the show controller does).
// Threads: all public calls on the main thread. The decoder takes one complete JPEG at a time from a
// single-slot mailbox (a newer frame replaces a waiting one) and hands the picture back through a second
// locked single slot; the two locks are never held together. The worker is joined on destruction.
//
//   NetSource rx(clock, video_link_or_null, make_external_texture);
//   rx.set_bind_address("127.0.0.1");  rx.listen(4851);
//   each frame: rx.process(dt); if (rx.image_serial() != seen) upload(rx.image());
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "native/video_link.h"
#include "net/link/video_datagram.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"
#include "platform/net/net_error.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

enum class Freshness { LIVE, STALE, LOST };
inline constexpr const char* LINK_FRESH_NAMES[] = {"LIVE", "STALE", "LOST"};


inline constexpr int NET_SOURCE_DEFAULT_PORT = 4851;
inline constexpr int RECV_BUF = 1 << 20;  // bytes: the socket's receive buffer
inline constexpr std::int64_t STALE_MS = 250;
inline constexpr std::int64_t LOST_MS = 2000;
inline constexpr int H264_WIDTH = 1280;  // px
inline constexpr int H264_HEIGHT = 720;  // px
inline constexpr std::int64_t H264_POLL_MS = 100;
inline constexpr std::int64_t H264_REARM_MS = 4000;
// Largest picture a received JPEG may declare; checked before decoding so a small file cannot ask for
// gigabytes of pixels.
inline constexpr int MAX_DECODE_WIDTH = 4096;  // px
inline constexpr int MAX_DECODE_HEIGHT = 4096;  // px
// Datagrams taken per frame at most, so a flood cannot stall the frame loop.
inline constexpr int MAX_DATAGRAMS_PER_FRAME = 2048;

// The GPU texture the component decodes into (an external texture on the phone, a plain 2D texture on
// the desktop). Made by the GL runtime; main thread only.
class ExternalTexture {
public:
    virtual ~ExternalTexture() = default;
    virtual unsigned gl_name() const = 0;  // 0 = not made yet
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void resize(int width, int height) = 0;
};
using ExternalTextureFactory = std::function<std::unique_ptr<ExternalTexture>(int width, int height)>;

// The desktop's "external texture": a plain RGBA8 2D texture (made black at its size) that the video-link
// stand-in's pictures are uploaded into. Main thread, GL context current.
class GlLinkTexture final : public ExternalTexture {
public:
    GlLinkTexture(int width, int height);
    unsigned gl_name() const override { return _texture->gl_handle(); }
    int width() const override { return _texture->width(); }
    int height() const override { return _texture->height(); }
    void resize(int width, int height) override;
    const std::shared_ptr<Texture>& texture() const { return _texture; }

private:
    std::shared_ptr<Texture> _texture = std::make_shared<Texture>();
};

// Puts a received picture into `texture`: in place when the size is unchanged (consumers keep their
// binding), else re-allocated at the new size (same object). False on an empty picture or a GL refusal.
bool upload_link_picture(Texture& texture, const Image& picture);

// What get_texture() offers: the CPU picture of the JPEG path (its `serial` grows with every new picture,
// so the caller uploads only when it moved), or the external texture of the H.264 path.
struct LinkPicture {
    bool external = false;
    const Image* image = nullptr;
    unsigned gl_name = 0;
    int width = 0;
    int height = 0;
    std::uint64_t serial = 0;
};

struct LinkReceiveStats {
    double fps = 0, decode_ms = 0, kbps = 0;
    long frames_ok = 0, frames_dropped = 0, decode_failures = 0;
};

// Decodes one link JPEG into RGBA after checking its declared size against the limits above. Empty on
// failure, with the reason in `why` when given. Any thread.
std::optional<Image> jpeg_decode_for_link(const std::uint8_t* data, std::size_t size, std::string* why = nullptr);

class NetSource {
public:
    NetSource(Clock& clock, VideoLink* link, ExternalTextureFactory make_texture = {});
    ~NetSource();
    NetSource(const NetSource&) = delete;
    NetSource& operator=(const NetSource&) = delete;

    void set_codec(const std::string& codec);
    const std::string& get_codec() const { return _codec; }
    // OK, UNAVAILABLE, INVALID_PARAMETER, CANT_CREATE, or the bind's own failure (ALREADY_IN_USE,
    // CANT_BIND; last_bind_error() holds its errno).
    NetError listen(int port = NET_SOURCE_DEFAULT_PORT);
    NetError pull_srt(const std::string& host, int video_port, int ctrl_port);
    void stop();
    bool is_listening();
    LinkPicture get_texture();
    LinkReceiveStats get_stats() const;
    Freshness freshness() const;
    void process(double delta_sec);  // once a frame

    // Only datagrams of this LinkStreamId are taken; -1 takes every stream.
    int stream_filter = -1;
    // Only pictures from this sender address are taken; empty = any. The controller sets it to the
    // pulled peer's address. Forwarded to the component on the H.264 path.
    void set_source_filter(const std::string& ip);
    const std::string& source_filter() const { return _source_filter; }
    // The address the JPEG socket binds ("0.0.0.0" by default; tests use loopback).
    void set_bind_address(const std::string& ip) { _bind_ip = ip; }
    std::uint16_t local_port() const { return _socket.local_port(); }
    int last_bind_error() const { return _bind_error; }

    const Image& image() const { return _image; }
    std::uint64_t image_serial() const { return _image_serial; }

    Signal<Freshness> state_changed;

    // One datagram through the ingest steps, as if it had arrived from `from_ip` (process() calls this
    // for every waiting datagram; tests call it directly).
    void ingest(const std::uint8_t* data, std::size_t size, const std::string& from_ip);
    // Takes the decoder's result, if any (process() does this every frame).
    void collect();

private:
    enum class ReceiveApi { UNKNOWN, SLOT, LEGACY };
    struct Result {
        std::optional<Image> image;
        double decode_ms = 0;
        std::string why;  // the decoder's reason on failure
    };

    std::string _slot() const { return _srt_host.empty() ? RECEIVE_SLOT_TCP : RECEIVE_SLOT_SRT; }
    bool _ensure_texture();
    NetError _h264_listen(int port, bool rearm);
    void _probe_api();
    bool _comp_receiving();
    void _comp_stop();
    LinkRecord _comp_stats();
    void _h264_tick();
    void _apply_peer_filter();
    void _post_job(std::vector<std::uint8_t> jpeg);
    void _update_window();
    void _worker_loop();

    Clock& _clock;
    VideoLink* _link;
    VideoLink* _handle = nullptr;
    ExternalTextureFactory _make_texture;
    std::string _codec = "jpeg";
    std::string _source_filter;
    std::string _bind_ip = "0.0.0.0";

    // JPEG path (main thread).
    UdpSocket _socket;
    VideoFrameAssembler _assembler;
    Image _image;
    std::uint64_t _image_serial = 0;
    long _refused_datagrams = 0;
    int _bind_error = 0;

    // H.264 path (main thread).
    std::unique_ptr<ExternalTexture> _texture;
    ConnectionId _geometry_conn = 0;
    bool _want = false;
    int _port = 0;
    std::string _srt_host;
    int _srt_ctrl = 0;
    ReceiveApi _api = ReceiveApi::UNKNOWN;
    LinkRecord _plugin_stats;
    std::int64_t _last_poll_ms = 0, _last_rearm_ms = 0;
    int _failed_rearms = 0;
    bool _warned_no_srt = false;
    bool _warned_no_peer_filter = false;
    long _frames_base = 0, _last_frames = 0;

    // Statistics (main thread).
    long _frames_ok = 0, _frames_dropped = 0, _decode_failures = 0;
    double _decode_ms = 0, _fps = 0, _kbps = 0;
    std::int64_t _window_start_ms = 0;
    long _window_frames = 0, _window_bytes = 0;
    std::int64_t _last_picture_ms = -1;
    Freshness _last_state = Freshness::LOST;

    // Job slot and quit flag: guarded by _job_lock.
    std::mutex _job_lock;
    std::vector<std::uint8_t> _job;
    bool _quit = false;
    // Result slot and overwritten count: guarded by _result_lock.
    std::mutex _result_lock;
    std::optional<Result> _result;
    long _overwritten = 0;

    std::counting_semaphore<1 << 20> _wake{0};
    std::thread _worker;
};

}  // namespace vxr
