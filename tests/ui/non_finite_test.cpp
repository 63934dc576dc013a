// Non-finite numbers reaching the interface (from an owner's setter or the sound bus) are refused by the
// controls that take them: nothing they show becomes NaN, and nothing is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/sound/global_bus.h"
#include "platform/scene/clock.h"
#include "tests/ui/deck_fixture.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"
#include "ui/perf_strip.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// What the meters observe, ahead of the harness (which holds the strips' source) so it outlives them.
struct GuardData {
    GlobalBus bus{nullptr};
    FakeClock clock{0};
};

struct GuardRig : GuardData, test::DeckHarness {
    GuardRig() : test::DeckHarness(1920, 1080, make_j6_theme()) {
        seq.from_array({"s0", "s1", "s2"});
        strip = ui->make<SequenceStrip>();
        strip->set_anchors(0, 1, 1, 1);
        strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
        strip->setup(&seq, &src, ui->theme()->font(15, Theme::LABEL_SPACING));
        strip->set_active(1);
        perf = ui->make<PerfStrip>(&clock);
        perf->set_anchors(0, 0, 1, 0);
        perf->set_offsets(0, 0, 0, PerfStrip::STRIP_H);
        perf->setup(ui->theme()->font(15, Theme::LABEL_SPACING));
        meter = ui->make<J6Meter>(&bus);
        meter->set_rect({0, 300, J6Meter::BAR_W, 400});
        scope = ui->make<AudioScope>(&bus);
        scope->set_rect({100, 300, 600, 46});
        ui->update_layout();
        perf->level_moved.connect([this](int, float, bool) { ++reports; });
        perf->xfade_moved.connect([this](float) { ++reports; });
    }

    SequenceStrip* strip;
    PerfStrip* perf;
    J6Meter* meter;
    AudioScope* scope;
    int reports = 0;
};

TEST(NonFiniteInputTest, SettersAndBusValuesRefuseNanAndInfinities) {
    const float inf = std::numeric_limits<float>::infinity();
    const float bad_values[] = {std::nanf(""), inf, -inf};
    struct Case {
        const char* what;
        std::function<void(GuardRig&, float)> set;
        std::function<float(GuardRig&)> shown;
        float good;        // a finite value first
        float shown_good;  // what that shows
        float shown_bad;   // what a non-finite value then leaves shown
    };
    const std::vector<Case> cases = {
        // The playhead falls back to the slot's start; the ghost bar hides; the layer faders keep their value.
        {"playhead", [](GuardRig& r, float v) { r.strip->set_playhead(v); },
         [](GuardRig& r) { return r.strip->playhead_rect().w; }, 0.5f, SequenceStrip::SLOT_W / 2, 0},
        {"ghost playhead", [](GuardRig& r, float v) { r.strip->set_ghost_playhead(v); },
         [](GuardRig& r) { return r.strip->ghost_rect().w; }, 0.25f, 480, 0},
        {"P level", [](GuardRig& r, float v) { r.perf->set_levels("studio pc", v, "", 0); },
         [](GuardRig& r) { return static_cast<float>(r.perf->level_slider(PerfStrip::LEVEL_P)->value()); }, 0.25f,
         0.25f, 0.25f},
        {"T level", [](GuardRig& r, float v) { r.perf->set_levels("", 0, "tracker", v); },
         [](GuardRig& r) { return static_cast<float>(r.perf->level_slider(PerfStrip::LEVEL_T)->value()); }, 0.6f,
         0.6f, 0.6f},
        // The bus's numbers are read once a frame; a non-finite one counts as silence.
        {"meter level",
         [](GuardRig& r, float v) {
             r.bus.level = v;
             r.frame(0.1);
         },
         [](GuardRig& r) { return static_cast<float>(r.meter->lit()); }, 0.5f, 7, 0},
        {"scope level",
         [](GuardRig& r, float v) {
             r.bus.level = v;
             r.frame(0.1);
         },
         [](GuardRig& r) { return static_cast<float>(r.scope->lit()); }, 0.5f, 24, 0},
        {"scope floor",
         [](GuardRig& r, float v) {
             r.bus.beat_min_level = v;
             r.frame(0.1);
         },
         [](GuardRig& r) { return static_cast<float>(r.scope->floor_segment()); }, 0.3f, 14, 0},
    };
    for (const Case& c : cases) {
        for (float bad : bad_values) {
            GuardRig r;
            c.set(r, c.good);
            EXPECT_FLOAT_EQ(c.shown(r), c.shown_good) << c.what;
            c.set(r, bad);
            EXPECT_FLOAT_EQ(c.shown(r), c.shown_bad) << c.what << " after " << bad;
            EXPECT_TRUE(std::isfinite(r.meter->peak()) && std::isfinite(r.scope->peak())) << c.what;
            EXPECT_EQ(r.reports, 0) << c.what;
        }
    }
}

}  // namespace
}  // namespace vxr
