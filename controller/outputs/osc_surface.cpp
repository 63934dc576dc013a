/*
 * Lets OSC messages steer the show and reports the show's state back over OSC. Incoming messages
 * reach on_osc, which picks the action by address, reads the arguments through the osc_args
 * helpers and calls the crossfader, beat clock, sequence queue or lane B directly. In the other
 * direction the sender calls snapshot for the current values, while event passes on single
 * moments. Settings are only stored by apply_settings; build must follow to open the receiver and
 * sender, and frame then drives both.
 */
#include "controller/outputs/osc_surface.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "analysis/sound/beat_clock.h"
#include "controller/lanes/crossfader.h"
#include "controller/deck/deck_views.h"
#include "controller/lanes/lane_b.h"
#include "controller/outputs/osc_args.h"
#include "controller/lanes/seq_queue.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_ports.h"
#include "controller/kit/status_line.h"
#include "controller/lanes/switch_clock.h"
#include "controller/kit/text_case.h"
#include "controller/tracking/tracking_show.h"
#include "platform/os/log.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// Used both to parse a received source and to report the current one, so the order must match the
// source numbers LaneB takes and returns.
constexpr std::array<const char*, 3> LANE_B_SOURCE_WORDS = {"clip", "net", "td"};

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

OscSurface::OscSurface(Optional<OscEnv> env, const Clock& clock, Crossfader& xfade, BeatClock& beat_clock,
                       SwitchClock& switching, SeqQueue& queue, LaneB& lane_b, DeckViews& views, DeckEngine& lane_a,
                       StatusLine& status, ShowTracking& tracking, std::function<void(int)> set_mode)
    : _env(env),
      _clock(clock),
      _xfade(xfade),
      _beat_clock(beat_clock),
      _switching(switching),
      _queue(queue),
      _lane_b(lane_b),
      _views(views),
      _lane_a(lane_a),
      _status(status),
      _tracking(tracking),
      _set_mode(std::move(set_mode)) {}

// The handlers connected in build capture this object, and the clock and deck that call them are
// held only by reference. Expiring the token first keeps them from calling into a dying object.
OscSurface::~OscSurface() { _alive.expire(); }

void OscSurface::apply_settings(const SettingsRecord& r) {
    _osc_enabled = r.osc.enabled;
    // Out-of-range settings are pulled to the nearest limit instead of being dropped: port 80
    // becomes 1024, and a rate of 0 becomes 1.
    _osc_port = std::clamp(r.osc.port, 1024, 65535);
    _osc_out_enabled = r.osc.out_enabled;
    _osc_out_targets = r.osc.out_targets;
    _osc_out_rate = std::clamp(r.osc.out_rate_hz, 1, 60);
}

void OscSurface::collect_settings(SettingsRecord& r) const {
    r.osc.enabled = _osc_enabled;
    r.osc.port = _osc_port;
    r.osc.out_enabled = _osc_out_enabled;
    r.osc.out_targets = _osc_out_targets;
    r.osc.out_rate_hz = _osc_out_rate;
}

void OscSurface::build() {
    // The latest beat and bar indices, and deck A's clip, for the output.
    _beat_clock.beat.connect([this](int i) { _beat_index = i; }, _alive.token());
    _beat_clock.bar.connect([this](int i) { _bar_index = i; }, _alive.token());
    _lane_a.clip_changed.connect([this](const std::string& name, int, int) { _osc_out_clip = name; }, _alive.token());
    // The receiver checks its own enabled flag, while the sender's flag is checked by the caller,
    // here and in apply_osc_out.
    _build_osc();
    if (_osc_out_enabled) _build_osc_out();
}

void OscSurface::_build_osc() {
    // A receiver that already exists is kept, so a repeated call neither replaces it nor connects
    // its handler twice.
    if (!_osc_enabled || _osc) return;
    if (!_env.present()) {
        log_line("osc", "no network in this show: OSC control off");
        return;
    }
    _osc = std::make_unique<OscInput>(_clock, _env->bind_ip);
    if (_osc->listen(_osc_port) != NetError::OK) {
        // The receiver object stays in place after a refusal, but no message handler is connected,
        // because the return comes before the connect.
        log_line("osc", "port %d refused \u2014 OSC control dead", _osc_port);
        // Said after the start-up frame, whose own messages (clips found or missing) would hide it at once.
        _bind_failure = "OSC PORT " + std::to_string(_osc_port) + " REFUSED \u2014 OSC CONTROL DEAD";
        return;
    }
    // No lifetime token is needed here: the signal belongs to the receiver, which this object
    // owns.
    _osc->message.connect(
        [this](const std::string& address, const std::vector<OscArg>& args) { on_osc(address, args); });
}

void OscSurface::_build_osc_out() {
    _osc_out = std::make_unique<OscOutput>(_clock);
    _osc_out->rate_hz = _osc_out_rate;
    // The sender pulls its values through this callback, so it reads the state as it is at the
    // moment of the call. Capturing this is sound because the sender is owned here.
    _osc_out->snapshot = [this] { return snapshot(); };
    _osc_out->set_targets(_osc_out_targets);
}

void OscSurface::apply_osc_out() {
    if (!_osc_out_enabled) {
        // Switching off destroys the sender; switching on again builds a fresh one from the stored
        // rate and targets.
        _osc_out.reset();
        return;
    }
    if (!_osc_out) {
        _build_osc_out();
        return;
    }
    // A running sender is adjusted in place, so changing the rate or targets does not recreate it.
    _osc_out->rate_hz = _osc_out_rate;
    _osc_out->set_targets(_osc_out_targets);
}

void OscSurface::toggle_out() {
    _osc_out_enabled = !_osc_out_enabled;
    // The new state is applied before the signal goes out, so listeners find the sender already
    // matching the flag.
    apply_osc_out();
    settings_changed.emit();
}

void OscSurface::event(const std::string& address) {
    // Does nothing while output is off. The value is a constant 1, so the address alone says what
    // happened.
    if (_osc_out) _osc_out->event(address, std::int64_t{1});
}

void OscSurface::frame(double delta_sec) {
    // The && stops at the empty test, so frames are counted only while a failure waits to be
    // shown. The exchange empties the text as it is handed over, so the message flashes once.
    if (!_bind_failure.empty() && ++_frames_run > 1) _status.flash(std::exchange(_bind_failure, {}));
    if (_osc) _osc->process(delta_sec);
    if (_osc_out) _osc_out->process(delta_sec);
}

// ---------------------------------------------------------------------------------------------------------
// Input.

void OscSurface::on_osc(const std::string& address, const std::vector<OscArg>& args) {
    char buf[64];
    if (address == "/vxr/xfade") {
        const auto v = osc_number(args);
        if (!v) return;
        // Values past the ends stop there, so 1.7 sets 1.0. A text argument reads as 0 and moves
        // the fader to 0.
        _xfade.set_manual(std::clamp(*v, 0.0, 1.0));
    } else if (address == "/vxr/xfade/mode") {
        const auto m = osc_index(args, XFADE_MODE_NAMES);
        // An unknown name or an index outside the table leaves the mode alone and logs nothing.
        // Past this point the index is known to fit the table, which makes the lookup for the
        // status line valid.
        if (!m) return;
        _xfade.set_mode(*m);
        _status.flash(std::string("OSC: XFADE ") + XFADE_MODE_NAMES[static_cast<std::size_t>(*m)]);
    } else if (address == "/vxr/bpm") {
        const auto v = osc_number(args);
        if (!v) return;
        // Too slow a tempo is refused with a log line, not raised to the minimum, so the clock
        // keeps its current tempo.
        if (*v < BPM_MIN) {
            std::snprintf(buf, sizeof buf, "%g below %.0f", *v, BPM_MIN);
            return _refuse(address, buf);
        }
        _beat_clock.set_bpm(*v);
        std::snprintf(buf, sizeof buf, "OSC: BPM %.1f", *v);
        _status.flash(buf);
    } else if (address == "/vxr/mode") {
        const auto m = osc_index(args, MODE_NAMES);
        if (!m) return;
        // The mode change goes through the callback given at construction; this class holds the
        // switch clock but only reads the mode from it.
        _set_mode(*m);
        _status.flash("OSC: MODE " + upper_utf8(MODE_NAMES[static_cast<std::size_t>(*m)]));
    } else if (address == "/vxr/seq/slot") {
        const auto v = osc_number(args);
        if (!v) return;
        // A full queue drops the command with no log line or status message, and this is tested
        // before the slot number is checked.
        if (_queue.pending().size() >= SEQ_QUEUE_CAP) return;
        // Fractions are cut before the range test, so 3.9 names slot 3 and 0.9 becomes slot 0,
        // which is refused.
        const int slot = osc_int(*v);
        // The slot names a saved arrangement: one outside them would only be skipped at the bar.
        if (slot < 1 || slot > SeqQueue::SEQ_SLOT_COUNT) {
            std::snprintf(buf, sizeof buf, "slot %d outside 1..%d", slot, SeqQueue::SEQ_SLOT_COUNT);
            return _refuse(address, buf);
        }
        // The command is only queued here, with the lane taken from the optional second argument;
        // the status line says it waits for the bar.
        _queue.queue({osc_lane(args), "slot", slot, false});
        _status.flash("OSC: SLOT " + std::to_string(slot) + " @ BAR");
    } else if (address == "/vxr/seq/auto") {
        const auto v = osc_number(args);
        if (!v) return;
        if (_queue.pending().size() >= SEQ_QUEUE_CAP) return;
        // Numeric switches turn on from 0.5 upward, so 0.5 is on and 0.49 is off. A text argument
        // reads as 0, which means off.
        const bool on = *v >= 0.5;
        _queue.queue({osc_lane(args), "auto", 0, on});
        _status.flash(std::string("OSC: AUTO ") + (on ? "ON" : "OFF") + " @ BAR");
    } else if (address == "/vxr/lane_b/arm") {
        const auto v = osc_number(args);
        if (!v) return;
        _lane_b.set_armed(*v >= 0.5);
    } else if (address == "/vxr/lane_b/source") {
        const auto s = osc_index(args, LANE_B_SOURCE_WORDS);
        if (!s) return;
        _lane_b.set_source(*s);
    } else if (_osc) {
        // Unknown addresses are reported through the receiver, so a direct call without one
        // ignores them quietly.
        _osc->warn_unknown(address);
    }
}

void OscSurface::_refuse(const std::string& address, const std::string& why) {
    // Each address gets its own limiter on its first refusal, and try_emplace returns that same
    // one afterwards. A flood on one address therefore cannot silence refusals on another.
    LogLimiter& limit = _refusal_logs.try_emplace(address, 1000).first->second;
    if (!limit.allow(_clock.now_msec())) return;
    // Once a line is allowed again, it also carries the number of refusals held back, so the log
    // still shows how many there were.
    if (limit.suppressed() > 0) {
        log_line("osc", "%s: %s, refused (and %d more since the last line)", address.c_str(), why.c_str(),
                 limit.suppressed());
    } else {
        log_line("osc", "%s: %s, refused", address.c_str(), why.c_str());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Output.

OscSnapshot OscSurface::snapshot() const {
    OscSnapshot s;
    // The parameter types of these three helpers fix the kind of value stored: an int given to
    // whole is widened to 64 bits, and a number given to real is held as a double.
    auto real = [&s](std::string a, double v) { s.emplace_back(std::move(a), v); };
    auto whole = [&s](std::string a, std::int64_t v) { s.emplace_back(std::move(a), v); };
    auto text = [&s](std::string a, std::string v) { s.emplace_back(std::move(a), std::move(v)); };

    real("/vxr/out/xfade", _xfade.value());
    // Mode words are reported in lower case, and since input ignores case, a reported word can be
    // sent back to set the same mode.
    text("/vxr/out/xfade/mode", lower_ascii(XFADE_MODE_NAMES[static_cast<std::size_t>(_xfade.mode())]));
    real("/vxr/out/bpm", _beat_clock.bpm);
    text("/vxr/out/mode", lower_ascii(MODE_NAMES[static_cast<std::size_t>(_switching.mode())]));
    text("/vxr/out/clip", _osc_out_clip);
    const SequenceStrip* strip = _views.strip();
    // The deck view may have no strip, in which case auto is reported as 0.
    whole("/vxr/out/seq/auto", strip && strip->auto_enabled() ? 1 : 0);
    whole("/vxr/out/lane_b/arm", _lane_b.armed() ? 1 : 0);
    text("/vxr/out/lane_b/source", LANE_B_SOURCE_WORDS[static_cast<std::size_t>(_lane_b.source())]);
    whole("/vxr/out/beat", _beat_index);
    whole("/vxr/out/bar", _bar_index);

    const Optional<TrackingEngine> engine = _tracking.engine();
    // Without a running engine the track, crowd and field addresses are left out altogether, not
    // sent as zeros, so the snapshot's length varies.
    if (engine.present() && engine->is_running()) {
        const TrackingEngine& e = engine.get();
        const auto head = e.head();
        const auto hand = e.hand();
        real("/vxr/out/track/presence", e.presence());
        real("/vxr/out/track/head/x", head[0]);
        real("/vxr/out/track/head/y", head[1]);
        real("/vxr/out/track/head/z", head[2]);
        real("/vxr/out/track/crowded", e.value_at(IDX_CROWDED));
        real("/vxr/out/track/hand/x", hand[0]);
        real("/vxr/out/track/hand/y", hand[1]);
        real("/vxr/out/track/hand/present", e.hand_present() ? 1.0 : 0.0);
        // Crowd values need crowd mode as well as a running engine; the per-person and field
        // groups below each need their own setting too.
        if (e.mode() == TRACKING_MODE_CROWD) {
            const CrowdAggregates a = e.crowd.aggregates();
            real("/vxr/out/crowd/count", a.count);
            real("/vxr/out/crowd/centroid/x", a.centroid_x);
            real("/vxr/out/crowd/centroid/y", a.centroid_y);
            real("/vxr/out/crowd/spread", a.spread);
            real("/vxr/out/crowd/energy", a.energy);
            real("/vxr/out/crowd/nearest", a.nearest);
            real("/vxr/out/crowd/balance", a.balance);
            real("/vxr/out/crowd/overflow", a.overflow);
            const TrackingSettings& cfg = _tracking.config();
            if (cfg.crowd_osc_slots) {
                for (int n = 1; n <= e.crowd.slot_count(); ++n) {
                    const std::string p = "/vxr/out/crowd/p" + std::to_string(n);
                    // Addresses count people from 1 while the tracker counts slots from 0, so p1
                    // reads slot 0. Every slot is listed, and the present channel is sent
                    // alongside its position and size.
                    real(p + "/present", e.crowd.slot_channel(n - 1, CrowdTracker::CH_PRESENT));
                    real(p + "/x", e.crowd.slot_channel(n - 1, CrowdTracker::CH_X));
                    real(p + "/y", e.crowd.slot_channel(n - 1, CrowdTracker::CH_Y));
                    real(p + "/size", e.crowd.slot_channel(n - 1, CrowdTracker::CH_SIZE));
                }
            }
            if (cfg.crowd_field_compat) {
                const CrowdFieldChannels f = e.crowd.field_channels();
                real("/vxr/out/field/occupied_volume", f.occupied_volume);
                real("/vxr/out/field/motion_energy", f.motion_energy);
                real("/vxr/out/field/centroid_x", f.centroid_x);
                real("/vxr/out/field/centroid_y", f.centroid_y);
                real("/vxr/out/field/spatial_variance", f.spatial_variance);
                // Derived from the crowd count, unlike the other field values, which come from the
                // field channels.
                real("/vxr/out/field/presence", a.count > 0 ? 1.0 : 0.0);
            }
        }
    }
    // Trigger states stand outside the engine test, so they are reported even when tracking is not
    // running.
    for (const auto& [name, state] : _tracking.trigger_states()) whole("/vxr/out/trigger/" + name, state);
    return s;
}

}  // namespace vxr
