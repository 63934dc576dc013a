#include "analysis/sound/beat_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/log.h"

namespace vxr {
namespace {

// Records every event as text with the frame time it fired in.
struct Recorder {
    explicit Recorder(BeatClock& c) {
        c.bar.connect([this](int i) { events.push_back("bar" + std::to_string(i)); times.push_back(now); });
        c.downbeat.connect([this] { events.push_back("down"); times.push_back(now); });
        c.beat.connect([this](int i) { events.push_back("beat" + std::to_string(i)); times.push_back(now); });
        c.bpm_changed.connect([this](double v) { tempos.push_back(v); });
    }
    std::vector<std::string> events;
    std::vector<double> times;
    std::vector<double> tempos;
    double now = 0.0;
};

TEST(BeatClock, BarComesJustBeforeTheBeatThatEndsTheBarsFirstBeat) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    std::vector<double> phases;
    for (int f = 1; f <= 5 * 8; ++f) {  // 120 BPM, 0.125 s frames: four frames a beat
        rec.now = f * 0.125;
        clock.process(0.125);
        if (f % 4 == 0) phases.push_back(clock.phase);
    }
    const std::vector<std::string> want = {"bar0", "down", "beat0", "beat1", "beat2", "beat3",
                                           "bar1", "down", "beat4", "beat5", "beat6", "beat7",
                                           "bar2", "down", "beat8", "beat9"};
    EXPECT_EQ(rec.events, want);
    EXPECT_DOUBLE_EQ(rec.times[0], 0.5);  // one period after the start, together with its beat
    EXPECT_DOUBLE_EQ(rec.times[6], 2.5);  // T + 5P
    // After each beat the phase is (beat in bar) / 4: the beat at phase 0 (the 4th) had no bar.
    const std::vector<double> want_phase = {0.25, 0.5, 0.75, 0.0, 0.25, 0.5, 0.75, 0.0, 0.25, 0.5};
    ASSERT_EQ(phases.size(), want_phase.size());
    for (std::size_t i = 0; i < phases.size(); ++i) EXPECT_NEAR(phases[i], want_phase[i], 1e-12) << i;
}

TEST(BeatClock, JitteredFramesFireEachBeatInTheFirstFrameAtOrAfterItsMomentWithoutDrift) {
    FakeClock fc;
    BeatClock clock(fc);
    clock.set_bpm(137.0);
    Recorder rec(clock);
    const double period = 60.0 / 137.0;
    double t = 0.0;
    std::uint32_t seed = 12345;
    std::vector<double> frame_ends;
    while (t < 3600.0) {  // one simulated hour
        seed = seed * 1664525u + 1013904223u;
        const double dt = 0.008 + 0.03 * (seed >> 8) / double(1 << 24);
        t += dt;
        rec.now = t;
        clock.process(dt);
    }
    std::vector<double> beat_times;
    for (std::size_t i = 0; i < rec.events.size(); ++i)
        if (rec.events[i].rfind("beat", 0) == 0) beat_times.push_back(rec.times[i]);
    ASSERT_GT(beat_times.size(), 8000u);
    for (std::size_t k = 0; k < beat_times.size(); ++k) {
        const double due = (k + 1) * period;
        ASSERT_GE(beat_times[k], due - 1e-6) << k;
        ASSERT_LT(beat_times[k], due + 0.038 + 1e-6) << k;  // no later than the longest frame
    }
}

TEST(BeatClock, TempoIsClampedAndRefusedWhenNotANumber) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    LogCapture log;
    struct Case {
        double in, want;
    };
    for (Case c : {Case{30.0, 40.0}, Case{400.0, 300.0}, Case{97.5, 97.5}, Case{NAN, 97.5}, Case{INFINITY, 97.5},
                   Case{-INFINITY, 97.5}}) {
        clock.set_bpm(c.in);
        EXPECT_EQ(clock.bpm, c.want) << c.in;
    }
    EXPECT_EQ(rec.tempos, (std::vector<double>{40.0, 300.0, 97.5}));
    clock.set_bpm(97.5 * (1 + 1e-6));  // within the tolerance: no change
    EXPECT_EQ(rec.tempos.size(), 3u);
    EXPECT_TRUE(log.contains("[BeatClock] refused tempo"));
}

TEST(BeatClock, TapTempoAveragesTheTapsOfTheLastTwoSecondsAndRephases) {
    struct Case {
        std::vector<double> gaps;  // seconds before each tap after the first
        double want_bpm;
    };
    const std::vector<Case> cases = {
        {{0.5}, 120.0},
        {{0.5, 0.5, 0.5}, 120.0},
        {{0.5, 0.4}, 2 * 60.0 / 0.9},
        {{0.1}, 300.0},                // 600 clamped
        {{1.5, 0.5}, 60.0},            // the first tap is exactly 2.0 s old: kept
        {{1.5, 0.501}, 60.0 / 0.501},  // 2.001 s old: dropped
        {{2.5}, 120.0},                // a pause over 2 s: a single tap, nothing changes
    };
    for (const Case& c : cases) {
        FakeClock fc;
        BeatClock clock(fc);
        clock.tap();
        for (double g : c.gaps) {
            fc.advance_usec(static_cast<std::int64_t>(std::llround(g * 1e6)));
            clock.process(0.3);  // some phase, which the tap throws away
            clock.tap();
        }
        EXPECT_NEAR(clock.bpm, c.want_bpm, 1e-9) << c.gaps.size() << " taps, first gap " << c.gaps[0];
        if (c.gaps[0] < 2.0) {
            EXPECT_EQ(clock.phase, 0.0);
        }
    }
}

TEST(BeatClock, SnapJumpsSilentlyAndCancelsSlewWhileResetKeepsIt) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    clock.slew(0.2, 1.0);
    clock.snap_to_phase(1.25);
    EXPECT_DOUBLE_EQ(clock.phase, 0.25);
    EXPECT_TRUE(rec.events.empty());
    clock.process(0.49);  // no slew left: the beat ending beat 1 is not reached
    EXPECT_TRUE(rec.events.empty());
    clock.process(0.011);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"beat0"}));  // beat 1 of the bar ended: no bar

    struct Case {
        double target, phase;
    };
    for (Case c : {Case{-0.25, 0.75}, Case{3.5, 0.5}, Case{-1e-18, 0.0}}) {
        clock.snap_to_phase(c.target);
        EXPECT_NEAR(clock.phase, c.phase, 1e-12) << c.target;
    }
    clock.snap_to_phase(NAN);
    EXPECT_EQ(clock.phase, 0.0);

    // reset_grid keeps a pending slew: +0.2 s brings the first beat earlier.
    rec.events.clear();
    clock.slew(0.2, 0.1);
    clock.reset_grid();
    clock.process(0.15);  // 0.15 + 0.2 (rate 2 s/s, capped at the remaining 0.2) = 0.35
    clock.process(0.15);  // 0.5: the beat
    EXPECT_EQ(rec.events.size(), 3u);
}

TEST(BeatClock, NegativeSlewHoldsAtTheBeatStartAndNeverTakesABeatBack) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    clock.process(0.5);  // beat 0 fires, 0 s into beat 1
    clock.process(0.1);
    ASSERT_EQ(rec.events.size(), 3u);
    clock.slew(-0.3, 0.1);  // 3 s per second
    clock.process(0.05);     // would take 0.15 s back: held at the beat's start
    EXPECT_NEAR(clock.phase, 0.25, 1e-12);
    double t = 0.0;
    while (rec.events.size() == 3u && t < 2.0) {
        clock.process(0.01);
        t += 0.01;
    }
    // The rest of the correction is applied over later frames: beat 1 comes exactly 0.3 s late
    // (due 0.45 s after the slew, it fires 0.05 + 0.65 s after it).
    EXPECT_EQ(rec.events.back(), "beat1");
    EXPECT_NEAR(t, 0.65, 0.005);
}

TEST(BeatClock, BackwardSlewLargerThanTheTimeIntoTheBeatNeverDipsBelowItsStart) {
    // 120 BPM, frames of 1/128 s and a -0.375 s slew at 3 s/s, 0.125 s into a beat: every figure is exact
    // in binary, so the late beat can be placed exactly.
    struct Case {
        const char* what;
        int beats_before;  // whole beats already played when the slew starts
        double start;      // that beat's phase
        const char* next;  // the beat the correction delays
    } cases[] = {
        {"second beat of the bar", 1, 0.25, "beat1"},
        {"first beat of the bar", 0, 0.0, "beat0"},
    };
    const double frame = 1.0 / 128;
    for (const Case& c : cases) {
        FakeClock fc;
        BeatClock clock(fc);
        Recorder rec(clock);
        clock.process(0.5 * c.beats_before + 0.125);
        const std::size_t heard = rec.events.size();
        clock.slew(-0.375, 0.125);
        double t = 0.0, lowest = 1.0;
        while (rec.events.size() == heard && t < 2.0) {
            clock.process(frame);
            t += frame;
            lowest = std::min(lowest, clock.phase);
        }
        EXPECT_GE(lowest, c.start) << c.what;
        ASSERT_GT(rec.events.size(), heard) << c.what;
        EXPECT_EQ(rec.events.back(), c.next) << c.what;
        // Due 0.375 s after the slew, it comes exactly 0.375 s late.
        EXPECT_EQ(t, 0.75) << c.what;
    }
}

TEST(BeatClock, SlewsFromOutsideThatCannotBeCorrectionsAreRefused) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    LogCapture log;
    clock.slew(1e12, 0.1);
    clock.slew(NAN, 1.0);
    clock.slew(0.1, INFINITY);
    clock.process(0.25);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_NEAR(clock.phase, 0.125, 1e-12);
    EXPECT_TRUE(log.contains("[BeatClock] refused slew"));
    clock.process(NAN);  // a broken frame time moves nothing
    EXPECT_NEAR(clock.phase, 0.125, 1e-12);
}

TEST(BeatClock, OneLongFrameEmitsEveryDueEventInOrder) {
    FakeClock fc;
    BeatClock clock(fc);
    Recorder rec(clock);
    clock.process(1.2);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"bar0", "down", "beat0", "beat1"}));
    EXPECT_NEAR(clock.phase, (2 + 0.2 / 0.5) / 4, 1e-12);
    clock.running = false;
    clock.process(10.0);
    EXPECT_EQ(rec.events.size(), 4u);
}

}  // namespace
}  // namespace vxr
