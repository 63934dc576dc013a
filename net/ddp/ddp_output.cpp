#include "net/ddp/ddp_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr {
namespace {
constexpr const char* TAG = "DdpOutput";
}

DdpOutput::DdpOutput(const Clock& clock, std::string bind_ip, std::string broadcast_ip,
                     std::unique_ptr<DdpScaler> scaler)
    : _clock(clock), _bind_ip(std::move(bind_ip)), _broadcast_ip(std::move(broadcast_ip)), _scaler(std::move(scaler)) {}

DdpOutput::~DdpOutput() { _socket.close(); }

DdpPictureSource* DdpOutput::_active() const {
    if (_mode == Mode::INDEPENDENT && _independent) return _independent;
    return _mirror;
}

void DdpOutput::_rebind() {
    if (!_stages_built || !_scaler) return;
    DdpPictureSource* src = _active();
    _scaler->set_input(src);
    bool direct = src && src->width() == PANEL_WIDTH && src->height() == PANEL_HEIGHT;
    _scaler->set_updating(_enabled && src && !direct);
}

void DdpOutput::set_source(DdpPictureSource* source) {
    _mirror = source;
    _rebind();
}

void DdpOutput::set_independent_source(DdpPictureSource* source) {
    _independent = source;
    _rebind();
}

void DdpOutput::set_mode(Mode mode) {
    _mode = mode;
    if (mode == Mode::INDEPENDENT && !_independent)
        log_line(TAG, "INDEPENDENT selected but no independent source is set — falling back to MIRROR.");
    _rebind();
}

void DdpOutput::set_fit_mode(FitMode fit) {
    _fit = fit;
    if (_stages_built && _scaler) _scaler->set_fit_mode(fit);
}

bool DdpOutput::_open_socket() {
    if (_socket.is_open()) return true;
    if (!_socket.open(_bind_ip, 0)) {
        log_line(TAG, "could not bind for replies — status and discovery will be unavailable, frames are unaffected");
        // Any local port will do for sending alone.
        if (!_socket.open("0.0.0.0", 0)) {
            std::string reason = "cannot reach " + target_ip + ":" + std::to_string(target_port) + " (error " +
                                 std::to_string(_socket.last_error()) + ")";
            log_line(TAG, "%s", reason.c_str());
            output_failed.emit(reason);
            return false;
        }
    }
    // The panel address is an IPv4 literal; anything else cannot be aimed at.
    if (!is_ipv4_literal(target_ip) || target_port < 1 || target_port > 65535) {
        std::string reason = "cannot reach " + peer_text(target_ip) + ":" + std::to_string(target_port) + " (error " +
                             std::to_string(EINVAL) + ")";
        log_line(TAG, "%s", reason.c_str());
        _socket.close();
        output_failed.emit(reason);
        return false;
    }
    return true;
}

void DdpOutput::set_enabled(bool on) {
    if (_applying) return;  // a handler of output_failed switching it again
    _applying = true;
    _enabled = on;
    if (on) {
        if (_open_socket()) {
            if (!_stages_built && _scaler) {
                _stages_built = true;
                _scaler->set_fit_mode(_fit);
            }
            _rebind();
        } else {
            _enabled = false;
        }
    }
    if (!_enabled) {
        if (_stages_built && _scaler) _scaler->set_updating(false);
        _socket.close();
        _in_flight = false;
    }
    _applying = false;
}

double DdpOutput::get_status_age() const {
    if (_status_sec < 0) return -1.0;
    return _clock.now_sec() - _status_sec;
}

void DdpOutput::reset_counters() {
    _frames_sent = 0;
    _sequence = 0;
    _next_frame_sec = 0.0;
    _status = Json::object();
    _status_sec = -1.0;
}

void DdpOutput::discover() {
    if (!_socket.is_open()) return;
    _socket.set_broadcast(true);
    DdpPacket q = ddp_status_query();
    _socket.send_to({_broadcast_ip, static_cast<std::uint16_t>(target_port)}, q);
    _socket.set_broadcast(false);
}

void DdpOutput::_poll_replies(double now) {
    for (int i = 0; i < DRAIN_PER_FRAME; ++i) {
        std::optional<UdpDatagram> d = _socket.receive(65536);
        if (!d) break;
        DdpReply r = ddp_parse_reply(d->bytes.data(), d->bytes.size());
        if (!r.status) {
            if (_reply_log.allow(_clock.now_msec()))
                log_line(TAG, "ignored reply from %s: %s", d->from.ip.c_str(), r.reason.c_str());
            continue;
        }
        if (!r.status->contains("fps")) continue;  // not a status reply
        _status = *r.status;
        _status_sec = now;
        if (!auto_retarget) continue;
        auto ip = _status.find("ip");
        if (ip == _status.end() || !ip->is_string()) continue;
        std::string named = ip->get<std::string>();
        if (named.empty() || named == target_ip) continue;
        // A reply may move the panel only to where it really answers from, never to a third address.
        if (named != d->from.ip) {
            if (_reply_log.allow(_clock.now_msec()))
                log_line(TAG, "reply from %s names %s — not retargeting", d->from.ip.c_str(), peer_text(named).c_str());
            continue;
        }
        log_line(TAG, "panel moved to %s, retargeting", named.c_str());
        target_ip = named;
    }
}

void DdpOutput::process(double delta_sec) {
    if (!_enabled || !_socket.is_open() || !_stages_built) return;
    double now = _clock.now_sec();
    _poll_replies(now);
    if (now >= _next_status_sec) {
        _next_status_sec = now + 1.0;
        _socket.send_to({target_ip, static_cast<std::uint16_t>(target_port)}, ddp_status_query());
    }
    if (now < _next_frame_sec) return;
    // The next due time counts from this frame, less at most one show frame (PACE_SLACK_SEC) of lateness,
    // and never from before the previous due time. So a rate that does not divide the frame rate is held
    // on average (45 asked at 60 frames a second gives 45, not 30), while a frame sent late never lets the
    // next one follow closer than the interval less that slack. After a pause or a stall the next frame
    // goes at once and the count starts again from it: no burst of frames to catch up.
    const double interval = 1.0 / std::max(1.0, std::isfinite(send_fps) ? send_fps : 1.0);
    const double slack = std::clamp(std::isfinite(delta_sec) ? delta_sec : 0.0, 0.0, PACE_SLACK_SEC);
    const double next = _next_frame_sec + interval;
    _next_frame_sec = next <= now ? now + interval : std::max(next, now + interval - slack);
    if (_in_flight) return;
    _in_flight = true;  // sent from on_frame_drawn, once this frame is drawn
}

std::vector<std::uint8_t> DdpOutput::panel_bytes(const Image& im, bool flip_vertical, bool swap_red_blue) {
    std::vector<std::uint8_t> rgb;
    if (im.width != PANEL_WIDTH || im.height != PANEL_HEIGHT || im.rgba.size() != FRAME_BYTES / 3 * 4) return rgb;
    rgb.reserve(FRAME_BYTES);
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        int row = flip_vertical ? PANEL_HEIGHT - 1 - y : y;
        for (int x = 0; x < PANEL_WIDTH; ++x) {
            const std::uint8_t* p = im.pixel(x, row);
            rgb.push_back(swap_red_blue ? p[2] : p[0]);
            rgb.push_back(p[1]);
            rgb.push_back(swap_red_blue ? p[0] : p[2]);
        }
    }
    return rgb;
}

void DdpOutput::on_frame_drawn() {
    if (!_in_flight) return;
    _send_frame();
    _in_flight = false;
}

void DdpOutput::_send_frame() {
    if (!_socket.is_open()) return;
    DdpPictureSource* src = _active();
    std::optional<Image> im;
    if (src && src->width() == PANEL_WIDTH && src->height() == PANEL_HEIGHT) im = src->read_back();
    else if (src && _scaler) im = _scaler->read_back();
    if (!im) return;
    std::vector<std::uint8_t> rgb = panel_bytes(*im, flip_vertical, swap_red_blue);
    if (rgb.empty()) return;
    auto packets = ddp_frame_packets(rgb.data(), rgb.size(), _sequence, static_cast<std::uint8_t>(ddp_device_id));
    int sent = 0;
    for (const auto& p : packets) {
        if (!_socket.send_to({target_ip, static_cast<std::uint16_t>(target_port)}, p)) {
            if (_send_log.allow(_clock.now_msec())) log_line(TAG, "put_packet failed: %d", _socket.last_error());
            break;
        }
        ++sent;
    }
    ++_frames_sent;
    frame_sent.emit(sent);
}

}  // namespace vxr
