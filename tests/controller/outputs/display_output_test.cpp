// The presentation display and the recording as the show drives them through the presentation component's
// double: the display cycle with its flashes and what it asks of the component, a refused texture output,
// the output basis fitted to the surface, the REC cell with the free space and the recorder's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "platform/audio/capture_bus.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/native/presentation_fake.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

struct Outputs : test::ShowRig {
    MainQueue queue;
    CaptureBus capture{queue, CaptureBusOptions{.feed = CaptureFeed::EXTERNAL}};
    GlobalBus heard{&capture};  // in place of the rig's, to hear the capture
    test::FakeLaneBMaker maker{graph};
    test::FakePresentation fake;

    ~Outputs() override { drop(); }
    void make(const std::string& settings = "") {
        std::ofstream(dir / "settings.cfg") << "[help]\ntour_seen = true\n" << settings;
        ShowContext c = context(heard);
        c.presentation = Optional<VextrelPresentation>(fake);
        c.lane_b_maker = Optional<LaneBMaker>(maker);
        test::ShowRig::make(std::move(c));
    }
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        tree.process(dt);
        tree.timers().advance(dt);
        graph.render_frame();
        tree.flush_deferred();
    }
    // Frames of a quarter second (exact in binary, so a second of them is one poll).
    void run(double sec) {
        for (long i = std::lround(sec / 0.25); i > 0; --i) frame(0.25);
    }
    long count(const std::string& prefix) const {
        return std::count_if(fake.calls.begin(), fake.calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    Button* lib_button(const std::string& text) {
        Button* found = nullptr;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) found = b;
            for (std::size_t i = 0; i < n->child_count() && !found; ++i) walk(n->child(i));
        };
        walk(show->side_panels().lib_panel());
        return found;
    }
    std::string rec_cell() const { return show->nav().value(NavCellId::REC); }
};

// The Display row cycles texture mode -> player mode -> mirror -> texture mode; each flash, the row's
// label and what the component is asked.
TEST_F(Outputs, TheDisplayRowCyclesTheModesWithTheirFlashes) {
    lane.pool = {"/clips/a.mp4"};
    make();
    lane.play_index(0);
    EXPECT_EQ(fake.calls[1], "startTextureOutput");  // texture output asked for at the start
    ASSERT_NE(lib_button("DISPLAY: DUAL\u00B7TEX"), nullptr);
    struct Step {
        const char* row;
        const char* flash;
        const char* call;
    } steps[] = {
        {"DISPLAY: DUAL\u00B7PLAYER", "DISPLAY: DUAL\u00B7PLAYER", "playOnHdmi"},
        {"DISPLAY: MIRROR", "MIRROR \u2014 RECONNECT THE DISPLAY OR RESTART APP TO MIRROR", "stopHdmi"},
        {"DISPLAY: DUAL\u00B7TEX", "DISPLAY: DUAL\u00B7TEX", "startTextureOutput"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        fake.calls.clear();
        show->display().display_button()->pressed.emit();
        EXPECT_EQ(show->display().display_button()->text(), s.row);
        EXPECT_EQ(show->status().text(), s.flash);
        EXPECT_EQ(count(s.call), 1);
    }
    EXPECT_EQ(count("stopTextureOutput"), 0);
    // Leaving texture mode stopped the texture output once.
    fake.calls.clear();
    show->display().cycle_display_mode();
    EXPECT_EQ(count("stopTextureOutput"), 1);
    // The mode and the feed reach the file.
    ASSERT_TRUE(show->settings().save());
    SettingsRecord r;
    ASSERT_TRUE(load_settings_file((dir / "settings.cfg").string(), r).ok());
    EXPECT_EQ(r.deck.display_mode, 0);
    EXPECT_EQ(r.deck.dual_feed, 1);
}

// Started in mirror mode before anything was presented: one cycle says the plain display text; a refused
// texture output keeps the mode and the feed and flashes the refusal.
TEST_F(Outputs, MirrorFirstThenARefusedTextureOutputKeepsTheMode) {
    fake.texture_answer = "no-second-display";
    make("[deck]\ndisplay_mode = 1\n");
    EXPECT_EQ(count("startTextureOutput"), 0);
    show->display().cycle_display_mode();
    EXPECT_EQ(show->status().text(), "HDMI: NO-SECOND-DISPLAY");
    EXPECT_EQ(show->display().display_mode_label(), "DUAL\u00B7TEX");
    EXPECT_FALSE(show->display().texture_output_active());
    EXPECT_FALSE(show->display().presentation_ran());
    // Mirror again with nothing presented: the plain flash.
    show->display().set_display_mode(1);
    EXPECT_EQ(show->status().text(), "DISPLAY: MIRROR");
    // A surface report while texture output is off is ignored.
    fake.texture_output_ready.emit(2560, 1080);
    EXPECT_EQ(output.width(), 1920);
}

// The surface's report fits the output basis to it: the output, mask and mix worlds, the warp refilled,
// the route rebuilt and the performer told; the texture is handed over after the next frame.
TEST_F(Outputs, ASurfaceReportRenegotiatesTheOutputBasis) {
    make("[seq]\nlane_b_armed = true\n");
    frame();
    ASSERT_TRUE(show->display().texture_output_active());
    ASSERT_NE(maker.mix, nullptr);
    struct Case {
        int sw, sh, w, h;
    } cases[] = {{2560, 1080, 1920, 810}, {1080, 1920, 608, 1080}, {1280, 720, 1280, 720}, {1920, 1080, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        const bool changes = output.width() != c.w || output.height() != c.h;
        show->status().flash("-");
        fake.calls.clear();
        fake.texture_output_ready.emit(c.sw, c.sh);
        EXPECT_EQ(output.width(), c.w);
        EXPECT_EQ(output.height(), c.h);
        EXPECT_EQ(regions.world().width(), c.w);
        EXPECT_EQ(maker.mix->world().height(), c.h);
        EXPECT_EQ(show->output_size().x, c.w);
        EXPECT_FLOAT_EQ(warp.fh, static_cast<float>(c.h));
        EXPECT_EQ(show->status().text(), changes ? "OUTPUT " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                                       " \u2014 RE-SAVE WARP/MASK SLOTS"
                                                 : "-");
        EXPECT_EQ(count("setSourceTexture"), 0);
        frame();
        EXPECT_EQ(count("setSourceTexture"), 1);  // forced, after the frame
    }
    // A zero-size report is ignored.
    fake.texture_output_ready.emit(0, 1080);
    EXPECT_EQ(output.width(), 1920);
}

// Free space, minutes left and the REC cell: 600 MB gives 0M, a take starts with 0 MIN LEFT, the first
// poll warns, and the take stops itself as disk-full when the figure drops; at 512 MB nothing starts;
// without a figure a take starts and the texts say so.
TEST_F(Outputs, TheRecCellFollowsTheFreeSpaceAndAFullDiskStopsTheTake) {
    fake.free_mb = 600;
    make("[rec]\naudio = false\n");
    run(1.0);
    EXPECT_EQ(rec_cell(), "0M");
    show->nav().press(NavCellId::REC);
    EXPECT_TRUE(show->recording().active());
    EXPECT_EQ(show->status().text(), "REC \u2014 0 MIN LEFT");
    EXPECT_EQ(count("startRecording " + show->screens().rec_dir() + " 1920x1080"), 1);
    EXPECT_TRUE(show->nav().rec_running());
    run(1.0);
    EXPECT_EQ(show->status().text(), "RECORDING: 0 MIN LEFT");
    EXPECT_EQ(rec_cell(), "0:01");
    fake.free_mb = 516;  // 4 MB over the reserve at 92 MB a minute: less than 0.05 minutes
    run(1.0);
    EXPECT_FALSE(show->recording().active());
    EXPECT_EQ(count("stopRecording disk-full"), 1);
    EXPECT_EQ(show->status().text(), "REC STOPPED \u2014 DISK FULL. RECORDING SAVED.");
    EXPECT_FALSE(show->nav().rec_running());

    fake.free_mb = 512;
    fake.calls.clear();
    show->nav().press(NavCellId::REC);
    EXPECT_EQ(show->status().text(), "NO SPACE TO RECORD \u2014 512 MB FREE");
    EXPECT_EQ(count("startRecording"), 0);

    fake.free_mb = -1;
    run(1.0);
    EXPECT_EQ(rec_cell(), "OFF");
    show->nav().press(NavCellId::REC);
    EXPECT_TRUE(show->recording().active());
    EXPECT_EQ(show->status().text(), "REC \u2014 -- MIN LEFT");
}

// The recorder's figures: its clock and rate replace the local ones, a silent encoder is warned about
// once in a take with sound, an error stops the take with its text; a take stopped by the performer
// says its whole minutes.
TEST_F(Outputs, TheRecordersFiguresDriveTheTakeAndItsStop) {
    ASSERT_TRUE(heard.request_mic());
    make();
    show->nav().press(NavCellId::REC);
    ASSERT_TRUE(show->recording().records_sound());
    fake.stats = "rec|125|0|" + std::to_string(static_cast<long long>(1.5 * 1048576)) + "|3|0||0";
    run(1.0);
    EXPECT_EQ(show->status().text(), "REC IS SILENT \u2014 AUDIO ENCODER FAILED");
    EXPECT_EQ(rec_cell(), "2:05");
    EXPECT_DOUBLE_EQ(show->recording().rate_mb_min(), 90.0);
    show->status().flash("-");
    run(1.0);
    EXPECT_EQ(show->status().text(), "-");  // once a take
    fake.stats = "rec|130|0|0|3|0|write: disk gone|1";
    run(1.0);
    EXPECT_FALSE(show->recording().active());
    EXPECT_EQ(count("stopRecording write: disk gone"), 1);
    EXPECT_EQ(show->status().text(), "REC STOPPED \u2014 WRITE: DISK GONE. RECORDING SAVED.");

    // Fewer than seven fields: the local clock goes on.
    fake.stats = "";
    for (auto [secs, flash] : {std::pair{89.0, "REC SAVED \u2014 1 MIN"}, std::pair{29.0, "REC SAVED \u2014 0 MIN"}}) {
        show->nav().press(NavCellId::REC);
        run(secs);
        show->nav().press(NavCellId::REC);
        EXPECT_EQ(show->status().text(), flash) << secs;
    }
}

// The take's two thresholds at their edges, at the seed rate of 92 MB a minute over the 512 MB reserve:
// the warning from exactly five minutes left, the stop from 0.05 minutes (4.6 MB) or less.
TEST_F(Outputs, TheLowSpaceWarningAndTheDiskFullStopAtTheirEdges) {
    make("[rec]\naudio = false\n");
    fake.free_mb = 2000;
    show->nav().press(NavCellId::REC);
    ASSERT_TRUE(show->recording().active());
    struct Row {
        int free_mb;
        bool warned;  // the flash says the minutes left
        bool stopped;
    };
    for (const Row& r : {Row{973, false, false}, Row{972, true, false}, Row{517, true, false}, Row{516, true, true}}) {
        SCOPED_TRACE(r.free_mb);
        show->status().flash("-");
        fake.free_mb = r.free_mb;
        run(1.0);
        if (!r.stopped) {
            EXPECT_EQ(show->status().text().rfind("RECORDING: ", 0) == 0, r.warned && r.free_mb == 972)
                << show->status().text();  // the warning comes once a take
        }
        EXPECT_EQ(!show->recording().active(), r.stopped);
    }
}

TEST_F(Outputs, MirrorFillAndTheInterfaceFlip) {
    make();
    show->display().cycle_mirror_fill();
    EXPECT_EQ(show->status().text(), "MIRROR FILL: FIT (APPLIES IN MIRROR)");
    EXPECT_FALSE(show->preview()->cover());
    show->display().cycle_mirror_fill();
    show->display().set_display_mode(1);
    EXPECT_TRUE(show->preview()->cover());  // mirror with the cover fill
    show->display().set_display_mode(0);
    fake.calls.clear();
    show->display().set_ui_flip(true);
    EXPECT_TRUE(ui->flipped());
    EXPECT_EQ(show->status().text(), "UI FLIP: 180 (HUB RIGHT)");
    EXPECT_TRUE(show->display().flip_toggle()->is_pressed());
    frame();
    EXPECT_EQ(count("setSourceTexture"), 1);  // re-sent after the next frame during texture output
}

}  // namespace
}  // namespace vxr
