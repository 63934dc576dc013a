// A hostile settings file read at start-up through the real reader into the real concerns, then written
// back: every value out of its range, not finite or of the wrong type comes back as its section's rule
// gives it, whichever layer holds the rule.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/config_file.h"
#include "tests/controller/tracking/tracking_show_fixture.h"

namespace vxr {
namespace {

using HostileSettings = test::TrackingShow;

TEST_F(HostileSettings, EveryValueOutsideItsRuleComesBackAsTheRuleGivesIt) {
    std::ifstream in(std::string(VXR_SOURCE_DIR) + "/tests/controller/settings/hostile.cfg");
    std::stringstream text;
    text << in.rdbuf();
    write_settings(text.str());
    start();
    show->on_pause();  // writes the concerns' state back at once
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());

    struct Real {
        const char* section;
        const char* key;
        double want;
    };
    for (const Real& r : std::vector<Real>{
             {"deck", "bpm", 120.0}, {"deck", "audio_sens", 1.45}, {"deck", "audio_gain", 8.0},
             {"deck", "audio_floor", 0.6}, {"deck", "speed_max", 3.0}, {"ddp", "send_fps", 1.0},
             {"link", "layer_alpha", 1.0}, {"link", "phase_trim_ms", -200.0}, {"tracking", "zoom", 1.0},
             {"tracking", "filter_min_cutoff", 1.0}, {"seq", "xfade", 0.0}, {"mod", "base", 2.0},
             {"mod", "master", 1.0}, {"mod", "slot0_depth", 1.6}, {"mod", "slot1_depth", 2.0}}) {
        SCOPED_TRACE(std::string(r.section) + "." + r.key);
        EXPECT_DOUBLE_EQ(f.get_real(r.section, r.key, -999.0), r.want);
    }
    struct Int {
        const char* section;
        const char* key;
        std::int64_t want;
    };
    for (const Int& r : std::vector<Int>{
             {"deck", "mode", 3}, {"deck", "effect", 0}, {"deck", "display_mode", 1}, {"deck", "quality", 2},
             {"deck", "audio_band", 0}, {"rec", "segment_minutes", 15}, {"ddp", "fit_mode", 2},
             {"ddp", "life_rate", 4}, {"link", "srt_latency_ms", 10}, {"osc", "port", 65535},
             {"osc", "out_rate_hz", 1}, {"tracking", "crowd_slots", 8}, {"tracking", "inference_hz", 30},
             {"seq", "lane_a_bps", 2}, {"seq", "lane_b_bar_offset", 0}, {"seq", "lane_b_source", 2},
             {"seq", "xfade_mode", 0}, {"seq", "xfade_every", 3}, {"seq", "xfade_switch", 0},
             {"seq", "xfade_lfo", 3}, {"mod", "slot2_src", 17}, {"mod", "slot3_dst", 3}, {"mod", "slot1_curve", 0},
             {"flip", "div", 3}, {"flip", "mode", 1}, {"flip", "axis", 0}, {"flip", "trig", 3},
             {"flip", "source", 2}, {"flip", "treatment", 3}, {"flip", "rotate", 3}, {"flip", "rot_what", 3}}) {
        SCOPED_TRACE(std::string(r.section) + "." + r.key);
        EXPECT_EQ(f.get_int(r.section, r.key, -999), r.want);
    }
    // The peers' alphas: clamped, and the one that is not a number is left out.
    EXPECT_EQ(f.get_real_dict("link", "peer_alpha"), (RealDict{{"cam1", 1.0}, {"cam3", 0.0}}));
}

}  // namespace
}  // namespace vxr
