// The side-panel kit: stepper maths, the touch discipline of rows, the accordion, the help keys, and a
// panel's rows under real touches (a tap presses, a scroll does not).
#include <gtest/gtest.h>

#include "controller/chrome/input_router.h"
#include "controller/kit/panel_kit.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

// The controller's look at input, as a node before the interface.
struct RouterNode : Node {
    explicit RouterNode(InputRouter& r) : router(r) {}
    bool input(const InputEvent& e) override {
        router.on_input(e);
        return false;
    }
    InputRouter& router;
};

struct Kit : ::testing::Test {
    test::UiHarness ui{1280, 720, make_j6_theme()};
    TouchFlags flags;
    InputRouter router{flags};
    std::vector<std::pair<std::string, std::string>> keys;
    PanelKit kit{flags, [this](Control*, const std::string& k, const std::string& kind) { keys.push_back({k, kind}); }};
    Control* layer = nullptr;

    void SetUp() override {
        ui.tree.root().make_child<RouterNode>(router);
        kit.set_theme(make_j6_theme());
        layer = ui.ui->make<Control>();
        layer->set_anchors_preset(Control::Preset::FULL_RECT);
        layer->set_mouse_filter(MouseFilter::IGNORE);
    }
    Vec2 centre(Control* c) {
        ui.ui->update_layout();
        Rect2 r = c->global_rect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
};

TEST(PanelKitMaths, SteppersNudgeByTheLargerOfStepAndATwentiethOfTheRange) {
    struct Case {
        double min, max, step, value, dir, want;
    } cases[] = {
        {0, 1, 0.01, 0.5, +1, 0.55},   {0, 8, 1, 3, +1, 4},        {15, 60, 1, 60, -1, 58},
        {15, 60, 1, 30, +1, 32},       {0, 1, 0.01, 1.0, +1, 1.0}, {-100, 100, 1, 100, -1, 90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(slider_stepped(c.value, c.dir, c.min, c.max, c.step), c.want, 1e-9) << c.min << ".." << c.max;
}

TEST_F(Kit, SliderKeepsItsStartLabelAndStopsAtItsEnds) {
    kit.make_panel(layer, "LIB");
    std::vector<double> seen;
    SliderRow* trim = kit.add_slider_row("Phase trim", -100, 100, 1, 150, " ms", [&](double v) { seen.push_back(v); });
    SliderRow* gain = kit.add_slider_row("Input gain", 1, 24, 0.5, 24, "x", [&](double v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());  // building calls nothing
    EXPECT_EQ(trim->value_label()->text(), "150.00 ms");
    EXPECT_EQ(trim->slider()->value(), 100.0);  // the slider holds the clamped value
    trim->minus()->activate();
    EXPECT_EQ(trim->value_label()->text(), "90.00 ms");
    gain->plus()->activate();  // already at the top
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 90.0);
    EXPECT_EQ(gain->value_label()->text(), "24.00x");
}

TEST_F(Kit, RowsObeyTheScrollAndHelpFlags) {
    kit.make_panel(layer, "MODE");
    int presses = 0, toggles = 0, steps = 0;
    Button* button = kit.add_button_row("Rescan", [&] { ++presses; });
    ToggleRow toggle = kit.add_toggle_row("Idle screen", true, [&](bool) { ++toggles; });
    SliderRow* slider = kit.add_slider_row("Noise floor", 0.02, 0.6, 0.01, 0.15, "", [&](double) { ++steps; });

    flags.row_suppressed = true;  // the touch became a scroll
    button->activate();
    toggle.toggle->activate();
    slider->plus()->activate();
    EXPECT_EQ(presses + toggles + steps, 0);
    EXPECT_TRUE(toggle.toggle->is_pressed());  // flipped back without a call

    flags = {false, true};  // a help card was opened by this touch
    button->activate();
    slider->plus()->activate();  // steppers honour only the scroll flag
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(steps, 1);

    flags = {};
    button->activate();
    toggle.toggle->activate();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(toggle.toggle->is_pressed());
}

TEST_F(Kit, AccordionKeepsAtMostOneSectionOpenPerPanel) {
    SidePanel* mode = kit.make_panel(layer, "MODE");
    kit.add_collapsible("SWITCH MODE", true);
    kit.add_button_row("Manual", nullptr);
    kit.add_collapsible("AUDIO INPUT", false);
    kit.add_button_row("Mic", nullptr);
    SidePanel* fx = kit.make_panel(layer, "FX");
    kit.add_collapsible("EFFECT", true);

    EXPECT_EQ(mode->open_section(), 0);
    mode->sections()[1].header->activate();
    EXPECT_EQ(mode->open_section(), 1);
    EXPECT_EQ(mode->sections()[1].header->text(), "[-]  AUDIO INPUT");
    EXPECT_EQ(mode->sections()[0].header->text(), "[+]  SWITCH MODE");
    flags.row_suppressed = true;  // a scroll does not cancel a header
    mode->sections()[1].header->activate();
    EXPECT_EQ(mode->open_section(), -1);
    EXPECT_EQ(fx->open_section(), 0);  // other panels untouched
    flags = {false, true};
    mode->sections()[0].header->activate();
    EXPECT_EQ(mode->open_section(), -1);
}

TEST_F(Kit, RowsRegisterSectionSlashCaptionKeys) {
    kit.make_panel(layer, "MODE");
    kit.add_collapsible("MODE SETTINGS", false);
    kit.add_slider_row("LFO sec/clip", 0.05, 4, 0.05, 0.5, " s", nullptr);
    kit.add_button_row(" Display:  Dual·Tex ", nullptr);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"MODE SETTINGS", "header"}));
    EXPECT_EQ(keys[1].first, "MODE SETTINGS/LFO SEC/CLIP");
    EXPECT_EQ(keys[2].first, "MODE SETTINGS/DISPLAY:  DUAL·TEX");
}

// Under real touches: a finger that slides 10 px presses the row; one that slides 20 px and comes back,
// or lifts 17 px away, presses nothing; a drag over a slider leaves its value alone.
TEST_F(Kit, ATapPressesARowAndAScrollDoesNot) {
    SidePanel* p = kit.make_panel(layer, "LIB");
    p->show();
    int presses = 0;
    Button* row = kit.add_button_row("Rescan", [&] { ++presses; });
    SliderRow* slider = kit.add_slider_row("Opacity", 0, 1, 0.01, 0.5, "", nullptr);
    Vec2 c = centre(row);
    ui.tap(c.x, c.y);
    EXPECT_EQ(presses, 1);
    ui.drag(c.x, c.y, c.x, c.y + 10, 4);
    EXPECT_EQ(presses, 2);
    ui.touch_down(0, c.x, c.y);
    ui.touch_move(0, c.x, c.y + 10);
    ui.touch_move(0, c.x, c.y);
    ui.touch_up(0, c.x, c.y);
    EXPECT_EQ(presses, 2);
    ui.touch_down(0, c.x, c.y);
    ui.touch_up(0, c.x + 17, c.y);
    EXPECT_EQ(presses, 2);
    Vec2 s = centre(slider->slider());
    ui.drag(s.x - 60, s.y, s.x + 80, s.y, 8);
    EXPECT_EQ(slider->slider()->value(), 0.5);
}

}  // namespace
}  // namespace vxr
