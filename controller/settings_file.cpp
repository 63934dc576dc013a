/*
 * Moves the settings between a sectioned config file and a SettingsRecord, in both directions.
 * Loading parses the file, then small functions pull the keys of each section, mainly through a
 * Reader that checks type and range; an absent key as a rule leaves its field alone, so the record
 * must hold its defaults beforehand. Saving parses the file on disk again, lays the record's own
 * keys over it and writes the result, which is what keeps foreign keys alive. The two directions
 * are not symmetric: some keys are read but not written.
 */
#include "controller/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "analysis/sound/beat_clock.h"
#include "platform/net/peer_text.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// The usual tag; refusals of ddp.target_ip and of the listed-word link keys are logged under their
// section's name instead.
constexpr const char* TAG = "settings";

// A stored value as text, for warnings and for [triggers] specs written as numbers.
std::string value_text(const ConfigValue& v) {
    // Large enough for both numeric cases: a 64-bit integer takes at most 20 characters plus the
    // terminator, and %g gives six significant digits, so 0.1234567 comes out as 0.123457.
    char buf[64];
    switch (v.type()) {
        case ConfigType::TEXT: return v.text();
        case ConfigType::BOOL: return v.as_bool() ? "true" : "false";
        case ConfigType::INT: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.as_int())); return buf;
        case ConfigType::REAL: std::snprintf(buf, sizeof buf, "%g", v.as_real()); return buf;
        // A type without a plain text form, such as REAL_DICT, yields its type name in brackets.
        // The enum value is the index, so CONFIG_TYPE_NAMES must keep the order of the enum.
        default: return std::string("(") + CONFIG_TYPE_NAMES[static_cast<int>(v.type())] + ")";
    }
}

// Reads keys of one file into fields. Absent keys keep the field; refusals warn and keep the field.
class Reader {
public:
    // Keeps a reference, so the file must outlive the Reader; read_settings uses both within one
    // call.
    explicit Reader(const SectionedConfigFile& file) : _file(file) {}

    bool has(const char* sec, const char* key) const { return _file.get(sec, key) != nullptr; }

    void boolean(const char* sec, const char* key, bool& field) const {
        const ConfigValue* v = _file.get(sec, key);
        if (!v) return;
        switch (v->type()) {
            case ConfigType::BOOL:
            case ConfigType::INT: field = v->to_bool(field); return;
            case ConfigType::REAL:
                // NaN compares unequal to 0.0 and would read as true, hence the finite check
                // first. After it 0.5 is true and 0.0 is false.
                if (_finite(sec, key, *v)) field = v->as_real() != 0.0;
                return;
            default: _wrong_type(sec, key, *v, "a boolean");
        }
    }

    // The stored integer (a real truncated toward zero, a boolean 0/1), or nothing after a refusal.
    bool integer(const char* sec, const char* key, std::int64_t* out) const {
        const ConfigValue* v = _file.get(sec, key);
        if (!v) return false;
        switch (v->type()) {
            case ConfigType::INT:
            case ConfigType::BOOL: *out = v->to_int(0); return true;
            case ConfigType::REAL:
                if (!_finite(sec, key, *v)) return false;
                *out = v->to_int(0);  // saturates before any clamp sees it
                return true;
            default: _wrong_type(sec, key, *v, "an integer"); return false;
        }
    }

    // Clamps in 64 bits and narrows afterwards. A stored osc.port of 4294967297 ends as 65535;
    // narrowing first would wrap it to 1 and then lift it to 1024. Values out of range are pulled
    // in without a warning.
    void integer(const char* sec, const char* key, int& field, std::int64_t lo, std::int64_t hi) const {
        std::int64_t i = 0;
        if (integer(sec, key, &i)) field = static_cast<int>(std::clamp(i, lo, hi));
    }

    // An integer key without a rule of its own: only kept within int.
    void integer(const char* sec, const char* key, int& field) const {
        integer(sec, key, field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }

    // Integers and booleans count as numbers too, so a bpm stored as the integer 120 serves as
    // well as 120.0. When this returns false, *out has not been touched.
    bool real(const char* sec, const char* key, double* out) const {
        const ConfigValue* v = _file.get(sec, key);
        if (!v) return false;
        switch (v->type()) {
            case ConfigType::REAL:
                if (!_finite(sec, key, *v)) return false;
                *out = v->as_real();
                return true;
            case ConfigType::INT:
            case ConfigType::BOOL: *out = v->to_real(0.0); return true;
            default: _wrong_type(sec, key, *v, "a number"); return false;
        }
    }

    void real(const char* sec, const char* key, double& field, double lo, double hi) const {
        double d = 0.0;
        // NaN fails every comparison, so clamp could not bring it into range; the finite check
        // inside real() is what makes the limits hold. A tracking zoom of 25 becomes 10.
        if (real(sec, key, &d)) field = std::clamp(d, lo, hi);
    }

    // Numbers are not converted here: a link name stored as a bare number is refused, unlike
    // trigger specs, which are turned into text.
    bool text(const char* sec, const char* key, std::string* out) const {
        const ConfigValue* v = _file.get(sec, key);
        if (!v) return false;
        if (v->type() != ConfigType::TEXT) {
            _wrong_type(sec, key, *v, "a text");
            return false;
        }
        *out = v->text();
        return true;
    }

    void text(const char* sec, const char* key, std::string& field) const {
        std::string s;
        if (text(sec, key, &s)) field = std::move(s);
    }

    // For keys with a rule of their own. Null means the key is absent; no type check has been
    // made, so callers test type() before they use text() or real_dict().
    const ConfigValue* raw(const char* sec, const char* key) const { return _file.get(sec, key); }

private:
    // Expects a REAL value; the callers switch on the type before they come here.
    static bool _finite(const char* sec, const char* key, const ConfigValue& v) {
        if (std::isfinite(v.as_real())) return true;
        log_line(TAG, "ignoring %s.%s in settings.cfg: %s is not a finite number", sec, key, value_text(v).c_str());
        return false;
    }
    static void _wrong_type(const char* sec, const char* key, const ConfigValue& v, const char* wanted) {
        log_line(TAG, "ignoring %s.%s in settings.cfg: %s value where %s is wanted", sec, key,
                 CONFIG_TYPE_NAMES[static_cast<int>(v.type())], wanted);
    }

    const SectionedConfigFile& _file;
};

// A text key that only takes listed words; anything else warns with the stored text and keeps the field.
void validated_text(const Reader& r, const char* sec, const char* key, std::string& field,
                    std::initializer_list<const char*> allowed, const char* tag, const char* what) {
    const ConfigValue* v = r.raw(sec, key);
    if (!v) return;
    if (v->type() == ConfigType::TEXT) {
        for (const char* a : allowed) {
            // The comparison is exact, case included: for a role of main or cam, a stored "Main"
            // is refused. A value that is not a text skips the loop and ends in the same warning
            // as an unknown word.
            if (v->text() == a) {
                field = v->text();
                return;
            }
        }
    }
    log_line(tag, "ignoring unknown %s in settings.cfg: %s", what, value_text(*v).c_str());
}

// A text key read as `special` only when stored exactly so, else `otherwise`.
void exact_or(const Reader& r, const char* sec, const char* key, std::string& field, const char* special,
              const char* otherwise) {
    const ConfigValue* v = r.raw(sec, key);
    if (!v) return;
    // Unlike validated_text, this gives no warning and does not keep the old field for a strange
    // value: a lens stored as "Front", or as a number, becomes "rear". Only an absent key leaves
    // the field as it was.
    field = v->type() == ConfigType::TEXT && v->text() == special ? special : otherwise;
}

// 1, 2, 4 or 8: the nearest, a tie going to the smaller.
int snap_bps(std::int64_t beats) {
    // These two returns settle everything outside 2 to 7, which also keeps the subtraction below
    // from overflowing on extreme stored values.
    if (beats <= 1) return 1;
    if (beats >= 8) return 8;
    int best = 1;
    for (int c : {1, 2, 4, 8}) {
        // Strictly less is what sends a tie down: 3 is one away from both 2 and 4 and stays 2, and
        // 6 stays 4, while 5 gives 4 and 7 gives 8. The candidates must therefore stay in rising
        // order.
        if (std::llabs(beats - c) < std::llabs(beats - best)) best = c;
    }
    return best;
}

// A number out of range goes to the nearest limit and not back to the default: an effect stored
// beyond EFFECT_LAST becomes EFFECT_LAST.
void read_deck(const Reader& r, DeckSettings& d) {
    const char* s = "deck";
    r.integer(s, "mode", d.mode, 0, 3);
    r.real(s, "bpm", d.bpm, BeatClock::BPM_MIN, BeatClock::BPM_MAX);
    r.integer(s, "effect", d.effect, 0, EFFECT_LAST);
    // The number of clips is not known here, so the upper limit is just the largest int and the
    // index may lie beyond the clips present.
    r.integer(s, "clip", d.clip, 0, std::numeric_limits<int>::max());
    r.boolean(s, "audio_switch", d.audio_switch);
    r.real(s, "audio_sens", d.audio_sens, 1.05, 3.0);
    r.real(s, "audio_gain", d.audio_gain, 1.0, 24.0);
    r.real(s, "audio_floor", d.audio_floor, 0.02, 0.6);
    r.integer(s, "display_mode", d.display_mode, 0, 1);
    r.integer(s, "dual_feed", d.dual_feed, 0, 1);
    r.integer(s, "mirror_fill", d.mirror_fill, 0, 1);
    r.boolean(s, "ui_flip", d.ui_flip);
    r.boolean(s, "idle_screen", d.idle_screen);
    r.integer(s, "source", d.source, 0, 2);
    // Has to follow the read, so that a stored 1 cannot get past it. Source 2 keeps its number, so
    // files that hold it still mean the same.
    if (d.source == 1) d.source = 0;  // Drive can no longer be chosen
    r.boolean(s, "speed_on", d.speed_on);
    r.real(s, "speed_max", d.speed_max, 1.0, 10.0);
    // QUALITY_COUNT is a count, so the last index is one less; EFFECT_LAST above is already an
    // index.
    r.integer(s, "quality", d.quality, 0, QUALITY_COUNT - 1);
    r.integer(s, "audio_band", d.audio_band, 0, 2);
}

void read_ddp(const Reader& r, DdpSettings& d) {
    const char* s = "ddp";
    r.boolean(s, "enabled", d.enabled);
    if (const ConfigValue* v = r.raw(s, "target_ip")) {
        // Only a literal address passes, so a host name is refused and the record keeps the
        // address it had. The type is tested first because text() is meant for text values.
        if (v->type() == ConfigType::TEXT && is_ipv4_literal(v->text())) {
            d.target_ip = v->text();
        } else {
            log_line("ddp", "ignoring invalid target_ip in settings.cfg: %s", value_text(*v).c_str());
        }
    }
    r.real(s, "send_fps", d.send_fps, 1.0, 60.0);
    r.integer(s, "fit_mode", d.fit_mode, 0, 2);
    r.integer(s, "source", d.source, 0, 1);
    r.integer(s, "life_rate", d.life_rate, 0, 4);
}

void read_link(const Reader& r, LinkSettings& l) {
    const char* s = "link";
    r.boolean(s, "enabled", l.enabled);
    validated_text(r, s, "role", l.role, {"main", "cam"}, "link", "role");
    r.text(s, "name", l.name);
    r.boolean(s, "auto_pull_cam", l.auto_pull_cam);
    r.real(s, "layer_alpha", l.layer_alpha, 0.0, 1.0);
    if (const ConfigValue* v = r.raw(s, "peer_alpha")) {
        // The stored dictionary replaces the map instead of merging into it, so peers that the
        // file does not list do not linger. With the key absent this line is not reached and the
        // map stays.
        l.peer_alpha.clear();
        if (v->type() == ConfigType::REAL_DICT) {
            for (const auto& [peer, alpha] : v->real_dict()) {
                // A bad entry costs only itself: the other peers are still taken, each clamped, so
                // 1.4 becomes 1.0.
                if (!std::isfinite(alpha)) {
                    log_line(TAG, "ignoring link.peer_alpha for a peer in settings.cfg: not a finite number");
                    continue;
                }
                l.peer_alpha[peer] = std::clamp(alpha, 0.0, 1.0);
            }
        } else {
            log_line(TAG, "ignoring link.peer_alpha in settings.cfg: %s value where a dictionary is wanted",
                     CONFIG_TYPE_NAMES[static_cast<int>(v->type())]);
        }
    }
    r.boolean(s, "debug_counter", l.debug_counter);
    validated_text(r, s, "codec", l.codec, {"jpeg", "h264"}, "link", "codec");
    // The trim is signed: -250 becomes -200, and a negative value in range stays negative.
    r.real(s, "phase_trim_ms", l.phase_trim_ms, -200.0, 200.0);
    r.integer(s, "srt_latency_ms", l.srt_latency_ms, 10, 4000);
    validated_text(r, s, "encoder_feed", l.encoder_feed, {"gpu", "cpu"}, "link", "encoder_feed");
}

void read_osc(const Reader& r, OscSettings& o) {
    const char* s = "osc";
    r.boolean(s, "enabled", o.enabled);
    // Lower ports are lifted to 1024, since those below it are privileged on Unix-like systems and
    // opening one commonly needs extra rights.
    r.integer(s, "port", o.port, 1024, 65535);
    r.boolean(s, "out_enabled", o.out_enabled);
    // Taken as stored; the form of the list is not checked at this point.
    r.text(s, "out_targets", o.out_targets);
    r.integer(s, "out_rate_hz", o.out_rate_hz, 1, 60);
}

// These keys are only read: write_settings has no lines for them, so the limits change the record
// and not the file. An s4_secs of 5 is 10 in the record and remains 5 on disk.
void read_perf(const Reader& r, PerfSettings& p) {
    const char* s = "perf";
    r.text(s, "s4_run", p.s4_run);
    r.real(s, "s4_secs", p.s4_secs, 10.0, 3600.0);
    r.real(s, "s4_delay", p.s4_delay, 0.0, 600.0);
}

// The keys down to crowd_osc_slots are written back by write_settings, while those from
// publish_rot on are only read. A new key that is to be saved needs a line in both functions.
void read_tracking(const Reader& r, TrackingSettings& t) {
    const char* s = "tracking";
    r.boolean(s, "enabled", t.enabled);
    exact_or(r, s, "lens", t.lens, "front", "rear");
    r.real(s, "zoom", t.zoom, 1.0, 10.0);
    r.integer(s, "crowd_slots", t.crowd_slots, 1, 8);
    r.boolean(s, "ae_lock", t.ae_lock);
    // This key has no limits beyond those of int, so large and negative values reach the record
    // unchanged.
    r.integer(s, "exposure", t.exposure);
    r.boolean(s, "torch", t.torch);
    r.real(s, "filter_min_cutoff", t.filter_min_cutoff, 0.1, 3.0);
    r.real(s, "filter_beta", t.filter_beta, 0.0, 0.2);
    r.integer(s, "inference_hz", t.inference_hz, 5, 30);
    r.boolean(s, "hands", t.hands);
    r.boolean(s, "hands_only", t.hands_only);
    r.boolean(s, "crowd_spike", t.crowd_spike);
    r.boolean(s, "crowd_osc_slots", t.crowd_osc_slots);

    std::int64_t rot = 0;
    // Whole turns are dropped, so 450 becomes 90. The remainder is taken in 64 bits before
    // narrowing, and nothing is snapped to quarter turns: 45 stays 45.
    if (r.integer(s, "publish_rot", &rot)) t.publish_rot = static_cast<int>(rot % 360);
    r.integer(s, "publish_mirror", t.publish_mirror);
    exact_or(r, s, "delegate", t.delegate, "gpu", "cpu");
    r.text(s, "crowd_model", t.crowd_model);
    r.integer(s, "analysis_res", t.analysis_res);
    r.real(s, "crowd_min_conf", t.crowd_min_conf, 0.05, 0.9);
    r.boolean(s, "crowd_field_compat", t.crowd_field_compat);
    r.boolean(s, "crowd_fx_flip", t.crowd_fx_flip);
    // The key and the field have different names; files are matched by the key, so renaming the
    // field is harmless while renaming the key would orphan stored values.
    r.boolean(s, "camera_via_camerax", t.camera_through_tracker);
    r.real(s, "crowd_max_jump", t.crowd_max_jump, 0.02, 0.9);
    r.integer(s, "crowd_acquire_frames", t.crowd_acquire_frames, 1, 30);
    r.integer(s, "crowd_grace_ms", t.crowd_grace_ms, 0, 10000);
    std::string stand_in;
    if (r.text(s, "stand_in", &stand_in)) {
        // An unknown word leaves the present choice alone, and the log line names the choice that
        // was kept.
        if (auto which = tracking_stand_in_from_text(stand_in)) {
            t.stand_in = *which;
        } else {
            log_line("settings", "[tracking] stand_in: \"%s\" is not live, replay or none; kept %s",
                     peer_text(stand_in).c_str(), tracking_stand_in_text(t.stand_in));
        }
    }
    r.integer(s, "crowd_slot_cooldown_ms", t.crowd_slot_cooldown_ms, 0, 20000);
    r.real(s, "crowd_energy_gain", t.crowd_energy_gain, 0.1, 50.0);
}

void read_triggers(const SectionedConfigFile& file, TriggerSpecs& triggers) {
    // Lane names are free, so the keys are listed from the file instead of being asked for one by
    // one through the Reader. A section that is present but empty clears the list and leaves no
    // triggers; a missing section keeps what the record had.
    if (!file.has_section("triggers")) return;
    triggers.clear();
    for (const std::string& key : file.keys("triggers")) {
        // Not tested for null, because the key comes from the file's own list for this section.
        const ConfigValue* v = file.get("triggers", key);
        switch (v->type()) {
            case ConfigType::TEXT:
            case ConfigType::INT:
            case ConfigType::REAL:
            // Numbers and booleans become text again, so a lane stored as the integer 4 gets the
            // spec "4" and one stored as true gets "true".
            case ConfigType::BOOL: triggers.emplace_back(key, value_text(*v)); break;
            default:
                log_line(TAG, "ignoring trigger lane '%s' in settings.cfg: %s value where a text is wanted",
                         key.c_str(), CONFIG_TYPE_NAMES[static_cast<int>(v->type())]);
        }
    }
}

void read_seq(const Reader& r, SeqSettings& q) {
    const char* s = "seq";
    std::int64_t i = 0;
    // Takes the stored number without limits, because a value between the allowed steps has to be
    // snapped and not clamped. An absent or refused key leaves the field untouched.
    if (r.integer(s, "lane_a_bps", &i)) q.lane_a_bps = snap_bps(i);
    if (r.integer(s, "lane_b_bps", &i)) q.lane_b_bps = snap_bps(i);
    r.boolean(s, "lane_b_armed", q.lane_b_armed);
    r.boolean(s, "lane_b_auto", q.lane_b_auto);
    // A file written before the key existed gives lane B its old offset of two beats.
    if (!r.has(s, "lane_b_bar_offset")) q.lane_b_bar_offset = 2;
    // With the key absent this call changes nothing and the 2 set above stands. A stored 0 is a
    // valid offset, which is why absence is tested with has() and not by looking for 0.
    r.integer(s, "lane_b_bar_offset", q.lane_b_bar_offset, 0, 16);
    r.integer(s, "lane_b_source", q.lane_b_source, 0, 2);
    r.real(s, "xfade", q.xfade, 0.0, 1.0);
    // An unknown mode falls back to 0 where the neighbouring keys are clamped: 7 gives 0, not 3.
    // The test runs in 64 bits, before the value is narrowed.
    if (r.integer(s, "xfade_mode", &i)) q.xfade_mode = i >= 0 && i <= 3 ? static_cast<int>(i) : 0;
    r.integer(s, "xfade_every", q.xfade_every, 0, 3);
    r.integer(s, "xfade_switch", q.xfade_switch, 0, 3);
    r.integer(s, "xfade_lfo", q.xfade_lfo, 0, 3);
}

// Slots count from 0, so slot 0 with "src" gives "slot0_src". Reading and writing both build their
// names here and so cannot drift apart.
std::string slot_key(int slot, const char* field) { return "slot" + std::to_string(slot) + "_" + field; }

void read_mod(const Reader& r, ModSettings& m) {
    const char* s = "mod";
    r.boolean(s, "enabled", m.enabled);
    r.real(s, "base", m.base, 0.0, 2.0);
    r.real(s, "master", m.master, 0.0, 1.0);
    // Each key stands alone: a file that holds only slot0_depth changes that one field and leaves
    // the rest of the slots as they were.
    for (int k = 0; k < MOD_SLOTS; ++k) {
        ModSlotSettings& slot = m.slots[static_cast<std::size_t>(k)];
        // The temporary string lives until the end of the statement, so c_str() holds for the
        // whole call, its warnings included, but must not be stored.
        r.integer(s, slot_key(k, "src").c_str(), slot.src, 0, 17);
        r.real(s, slot_key(k, "depth").c_str(), slot.depth, 0.0, 2.0);
        r.integer(s, slot_key(k, "pol").c_str(), slot.pol, 0, 1);
        r.integer(s, slot_key(k, "dst").c_str(), slot.dst, 0, 3);
        r.integer(s, slot_key(k, "curve").c_str(), slot.curve, 0, 2);
    }
}

// All of these but enabled are indexes held to their last choice, so a div of 9 becomes 3.
void read_flip(const Reader& r, FlipSettings& f) {
    const char* s = "flip";
    r.boolean(s, "enabled", f.enabled);
    r.integer(s, "div", f.div, 0, 3);
    r.integer(s, "mode", f.mode, 0, 1);
    r.integer(s, "axis", f.axis, 0, 1);
    r.integer(s, "trig", f.trig, 0, 3);
    r.integer(s, "source", f.source, 0, 2);
    r.integer(s, "treatment", f.treatment, 0, 3);
    r.integer(s, "rotate", f.rotate, 0, 3);
    r.integer(s, "rot_what", f.rot_what, 0, 3);
}

// The saved effect settings, by their row of EFFECT_SETTING_KEYS.
const EffectSettingKey& key_row(const char* section, const char* key) {
    for (const EffectSettingKey& k : EFFECT_SETTING_KEYS) {
        // Wrapping one side in string_view makes == compare characters; two plain const char
        // pointers would compare addresses.
        if (std::string_view(k.section) == section && std::string_view(k.key) == key) return k;
    }
    return EFFECT_SETTING_KEYS[0];  // unreachable for the keys below
}

// The range comes from the table row and not from the call, so changing a limit in
// EFFECT_SETTING_KEYS changes what loading accepts.
void effect_real(const Reader& r, const char* sec, const char* key, double& field) {
    const EffectSettingKey& k = key_row(sec, key);
    r.real(sec, key, field, k.min, k.max);
}

void effect_int(const Reader& r, const char* sec, const char* key, int& field) {
    const EffectSettingKey& k = key_row(sec, key);
    // The table's limits are turned into 64-bit integers so that these keys share the
    // clamp-then-narrow path of the other integer keys.
    r.integer(sec, key, field, static_cast<std::int64_t>(k.min), static_cast<std::int64_t>(k.max));
}

// Each pair of names must match a row of EFFECT_SETTING_KEYS, since key_row answers an unknown
// pair with the limits of the first row.
void read_effects(const Reader& r, SettingsRecord& rec) {
    effect_real(r, "glitch", "block_count", rec.glitch.block_count);
    effect_real(r, "glitch", "block_size", rec.glitch.block_size);
    effect_real(r, "glitch", "block_aspect", rec.glitch.block_aspect);
    effect_real(r, "bloom", "threshold", rec.bloom.threshold);
    effect_real(r, "bloom", "radius", rec.bloom.radius);
    effect_real(r, "displace", "scale", rec.displace.scale);
    effect_real(r, "displace", "speed", rec.displace.speed);
    effect_int(r, "displace", "pattern", rec.displace.pattern);
    effect_real(r, "trails", "decay", rec.trails.decay);
    effect_int(r, "trails", "blend", rec.trails.blend);
    effect_int(r, "slitscan", "direction", rec.slitscan.direction);
    effect_real(r, "slitscan", "span", rec.slitscan.span);
    effect_int(r, "solarize", "mode", rec.solarize.mode);
    effect_real(r, "solarize", "threshold", rec.solarize.threshold);
}

// Typed setters for the writer: integers for indexes, modes and counts, reals for levels and times.
void put_int(SectionedConfigFile& f, const char* s, const std::string& k, int v) { f.set(s, k, std::int64_t{v}); }
void put_real(SectionedConfigFile& f, const char* s, const std::string& k, double v) { f.set(s, k, v); }
void put_bool(SectionedConfigFile& f, const char* s, const std::string& k, bool v) { f.set(s, k, v); }
void put_text(SectionedConfigFile& f, const char* s, const std::string& k, const std::string& v) { f.set(s, k, v); }

// The caller owns buf and must keep it alive while the result is in use, because the DUAL label
// points into it. For MIRROR a literal is returned and buf is left alone.
const char* display_label(const DeckSettings& d, std::string& buf) {
    if (d.display_mode == 1) return "MIRROR";
    buf = std::string("DUAL\u00b7") + (d.dual_feed == 1 ? "PLAYER" : "TEX");
    return buf.c_str();
}

// Shows what the fields hold after the limits were applied, not what the file said: a stored
// audio_gain of 30 appears as 24.0x.
void log_restored(const SettingsRecord& s) {
    std::string display;
    log_line(TAG, "restored mode=%s bpm=%.0f fx=%d clip=%d aswitch=%s display=%s uiflip=%s",
             MODE_NAMES[std::clamp(s.deck.mode, 0, 3)], s.deck.bpm, s.deck.effect, s.deck.clip,
             s.deck.audio_switch ? "true" : "false", display_label(s.deck, display), s.deck.ui_flip ? "true" : "false");
    log_line(TAG, "audio in: gain=%.1fx floor=%.2f sens=%.2fx", s.deck.audio_gain, s.deck.audio_floor,
             s.deck.audio_sens);
    log_line(TAG, "glitch: count=%.0f size=%.1f%% aspect=%.2f", s.glitch.block_count, s.glitch.block_size,
             s.glitch.block_aspect);
    log_line(TAG, "bloom: threshold=%.2f radius=%.2f%%", s.bloom.threshold, s.bloom.radius);
    // When loading, the range of pattern comes from EFFECT_SETTING_KEYS, so the clamp here keeps
    // the name lookup within its two entries independently of that table. The same holds for the
    // other effect names below.
    log_line(TAG, "displace: pattern=%s scale=%.2f speed=%.2fx",
             DISPLACE_PATTERN_NAMES[std::clamp(s.displace.pattern, 0, 1)], s.displace.scale, s.displace.speed);
    log_line(TAG, "trails: blend=%s decay=%.2f", TRAILS_BLEND_NAMES[std::clamp(s.trails.blend, 0, 1)], s.trails.decay);
    log_line(TAG, "slitscan: direction=%s span=%.0f frames (=%.0f strips)",
             SLITSCAN_DIR_NAMES[std::clamp(s.slitscan.direction, 0, 1)], s.slitscan.span, s.slitscan.span);
    log_line(TAG, "solarize: mode=%s threshold=%.2f", SOLARIZE_MODE_NAMES[std::clamp(s.solarize.mode, 0, 1)],
             s.solarize.threshold);
}

}  // namespace

// Has no failure result: a refused key is logged and reading goes on. No section depends on
// another, so the order of these calls is free.
void read_settings(const SectionedConfigFile& file, SettingsRecord& rec) {
    Reader r(file);
    read_deck(r, rec.deck);
    {
        const char* s = "rec";
        r.integer(s, "segment_minutes", rec.rec.segment_minutes, 1, 15);
        r.boolean(s, "audio", rec.rec.audio);
    }
    read_ddp(r, rec.ddp);
    read_link(r, rec.link);
    read_osc(r, rec.osc);
    read_perf(r, rec.perf);
    read_tracking(r, rec.tracking);
    read_triggers(file, rec.triggers);
    read_seq(r, rec.seq);
    read_mod(r, rec.mod);
    r.boolean("help", "tour_seen", rec.help.tour_seen);
    read_flip(r, rec.flip);
    read_effects(r, rec);
}

// Only sets keys and removes none, so whatever f already holds without a line here survives: the
// perf and triggers sections, and the tracking keys that are only read. Values go out as the
// record holds them, without a range check; the limits apply at the next load.
void write_settings(const SettingsRecord& rec, SectionedConfigFile& f) {
    // Sections in the order a fresh file shows them; keys in each as the tables list them.
    {
        const DeckSettings& d = rec.deck;
        const char* s = "deck";
        put_int(f, s, "mode", d.mode);
        put_real(f, s, "bpm", d.bpm);
        put_int(f, s, "effect", d.effect);
        put_int(f, s, "clip", d.clip);
        put_bool(f, s, "audio_switch", d.audio_switch);
        put_real(f, s, "audio_sens", d.audio_sens);
        put_real(f, s, "audio_gain", d.audio_gain);
        put_real(f, s, "audio_floor", d.audio_floor);
        put_int(f, s, "display_mode", d.display_mode);
        put_int(f, s, "dual_feed", d.dual_feed);
        put_int(f, s, "mirror_fill", d.mirror_fill);
        put_bool(f, s, "ui_flip", d.ui_flip);
        put_bool(f, s, "idle_screen", d.idle_screen);
        put_int(f, s, "source", d.source);
        put_bool(f, s, "speed_on", d.speed_on);
        put_real(f, s, "speed_max", d.speed_max);
        put_int(f, s, "quality", d.quality);
        put_int(f, s, "audio_band", d.audio_band);
    }
    put_int(f, "rec", "segment_minutes", rec.rec.segment_minutes);
    put_bool(f, "rec", "audio", rec.rec.audio);
    {
        const DdpSettings& d = rec.ddp;
        const char* s = "ddp";
        put_bool(f, s, "enabled", d.enabled);
        put_text(f, s, "target_ip", d.target_ip);
        put_real(f, s, "send_fps", d.send_fps);
        put_int(f, s, "fit_mode", d.fit_mode);
        put_int(f, s, "source", d.source);
        put_int(f, s, "life_rate", d.life_rate);
    }
    {
        const LinkSettings& l = rec.link;
        const char* s = "link";
        put_bool(f, s, "enabled", l.enabled);
        put_text(f, s, "role", l.role);
        put_text(f, s, "name", l.name);
        put_bool(f, s, "auto_pull_cam", l.auto_pull_cam);
        put_real(f, s, "layer_alpha", l.layer_alpha);
        // The map is stored as one value, so a peer dropped from the record is gone from the file
        // as well and is not merged back from the copy just loaded.
        f.set(s, "peer_alpha", l.peer_alpha);
        put_bool(f, s, "debug_counter", l.debug_counter);
        put_text(f, s, "codec", l.codec);
        put_real(f, s, "phase_trim_ms", l.phase_trim_ms);
        put_int(f, s, "srt_latency_ms", l.srt_latency_ms);
        put_text(f, s, "encoder_feed", l.encoder_feed);
    }
    {
        const OscSettings& o = rec.osc;
        const char* s = "osc";
        put_bool(f, s, "enabled", o.enabled);
        put_int(f, s, "port", o.port);
        put_bool(f, s, "out_enabled", o.out_enabled);
        put_text(f, s, "out_targets", o.out_targets);
        put_int(f, s, "out_rate_hz", o.out_rate_hz);
    }
    {
        const TrackingSettings& t = rec.tracking;
        const char* s = "tracking";
        put_bool(f, s, "enabled", t.enabled);
        put_text(f, s, "lens", t.lens);
        put_real(f, s, "zoom", t.zoom);
        put_int(f, s, "crowd_slots", t.crowd_slots);
        put_bool(f, s, "ae_lock", t.ae_lock);
        put_int(f, s, "exposure", t.exposure);
        put_bool(f, s, "torch", t.torch);
        put_real(f, s, "filter_min_cutoff", t.filter_min_cutoff);
        put_real(f, s, "filter_beta", t.filter_beta);
        put_int(f, s, "inference_hz", t.inference_hz);
        put_bool(f, s, "hands", t.hands);
        put_bool(f, s, "hands_only", t.hands_only);
        put_bool(f, s, "crowd_spike", t.crowd_spike);
        put_bool(f, s, "crowd_osc_slots", t.crowd_osc_slots);
    }
    {
        const SeqSettings& q = rec.seq;
        const char* s = "seq";
        put_int(f, s, "lane_a_bps", q.lane_a_bps);
        put_int(f, s, "lane_b_bps", q.lane_b_bps);
        put_bool(f, s, "lane_b_armed", q.lane_b_armed);
        put_bool(f, s, "lane_b_auto", q.lane_b_auto);
        put_int(f, s, "lane_b_bar_offset", q.lane_b_bar_offset);
        put_int(f, s, "lane_b_source", q.lane_b_source);
        put_real(f, s, "xfade", q.xfade);
        put_int(f, s, "xfade_mode", q.xfade_mode);
        put_int(f, s, "xfade_every", q.xfade_every);
        put_int(f, s, "xfade_switch", q.xfade_switch);
        put_int(f, s, "xfade_lfo", q.xfade_lfo);
    }
    {
        const ModSettings& m = rec.mod;
        const char* s = "mod";
        put_bool(f, s, "enabled", m.enabled);
        put_real(f, s, "base", m.base);
        put_real(f, s, "master", m.master);
        // Writes every slot, whether or not it is in use, so a saved file names them all.
        for (int k = 0; k < MOD_SLOTS; ++k) {
            const ModSlotSettings& slot = m.slots[static_cast<std::size_t>(k)];
            put_int(f, s, slot_key(k, "src"), slot.src);
            put_real(f, s, slot_key(k, "depth"), slot.depth);
            put_int(f, s, slot_key(k, "pol"), slot.pol);
            put_int(f, s, slot_key(k, "dst"), slot.dst);
            put_int(f, s, slot_key(k, "curve"), slot.curve);
        }
    }
    put_bool(f, "help", "tour_seen", rec.help.tour_seen);
    {
        const FlipSettings& x = rec.flip;
        const char* s = "flip";
        put_bool(f, s, "enabled", x.enabled);
        put_int(f, s, "div", x.div);
        put_int(f, s, "mode", x.mode);
        put_int(f, s, "axis", x.axis);
        put_int(f, s, "trig", x.trig);
        put_int(f, s, "source", x.source);
        put_int(f, s, "treatment", x.treatment);
        put_int(f, s, "rotate", x.rotate);
        put_int(f, s, "rot_what", x.rot_what);
    }
    // The names from here on repeat those in read_effects; a spelling that differed would save a
    // key that loading does not look for.
    put_real(f, "glitch", "block_count", rec.glitch.block_count);
    put_real(f, "glitch", "block_size", rec.glitch.block_size);
    put_real(f, "glitch", "block_aspect", rec.glitch.block_aspect);
    put_real(f, "bloom", "threshold", rec.bloom.threshold);
    put_real(f, "bloom", "radius", rec.bloom.radius);
    put_real(f, "displace", "scale", rec.displace.scale);
    put_real(f, "displace", "speed", rec.displace.speed);
    put_int(f, "displace", "pattern", rec.displace.pattern);
    put_real(f, "trails", "decay", rec.trails.decay);
    put_int(f, "trails", "blend", rec.trails.blend);
    put_int(f, "slitscan", "direction", rec.slitscan.direction);
    put_real(f, "slitscan", "span", rec.slitscan.span);
    put_int(f, "solarize", "mode", rec.solarize.mode);
    put_real(f, "solarize", "threshold", rec.solarize.threshold);
}

// This is the case that display_label shows as DUAL with PLAYER. The feed counts only while
// display_mode is 0: with display_mode 1 and dual_feed 1 the answer is false, though the record
// still keeps the feed.
bool settings_hdmi_plays_clips(const SettingsRecord& record) {
    return record.deck.display_mode == 0 && record.deck.dual_feed == 1;
}

ConfigLoadResult load_settings_file(const std::string& path, SettingsRecord& record) {
    SectionedConfigFile file;
    ConfigLoadResult res = file.load(path);
    // Nothing has been written to the record at this point, so after a failed load the caller's
    // defaults stand, and the result carries the status and reason back.
    if (!res.ok()) return res;
    read_settings(file, record);
    log_restored(record);
    return res;
}

bool save_settings_file(const std::string& path, const SettingsRecord& record) {
    // Parses the file afresh, so foreign keys edited by hand since start-up are kept too. For a
    // key the record owns, the record wins over such an edit.
    SectionedConfigFile file;
    ConfigLoadResult res = file.load(path);
    if (res.status == ConfigLoadStatus::UNREADABLE) {
        // Starting afresh would replace a file we could not read, and everything in it with it.
        log_line(TAG, "not saving: %s exists but cannot be read (%s)", path.c_str(), res.reason.c_str());
        return false;
    }
    // MISSING and MALFORMED leave `file` empty; a malformed file is already kept as .bad (or save refuses).
    write_settings(record, file);
    // A failed write gives the same false as the refusal above, and ShowSettings::save counts both
    // towards one failing streak.
    return file.save(path);
}

}  // namespace vxr
