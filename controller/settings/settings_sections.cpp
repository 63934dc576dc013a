#include "controller/settings/settings_sections.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "analysis/sound/beat_clock.h"
#include "platform/net/udp_socket.h"

namespace vxr {

int snap_bps(std::int64_t beats) {
    if (beats <= 1) return 1;
    if (beats >= 8) return 8;
    int best = 1;
    for (int c : {1, 2, 4, 8}) {
        if (std::llabs(beats - c) < std::llabs(beats - best)) best = c;
    }
    return best;
}

namespace {

// The remainder of division by 360, its sign kept (-90 stays -90).
int wrap_degrees(std::int64_t degrees) { return static_cast<int>(degrees % 360); }

// ClipSource, clamped; Drive (1) can no longer be chosen and reads as Video.
int clip_source(std::int64_t stored) {
    const std::int64_t s = std::clamp<std::int64_t>(stored, 0, 2);
    return s == 1 ? 0 : static_cast<int>(s);
}

// XfadeMode: a value outside 0..3 is MANUAL, not the nearest mode.
int xfade_mode(std::int64_t stored) { return stored >= 0 && stored <= 3 ? static_cast<int>(stored) : 0; }

// The saved keys of one effect's description, as the rows of its section: default and range are the
// description's (a choice's range is its names).
std::vector<Row<EffectValues>> effect_rows(int effect, const EffectDescription& d) {
    std::vector<Row<EffectValues>> rows;
    for (const std::string& key : d.saved) {
        const int i = effect_param_index(d, key);
        if (i < 0 || !d.params[static_cast<std::size_t>(i)].kept()) std::abort();  // a description's own fault
        const EffectParam& p = d.params[static_cast<std::size_t>(i)];
        if (p.whole()) {
            Member<EffectValues, int> m([effect, i](EffectValues& v) -> int& { return v.whole(effect, i); },
                                        [effect, i](const EffectValues& v) -> const int& { return v.whole(effect, i); });
            rows.push_back({key, Access::OWNED,
                            Key<EffectValues, int, IntRule>{std::move(m), static_cast<int>(p.def),
                                                            range(static_cast<int>(p.min), static_cast<int>(p.max))}});
        } else {
            Member<EffectValues, double> m(
                [effect, i](EffectValues& v) -> double& { return v.real(effect, i); },
                [effect, i](const EffectValues& v) -> const double& { return v.real(effect, i); });
            rows.push_back({key, Access::OWNED, Key<EffectValues, double, RealRule>{std::move(m), p.def, range(p.min, p.max)}});
        }
    }
    return rows;
}

std::vector<SettingsSection<EffectValues>> effect_sections() {
    std::vector<SettingsSection<EffectValues>> out;
    const EffectDescriptions& list = effect_descriptions();
    for (std::size_t e = 0; e < list.size(); ++e) {
        if (list[e].saved.empty()) continue;
        out.push_back({list[e].section.c_str(), &SettingsRecord::effects, effect_rows(static_cast<int>(e), list[e])});
    }
    return out;
}

constexpr int INT_TOP = std::numeric_limits<int>::max();

SettingsSections make_sections() {
    using D = DeckSettings;
    using L = LinkSettings;
    using T = TrackingSettings;
    using Q = SeqSettings;
    using M = ModSlotSettings;
    using F = FlipSettings;
    return {
        .deck = {"deck", &SettingsRecord::deck, {
            integer("mode", &D::mode, 0, range(0, 3)),  // SwitchMode
            real("bpm", &D::bpm, 120.0, range(BeatClock::BPM_MIN, BeatClock::BPM_MAX)),  // 40..300, the clock's range
            integer("effect", &D::effect, 0, range(0, EFFECT_LAST)),  // 0..15, the effect table
            // No upper bound; written as deck A's current index (-1 while none plays).
            integer("clip", &D::clip, 0, range(0, INT_TOP)),
            boolean("audio_switch", &D::audio_switch, false),
            real("audio_sens", &D::audio_sens, 1.45, range(1.05, 3.0)),   // x, the onset threshold
            real("audio_gain", &D::audio_gain, 8.0, range(1.0, 24.0)),    // x, the input gain
            real("audio_floor", &D::audio_floor, 0.15, range(0.02, 0.6)), // the lowest onset level
            integer("display_mode", &D::display_mode, 0, range(0, 1)),    // Dual 0, Mirror 1
            integer("dual_feed", &D::dual_feed, 0, range(0, 1)),          // Tex 0, Player 1
            integer("mirror_fill", &D::mirror_fill, 1, range(0, 1)),      // Fit 0, Cover 1
            boolean("ui_flip", &D::ui_flip, false),
            boolean("idle_screen", &D::idle_screen, true),
            integer("source", &D::source, 0, mapped(clip_source)),  // 0..2, then Drive (1) -> Video (0)
            boolean("speed_on", &D::speed_on, false),
            real("speed_max", &D::speed_max, 3.0, range(1.0, 10.0)),      // x
            integer("quality", &D::quality, 0, range(0, QUALITY_COUNT - 1)),  // Quality 0..2
            integer("audio_band", &D::audio_band, 0, range(0, 2)),        // TrigBand
            read_only(text("camera_stand_in", &D::camera_stand_in, "device",
                           OneOf{{"device", "wall"}, "[settings] [deck] ignoring unknown camera_stand_in: %s"})),
        }},
        .rec = {"rec", &SettingsRecord::rec, {
            integer("segment_minutes", &RecSettings::segment_minutes, 5, range(1, 15)),  // minutes
            boolean("audio", &RecSettings::audio, true),
        }},
        .ddp = {"ddp", &SettingsRecord::ddp, {
            boolean("enabled", &DdpSettings::enabled, false),
            // LED panels are IPv4 only.
            text("target_ip", &DdpSettings::target_ip, "192.168.1.50",
                 ValidIf{is_ipv4_literal, "[ddp] ignoring invalid target_ip in settings.cfg: %s"}),
            real("send_fps", &DdpSettings::send_fps, 60.0, range(1.0, 60.0)),  // frames per second
            integer("fit_mode", &DdpSettings::fit_mode, 0, range(0, 2)),      // SQUASH, CROP, LETTERBOX
            integer("source", &DdpSettings::source, 0, range(0, 1)),          // DECK, LIFE
            integer("life_rate", &DdpSettings::life_rate, 0, range(0, 4)),    // FREE, 1/BEAT .. 8/BEAT
        }},
        .link = {"link", &SettingsRecord::link, {
            boolean("enabled", &L::enabled, false),
            text("role", &L::role, "main",
                 OneOf{{"main", "cam"}, "[link] ignoring unknown role in settings.cfg: %s"}),
            text("name", &L::name, ""),  // empty: the device's model name is announced
            boolean("auto_pull_cam", &L::auto_pull_cam, true),
            real("layer_alpha", &L::layer_alpha, 0.85, range(0.0, 1.0)),
            dictionary("peer_alpha", &L::peer_alpha, {0.0, 1.0, "a peer"}),  // peer name -> 0..1
            boolean("debug_counter", &L::debug_counter, false),
            text("codec", &L::codec, "jpeg",
                 OneOf{{"jpeg", "h264"}, "[link] ignoring unknown codec in settings.cfg: %s"}),
            real("phase_trim_ms", &L::phase_trim_ms, 0.0, range(-200.0, 200.0)),  // ms
            integer("srt_latency_ms", &L::srt_latency_ms, 40, range(10, 4000)),   // ms
            text("encoder_feed", &L::encoder_feed, "gpu",
                 OneOf{{"gpu", "cpu"}, "[link] ignoring unknown encoder_feed in settings.cfg: %s"}),
        }},
        .osc = {"osc", &SettingsRecord::osc, {
            boolean("enabled", &OscSettings::enabled, true),
            integer("port", &OscSettings::port, 4855, range(1024, 65535)),
            boolean("out_enabled", &OscSettings::out_enabled, false),
            text("out_targets", &OscSettings::out_targets, ""),  // "ip:port,ip:port", checked by the OSC output
            integer("out_rate_hz", &OscSettings::out_rate_hz, 30, range(1, 60)),  // Hz
        }},
        .perf = {"perf", &SettingsRecord::perf, {
            read_only(text("s4_run", &PerfSettings::s4_run, "")),  // empty: no timed run
            read_only(real("s4_secs", &PerfSettings::s4_secs, 600.0, range(10.0, 3600.0))),  // s, the run's length
            read_only(real("s4_delay", &PerfSettings::s4_delay, 20.0, range(0.0, 600.0))),   // s from start-up
        }},
        .tracking = {"tracking", &SettingsRecord::tracking, {
            boolean("enabled", &T::enabled, false),
            text("lens", &T::lens, "rear", ExactOr{"front", "rear"}),
            real("zoom", &T::zoom, 1.0, range(1.0, 10.0)),
            integer("crowd_slots", &T::crowd_slots, 6, range(1, 8)),
            boolean("ae_lock", &T::ae_lock, false),
            integer("exposure", &T::exposure, 0),  // an exposure index
            boolean("torch", &T::torch, false),
            real("filter_min_cutoff", &T::filter_min_cutoff, 1.0, range(0.1, 3.0)),  // Hz
            real("filter_beta", &T::filter_beta, 0.02, range(0.0, 0.2)),
            integer("inference_hz", &T::inference_hz, 15, range(5, 30)),  // Hz
            boolean("hands", &T::hands, false),
            boolean("hands_only", &T::hands_only, false),
            boolean("crowd_spike", &T::crowd_spike, false),  // the tracking mode: true "crowd", false "landmark"
            boolean("crowd_osc_slots", &T::crowd_osc_slots, false),
            read_only(integer("publish_rot", &T::publish_rot, 0, mapped(wrap_degrees))),  // degrees; a phone wants 270
            read_only(integer("publish_mirror", &T::publish_mirror, 0)),
            read_only(text("delegate", &T::delegate, "cpu", ExactOr{"gpu", "cpu"})),
            read_only(text("crowd_model", &T::crowd_model, "edl0_int8")),
            read_only(integer("analysis_res", &T::analysis_res, 720)),  // px
            read_only(real("crowd_min_conf", &T::crowd_min_conf, 0.4, range(0.05, 0.9))),
            read_only(boolean("crowd_field_compat", &T::crowd_field_compat, true)),
            read_only(boolean("crowd_fx_flip", &T::crowd_fx_flip, false)),
            read_only(boolean("camera_via_camerax", &T::camera_through_tracker, false)),
            read_only(real("crowd_max_jump", &T::crowd_max_jump, 0.18, range(0.02, 0.9))),  // of the picture
            read_only(integer("crowd_acquire_frames", &T::crowd_acquire_frames, 4, range(1, 30))),
            read_only(integer("crowd_grace_ms", &T::crowd_grace_ms, 900, range(0, 10000))),
            read_only(named("stand_in", &T::stand_in, DEFAULT_TRACKING_STAND_IN,
                            Named<TrackingStandIn>{tracking_stand_in_from_text, tracking_stand_in_text,
                                                   "[settings] [tracking] stand_in: \"%s\" is not live, replay or "
                                                   "none; kept %s"})),
            read_only(integer("crowd_slot_cooldown_ms", &T::crowd_slot_cooldown_ms, 1500, range(0, 20000))),
            read_only(real("crowd_energy_gain", &T::crowd_energy_gain, 6.0, range(0.1, 50.0))),  // x
        }},
        // Lane name -> its spec text.
        .triggers = {"triggers", &SettingsRecord::triggers, {free_keys({"trigger lane"})}},
        .seq = {"seq", &SettingsRecord::seq, {
            integer("lane_a_bps", &Q::lane_a_bps, 4, mapped(snap_bps)),  // beats per slot: 1, 2, 4, 8
            integer("lane_b_bps", &Q::lane_b_bps, 4, mapped(snap_bps)),
            boolean("lane_b_armed", &Q::lane_b_armed, false),
            boolean("lane_b_auto", &Q::lane_b_auto, false),
            // Beats. A file written before the key existed gives lane B its old offset of two beats.
            integer("lane_b_bar_offset", &Q::lane_b_bar_offset, 0, range(0, 16).if_absent_in_file(2)),
            integer("lane_b_source", &Q::lane_b_source, 0, range(0, 2)),  // LaneBSource
            real("xfade", &Q::xfade, 0.5, range(0.0, 1.0)),
            integer("xfade_mode", &Q::xfade_mode, 0, mapped(xfade_mode)),
            integer("xfade_every", &Q::xfade_every, 2, range(0, 3)),    // index into 1, 2, 4, 8 beats
            integer("xfade_switch", &Q::xfade_switch, 0, range(0, 3)),  // index into cut, 1, 2, 4 beats
            integer("xfade_lfo", &Q::xfade_lfo, 1, range(0, 3)),        // index into 1, 2, 4, 8 bars
        }},
        .mod = {"mod", &SettingsRecord::mod, {
            boolean("enabled", &ModSettings::enabled, false),
            real("base", &ModSettings::base, 0.15, range(0.0, 2.0)),
            real("master", &ModSettings::master, 1.0, range(0.0, 1.0)),
            // slot0_src .. slot3_curve. Slot 0 starts as the deck's audio source, LEVEL at 1.6; 1..3 empty.
            repeated("slot", &ModSettings::slots, {{{1, 1.6, 0, 0, 0}, {}, {}, {}}}, {
                integer("src", &M::src, 0, range(0, 17)),        // ModSource
                real("depth", &M::depth, 0.0, range(0.0, 2.0)),
                integer("pol", &M::pol, 0, range(0, 1)),         // ModPolarity
                integer("dst", &M::dst, 0, range(0, 3)),         // ModTarget
                integer("curve", &M::curve, 0, range(0, 2)),     // ModCurve
            }),
        }},
        .help = {"help", &SettingsRecord::help, {
            boolean("tour_seen", &HelpSettings::tour_seen, false),
        }},
        .flip = {"flip", &SettingsRecord::flip, {
            boolean("enabled", &F::enabled, false),
            integer("div", &F::div, 1, range(0, 3)),              // index into 1, 2, 4, 8
            integer("mode", &F::mode, 1, range(0, 1)),            // FlipMode
            integer("axis", &F::axis, 0, range(0, 1)),            // FlipAxis
            integer("trig", &F::trig, 0, range(0, 3)),            // FlipTrig
            integer("source", &F::source, 0, range(0, 2)),        // FlipSource
            integer("treatment", &F::treatment, 0, range(0, 3)),  // FlipTreatment
            integer("rotate", &F::rotate, 0, range(0, 3)),        // OFF, 2, 4, 8 bars
            integer("rot_what", &F::rot_what, 0, range(0, 3)),    // TREAT, T+AXIS, T+SRC, ALL
        }},
        // The effects' keys, defaults and ranges are their descriptions' (the effects panel's rows share them).
        .effects = effect_sections(),
        // Set by hand, never written: the secret stays where the performer put it.
        .clip_sources = {"clip_sources", &SettingsRecord::clip_sources, {
            read_only(text("drive_api", &ClipSourceSettings::drive_api, "https://www.googleapis.com")),
            read_only(text("drive_auth_endpoint", &ClipSourceSettings::drive_auth_endpoint,
                           "https://accounts.google.com/o/oauth2/v2/auth")),
            read_only(text("drive_token_endpoint", &ClipSourceSettings::drive_token_endpoint,
                           "https://oauth2.googleapis.com/token")),
            read_only(text("drive_client_id", &ClipSourceSettings::drive_client_id,
                           "YOUR_CLIENT_ID.apps.googleusercontent.com")),
            read_only(text("drive_client_secret", &ClipSourceSettings::drive_client_secret, "YOUR_CLIENT_SECRET")),
        }},
    };
}

}  // namespace

const SettingsSections& settings_sections() {
    static const SettingsSections sections = make_sections();
    return sections;
}

}  // namespace vxr
