// The spine with fakes: the start-up order that later steps rely on, the per-frame throttles, the
// settings round trip, the Back key's chain, the tour, the soak run's arming and the interface it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/engine_adapters.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "platform/audio/capture_bus.h"
#include "platform/os/log.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/text_field.h"
#include "platform/ui/ui_root.h"
#include "core/storage.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/ui/deck_fixture.h"
#include "tests/controller/fake_probe.h"
#include "tests/native/presentation_fake.h"
#include "tests/support/temp_dir.h"
#include "ui/help_text.h"
#include "ui/j6_dialog.h"

namespace vxr {

// The later concerns as the spine calls them, each noting its start-up calls in `order`.
struct Noted {
    std::vector<std::string>* order;
    void note(const char* what) const { order->push_back(what); }
};
struct NotedWarpEditor : WarpEditorPort, Noted {
    std::optional<WarpNavState> state;
    explicit NotedWarpEditor(std::vector<std::string>* o) : Noted{o} {}
    bool open = false;  // takes Back once while open
    int backs = 0;
    void build() override { note("build_warp_editor"); }
    void after_first_frame() override { note("after_first_frame"); }
    bool back() override {
        if (!open) return false;
        ++backs;
        open = false;
        return true;
    }
    void enter() override {}
    std::optional<WarpNavState> nav_state() const override { return state; }
    bool active() const override { return open; }
};
struct NotedMaskEditor : MaskEditorPort {
    std::string state;
    void enter() override {}
    std::string nav_state() const override { return state; }
};
struct NotedCalibration : CalibrationPort, Noted {
    explicit NotedCalibration(std::vector<std::string>* o) : Noted{o} {}
    void build() override { note("build_calibration"); }
    bool active() const override { return false; }
    void abort() override {}
    void enter() override {}
};

struct Show : test::ShowRig {
    test::FakeDeck second_lane;  // lane A of a second start
    test::FakeDeck* deck = &lane;
    VextrelPresentation* presentation = nullptr;
    // The app's side as the tests set and read it: the rig's host's fields.
    double& fps = host.fps_value;
    Vec2& screen = host.screen;
    int& max_fps = host.max_fps_value;  // the frame loop's limit the heat watch sets
    std::vector<std::string> order;  // what the later concerns saw, in order
    long recues_at_bind = -1;        // lane A's re-cues when the library was bound
    test::FakeSampler* sampler = nullptr;
    bool real_sampler = false;  // the frame sampler that writes the log
    std::unique_ptr<AndroidProbe> probe;  // none: no heat watch
    GlobalBus* use_bus = nullptr;  // a bus fed by a capture, instead of the silent one
    test::FakeLaneBMaker lane_b_maker{graph};
    NotedWarpEditor warp_editor{&order};
    NotedMaskEditor mask_editor;
    NotedCalibration calibration{&order};

    Show() {
        tree.set_input_handler(ui);
        regions.order = &order;
        fps = 42.0;
        host.order = &order;
        host.on_bind = [this] { recues_at_bind = std::count(deck->calls.begin(), deck->calls.end(), "recue"); };
        host.sampler = [this]() -> std::unique_ptr<SoakSampler> {
            if (real_sampler) return std::make_unique<FrameSamplerSoak>(std::make_unique<FrameSampler>(dir.path(), clock));
            auto f = std::make_unique<test::FakeSampler>();
            sampler = f.get();
            return f;
        };
    }
    ~Show() override {
        tree.set_input_handler(nullptr);
        drop();
    }

    bool bare = false;  // no later concern: the show as it stands without them

    ShowController* make() {
        if (show) tree.root().remove_child(show);
        ShowContext c = context(*deck, use_bus ? *use_bus : bus);
        if (presentation) c.presentation = Optional<VextrelPresentation>(*presentation);
        if (probe) c.probe = Optional<AndroidProbe>(*probe);
        c.lane_b_maker = Optional<LaneBMaker>(lane_b_maker);
        ShowLaterParts later;
        if (bare) {
            show = tree.root().make_child<ShowController>(std::move(c), later);
            return show;
        }
        later.shell.warp_editor.fill(warp_editor);
        later.shell.mask_editor.fill(mask_editor);
        later.shell.calibration.fill(calibration);
        show = tree.root().make_child<ShowController>(std::move(c), later);
        return show;
    }
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
    }
    void write_settings(const std::string& text) { std::ofstream(settings()) << text; }
    std::string settings() const { return (dir.path() / "settings.cfg").string(); }
    J6Dialog* dialog() { return J6Dialog::topmost(*ui); }
    // The start-up splash covers the interface and takes touches: a tap, as a performer would, and its fade.
    void dismiss_splash() {
        ASSERT_NE(show->splash(), nullptr);
        InputEvent e;
        e.type = InputType::TOUCH_DOWN;
        e.position = {screen.x / 2, screen.y / 2};
        tree.dispatch_input(e);
        e.type = InputType::TOUCH_UP;
        tree.dispatch_input(e);
        for (int i = 0; i < 60 && show->splash(); ++i) frame();
        ASSERT_EQ(show->splash(), nullptr);
    }
};

TEST_F(Show, StartUpRunsItsStepsInTheOrderLaterStepsRelyOn) {
    make();  // the tree starts its nodes as they join it
    show->start();  // once only
    EXPECT_EQ(show->startup_log(),
              (std::vector<std::string>{"clear_colour", "theme", "effect_table", "audio_defaults", "mod_defaults",
                                        "load_settings", "help_timers", "load_sequence", "clock_and_sound", "lane_a",
                                        "bind_library", "cue_target", "storage", "render_chain", "builders",
                                        "apply_effect_and_source", "resize", "deferred", "presentation", "outputs",
                                        "splash", "folder_prompt", "perf_strip", "soak", "lane_b"}));
    EXPECT_EQ(order, (std::vector<std::string>{"bind_library", "build_warp_editor", "build_region_compositor",
                                               "build_mask_overlay", "build_calibration"}));
    // The performance strip, hidden, on the interface layer above the chrome layer.
    ASSERT_NE(show->perf().strip(), nullptr);
    EXPECT_EQ(show->perf().strip()->parent(), ui);
    EXPECT_GT(show->perf().strip()->index_in_parent(), show->chrome()->index_in_parent());
    EXPECT_FALSE(show->perf().strip()->is_visible());
    // Lane A's start index is set before anything could scan; the engine starts itself.
    ASSERT_FALSE(lane.calls.empty());
    EXPECT_EQ(lane.calls[0], "set_start_index 0");
    EXPECT_EQ(std::count(lane.calls.begin(), lane.calls.end(), "scan"), 0);
    // The cue target right after the library is bound to lane A.
    EXPECT_EQ(recues_at_bind, 0);
    EXPECT_EQ(std::count(lane.calls.begin(), lane.calls.end(), "recue"), 1);
    frame();
    EXPECT_EQ(order.back(), "after_first_frame");  // deferred to the end of the start-up frame
    EXPECT_EQ(stage.in, lane.tex);
    EXPECT_EQ(warp.src, stage.texture());
    EXPECT_FLOAT_EQ(warp.fw, 1920.0f);
    EXPECT_EQ(output.update_mode(), UpdateMode::ALWAYS);
    // The preview first in the interface layer, the chrome layer over it.
    ASSERT_GE(ui->child_count(), 2u);
    EXPECT_EQ(ui->child(0), show->preview());
    EXPECT_EQ(ui->child(1), show->chrome());
    EXPECT_EQ(show->preview()->texture(), output.texture());
    // The splash over all of it, until it has faded.
    ASSERT_NE(show->splash(), nullptr);
    EXPECT_EQ(show->splash()->parent(), ui);
    EXPECT_GT(show->splash()->z_index(), 0);
    for (int i = 0; i < 60 * 3 && show->splash(); ++i) frame();
    EXPECT_EQ(show->splash(), nullptr);
}

// The preview covers the screen only in MIRROR with the Cover fill, and the editors' mapping follows it.
TEST_F(Show, ThePreviewCoversOnlyWhenMirroringWithTheCoverFill) {
    struct Case {
        int display, fill;
        bool cover;
        float scale, x, y;
    };
    screen = {2400, 1080};
    for (Case c : {Case{1, 1, true, 1.25f, 0, -135}, Case{1, 0, false, 1.0f, 240, 0}, Case{0, 1, false, 1.0f, 240, 0},
                   Case{0, 0, false, 1.0f, 240, 0}}) {
        SCOPED_TRACE(::testing::Message() << "display " << c.display << " fill " << c.fill);
        write_settings("[deck]\ndisplay_mode = " + std::to_string(c.display) +
                       "\nmirror_fill = " + std::to_string(c.fill) + "\n");
        make();
        show->start();
        EXPECT_EQ(show->preview()->cover(), c.cover);
        ScreenTransform t = show->output_to_screen();
        EXPECT_FLOAT_EQ(t.scale, c.scale);
        EXPECT_FLOAT_EQ(t.offset.x, c.x);
        EXPECT_FLOAT_EQ(t.offset.y, c.y);
    }
}

TEST_F(Show, TheSettingsPrimeTheStepsThatFollowAndLaneBComesBackLast) {
    write_settings("[deck]\neffect = 10\nclip = 5\nquality = 2\nbpm = 500.0\nsource = 1\n"
                   "[seq]\nlane_b_armed = true\n");
    make();
    show->start();
    EXPECT_EQ(lane.start, 5);
    EXPECT_EQ(show->effects().index(), 10);
    EXPECT_EQ(show->nav().value(NavCellId::FX), "TRAILS");
    EXPECT_TRUE(stage.history);
    EXPECT_EQ(stage.w, 960);
    EXPECT_DOUBLE_EQ(beat.bpm, 300.0);
    EXPECT_EQ(show->deck_source().source(), ClipSource::VIDEO);
    EXPECT_TRUE(show->lane_b().armed());
    EXPECT_EQ(show->nav().bpm_text(), "300");
    // Restoring the tempo does not count as a change; applying the effect does.
    EXPECT_TRUE(show->settings().dirty());
}

TEST_F(Show, PresentationComponentPresentOrAbsent) {
    {
        LogCapture cap;
        make();
        show->start();
        EXPECT_TRUE(cap.contains("[hdmi] plugin not present (desktop/editor build)"));
        EXPECT_NE(show->chrome(), nullptr);
        EXPECT_EQ(show->panels().panels().size(), 3u);
        EXPECT_FALSE(show->status_bar().out_present());
    }
    test::FakePresentation fake;
    presentation = &fake;
    LogCapture cap;
    make();
    show->start();
    EXPECT_TRUE(cap.contains("[hdmi] plugin ready: fake display 1920x1080"));
    EXPECT_TRUE(show->status_bar().out_present());
    for (int i = 0; i < 30; ++i) frame();
    // Texture output is asked for at the start in texture mode; then, while the output texture's handle
    // stays and no second has passed, the component is asked nothing per frame.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"getDisplayInfo", "startTextureOutput"}));
}

TEST_F(Show, IntensityIsPushedOnlyWhenItMovesAndNeverIntoOff) {
    make();
    show->start();
    show->manual_intensity().override = true;
    show->manual_intensity().value = 1.0;
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), -1.0f);  // Off has no shader

    show->effects().set_effect(1);
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.0f);
    show->manual_intensity().value = 1.004;  // exactly the epsilon: not pushed
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.0f);
    show->manual_intensity().value = 1.0045;
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.0045f);

    stage.material_.set_uniform("intensity", 7.0f);
    show->effects().set_effect(2);  // right after a change: pushed whatever its value
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.0045f);

    // Without the fader the sound drives it: base 0.15 + level x 1.6.
    show->manual_intensity().override = false;
    bus.level = 0.5;
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 0.95f);
}

TEST_F(Show, ReadoutsRefreshOnlyWhileTheModePanelIsShownAndTheFrameRateLabelFollowsTheRate) {
    make();
    show->start();
    Label* out = show->side_panels().intensity_out();
    ASSERT_NE(out, nullptr);
    show->manual_intensity() = {2.5, true};
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(out->text(), "0.00");
    show->nav().toggle_mode_panel();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(out->text(), "2.50");
    EXPECT_EQ(show->side_panels().sources()->text().rfind("LOW ........ MID", 0), 0u);

    for (int i = 0; i < 14; ++i) frame();  // past the first half second
    EXPECT_EQ(show->status_bar().fps(), "FPS 42");
    EXPECT_TRUE(show->status_bar().fps_low());
    fps = 60.0;
    for (int i = 0; i < 31; ++i) frame();
    EXPECT_EQ(show->status_bar().fps(), "FPS 60");
    EXPECT_FALSE(show->status_bar().fps_low());
}

TEST_F(Show, SettingsAreWrittenAfterAChangeAndReadBackOnTheNextStartKeepingHandEdits) {
    lane.pool = {"/clips/a.mp4", "/clips/b.mp4", "/clips/c.mp4"};
    make();
    show->start();
    frame(1.6);  // the start-up's own write (the applied effect)
    lane.play_index(0);
    show->effects().set_effect(12);
    show->effects().values().set(12, "threshold", 0.8);
    lane.next_clip();
    lane.next_clip();
    std::filesystem::remove(settings());
    frame(1.0);
    EXPECT_FALSE(std::filesystem::exists(settings()));
    frame(0.6);
    ASSERT_TRUE(std::filesystem::exists(settings()));
    {
        SectionedConfigFile f;
        ASSERT_TRUE(f.load(settings()).ok());
        EXPECT_EQ(f.get_int("deck", "clip", -9), 2);
        EXPECT_DOUBLE_EQ(f.get_real("solarize", "threshold", -1), 0.8);
        EXPECT_TRUE(f.has_section("ddp"));  // every owned key, also of concerns not built yet
        f.set("perf", "s4_run", std::string("../../etc/x"));
        f.set("perf", "s4_delay", 0.0);
        f.set("mine", "hand_edited", std::string("kept"));
        f.set("tracking", "crowd_model", std::string("by_hand"));
        f.set("ddp", "target_ip", std::string("10.0.0.7"));
        ASSERT_TRUE(f.save(settings()));
    }
    deck = &second_lane;
    make();
    show->start();
    EXPECT_EQ(second_lane.start, 2);
    EXPECT_EQ(show->effects().index(), 12);
    EXPECT_DOUBLE_EQ(show->effects().values().get(12, "threshold"), 0.8);
    frame();  // the soak run with no delay starts at once, under a safe name
    frame();
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->run, "etcx");
    ASSERT_EQ(sampler->ctx.size(), 12u);
    EXPECT_EQ(sampler->ctx[2], (std::pair<std::string, std::string>{"effect", "Solarize"}));
    EXPECT_EQ(sampler->ctx[3], (std::pair<std::string, std::string>{"display", "DUAL\u00B7TEX"}));
    EXPECT_GE(sampler->frames, 1);
    show->settings().mark_dirty();
    show->on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_text("mine", "hand_edited", ""), "kept");
    EXPECT_EQ(f.get_text("tracking", "crowd_model", ""), "by_hand");  // read only: never written
    EXPECT_EQ(f.get_text("ddp", "target_ip", ""), "10.0.0.7");        // not built yet: kept as read
    EXPECT_EQ(f.get_text("perf", "s4_run", ""), "../../etc/x");
}

TEST_F(Show, AMalformedSettingsFileIsKeptAsBadAndEveryDefaultHolds) {
    write_settings("[deck]\neffect = = 7\n");
    make();
    show->start();
    EXPECT_TRUE(std::filesystem::exists(settings() + ".bad"));
    EXPECT_EQ(show->effects().index(), 0);
    EXPECT_EQ(show->deck_source().source(), ClipSource::VIDEO);
    EXPECT_EQ(lane.start, 0);
}

TEST_F(Show, BackDismissesADialogThenAnEditorThenAPanelThenRefuses) {
    make();
    warp_editor.open = true;
    int& editor_backs = warp_editor.backs;
    show->start();
    show->perf().enter();  // closes the panels: opened after it
    show->nav().toggle_fx_panel();
    show->chrome()->note("HELLO", "x");
    show->on_back_requested();
    EXPECT_FALSE(show->perf().active());
    EXPECT_EQ(show->status().text(), "UI RESTORED");
    EXPECT_NE(dialog(), nullptr);
    show->on_back_requested();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(editor_backs, 0);
    show->on_back_requested();
    EXPECT_EQ(editor_backs, 1);
    EXPECT_NE(show->nav().open_panel(), nullptr);
    show->on_back_requested();
    EXPECT_EQ(show->nav().open_panel(), nullptr);
    // The Back key from the window reaches the chain through the tree.
    tree.dispatch_input(InputEvent::back());
    EXPECT_EQ(show->status().text(), "BACK IS DISABLED \u2014 CLOSE THE WINDOW TO LEAVE");
}

TEST_F(Show, LaneAEventsReachTheStatusBarAndLine) {
    make();
    show->start();
    lane.clip_missing.emit("/data/clips");
    EXPECT_EQ(show->status_bar().clip(), "NO CLIPS");
    EXPECT_EQ(show->status().text(), "NO CLIPS FOUND IN:\n/data/clips\n\nCOPY .MP4 FILES THERE, THEN RESCAN.");
    frame(3.0);
    EXPECT_TRUE(show->chrome()->status_label()->is_visible());  // held until another message
    lane.pool = {"/clips/one.mp4", "/clips/two.mp4"};
    lane.clips_ready.emit(2);
    EXPECT_EQ(show->status().text(), "2 CLIP(S) LOADED");
    EXPECT_EQ(show->chrome()->status_label()->text(), "2 CLIP(S) LOADED");
    lane.play_index(1);
    EXPECT_EQ(show->status_bar().clip(), "CLIP 2/2 \u00B7 two.mp4");
    EXPECT_TRUE(show->settings().dirty());
    frame(2.6);
    EXPECT_FALSE(show->chrome()->status_label()->is_visible());
}

TEST_F(Show, KeysAndCellsStepTheDeckTheEffectsTheSourceAndTheTempo) {
    lane.pool = {"/clips/one.mp4", "/clips/two.mp4"};
    make();
    show->start();
    lane.play_index(0);
    InputEvent key;
    key.type = InputType::KEY;
    key.pressed = true;
    key.key = keys::RIGHT;
    tree.dispatch_input(key);
    EXPECT_EQ(lane.current, 1);
    key.echo = true;  // repeats do nothing
    tree.dispatch_input(key);
    EXPECT_EQ(lane.current, 1);
    show->nav().press(NavCellId::PREV);
    EXPECT_EQ(lane.current, 0);
    key = {};
    key.type = InputType::KEY;
    key.pressed = true;
    key.key = keys::SPACE;
    tree.dispatch_input(key);
    EXPECT_EQ(show->effects().index(), 1);
    EXPECT_EQ(show->status().text(), "EFFECT: RGB SHIFT");
    show->nav().press(NavCellId::SRC);
    EXPECT_EQ(show->deck_source().source(), ClipSource::CAMERA);
    EXPECT_EQ(show->nav().value(NavCellId::SRC), "CAMERA");
    EXPECT_TRUE(camera.running);
    // Tap tempo: four taps half a second apart make 120 BPM; the cell and the settings follow.
    beat.set_bpm(90.0);
    for (int i = 0; i < 4; ++i) {
        show->nav().press(NavCellId::TAP);
        clock.advance_usec(500'000);
    }
    EXPECT_NEAR(beat.bpm, 120.0, 0.5);
    EXPECT_EQ(show->nav().bpm_text(), "120");
    EXPECT_EQ(show->status().text().rfind("TAP\u2026 ", 0), 0u);
    // Cells whose concern has not landed open nothing; the tempo cell opens the tempo prompt.
    for (NavCellId id : {NavCellId::WRP, NavCellId::MSK, NavCellId::PERF, NavCellId::REC}) show->nav().press(id);
    EXPECT_EQ(dialog(), nullptr);
    show->nav().press_tempo();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title_label()->text(), "SET BPM");
    EXPECT_EQ(dialog()->field()->text(), "120");
}

// The MODE panel's rows and key M change the switching mode: the grid restarts, the MODE cell shows the
// short caption, the cue target is asked again, the status says it and the mode is saved; the audio
// sliders reach the analyser and are saved too.
TEST_F(Show, ModeRowsAndKeyMSwitchTheModeAndTheAudioSlidersAreSaved) {
    write_settings("[deck]\nmode = 0\n");
    make();
    show->start();
    frame(1.6);  // the start-up's own write
    auto cue_asks = [&] { return std::count(deck->calls.begin(), deck->calls.end(), std::string("recue")); };
    const auto asked_at_start = cue_asks();
    EXPECT_EQ(show->nav().value(NavCellId::MODE), "MAN");
    beat.process(0.3);
    ASSERT_GT(beat.phase, 0.0);
    show->side_panels().mode_buttons()[2]->pressed.emit();
    EXPECT_EQ(show->mode(), SwitchMode::RANDOM);
    EXPECT_DOUBLE_EQ(beat.phase, 0.0);
    EXPECT_EQ(show->nav().value(NavCellId::MODE), "RANDOM");
    EXPECT_EQ(show->status().text(), "MODE: RANDOM");
    EXPECT_EQ(cue_asks(), asked_at_start + 1);
    InputEvent key;
    key.type = InputType::KEY;
    key.pressed = true;
    key.key = 'm';
    struct Step {
        SwitchMode mode;
        const char* cell;
        const char* status;
    } steps[] = {{SwitchMode::LFO, "LFO", "MODE: LFO"},
                 {SwitchMode::MANUAL, "MAN", "MODE: MANUAL"},
                 {SwitchMode::SEQUENTIAL, "SEQ", "MODE: SEQUENTIAL"}};
    for (const Step& st : steps) {
        tree.dispatch_input(key);
        EXPECT_EQ(show->mode(), st.mode);
        EXPECT_EQ(show->nav().value(NavCellId::MODE), st.cell);
        EXPECT_EQ(show->status().text(), st.status);
    }
    show->side_panels().gain_slider()->slider()->set_value(12.5);
    EXPECT_DOUBLE_EQ(bus.gain, 12.5);
    std::filesystem::remove(settings());
    frame(1.6);
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_int("deck", "mode", -1), 1);
    EXPECT_DOUBLE_EQ(f.get_real("deck", "audio_gain", -1), 12.5);
    // The next start reads them back.
    deck = &second_lane;
    make();
    show->start();
    EXPECT_EQ(show->mode(), SwitchMode::SEQUENTIAL);
    EXPECT_EQ(show->nav().value(NavCellId::MODE), "SEQ");
    EXPECT_DOUBLE_EQ(show->audio().gain(), 12.5);
}

TEST_F(Show, TheTourShowsItsCardsUntilSkippedOrDone) {
    make();
    show->start();
    frame(1.9);
    EXPECT_EQ(dialog(), nullptr);
    frame(0.2);
    ASSERT_NE(dialog(), nullptr);
    const std::size_t cards = HelpText::tour().size();
    EXPECT_NE(dialog()->title_label()->text().find("(1/" + std::to_string(cards) + ")"), std::string::npos);
    dialog()->accept_button()->activate();
    frame();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_NE(dialog()->title_label()->text().find("(2/"), std::string::npos);
    dialog()->cancel_button()->activate();  // SKIP
    frame(1.6);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(show->tour().seen());
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_TRUE(f.get_bool("help", "tour_seen", false));
    make();
    show->start();
    frame(3.0);
    EXPECT_EQ(dialog(), nullptr);  // finished once: never again
}

TEST_F(Show, ACameraFailureFallsBackToClipsAndItsRetryTriesTheCameraAgain) {
    write_settings("[deck]\nsource = 2\n[help]\ntour_seen = true\n");
    make();
    show->start();
    EXPECT_TRUE(camera.running);  // a restored camera starts at launch
    EXPECT_EQ(stage.in, camera.tex);
    camera.camera_failed.emit("no camera feed");
    EXPECT_EQ(show->deck_source().source(), ClipSource::VIDEO);
    EXPECT_EQ(stage.in, lane.tex);
    EXPECT_EQ(show->nav().value(NavCellId::SRC), "VIDEO");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title_label()->text(), "CAMERA UNAVAILABLE");
    EXPECT_EQ(dialog()->body_label()->text(), "NO CAMERA FEED");
    int starts = camera.starts;
    dialog()->accept_button()->activate();  // RETRY
    EXPECT_EQ(camera.starts, starts + 1);
    EXPECT_EQ(show->deck_source().source(), ClipSource::CAMERA);
    frame(1.6);
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_int("deck", "source", -1), 2);
}

// A real tap on an FX row picks its effect; the same finger dragged 20 px scrolls and picks nothing.
TEST_F(Show, TouchesOnTheEffectsPanelPickEffectsOnlyWhenTheyAreTaps) {
    make();
    show->start();
    frame();
    dismiss_splash();
    show->nav().press(NavCellId::FX);
    ui->update_layout();
    Control* panel = show->side_panels().fx_panel();
    ASSERT_TRUE(panel->is_visible());
    // The fourth effect row (Feedback), in window pixels.
    Button* row = nullptr;
    for (Control* c : show->side_panels().fx_panel()->sections()[0].content->child_controls()) {
        auto* b = dynamic_cast<Button*>(c);
        if (b && b->text() == "FEEDBACK") row = b;
    }
    ASSERT_NE(row, nullptr);
    Rect2 r = row->global_rect();
    Vec2 p = ui->to_window({r.x + r.w / 2, r.y + r.h / 2});
    auto touch = [&](InputType t, float x, float y, float dx = 0, float dy = 0) {
        InputEvent e;
        e.type = t;
        e.finger = 0;
        e.position = {x, y};
        e.relative = {dx, dy};
        tree.dispatch_input(e);
    };
    touch(InputType::TOUCH_DOWN, p.x, p.y);
    touch(InputType::TOUCH_MOVE, p.x, p.y + 10, 0, 10);
    touch(InputType::TOUCH_MOVE, p.x, p.y, 0, -10);
    touch(InputType::TOUCH_UP, p.x, p.y);
    EXPECT_EQ(show->effects().index(), 0);
    touch(InputType::TOUCH_DOWN, p.x, p.y);
    touch(InputType::TOUCH_UP, p.x, p.y);
    EXPECT_EQ(show->effects().index(), 3);
    EXPECT_EQ(show->nav().value(NavCellId::FX), "FEEDBK");
}

// A soak run named in the settings writes its frame-time log in the data folder: the show's context at
// the start, a line per half second, and a summary once its length has passed.
TEST_F(Show, ASoakRunWritesItsFrameTimeLog) {
    write_settings("[help]\ntour_seen = true\n[deck]\neffect = 8\n[perf]\ns4_run = \"stage a\"\n"
                   "s4_secs = 10.0\ns4_delay = 1.0\n");
    real_sampler = true;
    make();
    show->start();
    for (int i = 0; i < 60 * 12; ++i) frame();
    std::filesystem::path log;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("s4_stagea_", 0) == 0) log = e.path();
    ASSERT_FALSE(log.empty());
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const char* line : {"# ctx device=", "# ctx effect=Bloom", "# ctx display=DUAL\u00B7TEX",
                             "# ctx perf_mode=false", "# p50.0_ms=16.", "# done"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

}  // namespace vxr

namespace vxr {

TEST_F(Show, AHotPhoneHoldsThirtyFpsAndTheRateLabelSaysSoUntilItCools) {
    int thermal = 3;
    probe = std::make_unique<AndroidProbe>(std::make_unique<test::FakeProbeBridge>(&thermal));
    make();
    show->start();
    frame();  // the first poll, at the end of the start-up frame
    EXPECT_TRUE(show->heat().capped());
    EXPECT_EQ(max_fps, 30);
    EXPECT_EQ(show->status().text(), "PHONE HOT \u2014 HOLDING 30 FPS. ONE STEP MORE AND ANDROID CUTS THE PROJECTOR");
    for (int i = 0; i < 31; ++i) frame();
    EXPECT_EQ(show->status_bar().fps(), "HOT \u00B7 FPS 42");

    thermal = 1;
    for (int i = 0; i < 6; ++i) frame(1.0);
    EXPECT_FALSE(show->heat().capped());
    EXPECT_EQ(max_fps, 0);
    EXPECT_EQ(show->status().text(), "PHONE COOLER \u2014 FULL FRAME RATE AGAIN");
    fps = 60.0;
    for (int i = 0; i < 31; ++i) frame();
    EXPECT_EQ(show->status_bar().fps(), "FPS 60");
}

TEST_F(Show, NavValuesFollowTheWarpEditorAndTheRegionsOnEveryRegionRouting) {
    // Before the editor and the compositor exist the first values stand.
    make();
    show->start();
    frame();
    EXPECT_EQ(show->nav().value(NavCellId::WRP), "CORNERS");
    EXPECT_EQ(show->nav().value(NavCellId::MSK), "POLYGON");

    make();
    show->start();
    struct Case {
        std::optional<WarpNavState> warp;
        int regions;
        std::string editing;
        std::string wrp, msk;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, "", "CORNERS", "POLYGON"},
        {WarpNavState{1, false, 0, 0}, 1, "", "SLOT 1", "1 MASK"},
        {WarpNavState{2, true, 4, 3}, 12, "", "S2 4X3", "12 MASKS"},
        {WarpNavState{1, true, 3, 3}, 2, "DRAWING", "S1 3X3", "DRAWING"},
        {WarpNavState{6, false, 0, 0}, 0, "", "SLOT 6", "POLYGON"},
    };
    for (const Case& c : cases) {
        warp_editor.state = c.warp;
        regions.regions = c.regions;
        mask_editor.state = c.editing;
        show->route().refresh_region_routing();
        EXPECT_EQ(show->nav().value(NavCellId::WRP), c.wrp);
        EXPECT_EQ(show->nav().value(NavCellId::MSK), c.msk);
    }
    // The route follows the regions: the effect stage reads the mask world while they own the output.
    regions.regions = 3;
    show->route().refresh_region_routing();
    EXPECT_EQ(stage.in, regions.world().texture());
    regions.regions = 0;
    show->route().refresh_region_routing();
    EXPECT_EQ(stage.in, lane.tex);
}

// The sound's onsets cut deck A and its captured blocks reach the recorder, fed by a capture as the
// microphone would feed it.
TEST_F(Show, OnsetsOfAFedCaptureCutDeckAAndItsBlocksReachTheRecorderWhileATakeRuns) {
    MainQueue queue;
    CaptureBus capture(queue, CaptureBusOptions{.feed = CaptureFeed::EXTERNAL});
    GlobalBus fed(&capture);
    ASSERT_TRUE(fed.request_mic());
    use_bus = &fed;
    test::FakePresentation fake;
    presentation = &fake;

    // One sound frame: quiet, then a burst (a level onset), then quiet.
    auto sound = [&](float amp) {
        std::vector<float> lr(800 * 2, 0.0f);
        for (std::size_t i = 0; i < lr.size(); ++i) lr[i] = (i / 2 % 2 ? amp : -amp);
        capture.feed(lr.data(), 800);
        fed.process(1.0 / 60.0);
        frame();
    };
    auto cuts = [&] { return std::count(lane.calls.begin(), lane.calls.end(), "swap"); };
    auto onset = [&] {
        for (int i = 0; i < 30; ++i) sound(0.001f);
        sound(0.8f);
        for (int i = 0; i < 3; ++i) sound(0.001f);
    };

    struct Case {
        const char* settings;
        bool camera;
        long cuts;
    };
    const std::vector<Case> cases = {
        {"[deck]\nmode = 1\naudio_switch = true\n", false, 1},
        {"[deck]\nmode = 2\naudio_switch = true\naudio_band = 1\n", false, 0},  // KICK: a level onset does not cut
        {"[deck]\nmode = 0\naudio_switch = true\n", false, 0},                  // MANUAL
        {"[deck]\nmode = 1\naudio_switch = false\n", false, 0},
        {"[deck]\nmode = 3\naudio_switch = true\n", true, 0},  // the camera on the deck
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        write_settings(c.settings);
        make();
        show->start();
        if (c.camera) show->deck_source().set_source(ClipSource::CAMERA);
        lane.calls.clear();
        int beats = 0;
        auto counting = fed.beat.connect([&] { ++beats; });
        onset();
        EXPECT_GE(beats, 1);
        EXPECT_EQ(cuts(), c.cuts);
        fed.beat.disconnect(counting);
    }

    // Captured blocks go to the recorder only while a take runs.
    fed.begin_pcm_capture();
    sound(0.1f);
    EXPECT_EQ(std::count_if(fake.calls.begin(), fake.calls.end(),
                            [](const std::string& c) { return c.rfind("pushRecorderAudio", 0) == 0; }),
              0);
    show->nav().press(NavCellId::REC);  // a take with sound: the microphone runs
    ASSERT_TRUE(show->recording().active());
    ASSERT_TRUE(show->recording().records_sound());
    sound(0.1f);
    EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "pushRecorderAudio 800"), fake.calls.end());
    tree.root().remove_child(show);  // before the bus it listens to
    show = nullptr;
}

// Holding a registered control shows its card and swallows the touch; rows, headers and cells register.
TEST_F(Show, HoldingARegisteredControlShowsItsCardAndItsLiftDoesNotWorkIt) {
    write_settings("[help]\ntour_seen = true\n");
    make();
    show->start();
    frame();
    show->nav().press(NavCellId::FX);
    ui->update_layout();
    Button* row = nullptr;
    for (Control* c : show->side_panels().fx_panel()->sections()[0].content->child_controls()) {
        auto* b = dynamic_cast<Button*>(c);
        if (b && b->text() == "FEEDBACK") row = b;
    }
    ASSERT_NE(row, nullptr);
    Button* fx_cell = show->nav().cell(NavCellId::FX).button;
    auto key_of = [&](Control* c) {
        for (const HelpTarget& t : show->help().targets())
            if (t.control.get() == c) return t.kind + " " + t.key;
        return std::string("none");
    };
    EXPECT_EQ(key_of(fx_cell), "nav NAV/FX");
    EXPECT_EQ(key_of(show->side_panels().fx_panel()->sections()[0].header).rfind("header ", 0), 0u);
    std::string row_key = key_of(row);
    ASSERT_EQ(row_key.rfind("row ", 0), 0u) << row_key;
    row_key = row_key.substr(4);

    auto centre = [&](Control* c) {
        Rect2 r = c->global_rect();
        return ui->to_window({r.x + r.w / 2, r.y + r.h / 2});
    };
    auto touch = [&](InputType t, Vec2 p, int finger = 0) {
        InputEvent e;
        e.type = t;
        e.finger = finger;
        e.position = {p.x, p.y};
        tree.dispatch_input(e);
    };
    auto wait = [&] {
        for (int i = 0; i < 40; ++i) frame();  // past the hold time
    };
    struct Case {
        Control* control;
        std::string key;
    };
    for (const Case& c : {Case{row, row_key}, Case{fx_cell, "NAV/FX"}}) {
        SCOPED_TRACE(c.key);
        HelpCard card = HelpText::find(c.key);
        ASSERT_FALSE(card.empty());
        touch(InputType::TOUCH_DOWN, centre(c.control));
        wait();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->title_label()->text(), card.title);
        touch(InputType::TOUCH_UP, centre(c.control));
        EXPECT_EQ(show->effects().index(), 0);       // the row did not work
        EXPECT_TRUE(show->side_panels().fx_panel()->is_visible());  // nor the cell
        show->chrome()->dismiss_topmost();
        wait();
        ASSERT_EQ(dialog(), nullptr);
    }
    // Two fingers before the hold time: no card. The next tap works the row.
    touch(InputType::TOUCH_DOWN, centre(row), 0);
    const Vec2 beside{1700, 540};  // over the picture, no control
    touch(InputType::TOUCH_DOWN, beside, 1);
    wait();
    EXPECT_EQ(dialog(), nullptr);
    touch(InputType::TOUCH_UP, beside, 1);
    touch(InputType::TOUCH_UP, centre(row), 0);
    touch(InputType::TOUCH_DOWN, centre(row));
    touch(InputType::TOUCH_UP, centre(row));
    EXPECT_EQ(show->effects().index(), 3);
}

namespace {

// What the effect settings show: slider rows (by caption), choice buttons and plain labels, in order.
struct SettingsView {
    std::vector<SliderRow*> sliders;
    std::vector<std::string> captions;
    std::vector<Button*> buttons;
    std::vector<std::string> labels;
    TextField* field = nullptr;
};

void walk_settings(Control* c, SettingsView& v) {
    for (Control* k : c->child_controls()) {
        if (auto* row = dynamic_cast<SliderRow*>(k)) {
            v.sliders.push_back(row);
            auto* cap = dynamic_cast<Label*>(row->child_controls().front());
            v.captions.push_back(cap ? cap->text() : "");
            continue;
        }
        if (auto* b = dynamic_cast<Button*>(k)) v.buttons.push_back(b);
        else if (auto* l = dynamic_cast<Label*>(k)) v.labels.push_back(l->text());
        else if (auto* f = dynamic_cast<TextField*>(k)) v.field = f;
        walk_settings(k, v);
    }
}

Button* button_named(const SettingsView& v, const std::string& text) {
    for (Button* b : v.buttons)
        if (b->text() == text) return b;
    return nullptr;
}

SliderRow* slider_named(const SettingsView& v, const std::string& caption) {
    for (std::size_t i = 0; i < v.captions.size(); ++i)
        if (v.captions[i] == caption) return v.sliders[i];
    return nullptr;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

struct FxSettings : Show {
    void SetUp() override {
        make();
        show->start();
        frame();
    }
    SettingsView view() {
        SettingsView v;
        walk_settings(show->side_panels().fx_settings_box(), v);
        return v;
    }
    void choose(const char* name) {
        show->effects().set_effect(effect_index(name));
        ASSERT_EQ(show->effects().current()->name, name);
    }
    float uniform(const std::string& name) {
        auto u = stage.material_.uniform(name);
        EXPECT_TRUE(u.has_value()) << name;
        if (!u) return -1.0f;
        if (auto* i = std::get_if<int>(&*u)) return static_cast<float>(*i);
        return std::get<float>(*u);
    }
    double saved(const char* section, const char* key) {
        show->on_pause();
        SectionedConfigFile f;
        EXPECT_TRUE(f.load(settings()).ok());
        return f.get_real(section, key, -999.0);
    }
    std::int64_t saved_int(const char* section, const char* key) {
        show->on_pause();
        SectionedConfigFile f;
        EXPECT_TRUE(f.load(settings()).ok());
        return f.get_int(section, key, -999);
    }
};

// Each effect's settings show its own rows, and only those.
TEST_F(FxSettings, ChoosingAnEffectShowsItsRows) {
    const std::string note = "INTENSITY: FADER / AUDIO";
    struct Case {
        const char* effect;
        std::vector<std::string> sliders;
        std::vector<std::string> buttons;
        std::string label;  // "" for none expected
    };
    const std::vector<Case> cases = {
        {"Off", {}, {}, "NO SETTINGS"},
        {"Crowd", {}, {}, "NO SETTINGS"},
        {"RGB Shift", {"AMOUNT"}, {}, ""},
        {"Kaleidoscope", {"SEGMENTS"}, {}, ""},
        {"Feedback", {"ZOOM", "ROTATION", "DECAY"}, {}, ""},
        {"Pixelate", {"COARSE BLOCKS"}, {}, ""},
        {"Chroma", {"AMOUNT", "JITTER"}, {}, ""},
        {"HUD", {"HUD SCALE", "WEIGHT"}, {}, ""},
        {"HUD Rings", {"RING SCALE", "STEPS", "RINGS", "THICKNESS"}, {}, ""},
        {"ASCII", {"DENSITY", "SPACING"}, {"BRIGHTNESS", "BINARY 0/1", "RANDOM", "CUSTOM", "FULL", "HALF", "FAST"},
         "QUALITY"},
        {"Glitch", {"BLOCK COUNT", "BLOCK SIZE", "BLOCK ASPECT  (- TALL / + WIDE)"}, {}, note},
        {"Bloom", {"THRESHOLD", "RADIUS"}, {}, note},
        {"Displace", {"SCALE  (FEATURE SIZE)", "SPEED  (FLOW)"}, {"NOISE", "RADIAL"}, note},
        {"Trails", {"DECAY  (PERSISTENCE)"}, {"MIX", "MAX"}, note},
        {"Slit-Scan", {"SPAN  (FRAMES BACK)"}, {"HORIZONTAL", "VERTICAL"}, note},
        {"Solarize", {}, {"INVERT", "SOLARIZE"}, note},  // mode Invert: no threshold
    };
    show->effects().values().set(effect_index("Solarize"), "mode", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        choose(c.effect);
        SettingsView v = view();
        EXPECT_EQ(v.captions, c.sliders);
        std::vector<std::string> texts;
        for (Button* b : v.buttons) texts.push_back(b->text());
        EXPECT_EQ(texts, c.buttons);
        if (!c.label.empty()) {
            EXPECT_TRUE(has(v.labels, c.label));
        }
        EXPECT_EQ(v.field != nullptr, std::string(c.effect) == "ASCII");
    }
    // The rows of the last effect are gone, not merely hidden.
    choose("Off");
    EXPECT_EQ(show->side_panels().fx_settings_box()->child_count(), 1u);
}

// A moved row reaches the effect's uniform at once and its saved key at the next write.
TEST_F(FxSettings, MovingASavedRowChangesTheUniformAndTheSavedKey) {
    struct Case {
        const char* effect;
        const char* caption;
        const char* uniform;
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {"Glitch", "BLOCK SIZE", "block_size", "glitch", "block_size"},
        {"Glitch", "BLOCK ASPECT  (- TALL / + WIDE)", "block_aspect", "glitch", "block_aspect"},
        {"Bloom", "RADIUS", "radius", "bloom", "radius"},
        {"Displace", "SPEED  (FLOW)", "speed", "displace", "speed"},
        {"Trails", "DECAY  (PERSISTENCE)", "decay", "trails", "decay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        choose(c.effect);
        SliderRow* row = slider_named(view(), c.caption);
        ASSERT_NE(row, nullptr);
        const double before = row->slider()->value();
        row->step(+1);
        const double after = row->slider()->value();
        ASSERT_GT(after, before);
        EXPECT_FLOAT_EQ(uniform(c.uniform), static_cast<float>(after));
        EXPECT_TRUE(show->settings().dirty());
        EXPECT_NEAR(saved(c.section, c.key), after, 1e-6);
        // Chosen again, the row opens at the stored value.
        choose("Off");
        choose(c.effect);
        EXPECT_DOUBLE_EQ(slider_named(view(), c.caption)->slider()->value(), after);
    }
}

// The span sizes the slice ring while Slit-Scan is on; the direction turns its axis; both are saved.
TEST_F(FxSettings, SlitScanRowsDriveTheSliceRingAndAreSaved) {
    choose("Slit-Scan");
    SettingsView v = view();
    SliderRow* span = slider_named(v, "SPAN  (FRAMES BACK)");
    ASSERT_NE(span, nullptr);
    span->slider()->set_value(47.0);
    EXPECT_EQ(stage.bands, 47);
    button_named(v, "VERTICAL")->pressed.emit();
    EXPECT_EQ(stage.axis, 1);
    EXPECT_FLOAT_EQ(uniform("direction"), 1.0f);
    EXPECT_EQ(show->status().text(), "SLIT-SCAN: VERTICAL \u2014 TIME DEEPENS LEFT TO RIGHT");
    EXPECT_DOUBLE_EQ(saved("slitscan", "span"), 47.0);
    EXPECT_EQ(saved_int("slitscan", "direction"), 1);
}

// Choice rows that change the layout rebuild it once their press is handled; the values stay.
TEST_F(FxSettings, ChoicesThatChangeTheLayoutRebuildAfterThePress) {
    show->effects().values().set(effect_index("Solarize"), "mode", 0);
    choose("Solarize");
    button_named(view(), "SOLARIZE")->pressed.emit();
    EXPECT_FLOAT_EQ(uniform("mode"), 1.0f);
    frame();
    SliderRow* threshold = slider_named(view(), "THRESHOLD  (TONE FLIP)");
    ASSERT_NE(threshold, nullptr);
    threshold->slider()->set_value(0.31);
    EXPECT_FLOAT_EQ(uniform("threshold"), 0.31f);
    EXPECT_NEAR(saved("solarize", "threshold"), 0.31, 1e-6);
    EXPECT_EQ(saved_int("solarize", "mode"), 1);
    button_named(view(), "INVERT")->pressed.emit();
    frame();
    EXPECT_EQ(slider_named(view(), "THRESHOLD  (TONE FLIP)"), nullptr);

    choose("Displace");
    const double scale = show->effects().values().get(effect_index("Displace"), "scale");
    button_named(view(), "RADIAL")->pressed.emit();
    frame();
    SettingsView v = view();
    EXPECT_EQ(v.captions, (std::vector<std::string>{"SCALE  (RING SPACING)", "SPEED  (RADIATION)"}));
    EXPECT_DOUBLE_EQ(v.sliders[0]->slider()->value(), scale);
    EXPECT_FLOAT_EQ(uniform("pattern"), 1.0f);
    EXPECT_EQ(saved_int("displace", "pattern"), 1);
}

// ASCII's rows write its uniforms but mark nothing; its text re-sends the codes on every edit; the
// quality row sizes the stage and is saved.
TEST_F(FxSettings, AsciiRowsLastForTheRunAndQualityIsSaved) {
    choose("ASCII");
    show->on_pause();  // written: nothing dirty from here
    ASSERT_FALSE(show->settings().dirty());
    SettingsView v = view();
    slider_named(v, "DENSITY")->slider()->set_value(200.0);
    EXPECT_FLOAT_EQ(uniform("columns"), 200.0f);
    button_named(v, "RANDOM")->pressed.emit();
    EXPECT_FLOAT_EQ(uniform("mode"), 2.0f);
    ASSERT_NE(v.field, nullptr);
    v.field->set_caret(4);
    v.field->insert_text("!9");
    EXPECT_FLOAT_EQ(uniform("text_len"), 6.0f);
    auto codes = stage.material_.uniform("text_chars");
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(std::get<std::vector<int>>(*codes)[5], 35);
    EXPECT_FALSE(show->settings().dirty());
    button_named(v, "HALF")->pressed.emit();
    EXPECT_EQ(stage.w, 1280);
    EXPECT_EQ(show->status().text(), "QUALITY: HALF (1280x720)");
    EXPECT_EQ(saved_int("deck", "quality"), 1);
}

// Without the concerns that come later, their cells and keys say so on the status line instead of doing
// nothing.
TEST_F(Show, CellsAndKeysOfAbsentConcernsFlashARefusal) {
    bare = true;
    make();
    show->start();
    dismiss_splash();
    struct Case {
        std::function<void()> press;
        const char* status;
    };
    auto key = [this](int k) {
        return [this, k] {
            InputEvent e;
            e.type = InputType::KEY;
            e.key = k;
            e.pressed = true;
            tree.dispatch_input(e);
        };
    };
    const std::vector<Case> cases = {
        {[this] { show->nav().press(NavCellId::WRP); }, "WARP EDITOR: NOT BUILT YET"},
        {key('w'), "WARP EDITOR: NOT BUILT YET"},
        {[this] { show->nav().press(NavCellId::MSK); }, "MASK EDITOR: NOT BUILT YET"},
        {[this] { show->nav().press(NavCellId::REC); }, "RECORDING NEEDS THE ANDROID BUILD"},
    };
    for (const Case& c : cases) {
        show->status().flash("-");
        c.press();
        EXPECT_EQ(show->status().text(), c.status);
    }
}

// The saved clip survives a close before lane A played one (the engine answers -1 until then), also when
// the pool is empty; once a clip played, that clip is saved.
TEST_F(Show, AnEarlyCloseKeepsTheSavedClip) {
    write_settings("[deck]\nclip = 5\n");
    make();
    show->start();
    ASSERT_EQ(lane.current, -1);
    show->on_close();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_int("deck", "clip", -9), 5);

    lane.pool = {"/clips/a.mp4", "/clips/b.mp4"};
    lane.play_index(1);
    show->on_close();
    ASSERT_TRUE(f.load(settings()).ok());
    EXPECT_EQ(f.get_int("deck", "clip", -9), 1);
}

// When lane A runs out of playable clips the status says so and keeps saying it; a rescan then plays
// again although a clip is still current.
TEST_F(Show, ALaneWithNoPlayableClipSaysSoAndARescanPlaysAgain) {
    make();
    show->start();
    lane.pool = {"/clips/a.mp4", "/clips/b.mp4"};
    lane.play_index(1);
    lane.clips_unplayable.emit();
    EXPECT_EQ(show->status().text(),
              "NO PLAYABLE CLIP \u2014 HOLDING THE PICTURE\n\nFIX OR REPLACE THE FILES, THEN RESCAN.");
    for (int i = 0; i < 60 * 5; ++i) frame();
    EXPECT_TRUE(show->status().visible());
    lane.calls.clear();
    show->clips_folder().rescan();
    EXPECT_EQ(lane.calls, (std::vector<std::string>{"scan", "play_index 0"}));
    // Once a clip plays again, a rescan leaves the clip on air alone.
    lane.calls.clear();
    show->clips_folder().rescan();
    EXPECT_EQ(lane.calls, (std::vector<std::string>{"scan"}));
}

}  // namespace vxr

namespace vxr {
// The MODE panel's audio-switch rows: the toggle asks for the microphone when it goes on, the band row
// cycles its caption, and both are saved and come back.
TEST_F(Show, TheAudioSwitchRowsAreSavedAndComeBack) {
    write_settings("[help]\ntour_seen = true\n");
    make();
    show->start();
    AudioSwitch& sw = show->audio_switch();
    ASSERT_NE(sw.toggle(), nullptr);
    int wanted = 0;
    sw.mic_wanted.connect([&] { ++wanted; });
    sw.toggle()->set_pressed(true);
    EXPECT_TRUE(sw.enabled());
    EXPECT_EQ(wanted, 1);
    // The microphone was asked for: this show has no capture device, so it says so.
    EXPECT_EQ(show->status().text(), "MIC UNAVAILABLE \u2014 CHECK THE SYSTEM'S SOUND INPUT");
    EXPECT_EQ(sw.band_button()->text(), "ADVANCE ON   ONSET");
    for (const char* want : {"ADVANCE ON   KICK", "ADVANCE ON   HATS", "ADVANCE ON   ONSET", "ADVANCE ON   KICK"}) {
        sw.band_button()->activate();
        EXPECT_EQ(sw.band_button()->text(), want);
    }
    EXPECT_TRUE(show->settings().dirty());
    ASSERT_TRUE(show->settings().save());
    make();
    show->start();
    EXPECT_TRUE(show->audio_switch().enabled());
    EXPECT_EQ(show->audio_switch().band(), TrigBand::KICK);
    EXPECT_TRUE(show->audio_switch().toggle()->is_pressed());
}
}  // namespace vxr
