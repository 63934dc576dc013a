// The crossfader on its own, with a fake clock, the real beat clock and a fake lane B: the automatic modes
// against the beat, the onset refractory time, the hand override and deck B's opacity rule.
#include <gtest/gtest.h>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/lanes/crossfader.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"

namespace vxr {
namespace {

struct FakeLaneB : LaneBDeck {
    bool on = true;
    bool armed() const override { return on; }
    LaneBSource source() const override { return LaneBSource::CLIP; }
    Optional<DeckEngine> engine() const override { return {}; }
    void set_armed(bool v) override { on = v; }
};

struct Xfade : ::testing::Test {
    static constexpr double DT = 1.0 / 100.0;  // s per frame: beats at 120 BPM land on whole frames
    FakeClock clock;
    BeatClock beat{clock};
    GlobalBus bus{nullptr};
    Timers timers;
    StatusLine status{timers};
    RenderGraph graph;
    test::FakeMix mix{graph, 1920, 1080};
    FakeLaneB lane_b;
    Crossfader xf{lane_b, beat, bus, clock, status, {}};
    int dirty = 0;

    void SetUp() override {
        xf.build();
        xf.set_deck_b(mix);
        xf.settings_changed.connect([this] { ++dirty; });
    }
    // Frames as the show runs them: the beat clock (a service) before the crossfader's tick.
    void run(double secs) {
        int n = static_cast<int>(secs / DT + 0.5);
        for (int i = 0; i < n; ++i) {
            clock.advance_sec(DT);
            beat.process(DT);
            xf.tick(DT);
        }
    }
    void start_mode(XfadeMode m, double from) {
        xf.set_xfade(from);
        xf.set_mode(static_cast<int>(m));
        beat.reset_grid();  // beats from here: every 0.5 s at 120 BPM
    }
};

TEST_F(Xfade, BeatModeFlipsEveryNBeatsByCutOrGlideOverTheBeatsAsked) {
    struct Case {
        double from;
        int switch_idx;  // 0 cut, 2 = two beats
        double first;    // the side of the first flip
    };
    for (Case c : {Case{0.2, 2, 1.0}, Case{0.2, 0, 1.0}, Case{0.7, 2, 0.0}, Case{0.5, 0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " switch " << c.switch_idx);
        xf.set_mode(0);
        while (xf.switch_idx() != c.switch_idx) xf.cycle_switch();
        ASSERT_EQ(xf.every_idx(), 2);  // every 4 beats
        start_mode(XfadeMode::BEAT, c.from);
        run(3 * 0.5 + 0.25);  // three beats: nothing yet
        EXPECT_DOUBLE_EQ(xf.value(), c.from);
        run(0.5);  // the fourth beat (2.0 s) and a quarter beat
        if (c.switch_idx == 0) {
            EXPECT_DOUBLE_EQ(xf.value(), c.first);
            run(1.0);
        } else {
            EXPECT_TRUE(xf.gliding());
            run(0.25);  // one beat into a two-beat glide: half way
            EXPECT_NEAR(xf.value(), (c.from + c.first) / 2, 0.03);
            run(0.75);
            EXPECT_DOUBLE_EQ(xf.value(), c.first);  // reached exactly, in the two beats
            EXPECT_FALSE(xf.gliding());
        }
        run(2.0);  // past beat 8 (4.0 s) and its glide
        EXPECT_DOUBLE_EQ(xf.value(), 1.0 - c.first);
        EXPECT_DOUBLE_EQ(mix.opacity, xf.value());
    }
}

TEST_F(Xfade, LfoModeIsATriangleOverTheBarsAsked) {
    ASSERT_EQ(xf.lfo_idx(), 1);  // 2 bars of 4 beats
    start_mode(XfadeMode::LFO, 0.3);
    run(DT);
    EXPECT_NEAR(xf.value(), 0.0, 0.01);
    struct At {
        double beats, value;
    };
    double t = DT;
    for (At at : {At{2, 0.5}, At{4, 1.0}, At{6, 0.5}, At{8, 0.0}, At{12, 1.0}}) {
        run(at.beats * 0.5 - t);
        t = at.beats * 0.5;
        EXPECT_NEAR(xf.value(), at.value, 0.02) << at.beats << " beats";
    }
}

TEST_F(Xfade, AudioModeFlipsAtMostOncePerRefractoryTime) {
    for (int gap_ms : {150, 250}) {
        SCOPED_TRACE(gap_ms);
        start_mode(XfadeMode::MANUAL, 0.0);
        xf.set_mode(static_cast<int>(XfadeMode::AUDIO));
        clock.advance_sec(1.0);  // well after any earlier flip
        bus.beat.emit();
        EXPECT_DOUBLE_EQ(xf.value(), 1.0);  // cut to B
        clock.advance_usec(gap_ms * 1000);
        bus.beat.emit();
        EXPECT_DOUBLE_EQ(xf.value(), gap_ms < 200 ? 1.0 : 0.0);
    }
}

TEST_F(Xfade, AHandMoveInAnAutomaticModeGivesWayToManualOnce) {
    int flashes = 0;
    status.changed.connect([&] { ++flashes; });
    start_mode(XfadeMode::BEAT, 0.2);
    int dirty_before = dirty;
    LogCapture log;
    xf.set_manual(0.7);
    EXPECT_EQ(xf.mode(), XfadeMode::MANUAL);
    EXPECT_EQ(status.text(), "XFADE: MANUAL (override)");
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(dirty, dirty_before + 1);  // the mode change is saved; the move itself is not
    EXPECT_TRUE(log.contains("[xfade] mode MANUAL"));
    EXPECT_EQ(xf.mode_caption(), "Xfade mode: MANUAL");
    xf.set_manual(0.4);
    EXPECT_EQ(flashes, 1);
    EXPECT_DOUBLE_EQ(xf.value(), 0.4);
}

TEST_F(Xfade, DeckBOpacityFollowsOnlyMovesBeyondTheStepButAlwaysReachesTheEnds) {
    struct Case {
        double shown, to, opacity;
    };
    for (Case c : {Case{0.5, 0.51, 0.5}, Case{0.5, 0.53, 0.53}, Case{0.5, 0.48, 0.48}, Case{0.01, 0.0, 0.0},
                   Case{0.99, 1.0, 1.0}, Case{0.5, 2.0, 1.0}}) {
        mix.opacity = c.shown;
        xf.set_xfade(c.to);
        EXPECT_DOUBLE_EQ(mix.opacity, c.opacity) << c.shown << " -> " << c.to;
    }
}

TEST_F(Xfade, WithoutLaneBArmedTheAutomaticModesOnlyCount) {
    lane_b.on = false;
    start_mode(XfadeMode::BEAT, 0.2);
    while (xf.every_idx() != 0) xf.cycle_every();  // every beat
    run(2.0);
    bus.beat.emit();
    EXPECT_DOUBLE_EQ(xf.value(), 0.2);
    EXPECT_EQ(xf.every_caption(), "Beat every: 1");
}

// The stored values come back as they were (a mode out of range as MANUAL), and go out unchanged.
TEST_F(Xfade, SettingsInAndOut) {
    SettingsRecord r;
    r.seq.xfade = 0.3;
    r.seq.xfade_mode = 7;
    r.seq.xfade_every = 0;
    r.seq.xfade_switch = 3;
    r.seq.xfade_lfo = 2;
    xf.apply_settings(r);
    EXPECT_EQ(xf.mode(), XfadeMode::MANUAL);
    EXPECT_EQ(xf.switch_caption(), "Switch: 4 beats");
    EXPECT_EQ(xf.lfo_caption(), "LFO period: 4 bars");
    EXPECT_DOUBLE_EQ(xf.target(), 0.0);
    SettingsRecord out;
    xf.collect_settings(out);
    EXPECT_DOUBLE_EQ(out.seq.xfade, 0.3);
    EXPECT_EQ(out.seq.xfade_mode, 0);
    EXPECT_EQ(out.seq.xfade_every, 0);
    EXPECT_EQ(out.seq.xfade_switch, 3);
    EXPECT_EQ(out.seq.xfade_lfo, 2);
}

}  // namespace
}  // namespace vxr
