/*
 * Turns the stream target's picture into outgoing video, at most one send tick per process() call.
 * start() checks the request, settles codec, transport and feed, and switches the target's redraw
 * on; process() then adds up frame time until a tick is due. On the JPEG path the tick leaves a
 * Job in _job and signals _wake, and the worker encodes, splits and sends it. On the H.264 path
 * the tick hands a texture name or RGB bytes to the VideoLink on the calling thread, and the
 * worker stays asleep. stop() ends sending but keeps the worker for the next start(); the
 * destructor joins it.
 */
#include "net/link/net_sender.h"

#include <poll.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "net/link/video_datagram.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/read_back.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr const char* TAG = "NetSender";

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // Whitespace-only input must leave here, because substr() throws when its start is npos.
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The first failure and then every 100th, so an unreachable peer cannot flood the console.
bool worth_logging(long count) { return count == 1 || count % 100 == 0; }

// Owns one TurboJPEG handle. h stays null when initialisation fails, so it has to be tested before
// use.
struct TjHandle {
    tjhandle h = nullptr;
    explicit TjHandle(bool compress) { h = compress ? tjInitCompress() : tjInitDecompress(); }
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

}  // namespace

Image stretch_image(const Image& src, int w, int h) {
    if (src.empty() || w <= 0 || h <= 0) return {};
    if (src.width == w && src.height == h) return src;
    Image out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Scaling by src.height / h keeps sy below src.height, since y is at most h - 1: going
        // from 2 rows to 4 picks rows 0, 0, 1, 1. The product is taken in long long so large
        // pictures cannot overflow int.
        int sy = static_cast<int>((static_cast<long long>(y) * src.height) / h);
        for (int x = 0; x < w; ++x) {
            int sx = static_cast<int>((static_cast<long long>(x) * src.width) / w);
            std::copy_n(src.pixel(sx, sy), 4, out.pixel(x, y));
        }
    }
    return out;
}

Image ImageStreamTarget::read_back() {
    // Calling an empty std::function would throw, so a missing source gives an empty picture.
    if (!_source.image) return {};
    return stretch_image(_source.image(), _w, _h);
}

GlStreamTarget::GlStreamTarget(RenderGraph& graph, Canvas& canvas, Font* counter_font)
    : _canvas(canvas), _font(counter_font), _target(graph, "NetSender stream", STREAM_WIDTH, STREAM_HEIGHT) {
    _target.set_update_mode(UpdateMode::DISABLED);
    _target.set_clear_color(COLOR_BLACK);
    _target.set_draw([this] { _draw(); });
}

void GlStreamTarget::set_updating(bool every_frame) {
    _target.set_update_mode(every_frame ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
}

// The picture goes first so the counter lands on top of it. The size is read at each draw, so a
// set_size() between frames is followed.
void GlStreamTarget::_draw() {
    float w = static_cast<float>(_target.width()), h = static_cast<float>(_target.height());
    if (_source.texture) _canvas.draw_texture_rect(_source.texture, {0, 0, w, h}, FitMode::STRETCH);
    if (_font && !_overlay.empty()) _canvas.draw_text(*_font, {8, 8}, _overlay, COLOR_WHITE);
}

Image GlStreamTarget::read_back() {
    // Nothing drawn yet (just switched on): nothing to read, and no complaint about an empty texture.
    if (_target.frames_drawn() == 0 || !_target.texture()->valid()) return {};
    // The vxr:: qualifier is needed: inside the class the plain name finds this member, not the
    // free function.
    return vxr::read_back(_target);
}

unsigned GlStreamTarget::gl_name() const { return _target.texture()->gl_handle(); }

std::vector<std::uint8_t> jpeg_encode_for_link(const Image& image, double quality) {
    thread_local TjHandle tj(true);
    // TurboJPEG is given no buffer length, so a pixel buffer shorter than width * height * 4 has
    // to be refused here or it would be read past its end.
    if (!tj.h || image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return {};
    // 0.75 becomes 75. 0.004 rounds to 0, which the second clamp lifts to 1, the lowest quality
    // TurboJPEG accepts.
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
    q = std::clamp(q, 1, 100);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows. With buf null the library allocates the output itself, so
    // it is released with tjFree whether or not compression succeeded.
    int rc = tjCompress2(tj.h, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &buf, &size,
                         TJSAMP_420, q, TJFLAG_FASTDCT);
    std::vector<std::uint8_t> out;
    if (rc == 0 && buf) out.assign(buf, buf + size);
    if (buf) tjFree(buf);
    return out;
}

NetSender::NetSender(Clock& clock, StreamTarget& target, VideoLink* link, JpegEncodeFn encoder)
    : _clock(clock), _target(target), _link(link), _encoder(std::move(encoder)) {
    _target.set_size(_stream_w, _stream_h);
    _target.set_updating(false);
    // The thread starts last, once the members it uses are initialised; it then sleeps on _wake
    // until a job or the quit signal comes.
    _worker = std::thread([this] { _worker_loop(); });
}

// _quit is set before the release: a worker woken earlier would find no job, sleep again and leave
// join() waiting forever. A job still in the slot is discarded, while one being sent is finished
// first.
NetSender::~NetSender() {
    if (_codec == "h264" && _active && _handle) _handle->stop_send();
    {
        std::lock_guard<std::mutex> g(_lock);
        _quit = true;
        _job.reset();
    }
    _wake.release();
    if (_worker.joinable()) _worker.join();
}

void NetSender::set_stream_size(int width, int height) {
    if (width <= 0 || height <= 0) return;
    _stream_w = width;
    _stream_h = height;
    // While the codec is h264 the size is only remembered; the next jpeg start() applies it.
    if (_codec == "jpeg") _target.set_size(width, height);
}

std::vector<std::string> NetSender::target_ips() const {
    std::vector<std::string> out;
    for (const auto& [ip, t] : _targets) out.push_back(ip);
    return out;
}

// The caller holds _lock, since the worker adds to the same window counters.
void NetSender::_restart_window_locked() {
    _window_start = _clock.now_sec();
    _window_frames = 0;
    _window_bytes = 0;
}

// Both outcomes are remembered: success in _handle, failure in _probe_failed. A failed probe is
// therefore logged once and later h264 starts are refused silently.
bool NetSender::_h264_ready() {
    if (_handle) return true;
    if (_probe_failed) return false;
    if (!_link) {
        log_line(TAG, "codec 'h264' requested but %s plugin is missing (desktop, or a pre-Stage-1 APK) — "
                      "refusing; jpeg unaffected", H264_SINGLETON);
        _probe_failed = true;
        return false;
    }
    if (!_link->get_send_stats()) {
        log_line(TAG, "%s plugin predates the send path (milestone-1 APK) — refusing h264; jpeg unaffected",
                 H264_SINGLETON);
        _probe_failed = true;
        return false;
    }
    _handle = _link;
    return true;
}

// Uses _handle unchecked, so _h264_ready() must have succeeded first; start() calls them in that
// order and has already refused srt with jpeg.
bool NetSender::_srt_ready() {
    if (!_gpu_wish) {
        log_line(TAG, "srt transport requires the GPU feed (encoder_feed=\"cpu\" is the frozen tcp baseline) — "
                      "refusing");
        return false;
    }
    // This both asks and switches: on success the link is already set to srt when _start_h264()
    // runs. No value and false both count as unavailable.
    if (_handle->set_send_transport("srt").value_or(false)) return true;
    if (!_warned_srt_missing) {
        _warned_srt_missing = true;
        log_line(TAG, "plugin has no SRT transport (pre-M3 APK) — refusing srt starts; tcp unaffected");
    }
    return false;
}

// The argument checks come before any stream state changes, so a malformed request leaves a
// running stream as it was. A link that refuses an h264 start is different: that ends in stop().
bool NetSender::start(const std::string& target_ip_in, int target_port, int stream_id, double fps, double quality,
                      const std::string& codec, const std::string& transport) {
    std::string ip = trim(target_ip_in);
    if (ip.empty()) {
        log_line(TAG, "start() with empty target ip, ignored");
        return false;
    }
    // Only address literals: a host name would have to be resolved on the worker, stalling every frame.
    if (!is_ipv4_literal(ip)) {
        log_line(TAG, "start() with bad target ip '%s', ignored", ip.c_str());
        return false;
    }
    if (target_port < 1 || target_port > 65535) {
        log_line(TAG, "start() with bad port %d, ignored", target_port);
        return false;
    }
    if (codec != "jpeg" && codec != "h264") {
        log_line(TAG, "start() with unknown codec '%s', ignored", codec.c_str());
        return false;
    }
    if (transport != "tcp" && transport != "srt") {
        log_line(TAG, "start() with unknown transport '%s', ignored", transport.c_str());
        return false;
    }
    // std::clamp does not bring a NaN into range, so the clamps further down cannot catch one.
    if (!std::isfinite(fps) || !std::isfinite(quality)) {
        log_line(TAG, "start() with non-finite fps or quality, ignored");
        return false;
    }
    if (transport == "srt" && codec == "jpeg") {
        log_line(TAG, "srt transport is h264-only (the TD leg), ignored");
        return false;
    }
    if (codec == "h264" && !_h264_ready()) return false;
    if (transport == "srt" && !_srt_ready()) return false;

    // The id travels in one byte of the Job, so 300 becomes 255 here instead of wrapping to 44.
    stream_id = std::clamp(stream_id, 0, 255);

    // The requester's own entry is removed before counting, so a sole consumer may change codec.
    // If A and B receive jpeg and A asks for h264, A is removed and refused while B keeps its
    // stream.
    if (_active && codec != _codec) {
        _targets.erase(ip);
        if (!_targets.empty()) {
            log_line(TAG, "%s start refused — %d %s consumer(s) hold the stream", codec.c_str(),
                     static_cast<int>(_targets.size()), _codec.c_str());
            return false;
        }
    }
    _transport = transport;
    _fps = std::clamp(fps, 1.0, 60.0);
    _quality = std::clamp(quality, 0.05, 1.0);

    // All targets share one stream, so a new stream id or codec drops the earlier ones instead of
    // mixing them.
    if (_active && (stream_id != _stream_id || codec != _codec)) {
        if (_codec == "h264" && _handle) _handle->stop_send();
        _targets.clear();
    }
    _stream_id = stream_id;

    if (codec == "h264") {
        // H.264 serves one target, so a repeated start replaces the running one. If the block
        // above has already stopped the link, _targets is empty and stop_send() is not called
        // twice.
        if (_codec == "h264" && _active && !_targets.empty()) _handle->stop_send();
        _targets.clear();
        _target.set_size(H264_SIZE_W, H264_SIZE_H);
        if (!_start_h264(ip, target_port)) {
            log_line(TAG, "plugin refused start_send %s:%d — not sending", ip.c_str(), target_port);
            stop();
            _target.set_size(_stream_w, _stream_h);
            return false;
        }
        _codec = "h264";
    } else {
        _codec = "jpeg";
        _target.set_size(_stream_w, _stream_h);
    }

    // Keyed by address: a second start() from the same peer updates its port and adds no
    // duplicate.
    _targets[ip] = Target{ip, target_port};
    // Only the first target resets pacing and the statistics window; peers that join a running
    // stream leave both undisturbed.
    if (!_active) {
        _active = true;
        _pace_acc = 0.0;
        std::lock_guard<std::mutex> g(_lock);
        _restart_window_locked();
    }
    _target.set_updating(true);
    return true;
}

bool NetSender::_start_h264(const std::string& ip, int port) {
    _gpu_running = false;
    // The link may still be set to srt from an earlier start, so tcp is selected explicitly.
    if (_transport != "srt") _handle->set_send_transport("tcp");
    if (_gpu_wish) {
        auto r = _handle->start_send_gpu(ip, port, H264_SIZE_W, H264_SIZE_H, _fps, H264_BITRATE_BPS);
        // Three outcomes: no value means the call does not exist, so _gpu_wish is cleared for
        // later starts too; false refuses this stream only and keeps the wish; true means the GPU
        // feed runs.
        if (!r) {
            if (!_warned_gpu_missing) {
                _warned_gpu_missing = true;
                log_line(TAG, "plugin predates the GPU feed (pre-M2.5(b) APK) — using the CPU readback feed");
            }
            _gpu_wish = false;
        } else if (*r) {
            _gpu_running = true;
            _readback_ms = 0.0;
            // Forgetting the last name makes the first tick pass the texture to the link again.
            _last_texture = 0;
            return true;
        } else if (_transport == "srt") {
            log_line(TAG, "start_send_gpu refused — srt has no cpu fallback, refusing this stream");
            return false;
        } else {
            log_line(TAG, "start_send_gpu refused — falling back to the CPU readback feed for this stream");
        }
    }
    if (_transport == "srt") return false;
    return _handle->start_send(ip, port, H264_SIZE_W, H264_SIZE_H, _fps, H264_BITRATE_BPS).value_or(false);
}

// Empties the slot so a waiting frame is not sent; a job the worker has already taken still goes
// out. _codec is kept, so get_stats() goes on reading the same path.
void NetSender::stop() {
    _active = false;
    _targets.clear();
    if (_codec == "h264" && _handle) _handle->stop_send();
    _gpu_running = false;
    _target.set_updating(false);
    std::lock_guard<std::mutex> g(_lock);
    _job.reset();
}

void NetSender::stop_target(const std::string& target_ip) {
    // Trimmed as in start(), so the key matches the stored one.
    _targets.erase(trim(target_ip));
    if (_active && _targets.empty()) stop();
}

void NetSender::set_debug_counter(bool on) {
    if (on == _debug_counter) return;
    _debug_counter = on;
    if (!on) _target.set_overlay_text("");
}

void NetSender::process(double delta_sec) {
    if (!_active) return;
    if (_debug_counter) {
        char text[64];
        std::snprintf(text, sizeof text, "%lld\nseq %d", static_cast<long long>(_clock.now_msec()), _seq);
        _target.set_overlay_text(text);
    }
    // At 24 fps the interval is about 41.7 ms. With 16.7 ms frames the sum reaches 50 on the third
    // call, a tick is sent and the remaining 8.3 ms carries over, which keeps the average rate
    // right.
    double interval = 1.0 / std::max(_fps, 0.001);
    // A NaN added here would stay in the accumulator for good, so unusable deltas are skipped.
    if (std::isfinite(delta_sec) && delta_sec > 0) _pace_acc += delta_sec;
    if (_pace_acc < interval) return;
    _pace_acc -= interval;
    _pace_acc = std::min(_pace_acc, interval);  // after a stall, one catch-up frame at most
    _send_tick();
}

void NetSender::_send_tick() {
    if (_codec == "h264" && _gpu_running) {
        unsigned name = _target.gl_name();
        // The link keeps using the texture it was given, so it is told only when the GL name
        // changes.
        if (name != _last_texture) {
            _handle->set_send_texture(name, _target.width(), _target.height());
            _last_texture = name;
        }
        ++_seq;
        return;
    }
    _capture();
}

void NetSender::_capture() {
    if (!_target.has_source()) return;
    auto t0 = std::chrono::steady_clock::now();
    Image image = _target.read_back();
    _readback_ms = ms_since(t0);
    // An empty read-back is skipped without using a sequence number or counting as dropped.
    if (image.empty()) return;

    if (_codec == "h264") {
        if (!_handle) return;
        // Drops the alpha byte: a 1280 x 720 picture shrinks from 3,686,400 to 2,764,800 bytes.
        std::vector<std::uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
        for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
            rgb[j] = image.rgba[i];
            rgb[j + 1] = image.rgba[i + 1];
            rgb[j + 2] = image.rgba[i + 2];
        }
        _handle->push_frame(rgb.data(), rgb.size(), image.width, image.height);
        ++_seq;
        return;
    }

    {
        std::lock_guard<std::mutex> g(_lock);
        if (_job) {
            ++_frames_dropped;  // the worker is still busy: drop, never queue
            return;
        }
        // The job carries its own copy of the settings and targets, so the worker never reads
        // fields the main thread may be changing.
        Job job;
        job.image = std::move(image);
        job.seq = _seq;
        job.stream = static_cast<std::uint8_t>(_stream_id);
        job.quality = _quality;
        for (const auto& [ip, t] : _targets) job.targets.push_back(t);
        _job = std::move(job);
    }
    // Reached only for accepted frames, so drops leave no gap in the numbering. The 16-bit counter
    // wraps from 65535 to 0.
    ++_seq;
    _wake.release();
}

void NetSender::_worker_loop() {
    UdpSocket socket;
    socket.open("0.0.0.0", 0);
    for (;;) {
        _wake.acquire();
        std::optional<Job> job;
        {
            std::lock_guard<std::mutex> g(_lock);
            if (_quit) break;
            // Swapping empties the slot before encoding starts, so one further frame can wait
            // while this one is processed.
            job.swap(_job);
        }
        // A wake-up without a job is normal: stop() may have emptied the slot after the signal was
        // given.
        if (!job) continue;
        _send_job(*job, socket);
    }
}

void NetSender::_send_job(Job& job, UdpSocket& socket) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> jpeg = _encoder ? _encoder(job.image, job.quality) : std::vector<std::uint8_t>{};
    double encode_ms = ms_since(t0);
    if (jpeg.empty()) {
        log_line(TAG, "JPEG encode produced no bytes, frame dropped");
        return;
    }
    if (jpeg.size() > MAX_FRAME_BYTES) {
        log_line(TAG, "frame %d bytes exceeds %d, dropped (lower quality?)", static_cast<int>(jpeg.size()),
                 static_cast<int>(MAX_FRAME_BYTES));
        return;
    }
    // Packets are built once and reused for every target.
    auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), job.stream, job.seq);
    long bytes = 0;
    for (const auto& t : job.targets) {
        if (!socket.is_open() || !is_ipv4_literal(t.ip) || t.port < 1 || t.port > 65535) {
            // No system call has failed here, so a fitting error code is chosen for the log.
            int err = socket.is_open() ? EINVAL : EBADF;
            if (worth_logging(++_bad_dest_count)) {
                if (_bad_dest_count == 1)
                    log_line(TAG, "bad destination %s:%d (err %d), frame dropped", t.ip.c_str(), t.port, err);
                else
                    log_line(TAG, "bad destination %s:%d (err %d), frame dropped (%ld so far)", t.ip.c_str(),
                             t.port, err, _bad_dest_count);
            }
            continue;
        }
        UdpEndpoint to{t.ip, static_cast<std::uint16_t>(t.port)};
        for (const auto& p : packets) {
            bool ok = socket.send_to(to, p);
            if (!ok && (errno == EAGAIN || errno == ENOBUFS)) {
                // A full send buffer: wait briefly for room rather than lose the rest of the frame.
                pollfd pfd{socket.fd(), POLLOUT, 0};
                ::poll(&pfd, 1, 20);
                ok = socket.send_to(to, p);
            }
            if (!ok) {
                // Saved at once, because logging may overwrite errno.
                int err = errno;
                if (worth_logging(++_send_fail_count)) {
                    if (_send_fail_count == 1)
                        log_line(TAG, "put_packet failed (err %d), rest of frame dropped", err);
                    else
                        log_line(TAG, "put_packet failed (err %d), rest of frame dropped (%ld so far)", err,
                                 _send_fail_count);
                }
                // Leaves only this target's packet loop; the remaining targets still get the
                // frame.
                break;
            }
            bytes += static_cast<long>(p.size());
        }
    }
    // A frame counts once however many targets it had, even if some sends failed, while bytes add
    // up over all targets. Frames dropped by the early returns above are not counted.
    std::lock_guard<std::mutex> g(_lock);
    _encode_ms = encode_ms;
    ++_frames_sent;
    ++_window_frames;
    _window_bytes += bytes;
}

LinkSendStats NetSender::get_stats() {
    LinkSendStats s;
    if (_codec == "h264" && _handle) {
        LinkRecord r = _handle->get_send_stats().value_or(LinkRecord{});
        s.fps = link_stat(r, "fps");
        s.encode_ms = link_stat(r, "encode_ms");
        s.kbps = link_stat(r, "kbps");
        s.frames_sent = link_count(r, "frames_sent");
        s.frames_dropped = link_count(r, "frames_dropped");
        s.convert_ms = link_stat(r, "convert_ms");
        s.readback_ms = _gpu_running ? 0.0 : _readback_ms;
        s.codec = "h264";
        return s;
    }
    std::lock_guard<std::mutex> g(_lock);
    double now = _clock.now_sec();
    double elapsed = now - _window_start;
    // Shorter windows would give jumpy rates, so a quick second call repeats the last values. 12
    // frames and 300,000 bytes in 0.5 s give 24 fps and 4800 kbps. Each measurement restarts the
    // window, so all callers share it.
    if (elapsed > 0.05) {
        _last_fps = static_cast<double>(_window_frames) / elapsed;
        _last_kbps = static_cast<double>(_window_bytes) * 8.0 / 1000.0 / elapsed;
        _restart_window_locked();
    }
    s.fps = _last_fps;
    s.kbps = _last_kbps;
    s.readback_ms = _readback_ms;
    s.encode_ms = _encode_ms;
    s.frames_sent = _frames_sent;
    s.frames_dropped = _frames_dropped;
    s.codec = "jpeg";
    return s;
}

}  // namespace vxr
