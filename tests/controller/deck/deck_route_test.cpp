// The deck source and the render route: which picture reaches the effect stage, which targets draw, and
// in which order, as the source, the regions and lane B change.
#include <gtest/gtest.h>

#include <algorithm>

#include "controller/deck/deck_source.h"
#include "controller/settings/settings_file.h"
#include "controller/deck/render_route.h"
#include "controller/kit/status_line.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"

namespace vxr {

// Runs the real DeckSource and RenderRoute over fakes and a graph without a backend, so the tests
// compare texture pointers, update modes and frame order, not pixels. DeckSource chooses between
// lane A and the camera. RenderRoute hands that picture to the stage directly, or to the
// compositor when the mask world is in use, and puts the mix in lane A's place once lane B is
// live. The nested ports answer from flags on the fixture, and a test that flips one then
// refreshes the route or switches the source. mask, mix and lane_b are null until their add_
// helper has run.
struct DeckRoute : ::testing::Test {
    RenderGraph graph;  // no backend: ordering and update modes only
    RenderTarget output{graph, "OutputWorld", 1920, 1080};
    test::FakeStage stage{graph};
    test::FakeWarp warp;
    test::FakeDeck lane;
    test::FakeCamera camera;
    test::FakeDialogs dialogs;
    Timers timers;
    StatusLine status{timers};
    // route and deck refer to each other, so one has to be named before it is built. The
    // RenderRoute constructor may only keep the reference to deck, not call through it.
    RenderRoute route{stage, warp, graph, deck};
    DeckSource deck{lane, camera, stage, route, status, dialogs};
    int dirty = 0;

    // Optional neighbours.
    struct Regions : RegionsPort {
        // Reaches back to the fixture, whose regions flag stands for the region list (one region
        // or none) and whose compositor_src records the last source handed over.
        DeckRoute& t;
        explicit Regions(DeckRoute& test) : t(test) {}
        void build_compositor(const EffectList&, std::shared_ptr<Texture>) override {}
        void build_mask_overlay() override {}
        RenderTarget& world() override { return *t.mask; }
        bool has_regions() const override { return t.regions; }
        int region_count() const override { return t.regions ? 1 : 0; }
        void set_source(std::shared_ptr<Texture> s) override { t.compositor_src = std::move(s); }
        void set_intensity(float) override {}
        void flush_pending_save() override {}
    } regions_port{*this};
    // Lane B counts as armed when the fixture's flag says so, and the texture is that of the mix
    // target, so add_mix_world() must come before this port is used.
    struct Mix : MixPort {
        DeckRoute& t;
        std::shared_ptr<Texture> deck_a;
        explicit Mix(DeckRoute& test) : t(test) {}
        RenderTarget& world() override { return *t.mix; }
        bool lane_b_armed() const override { return t.armed; }
        std::shared_ptr<Texture> texture() const override { return t.mix->texture(); }
        void set_deck_a(std::shared_ptr<Texture> tex) override { deck_a = std::move(tex); }
    } mix_port{*this};
    // Counts aborts and entries. abort() also closes the wizard, so active() turns false as soon
    // as it returns, while enter() leaves the flag alone.
    struct Wizard : CalibrationPort {
        DeckRoute& t;
        explicit Wizard(DeckRoute& test) : t(test) {}
        bool active() const override { return t.calib_open; }
        void abort() override { ++t.calib_aborts, t.calib_open = false; }
        void enter() override { ++t.calib_entries; }
    } wizard{*this};
    // The extra targets are declared after graph, so they are destroyed before the graph they were
    // created in.
    std::unique_ptr<RenderTarget> mask;
    bool regions = false;
    std::shared_ptr<Texture> compositor_src;
    std::unique_ptr<RenderTarget> mix, lane_b;
    bool armed = false;
    bool calib_open = false;
    int calib_aborts = 0, calib_entries = 0;

    void SetUp() override {
        stage.target().set_parent(&output);
        // Counts the requests to save settings, so a test can tell how many source changes were
        // reported.
        deck.settings_changed.connect([this] { ++dirty; });
        deck.set_calibration(wizard);
    }
    // Creating the mask world after the stage matters: when it draws first, that comes from the
    // route's ordering and not from the order of creation.
    void add_mask_world() {
        mask = std::make_unique<RenderTarget>(graph, "MaskWorld", 1920, 1080);
        mask->set_parent(&output);  // added last, after the stage
        route.set_regions(regions_port);
    }
    // The mix starts disabled, so a test that finds it on ALWAYS knows the route switched it on.
    // Both route and deck must be given the port.
    void add_mix_world() {
        lane_b = std::make_unique<RenderTarget>(graph, "DeckB", 1280, 720);
        lane_b->set_parent(&output);
        mix = std::make_unique<RenderTarget>(graph, "MixWorld", 1920, 1080);
        mix->set_parent(&output);
        mix->set_update_mode(UpdateMode::DISABLED);
        mix->add_dependency(lane_b.get());  // deck B's decoder feeds the mix
        route.set_mix(mix_port);
        deck.set_mix(mix_port);
    }
    // Position in the graph's frame order, where a smaller number draws earlier. A target that is
    // not in the order gives -1, which is below every real position.
    int pos(RenderTarget* t) {
        auto order = graph.frame_order();
        auto it = std::find(order.begin(), order.end(), t);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }
};

// No regions or mix port is set here, so this also covers a route whose optional neighbours are
// absent.
TEST_F(DeckRoute, WithoutRegionsTheSourceGoesStraightIntoTheStage) {
    route.refresh_output_source();
    EXPECT_EQ(stage.in, lane.tex);
    EXPECT_EQ(warp.src, stage.texture());
    EXPECT_EQ(stage.target().update_mode(), UpdateMode::ALWAYS);
}

TEST_F(DeckRoute, RegionsOrTheOpenEditorPutTheMaskWorldBeforeTheStage) {
    add_mask_world();
    // With the port set but no regions and the editor closed, the mask world is bypassed and does
    // not draw.
    route.refresh_output_source();
    EXPECT_EQ(mask->update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(stage.in, lane.tex);

    // The open editor is enough by itself: the stage reads the mask world, and lane A's picture
    // moves to the compositor's input.
    route.set_mask_edit_active(true);  // editor open, no regions yet
    route.refresh_output_source();
    EXPECT_EQ(stage.in, mask->texture());
    EXPECT_EQ(compositor_src, lane.tex);
    EXPECT_LT(pos(mask.get()), pos(&stage.target()));

    route.set_mask_edit_active(false);
    // This narrower refresh must undo the whole detour: the stage goes back to lane A, the mask
    // world stops drawing, and the last region intensity reads -1.
    route.refresh_region_routing();
    EXPECT_EQ(stage.in, lane.tex);
    EXPECT_EQ(mask->update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(route.last_region_intensity(), -1.0f);
}

TEST_F(DeckRoute, CameraWhileRegionsOwnFeedsTheCompositorAndLeavesTheStageOnTheMask) {
    add_mask_world();
    regions = true;
    // No refresh follows, because set_source() reroutes by itself. Only the compositor's input
    // changes; the stage keeps reading the mask world.
    deck.set_source(ClipSource::CAMERA);
    EXPECT_TRUE(camera.running);
    EXPECT_EQ(stage.in, mask->texture());
    EXPECT_EQ(compositor_src, camera.tex);
    EXPECT_EQ(status.text(), "SOURCE: CAMERA");
    deck.set_source(ClipSource::VIDEO);
    EXPECT_FALSE(camera.running);
    EXPECT_EQ(compositor_src, lane.tex);
    // One settings change for each of the two switches, to the camera and back.
    EXPECT_EQ(dirty, 2);
}

TEST_F(DeckRoute, SwapsOfLaneAFollowOnlyWhileTheDeckShowsClips) {
    route.refresh_output_source();
    auto swapped = std::make_shared<Texture>();
    // Lane A's new texture must reach the stage at once, or the output would keep showing the old
    // one.
    deck.on_active_texture_changed(swapped);
    EXPECT_EQ(stage.in, swapped);
    deck.set_source(ClipSource::CAMERA);
    // While the camera is the source, a swap in lane A must not replace the camera's picture on
    // the stage.
    deck.on_active_texture_changed(std::make_shared<Texture>());
    EXPECT_EQ(stage.in, camera.tex);
}

TEST_F(DeckRoute, TheMixIsUsedOnlyAfterItHasDrawnAFrameAndStopsForTheCamera) {
    add_mask_world();
    add_mix_world();
    regions = true;
    armed = true;
    // Arming lane B starts the mix drawing, but it is not live until a frame has been rendered.
    // Until then lane A stays on the compositor, so no empty picture is shown.
    route.refresh_output_source();
    EXPECT_FALSE(route.lane_b_live());
    EXPECT_EQ(mix->update_mode(), UpdateMode::ALWAYS);
    EXPECT_EQ(compositor_src, lane.tex);  // not the undrawn mix
    graph.render_frame();                 // the warm-up frame
    EXPECT_TRUE(route.lane_b_live());
    EXPECT_EQ(compositor_src, mix->texture());
    // The targets were added as stage, mask, lane B, mix, yet must draw as lane B, mix, mask,
    // stage, so that each one reads a picture made in the same frame.
    EXPECT_LT(pos(lane_b.get()), pos(mix.get()));
    EXPECT_LT(pos(mix.get()), pos(mask.get()));
    EXPECT_LT(pos(mask.get()), pos(&stage.target()));

    // Lane B is still armed, but the camera takes the mix out of the path, so the mix stops
    // drawing.
    deck.set_source(ClipSource::CAMERA);
    EXPECT_EQ(mix->update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(compositor_src, camera.tex);
    deck.set_source(ClipSource::VIDEO);
    EXPECT_FALSE(route.lane_b_live());  // warms up again first
    graph.render_frame();
    EXPECT_TRUE(route.lane_b_live());

    armed = false;
    route.refresh_output_source();
    EXPECT_EQ(compositor_src, lane.tex);  // lane A at once, not a frozen mix
    EXPECT_EQ(mix->update_mode(), UpdateMode::DISABLED);
}

TEST_F(DeckRoute, AFailingCameraFallsBackToClipsAndOffersARetry) {
    deck.set_source(ClipSource::CAMERA);
    // The failure is reported by hand. The deck must stop the camera and put lane A back on the
    // stage before the user answers the dialog.
    deck.on_camera_failed("no camera feed");
    EXPECT_EQ(deck.source(), ClipSource::VIDEO);
    EXPECT_FALSE(camera.running);
    EXPECT_EQ(stage.in, lane.tex);
    ASSERT_EQ(dialogs.open.size(), 1u);
    EXPECT_EQ(dialogs.open[0].title, "CAMERA UNAVAILABLE");
    EXPECT_EQ(dialogs.open[0].body, "no camera feed");
    // Stops the test here if no retry was given, since the next line calls it.
    ASSERT_TRUE(dialogs.open[0].retry);
    dialogs.open[0].retry();
    EXPECT_EQ(deck.source(), ClipSource::CAMERA);
    // The first switch and the retry each start the camera once.
    EXPECT_EQ(camera.starts, 2);
}

TEST_F(DeckRoute, ACameraFailureDuringCalibrationAbortsItAndRetryReopensIt) {
    deck.set_source(ClipSource::CAMERA);
    // Set after the switch to the camera, so the failure finds the wizard open and takes the
    // calibration path.
    calib_open = true;
    deck.on_camera_failed("busy");
    EXPECT_EQ(calib_aborts, 1);
    EXPECT_EQ(deck.source(), ClipSource::VIDEO);
    ASSERT_EQ(dialogs.open.size(), 1u);
    // Here retry enters calibration again and does not select the camera as in the test above, so
    // the deck's source stays on VIDEO.
    dialogs.open[0].retry();
    EXPECT_EQ(calib_entries, 1);
    EXPECT_EQ(deck.source(), ClipSource::VIDEO);
}

TEST_F(DeckRoute, AStoredDriveSourceReadsAsVideo) {
    SettingsRecord r;
    // A stored 1 is still accepted but gives VIDEO, while a stored 2 below gives CAMERA.
    r.deck.source = 1;
    deck.apply_settings(r);
    EXPECT_EQ(deck.source(), ClipSource::VIDEO);
    r.deck.source = 2;
    deck.apply_settings(r);
    EXPECT_EQ(deck.source(), ClipSource::CAMERA);
}

}  // namespace vxr
