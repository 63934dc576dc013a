// The side-panel kit: stepper maths, the touch discipline of rows, the accordion, the help keys.
#include <gtest/gtest.h>

#include "controller/panel_kit.h"

namespace vxr {

TEST(PanelKit, SteppersNudgeByTheLargerOfStepAndATwentiethOfTheRange) {
    struct Case {
        // A twentieth of 0..1 is 0.05, which beats the step of 0.01, while for 0..8 it is 0.4 and
        // the step of 1 wins. For 15..60 it is 2.25, and the result is rounded to the step grid:
        // 60 - 2.25 = 57.75 becomes 58, and 30 + 2.25 = 32.25 becomes 32.
        double min, max, step, value, dir, want;
    } cases[] = {
        {0, 1, 0.01, 0.5, +1, 0.55},   {0, 8, 1, 3, +1, 4},        {15, 60, 1, 60, -1, 58},
        {15, 60, 1, 30, +1, 32},       {0, 1, 0.01, 1.0, +1, 1.0}, {-100, 100, 1, 100, -1, 90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(slider_stepped(c.value, c.dir, c.min, c.max, c.step), c.want, 1e-9) << c.min << ".." << c.max;
}

TEST(PanelKit, SliderKeepsItsStartLabelAndStopsAtItsEnds) {
    TouchFlags flags;
    PanelKit kit(flags, {});
    SidePanel& p = kit.make_panel("LIB");
    std::vector<double> seen;
    // The start value of 150 lies outside the range on purpose: the label shows it as given. The
    // first press pulls it into the range before moving, so it goes from 100 down by 200 / 20 = 10
    // to 90; limiting only afterwards would have given 100.
    int trim = kit.add_slider_row("Phase trim", -100, 100, 1, 150, " ms", [&](double v) { seen.push_back(v); });
    int gain = kit.add_slider_row("Input gain", 1, 24, 0.5, 24, "x", [&](double v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());  // building calls nothing
    EXPECT_EQ(p.rows()[trim].value_text, "150.00 ms");
    kit.press_stepper(p, trim, -1);
    EXPECT_EQ(p.rows()[trim].value_text, "90.00 ms");
    kit.press_stepper(p, gain, +1);  // already at the top
    // The one call is from the trim row. A press that cannot change the value does not call the
    // handler.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 90.0);
    EXPECT_EQ(p.rows()[gain].value_text, "24.00x");
}

TEST(PanelKit, RowsObeyTheScrollAndHelpFlags) {
    // The kit sees later changes to these flags, so the test plays the part of the touch handling
    // by setting them between presses.
    TouchFlags flags;
    PanelKit kit(flags, {});
    SidePanel& p = kit.make_panel("MODE");
    int presses = 0, toggles = 0, steps = 0;
    int button = kit.add_button_row("Rescan", [&] { ++presses; });
    int toggle = kit.add_toggle_row("Idle screen", true, [&](bool) { ++toggles; });
    int slider = kit.add_slider_row("Noise floor", 0.02, 0.6, 0.01, 0.15, "", [&](double) { ++steps; });

    flags.row_suppressed = true;  // the touch became a scroll
    kit.press_row(p, button);
    kit.press_row(p, toggle);
    kit.press_stepper(p, slider, +1);
    EXPECT_EQ(presses + toggles + steps, 0);
    EXPECT_TRUE(p.rows()[toggle].on);  // flipped back without a call

    flags = {false, true};  // a help card was opened by this touch
    kit.press_row(p, button);
    kit.press_stepper(p, slider, +1);  // steppers honour only the scroll flag
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(steps, 1);

    flags = {};
    kit.press_row(p, button);
    kit.press_row(p, toggle);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(toggles, 1);
    // The row started on, and just one of its two presses took effect, so it ends off.
    EXPECT_FALSE(p.rows()[toggle].on);
}

TEST(PanelKit, AccordionKeepsAtMostOneSectionOpenPerPanel) {
    TouchFlags flags;
    PanelKit kit(flags, {});
    // This reference is still used after the second panel is made, so adding a panel must not move
    // the existing ones in memory.
    SidePanel& mode = kit.make_panel("MODE");
    // Rows join the section added last, in the panel made last, so the order of these calls
    // decides which header hides which row.
    kit.add_collapsible("SWITCH MODE", true);
    int a_row = kit.add_button_row("Manual", nullptr);
    kit.add_collapsible("AUDIO INPUT", false);
    int b_row = kit.add_button_row("Mic", nullptr);
    SidePanel& fx = kit.make_panel("FX");
    kit.add_collapsible("EFFECT", true);

    int header_b = mode.sections()[1].header_row;
    EXPECT_TRUE(mode.row_shown(a_row));
    EXPECT_FALSE(mode.row_shown(b_row));
    kit.press_row(mode, header_b);
    EXPECT_FALSE(mode.row_shown(a_row));
    EXPECT_TRUE(mode.row_shown(b_row));
    EXPECT_EQ(mode.rows()[header_b].text, "[-]  AUDIO INPUT");
    EXPECT_EQ(mode.rows()[mode.sections()[0].header_row].text, "[+]  SWITCH MODE");
    flags.row_suppressed = true;  // a scroll does not cancel a header
    kit.press_row(mode, header_b);
    // Pressing the header of the open section closes it and opens no other, so a panel may have no
    // open section at all.
    EXPECT_FALSE(mode.sections()[0].open);
    EXPECT_FALSE(mode.sections()[1].open);
    EXPECT_TRUE(fx.sections()[0].open);  // other panels untouched
    flags = {false, true};
    kit.press_row(mode, header_b);
    // The help flag does cancel a header press, unlike the scroll flag; otherwise the closed
    // section would have opened again here.
    EXPECT_FALSE(mode.sections()[1].open);
}

TEST(PanelKit, RowsRegisterSectionSlashCaptionKeys) {
    TouchFlags flags;
    std::vector<std::pair<std::string, std::string>> keys;
    PanelKit kit(flags, [&](const std::string& k, const std::string& kind) { keys.push_back({k, kind}); });
    kit.make_panel("MODE");
    kit.add_collapsible("MODE SETTINGS", false);
    kit.add_slider_row("LFO sec/clip", 0.05, 4, 0.05, 0.5, " s", nullptr);
    kit.add_button_row(" Display:  Dual·Tex ", nullptr);
    // One key for the header and one for each row, reported while the panel is built. A row's key
    // is section, slash, caption in upper case; outer spaces are trimmed, but the double space
    // inside the caption stays, so a lookup must keep it too.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"MODE SETTINGS", "header"}));
    EXPECT_EQ(keys[1].first, "MODE SETTINGS/LFO SEC/CLIP");
    EXPECT_EQ(keys[2].first, "MODE SETTINGS/DISPLAY:  DUAL·TEX");
}

}  // namespace vxr
