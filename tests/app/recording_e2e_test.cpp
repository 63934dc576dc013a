// Takes recorded by the in-process app on a headless context, with sound from SDL's disk audio driver, in
// real time, probed by ffprobe: H.264 and AAC of the take's length starting together; a take whose free
// space falls under the reserve ends itself saved and playable; REC refuses at the reserve.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/sound/global_bus.h"
#include "app/show_app.h"
#include "engine/clip_engine.h"
#include "controller/show_controller.h"
#include "native/presentation_desktop.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/app/kick_input.h"
#include "tests/platform/media/probe.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// Runs the app in real time: the fake clock is moved by the wall time that has really passed, so
// the length of a take can be compared with a stopwatch. start() builds the app, tick() and run()
// drive it, and recordings() lists what it left on disk.
class RecordingE2e : public test::GlTest {
protected:
    test::TempDir data;
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<ShowApp> app;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    void TearDown() override {
        // The app goes first, then the nodes left in the tree, and the base class last, so that
        // whatever draws is gone before the GL fixture is torn down.
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        // Environment variables belong to the whole process, so the audio driver is put back for
        // tests that run after this one.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
        GlTest::TearDown();
    }
    // The sound file, the driver variables, the clip and the settings all come before
    // ShowApp::build, so they are in place when the app starts up.
    void start() {
        // Kicks at 120 BPM for the sound, long enough for every take here.
        ASSERT_FALSE(test::write_kick_input((data.path() / "in.raw").string(), 120.0, 60, 0.5).empty());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", (data.path() / "in.raw").c_str(), 1);
        ASSERT_TRUE(test::make_block_clip((data.path() / "clips" / "blocks.mp4").string(),
                                          {.width = 64, .height = 36, .frames = 30}));
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n[rec]\naudio = true\n";
        loop = std::make_unique<FrameLoop>(clock, queue, tree);
        loop->set_render([this] { gfx->graph().render_frame(); });
        ShowAppEnv env = test::app_env(*gfx, tree, queue, *loop, clock, data.path());
        env.audio_input = true;
        // Inside the temporary directory, so recordings() sees only the takes of this test.
        env.recordings_dir = data.path() / "recordings";
        app = ShowApp::build(env);
        ASSERT_NE(app, nullptr);
    }
    ShowController& show() { return app->controller(); }
    // The cast to a reference throws std::bad_cast if the app was built with another kind of
    // presentation.
    DesktopPresentation& desk() { return dynamic_cast<DesktopPresentation&>(app->presentation()); }
    // One frame on the wall clock.
    void tick() {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // A step is capped at a quarter of a second, so a stall does not become one huge jump: 4
        // ms advances the clock by 4000 µs, but a 1 s stall by only 250000. The first tick after
        // start() may be capped this way too, as `last` dates from the fixture's construction.
        clock.advance_usec(static_cast<std::int64_t>(std::min(dt, 0.25) * 1e6));
        loop->tick();
    }
    // Ticks for `sec` seconds of wall time, or until `until` holds after a tick. Running out of
    // time is not reported, so callers check the condition again themselves.
    void run(double sec, const std::function<bool()>& until = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(sec);
        while (std::chrono::steady_clock::now() < end) {
            tick();
            if (until && until()) return;
        }
    }
    std::vector<std::string> recordings() const {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code passed in, a directory that does not exist gives an empty list
        // instead of an exception.
        for (const auto& e : fs::directory_iterator(data.path() / "recordings", ec)) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RecordingE2e, ATakeOfTheAppIsH264AndAacOfItsLengthStartingTogether) {
    start();
    // The clip on air and the microphone running before the take.
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] { return app->lane_a().current_index >= 0; }));
    show().nav().press(NavCellId::REC);
    ASSERT_TRUE(show().recording().active()) << show().status().text();
    ASSERT_TRUE(show().recording().records_sound());
    const auto t0 = std::chrono::steady_clock::now();
    run(8.0);
    // The take is measured rather than assumed to be 8 s, because the last tick can run past the
    // end.
    const double take = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    show().nav().press(NavCellId::REC);
    ASSERT_FALSE(show().recording().active());
    EXPECT_EQ(show().status().text(), "REC SAVED \u2014 0 MIN");

    const std::vector<std::string> files = recordings();
    ASSERT_EQ(files.size(), 1u);
    test::Probed p = test::probe_media(files[0]);
    ASSERT_TRUE(p.ok) << files[0];
    const test::ProbedStream* v = p.find("video");
    const test::ProbedStream* a = p.find("audio");
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->codec, "h264");
    EXPECT_EQ(a->codec, "aac");
    // Two percent of an 8 s take is 0.16 s.
    EXPECT_NEAR(p.duration, take, take * 0.02);
    // Sound and picture may start at most one frame apart at 60 frames a second.
    EXPECT_LE(std::fabs(v->start - a->start), 1.0 / 60.0);
    EXPECT_EQ(test::decode_errors(files[0]), "");
}

TEST_F(RecordingE2e, AFullDiskEndsTheTakeSavedAndPlayableAndTheReserveRefusesANewOne) {
    start();
    ASSERT_TRUE(test::step_until([&] { tick(); }, [&] { return app->lane_a().current_index >= 0; }));
    long long free_mb = 2000;
    // The lambda reads free_mb by reference, so assigning to the variable later changes the free
    // space the app sees in the middle of a take.
    desk().set_free_mb([&free_mb](const std::string&) { return free_mb; });
    show().nav().press(NavCellId::REC);
    ASSERT_TRUE(show().recording().active()) << show().status().text();
    run(3.0);
    free_mb = 500;  // under the 512 MB reserve mid-take
    // Ten seconds is only the limit; the loop returns on the first tick after which the take has
    // ended.
    run(10.0, [&] { return !show().recording().active(); });
    ASSERT_FALSE(show().recording().active());
    EXPECT_EQ(show().status().text(), "REC STOPPED \u2014 DISK FULL. RECORDING SAVED.");
    const std::vector<std::string> files = recordings();
    ASSERT_EQ(files.size(), 1u);
    test::Probed p = test::probe_media(files[0]);
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.find("video") && p.find("audio"));
    // The take ran for 3 s before space fell, so 2.5 s proves that what was recorded up to then
    // was kept, with some slack.
    EXPECT_GT(p.duration, 2.5);
    EXPECT_GT(p.find("video")->duration, 2.5);  // the pictures up to the end, not the sound alone
    EXPECT_EQ(test::decode_errors(files[0]), "");

    // Exactly the reserve, not below it: the limit itself already refuses a new take.
    free_mb = 512;
    show().nav().press(NavCellId::REC);
    EXPECT_FALSE(show().recording().active());
    EXPECT_EQ(show().status().text(), "NO SPACE TO RECORD \u2014 512 MB FREE");
}

}  // namespace
}  // namespace vxr
