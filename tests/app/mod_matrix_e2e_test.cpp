// The modulation matrix in the running app, in process on a headless context, hearing a kick pattern
// through SDL's disk audio driver as its microphone: a recipe chip of the MODE panel turns the matrix on
// (and the microphone with it), the kicks drive the effect's intensity and lane A's playback speed, and
// the rendered picture flips with them. Sound arrives on the driver's own thread in real time, so the run
// polls real frames for a bounded number of steps; nothing here asserts a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/sound/global_bus.h"
#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "engine/shader_slot.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/app/kick_input.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class ModMatrixGl : public test::GlTest {};

TEST_F(ModMatrixGl, KicksHeardThroughTheDiskDriverDriveIntensitySpeedAndThePicture) {
    test::TempDir data;
    // A still of flat blocks; the near-black one (bottom right) reads 20 plain and 235 as a negative.
    ASSERT_TRUE(test::make_block_clip((data.path() / "clips" / "blocks.mp4").string(), {.width = 64, .height = 36}));
    const fs::path input = data.path() / "kicks.raw";
    // 60 BPM, so each kick's hit has fallen well back before the next one.
    ASSERT_FALSE(test::write_kick_input(input.string(), 60.0, 6, 0.5).empty());
    // For this test only: the driver the rest of the binary's tests run on comes back at its end.
    const char* driver_before = std::getenv("SDL_AUDIODRIVER");
    const std::string driver_kept = driver_before ? driver_before : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (data.path() / "out.raw").c_str(), 1);
    // Solarize in its Invert mode at the Fast size: intensity 0 is the plain picture, 1 its negative.
    // The matrix's base at 0 so silence reads 0.
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\neffect = 12\nquality = 2\n"
                                                   "[mod]\nbase = 0.0\n[solarize]\nmode = 0\n";

    SystemClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    loop.set_render([this] { gfx->graph().render_frame(); });
    ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
    env.audio_input = true;
    std::unique_ptr<ShowApp> app = ShowApp::build(env);
    ASSERT_NE(app, nullptr);
    ShowController& show = app->controller();
    for (int i = 0; i < 5; ++i) loop.tick();
    EXPECT_FALSE(show.modulation().enabled());  // off until the performer turns it on

    // The HITS chip: HIT -> INTENSITY 1.4 and HIT -> SPEED; the matrix on and the microphone asked for.
    ASSERT_EQ(show.modulation_rows().recipes().size(), 5u);
    show.modulation_rows().recipes()[3]->pressed.emit();
    ASSERT_TRUE(show.modulation().enabled());

    struct Sample {
        double intensity, speed;
        int red;  // the middle of the near-black block
    };
    std::vector<Sample> run;
    // The file lasts 6.5 s of the driver's real time; a loaded machine draws fewer frames in it, which
    // leaves each frame's hit smaller (it decays over the longer frame), so the levels below are taken
    // against the run's own peak.
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(9) && run.size() < 2000) {
        loop.tick();
        const Image picture = read_back(*app->effect_stage().texture());
        ASSERT_FALSE(picture.empty());
        run.push_back({show.effects().last_intensity(), app->lane_a().player->speed(),
                       picture.pixel(picture.width * 7 / 8, picture.height * 3 / 4)[0]});
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_TRUE(show.modulation().enabled());
    auto peak = std::max_element(run.begin(), run.end(),
                                 [](const Sample& a, const Sample& b) { return a.intensity < b.intensity; });
    ASSERT_NE(peak, run.end());
    EXPECT_GT(peak->intensity, 0.4);
    EXPECT_LE(peak->intensity, 2.0);  // the matrix's ceiling
    // The kicks rose and fell back between them, more than once.
    int rises = 0;
    bool high = false;
    for (const Sample& x : run) {
        if (!high && x.intensity > 0.6 * peak->intensity) ++rises;
        high = x.intensity > 0.6 * peak->intensity ? true : x.intensity < 0.25 * peak->intensity ? false : high;
    }
    EXPECT_GE(rises, 3);
    // The picture follows, frame by frame once the clip is on air: the block's red is the blend of its
    // plain 20 and its negative 235 by the intensity (clamped to 0..1 by the effect), dark between kicks.
    int on_air = 0, darkest = 255;
    double worst = 0.0;
    for (const Sample& x : run) {
        if (x.red == 0) continue;  // no clip yet
        ++on_air;
        darkest = std::min(darkest, x.red);
        worst = std::max(worst, std::abs(x.red - (20.0 + std::clamp(x.intensity, 0.0, 1.0) * 215.0)));
    }
    EXPECT_GT(on_air, 10);
    EXPECT_LT(darkest, 90);
    EXPECT_GT(peak->red, darkest + 60);
    EXPECT_LT(worst, 30.0);
    // Lane A's playback speed climbs on the kicks (up to 3x) and falls back between them.
    auto fastest = std::max_element(run.begin(), run.end(), [](const Sample& a, const Sample& b) {
        return a.speed < b.speed;
    });
    EXPECT_GT(fastest->speed, 1.1);
    EXPECT_LE(fastest->speed, 3.0);
    EXPECT_NE(std::find_if(fastest, run.end(), [&](const Sample& x) { return x.speed < 1.0 + (fastest->speed - 1.0) / 2; }),
              run.end());

    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    if (driver_kept.empty()) unsetenv("SDL_AUDIODRIVER"); else setenv("SDL_AUDIODRIVER", driver_kept.c_str(), 1);
}

}  // namespace
}  // namespace vxr
