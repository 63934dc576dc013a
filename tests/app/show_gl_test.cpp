// The show end to end, in process: the app's own object graph (app/show_app.h) on a headless GL context,
// frames stepped on a fake clock with a temporary data folder. The decoders run on their own threads, so
// each wait below polls frames for a bounded number of steps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "controller/kit/engine_adapters.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/camera_engine.h"
#include "engine/clip_engine.h"
#include "engine/clip_library.h"
#include "engine/mask_overlay.h"
#include "platform/gfx/image_codec.h"
#include "engine/shader_slot.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "ui/j6_dialog.h"
#include "platform/ui/ui_root.h"
#include "platform/gfx/read_back.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

struct ShowRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    ShowRun(GfxDevice& gfx, const std::filesystem::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        env.demo_dir = VXR_SOURCE_DIR "/demo_clips";
        app = ShowApp::build(env);
    }
    ~ShowRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frame(std::int64_t usec = 33'333) {
        clock.advance_usec(usec);
        loop.tick();
    }
    // Steps frames until `done` holds, giving the decoder threads real time between frames.
    bool until(const std::function<bool()>& done) {
        return test::step_until([&] { frame(); }, done);
    }
    ShowController& show() { return app->controller(); }
    std::string clip() { return show().status_bar().clip(); }
};

double mean_level(const Image& img) {
    double sum = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) sum += img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2];
    return img.rgba.empty() ? 0.0 : sum / (img.rgba.size() / 4 * 3);
}

// The mean level of rows [y0, y1) of an image.
double band_level(const Image& img, int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto* px = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            sum += px[0] + px[1] + px[2];
        }
    return sum / (static_cast<double>(y1 - y0) * img.width * 3);
}

double mean_diff(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / a.rgba.size();
}

}  // namespace

class ShowGl : public test::GlTest {};

TEST_F(ShowGl, DemoClipsPlayThroughTheChainAndTheSettingsSurviveARestart) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    test::TempDir data;
    {
        ShowRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        // Demo clips installed into the app's clips folder, the first on air.
        ASSERT_TRUE(run.until([&] { return run.clip().rfind("CLIP 1/", 0) == 0; })) << run.clip();
        int installed = 0;
        for (auto& e : std::filesystem::directory_iterator(data.path() / "clips"))
            installed += e.path().extension() == ".mp4";
        EXPECT_GE(installed, 8);

        // The output picture is not black and moves.
        ASSERT_TRUE(run.until([&] { return mean_level(read_back(run.app->output_world())) > 8.0; }));
        Image a = read_back(run.app->output_world());
        for (int i = 0; i < 10; ++i) run.frame();
        Image b = read_back(run.app->output_world());
        EXPECT_GT(mean_diff(a, b), 0.5);

        // NEXT cell, then the RIGHT key.
        run.show().nav().press(NavCellId::NEXT);
        EXPECT_TRUE(run.until([&] { return run.clip().rfind("CLIP 2/", 0) == 0; })) << run.clip();
        InputEvent right;
        right.type = InputType::KEY;
        right.pressed = true;
        right.key = keys::RIGHT;
        run.tree.dispatch_input(right);
        EXPECT_TRUE(run.until([&] { return run.clip().rfind("CLIP 3/", 0) == 0; })) << run.clip();

        // An effect changes the picture against its own input.
        auto& fx = run.show().effects();
        int solarize = -1;
        for (int i = 0; i < fx.count(); ++i)
            if (fx.table()[i].name == "Solarize" || fx.table()[i].name == "RGB Shift") solarize = i;
        ASSERT_GE(solarize, 0);
        run.frame();
        Image plain = read_back(run.app->output_world());
        fx.set_effect(solarize);
        for (int i = 0; i < 3; ++i) run.frame();
        Image with_fx = read_back(run.app->output_world());
        EXPECT_GT(mean_diff(plain, with_fx), 0.5);

        // Written 1.5 s of frame time after the change.
        std::filesystem::path cfg = data.path() / "settings.cfg";
        for (int i = 0; i < 60 && !std::filesystem::exists(cfg); ++i) run.frame();
        ASSERT_TRUE(std::filesystem::exists(cfg));

    }
    {
        // A second start restores the clip and the effect.
        ShowRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        EXPECT_TRUE(run.until([&] { return run.clip().rfind("CLIP 3/", 0) == 0; })) << run.clip();
        EXPECT_NE(run.show().effects().index(), 0);
    }
    {
        std::ofstream(data.path() / "settings.cfg") << "[deck\nnot a config\n";
        ShowRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        EXPECT_TRUE(std::filesystem::exists(data.path() / "settings.cfg.bad"));
        EXPECT_TRUE(run.until([&] { return run.clip().rfind("CLIP 1/", 0) == 0; })) << run.clip();

        // The clip grid reads the app's own library: the demo clips; a tap's answer plays one on lane A.
        DeckViews& views = run.show().deck_views();
        views.toggle();
        ASSERT_TRUE(views.shown());
        ASSERT_TRUE(run.until([&] { return views.grid()->shown_ids().size() >= 8; }));
        views.on_grid_clip_activated(run.app->library().id_for_path(run.app->lane_a().clips.at(4)));
        EXPECT_TRUE(run.until([&] { return run.clip().rfind("CLIP 5/", 0) == 0; })) << run.clip();
        EXPECT_TRUE(views.handle_back());
        EXPECT_FALSE(views.shown());
    }
}

// Which offscreen targets draw: only those on air. The camera's while the deck shows it, the history and
// slit-scan buffers while their effect is chosen; lane A's decoder on air every frame.
TEST_F(ShowGl, RenderTargetsDrawOnlyWhileOnAir) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    ShowRun run(*gfx, data.path());
    ASSERT_TRUE(run.until([&] { return run.clip().rfind("CLIP 1/", 0) == 0; })) << run.clip();
    auto drawn = [&](RenderTarget* t) {
        auto order = gfx->graph().frame_order();
        return t && std::find(order.begin(), order.end(), t) != order.end();
    };
    ShaderSlot& stage = run.app->effect_stage();
    EXPECT_TRUE(drawn(&stage.target()));
    EXPECT_TRUE(drawn(&run.app->output_world()));
    EXPECT_FALSE(drawn(&run.app->camera().target()));
    EXPECT_NE(drawn(&run.app->lane_a().target_a()), drawn(&run.app->lane_a().target_b()));  // one on air

    auto& fx = run.show().effects();
    fx.set_effect(effect_index("Trails"));
    run.frame();
    EXPECT_TRUE(drawn(stage.history_target()));
    fx.set_effect(effect_index("Slit-Scan"));
    run.frame();
    EXPECT_FALSE(drawn(stage.history_target()));
    EXPECT_TRUE(stage.slices_enabled());  // its ring draws one band a frame (once each), nested in the stage
    EXPECT_EQ(stage.slice_bands(), 32);
    fx.set_effect(effect_index("Bloom"));
    run.frame();
    EXPECT_FALSE(stage.slices_enabled());
    for (int k = 0; k < 2; ++k) {
        ASSERT_NE(stage.slice_target(k), nullptr);
        EXPECT_EQ(stage.slice_target(k)->update_mode(), UpdateMode::DISABLED);
    }

    // The deck camera on a machine without one: the camera draws while it is tried, then its failure
    // returns the deck to clips (saved so) and offers a retry.
    if (std::filesystem::exists("/dev/video0")) return;
    run.show().deck_source().cycle_source();
    EXPECT_EQ(run.show().deck_source().source(), ClipSource::CAMERA);
    for (int i = 0; i < 40 && !J6Dialog::topmost(*run.app->ui_layer()); ++i) run.frame(250'000);
    J6Dialog* d = J6Dialog::topmost(*run.app->ui_layer());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title_label()->text(), "CAMERA UNAVAILABLE");
    EXPECT_EQ(run.show().deck_source().source(), ClipSource::VIDEO);
    EXPECT_EQ(stage.input(), run.app->lane_a().active_texture());
    run.frame();
    EXPECT_FALSE(drawn(&run.app->camera().target()));
    // Pause writes the pending settings at once: the deck's source is clips again.
    run.show().on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((data.path() / "settings.cfg").string()).ok());
    EXPECT_EQ(f.get_int("deck", "source", -1), 0);
    EXPECT_TRUE(f.get_bool("help", "tour_seen", false));  // what was there stays
}

// regions.cfg's image mask shows over the output from the start; pause writes its pending change.
TEST_F(ShowGl, TheSavedImageMaskCoversTheOutputAndPauseWritesItsPendingChange) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    // Black (hide) over the top half, white (show) below.
    Image im = Image::blank(8, 8, 255, 255, 255, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) im.pixel(x, y)[0] = im.pixel(x, y)[1] = im.pixel(x, y)[2] = 0;
    auto png = encode_png(im);
    std::filesystem::path mask_png = data.path() / "wall.png";
    std::ofstream(mask_png, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    std::ofstream(data.path() / "regions.cfg") << "[raster_mask]\npath = \"" << mask_png.string() << "\"\n";

    ShowRun run(*gfx, data.path());
    ASSERT_NE(run.app->mask_overlay(), nullptr);
    EXPECT_TRUE(run.app->mask_overlay()->visible());
    ASSERT_TRUE(run.until([&] { return band_level(read_back(run.app->output_world()), 600, 1080) > 8.0; }));
    Image out = read_back(run.app->output_world());
    EXPECT_LT(band_level(out, 0, 480), 1.0);  // hidden by the mask
    EXPECT_GT(band_level(out, 600, 1080), 8.0);

    run.app->mask_overlay()->set_opacity(0.25f);
    run.app->mask_overlay()->save_debounced();
    run.show().on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((data.path() / "regions.cfg").string()).ok());
    EXPECT_DOUBLE_EQ(f.get_real("raster_mask", "opacity", 1.0), 0.25);
    EXPECT_EQ(f.get_text("raster_mask", "path", ""), mask_png.string());
}

}  // namespace vxr
