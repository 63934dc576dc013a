/*
 * Drives a TrackingEngine through a fake component and a hand-moved clock, so each test decides
 * when a start is confirmed, which frame the next poll sees and how much time has passed. A start
 * request leaves the engine pending until the fake emits tracking_started; after that process()
 * polls the fake, and a frame with a new counter feeds the trigger lanes and, in crowd mode, the
 * crowd tracker. Results are read back from the engine's values, its signals and the list of calls
 * the fake recorded. The last test needs no engine and checks the parsers for the component's text
 * and matrix answers.
 */
#include "analysis/tracking/tracking_engine.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "analysis/sound/beat_clock.h"
#include "native/tracking_fake.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// The counter must differ from the previous frame's, or the engine treats the frame as already
// seen and feeds nothing. The default z of 0.5 lies between the 0.6 enter and 0.4 exit thresholds
// used below, so it neither enters nor releases those lanes. The default coordinates are exact in
// binary, which lets tests compare them as doubles.
TrackerFrame frame(float seq, float presence = 1.0f, float z = 0.5f) {
    TrackerFrame f(17, 0.0f);
    f[IDX_SEQ] = seq;
    f[IDX_PRESENCE] = presence;
    f[IDX_HEAD_X] = 0.25f;
    f[IDX_HEAD_Y] = 0.75f;
    f[IDX_HEAD_Z] = z;
    return f;
}

// The engine is built from the fake and the clock, so both must be declared before it; they are
// then also destroyed after it.
struct Rig {
    FakeClock clock;
    FakeTracking fake;
    TrackingEngine engine{&fake, clock};
    // Takes the engine through both steps of a start: the accepted request, then the component's
    // report that makes it running. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void run(const std::string& mode = "landmark") {
        ASSERT_EQ(engine.start("rear", mode), "");
        fake.tracking_started.emit(mode);
        ASSERT_TRUE(engine.is_running());
    }
};

TEST(TrackingEngine, WithoutAComponentEverythingIsNeutral) {
    FakeClock clock;
    // With a null component the start is refused by name, while the getters answer with their
    // empty values: zeros, an empty string, or the identity matrix for the preview.
    TrackingEngine e(nullptr, clock);
    EXPECT_FALSE(e.available());
    EXPECT_EQ(e.start("rear"), "no-plugin");
    EXPECT_FALSE(e.is_running());
    e.process(0.016);
    EXPECT_EQ(e.value_at(IDX_HEAD_Z), 0.0);
    EXPECT_EQ(e.presence(), 0.0);
    EXPECT_FALSE(e.set_ae_lock(true));
    EXPECT_FALSE(e.preview_arm(3, 1280, 720));
    EXPECT_EQ(e.preview_transform(), identity_matrix());
    EXPECT_EQ(e.publish_transform().buf.w, 0);
    EXPECT_EQ(e.crowd_count().n, 0);
    EXPECT_EQ(e.exposure_range().step, 0.0);
    EXPECT_TRUE(e.preview_rgba().empty());
    EXPECT_EQ(e.preview_info(), "");
    e.set_zoom(2.0);  // does nothing, and does not crash
    e.stop();
}

TEST(TrackingEngine, RefusalsInOrder) {
    struct Case {
        const char* name;
        bool camera_running;
        bool permission;
        const char* component_answer;
        const char* expect;
        bool component_called;
    };
    // The first row fails both early checks at once, so its answer proves that the busy camera is
    // tested before the permission. The component is asked only after both checks pass, and its
    // refusal is handed on unchanged, while its "ok" becomes an empty string.
    const Case cases[] = {
        {"camera busy beats permission", true, false, "ok", "camera-busy", false},
        {"no permission", false, false, "ok", "no-permission", false},
        {"component refuses", false, true, "no-camera", "no-camera", true},
        {"accepted", false, true, "ok", "", true},
    };
    for (const auto& c : cases) {
        Rig r;
        int asked = 0;
        r.fake.start_answer = c.component_answer;
        // The hooks stand for the rest of the app. They capture this iteration's locals by
        // reference, which works because the rig holding them ends with the same iteration.
        r.engine.camera_engine_running = [&] { return c.camera_running; };
        r.engine.camera_permission_granted = [&] { return c.permission; };
        r.engine.request_camera_permission = [&] { ++asked; };
        EXPECT_EQ(r.engine.start("front", "crowd"), c.expect) << c.name;
        EXPECT_EQ(!r.fake.calls.empty(), c.component_called) << c.name;
        if (c.component_called) {
            EXPECT_EQ(r.fake.calls[0], "start crowd front") << c.name;  // mode first
        }
        // Permission is requested only when its absence is the reason for the refusal. The busy
        // row lacks permission too, yet must not raise a request.
        EXPECT_EQ(asked, std::string(c.expect) == "no-permission" ? 1 : 0) << c.name;
        EXPECT_FALSE(r.engine.is_running()) << c.name;  // running only once the component reports it
    }
}

TEST(TrackingEngine, StartWhileRunningOrPendingChangesNothing) {
    Rig r;
    ASSERT_EQ(r.engine.start("rear", "landmark"), "");
    EXPECT_EQ(r.engine.start("front", "crowd"), "");  // pending: no second component start
    EXPECT_EQ(r.fake.calls.size(), 1u);
    r.fake.tracking_started.emit("landmark");
    EXPECT_EQ(r.engine.start("front", "crowd"), "");
    EXPECT_EQ(r.fake.calls.size(), 1u);
    // The later requests for the front lens and crowd mode returned success, but their arguments
    // were not taken over: mode and lens are still those of the first start.
    EXPECT_EQ(r.engine.mode(), "landmark");
    EXPECT_FALSE(r.engine.lens_front());
}

TEST(TrackingEngine, StopWhileAStartIsPendingStopsTheComponent) {
    Rig r;
    std::vector<std::string> events;
    r.engine.started.connect([&](const std::string& m) { events.push_back("started " + m); });
    r.engine.stopped.connect([&] { events.push_back("stopped"); });
    ASSERT_EQ(r.engine.start("rear", "crowd"), "");
    r.engine.stop();
    ASSERT_EQ(r.fake.calls.size(), 2u);
    EXPECT_EQ(r.fake.calls[1], "stop");
    // The pending flag is cleared by stop() itself, before the component has confirmed anything.
    EXPECT_FALSE(r.engine.is_start_pending());
    r.fake.tracking_stopped.emit();
    EXPECT_FALSE(r.engine.is_running());
    // Not running and nothing pending: stop does not call the component again.
    r.engine.stop();
    EXPECT_EQ(r.fake.calls.size(), 2u);
    // The start was never confirmed, so no "started" appears, and the two stop() calls with one
    // confirmation between them give a single "stopped".
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
}

TEST(TrackingEngine, FailureDropsLanesBeforeReporting) {
    Rig r;
    r.run();
    auto& lane = r.engine.add_lane("lean", std::make_unique<TriggerLane>());
    // Even with no dwell a lane needs two consecutive frames past its threshold, hence the two
    // frames with different counters below.
    lane.dwell_ms = 0;
    std::vector<std::string> events;
    lane.released.connect([&] { events.push_back("released"); });
    r.engine.failed.connect([&](const std::string& why) { events.push_back("failed " + why); });
    for (float s : {1.0f, 2.0f}) {
        r.fake.frame = frame(s, 1.0f, 0.9f);
        r.engine.process(0.016);
    }
    ASSERT_TRUE(lane.is_live());
    r.fake.tracking_failed.emit("camera lost");
    // The release has to come first, so that whoever handles the failure finds the lanes already
    // idle.
    EXPECT_EQ(events, (std::vector<std::string>{"released", "failed camera lost"}));
    EXPECT_EQ(r.engine.mode(), "off");
    EXPECT_EQ(r.engine.lanes().size(), 1u);  // dropped, not removed
}

TEST(TrackingEngine, PollTakesArraysAndFallsBackToTextForGood) {
    Rig r;
    r.run();
    // An array of doubles is accepted as well as floats, and may be shorter than a full frame.
    // Elements 5, 6 and 7 are the head's x, y and z, so head()[2] is 0.125; an index past the end,
    // such as 40, reads as 0.
    r.fake.frame = std::vector<double>{1, 0, 1, 0, 0, 0.5, 0.25, 0.125};
    r.engine.process(0.016);
    EXPECT_DOUBLE_EQ(r.engine.head()[2], 0.125);
    EXPECT_EQ(r.engine.value_at(40), 0.0);

    LogCapture log;
    r.fake.frame = std::string("not an array");
    // The text form separates the same elements with bars. Elements 8 and 9 are unparsable and
    // infinite here, and each reads as 0 without spoiling the rest of the frame.
    r.fake.frame_str = "2|0|1|0|0|0.1|0.2|0.3|garbage|inf";
    r.engine.process(0.016);
    EXPECT_TRUE(log.contains("[track] getFrame() marshalled as text — using string fallback"));
    // Frame values are held as floats, so the parsed 0.1 equals 0.1f widened to double, not the
    // double 0.1.
    EXPECT_DOUBLE_EQ(r.engine.head()[0], 0.1f);
    EXPECT_EQ(r.engine.value_at(8), 0.0);
    EXPECT_EQ(r.engine.value_at(9), 0.0);
    // A usable array is on offer again, but the engine has switched to text. The two getFrame()
    // calls are the array poll and the one that caused the switch; the two text reads are that
    // same poll and this one.
    r.fake.frame = frame(3);
    r.engine.process(0.016);
    EXPECT_EQ(r.fake.get_frame_calls, 2);  // never asked again
    EXPECT_EQ(r.fake.get_frame_str_calls, 2);
    r.fake.frame_str = "";  // no frame this time: the last one stays
    r.engine.process(0.016);
    EXPECT_DOUBLE_EQ(r.engine.head()[0], 0.1f);
    // Looks for the word again just after its first occurrence; finding none shows that the switch
    // is logged once and not on every poll.
    EXPECT_EQ(log.text().find("fallback", log.text().find("fallback") + 1), std::string::npos);
}

TEST(TrackingEngine, NonFiniteFrameValuesReadAsZero) {
    Rig r;
    r.run();
    // Only the two bad elements are replaced by 0; z keeps its 0.5, so one bad value does not
    // discard the frame.
    TrackerFrame f = frame(1);
    f[IDX_HEAD_X] = std::numeric_limits<float>::quiet_NaN();
    f[IDX_HEAD_Y] = std::numeric_limits<float>::infinity();
    r.fake.frame = f;
    r.engine.process(0.016);
    EXPECT_EQ(r.engine.head()[0], 0.0);
    EXPECT_EQ(r.engine.head()[1], 0.0);
    EXPECT_DOUBLE_EQ(r.engine.head()[2], 0.5);
}

TEST(TrackingEngine, CrowdAndLanesFeedOnlyOnNewFramesAndCrowdOnlyInCrowdMode) {
    for (const char* mode : {"crowd", "landmark"}) {
        Rig r;
        r.run(mode);
        // One sighting is enough to count as a person, so a single new frame shows in count().
        r.engine.crowd.acquire_frames = 1;
        // The layout is a count followed by four floats a person: x, y, size and confidence.
        r.fake.crowd_raw = std::vector<float>{1, 0.3f, 0.4f, 0.2f, 0.9f};
        r.fake.frame = frame(7);
        r.engine.process(0.016);
        r.engine.process(0.016);  // same counter
        // Two polls with counter 7 read the crowd once. In landmark mode the crowd data is not
        // even asked for.
        EXPECT_EQ(r.fake.crowd_raw_calls, std::string(mode) == "crowd" ? 1 : 0) << mode;
        EXPECT_EQ(r.engine.crowd.count(), std::string(mode) == "crowd" ? 1 : 0) << mode;
    }
}

TEST(TrackingEngine, CrowdRecordsAreBoundedByTheArray) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> raw;
        int detections;
    };
    // The number of people is the smaller of the stated count and the full records present. In the
    // first row 11 floats leave 10 after the count, which is two records of four and an incomplete
    // third, so 3 becomes 2. The last row has two full records, but 1.9 is cut to 1. The limit
    // also matters for 1e30, which no int can hold.
    const Case cases[] = {
        {"count 3, two full records", {3, 0.1f, 0.5f, 0.2f, 0.9f, 0.9f, 0.5f, 0.2f, 0.9f, 0.5f, 0.5f}, 2},
        {"huge count", {1e30f, 0.1f, 0.5f, 0.2f, 0.9f}, 1},
        {"NaN count", {nan, 0.1f, 0.5f, 0.2f, 0.9f}, 0},
        {"negative count", {-4, 0.1f, 0.5f, 0.2f, 0.9f}, 0},
        {"empty", {}, 0},
        {"fractional count", {1.9f, 0.1f, 0.5f, 0.2f, 0.9f, 0.9f, 0.5f, 0.2f, 0.9f}, 1},
    };
    for (const auto& c : cases) {
        // A new rig for every row, so that people tracked in one row cannot be counted in the
        // next.
        Rig r;
        r.run("crowd");
        r.engine.crowd.acquire_frames = 1;
        r.fake.crowd_raw = c.raw;
        r.fake.frame = frame(1);
        r.engine.process(0.016);
        EXPECT_EQ(r.engine.crowd.count(), c.detections) << c.name;
    }
    // The front lens mirrors the crowd's output.
    Rig r;
    // Started by hand because run() asks for the rear lens.
    ASSERT_EQ(r.engine.start("front", "crowd"), "");
    r.fake.tracking_started.emit("crowd");
    r.engine.crowd.acquire_frames = 1;
    r.fake.crowd_raw = std::vector<float>{1, 0.2f, 0.5f, 0.2f, 0.9f};
    r.fake.frame = frame(1);
    r.engine.process(0.016);
    // The raw x of 0.2 comes out as 1 - 0.2 = 0.8. The tolerance covers the float input.
    EXPECT_NEAR(r.engine.crowd.slot_channel(0, CrowdTracker::CH_X), 0.8, 1e-6);
}

TEST(TrackingEngine, LanesFireOnTheBeatGridAndStopDropsThem) {
    Rig r;
    // Tells the lanes that a beat grid exists without connecting a BeatClock; the test then calls
    // on_beat and on_bar itself.
    r.engine.set_beat_clock(true);
    // The fields are channel, enter, exit, dwell in ms and grid: 2 waits for a bar, 1 for a beat,
    // 0 for nothing.
    auto spec = TriggerLaneSpec::parse("head_z 0.6 0.4 0 2");
    // These references are used after further lanes are added, so adding a lane must not move the
    // existing ones.
    auto& bar_lane = r.engine.add_lane("jump", spec->make_lane());
    auto& beat_lane = r.engine.add_lane("lean", TriggerLaneSpec::parse("head_z 0.6 0.4 0 1")->make_lane());
    auto& plain = r.engine.add_lane("plain", TriggerLaneSpec::parse("head_z 0.6 0.4 0 0")->make_lane());
    std::vector<std::string> fired;
    bar_lane.fired.connect([&] { fired.push_back("jump"); });
    beat_lane.fired.connect([&] { fired.push_back("lean"); });
    plain.fired.connect([&] { fired.push_back("plain"); });
    r.run();
    for (float s : {1.0f, 2.0f}) {
        r.fake.frame = frame(s, 1.0f, 0.9f);
        r.clock.advance_usec(33'000);
        r.engine.process(0.033);
    }
    // All three lanes commit on the second frame, but only the one without a grid may fire at
    // once.
    EXPECT_EQ(fired, std::vector<std::string>{"plain"});
    r.engine.on_beat(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"plain", "lean"}));
    r.engine.on_bar(1);  // at a downbeat the bar comes before the beat
    r.engine.on_beat(0);
    EXPECT_EQ(fired, (std::vector<std::string>{"plain", "lean", "jump"}));

    // A lane replaced by name keeps its place; a quantised lane stopped while waiting never fires.
    r.engine.add_lane("jump", TriggerLaneSpec::parse("head_z 0.6 0.4 0 2")->make_lane());
    EXPECT_EQ(r.engine.lanes()[0].first, "jump");
    EXPECT_EQ(r.engine.lanes().size(), 3u);
    // Looked up again because bar_lane refers to the lane that was replaced. The handler connected
    // to that one does not carry over either, so the new lane gets its own counters.
    TriggerLane& fresh = *r.engine.lane("jump");
    int fresh_fired = 0, fresh_released = 0;
    fresh.fired.connect([&] { ++fresh_fired; });
    fresh.released.connect([&] { ++fresh_released; });
    // The counters go on from 2, since a repeated one would not reach the lanes.
    for (float s : {3.0f, 4.0f}) {
        r.fake.frame = frame(s, 1.0f, 0.9f);
        r.engine.process(0.033);
    }
    ASSERT_TRUE(fresh.is_pending());
    r.engine.stop();
    r.fake.tracking_stopped.emit();
    // This bar would have fired the waiting lane if stop() had not dropped it. As it never fired,
    // there is no release to report.
    r.engine.on_bar(2);
    EXPECT_EQ(fresh_fired, 0);
    EXPECT_EQ(fresh_released, 0);
}

TEST(TrackingEngine, QuantisedLanesFollowARealBeatClock) {
    FakeClock beat_time;
    BeatClock beats(beat_time);  // 120 BPM, 4 beats a bar: beats every 0.5 s, the first at 0.5 s
    std::vector<std::string> events;
    beats.bar.connect([&](int i) { events.push_back("bar " + std::to_string(i)); });
    beats.beat.connect([&](int i) { events.push_back("beat " + std::to_string(i)); });
    Rig r;
    // Following comes after the test's own handlers are connected, so "bar 1" is logged before the
    // "jump" which that bar lets go.
    r.engine.follow_beat_clock(&beats);
    const char* lanes[][2] = {
        {"jump", "head_z 0.6 0.4 0 2"}, {"lean", "head_z 0.6 0.4 0 1"}, {"plain", "head_z 0.6 0.4 0 0"}};
    for (const auto& l : lanes) {
        const std::string name = l[0];
        // The name is captured by value because the local ends with each loop pass, while the
        // handler lives as long as the lane.
        r.engine.add_lane(name, TriggerLaneSpec::parse(l[1])->make_lane()).fired.connect([&events, name] {
            events.push_back(name);
        });
    }
    r.run();
    float seq = 0.0f;
    // Sends the two frames a lane needs to commit or release. The counter grows across calls, so
    // every frame is new.
    auto frames = [&](float z) {
        for (int i = 0; i < 2; ++i) {
            r.fake.frame = frame(++seq, 1.0f, z);
            r.clock.advance_usec(33'000);
            r.engine.process(0.033);
        }
    };

    // Beat time runs 0.75, 1.25, 2.25, 2.75 s over the four calls. Beats fall at 0.5 s (beat 0),
    // 1.0 (1), 1.5 and 2.0 (2 and 3) and 2.5 (4, which opens bar 1).
    beats.process(0.75);
    frames(0.9f);         // all three commit between beats 0 and 1
    beats.process(0.5);   // beat 1
    beats.process(1.0);   // beats 2 and 3
    frames(0.1f);         // lean and plain release; jump still waits for its bar
    frames(0.9f);         // lean waits for a beat again
    beats.process(0.5);   // the downbeat: bar 1, then beat 4
    EXPECT_EQ(events, (std::vector<std::string>{"bar 0", "beat 0", "plain", "beat 1", "lean", "beat 2", "beat 3",
                                                "plain", "bar 1", "jump", "beat 4", "lean"}));

    // Unfollowed, the clock no longer reaches the lanes and a quantised commit fires at once.
    r.engine.follow_beat_clock(nullptr);
    // The one connection left on each signal is the test's own logging handler.
    EXPECT_EQ(beats.beat.connection_count(), 1u);
    EXPECT_EQ(beats.bar.connection_count(), 1u);
    events.clear();
    // Releases the three live lanes first, as a live lane cannot fire again. They then fire in the
    // order they were added.
    frames(0.1f);
    frames(0.9f);
    EXPECT_EQ(events, (std::vector<std::string>{"jump", "lean", "plain"}));
    {
        // The engine ends with this block while the clock lives on, so its destructor has to
        // disconnect; otherwise the next beat would call into a dead object.
        FakeTracking other;
        TrackingEngine follower(&other, r.clock);
        follower.follow_beat_clock(&beats);
        EXPECT_EQ(beats.beat.connection_count(), 2u);
    }
    EXPECT_EQ(beats.beat.connection_count(), 1u);  // a destroyed engine leaves no handler behind
    EXPECT_EQ(beats.bar.connection_count(), 1u);
}

TEST(TrackingEngine, SettingsPassThroughAndAeLockNeedsATrueAnswer) {
    Rig r;
    r.engine.set_delegate("gpu");
    // An unknown delegate name is passed on as "cpu".
    r.engine.set_delegate("npu");
    r.engine.set_filter(1.5, 0.05);
    r.engine.set_zoom(2);
    EXPECT_EQ(r.fake.calls, (std::vector<std::string>{"setDelegate gpu", "setDelegate cpu", "setFilter 1.5 0.05",
                                                      "setZoom 2"}));
    EXPECT_FALSE(r.engine.set_ae_lock(true));  // nothing answered
    // The text "true" does not count: only a boolean true from the component reports the lock as
    // taken.
    r.fake.ae_lock_answer = std::string("true");
    EXPECT_FALSE(r.engine.set_ae_lock(true));
    r.fake.ae_lock_answer = true;
    EXPECT_TRUE(r.engine.set_ae_lock(true));
}

TEST(TrackingRecords, ParsedFromTheComponentsTexts) {
    // Exactly three fields are needed; with two or four the whole record falls back to zeros.
    // Numbers too large for an int are held at its maximum, so 1e99 gives 2147483647.
    EXPECT_EQ(parse_crowd_count(std::string("3|5|0.75")).n, 3);
    EXPECT_EQ(parse_crowd_count(std::string("3|5|0.75")).max, 5);
    EXPECT_EQ(parse_crowd_count(std::string("3|5")).n, 0);
    EXPECT_EQ(parse_crowd_count(std::string("3|5|0.7|1")).n, 0);
    EXPECT_EQ(parse_crowd_count(std::string("nan|1e99|inf")).max, 2147483647);
    EXPECT_EQ(parse_crowd_count(std::nullopt).n, 0);
    const ExposureRange e = parse_exposure_range(std::string("2|-12|12|0.5"));
    EXPECT_EQ(e.index, 2);
    EXPECT_EQ(e.min, -12);
    EXPECT_DOUBLE_EQ(e.step, 0.5);
    EXPECT_EQ(parse_exposure_range(std::string("2|-12|12")).max, 0);

    struct Case {
        const char* text;
        int rot;
        bool mirror;
        bool crop;
        int bufw;
    };
    // The fields are rotation, mirror flag, two crop corners and buffer size. Rotation wraps into
    // one turn (450 to 90, -90 to 270) and only 1 means mirrored. A crop without positive width
    // and height is left empty, as with x from 10 to 10 or y from 720 to 0. A ninth field is
    // ignored, but with only seven the whole record is neutral, including the rotation of 90 it
    // does contain.
    const Case cases[] = {
        {"90|1|0|0|1280|720|1280|720", 90, true, true, 1280},
        {"450|0|0|0|1280|720|1280|720|extra", 90, false, true, 1280},
        {"-90|2|10|10|10|720|1280|720", 270, false, false, 1280},
        {"0|1|0|720|1280|0|1920|1080", 0, true, false, 1920},
        {"90|1|0|0|1280|720|1280", 0, false, false, 0},
    };
    for (const auto& c : cases) {
        const PublishTransform p = parse_publish_transform(std::string(c.text));
        EXPECT_EQ(p.rot, c.rot) << c.text;
        EXPECT_EQ(p.mirror, c.mirror) << c.text;
        EXPECT_EQ(!p.crop.empty(), c.crop) << c.text;
        EXPECT_EQ(p.buf.w, c.bufw) << c.text;
    }
    // The corners become an origin and a size: 300 - 100 = 200 wide and 250 - 50 = 200 high.
    const PublishTransform p = parse_publish_transform(std::string("0|0|100|50|300|250|640|480"));
    EXPECT_EQ(p.crop.x, 100);
    EXPECT_EQ(p.crop.w, 200);
    EXPECT_EQ(p.crop.h, 200);

    std::vector<float> m(16);
    // Each element holds its own index, so a shifted or transposed copy would show at element 13.
    for (int i = 0; i < 16; ++i) m[static_cast<size_t>(i)] = static_cast<float>(i);
    EXPECT_EQ(parse_preview_matrix(m)[13], 13.0f);
    // Anything but 16 elements gives the identity matrix rather than a partly filled one.
    m.pop_back();
    EXPECT_EQ(parse_preview_matrix(m), identity_matrix());
    EXPECT_EQ(parse_preview_matrix(std::string("1|0|0")), identity_matrix());
}

}  // namespace
}  // namespace vxr
