// The sound side of the running show with fakes of the scene: the microphone and its refusals, learn
// floor, the SET BPM prompt with its detectors, the beat flip's state machine and settings, and the
// shortcut keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "platform/audio/capture_bus.h"
#include "platform/audio/pcm_generator.h"
#include "platform/gfx/material.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

struct FakeFlipPicture : FlipPicturePort {
    std::shared_ptr<Material> mat;
    std::shared_ptr<Material> install_flip_material() override {
        mat = std::make_shared<Material>();
        return mat;
    }
};

int uniform_int(const Material& m, const char* name) {
    auto v = m.uniform(name);
    if (!v) return -99;
    if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    return std::get<int>(*v);
}

struct SoundShow : test::ShowRig {
    MainQueue queue;
    // A capture fed by the test (a desktop: the permission is held, so the microphone runs at once), or
    // none at all (no capture device).
    bool with_capture = true;
    std::unique_ptr<CaptureBus> capture;
    std::unique_ptr<GlobalBus> sound_bus;  // in place of the rig's, to hear the capture
    std::unique_ptr<TempoDetect> tempo;
    FakeFlipPicture picture;

    SoundShow() {
        tree.set_input_handler(ui);
        std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    }
    ~SoundShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    void write_settings(const std::string& text) { std::ofstream(dir.path() / "settings.cfg") << text; }
    ShowController* make() {
        if (show) tree.root().remove_child(show);
        show = nullptr;
        tempo.reset();
        sound_bus.reset();
        if (with_capture) capture = std::make_unique<CaptureBus>(queue, CaptureBusOptions{.feed = CaptureFeed::EXTERNAL});
        sound_bus = std::make_unique<GlobalBus>(with_capture ? capture.get() : nullptr);
        tempo = std::make_unique<TempoDetect>(*sound_bus, clock, queue);
        ShowLaterParts later;
        later.sound.tempo_detect.fill(*tempo);
        later.deck.flip_picture.fill(picture);
        return test::ShowRig::make(context(*sound_bus), later);
    }
    // One frame as the loop runs it: `pcm` (mono, one frame's worth or empty) into the capture, then the
    // services, then the tree.
    void frame(const float* pcm = nullptr, int n = 0) {
        const double dt = 1.0 / 60.0;
        if (capture && pcm) {
            std::vector<float> lr(static_cast<std::size_t>(n) * 2);
            for (int i = 0; i < n; ++i) lr[2 * i] = lr[2 * i + 1] = pcm[i];
            capture->feed(lr.data(), n);
        }
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        queue.drain();
        sound_bus->process(dt);
        beat.process(dt);
        tempo->process(dt);
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
    }
    // Plays mono samples at 48 kHz, a frame's worth (800) at a time.
    void play(const std::vector<float>& mono) {
        for (std::size_t at = 0; at + 800 <= mono.size(); at += 800) frame(&mono[at], 800);
    }
    J6Dialog* dialog() { return J6Dialog::topmost(*ui); }
    Button* extra(J6Dialog* d, const std::string& label) {
        for (Button* b : d->extra_buttons())
            if (b->text() == label) return b;
        return nullptr;
    }
    std::string body() { return dialog() ? dialog()->body_label()->text() : std::string("<no dialog>"); }
    void key(int k) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = k;
        e.pressed = true;
        tree.dispatch_input(e);
    }
    int saved_int(const char* section, const char* key) {
        show->on_pause();
        SectionedConfigFile f;
        EXPECT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());
        return static_cast<int>(f.get_int(section, key, -99));
    }
};

TEST(LearnFloor, TheRoomIsTheNinetiethPercentileAndLoudRoomsOrTooFewSamplesChangeNothing) {
    struct Case {
        std::vector<float> samples;
        LearnOutcome::Kind kind;
        double room;
    };
    std::vector<float> ramp(720);
    for (int i = 0; i < 720; ++i) ramp[static_cast<std::size_t>(719 - i)] = i / 10000.0f;  // unsorted
    const Case cases[] = {
        {ramp, LearnOutcome::FLOOR, 0.0647},  // index round(0.9 x 719) = 647
        {std::vector<float>(60, 0.05f), LearnOutcome::FLOOR, 0.05},
        {std::vector<float>(60, 0.30f), LearnOutcome::FLOOR, 0.30},
        {std::vector<float>(60, 0.31f), LearnOutcome::TOO_LOUD, 0.31},
        {std::vector<float>(29, 0.05f), LearnOutcome::TOO_FEW, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples.size());
        const LearnOutcome o = learn_floor_outcome(c.samples);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_NEAR(o.room, c.room, 1e-6);
        if (c.kind == LearnOutcome::FLOOR) {
            EXPECT_NEAR(o.floor, c.room * 2.2, 1e-6);
        }
    }
}

// Without a capture device every feature that listens says why and starts nothing; the show goes on.
TEST_F(SoundShow, WithNoCaptureDeviceEachListeningFeatureRefusesAndTheShowGoesOn) {
    with_capture = false;
    make();
    SidePanels& p = show->side_panels();
    ASSERT_NE(p.mic_row(), nullptr);
    EXPECT_EQ(p.mic_row()->text(), "MIC: OFF \u2014 TAP TO ALLOW");
    const std::string refusal = "MIC UNAVAILABLE \u2014 CHECK THE SYSTEM'S SOUND INPUT";
    p.mic_row()->pressed.emit();
    EXPECT_EQ(show->status().text(), refusal);
    EXPECT_EQ(p.mic_row()->text(), "MIC: BLOCKED (SETTINGS)");
    show->status().flash("-");
    p.learn_row()->pressed.emit();
    EXPECT_EQ(show->status().text(), refusal);
    EXPECT_FALSE(show->audio().learning());
    EXPECT_EQ(p.learn_row()->text(), "LEARN FLOOR (12S)");
    show->nav().press_tempo();
    ASSERT_NE(dialog(), nullptr);
    for (const char* which : {"IOI", "COMB", "PERC"}) {
        extra(dialog(), which)->pressed.emit();
        EXPECT_EQ(body(), refusal);
    }
    EXPECT_FALSE(tempo->percival_running());
    dialog()->accept_button()->pressed.emit();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(show->frames(), 30u);
    EXPECT_DOUBLE_EQ(beat.bpm, 120.0);
}

// Learn floor on a quiet room: the row counts down, the floor becomes 2.2 x the room through the slider
// (snapped to its step) and is saved; a press during a measurement cancels it and keeps the floor.
TEST_F(SoundShow, LearnFloorSetsTheFloorAboveTheRoomAndAPressCancelsIt) {
    make();
    SidePanels& p = show->side_panels();
    p.learn_row()->pressed.emit();
    EXPECT_TRUE(show->audio().learning());
    EXPECT_EQ(show->status().text(), "LISTENING TO THE ROOM \u2014 LEAVE THE MUSIC OFF");
    play(white_noise(0.01, 1.0, 48000, 7));
    EXPECT_EQ(p.learn_row()->text(), "LISTENING\u2026 11S");
    p.learn_row()->pressed.emit();
    EXPECT_EQ(show->status().text(), "LEARN CANCELLED");
    EXPECT_FALSE(show->audio().learning());
    EXPECT_EQ(p.learn_row()->text(), "LEARN FLOOR (12S)");
    EXPECT_DOUBLE_EQ(show->audio().floor(), 0.15);

    LogCapture cap;
    p.learn_row()->pressed.emit();
    play(white_noise(0.01, 12.2, 48000, 8));
    EXPECT_FALSE(show->audio().learning());
    const double floor = show->audio().floor();
    EXPECT_GT(floor, 0.15);
    EXPECT_LT(floor, 0.4);
    EXPECT_NEAR(floor * 100.0, std::round(floor * 100.0), 1e-6);  // the slider's 0.01 step
    EXPECT_DOUBLE_EQ(sound_bus->beat_min_level, floor);
    EXPECT_EQ(show->status().text().rfind("ROOM 0.", 0), 0u) << show->status().text();
    EXPECT_NE(show->status().text().find("  \u2192  FLOOR "), std::string::npos);
    EXPECT_TRUE(cap.contains("[LearnFloor] "));
    show->on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());
    EXPECT_NEAR(f.get_real("deck", "audio_floor", -1), floor, 1e-9);
}

// SET applies only a plain decimal number, clamped to the clock's range, without moving the grid.
TEST_F(SoundShow, TypedTempiReachTheClockOnlyAsPlainDecimals) {
    make();
    struct Case {
        const char* text;
        double bpm;
        const char* status;
    };
    const Case cases[] = {
        {" 128 ", 128, "BPM 128"},
        {"500", 300, "BPM 300"},
        {"12.5", 40, "BPM 40"},
        {"12a", 40, "BPM UNCHANGED \u2014 '12a' IS NOT A NUMBER"},
        {"", 40, "BPM UNCHANGED \u2014 '' IS NOT A NUMBER"},
        {"nan", 40, "BPM UNCHANGED \u2014 'nan' IS NOT A NUMBER"},
        {"inf", 40, "BPM UNCHANGED \u2014 'inf' IS NOT A NUMBER"},
        {"0x40", 40, "BPM UNCHANGED \u2014 '0x40' IS NOT A NUMBER"},
        {"1e2", 40, "BPM UNCHANGED \u2014 '1e2' IS NOT A NUMBER"},
        {"97,5", 40, "BPM UNCHANGED \u2014 '97,5' IS NOT A NUMBER"},
        {"\t97.5", 97.5, "BPM 98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        show->nav().press_tempo();
        ASSERT_NE(dialog(), nullptr);
        dialog()->field()->set_text(c.text);
        dialog()->accept_button()->pressed.emit();
        EXPECT_DOUBLE_EQ(beat.bpm, c.bpm);
        EXPECT_EQ(show->status().text(), c.status);
        frame();
        EXPECT_EQ(dialog(), nullptr);
    }
    // The tempo cell follows, and the tempo is saved.
    EXPECT_EQ(show->nav().bpm_text(), "98");
    show->on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());
    EXPECT_DOUBLE_EQ(f.get_real("deck", "bpm", -1), 97.5);
}

// The detectors only fill the field; the offline one answers the prompt that started it, while it is
// open, and a second press while it runs says so.
TEST_F(SoundShow, DetectorsFillTheFieldAndTheOfflineAnswerGoesOnlyToThePromptThatAsked) {
    make();
    TrackSpec spec;
    spec.kind = TrackKind::CLICKS;
    spec.bpm = 120.0;
    spec.seconds = 21.0;
    spec.gain = 0.6;
    spec.noise_rms = 0.01;  // a room under the clicks: the comb needs flux in every frame
    play(generate_track(spec).mono);

    show->nav().press_tempo();
    J6Dialog* first = dialog();
    ASSERT_NE(first, nullptr);
    extra(first, "PERC")->pressed.emit();
    EXPECT_EQ(body(), "PERC: ANALYSING 20 S\u2026");
    extra(first, "PERC")->pressed.emit();
    EXPECT_EQ(body(), "PERC: ANALYSING\u2026");
    first->dismiss();
    frame();
    show->nav().press_tempo();
    J6Dialog* second = dialog();  // a new prompt (the first one has been freed)
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(body(), "TEMPO IN BPM (40-300). TAP TEMPO STILL SETS THE DOWNBEAT.");
    extra(second, "PERC")->pressed.emit();
    EXPECT_EQ(body(), "PERC: ANALYSING\u2026");
    LogCapture cap;
    // The analysis runs on its own thread: a wall-time cap, generous for a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tempo->percival_running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    ASSERT_FALSE(tempo->percival_running());
    EXPECT_TRUE(cap.contains("[TempoDetect] PERC="));
    EXPECT_EQ(body(), "PERC: ANALYSING\u2026");  // not this prompt's analysis
    EXPECT_DOUBLE_EQ(beat.bpm, 120.0);

    spec.seconds = 13.0;  // the music goes on: the running detectors hear it
    play(generate_track(spec).mono);
    beat.set_bpm(90.0);
    for (const char* which : {"IOI", "COMB"}) {
        SCOPED_TRACE(which);
        second->field()->set_text("90");
        extra(second, which)->pressed.emit();
        EXPECT_EQ(body().rfind(std::string(which) + ": 1", 0), 0u) << body();
        EXPECT_NE(body().find("PRESS SET TO ACCEPT"), std::string::npos);
        EXPECT_NEAR(std::stod(second->field()->text()), 120.0, 2.0);
        EXPECT_EQ(second->field()->text().find('.'), std::string::npos);
        EXPECT_DOUBLE_EQ(beat.bpm, 90.0);
    }
    const double whole = std::stod(second->field()->text());
    second->accept_button()->pressed.emit();
    EXPECT_DOUBLE_EQ(beat.bpm, whole);
}

struct Flip : ::testing::Test {
    FakeClock clock;
    BeatClock beat{clock};
    Timers timers;
    StatusLine status{timers};
    FakeFlipPicture picture;
    BeatFlip flip{beat, status};
    Flip() {
        flip.set_picture(picture);
        flip.build_material();
    }
    int u(const char* name) { return uniform_int(*picture.mat, name); }
    // The look in force as the shader reads it: on, driving half, treatment.
    std::string look() {
        return std::string(u("flip_on") ? "on" : "off") + " " + std::to_string(u("src_half")) + " " +
               std::to_string(u("treatment"));
    }
};

TEST_F(Flip, OnlyTheChosenTriggerCountsAndAlternatingFlipsTurnOnWithTheNextLook) {
    flip.set_enabled(true);
    flip.set_trig(static_cast<int>(FlipTrig::KICK));
    flip.set_div(2);  // every 4th
    std::vector<std::string> looks;
    for (int i = 1; i <= 12; ++i) {
        flip.trigger(FlipTrig::ONSET);
        flip.trigger(FlipTrig::HATS);
        flip.trigger(FlipTrig::KICK);
        looks.push_back(look());
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"off 0 0", "off 0 0", "off 0 0", "on 0 0", "on 0 0", "on 0 0",
                                               "on 0 0", "off 0 0", "off 0 0", "off 0 0", "off 0 0", "on 0 0"}));
    // A new subdivision restarts the count.
    flip.set_div(1);
    flip.trigger(FlipTrig::KICK);
    EXPECT_EQ(look(), "on 0 0");
    flip.trigger(FlipTrig::KICK);
    EXPECT_EQ(look(), "off 0 0");

    // Both taking turns: mirror-left, flip-left, mirror-right, flip-right, again; off between looks.
    flip.set_div(0);
    flip.set_source(static_cast<int>(FlipSource::ALTERNATE));
    flip.set_treatment(static_cast<int>(FlipTreatment::ALTERNATE));
    looks.clear();
    for (int i = 0; i < 10; ++i) {
        flip.trigger(FlipTrig::KICK);
        if (i % 2 == 0) looks.push_back(look());
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"on 0 0", "on 0 1", "on 1 0", "on 1 1", "on 0 0"}));
    // Switching the mode turns the picture back at once; REPEAT sends 3 and flashes the MIRROR line.
    flip.trigger(FlipTrig::KICK);
    EXPECT_TRUE(flip.state());
    flip.set_mode(static_cast<int>(FlipMode::MOMENTARY));
    EXPECT_EQ(u("flip_on"), 0);
    flip.set_treatment(static_cast<int>(FlipTreatment::REPEAT));
    EXPECT_EQ(u("treatment"), 3);
    EXPECT_EQ(status.text(), "BEAT FLIP: MIRROR \u2014 THE COPY IS A REFLECTION");
    flip.set_axis(1);
    flip.set_source(static_cast<int>(FlipSource::ALTERNATE));
    EXPECT_EQ(status.text(), "BEAT FLIP: ALTERNATE \u2014 TOP AND BOTTOM TAKE TURNS DRIVING");
    EXPECT_EQ(u("axis"), 1);
    flip.set_div(2);
    EXPECT_EQ(status.text(), "BEAT FLIP: EVERY 4 KICK");
}

TEST_F(Flip, AMomentaryFlipLastsASixteenthAndARetriggerStartsItAgain) {
    flip.set_enabled(true);
    flip.set_div(0);
    flip.set_mode(static_cast<int>(FlipMode::MOMENTARY));
    flip.set_source(static_cast<int>(FlipSource::ALTERNATE));
    beat.set_bpm(120.0);  // a sixteenth is 0.125 s
    flip.trigger(FlipTrig::ONSET);
    EXPECT_EQ(look(), "on 0 0");
    flip.frame(0.1);
    EXPECT_TRUE(flip.state());
    flip.trigger(FlipTrig::ONSET);  // on for another 0.125 s from here, with the next look
    EXPECT_EQ(look(), "on 1 0");
    flip.frame(0.1);
    EXPECT_TRUE(flip.state());
    flip.frame(0.03);
    EXPECT_EQ(look(), "off 1 0");
    // Off turns the picture back and on again starts from the reset look.
    flip.trigger(FlipTrig::ONSET);
    flip.set_enabled(false);
    EXPECT_EQ(u("flip_on"), 0);
    flip.set_enabled(true);
    flip.trigger(FlipTrig::ONSET);
    EXPECT_EQ(look(), "on 0 0");
}

TEST_F(Flip, AutoChangeStepsOnBarsOnlyWhileTheFlipIsOn) {
    flip.set_rotate(1);    // 2 bars
    flip.set_rot_what(3);  // ALL
    flip.on_bar(0);
    flip.on_bar(1);  // off: these do not count
    flip.set_enabled(true);
    flip.on_bar(2);
    EXPECT_EQ(flip.treatment(), FlipTreatment::MIRROR);
    flip.on_bar(3);
    EXPECT_EQ(flip.treatment(), FlipTreatment::FLIP);
    EXPECT_EQ(flip.axis(), FlipAxis::VERTICAL);
    EXPECT_EQ(flip.source(), FlipSource::RIGHT);
    EXPECT_EQ(status.text(), "BEAT FLIP: FLIP / VERT / RIGHT");
    EXPECT_EQ(u("axis"), 1);
    EXPECT_EQ(u("src_half"), 1);
    EXPECT_EQ(u("treatment"), 1);
    // From FLIP the cycle goes to REPEAT, then ALT, then MIRROR.
    for (FlipTreatment t : {FlipTreatment::REPEAT, FlipTreatment::ALTERNATE, FlipTreatment::MIRROR}) {
        flip.on_bar(0);
        flip.on_bar(0);
        EXPECT_EQ(flip.treatment(), t);
    }
}

// The flip as the show wires it: [flip] read clamped, the bus's kicks and the clock's bars reach it, the
// section's chips set and save it.
TEST_F(SoundShow, TheFlipFollowsTheBusAndTheClockAndItsSettingsComeBackClamped) {
    write_settings("[help]\ntour_seen = true\n[flip]\nenabled = true\ndiv = 9\ntreatment = -1\ntrig = 2\nrotate = 1\n");
    make();
    BeatFlip& f = show->flip();
    ASSERT_NE(picture.mat, nullptr);
    EXPECT_EQ(uniform_int(*picture.mat, "flip_on"), 0);
    EXPECT_EQ(f.treatment(), FlipTreatment::MIRROR);
    ASSERT_EQ(f.chip_rows().size(), 6u);
    EXPECT_EQ(f.chip_rows()[0][3]->text(), "8");  // div 9 reads as every 8th
    EXPECT_EQ(f.trig_button()->text(), "TRIGGER    KICK");
    EXPECT_TRUE(f.enabled_toggle()->is_pressed());
    for (int i = 0; i < 7; ++i) sound_bus->band_beat.emit(GlobalBus::BAND_LOW);
    sound_bus->band_beat.emit(GlobalBus::BAND_HIGH);
    sound_bus->beat.emit();
    EXPECT_FALSE(f.state());
    sound_bus->band_beat.emit(GlobalBus::BAND_LOW);
    EXPECT_TRUE(f.state());
    EXPECT_EQ(uniform_int(*picture.mat, "flip_on"), 1);
    // Two bars of the clock step the treatment.
    beat.reset_grid();
    for (int i = 0; i < 60 * 4 + 5; ++i) frame();
    EXPECT_EQ(f.treatment(), FlipTreatment::FLIP);
    // A chip press sets and saves; a press that ends a scroll does nothing.
    f.chip_rows()[1][0]->pressed.emit();
    EXPECT_EQ(show->status().text(), "BEAT FLIP: MOMENTARY \u2014 SNAPS BACK AFTER A 16TH");
    show->touch_flags().row_suppressed = true;
    f.chip_rows()[1][1]->pressed.emit();
    show->touch_flags().row_suppressed = false;
    EXPECT_EQ(saved_int("flip", "mode"), 0);
    EXPECT_EQ(saved_int("flip", "div"), 3);
    EXPECT_EQ(saved_int("flip", "treatment"), 1);
}

// Every key of the shortcut table, as the window delivers it.
TEST_F(SoundShow, EveryShortcutKeyDoesWhatItsRowSays) {
    make();
    lane.pool = {"/clips/a.mp4", "/clips/b.mp4", "/clips/c.mp4"};
    lane.play_index(1);
    struct Case {
        int key;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {keys::SPACE, [&] { return show->effects().index() == 1; }},
        {keys::RIGHT, [&] { return lane.current == 2; }},
        {keys::LEFT, [&] { return lane.current == 1; }},
        {'m', [&] { return show->mode() == SwitchMode::SEQUENTIAL; }},
        {'t', [&] { return show->status().text() == "TAP\u2026 120.0 BPM"; }},
        {'r', [&] { return std::count(lane.calls.begin(), lane.calls.end(), "scan") == 1; }},
        {'w', [&] { return show->status().text() == "WARP EDITOR: NOT BUILT YET"; }},  // the editor is not here
        {'p', [&] { return show->perf().active(); }},
        {'p', [&] { return !show->perf().active(); }},
    };
    lane.calls.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        key(c.key);
        EXPECT_TRUE(c.done());
    }
}

}  // namespace
}  // namespace vxr

namespace vxr {
namespace {

// On the desktop the mouse is one finger: a drag over the MODE panel's rows scrolls it, whole pixels with
// the pointer, and presses no row; a click without a drag still presses one.
TEST_F(SoundShow, AMouseDragScrollsTheModePanelAndPressesNoRow) {
    make();
    // The start-up splash takes the first click and fades.
    for (bool down : {true, false}) {
        InputEvent e;
        e.type = InputType::MOUSE_BUTTON;
        e.button = MouseButton::LEFT;
        e.pressed = down;
        e.position = {960, 540};
        tree.dispatch_input(e);
    }
    for (int i = 0; i < 60 && show->splash(); ++i) frame();
    ASSERT_EQ(show->splash(), nullptr);
    show->nav().press(NavCellId::MODE);
    SidePanel* panel = show->side_panels().mode_panel();
    for (std::size_t i = 0; i < panel->sections().size(); ++i)
        if (panel->sections()[i].title == "BEAT FLIP") panel->press_header(static_cast<int>(i));
    ui->update_layout();
    ASSERT_GT(panel->scroll()->max_scroll().y, 40.0f);
    Button* row = show->flip().chip_rows()[1][0];  // MOMENTARY, inside the open section
    panel->scroll()->set_scroll({0, 0});
    ui->update_layout();
    Rect2 r = row->global_rect();
    Vec2 at = ui->to_window({r.x + r.w / 2, r.y + r.h / 2});
    auto mouse = [&](InputType t, bool pressed, float dy) {
        InputEvent e;
        e.type = t;
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.button_mask = pressed || t == InputType::MOUSE_MOTION ? BUTTON_MASK_LEFT : 0;
        at.y += dy;
        e.position = {at.x, at.y};
        e.relative = {0, dy};
        tree.dispatch_input(e);
    };
    mouse(InputType::MOUSE_BUTTON, true, 0);
    for (int i = 0; i < 6; ++i) mouse(InputType::MOUSE_MOTION, true, -5.5f);
    mouse(InputType::MOUSE_BUTTON, false, 0);
    EXPECT_GE(panel->scroll()->scroll().y, 30.0f);
    EXPECT_LE(panel->scroll()->scroll().y, 34.0f);
    EXPECT_EQ(show->flip().chip_rows()[1][0]->text(), "MOMENTARY");
    show->on_pause();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());
    EXPECT_EQ(f.get_int("flip", "mode", -1), 1);  // still ALTERNATING
    ui->update_layout();
    r = row->global_rect();
    at = ui->to_window({r.x + r.w / 2, r.y + r.h / 2});
    mouse(InputType::MOUSE_BUTTON, true, 0);
    mouse(InputType::MOUSE_BUTTON, false, 0);
    EXPECT_EQ(show->status().text(), "BEAT FLIP: MOMENTARY \u2014 SNAPS BACK AFTER A 16TH");
}

}  // namespace
}  // namespace vxr
