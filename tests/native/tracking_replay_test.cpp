/*
 * Plays tracking records from a text file on a fake clock and checks when reports and values
 * appear. A start only queues its outcome, so the report is seen after the main queue is drained;
 * from then on a record becomes current once the clock reaches its time. Both tests read the
 * signals from one ordered log.
 */
#include "native/tracking_replay.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// One list for all three signals lets a test compare their order as well as their text. The
// handlers hold this object's address, so it must stay in place while the tracker can still
// report.
struct Reports {
    std::vector<std::string> log;
    explicit Reports(VextrelTracking& t) {
        t.tracking_started.connect([this](const std::string& m) { log.push_back("started " + m); });
        t.tracking_failed.connect([this](const std::string& r) { log.push_back("failed " + r); });
        t.tracking_stopped.connect([this] { log.push_back("stopped"); });
    }
};

TEST(ReplayTracking, StartReportsLaterAndRefusesWhatIsNotAPlainFileInTheDataFolder) {
    test::TempDir dir;
    dir.write("tracking_replay.txt", "0|F|1|0|1\n");
    dir.write("other/inside.txt", "0|F|1\n");
    struct Case {
        const char* name;
        const char* expect;
    };
    const Case cases[] = {
        {"tracking_replay.txt", "started crowd"}, {"missing.txt", "failed replay file missing"},
        {"../tracking_replay.txt", "failed replay file missing"}, {"other", "failed replay file missing"},
        {"other/inside.txt", "failed replay file missing"},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        MainQueue queue;
        ReplayTracking replay(queue, clock, dir.path(), c.name);
        Reports reports(replay);
        EXPECT_EQ(replay.start("crowd", "rear"), "ok") << c.name;
        EXPECT_TRUE(reports.log.empty()) << c.name;  // reported on the main thread, after start returns
        queue.drain();
        EXPECT_EQ(reports.log, std::vector<std::string>{c.expect}) << c.name;
    }
}

TEST(ReplayTracking, RecordsAreDueOnTheInjectedClockAndAStopCancelsAPendingStart) {
    test::TempDir dir;
    dir.write(REPLAY_FILE, "100|F|2|0|1\n0|F|1|0|0\n250|C|1|0.5|0.5|0.2|0.9\n");
    FakeClock clock;
    MainQueue queue;
    ReplayTracking replay(queue, clock, dir.path());
    Reports reports(replay);
    replay.start("landmark", "rear");
    queue.drain();
    // Records are ordered by time, whatever their order in the file.
    EXPECT_EQ(std::get<std::vector<float>>(replay.getFrame()), (std::vector<float>{1, 0, 0}));
    EXPECT_FALSE(replay.getCrowdCount().has_value());
    // At 99 ms the 100 ms record is not yet due; the next millisecond makes it current, so the
    // bound is inclusive.
    clock.advance_usec(99'000);
    EXPECT_EQ(replay.getFrameStr(), "1|0|0");
    clock.advance_usec(1'000);
    EXPECT_EQ(replay.getFrameStr(), "2|0|1");
    clock.advance_usec(150'000);
    // Now at 250 ms: the count and four values for one person make 5 floats.
    EXPECT_EQ(std::get<std::vector<float>>(replay.getCrowdRaw()).size(), 5u);
    EXPECT_EQ(replay.getCrowdCount(), "1|1|0.900");
    clock.advance_usec(10'000'000);
    EXPECT_EQ(replay.getFrameStr(), "2|0|1");  // the last values stay
    EXPECT_EQ(std::get<bool>(replay.setAeLock(true)), false);
    EXPECT_EQ(replay.start("crowd", "rear"), "ok");  // already running: no restart
    queue.drain();
    EXPECT_EQ(reports.log, std::vector<std::string>{"started landmark"});

    replay.stop();
    replay.start("crowd", "rear");
    replay.stop();
    queue.drain();
    // The second start was stopped while its report was still queued, so "started crowd" is
    // missing but its stop is reported.
    EXPECT_EQ(reports.log, (std::vector<std::string>{"started landmark", "stopped", "stopped"}));
}

}  // namespace
}  // namespace vxr
