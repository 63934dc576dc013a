// The audio cut: which onsets cut for which band choice, what blocks it, and the refractory time.
#include <gtest/gtest.h>

#include "analysis/sound/global_bus.h"
#include "controller/lanes/audio_switch.h"
#include "controller/settings/settings_file.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "tests/controller/controller_fakes.h"

namespace vxr {
namespace {

// The picture and the sequencer as the switch asks them, set by the test.
struct Picture : PictureSource {
    // Set by the test to stand for a live camera picture, which must block cuts.
    bool camera = false;
    std::shared_ptr<Texture> source_texture() const override { return nullptr; }
    bool source_is_camera() const override { return camera; }
};
// Only the drives flag steers the tests; the lane-changing calls do nothing.
struct Sequencer : LaneSequencer {
    bool drives = false;
    SeqLane lanes[2];
    SeqLane& lane(LaneIndex l) override { return lanes[static_cast<int>(l)]; }
    bool seq_drives() const override { return drives; }
    bool lane_b_drives() const override { return false; }
    void ensure_lane_b_model() override {}
    void bind_lane_b_engine(DeckEngine&) override {}
    void set_lane_auto(LaneIndex, bool) override {}
    void load_seq_slot_into(LaneIndex, int) override {}
    void remove_seq_slot(int, LaneIndex) override {}
};
// Seconds on a fake clock.
struct Now {
    // The clock moves by whole microseconds, so an assignment advances it by the difference from
    // the last time set. Adding or taking half a microsecond before the truncating cast rounds to
    // the nearest one; otherwise a step of 0.15 s could come out a microsecond short.
    FakeClock clock;
    double at = 0.0;
    Now& operator=(double t) {
        clock.advance_usec(static_cast<std::int64_t>((t - at) * 1e6 + (t >= at ? 0.5 : -0.5)));
        at = t;
        return *this;
    }
    Now& operator+=(double d) { return *this = at + d; }
};

TEST(AudioSwitch, CutsOnTheChosenOnsetsAtMostOnceIn200ms) {
    test::FakeDeck lane;
    GlobalBus bus{nullptr};
    Picture picture;
    Sequencer sequencer;
    // References into the fakes, so changing them later changes what the switch is told.
    bool& camera = picture.camera;
    bool& drives = sequencer.drives;
    Now now;
    now = 10.0;
    AudioSwitch sw(lane, bus, now.clock, picture);
    sw.set_sequencer(sequencer);
    SettingsRecord r;
    r.deck.audio_switch = true;
    r.deck.mode = static_cast<int>(SwitchMode::RANDOM);
    SwitchMode mode = SwitchMode::RANDOM;
    auto cuts = [&] { return std::count(lane.calls.begin(), lane.calls.end(), "swap"); };

    struct Case {
        int band_choice;
        int onset;  // -1: a level onset, else the band
        bool cuts;
    };
    // Choice 0 listens to level onsets, 1 to the low band and 2 to the high band. The middle band
    // cuts for neither band choice.
    const Case cases[] = {
        {0, -1, true},  {0, GlobalBus::BAND_LOW, false}, {1, GlobalBus::BAND_LOW, true}, {1, -1, false},
        {2, GlobalBus::BAND_HIGH, true}, {2, GlobalBus::BAND_LOW, false}, {1, GlobalBus::BAND_MID, false},
        {2, GlobalBus::BAND_MID, false},
    };
    for (const Case& c : cases) {
        r.deck.audio_band = c.band_choice;
        sw.apply_settings(r);
        long before = cuts();
        // A full second puts each case clear of the refractory time, so a missing cut can only
        // come from the band choice.
        now += 1.0;
        if (c.onset < 0) {
            sw.on_audio_onset();
        } else {
            sw.on_band_onset(c.onset);
        }
        EXPECT_EQ(cuts() - before, c.cuts ? 1 : 0) << c.band_choice << " " << c.onset;
    }

    // 150 ms apart: one cut; the refractory time counts from the last attempt that got through.
    LogCapture cap;
    now += 1.0;
    EXPECT_TRUE(sw.fire());
    // The last case that cut was the fifth, at 15 s. Three silent cases and this step bring the
    // clock to 19 s, hence a gap of 4 s.
    EXPECT_TRUE(cap.contains("[AudioSwitch] cut gap=4.000s lvl=0.000"));
    now += 0.15;
    EXPECT_FALSE(sw.fire());
    // Now 0.21 s after the accepted cut. Had the refused attempt restarted the wait, only 0.06 s
    // would have passed and this would fail.
    now += 0.06;
    EXPECT_TRUE(sw.fire());
    // Blocked: MANUAL, a driving sequence, the camera, switching off.
    now += 1.0;
    for (auto block : std::initializer_list<std::function<void(bool)>>{
             [&](bool on) { sw.set_mode(mode = on ? SwitchMode::MANUAL : SwitchMode::LFO); }, [&](bool on) { drives = on; },
             [&](bool on) { camera = on; }, [&](bool on) { sw.set_enabled(!on); }}) {
        // Each block is lifted before the next is tried, so every refusal has one cause. The clock
        // stands still throughout, so the cut after the loop also shows that refused attempts
        // start no wait.
        block(true);
        EXPECT_FALSE(sw.fire());
        block(false);
    }
    EXPECT_TRUE(sw.fire());
}

// With no earlier cut to measure from, the refractory check must let this one through and the log
// shows dashes for the gap.
TEST(AudioSwitch, TheFirstCutLogsNoGap) {
    test::FakeDeck lane;
    GlobalBus bus{nullptr};
    Picture picture;
    FakeClock clock;
    AudioSwitch sw(lane, bus, clock, picture);
    sw.set_mode(SwitchMode::SEQUENTIAL);
    sw.set_enabled(true);
    LogCapture cap;
    EXPECT_TRUE(sw.fire());
    EXPECT_TRUE(cap.contains("[AudioSwitch] cut gap=-- lvl=0.000"));
}

}  // namespace
}  // namespace vxr
