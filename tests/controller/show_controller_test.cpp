// The spine with fakes: the start-up order that later steps rely on, the per-frame throttles, the
// settings round trip, the Back key's chain and the soak run's arming.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "tests/controller/controller_fakes.h"
#include "tests/support/temp_dir.h"

namespace vxr {

struct Show : ::testing::Test {
    test::TempDir dir;
    FakeClock clock;
    SceneTree tree;
    RenderGraph graph;
    RenderTarget output{graph, "OutputWorld", 1920, 1080};
    test::FakeStage stage{graph};
    test::FakeWarp warp;
    test::FakeDeck lane;
    test::FakeDeck second_lane;  // lane A of a second start
    test::FakeDeck* deck = &lane;
    test::FakeCamera camera;
    GlobalBus bus{nullptr};
    BeatClock beat{clock};
    std::vector<std::string> order;  // what the hooks saw, in order
    test::FakeSampler* sampler = nullptr;
    std::unique_ptr<ShowController> show;

    std::unique_ptr<ShowController> make() {
        ShowScene scene{&output, deck, &camera, &stage, &warp, &tree.root()};
        ShowServices svc;
        svc.bus = &bus;
        svc.beat_clock = &beat;
        svc.timers = &tree.timers();
        svc.graph = &graph;
        svc.data_dir = dir.path().string();
        svc.defer = [this](std::function<void()> fn) { tree.call_deferred(std::move(fn)); };
        svc.fps = [] { return 42.0; };
        svc.screen_size = [] { return Vec2{1920, 1080}; };
        svc.effect_table = [] {
            return std::vector<EffectSpec>{{"Off", "", false, false}, {"RGB Shift", "rgb_shift", false, false},
                                           {"Trails", "trails", true, false}};
        };
        svc.bind_library = [this](DeckEngine&) { order.push_back("bind_library"); };
        svc.make_sampler = [this] {
            auto s = std::make_unique<test::FakeSampler>();
            sampler = s.get();
            return std::unique_ptr<SoakSampler>(std::move(s));
        };
        ShowHooks hooks;
        hooks.read_settings = [this](const SectionedConfigFile&) { order.push_back("read_settings"); };
        hooks.load_sequence = [this] { order.push_back("load_sequence"); };
        hooks.build_region_compositor = [this] { order.push_back("build_region_compositor"); };
        hooks.after_first_frame = [this] { order.push_back("after_first_frame"); };
        hooks.build_outputs = [this] { order.push_back("build_outputs"); };
        return std::make_unique<ShowController>(scene, svc, hooks);
    }
    void frame(double dt = 1.0 / 60.0) {
        show->process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
    }
    std::string settings() const { return (dir.path() / "settings.cfg").string(); }
};

TEST_F(Show, StartUpRunsItsStepsInTheOrderLaterStepsRelyOn) {
    show = make();
    lane.calls.clear();
    show->start();
    const auto& log = show->startup_log();
    auto at = [&](const char* s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(at("effect_table"), at("load_settings"));
    EXPECT_LT(at("load_settings"), at("lane_a"));
    EXPECT_LT(at("lane_a"), at("bind_library"));
    EXPECT_LT(at("render_chain"), at("builders"));
    EXPECT_LT(at("builders"), at("apply_effect_and_source"));
    EXPECT_LT(at("presentation"), at("outputs"));
    // Lane A's start index is set before anything could scan; the engine starts itself.
    ASSERT_FALSE(lane.calls.empty());
    EXPECT_EQ(lane.calls[0], "set_start_index 0");
    EXPECT_EQ(std::count(lane.calls.begin(), lane.calls.end(), "scan"), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"read_settings", "load_sequence", "bind_library",
                                               "build_region_compositor", "build_outputs"}));
    frame();
    EXPECT_EQ(order.back(), "after_first_frame");  // deferred to the end of the start-up frame
    EXPECT_EQ(stage.in, lane.tex);
    EXPECT_EQ(warp.src, stage.texture());
    EXPECT_FLOAT_EQ(warp.fw, 1920.0f);
}

TEST_F(Show, WithoutThePresentationComponentTheWholeInterfaceIsStillBuilt) {
    LogCapture cap;
    show = make();
    show->start();
    EXPECT_NE(cap.text().find("[hdmi] plugin not present (desktop/editor build)"), std::string::npos);
    EXPECT_NE(show->chrome(), nullptr);
    EXPECT_EQ(show->panels().panels().size(), 3u);
    EXPECT_FALSE(show->status_bar().out_green);
}

TEST_F(Show, IntensityIsPushedOnlyWhenItMovesAndNeverIntoOff) {
    show = make();
    show->start();
    show->intensity_override = true;
    show->manual_intensity = 1.0;
    frame();
    EXPECT_TRUE(stage.uniforms.empty());  // Off has no shader

    show->effects().set_effect(1);
    frame();
    ASSERT_EQ(stage.uniforms.size(), 1u);
    show->manual_intensity = 1.004;  // exactly the epsilon (as far as doubles tell): not pushed
    frame();
    show->manual_intensity = 1.0045;
    frame();
    ASSERT_EQ(stage.uniforms.size(), 2u);
    EXPECT_NEAR(stage.uniforms[1].second, 1.0045, 1e-6);

    show->effects().set_effect(2);  // right after a change: pushed whatever its value
    frame();
    EXPECT_EQ(stage.uniforms.size(), 3u);
}

TEST_F(Show, ReadoutsRefreshOnlyWhileTheModePanelIsShown) {
    show = make();
    show->start();
    SidePanel& mode = *show->panels().panels()[0];
    auto readout = [&] {
        for (auto& r : mode.rows())
            if (r.caption == "Intensity out") return r.readout;
        return std::string("?");
    };
    show->intensity_override = true;
    show->manual_intensity = 2.5;
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(readout(), "0.00");
    show->nav().toggle_mode_panel();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(readout(), "2.50");
}

TEST_F(Show, FrameRateLabelTurnsRedBelowFifty) {
    show = make();
    show->start();
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(show->status_bar().fps, "FPS 42");
    EXPECT_TRUE(show->status_bar().fps_red);
}

TEST_F(Show, SettingsAreWrittenAfterAChangeAndReadBackOnTheNextStart) {
    lane.pool = {"/clips/a.mp4", "/clips/b.mp4", "/clips/c.mp4"};
    show = make();
    show->start();
    lane.play_index(0);
    show->effects().set_effect(2);
    lane.next_clip();
    lane.next_clip();
    frame(1.0);
    EXPECT_FALSE(std::filesystem::exists(settings()));
    frame(0.6);
    ASSERT_TRUE(std::filesystem::exists(settings()));
    {
        SectionedConfigFile f;
        ASSERT_TRUE(f.load(settings()).ok());
        f.set("perf", "s4_run", std::string("../../etc/x"));
        f.set("perf", "s4_delay", 0.0);
        f.set("mine", "hand_edited", std::string("kept"));
        ASSERT_TRUE(f.save(settings()));
    }
    show.reset();
    deck = &second_lane;
    show = make();
    show->start();
    EXPECT_EQ(second_lane.start, 2);
    EXPECT_EQ(show->effects().index(), 2);
    EXPECT_EQ(show->nav().cell(NavCellId::FX).value, "TRAILS");
    frame();  // the soak run with no delay starts at once, under a safe name
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->run, "etcx");
    EXPECT_EQ(sampler->ctx.size(), 12u);
    show->mark_dirty();
    show->on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_text("mine", "hand_edited", ""), "kept");
}

TEST_F(Show, AMalformedSettingsFileIsKeptAsBadAndEveryDefaultHolds) {
    {
        std::ofstream out(settings());
        out << "[deck]\neffect = = 7\n";
    }
    show = make();
    show->start();
    EXPECT_TRUE(std::filesystem::exists(settings() + ".bad"));
    EXPECT_EQ(show->effects().index(), 0);
    EXPECT_EQ(show->deck_source().source(), ClipSource::VIDEO);
}

TEST_F(Show, BackClosesADialogThenAPanelThenRefuses) {
    show = make();
    show->start();
    show->nav().toggle_fx_panel();
    show->chrome()->note("HELLO", "x");
    show->on_back_requested();
    EXPECT_FALSE(show->chrome()->any_open());
    EXPECT_NE(show->nav().open_panel(), nullptr);
    show->on_back_requested();
    EXPECT_EQ(show->nav().open_panel(), nullptr);
    show->on_back_requested();
    EXPECT_EQ(show->status().text(), "BACK IS DISABLED \u2014 HOME OR RECENTS TO LEAVE");
}

TEST_F(Show, LaneAEventsReachTheStatusBarAndLine) {
    show = make();
    show->start();
    lane.clip_missing.emit("/data/clips");
    EXPECT_EQ(show->status_bar().clip, "NO CLIPS");
    EXPECT_EQ(show->status().text(), "NO CLIPS FOUND IN:\n/data/clips\n\nCOPY .MP4 FILES THERE, THEN RESCAN.");
    lane.pool = {"/clips/one.mp4", "/clips/two.mp4"};
    lane.clips_ready.emit(2);
    EXPECT_EQ(show->status().text(), "2 CLIP(S) LOADED");
    lane.play_index(1);
    EXPECT_EQ(show->status_bar().clip, "CLIP 2/2 \u00B7 two.mp4");
    EXPECT_TRUE(show->settings_flush().dirty());
}

TEST_F(Show, KeysAndCellsStepTheDeckAndTheEffects) {
    lane.pool = {"/clips/one.mp4", "/clips/two.mp4"};
    show = make();
    show->start();
    lane.play_index(0);
    InputEvent right;
    right.type = InputType::KEY;
    right.pressed = true;
    right.key = keys::RIGHT;
    show->on_key(right);
    EXPECT_EQ(lane.current, 1);
    right.echo = true;  // repeats do nothing
    show->on_key(right);
    EXPECT_EQ(lane.current, 1);
    show->nav().press(static_cast<int>(NavCellId::PREV));
    EXPECT_EQ(lane.current, 0);
    InputEvent space;
    space.type = InputType::KEY;
    space.pressed = true;
    space.key = keys::SPACE;
    show->on_key(space);
    EXPECT_EQ(show->effects().index(), 1);
    EXPECT_EQ(show->status().text(), "EFFECT: RGB SHIFT");
    show->nav().press(static_cast<int>(NavCellId::SRC));
    EXPECT_EQ(show->deck_source().source(), ClipSource::CAMERA);
    EXPECT_EQ(show->nav().cell(NavCellId::SRC).value, "CAMERA");
}

}  // namespace vxr
