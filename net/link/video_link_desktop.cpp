/*
 * Sends and receives H.264 video over TCP or SRT, with one worker thread for each session and the
 * rest on the main thread. Outgoing frames come from push_frame() or process(), wait in a
 * one-place slot, and are encoded and written by SendSession::run(). Incoming bytes are decoded by
 * run_tcp() or run_srt(), posted through the main queue to _deliver(), held as the slot's single
 * pending picture and uploaded by pump_frame(). Both waiting places keep just the newest picture,
 * so a slow consumer loses frames instead of building up delay. Generation numbers discard
 * pictures posted by a session that has since been stopped or replaced.
 */
#include "net/link/video_link_desktop.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "net/link/h264_stream_guard.h"
#include "net/link/video_link_tcp.h"
#include "platform/media/h264_decoder.h"
#include "platform/media/h264_encoder.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr const char* TAG = "link";
using steady = std::chrono::steady_clock;

// libavformat polls this during blocking network calls and aborts the call on a non-zero result.
// The session destructors rely on it: they set quit and then join, and a blocked SRT open, read or
// write would otherwise hold up the main thread.
int interrupt_when_quitting(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

std::string av_error(int rc) {
    char buf[128];
    av_strerror(rc, buf, sizeof buf);
    return buf;
}

// The SRT URL is built only from an address literal and numbers, so no outside text can add options.
std::string srt_url(const std::string& ip, int port, int latency_ms) {
    // The latency option of libavformat's SRT protocol is in microseconds, hence the factor: 120
    // ms becomes latency=120000. A packet size of 1316 holds exactly seven 188-byte MPEG-TS
    // packets.
    return "srt://" + ip + ":" + std::to_string(port) + "?mode=caller&transtype=live&pkt_size=1316" +
           "&connect_timeout=2000&latency=" + std::to_string(static_cast<long long>(latency_ms) * 1000);
}

// For remote targets only. Port 0 is refused here, while start_receive() does not call this
// because 0 is a usable request when listening.
bool valid_port(int port) { return port >= 1 && port <= 65535; }

// A monotonic clock shared by all threads, so stage marks taken on a worker and on the main thread
// can be subtracted from each other.
double steady_ms() { return std::chrono::duration<double, std::milli>(steady::now().time_since_epoch()).count(); }

}  // namespace

// One outgoing stream and the worker that serves it. The main thread fills the settings before the
// thread starts and they stay unchanged afterwards, so run() reads them without the lock; the slot
// and the counters change under m.
struct VideoLinkDesktop::SendSession {
    struct Frame {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0, channels = 3;
        double pushed_ms = 0.0;  // stage marks only
    };

    std::string ip;
    int port = 0;
    H264EncoderConfig config;
    bool srt = false;
    // Chooses the feed: when set, push_frame() ignores its input and process() supplies the
    // frames, and the other way round when clear.
    bool gpu = false;
    int latency_ms = 120;
    VideoLinkDesktop::StageMark mark;

    std::mutex m;
    std::condition_variable cv;
    std::optional<Frame> slot;  // newest frame not yet encoded
    std::atomic<bool> quit{false};
    // Under m.
    long frames_sent = 0, frames_dropped = 0, bytes = 0;
    double encode_ms = 0, convert_ms = 0;
    // Main thread: the statistics window.
    std::int64_t window_ms = 0;
    long window_frames0 = 0, window_bytes0 = 0;
    double fps = 0, kbps = 0;

    std::thread thread;

    // Never waits for the encoder or the network: the lock covers only a swap of the slot. If
    // frames A, B and C arrive while the worker is busy, C is encoded next and frames_dropped
    // grows by two.
    void push(Frame&& f) {
        if (mark) f.pushed_ms = steady_ms();
        {
            std::lock_guard<std::mutex> g(m);
            if (slot) ++frames_dropped;  // a newer frame replaces one not yet encoded
            slot = std::move(f);
        }
        cv.notify_one();
    }

    // The worker uses this object through a raw pointer, so it must be joined before any member
    // goes away. A frame still waiting in the slot is discarded.
    ~SendSession() {
        quit = true;
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }

    void run();
};

// The encoder is opened once and outlives reconnects; only the transport is torn down and rebuilt.
// Connecting happens when a frame is available, so with no frames coming in there are no
// connection attempts.
void VideoLinkDesktop::SendSession::run() {
    H264Encoder encoder;
    if (!encoder.open(config)) {
        log_line(TAG, "h264 send to %s:%d could not start the encoder", ip.c_str(), port);
        return;
    }
    LinkTcpStream tcp;
    AVFormatContext* mux = nullptr;
    AVPacket* pkt = av_packet_alloc();
    bool connected = false;
    auto next_try = steady::now();
    long failures = 0;

    // Serves both transports and a half-finished open_srt(). The I/O context has to be closed
    // first, because avformat_free_context() does not close it, and clearing mux lets a second
    // call skip the muxer part.
    auto disconnect = [&] {
        tcp.close();
        if (mux) {
            if (mux->pb) avio_closep(&mux->pb);
            avformat_free_context(mux);
            mux = nullptr;
        }
        connected = false;
    };
    auto open_srt = [&]() -> bool {
        std::string url = srt_url(ip, port, latency_ms);
        if (avformat_alloc_output_context2(&mux, nullptr, "mpegts", nullptr) < 0 || !mux) return false;
        // Set before avio_open2() so that a stop can already break off the connection attempt.
        mux->interrupt_callback = AVIOInterruptCB{interrupt_when_quitting, &quit};
        AVStream* st = avformat_new_stream(mux, nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_H264;
        st->codecpar->width = config.width;
        st->codecpar->height = config.height;
        st->time_base = AVRational{1, 90000};
        int rc = avio_open2(&mux->pb, url.c_str(), AVIO_FLAG_WRITE, &mux->interrupt_callback, nullptr);
        if (rc < 0) {
            disconnect();
            return false;
        }
        // Hands each packet to the network as soon as it is muxed; otherwise small pictures could
        // sit in the output buffer and add delay.
        mux->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        if (avformat_write_header(mux, nullptr) < 0) {
            disconnect();
            return false;
        }
        return true;
    };
    auto write_srt = [&](const H264Packet& p) -> bool {
        av_packet_unref(pkt);
        if (av_new_packet(pkt, static_cast<int>(p.bytes.size())) < 0) return false;
        std::memcpy(pkt->data, p.bytes.data(), p.bytes.size());
        // Read back from the stream because avformat_write_header() may replace the requested time
        // base. Packet times come in 90 kHz units, so a pts of 45000 is half a second whatever
        // base the muxer chose.
        AVRational tb = mux->streams[0]->time_base;
        // One value serves as both decode and display time, which is valid only while the encoder
        // emits pictures in display order, that is without B-frames.
        pkt->pts = pkt->dts = av_rescale_q(p.pts, AVRational{1, 90000}, tb);
        pkt->stream_index = 0;
        if (p.key) pkt->flags |= AV_PKT_FLAG_KEY;
        // av_write_frame() does not take over the packet, so it still has to be unreferenced here
        // before its next use.
        bool ok = av_write_frame(mux, pkt) >= 0;
        av_packet_unref(pkt);
        return ok;
    };

    std::vector<H264Packet> packets;
    long encoded = 0;
    while (!quit) {
        Frame f;
        {
            std::unique_lock<std::mutex> lk(m);
            // quit is set without holding m, so its notification can arrive just before the wait
            // begins. The 100 ms limit ensures that it is noticed anyway.
            cv.wait_for(lk, std::chrono::milliseconds(100), [&] { return quit.load() || slot.has_value(); });
            if (quit) break;
            if (!slot) continue;
            // Moved out so that encoding and network writes run without the lock and push() can
            // refill the slot meanwhile.
            f = std::move(*slot);
            slot.reset();
        }
        const double taken_ms = mark ? steady_ms() : 0.0;
        // Frames that arrive between attempts are counted as dropped without being encoded. After
        // a failed attempt the next one waits a second, while after a lost connection the next
        // frame may reconnect at once.
        if (!connected) {
            if (steady::now() >= next_try) {
                int err = 0;
                connected = srt ? open_srt() : tcp.connect(ip, port, 1000, &err);
                if (connected) {
                    failures = 0;
                    encoder.force_key_frame();  // a joining receiver needs a key frame first
                    log_line(TAG, "h264 send connected to %s:%d over %s", ip.c_str(), port, srt ? "srt" : "tcp");
                } else {
                    next_try = steady::now() + std::chrono::seconds(1);
                    // Logs failures 1, 10, 20 and so on, so an absent receiver does not flood the
                    // log. The count returns to zero on a successful connection.
                    if (++failures == 1 || failures % 10 == 0)
                        log_line(TAG, "h264 send to %s:%d over %s not connected (%s), retrying every second (%ld so far)",
                                 ip.c_str(), port, srt ? "srt" : "tcp", srt ? "srt" : std::strerror(err), failures);
                }
            }
            if (!connected) {
                std::lock_guard<std::mutex> g(m);
                ++frames_dropped;
                continue;
            }
        }
        packets.clear();
        if (!encoder.encode(f.pixels.data(), f.width, f.height, f.channels, packets)) {
            std::lock_guard<std::mutex> g(m);
            ++frames_dropped;
            continue;
        }
        // Numbers only frames that were really encoded, so all marks with one serial belong to the
        // same picture and dropped frames leave no gaps.
        const long serial = encoded++;
        if (mark) {
            mark("pushed", serial, f.pushed_ms);
            mark("taken", serial, taken_ms);
            // Computed, not measured: the time the frame was taken plus the conversion time
            // reported by the encoder. Taken at 1000.0 with 1.5 ms of conversion gives 1001.5.
            // Time spent connecting in between is not included.
            mark("converted", serial, taken_ms + encoder.last_convert_ms());
            mark("encoded", serial, steady_ms());
        }
        bool ok = true;
        long sent = 0;
        for (const auto& p : packets) {
            ok = srt ? write_srt(p) : tcp.write_all(p.bytes.data(), p.bytes.size(), 1000);
            if (ok && !srt) {
                // An access-unit delimiter right after each picture: a byte-stream parser on the other
                // end sees the picture end now instead of when the next one begins (one frame sooner).
                static const std::uint8_t AUD[] = {0, 0, 0, 1, 9, 0xF0};
                ok = tcp.write_all(AUD, sizeof AUD, 1000);
                sent += static_cast<long>(sizeof AUD);
            }
            if (!ok) break;
            sent += static_cast<long>(p.bytes.size());
        }
        if (ok && mark) mark("written", serial, steady_ms());
        // The rest of this picture's packets are abandoned. The next successful connection forces
        // a key frame, so the receiver does not depend on pictures it never got.
        if (!ok) {
            log_line(TAG, "h264 send to %s:%d lost, reconnecting", ip.c_str(), port);
            disconnect();
            next_try = steady::now();
        }
        std::lock_guard<std::mutex> g(m);
        if (ok) ++frames_sent;
        else ++frames_dropped;
        // Includes packets written before a failure, so bytes can grow for a frame that is counted
        // as dropped.
        bytes += sent;
        encode_ms = encoder.last_encode_ms();
        convert_ms = encoder.last_convert_ms();
    }
    // The trailer is written through the open I/O context, so it has to come before disconnect().
    // For SRT, connected implies that the header was written, which the trailer requires.
    if (mux && connected) av_write_trailer(mux);
    disconnect();
    av_packet_free(&pkt);
}

// One incoming stream and its worker. The counters are atomics because the main thread reads them
// for statistics while the worker updates them; peer_filter is a string and needs m.
struct VideoLinkDesktop::ReceiveSession {
    std::string slot;
    std::uint64_t generation = 0;
    int port = 0;
    std::string host;  // SRT only
    int latency_ms = 120;
    int max_w = 3840, max_h = 2160;
    // Opening it on the main thread lets start_receive() report a bind failure directly and learn
    // the actual port before the worker exists.
    LinkTcpListener listener;  // TCP only; opened on the main thread

    std::atomic<bool> quit{false};
    std::atomic<bool> receiving{false};
    std::atomic<long> bytes{0};
    std::atomic<long> refused{0};
    std::atomic<double> decode_ms{0.0};
    std::mutex m;
    std::string peer_filter;  // under m

    VideoLinkDesktop::StageMark mark;
    VideoLinkDesktop* owner = nullptr;
    MainQueue* queue = nullptr;
    std::weak_ptr<void> token;
    std::thread thread;

    ~ReceiveSession() {
        quit = true;
        if (thread.joinable()) thread.join();
    }

    // Returns a copy, so the worker can compare and log the address without holding the lock
    // against set_receive_peer().
    std::string filter() {
        std::lock_guard<std::mutex> g(m);
        return peer_filter;
    }
    // Runs on the worker, while the posted lambda runs on the main thread. Slot name and
    // generation are captured by value because this session may be gone by then; the token guards
    // the raw owner pointer.
    void post(long serial, Image&& picture) {
        queue->post(token, [o = owner, s = slot, gen = generation, serial, p = std::move(picture)]() mutable {
            o->_deliver(s, gen, serial, std::move(p));
        });
    }
    void run_tcp();
    void run_srt();
};

// Keeps listening for the whole session, so a sender may leave and return, or be replaced, without
// a new start_receive(). The decoder exists whenever conn is open, because take() sets both
// together.
void VideoLinkDesktop::ReceiveSession::run_tcp() {
    std::unique_ptr<H264Decoder> decoder;
    // What the decoder may hold of a stream that never completes a picture is bounded.
    H264StreamGuard guard;
    LinkTcpStream conn;
    std::vector<std::uint8_t> buf(64 * 1024);
    long strangers = 0;
    auto take = [&](LinkTcpStream&& s) {
        // The check comes before conn is touched, so a refused sender cannot displace the one
        // being received.
        std::string want = filter();
        if (!want.empty() && s.peer_ip() != want) {
            if (++strangers == 1 || strangers % 100 == 0)
                log_line(TAG, "h264 receive on tcp %d refused a sender at %s (expecting %s, %ld so far)", port,
                         s.peer_ip().c_str(), want.c_str(), strangers);
            return;
        }
        log_line(TAG, "h264 sender %s connected on tcp %d", s.peer_ip().c_str(), port);
        conn = std::move(s);
        decoder = std::make_unique<H264Decoder>(max_w, max_h);  // a new stream starts clean
        guard = H264StreamGuard();
    };
    double read_ms = 0.0;
    long decoded = 0;
    auto on_picture = [&](Image&& p) {
        if (mark) {
            mark("read", decoded, read_ms);
            mark("decoded", decoded, steady_ms());
        }
        post(decoded++, std::move(p));
    };
    while (!quit) {
        if (!conn.is_open()) {
            // Accepting and reading use short limits so that the loop keeps coming back to test
            // quit, on which the destructor's join depends.
            LinkTcpStream s = listener.accept(100);
            if (s.is_open()) take(std::move(s));
            continue;
        }
        // A newer sender replaces the current one (every accepted start restarts the peer's send).
        LinkTcpStream s = listener.accept(0);
        if (s.is_open()) take(std::move(s));
        // Checked again on each pass, because the filter can change while a sender is connected; a
        // sender that no longer matches is cut off here.
        std::string want = filter();
        if (!want.empty() && conn.peer_ip() != want) {
            conn.close();
            continue;
        }
        long n = conn.read_some(buf.data(), buf.size(), 50);
        if (n < 0) {
            log_line(TAG, "h264 sender %s left tcp %d", conn.peer_ip().c_str(), port);
            conn.close();
            continue;
        }
        if (n == 0) continue;
        if (mark) read_ms = steady_ms();
        bytes += n;
        long before = decoder->refused_pictures();
        guard.push(
            buf.data(), static_cast<std::size_t>(n),
            [&](const std::uint8_t* p, std::size_t k) { return decoder->feed(p, k, on_picture); },
            [&] { decoder = std::make_unique<H264Decoder>(max_w, max_h); });
        refused += decoder->refused_pictures() - before;
        decode_ms = decoder->last_decode_ms();
    }
    listener.close();
}

// Makes a single attempt and does not reconnect. When the pull fails or ends, receiving turns
// false but the session object stays until the slot is stopped or started again.
void VideoLinkDesktop::ReceiveSession::run_srt() {
    receiving = true;
    std::string url = srt_url(host, port, latency_ms);
    // Allocated by hand rather than inside avformat_open_input(), so that the interrupt callback
    // is already in place while the connection is being made.
    AVFormatContext* demux = avformat_alloc_context();
    demux->interrupt_callback = AVIOInterruptCB{interrupt_when_quitting, &quit};
    const AVInputFormat* ts = av_find_input_format("mpegts");
    int rc = avformat_open_input(&demux, url.c_str(), ts, nullptr);
    if (rc < 0) {
        // An aborted call also returns an error, so quit tells a requested stop from a real
        // failure and keeps the former out of the log.
        if (!quit) log_line(TAG, "srt pull from %s:%d failed: %s", host.c_str(), port, av_error(rc).c_str());
        receiving = false;
        return;  // avformat_open_input freed the context
    }
    log_line(TAG, "srt pull from %s:%d connected", host.c_str(), port);
    H264Decoder decoder(max_w, max_h);
    AVPacket* pkt = av_packet_alloc();
    long decoded = 0;
    auto on_picture = [&](Image&& p) { post(decoded++, std::move(p)); };
    while (!quit) {
        rc = av_read_frame(demux, pkt);
        if (rc < 0) {
            if (!quit) log_line(TAG, "srt pull from %s:%d ended: %s", host.c_str(), port, av_error(rc).c_str());
            break;
        }
        AVStream* st = demux->streams[pkt->stream_index];
        // Looked up per packet because a transport stream can carry other streams, such as audio;
        // their packets are discarded and not counted in bytes.
        if (st->codecpar->codec_id == AV_CODEC_ID_H264) {
            bytes += pkt->size;
            long before = decoder.refused_pictures();
            decoder.decode_packet(pkt->data, static_cast<std::size_t>(pkt->size), on_picture);
            refused += decoder.refused_pictures() - before;
            decode_ms = decoder.last_decode_ms();
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&demux);
    receiving = false;
}

VideoLinkDesktop::VideoLinkDesktop(Clock& clock, MainQueue& queue, VideoLinkDesktopOptions options)
    : _clock(clock), _queue(queue), _options(std::move(options)) {
    // Indexing creates the entries, so both slots accept a peer filter and return full statistics
    // before their first start. Functions that use find() treat other names as unknown.
    _slots[RECEIVE_SLOT_TCP];
    _slots[RECEIVE_SLOT_SRT];
}

// Joins the workers first, while the queue reference, the slots and the lifetime token they use
// still exist.
VideoLinkDesktop::~VideoLinkDesktop() {
    _send.reset();
    for (auto& [name, s] : _slots) s.session.reset();
}

// ---- sending ----

std::optional<LinkRecord> VideoLinkDesktop::get_send_stats() {
    LinkRecord r{{"fps", 0}, {"encode_ms", 0}, {"kbps", 0}, {"frames_sent", 0}, {"frames_dropped", 0},
                 {"convert_ms", 0}};
    // With no send running the caller gets a record of zeros, not nullopt.
    if (!_send) return r;
    long sent, dropped, bytes;
    {
        std::lock_guard<std::mutex> g(_send->m);
        sent = _send->frames_sent;
        dropped = _send->frames_dropped;
        bytes = _send->bytes;
        r["encode_ms"] = _send->encode_ms;
        r["convert_ms"] = _send->convert_ms;
    }
    std::int64_t now = _clock.now_msec();
    std::int64_t elapsed = now - _send->window_ms;
    // Rates are refreshed by polling, at most every 500 ms; calls in between return the previous
    // values. Bytes times 8 over milliseconds gives kbit/s directly: 125000 bytes in 500 ms are
    // 2000 kbps, and 15 frames in that time are 30 fps.
    if (elapsed >= 500) {
        _send->fps = static_cast<double>(sent - _send->window_frames0) * 1000.0 / static_cast<double>(elapsed);
        _send->kbps = static_cast<double>(bytes - _send->window_bytes0) * 8.0 / static_cast<double>(elapsed);
        _send->window_ms = now;
        _send->window_frames0 = sent;
        _send->window_bytes0 = bytes;
    }
    r["fps"] = _send->fps;
    r["kbps"] = _send->kbps;
    r["frames_sent"] = static_cast<double>(sent);
    r["frames_dropped"] = static_cast<double>(dropped);
    return r;
}

// Affects the next start only, since a running session keeps its own copy. The result
// distinguishes an unavailable transport (nullopt) from an unknown name (false), and both leave
// the current choice unchanged.
std::optional<bool> VideoLinkDesktop::set_send_transport(const std::string& transport) {
    if (transport == "srt") {
        if (!_options.has_srt) return std::nullopt;
        _send_transport = "srt";
        return true;
    }
    if (transport == "tcp") {
        _send_transport = "tcp";
        return true;
    }
    return false;
}

// A true result means the values were accepted and the worker started; opening the encoder and
// connecting happen later on that worker and show up in the log and statistics.
bool VideoLinkDesktop::_start_session(const std::string& ip, int port, int width, int height, double fps,
                                      int bitrate_bps, bool gpu) {
    // Done before the checks, so a refused call also ends the previous send. This joins the old
    // worker.
    _send.reset();
    // isfinite() is needed beside fps <= 0 because every ordered comparison with NaN is false,
    // which would let it through.
    if (!is_ipv4_literal(ip) || !valid_port(port) || width < 16 || height < 16 || width > 4096 ||
        height > 4096 || (width & 1) || (height & 1) || !std::isfinite(fps) || fps <= 0 || bitrate_bps <= 0) {
        log_line(TAG, "h264 send refused: bad target or format %s:%d %dx%d", ip.c_str(), port, width, height);
        return false;
    }
    auto s = std::make_unique<SendSession>();
    s->ip = ip;
    s->port = port;
    s->config = H264EncoderConfig{width, height, std::min(fps, 120.0), bitrate_bps, _options.preset};
    s->srt = _send_transport == "srt";
    s->gpu = gpu;
    s->latency_ms = _options.srt_latency_ms;
    s->mark = _mark;
    s->window_ms = _clock.now_msec();
    // The pointer stays valid when the unique_ptr moves into _send, since only ownership moves.
    // The thread starts after the last field is set, so run() sees complete settings.
    SendSession* raw = s.get();
    s->thread = std::thread([raw] { raw->run(); });
    _send = std::move(s);
    _gpu_acc = 0.0;
    return true;
}

std::optional<bool> VideoLinkDesktop::start_send_gpu(const std::string& ip, int port, int width, int height,
                                                     double fps, int bitrate_bps) {
    if (!_options.has_gpu_feed || !_reader) return std::nullopt;
    // Forgets the texture of an earlier send. process() does nothing until set_send_texture() is
    // called again after this start.
    _send_texture = 0;
    return _start_session(ip, port, width, height, fps, bitrate_bps, true);
}

void VideoLinkDesktop::set_send_texture(unsigned gl_name, int width, int height) {
    _send_texture = gl_name;
    _send_tex_w = width;
    _send_tex_h = height;
}

std::optional<bool> VideoLinkDesktop::start_send(const std::string& ip, int port, int width, int height,
                                                 double fps, int bitrate_bps) {
    return _start_session(ip, port, width, height, fps, bitrate_bps, false);
}

void VideoLinkDesktop::push_frame(const std::uint8_t* rgb, std::size_t size, int width, int height) {
    if (!_send || _send->gpu || !rgb || width <= 0 || height <= 0 || width > 8192 || height > 8192) return;
    // The buffer must be tightly packed RGB without row padding: 640x480 needs exactly 921600
    // bytes. The limit of 8192 per side above keeps the product well within range.
    if (size != static_cast<std::size_t>(width) * height * 3) {
        log_warn_once("link.push_frame.size", TAG, "push_frame with %zu bytes for %dx%d RGB — ignored", size,
                      width, height);
        return;
    }
    SendSession::Frame f;
    // Copied, because the worker reads the pixels after this call has returned.
    f.pixels.assign(rgb, rgb + size);
    f.width = width;
    f.height = height;
    f.channels = 3;
    _send->push(std::move(f));
}

void VideoLinkDesktop::stop_send() {
    _send.reset();
    _send_texture = 0;
}

// Turns the display rate into the send rate by accumulating time, with at most one texture read
// per call.
void VideoLinkDesktop::process(double delta_sec) {
    if (!_send || !_send->gpu || !_reader || _send_texture == 0) return;
    double interval = 1.0 / std::max(_send->config.fps, 0.001);
    if (std::isfinite(delta_sec) && delta_sec > 0) _gpu_acc += delta_sec;
    if (_gpu_acc < interval) return;
    // Keeps the remainder so the average rate holds, but caps it at one interval. At 50 fps the
    // interval is 20 ms; after a 200 ms stall the remaining 180 ms shrink to 20, giving one
    // catch-up frame instead of nine.
    _gpu_acc = std::min(_gpu_acc - interval, interval);
    Image img = _reader(_send_texture, _send_tex_w, _send_tex_h);
    if (img.empty()) return;
    SendSession::Frame f;
    f.width = img.width;
    f.height = img.height;
    f.channels = 4;
    f.pixels = std::move(img.rgba);
    _send->push(std::move(f));
}

// ---- receiving ----

std::optional<bool> VideoLinkDesktop::start_receive(int port, unsigned texture, int, int) {
    SlotState& st = _slots[RECEIVE_SLOT_TCP];
    // The old session has to release its listener before the same port can be bound again. If
    // listening then fails, the slot stays stopped.
    stop_receive_slot(RECEIVE_SLOT_TCP);
    auto s = std::make_unique<ReceiveSession>();
    int err = 0;
    if (!s->listener.listen(_options.bind_ip, port, &err)) {
        log_line(TAG, "h264 receive could not listen on tcp %d: %s", port, std::strerror(err));
        return false;
    }
    // The listener's port rather than the argument, as the two differ when port 0 was requested.
    s->port = s->listener.port();
    s->peer_filter = st.peer_filter;
    _launch_receive(RECEIVE_SLOT_TCP, std::move(s), texture, &ReceiveSession::run_tcp);
    return true;
}

std::optional<bool> VideoLinkDesktop::start_receive_srt(const std::string& host, int port, int /*ctrl_port*/,
                                                        unsigned texture, int, int) {
    // The control port is not used by this stand-in: the pull needs only the video address.
    if (!_options.has_srt) return std::nullopt;
    // Checked before the slot is stopped, so a refused call leaves a running pull untouched.
    if (!is_ipv4_literal(host) || !valid_port(port)) {
        log_line(TAG, "srt pull refused: bad target '%s':%d", host.c_str(), port);
        return false;
    }
    stop_receive_slot(RECEIVE_SLOT_SRT);
    auto s = std::make_unique<ReceiveSession>();
    s->host = host;
    s->port = port;
    s->latency_ms = _options.srt_latency_ms;
    _launch_receive(RECEIVE_SLOT_SRT, std::move(s), texture, &ReceiveSession::run_srt);
    return true;
}

// Fills what every receive session shares, starts its thread and resets the slot's statistics.
void VideoLinkDesktop::_launch_receive(const std::string& slot, std::unique_ptr<ReceiveSession> s, unsigned texture,
                                       void (ReceiveSession::*run)()) {
    SlotState& st = _slots[slot];
    s->slot = slot;
    // Stopping also raises the number. A slot at generation 3 goes to 4 on stop and 5 here, so
    // pictures still queued with 3 no longer match in _deliver().
    s->generation = ++st.generation;
    s->max_w = _options.max_width;
    s->max_h = _options.max_height;
    s->owner = this;
    s->mark = _mark;
    s->queue = &_queue;
    s->token = _alive.token();
    // Set before the thread starts, so the slot counts as receiving at once and a quick failure in
    // run_srt() is not overwritten with true.
    s->receiving = true;
    ReceiveSession* raw = s.get();
    s->thread = std::thread([raw, run] { (raw->*run)(); });
    st.session = std::move(s);
    st.texture = texture;
    st.frames_ok = 0;
    st.window_start_ms = _clock.now_msec();
    st.window_frames = 0;
    st.window_bytes_base = 0;
}

// Reports that the worker is active, not that pictures arrive: a TCP slot counts as receiving
// while it still waits for a sender.
bool VideoLinkDesktop::_receiving(const std::string& slot) const {
    auto it = _slots.find(slot);
    return it != _slots.end() && it->second.session && it->second.session->receiving.load();
}

std::optional<bool> VideoLinkDesktop::is_receiving_slot(const std::string& slot) {
    if (!_options.has_slot_api) return std::nullopt;
    return _receiving(slot);
}

void VideoLinkDesktop::stop_receive_slot(const std::string& slot) {
    auto it = _slots.find(slot);
    if (it == _slots.end()) return;
    // Joins the worker, so once the generation is raised below nothing new can be posted by the
    // old session.
    it->second.session.reset();
    ++it->second.generation;  // pictures still on their way are dropped
    it->second.pending.reset();
}

std::optional<LinkRecord> VideoLinkDesktop::get_stats_slot(const std::string& slot) {
    auto it = _slots.find(slot);
    if (it == _slots.end()) return LinkRecord{};
    SlotState& st = it->second;
    std::int64_t now = _clock.now_msec();
    long bytes = st.session ? st.session->bytes.load() : 0;
    long refused = st.session ? st.session->refused.load() : 0;
    std::int64_t elapsed = now - st.window_start_ms;
    if (elapsed >= 500) {
        st.fps = static_cast<double>(st.window_frames) * 1000.0 / static_cast<double>(elapsed);
        st.kbps = static_cast<double>(bytes - st.window_bytes_base) * 8.0 / static_cast<double>(elapsed);
        st.window_start_ms = now;
        st.window_frames = 0;
        st.window_bytes_base = bytes;
    }
    // The first value is the age of the last pumped picture, not a timestamp, and stays -1 until
    // one has been pumped.
    return LinkRecord{{"last_frame_msec", st.last_frame_ms < 0 ? -1.0 : static_cast<double>(now - st.last_frame_ms)},
                      {"frames_ok", static_cast<double>(st.frames_ok)},
                      {"fps", st.fps},
                      {"decode_ms", st.session ? st.session->decode_ms.load() : 0.0},
                      {"kbps", st.kbps},
                      {"frames_dropped", static_cast<double>(st.frames_dropped + refused)}};
}

// Runs on the main thread when the queue is drained, so it touches the slot without a lock.
// Outdated pictures are discarded without being counted as dropped.
void VideoLinkDesktop::_deliver(const std::string& slot, std::uint64_t generation, long serial, Image&& picture) {
    auto it = _slots.find(slot);
    if (it == _slots.end() || it->second.generation != generation) return;
    if (it->second.pending) ++it->second.frames_dropped;  // not pumped in time: the newest wins
    if (_mark) _mark("delivered", serial, steady_ms());
    it->second.pending = std::move(picture);
    it->second.pending_serial = serial;
}

void VideoLinkDesktop::pump_frame() {
    for (auto& [name, st] : _slots) {
        if (!st.pending) continue;
        // Taken out and cleared first, so each picture is uploaded once and a slot without a new
        // one keeps its texture as it is.
        Image picture = std::move(*st.pending);
        st.pending.reset();
        // Emitted before the upload, so listeners know the new size first. The stored size
        // survives a restart, so a new session with the same dimensions emits nothing.
        if (picture.width != st.width || picture.height != st.height) {
            st.width = picture.width;
            st.height = picture.height;
            frame_geometry.emit(picture.width, picture.height, name);
        }
        if (_mark) _mark("pumped", st.pending_serial, steady_ms());
        if (_upload) _upload(st.texture, picture);
        if (_mark) _mark("uploaded", st.pending_serial, steady_ms());
        ++st.frames_ok;
        ++st.window_frames;
        st.last_frame_ms = _clock.now_msec();
    }
}

std::optional<bool> VideoLinkDesktop::set_receive_peer(const std::string& slot, const std::string& ip) {
    if (!_options.has_receive_peer) return std::nullopt;
    if (!ip.empty() && !is_ipv4_literal(ip)) return false;
    auto it = _slots.find(slot);
    if (it == _slots.end()) return false;
    // Stored in the slot for later starts and, below, in the running session, where run_tcp()
    // picks it up on its next pass. An empty address removes the restriction.
    it->second.peer_filter = ip;
    if (it->second.session) {
        std::lock_guard<std::mutex> g(it->second.session->m);
        it->second.session->peer_filter = ip;
    }
    return true;
}

std::optional<bool> VideoLinkDesktop::set_srt_latency(int ms) {
    if (!_options.has_srt_latency) return std::nullopt;
    // Out-of-range values are clamped and still answered with true: 5 becomes 10 and 9000 becomes
    // 4000. Sessions copy the value when they start, so a running one is unaffected.
    _options.srt_latency_ms = std::clamp(ms, 10, 4000);
    return true;
}

int VideoLinkDesktop::receive_port(const std::string& slot) const {
    auto it = _slots.find(slot);
    if (it == _slots.end() || !it->second.session) return 0;
    // The local listening port for a TCP slot, but the remote port for an SRT pull; 0 stands for
    // no session.
    return it->second.session->port;
}

}  // namespace vxr
