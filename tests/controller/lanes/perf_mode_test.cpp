// Performance mode and the bar queue as the running show reaches them, with fakes of the lanes, lane B's
// deck and the crossfader: slot taps land at the next bar in tap order before that bar's beat, the strip's
// branches, the link's sequencer messages, entering and leaving (PERF, key P, three fingers, Back) with the
// delayed hiding of the chrome, the display mode, and the crossfader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "engine/sequence.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

using Lines = std::vector<std::string>;

// The lanes' sequencer: notes what it is asked in `log`; a load marks the slot active on the strip, as
// the real one does, and may queue one more action while the queue is being applied.
struct FakeLanes : LaneSequencer {
    Lines* log = nullptr;
    PerfStripPort* strip = nullptr;
    SeqQueue* queue = nullptr;
    std::optional<SeqAction> queue_on_load;  // queued by the next load
    SeqLane a, b;
    SeqLane& lane(LaneIndex l) override { return l == LaneIndex::B ? b : a; }
    bool seq_drives() const override { return false; }
    bool lane_b_drives() const override { return false; }
    void ensure_lane_b_model() override { log->push_back("ensure b"); }
    void bind_lane_b_engine(DeckEngine&) override {}
    void set_lane_auto(LaneIndex l, bool on) override {
        log->push_back(std::string("auto ") + (l == LaneIndex::B ? "b" : "a") + (on ? " on" : " off"));
    }
    void load_seq_slot_into(LaneIndex l, int slot) override {
        log->push_back(std::string("load ") + (l == LaneIndex::B ? "b " : "a ") + std::to_string(slot));
        if (strip) strip->set_active_slot(l == LaneIndex::B ? 1 : 0, slot);
        if (queue && queue_on_load) {
            queue->queue(*queue_on_load);
            queue_on_load.reset();
        }
    }
    void remove_seq_slot(int, LaneIndex) override {}
};

struct FakeLaneB : LaneBDeck {
    bool on = false;
    LaneBSource src = LaneBSource::CLIP;
    bool armed() const override { return on; }
    LaneBSource source() const override { return src; }
    Optional<DeckEngine> engine() const override { return {}; }
    void set_armed(bool a) override { on = a; }
};

struct FakeXfade : CrossfaderPort {
    double v = 0.0;
    std::vector<double> manual;
    double value() const override { return v; }
    void set_manual(double x) override { manual.push_back(x), v = x; }
};

struct FakeWizard : CalibrationPort {
    bool open = false;
    bool active() const override { return open; }
    void abort() override {}
    void enter() override {}
};

struct PerfShow : test::ShowRig {
    Lines log;  // the lanes' calls and the clock's beats, in order
    FakeLanes lanes;
    FakeLaneB lane_b;
    FakeXfade xfade;
    FakeWizard wizard;
    bool with_lane_b = true;

    PerfShow() {
        tree.set_input_handler(ui);
        lanes.log = &log;
        beat.beat.connect([this](int) { log.push_back("beat"); });
        std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    }
    ~PerfShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    ShowController* make() {
        if (show) tree.root().remove_child(show);
        ShowLaterParts later;
        later.shell.calibration.fill(wizard);
        test::ShowRig::make(context(), later);
        // A fake in place of the show's own sequencer, to note what the queue asks of it.
        show->seq_queue().set_sequencer(lanes);
        // Fakes in place of the show's own lane B and crossfader, to set their state; without the fake
        // lane B the show's own, never armed, answers.
        if (with_lane_b) show->perf().set_lane_b(lane_b);
        show->perf().set_crossfader(xfade);
        lanes.strip = &show->perf();
        lanes.queue = &show->seq_queue();
        return show;
    }
    // One frame as the loop runs it: the clock's services first, then the tree.
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        beat.process(dt);
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
    }
    void run(double sec) {
        for (double t = 0; t < sec - 1e-9; t += 1.0 / 60.0) frame();
    }
    // Frames until `n` more beats have come.
    void run_beats(int n) {
        auto beats = [this] { return std::count(log.begin(), log.end(), "beat"); };
        const auto target = beats() + n;
        for (int i = 0; i < 60 * 30 && beats() < target; ++i) frame();
        ASSERT_EQ(beats(), target);
    }
    void save_slot(int slot, const std::string& label) {
        std::filesystem::create_directories(dir.path() / "sequences");
        ASSERT_TRUE(write_sequence_file(show->sequencer().slot_path(slot), {"0000000a"}, label));
    }
    void touch(InputType t, Vec2 p, int finger = 0) {
        InputEvent e;
        e.type = t;
        e.finger = finger;
        e.position = {p.x, p.y};
        tree.dispatch_input(e);
    }
    void tap(Control* c) {
        ui->update_layout();
        Rect2 r = c->global_rect();
        Vec2 p = ui->to_window({r.x + r.w / 2, r.y + r.h / 2});
        touch(InputType::TOUCH_DOWN, p);
        touch(InputType::TOUCH_UP, p);
    }
    void key(int k) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = k;
        e.pressed = true;
        tree.dispatch_input(e);
    }
    void dismiss_splash() {
        ASSERT_NE(show->splash(), nullptr);
        touch(InputType::TOUCH_DOWN, {960, 540});
        touch(InputType::TOUCH_UP, {960, 540});
        for (int i = 0; i < 60 && show->splash(); ++i) frame();
        ASSERT_EQ(show->splash(), nullptr);
    }
    // Performance mode on, past the chrome's delay.
    void enter_perf() {
        key('p');
        run(PerfMode::HIDE_DELAY_SEC + 0.1);
        ASSERT_TRUE(show->perf().chrome_hidden());
    }
    PerfStrip* strip() { return show->perf().strip(); }
    std::string strip_flash() { return strip()->flash_label()->text(); }
};

// Two taps before the bar queue both; the bar loads them in tap order before its own beat is counted. A
// tap in the middle of a bar waits for the next one, and an action queued while the queue is applied
// waits for the bar after.
TEST_F(PerfShow, SlotTapsLandAtTheNextBarInTapOrderBeforeThatBarsBeat) {
    lane_b.on = true;
    make();
    save_slot(3, "intro");
    save_slot(5, "");
    dismiss_splash();
    enter_perf();
    beat.reset_grid();  // the next beat starts a bar
    log.clear();

    tap(strip()->slot_button(0, 3));
    tap(strip()->slot_button(0, 5));
    EXPECT_EQ(strip_flash(), "A5 @ BAR");
    EXPECT_EQ(strip()->pending_slot(0), 5);
    EXPECT_EQ(show->seq_queue().pending().size(), 2u);
    EXPECT_TRUE(log.empty());
    run_beats(1);
    EXPECT_EQ(log, (Lines{"load a 3", "load a 5", "beat"}));
    EXPECT_EQ(strip()->active_slot(0), 5);
    EXPECT_EQ(strip()->pending_slot(0), -1);
    EXPECT_TRUE(show->seq_queue().pending().empty());

    // One beat into the bar: lane B's tap waits out the bar; its load queues another action.
    log.clear();
    lanes.queue_on_load = SeqAction{"a", "auto", 1, true};
    tap(strip()->slot_button(1, 3));
    EXPECT_EQ(strip_flash(), "B3 @ BAR");
    run_beats(4);
    EXPECT_EQ(log, (Lines{"beat", "beat", "beat", "ensure b", "load b 3", "beat"}));
    log.clear();
    run_beats(4);
    EXPECT_EQ(log, (Lines{"beat", "beat", "beat", "auto a on", "beat"}));
}

// What a slot tap says on the strip, and whether it queues, by lane B's state.
TEST_F(PerfShow, SlotTapsFlashWhyTheyQueueOrNot) {
    struct Case {
        bool have_lane_b, armed;
        LaneBSource source;
        int lane, slot;
        const char* flash;
        const char* lane_b_caption;
        bool queued;
    };
    const Case cases[] = {
        {true, true, LaneBSource::CLIP, 0, 2, "SLOT 2 EMPTY", "B", false},
        {true, true, LaneBSource::CLIP, 1, 2, "SLOT 2 EMPTY", "B", false},
        {false, false, LaneBSource::CLIP, 1, 3, "LANE B NOT ARMED", "B", false},
        {true, false, LaneBSource::NET, 1, 3, "LANE B NOT ARMED", "B\u00B7NET", false},
        {true, true, LaneBSource::NET, 1, 3, "LANE B IS PEER \u2014 NOTHING STREAMING", "B\u00B7NET", false},
        {true, true, LaneBSource::TD, 1, 3, "LANE B IS TD \u2014 NOTHING STREAMING", "B\u00B7TD", false},
        {true, true, LaneBSource::CLIP, 1, 3, "B3 @ BAR", "B", true},
        {true, true, LaneBSource::TD, 0, 3, "A3 @ BAR", "B\u00B7TD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash + std::string(" lane ") + std::to_string(c.lane));
        with_lane_b = c.have_lane_b;
        lane_b.on = c.armed;
        lane_b.src = c.source;
        make();
        save_slot(3, "");
        enter_perf();
        EXPECT_EQ(strip()->lane_b_caption()->text(), c.lane_b_caption);
        LogCapture cap;
        strip()->slot_pressed.emit(c.lane, c.slot);
        EXPECT_EQ(strip_flash(), c.flash);
        EXPECT_EQ(show->seq_queue().pending().size(), c.queued ? 1u : 0u);
        EXPECT_EQ(strip()->pending_slot(c.lane), c.queued ? c.slot : -1);
        EXPECT_EQ(cap.contains("queued for the next bar"), c.queued);
    }
}

// The link's sequencer messages: "now" applies at once without a word, anything else waits for the bar
// and says so; an unknown op and a slot outside the six are logged and skipped, the rest still applies.
TEST_F(PerfShow, LinkSequencerMessagesApplyNowOrAtTheBar) {
    make();
    SeqQueue& q = show->seq_queue();
    log.clear();
    show->status().flash("-");
    LogCapture cap;
    q.on_link_seq("a", "slot", 4, false, "now");
    EXPECT_EQ(log, (Lines{"load a 4"}));
    EXPECT_EQ(show->status().text(), "-");
    q.on_link_seq("a", "jump", 2, true, "now");
    EXPECT_TRUE(
        cap.contains("[seq] unknown remote op: {\"lane\": \"a\", \"op\": \"jump\", \"slot\": 2, \"on\": true}"));

    struct Queued {
        const char *lane, *op;
        int slot;
        bool on;
        const char* status;
    };
    for (const Queued& m : {Queued{"b", "auto", 0, true, "LINK SEQ: AUTO ON @ BAR"},
                            Queued{"x", "jump", 1, false, "LINK SEQ: JUMP OFF @ BAR"},
                            Queued{"a", "slot", 9, false, "LINK SEQ: SLOT 9 @ BAR"},
                            Queued{"", "slot", 2, false, "LINK SEQ: SLOT 2 @ BAR"}}) {
        q.on_link_seq(m.lane, m.op, m.slot, m.on, "bar");
        EXPECT_EQ(show->status().text(), m.status);
    }
    log.clear();
    run_beats(1);
    EXPECT_EQ(log, (Lines{"auto b on", "load a 2", "beat"}));
    EXPECT_TRUE(cap.contains("[seq] unknown remote op: {\"lane\": \"x\", \"op\": \"jump\""));
    EXPECT_TRUE(cap.contains("[seq] slot 9 outside 1..6"));
    EXPECT_EQ(q.bar_index(), 0);
    run_beats(4);
    EXPECT_EQ(q.bar_index(), 1);

}

// PERF, key P, three fingers and Back: the chrome stays HIDE_DELAY_SEC and then hides, leaving sooner
// cancels the hiding, and the strip shows the current state while the chrome is hidden.
TEST_F(PerfShow, EnteringHidesTheChromeAfterTheDelayAndLeavingSoonerCancelsIt) {
    lane_b.on = true;
    lane_b.src = LaneBSource::NET;
    xfade.v = 0.25;
    make();
    save_slot(3, "intro");
    Control* chrome = show->chrome();
    show->nav().toggle_fx_panel();
    show->nav().press(NavCellId::PERF);
    EXPECT_TRUE(show->perf().active());
    EXPECT_EQ(show->status().text(), "PERFORMANCE MODE \u2014 ESC TO RESTORE UI");
    EXPECT_EQ(show->nav().open_panel(), nullptr);
    run(PerfMode::HIDE_DELAY_SEC - 0.05);
    EXPECT_TRUE(chrome->is_visible());
    EXPECT_FALSE(strip()->is_visible());
    run(0.1);
    EXPECT_FALSE(chrome->is_visible());
    ASSERT_TRUE(strip()->is_visible());
    EXPECT_EQ(strip()->slot_button(0, 3)->text(), "3\nINTRO");
    EXPECT_EQ(strip()->lane_b_caption()->text(), "B\u00B7NET");
    EXPECT_FLOAT_EQ(static_cast<float>(strip()->xfade()->value()), 0.25f);
    // A refusal while the status line is hidden shows on the strip's line.
    key('w');
    EXPECT_EQ(strip_flash(), "WARP EDITOR: NOT BUILT YET");

    show->on_back_requested();
    EXPECT_FALSE(show->perf().active());
    EXPECT_EQ(show->status().text(), "UI RESTORED");
    EXPECT_TRUE(chrome->is_visible());
    EXPECT_FALSE(strip()->is_visible());

    // Leaving and coming back within the delay: only the latest entry's delay hides the chrome.
    key('p');
    run(1.0);
    key('p');
    EXPECT_FALSE(show->perf().active());
    key('p');
    run(0.5);
    EXPECT_TRUE(chrome->is_visible());
    run(PerfMode::HIDE_DELAY_SEC - 0.5 + 0.1);
    EXPECT_FALSE(chrome->is_visible());

    // Three fingers toggle once per touch sequence; a fourth does nothing; all up, three again.
    const Vec2 at[4] = {{500, 500}, {700, 500}, {900, 500}, {1100, 500}};
    for (int f = 0; f < 4; ++f) touch(InputType::TOUCH_DOWN, at[f], f);
    EXPECT_FALSE(show->perf().active());
    EXPECT_TRUE(chrome->is_visible());
    for (int f = 0; f < 4; ++f) touch(InputType::TOUCH_UP, at[f], f);
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_DOWN, at[f], f);
    EXPECT_TRUE(show->perf().active());
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_UP, at[f], f);
    // An open calibration wizard keeps three fingers outside performance mode, never inside it.
    wizard.open = true;
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_DOWN, at[f], f);
    EXPECT_FALSE(show->perf().active());
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_UP, at[f], f);
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_DOWN, at[f], f);
    EXPECT_FALSE(show->perf().active());
    for (int f = 0; f < 3; ++f) touch(InputType::TOUCH_UP, at[f], f);
}

// In MIRROR performance mode hides the chrome and shows no strip; DUAL then shows it filled with the state
// of that moment, and MIRROR hides it again.
TEST_F(PerfShow, MirrorHidesTheChromeWithoutTheStripUntilDual) {
    std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\ndisplay_mode = 1\n";
    make();
    enter_perf();
    EXPECT_FALSE(show->chrome()->is_visible());
    EXPECT_FALSE(strip()->is_visible());
    save_slot(5, "outro");
    xfade.v = 0.7;
    lane_b.on = true;
    show->perf().set_display_mode(DisplayMode::DUAL);
    ASSERT_TRUE(strip()->is_visible());
    EXPECT_EQ(strip()->slot_button(1, 5)->text(), "5\nOUTRO");
    EXPECT_FLOAT_EQ(static_cast<float>(strip()->xfade()->value()), 0.7f);
    EXPECT_FLOAT_EQ(strip()->lane_b_slots()->opacity(), 1.0f);  // armed: not dimmed
    show->perf().set_display_mode(DisplayMode::MIRROR);
    EXPECT_FALSE(strip()->is_visible());
    EXPECT_FALSE(show->chrome()->is_visible());
}

// The strip's crossfader sets the crossfade by hand, logged every tenth of the travel and at the ends;
// without the crossfader it refuses.
TEST_F(PerfShow, TheStripsCrossfaderSetsTheCrossfadeAndLogsEveryTenth) {
    xfade.v = 0.5;  // the strip opens there, so the drag's first step to 0 is a move
    make();
    enter_perf();
    LogCapture cap;
    for (int i = 0; i <= 100; ++i) strip()->xfade()->set_value(i / 100.0);
    EXPECT_EQ(xfade.manual.size(), 101u);
    EXPECT_DOUBLE_EQ(xfade.v, 1.0);
    std::string text = cap.text();
    std::size_t lines = 0;
    for (std::size_t at = text.find("[perf] xfade -> "); at != std::string::npos;
         at = text.find("[perf] xfade -> ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 11u);
    EXPECT_TRUE(cap.contains("[perf] xfade -> 1.00"));

}

}  // namespace
}  // namespace vxr
