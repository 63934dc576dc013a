/*
 * Runs a clip-backed camera feed on a fake clock and a hand-drained main queue, so timing is exact
 * and no test waits for real time. A step of the feed starts work on its thread, the finished
 * frame is posted to the queue, and draining the queue delivers it to listeners. The remaining
 * tests cover planar pixels, a feed destroyed with a frame still queued, and sources that cannot
 * be opened.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/camera/camera_devices.h"
#include "platform/camera/device_camera_feed.h"
#include "platform/camera/test_camera_feed.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// A 1 s clip at 10 frames per second whose frame N is a flat grey of N * 20, losslessly coded.
std::filesystem::path make_ramp(const test::TempDir& dir) {
    const auto path = dir / "ramp.mkv";
    // Needs an ffmpeg binary on the path. Ten frames reach a grey of 9 * 20 = 180, so no value
    // overflows eight bits.
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                            "\"color=black:s=64x48:r=10:d=1,format=gray,geq=lum='N*20'\" -c:v ffv1 -pix_fmt gray '" +
                            path.string() + "'";
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return path;
}

// Member order matters: the clip is made inside dir, so dir must be declared before it. Tests
// declare their feed after the rig, so the feed is destroyed before the clock and queue it was
// given.
struct Rig {
    test::TempDir dir;
    FakeClock clock;
    MainQueue queue;
    std::filesystem::path clip = make_ramp(dir);
    std::vector<CameraFramePtr> got;

    // One frame of the app: the feed's step, its thread catching up, the main queue drained.
    void frame(CameraFeed& feed, TestCameraFeed& test_feed) {
        // The step length is 0 because frames fall due by the injected clock. Draining before the
        // thread is idle could miss the frame it is still making.
        feed.process(0.0);
        test_feed.wait_idle();
        queue.drain();
    }
};

TEST(TestCameraFeed, DeliversTheDueFrameOnTheInjectedClockInALoop) {
    Rig r;
    TestCameraFeed feed(r.queue, r.clock, r.clip);
    ASSERT_EQ(feed.formats().size(), 1u);
    EXPECT_EQ(feed.formats()[0].width, 64);
    EXPECT_DOUBLE_EQ(feed.fps(), 10.0);
    feed.frame_arrived.connect([&](CameraFramePtr f) { r.got.push_back(f); });
    ASSERT_TRUE(feed.set_active(true));
    // The fake clock has not moved since activation, so t0 is also the due time of frame 0.
    const std::int64_t t0 = r.clock.now_usec();

    struct Step {
        std::int64_t at_ms;
        std::int64_t expect_seq;  // -1: no new frame
    };
    // At 10 fps the due frame is at_ms / 100 rounded down. The jump from 200 to 1250 ms delivers
    // only frame 12; frames 3 to 11 are skipped, not queued up.
    const Step steps[] = {{0, 0}, {50, -1}, {100, 1}, {199, -1}, {200, 2}, {1250, 12}, {1300, 13}, {2000, 20}};
    for (const auto& s : steps) {
        r.clock.set_usec(t0 + s.at_ms * 1000);
        const size_t before = r.got.size();
        r.frame(feed, feed);
        if (s.expect_seq < 0) {
            EXPECT_EQ(r.got.size(), before) << s.at_ms;
            continue;
        }
        ASSERT_EQ(r.got.size(), before + 1) << s.at_ms;
        EXPECT_EQ(r.got.back()->seq, s.expect_seq);
        // The stamp is the time the frame was due, not when it was delivered: frame 12, fetched at
        // 1250 ms, carries 1200 ms.
        EXPECT_EQ(r.got.back()->time_usec, t0 + s.expect_seq * 100'000);
        EXPECT_EQ(feed.latest(), r.got.back());
    }
    // Frame k shows picture k modulo the clip's ten: 12 and 2 are the same grey, 13 is lighter.
    auto grey = [&](std::int64_t seq) {
        for (const auto& f : r.got)
            if (f->seq == seq) return static_cast<int>(f->rgba.pixel(10, 10)[0]);
        return -1;
    };
    EXPECT_EQ(grey(12), grey(2));
    EXPECT_EQ(grey(20), grey(0));
    EXPECT_GT(grey(13), grey(12));
    EXPECT_GT(grey(1), grey(0));
    EXPECT_EQ(r.got[0]->rgba.width, 64);
    EXPECT_EQ(r.got[0]->rgba.pixel(3, 3)[3], 255);

    // Off: nothing more arrives.
    ASSERT_TRUE(feed.set_active(false));
    // Five seconds on, a running feed would have a new frame due, so only being inactive holds it
    // back.
    r.clock.set_usec(t0 + 5'000'000);
    const size_t n = r.got.size();
    feed.process(0.0);
    r.queue.drain();
    EXPECT_EQ(r.got.size(), n);
}

TEST(TestCameraFeed, YCbCrPlanesAtFullAndHalfSize) {
    Rig r;
    TestCameraFeed feed(r.queue, r.clock, r.clip, CameraPixels::YCBCR);
    ASSERT_TRUE(feed.set_active(true));
    r.frame(feed, feed);
    const CameraFramePtr f = feed.latest();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pixels, CameraPixels::YCBCR);
    EXPECT_EQ(f->luma.size(), 64u * 48u);
    // Chroma is halved both ways, with two values per position: 32 * 24 * 2 = 1536.
    EXPECT_EQ(f->cbcr.size(), 32u * 24u * 2u);
    EXPECT_TRUE(f->rgba.empty());
    EXPECT_NEAR(f->cbcr[0], 128, 2);  // grey: no colour
}

TEST(TestCameraFeed, AFreedFeedsQueuedFrameIsDropped) {
    Rig r;
    int got = 0;
    {
        TestCameraFeed feed(r.queue, r.clock, r.clip);
        feed.frame_arrived.connect([&](CameraFramePtr) { ++got; });
        ASSERT_TRUE(feed.set_active(true));
        feed.process(0.0);
        feed.wait_idle();
        // Proves a frame really is waiting; without it the zero count below could pass with
        // nothing ever queued.
        EXPECT_FALSE(r.queue.empty());
    }
    r.queue.drain();
    EXPECT_EQ(got, 0);
}

TEST(CameraFeeds, MissingSourcesFailWithAReason) {
    test::TempDir dir;
    FakeClock clock;
    MainQueue queue;
    // Constructing a feed on a missing file does not fail; the reason shows up in last_error once
    // activation is refused.
    TestCameraFeed missing(queue, clock, dir / "nothing.mkv");
    EXPECT_TRUE(missing.formats().empty());
    EXPECT_FALSE(missing.set_active(true));
    EXPECT_NE(missing.last_error().find("cannot open"), std::string::npos) << missing.last_error();

    dir.write("notavideo.mkv", "plain text, not a clip");
    TestCameraFeed junk(queue, clock, dir / "notavideo.mkv");
    EXPECT_FALSE(junk.set_active(true));
    EXPECT_FALSE(junk.last_error().empty());

    DeviceCameraFeed device(queue, CameraDeviceInfo{(dir / "video0").string(), "", {}});
    EXPECT_FALSE(device.set_active(true));
    EXPECT_EQ(device.last_error(), "no camera at " + (dir / "video0").string());
    EXPECT_FALSE(device.is_active());
    EXPECT_FALSE(device.control_range(CameraControl::ZOOM).has_value());
    EXPECT_FALSE(device.set_control(CameraControl::ZOOM, 2));

    // A folder whose video nodes are no capture devices lists none.
    dir.write("dev/video0", "");
    dir.write("dev/videoX", "");
    EXPECT_TRUE(list_camera_devices((dir / "dev").string()).empty());
    // The four-character pixel code maps to ffmpeg's name for the format, and an unknown code to
    // an empty string.
    EXPECT_EQ(camera_input_format("YUYV"), "yuyv422");
    EXPECT_EQ(camera_input_format("????"), "");
}

}  // namespace
}  // namespace vxr
