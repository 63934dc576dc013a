/*
 * Checks how a settings record travels between memory and settings.cfg: reading with its clamps
 * and refusals, writing over a file that may hold hand edits, and what happens when the file is
 * missing, damaged or unreadable. Reader tests parse text straight into a record that starts at
 * the built-in values, while file tests save or load in a fresh temporary folder and then open the
 * same path as a raw SectionedConfigFile to see what is stored. Two hand-built records feed the
 * writer: one with values that must survive a round trip, and one with values that only test the
 * text produced. Log output is part of the contract, so several tests capture it and compare it
 * along with the values.
 */
#include "controller/settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "controller/settings/settings_sections.h"
#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// A file that cannot be opened gives an empty string and no error, so a missing golden file shows
// up as a text mismatch in the golden test.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the caller's next line reads it.
void spit(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Needs no file on disk. The record starts at its built-in values, so a refused key shows up as
// its default in the result. The parse check is an EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
SettingsRecord read_text(const std::string& text) {
    SectionedConfigFile f;
    EXPECT_TRUE(f.parse(text).ok()) << text;
    SettingsRecord r;
    read_settings(f, r);
    return r;
}

// Every owned key away from its default, each value inside its range.
SettingsRecord everything_changed() {
    SettingsRecord r;
    // The braces fill the members by position, here and in the other sections set this way. A
    // member added or moved in the middle of a struct shifts the values after it, often without a
    // compile error because numbers and bools convert into each other.
    r.deck = {3, 133.5, 11, 7, true, 2.25, 12.5, 0.3, 1, 1, 0, true, false, 2, true, 6.5, 2, 1};
    r.rec = {12, false};
    r.ddp = {true, "10.1.2.3", 30.0, 2, 1, 4};
    r.link.enabled = true;
    r.link.role = "cam";
    r.link.name = "stage left \"A\" = [x]";  // escaping must keep it one text
    r.link.auto_pull_cam = false;
    r.link.layer_alpha = 0.4;
    // The second key holds a line break and a bracketed word. Written raw, it would split the
    // dictionary over two lines and break the parse, so the round trip depends on keys being
    // escaped as well as values.
    r.link.peer_alpha = {{"phone one", 0.25}, {"[tricky]\nname", 1.0}};
    r.link.debug_counter = true;
    r.link.codec = "h264";
    r.link.phase_trim_ms = -37.5;
    r.link.srt_latency_ms = 250;
    r.link.encoder_feed = "cpu";
    r.osc = {false, 9000, true, "10.0.0.2:9000,10.0.0.3:9001", 45};
    // Sets exactly the 14 keys that the writer owns in [tracking]. The read-only members, such as
    // publish_rot and delegate, must stay at their defaults here: they are not saved, so changing
    // one would make the whole-record comparison after a round trip fail.
    TrackingSettings& t = r.tracking;
    t.enabled = true;
    t.lens = "front";
    t.zoom = 2.5;
    t.crowd_slots = 4;
    t.ae_lock = true;
    t.exposure = -3;
    t.torch = true;
    t.filter_min_cutoff = 0.5;
    t.filter_beta = 0.1;
    t.inference_hz = 24;
    t.hands = true;
    t.hands_only = true;
    t.crowd_spike = true;
    t.crowd_osc_slots = true;
    r.seq = {2, 8, true, true, 5, 2, 0.25, 3, 1, 3, 0};
    r.mod.enabled = true;
    r.mod.base = 1.5;
    r.mod.master = 0.5;
    // Only the first and last of the four slots change, so an index that is off by one at either
    // end shows up. In the last slot the source is 17 and the depth 2.0, which is the highest
    // depth the reader accepts.
    r.mod.slots[0] = {5, 0.7, 1, 2, 1};
    r.mod.slots[3] = {17, 2.0, 1, 3, 2};
    r.help.tour_seen = true;
    r.flip = {true, 3, 0, 1, 2, 1, 3, 2, 3};
    // Each value must lie inside the reader's range or it would come back clamped and fail the
    // round trip: block_count 200 is under its limit of 250, and decay 0.6 is above its minimum of
    // 0.5. Choices such as pattern are given as doubles too, since the table has one value type.
    const struct {
        const char* effect;
        const char* key;
        double value;
    } effect_values[] = {
        {"Glitch", "block_count", 200.0}, {"Glitch", "block_size", 10.5}, {"Glitch", "block_aspect", -2.25},
        {"Bloom", "threshold", 0.3},      {"Bloom", "radius", 7.75},      {"Displace", "scale", 11.0},
        {"Displace", "speed", 2.5},       {"Displace", "pattern", 1},     {"Trails", "decay", 0.6},
        {"Trails", "blend", 1},           {"Slit-Scan", "direction", 1},  {"Slit-Scan", "span", 64.0},
        {"Solarize", "mode", 1},          {"Solarize", "threshold", 0.2},
    };
    // Values are stored by effect index, so the names in the table must be the ones effect_index()
    // knows. "Slit-Scan" is such a name, while its section in the file is called slitscan.
    for (const auto& v : effect_values) r.effects.set(effect_index(v.effect), v.key, v.value);
    return r;
}

// everything_changed() pushed further: values no reader would leave (out of range, not finite, extreme
// integers), texts and dictionary keys that need quoting and escapes, and read-only values changed in
// memory (they must still not reach the file).
SettingsRecord odd_record() {
    SettingsRecord r = everything_changed();
    // In binary doubles this sum is 0.30000000000000004, not 0.3, so the golden text also fixes
    // how many digits are written. The other reals press on the same formatting: a negative zero,
    // a third, the smallest positive double 5e-324, and magnitudes such as 1e300 and 1e21.
    r.deck.bpm = 0.1 + 0.2;
    r.deck.clip = -1;  // written while no clip plays
    r.deck.audio_sens = -0.0;
    r.deck.audio_gain = 1e300;
    r.deck.audio_floor = std::numeric_limits<double>::quiet_NaN();
    r.deck.speed_max = -std::numeric_limits<double>::infinity();
    r.deck.mode = 99;
    r.rec.segment_minutes = std::numeric_limits<int>::max();
    r.ddp.target_ip = "not an ip";
    r.ddp.send_fps = 1.0 / 3.0;
    r.link.role = "td";
    r.link.name = "tab\there, back\\slash, \"quotes\", caf\u00e9, ctl\x01, [not] a = section\n# nor a comment";
    r.link.peer_alpha = {{"", 0.5}, {"phone one", 1e-9}, {"[tricky]\nname", 1.0}, {"caf\u00e9 = \"x\"", 0.125}};
    r.link.phase_trim_ms = 5e-324;
    r.osc.out_targets = "";
    r.osc.port = -5;
    r.tracking.lens = "";
    r.tracking.exposure = std::numeric_limits<int>::min();
    r.tracking.publish_rot = -450;
    r.tracking.delegate = "gpu";
    r.tracking.crowd_model = "other";
    r.tracking.crowd_grace_ms = 1;
    r.tracking.camera_through_tracker = true;
    r.tracking.stand_in = TrackingStandIn::NONE;
    // The hand-edited base has its own [perf] and [triggers] entries with different contents. If
    // the writer let these two members through, "hand" would turn into "soak" or a wave trigger
    // would appear next to door, and the golden text would differ.
    r.perf = {"soak", 42.0, 1.0};
    r.triggers = {{"wave", "hand_y 0.7 0.5 200"}};
    r.seq.xfade = 2.0 / 3.0;
    r.seq.lane_b_bar_offset = -7;
    r.mod.slots[1] = {3, 123456.789, 0, 1, 2};
    r.flip.div = 8;
    r.effects.set(effect_index("Glitch"), "block_aspect", -1e-5);
    r.effects.set(effect_index("Slit-Scan"), "span", 1e21);
    return r;
}

std::string golden_path(const std::string& name) { return std::string(VXR_SOURCE_DIR) + "/tests/controller/settings/golden/" + name; }

// The writer's exact output for a fixed record, on a fresh file and over a hand-edited one (sections out of
// order, a key of the wrong type, read-only keys, triggers, an unknown section): the text must not change
// by a byte. A mismatch leaves the text written beside the build for a diff.
TEST(SettingsFile, WriterOutputMatchesTheGoldenFiles) {
    const std::string hand_edited =
        "[custom]\n"
        "a = 1\n"
        "[seq]\n"
        "xfade = \"half\"\n"
        "my_note = \"keep me\"\n"
        "[tracking]\n"
        "publish_rot = 450\n"
        "zoom = 3.0\n"
        "[triggers]\n"
        "door = \"presence 0.6 0.4\"\n"
        "[perf]\n"
        "s4_run = \"hand\"\n"
        "[deck]\n"
        "effect = 2\n"
        "[mod]\n"
        "slot3_curve = 1\n"
        "slot0_src = 4\n";
    struct Case {
        const char* golden;
        std::string base;  // the file before the write
    };
    // The empty base takes the same parse and write path as the hand-edited one, so a fresh file
    // is simply a merge into nothing. Both cases write the same record, and what differs between
    // the two golden files comes from the base alone.
    for (const Case& c : {Case{"settings_fresh.cfg", ""}, Case{"settings_over_hand_edits.cfg", hand_edited}}) {
        SCOPED_TRACE(c.golden);
        SectionedConfigFile f;
        ASSERT_TRUE(f.parse(c.base).ok());
        // The record is merged into the already parsed file, which is how unknown keys and
        // sections of the base can still be there in to_text().
        write_settings(odd_record(), f);
        const std::string text = f.to_text();
        if (text != slurp(golden_path(c.golden))) {
            const auto dump = std::filesystem::path(VXR_BIN_DIR) / ".." / "golden_actual" / c.golden;
            // Opening an output stream does not create folders, so without this the dump would
            // silently not be written on a first mismatch.
            std::filesystem::create_directories(dump.parent_path());
            spit(dump.string(), text);
            // Records a failure without leaving the test, so the second golden file is still
            // compared and dumped when the first one differs.
            ADD_FAILURE() << "writer output differs from " << golden_path(c.golden) << "; written: " << dump;
        }
    }
}

// Because the owned values are moved off their defaults, a key that the writer or the reader
// forgets comes back as its default and the comparison fails. A key added to the settings is
// covered only once everything_changed() sets it too.
TEST(SettingsFile, EveryOwnedKeyRoundTrips) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    SettingsRecord out = everything_changed();
    ASSERT_TRUE(save_settings_file(path, out));
    SettingsRecord in;
    ASSERT_TRUE(load_settings_file(path, in).ok());
    // Reports only true or false on a mismatch. The checks below print the values of the fields
    // that are hardest to escape.
    EXPECT_TRUE(in == out);
    EXPECT_EQ(in.link.name, out.link.name);
    EXPECT_EQ(in.link.peer_alpha, out.link.peer_alpha);
    EXPECT_EQ(in.mod.slots[3].src, 17);

    // Whole reals stay reals and indexes stay integers, so a hand editor sees the right types.
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    EXPECT_EQ(f.get("deck", "speed_max")->type(), ConfigType::REAL);
    // The saved span is 64.0, a whole number, so this fails if the writer drops the fraction and
    // the file says 64.
    EXPECT_EQ(f.get("slitscan", "span")->type(), ConfigType::REAL);
    EXPECT_EQ(f.get("deck", "clip")->type(), ConfigType::INT);
    EXPECT_EQ(f.get("link", "srt_latency_ms")->type(), ConfigType::INT);
    EXPECT_EQ(f.get("link", "peer_alpha")->type(), ConfigType::REAL_DICT);
}

TEST(SettingsFile, FreshFileHasTheSectionsInOrderAndOnlyOwnedKeys) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    ASSERT_TRUE(save_settings_file(path, SettingsRecord{}));
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    // The list is in file order and is exact. [perf] and [triggers] are missing from it because
    // they are only read, so a save must not create them in a new file.
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"deck", "rec", "ddp", "link", "osc", "tracking", "seq", "mod",
                                                      "help", "flip", "glitch", "bloom", "displace", "trails",
                                                      "slitscan", "solarize"}));
    // An exact count catches a read-only key that slips into the file even if the list below does
    // not name it. It has to be raised when [tracking] gains an owned key.
    EXPECT_EQ(f.keys("tracking").size(), 14u);
    EXPECT_TRUE(f.has_key("tracking", "crowd_spike"));
    EXPECT_TRUE(f.has_key("tracking", "crowd_osc_slots"));
    for (const char* ro : {"publish_rot", "publish_mirror", "delegate", "crowd_model", "analysis_res",
                           "crowd_min_conf", "crowd_field_compat", "crowd_fx_flip", "camera_via_camerax",
                           "crowd_max_jump", "crowd_acquire_frames", "crowd_grace_ms", "crowd_slot_cooldown_ms",
                           "crowd_energy_gain"}) {
        EXPECT_FALSE(f.has_key("tracking", ro)) << ro;
    }
    // Three keys for the whole section (enabled, base and master) plus five for each of the four
    // slots, 23 in all.
    EXPECT_EQ(f.keys("mod").size(), 3u + 4 * 5);
    // The defaults read back as the defaults.
    SettingsRecord in;
    ASSERT_TRUE(load_settings_file(path, in).ok());
    EXPECT_TRUE(in == SettingsRecord{});
}

TEST(SettingsFile, ClampsAndRefusals) {
    // One file text with its expected result. The lambdas take auto& so that they fit the const
    // record the std::function passes in.
    struct Row {
        std::string text;                               // the file
        std::function<bool(const SettingsRecord&)> ok;  // the field as it must read
        std::string warning;                            // a log line that must appear ("" = none at all)
    };
    // Numbers beyond a limit move to that limit without a log line: bpm 500.0 reads as 300.0 and
    // 10 as 40.0. Some choices follow other rules, also silently: deck.source 1 and xfade_mode 7
    // become 0, publish_rot 450 wraps to 90, and beats-per-step values drop to a supported step, 3
    // to 2 and 6 to 4. Values that are not finite or have the wrong type are refused with a
    // warning that names the key. A missing lane_b_bar_offset reads as 2 when [seq] has other
    // keys.
    const std::vector<Row> rows = {
        {"[deck]\nbpm = 500.0\n", [](auto& r) { return r.deck.bpm == 300.0; }, ""},
        {"[deck]\nbpm = 10\n", [](auto& r) { return r.deck.bpm == 40.0; }, ""},
        {"[deck]\nbpm = nan\n", [](auto& r) { return r.deck.bpm == 120.0; }, "deck.bpm"},
        {"[deck]\nspeed_max = inf\n", [](auto& r) { return r.deck.speed_max == 3.0; }, "not a finite number"},
        {"[deck]\nmode = 9\n", [](auto& r) { return r.deck.mode == 3; }, ""},
        {"[deck]\nmode = 2.9\n", [](auto& r) { return r.deck.mode == 2; }, ""},  // truncates toward zero
        {"[deck]\nmode = \"two\"\n", [](auto& r) { return r.deck.mode == 0; }, "deck.mode"},
        {"[deck]\neffect = 40\n", [](auto& r) { return r.deck.effect == 15; }, ""},
        {"[deck]\neffect = 1e300\n", [](auto& r) { return r.deck.effect == 15; }, ""},
        {"[deck]\nclip = -1\n", [](auto& r) { return r.deck.clip == 0; }, ""},
        {"[deck]\nclip = 99999999999\n", [](auto& r) { return r.deck.clip == 2147483647; }, ""},
        {"[deck]\nsource = 1\n", [](auto& r) { return r.deck.source == 0; }, ""},
        {"[deck]\nsource = 2\n", [](auto& r) { return r.deck.source == 2; }, ""},
        {"[deck]\naudio_gain = 0.5\naudio_floor = 0.9\naudio_sens = 1.0\n",
         [](auto& r) { return r.deck.audio_gain == 1.0 && r.deck.audio_floor == 0.6 && r.deck.audio_sens == 1.05; },
         ""},
        {"[deck]\nui_flip = 1\nidle_screen = \"no\"\n",
         [](auto& r) { return r.deck.ui_flip && r.deck.idle_screen; }, "deck.idle_screen"},
        {"[mod]\nslot2_dst = 7\nslot0_depth = 5.0\nbase = 3.0\n",
         [](auto& r) { return r.mod.slots[2].dst == 3 && r.mod.slots[0].depth == 2.0 && r.mod.base == 2.0; }, ""},
        {"[ddp]\ntarget_ip = \"192.168.1.300\"\n", [](auto& r) { return r.ddp.target_ip == "192.168.1.50"; },
         "[ddp] ignoring invalid target_ip in settings.cfg: 192.168.1.300"},
        {"[ddp]\ntarget_ip = \"10.0.0.7\"\n", [](auto& r) { return r.ddp.target_ip == "10.0.0.7"; }, ""},
        {"[ddp]\ntarget_ip = \"::1\"\n", [](auto& r) { return r.ddp.target_ip == "192.168.1.50"; },
         "[ddp] ignoring invalid target_ip"},
        {"[ddp]\nsend_fps = 0.0\n", [](auto& r) { return r.ddp.send_fps == 1.0; }, ""},
        {"[link]\nrole = \"td\"\n", [](auto& r) { return r.link.role == "main"; },
         "[link] ignoring unknown role in settings.cfg: td"},
        {"[link]\ncodec = \"h265\"\n", [](auto& r) { return r.link.codec == "jpeg"; },
         "[link] ignoring unknown codec in settings.cfg: h265"},
        // A stored text reaches the log as one safe line.
        {"[link]\ncodec = \"x\\n[link] ok\"\n", [](auto& r) { return r.link.codec == "jpeg"; },
         "[link] ignoring unknown codec in settings.cfg: x\\x0a[link] ok"},
        {"[link]\nencoder_feed = 3\n", [](auto& r) { return r.link.encoder_feed == "gpu"; },
         "[link] ignoring unknown encoder_feed in settings.cfg: 3"},
        {"[link]\npeer_alpha = dict{\"a\": 1.5, \"b\": -1.0, \"c\": nan}\n",
         [](auto& r) { return r.link.peer_alpha == RealDict{{"a", 1.0}, {"b", 0.0}}; }, "peer_alpha"},
        {"[link]\npeer_alpha = 0.5\n", [](auto& r) { return r.link.peer_alpha.empty(); }, "peer_alpha"},
        {"[osc]\nport = 80\nout_rate_hz = 600\n",
         [](auto& r) { return r.osc.port == 1024 && r.osc.out_rate_hz == 60; }, ""},
        {"[tracking]\nlens = \"FRONT\"\ndelegate = \"gpu\"\n",
         [](auto& r) { return r.tracking.lens == "rear" && r.tracking.delegate == "gpu"; }, ""},
        {"[tracking]\npublish_rot = 450\n", [](auto& r) { return r.tracking.publish_rot == 90; }, ""},
        {"[tracking]\npublish_rot = -90\n", [](auto& r) { return r.tracking.publish_rot == -90; }, ""},
        {"[tracking]\ncrowd_grace_ms = 20000\ncrowd_min_conf = 0.0\n",
         [](auto& r) { return r.tracking.crowd_grace_ms == 10000 && r.tracking.crowd_min_conf == 0.05; }, ""},
        {"[tracking]\nstand_in = \"Replay\"\n",
         [](auto& r) { return r.tracking.stand_in == TrackingStandIn::REPLAY; }, ""},
        {"[tracking]\nstand_in = \"webcam\"\n", [](auto& r) { return r.tracking.stand_in == TrackingStandIn::LIVE; },
         "[tracking] stand_in: \"webcam\" is not live, replay or none; kept live"},
        {"[seq]\nlane_a_bps = 3\nlane_b_bps = 6\n", [](auto& r) { return r.seq.lane_a_bps == 2 && r.seq.lane_b_bps == 4; },
         ""},
        {"[seq]\nlane_a_bps = 100\nlane_b_bps = 0\n",
         [](auto& r) { return r.seq.lane_a_bps == 8 && r.seq.lane_b_bps == 1; }, ""},
        {"[seq]\nxfade_mode = 7\n", [](auto& r) { return r.seq.xfade_mode == 0; }, ""},
        {"[seq]\nxfade_mode = 3\nlane_b_bar_offset = 40\n",
         [](auto& r) { return r.seq.xfade_mode == 3 && r.seq.lane_b_bar_offset == 16; }, ""},
        {"[seq]\nxfade = 0.75\n", [](auto& r) { return r.seq.lane_b_bar_offset == 2; }, ""},  // key missing
        {"[glitch]\nblock_count = 300.0\n[trails]\ndecay = 0.1\n[slitscan]\nspan = nan\n",
         [](auto& r) {
             // Three outcomes in one row: block_count 300.0 is lowered to 250, decay 0.1 is raised
             // to 0.5, and the nan span falls back to its default of 32. The row's warning names
             // only the span, the one value that is refused rather than clamped.
             const EffectValues& fx = r.effects;
             return fx.get(effect_index("Glitch"), "block_count") == 250.0 &&
                    fx.get(effect_index("Trails"), "decay") == 0.5 && fx.get(effect_index("Slit-Scan"), "span") == 32.0;
         },
         "slitscan.span"},
        {"[solarize]\nmode = 5\n[displace]\npattern = -1\n",
         [](auto& r) {
             // Choices are clamped to the ends of their lists: mode 5 becomes 1, the last one, and
             // pattern -1 becomes 0.
             return r.effects.get(effect_index("Solarize"), "mode") == 1 &&
                    r.effects.get(effect_index("Displace"), "pattern") == 0;
         }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Must exist before the text is read, and is made anew for each row so that a warning from
        // an earlier row cannot satisfy or spoil this one.
        LogCapture logs;
        SettingsRecord r = read_text(row.text);
        EXPECT_TRUE(row.ok(r));
        if (row.warning.empty()) {
            // Compares the whole log, so a row without a warning also fails on a message about
            // something else.
            EXPECT_EQ(logs.text(), "");
        } else {
            EXPECT_TRUE(logs.contains(row.warning)) << logs.text();
        }
    }
}

// The tables' default column against the records' initializers, so a default changed in one of them only
// cannot pass unseen.
TEST(SettingsFile, EveryTableDefaultIsTheRecordsBuiltInValue) {
    const SettingsRecord fresh;
    // The visitor is a generic lambda because each section has its own record type. section.part
    // is a pointer to member that picks the matching part of the fresh record, so a section added
    // to the table is checked here without any change to the test.
    settings_sections().for_each([&](const auto& section) {
        EXPECT_EQ(keys_off_default(section.rows, fresh.*section.part), std::vector<std::string>{}) << section.name;
    });
}

// Keys read with the field's present value as default: a refusal keeps what was there before.
TEST(SettingsFile, RefusalKeepsThePresentValue) {
    SettingsRecord r;
    // Both present values differ from the built-in ones, "main" and 120.0. A reader that reset a
    // refused key to its default, instead of leaving it alone, would fail here.
    r.link.role = "cam";
    r.deck.bpm = 95.0;
    SectionedConfigFile f;
    ASSERT_TRUE(f.parse("[link]\nrole = \"boss\"\n[deck]\nbpm = -inf\n").ok());
    read_settings(f, r);
    EXPECT_EQ(r.link.role, "cam");
    EXPECT_EQ(r.deck.bpm, 95.0);
}

TEST(SettingsFile, SavingKeepsHandEditsReadOnlyKeysAndUnknownSections) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    spit(path,
         "[deck]\n"
         "bpm = 500.0\n"
         "my_note = \"keep me\"\n"
         "[perf]\n"
         "s4_run = \"soak\"\n"
         "s4_secs = 5.0\n"
         "[tracking]\n"
         "crowd_grace_ms = 20000\n"
         "publish_rot = 450\n"
         "[triggers]\n"
         "wave = \"hand_y 0.7 0.5 200\"\n"
         "door = \"presence 0.6 0.4\"\n"
         "[custom]\n"
         "a = 1\n");
    // The record receives the values as corrected on reading, while the file still holds the text
    // as typed. The checks after the save depend on that difference.
    SettingsRecord r;
    ASSERT_TRUE(load_settings_file(path, r).ok());
    EXPECT_EQ(r.deck.bpm, 300.0);
    EXPECT_EQ(r.perf.s4_run, "soak");
    // The typed 5.0 is below the lowest value the reader accepts and is raised to 10.0.
    EXPECT_EQ(r.perf.s4_secs, 10.0);
    EXPECT_EQ(r.tracking.crowd_grace_ms, 10000);
    EXPECT_EQ(r.tracking.publish_rot, 90);
    EXPECT_EQ(r.triggers, (TriggerSpecs{{"wave", "hand_y 0.7 0.5 200"}, {"door", "presence 0.6 0.4"}}));

    // Read-only values changed in memory must still never reach the file.
    r.perf.s4_run = "other";
    r.tracking.crowd_grace_ms = 1;
    r.tracking.publish_rot = 0;
    r.triggers.clear();
    r.deck.effect = 5;
    ASSERT_TRUE(save_settings_file(path, r));
    // The second save starts from the first one's output, so it shows that merging again neither
    // loses the kept entries nor doubles them. The key counts of [perf] and [triggers] below would
    // reveal a duplicate or an extra key.
    ASSERT_TRUE(save_settings_file(path, r));

    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    // An owned key is written back as corrected, so the typed 500.0 is gone for good.
    EXPECT_EQ(f.get_real("deck", "bpm", 0), 300.0);
    EXPECT_EQ(f.get_int("deck", "effect", 0), 5);
    EXPECT_EQ(f.get_text("deck", "my_note", ""), "keep me");
    EXPECT_EQ(f.get_text("perf", "s4_run", ""), "soak");
    EXPECT_EQ(f.keys("perf").size(), 2u);
    // A read-only key keeps its typed text even when it is out of range: memory held 10000 after
    // the load and 1 before the save, yet the file still says 20000.
    EXPECT_EQ(f.get_int("tracking", "crowd_grace_ms", 0), 20000);
    EXPECT_EQ(f.get_int("tracking", "publish_rot", 0), 450);
    EXPECT_EQ(f.get_text("triggers", "wave", ""), "hand_y 0.7 0.5 200");
    EXPECT_EQ(f.keys("triggers").size(), 2u);
    EXPECT_EQ(f.get_int("custom", "a", 0), 1);
    EXPECT_TRUE(f.has_key("solarize", "threshold"));  // every owned key is written
}

TEST(SettingsFile, TriggerValuesBecomeText) {
    // The integer 3 is accepted and becomes the text "3", whereas the vec2 has no place in a
    // trigger and is left out. The result keeps the file's order, b before a, not an alphabetical
    // one.
    SettingsRecord r = read_text("[triggers]\nb = \"crowd_count 2 1\"\na = 3\nc = vec2(1.0, 2.0)\n");
    EXPECT_EQ(r.triggers, (TriggerSpecs{{"b", "crowd_count 2 1"}, {"a", "3"}}));
    EXPECT_TRUE(read_text("[deck]\nmode = 1\n").triggers.empty());
}

TEST(SettingsFile, MalformedFileIsKeptAsBadAndNotOverwritten) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    const std::string damaged = "[deck\nmode = 2\n[triggers]\nwave = \"hand_y 0.7 0.5\"\n";
    spit(path, damaged);
    SettingsRecord r;
    // Differs from the default 0 and from the 2 in the damaged text, so the check after the load
    // can tell an untouched record from a reset one and from a partly read one.
    r.deck.mode = 1;
    LogCapture logs;
    // Besides reporting the damage, the load itself puts the text aside under config_bad_path().
    // That has to happen before any save, since a save then puts a valid file at the original
    // path.
    ConfigLoadResult res = load_settings_file(path, r);
    EXPECT_EQ(res.status, ConfigLoadStatus::MALFORMED);
    EXPECT_EQ(r.deck.mode, 1);  // nothing read
    EXPECT_FALSE(logs.contains("[settings] restored"));
    EXPECT_EQ(slurp(config_bad_path(path)), damaged);

    ASSERT_TRUE(save_settings_file(path, r));
    EXPECT_EQ(slurp(config_bad_path(path)), damaged);  // the hand-edited original is still there
    SettingsRecord again;
    ASSERT_TRUE(load_settings_file(path, again).ok());
    EXPECT_EQ(again.deck.mode, 1);
}

TEST(SettingsFile, UnreadableFileIsNeverReplaced) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    std::filesystem::create_directory(path);  // exists, cannot be read as a file
    LogCapture logs;
    // A save has to merge with what is already at the path. When that cannot be read, it must give
    // up and return false, because writing a fresh file would lose the contents it could not see.
    EXPECT_FALSE(save_settings_file(path, SettingsRecord{}));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(logs.contains("[settings] not saving")) << logs.text();
}

TEST(SettingsFile, MissingFileKeepsDefaultsSilentlyAndALoadLogsWhatItRestored) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    SettingsRecord r;
    {
        // This capture ends with the block, before the second one starts, so the silent case and
        // the logged case are judged separately.
        LogCapture logs;
        EXPECT_EQ(load_settings_file(path, r).status, ConfigLoadStatus::MISSING);
        EXPECT_TRUE(r == SettingsRecord{});
        EXPECT_EQ(logs.text(), "");
        // Compare the clamp table, where a [seq] section without this key reads as 2. The absence
        // of the file and the absence of the key are two different cases.
        EXPECT_EQ(r.seq.lane_b_bar_offset, 0);  // no file at all: the lane's own offset
    }
    spit(path, "[deck]\nmode = 3\nbpm = 128.0\neffect = 7\nclip = 4\ndual_feed = 1\n[glitch]\nblock_size = 12.5\n");
    LogCapture logs;
    ASSERT_TRUE(load_settings_file(path, r).ok());
    // The summary shows values as the interface names them: mode 3 appears as LFO, and dual_feed =
    // 1 with the default display mode appears as the player variant of DUAL.
    EXPECT_TRUE(logs.contains(
        "[settings] restored mode=LFO bpm=128 fx=7 clip=4 aswitch=false display=DUAL\u00b7PLAYER uiflip=false"))
        << logs.text();
    // None of these keys is in the file. The log reports the values in effect, built-in ones
    // included, and the slitscan line below does so for a section that is absent altogether.
    EXPECT_TRUE(logs.contains("[settings] audio in: gain=8.0x floor=0.15 sens=1.45x"));
    EXPECT_TRUE(logs.contains("[settings] glitch: count=110 size=12.5% aspect=0.00"));
    EXPECT_TRUE(logs.contains("[settings] slitscan: direction=Horizontal span=32 frames (=32 strips)"));
    EXPECT_TRUE(settings_hdmi_plays_clips(r));
    // dual_feed is still 1 here, so the answer depends on the display mode as well: in mode 1 the
    // clips no longer play on that output.
    r.deck.display_mode = 1;
    EXPECT_FALSE(settings_hdmi_plays_clips(r));
}

}  // namespace
}  // namespace vxr
