#pragma once
// The show's settings file (settings.cfg in the data folder) as one plain record, with its reader and
// writer.
// Does: every key the show keeps, typed, with its built-in default; reading applies each key's rule (a
// clamp, or a validation that keeps the previous value with a warning; values that are not finite or of
// a type that does not convert are refused the same way); writing sets the owned keys only, in place, so
// a load-modify-save keeps hand-edited keys, the read-only keys and sections nobody owns; a fresh file
// gets its sections in the show's order. load/save go through SectionedConfigFile (atomic save; a file
// that does not parse is kept as settings.cfg.bad and never overwritten unkept).
// Does not: push values into services (the beat clock, the sound analysis, the tracker): the controller
// reads the record and calls its setters; decide when to save. Main thread.
//
//   SettingsRecord s;                                    // built-in defaults
//   load_settings_file(data_dir + "/settings.cfg", s);   // missing or damaged file: defaults stay
//   ... s.deck.effect = 7; ...
//   if (!save_settings_file(path, s)) keep_dirty();      // false: nothing was written
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "controller/kit/effect_table.h"
#include "controller/kit/vocab.h"
#include "core/config_file.h"
#include "core/config_value.h"
#include "native/tracking_desktop.h"

namespace vxr {

inline constexpr const char* SETTINGS_FILE_NAME = "settings.cfg";


struct DeckSettings {
    int mode = 0;  // SwitchMode, 0..3
    double bpm = 120.0;  // 40..300 (the beat clock's range)
    int effect = 0;      // 0..15
    int clip = 0;        // read: at least 0; written as deck A's current index (-1 while none plays)
    bool audio_switch = false;
    double audio_sens = 1.45;   // 1.05..3.0
    double audio_gain = 8.0;    // 1..24
    double audio_floor = 0.15;  // 0.02..0.6
    int display_mode = 0;       // Dual 0, Mirror 1
    int dual_feed = 0;          // Tex 0, Player 1
    int mirror_fill = 1;        // Fit 0, Cover 1
    bool ui_flip = false;
    bool idle_screen = true;
    int source = 0;  // ClipSource 0..2; a stored 1 (Drive) reads as 0
    bool speed_on = false;
    double speed_max = 3.0;  // 1..10
    int quality = 0;         // Quality 0..2
    int audio_band = 0;      // TrigBand 0..2
    // Desktop only, read only: the camera the deck and the calibration wizard see: "device" (the
    // machine's V4L2 cameras) or "wall" (a stand-in that watches the output thrown on a room's wall).
    std::string camera_stand_in = "device";
    bool operator==(const DeckSettings&) const = default;
};

struct RecSettings {
    int segment_minutes = 5;  // 1..15
    bool audio = true;
    bool operator==(const RecSettings&) const = default;
};

struct DdpSettings {
    bool enabled = false;
    std::string target_ip = "192.168.1.50";  // an IPv4 literal
    double send_fps = 60.0;                  // 1..60
    int fit_mode = 0;                        // SQUASH, CROP, LETTERBOX
    int source = 0;                          // DECK, LIFE
    int life_rate = 0;                       // 0..4
    bool operator==(const DdpSettings&) const = default;
};

struct LinkSettings {
    bool enabled = false;
    std::string role = "main";  // "main" or "cam"
    std::string name;           // empty: the device's model name is announced
    bool auto_pull_cam = true;
    double layer_alpha = 0.85;  // 0..1
    RealDict peer_alpha;        // peer name -> 0..1
    bool debug_counter = false;
    std::string codec = "jpeg";  // "jpeg" or "h264"
    double phase_trim_ms = 0.0;  // -200..200
    int srt_latency_ms = 40;     // 10..4000
    std::string encoder_feed = "gpu";  // "gpu" or "cpu"
    bool operator==(const LinkSettings&) const = default;
};

struct OscSettings {
    bool enabled = true;
    int port = 4855;  // 1024..65535
    bool out_enabled = false;
    std::string out_targets;  // "ip:port,ip:port"; checked by the OSC output
    int out_rate_hz = 30;     // 1..60
    bool operator==(const OscSettings&) const = default;
};

// Read only: set by hand in the file, never written.
struct PerfSettings {
    std::string s4_run;      // empty: no timed run
    double s4_secs = 600.0;  // 10..3600
    double s4_delay = 20.0;  // 0..600
    bool operator==(const PerfSettings&) const = default;
};

struct TrackingSettings {
    // Owned (written).
    bool enabled = false;
    std::string lens = "rear";  // "front" only when stored exactly so
    double zoom = 1.0;          // 1..10
    int crowd_slots = 6;        // 1..8
    bool ae_lock = false;
    int exposure = 0;
    bool torch = false;
    double filter_min_cutoff = 1.0;  // 0.1..3
    double filter_beta = 0.02;       // 0..0.2
    int inference_hz = 15;           // 5..30
    bool hands = false;
    bool hands_only = false;
    bool crowd_spike = false;      // the tracking mode: true "crowd", false "landmark"
    bool crowd_osc_slots = false;  // OSC output of each crowd slot
    // Read only.
    int publish_rot = 0;  // degrees, remainder of division by 360 with its sign; 0: a desktop camera is upright
    int publish_mirror = 0;
    std::string delegate = "cpu";  // "gpu" only when stored exactly so
    std::string crowd_model = "edl0_int8";
    int analysis_res = 720;
    double crowd_min_conf = 0.4;  // 0.05..0.9
    bool crowd_field_compat = true;
    bool crowd_fx_flip = false;
    bool camera_through_tracker = false;  // key "camera_via_camerax"
    double crowd_max_jump = 0.18;         // 0.02..0.9
    int crowd_acquire_frames = 4;         // 1..30
    int crowd_grace_ms = 900;             // 0..10000
    // Desktop only: which tracking stand-in runs ("live", "replay" or "none").
    TrackingStandIn stand_in = DEFAULT_TRACKING_STAND_IN;
    int crowd_slot_cooldown_ms = 1500;    // 0..20000
    double crowd_energy_gain = 6.0;       // 0.1..50
    bool operator==(const TrackingSettings&) const = default;
};

// [triggers], read only: lane name -> its spec text, in file order.
using TriggerSpecs = std::vector<std::pair<std::string, std::string>>;

struct SeqSettings {
    int lane_a_bps = 4;  // snapped to 1, 2, 4, 8
    int lane_b_bps = 4;
    bool lane_b_armed = false;
    bool lane_b_auto = false;
    int lane_b_bar_offset = 0;  // 0..16; 2 when an existing file lacks the key
    int lane_b_source = 0;      // LaneBSource 0..2
    double xfade = 0.5;         // 0..1
    int xfade_mode = 0;         // 0..3; anything else reads as 0
    int xfade_every = 2;        // 0..3
    int xfade_switch = 0;       // 0..3
    int xfade_lfo = 1;          // 0..3
    bool operator==(const SeqSettings&) const = default;
};

inline constexpr int MOD_SLOTS = 4;
struct ModSlotSettings {
    int src = 0;         // ModSource 0..17
    double depth = 0.0;  // 0..2
    int pol = 0;         // 0..1
    int dst = 0;         // ModTarget 0..3
    int curve = 0;       // ModCurve 0..2
    bool operator==(const ModSlotSettings&) const = default;
};
struct ModSettings {
    bool enabled = false;
    double base = 0.15;   // 0..2
    double master = 1.0;  // 0..1
    std::array<ModSlotSettings, MOD_SLOTS> slots{{{1, 1.6, 0, 0, 0}, {}, {}, {}}};
    bool operator==(const ModSettings&) const = default;
};

struct HelpSettings {
    bool tour_seen = false;
    bool operator==(const HelpSettings&) const = default;
};

struct FlipSettings {
    bool enabled = false;
    int div = 1;        // 0..3 -> 1, 2, 4, 8
    int mode = 1;       // 0..1
    int axis = 0;       // 0..1
    int trig = 0;       // 0..3
    int source = 0;     // 0..2
    int treatment = 0;  // 0..3
    int rotate = 0;     // 0..3
    int rot_what = 0;   // 0..3
    bool operator==(const FlipSettings&) const = default;
};

// Read only (set by hand in the file): the cloud drive's service addresses and its OAuth client. The
// client id and secret are placeholders that the service refuses until a registered client's are set.
struct ClipSourceSettings {
    std::string drive_api = "https://www.googleapis.com";
    std::string drive_auth_endpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string drive_token_endpoint = "https://oauth2.googleapis.com/token";
    std::string drive_client_id = "YOUR_CLIENT_ID.apps.googleusercontent.com";
    std::string drive_client_secret = "YOUR_CLIENT_SECRET";
    bool operator==(const ClipSourceSettings&) const = default;
};

// The whole file. Defaults are the built-in ones; the controller primes its members from it.
struct SettingsRecord {
    DeckSettings deck;
    RecSettings rec;
    DdpSettings ddp;
    LinkSettings link;
    OscSettings osc;
    PerfSettings perf;
    TrackingSettings tracking;
    TriggerSpecs triggers;
    SeqSettings seq;
    ModSettings mod;
    HelpSettings help;
    FlipSettings flip;
    EffectValues effects;  // the saved ones: [glitch], [bloom], [displace], [trails], [slitscan], [solarize]
    ClipSourceSettings clip_sources;
    bool operator==(const SettingsRecord&) const = default;
};

// read_settings and write_settings run the section tables of settings_sections.h, in their order.
// Reads every key into `record`: a key that is absent keeps the record's present value (except
// lane_b_bar_offset, which reads 2 when an existing file lacks it); each value is converted to the key's
// type (an integer key given a real truncates toward zero), then clamped or validated. Refusals (failed
// validation, non-finite number, wrong type) keep the present value and log one "[settings]" or the
// key's own warning line; clamps never warn.
void read_settings(const SectionedConfigFile& file, SettingsRecord& record);

// Sets every owned key from the record. Never writes [perf], [triggers] or the read-only [tracking]
// keys, and leaves every other key and section as it is. Sections missing from `file` are added in the
// show's order: deck, rec, ddp, link, osc, tracking, seq, mod, help, flip, glitch, bloom, displace,
// trails, slitscan, solarize.
void write_settings(const SettingsRecord& record, SectionedConfigFile& file);

// True when the presentation display plays the clip files itself: Dual with the Player feed.
bool settings_hdmi_plays_clips(const SettingsRecord& record);

// Loads the file and reads it into `record`. A missing, unreadable or damaged file leaves the record as
// it was and logs nothing of its own (a damaged one is kept as .bad by the loader, with its warning); on
// success the "[settings] restored ..." lines are logged.
ConfigLoadResult load_settings_file(const std::string& path, SettingsRecord& record);

// Load, set the owned keys, save atomically. A missing file, or a damaged one already kept as .bad,
// starts empty; a file that exists but cannot be read is never replaced (false, one log line). False
// when nothing was written, so the caller can keep its settings marked unsaved.
bool save_settings_file(const std::string& path, const SettingsRecord& record);

}  // namespace vxr
