// Two-finger gestures, the editor chrome's idle fade, the level displays and the folder tabs.
#include <gtest/gtest.h>

#include "analysis/sound/global_bus.h"
#include "platform/gfx/font.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_meter.h"
#include "ui/folder_tab_bar.h"
#include "ui/j6_editor_chrome.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"
#include "ui/touch_gestures.h"

namespace vxr {
namespace {

using test::UiHarness;

TEST(TouchGesturesTest, PairSpansMidpointsAndTheCoolDown) {
    TouchGestures g;
    // Two fingers at one spot: the span is floored at 8; spreading to 16 doubles it in one step.
    EXPECT_FALSE(g.touch(0, true, {100, 100}));
    EXPECT_TRUE(g.touch(1, true, {100, 100}));
    EXPECT_TRUE(g.drag(1, {116, 100}));
    EXPECT_FLOAT_EQ(g.zoom_ratio, 2.0f);
    EXPECT_EQ(g.pan_delta, (Vec2{8, 0}));
    // A third finger's drag: ratio 1, no pan. Lifting it changes nothing.
    g.touch(2, true, {300, 300});
    EXPECT_TRUE(g.drag(2, {320, 300}));
    EXPECT_FLOAT_EQ(g.zoom_ratio, 1.0f);
    EXPECT_EQ(g.pan_delta, (Vec2{0, 0}));
    g.touch(2, false, {320, 300});
    EXPECT_TRUE(g.active);
    // Lifting one of the pair with three down keeps the gesture; the next step jumps to the new pair.
    g.touch(2, true, {124, 100});
    g.touch(0, false, {100, 100});
    EXPECT_TRUE(g.active);
    EXPECT_TRUE(g.drag(1, {116, 100}));
    EXPECT_FLOAT_EQ(g.zoom_ratio, 8.0f / 16.0f);  // old pair 16 apart, new pair (116, 124) 8 apart
    EXPECT_EQ(g.pan_delta, (Vec2{120 - 108, 0}));
    // Down to one finger: the gesture ends, but the finger left still eats input until it lifts.
    g.touch(2, false, {124, 100});
    EXPECT_FALSE(g.active);
    EXPECT_TRUE(g.eats_input());
    EXPECT_FALSE(g.drag(1, {200, 100}));
    g.touch(1, false, {200, 100});
    EXPECT_FALSE(g.eats_input());
}

TEST(TouchGesturesTest, VetoThenThirdFingerAndPressPositionsAsBaseline) {
    TouchGestures g;
    bool allow = false;
    int asked = 0;
    g.can_begin = [&] {
        ++asked;
        return allow;
    };
    g.touch(0, true, {0, 0});
    g.drag(0, {50, 0});  // not active: not recorded
    EXPECT_FALSE(g.touch(1, true, {100, 0}));
    EXPECT_EQ(asked, 1);
    allow = true;
    EXPECT_TRUE(g.touch(2, true, {500, 500}));  // asks again; the pair is still the first two
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(g.drag(0, {50, 0}));  // the baseline used the press position (0, 0)
    EXPECT_FLOAT_EQ(g.zoom_ratio, 50.0f / 100.0f);
    EXPECT_EQ(g.pan_delta, (Vec2{25, 0}));
    g.reset();
    EXPECT_FALSE(g.eats_input());
    EXPECT_TRUE(g.touches.empty());
    EXPECT_FLOAT_EQ(g.zoom_ratio, 1.0f);
}

TEST(TouchGesturesTest, WheelAndModifierDragStandInForThePairOnADesktop) {
    auto wheel = [](float dy) {
        InputEvent e;
        e.type = InputType::MOUSE_WHEEL;
        e.wheel = {0, dy};
        e.position = {400, 300};
        return e;
    };
    auto button = [](MouseButton b, bool pressed, std::uint8_t mods = 0) {
        InputEvent e;
        e.type = InputType::MOUSE_BUTTON;
        e.button = b;
        e.pressed = pressed;
        e.modifiers = mods;
        return e;
    };
    auto motion = [](float dx, float dy) {
        InputEvent e;
        e.type = InputType::MOUSE_MOTION;
        e.relative = {dx, dy};
        return e;
    };
    InputEvent touch;
    touch.type = InputType::TOUCH_DOWN;
    touch.finger = 0;
    const MouseButton L = MouseButton::LEFT, M = MouseButton::MIDDLE;
    struct Row {
        const char* what;
        InputEvent ev;
        bool allow;  // what can_begin answers
        bool mine;   // what desktop returns
        float ratio;
        Vec2 pan;
    };
    const Row rows[] = {
        {"wheel away", wheel(1), true, true, 1.1f, {}},
        {"wheel back twice", wheel(-2), true, true, 1 / (1.1f * 1.1f), {}},
        {"plain press", button(L, true), true, false, 1, {}},
        {"plain motion", motion(5, 5), true, false, 1, {}},
        {"plain release", button(L, false), true, false, 1, {}},
        {"Ctrl press", button(L, true, MOD_CTRL), true, true, 1, {}},
        {"pan", motion(5, -3), true, true, 1, {5, -3}},
        {"wheel while panning", wheel(1), true, true, 1.1f, {}},
        {"vetoed meanwhile: still the pan's", motion(-2, 0), false, true, 1, {-2, 0}},
        {"Ctrl release", button(L, false), false, true, 1, {}},
        {"after the release", motion(4, 4), true, false, 1, {}},
        {"vetoed wheel", wheel(1), false, false, 1, {}},
        {"vetoed middle press", button(M, true), false, false, 1, {}},
        {"middle release", button(M, false), true, false, 1, {}},
        {"middle press", button(M, true), true, true, 1, {}},
        {"middle pan", motion(0, 7), true, true, 1, {0, 7}},
        {"middle release", button(M, false), true, true, 1, {}},
        {"a touch is not for here", touch, true, false, 1, {}},
    };
    TouchGestures g;
    bool allow = true;
    g.can_begin = [&] { return allow; };
    for (const Row& r : rows) {
        allow = r.allow;
        EXPECT_EQ(g.desktop(r.ev), r.mine) << r.what;
        if (!r.mine) continue;
        EXPECT_NEAR(g.zoom_ratio, r.ratio, 1e-5) << r.what;
        EXPECT_EQ(g.pan_delta, r.pan) << r.what;
    }
    EXPECT_TRUE(g.touches.empty());
    EXPECT_FALSE(g.eats_input());
    // reset ends a pan drag: the motion after it is no longer the gesture's.
    g.desktop(button(M, true));
    g.reset();
    EXPECT_FALSE(g.desktop(motion(3, 3)));
}

struct ChromeRig : UiHarness {
    ChromeRig() : UiHarness(1920, 1080, make_j6_theme()) {
        toolbar = ui->make<Control>();
        toolbar->set_rect({0, 0, 400, 80});
        hint = ui->make<Control>();
        chrome = ui->make<J6EditorChrome>();
    }
    void run(double sec) {
        for (int i = 0; i < static_cast<int>(sec * 100 + 0.5); ++i) frame(0.01);
    }
    Control* toolbar;
    Control* hint;
    J6EditorChrome* chrome;
};

TEST(J6EditorChromeTest, IdleFadeOutActivityFadeInAndCancel) {
    ChromeRig r;
    r.chrome->setup(r.toolbar, {r.hint});
    r.chrome->set_active(true);
    r.ui->update_layout();
    EXPECT_EQ(r.chrome->pill()->rect(), (Rect2{1620, 20, 280, 66}));
    r.run(1.9);
    EXPECT_FLOAT_EQ(r.toolbar->opacity(), 1.0f);
    r.run(0.2);  // idle reached 2.0: fading
    EXPECT_TRUE(r.chrome->is_fading());
    EXPECT_LT(r.hint->opacity(), 1.0f);
    // A touch during the fade-out does not stop it.
    r.touch_down(0, 900, 900);
    r.touch_up(0, 900, 900);
    r.run(0.25);
    EXPECT_FALSE(r.toolbar->is_visible());
    EXPECT_FALSE(r.hint->is_visible());
    // The next touch brings both back with a fade-in; the touch itself is not consumed by the chrome.
    EXPECT_EQ(r.touch_down(0, 900, 900), InputStage::NONE);
    EXPECT_TRUE(r.toolbar->is_visible());
    r.run(0.1);
    EXPECT_GT(r.toolbar->opacity(), 0.2f);
    EXPECT_LT(r.toolbar->opacity(), 0.8f);
    // Deactivating mid-fade cancels it and leaves the toolbar opaque.
    r.chrome->set_active(false);
    EXPECT_FALSE(r.chrome->is_fading());
    EXPECT_FLOAT_EQ(r.toolbar->opacity(), 1.0f);
    r.run(3);
    EXPECT_TRUE(r.toolbar->is_visible());
    EXPECT_FALSE(r.chrome->is_visible());
}

TEST(J6EditorChromeTest, NoToolbarNeverFadesGoneExtrasAreSkippedButtonsReport) {
    ChromeRig r;
    r.chrome->setup(nullptr, {}, true);
    r.chrome->set_active(true);
    r.ui->update_layout();
    EXPECT_EQ(r.chrome->pill()->rect(), (Rect2{960 - 145, 1080 - 96, 290, 66}));
    r.run(3);
    EXPECT_FALSE(r.chrome->is_fading());
    EXPECT_FLOAT_EQ(r.toolbar->opacity(), 1.0f);

    int esc = 0, done = 0;
    r.chrome->esc_pressed.connect([&] { ++esc; });
    r.chrome->done_pressed.connect([&] { ++done; });
    Rect2 b = r.chrome->done_button()->global_rect();
    r.tap(b.x + b.w / 2, b.y + b.h / 2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(esc, 0);
    // Between the buttons and around the pill, presses reach what lies beneath.
    EXPECT_EQ(r.ui->control_at({1000, 500}), nullptr);
    EXPECT_EQ(r.ui->control_at({b.x - 3, b.y + 5}), nullptr);  // the gap beside DONE

    // An extra freed by its owner is skipped.
    r.chrome->setup(r.toolbar, {r.hint});
    r.chrome->set_active(true);
    r.ui->remove_child(r.hint);
    r.run(2.5);
    EXPECT_FALSE(r.toolbar->is_visible());
}

// The bus outlives the widgets that read it, as the controller's services outlive its interface.
struct BusHolder {
    GlobalBus bus{nullptr};
};
struct MeterRig : BusHolder, UiHarness {
    MeterRig() : UiHarness(1920, 1080, make_j6_theme()) {}
};

TEST(LevelDisplaysTest, SegmentsPeaksAndRedrawOnlyOnChange) {
    MeterRig r;
    auto* meter = r.ui->make<J6Meter>(&r.bus);
    meter->set_rect({0, 0, J6Meter::BAR_W, 400});
    auto* scope = r.ui->make<AudioScope>(&r.bus);
    scope->set_rect({100, 0, 600, 46});
    r.bus.level = 0.5;
    r.frame(0.1);
    EXPECT_EQ(meter->lit(), 7);
    EXPECT_EQ(scope->lit(), 24);
    // Level falls to 0: the meter's peak falls at once, the scope's holds 1.2 s first.
    r.bus.level = 0.0;
    r.frame(0.1);
    EXPECT_NEAR(meter->peak(), 0.46, 1e-6);
    EXPECT_FLOAT_EQ(scope->peak(), 0.5f);
    for (int i = 0; i < 10; ++i) r.frame(0.1);  // 1.1 s of hold
    EXPECT_FLOAT_EQ(scope->peak(), 0.5f);
    r.frame(0.1);
    r.frame(0.1);
    EXPECT_LT(scope->peak(), 0.5f);
    for (int i = 0; i < 30; ++i) r.frame(0.1);
    EXPECT_EQ(meter->lit(), 0);
    EXPECT_EQ(meter->peak_segment(), -1);
    EXPECT_EQ(scope->peak_segment(), -1);

    // Steady state: no redraws. The floor moving within one segment: none either.
    std::uint64_t before = scope->redraw_requests(), meter_before = meter->redraw_requests();
    r.bus.beat_min_level = 0.151;
    r.frame(0.1);
    EXPECT_EQ(scope->redraw_requests(), before);
    EXPECT_EQ(meter->redraw_requests(), meter_before);
    r.bus.beat_min_level = 0.15;
    r.frame(0.1);
    EXPECT_EQ(scope->floor_segment(), 7);
    r.bus.beat_min_level = 0.30;
    r.frame(0.1);
    EXPECT_EQ(scope->floor_segment(), 14);
    EXPECT_EQ(scope->redraw_requests(), before + 1);

    // An onset flashes; a new equal peak restarts the hold.
    r.bus.beat.emit();
    r.frame(0.01);
    EXPECT_EQ(scope->flash_step(), 6);
    r.bus.level = 0.4;
    r.frame(0.1);
    r.frame(1.0);
    r.bus.level = 0.4;
    r.frame(0.1);  // equal: held again
    r.bus.level = 0.0;
    r.frame(1.0);
    EXPECT_FLOAT_EQ(scope->peak(), 0.4f);
}

TEST(LevelDisplaysTest, ScopeWorksOnlyOnScreenAndStartsOverWhenShown) {
    MeterRig r;
    auto* box = r.ui->make<Control>();
    auto* scope = box->make<AudioScope>(&r.bus);
    r.bus.level = 0.8;
    r.frame(0.1);
    r.bus.beat.emit();
    EXPECT_FLOAT_EQ(scope->flash(), 1.0f);
    box->hide();  // an ancestor hides it
    std::uint64_t before = scope->redraw_requests();
    r.bus.level = 0.1;
    r.frame(0.1);
    EXPECT_EQ(scope->redraw_requests(), before);
    EXPECT_EQ(scope->lit(), 38);  // unchanged: no work while hidden
    box->show();
    r.bus.level = 0.0;
    r.frame(0.1);
    EXPECT_FLOAT_EQ(scope->peak(), 0.0f);
    EXPECT_EQ(scope->flash_step(), 0);
    EXPECT_EQ(scope->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_EQ(scope->minimum_size().y, AudioScope::BAR_H);
}

class FakeFolders : public FolderSource {
public:
    std::vector<std::string> ids{"all", "live", "parked"};
    std::map<std::string, std::string> names{{"all", "ALL"}, {"live", "LIVE"}, {"parked", "PARKED"}};
    std::vector<std::string> folder_ids() const override { return ids; }
    std::string folder_name(const std::string& id) const override {
        auto it = names.find(id);
        return it == names.end() ? "" : it->second;
    }
    void add(const std::string& name) {
        ids.push_back("dir:" + name);
        names["dir:" + name] = name;
    }
};

TEST(FolderTabBarTest, ButtonsCutsSignalsAndRefresh) {
    UiHarness r(1920, 1080, make_j6_theme());
    FakeFolders lib;
    auto* bar = r.ui->make<FolderTabBar>(&lib);
    std::vector<std::string> selected;
    bar->folder_selected.connect([&](const std::string& id) { selected.push_back(id); });
    bar->setup(r.ui->theme()->font(16, Theme::LABEL_SPACING));
    r.ui->update_layout();
    EXPECT_EQ(bar->minimum_size(), (Vec2{3 * 128 + 2 * 8, 48}));
    EXPECT_TRUE(selected.empty());

    lib.add("Ambient Loop");    // 12 characters: whole
    lib.add("Ämbient Loops");   // 13: cut at characters
    lib.add("x");
    bar->refresh();
    ASSERT_EQ(bar->buttons().size(), 6u);
    EXPECT_EQ(bar->button_for("dir:Ambient Loop")->text(), "Ambient Loop");
    EXPECT_EQ(bar->button_for("dir:Ämbient Loops")->text(), "Ämbient Loo…");
    EXPECT_EQ(bar->button_for("parked")->text(), "PARKED");
    r.ui->update_layout();
    EXPECT_EQ(bar->button_for("dir:x")->size().x, FolderTabBar::CHIP_W);

    // A press selects; pressing the active one again reports again.
    Rect2 b = bar->button_for("dir:x")->global_rect();
    r.tap(b.x + 5, b.y + 5);
    r.tap(b.x + 5, b.y + 5);
    EXPECT_EQ(selected, (std::vector<std::string>{"dir:x", "dir:x"}));
    EXPECT_TRUE(bar->is_marked("dir:x"));
    // The gap between two buttons belongs to what lies beneath.
    EXPECT_EQ(r.ui->control_at({128 + 4, 10}), nullptr);

    // Unchanged list: nothing rebuilt, nothing said. Active folder vanished: back to "all", said once.
    Button* kept = bar->buttons()[0];
    bar->refresh();
    EXPECT_EQ(bar->buttons()[0], kept);
    EXPECT_EQ(selected.size(), 2u);
    lib.ids.pop_back();
    bar->refresh();
    EXPECT_EQ(bar->active_folder(), "all");
    EXPECT_EQ(selected.back(), "all");
    EXPECT_EQ(selected.size(), 3u);
    r.frame();
    EXPECT_EQ(bar->child_count(), 5u);  // the old buttons are gone

    bar->set_active("dir:nope");
    for (const std::string& id : bar->built_ids()) EXPECT_FALSE(bar->is_marked(id)) << id;
    EXPECT_EQ(selected.size(), 3u);  // set_active says nothing
}

}  // namespace
}  // namespace vxr
