/*
 * Feeds values and timestamps straight into a TriggerLane and checks when it fires and releases. A
 * lane commits once consecutive values have stayed past the enter threshold for the dwell time; it
 * then goes live at once or, with a grid and a beat clock, stays pending until on_beat or on_bar.
 * A live lane releases by the same dwell rule at the exit threshold, or when dropped. The last two
 * tests cover how a channel is read from a frame and how a lane's settings text is parsed.
 */
#include "analysis/tracking/trigger_lane.h"

#include <gtest/gtest.h>

namespace vxr {
namespace {


// Feeds `values` one per 100 ms and returns the time of each fire and release as "f@t" / "r@t".
std::string run(TriggerLane& lane, const std::vector<double>& values) {
    std::string log;
    std::int64_t t = 0;
    // The handlers refer to this call's log and t, so a lane passed to run() must not be fed or
    // dropped again afterwards; the cases below use a new lane each time.
    lane.fired.connect([&] { log += "f@" + std::to_string(t) + " "; });
    lane.released.connect([&] { log += "r@" + std::to_string(t) + " "; });
    for (double v : values) {
        lane.feed(v, t);
        t += 100;
    }
    return log;
}

TEST(TriggerLane, HysteresisDwellAndInversion) {
    struct Case {
        const char* name;
        std::int64_t dwell_ms;
        bool invert;
        std::vector<double> values;
        const char* expect;
    };
    // Values equal to a threshold count as past it. In the dip row the release starts at 200, the
    // 0.5 at 300 cancels it, it starts anew at 400 and completes 100 ms later at 500.
    const Case cases[] = {
        // dwell 0 still needs a second consecutive frame past enter.
        {"dwell0", 0, false, {0.7, 0.7, 0.5, 0.3, 0.3}, "f@100 r@400 "},
        {"one frame is not enough", 0, false, {0.7, 0.5, 0.7, 0.5}, ""},
        // 250 ms dwell: past enter at 0, tested at 100, 200 (< 250), fires at 300.
        {"dwell250", 250, false, {0.6, 0.6, 0.6, 0.6, 0.4, 0.4, 0.4, 0.4}, "f@300 r@700 "},
        // Between the thresholds a live lane stays live and an idle one stays idle.
        {"hysteresis", 0, false, {0.65, 0.65, 0.5, 0.5, 0.5}, "f@100 "},
        {"dip resets the release", 100, false, {0.7, 0.7, 0.3, 0.5, 0.3, 0.3}, "f@100 r@500 "},
        // Inverted: enter when at or below enter_at, leave when at or above exit_at.
        {"inverted", 0, true, {0.7, 0.3, 0.2, 0.5, 0.5}, "f@200 r@400 "},
    };
    for (const auto& c : cases) {
        TriggerLane lane;
        lane.dwell_ms = c.dwell_ms;
        lane.invert = c.invert;
        // An inverted lane needs its enter threshold below its exit threshold, the reverse of the
        // normal order.
        if (c.invert) {
            lane.enter_at = 0.3;
            lane.exit_at = 0.5;
        }
        EXPECT_EQ(run(lane, c.values), c.expect) << c.name;
    }
}

TEST(TriggerLane, QuantisedCommitWaitsForTheGrid) {
    for (int q : {1, 2}) {
        TriggerLane lane;
        lane.dwell_ms = 0;
        lane.quantise = q;
        lane.has_clock = true;
        int fired = 0;
        lane.fired.connect([&] { ++fired; });
        lane.feed(0.9, 0);
        // The second value commits the lane, but with a grid and a clock that only makes it
        // pending.
        lane.feed(0.9, 10);
        EXPECT_TRUE(lane.is_pending());
        lane.feed(0.0, 20);  // ignored while pending
        if (q == 2) lane.on_beat();  // a beat does not end a bar wait
        EXPECT_EQ(fired, 0) << q;
        if (q == 1) lane.on_beat();
        else lane.on_bar();
        EXPECT_EQ(fired, 1) << q;
        EXPECT_TRUE(lane.is_live());
    }
    // Without a beat clock the commit fires at once.
    TriggerLane lane;
    lane.dwell_ms = 0;
    // The bar grid is still requested; has_clock is left at its default, so there is nothing to
    // wait for.
    lane.quantise = 2;
    int fired = 0;
    lane.fired.connect([&] { ++fired; });
    lane.feed(0.9, 0);
    lane.feed(0.9, 10);
    EXPECT_EQ(fired, 1);
}

TEST(TriggerLane, DropWhilePendingNeverFiresNorReleases) {
    TriggerLane lane;
    lane.dwell_ms = 0;
    lane.quantise = 2;
    lane.has_clock = true;
    int fired = 0, released = 0;
    lane.fired.connect([&] { ++fired; });
    lane.released.connect([&] { ++released; });
    lane.feed(0.9, 0);
    lane.feed(0.9, 10);
    ASSERT_TRUE(lane.is_pending());
    lane.drop();
    lane.on_bar();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(released, 0);
    // A live lane dropped reports its release.
    lane.quantise = 0;
    lane.feed(0.9, 20);
    lane.feed(0.9, 30);
    ASSERT_EQ(fired, 1);
    lane.drop();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(lane.is_live());
}

TEST(TriggerLane, ChannelGating) {
    // The 15-element frame ends before the hand presence element, so its hand counts as absent.
    TrackerFrame present(17, 0.0f), absent(17, 0.0f), short_frame(15, 0.0f);
    present[IDX_PRESENCE] = 1.0f;
    present[IDX_HEAD_Z] = 0.8f;
    present[IDX_HAND_X] = 0.3f;
    absent[IDX_HEAD_Z] = 0.8f;
    short_frame[IDX_HAND_X] = 0.4f;
    short_frame[IDX_CROWDED] = 0.5f;
    struct Case {
        const char* channel;
        const TrackerFrame* frame;
        bool invert;
        double expect;
    };
    // A head or hand channel without its presence reads as the value that cannot trigger: 0
    // normally, but 1 when inverted, because an inverted lane enters on low values. The presence
    // and crowded channels are read as they are, and an unknown name gives 0.
    const Case cases[] = {
        {"head_z", &present, false, 0.8f},  {"head_z", &absent, false, 0.0},
        {"head_z", &absent, true, 1.0},     {"presence", &absent, true, 0.0},
        {"hand_x", &present, false, 0.0},   {"hand_x", &short_frame, true, 1.0},  // 15 elements: no hand presence
        {"crowded", &short_frame, false, 0.5}, {"hand_present", &short_frame, false, 0.0},
        {"elbow", &present, false, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(trigger_channel_read(c.channel, *c.frame, c.invert), c.expect) << c.channel;
}

TEST(TriggerLaneSpec, ParsesTheSettingsForm) {
    struct Case {
        const char* text;
        bool ok;
        double enter, exit;
        std::int64_t dwell;
        int quantise;
        bool invert;
    };
    // Only the channel and two finite thresholds are required; dwell, grid and invert default to
    // 250, 0 and false. Out-of-range extras are clamped rather than refused: dwell -40 becomes 0
    // and 1e300 becomes 24 hours, grid 7 becomes 2, and any non-zero invert such as 3 means true.
    const Case cases[] = {
        {"head_z 0.6 0.4", true, 0.6, 0.4, 250, 0, false},
        {"  presence   0.5  0.2   -40  7  3 ", true, 0.5, 0.2, 0, 2, true},
        {"hand_x 0.7 0.3 100 1 0", true, 0.7, 0.3, 100, 1, false},
        {"head_z 0.6", false, 0, 0, 0, 0, false},
        {"head_z nan 0.4", false, 0, 0, 0, 0, false},
        {"head_z 0.6 x", false, 0, 0, 0, 0, false},
        {"head_z 0.6 0.4 1e300 -1e300 0", true, 0.6, 0.4, 24LL * 3600 * 1000, 0, false},
    };
    for (const auto& c : cases) {
        const auto spec = TriggerLaneSpec::parse(c.text);
        // An ASSERT, because the lines below dereference the spec. Refused rows stop at the next
        // line, so their zeros are never compared.
        ASSERT_EQ(spec.has_value(), c.ok) << c.text;
        if (!spec) continue;
        EXPECT_DOUBLE_EQ(spec->enter_at, c.enter) << c.text;
        EXPECT_DOUBLE_EQ(spec->exit_at, c.exit) << c.text;
        EXPECT_EQ(spec->dwell_ms, c.dwell) << c.text;
        EXPECT_EQ(spec->quantise, c.quantise) << c.text;
        EXPECT_EQ(spec->invert, c.invert) << c.text;
        EXPECT_EQ(spec->make_lane()->quantise, c.quantise);
    }
}

}  // namespace
}  // namespace vxr
