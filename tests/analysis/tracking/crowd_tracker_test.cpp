#include "analysis/tracking/crowd_tracker.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vxr {
namespace {

using Dets = std::vector<CrowdDetection>;

// Feeds the same detections `frames` times, `step_ms` apart, starting at `t`; returns the next time.
std::int64_t feed_n(CrowdTracker& c, const Dets& d, std::int64_t t, int frames, std::int64_t step_ms = 33) {
    for (int i = 0; i < frames; ++i, t += step_ms) c.feed(d, t);
    return t;
}

TEST(CrowdTracker, NewcomerIsBornOnTheFourthConsecutiveSightingWhateverTheInterval) {
    struct Case {
        std::int64_t step_ms;
    };
    for (const Case cs : {Case{1}, Case{33}, Case{5000}}) {
        CrowdTracker c;
        const Dets one{{0.3f, 0.4f, 0.2f, 0.9f}};
        std::int64_t t = feed_n(c, one, 0, 3, cs.step_ms);
        EXPECT_EQ(c.count(), 0) << cs.step_ms;
        EXPECT_EQ(c.candidate_count(), 1);
        c.feed(one, t);
        EXPECT_EQ(c.count(), 1) << cs.step_ms;
        EXPECT_EQ(c.candidate_count(), 0);
        EXPECT_DOUBLE_EQ(c.slot_channel(0, CrowdTracker::CH_X), 0.3f);
    }
    // One feed without the person starts the count again.
    CrowdTracker c;
    const Dets one{{0.3f, 0.4f, 0.2f, 0.9f}};
    std::int64_t t = feed_n(c, one, 0, 3);
    c.feed({}, t);
    EXPECT_EQ(c.candidate_count(), 0);
    t = feed_n(c, one, t + 33, 3);
    EXPECT_EQ(c.count(), 0);
    c.feed(one, t);
    EXPECT_EQ(c.count(), 1);
}

TEST(CrowdTracker, GraceThenCooldownThenNextFreeSlotWithNewAge) {
    CrowdTracker c;
    c.set_slots(2);
    const Dets a{{0.2f, 0.5f, 0.3f, 0.9f}};
    std::int64_t t = feed_n(c, a, 0, 4, 100);  // born at 300
    ASSERT_EQ(c.count(), 1);
    const std::int64_t seen = t - 100;
    // Missed for less than the grace: kept, present, at its last position.
    c.feed({}, seen + 899);
    EXPECT_EQ(c.count(), 1);
    EXPECT_NEAR(c.slot_channel(0, CrowdTracker::CH_X), 0.2, 1e-6);
    // At the grace the slot is freed, keeping its last values readable with present 0.
    c.feed({}, seen + 900);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.slot_channel(0, CrowdTracker::CH_PRESENT), 0.0);
    EXPECT_NEAR(c.slot_raw(0, CrowdTracker::CH_X), 0.2, 1e-6);
    const std::int64_t freed = seen + 900;
    // Someone arriving while slot 0 cools down goes to slot 1.
    const Dets b{{0.7f, 0.5f, 0.3f, 0.9f}};
    feed_n(c, b, freed + 10, 4, 10);
    EXPECT_EQ(c.slot_channel(1, CrowdTracker::CH_PRESENT), 1.0);
    EXPECT_EQ(c.slot_channel(0, CrowdTracker::CH_PRESENT), 0.0);
    // With both slots taken or cooling, a third person waits; after the cool-down they get slot 0 and age 0.
    const Dets ab{{0.7f, 0.5f, 0.3f, 0.9f}, {0.2f, 0.5f, 0.3f, 0.8f}};
    std::int64_t t2 = feed_n(c, ab, freed + 100, 6, 100);
    EXPECT_EQ(c.slot_channel(0, CrowdTracker::CH_PRESENT), 0.0);  // still cooling at freed + 600
    feed_n(c, ab, freed + 1500, 1);
    (void)t2;
    EXPECT_EQ(c.slot_channel(0, CrowdTracker::CH_PRESENT), 1.0);
    EXPECT_EQ(c.slot_channel(0, CrowdTracker::CH_AGE), 0.0);
}

TEST(CrowdTracker, OverflowAndConfidenceThreshold) {
    CrowdTracker c;  // 6 slots
    Dets seven;
    for (int i = 0; i < 7; ++i) seven.push_back({0.05f + 0.13f * i, 0.5f, 0.2f, 0.9f - 0.01f * i});
    feed_n(c, seven, 0, 4);
    EXPECT_EQ(c.count(), 6);
    EXPECT_EQ(c.candidate_count(), 1);
    EXPECT_EQ(c.aggregates().overflow, 1.0);

    // Exactly min_conf counts; just below is ignored entirely: no overflow, and it keeps no slot alive.
    CrowdTracker d;
    d.set_slots(1);
    std::int64_t t = feed_n(d, {{0.5f, 0.5f, 0.2f, 0.4f}}, 0, 4, 100);
    ASSERT_EQ(d.count(), 1);
    const Dets faint{{0.5f, 0.5f, 0.2f, 0.39f}, {0.1f, 0.1f, 0.2f, 0.39f}};
    d.feed(faint, t + 1000);
    EXPECT_EQ(d.count(), 0);
    EXPECT_EQ(d.aggregates().overflow, 0.0);
    EXPECT_EQ(d.candidate_count(), 0);
}

TEST(CrowdTracker, LowerSlotWinsAContestedDetectionAndAJumpMakesACandidate) {
    CrowdTracker c;
    c.set_slots(2);
    c.acquire_frames = 1;
    c.feed({{0.40f, 0.5f, 0.2f, 0.9f}, {0.50f, 0.5f, 0.2f, 0.8f}}, 0);
    ASSERT_EQ(c.count(), 2);
    // One detection between them, nearer slot 1: slot 0 is matched first and takes it.
    c.feed({{0.47f, 0.5f, 0.2f, 0.9f}}, 100);
    EXPECT_GT(c.slot_channel(0, CrowdTracker::CH_X), 0.40);
    EXPECT_NEAR(c.slot_channel(1, CrowdTracker::CH_X), 0.50, 1e-6);

    CrowdTracker j;
    j.set_slots(1);
    std::int64_t t = feed_n(j, {{0.2f, 0.5f, 0.2f, 0.9f}}, 0, 4);
    j.feed({{0.2f + 0.19f, 0.5f, 0.2f, 0.9f}}, t);  // beyond max_jump 0.18
    EXPECT_EQ(j.count(), 1);                           // the old slot runs out its grace
    EXPECT_EQ(j.candidate_count(), 1);
    EXPECT_NEAR(j.slot_channel(0, CrowdTracker::CH_X), 0.2, 1e-6);
}

TEST(CrowdTracker, MirrorFlipsOutputsButNeverRaw) {
    CrowdTracker c;
    c.set_slots(1);
    std::int64_t t = 0;
    for (int i = 0; i < 6; ++i, t += 100) c.feed({{0.2f + 0.01f * i, 0.5f, 0.3f, 0.9f}}, t);
    const double x = c.slot_channel(0, CrowdTracker::CH_X);
    const double vx = c.slot_channel(0, CrowdTracker::CH_VX);
    const CrowdAggregates plain = c.aggregates();
    ASSERT_GT(vx, 0.0);
    EXPECT_EQ(plain.balance, 0.0);  // all weight on the left
    c.mirror_output = true;
    EXPECT_DOUBLE_EQ(c.slot_channel(0, CrowdTracker::CH_X), 1.0 - x);
    EXPECT_DOUBLE_EQ(c.slot_channel(0, CrowdTracker::CH_VX), -vx);
    EXPECT_DOUBLE_EQ(c.slot_raw(0, CrowdTracker::CH_X), x);
    EXPECT_DOUBLE_EQ(c.aggregates().centroid_x, 1.0 - plain.centroid_x);
    EXPECT_EQ(c.aggregates().balance, 1.0);
    EXPECT_EQ(c.slot_raw(0, CrowdTracker::CH_VX), 0.0);
    EXPECT_EQ(c.slot_channel(5, CrowdTracker::CH_X), 0.0);  // outside the slot list
}

TEST(CrowdTracker, AgeReachesOneAfterTenSeconds) {
    CrowdTracker c;
    const Dets a{{0.5f, 0.5f, 0.2f, 0.9f}};
    std::int64_t t = feed_n(c, a, 0, 4, 100);
    const std::int64_t born = t - 100;
    c.feed(a, born + 5000);
    EXPECT_NEAR(c.slot_channel(0, CrowdTracker::CH_AGE), 0.5, 1e-9);
    c.feed(a, born + 10000);
    EXPECT_DOUBLE_EQ(c.slot_channel(0, CrowdTracker::CH_AGE), 1.0);
    c.feed(a, born + 20000);
    EXPECT_DOUBLE_EQ(c.slot_channel(0, CrowdTracker::CH_AGE), 1.0);
}

TEST(CrowdTracker, AggregatesOverThreePeople) {
    CrowdTracker c;
    c.acquire_frames = 1;
    // Sizes 0 count with weight 0.01 each: an unweighted centroid.
    c.feed({{0.2f, 0.2f, 0.0f, 0.9f}, {0.5f, 0.5f, 0.0f, 0.8f}, {0.8f, 0.8f, 0.0f, 0.7f}}, 0);
    CrowdAggregates a = c.aggregates();
    EXPECT_EQ(a.count, 3);
    EXPECT_NEAR(a.centroid_x, 0.5, 1e-6);
    EXPECT_NEAR(a.centroid_y, 0.5, 1e-6);
    EXPECT_NEAR(a.spread, std::min(1.0, (0.06 + 0.06) * 6.0), 1e-6);  // var 0.06 each -> clamped to 0.72
    EXPECT_NEAR(a.balance, 2.0 / 3.0, 1e-6);                            // 0.5 counts as right
    EXPECT_EQ(a.nearest, 0.0);
    EXPECT_EQ(a.energy, 0.0);

    CrowdTracker w;
    w.acquire_frames = 1;
    w.feed({{0.2f, 0.5f, 0.6f, 0.9f}, {0.8f, 0.5f, 0.2f, 0.8f}}, 0);
    a = w.aggregates();
    EXPECT_NEAR(a.centroid_x, (0.2 * 0.6 + 0.8 * 0.2) / 0.8, 1e-6);
    EXPECT_NEAR(a.nearest, 0.6, 1e-6);
    EXPECT_NEAR(a.balance, 0.2 / 0.8, 1e-6);
    const CrowdFieldChannels f = w.field_channels();
    EXPECT_NEAR(f.occupied_volume, (0.36 + 0.04) * 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(f.spatial_variance, a.spread);

    CrowdTracker none;
    a = none.aggregates();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.centroid_x, 0.5);
    EXPECT_EQ(a.balance, 0.5);
}

TEST(CrowdTracker, OneEuroFilterFollowsTwoHandComputedSteps) {
    CrowdTracker c;
    c.acquire_frames = 1;
    c.feed({{0.5f, 0.5f, 0.2f, 0.9f}}, 0);     // birth: raw values
    c.feed({{0.5f, 0.5f, 0.2f, 0.9f}}, 100);   // first match: filter state starts at 0.5
    c.feed({{0.6f, 0.5f, 0.2f, 0.9f}}, 200);
    // dt 0.1: d = 1.0; a_d = 1/(1 + (1/2pi)/0.1) = 0.38586; dx = 0.38586;
    // cutoff = 1 + 0.02*0.38586; a = 1/(1 + 1/(2pi*cutoff)/0.1); x = 0.5 + a*0.1
    const double tau_d = 1.0 / (2.0 * M_PI * 1.0);
    const double a_d = 1.0 / (1.0 + tau_d / 0.1);
    const double dx = a_d * ((0.6f - 0.5) / 0.1);
    const double cutoff = 1.0 + 0.02 * dx;
    const double a = 1.0 / (1.0 + (1.0 / (2.0 * M_PI * cutoff)) / 0.1);
    const double x1 = a * 0.6f + (1 - a) * 0.5;
    EXPECT_NEAR(c.slot_channel(0, CrowdTracker::CH_X), x1, 1e-6);
    c.feed({{0.6f, 0.5f, 0.2f, 0.9f}}, 300);
    const double dx2 = a_d * ((0.6f - x1) / 0.1) + (1 - a_d) * dx;
    const double cutoff2 = 1.0 + 0.02 * std::fabs(dx2);
    const double a2 = 1.0 / (1.0 + (1.0 / (2.0 * M_PI * cutoff2)) / 0.1);
    EXPECT_NEAR(c.slot_channel(0, CrowdTracker::CH_X), a2 * 0.6f + (1 - a2) * x1, 1e-6);
}

TEST(CrowdTracker, VelocityAfterAShortOcclusionUsesTheTimeSinceTheLastMatch) {
    CrowdTracker c;
    c.set_slots(1);
    c.acquire_frames = 1;
    c.filter_min_cutoff = 1000.0;  // nearly no smoothing, so positions are the raw ones
    c.feed({{0.30f, 0.5f, 0.2f, 0.9f}}, 0);
    c.feed({{0.31f, 0.5f, 0.2f, 0.9f}}, 100);
    c.feed({}, 200);
    c.feed({}, 300);
    c.feed({{0.34f, 0.5f, 0.2f, 0.9f}}, 400);  // moved 0.03 in 0.3 s
    EXPECT_NEAR(c.slot_channel(0, CrowdTracker::CH_VX), 0.1, 0.002);
}

TEST(CrowdTracker, NonFiniteDetectionsAreDroppedAndSetSlotsClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CrowdTracker c;
    c.acquire_frames = 1;
    c.feed({{nan, 0.5f, 0.2f, 0.9f}, {0.5f, inf, 0.2f, 0.9f}, {0.5f, 0.5f, nan, 0.9f}, {0.5f, 0.5f, 0.2f, nan}}, 0);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.aggregates().overflow, 0.0);
    EXPECT_TRUE(std::isfinite(c.aggregates().centroid_x));

    for (auto [in, out] : {std::pair{0, 1}, {9, 8}, {-3, 1}, {4, 4}}) {
        c.set_slots(in);
        EXPECT_EQ(c.slot_count(), out);
    }
}

}  // namespace
}  // namespace vxr
