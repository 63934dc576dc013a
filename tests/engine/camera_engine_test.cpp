#include "engine/camera_engine.h"

#include <gtest/gtest.h>

#include "platform/gfx/render_graph.h"
#include "platform/os/log.h"
#include "tests/engine/camera_feed_fakes.h"

namespace vxr {
namespace {

using test::ScriptedFeed;

TEST(CameraFormatChoice, ScoresSizeAspectAndTallPictures) {
    struct Case {
        const char* name;
        std::vector<CameraFormat> formats;
        int index;
        std::optional<bool> yuv;
    };
    const std::vector<Case> cases = {
        {"full hd beats 4k (tall) and 4:3",
         {{1920, 1080, "YUYV"}, {3840, 2160, "MJPG"}, {1280, 960, "NV12"}}, 0, false},
        {"4:3 is halved: 1280x720 beats 1280x960", {{1280, 960, "yuv420p"}, {1280, 720, "yuv420p"}}, 1, true},
        {"a tie goes to the first", {{640, 360, "MJPG"}, {640, 360, "yuv420p"}}, 0, false},
        {"nothing qualifies: format 0", {{0, 0, "YCbCr_420"}, {-5, 10, "RGB"}}, 0, true},
        {"an empty text keeps the earlier judgement", {{1280, 720, ""}}, 0, std::nullopt},
        {"YCbCr named in lower case", {{800, 450, "ycbcr"}}, 0, true},
        {"420 in the name", {{800, 450, "I420"}}, 0, true},
    };
    for (const auto& c : cases) {
        CameraFormatChoice got = choose_camera_format(c.formats);
        EXPECT_EQ(got.index, c.index) << c.name;
        EXPECT_EQ(got.yuv, c.yuv) << c.name;
    }
    EXPECT_EQ(choose_camera_format({}).index, 0);
    EXPECT_FALSE(choose_camera_format({}).yuv.has_value());
}

// The engine on the null renderer with a list of scripted cameras.
struct Rig {
    MainQueue queue;
    RenderGraph graph;
    std::vector<CameraFeedEntry> entries;
    std::vector<ScriptedFeed*> opened;  // owned by the engine while it runs
    bool start_ok = true;
    bool opens_later = false;  // the feeds open on a capture thread: accepted at once, open from the first frame
    std::string open_error;    // with opens_later: the open fails with this, after set_active accepted
    CameraEngine engine{graph, nullptr, nullptr, [this] { return entries; }};
    std::vector<std::string> started, failed;

    Rig() {
        engine.camera_started.connect([this](const std::string& n) { started.push_back(n); });
        engine.camera_failed.connect([this](const std::string& r) { failed.push_back(r); });
    }
    void add(const std::string& name, CameraPosition pos, std::vector<CameraFormat> formats = {}) {
        CameraFeedEntry e;
        e.name = name;
        e.position = pos;
        e.formats = formats;
        e.open = [this, name, formats](CameraPixels px, std::string&) -> std::unique_ptr<CameraFeed> {
            auto f = std::make_unique<ScriptedFeed>(queue, name, formats, px);
            f->start_ok = start_ok;
            f->opens_later = opens_later;
            f->open_error = open_error;
            opened.push_back(f.get());
            return f;
        };
        entries.push_back(std::move(e));
    }
    // One frame: the queue drained, the engine's step, a render.
    void frame(double dt) {
        queue.drain();
        engine.process(dt);
        graph.render_frame();
    }
};

TEST(CameraEngine, NoFeedMakesElevenAttemptsOverFiveSecondsThenFailsOnce) {
    Rig r;
    LogCapture log;
    r.engine.start();
    r.engine.start();  // a second start while attempting adds no second chain
    EXPECT_TRUE(r.engine.is_starting());
    for (int i = 0; i < 49; ++i) r.frame(0.1);  // 4.9 s: still attempting
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.engine.retries(), 10);
    r.frame(0.1);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].rfind("no camera feed (", 0), 0u) << r.failed[0];
    EXPECT_FALSE(r.engine.is_running());
    EXPECT_FALSE(r.engine.is_starting());
    for (int i = 0; i < 30; ++i) r.frame(0.5);
    EXPECT_EQ(r.failed.size(), 1u);
    EXPECT_TRUE(log.contains("[CameraEngine] no camera feed"));
}

TEST(CameraEngine, AFileThatIsMissingIsRetriedAndTheReasonNamed) {
    MainQueue queue;
    FakeClock clock;
    RenderGraph graph;
    CameraEngine engine(graph, nullptr, nullptr, file_camera_feed(queue, clock, "/nonexistent/clip.mkv"));
    std::vector<std::string> failed;
    engine.camera_failed.connect([&](const std::string& r) { failed.push_back(r); });
    engine.start();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(failed.empty()) << i;
        engine.process(0.5);
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("clip.mkv"), std::string::npos) << failed[0];
}

TEST(CameraEngine, PicksTheBackCameraAndItsFormatThenRuns) {
    Rig r;
    r.add("front cam", CameraPosition::FRONT);
    r.add("back cam", CameraPosition::BACK, {{3840, 2160, "yuv420p"}, {1920, 1080, "yuv420p"}});
    r.engine.start();
    ASSERT_TRUE(r.engine.is_running());
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_EQ(r.opened[0]->name(), "back cam");
    EXPECT_EQ(r.opened[0]->selected, 1);
    EXPECT_EQ(r.opened[0]->pixels, CameraPixels::YCBCR);
    EXPECT_TRUE(r.opened[0]->is_active());
    EXPECT_EQ(r.started, std::vector<std::string>{"back cam"});
    r.engine.start();  // running: nothing
    EXPECT_EQ(r.opened.size(), 1u);

    Rig only_front;
    only_front.add("front cam", CameraPosition::FRONT);
    only_front.engine.start();
    EXPECT_EQ(only_front.started, std::vector<std::string>{"front cam"});
    EXPECT_EQ(only_front.opened[0]->pixels, CameraPixels::RGBA);  // no formats: RGBA, as before
}

TEST(CameraEngine, AFeedThatRefusesToStartIsRetriedUntilItWorks) {
    Rig r;
    r.start_ok = false;
    r.add("cam", CameraPosition::UNSPECIFIED);
    r.engine.start();
    EXPECT_FALSE(r.engine.is_running());
    r.frame(0.5);
    r.frame(0.5);
    EXPECT_EQ(r.opened.size(), 3u);
    r.start_ok = true;
    r.frame(0.5);
    EXPECT_TRUE(r.engine.is_running());
    EXPECT_EQ(r.engine.retries(), 0);
    EXPECT_TRUE(r.failed.empty());
}

TEST(CameraEngine, AFeedThatFailsAfterFramesIsReopenedAndFinallyReported) {
    Rig r;
    r.add("cam", CameraPosition::BACK);
    r.engine.start();
    ASSERT_TRUE(r.engine.is_running());
    ScriptedFeed* first = r.opened[0];
    for (int i = 0; i < 3; ++i) {
        first->deliver(8, 6, i);
        r.frame(1.0 / 30);
    }
    first->fail("the camera stopped sending pictures");
    r.frame(1.0 / 30);
    EXPECT_FALSE(r.engine.is_running());
    EXPECT_TRUE(r.engine.is_starting());
    EXPECT_TRUE(r.failed.empty());

    // It comes back on the next attempt, 0.5 s later.
    r.frame(0.5);
    ASSERT_TRUE(r.engine.is_running());
    EXPECT_EQ(r.opened.size(), 2u);
    EXPECT_EQ(r.started.size(), 2u);

    // It fails again and stays gone: eleven attempts, then one report that names the last reason.
    r.start_ok = false;
    r.opened[1]->fail("camera busy");
    r.frame(0.0);
    for (int i = 0; i < 11; ++i) r.frame(0.5);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_NE(r.failed[0].find("device refused"), std::string::npos) << r.failed[0];
    EXPECT_EQ(r.opened.size(), 13u);
}

// A listed camera that cannot be opened (busy, no access) accepts the switch-on and fails afterwards,
// from its capture thread: each such attempt is a failed one, so the report comes after eleven.
TEST(CameraEngine, AFeedThatFailsToOpenAfterAcceptingIsAFailedAttemptAndIsReported) {
    Rig r;
    r.opens_later = true;
    r.open_error = "camera busy";
    r.add("cam", CameraPosition::BACK);
    r.engine.start();
    for (int i = 0; i < 50; ++i) r.frame(0.1);  // attempts at 0, 0.5, ... 5.0 s
    EXPECT_EQ(r.opened.size(), 11u);
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(r.engine.is_starting());
    r.frame(0.1);  // the eleventh attempt's failure arrives
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].rfind("no camera feed (", 0), 0u) << r.failed[0];
    EXPECT_NE(r.failed[0].find("camera busy"), std::string::npos) << r.failed[0];
    for (int i = 0; i < 20; ++i) r.frame(0.5);
    EXPECT_EQ(r.opened.size(), 11u);
    EXPECT_EQ(r.failed.size(), 1u);
    EXPECT_TRUE(r.started.empty());
    EXPECT_FALSE(r.engine.is_running());
    EXPECT_FALSE(r.engine.is_starting());
}

TEST(CameraEngine, AFeedThatOpensLaterHasStartedOnlyWithItsFirstFrame) {
    Rig r;
    r.opens_later = true;
    r.open_error = "camera busy";
    r.add("cam", CameraPosition::BACK);
    r.engine.start();
    r.frame(0.1);
    EXPECT_EQ(r.engine.retries(), 1);
    r.open_error.clear();  // free again: the next attempt opens, slowly
    for (int i = 0; i < 20; ++i) r.frame(0.1);
    ASSERT_EQ(r.opened.size(), 2u);  // waiting for the open is not a reason to try again
    EXPECT_TRUE(r.started.empty());
    EXPECT_FALSE(r.engine.is_running());
    EXPECT_TRUE(r.engine.is_starting());
    r.opened[1]->deliver(8, 6, 1);
    r.frame(0.1);
    EXPECT_TRUE(r.engine.is_running());
    EXPECT_EQ(r.started, std::vector<std::string>{"cam"});
    EXPECT_EQ(r.engine.retries(), 0);
    EXPECT_TRUE(r.failed.empty());

    // Stopped while a feed is still opening: the feed goes, nothing is reported and nothing retried.
    Rig s;
    s.opens_later = true;
    s.add("cam", CameraPosition::BACK);
    s.engine.start();
    s.engine.stop();
    ASSERT_EQ(s.opened.size(), 1u);
    for (int i = 0; i < 20; ++i) s.frame(0.5);
    EXPECT_EQ(s.opened.size(), 1u);
    EXPECT_TRUE(s.started.empty());
    EXPECT_FALSE(s.engine.is_starting());
}

TEST(CameraEngine, StopCancelsPendingRetriesAndPermissionAnswers) {
    Rig r;
    r.engine.start();  // no camera yet: retrying
    r.engine.stop();
    r.add("cam", CameraPosition::BACK);  // appears after the stop
    for (int i = 0; i < 30; ++i) r.frame(0.5);
    EXPECT_FALSE(r.engine.is_running());
    EXPECT_TRUE(r.opened.empty());
    EXPECT_TRUE(r.failed.empty());

    bool granted = false;
    int asked = 0;
    r.engine.camera_permission_granted = [&] { return granted; };
    r.engine.request_camera_permission = [&] { ++asked; };
    r.engine.start();
    EXPECT_EQ(asked, 1);
    r.engine.stop();
    r.engine.on_camera_permission(true);  // the answer to a start that was stopped
    EXPECT_FALSE(r.engine.is_running());

    r.engine.start();
    granted = true;
    r.engine.on_camera_permission(true);
    EXPECT_TRUE(r.engine.is_running());
}

TEST(CameraEngine, ARefusedPermissionFailsAtOnceWithoutRetrying) {
    Rig r;
    r.add("cam", CameraPosition::BACK);
    r.engine.camera_permission_granted = [] { return false; };
    r.engine.start();
    EXPECT_TRUE(r.opened.empty());
    r.engine.on_camera_permission(false);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0], "camera permission denied — allow it in Android settings ▸ apps ▸ permissions");
    for (int i = 0; i < 20; ++i) r.frame(0.5);
    EXPECT_TRUE(r.opened.empty());
    EXPECT_EQ(r.failed.size(), 1u);
}

TEST(CameraEngine, TheTargetDrawsOnlyWhileTheCameraRuns) {
    Rig r;
    r.add("cam", CameraPosition::BACK);
    int drawn = 0;
    r.engine.target().frame_drawn.connect([&] { ++drawn; });
    for (int i = 0; i < 3; ++i) r.frame(0.1);
    EXPECT_EQ(drawn, 0);
    r.engine.start();
    for (int i = 0; i < 3; ++i) r.frame(0.1);
    EXPECT_EQ(drawn, 3);
    r.engine.stop();
    for (int i = 0; i < 3; ++i) r.frame(0.1);
    EXPECT_EQ(drawn, 4);  // one frame to clear the picture away, then nothing
    EXPECT_TRUE(r.engine.target().transparent_bg());
}

}  // namespace
}  // namespace vxr

namespace vxr {
namespace {

// A final list (a desktop's device nodes): no camera, or one that cannot be opened, fails with the next
// frame, not after the attempts; a camera that opens and sends nothing is still waited for; one that
// drops out while running is still retried.
TEST(CameraEngine, AFinalListFailsAtOnceButWaitsForAnOpeningCameraAndRetriesADropout) {
    struct Case {
        const char* name;
        bool camera, start_ok, opens_later;
        std::string open_error;
        const char* reason;  // in the report
    };
    const std::vector<Case> cases = {
        {"no camera at all", false, true, false, "", "no camera feed ("},
        {"refuses to start", true, false, false, "", "device refused"},
        {"fails to open on its thread", true, true, true, "camera busy", "camera busy"},
    };
    for (const Case& c : cases) {
        Rig r;
        r.engine.set_list_is_final(true);
        r.start_ok = c.start_ok;
        r.opens_later = c.opens_later;
        r.open_error = c.open_error;
        if (c.camera) r.add("cam", CameraPosition::UNSPECIFIED);
        r.engine.start();
        EXPECT_TRUE(r.failed.empty()) << c.name;  // never from inside start()
        r.frame(1.0 / 30);
        r.frame(1.0 / 30);
        ASSERT_EQ(r.failed.size(), 1u) << c.name;
        EXPECT_NE(r.failed[0].find(c.reason), std::string::npos) << c.name << ": " << r.failed[0];
        EXPECT_FALSE(r.engine.is_starting()) << c.name;
        for (int i = 0; i < 20; ++i) r.frame(0.5);
        EXPECT_EQ(r.failed.size(), 1u) << c.name;
    }

    Rig silent;
    silent.engine.set_list_is_final(true);
    silent.opens_later = true;
    silent.add("cam", CameraPosition::UNSPECIFIED);
    silent.engine.start();
    for (int i = 0; i < 40; ++i) silent.frame(0.5);
    EXPECT_TRUE(silent.failed.empty());
    EXPECT_TRUE(silent.engine.is_starting());
    silent.opened[0]->deliver(8, 6, 1);
    silent.frame(0.1);
    ASSERT_TRUE(silent.engine.is_running());

    // Dropped out: attempts again, and it comes back.
    silent.opens_later = false;
    silent.opened[0]->fail("the camera stopped sending pictures");
    silent.frame(0.0);
    EXPECT_TRUE(silent.engine.is_starting());
    EXPECT_TRUE(silent.failed.empty());
    silent.frame(0.5);
    EXPECT_TRUE(silent.engine.is_running());
    EXPECT_TRUE(silent.failed.empty());
}

}  // namespace
}  // namespace vxr
