// The performance strip headless: slot looks, the pending pulse on an injected clock, the faders and
// who moved them, lane B's dimming, the flash line and when the per-frame step runs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/scene/clock.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"
#include "ui/perf_strip.h"

namespace vxr {
namespace {

using Lines = std::vector<std::string>;

struct PerfRig : test::UiHarness {
    PerfRig() : UiHarness(1600, 400, make_j6_theme()), clock(0) {
        perf = ui->make<PerfStrip>(&clock);
        perf->set_anchors(0, 1, 1, 1);
        perf->set_offsets(0, -PerfStrip::STRIP_H, 0, 0);
        perf->setup(ui->theme()->font(15, Theme::LABEL_SPACING));
        ui->update_layout();
        perf->slot_pressed.connect(
            [this](int lane, int slot) { log.push_back("slot " + std::to_string(lane) + " " + std::to_string(slot)); });
        perf->xfade_moved.connect([this](float v) { log.push_back("xfade " + num(v)); });
        perf->level_moved.connect([this](int which, float v, bool final) {
            log.push_back("level " + std::to_string(which) + " " + num(v) + (final ? " final" : ""));
        });
    }
    static std::string num(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", v);
        return b;
    }
    Vec2 center(Control* c) {
        ui->update_layout();
        Rect2 r = c->global_rect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void press(Control* c) {
        Vec2 p = center(c);
        tap(p.x, p.y);
    }
    // A drag along a fader from fraction a to fraction b of its width.
    void slide(Slider* s, float a, float b, int steps = 4) {
        ui->update_layout();
        Rect2 r = s->global_rect();
        float y = r.y + r.h / 2;
        drag(r.x + r.w * a, y, r.x + r.w * b, y, steps);
    }
    Lines take() {
        Lines out;
        out.swap(log);
        return out;
    }

    FakeClock clock;
    PerfStrip* perf;
    Lines log;
};

TEST(PerfStripTest, SlotLooksFollowLabelsExistenceActiveAndPending) {
    PerfRig r;
    // Lists shorter than six: a slot without an exists entry is empty; one without a label shows its number.
    r.perf->set_slots({"intro", "", "a very long one", "ÄéÎøüñx"}, {true, true, false});
    r.perf->set_active_slot(0, 3);   // an empty slot that is active
    r.perf->set_pending_slot(0, 2);  // a filled slot that is queued
    r.perf->set_active_slot(1, 1);
    struct Case {
        int lane, slot;
        std::string text;
        Color text_color, fill, border;
        float width;
    };
    const Color G = J6Palette::GREEN, A = J6Palette::AMBER, K = J6Palette::BLACK;
    const Case cases[] = {
        {0, 1, "1\nINTRO", J6Palette::TEXT, K, J6Palette::LINE, 1},
        {0, 2, "2", G, K, G, 2},                                   // pending: lit, not filled
        {0, 3, "3\nA VERY", J6Palette::LABEL, hue(G, 0.2f), G, 2},  // active but empty: text stays LABEL
        {0, 4, "4\nÄÉÎØÜÑ", J6Palette::LABEL, K, J6Palette::LINE, 1},  // six code points, upper-cased
        {0, 6, "6", J6Palette::LABEL, K, J6Palette::LINE, 1},
        {1, 1, "1\nINTRO", A, hue(A, 0.2f), A, 2},  // the same six arrangements in lane B's hue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " slot " << c.slot);
        PerfSlotButton* b = r.perf->slot_button(c.lane, c.slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.text);
        // The same frame and text colour in every state.
        for (int s = 0; s < BUTTON_STATES; ++s) {
            EXPECT_EQ(b->look().text[s], c.text_color);
            EXPECT_EQ(b->look().box[s].fill, c.fill);
            EXPECT_EQ(b->look().box[s].border, c.border);
            EXPECT_EQ(b->look().box[s].border_width.left, c.width);
            EXPECT_EQ(b->look().box[s].margin.left, 4);
        }
        EXPECT_EQ(b->focus_mode(), FocusMode::NONE);
    }
    r.ui->update_layout();
    EXPECT_EQ(r.perf->slot_button(0, 3)->rect().w, PerfStrip::SLOT_W);  // a long label does not widen it
    EXPECT_EQ(r.perf->slot_button(0, 0), nullptr);
    EXPECT_EQ(r.perf->slot_button(2, 1), nullptr);
    // Every slot, empty ones too, reports its press.
    r.press(r.perf->slot_button(0, 6));
    r.press(r.perf->slot_button(1, 2));
    EXPECT_EQ(r.take(), (Lines{"slot 0 6", "slot 1 2"}));
}

TEST(PerfStripTest, PendingSlotPulsesOnTheClockUntilItLands) {
    PerfRig r;
    EXPECT_FALSE(r.perf->stepping());
    r.perf->set_pending_slot(1, 4);
    EXPECT_TRUE(r.perf->stepping());
    PerfSlotButton* b = r.perf->slot_button(1, 4);
    // 0.55 + 0.45 sin(t / 110 ms): 0.55 at 0, 1.0 a quarter period on, 0.1 three quarters on.
    const double quarter_us = 110.0 * std::numbers::pi / 2 * 1000;
    r.frame();
    EXPECT_NEAR(b->opacity(), 0.55f, 1e-4);
    r.clock.set_usec(static_cast<std::int64_t>(quarter_us));
    r.frame();
    EXPECT_NEAR(b->opacity(), 1.0f, 1e-4);
    r.clock.set_usec(static_cast<std::int64_t>(3 * quarter_us));
    r.frame();
    EXPECT_NEAR(b->opacity(), 0.1f, 1e-4);
    EXPECT_FLOAT_EQ(r.perf->slot_button(1, 3)->opacity(), 1.0f);
    // Another slot becoming active keeps the pulse; the pending slot landing ends it.
    r.perf->set_active_slot(1, 2);
    EXPECT_EQ(r.perf->pending_slot(1), 4);
    r.frame();
    EXPECT_TRUE(r.perf->stepping());
    r.perf->set_active_slot(1, 4);
    EXPECT_EQ(r.perf->pending_slot(1), -1);
    r.frame();
    EXPECT_FLOAT_EQ(b->opacity(), 1.0f);
    EXPECT_FALSE(r.perf->stepping());
    // Cleared with -1: the next frame restores the opacity and switches the step off.
    r.perf->set_pending_slot(0, 1);
    r.frame();
    EXPECT_NEAR(r.perf->slot_button(0, 1)->opacity(), 0.1f, 1e-4);
    r.perf->set_pending_slot(0, -1);
    EXPECT_TRUE(r.perf->stepping());
    r.frame();
    EXPECT_FLOAT_EQ(r.perf->slot_button(0, 1)->opacity(), 1.0f);
    EXPECT_FALSE(r.perf->stepping());
    // A new pending slot in a lane replaces the old one.
    r.perf->set_pending_slot(0, 2);
    r.perf->set_pending_slot(0, 5);
    r.frame();
    EXPECT_FLOAT_EQ(r.perf->slot_button(0, 2)->opacity(), 1.0f);
    EXPECT_NEAR(r.perf->slot_button(0, 5)->opacity(), 0.1f, 1e-4);
}

TEST(PerfStripTest, LaneBIsDimmedWhenNotArmedButStillReports) {
    PerfRig r;
    r.perf->set_lane_b(false, "NET");
    EXPECT_EQ(r.perf->lane_b_caption()->text(), "B·NET");
    EXPECT_FLOAT_EQ(r.perf->lane_b_slots()->opacity(), 0.35f);
    EXPECT_FLOAT_EQ(r.perf->xfade_box()->opacity(), 0.35f);
    EXPECT_FLOAT_EQ(r.perf->slot_button(0, 1)->opacity(), 1.0f);
    r.press(r.perf->slot_button(1, 3));
    r.slide(r.perf->xfade(), 0.5f, 0.75f, 1);
    Lines got = r.take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "slot 1 3");
    EXPECT_EQ(got.back(), "xfade 0.750");
    r.perf->set_lane_b(true, "");
    EXPECT_EQ(r.perf->lane_b_caption()->text(), "B");
    EXPECT_FLOAT_EQ(r.perf->lane_b_slots()->opacity(), 1.0f);
    EXPECT_FLOAT_EQ(r.perf->xfade_box()->opacity(), 1.0f);
}

TEST(PerfStripTest, CrossfaderFromTheOwnerAndFromTheUser) {
    PerfRig r;
    PerfFader* x = r.perf->xfade();
    EXPECT_EQ(x->step(), 0.001);
    r.perf->set_xfade(0.5f);
    EXPECT_DOUBLE_EQ(x->value(), 0.5);
    r.perf->set_xfade(0.501f);  // within 0.002 of what is shown: ignored
    EXPECT_DOUBLE_EQ(x->value(), 0.5);
    r.perf->set_xfade(0.503f);
    EXPECT_NEAR(x->value(), 0.503, 1e-9);
    r.perf->set_xfade(std::nanf(""));
    EXPECT_NEAR(x->value(), 0.503, 1e-9);
    EXPECT_TRUE(r.take().empty());  // the owner's moves are not reported
    // During a user drag every set_xfade is ignored; each of the user's changes is reported.
    Rect2 g = x->global_rect();
    float y = g.y + g.h / 2;
    r.touch_down(0, g.x + g.w * 0.2f, y);
    r.perf->set_xfade(0.9f);
    EXPECT_NEAR(x->value(), 0.2, 1e-9);
    r.touch_move(0, g.x + g.w * 0.3f, y);
    r.touch_up(0, g.x + g.w * 0.3f, y);
    EXPECT_EQ(r.take(), (Lines{"xfade 0.200", "xfade 0.300"}));
    r.perf->set_xfade(0.9f);
    EXPECT_NEAR(x->value(), 0.9, 1e-9);
}

TEST(PerfStripTest, LayerFadersNeedANameAndMarkTheirFinalValue) {
    PerfRig r;
    PerfFader* p = r.perf->level_slider(PerfStrip::LEVEL_P);
    PerfFader* t = r.perf->level_slider(PerfStrip::LEVEL_T);
    EXPECT_FALSE(p->editable());
    EXPECT_FLOAT_EQ(p->opacity(), 0.35f);
    EXPECT_EQ(r.perf->level_caption(PerfStrip::LEVEL_P)->text(), "P");
    r.slide(p, 0.2f, 0.8f);
    EXPECT_DOUBLE_EQ(p->value(), 0.0);
    EXPECT_TRUE(r.take().empty());
    // Named: editable at full opacity, captioned with the name upper-cased; the level set without a report.
    r.perf->set_levels("studio pc", 0.25f, "", 0.6f);
    EXPECT_TRUE(p->editable());
    EXPECT_FLOAT_EQ(p->opacity(), 1.0f);
    EXPECT_EQ(r.perf->level_caption(PerfStrip::LEVEL_P)->text(), "P · STUDIO PC");
    EXPECT_EQ(r.perf->level_caption(PerfStrip::LEVEL_T)->text(), "T");
    EXPECT_FALSE(t->editable());
    EXPECT_DOUBLE_EQ(p->value(), 0.25);
    EXPECT_DOUBLE_EQ(t->value(), 0.6);
    EXPECT_TRUE(r.take().empty());
    // A drag: not final while it lasts, then its value once more as final; levels pushed meanwhile wait.
    Rect2 g = p->global_rect();
    float y = g.y + g.h / 2;
    r.touch_down(0, g.x + g.w * 0.5f, y);
    r.touch_move(0, g.x + g.w * 0.7f, y);
    r.perf->set_levels("studio pc", 0.1f, "", 0);
    EXPECT_DOUBLE_EQ(p->value(), 0.7);
    r.touch_up(0, g.x + g.w * 0.7f, y);
    EXPECT_EQ(r.take(), (Lines{"level 0 0.500", "level 0 0.700", "level 0 0.700 final"}));
    // The wheel is no drag: its change is final at once.
    r.wheel(g.x + 10, y, 1);
    EXPECT_EQ(r.take(), (Lines{"level 0 0.710 final"}));
}

TEST(PerfStripTest, FlashKeepsItsTextAndItsFullTime) {
    PerfRig r;
    Label* f = r.perf->flash_label();
    EXPECT_FALSE(f->is_visible());
    r.perf->flash("Lane B: Slot 3 queued");
    EXPECT_TRUE(f->is_visible());
    EXPECT_EQ(f->text(), "Lane B: Slot 3 queued");  // not upper-cased
    EXPECT_TRUE(r.perf->stepping());
    for (int i = 0; i < 10; ++i) r.frame(0.1);
    r.perf->flash("Loaded");
    for (int i = 0; i < 15; ++i) r.frame(0.1);  // 2.5 s after the first, 1.5 s after the second
    EXPECT_TRUE(f->is_visible());
    EXPECT_EQ(f->text(), "Loaded");
    r.frame(0.1);
    r.frame(0.01);
    EXPECT_FALSE(f->is_visible());
    EXPECT_FALSE(r.perf->stepping());
    // The line sits above the strip, outside it, and takes no touch.
    EXPECT_EQ(f->rect().x, 12);
    EXPECT_EQ(f->rect().y, -22);
    EXPECT_EQ(f->mouse_filter(), MouseFilter::IGNORE);
}

TEST(PerfStripTest, OneRowInsideThePadWithTheCrossfaderTakingTheRest) {
    PerfRig r;
    Rect2 s1 = r.perf->slot_button(0, 1)->global_rect();
    Rect2 s6 = r.perf->slot_button(0, 6)->global_rect();
    Rect2 b6 = r.perf->slot_button(1, 6)->global_rect();
    Rect2 strip = r.perf->global_rect();
    EXPECT_EQ(strip.h, PerfStrip::STRIP_H);
    EXPECT_EQ(s1.w, PerfStrip::SLOT_W);
    EXPECT_EQ(s1.y, strip.y + PerfStrip::PAD);
    EXPECT_EQ(s1.h, PerfStrip::STRIP_H - 2 * PerfStrip::PAD);
    EXPECT_EQ(s6.x - s1.x, 5 * (PerfStrip::SLOT_W + PerfStrip::GAP));
    Rect2 t = r.perf->level_slider(PerfStrip::LEVEL_T)->global_rect();
    EXPECT_FLOAT_EQ(t.right(), strip.right() - PerfStrip::PAD);
    EXPECT_GE(t.w, PerfStrip::MINI_W);
    // 1600 wide: everything at its least width, and the crossfader box gets what remains.
    Rect2 x = r.perf->xfade_box()->global_rect();
    EXPECT_GT(x.w, PerfStrip::XFADE_MIN_W);
    EXPECT_LT(s6.right(), x.x);
    EXPECT_LT(x.right(), b6.x);
}

}  // namespace
}  // namespace vxr
