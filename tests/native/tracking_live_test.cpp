#include "native/tracking_live.h"

#include <cmath>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/tracking/tracking_engine.h"
#include "platform/camera/test_camera_feed.h"
#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// A drawn face (head, brows, eyes, nose ridge, mouth) on a light wall, centred at (320, 240), and the
// same wall without the face. Written as one-frame grey YUV4MPEG2 files, which the test feed loops.
std::filesystem::path write_still(const test::TempDir& dir, const std::string& name, bool face) {
    cv::Mat m(480, 640, CV_8UC1, cv::Scalar(200));
    if (face) {
        const cv::Point c(320, 240);
        cv::ellipse(m, c, cv::Size(90, 120), 0, 0, 360, cv::Scalar(150), -1);
        const int ey = c.y - 30;
        cv::rectangle(m, cv::Rect(c.x - 70, ey - 35, 50, 10), cv::Scalar(60), -1);
        cv::rectangle(m, cv::Rect(c.x + 20, ey - 35, 50, 10), cv::Scalar(60), -1);
        cv::ellipse(m, cv::Point(c.x - 40, ey), cv::Size(22, 12), 0, 0, 360, cv::Scalar(40), -1);
        cv::ellipse(m, cv::Point(c.x + 40, ey), cv::Size(22, 12), 0, 0, 360, cv::Scalar(40), -1);
        cv::rectangle(m, cv::Rect(c.x - 8, ey - 10, 16, 60), cv::Scalar(185), -1);
        cv::ellipse(m, cv::Point(c.x, c.y + 70), cv::Size(40, 10), 0, 0, 360, cv::Scalar(70), -1);
    }
    const auto path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W640 H480 F10:1 Ip A1:1 Cmono\nFRAME\n";
    out.write(reinterpret_cast<const char*>(m.data), static_cast<std::streamsize>(m.total()));
    return path;
}

struct Rig {
    test::TempDir dir;
    FakeClock clock;
    MainQueue queue;
    TestCameraFeed* feed = nullptr;  // owned by the tracker once opened
    std::filesystem::path still;
    LiveTracking live{queue, clock, [this](const std::string&, std::string&) {
                          auto f = std::make_unique<TestCameraFeed>(queue, clock, still);
                          feed = f.get();
                          return std::unique_ptr<CameraFeed>(std::move(f));
                      }};
    std::vector<std::string> reports;

    explicit Rig(bool face) {
        still = write_still(dir, "still.y4m", face);
        live.tracking_started.connect([this](const std::string& m) { reports.push_back("started " + m); });
        live.tracking_stopped.connect([this] { reports.push_back("stopped"); });
        live.subject_acquired.connect([this] { reports.push_back("acquired"); });
        live.subject_lost.connect([this] { reports.push_back("lost"); });
    }
    // One app frame 100 ms on: the feed paces itself, the analysis catches up, results reach the main thread.
    void frame(TrackingEngine* engine = nullptr) {
        clock.advance_usec(100'000);
        live.process(0.1);
        if (feed) feed->wait_idle();
        queue.drain();
        live.wait_idle();
        queue.drain();
        if (engine) engine->process(0.1);
    }
};

TEST(LiveTracking, WithoutACameraTheStartIsRefused) {
    test::TempDir empty_dev;
    FakeClock clock;
    MainQueue queue;
    LiveTracking live(queue, clock, LiveTracking::device_opener(queue, empty_dev.path().string()));
    TrackingEngine engine(&live, clock);
    EXPECT_EQ(engine.start("rear", "landmark"), "no-camera");
    EXPECT_FALSE(engine.is_running());
    EXPECT_FALSE(engine.is_start_pending());
    queue.drain();
    EXPECT_FALSE(live.is_running());
}

TEST(LiveTracking, FindsTheDrawnFaceThroughTheEngine) {
    Rig r(true);
    TrackingEngine engine(&r.live, r.clock);
    std::vector<std::string> engine_events;
    engine.subject_acquired.connect([&] { engine_events.push_back("acquired"); });
    ASSERT_EQ(engine.start("rear", "landmark"), "");
    for (int i = 0; i < 5; ++i) r.frame(&engine);
    ASSERT_TRUE(engine.is_running());
    EXPECT_EQ(r.reports, (std::vector<std::string>{"started landmark", "acquired"}));
    EXPECT_EQ(engine_events, std::vector<std::string>{"acquired"});
    EXPECT_EQ(engine.presence(), 1.0);
    EXPECT_NEAR(engine.head()[0], 0.5, 0.05);
    EXPECT_NEAR(engine.head()[1], 0.5, 0.05);
    EXPECT_NEAR(engine.head()[2], 0.5, 0.01);  // at its own baseline
    EXPECT_NEAR(engine.value_at(IDX_HEAD_SIZE), 0.44, 0.06);
    EXPECT_EQ(engine.value_at(IDX_HAND_PRESENT), 0.0);  // no hand detector
    EXPECT_GE(r.live.analyses(), 3);
    EXPECT_EQ(std::get<std::vector<float>>(r.live.getDebugLandmarks()).size(), 10u);
    // The viewer's preview: a 320-wide picture of the byte count announced.
    const auto info = split_fields(engine.preview_info());
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[0], "320");
    EXPECT_EQ(engine.preview_rgba().size(), 320u * 240u * 4u);
    EXPECT_EQ(engine.publish_transform().buf.w, 640);
    engine.stop();
    r.queue.drain();
    EXPECT_EQ(r.reports.back(), "stopped");
}

TEST(LiveTracking, AnEmptyWallGivesNoSubjectAndNoCrowd) {
    for (const char* mode : {"landmark", "crowd"}) {
        Rig r(false);
        TrackingEngine engine(&r.live, r.clock);
        ASSERT_EQ(engine.start("rear", mode), "");
        for (int i = 0; i < 4; ++i) r.frame(&engine);
        ASSERT_TRUE(engine.is_running()) << mode;
        EXPECT_EQ(engine.presence(), 0.0) << mode;
        EXPECT_EQ(engine.crowd.count(), 0) << mode;
        EXPECT_EQ(engine.crowd_count().n, 0) << mode;
        EXPECT_EQ(engine.value_at(IDX_CROWDED), 0.0) << mode;
        EXPECT_GT(engine.value_at(IDX_SEQ), 0.0) << mode;  // analyses ran and advanced the counter
    }
}

TEST(LiveTracking, StopBeforeTheFirstFrameAndControlsTheFeedLacks) {
    Rig r(false);
    LogCapture log;
    ASSERT_EQ(r.live.start("crowd", "rear"), "ok");
    EXPECT_EQ(r.live.start("landmark", "front"), "ok");  // already starting: no second camera
    r.live.stop();
    r.queue.drain();
    EXPECT_EQ(r.reports, std::vector<std::string>{"stopped"});

    ASSERT_EQ(r.live.start("landmark", "rear"), "ok");
    r.frame();
    EXPECT_EQ(std::get<bool>(r.live.setAeLock(true)), false);
    EXPECT_FALSE(r.live.getExposureRange().has_value());
    r.live.setZoom(2.0);
    r.live.setZoom(3.0);
    r.live.setHands(true);
    EXPECT_TRUE(log.contains("[track] zoom: not supported by this camera"));
    EXPECT_TRUE(log.contains("[track] hand tracking: not supported by this camera"));
    EXPECT_EQ(log.text().find("zoom", log.text().find("zoom") + 1), std::string::npos);  // once
}

// Boxes the analysis thread will find in every picture until changed, in place of the detectors.
struct FakeDetect {
    std::mutex m;
    std::vector<DetectBox> boxes;  // guarded
    std::vector<std::string> modes;  // guarded: the mode of each analysis
    void set(std::vector<DetectBox> b) {
        std::lock_guard<std::mutex> lock(m);
        boxes = std::move(b);
    }
    void install(LiveTracking& live) {
        live.set_detect([this](const Image&, const std::string& mode, int) {
            std::lock_guard<std::mutex> lock(m);
            modes.push_back(mode);
            return boxes;
        });
    }
};

TEST(LiveTracking, FacesGiveHeadDepthAgainstTheBaselineAndALossAfterHalfASecond) {
    FakeDetect detect;  // outlives the tracker's analysis thread
    Rig r(false);
    detect.install(r.live);
    r.live.setFilter(1e9, 0.0);  // the One-Euro filter passes values straight through
    TrackingEngine engine(&r.live, r.clock);
    ASSERT_EQ(engine.start("rear", "landmark"), "");
    // Two faces on the 640x480 picture: the larger one, 64 px wide at (320, 120), is the head.
    detect.set({{100, 100, 20, 20, 3.0}, {288, 88, 64, 64, 5.0}});
    r.frame(&engine);
    EXPECT_EQ(r.reports, std::vector<std::string>{"started landmark"});  // one sighting is not presence
    r.frame(&engine);
    EXPECT_EQ(r.reports, (std::vector<std::string>{"started landmark", "acquired"}));
    EXPECT_NEAR(engine.head()[0], 0.5, 1e-4);
    EXPECT_NEAR(engine.head()[1], 0.25, 1e-4);
    EXPECT_NEAR(engine.head()[2], 0.5, 1e-4);  // at the baseline
    EXPECT_NEAR(engine.value_at(IDX_HEAD_SIZE), 0.1, 1e-4);
    EXPECT_EQ(engine.value_at(IDX_N_FACES), 2.0);

    struct Step {
        int width;  // of the one face; 0 = none
        bool rebaseline;
        double z;
    };
    const Step steps[] = {
        {96, false, 0.75},  // nearer: 1.5 x the baseline size
        {160, false, 1.0},  // clamped
        {96, true, 0.5},    // the new baseline is the size seen next
        {48, false, 0.25},
    };
    for (const auto& s : steps) {
        if (s.rebaseline) r.live.rebaseline();
        detect.set({{320 - s.width / 2, 100, s.width, s.width, 4.0}});
        r.frame(&engine);
        EXPECT_NEAR(engine.head()[2], s.z, 1e-4) << s.width;
    }

    // The face goes: presence holds for 500 ms after the last sighting, then the subject is lost.
    detect.set({});
    for (int i = 0; i < 4; ++i) r.frame(&engine);
    EXPECT_EQ(engine.presence(), 1.0);
    EXPECT_EQ(r.reports.back(), "acquired");
    r.frame(&engine);
    EXPECT_EQ(r.reports.back(), "lost");
    EXPECT_EQ(engine.presence(), 0.0);
    EXPECT_TRUE(std::get<std::vector<float>>(r.live.getDebugLandmarks()).empty());
    std::lock_guard<std::mutex> lock(detect.m);
    EXPECT_EQ(detect.modes.front(), "landmark");
}

TEST(LiveTracking, PeopleBecomeCrowdRecordsAboveTheScoreFilter) {
    FakeDetect detect;  // outlives the tracker's analysis thread
    Rig r(false);
    detect.install(r.live);
    TrackingEngine engine(&r.live, r.clock);
    engine.set_crowd_score(0.5);
    ASSERT_EQ(engine.start("rear", "crowd"), "");
    // Scores 3 (conf 0.75) and 1 (0.5) pass; 0.5 (0.333), a negative, NaN and infinite scores do not.
    detect.set({{64, 48, 128, 240, 3.0},
                {320, 0, 64, 480, 1.0},
                {0, 0, 10, 10, 0.5},
                {0, 0, 10, 10, -2.0},
                {0, 0, 10, 10, std::nan("")},
                {0, 0, 10, 10, HUGE_VAL}});
    r.frame(&engine);
    const auto raw = std::get<std::vector<float>>(r.live.getCrowdRaw());
    const std::vector<float> want{2, 0.2f, 0.35f, 0.5f, 0.75f, 0.55f, 0.5f, 1.0f, 0.5f};
    ASSERT_EQ(raw.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(raw[i], want[i], 1e-5) << i;
    EXPECT_EQ(r.live.getCrowdCount(), std::optional<std::string>("2|2|0.625"));
    EXPECT_EQ(engine.presence(), 1.0);
    EXPECT_EQ(engine.value_at(IDX_CROWDED), 0.25);

    // Ten people: crowdedness is full; the largest count stays as the maximum.
    std::vector<DetectBox> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({i * 64, 100, 40, 200, 2.0});
    detect.set(ten);
    r.frame(&engine);
    EXPECT_EQ(engine.value_at(IDX_CROWDED), 1.0);
    detect.set({});
    r.frame(&engine);
    EXPECT_EQ(r.live.getCrowdCount(), std::optional<std::string>("0|10|0.000"));
    EXPECT_EQ(engine.presence(), 0.0);
    EXPECT_EQ(engine.value_at(IDX_CROWDED), 0.0);
    std::lock_guard<std::mutex> lock(detect.m);
    EXPECT_EQ(detect.modes.front(), "crowd");
}

}  // namespace
}  // namespace vxr
