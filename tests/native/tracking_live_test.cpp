#include "native/tracking_live.h"

#include <fstream>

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

}  // namespace
}  // namespace vxr
