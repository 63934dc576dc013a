/*
 * Runs the link's life cycle: _build_link() creates the nodes and wires their signals to the
 * handlers here, frame() steps them, and _teardown_link() says goodbye to the peers and frees
 * them. Settings must be applied before build(), which reads them to decide whether to start.
 * Incoming stream requests steer the sender and the camera, while freshness changes of the
 * receivers steer the overlay layers and lane B. Lane B only borrows the receivers, so its ports
 * are withdrawn before the receivers are freed. Farewell messages travel on short-lived channels
 * of their own, which frame() keeps stepping after the nodes are gone.
 */
#include "controller/link/link_show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "controller/deck/deck_source.h"
#include "controller/lanes/lane_b.h"
#include "controller/lanes/perf_mode.h"
#include "controller/lanes/seq_queue.h"
#include "controller/outputs/soak_run.h"
#include "controller/kit/show_ports.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"

namespace vxr {

// _pulls holds references to _n and _s, which are declared before it and so exist by then. Later
// changes to the settings or slots reach it without being passed on.
LinkShow::LinkShow(LinkEnv& env, LinkShowParts parts)
    : _env(env),
      _p(parts),
      _pulls(_n, _s, env.ports(), parts.status, [this] { apply_layer_alphas(); }, [this] { return _ensure_td_source(); }),
      _rows(LinkRowActions{
          [this](bool on) { set_enabled(on); },
          [this] { cycle_role(); },
          [this](bool on) { set_auto_pull(on); },
          [this](bool on) { set_debug_counter(on); },
          [this](double ms) { set_phase_trim(ms); },
          [this](const std::string& name, int stream, const std::string& caption) {
              _pulls.press_pull(name, stream, caption);
          },
          [this](const std::string& name) { _pulls.press_stop(name); },
          [this](const std::string& name, double v) { set_peer_alpha(name, v); },
          [this](const std::string& name) { return alpha_for_peer(name); },
      }),
      _follower(parts.beat_clock),
      _pull_timer(parts.timers, LinkPulls::PULL_TICK_SEC, Timer::REPEAT),
      _stats_timer(parts.timers, STATS_SEC, Timer::REPEAT) {
    _pull_timer.timeout.connect([this] { _pulls.on_tick(); });
    _stats_timer.timeout.connect([this] { update_stats(); });
}

LinkShow::~LinkShow() {
    // The handlers tied to this token go first, so no signal can call into members that are being
    // destroyed.
    _alive.expire();
    // Nothing is sent from here: the app is going, and the peers' own timeouts notice.
    _p.lane_b.set_link_receivers({}, {});
}

// Only takes the values over: nothing is built and settings_changed is not emitted. The trim is
// passed on because the follower keeps its own copy.
void LinkShow::apply_settings(const SettingsRecord& r) {
    _s = r.link;
    _follower.set_trim_ms(_s.phase_trim_ms);
}

void LinkShow::collect_settings(SettingsRecord& r) const { r.link = _s; }

std::string LinkShow::display_name() const { return _s.name.empty() ? _env.device_name() : _s.name; }

void LinkShow::build() {
    // The clock and lane B outlive every link, so they are connected once here and not in
    // _build_link(), where each rebuild would add another handler.
    _p.beat_clock.beat.connect([this](int i) { _bc_beat_index = i; }, _alive.token());
    _p.beat_clock.bpm_changed.connect([this](double) { send_beat(); }, _alive.token());
    // Lane B's source decides which layer shows.
    _p.lane_b.changed.connect([this] { _refresh_layer_visibility(); }, _alive.token());
    _build_link();
}

void LinkShow::frame(double delta_sec) {
    _time += delta_sec;
    // The farewell channels are stepped before the built() test, since they matter most when the
    // nodes are already gone. One opened at frame time 10.0 is dropped on the first frame at or
    // past 10.0 + PARTING_SEC.
    std::erase_if(_partings, [this](const auto& p) { return p.second <= _time; });
    for (auto& p : _partings) p.first->process(delta_sec);
    if (!_n.built()) return;
    _env.process(delta_sec);
    _n.beacon->process(delta_sec);
    if (_n.control) _n.control->process(delta_sec);
    if (_n.sender) _n.sender->process(delta_sec);
    if (_n.peer_rx) _n.peer_rx->process(delta_sec);
    if (_n.td_rx) _n.td_rx->process(delta_sec);
    // The latency stamp: shown exactly while the sender sends, with the engine's millisecond clock.
    const bool stamp = _s.debug_counter && _n.sender && _n.sender->is_active();
    if (stamp) {
        // The text is renewed every frame while sending; when sending ends, _stamp_shown lets the
        // branch below clear it just once.
        _env.show_stamp(true, std::to_string(_env.clock().now_msec()));
    } else if (_stamp_shown) {
        _env.show_stamp(false, "");
    }
    _stamp_shown = stamp;
}

// ---------------------------------------------------------------------------------------------------------
// Build and teardown.

void LinkShow::release() {
    // Set for good: _build_link() refuses from now on, even if the toggle is switched again.
    _released = true;
    // Unlike _teardown_link(), this sends no farewell and drops those still under way, because
    // their channels also depend on the environment's clock.
    _p.lane_b.set_link_receivers({}, {});
    _partings.clear();
    _n.sender.reset();
    _n.peer_rx.reset();
    _n.td_rx.reset();
    _n.tripwire.reset();
    // The control channel goes before the beacon: its peer lookup holds a plain pointer to the
    // beacon.
    _n.control.reset();
    _n.beacon.reset();
    _pull_timer.stop();
    _stats_timer.stop();
}

void LinkShow::_build_link() {
    // Calling this twice is harmless: a link that is already built is left as it is.
    if (_released || !_s.enabled || _n.built()) return;
    const LinkPorts& ports = _env.ports();
    Clock& clock = _env.clock();
    const std::string name = display_name();
    _n.pull_stopped = false;
    _n.peer.clear();
    _n.td.clear();
    _n.pre_m2.clear();
    // The role the nodes run under is a copy. _s.role may change first, and cycle_role() then
    // rebuilds to bring the two together.
    _n.role = _s.role;

    LinkBeaconOptions bo;
    bo.bind_ip = ports.bind_ip;
    bo.listen_port = ports.beacon;
    bo.destinations = ports.beacon_destinations;
    bo.accept_source = ports.accept_beacon_source;
    _n.beacon = std::make_unique<LinkBeacon>(clock, bo);
    _n.control = std::make_unique<LinkControl>(clock, ports.bind_ip);
    LinkBeacon* beacon = _n.beacon.get();
    // Every control message is honoured only from an address in the discovery table.
    _n.control->set_peer_lookup([beacon](const std::string& ip) { return beacon->has_peer_ip(ip); });
    // A refused port does not stop the build: the beacon, the sender and the receiver are still
    // set up.
    if (_n.control->listen(ports.ctrl) != NetError::OK) {
        log_line("link", "control port %d refused \u2014 remote start/stop dead", ports.ctrl);
    }
    _n.sender = std::make_unique<NetSender>(clock, _env.stream_target(), _env.component());
    _n.sender->set_encoder_feed(_s.encoder_feed);
    // The output picture is the starting source; a request for stream 1 swaps in the camera later.
    // Nothing starts the sender here, only _on_stream_requested() does.
    _n.sender->set_source(StreamSource{_p.output_world.texture(), {}});
    if (VideoLink* c = _env.component()) {
        if (!c->set_srt_latency(_s.srt_latency_ms)) {
            log_line("link", "APK predates set_srt_latency \u2014 SRT window stays 120 ms");
        }
    }
    if (_s.debug_counter) _n.sender->set_debug_counter(true);

    // Stays 0 on a cam, and on a main whose video port was refused, and the beacon then announces
    // 0.
    int receive_port = 0;
    std::string codec = LinkBeacon::BEACON_CODEC;
    if (_n.is_main()) {
        _n.peer_rx = std::make_unique<LinkReceiver>(_env, "NetLayer", _s.codec);
        NetSource& rx = _n.peer_rx->source();
        // The receiver is asked which codec it uses, so that the port chosen below and the
        // beacon's announcement both follow it and not the setting.
        codec = rx.get_codec();
        const bool h264 = codec == "h264";
        const int port = h264 ? ports.h264 : ports.video;
        if (rx.listen(port) == NetError::OK && rx.is_listening()) {
            receive_port = _n.receive_port(ports);
            if (h264) {
                _n.tripwire = std::make_unique<UdpSocket>();
                if (!_n.tripwire->open(ports.bind_ip, static_cast<std::uint16_t>(ports.h264))) {
                    log_line("link", "tripwire UDP %d refused \u2014 pre-M2 senders go undetected", ports.h264);
                    // A socket that failed to open is freed, so a tripwire that exists is always
                    // an open one.
                    _n.tripwire.reset();
                }
            }
        } else {
            log_line("link", "video port %d refused \u2014 receiving dead", port);
        }
        rx.state_changed.connect([this](Freshness f) { _on_freshness(false, f); }, _alive.token());
        // Only a main pulls, so on a cam this timer never starts.
        _pull_timer.start();
    }
    // The port really bound is announced when there is one, otherwise the configured number.
    const int ctrl = _n.control->is_listening() ? _n.control->local_port() : ports.ctrl;
    _n.beacon->configure(name, _n.role, receive_port, ctrl, codec);

    // The beacon and the control channel belong to _n and are freed at each teardown, so these
    // handlers go with them and a rebuild connects to new objects.
    _n.beacon->peer_appeared.connect([this](const std::string& who) { _pulls.on_peer_appeared(who); });
    _n.beacon->peer_lost.connect([this](const std::string& who) {
        _p.status.flash("LINK LOST: " + upper_utf8(who));
        _stop_streams_to_lost_peers();
    });
    _n.beacon->peers_changed.connect([this] { _refresh_rows(); });
    _n.control->stream_requested.connect(
        [this](int s, std::string ip, int port, double fps, double q, std::string codec_, std::string transport) {
            _on_stream_requested(s, ip, port, fps, q, codec_, transport);
        });
    _n.control->stream_stopped.connect([this](int s, std::string ip) { _on_stream_stopped(s, ip); });
    _n.control->beat_received_from.connect([this](std::string from, double bpm, int beat, int bar, double phase) {
        _on_beat(from, bpm, beat, bar, phase);
    });
    _n.control->seq_received.connect([this](std::string lane, std::string op, int slot, bool on, std::string at) {
        _p.queue.on_link_seq(lane, op, slot, on, at);
    });
    // On a cam both ports are empty. On a main the second stays empty until _ensure_td_source()
    // makes the TD receiver.
    _p.lane_b.set_link_receivers(_n.peer_rx ? Optional<LinkReceiverPort>(*_n.peer_rx) : Optional<LinkReceiverPort>(),
                                 Optional<LinkReceiverPort>());
    apply_layer_alphas();
    _stats_timer.start();
    _refresh_rows();
    log_line("link", "built: %s as %s, receiving %s on %d, control %d", name.c_str(), _n.role.c_str(), codec.c_str(),
             receive_port, ctrl);
}

// Opens a channel for one farewell. The returned reference is for immediate use: frame() frees the
// channel after PARTING_SEC. Holding it by unique_ptr keeps its address steady when a second
// farewell makes the vector grow.
LinkControl& LinkShow::_parting() {
    // Owned here, not by the nodes being freed: the farewell still goes out after the teardown.
    auto ch = std::make_unique<LinkControl>(_env.clock(), _env.ports().bind_ip);
    LinkControl& ref = *ch;
    _partings.emplace_back(std::move(ch), _time + PARTING_SEC);
    return ref;
}

// The order matters: lane B lets go of the receivers, the farewells are sent while the slots still
// hold their addresses, sending ends before the camera is released, and the beacon goes last.
void LinkShow::_teardown_link() {
    if (!_n.built()) return;
    // Lane B is moved to its clips while the receivers still exist, so it never has a freed one as
    // its source.
    if (_p.lane_b.source() != LaneBSource::CLIP) {
        _p.lane_b.set_source(static_cast<int>(LaneBSource::CLIP));
        settings_changed.emit();
        _p.status.flash("LANE B: LINK OFF \u2014 USING CLIPS");
    }
    _p.lane_b.set_link_receivers({}, {});
    if (!_n.td.ip.empty()) _parting().send_srt_disarm(_n.td.ip, _n.td.ctrl_port);
    _n.td.clear();
    // A slot without a stream number may hold a negative one; -1 is sent as stream 0.
    if (!_n.peer.ip.empty()) _parting().send_stop(_n.peer.ip, _n.peer.ctrl_port, std::max(0, _n.peer.stream));
    _n.peer.clear();
    if (_n.sender) _n.sender->stop();
    _n.sender.reset();
    _release_camera();
    _n.peer_rx.reset();
    _n.td_rx.reset();
    _n.tripwire.reset();
    _n.pre_m2.clear();
    if (_n.control) _n.control->stop();
    _n.control.reset();
    _n.beacon.reset();
    _pull_timer.stop();
    _stats_timer.stop();
    if (_stamp_shown) _env.show_stamp(false, "");
    _stamp_shown = false;
    // update_stats() does nothing once the link is down, so the status bar has to be cleared here.
    _p.bar.set_link(false, "", false);
    _refresh_rows();
    log_line("link", "torn down");
}

// Gives back the camera taken for stream 1. Callers make sure first that nothing is being sent any
// more. The flag makes a second call do nothing, and a deck that itself shows the camera keeps it
// running.
void LinkShow::_release_camera() {
    if (!_n.uses_camera) return;
    _n.uses_camera = false;
    if (!_p.deck.source_is_camera()) {
        _p.camera.stop();
        if (_tracking.present()) _tracking->run_camera(false);
    }
}

// Makes the TD receiver on first need. Without a peer receiver, as on a cam or with the link off,
// it returns false and the caller cannot pull from a TD.
bool LinkShow::_ensure_td_source() {
    if (_n.td_rx) return true;
    if (!_n.peer_rx || !_n.control) return false;
    _n.td_rx = std::make_unique<LinkReceiver>(_env, "TdLayer", "h264");
    _n.td_rx->source().state_changed.connect([this](Freshness f) { _on_freshness(true, f); }, _alive.token());
    // The call replaces both ports together, so the peer's is handed over again with the new one.
    _p.lane_b.set_link_receivers(Optional<LinkReceiverPort>(*_n.peer_rx), Optional<LinkReceiverPort>(*_n.td_rx));
    apply_layer_alphas();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The controls.

void LinkShow::set_enabled(bool on) {
    if (on == _s.enabled) return;
    _s.enabled = on;
    // Set without a signal: the toggle's own signal leads back to this method.
    if (Toggle* t = _rows.enabled_toggle()) t->set_pressed_no_signal(on);
    settings_changed.emit();
    if (on) {
        _build_link();
    } else {
        _teardown_link();
    }
    _p.status.flash(std::string("VIDEO LINK: ") + (on ? "ON" : "OFF"));
}

void LinkShow::cycle_role() {
    // Any role other than "main" turns into "main", so a settings file that says "td" gives "main"
    // after one press.
    _s.role = _s.role == "main" ? "cam" : "main";
    settings_changed.emit();
    _rows.set_role_caption(_s.role);
    if (_s.enabled) {
        // The role decides which nodes exist, so the link is rebuilt whole; the peers get their
        // farewells on the way.
        _teardown_link();
        _build_link();
    }
    _p.status.flash("LINK ROLE: " + upper_utf8(_s.role));
}

void LinkShow::set_debug_counter(bool on) {
    if (on == _s.debug_counter) return;
    _s.debug_counter = on;
    settings_changed.emit();
    if (_n.sender) _n.sender->set_debug_counter(on);
}

void LinkShow::set_auto_pull(bool on) {
    _s.auto_pull_cam = on;
    // Switching auto-pull on also lifts the hold left by a manual stop; switching it off leaves
    // that hold alone.
    if (on) _n.pull_stopped = false;
    settings_changed.emit();
}

void LinkShow::set_phase_trim(double ms) {
    _follower.set_trim_ms(ms);
    // The follower's own value is read back, so the settings store what is in effect and not what
    // was asked.
    _s.phase_trim_ms = _follower.trim_ms();
    settings_changed.emit();
}

// A peer's own value wins over the common layer_alpha. The result is always within 0 to 1: a
// stored 1.4 gives 1.0, and a NaN gives 0.0, an invisible layer.
double LinkShow::alpha_for_peer(const std::string& name) const {
    auto it = _s.peer_alpha.find(name);
    const double v = it != _s.peer_alpha.end() ? it->second : _s.layer_alpha;
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Opacity belongs to the sender's name, not to the slot, so this has to run whenever a slot
// changes hands or a receiver is made.
void LinkShow::apply_layer_alphas() {
    const double p = alpha_for_peer(_n.peer.name), t = alpha_for_peer(_n.td.name);
    if (_n.peer_rx) _n.peer_rx->layer().set_opacity(p);
    if (_n.td_rx) _n.td_rx->layer().set_opacity(t);
    if (PerfStrip* s = _p.perf.strip()) {
        s->set_levels(_n.peer.name, static_cast<float>(p), _n.td.name, static_cast<float>(t));
    }
}

void LinkShow::set_peer_alpha(const std::string& name, double v, bool announce) {
    // Empty names are refused because a free slot has an empty name, and a value stored under it
    // would apply to every free slot.
    if (name.empty() || !std::isfinite(v)) return;
    v = std::clamp(v, 0.0, 1.0);
    // Stored even when the peer holds no slot; it takes effect once that peer gets one.
    _s.peer_alpha[name] = v;
    settings_changed.emit();
    apply_layer_alphas();
    if (announce) {
        const char* slot = name == _n.td.name ? "td" : name == _n.peer.name ? "peer" : "none";
        log_line("link", "alpha %s = %.2f (slot: %s)", name.c_str(), v, slot);
    }
}

std::string LinkShow::layer_sender(int which) const { return which == 0 ? _n.peer.name : _n.td.name; }

// ---------------------------------------------------------------------------------------------------------
// What the receivers and peers report.

void LinkShow::_refresh_layer_visibility() {
    // A picture that lane B is already showing is not laid over the output a second time. With
    // lane B armed on NET, the peer layer hides while the TD layer stays, unless it is lost.
    const bool b_shows = _p.lane_b.armed();
    if (_n.peer_rx)
        _n.peer_rx->layer().set_visible(!_n.peer_rx->lost() && !(b_shows && _p.lane_b.source() == LaneBSource::NET));
    if (_n.td_rx)
        _n.td_rx->layer().set_visible(!_n.td_rx->lost() && !(b_shows && _p.lane_b.source() == LaneBSource::TD));
}

void LinkShow::_on_freshness(bool td, Freshness state) {
    // The state indexes the name table directly, so the table must keep the order of the enum.
    const std::string what = std::string(td ? "td" : "peer") + " slot " + LINK_FRESH_NAMES[static_cast<int>(state)];
    log_line("link", "%s", what.c_str());
    _p.soak.note(what);
    _refresh_layer_visibility();
    // Lane B takes its source again only when it is showing the slot that changed.
    if (_p.lane_b.armed() && _p.lane_b.source() == (td ? LaneBSource::TD : LaneBSource::NET)) _p.lane_b.apply_source();
    const std::string who = td ? "TD: " : "LINK: ";
    if (state == Freshness::LIVE) _p.status.flash(who + "LIVE");
    if (state == Freshness::LOST) _p.status.flash(who + "LOST");
}

void LinkShow::_refresh_rows() {
    // May be called before the panel exists, as LinkRows ignores it then. Without a link there is
    // no beacon to ask, hence the empty list.
    _rows.refresh(_n.built(), _n.is_main(), _n.built() ? _n.beacon->get_peers() : std::vector<LinkPeer>{});
}

void LinkShow::build_rows(PanelKit& kit, VBox& section) {
    // These values are matched by position, so they must follow the field order of LinkRowValues.
    _rows.build(kit, section, {_s.enabled, _s.role, _s.auto_pull_cam, _s.debug_counter, _s.phase_trim_ms});
    _refresh_rows();
}

void LinkShow::_on_stream_requested(int stream_id, const std::string& dest_ip, int dest_port, double fps,
                                    double quality, const std::string& codec, const std::string& transport) {
    // Only towards a peer the beacon has announced; any other request is ignored.
    if (!_n.built() || !_n.beacon->has_peer_ip(dest_ip)) return;
    // The sender is started before the camera is touched, so a refusal leaves camera and source as
    // they were.
    if (!_n.sender->start(dest_ip, dest_port, stream_id, fps, quality, codec, transport)) {
        _p.status.flash("LINK SEND: " + upper_utf8(codec) + " REFUSED (NO PLUGIN OR CODEC CLASH)");
        return;
    }
    if (stream_id == 1) {
        // Beside a running tracker the lens is the tracker's: the deck's camera engine could not open it,
        // and the peer gets the tracker's picture.
        std::shared_ptr<Texture> picture;
        if (_tracking.present() && _tracking->running()) {
            _p.camera.stop();
            _tracking->run_camera(true);
            picture = _tracking->texture();
        } else {
            _p.camera.start();
        }
        // Remembers that the camera runs for the link, which is what lets _release_camera() give
        // it back.
        _n.uses_camera = true;
        _n.sender->set_source(StreamSource{picture ? picture : _p.deck.cam_texture(), {}});
        log_line("link", "camera on for the stream to %s", dest_ip.c_str());
    } else {
        _n.sender->set_source(StreamSource{_p.output_world.texture(), {}});
    }
    char msg[160];
    std::snprintf(msg, sizeof msg, "LINK SEND: STREAM %d -> %s (%s)", stream_id, dest_ip.c_str(),
                  upper_utf8(codec).c_str());
    _p.status.flash(msg);
}

// The stop works by address: whatever stream that address was getting ends, whichever number the
// message carries.
void LinkShow::_on_stream_stopped(int /*stream_id*/, const std::string& remote_ip) {
    if (!_n.sender) return;
    _n.sender->stop_target(remote_ip);
    // Other peers may still be watching, so the camera is kept until the last target is gone.
    if (_n.sender->is_active()) return;
    _release_camera();
    _p.status.flash("LINK SEND: STOPPED");
}

void LinkShow::_stop_streams_to_lost_peers() {
    if (!_n.sender || !_n.sender->is_active()) return;
    // A stream goes only to listed peers: one whose peer has expired has no one left asking for it.
    for (const std::string& ip : _n.sender->target_ips()) {
        // The test is by address, so a stream goes on when another listed peer shares the address
        // of the lost one.
        if (_n.beacon->has_peer_ip(ip)) continue;
        _n.sender->stop_target(ip);
        log_line("link", "stream to %s stopped: its peer is gone", ip.c_str());
    }
    if (!_n.sender->is_active()) _release_camera();
}

// Only tempo and phase are used. A main ignores the message, since its own clock leads.
void LinkShow::_on_beat(const std::string& from, double bpm, int /*beat*/, int /*bar*/, double phase) {
    if (_n.is_main() || !_n.built()) return;
    // The tempo is taken from a main only: another listed phone cannot set it.
    bool from_main = false;
    // Address and role must match in the same entry; a beat from an address that is not listed is
    // dropped.
    for (const LinkPeer& p : _n.beacon->get_peers()) from_main = from_main || (p.ip == from && p.role == "main");
    if (!from_main) return;
    _follower.on_beat(bpm, phase);
}

void LinkShow::send_beat() {
    if (!_n.built() || !_n.is_main() || !_n.control) return;
    const BeatClock& c = _p.beat_clock;
    for (const LinkPeer& p : _n.beacon->get_peers()) {
        if (p.role != "cam" && p.role != "td") continue;
        // Each peer gets the phase as it stands at the moment of sending.
        _n.control->send_beat(p.ip, p.ctrl_port, c.bpm, _bc_beat_index, _p.queue.bar_index(), c.phase);
    }
}

// Tells whose sequencer lane B's picture comes from. An empty result means the clips are in use,
// lane B is not armed, or the slot is free; the send_remote methods refuse it.
LaneBRemote LinkShow::lane_b_remote() const {
    if (!_p.lane_b.armed() || _p.lane_b.source() == LaneBSource::CLIP) return {};
    if (_p.lane_b.source() == LaneBSource::TD) {
        if (_n.td.ip.empty()) return {};
        return {_n.td.ip, _n.td.ctrl_port, "TD"};
    }
    if (_n.peer.ip.empty()) return {};
    return {_n.peer.ip, _n.peer.ctrl_port, "PEER"};
}

bool LinkShow::send_remote_slot(const LaneBRemote& to, int slot) {
    if (!_n.control || to.empty()) return false;
    // True means only that the message was handed to the control channel, not that it arrived.
    _n.control->send_seq_slot(to.ip, to.ctrl, "a", slot, "bar");
    return true;
}

bool LinkShow::send_remote_auto(const LaneBRemote& to, bool on) {
    if (!_n.control || to.empty()) return false;
    _n.control->send_seq_auto(to.ip, to.ctrl, "a", on, "bar");
    return true;
}

std::string LinkShow::slot_text(bool td) const {
    const LinkReceiver* rx = td ? _n.td_rx.get() : _n.peer_rx.get();
    if (!rx) return td ? "not-built" : "no-link";
    const std::string& name = td ? _n.td.name : _n.peer.name;
    return (name.empty() ? std::string("-") : name) + " " +
           LINK_FRESH_NAMES[static_cast<int>(rx->source().freshness())];
}

// ---------------------------------------------------------------------------------------------------------
// The status bar's link line.

void LinkShow::update_stats() {
    if (!_n.built()) return;
    const bool sending = _n.sender && _n.sender->is_active();
    // A missing receiver counts as LOST with zero statistics, so the tests below need no null
    // checks.
    const Freshness pf = _n.peer_rx ? _n.peer_rx->source().freshness() : Freshness::LOST;
    const LinkReceiveStats ps = _n.peer_rx ? _n.peer_rx->source().get_stats() : LinkReceiveStats{};
    // A lost peer stays on the line if it ever delivered a frame, so the loss is noticed. With 300
    // good frames and LOST it is still shown; after a manual stop it disappears.
    const bool peer_shown = pf != Freshness::LOST || (ps.frames_ok > 0 && !_n.pull_stopped);
    const Freshness tf = _n.td_rx ? _n.td_rx->source().freshness() : Freshness::LOST;
    const LinkReceiveStats ts = _n.td_rx ? _n.td_rx->source().get_stats() : LinkReceiveStats{};
    const bool td_shown = !_n.td.ip.empty() || tf != Freshness::LOST;
    const bool shown = sending || peer_shown || td_shown;
    if (!shown) {
        _p.bar.set_link(false, "", false);
        return;
    }
    std::string text = "LINK";
    char buf[128];
    if (sending) {
        const LinkSendStats s = _n.sender->get_stats();
        std::snprintf(buf, sizeof buf, " TX %.0ffps %.1fMb rb%.1f en%.1f", s.fps, s.kbps / 1000.0, s.readback_ms,
                      s.encode_ms);
        text += buf;
    }
    // Starts true, so a phone that only sends raises no alert. One shown receiver that is not LIVE
    // is enough to raise it.
    bool all_live = true;
    if (peer_shown) {
        std::snprintf(buf, sizeof buf, " RX %.0ffps %.1fMb de%.1f %s", ps.fps, ps.kbps / 1000.0, ps.decode_ms,
                      LINK_FRESH_NAMES[static_cast<int>(pf)]);
        text += buf;
        all_live = all_live && pf == Freshness::LIVE;
    }
    if (td_shown) {
        std::snprintf(buf, sizeof buf, " TD %.0ffps %.1fMb de%.1f %s", ts.fps, ts.kbps / 1000.0, ts.decode_ms,
                      LINK_FRESH_NAMES[static_cast<int>(tf)]);
        text += buf;
        all_live = all_live && tf == Freshness::LIVE;
    }
    _p.bar.set_link(true, text, !all_live);
}

}  // namespace vxr
