/*
 * Runs two receive paths behind one per-frame process() call, with the codec string choosing
 * between them. On the JPEG path process() drains the socket through ingest(), a completed frame
 * is posted to the worker, and collect() later moves the decoded picture into _image. On the H.264
 * path it pumps the component, polls its statistics and restarts a receive that is wanted but no
 * longer running. Both paths record the time of the newest picture in _last_picture_ms, which is
 * all that freshness() looks at. The codec has to be chosen before listening, because set_codec()
 * refuses a change while a receive is running.
 */
#include "net/link/net_source.h"

#include <sys/socket.h>
#include <turbojpeg.h>

#include <cerrno>
#include <chrono>

#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr const char* TAG = "NetSource";

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Ties the handle's lifetime to the object. Creation can fail and leave h null, so users test it
// before decoding.
struct TjDecompressor {
    tjhandle h = tjInitDecompress();
    ~TjDecompressor() {
        if (h) tjDestroy(h);
    }
};

}  // namespace

std::optional<Image> jpeg_decode_for_link(const std::uint8_t* data, std::size_t size, std::string* why) {
    // A TurboJPEG handle must not be used by two threads at once. One per thread gives that
    // without a lock, and it is reused from call to call.
    thread_local TjDecompressor tj;
    auto fail = [&](const std::string& reason) -> std::optional<Image> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!tj.h) return fail("no decoder");
    if (!data || size == 0 || size > MAX_FRAME_BYTES) return fail("bad size");
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    // Parses the header only, so the declared size is known before any pixel memory is reserved.
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) != 0)
        return fail(std::string("bad header: ") + tjGetErrorStr2(tj.h));
    if (w <= 0 || h <= 0 || w > MAX_DECODE_WIDTH || h > MAX_DECODE_HEIGHT)
        return fail("declares " + std::to_string(w) + "x" + std::to_string(h) + ", above " +
                    std::to_string(MAX_DECODE_WIDTH) + "x" + std::to_string(MAX_DECODE_HEIGHT));
    Image img;
    img.width = w;
    img.height = h;
    // With both sides capped at 4096, this is at most 4096 * 4096 * 4 = 67,108,864 bytes.
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    // The pitch of 0 tells TurboJPEG that rows are packed at w * 4 bytes, which is the layout the
    // resize above made room for.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(size), img.rgba.data(), w, 0, h, TJPF_RGBA,
                      TJFLAG_FASTDCT) != 0) {
        // A warning (a slightly damaged but readable picture) still gives a picture.
        if (tjGetErrorCode(tj.h) != TJERR_WARNING) return fail(std::string("decode: ") + tjGetErrorStr2(tj.h));
    }
    return img;
}

GlLinkTexture::GlLinkTexture(int width, int height) { resize(width, height); }

void GlLinkTexture::resize(int width, int height) {
    // An unchanged size keeps the current contents; valid() makes a texture without storage go on
    // to the allocation.
    if (width == _texture->width() && height == _texture->height() && _texture->valid()) return;
    std::vector<std::uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
    // Alpha is every fourth byte (3, 7, 11 and so on), so the zeroed buffer becomes opaque black
    // rather than transparent.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    _texture->allocate(width, height, TextureFormat::RGBA8, black.data());
}

bool upload_link_picture(Texture& texture, const Image& picture) {
    if (picture.empty()) return false;
    // The format has to match as well as the size, since update() is handed RGBA bytes for the
    // existing storage.
    if (texture.valid() && texture.width() == picture.width && texture.height() == picture.height &&
        texture.format() == TextureFormat::RGBA8)
        return texture.update(0, 0, picture.width, picture.height, picture.rgba.data());
    return texture.allocate(picture.width, picture.height, TextureFormat::RGBA8, picture.rgba.data());
}

NetSource::NetSource(Clock& clock, VideoLink* link, ExternalTextureFactory make_texture)
    : _clock(clock), _link(link), _make_texture(std::move(make_texture)) {
    // Gives image() and get_texture() a picture to return before the first decode; the serial
    // stays 0, so it does not count as a received one.
    _image = Image::blank(16, 9);
    _window_start_ms = _clock.now_msec();
    // Started last, because the loop uses the locks, the semaphore and the slots as soon as it
    // runs.
    _worker = std::thread([this] { _worker_loop(); });
}

NetSource::~NetSource() {
    if (_codec == "h264" && _want && _handle) {
        _comp_stop();
        _want = false;
    }
    // The callback captures this, so it must be disconnected before the object goes away.
    if (_geometry_conn && _handle) _handle->frame_geometry.disconnect(_geometry_conn);
    _socket.close();
    {
        std::lock_guard<std::mutex> g(_job_lock);
        _quit = true;
    }
    // The worker may be blocked in acquire(). This release lets it wake and see _quit, which was
    // set first; without it join() could wait forever.
    _wake.release();
    if (_worker.joinable()) _worker.join();
}

void NetSource::set_codec(const std::string& codec) {
    if (codec == _codec) return;
    if (is_listening()) {
        log_line(TAG, "set_codec('%s') while listening — ignored", codec.c_str());
        return;
    }
    if (codec == "jpeg") {
        _codec = codec;
    } else if (codec == "h264") {
        if (!_link) {
            log_line(TAG, "codec 'h264' requested but %s plugin is missing (desktop, or a pre-Stage-1 APK) — "
                          "staying on jpeg", "VextrelVideoLink");
            return;
        }
        // _handle is set only here, so a non-null value means that H.264 was selected at some
        // point with a link present.
        _handle = _link;
        _codec = codec;
    } else {
        log_line(TAG, "unknown codec '%s' — keeping '%s'", codec.c_str(), _codec.c_str());
    }
}

void NetSource::set_source_filter(const std::string& ip) {
    _source_filter = trim(ip);
    // Before a receive is wanted there is nothing to forward to; _h264_listen() applies the stored
    // filter once the receiver has started.
    if (_codec == "h264" && _want) _apply_peer_filter();
}

void NetSource::_apply_peer_filter() {
    if (!_handle) return;
    if (!_handle->set_receive_peer(_slot(), _source_filter) && !_warned_no_peer_filter) {
        _warned_no_peer_filter = true;
        log_line(TAG, "plugin has no receive peer filter — h264 pictures are taken from any sender");
    }
}

NetError NetSource::listen(int port) {
    if (_codec == "h264") {
        // An empty host makes _slot() name the TCP slot and makes _h264_listen() take the plain
        // start call.
        _srt_host.clear();
        _srt_ctrl = 0;
        return _h264_listen(port, false);
    }
    // The old socket and partial frame go first, so a listen() that fails leaves the receiver
    // closed rather than on its former port.
    _socket.close();
    _assembler.reset();
    // Port 0 passes this check; by socket convention it asks the system to pick a free port.
    if (port < 0 || port > 65535) {
        _bind_error = EINVAL;
        log_line(TAG, "could not bind UDP port %d: error %d", port, EINVAL);
        return NetError::INVALID_PARAMETER;
    }
    if (!_socket.open(_bind_ip, static_cast<std::uint16_t>(port))) {
        _bind_error = _socket.last_error();
        log_line(TAG, "could not bind UDP port %d: error %d", port, _bind_error);
        return _bind_error == EADDRINUSE ? NetError::ALREADY_IN_USE : NetError::CANT_BIND;
    }
    _bind_error = 0;
    int buf = RECV_BUF;
    // The result is not checked: listening goes on with whatever buffer the system grants. The
    // request of 1,048,576 bytes compares with 1,013,032 for a largest frame, which is 1,000,000
    // bytes plus 724 headers of 18.
    setsockopt(_socket.fd(), SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    return NetError::OK;
}

NetError NetSource::pull_srt(const std::string& host_in, int video_port, int ctrl_port) {
    if (_codec != "h264") {
        log_line(TAG, "pull_srt needs the h264 plugin — refusing");
        return NetError::UNAVAILABLE;
    }
    std::string host = trim(host_in);
    if (host.empty() || video_port < 1 || video_port > 65535 || ctrl_port < 1 || ctrl_port > 65535) {
        log_line(TAG, "pull_srt with bad target %s:%d ctrl %d — refusing", host.c_str(), video_port, ctrl_port);
        return NetError::INVALID_PARAMETER;
    }
    // Stored before the start because _slot(), the choice of start call and later re-arms all read
    // these fields.
    _srt_host = host;
    _srt_ctrl = ctrl_port;
    return _h264_listen(video_port, false);
}

// Creates the texture on first need. A factory that returns null leaves _texture empty, so the
// next call tries again.
bool NetSource::_ensure_texture() {
    if (_texture) return true;
    if (!_make_texture) return false;
    _texture = _make_texture(H264_WIDTH, H264_HEIGHT);
    if (!_texture) return false;
    if (_handle && !_geometry_conn) {
        _geometry_conn = _handle->frame_geometry.connect([this](int w, int h, const std::string& slot) {
            // The signal carries a slot name, and sizes reported for the other slot must not
            // resize this texture.
            if (slot == _slot() && _texture && w > 0 && h > 0) _texture->resize(w, h);
        });
    }
    return true;
}

// Shared by the first start and by re-arms. Only a successful first start sets _want, which is
// what lets _h264_tick() restart the receive later; a failed re-arm leaves _want set, so attempts
// continue.
NetError NetSource::_h264_listen(int port, bool rearm) {
    _port = port;
    std::string reason;
    const NetError result = NetError::CANT_CREATE;
    _ensure_texture();
    unsigned name = _texture ? _texture->gl_name() : 0;
    if (name == 0) {
        reason = "external texture has no GL name yet (id " + std::to_string(name) + ")";
    } else {
        std::optional<bool> answer;
        int w = _texture->width(), h = _texture->height();
        if (!_srt_host.empty()) {
            answer = _handle->start_receive_srt(_srt_host, port, _srt_ctrl, name, w, h);
            // An empty answer means the call is not available, while false means it was refused.
            // This case returns early, so it is logged once and not added to the failed re-arms.
            if (!answer) {
                if (!_warned_no_srt) {
                    _warned_no_srt = true;
                    log_line(TAG, "plugin has no SRT pull (pre-M3 APK) — srt pulls refused; tcp unaffected");
                }
                return result;
            }
        } else {
            answer = _handle->start_receive(port, name, w, h);
        }
        if (answer.value_or(false)) {
            _failed_rearms = 0;
            if (!rearm) _want = true;
            // Sent after each successful start, re-arms included, so a restarted receiver gets the
            // filter again.
            if (!_source_filter.empty()) _apply_peer_filter();
            return NetError::OK;
        }
        reason = "could not start receiver on port " + std::to_string(port) + " — plugin refused";
    }
    if (!rearm) {
        log_line(TAG, "h264 listen failed: %s", reason.c_str());
    } else {
        ++_failed_rearms;
        // Logs failures 1, 10, 20 and so on. With re-arms at least 4 seconds apart, that is a line
        // about every 40 seconds at most after the first ones.
        if (_failed_rearms == 1 || _failed_rearms % 10 == 0)
            log_line(TAG, "h264 rearm failed: %s (%d so far)", reason.c_str(), _failed_rearms);
    }
    return result;
}

void NetSource::_probe_api() {
    if (_api != ReceiveApi::UNKNOWN || !_handle) return;
    // Tests whether an answer came back, not what it says: a slot that answers "not receiving"
    // still selects SLOT. The choice is then kept for the life of the object.
    _api = _handle->is_receiving_slot(_slot()) ? ReceiveApi::SLOT : ReceiveApi::LEGACY;
    log_line(TAG, "slot '%s': %s receiver API", _slot().c_str(),
             _api == ReceiveApi::SLOT ? "slot-scoped" : "LEGACY whole-plugin (pre-Stage-3 APK)");
}

// Under LEGACY the question carries no slot name, so the answer is about the plugin as a whole.
bool NetSource::_comp_receiving() {
    _probe_api();
    if (_api == ReceiveApi::SLOT) return _handle->is_receiving_slot(_slot()).value_or(false);
    return _handle->is_receiving().value_or(false);
}

void NetSource::_comp_stop() {
    _probe_api();
    if (_api == ReceiveApi::SLOT)
        _handle->stop_receive_slot(_slot());
    else
        _handle->stop_receive();
}

LinkRecord NetSource::_comp_stats() {
    _probe_api();
    if (_api == ReceiveApi::SLOT) return _handle->get_stats_slot(_slot()).value_or(LinkRecord{});
    return _handle->get_stats().value_or(LinkRecord{});
}

void NetSource::stop() {
    if (_codec == "h264") {
        if (_handle) _comp_stop();
        _want = false;
        return;
    }
    _socket.close();
    _assembler.reset();
    // Drops a frame still waiting for the worker. One already taken is not recalled, and its
    // picture can still arrive through collect().
    std::lock_guard<std::mutex> g(_job_lock);
    _job.clear();
}

bool NetSource::is_listening() {
    // Reads false between a dropped receive and its re-arm, even though _want is still set.
    if (_codec == "h264") return _want && _handle && _comp_receiving();
    return _socket.is_open();
}

LinkPicture NetSource::get_texture() {
    LinkPicture p;
    if (_codec == "h264") {
        _ensure_texture();
        p.external = true;
        if (_texture) {
            p.gl_name = _texture->gl_name();
            p.width = _texture->width();
            p.height = _texture->height();
        }
        return p;
    }
    // Points at this object's own picture, whose contents a later collect() replaces. Callers
    // should not keep it beyond the NetSource.
    p.image = &_image;
    p.width = _image.width;
    p.height = _image.height;
    p.serial = _image_serial;
    return p;
}

LinkReceiveStats NetSource::get_stats() const {
    LinkReceiveStats s;
    if (_codec == "h264") {
        s.fps = link_stat(_plugin_stats, "fps");
        s.decode_ms = link_stat(_plugin_stats, "decode_ms");
        s.kbps = link_stat(_plugin_stats, "kbps");
        s.frames_dropped = link_count(_plugin_stats, "frames_dropped");
        // The component's counter can start again from zero, so the total is the sum of earlier
        // runs plus the current one.
        s.frames_ok = _frames_base + link_count(_plugin_stats, "frames_ok");
        return s;
    }
    s.fps = _fps;
    s.decode_ms = _decode_ms;
    s.kbps = _kbps;
    s.frames_ok = _frames_ok;
    s.frames_dropped = _frames_dropped;
    s.decode_failures = _decode_failures;
    return s;
}

Freshness NetSource::freshness() const {
    // A negative time means no picture yet. Otherwise an age of 249 ms is LIVE, 250 is STALE and
    // 2000 is LOST.
    if (_last_picture_ms < 0) return Freshness::LOST;
    std::int64_t age = _clock.now_msec() - _last_picture_ms;
    if (age >= LOST_MS) return Freshness::LOST;
    if (age >= STALE_MS) return Freshness::STALE;
    return Freshness::LIVE;
}

void NetSource::process(double) {
    if (_codec == "h264") {
        if (_want && _handle) _h264_tick();
    } else {
        for (int i = 0; i < MAX_DATAGRAMS_PER_FRAME && _socket.is_open(); ++i) {
            // The limit of 1401 is one byte above the largest well-formed datagram, 18 + 1382. An
            // oversized one cut to that limit has 1383 payload bytes, so a length field of 1382 is
            // refused instead of passing as a full fragment.
            auto d = _socket.receive(HEADER_SIZE + MAX_PAYLOAD + 1);
            if (!d) break;
            ingest(d->bytes.data(), d->bytes.size(), d->from.ip);
        }
        collect();
        _update_window();
    }
    // Evaluated after the receive work so that a picture taken in this call counts. The state
    // starts as LOST, so nothing is emitted until a first picture arrives.
    Freshness f = freshness();
    if (f != _last_state) {
        _last_state = f;
        state_changed.emit(f);
    }
}

void NetSource::ingest(const std::uint8_t* data, std::size_t size, const std::string& from_ip) {
    // Counted before the filters, so kbps covers every datagram passed in, refused ones included.
    _window_bytes += static_cast<long>(size);
    if (!_source_filter.empty() && from_ip != _source_filter) return;
    auto r = _assembler.ingest(data, size, stream_filter);
    // A datagram can also be ignored with a good header, when it makes the assembler give up a
    // frame; that shows up in r.dropped and is not a refusal.
    if (r.outcome == VideoFrameAssembler::Outcome::IGNORED && !r.filtered && r.check != DatagramCheck::OK) {
        ++_refused_datagrams;
        if (_refused_datagrams == 1 || _refused_datagrams % 100 == 0)
            log_line(TAG, "datagram from %s refused: %s, %d bytes (%ld so far)", from_ip.c_str(),
                     datagram_check_name(r.check), static_cast<int>(size), _refused_datagrams);
    }
    _frames_dropped += r.dropped;
    if (r.outcome == VideoFrameAssembler::Outcome::COMPLETE) _post_job(std::move(r.frame));
}

void NetSource::_post_job(std::vector<std::uint8_t> jpeg) {
    bool was_full;
    {
        std::lock_guard<std::mutex> g(_job_lock);
        // Read under the same lock as the replacement, so the worker has either taken the old
        // frame or will get the new one. Empty can stand for "no job" because a completed frame
        // has at least one byte.
        was_full = !_job.empty();
        _job = std::move(jpeg);
    }
    if (was_full)
        ++_frames_dropped;  // the replaced frame; the earlier post still stands
    else
        _wake.release();
}

void NetSource::collect() {
    std::optional<Result> result;
    long overwritten;
    {
        std::lock_guard<std::mutex> g(_result_lock);
        // Only the swap happens under the lock, so the worker is not held up by the bookkeeping
        // below.
        result.swap(_result);
        overwritten = _overwritten;
        _overwritten = 0;
    }
    _frames_dropped += overwritten;
    if (!result) return;
    _decode_ms = result->decode_ms;
    if (!result->image) {
        // The previous picture and its time stay as they are, so with repeated failures the
        // freshness runs down to STALE and LOST.
        ++_frames_dropped;
        ++_decode_failures;
        if (_decode_failures == 1 || _decode_failures % 100 == 0)
            log_line(TAG, "JPEG decode failed (%ld so far) — %s", _decode_failures, result->why.c_str());
        return;
    }
    // Same size: the picture's storage is reused, so the consumer's texture is updated in place.
    if (result->image->width == _image.width && result->image->height == _image.height)
        _image.rgba.swap(result->image->rgba);
    else
        _image = std::move(*result->image);
    ++_image_serial;
    ++_frames_ok;
    ++_window_frames;
    // This is the time of collection, not of arrival or decoding.
    _last_picture_ms = _clock.now_msec();
}

void NetSource::_update_window() {
    std::int64_t now = _clock.now_msec();
    std::int64_t elapsed = now - _window_start_ms;
    if (elapsed < 1000) return;
    // Divides by the real elapsed time, since a window closes on the first call at or after 1000
    // ms. For example, 30 frames and 250,000 bytes in 1000 ms give 30 fps and 2000 kbps, because
    // bits per millisecond equal kilobits per second.
    _fps = static_cast<double>(_window_frames) * 1000.0 / static_cast<double>(elapsed);
    _kbps = static_cast<double>(_window_bytes) * 8.0 / static_cast<double>(elapsed);
    _window_start_ms = now;
    _window_frames = 0;
    _window_bytes = 0;
}

void NetSource::_h264_tick() {
    _handle->pump_frame();
    std::int64_t now = _clock.now_msec();
    if (now - _last_poll_ms < H264_POLL_MS) return;
    _last_poll_ms = now;
    _plugin_stats = _comp_stats();
    double age = link_stat(_plugin_stats, "last_frame_msec", -1.0);
    // The statistic is an age, so 40 ms at clock 50,000 gives 49,960. The bounds skip a missing
    // value (-1) and keep the cast within range.
    if (age >= 0.0 && age < 1e12) _last_picture_ms = now - static_cast<std::int64_t>(age);
    long frames = link_count(_plugin_stats, "frames_ok");
    // A count that went down means the component restarted its counter. After 500 and then 20, the
    // base grows by 500 and get_stats() reports 520.
    if (frames < _last_frames) _frames_base += _last_frames;
    _last_frames = frames;
    if (!_comp_receiving() && now - _last_rearm_ms >= H264_REARM_MS) {
        // Stamped before the attempt, so a failed one also waits the full interval.
        _last_rearm_ms = now;
        _h264_listen(_port, true);
    }
}

void NetSource::_worker_loop() {
    for (;;) {
        _wake.acquire();
        std::vector<std::uint8_t> jpeg;
        {
            std::lock_guard<std::mutex> g(_job_lock);
            // Checked before the job is taken, so a waiting frame is discarded at shutdown instead
            // of delaying the join.
            if (_quit) return;
            jpeg.swap(_job);
        }
        // stop() can clear the slot after its wake-up was already counted, which leaves a wake
        // with nothing to decode.
        if (jpeg.empty()) continue;
        auto t0 = std::chrono::steady_clock::now();
        std::string why;
        std::optional<Image> img = jpeg_decode_for_link(jpeg.data(), jpeg.size(), &why);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (img) why.clear();
        std::lock_guard<std::mutex> g(_result_lock);
        // The main thread had not collected the earlier picture. The count is kept under this lock
        // and added to _frames_dropped by collect(), so that total stays on the main thread.
        if (_result) ++_overwritten;
        _result = Result{std::move(img), ms, std::move(why)};
    }
}

}  // namespace vxr
