// The MODE panel's rows: the switching-mode rows hand their index on and show the current mode, and the
// AUDIO INPUT sliders reach the analyser through the sound input's setters (clamped) and ask for a save.
#include <gtest/gtest.h>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/sound/audio_input.h"
#include "controller/panels/side_panels.h"
#include "controller/kit/status_line.h"
#include "platform/scene/clock.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/panels/panels_rig.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"

namespace vxr {
namespace {

// A row has no flag for being current, so the test reads its normal text colour. The match is
// exact and leaves alpha out.
bool row_active(Button* b) {
    const Color& c = b->look().text[static_cast<int>(ButtonState::NORMAL)];
    return c.r == J6_GREEN.r && c.g == J6_GREEN.g && c.b == J6_GREEN.b;
}

// Climbs the parent chain from n. A node counts as inside itself, and a null n gives false.
bool inside(const Node* outer, const Node* n) {
    for (; n; n = n->parent())
        if (n == outer) return true;
    return false;
}

struct ModePanel : ::testing::Test, test::PanelsRig {
    std::vector<int> modes;
    // The sliders under test can validly send 0, so -1 marks a handler that has not been called.
    double lfo = -1, rate = -1;

    // The sliders take their opening values while the panel is built, so a test that wants another
    // start value must set it on the audio input before calling this.
    void build(SwitchMode start) {
        kit.set_theme(make_j6_theme());
        auto* layer = ui.ui->make<Control>();
        SidePanelActions a;
        a.set_mode = [this](int m) { modes.push_back(m); };
        a.mark_dirty = [this] { ++dirty; };
        a.set_lfo_sec_per_clip = [this](double v) { lfo = v; };
        a.set_random_interval_sec = [this](double v) { rate = v; };
        // These callbacks add no rows, but the sections they would fill are still created and
        // count toward the five that a later test expects.
        a.audio_switch_rows = [] {};
        a.mod_matrix_rows = [](PanelKit&) {};
        a.audio_speed_rows = [](PanelKit&) {};
        panels.build_mode_panel(layer, start, a);
    }
};

TEST_F(ModePanel, ModeRowsPassTheirIndexAndShowTheCurrentModeInUpperCase) {
    build(SwitchMode::RANDOM);
    const auto& rows = panels.mode_buttons();
    ASSERT_EQ(rows.size(), MODE_NAMES.size());
    EXPECT_EQ(rows[1]->text(), "SEQUENTIAL");
    // RANDOM is index 2 of the modes, so exactly that row must be lit and the others not.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(row_active(rows[i]), i == 2) << i;
    rows[3]->pressed.emit();
    flags.row_suppressed = true;  // a touch that became a scroll picks nothing
    rows[0]->pressed.emit();
    flags.row_suppressed = false;
    // Only the press on row 3 arrived; the one on row 0 came while the scroll flag was set.
    EXPECT_EQ(modes, std::vector<int>{3});
    EXPECT_EQ(dirty, 0);  // the rows only hand the index on; the controller saves
    // The recording callback changes no mode, so the test reports the new one itself, as the owner
    // of the panel has to do for the highlight to move.
    panels.update_mode_buttons(SwitchMode::LFO);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(row_active(rows[i]), i == 3) << i;
}

TEST_F(ModePanel, AudioInputSitsBeforeTheModMatrixWithTheLevelScopeAndTheSavedStartValues) {
    // Set before building, so that the 12.00x on the label can only come from the audio input and
    // not from a default of the slider.
    audio.set_audio_gain(12.0);
    build(SwitchMode::MANUAL);
    auto& sections = panels.mode_panel()->sections();
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[0].title, "SWITCH MODE");
    EXPECT_EQ(sections[1].title, "MODE SETTINGS");
    EXPECT_EQ(sections[2].title, "AUDIO INPUT");
    EXPECT_EQ(sections[3].title, "MOD MATRIX");
    EXPECT_EQ(sections[4].title, "AUDIO SPEED");
    EXPECT_EQ(panels.mode_panel()->open_section(), 0);
    ASSERT_NE(panels.input_scope(), nullptr);
    EXPECT_TRUE(inside(sections[2].content, panels.input_scope()));
    EXPECT_TRUE(inside(sections[2].content, panels.sens_slider()));
    EXPECT_EQ(panels.gain_slider()->value_label()->text(), "12.00x");
    EXPECT_DOUBLE_EQ(panels.floor_slider()->slider()->value(), 0.15);
    EXPECT_EQ(panels.sens_slider()->value_label()->text(), "1.45x");
    EXPECT_EQ(dirty, 0);  // building calls no handler
}

// The two rates open at the values they are given and hand every move on; they are for the run only.
TEST_F(ModePanel, ModeSettingsSlidersOpenAtTheRatesAndHandMovesOn) {
    build(SwitchMode::LFO);
    auto& sections = panels.mode_panel()->sections();
    ASSERT_NE(panels.lfo_slider(), nullptr);
    ASSERT_NE(panels.random_slider(), nullptr);
    EXPECT_TRUE(inside(sections[1].content, panels.lfo_slider()));
    EXPECT_TRUE(inside(sections[1].content, panels.random_slider()));
    EXPECT_EQ(panels.lfo_slider()->value_label()->text(), "0.50 s");
    EXPECT_EQ(panels.random_slider()->value_label()->text(), "1.00 s");
    panels.lfo_slider()->slider()->set_value(1.25);
    // Zero is accepted as a random interval and passed on unchanged.
    panels.random_slider()->slider()->set_value(0.0);
    EXPECT_DOUBLE_EQ(lfo, 1.25);
    EXPECT_DOUBLE_EQ(rate, 0.0);
    EXPECT_EQ(dirty, 0);  // not saved
}

TEST_F(ModePanel, AudioSlidersGoThroughTheSettersClampedAndAskForASave) {
    build(SwitchMode::MANUAL);
    // Each row gives the value set on the slider, the value wanted after limits and step, its
    // label, and how to read it back from the sound input and from the bus.
    struct Row {
        SliderRow* row;
        double set;
        double want;
        std::string label;
        double (*in_audio)(const AudioInput&);
        double (*in_bus)(const GlobalBus&);
    } cases[] = {
        {panels.gain_slider(), 30.0, 24.0, "24.00x", [](const AudioInput& a) { return a.gain(); },
         [](const GlobalBus& b) { return static_cast<double>(b.gain); }},
        {panels.gain_slider(), 3.2, 3.0, "3.00x", [](const AudioInput& a) { return a.gain(); },
         [](const GlobalBus& b) { return static_cast<double>(b.gain); }},
        {panels.floor_slider(), 0.01, 0.02, "0.02", [](const AudioInput& a) { return a.floor(); },
         [](const GlobalBus& b) { return static_cast<double>(b.beat_min_level); }},
        {panels.sens_slider(), 5.0, 3.0, "3.00x", [](const AudioInput& a) { return a.sensitivity(); },
         [](const GlobalBus& b) { return static_cast<double>(b.beat_threshold); }},
    };
    int want_dirty = 0;
    // The rows run on one panel, and each has to change its slider's current value, since exactly
    // one save request is expected for each move. The gain goes to 24 first and then to 3, so both
    // moves count.
    for (const auto& c : cases) {
        ASSERT_NE(c.row, nullptr);
        c.row->slider()->set_value(c.set);
        ++want_dirty;
        EXPECT_NEAR(c.in_audio(audio), c.want, 1e-9) << c.label;
        EXPECT_NEAR(c.in_bus(bus), c.want, 1e-6) << c.label;
        EXPECT_EQ(c.row->value_label()->text(), c.label);
        EXPECT_EQ(dirty, want_dirty) << c.label;
    }
    // A stepper press moves by the row's nudge and goes the same way.
    panels.floor_slider()->step(+1);
    // The press starts from the 0.02 left by the table above: 0.02 + 0.029 = 0.049, which snaps to
    // 0.05.
    EXPECT_NEAR(audio.floor(), 0.02 + 0.03, 1e-9);  // (0.6 - 0.02) / 20, on the 0.01 grid
    EXPECT_EQ(dirty, want_dirty + 1);
}

}  // namespace
}  // namespace vxr
