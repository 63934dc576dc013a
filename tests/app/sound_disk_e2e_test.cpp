// The show hearing sound through SDL's disk audio driver, in process on a headless context: the capture
// device reads a raw file of 32-bit float stereo frames at 48 kHz (the format the capture asks for), in
// real time, so the loop runs on the wall clock. A kick pattern at 120 BPM is detected and flips the
// picture; a quiet room teaches the noise floor; with no capture device every listening feature refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "app/show_app.h"
#include "controller/show_controller.h"
#include "platform/audio/pcm_generator.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_dialog.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

constexpr int RATE = 48000;

// Mono samples as the capture's raw stereo float file.
void write_raw(const fs::path& path, const std::vector<float>& mono) {
    std::vector<float> lr(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) lr[2 * i] = lr[2 * i + 1] = mono[i];
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(lr.data()), static_cast<std::streamsize>(lr.size() * sizeof(float)));
}

class SoundDisk : public test::GlTest {
protected:
    test::TempDir data;
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<ShowApp> app;
    bool render_next = false;

    void TearDown() override {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
        GlTest::TearDown();
    }
    // The capture reads `pcm` (none: no capture device); the clips folder holds a picture of 4 x 2 blocks.
    void start(const std::vector<float>* pcm, const std::string& settings) {
        if (pcm) {
            write_raw(data.path() / "in.raw", *pcm);
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILEIN", (data.path() / "in.raw").c_str(), 1);
        } else {
            setenv("SDL_AUDIODRIVER", "dummy", 1);  // opens no microphone
        }
        ASSERT_TRUE(test::make_block_clip((data.path() / "clips" / "blocks.mp4").string(),
                                          {.width = 64, .height = 36, .frames = 30}));
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n" << settings;
        loop = std::make_unique<FrameLoop>(clock, queue, tree);
        loop->set_render([this] {
            if (render_next) gfx->graph().render_frame();
        });
        ShowAppEnv env = test::app_env(*gfx, tree, queue, *loop, clock, data.path());
        env.audio_input = true;
        app = ShowApp::build(env);
        ASSERT_NE(app, nullptr);
    }
    ShowController& show() { return app->controller(); }
    // One frame; drawn only when asked. The show's clock follows the sound the capture has delivered (the
    // disk driver paces itself only roughly by the wall clock), so tempi heard match the file's own; before
    // the sound comes, the wall clock.
    double heard_sec = 0.0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    // Asks `done` (which may tick) until it holds; the cap is wall time, generous for a loaded machine.
    static bool within_a_minute(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
        }
        return true;
    }
    void tick(bool draw = false) {
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        const auto now = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(now - last).count();
        last = now;
        const double heard = app->bus().pcm_seconds();
        double dt = heard - heard_sec;
        heard_sec = heard;
        if (dt <= 0.0) dt = heard > 0.0 ? 0.0 : wall;
        clock.advance_usec(static_cast<std::int64_t>(std::min(dt, 0.1) * 1e6));
        render_next = draw;
        loop->tick();
    }
    void run(double sec, const std::function<void()>& each = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(sec * 1000));
        while (std::chrono::steady_clock::now() < end) {
            tick();
            if (each) each();
        }
    }
    J6Dialog* dialog() { return app->ui_layer() ? J6Dialog::topmost(*app->ui_layer()) : nullptr; }
    Button* extra(const std::string& label) {
        for (Button* b : dialog()->extra_buttons())
            if (b->text() == label) return b;
        return nullptr;
    }
    // Whether the right half of the output picture shows the left half's colours (the mirror), or its own.
    enum class Look { MIRRORED, PLAIN, OTHER };
    Look look() {
        tick(true);
        const Image im = read_back(app->output_world());
        if (im.empty()) return Look::OTHER;
        auto diff = [&](int x0, int x1) {
            const std::uint8_t* a = im.pixel(x0, im.height / 4);
            const std::uint8_t* b = im.pixel(x1, im.height / 4);
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        const int left = im.width / 8, right = im.width * 7 / 8;
        if (diff(left, right) < 24) return Look::MIRRORED;
        return diff(left, right) > 60 ? Look::PLAIN : Look::OTHER;
    }
};

// 19.5 s of kicks at 120 BPM over a quiet room: the kicks flip the picture on and off in turn, the
// detectors propose 120, and the typed, proposed and tapped tempi reach the beat clock.
TEST_F(SoundDisk, KicksAtAKnownTempoFlipThePictureAndTheDetectorsProposeTheirTempo) {
    TrackSpec spec;
    spec.kind = TrackKind::CLICKS;
    spec.bpm = 120.0;
    spec.seconds = 19.5;  // with the intro, within the 22 s the analysis keeps (the clock follows it)
    spec.rate = RATE;
    spec.noise_rms = 0.004;
    const double intro = 2.0;  // the room alone while the clip comes on air
    std::vector<float> pcm = white_noise(0.004, intro + spec.seconds, RATE, 3);
    for (double t : generate_track(spec).onsets_sec)
        mix_into(pcm, kick_hit(RATE, 0.8f), std::lround((intro + t) * RATE));
    start(&pcm, "[flip]\nenabled = true\ntrig = 2\ndiv = 0\nmode = 1\n");
    // The clip on air first, unflipped.
    within_a_minute([&] { return look() == Look::PLAIN; });
    ASSERT_EQ(look(), Look::PLAIN);
    ASSERT_FALSE(show().flip().state());
    run(intro);
    BeatFlip& flip = show().flip();
    int changes = 0, mirrored_on = 0, plain_off = 0, looks = 0;
    bool was = flip.state();
    run(19.0, [&] {
        if (flip.state() == was) return;
        was = flip.state();
        ++changes;
        if (looks++ < 6) {  // a few read-backs: each is slow on the software renderer
            const Look l = look();
            if (flip.state() && l == Look::MIRRORED) ++mirrored_on;
            if (!flip.state() && l == Look::PLAIN) ++plain_off;
        }
    });
    // A kick every half second, each one turning the flip on or off.
    EXPECT_GE(changes, 25);
    EXPECT_GE(mirrored_on, 1);
    EXPECT_GE(plain_off, 1);

    show().nav().press_tempo();
    ASSERT_NE(dialog(), nullptr);
    for (const char* which : {"IOI", "COMB"}) {
        SCOPED_TRACE(which);
        dialog()->field()->set_text("1");
        extra(which)->pressed.emit();
        EXPECT_NEAR(std::atof(dialog()->field()->text().c_str()), 120.0, 2.0)
            << dialog()->body_label()->text();
    }
    extra("PERC")->pressed.emit();
    within_a_minute([&] {
        if (dialog()->body_label()->text().rfind("PERC: ANALYSING", 0) != 0) return true;
        tick();
        return false;
    });
    EXPECT_NEAR(std::atof(dialog()->field()->text().c_str()), 120.0, 2.0) << dialog()->body_label()->text();
    dialog()->field()->set_text("97");
    dialog()->accept_button()->pressed.emit();
    EXPECT_EQ(show().status().text(), "BPM 97");
    EXPECT_EQ(show().nav().bpm_text(), "97");
    // Key T four times, 0.6 s apart on the clock: 100 BPM.
    for (int i = 0; i < 4; ++i) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = 't';
        e.pressed = true;
        tree.dispatch_input(e);
        clock.advance_usec(600'000);
    }
    EXPECT_EQ(show().status().text(), "TAP\u2026 100.0 BPM");
    EXPECT_EQ(show().nav().bpm_text(), "100");
}

// Twelve seconds of a quiet room teach a noise floor above it, through the MODE panel's row.
TEST_F(SoundDisk, LearnFloorHearsTheRoom) {
    const std::vector<float> room = white_noise(0.01, 15.0, RATE, 5);
    start(&room, "");
    run(0.5);
    ASSERT_TRUE(show().side_panels().mic_row()->text() == "MIC: ON");
    show().side_panels().learn_row()->pressed.emit();
    EXPECT_EQ(show().status().text(), "LISTENING TO THE ROOM \u2014 LEAVE THE MUSIC OFF");
    run(12.5);
    EXPECT_FALSE(show().audio().learning());
    const double floor = show().audio().floor();
    EXPECT_GT(floor, 0.1);
    EXPECT_LT(floor, 0.3);
    EXPECT_NE(floor, 0.15);
    EXPECT_NE(show().status().text().find("  \u2192  FLOOR "), std::string::npos) << show().status().text();
}

// Silence from a working device: nothing fires, the detectors give their reason and fill nothing.
TEST_F(SoundDisk, SilenceFiresNothingAndTheDetectorsSayWhy) {
    const std::vector<float> silence(static_cast<std::size_t>(RATE) * 4, 0.0f);
    start(&silence, "[flip]\nenabled = true\ntrig = 0\ndiv = 0\n");
    int fired = 0;
    run(3.0, [&] { fired += show().flip().state() ? 1 : 0; });
    EXPECT_EQ(show().side_panels().mic_row()->text(), "MIC: ON");
    EXPECT_EQ(fired, 0);
    show().nav().press_tempo();
    ASSERT_NE(dialog(), nullptr);
    for (const char* which : {"IOI", "COMB"}) {
        extra(which)->pressed.emit();
        EXPECT_EQ(dialog()->body_label()->text().rfind(std::string(which) + ": ", 0), 0u);
        EXPECT_EQ(dialog()->body_label()->text().find("PRESS SET"), std::string::npos);
        EXPECT_EQ(dialog()->field()->text(), "120");
    }
}

// No capture device: the microphone row, learn floor and the detectors say why; the flip waits for kicks
// that never come; the show keeps drawing.
TEST_F(SoundDisk, WithNoCaptureDeviceTheListeningFeaturesRefuseAndTheShowGoesOn) {
    start(nullptr, "[flip]\nenabled = true\ntrig = 2\n");
    const std::string refusal = "MIC UNAVAILABLE \u2014 CHECK THE SYSTEM'S SOUND INPUT";
    SidePanels& p = show().side_panels();
    p.mic_row()->pressed.emit();
    EXPECT_EQ(show().status().text(), refusal);
    EXPECT_EQ(p.mic_row()->text(), "MIC: BLOCKED (SETTINGS)");
    p.learn_row()->pressed.emit();
    EXPECT_FALSE(show().audio().learning());
    show().nav().press_tempo();
    ASSERT_NE(dialog(), nullptr);
    extra("IOI")->pressed.emit();
    EXPECT_EQ(dialog()->body_label()->text(), refusal);
    dialog()->dismiss();
    within_a_minute([&] { return look() == Look::PLAIN; });
    EXPECT_EQ(look(), Look::PLAIN);
    EXPECT_FALSE(show().flip().state());
}

}  // namespace
}  // namespace vxr
