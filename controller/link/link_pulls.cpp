/*
 * Decides which peer a main watches and carries that out with control messages and the receivers'
 * filters. Pulls start from a peer's appearance, from the tick while the picture is lost, or from
 * a button, and all of them end in `pull_from`. The slots in `_n` record what is being watched;
 * the stop logic and the next automatic choice read them back.
 */
#include "controller/link/link_pulls.h"

#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "net/link/video_datagram.h"
#include "platform/os/log.h"

namespace vxr {

LinkPulls::LinkPulls(LinkNodes& nodes, const LinkSettings& settings, const LinkPorts& ports, StatusLine& status,
                     std::function<void()> apply_alphas, std::function<bool()> ensure_td)
    : _n(nodes), _s(settings), _ports(ports), _status(status), _apply_alphas(std::move(apply_alphas)),
      _ensure_td(std::move(ensure_td)) {}

// A stop pressed on a cam blocks automatic pulls until a pull button is pressed.
bool LinkPulls::_auto_allowed() const { return _n.is_main() && _s.auto_pull_cam && !_n.pull_stopped; }

int LinkPulls::_auto_stream(const LinkPeer& peer) const {
    // Stream 0 is repeated only for the peer already watched on it, so a dropped picture comes
    // back as it was; any other peer gets stream 1.
    return peer.ip == _n.peer.ip && _n.peer.stream == 0 ? 0 : 1;
}

void LinkPulls::on_peer_appeared(const std::string& name) {
    if (!_n.built()) return;
    std::optional<LinkPeer> peer = _n.beacon->get_peer(name);
    const std::string role = peer && !peer->role.empty() ? peer->role : "?";
    _status.flash("LINK PEER: " + upper_utf8(name) + " (" + upper_utf8(role) + ")");
    if (!peer) return;
    // A peer that appears again may have changed, so it gets another chance at being pulled.
    _n.pre_m2.erase(peer->ip);
    if (!_auto_allowed() || peer->role != "cam") return;
    // A live deck picture is not replaced by a new camera.
    if (_n.peer.stream == 0 && !_n.peer_lost()) return;
    pull_from(name, *peer, _auto_stream(*peer));
}

void LinkPulls::on_tick() {
    // Drained first, so that a peer caught in this tick is already skipped by the loop below.
    drain_tripwire();
    if (!_auto_allowed() || !_n.built() || !_n.peer_listening() || !_n.peer_lost()) return;
    for (const LinkPeer& p : _n.beacon->get_peers()) {
        // The first usable cam in the beacon's list wins, and the request is repeated on later
        // ticks while the picture stays lost.
        if (p.role != "cam" || _n.pre_m2.count(p.ip)) continue;
        pull_from(p.name, p, _auto_stream(p));
        return;
    }
}

void LinkPulls::drain_tripwire() {
    if (!_n.tripwire || !_n.tripwire->is_open()) return;
    std::string last;
    // Only datagrams that carry the link's video header count: a stray packet must not stop a live pull.
    for (int i = 0; i < MAX_DATAGRAMS_PER_FRAME; ++i) {
        // The cap keeps a flood of datagrams from holding up the frame; only the last valid sender
        // is dealt with.
        std::optional<UdpDatagram> d = _n.tripwire->receive();
        if (!d) break;
        VideoDatagramHeader h;
        if (read_video_header(d->bytes.data(), d->bytes.size(), h) == DatagramCheck::OK) last = d->from.ip;
    }
    // An address already caught gets no second stop or message until it appears anew.
    if (last.empty() || _n.pre_m2.count(last)) return;
    _n.pre_m2.insert(last);
    const bool slot_peer = last == _n.peer.ip;
    if (_n.built() && _n.control) {
        for (const LinkPeer& p : _n.beacon->get_peers()) {
            if (p.ip != last) continue;
            // If the slot watches this address, the stop names the slot's stream, otherwise stream
            // 1.
            _n.control->send_stop(p.ip, p.ctrl_port, slot_peer && _n.peer.stream >= 0 ? _n.peer.stream : 1);
            break;
        }
    }
    if (slot_peer) {
        _n.peer.ip.clear();
        _n.peer.stream = -1;
    }
    _status.flash("LINK: PEER " + last + " IS PRE-M2 \u2014 MJPEG AT TCP PORT, STOPPED");
}

// An SRT peer goes to the td slot and its own receiver; any other codec goes to the peer slot. The
// two slots are independent, so one pull leaves the other's picture running.
void LinkPulls::pull_from(const std::string& name, const LinkPeer& peer, int stream_id) {
    if (!_n.control || !_n.peer_rx) return;
    if (peer.codec == "srt") {
        if (!_ensure_td()) {
            _status.flash("LINK: SRT PULL FAILED (NO RECEIVE SIDE)");
            return;
        }
        if (_n.td_rx->source().pull_srt(peer.ip, peer.video_port, peer.ctrl_port) != NetError::OK) {
            _status.flash("LINK: SRT PULL FAILED (SEE LOG)");
            return;
        }
        // The former sender is disarmed only after the new pull was accepted, so a failed pull
        // leaves the td slot as it was.
        if (!_n.td.ip.empty() && _n.td.ip != peer.ip) _n.control->send_srt_disarm(_n.td.ip, _n.td.ctrl_port);
        _n.td.ip = peer.ip;
        _n.td.ctrl_port = peer.ctrl_port;
        _n.td.name = name;
        _apply_alphas();
        return;
    }
    const int port = _n.receive_port(_ports);
    if (!_n.peer_listening()) {
        _status.flash("LINK: PORT " + std::to_string(port) + " NOT BOUND \u2014 CANNOT RECEIVE");
        return;
    }
    // Going from stream 1 to 0 of one peer stops 1 first. Repeating the same peer and stream sends
    // no stop, which lets the tick retry without interrupting the sender.
    if (!_n.peer.ip.empty() && (_n.peer.ip != peer.ip || _n.peer.stream != stream_id)) {
        _n.control->send_stop(_n.peer.ip, _n.peer.ctrl_port, _n.peer.stream >= 0 ? _n.peer.stream : 0);
    }
    NetSource& rx = _n.peer_rx->source();
    // Both filters are set before the request goes out, so the new stream's first pictures already
    // match them.
    rx.stream_filter = stream_id;
    // Pictures are taken from the pulled peer only.
    rx.set_source_filter(peer.ip);
    _n.peer.ip = peer.ip;
    _n.peer.ctrl_port = peer.ctrl_port;
    _n.peer.stream = stream_id;
    _n.peer.name = name;
    _apply_alphas();
    // The receiver's codec, not the peer's advertised one, sets the rate and format asked for.
    const bool h264 = rx.get_codec() == "h264";
    _n.control->request_stream(peer.ip, peer.ctrl_port, stream_id, "", port, h264 ? H264_FPS : JPEG_FPS, QUALITY,
                               rx.get_codec());
    log_line("link", "pull %s (%s) stream %d -> port %d %s", name.c_str(), peer.ip.c_str(), stream_id, port,
             rx.get_codec().c_str());
}

void LinkPulls::press_pull(const std::string& name, int stream_id, const std::string& caption) {
    if (!_n.built()) return;
    std::optional<LinkPeer> peer = _n.beacon->get_peer(name);
    if (!peer) return;
    // Cleared by hand only, this lets automatic pulls resume if the picture is lost later.
    _n.pull_stopped = false;
    _status.flash("LINK PULL: " + upper_utf8(name) + " " + caption);
    pull_from(name, *peer, stream_id);
}

void LinkPulls::press_stop(const std::string& name) {
    if (!_n.built() || !_n.control) return;
    std::optional<LinkPeer> peer = _n.beacon->get_peer(name);
    if (!peer) return;
    const bool cam = peer->role == "cam";
    // The watched stream if the slot holds this peer, else the role's usual one: 1 for a cam, 0
    // for others.
    const int stream = peer->ip == _n.peer.ip && _n.peer.stream >= 0 ? _n.peer.stream : (cam ? 1 : 0);
    if (peer->codec == "srt") {
        if (_n.td_rx) _n.td_rx->source().stop();
        _n.control->send_srt_disarm(peer->ip, peer->ctrl_port);
        if (_n.td.ip == peer->ip) _n.td.clear();
    } else {
        _n.control->send_stop(peer->ip, peer->ctrl_port, stream);
        // Without this the next tick would find the slot lost and pull the cam straight back.
        if (cam) _n.pull_stopped = true;
        if (_n.peer.ip == peer->ip && _n.peer.stream == stream) _n.peer.clear();
    }
    _status.flash("LINK STOP: " + upper_utf8(name));
}

}  // namespace vxr
