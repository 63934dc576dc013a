// The show's frame skips the passes that do no visible work, as the running app reaches them: at full
// quality with the effect Off the effect stage stands in for the deck's picture and the output world is the
// same picture, pixel for pixel, as when the stage draws; an effect, a smaller quality, the test grid or
// drawn regions bring the stage's pass back. The output world itself always draws. Decoders keep their
// pictures between their clips' frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>

#include "app/show_app.h"
#include "controller/deck/effect_chain.h"
#include "controller/deck/render_route.h"
#include "controller/kit/effect_table.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/region_compositor.h"
#include "engine/shader_slot.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// Whether the output world shows a picture (not the black of an empty frame).
bool picture_shows(test::AppRun& run) {
    Image im = read_back(run.app->output_world());
    long sum = 0;
    for (std::size_t i = 0; i < im.rgba.size(); i += 4) sum += im.rgba[i] + im.rgba[i + 1] + im.rgba[i + 2];
    return !im.rgba.empty() && sum / static_cast<long>(im.rgba.size() / 4) > 24;
}

int differing(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2] ||
             a.rgba[i + 3] != b.rgba[i + 3];
    return n;
}

void write_settings(const std::filesystem::path& dir, int quality) {
    SectionedConfigFile f;
    f.set("help", "tour_seen", true);
    f.set("deck", "quality", static_cast<std::int64_t>(quality));
    f.save((dir / "settings.cfg").string());
}

}  // namespace

class FrameCostGl : public test::GlTest {};

TEST_F(FrameCostGl, AtFullQualityWithTheEffectOffTheStageStandsInWithTheSamePicture) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    test::TempDir data;
    write_settings(data.path(), 0);
    test::AppRun run(*gfx, data.path(), [](ShowAppEnv& env) { env.demo_dir = VXR_SOURCE_DIR "/demo_clips"; });
    ASSERT_TRUE(run.until([&] { return picture_shows(run); }));
    ShaderSlot& stage = run.app->effect_stage();
    run.frame();
    EXPECT_TRUE(stage.passes_through());
    const std::uint64_t output_frames = run.app->output_world().frames_drawn();

    // The clock held, so the deck shows the same decoded picture: with the stage drawing (an overlay of
    // nothing visible makes it draw), the output world is the same to the last pixel.
    run.frame(0);
    const Image passed = read_back(run.app->output_world());
    stage.set_overlay([](Canvas& c) { c.draw_rect({0, 0, 1, 1}, Color{0, 0, 0, 0}); });
    run.frame(0);
    EXPECT_FALSE(stage.passes_through());
    const Image drawn = read_back(run.app->output_world());
    EXPECT_EQ(differing(passed, drawn), 0);
    stage.set_overlay({});
    run.frame(0);
    EXPECT_TRUE(stage.passes_through());
    EXPECT_GT(run.app->output_world().frames_drawn(), output_frames);  // the output world always draws

    // An effect brings the stage's pass back; Off again lets it stand in.
    EffectChain& fx = run.app->controller().effects();
    fx.set_effect(1);
    run.frame();
    EXPECT_FALSE(stage.passes_through());
    fx.set_effect(0);
    run.frame();
    EXPECT_TRUE(stage.passes_through());

    // Drawn regions: the stage reads the mask world, an opaque output-sized picture, and still stands in.
    RegionCompositor* regions = run.app->region_compositor();
    ASSERT_NE(regions, nullptr);
    regions->add_region({{100, 100}, {700, 100}, {700, 500}, {100, 500}});
    run.app->controller().route().refresh_region_routing();
    run.frame(0);  // the mask world's first picture: the stage draws while it has none yet
    run.frame(0);
    ASSERT_TRUE(run.app->controller().route().masks_own());
    const Image with_region = read_back(run.app->output_world());
    EXPECT_TRUE(stage.passes_through());
    stage.set_overlay([](Canvas& c) { c.draw_rect({0, 0, 1, 1}, Color{0, 0, 0, 0}); });
    run.frame(0);
    EXPECT_EQ(differing(with_region, read_back(run.app->output_world())), 0);
}

// The demo clips run at 30 fps; stepped at 60, the deck's decoder and a region's keep their pictures in
// the frames between, and a kept picture is the one a draw would give, to the last pixel.
TEST_F(FrameCostGl, BetweenAClipsFramesTheDecodersKeepTheSamePictures) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    test::TempDir data;
    write_settings(data.path(), 0);
    test::AppRun run(*gfx, data.path(), [](ShowAppEnv& env) { env.demo_dir = VXR_SOURCE_DIR "/demo_clips"; });
    ASSERT_TRUE(run.until([&] { return picture_shows(run); }));
    RenderTarget* deck = nullptr;
    for (RenderTarget* t : gfx->graph().order())
        if (t->name() == "DecoderA") deck = t;
    ASSERT_NE(deck, nullptr);
    RegionCompositor* regions = run.app->region_compositor();
    ASSERT_NE(regions, nullptr);
    regions->add_region({{100, 100}, {700, 100}, {700, 500}, {100, 500}});
    ASSERT_TRUE(regions->set_clip(0, VXR_SOURCE_DIR "/demo_clips/vxr_loop_03.mp4"));
    run.app->controller().route().refresh_region_routing();
    RenderTarget& region = *regions->region(0)->vp;

    const std::uint64_t deck_kept = deck->frames_kept(), region_kept = region.frames_kept();
    ASSERT_TRUE(test::step_until([&] { run.frame(16'667); },
                                 [&] { return deck->frames_kept() > deck_kept + 2 && region.frames_kept() > region_kept + 2; }));

    // Held clock: both keep; made to draw again, the output is the same.
    run.frame(0);
    const std::uint64_t kept_now = deck->frames_kept();
    run.frame(0);
    EXPECT_GT(deck->frames_kept(), kept_now);
    const Image kept = read_back(run.app->output_world());
    for (RenderTarget* t : {deck, &region}) t->set_draw(t->draw_fn());  // no keep check: they draw
    run.frame(0);
    EXPECT_EQ(differing(kept, read_back(run.app->output_world())), 0);
}

// A lower quality never costs more than full: with the effect Off the stage stands in at every quality, so
// a frame draws the same passes as at full; with an effect on, the stage and any target of the effect's own
// draw at the quality's size.
TEST_F(FrameCostGl, AtEveryQualityTheEffectOffAddsNoPassAndAnEffectDrawsAtTheQualitySize) {
    if (!std::filesystem::exists(VXR_SOURCE_DIR "/demo_clips")) GTEST_SKIP() << "run scripts/make-demo-clips";
    const struct {
        int quality, width;
    } qualities[] = {{0, 1920}, {1, 1280}, {2, 960}};
    std::multiset<std::string> full_passes;
    for (const auto& q : qualities) {
        SCOPED_TRACE(q.quality);
        test::TempDir data;
        write_settings(data.path(), q.quality);
        test::AppRun run(*gfx, data.path(), [](ShowAppEnv& env) { env.demo_dir = VXR_SOURCE_DIR "/demo_clips"; });
        ASSERT_TRUE(run.until([&] { return picture_shows(run); }));
        run.frame();
        run.frame(0);  // the clock held: the decoders keep their pictures, so every frame draws alike
        std::multiset<std::string> passes;
        gfx->graph().set_pass_probe([&](const RenderTarget* t, bool after) {
            if (after && t) passes.insert(t->name());
        });
        run.frame(0);
        gfx->graph().set_pass_probe(nullptr);
        ShaderSlot& stage = run.app->effect_stage();
        EXPECT_EQ(stage.width(), q.width);
        EXPECT_TRUE(stage.passes_through());
        if (q.quality == 0) full_passes = passes;
        else EXPECT_EQ(passes, full_passes);

        run.app->controller().effects().set_effect(1);
        run.frame();
        EXPECT_FALSE(stage.passes_through());
        EXPECT_EQ(stage.texture()->width(), q.width);

        // The effects that draw more than one pass or read their input many times: whatever they add to
        // the frame's passes draws at the quality's size, never the output's.
        for (const char* name : {"Bloom", "Feedback", "Trails", "Slit-Scan"}) {
            SCOPED_TRACE(name);
            run.app->controller().effects().set_effect(effect_index(name));
            run.frame();
            run.frame(0);
            std::multiset<std::string> added;
            gfx->graph().set_pass_probe([&](const RenderTarget* t, bool after) {
                if (!after || !t || passes.count(t->name())) return;
                added.insert(t->name());
                EXPECT_EQ(t->width(), q.width) << t->name();
                EXPECT_EQ(t->texture()->width(), q.width) << t->name();
            });
            run.frame(0);
            gfx->graph().set_pass_probe(nullptr);
            EXPECT_EQ(added.count("effect_stage"), 1u);
        }
    }
}

}  // namespace vxr
