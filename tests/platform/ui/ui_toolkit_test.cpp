// The interface toolkit without a window: layout, pointer dispatch, mouse filters, capture, buttons,
// scrolling, sliders, focus and text fields, the UI scale, and the wheel/drag stand-ins for two fingers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/font.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/pinch_pan.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "tests/platform/ui/ui_events.h"

namespace vxr {
namespace {

using test::UiHarness;

// A control that records what reaches it and accepts presses when told to.
class Probe : public Control {
public:
    explicit Probe(bool accept = true) : accept(accept) {}
    bool accept;
    int downs = 0, moves = 0, ups = 0, cancels = 0;

protected:
    bool _pointer(const PointerEvent& ev) override {
        if (ev.phase == PointerPhase::DOWN) ++downs;
        if (ev.phase == PointerPhase::MOVE) ++moves;
        if (ev.phase == PointerPhase::UP) ++ups;
        return accept;
    }
    void _pointer_cancelled(int) override { ++cancels; }
};

TEST(UiLayout, AnchorsBoxesMarginsAndMinimumSizes) {
    UiHarness h(800, 600);
    auto* bottom = h.ui->make<Control>();
    bottom->set_anchors_preset(Control::Preset::BOTTOM_WIDE);
    bottom->set_offsets(0, -172, 0, 0);
    auto* margin = h.ui->make<MarginContainer>(Sides{18, 6, 18, 6});
    margin->set_rect({0, 0, 400, 10});
    auto* row = margin->make<HBox>(14);
    auto* a = row->make<Control>();
    a->set_custom_minimum_size({62, 62});
    auto* b = row->make<Control>();
    b->set_custom_minimum_size({180, 20});
    b->set_h_expand(true);
    auto* c = row->make<Control>();
    c->set_custom_minimum_size({62, 30});
    c->set_v_fill(Fill::CENTER);
    h.ui->update_layout();

    EXPECT_EQ(bottom->rect(), (Rect2{0, 428, 800, 172}));
    // The margin box grows to its content's height: 62 + 6 + 6.
    EXPECT_EQ(margin->size().y, 74);
    EXPECT_EQ(row->rect(), (Rect2{18, 6, 364, 62}));
    EXPECT_EQ(a->rect(), (Rect2{0, 0, 62, 62}));
    // The expanding child takes the spare room: 364 - 62 - 62 - 2 x 14.
    EXPECT_EQ(b->rect(), (Rect2{76, 0, 212, 62}));
    EXPECT_EQ(c->rect(), (Rect2{302, 16, 62, 30}));

    // Hiding a child gives its room back at the next pass.
    c->hide();
    h.ui->update_layout();
    EXPECT_EQ(b->size().x, 364 - 62 - 14);
}

TEST(UiLayout, WrappedLabelGrowsTallerWhenNarrow) {
    UiHarness h(800, 600);
    auto* col = h.ui->make<VBox>(0);
    col->set_rect({0, 0, 120, 0});
    auto* l = col->make<Label>("ONE TWO THREE FOUR FIVE SIX");
    l->set_autowrap(true);
    auto* below = col->make<Control>();
    below->set_custom_minimum_size({10, 10});
    h.ui->update_layout();
    float line = l->font()->line_height();
    std::vector<std::string> lines = l->visible_lines();
    ASSERT_GT(lines.size(), 1u);
    for (const std::string& s : lines) EXPECT_LE(l->font()->text_width(s), 120) << s;
    EXPECT_EQ(l->size().y, line * static_cast<float>(lines.size()));
    EXPECT_EQ(below->position().y, l->size().y);  // the column followed the label's new height
}

struct FilterCase {
    MouseFilter front;
    bool front_accepts;
    int front_downs, back_downs;
    bool consumed;
};

TEST(UiInput, MouseFilterStopPassIgnore) {
    const FilterCase cases[] = {
        {MouseFilter::STOP, false, 1, 0, true},    // receives; nothing beneath does
        {MouseFilter::PASS, false, 1, 1, true},    // receives, then what lies beneath does
        {MouseFilter::PASS, true, 1, 0, true},     // accepted: it goes no further
        {MouseFilter::IGNORE, false, 0, 1, true},  // never hit
    };
    for (const FilterCase& k : cases) {
        UiHarness h(200, 200);
        auto* back = h.ui->make<Probe>(true);
        back->set_rect({0, 0, 100, 100});
        auto* front = h.ui->make<Probe>(k.front_accepts);
        front->set_rect({0, 0, 100, 100});
        front->set_mouse_filter(k.front);
        InputStage s = h.touch_down(0, 50, 50);
        EXPECT_EQ(front->downs, k.front_downs) << static_cast<int>(k.front);
        EXPECT_EQ(back->downs, k.back_downs) << static_cast<int>(k.front);
        EXPECT_EQ(s == InputStage::INTERFACE, k.consumed);
        EXPECT_EQ(h.ui->control_at({50, 50}), k.front == MouseFilter::IGNORE ? back : static_cast<Control*>(front));
    }
    // Outside every control the press goes on to the nodes' unhandled input.
    UiHarness h(200, 200);
    EXPECT_EQ(h.touch_down(0, 150, 150), InputStage::NONE);
    EXPECT_EQ(h.ui->control_at({150, 150}), nullptr);
}

TEST(UiInput, CaptureFollowsThePointerAndHiddenHoldersAreCancelled) {
    UiHarness h(300, 300);
    auto* p = h.ui->make<Probe>();
    p->set_rect({0, 0, 50, 50});
    h.touch_down(0, 10, 10);
    h.touch_move(0, 200, 200);  // far outside: still the holder's
    h.touch_up(0, 250, 250);
    EXPECT_EQ(p->moves, 1);
    EXPECT_EQ(p->ups, 1);

    h.touch_down(0, 10, 10);
    p->hide();
    EXPECT_EQ(p->cancels, 1);
    h.touch_up(0, 10, 10);
    EXPECT_EQ(p->ups, 1);
}

TEST(UiButton, TapFiresOnceOnReleaseInside) {
    UiHarness h(300, 300);
    auto* b = h.ui->make<Button>("OK");
    b->set_rect({10, 10, 100, 60});
    int fired = 0;
    b->pressed.connect([&] { ++fired; });

    h.tap(50, 40);
    EXPECT_EQ(fired, 1);
    // Released outside: nothing. Wandered off and back: fires.
    h.touch_down(0, 50, 40);
    h.touch_move(0, 250, 250);
    EXPECT_EQ(b->draw_state(), ButtonState::NORMAL);
    h.touch_up(0, 250, 250);
    EXPECT_EQ(fired, 1);
    h.drag(50, 40, 60, 45, 3);
    EXPECT_EQ(fired, 2);
    // One tap reported as a touch and again as an emulated mouse press is one press.
    h.touch_down(0, 50, 40);
    h.mouse_button(true, 50, 40);
    h.mouse_button(false, 50, 40);
    h.touch_up(0, 50, 40);
    EXPECT_EQ(fired, 3);
    // The mouse alone works too; a right click does not.
    h.mouse_button(true, 50, 40);
    EXPECT_EQ(b->draw_state(), ButtonState::PRESSED);
    h.mouse_button(false, 50, 40);
    h.mouse_button(true, 50, 40, MouseButton::RIGHT);
    h.mouse_button(false, 50, 40, MouseButton::RIGHT);
    EXPECT_EQ(fired, 4);
    b->set_disabled(true);
    h.tap(50, 40);
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(b->draw_state(), ButtonState::DISABLED);
}

TEST(UiButton, HoverToggleAndNoFocus) {
    UiHarness h(300, 300);
    auto* f = h.ui->make<TextField>();
    f->set_rect({0, 200, 200, 50});
    auto* t = h.ui->make<Button>("AUTO");
    t->set_rect({10, 10, 100, 60});
    t->set_toggle_mode(true);
    std::vector<bool> seen;
    t->toggled.connect([&](bool on) { seen.push_back(on); });

    h.mouse_move(50, 40);
    EXPECT_EQ(t->draw_state(), ButtonState::HOVER);
    h.mouse_move(250, 40);
    EXPECT_EQ(t->draw_state(), ButtonState::NORMAL);

    h.tap(10, 210);
    EXPECT_EQ(h.ui->focused(), f);
    h.tap(50, 40);
    h.tap(50, 40);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // The button took no focus; the press elsewhere dropped the field's.
    EXPECT_EQ(h.ui->focused(), nullptr);
    t->grab_focus();
    EXPECT_EQ(h.ui->focused(), nullptr);
}

TEST(UiScroll, DragScrollsWithoutFiringRowsAndFollowsTheFinger) {
    UiHarness h(400, 400);
    auto* sa = h.ui->make<ScrollArea>();
    sa->set_rect({0, 0, 200, 300});
    auto* col = sa->make<VBox>(0);
    std::vector<int> fired(20, 0);
    for (int i = 0; i < 20; ++i) {
        auto* b = col->make<Button>("ROW " + std::to_string(i));
        b->set_custom_minimum_size({0, 60});
        b->pressed.connect([&fired, i] { ++fired[static_cast<size_t>(i)]; });
    }
    h.ui->update_layout();
    EXPECT_EQ(sa->max_scroll().y, 20 * 60 - 300);

    // A small wobble below the slop stays a tap.
    h.touch_down(0, 50, 90);
    h.touch_move(0, 55, 95);
    h.touch_up(0, 55, 95);
    EXPECT_EQ(fired[1], 1);

    // A drag upwards by 150 px scrolls by exactly 150 and fires nothing, not even the row it ends on.
    h.drag(50, 250, 50, 100, 10);
    EXPECT_EQ(sa->scroll().y, 150);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 0), 19);
    // Past the end it stops at the end; the wheel scrolls back.
    for (int i = 0; i < 3; ++i) h.drag(50, 290, 50, 0, 10);
    EXPECT_EQ(sa->scroll().y, sa->max_scroll().y);
    h.wheel(50, 50, 1);
    EXPECT_EQ(sa->scroll().y, sa->max_scroll().y - ScrollArea::WHEEL_STEP);
    // After scrolling, a tap hits the row now under the finger.
    sa->set_scroll({0, 120});
    h.tap(50, 10);  // content y 130: row 2
    EXPECT_EQ(fired[2], 1);
}

TEST(UiSlider, RangeStepOrientationAndDrags) {
    UiHarness h(400, 400);
    auto* s = h.ui->make<Slider>();
    s->set_rect({0, 0, 200, 40});
    s->set_range(15, 60, 1);
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    s->set_value(17.4);
    s->set_value(17.2);  // rounds to the same step: no signal
    s->set_value(1e9);
    s->set_value(std::nan(""));
    EXPECT_EQ(values, (std::vector<double>{17, 60}));

    auto* v = h.ui->make<Slider>(Slider::Orientation::VERTICAL);
    v->set_rect({300, 0, 30, 200});
    v->set_range(0, 1, 0.25);
    int started = 0;
    std::vector<bool> ended;
    v->drag_started.connect([&] { ++started; });
    v->drag_ended.connect([&](bool changed) { ended.push_back(changed); });
    h.touch_down(0, 310, 190);  // near the bottom: low
    EXPECT_EQ(v->value(), 0);
    h.touch_move(0, 310, 40);   // 80 % up
    EXPECT_EQ(v->value(), 0.75);
    h.touch_move(0, 310, -100);
    h.touch_up(0, 310, -100);
    EXPECT_EQ(v->value(), 1.0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, (std::vector<bool>{true}));
    v->set_editable(false);
    h.tap(310, 190);
    EXPECT_EQ(v->value(), 1.0);
}

TEST(UiTextField, LimitsCountCodePointsAndEditingKeys) {
    UiHarness h(400, 200);
    auto* f = h.ui->make<TextField>();
    f->set_rect({0, 0, 300, 60});
    f->set_max_length(8);
    std::vector<std::string> changes, submits;
    f->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    f->text_submitted.connect([&](const std::string& t) { submits.push_back(t); });

    // Not focused: typing goes elsewhere (the nodes' unhandled input).
    EXPECT_EQ(h.text("x"), InputStage::NONE);
    h.tap(10, 30);
    ASSERT_EQ(h.ui->focused(), f);
    h.text("Zürich·");      // 7 code points, 9 bytes
    h.text("\xe6\xbc\xa2\xe5\xad\x97");  // two more; only one fits
    EXPECT_EQ(f->text(), "Zürich·\xe6\xbc\xa2");
    EXPECT_EQ(utf8_length(f->text()), 8u);
    h.text("z");  // full
    EXPECT_EQ(changes.size(), 2u);

    EXPECT_EQ(h.key(keys::BACKSPACE), InputStage::INTERFACE);  // removes the whole character, not a byte
    EXPECT_EQ(f->text(), "Zürich·");
    h.key(keys::HOME);
    h.key(keys::RIGHT, MOD_SHIFT);
    h.key(keys::RIGHT, MOD_SHIFT);
    EXPECT_EQ(f->selected_text(), "Zü");
    h.text("Ö");
    EXPECT_EQ(f->text(), "Örich·");
    h.key(keys::END);
    h.key(keys::DELETE);  // nothing after the caret
    h.text("\t\n\x07");   // control characters are refused
    EXPECT_EQ(f->text(), "Örich·");
    // Keys a focused field uses do not reach the owner's shortcuts.
    EXPECT_EQ(h.key(' '), InputStage::INTERFACE);
    h.text(" ");
    EXPECT_EQ(h.key(keys::ENTER), InputStage::INTERFACE);
    EXPECT_EQ(submits, (std::vector<std::string>{"Örich· "}));
    h.key('a', MOD_CTRL);
    EXPECT_EQ(f->selected_text(), "Örich· ");

    // set_text cuts to the limit at a character boundary; invalid bytes become one character each.
    f->set_text("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");
    EXPECT_EQ(utf8_length(f->text()), 8u);
    EXPECT_EQ(f->text().size(), 24u);
    // A press elsewhere takes focus away; keys go on to the nodes again.
    h.tap(350, 150);
    EXPECT_EQ(h.ui->focused(), nullptr);
    EXPECT_EQ(h.key(keys::BACKSPACE), InputStage::NONE);
}

TEST(UiTextField, SelectAllOnFocusAndPlaceholder) {
    UiHarness h(400, 200);
    auto* f = h.ui->make<TextField>();
    f->set_rect({0, 0, 300, 60});
    f->set_placeholder("LABEL");
    f->set_select_all_on_focus(true);
    f->set_text("120.5");
    h.tap(200, 30);
    EXPECT_EQ(f->selected_text(), "120.5");
    h.text("9");
    EXPECT_EQ(f->text(), "9");
    h.tap(0, 30);  // a second press places the caret
    EXPECT_FALSE(f->has_selection());
    EXPECT_EQ(f->caret(), 0u);
}

TEST(UiScale, PhoneLayoutFitsTheWindowAndFlips) {
    UiHarness h(960, 540);
    h.ui->fit_design_size(1920, 1080);
    EXPECT_FLOAT_EQ(h.ui->ui_scale(), 0.5f);
    auto* b = h.ui->make<Button>("DONE");
    b->set_rect({1800, 1000, 100, 60});
    int fired = 0;
    b->pressed.connect([&] { ++fired; });
    h.ui->update_layout();
    EXPECT_EQ(h.ui->size(), (Vec2{1920, 1080}));
    h.tap(920, 510);  // window px = design px x 0.5
    EXPECT_EQ(fired, 1);
    h.ui->set_flipped(true);
    h.tap(920, 510);
    EXPECT_EQ(fired, 1);
    h.tap(40, 30);  // the turned interface puts the button at the top left
    EXPECT_EQ(fired, 2);
}

TEST(UiGroups, ListedInTreeOrder) {
    UiHarness h(100, 100);
    auto* a = h.ui->make<Control>();
    auto* inner = a->make<Control>();
    auto* b = h.ui->make<Control>();
    for (Control* c : {b, inner, a}) c->add_to_group("g");
    EXPECT_EQ(h.ui->group("g"), (std::vector<Control*>{a, inner, b}));
    b->remove_from_group("g");
    EXPECT_EQ(h.ui->group("g").size(), 2u);
}

TEST(UiText, UpperCaseCutsAndWraps) {
    const std::pair<const char*, const char*> upper[] = {
        {"clip 12 · a→b…", "CLIP 12 · A→B…"},
        {"straße ÿ ıi", "STRAßE Ÿ II"},
        {"ąčęłńśźż", "ĄČĘŁŃŚŹŻ"},
        {"αβγ ς ά", "ΑΒΓ Σ Ά"},
        {"привет ё", "ПРИВЕТ Ё"},
    };
    for (auto [in, out] : upper) EXPECT_EQ(utf8_upper(in), out);

    EXPECT_EQ(cut_with_ellipsis("abcdefghijkl", 12), "abcdefghijkl");
    EXPECT_EQ(cut_with_ellipsis("abcdefghijklm", 12), "abcdefghijk…");
    EXPECT_EQ(cut_with_ellipsis("ääääääääääääää", 12), "äääääääääää…");  // cut at characters, not bytes
    EXPECT_EQ(utf8_prefix("\xff" "ab", 2), "\xff" "a");  // a bad byte is one character

    auto theme = Theme::make_default();
    ASSERT_TRUE(theme);
    Font& f = *theme->font(20);
    std::string fitted = fit_with_ellipsis(f, "A LONG CLIP NAME.MP4", 100);
    EXPECT_LE(f.text_width(fitted), 100);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "…");
    std::vector<std::string> lines = wrap_text(f, "AN UNBREAKABLEWORDTHATISWIDE end", 110);
    for (const std::string& l : lines) EXPECT_LE(f.text_width(l), 110) << l;
    std::string joined;
    for (const std::string& l : lines) joined += l;
    std::erase(joined, ' ');
    EXPECT_EQ(joined, "ANUNBREAKABLEWORDTHATISWIDEend");  // nothing lost, the long word broken
    EXPECT_GE(lines.size(), 3u);
}

TEST(UiPinchPan, TwoFingersWheelAndModifierDrag) {
    PinchPan pp;
    std::vector<PinchPanStep> steps;
    pp.step.connect([&](PinchPanStep s) { steps.push_back(s); });
    auto ev = [](InputType t, int finger, float x, float y) {
        InputEvent e;
        e.type = t;
        e.finger = finger;
        e.position = {x, y};
        return e;
    };
    EXPECT_FALSE(pp.feed(ev(InputType::TOUCH_DOWN, 0, 100, 100)));
    EXPECT_TRUE(pp.feed(ev(InputType::TOUCH_DOWN, 1, 100, 100)));  // span floored at 8
    EXPECT_TRUE(pp.feed(ev(InputType::TOUCH_MOVE, 1, 116, 100)));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FLOAT_EQ(steps[0].zoom_ratio, 2.0f);
    EXPECT_EQ(steps[0].pan_delta, (Vec2{8, 0}));
    pp.feed(ev(InputType::TOUCH_UP, 1, 116, 100));
    pp.feed(ev(InputType::TOUCH_UP, 0, 100, 100));
    EXPECT_FALSE(pp.active());

    InputEvent w;
    w.type = InputType::MOUSE_WHEEL;
    w.wheel = {0, -2};
    w.position = {30, 40};
    EXPECT_TRUE(pp.feed(w));
    EXPECT_NEAR(steps.back().zoom_ratio, 1.0 / (1.1 * 1.1), 1e-5);
    EXPECT_EQ(steps.back().centre, (Vec2{30, 40}));

    InputEvent down;
    down.type = InputType::MOUSE_BUTTON;
    down.pressed = true;
    down.button = MouseButton::LEFT;
    EXPECT_FALSE(pp.feed(down));  // a plain click is not a pan
    down.pressed = false;
    pp.feed(down);
    down.pressed = true;
    down.modifiers = MOD_CTRL;
    EXPECT_TRUE(pp.feed(down));
    InputEvent move;
    move.type = InputType::MOUSE_MOTION;
    move.relative = {5, -3};
    EXPECT_TRUE(pp.feed(move));
    EXPECT_EQ(steps.back().pan_delta, (Vec2{5, -3}));
    EXPECT_FLOAT_EQ(steps.back().zoom_ratio, 1.0f);
}

TEST(UiPinchPan, ThePairIsTheFirstTwoToLandAndReformsWithoutANewBaseline) {
    constexpr InputType DOWN = InputType::TOUCH_DOWN, MOVE = InputType::TOUCH_MOVE, UP = InputType::TOUCH_UP;
    struct Row {
        InputType type;
        int finger;
        float x, y;
        bool mine;     // what feed returns
        float ratio;   // the step's zoom ratio; 0 = no step
        Vec2 pan;
    };
    const Row rows[] = {
        {DOWN, 5, 0, 0, false, 0, {}},
        {DOWN, 1, 100, 0, true, 0, {}},         // the pair: 5 and 1, in landing order
        {DOWN, 0, 1000, 0, true, 0, {}},        // a third finger, with the lowest index
        {MOVE, 0, 1100, 0, true, 1, {}},        // outside the pair: nothing changes
        {MOVE, 1, 200, 0, true, 2, {50, 0}},    // span 100 -> 200
        {UP, 5, 0, 0, true, 0, {}},             // 1 and 0 carry on as the pair, no new baseline
        {MOVE, 1, 200, 0, true, 4.5f, {550, 0}},  // the jump: span 200 -> 900, midpoint 100 -> 650
        {UP, 0, 1100, 0, true, 0, {}},          // one finger left: the pinch ends
        {MOVE, 1, 300, 0, false, 0, {}},
        {DOWN, 2, 300, 100, true, 0, {}},       // a new pair, a new baseline from where 1 is now
        {MOVE, 2, 300, 200, true, 2, {0, 50}},
    };
    PinchPan pp;
    std::vector<PinchPanStep> steps;
    pp.step.connect([&](PinchPanStep s) { steps.push_back(s); });
    int n = 0;
    for (const Row& r : rows) {
        InputEvent e;
        e.type = r.type;
        e.finger = r.finger;
        e.position = {r.x, r.y};
        std::size_t before = steps.size();
        EXPECT_EQ(pp.feed(e), r.mine) << "row " << n;
        EXPECT_EQ(steps.size(), before + (r.ratio == 0 ? 0 : 1)) << "row " << n;
        if (r.ratio != 0 && steps.size() == before + 1) {
            EXPECT_FLOAT_EQ(steps.back().zoom_ratio, r.ratio) << "row " << n;
            EXPECT_EQ(steps.back().pan_delta, r.pan) << "row " << n;
        }
        ++n;
    }
}

}  // namespace
}  // namespace vxr
