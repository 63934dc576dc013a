// A recorded session, replayed through the replay component, drives the engine's values and the crowd.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/tracking/tracking_engine.h"
#include "native/tracking_replay.h"
#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

struct Person {
    float x0, y, size, vx;  // start x, y, size, x speed per second
};

// A session of `frames` frames 33 ms apart: an F record each (counter, presence, head at the first
// person) and a C record of everyone in the picture.
std::string session(const std::vector<Person>& people, int frames) {
    std::ostringstream o;
    o << "# recorded session\n";
    for (int i = 0; i < frames; ++i) {
        const int t = i * 33;
        const double s = t / 1000.0;
        o << t << "|F|" << i + 1 << "|0|" << (people.empty() ? 0 : 1) << "|0|0|";
        if (people.empty()) o << "0|0|0|0";
        else o << people[0].x0 + people[0].vx * s << "|" << people[0].y << "|0.5|" << people[0].size;
        o << "|0|0|0|" << people.size() / 8.0 << "|" << (people.empty() ? 0 : 1) << "|0|0|0\n";
        o << t << "|C|" << people.size();
        for (const auto& p : people) o << "|" << p.x0 + p.vx * s << "|" << p.y << "|" << p.size << "|0.9";
        o << "\n";
    }
    return o.str();
}

struct Rig {
    test::TempDir dir;
    FakeClock clock;
    MainQueue queue;
    ReplayTracking replay;
    TrackingEngine engine;
    explicit Rig(const std::string& text)
        : replay(queue, clock, dir.path()), engine(&replay, clock) {
        dir.write(REPLAY_FILE, text);
    }
    void start(const char* mode = "crowd") {
        ASSERT_EQ(engine.start("rear", mode), "");
        queue.drain();
        ASSERT_TRUE(engine.is_running());
    }
    void play(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.process(0.033);
            queue.drain();
            clock.advance_usec(33'000);
        }
    }
};

TEST(TrackingReplay, ScenesDriveTheEngineAndTheCrowd) {
    std::vector<Person> eight, ten;
    for (int i = 0; i < 8; ++i) eight.push_back({0.06f + 0.12f * i, 0.5f, 0.2f, 0.0f});
    for (int i = 0; i < 10; ++i) ten.push_back({0.05f + 0.1f * i, 0.3f + 0.04f * (i % 2), 0.15f, 0.0f});
    struct Scene {
        const char* name;
        std::vector<Person> people;
        int slots;
        int count;
        double overflow;
        double centroid_x;
        double presence;
    };
    const Scene scenes[] = {
        {"none", {}, 6, 0, 0.0, 0.5, 0.0},
        {"one person", {{0.3f, 0.4f, 0.25f, 0.0f}}, 6, 1, 0.0, 0.3, 1.0},
        {"eight", eight, 8, 8, 0.0, 0.48, 1.0},
        {"more than eight", ten, 8, 8, 1.0, -1.0, 1.0},
    };
    for (const auto& sc : scenes) {
        Rig r(session(sc.people, 30));
        r.engine.crowd.set_slots(sc.slots);
        r.start();
        r.play(30);
        const CrowdAggregates a = r.engine.crowd.aggregates();
        EXPECT_EQ(a.count, sc.count) << sc.name;
        EXPECT_EQ(a.overflow, sc.overflow) << sc.name;
        if (sc.centroid_x >= 0) {
            EXPECT_NEAR(a.centroid_x, sc.centroid_x, 1e-3) << sc.name;
        }
        EXPECT_EQ(r.engine.presence(), sc.presence) << sc.name;
        EXPECT_DOUBLE_EQ(r.engine.value_at(IDX_CROWDED), static_cast<float>(sc.people.size() / 8.0)) << sc.name;
        if (!sc.people.empty()) {
            EXPECT_NEAR(r.engine.head()[0], sc.people[0].x0, 1e-6) << sc.name;
        }
        EXPECT_EQ(r.engine.crowd_count().n, static_cast<int>(sc.people.size())) << sc.name;
    }
}

TEST(TrackingReplay, PeopleCrossingKeepTheirIdentities) {
    // A walks right along y 0.45, B walks left along y 0.55; they pass each other at x 0.5.
    const std::vector<Person> two{{0.2f, 0.45f, 0.30f, 0.3f}, {0.8f, 0.55f, 0.15f, -0.3f}};
    Rig r(session(two, 60));
    r.start();
    r.play(8);
    ASSERT_EQ(r.engine.crowd.count(), 2);
    // Slot order follows confidence at birth; find A's slot by its size.
    const int a_slot = r.engine.crowd.slot_raw(0, CrowdTracker::CH_SIZE) > 0.2 ? 0 : 1;
    EXPECT_LT(r.engine.crowd.slot_raw(a_slot, CrowdTracker::CH_X), 0.5);
    r.play(52);
    EXPECT_EQ(r.engine.crowd.count(), 2);
    EXPECT_GT(r.engine.crowd.slot_raw(a_slot, CrowdTracker::CH_X), 0.6);
    EXPECT_NEAR(r.engine.crowd.slot_raw(a_slot, CrowdTracker::CH_Y), 0.45, 1e-3);
    EXPECT_LT(r.engine.crowd.slot_raw(1 - a_slot, CrowdTracker::CH_X), 0.4);
    EXPECT_GT(r.engine.crowd.slot_channel(a_slot, CrowdTracker::CH_VX), 0.2);
    EXPECT_GT(r.engine.crowd.aggregates().energy, 0.0);
}

TEST(TrackingReplay, EventsAndLanesFollowTheRecordedTiming) {
    std::ostringstream o;
    for (int i = 0; i < 20; ++i) {
        const float z = i >= 5 && i < 12 ? 0.9f : 0.1f;
        o << i * 100 << "|F|" << i + 1 << "|0|1|0|0|0.5|0.5|" << z << "|0.2|0|0|0|0|0|0|0|0\n";
    }
    o << "250|E|subject_acquired\n1450|E|subject_lost\n";
    Rig r(o.str());
    r.engine.add_lane("lean", TriggerLaneSpec::parse("head_z 0.6 0.4 150")->make_lane());
    std::vector<std::string> log;
    r.engine.subject_acquired.connect([&] { log.push_back("acquired@" + std::to_string(r.clock.now_msec() - 1000)); });
    r.engine.subject_lost.connect([&] { log.push_back("lost@" + std::to_string(r.clock.now_msec() - 1000)); });
    r.engine.lane("lean")->fired.connect([&] { log.push_back("fired@" + std::to_string(r.clock.now_msec() - 1000)); });
    r.engine.lane("lean")->released.connect([&] { log.push_back("released@" + std::to_string(r.clock.now_msec() - 1000)); });
    r.start("landmark");
    for (int i = 0; i < 20; ++i) {
        r.engine.process(0.1);
        r.queue.drain();
        r.clock.advance_usec(100'000);
    }
    // z 0.9 from 500 ms: past enter at 500, fires once 150 ms have passed (700); back to 0.1 at 1200,
    // released at 1400. Events are reported at the first poll at or after their time.
    EXPECT_EQ(log, (std::vector<std::string>{"acquired@300", "fired@700", "released@1400", "lost@1500"}));
}

TEST(TrackingReplay, HostileRecordsReadAsNeutralValues) {
    const std::string text =
        "0|F|1|0|nan|0|0|inf|-inf|1e39|abc\n"           // non-finite and unparsable values
        "0|C|1e30|0.5|0.5|0.2|0.9\n"                     // a huge count with one record
        "33|F|2\n"                                       // a frame with only its counter
        "33|C|nan|0.5|0.5|0.2|0.9\n"
        "66|F\n"                                         // no fields at all: not a record
        "garbage line without bars\n"
        "-5|F|9|9|9\n"                                   // negative time
        "nan|F|9|9|9\n"
        "99|E|self_destruct\n"
        "99|C|3|0.1|nan|0.2|0.9|0.4|0.4|inf|0.9|0.7|0.7|0.2\n";  // count 3, one finite record, one short
    LogCapture log;
    Rig r(text);
    r.engine.crowd.acquire_frames = 1;
    r.start();
    EXPECT_EQ(r.replay.skipped_lines(), 5);
    EXPECT_TRUE(log.contains("5 line(s)"));
    r.play(1);
    EXPECT_EQ(r.engine.presence(), 0.0);
    EXPECT_EQ(r.engine.head()[0], 0.0);
    EXPECT_EQ(r.engine.head()[1], 0.0);
    EXPECT_EQ(r.engine.head()[2], 0.0);
    EXPECT_EQ(r.engine.value_at(IDX_HEAD_SIZE), 0.0);
    EXPECT_EQ(r.engine.crowd.count(), 1);
    r.play(1);
    EXPECT_EQ(r.engine.value_at(IDX_HEAD_X), 0.0);
    EXPECT_EQ(r.engine.value_at(IDX_SEQ), 2.0);
    r.play(2);
    // Both remaining records of the last crowd line carry a non-finite field: nobody new, the held one stays.
    const CrowdAggregates a = r.engine.crowd.aggregates();
    EXPECT_TRUE(std::isfinite(a.centroid_x) && std::isfinite(a.spread) && std::isfinite(a.energy));
    EXPECT_EQ(r.engine.crowd_count().n, 2);
}

}  // namespace
}  // namespace vxr
